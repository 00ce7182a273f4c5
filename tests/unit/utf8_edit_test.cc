// Editing by character in a UTF-8 locale: typed sequences arrive whole; motion, deletion,
// words, case, transposition, filling and tabs go by whole characters and display columns;
// the position report and word count count characters; prompts edit their answers alike.
#include <gtest/gtest.h>

#include "display/display.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "input/input.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

using Utf8Edit = Utf8Test;

const std::string CAFE = "caf\xC3\xA9";              // café
const std::string CJK = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

TEST_F(Utf8Edit, BackspaceAfterATypedCharacterTakesItWhole) {
    run_keys(CAFE + keys("Del"));
    EXPECT_EQ(buffer_text(), "caf");
}

TEST_F(Utf8Edit, ForwardMotionStepsOverWholeCharacters) {
    set_buffer_text(CAFE + "\n" + CJK);
    run_keys(keys("^F ^F ^F ^F X"));  // four ^F, then X
    EXPECT_EQ(buffer_text(), CAFE + "X\n" + CJK);
    run_keys(keys("^F ^F ^F ^B Y"));  // over the line end, two characters, one back
    EXPECT_EQ(buffer_text(), CAFE + "X\n\xE4\xB8\xADY\xE6\x96\x87");
}

TEST_F(Utf8Edit, CountedDeletionKillsWholeCharacters) {
    set_buffer_text("a" + CJK + "e\xCC\x81z");
    curwp->dot_offset = 1;
    run_keys(keys("^U 3 ^D"));  // ^U 3 ^D: two wide characters and e with its accent
    EXPECT_EQ(buffer_text(), "az");
    EXPECT_EQ(killed_text(), CJK + "e\xCC\x81");
    run_keys(keys("^E ^U 2 ^H"));  // at the end, ^U 2 Backspace
    EXPECT_EQ(buffer_text(), "");
}

TEST_F(Utf8Edit, BrokenTypedSequencesStayTheBytesTyped) {
    // A lead byte without its continuation, a stray continuation byte, an overlong start.
    run_keys("\xC3z\xA9\xE0\x80q");
    EXPECT_EQ(buffer_text(), "\xC3z\xA9\xE0\x80q");
}

TEST_F(Utf8Edit, QuoteTakesTheWholeSequence) {
    run_keys(keys("^Q 中"));
    EXPECT_EQ(buffer_text(), "\xE4\xB8\xAD");
}

TEST_F(Utf8Edit, OverwriteReplacesACharacterByACharacter) {
    set_buffer_text(CJK + "x");
    curbp->modes |= MDOVER;
    run_keys("a\xC3\xA9");
    EXPECT_EQ(buffer_text(), "a\xC3\xA9x");
    lover("\xE4\xB8\xAD");
    EXPECT_EQ(buffer_text(), "a\xC3\xA9\xE4\xB8\xAD");
}

TEST_F(Utf8Edit, PromptAnswersLoseWholeCharactersToBackspace) {
    type("ab" + CJK + keys("Del é Ret"));
    char answer[NSTRING];
    ASSERT_EQ(mlreply("Say: ", answer, NSTRING), TRUE);
    EXPECT_EQ(std::string(answer), "ab\xE4\xB8\xAD\xC3\xA9");
}

TEST_F(Utf8Edit, TheEchoOfAnAnswerCountsDisplayColumns) {
    // The accent typed after e joins it, and Backspace takes both; Control-G then stops
    // the prompt with the echo left on the message line.
    type(CJK + "e\xCC\x81" + keys("Del") + "e\xCC\x81x" + keys("^G"));
    char answer[NSTRING];
    ASSERT_EQ(mlreply("Say: ", answer, NSTRING), ABORT);
    // Backspace blanked exactly the one column of e with its accent.
    EXPECT_EQ(script.messages.at(script.messages.size() - 2), "Say: " + CJK + "e\xCC\x81x");
}

const std::string ESC = keys("Esc");
const std::string GREEK = "\xCE\xB1\xCE\xB2\xCE\xB3";  // αβγ
const std::string DOTLESS = "\xC4\xB1";                // ı, whose upper case is the one byte I

TEST_F(Utf8Edit, WordsOfEveryScriptChangeCaseWholeCharacters) {
    set_buffer_text(GREEK + " caf\xC3\xA9 " + DOTLESS + "x " + CJK + " z");
    run_keys(ESC + "u" + ESC + "c" + ESC + "u");  // M-U, M-C, M-U
    EXPECT_EQ(buffer_text(), "\xCE\x91\xCE\x92\xCE\x93 Caf\xC3\xA9 IX " + CJK + " z");
    EXPECT_EQ(curwp->dot_offset, 15);  // after IX, whose I took one byte fewer
    // Undo takes the three case changes back, the shorter I included.
    run_keys(keys("^_ ^_ ^_"));
    EXPECT_EQ(buffer_text(), GREEK + " caf\xC3\xA9 " + DOTLESS + "x " + CJK + " z");
    EXPECT_EQ(curwp->dot_offset, 2);  // after the first letter taken back, not inside it
    curwp->dot_offset = 17;           // the wide characters are a word too: M-D takes them alone
    run_keys(ESC + "d");
    EXPECT_EQ(buffer_text(), GREEK + " caf\xC3\xA9 " + DOTLESS + "x z");
}

TEST_F(Utf8Edit, WordDeletionKillsWholeWords) {
    set_buffer_text(GREEK + " caf\xC3\xA9 end");
    curwp->dot_offset = static_cast<int>(GREEK.size());
    run_keys(ESC + "d");  // M-D: café with the blanks around it
    EXPECT_EQ(buffer_text(), GREEK + "end");
    EXPECT_EQ(killed_text(), " caf\xC3\xA9 ");
    run_keys(ESC + keys("^H"));  // M-Backspace: αβγ
    EXPECT_EQ(buffer_text(), "end");
}

TEST_F(Utf8Edit, TransposeSwapsWholeCharacters) {
    set_buffer_text("a" + CJK + "b");
    curwp->dot_offset = 4;  // between 中 and 文
    run_keys(keys("^T"));
    EXPECT_EQ(buffer_text(),
              "a\xE6\x96\x87\xE4\xB8\xAD"
              "b");
    EXPECT_EQ(curwp->dot_offset, 4);
    run_keys(keys("^E ^T"));  // at the end: the last two
    EXPECT_EQ(buffer_text(),
              "a\xE6\x96\x87"
              "b\xE4\xB8\xAD");
}

TEST_F(Utf8Edit, FillAndWrapCountDisplayColumns) {
    // Six wide words of two characters (four columns) and blanks: 29 columns in all.
    std::string words;
    for (int i = 0; i < 6; ++i)
        words += (i ? " " : "") + std::string("\xE4\xB8\xAD\xE6\x96\x87");
    set_buffer_text(words);
    fillcol = 12;  // two words and a half by columns, though 17 bytes by then
    run_keys(keys("Esc q"));
    std::string two = "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(buffer_text(), two + "\n" + two + "\n" + two);
}

TEST_F(Utf8Edit, TabsConvertByDisplayColumns) {
    set_buffer_text(CJK + "\tx");    // the tab fills columns 4..7
    run_keys(ESC + keys("1 ^X^D"));  // Esc 1 ^X^D: detab-region over the line
    EXPECT_EQ(buffer_text(), CJK + "    x");
    set_buffer_text(CJK + "    x");
    run_keys(ESC + keys("1 ^X^E"));  // Esc 1 ^X^E: entab-region
    EXPECT_EQ(buffer_text(), CJK + "\tx");
    // A space that carries a mark is a character, not a blank: entab leaves it and the
    // blanks before it whole (it deleted the mark's bytes with the spaces).
    const std::string marked = "        \xCC\x81x", marked_late = "  \xCC\x81      x";
    for (const std::string& text : {marked, marked_late}) {
        set_buffer_text(text);
        run_keys(ESC + keys("1 ^X^E"));
        EXPECT_EQ(buffer_text(), text == marked ? text : "  \xCC\x81\tx");
    }
}

TEST_F(Utf8Edit, PositionAndWordCountsCountCharacters) {
    set_buffer_text(CJK + " caf\xC3\xA9\n\xF0\x9F\x98\x80");
    curwp->dot_offset = 3;  // on 文
    run_keys(keys("^X="));
    EXPECT_EQ(last_message(), "Line 1/3 Col 2/9 Char 1/10 (10%) char = 0x6587");
    curwp->mark_line[0] = curwp->dot_line;
    curwp->mark_offset[0] = 0;
    run_keys(ESC + ">" + ESC + keys("^C"));  // to the end, then count-words over the whole buffer
    EXPECT_EQ(last_message(), "Words 2 Chars 10 Lines 3 Avg chars/word 5.00");
}

TEST_F(Utf8Edit, RegionCaseChangesLettersBeyondAscii) {
    set_buffer_text("caf\xC3\xA9 " + GREEK);
    curwp->mark_line[0] = curwp->dot_line;
    curwp->mark_offset[0] = 0;
    run_keys(keys("^E ^X^U"));
    EXPECT_EQ(buffer_text(), "CAF\xC3\x89 \xCE\x91\xCE\x92\xCE\x93");
}

TEST_F(Utf8Edit, NameCompletionStopsWhereACharacterEnds) {
    // "café" and "cafè" share the first byte of their last character only.
    ASSERT_TRUE(bfind("caf\xC3\xA9", TRUE, 0));
    ASSERT_TRUE(bfind("caf\xC3\xA8s", TRUE, 0));
    type(keys("ca Tab è Tab"));  // tab stops before the é or è; è and tab complete the name
    const char* name = complete("Use buffer", nullptr, CMP_BUFFER, NBUFN);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name), "caf\xC3\xA8s");
    type(keys("中 Del x Ret"));  // a typed wide character, then Backspace takes it whole
    name = complete("Use buffer", nullptr, CMP_BUFFER, NBUFN);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name), "x");
}

}  // namespace
}  // namespace vexil::testing

// Editing by character in a UTF-8 locale: typed sequences arrive whole, motion and deletion
// step over whole characters, and prompts edit their answers the same way.
#include <gtest/gtest.h>

#include "display/display.hh"
#include "edit/random.hh"
#include "editor_fixture.hh"
#include "input/input.hh"
#include "text/line.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

using Utf8Edit = Utf8Test;

const std::string CAFE = "caf\xC3\xA9";              // café
const std::string CJK = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

TEST_F(Utf8Edit, BackspaceAfterATypedCharacterTakesItWhole) {
    run_keys(CAFE + "\x7F");
    EXPECT_EQ(buffer_text(), "caf");
}

TEST_F(Utf8Edit, ForwardMotionStepsOverWholeCharacters) {
    set_buffer_text(CAFE + "\n" + CJK);
    run_keys("\x06\x06\x06\x06X");  // four ^F, then X
    EXPECT_EQ(buffer_text(), CAFE + "X\n" + CJK);
    run_keys("\x06\x06\x06\x02Y");  // over the line end, two characters, one back
    EXPECT_EQ(buffer_text(), CAFE + "X\n\xE4\xB8\xADY\xE6\x96\x87");
}

TEST_F(Utf8Edit, CountedDeletionKillsWholeCharacters) {
    set_buffer_text("a" + CJK + "e\xCC\x81z");
    curwp->dot_offset = 1;
    run_keys(
        "\x15"
        "3\x04");  // ^U 3 ^D: two wide characters and e with its accent
    EXPECT_EQ(buffer_text(), "az");
    EXPECT_EQ(killed_text(), CJK + "e\xCC\x81");
    run_keys(
        "\x05\x15"
        "2\x08");  // at the end, ^U 2 Backspace
    EXPECT_EQ(buffer_text(), "");
}

TEST_F(Utf8Edit, BrokenTypedSequencesStayTheBytesTyped) {
    // A lead byte without its continuation, a stray continuation byte, an overlong start.
    run_keys("\xC3z\xA9\xE0\x80q");
    EXPECT_EQ(buffer_text(), "\xC3z\xA9\xE0\x80q");
}

TEST_F(Utf8Edit, QuoteTakesTheWholeSequence) {
    run_keys("\x11\xE4\xB8\xAD");  // ^Q 中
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
    type("ab" + CJK + "\x7F" + "\xC3\xA9\r");
    char answer[NSTRING];
    ASSERT_EQ(mlreply("Say: ", answer, NSTRING), TRUE);
    EXPECT_EQ(std::string(answer), "ab\xE4\xB8\xAD\xC3\xA9");
}

TEST_F(Utf8Edit, TheEchoOfAnAnswerCountsDisplayColumns) {
    // The accent typed after e joins it, and Backspace takes both; Control-G then stops
    // the prompt with the echo left on the message line.
    type(CJK + "e\xCC\x81" + "\x7F" + "e\xCC\x81x\x07");
    char answer[NSTRING];
    ASSERT_EQ(mlreply("Say: ", answer, NSTRING), ABORT);
    // Backspace blanked exactly the one column of e with its accent.
    EXPECT_EQ(script.messages.at(script.messages.size() - 2), "Say: " + CJK + "e\xCC\x81x");
}

}  // namespace
}  // namespace vexil::testing

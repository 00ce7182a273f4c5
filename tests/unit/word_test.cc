// Words and paragraphs: word characters, counting words, breaking text at the fill column.
#include "edit/word.hh"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "editor_fixture.hh"
#include "keys.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

using Word = EditorTest;

// Bytes above 0x7F are tested one by one: 0xE9 counts as a word character, while 0xFF and 0xDF do
// not.
TEST_F(Word, WordCharactersAreLettersDigitsAndUnderscoreOrTheWordList) {
    for (int c : std::initializer_list<int>{'a', 'Z', '0', '9', '_', 0xE9})
        EXPECT_TRUE(isinword(c)) << c;
    for (int c : std::initializer_list<int>{'-', ' ', '\t', 0xFF, 0xDF})
        EXPECT_FALSE(isinword(c)) << c;
    // With wlflag set, wordlist replaces the built-in rule instead of adding to it, so Q and 7
    // drop out once only a to z are marked. Clearing the flag is enough to bring the rule back,
    // even with the table still filled.
    wlflag = TRUE;
    for (int c = 'a'; c <= 'z'; ++c)
        wordlist[c] = 1;
    EXPECT_TRUE(isinword('q'));
    EXPECT_FALSE(isinword('Q'));
    EXPECT_FALSE(isinword('7'));
    wlflag = FALSE;
    EXPECT_TRUE(isinword('7'));
}

TEST_F(Word, PointOnAWordCharacter) {
    set_buffer_text("a b");
    EXPECT_TRUE(inword());
    curwp->dot_offset = 1;
    EXPECT_FALSE(inword());
    curwp->dot_offset = 3;
    EXPECT_FALSE(inword());  // the end of the line
}

TEST_F(Word, CountWordsOverTheRegion) {
    set_buffer_text("well-known fact\nnext");
    curwp->mark_line[0] = lback(curbp->header);  // the start of the second line
    curwp->mark_offset[0] = 0;
    EXPECT_EQ(run_keys(keys("M-^C")), TRUE);
    EXPECT_EQ(last_message(), "Words 3 Chars 16 Lines 2 Avg chars/word 5.33");
    curwp->dot_offset = 0;
    curwp->mark_line[0] = curwp->dot_line;
    EXPECT_EQ(run_keys(keys("M-^C")), TRUE);
    EXPECT_EQ(last_message(), "Words 0 Chars 0 Lines 1 Avg chars/word 0.00");
    curwp->mark_line[0] = nullptr;
    EXPECT_EQ(run_keys(keys("M-^C")), FALSE);
    EXPECT_EQ(last_message(), "No mark set in this window");
}

struct reform_case {
    int fill;
    const char* in;
    const char* out;
};
void PrintTo(const reform_case& c, std::ostream* os) {
    *os << quoted(c.in) << " filled to " << c.fill;
}

class Reform : public EditorTest, public ::testing::WithParamInterface<reform_case> {};

TEST_P(Reform, BreaksAtBlanksPastTheFillColumn) {
    const reform_case& c = GetParam();
    fillcol = c.fill;
    std::string text = c.in;
    // reform works in place: it turns a blank into \r and never changes the length, so the
    // string's own storage is enough and its size stays right.
    reform(text.data());
    EXPECT_EQ(text, c.out);
}

// In the first case ccc would end at column 11, past 10, so the blank before it becomes the break.
// In the fourth, bbb would also end at 11; only the last of the two blanks is replaced. In the tab
// case b ends at column 9 and the second tab reaches 16, so that tab becomes the break.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reform,
    ::testing::Values(reform_case{10, "aaa bbb ccc ddd", "aaa bbb\rccc ddd"},
                      reform_case{10, "short", "short"},
                      reform_case{5, "abcdefghij klm", "abcdefghij\rklm"},     // long word alone
                      reform_case{10, "  aaa.  bbb ccc", "  aaa. \rbbb ccc"},  // blanks stay
                      reform_case{10, "a\tb\tc", "a\tb\rc"}));  // tabs move to stops of 8

}  // namespace
}  // namespace vexil::testing

namespace vexil::testing {
namespace {

TEST_F(Word, MotionByWords) {
    set_buffer_text("alpha, beta\n  gamma");
    curwp->dot_offset = 2;
    EXPECT_EQ(run_keys(keys("Esc f")), TRUE);
    EXPECT_EQ(curwp->dot_offset, 7);  // past the punctuation
    EXPECT_EQ(run_keys(keys("Esc f")), TRUE);
    EXPECT_EQ(curwp->dot_line, lback(curbp->header));  // across the line break
    EXPECT_EQ(curwp->dot_offset, 2);
    EXPECT_EQ(run_keys(keys("Esc b")), TRUE);
    EXPECT_EQ(curwp->dot_offset, 7);
    EXPECT_EQ(run_keys(keys("Esc b")),
              FALSE);  // the first word begins the buffer
    EXPECT_EQ(curwp->dot_offset, 0);
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 0;
    EXPECT_EQ(run_keys(keys("Esc 2 Esc f")), TRUE);
    EXPECT_EQ(curwp->dot_offset, 2);
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 0;
    EXPECT_EQ(endword(FALSE, 2), TRUE);
    EXPECT_EQ(curwp->dot_offset, 11);  // after the second word
}

struct case_case {
    const char* keys;
    const char* in;
    const char* out;
};
void PrintTo(const case_case& c, std::ostream* os) {
    *os << "keys " << quoted(c.keys) << " on " << quoted(c.in);
}

class WordCase : public EditorTest, public ::testing::WithParamInterface<case_case> {};

TEST_P(WordCase, ChangesAndUndoes) {
    const case_case& c = GetParam();
    set_buffer_text(c.in);
    EXPECT_EQ(run_keys(keys(c.keys)), TRUE);
    EXPECT_EQ(buffer_text(), c.out);
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), c.in);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordCase,
                         ::testing::Values(case_case{"Esc u", " hello there", " HELLO there"},
                                           case_case{"Esc 2 Esc u", "ab-cd ef", "AB-CD ef"},
                                           case_case{"Esc l", "LOUD Word", "loud Word"},
                                           case_case{"Esc c", "SHOUT", "Shout"},
                                           case_case{"Esc c", "\xe9t\xc9", "\xc9t\xe9"}));

TEST_F(Word, DeleteNextWordKillsBlankWordAndBlankAfter) {
    set_buffer_text("x   foo  bar baz");
    curwp->dot_offset = 1;
    EXPECT_EQ(run_keys(keys("Esc d Esc d")), TRUE);
    EXPECT_EQ(buffer_text(), "xbaz");
    EXPECT_EQ(killed_text(), "   foo  bar ");  // two in a row: one entry
    run_keys(keys("Esc 2 ^_"));
    EXPECT_EQ(buffer_text(), "x   foo  bar baz");
}

TEST_F(Word, DeletePreviousWord) {
    set_buffer_text("one two");
    curwp->dot_offset = 7;
    EXPECT_EQ(run_keys(keys("M-^H")), TRUE);
    EXPECT_EQ(buffer_text(), "one ");
    set_buffer_text("one two");
    curwp->dot_offset = 7;
    EXPECT_EQ(run_keys(keys("Esc 2 M-^H")), TRUE);
    EXPECT_EQ(buffer_text(), "");
    EXPECT_EQ(killed_text(), "one two");
    EXPECT_EQ(run_keys(keys("Esc 0 M-^H")), FALSE);
}

TEST_F(Word, FillParagraphJoinsBreaksKeepsThePointAndUndoes) {
    fillcol = 20;
    const char* text = "one two three\nfour five\nsix seven eight nine\n\nnext";
    set_buffer_text(text);
    curwp->dot_line = lforw(lforw(curbp->header));  // on the 'f' of five
    curwp->dot_offset = 5;
    EXPECT_EQ(run_keys(keys("Esc q")), TRUE);
    EXPECT_EQ(buffer_text(), "one two three four\nfive six seven eight\nnine\n\nnext");
    EXPECT_EQ(lgetc(curwp->dot_line, curwp->dot_offset), 'f');
    EXPECT_EQ(curwp->dot_offset, 0);
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), text);
}

TEST_F(Word, FillParagraphNeedsAFillColumn) {
    fillcol = 0;
    set_buffer_text("a b");
    EXPECT_EQ(run_keys(keys("Esc q")), FALSE);
    EXPECT_EQ(last_message(), "No fill column set");
    curbp->modes |= MDVIEW;
    // A valid fill column is set here so that VIEW mode is the only reason left to refuse.
    fillcol = 72;
    EXPECT_EQ(run_keys(keys("Esc q")), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

TEST_F(Word, KillParagraph) {
    set_buffer_text("first para\nstill\n\nsecond");
    EXPECT_EQ(run_keys(keys("M-^W")), TRUE);
    EXPECT_EQ(buffer_text(), "second");
    // Line breaks are held as \r in the killed text. The last one belongs to the blank line, which
    // goes with the paragraph.
    EXPECT_EQ(killed_text(), "first para\rstill\r\r");
}

TEST_F(Word, KillParagraphWithAHugeCountEndsWithTheText) {
    set_buffer_text("one\n\ntwo");
    EXPECT_EQ(run_keys(keys("Esc 2147483647 M-^W")),
              TRUE);  // would loop 2^31 times
    EXPECT_EQ(buffer_text(), "");
}

// No fill column is set here, so the test relies on the one in force being below the 73 columns of
// the line. The space typed at its end turns the blank before word into the line break.
TEST_F(Word, SpacePastTheFillColumnWrapsTheLastWord) {
    curbp->modes |= MDWRAP;
    std::string line(68, 'a');
    set_buffer_text(line + " word");
    curwp->dot_offset = 73;
    run_keys(" x");
    EXPECT_EQ(buffer_text(), line + "\nword x");
}

}  // namespace
}  // namespace vexil::testing

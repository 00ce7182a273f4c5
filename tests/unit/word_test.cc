// Words and paragraphs: word characters, counting words, breaking text at the fill column.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "edit/word.hh"
#include "editor_fixture.hh"

namespace vexil::testing {
namespace {

using Word = EditorTest;

TEST_F(Word, WordCharactersAreLettersDigitsAndUnderscoreOrTheWordList) {
    for (int c : std::initializer_list<int>{'a', 'Z', '0', '9', '_', 0xE9}) EXPECT_TRUE(isinword(c)) << c;
    for (int c : std::initializer_list<int>{'-', ' ', '\t', 0xFF, 0xDF}) EXPECT_FALSE(isinword(c)) << c;
    wlflag = TRUE;
    for (int c = 'a'; c <= 'z'; ++c) wordlist[c] = 1;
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
    curwp->mark_line[0] = curbp->header->prev;  // the start of the second line
    curwp->mark_offset[0] = 0;
    EXPECT_EQ(run_keys("\x1b\x03"), TRUE);
    EXPECT_EQ(last_message(), "Words 3 Chars 16 Lines 2 Avg chars/word 5.33");
    curwp->dot_offset = 0;
    curwp->mark_line[0] = curwp->dot_line;
    EXPECT_EQ(run_keys("\x1b\x03"), TRUE);
    EXPECT_EQ(last_message(), "Words 0 Chars 0 Lines 1 Avg chars/word 0.00");
    curwp->mark_line[0] = nullptr;
    EXPECT_EQ(run_keys("\x1b\x03"), FALSE);
    EXPECT_EQ(last_message(), "No mark set in this window");
}

struct reform_case {
    int fill;
    const char* in;
    const char* out;
};

class Reform : public EditorTest, public ::testing::WithParamInterface<reform_case> {};

TEST_P(Reform, BreaksAtBlanksPastTheFillColumn) {
    const reform_case& c = GetParam();
    fillcol = c.fill;
    std::string text = c.in;
    reform(text.data());
    EXPECT_EQ(text, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reform,
    ::testing::Values(reform_case{10, "aaa bbb ccc ddd", "aaa bbb\rccc ddd"},
                      reform_case{10, "short", "short"},
                      reform_case{5, "abcdefghij klm", "abcdefghij\rklm"},  // long word alone
                      reform_case{10, "  aaa.  bbb ccc", "  aaa. \rbbb ccc"},  // blanks stay
                      reform_case{10, "a\tb\tc", "a\tb\rc"}));   // tabs move to stops of 8

}  // namespace
}  // namespace vexil::testing

// Everyday editing: display columns, tabs, newlines and indentation, blank lines, quoting,
// the C-mode fences, and refusal of changing commands in VIEW mode.
#include <gtest/gtest.h>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

using Edit = EditorTest;

// Puts the point at offset off of line number row (0-based).
void put_point(int row, int off) {
    line* lp = curbp->header->next;
    while (row-- > 0) lp = lp->next;
    curwp->dot_line = lp;
    curwp->dot_offset = off;
}

int point_row() {
    int row = 0;
    for (line* lp = curbp->header->next; lp != curwp->dot_line; lp = lp->next) ++row;
    return row;
}

struct column_case {
    const char* text;
    int offset;
    int tabs;
    int high;
    int column;
};

class Column : public EditorTest, public ::testing::WithParamInterface<column_case> {};

TEST_P(Column, FollowsTheDisplayRule) {
    const column_case& c = GetParam();
    set_buffer_text(c.text);
    tabsize = c.tabs;
    disphigh = c.high;
    curwp->dot_offset = c.offset;
    EXPECT_EQ(getccol(FALSE), c.column);
    EXPECT_EQ(findcol(curwp->dot_line, c.offset), c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Column,
    ::testing::Values(column_case{"abc", 3, 8, 0, 3},
                      column_case{"a\tb", 2, 8, 0, 8},        // tab to the next stop
                      column_case{"a\tb", 2, 4, 0, 4},
                      column_case{"a\tb", 2, 0, 0, 3},        // no tab width: ^I
                      column_case{"\x01x", 1, 8, 0, 2},       // control character
                      column_case{"\x7f", 1, 8, 0, 2},
                      column_case{"\x89", 1, 8, 1, 5},        // escaped tab takes 5
                      column_case{"\x81", 1, 8, 1, 4},
                      column_case{"\xc1", 1, 8, 1, 3},
                      column_case{"\xc1", 1, 8, 0, 1}));      // plain high byte

TEST_F(Edit, FirstNonBlankColumnAndFindcolBelowOne) {
    set_buffer_text("  \tab");
    curwp->dot_offset = 5;
    EXPECT_EQ(getccol(TRUE), 8);
    curwp->dot_offset = 2;
    EXPECT_EQ(getccol(TRUE), 2);  // only blanks before the point
    EXPECT_EQ(findcol(curwp->dot_line, 0), 0);
    EXPECT_EQ(findcol(curwp->dot_line, -3), 0);
}

TEST_F(Edit, SetccolStopsAtOrPastTheColumn) {
    set_buffer_text("a\tbc");
    EXPECT_EQ(setccol(5), TRUE);  // inside the tab: the offset after it
    EXPECT_EQ(curwp->dot_offset, 2);
    EXPECT_EQ(setccol(9), TRUE);
    EXPECT_EQ(curwp->dot_offset, 3);
    EXPECT_EQ(setccol(40), FALSE);  // line too short: the end
    EXPECT_EQ(curwp->dot_offset, 4);
}

TEST_F(Edit, TypedTabIsACharacterOrSoftSpaces) {
    run_keys("\t");
    EXPECT_EQ(buffer_text(), "\t");
    set_buffer_text("abcdef");
    curwp->dot_offset = 6;
    stabsize = 4;
    run_keys("\t");
    EXPECT_EQ(buffer_text(), "abcdef  ");  // column 6 to 8
}

TEST_F(Edit, TabWithArgumentSetsTheSoftTabWidth) {
    EXPECT_EQ(run_keys("\x1b" "4\t"), TRUE);
    EXPECT_EQ(stabsize, 4);
    EXPECT_EQ(buffer_text(), "");
    run_keys("\t");
    EXPECT_EQ(buffer_text(), "    ");
    run_keys("\x1b" "0\t");
    EXPECT_EQ(stabsize, 0);
    run_keys("\t");
    EXPECT_EQ(buffer_text(), "    \t");
    EXPECT_EQ(run_keys("\x15-\t"), FALSE);
}

TEST_F(Edit, NegativeSoftTabInsertsNothing) {
    stabsize = -3;
    EXPECT_EQ(run_keys("\t"), FALSE);
    EXPECT_EQ(buffer_text(), "");
}

int wraps;
int count_wrap(int, int) {
    ++wraps;
    return TRUE;
}

TEST_F(Edit, NewlineRunsTheWrapHookOnceBeyondTheFillColumn) {
    wraphook = keybinding{0, BIND_CMD, count_wrap, nullptr};
    curbp->modes |= MDWRAP;
    set_buffer_text(std::string(80, 'x'));
    curwp->dot_offset = 80;
    wraps = 0;
    EXPECT_EQ(run_keys("\x1b" "3\r"), TRUE);
    EXPECT_EQ(wraps, 1);
    EXPECT_EQ(buffer_text(), std::string(80, 'x') + "\n\n\n");
    wraps = 0;
    curwp->dot_line = curbp->header->next;
    curwp->dot_offset = 10;
    run_keys("\r");
    EXPECT_EQ(wraps, 0);  // column 10 is within the fill column
}

TEST_F(Edit, NewlineWithZeroOrNegativeCount) {
    set_buffer_text("ab");
    EXPECT_EQ(run_keys("\x1b" "0\r"), TRUE);
    EXPECT_EQ(buffer_text(), "ab");
    EXPECT_EQ(run_keys("\x15-\r"), FALSE);
    EXPECT_EQ(buffer_text(), "ab");
}

TEST_F(Edit, CModeNewlineAfterBraceIndentsOneStepAndBraceLinesUp) {
    curbp->modes |= MDCMOD;
    set_buffer_text("    if (x) {");
    curwp->dot_offset = 12;
    run_keys("\r");
    EXPECT_EQ(buffer_text(), "    if (x) {\n    \t");
    run_keys("}");
    EXPECT_EQ(buffer_text(), "    if (x) {\n    }");
}

TEST_F(Edit, CModeNewlineDropsTrailingBlanksAndCopiesIndent) {
    curbp->modes |= MDCMOD;
    set_buffer_text("\tx = 1;  \n");
    curwp->dot_offset = 9;
    run_keys("\r");
    EXPECT_EQ(buffer_text(), "\tx = 1;\n\t\n");
}

TEST_F(Edit, CModeBraceWithoutOpenerAndAfterTextIsPlain) {
    curbp->modes |= MDCMOD;
    set_buffer_text("    ");
    curwp->dot_offset = 4;
    run_keys("}");
    EXPECT_EQ(buffer_text(), "    }");  // no opener: stays where typed
    set_buffer_text("{\nfoo");
    put_point(1, 3);
    run_keys("}");
    EXPECT_EQ(buffer_text(), "{\nfoo}");  // text before the point
}

TEST_F(Edit, CModePoundGoesToColumnZero) {
    curbp->modes |= MDCMOD;
    set_buffer_text("   ");
    curwp->dot_offset = 3;
    run_keys("\x1b" "3#");
    EXPECT_EQ(buffer_text(), "#");  // one '#' whatever the count
    set_buffer_text("x ");
    curwp->dot_offset = 2;
    run_keys("#");
    EXPECT_EQ(buffer_text(), "x #");
}

TEST_F(Edit, ClosingFenceFlashesTheOpenerAndLeavesThePoint) {
    curbp->modes |= MDCMOD;
    set_buffer_text("(a");
    curwp->dot_offset = 2;
    EXPECT_EQ(run_keys(")"), TRUE);
    EXPECT_EQ(buffer_text(), "(a)");
    EXPECT_EQ(curwp->dot_offset, 3);
}

TEST_F(Edit, NewlineAndIndentCopiesTheIndentation) {
    set_buffer_text("  \t  x");
    curwp->dot_offset = 6;
    run_keys("\n");
    EXPECT_EQ(buffer_text(), "  \t  x\n\t  ");
    tabsize = 0;
    set_buffer_text("   y");
    curwp->dot_offset = 4;
    run_keys("\n");
    EXPECT_EQ(buffer_text(), "   y\n   ");
}

TEST_F(Edit, DeleteBlankLines) {
    set_buffer_text("text\n\n\n\nmore");
    EXPECT_EQ(run_keys("\x18\x0f"), TRUE);
    EXPECT_EQ(buffer_text(), "text\nmore");
    set_buffer_text("\n\n\nx");  // at the top one empty line stays
    put_point(1, 0);
    run_keys("\x18\x0f");
    EXPECT_EQ(buffer_text(), "\nx");
    set_buffer_text("a\nb");
    EXPECT_EQ(run_keys("\x18\x0f"), TRUE);
    EXPECT_EQ(buffer_text(), "a\nb");
}

TEST_F(Edit, QuoteInsertsControlCharacterOrKeyName) {
    run_keys("\x11\x01");
    EXPECT_EQ(buffer_text(), "\x01");
    set_buffer_text("");
    type("\x1b" "2\x11");  // M-2 ^Q, then the extended key FNP
    type_code(0);
    type_code(SPEC >> 8);
    type_code('P');
    run_keys("");
    EXPECT_EQ(buffer_text(), "FNPFNP");
    EXPECT_EQ(run_keys("\x1b" "0\x11" "a"), TRUE);
    EXPECT_EQ(buffer_text(), "FNPFNP");
}

TEST_F(Edit, GotoMatchingFence) {
    set_buffer_text("(a (b) c)\nx");
    EXPECT_EQ(run_keys("\x1b\x06"), TRUE);
    EXPECT_EQ(curwp->dot_offset, 8);  // past the inner closing one
    EXPECT_EQ(run_keys("\x1b\x06"), TRUE);
    EXPECT_EQ(curwp->dot_offset, 0);
    curwp->dot_offset = 1;
    int bells = script.bells;
    EXPECT_EQ(run_keys("\x1b\x06"), FALSE);
    EXPECT_EQ(script.bells, bells + 1);
    set_buffer_text("{\n[");
    EXPECT_EQ(run_keys("\x1b\x06"), FALSE);  // no partner: the point stays
    EXPECT_EQ(curwp->dot_offset, 0);
    EXPECT_EQ(point_row(), 0);
}

struct view_case {
    const char* keys;
};

class ViewMode : public EditorTest, public ::testing::WithParamInterface<view_case> {};

TEST_P(ViewMode, ChangingCommandsRefuse) {
    set_buffer_text("ab  \n\ncd");
    curwp->dot_offset = 1;
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(GetParam().keys), FALSE);
    EXPECT_EQ(buffer_text(), "ab  \n\ncd");
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewMode,
                         ::testing::Values(view_case{"\t"}, view_case{"\r"}, view_case{"\n"},
                                           view_case{"\x18\x0f"}, view_case{"\x11" "a"}));

}  // namespace
}  // namespace vexil::testing

// Everyday editing: display columns, tabs, newlines and indentation, blank lines, quoting,
// the C-mode fences, and refusal of changing commands in VIEW mode.
#include <gtest/gtest.h>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/display.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "input/input.hh"
#include "keys.hh"
#include "text/column.hh"
#include "text/line.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

using Edit = EditorTest;

struct column_case {
    const char* text;
    int offset;
    int tabs;
    int high;
    int column;
};
void PrintTo(const column_case& c, std::ostream* os) {
    *os << quoted(c.text) << " at " << c.offset << ", tabs " << c.tabs << ", high " << c.high;
}

class Column : public EditorTest, public ::testing::WithParamInterface<column_case> {};

// Asks for the same column in two ways: getccol works from the window's point, findcol from a line
// and offset passed in. A change to the width rule in only one of them fails here.
TEST_P(Column, FollowsTheDisplayRule) {
    const column_case& c = GetParam();
    set_buffer_text(c.text);
    tabsize = c.tabs;
    disphigh = c.high;
    curwp->dot_offset = c.offset;
    EXPECT_EQ(getccol(FALSE), c.column);
    EXPECT_EQ(findcol(curwp->dot_line, c.offset), c.column);
}

// With "a\tb" at offset 2, the a ends at column 1 and the tab then runs to the next multiple of
// the width: 8 or 4. With width 0 the tab counts as two columns, 1 + 2 = 3. With disphigh on, 0xc1
// takes 3 columns and 0x81, whose low seven bits are a control character, takes 4.
INSTANTIATE_TEST_SUITE_P(Cases, Column,
                         ::testing::Values(column_case{"abc", 3, 8, 0, 3},
                                           column_case{"a\tb", 2, 8, 0, 8},  // tab to the next stop
                                           column_case{"a\tb", 2, 4, 0, 4},
                                           column_case{"a\tb", 2, 0, 0, 3},   // no tab width: ^I
                                           column_case{"\x01x", 1, 8, 0, 2},  // control character
                                           column_case{"\x7f", 1, 8, 0, 2},
                                           column_case{"\x89", 1, 8, 1, 5},  // escaped tab takes 5
                                           column_case{"\x81", 1, 8, 1, 4},
                                           column_case{"\xc1", 1, 8, 1, 3},
                                           column_case{"\xc1", 1, 8, 0, 1}));  // plain high byte

// getccol(TRUE) measures the leading blanks only: two spaces reach column 2 and the tab reaches 8,
// although the point lies beyond the b. When the point comes before the first non-blank, the count
// ends at the point instead.
TEST_F(Edit, FirstNonBlankColumnAndFindcolBelowOne) {
    set_buffer_text("  \tab");
    curwp->dot_offset = 5;
    EXPECT_EQ(getccol(TRUE), 8);
    curwp->dot_offset = 2;
    EXPECT_EQ(getccol(TRUE), 2);  // only blanks before the point
    // An offset of zero or below gives column 0, so callers may pass a negative offset without
    // checking it first.
    EXPECT_EQ(findcol(curwp->dot_line, 0), 0);
    EXPECT_EQ(findcol(curwp->dot_line, -3), 0);
}

// In this line a ends at column 1, the tab at 8, b at 9 and c at 10. setccol walks forward until
// the column is reached or passed, so asking for 5 lands at 8, offset 2. On failure the point has
// still moved, to the end of the line.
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
    run_keys(keys("Tab"));
    EXPECT_EQ(buffer_text(), "\t");
    set_buffer_text("abcdef");
    curwp->dot_offset = 6;
    stabsize = 4;
    run_keys(keys("Tab"));
    EXPECT_EQ(buffer_text(), "abcdef  ");  // column 6 to 8
}

TEST_F(Edit, TabWithArgumentSetsTheSoftTabWidth) {
    EXPECT_EQ(run_keys(keys("Esc 4 Tab")), TRUE);
    EXPECT_EQ(stabsize, 4);
    EXPECT_EQ(buffer_text(), "");
    run_keys(keys("Tab"));
    EXPECT_EQ(buffer_text(), "    ");
    run_keys(keys("Esc 0 Tab"));
    EXPECT_EQ(stabsize, 0);
    run_keys(keys("Tab"));
    EXPECT_EQ(buffer_text(), "    \t");
    EXPECT_EQ(run_keys(keys("^U - Tab")), FALSE);
}

TEST_F(Edit, NegativeSoftTabInsertsNothing) {
    stabsize = -3;
    EXPECT_EQ(run_keys(keys("Tab")), FALSE);
    EXPECT_EQ(buffer_text(), "");
}

// The hook is a plain function pointer and can capture nothing, so its count lives at namespace
// scope. A test must reset it before the keys it wants to count.
int wraps;
// Leaves the text alone, so the buffer shows just the line breaks made by the newline command
// itself.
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
    EXPECT_EQ(run_keys(keys("Esc 3 Ret")), TRUE);
    EXPECT_EQ(wraps, 1);
    EXPECT_EQ(buffer_text(), std::string(80, 'x') + "\n\n\n");
    wraps = 0;
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 10;
    run_keys(keys("Ret"));
    EXPECT_EQ(wraps, 0);  // column 10 is within the fill column
}

TEST_F(Edit, NewlineWithZeroOrNegativeCount) {
    set_buffer_text("ab");
    EXPECT_EQ(run_keys(keys("Esc 0 Ret")), TRUE);
    EXPECT_EQ(buffer_text(), "ab");
    EXPECT_EQ(run_keys(keys("^U - Ret")), FALSE);
    EXPECT_EQ(buffer_text(), "ab");
}

TEST_F(Edit, CModeNewlineAfterBraceIndentsOneStepAndBraceLinesUp) {
    curbp->modes |= MDCMOD;
    set_buffer_text("    if (x) {");
    curwp->dot_offset = 12;
    run_keys(keys("Ret"));
    EXPECT_EQ(buffer_text(), "    if (x) {\n    \t");
    run_keys("}");
    EXPECT_EQ(buffer_text(), "    if (x) {\n    }");
}

TEST_F(Edit, CModeNewlineDropsTrailingBlanksAndCopiesIndent) {
    curbp->modes |= MDCMOD;
    set_buffer_text("\tx = 1;  \n");
    curwp->dot_offset = 9;
    run_keys(keys("Ret"));
    EXPECT_EQ(buffer_text(), "\tx = 1;\n\t\n");
}

TEST_F(Edit, CModeBraceWithoutOpenerAndAfterTextIsPlain) {
    curbp->modes |= MDCMOD;
    set_buffer_text("    ");
    curwp->dot_offset = 4;
    run_keys("}");
    EXPECT_EQ(buffer_text(), "    }");  // no opener: stays where typed
    // Here an opener does exist, but foo stands before the point. Re-indenting is for a brace that
    // is first on its line, so this one is inserted as it is.
    set_buffer_text("{\nfoo");
    put_point(1, 3);
    run_keys("}");
    EXPECT_EQ(buffer_text(), "{\nfoo}");  // text before the point
}

TEST_F(Edit, CModePoundGoesToColumnZero) {
    curbp->modes |= MDCMOD;
    set_buffer_text("   ");
    curwp->dot_offset = 3;
    run_keys(keys("Esc 3#"));
    EXPECT_EQ(buffer_text(), "#");  // one '#' whatever the count
    set_buffer_text("x ");
    curwp->dot_offset = 2;
    run_keys("#");
    EXPECT_EQ(buffer_text(), "x #");
}

// Showing the opener means visiting offset 0 for a moment. The point must come back to offset 3,
// just after the typed fence, or further typing would land in the wrong place.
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
    run_keys(keys("^J"));
    EXPECT_EQ(buffer_text(), "  \t  x\n\t  ");
    tabsize = 0;
    set_buffer_text("   y");
    curwp->dot_offset = 4;
    run_keys(keys("^J"));
    EXPECT_EQ(buffer_text(), "   y\n   ");
}

TEST_F(Edit, DeleteBlankLines) {
    set_buffer_text("text\n\n\n\nmore");
    EXPECT_EQ(run_keys(keys("^X^O")), TRUE);
    EXPECT_EQ(buffer_text(), "text\nmore");
    set_buffer_text("\n\n\nx");  // at the top one empty line stays
    put_point(1, 0);
    run_keys(keys("^X^O"));
    EXPECT_EQ(buffer_text(), "\nx");
    // Having no blank lines to delete counts as success, not as an error.
    set_buffer_text("a\nb");
    EXPECT_EQ(run_keys(keys("^X^O")), TRUE);
    EXPECT_EQ(buffer_text(), "a\nb");
}

TEST_F(Edit, QuoteInsertsControlCharacterOrKeyName) {
    run_keys(keys("^Q ^A"));
    EXPECT_EQ(buffer_text(), "\x01");
    set_buffer_text("");
    type(keys("Esc 2 ^Q"));  // M-2 ^Q, then the extended key FNP
    type_code(0);
    type_code(SPEC >> 8);
    type_code('P');
    run_keys("");
    EXPECT_EQ(buffer_text(), "FNPFNP");
    EXPECT_EQ(run_keys(keys("Esc 0 ^Q a")), TRUE);
    EXPECT_EQ(buffer_text(), "FNPFNP");
}

TEST_F(Edit, QuoteInViewModeRefusesBeforeReadingTheKey) {
    set_buffer_text("ab");
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(keys("^Q")), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(run_keys(keys("^Q ^F")), TRUE);  // ^F is a command of its own, not quoted text
    EXPECT_EQ(curwp->dot_offset, 1);
    EXPECT_EQ(buffer_text(), "ab");
}

// Nested fences are counted on the way: from offset 0 the search passes the inner pair at 3 and 5
// and stops at 8, and the same command from there leads back to 0. On a character that is no fence
// it fails with one bell.
TEST_F(Edit, GotoMatchingFence) {
    set_buffer_text("(a (b) c)\nx");
    EXPECT_EQ(run_keys(keys("M-^F")), TRUE);
    EXPECT_EQ(curwp->dot_offset, 8);  // past the inner closing one
    EXPECT_EQ(run_keys(keys("M-^F")), TRUE);
    EXPECT_EQ(curwp->dot_offset, 0);
    curwp->dot_offset = 1;
    int bells = script.bells;
    EXPECT_EQ(run_keys(keys("M-^F")), FALSE);
    EXPECT_EQ(script.bells, bells + 1);
    set_buffer_text("{\n[");
    EXPECT_EQ(run_keys(keys("M-^F")), FALSE);  // no partner: the point stays
    EXPECT_EQ(curwp->dot_offset, 0);
    EXPECT_EQ(point_line(), 0);
}

struct kill_case {
    const char* keys;
    int row, offset;
    const char* text;
    const char* kill;
    int status;
};
void PrintTo(const kill_case& c, std::ostream* os) {
    *os << "keys " << quoted(c.keys) << " at " << c.row << ":" << c.offset;
}

class KillLine : public EditorTest, public ::testing::WithParamInterface<kill_case> {};

TEST_P(KillLine, KillsTheAmountTheArgumentNames) {
    const kill_case& c = GetParam();
    set_buffer_text("one\ntwo\nthree");
    put_point(c.row, c.offset);
    EXPECT_EQ(run_keys(keys(c.keys)), c.status);
    EXPECT_EQ(buffer_text(), c.text);
    EXPECT_EQ(killed_text(), c.kill);
    run_keys(keys("Esc 9 ^_"));  // undo brings the text back
    EXPECT_EQ(buffer_text(), "one\ntwo\nthree");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KillLine,
    ::testing::Values(kill_case{"^K", 0, 1, "o\ntwo\nthree", "ne", TRUE},
                      kill_case{"^K", 0, 3, "onetwo\nthree", "\r", TRUE},     // the line break
                      kill_case{"^K ^K", 0, 1, "otwo\nthree", "ne\r", TRUE},  // one entry
                      kill_case{"Esc 0 ^K", 1, 2, "one\no\nthree", "tw", TRUE},
                      kill_case{"Esc 2 ^K", 0, 1, "othree", "ne\rtwo\r", TRUE},
                      kill_case{"Esc 2 ^K", 2, 0, "one\ntwo\nthree", "", FALSE},  // too far
                      kill_case{"^U - ^K", 1, 1, "wo\nthree", "one\rt", TRUE},
                      kill_case{"Esc -2 ^K", 1, 1, "one\ntwo\nthree", "", FALSE}));

TEST_F(Edit, ConsecutiveKillsYankBackAsOne) {
    set_buffer_text("ab\ncd\nef");
    run_keys(keys("^K ^K ^K"));
    EXPECT_EQ(buffer_text(), "\nef");
    run_keys(keys("^Y"));
    EXPECT_EQ(buffer_text(), "ab\ncd\nef");
}

TEST_F(Edit, DeletingCharacters) {
    set_buffer_text("abc\ndef");
    put_point(0, 3);
    EXPECT_EQ(run_keys(keys("^D")), TRUE);  // the line break
    EXPECT_EQ(buffer_text(), "abcdef");
    EXPECT_EQ(run_keys(keys("^H")), TRUE);
    EXPECT_EQ(buffer_text(), "abdef");
    EXPECT_EQ(run_keys(keys("Esc 2 ^D")),
              TRUE);  // with an argument: a kill
    EXPECT_EQ(buffer_text(), "abf");
    EXPECT_EQ(killed_text(), "de");
    EXPECT_EQ(run_keys(keys("^U - ^D")), TRUE);  // negative: backward
    EXPECT_EQ(buffer_text(), "af");
    EXPECT_EQ(run_keys(keys("^_")), TRUE);
    EXPECT_EQ(buffer_text(), "abf");
}

TEST_F(Edit, DeletePreviousPastTheStartDeletesNothing) {
    set_buffer_text("abcdef");
    curwp->dot_offset = 3;
    EXPECT_EQ(run_keys(keys("Esc 5 ^H")), FALSE);
    EXPECT_EQ(buffer_text(), "abcdef");
    EXPECT_EQ(curwp->dot_offset, 0);
}

struct twiddle_case {
    const char* text;
    int offset;
    const char* result;
    int status;
};
void PrintTo(const twiddle_case& c, std::ostream* os) {
    *os << quoted(c.text) << " at " << c.offset;
}

class Twiddle : public EditorTest, public ::testing::WithParamInterface<twiddle_case> {};

TEST_P(Twiddle, ExchangesTwoCharactersAndUndoes) {
    const twiddle_case& c = GetParam();
    set_buffer_text(c.text);
    curwp->dot_offset = c.offset;
    EXPECT_EQ(run_keys(keys("^T")), c.status);
    EXPECT_EQ(buffer_text(), c.result);
    EXPECT_EQ(curwp->dot_offset, c.offset);
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), c.text);
}

// At the end of a line the two characters before the point change places, so "ab" at 2 gives "ba".
// Inside a line it is the one before and the one at the point, so "abc" at 1 gives "bac". With
// fewer than two characters to use, or none before the point, the command fails.
INSTANTIATE_TEST_SUITE_P(Cases, Twiddle,
                         ::testing::Values(twiddle_case{"ab", 2, "ba", TRUE},
                                           twiddle_case{"abc", 1, "bac", TRUE},
                                           twiddle_case{"abc", 0, "abc", FALSE},
                                           twiddle_case{"a", 1, "a", FALSE},
                                           twiddle_case{"", 0, "", FALSE}));

TEST_F(Edit, OpenLineKeepsThePointBeforeTheBreaks) {
    set_buffer_text("abcd");
    curwp->dot_offset = 2;
    EXPECT_EQ(run_keys(keys("Esc 2 ^O")), TRUE);
    EXPECT_EQ(buffer_text(), "ab\n\ncd");
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 2);
    EXPECT_EQ(run_keys(keys("^U - ^O")), FALSE);
}

struct tabs_case {
    const char* keys;
    const char* in;
    const char* out;
};
void PrintTo(const tabs_case& c, std::ostream* os) {
    *os << "keys " << quoted(c.keys) << " on " << quoted(c.in);
}

class TabRegion : public EditorTest, public ::testing::WithParamInterface<tabs_case> {};

TEST_P(TabRegion, ConvertsEveryLineOfTheRegion) {
    const tabs_case& c = GetParam();
    set_buffer_text(c.in);
    curwp->mark_line[0] = curbp->header;  // region to the end of the buffer
    curwp->mark_offset[0] = 0;
    EXPECT_EQ(run_keys(keys(c.keys)), TRUE);
    EXPECT_EQ(buffer_text(), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, TabRegion,
                         ::testing::Values(tabs_case{"^X^D", "a\tb\n\t\tc",
                                                     "a       b\n                c"},
                                           tabs_case{"^X^E", "        x", "\tx"},
                                           tabs_case{"^X^E", "       x", "       x"},
                                           tabs_case{"^X^E", "x       ", "x       "},
                                           tabs_case{"^X^E", "x         ", "x\t  "},
                                           tabs_case{"^X^E", "ab\t c", "ab\t c"},
                                           tabs_case{"^X^T", "a  \t\nonly \t \nb", "a\nonly\nb"},
                                           tabs_case{"^X^T", "   \t", ""}));

TEST_F(Edit, TrimmedBlanksComeBackWithUndoAndLaterTextStays) {
    set_buffer_text("ab   \ncd");
    run_keys(keys("^E Space Space"));  // typed blanks, whose undo record counts them
    EXPECT_EQ(run_keys(keys("^A Esc 1 ^X^T")), TRUE);
    EXPECT_EQ(buffer_text(), "ab\ncd");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "ab     \ncd");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "ab   \ncd");
}

TEST_F(Edit, TabRegionCommandsNeedATabWidth) {
    set_buffer_text("a\tb");
    tabsize = 0;
    EXPECT_EQ(run_keys(keys("Esc 1 ^X^D")), FALSE);
    EXPECT_EQ(run_keys(keys("Esc 1 ^X^E")), FALSE);
    EXPECT_EQ(buffer_text(), "a\tb");
}

TEST_F(Edit, InsertAndOverwriteString) {
    set_buffer_text("wxyz");
    type(keys("ab Esc"));
    EXPECT_EQ(istring(TRUE, -2), TRUE);
    EXPECT_EQ(buffer_text(), "ababwxyz");
    type(keys("Q Esc"));
    EXPECT_EQ(ovstring(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), "ababQxyz");
    type(keys("^G"));
    EXPECT_EQ(istring(FALSE, 1), ABORT);
    type(keys("Esc"));
    EXPECT_EQ(istring(FALSE, 1), FALSE);
    EXPECT_EQ(buffer_text(), "ababQxyz");
}

// Both prompts show their terminator the way every other string prompt does.
TEST_F(Edit, StringPromptsShowTheirTerminator) {
    struct {
        int (*command)(int, int);
        const char* prompt;
    } cases[] = {{istring, "String to insert: <META>: "},
                 {ovstring, "String to overwrite: <META>: "}};
    for (const auto& c : cases) {
        // Messages from the previous case are dropped, so the last one can only come from the
        // command being run.
        script.messages.clear();
        type(keys("x Esc"));
        EXPECT_EQ(c.command(FALSE, 1), TRUE);
        EXPECT_EQ(last_message(), std::string(c.prompt) + "x");
    }
}

// The old line goes to the kill buffer together with its break, as "two\r". The new text gets a
// break of its own, so "three" stays on a separate line and the point stays on the replaced one.
TEST_F(Edit, PutctextReplacesTheLineAndKillsTheOld) {
    set_buffer_text("one\ntwo\nthree");
    put_point(1, 2);
    EXPECT_EQ(putctext("TWO"), TRUE);
    EXPECT_EQ(buffer_text(), "one\nTWO\nthree");
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(killed_text(), "two\r");
}

// "aaaa bbbb" is 9 columns wide and fits, but with cccc the line reaches 14, so the break takes
// the place of the blank before cccc. The 14-letter word has no earlier blank to break at, so the
// break follows it and the typed blank opens the next line.
TEST_F(Edit, WordWrapAtTheFillColumn) {
    curbp->modes |= MDWRAP;
    fillcol = 10;
    run_keys("aaaa bbbb cccc dd");
    EXPECT_EQ(buffer_text(), "aaaa bbbb\ncccc dd");
    set_buffer_text("");
    run_keys("abcdefghijklmn x");
    EXPECT_EQ(buffer_text(), "abcdefghijklmn\n x");  // a word longer than the line ends there
}

struct view_case {
    const char* keys;
};
void PrintTo(const view_case& c, std::ostream* os) { *os << "keys " << quoted(c.keys); }

class ViewMode : public EditorTest, public ::testing::WithParamInterface<view_case> {};

TEST_P(ViewMode, ChangingCommandsRefuse) {
    set_buffer_text("ab  \n\ncd");
    curwp->dot_offset = 1;
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(keys(GetParam().keys)), FALSE);
    EXPECT_EQ(buffer_text(), "ab  \n\ncd");
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewMode,
                         ::testing::Values(view_case{"Tab"}, view_case{"Ret"}, view_case{"^J"},
                                           view_case{"^X^O"}, view_case{"^Q a"}, view_case{"^D"},
                                           view_case{"^H"}, view_case{"^K"}, view_case{"^T"},
                                           view_case{"^O"}, view_case{"Esc 1 ^X^D"},
                                           view_case{"Esc 1 ^X^T"}));

}  // namespace
}  // namespace vexil::testing

// Cursor motion and marks: characters, lines with the goal column, pages, paragraphs,
// line numbers and the sixteen marks, through their keys and as the primitives others call.
#include <gtest/gtest.h>

#include "dispatch/main.hh"
#include "display/display.hh"
#include "edit/basic.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

using Motion = EditorTest;

// ---- keys of the default bindings

struct key_case {
    // Shown in place of the raw key bytes when a case is printed.
    const char* name;
    const char* keys;
    int line, offset;  // where the point starts
    int to_line, to_offset;
    int status;
};

class MotionKey : public EditorTest, public ::testing::WithParamInterface<key_case> {};

TEST_P(MotionKey, MovesThePoint) {
    const key_case& c = GetParam();
    set_buffer_text("first line\nsecond\nthird line here");
    put_point(c.line, c.offset);
    EXPECT_EQ(run_keys(keys(c.keys)), c.status);
    EXPECT_EQ(point_line(), c.to_line);
    EXPECT_EQ(curwp->dot_offset, c.to_offset);
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// key_case.
void PrintTo(const key_case& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Keys, MotionKey,
    ::testing::Values(key_case{"ctrl_f", "^F", 0, 3, 0, 4, TRUE},
                      key_case{"ctrl_f_over_line_end", "^F", 0, 10, 1, 0, TRUE},
                      key_case{"ctrl_b_over_line_start", "^B", 1, 0, 0, 10, TRUE},
                      key_case{"ctrl_b_at_start", "^B", 0, 0, 0, 0, FALSE},
                      key_case{"forward_5_two_from_end", "Esc 5 ^F", 2, 13, 3, 0, FALSE},
                      key_case{"negative_forward_goes_back", "^U - ^F", 0, 3, 0, 2, TRUE},
                      key_case{"ctrl_v_pages", "^V", 0, 4, 3, 0, TRUE},
                      key_case{"ctrl_z_pages_back", "Esc > ^Z", 0, 4, 0, 0, TRUE},
                      key_case{"meta_v_pages_back", "Esc > Esc v", 0, 4, 0, 0, TRUE},
                      key_case{"ctrl_a", "^A", 2, 7, 2, 0, TRUE},
                      key_case{"ctrl_e", "^E", 2, 7, 2, 15, TRUE},
                      key_case{"meta_less", "Esc <", 2, 7, 0, 0, TRUE},
                      key_case{"meta_greater", "Esc >", 0, 4, 3, 0, TRUE},
                      key_case{"ctrl_n_on_last_line", "^N", 2, 4, 3, 0, TRUE},
                      key_case{"ctrl_n_at_end", "^N", 3, 0, 3, 0, FALSE},
                      key_case{"ctrl_p_on_first_line", "^P", 0, 4, 0, 4, FALSE},
                      key_case{"ctrl_p_from_end", "^P", 3, 0, 2, 0, TRUE},
                      key_case{"ctrl_n_argument_0_goes_to_goal", "Esc 0 ^N", 1, 4, 1, 4, TRUE}));

TEST_F(Motion, GoalColumnSurvivesAShortLine) {
    set_buffer_text("0123456789abc\nab\n0123456789xyz");
    put_point(0, 10);
    run_keys(keys("^N"));
    EXPECT_EQ(curwp->dot_offset, 2);  // the short line's end
    put_point(0, 10);
    run_keys(keys("^N ^N"));  // one run of line motions
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(curwp->dot_offset, 10);
    run_keys(keys("^N ^P ^P"));
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(curwp->dot_offset, 2);
}

TEST_F(Motion, OtherCommandBetweenLineMotionsRenewsTheGoal) {
    set_buffer_text("0123456789abc\nab\n0123456789xyz");
    put_point(0, 10);
    run_keys(keys("^N ^F ^N"));  // down to "ab" end, forward to line 3 start, down
    EXPECT_EQ(point_line(), 3);
    run_keys(keys("^P"));  // the goal was taken at column 0
    EXPECT_EQ(curwp->dot_offset, 0);
}

TEST_F(Motion, GoalIsTheDisplayColumnOfThePointWithHighBytesShown) {
    // Shown as ^! and their low form, the two high bytes before the point fill six
    // columns, so the goal on the line below is column 6, not 2.
    disphigh = TRUE;
    set_buffer_text("\xe9\xe9xyz\nabcdefghij");
    put_point(0, 2);
    EXPECT_EQ(run_keys(keys("^N")), TRUE);
    EXPECT_EQ(curgoal, 6);
    EXPECT_EQ(curwp->dot_offset, 6);
}

// A line, a goal column and the byte offset getgoal must pick for it.
struct goal_case {
    const char* text;
    int goal;
    int offset;
};

TEST_F(Motion, GoalOffsetFollowsDisplayColumns) {
    const goal_case cases[] = {
        {"\tabc", 3, 0},
        {"\tabc", 7, 0},
        {"\tabc", 8, 1},
        {"ab\x01"
         "cd",
         3, 2},
        {"ab\x01"
         "cd",
         4, 3},
        {"short", 40, 5},
        {"", 5, 0},
        {"\xe9t\xe9", 1, 1},
    };
    for (const goal_case& c : cases) {
        set_buffer_text(c.text);
        curgoal = c.goal;
        EXPECT_EQ(getgoal(lforw(curbp->header)), c.offset) << c.text << " goal " << c.goal;
    }
}

TEST_F(Motion, GotoLineRefusesNumbersBelowOneAndStopsAtTheEnd) {
    set_buffer_text("a\nb\nc");
    put_point(1, 1);
    EXPECT_EQ(gotoline(TRUE, 0), FALSE);
    EXPECT_EQ(gotoline(TRUE, -3), FALSE);
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(gotoline(TRUE, 3), TRUE);
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(gotoline(TRUE, 99), TRUE);
    EXPECT_EQ(curwp->dot_line, curbp->header);
    lfree(lforw(curbp->header));
    lfree(lforw(curbp->header));
    lfree(lforw(curbp->header));
    EXPECT_EQ(gotoline(TRUE, 1), FALSE);
}

// One answer to the line number question. A null message means that the message is not checked.
struct goto_case {
    const char* keys;
    int status;
    int line;  // where the point ends (it starts on line 1)
    const char* message;
};

TEST_F(Motion, GotoLineAsksWithoutAnArgument) {
    const goto_case cases[] = {
        {"Esc g3 Ret", TRUE, 2, nullptr},
        {"Esc g Space Space +1 Ret", TRUE, 0, nullptr},
        {"Esc g9x Ret", TRUE, 3, nullptr},    // digits up to the first other character
        {"Esc gabc Ret", FALSE, 1, nullptr},  // no number: 0, refused
        {"Esc g-2 Ret", FALSE, 1, nullptr},
        {"Esc g Ret", FALSE, 1, "[Aborted]"},  // an empty answer
        {"Esc g4 ^G", ABORT, 1, "[Aborted]"},
        {"Esc 2 Esc g", TRUE, 1, nullptr},  // an argument: no question
    };
    for (const goto_case& c : cases) {
        set_buffer_text("one\ntwo\nthree");
        put_point(1, 1);
        EXPECT_EQ(run_keys(keys(c.keys)), c.status) << c.keys;
        EXPECT_EQ(point_line(), c.line) << c.keys;
        if (c.message) {
            EXPECT_EQ(last_message(), c.message) << c.keys;
        }
    }
}

// ---- pages

struct page_case {
    // The window's rows and the lines kept from one page to the next; both go into the size of a
    // page.
    int rows, overlap;
    cmdfn fn;
    // Whether an argument was given, and its value. Without one the command moves a page and n is
    // not a line count.
    int f, n;
    int top;  // line index of the new top line and point line
};

TEST_F(Motion, PagesScrollAWindowLessTheOverlap) {
    const page_case cases[] = {
        {3, 2, forwpage, FALSE, 1, 3},  // 3 rows, overlap 2: one line
        {3, 5, forwpage, FALSE, 1, 3},  // never less than one line
        {6, 2, forwpage, FALSE, 1, 6},
        {6, 2, backpage, FALSE, 1, 0},  // stops at the first line
        {6, 2, forwpage, TRUE, 0, 2},   // argument 0: the top line
        {6, 2, forwpage, TRUE, 3, 5},   // an argument counts lines
        {6, 2, forwpage, TRUE, -1, 1},  // negative: the other way
        {6, 2, backpage, TRUE, -4, 6},
        {6, 2, forwpage, TRUE, 99, 20},  // stops at the end of the buffer
    };
    std::string text;
    // The last line gets no newline, which makes exactly 20 lines and puts the end of the buffer
    // at index 20.
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + (i < 19 ? "\n" : "");
    for (const page_case& c : cases) {
        set_buffer_text(text);
        put_point(2, 3);
        // Paging counts from the window's top line, so it is set to the point's line to give each
        // case the same origin.
        curwp->top_line = curwp->dot_line;
        curwp->nrows = c.rows;
        // Cleared so that the WIN_HARD found below must come from this call: a page changes the
        // top line and needs the window redrawn.
        curwp->flags = 0;
        overlap = c.overlap;
        EXPECT_EQ(c.fn(c.f, c.n), TRUE);
        EXPECT_EQ(point_line(), c.top) << c.rows << " " << c.n;
        EXPECT_EQ(curwp->top_line, curwp->dot_line);
        EXPECT_EQ(curwp->dot_offset, 0);
        EXPECT_TRUE(curwp->flags & WIN_HARD);
    }
}

// The row of the missing mode line holds text, so 6 rows count as 7 and, with an overlap of 2, the
// page is 5 lines rather than 4. The test does not set the overlap itself and depends on its
// starting value.
TEST_F(Motion, WindowWithoutModeLineHasOneMoreRow) {
    std::string text(30, '\n');
    set_buffer_text(text);
    curwp->nrows = 6;
    modeflag = FALSE;
    EXPECT_EQ(forwpage(FALSE, 1), TRUE);
    EXPECT_EQ(point_line(), 5);
}

// ---- paragraphs

TEST_F(Motion, ParagraphsByLeadersAndEmptyLines) {
    set_buffer_text("\tfirst para\ncontinues here\n\tsecond para\nmore\n\nthird para");
    put_point(2, 1);  // on the first word of the indented second paragraph
    EXPECT_EQ(run_keys(keys("Esc p")), TRUE);
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 1);
    EXPECT_EQ(run_keys(keys("Esc n")), TRUE);
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(curwp->dot_offset, 14);
    run_keys(keys("Esc n"));
    EXPECT_EQ(point_line(), 3);
    EXPECT_EQ(curwp->dot_offset, 4);
    run_keys(keys("^U - Esc p"));  // a negative argument goes the other way
    EXPECT_EQ(point_line(), 5);
    EXPECT_EQ(curwp->dot_offset, 10);
    run_keys(keys("Esc 2 Esc p"));
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(curwp->dot_offset, 1);
}

TEST_F(Motion, FormatterLineIsNoPartOfTheParagraphBelow) {
    set_buffer_text("text above\n.formatter\nbody one\nbody two");
    bytecopy(fmtlead, ".", NSTRING - 1);
    put_point(3, 5);
    gotobop(FALSE, 1);
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(curwp->dot_offset, 0);
    put_point(0, 0);
    gotoeop(FALSE, 1);  // the formatter line ends the paragraph above it
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 10);
}

TEST_F(Motion, ParagraphMotionTakesTheUsersWordCharacters) {
    // With '%' made the only word character, "%%%" is a paragraph of its own and "alpha"
    // holds no word at all.
    set_buffer_text("alpha\n\n%%%\n\nbeta");
    // The flag and the table work together: the flag puts the user's table in force, and the entry
    // makes '%' a word character.
    wlflag = 1;
    wordlist[static_cast<unsigned char>('%')] = 1;
    put_point(2, 3);
    EXPECT_EQ(gotobop(FALSE, 1), TRUE);
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(curwp->dot_offset, 0);
    // From the top, the end of paragraph motion passes over "alpha", which now counts as having no
    // words, and stops behind "%%%".
    put_point(0, 0);
    EXPECT_EQ(gotoeop(FALSE, 1), TRUE);
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(curwp->dot_offset, 3);
}

// A count larger than the paragraphs left is no error: both motions stop at the end they reach and
// return TRUE, unlike ^F, which returns FALSE there.
TEST_F(Motion, ParagraphMotionAtTheBufferEndsStops) {
    set_buffer_text("only words");
    put_point(0, 3);
    EXPECT_EQ(gotoeop(FALSE, 5), TRUE);
    EXPECT_EQ(curwp->dot_offset, 10);
    EXPECT_EQ(gotobop(FALSE, 5), TRUE);
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 0);
}

// ---- marks

TEST_F(Motion, MarkNumbersWrapAtSixteen) {
    set_buffer_text("abc\ndef");
    put_point(1, 2);
    EXPECT_EQ(run_keys(keys("Esc 18 Esc Space")), TRUE);
    EXPECT_EQ(last_message(), "[Mark 2 set]");
    EXPECT_EQ(curwp->mark_line[2], curwp->dot_line);
    EXPECT_EQ(curwp->mark_offset[2], 2);
    EXPECT_EQ(curwp->mark_line[0], nullptr);
    run_keys(keys("^U - Esc Space"));  // -1 names mark 15
    EXPECT_EQ(last_message(), "[Mark 15 set]");
    EXPECT_EQ(curwp->mark_line[15], curwp->dot_line);
    EXPECT_EQ(run_keys(keys("Esc 2 ^X Space")), TRUE);
    EXPECT_EQ(last_message(), "[Mark 2 removed]");
    EXPECT_EQ(curwp->mark_line[2], nullptr);
}

// The exchange stores the old point in the mark as it moves, so a second one undoes the first.
// Without an argument it works on mark 0, the one Esc Space sets here.
TEST_F(Motion, ExchangeTwiceRestoresPointAndMark) {
    set_buffer_text("abc\ndef");
    put_point(0, 1);
    run_keys(keys("Esc Space"));
    put_point(1, 3);
    EXPECT_EQ(run_keys(keys("^X ^X")), TRUE);
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 1);
    EXPECT_EQ(curwp->mark_offset[0], 3);
    run_keys(keys("^X ^X"));
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(curwp->dot_offset, 3);
    EXPECT_EQ(curwp->mark_offset[0], 1);
}

TEST_F(Motion, UnsetMarkIsReported) {
    set_buffer_text("abc");
    EXPECT_EQ(run_keys(keys("Esc 3 ^X^X")), FALSE);
    EXPECT_EQ(last_message(), "No mark 3 in this window");
    EXPECT_EQ(gotomark(TRUE, 4), FALSE);
    put_point(0, 2);
    setmark(TRUE, 4);
    put_point(0, 0);
    EXPECT_EQ(gotomark(TRUE, 4), TRUE);
    EXPECT_EQ(curwp->dot_offset, 2);
    EXPECT_EQ(curwp->mark_offset[4], 2);
}

TEST_F(Motion, MotionWorksInViewMode) {
    set_buffer_text("abc\ndef");
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(keys("^N ^F")), TRUE);
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(curwp->dot_offset, 1);
}

}  // namespace
}  // namespace vexil::testing

// Windows: selecting, splitting, deleting, resizing and scrolling them, the remembered
// window, the pop-up window, and the size, width and origin of the screen. Every test
// checks that the windows still tile the rows above the message line.
#include "display/window.hh"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "display/display.hh"
#include "edit/basic.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

// Windows tile rows 0 .. nrows - 1 in list order, the screen's head is wheadp, curwp is
// on the screen and curbp is its buffer.
void expect_tiled() {
    EXPECT_EQ(first_screen->first_window, wheadp);
    int row = 0;
    bool current_seen = false;
    for (window* wp = wheadp; wp; wp = wp->next) {
        EXPECT_EQ(wp->top_row, row);
        EXPECT_GE(wp->nrows, 1);
        row = wp->top_row + wp->nrows + 1;
        if (wp == curwp) current_seen = true;
    }
    EXPECT_EQ(row, term.nrows);
    EXPECT_TRUE(current_seen);
    EXPECT_EQ(curbp, curwp->buffer);
}

// The line n (1 = the first) of the current buffer.
line* nth_line(int n) {
    line* lp = lforw(curbp->header);
    while (--n > 0)
        lp = lforw(lp);
    return lp;
}

// A buffer of numbered lines "1" .. "count" in the current window, point on line 1.
void numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + (i < count ? "\n" : "");
    set_buffer_text(text);
}

// The first line a window shows, as its text.
std::string top_text(const window* wp) {
    return std::string(ltext(wp->top_line), static_cast<size_t>(llength(wp->top_line)));
}

// 12 terminal rows: one window of 10 text rows above its mode line and the message line.
class Windows : public EditorTest {
   protected:
    void SetUp() override {
        start_editor(12, 80);
        numbered_lines(40);
    }
    // Splits until there are count windows, each time keeping the current one on top.
    void windows(int count) {
        while (gettwnum() < count)
            ASSERT_EQ(splitwind(TRUE, 1), TRUE);
    }
};

TEST_F(Windows, SplitGivesFourRowsAboveAndFiveBelow) {
    ASSERT_EQ(curwp->nrows, 10);
    window* old = curwp;
    EXPECT_EQ(run_keys(keys("^X2")), TRUE);
    EXPECT_EQ(curwp, old);
    EXPECT_EQ(wheadp, old);
    EXPECT_EQ(old->nrows, 4);
    ASSERT_NE(old->next, nullptr);
    EXPECT_EQ(old->next->nrows, 5);
    EXPECT_EQ(old->next->top_row, 5);
    EXPECT_EQ(curbp->nwindows, 2);
    expect_tiled();
}

struct split_case {
    int point_row;  // 0-based row of the point in the window
    int f, n;
    bool current_on_top;
    const char* top;  // first line both windows show afterwards
};
void PrintTo(const split_case& c, std::ostream* os) {
    *os << "point on row " << c.point_row << ", f " << c.f << ", n " << c.n;
}

class SplitPlacement : public Windows, public ::testing::WithParamInterface<split_case> {};

TEST_P(SplitPlacement, KeepsTheCurrentTextOnItsRows) {
    const split_case& c = GetParam();
    curwp->dot_line = nth_line(c.point_row + 1);
    window* old = curwp;
    ASSERT_EQ(splitwind(c.f, c.n), TRUE);
    window* other = old == wheadp ? old->next : wheadp;
    EXPECT_EQ(curwp, old);
    EXPECT_EQ(wheadp == old, c.current_on_top);
    EXPECT_EQ(top_text(old), c.top);
    EXPECT_EQ(top_text(other), c.top);
    EXPECT_EQ(other->dot_line, old->dot_line);
    EXPECT_TRUE(other->flags & WIN_HARD);
    expect_tiled();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPlacement,
    ::testing::Values(split_case{0, FALSE, 1, true, "1"},    // point in the upper part
                      split_case{4, FALSE, 1, true, "2"},    // d = upper: the view moves a line
                      split_case{5, FALSE, 1, false, "6"},   // point below: current goes down
                      split_case{9, TRUE, 1, true, "1"},     // argument 1: current on top
                      split_case{0, TRUE, 2, false, "6"}));  // argument 2: current below

TEST_F(Windows, SplitWithoutMemoryChangesNothing) {
    room_inject(1);
    EXPECT_EQ(splitwind(FALSE, 1), FALSE);
    room_inject(0);
    EXPECT_EQ(last_message(), "%Out of memory");
    EXPECT_EQ(gettwnum(), 1);
    EXPECT_EQ(curwp->nrows, 10);
    EXPECT_EQ(curbp->nwindows, 1);
}

TEST_F(Windows, SmallWindowsCannotSplitUnlessModeLinesAreOff) {
    windows(2);
    ASSERT_EQ(resize(TRUE, 2), TRUE);
    EXPECT_EQ(splitwind(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "Cannot split a 2 line window");
    EXPECT_EQ(gettwnum(), 2);
    modeflag = FALSE;
    EXPECT_EQ(splitwind(FALSE, 1), TRUE);
    EXPECT_EQ(gettwnum(), 3);
}

TEST_F(Windows, NextWindowByNumber) {
    windows(3);
    window* top = wheadp;
    window* middle = top->next;
    window* bottom = middle->next;
    struct {
        int f, n;
        window* selected;  // none: "Window number out of range"
    } cases[] = {{FALSE, 1, middle}, {FALSE, 1, bottom}, {FALSE, 1, top},  // wraps round
                 {TRUE, -1, bottom}, {TRUE, 2, middle},  {TRUE, -3, top},
                 {TRUE, 0, nullptr}, {TRUE, 4, nullptr}, {TRUE, -4, nullptr}};
    for (const auto& c : cases) {
        window* before = curwp;
        int s = nextwind(c.f, c.n);
        EXPECT_EQ(s, c.selected ? TRUE : FALSE) << c.n;
        EXPECT_EQ(curwp, c.selected ? c.selected : before) << c.n;
        if (!c.selected) {
            EXPECT_EQ(last_message(), "Window number out of range");
        }
    }
    curwp = top;
    EXPECT_EQ(prevwind(FALSE, 1), TRUE);
    EXPECT_EQ(curwp, bottom);
    EXPECT_EQ(prevwind(FALSE, 1), TRUE);
    EXPECT_EQ(curwp, middle);
    EXPECT_EQ(prevwind(TRUE, 1), TRUE);  // counted from the bottom
    EXPECT_EQ(curwp, bottom);
    EXPECT_EQ(prevwind(TRUE, -1), TRUE);  // negative: from the top
    EXPECT_EQ(curwp, top);
    EXPECT_EQ(getcwnum(), 1);
}

TEST_F(Windows, NextWindowFollowsTheBuffer) {
    buffer* other = bfind("other", TRUE, 0);
    windows(2);
    swbuffer(other);
    EXPECT_EQ(run_keys(keys("^X o")), TRUE);
    EXPECT_STREQ(curbp->buf_name, "main");
    EXPECT_EQ(run_keys(keys("^X o")), TRUE);
    EXPECT_EQ(curbp, other);
}

TEST_F(Windows, DeletingGivesTheRowsToANeighbour) {
    EXPECT_EQ(delwind(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "Can not delete this window");
    windows(3);  // rows 4, 1... : top 4, then the lower parts
    window* top = wheadp;
    window* middle = top->next;
    window* bottom = middle->next;
    int middle_rows = middle->nrows, bottom_rows = bottom->nrows;

    curwp = bottom;  // not the top: the window above grows
    curbp = bottom->buffer;
    EXPECT_EQ(run_keys(keys("^X0")), TRUE);
    EXPECT_EQ(curwp, middle);
    EXPECT_EQ(middle->nrows, middle_rows + bottom_rows + 1);
    expect_tiled();

    line* middle_top = middle->top_line;
    curwp = top;  // the top: the window below takes over its rows
    curbp = top->buffer;
    EXPECT_EQ(delwind(FALSE, 1), TRUE);
    EXPECT_EQ(wheadp, middle);
    EXPECT_EQ(curwp, middle);
    EXPECT_EQ(middle->top_row, 0);
    EXPECT_EQ(middle->nrows, 10);
    EXPECT_EQ(middle->top_line, middle_top);
    EXPECT_EQ(curbp->nwindows, 1);
    expect_tiled();
}

TEST_F(Windows, DeletedWindowLeavesItsPointInTheBuffer) {
    buffer* other = bfind("other", TRUE, 0);
    addline(other, "a");
    addline(other, "b");
    windows(2);
    swbuffer(other);
    curwp->dot_line = lforw(lforw(other->header));
    EXPECT_EQ(delwind(FALSE, 1), TRUE);
    EXPECT_EQ(other->nwindows, 0);
    EXPECT_EQ(other->dot_line, lforw(lforw(other->header)));
}

TEST_F(Windows, OnlyWindowKeepsTextOnItsRows) {
    windows(3);
    nextwind(TRUE, 3);
    window* keep = curwp;
    int top_row = keep->top_row;
    keep->top_line = keep->dot_line = nth_line(20);
    EXPECT_EQ(run_keys(keys("^X1")), TRUE);
    EXPECT_EQ(wheadp, keep);
    EXPECT_EQ(keep->next, nullptr);
    EXPECT_EQ(keep->top_line, nth_line(20 - top_row));
    EXPECT_EQ(keep->nrows, 10);
    EXPECT_EQ(curbp->nwindows, 1);
    expect_tiled();
}

TEST_F(Windows, GrowAndShrinkLimits) {
    EXPECT_EQ(enlargewind(TRUE, 1), FALSE);
    EXPECT_EQ(last_message(), "Only one window");
    EXPECT_EQ(shrinkwind(TRUE, 1), FALSE);
    EXPECT_EQ(last_message(), "Only one window");

    windows(2);                        // 4 rows above 5
    ASSERT_EQ(resize(TRUE, 6), TRUE);  // the neighbour below keeps 3
    EXPECT_EQ(curwp->nrows, 6);
    window* below = curwp->next;
    ASSERT_EQ(below->nrows, 3);
    EXPECT_EQ(enlargewind(TRUE, 3), FALSE);
    EXPECT_EQ(last_message(), "Impossible change");
    EXPECT_EQ(below->nrows, 3);
    line* below_top = below->top_line;
    EXPECT_EQ(enlargewind(TRUE, 2), TRUE);
    EXPECT_EQ(below->nrows, 1);
    EXPECT_EQ(below->top_line, lforw(lforw(below_top)));  // its last text stays on its row
    expect_tiled();

    EXPECT_EQ(shrinkwind(TRUE, 8), FALSE);  // would leave the current window no row
    EXPECT_EQ(last_message(), "Impossible change");
    EXPECT_EQ(shrinkwind(TRUE, 7), TRUE);
    EXPECT_EQ(curwp->nrows, 1);
    expect_tiled();
    EXPECT_EQ(shrinkwind(TRUE, -3), TRUE);  // negative: grows
    EXPECT_EQ(curwp->nrows, 4);
    EXPECT_EQ(enlargewind(TRUE, -1), TRUE);
    EXPECT_EQ(curwp->nrows, 3);
    expect_tiled();
}

TEST_F(Windows, BottomWindowResizesAgainstTheOneAbove) {
    windows(2);
    nextwind(FALSE, 1);  // the lower window, 5 rows at row 5
    curwp->top_line = curwp->dot_line = nth_line(10);
    EXPECT_EQ(run_keys(keys("^X^")), TRUE);  // grow by 1
    EXPECT_EQ(curwp->nrows, 6);
    EXPECT_EQ(curwp->top_row, 4);
    EXPECT_EQ(curwp->top_line, nth_line(9));
    EXPECT_EQ(wheadp->nrows, 3);
    EXPECT_EQ(run_keys(keys("^X^Z")), TRUE);  // shrink by 1
    EXPECT_EQ(curwp->nrows, 5);
    EXPECT_EQ(curwp->top_line, nth_line(10));
    expect_tiled();
}

TEST_F(Windows, ResizeWithoutArgumentDoesNothing) {
    windows(2);
    EXPECT_EQ(resize(FALSE, 1), TRUE);
    EXPECT_EQ(curwp->nrows, 4);
    EXPECT_EQ(run_keys(keys("Esc 2 ^X w")), TRUE);
    EXPECT_EQ(curwp->nrows, 2);
    EXPECT_EQ(resize(TRUE, 2), TRUE);
    expect_tiled();
}

TEST_F(Windows, ResizeToAHugeNegativeHeightIsImpossible) {
    windows(2);
    EXPECT_EQ(run_keys(keys("Esc - 2147483647 ^X w")), FALSE);
    EXPECT_EQ(last_message(), "Impossible change");
    EXPECT_EQ(resize(TRUE, INT_MIN), FALSE);
    EXPECT_EQ(last_message(), "Impossible change");
    EXPECT_EQ(curwp->nrows, 4);
    expect_tiled();
}

TEST_F(Windows, MovingTheViewKeepsOrMovesThePoint) {
    curwp->top_line = nth_line(10);
    curwp->dot_line = nth_line(12);
    EXPECT_EQ(mvupwind(TRUE, 2), TRUE);  // point still visible
    EXPECT_EQ(curwp->top_line, nth_line(8));
    EXPECT_EQ(curwp->dot_line, nth_line(12));
    EXPECT_TRUE(curwp->flags & WIN_HARD);
    EXPECT_EQ(mvupwind(TRUE, 100), TRUE);  // stops at the first line
    EXPECT_EQ(curwp->top_line, nth_line(1));
    EXPECT_EQ(curwp->dot_line, nth_line(6));  // off the window: to its middle
    EXPECT_EQ(curwp->dot_offset, 0);
    EXPECT_EQ(mvdnwind(TRUE, 3), TRUE);
    EXPECT_EQ(curwp->top_line, nth_line(4));
    EXPECT_EQ(curwp->dot_line, nth_line(6));
    EXPECT_EQ(mvupwind(TRUE, 0), TRUE);
    EXPECT_EQ(curwp->top_line, nth_line(4));
}

TEST_F(Windows, MovingDownPastTheEndStopsAtTheHeader) {
    EXPECT_EQ(mvdnwind(TRUE, 99), TRUE);
    EXPECT_EQ(curwp->top_line, curbp->header);
    EXPECT_EQ(curwp->dot_line, curbp->header);
    EXPECT_EQ(mvdnwind(TRUE, 1), TRUE);
    EXPECT_EQ(curwp->top_line, curbp->header);
}

TEST_F(Windows, ScrollNextPagesTheOtherWindowAndComesBack) {
    windows(2);  // 4 rows above 5
    window* cur = curwp;
    window* other = cur->next;
    EXPECT_EQ(run_keys(keys("M-^V")), TRUE);  // M-^V: a page less the overlap of 2
    EXPECT_EQ(curwp, cur);
    EXPECT_EQ(top_text(other), "4");
    EXPECT_EQ(top_text(cur), "1");
    EXPECT_EQ(run_keys(keys("M-^Z")), TRUE);  // M-^Z: back again
    EXPECT_EQ(curwp, cur);
    EXPECT_EQ(top_text(other), "1");
    EXPECT_EQ(nextdown(TRUE, 10), TRUE);  // with an argument: lines
    EXPECT_EQ(top_text(other), "11");
}

TEST_F(Windows, RestoreFindsOnlyAWindowStillThere) {
    windows(2);
    window* saved = curwp;
    EXPECT_EQ(savewnd(FALSE, 1), TRUE);
    nextwind(FALSE, 1);
    EXPECT_EQ(restwnd(FALSE, 1), TRUE);
    EXPECT_EQ(curwp, saved);
    nextwind(FALSE, 1);
    onlywind(FALSE, 1);
    EXPECT_EQ(restwnd(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "[No such window exists]");
}

TEST_F(Windows, PopupSplitsAndLeavesTheCurrentWindow) {
    popflag = FALSE;
    buffer* list = bfind("list", TRUE, BUF_INVISIBLE);
    addline(list, "first");
    window* cur = curwp;
    ASSERT_EQ(wpopup(list), TRUE);
    EXPECT_EQ(curwp, cur);
    EXPECT_EQ(gettwnum(), 2);
    window* pop = wheadp == cur ? cur->next : wheadp;
    EXPECT_EQ(pop->buffer, list);
    EXPECT_EQ(pop->dot_line, lforw(list->header));
    EXPECT_EQ(pop->top_line, lforw(list->header));
    EXPECT_EQ(list->nwindows, 1);
    EXPECT_EQ(curbp->nwindows, 1);
    EXPECT_TRUE(list->modes & MDVIEW);
    expect_tiled();

    pop->dot_line = list->header;  // shown again: back to its first line
    pop->mark_line[2] = list->header;
    ASSERT_EQ(wpopup(list), TRUE);
    EXPECT_EQ(gettwnum(), 2);
    EXPECT_EQ(pop->dot_line, lforw(list->header));
    EXPECT_EQ(pop->mark_line[2], nullptr);
}

TEST_F(Windows, RedrawCommandsSetTheirFlags) {
    curwp->flags = 0;
    EXPECT_EQ(reposition(TRUE, 3), TRUE);
    EXPECT_EQ(curwp->force_row, 3);
    EXPECT_TRUE(curwp->flags & WIN_FORCE);
    EXPECT_EQ(reposition(FALSE, 1), TRUE);
    EXPECT_EQ(curwp->force_row, 0);
    sgarbf = FALSE;
    curwp->flags = 0;
    EXPECT_EQ(refresh(TRUE, 5), TRUE);
    EXPECT_FALSE(sgarbf);
    EXPECT_TRUE(curwp->flags & WIN_FORCE);
    EXPECT_EQ(refresh(FALSE, 1), TRUE);
    EXPECT_TRUE(sgarbf);
}

TEST_F(Windows, ScreenSizeRangeAndSameSize) {
    for (int n : {2, 13}) {
        EXPECT_EQ(newsize(TRUE, n), FALSE);
        EXPECT_EQ(last_message(), "%Screen size out of range");
    }
    sgarbf = FALSE;
    EXPECT_EQ(newsize(TRUE, 12), TRUE);
    EXPECT_FALSE(sgarbf);
    EXPECT_EQ(newsize(FALSE, 1), TRUE);  // no argument: the whole terminal, as now
    EXPECT_FALSE(sgarbf);
}

TEST_F(Windows, ShrinkingTheScreenDropsWindowsBelowIt) {
    windows(2);  // rows 0-3 and mode line 4, rows 5-9 and mode line 10
    nextwind(FALSE, 1);
    EXPECT_EQ(newsize(TRUE, 7), TRUE);  // the lower window would start on the last row
    EXPECT_EQ(term.nrows, 6);
    EXPECT_EQ(gettwnum(), 1);
    EXPECT_EQ(curwp, wheadp);
    EXPECT_EQ(curwp->nrows, 5);  // its mode line on row 5
    EXPECT_EQ(curbp->nwindows, 1);
    EXPECT_TRUE(sgarbf);
    expect_tiled();

    EXPECT_EQ(newsize(TRUE, 12), TRUE);  // the bottom window takes the new rows
    EXPECT_EQ(curwp->nrows, 10);
    expect_tiled();
}

TEST_F(Windows, ShrinkingTheScreenCutsTheLastWindowKept) {
    windows(2);
    EXPECT_EQ(newsize(TRUE, 9), TRUE);  // the lower window keeps rows 5 and 6
    EXPECT_EQ(gettwnum(), 2);
    EXPECT_EQ(wheadp->next->nrows, 2);
    expect_tiled();
}

TEST_F(Windows, WidthAndOrigins) {
    struct {
        int (*cmd)(int, int);
        int n;
        int status;
        const char* message;
    } cases[] = {{newwidth, 9, FALSE, "%Screen width out of range"},
                 {newwidth, 81, FALSE, "%Screen width out of range"},
                 {newwidth, 40, TRUE, nullptr},
                 {new_col_org, 41, FALSE, "%Column origin out of range"},
                 {new_col_org, -1, FALSE, "%Column origin out of range"},
                 {new_col_org, 40, TRUE, nullptr},
                 {new_row_org, 1, FALSE, "%Row origin out of range"},
                 {new_row_org, 0, TRUE, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.cmd(TRUE, c.n), c.status) << c.n;
        if (c.message) {
            EXPECT_EQ(last_message(), c.message);
        }
    }
    EXPECT_EQ(term.ncols, 40);
    EXPECT_EQ(term.col_org, 40);
    EXPECT_EQ(newwidth(TRUE, 80), TRUE);
    EXPECT_EQ(term.margin, 8);
    EXPECT_EQ(term.scroll_size, 64);
    EXPECT_TRUE((curwp->flags & (WIN_HARD | WIN_MODE | WIN_MOVE)) ==
                (WIN_HARD | WIN_MODE | WIN_MOVE));
    EXPECT_EQ(new_col_org(FALSE, 5), TRUE);  // no argument: back to 0
    EXPECT_EQ(term.col_org, 0);
}

TEST_F(Windows, EachWindowHasItsModeLineOnTheScreen) {
    windows(2);
    run_keys("");
    EXPECT_NE(screen_row(4).find("main"), std::string::npos);
    EXPECT_NE(screen_row(10).find("main"), std::string::npos);
    EXPECT_EQ(screen_row(5), "1");  // both parts start on the same line
}

}  // namespace
}  // namespace vexil::testing

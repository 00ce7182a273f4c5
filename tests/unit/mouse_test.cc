// The mouse commands on the windows: where a click lands in lines with tabs, wide characters
// and a sideways scroll, and what presses, drags and releases do alone or out of order.
#include "display/mouse.hh"

#include <gtest/gtest.h>

#include "display/display.hh"
#include "display/window.hh"
#include "editor_fixture.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

// A mouse event at screen column col and row, as the key reader leaves it.
void at(int col, int row) {
    xpos = col;
    ypos = row;
}

// A command run as the command loop runs a key's binding, the flags passed on.
int run(cmdfn fn) {
    thisflag = 0;
    int s = fn(FALSE, 1);
    lastflag = thisflag;
    return s;
}

class MouseCommands : public EditorTest {};

TEST_F(MouseCommands, AClickLandsOnTheCharacterDrawnUnderThePointer) {
    set_buffer_text("a\tb\nplain line\nlast");
    update(TRUE);
    struct spot_case {
        int col, row, line, offset;
    };
    for (spot_case c : {spot_case{0, 0, 0, 0}, spot_case{4, 0, 0, 1},     // inside the tab
                        spot_case{8, 0, 0, 2}, spot_case{60, 0, 0, 3},    // past the end
                        spot_case{6, 1, 1, 6}, spot_case{3, 9, 3, 0}}) {  // below: the end
        at(c.col, c.row);
        ASSERT_EQ(run(mouse_press), TRUE) << c.col << "," << c.row;
        line* lp = lforw(curbp->header);
        for (int i = 0; i < c.line; ++i)
            lp = lforw(lp);
        EXPECT_EQ(curwp->dot_line, lp) << c.col << "," << c.row;
        EXPECT_EQ(curwp->dot_offset, c.offset) << c.col << "," << c.row;
    }
    // The message line is no window: nothing moves.
    line* was = curwp->dot_line;
    at(0, term.nrows);
    EXPECT_EQ(run(mouse_press), FALSE);
    EXPECT_EQ(curwp->dot_line, was);
}

TEST_F(MouseCommands, AWindowScrolledSidewaysCountsItsHiddenColumns) {
    set_buffer_text("0123456789abcdef");
    curwp->first_col = 10;
    curwp->flags |= WIN_HARD;
    at(2, 0);
    ASSERT_EQ(run(mouse_press), TRUE);
    EXPECT_EQ(curwp->dot_offset, 12);
}

TEST_F(Utf8Test, AClickOnEitherHalfOfAWideCharacterIsThatCharacter) {
    set_buffer_text("\xe6\x97\xa5\xe6\x9c\xac!");  // two wide characters, then '!'
    for (int col : {0, 1, 2, 3, 4}) {
        at(col, 0);
        ASSERT_EQ(mouse_press(FALSE, 1), TRUE);
        EXPECT_EQ(curwp->dot_offset, col < 2 ? 0 : col < 4 ? 3 : 6) << col;
    }
}

TEST_F(MouseCommands, ADragNeedsItsPressJustBefore) {
    set_buffer_text("one two three");
    at(4, 0);
    run(mouse_press);
    at(7, 0);
    run(mouse_drag);
    EXPECT_EQ(curwp->dot_offset, 7);
    EXPECT_EQ(curwp->mark_line[0], curwp->dot_line);
    EXPECT_EQ(curwp->mark_offset[0], 4);
    run(mouse_release);
    // A drag after the release, or after another command, moves nothing and sets no mark.
    at(1, 0);
    EXPECT_EQ(run(mouse_drag), TRUE);
    EXPECT_EQ(curwp->dot_offset, 7);
    EXPECT_EQ(curwp->mark_offset[0], 4);
    // A press and release in one place leaves the mark alone.
    at(2, 0);
    run(mouse_press);
    run(mouse_release);
    EXPECT_EQ(curwp->dot_offset, 2);
    EXPECT_EQ(curwp->mark_offset[0], 4);
}

TEST_F(MouseCommands, TheWheelStopsAtTheEndsOfTheBuffer) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line\n";
    set_buffer_text(text + "last");
    update(TRUE);
    at(0, 0);
    EXPECT_EQ(run(mouse_wheel_up), TRUE);  // at the top already
    EXPECT_EQ(curwp->top_line, lforw(curbp->header));
    for (int i = 0; i < 20; ++i)
        run(mouse_wheel_down);
    EXPECT_EQ(curwp->top_line, lback(curbp->header));  // the last line stays in view
    EXPECT_EQ(curwp->dot_line, curwp->top_line);
}

}  // namespace
}  // namespace vexil::testing

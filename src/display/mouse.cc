// The mouse commands. A press remembers where it was; the drags and the release that follow
// it (with no other command between, which the CMD_MOUSE bit of lastflag tells) act on it.
#include "display/mouse.hh"

#include <algorithm>
#include <climits>

#include "display/display.hh"
#include "display/window.hh"
#include "editor.hh"

namespace vexil {

namespace {

constexpr int WHEEL_LINES = 3;

// A place under the pointer: a window and a row of its text, or its mode line.
struct spot {
    window* wp = nullptr;
    int row = 0;  // from the window's first text row
    bool mode_line = false;
};

// What the last press was on; pressed_line is valid only while lastflag has CMD_MOUSE.
spot pressed;
line* pressed_line = nullptr;
int pressed_offset = 0;

// The window whose rows hold screen row r; false for the message line.
bool spot_at(int r, spot& s) {
    for (window* wp = wheadp; wp; wp = wp->next) {
        if (r >= wp->top_row && r < wp->top_row + wp->nrows) {
            s = {wp, r - wp->top_row, false};
            return true;
        }
        if (r == wp->top_row + wp->nrows) {
            s = {wp, 0, true};
            return true;
        }
    }
    return false;
}

// The line shown on text row r of wp; the buffer's header line below its last line.
line* line_at_row(const window* wp, int r) {
    line* lp = wp->top_line;
    const line* end = wp->buffer->header;
    while (r-- > 0 && lp != end)
        lp = lforw(lp);
    return lp;
}

// Moves the current window's point to the character under screen column col on its text
// row r; extended says that the window was current when it was last drawn, so that its
// point line may be shown shifted left.
void point_to(int r, int col, bool extended) {
    line* lp;
    int offset = 0;
    if (curwp->wrapped) {
        offset = offset_at_row(curwp, r, col, &lp);
    } else if ((lp = line_at_row(curwp, r)) != curbp->header) {
        int shift = curwp->first_col - curwp->gutter;  // a click on the gutter is column 0
        if (extended && lp == curwp->dot_line && lbound > 0) shift += lbound;
        offset = offset_at_col(lp, std::max(col + shift, curwp->first_col));
    }
    curwp->dot_line = lp;
    curwp->dot_offset = offset;
    curwp->flags |= WIN_MOVE;
}

// A drag or release may follow the press: nothing ran between them, and its window is the
// current one (which is always on the screen).
bool press_holds() { return (lastflag & CMD_MOUSE) && pressed.wp == curwp; }

// Moves the border below the current window (pressed on its mode line) to screen row r.
void border_to(int r) {
    window* below = curwp->next;
    if (!below) return;  // the last mode line sits on the message line
    long want = static_cast<long>(r) - curwp->top_row;
    long most = static_cast<long>(curwp->nrows) + below->nrows - 1;
    if (want < 1) want = 1;
    if (want > most) want = most;
    int change = static_cast<int>(want - curwp->nrows);
    if (change != 0) enlargewind(TRUE, change);
}

int drag_step() {
    if (!press_holds()) return TRUE;  // a drag whose press was not ours does nothing
    thisflag |= CMD_MOUSE;
    if (pressed.mode_line) {
        border_to(ypos);
        return TRUE;
    }
    int r = ypos - curwp->top_row;
    if (r < 0) r = 0;
    if (r >= curwp->nrows) r = curwp->nrows - 1;
    point_to(r, xpos, true);
    if (curwp->dot_line != pressed_line || curwp->dot_offset != pressed_offset) {
        curwp->mark_line[0] = pressed_line;
        curwp->mark_offset[0] = pressed_offset;
    }
    return TRUE;
}

// Scrolls wp by n lines (towards the end for n positive), keeping its last line in view.
// Its point, shown before, is left behind on the side the text moved to when it leaves the
// window; it then goes to the nearest row shown, at the column it had.
void scroll(window* wp, int n) {
    const line* end = wp->buffer->header;
    bool forward = n > 0;
    line* top = wp->top_line;
    for (; n > 0 && top != end && lforw(top) != end; --n)
        top = lforw(top);
    for (; n < 0 && lback(top) != end; ++n)
        top = lback(top);
    wp->top_line = top;
    wp->flags |= WIN_HARD;

    line* last = top;
    for (int i = 1; i < wp->nrows && last != end; ++i)
        last = lforw(last);
    for (line* lp = top;; lp = lforw(lp)) {
        if (lp == wp->dot_line) return;  // still in view
        if (lp == last || lp == end) break;
    }
    line* to = forward ? top : last;
    int col = wp->dot_line == end ? 0 : display_col(wp->dot_line, wp->dot_offset);
    wp->dot_line = to;
    wp->dot_offset = to == end ? 0 : offset_at_col(to, col);
    wp->flags |= WIN_MOVE;
}

// Scrolls wrapped wp by n screen rows as scroll does by lines, keeping its last row in view;
// a point that leaves the window keeps the column it had within its row.
void scroll_rows(window* wp, int n) {
    const line* end = wp->buffer->header;
    const int width = wrap_width(wp);
    line* top = wp->top_line;
    int k = top_skip(wp);
    if (n < 0 || top != end) {
        move_rows(wp, &top, &k, n);
        if (top == end) move_rows(wp, &top, &k, -1);
    }
    set_top_row(wp, top, k);

    int index;
    wrap_row r = wrap_row_of(wp->dot_line, wp->dot_offset, width, &index);
    if (row_in_window(wp, wp->dot_line, index, wp->nrows) < wp->nrows) return;  // in view
    int col = wp->dot_line == end ? 0 : display_col(wp->dot_line, wp->dot_offset) - r.col;
    if (n < 0) move_rows(wp, &top, &k, wp->nrows - 1);  // to the last row shown
    wp->dot_line = top;
    wp->dot_offset = top == end ? 0 : wrap_goal_offset(top, wrap_row_at(top, k, width), col);
    wp->flags |= WIN_MOVE;
}

int wheel(int n, int sign) {
    spot s;
    if (!spot_at(ypos, s)) return FALSE;
    long lines = static_cast<long>(n) * WHEEL_LINES * sign;
    int by = lines > INT_MAX ? INT_MAX : lines < -INT_MAX ? -INT_MAX : static_cast<int>(lines);
    if (s.wp->wrapped)
        scroll_rows(s.wp, by);  // rows, as the window shows them
    else
        scroll(s.wp, by);
    return TRUE;
}

}  // namespace

int mouse_press(int, int) {
    spot s;
    if (!spot_at(ypos, s)) return FALSE;
    bool was_current = s.wp == curwp;
    if (!was_current) select_window(s.wp);
    pressed = s;
    thisflag |= CMD_MOUSE;
    if (s.mode_line) return TRUE;
    point_to(s.row, xpos, was_current);
    pressed_line = curwp->dot_line;
    pressed_offset = curwp->dot_offset;
    return TRUE;
}

int mouse_drag(int, int) { return drag_step(); }

int mouse_release(int, int) {
    int status = drag_step();
    thisflag &= ~CMD_MOUSE;
    return status;
}

int mouse_wheel_up(int, int n) { return wheel(n, -1); }

int mouse_wheel_down(int, int n) { return wheel(n, 1); }

}  // namespace vexil

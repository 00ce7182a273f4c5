// The window commands of the current screen. The windows tile the rows above the message
// line in list order, each window's text rows followed by its mode line; every command here
// keeps that tiling, and keeps the screen's first window equal to wheadp.
#include "display/window.hh"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "host/unix.hh"
#include "text/position.hh"
#include "text/undo.hh"

namespace vexil {

window* swindow;

// ---- window records

void wfree(window* wp) {
    wdetach(wp);
    if (swindow == wp) swindow = nullptr;
    std::free(wp);
}

// A new head of the current screen's window list.
static void set_head(window* wp) {
    wheadp = wp;
    first_screen->first_window = wp;
}

// The window before wp in the list, or none for the head.
static window* window_before(const window* wp) {
    window* prev = nullptr;
    for (window* scan = wheadp; scan != wp; scan = scan->next)
        prev = scan;
    return prev;
}

void select_window(window* wp) {
    curwp = wp;
    curbp = wp->buffer;
    upmode();
}

// -n, where the most negative number becomes the largest: a count that large is out of
// every range anyway.
static int negate(int n) { return n == INT_MIN ? INT_MAX : -n; }

// lp moved up to n lines forward, stopping at the buffer's header line.
static line* lines_forward(line* lp, const buffer* bp, int n) {
    while (n-- > 0 && lp != bp->header)
        lp = lforw(lp);
    return lp;
}

// lp moved up to n lines back, stopping at the buffer's first line.
static line* lines_back(line* lp, const buffer* bp, int n) {
    while (n-- > 0 && lback(lp) != bp->header)
        lp = lback(lp);
    return lp;
}

// ---- positions

int getwpos() {
    if (curwp->wrapped) return point_window_row(curwp) + 1;  // screen rows, not lines
    int row = 1;
    for (line* lp = curwp->top_line; lp != curwp->dot_line && lp != curbp->header; lp = lforw(lp))
        ++row;
    return row;
}

int getcwnum() {
    int num = 1;
    for (window* wp = wheadp; wp != curwp; wp = wp->next)
        ++num;
    return num;
}

int gettwnum() {
    int count = 0;
    for (window* wp = wheadp; wp; wp = wp->next)
        ++count;
    return count;
}

// ---- redrawing

int reposition(int f, int n) {
    curwp->force_row = f ? n : 0;
    curwp->flags |= WIN_FORCE;
    return TRUE;
}

int refresh(int f, int) {
    if (f) {
        curwp->force_row = 0;
        curwp->flags |= WIN_FORCE;
    } else {
        sgarbf = TRUE;
    }
    return TRUE;
}

// ---- selecting

int nextwind(int f, int n) {
    window* wp;
    if (f) {
        int count = gettwnum();
        if (n < 0) n = count + n + 1;
        if (n < 1 || n > count) {
            mlwrite("Window number out of range");
            return FALSE;
        }
        for (wp = wheadp; --n > 0;)
            wp = wp->next;
    } else {
        wp = curwp->next ? curwp->next : wheadp;
    }
    select_window(wp);
    return TRUE;
}

int prevwind(int f, int n) {
    if (f) return nextwind(f, negate(n));
    window* wp = window_before(curwp);
    if (!wp)
        for (wp = wheadp; wp->next;)
            wp = wp->next;
    select_window(wp);
    return TRUE;
}

// ---- moving the view

// Scrolls the wrapped current window n rows up; the point, when it leaves the window,
// goes to the start of its middle row.
static int move_wrapped(int n) {
    line* lp = curwp->top_line;
    int k = top_skip(curwp);
    move_rows(curwp, &lp, &k, -n);
    set_top_row(curwp, lp, k);
    int dot;
    wrap_row_of(curwp->dot_line, curwp->dot_offset, wrap_width(curwp), &dot);
    line* middle = lp;
    int middle_k = k;
    for (int i = 0; i < curwp->nrows; ++i) {
        if (lp == curwp->dot_line && k == dot) return TRUE;
        if (i <= curwp->nrows / 2) middle = lp, middle_k = k;
        if (move_rows(curwp, &lp, &k, 1) == 0) break;
    }
    curwp->dot_line = middle;
    curwp->dot_offset = wrap_row_at(middle, middle_k, wrap_width(curwp)).start;
    return TRUE;
}

int mvupwind(int, int n) {
    if (curwp->wrapped) return move_wrapped(n);
    buffer* bp = curbp;
    line* top = curwp->top_line;
    if (n > 0)
        top = lines_back(top, bp, n);
    else if (n < 0)
        top = lines_forward(top, bp, negate(n));
    curwp->top_line = top;
    curwp->flags |= WIN_HARD;

    line* lp = top;
    for (int i = 0; i < curwp->nrows; ++i) {
        if (lp == curwp->dot_line) return TRUE;
        if (lp == bp->header) break;
        lp = lforw(lp);
    }
    curwp->dot_line = lines_forward(top, bp, curwp->nrows / 2);
    curwp->dot_offset = 0;
    return TRUE;
}

int mvdnwind(int f, int n) { return mvupwind(f, negate(n)); }

// ---- deleting

int onlywind(int, int) {
    while (wheadp != curwp) {
        window* wp = wheadp;
        set_head(wp->next);
        wfree(wp);
    }
    while (curwp->next) {
        window* wp = curwp->next;
        curwp->next = wp->next;
        wfree(wp);
    }
    curwp->top_line = lines_back(curwp->top_line, curbp, curwp->top_row);
    curwp->top_row = 0;
    curwp->nrows = term.nrows - 1;
    curwp->flags |= WIN_HARD | WIN_MODE;
    return TRUE;
}

int delwind(int, int) {
    if (!wheadp->next) {
        mlwrite("Can not delete this window");
        return FALSE;
    }
    window* before = window_before(curwp);
    window* heir;
    if (curwp->top_row == 0) {
        heir = curwp->next;
        if (!heir || heir->top_row != curwp->nrows + 1) return FALSE;
        heir->top_row = 0;
    } else {
        heir = before;
        if (!heir || heir->top_row + heir->nrows != curwp->top_row - 1) return FALSE;
    }
    heir->nrows += curwp->nrows + 1;

    if (before)
        before->next = curwp->next;
    else
        set_head(curwp->next);
    wfree(curwp);
    heir->flags |= WIN_HARD;
    select_window(heir);
    return TRUE;
}

// ---- splitting

int splitwind(int f, int n) {
    int least = modeflag ? 3 : 2;
    if (curwp->nrows < least) {
        mlwrite("Cannot split a %d line window", curwp->nrows);
        return FALSE;
    }
    auto* wp = static_cast<window*>(room(sizeof(window)));
    if (!wp) {
        mlabort("%%Out of memory");
        return FALSE;
    }
    *wp = window{};
    wp->buffer = curbp;
    ++curbp->nwindows;
    copy_positions(wp, curwp);
    wp->numbered = curwp->numbered;
    wp->wrapped = curwp->wrapped;
    wp->top_skip = curwp->top_skip;
    wp->skip_line = curwp->skip_line;
    wp->fcolor = gfcolor;
    wp->bcolor = gbcolor;

    int upper = (curwp->nrows - 1) / 2;
    int lower = curwp->nrows - upper - 1;
    int d = 0;
    for (line* lp = curwp->top_line; lp != curwp->dot_line; lp = lforw(lp))
        ++d;

    if ((!f && d <= upper) || (f && n == 1)) {
        // The current window keeps the top; the point's line would fall on the new mode
        // line's row when d equals upper, so the view moves one line.
        line* top = d == upper ? lforw(curwp->top_line) : curwp->top_line;
        wp->next = curwp->next;
        curwp->next = wp;
        wp->top_row = curwp->top_row + upper + 1;
        wp->nrows = lower;
        curwp->nrows = upper;
        curwp->top_line = wp->top_line = top;
    } else {
        line* top = lines_forward(curwp->top_line, curbp, upper + 1);
        window* before = window_before(curwp);
        wp->next = curwp;
        if (before)
            before->next = wp;
        else
            set_head(wp);
        wp->top_row = curwp->top_row;
        wp->nrows = upper;
        curwp->top_row += upper + 1;
        curwp->nrows = lower;
        curwp->top_line = wp->top_line = top;
    }
    curwp->flags |= WIN_HARD | WIN_MODE;
    wp->flags |= WIN_HARD | WIN_MODE;
    return TRUE;
}

// ---- growing and shrinking

// The window that gives or takes rows: the one below, or above for the bottom window.
// Reports "Only one window" and gives none when there is no other.
static window* neighbour() {
    if (!wheadp->next) {
        mlwrite("Only one window");
        return nullptr;
    }
    return curwp->next ? curwp->next : window_before(curwp);
}

// Moves the border between the current window and its neighbour by n rows; grow gives
// the rows to the current window. Text that stays visible stays on its screen row.
static int move_border(int n, bool grow) {
    window* adj = neighbour();
    if (!adj) return FALSE;
    window* giver = grow ? adj : curwp;
    if (n >= giver->nrows + (modeflag ? 0 : 1)) {
        mlwrite("Impossible change");
        return FALSE;
    }
    bool below = adj == curwp->next;
    if (below && grow) {
        adj->top_line = lines_forward(adj->top_line, adj->buffer, n);
        adj->top_row += n;
    } else if (grow) {
        curwp->top_line = lines_back(curwp->top_line, curbp, n);
        curwp->top_row -= n;
    } else if (below) {
        adj->top_line = lines_back(adj->top_line, adj->buffer, n);
        adj->top_row -= n;
    } else {
        curwp->top_line = lines_forward(curwp->top_line, curbp, n);
        curwp->top_row += n;
    }
    curwp->nrows += grow ? n : -n;
    adj->nrows -= grow ? n : -n;
    curwp->flags |= WIN_HARD | WIN_MODE;
    adj->flags |= WIN_HARD | WIN_MODE;
    return TRUE;
}

int enlargewind(int, int n) { return n < 0 ? move_border(negate(n), false) : move_border(n, true); }

int shrinkwind(int, int n) { return n < 0 ? move_border(negate(n), true) : move_border(n, false); }

int resize(int f, int n) {
    if (!f || n == curwp->nrows) return TRUE;
    // A height far below zero asks for a change no int holds; it is impossible anyway.
    long change = static_cast<long>(n) - curwp->nrows;
    return enlargewind(TRUE, change < INT_MIN ? INT_MIN : static_cast<int>(change));
}

// ---- remembering a window

int savewnd(int, int) {
    swindow = curwp;
    return TRUE;
}

int restwnd(int, int) {
    for (window* wp = wheadp; wp; wp = wp->next)
        if (wp == swindow) {
            select_window(wp);
            return TRUE;
        }
    mlwrite("[No such window exists]");
    return FALSE;
}

// ---- the pop-up window

void wtop(buffer* bp) {
    for (window* wp = wheadp; wp; wp = wp->next) {
        if (wp->buffer != bp) continue;
        wp->top_line = lforw(bp->header);
        reset_positions(wp, lforw(bp->header));
        wp->flags |= WIN_HARD | WIN_MODE;
    }
}

int wpopup(buffer* bp) {
    bool shown = false;
    for (window* wp = wheadp; wp; wp = wp->next)
        if (wp->buffer == bp) shown = true;
    if (!shown) {
        if (popflag) return pop(bp);
        if (!wheadp->next && splitwind(FALSE, 0) != TRUE) return FALSE;
        window* wp = wheadp == curwp ? wheadp->next : wheadp;
        wdetach(wp);
        wp->buffer = bp;
        ++bp->nwindows;
    }
    wtop(bp);
    bp->modes |= MDVIEW;
    upmode();
    return TRUE;
}

// ---- screen size, width and origin

int newsize(int f, int n) {
    if (!f) n = term.max_rows + 1;
    if (n < 3 || n > term.max_rows + 1) {
        mlwrite("%%Screen size out of range");
        return FALSE;
    }
    if (n - 1 == term.nrows) return TRUE;

    // Windows that would start on the last window row or below go. One starting exactly on
    // it would keep only its mode line; its row goes to the window above instead.
    window* last = wheadp;
    while (last->next && last->next->top_row < n - 2)
        last = last->next;
    while (window* wp = last->next) {
        last->next = wp->next;
        if (wp == curwp) curwp = wheadp;
        wfree(wp);
    }
    curbp = curwp->buffer;
    last->nrows = n - last->top_row - 2;
    last->flags |= WIN_HARD | WIN_MODE;
    term.nrows = n - 1;
    sgarbf = TRUE;
    return TRUE;
}

int newwidth(int f, int n) {
    if (!f) n = term.max_cols;
    if (n < 10 || n > term.max_cols) {
        mlwrite("%%Screen width out of range");
        return FALSE;
    }
    term.ncols = n;
    term.margin = n / 10;
    term.scroll_size = n - 2 * (n / 10);
    for (window* wp = wheadp; wp; wp = wp->next)
        wp->flags |= WIN_HARD | WIN_MODE | WIN_MOVE;
    sgarbf = TRUE;
    return TRUE;
}

int new_col_org(int f, int n) {
    if (!f) n = 0;
    if (n < 0 || n > term.max_cols - term.ncols) {
        mlwrite("%%Column origin out of range");
        return FALSE;
    }
    term.col_org = n;
    sgarbf = TRUE;
    return TRUE;
}

int new_row_org(int f, int n) {
    if (!f) n = 0;
    if (n < 0 || n > term.max_rows - term.nrows) {
        mlwrite("%%Row origin out of range");
        return FALSE;
    }
    term.row_org = n;
    sgarbf = TRUE;
    return TRUE;
}

// ---- what a window shows

int line_numbers(int f, int n) {
    curwp->numbered = f ? n > 0 : !curwp->numbered;
    curwp->flags |= WIN_HARD | WIN_MODE;
    mlwrite(curwp->numbered ? "[Line numbers on]" : "[Line numbers off]");
    return TRUE;
}

void show_wrapped(window* wp, int on) {
    if (wp->wrapped == on) return;
    wp->wrapped = on;
    wp->first_col = 0;
    wp->skip_line = nullptr;
    lbound = 0;
    wp->flags |= WIN_HARD | WIN_MODE;
}

int soft_wrap(int f, int n) {
    show_wrapped(curwp, f ? n > 0 : !curwp->wrapped);
    mlwrite(curwp->wrapped ? "[Soft wrap on]" : "[Soft wrap off]");
    return TRUE;
}

}  // namespace vexil

// Cursor motion and marks. The goal column is taken as the display shows the point's column
// and found again on another line by a simpler rule; paragraphs are found with the word
// module's word characters.
#include "edit/basic.hh"

#include <cstdint>
#include <cstring>

#include "display/display.hh"
#include "display/window.hh"
#include "edit/word.hh"
#include "input/input.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/utf8.hh"

namespace vexil {

int curgoal;
int overlap;
char paralead[NSTRING];
char fmtlead[NSTRING];

void basic_init() { curgoal = 0; }

// ---- helpers

int getgoal(line* lp) {
    int col = 0;
    for (int i = 0, next; i < llength(lp); i = next) {
        col = step_goal_col(lp, i, col, &next);
        if (col > curgoal) return i;
    }
    return llength(lp);
}

// The point moves to offset o of lp.
static void move_point(line* lp, int o) {
    curwp->dot_line = lp;
    curwp->dot_offset = o;
    curwp->flags |= WIN_MOVE;
}

// ---- characters and line ends

int gotobol(int, int) {
    curwp->dot_offset = 0;
    return TRUE;
}

int gotoeol(int, int) {
    curwp->dot_offset = llength(curwp->dot_line);
    return TRUE;
}

int forwchar(int f, int n) {
    if (n < 0) return backchar(f, -n);
    while (n-- > 0) {
        line* lp = curwp->dot_line;
        if (curwp->dot_offset < llength(lp)) {
            curwp->dot_offset = lnext(lp, curwp->dot_offset);
            continue;
        }
        if (lp == curbp->header) return FALSE;
        move_point(lforw(lp), 0);
    }
    return TRUE;
}

int backchar(int f, int n) {
    if (n < 0) return forwchar(f, -n);
    while (n-- > 0) {
        if (curwp->dot_offset > 0) {
            curwp->dot_offset = lprev(curwp->dot_line, curwp->dot_offset);
            continue;
        }
        line* lp = lback(curwp->dot_line);
        if (lp == curbp->header) return FALSE;
        move_point(lp, llength(lp));
    }
    return TRUE;
}

int gotobob(int, int) {
    move_point(lforw(curbp->header), 0);
    return TRUE;
}

int gotoeob(int, int) {
    move_point(curbp->header, 0);
    return TRUE;
}

// ---- lines

// A run of line motions keeps the goal column that its first command took.
static void take_goal() {
    if (!(lastflag & CMD_GOAL)) curgoal = getccol(FALSE);
    thisflag |= CMD_GOAL;
}

// In a wrapped window line motion goes by screen rows, n down (up for n negative), the goal
// column counting from the start of the row; FALSE when the point is on the last row (the
// end) going down or the first going up.
static int row_motion(int n) {
    int k;
    const int width = wrap_width(curwp);
    line* lp = curwp->dot_line;
    wrap_row r = wrap_row_of(lp, curwp->dot_offset, width, &k);
    if (n > 0 ? lp == curbp->header : (k == 0 && lback(lp) == curbp->header)) return FALSE;
    if (!(lastflag & CMD_GOAL)) curgoal = display_col(lp, curwp->dot_offset) - r.col;
    thisflag |= CMD_GOAL;
    move_rows(curwp, &lp, &k, n);
    move_point(lp, wrap_goal_offset(lp, wrap_row_at(lp, k, width), curgoal));
    return TRUE;
}

int forwline(int f, int n) {
    if (n < 0) return backline(f, -n);
    if (curwp->wrapped) return row_motion(n);
    line* lp = curwp->dot_line;
    if (lp == curbp->header) return FALSE;
    take_goal();
    while (n-- > 0 && lp != curbp->header)
        lp = lforw(lp);
    move_point(lp, getgoal(lp));
    return TRUE;
}

int backline(int f, int n) {
    if (n < 0) return forwline(f, -n);
    if (curwp->wrapped) return row_motion(-n);
    line* lp = curwp->dot_line;
    if (lback(lp) == curbp->header) return FALSE;
    take_goal();
    while (n-- > 0 && lback(lp) != curbp->header)
        lp = lback(lp);
    move_point(lp, getgoal(lp));
    return TRUE;
}

// A decimal number after blanks, with one optional sign; 0 without digits, wrapping
// around in 32 bits.
static int reply_number(const char* s) {
    while (*s == ' ' || *s == '\t')
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    uint32_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        n = n * 10 + static_cast<uint32_t>(*s - '0');
    return static_cast<int>(negative ? 0u - n : n);
}

int gotoline(int f, int n) {
    if (!f) {
        char reply[NSTRING];
        int status = mlreply("Line to GOTO: ", reply, NSTRING);
        if (status != TRUE) {
            mlwrite("[Aborted]");
            return status;
        }
        n = reply_number(reply);
    }
    if (n < 1 || lforw(curbp->header) == curbp->header) return FALSE;
    // Straight to the line from the nearest place whose number is known (the top, the end
    // or the line numbered last), which remembers it for the undo records that follow.
    curwp->dot_line = lforw(curbp->header);  // where the goal column is taken
    curwp->dot_offset = 0;
    take_goal();
    line* lp = line_at(curbp, n);
    move_point(lp, getgoal(lp));
    return TRUE;
}

// ---- pages

// Lines a page moves: the argument, or the window's rows less the overlap (at least 1).
static int page_lines(int f, int n) {
    if (f) return n;
    n = curwp->nrows + (modeflag ? 0 : 1) - overlap;
    return n > 0 ? n : 1;
}

// The page's new top line becomes the point line too.
static void show_page(line* lp) {
    curwp->top_line = lp;
    curwp->dot_line = lp;
    curwp->dot_offset = 0;
    curwp->flags |= WIN_HARD;
}

// A page in a wrapped window moves its top n rows down (up for n negative); the point goes
// to the start of the new top row.
static int page_rows(int n) {
    line* lp = curwp->top_line;
    int k = top_skip(curwp);
    move_rows(curwp, &lp, &k, n);
    set_top_row(curwp, lp, k);
    move_point(lp, wrap_row_at(lp, k, wrap_width(curwp)).start);
    return TRUE;
}

int forwpage(int f, int n) {
    n = page_lines(f, n);
    if (curwp->wrapped) return page_rows(n);
    if (n < 0) return backpage(f, -n);
    line* lp = curwp->top_line;
    while (n-- > 0 && lp != curbp->header)
        lp = lforw(lp);
    show_page(lp);
    return TRUE;
}

int backpage(int f, int n) {
    n = page_lines(f, n);
    if (curwp->wrapped) return page_rows(-n);
    if (n < 0) return forwpage(f, -n);
    line* lp = curwp->top_line;
    while (n-- > 0 && lback(lp) != curbp->header)
        lp = lback(lp);
    show_page(lp);
    return TRUE;
}

// Runs a page command in the next window and comes back.
static int in_next_window(int (*page)(int, int), int f, int n) {
    nextwind(FALSE, 1);
    page(f, n);
    prevwind(FALSE, 1);
    return TRUE;
}

int nextup(int f, int n) { return in_next_window(backpage, f, n); }

int nextdown(int f, int n) { return in_next_window(forwpage, f, n); }

// ---- paragraphs

// TRUE when the first character of lp is in set; an empty line counts as starting with
// the set's terminator, which every set holds.
static bool starts_with(const line* lp, const char* set) {
    int c = llength(lp) > 0 ? lgetc(lp, 0) : 0;
    return c == 0 || std::strchr(set, c) != nullptr;
}

// A paragraph step that left the point where it was will do so again: the rest of a count
// (up to two thousand million) is skipped.
static bool stayed(const line* lp, int offset) {
    return curwp->dot_line == lp && curwp->dot_offset == offset;
}

int gotobop(int f, int n) {
    if (n < 0) return gotoeop(f, -n);
    while (n-- > 0) {
        const line* was_line = curwp->dot_line;
        int was_offset = curwp->dot_offset;
        while (backchar(FALSE, 1) == TRUE && !inword()) {
        }
        curwp->dot_offset = 0;
        for (;;) {
            line* lp = curwp->dot_line;
            line* above = lback(lp);
            if (above == curbp->header || llength(lp) == 0 || starts_with(lp, paralead) ||
                starts_with(above, fmtlead))
                break;
            curwp->dot_line = above;
        }
        while (!inword() && forwchar(FALSE, 1) == TRUE) {
        }
        if (stayed(was_line, was_offset)) break;
    }
    curwp->flags |= WIN_MOVE;
    return TRUE;
}

int gotoeop(int f, int n) {
    if (n < 0) return gotobop(f, -n);
    while (n-- > 0) {
        const line* was_line = curwp->dot_line;
        int was_offset = curwp->dot_offset;
        int s;
        do
            s = forwchar(FALSE, 1);
        while (s == TRUE && !inword());
        curwp->dot_offset = 0;
        if (s == TRUE) curwp->dot_line = lforw(curwp->dot_line);
        for (;;) {
            line* lp = curwp->dot_line;
            if (lp == curbp->header || llength(lp) == 0 || starts_with(lp, paralead) ||
                starts_with(lp, fmtlead))
                break;
            curwp->dot_line = lforw(lp);
        }
        while (backchar(FALSE, 1) == TRUE && !inword()) {
        }
        curwp->dot_offset = llength(curwp->dot_line);
        if (stayed(was_line, was_offset)) break;
    }
    curwp->flags |= WIN_MOVE;
    return TRUE;
}

// ---- marks

// The mark an argument names: 0 without one, else n modulo 16 counted upwards, so that a
// negative argument names a mark as well (-1 is mark 15).
static int mark_number(int f, int n) {
    if (!f) return 0;
    int m = n % NMARKS;
    return m < 0 ? m + NMARKS : m;
}

int setmark(int f, int n) {
    int m = mark_number(f, n);
    curwp->mark_line[m] = curwp->dot_line;
    curwp->mark_offset[m] = curwp->dot_offset;
    mlwrite("[Mark %d set]", m);
    return TRUE;
}

int remmark(int f, int n) {
    int m = mark_number(f, n);
    curwp->mark_line[m] = nullptr;
    curwp->mark_offset[m] = 0;
    mlwrite("[Mark %d removed]", m);
    return TRUE;
}

// The number of a set mark, or -1 after saying that it is not set.
static int set_mark_number(int f, int n) {
    int m = mark_number(f, n);
    if (curwp->mark_line[m]) return m;
    mlwrite("No mark %d in this window", m);
    return -1;
}

int swapmark(int f, int n) {
    int m = set_mark_number(f, n);
    if (m < 0) return FALSE;
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    move_point(curwp->mark_line[m], curwp->mark_offset[m]);
    curwp->mark_line[m] = lp;
    curwp->mark_offset[m] = o;
    return TRUE;
}

int gotomark(int f, int n) {
    int m = set_mark_number(f, n);
    if (m < 0) return FALSE;
    move_point(curwp->mark_line[m], curwp->mark_offset[m]);
    return TRUE;
}

}  // namespace vexil

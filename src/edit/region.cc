// Regions and narrowing. A narrowed buffer keeps the lines it hides as two chains cut out
// of its ring (above and below), ended by an empty forward link, until it is widened.
#include "edit/region.hh"

#include <cstring>

#include "display/display.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/undo.hh"

namespace vexil {

// ---- the region helpers

int getregion(region* rp) {
    line* mark = curwp->mark_line[0];
    if (!mark) {
        mlwrite("No mark set in this window");
        return FALSE;
    }
    line* dot = curwp->dot_line;
    int dot_off = curwp->dot_offset;
    int mark_off = curwp->mark_offset[0];
    if (dot == mark) {
        rp->lp = dot;
        rp->offset = dot_off < mark_off ? dot_off : mark_off;
        rp->size = dot_off < mark_off ? mark_off - dot_off : dot_off - mark_off;
        return TRUE;
    }
    // Walk both ways at once, so that the cost follows the distance to the mark.
    line* hp = curbp->header;
    line* flp = dot;
    line* blp = dot;
    long fsize = static_cast<long>(llength(dot)) - dot_off + 1;
    long bsize = dot_off;
    while (flp != hp || lback(blp) != hp) {
        if (flp != hp) {
            flp = lforw(flp);
            if (flp == mark) {
                *rp = region{dot, dot_off, fsize + mark_off};
                return TRUE;
            }
            fsize += llength(flp) + 1;
        }
        if (lback(blp) != hp) {
            blp = lback(blp);
            bsize += llength(blp) + 1;
            if (blp == mark) {
                *rp = region{mark, mark_off, bsize - mark_off};
                return TRUE;
            }
        }
    }
    mlwrite("Bug: lost mark");
    return FALSE;
}

int reglines() {
    region r;
    if (getregion(&r) != TRUE) return 0;
    long rest = r.size + r.offset;
    int count = 0;
    for (const line* lp = r.lp; rest > 0 && lp != curbp->header; lp = lforw(lp)) {
        rest -= llength(lp) + 1;
        ++count;
    }
    curwp->dot_line = r.lp;
    curwp->dot_offset = r.offset;
    curwp->flags |= WIN_MOVE;
    return count;
}

char* regtostr(char* buf, const region* rp) {
    const line* lp = rp->lp;
    int off = rp->offset;
    char* out = buf;
    for (long n = rp->size; n > 0; --n) {
        if (off == llength(lp)) {
            *out++ = '\r';
            lp = lforw(lp);
            off = 0;
        } else {
            *out++ = ltext(lp)[off++];
        }
    }
    *out = 0;
    return buf;
}

char* getreg(char* buf) {
    region r;
    if (getregion(&r) != TRUE) return bytecopy(buf, errorm, NSTRING - 1);
    if (r.size > NSTRING - 1) r.size = NSTRING - 1;
    return regtostr(buf, &r);
}

// ---- killing, copying and case

int killregion(int, int) {
    if (curbp->modes & MDVIEW) return rdonly();
    region r;
    int s = getregion(&r);
    if (s != TRUE) return s;
    kill_begin();
    undo_insert(CPOS, 0, nullptr);
    curwp->dot_line = r.lp;
    curwp->dot_offset = r.offset;
    curwp->flags |= WIN_MOVE;
    return ldelete(r.size, TRUE);
}

int copyregion(int, int) {
    region r;
    int s = getregion(&r);
    if (s != TRUE) return s;
    kill_begin();
    const line* lp = r.lp;
    int off = r.offset;
    for (long n = r.size; n > 0;) {
        int s;
        if (off == llength(lp)) {
            s = kinsert(0, '\r');  // a line break
            lp = lforw(lp);
            off = 0;
            --n;
        } else {
            int k = static_cast<int>(n < llength(lp) - off ? n : llength(lp) - off);
            s = kinsert_text(0, ltext(lp) + off, k);
            off += k;
            n -= k;
        }
        if (s != TRUE) return FALSE;
    }
    mlwrite("[region copied]");
    return TRUE;
}

// Changes the case of every letter of the region to upper (up) or lower case. A letter
// whose partner has another byte length (rare, and only beyond ASCII) keeps its case, so
// that the region keeps its size.
static int case_region(bool up) {
    if (curbp->modes & MDVIEW) return rdonly();
    region r;
    int s = getregion(&r);
    if (s != TRUE) return s;
    lchange(WIN_HARD);
    line* lp = r.lp;
    int off = r.offset;
    for (long n = r.size; n > 0; --n) {
        if (off == llength(lp)) {
            lp = lforw(lp);
            off = 0;
            continue;
        }
        char partner[4];
        int other;
        int len = recase_in_place(lp, off, up, partner, &other);
        off += len;
        n -= len - 1;
    }
    return TRUE;
}

int lowerregion(int, int) { return case_region(false); }
int upperregion(int, int) { return case_region(true); }

// ---- indenting

// Treats the region's lines (count of them when reglines gives a count) with fn; a line
// that fn could not treat (no memory) ends the walk there with FALSE.
static int over_region_lines(int (*fn)(int k), int k) {
    int count = reglines();
    int step = count > 0 ? 1 : -1;
    int s = TRUE;
    while (count != 0 && (s = fn(k)) == TRUE) {
        forwline(TRUE, step);
        count -= step;
    }
    thisflag &= ~CMD_GOAL;
    lchange(WIN_EDIT);
    return s;
}

static int indent_line(int k) {
    curwp->dot_offset = 0;
    const line* lp = curwp->dot_line;
    if ((curbp->modes & MDCMOD) && llength(lp) > 0 && lgetc(lp, 0) == '#') return TRUE;
    return linsert(k, '\t');
}

static int undent_line(int k) {
    for (; k > 0; --k) {
        curwp->dot_offset = 0;
        const line* lp = curwp->dot_line;
        if (llength(lp) > 0 && lgetc(lp, 0) == '\t') ldelete(1, FALSE);
    }
    return TRUE;
}

int indent_region(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    int s = over_region_lines(indent_line, f ? n : 1);
    curwp->dot_offset = 0;
    return s;
}

int undent_region(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    return over_region_lines(undent_line, f ? n : 1);
}

// ---- narrowing

// Gives every window of the current buffer a full redraw and a new mode line.
static void redraw_buffer_windows() {
    each_window([](window* wp) {
        if (wp->buffer == curbp) wp->flags |= WIN_HARD | WIN_MODE;
    });
}

int narrow(int, int) {
    if (curbp->flags & BUF_NARROWED) {
        mlwrite("%%This buffer is already narrowed");
        return FALSE;
    }
    region r;
    if (getregion(&r) != TRUE) return FALSE;
    line* hp = curbp->header;
    line* first = r.lp;
    long size = r.size + r.offset;
    curwp->dot_line = first;
    curwp->dot_offset = 0;
    curwp->flags |= WIN_MOVE;
    if (size <= llength(first)) {
        mlwrite("%%Must narrow at least 1 full line");
        return FALSE;
    }

    // Only whole lines stay: the line in which the region ends goes below.
    line* end = first;
    while (end != hp && size > llength(end)) {
        size -= llength(end) + 1;
        end = lforw(end);
    }
    lnarrow(curbp, first, end);
    each_window([&](window* wp) {
        if (wp->buffer == curbp) wp->top_line = first;
    });
    each_position(curbp, [&](position p) {
        p.lp = first;  // the marks too, so that none is left in the lines cut off
        p.offset = 0;
    });
    redraw_buffer_windows();
    curbp->flags |= BUF_NARROWED;
    mlwrite("[Buffer is narrowed]");
    return TRUE;
}

int widen(int, int) {
    if (!(curbp->flags & BUF_NARROWED)) {
        mlwrite("%%This buffer is not narrowed");
        return FALSE;
    }
    lwiden(curbp, curwp);
    redraw_buffer_windows();
    curbp->flags &= ~BUF_NARROWED;
    mlwrite("[Buffer is widened]");
    return TRUE;
}

}  // namespace vexil

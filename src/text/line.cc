// Line records and the primitives that change text. Each primitive records
// its undo step once its change has been made, so that a change that fails for want of
// memory leaves no record that undo would wrongly take back.
#include "text/line.hh"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "text/arena.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/kill.hh"
#include "text/position.hh"
#include "text/record.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

static int round16(long n) { return static_cast<int>((n + 15) & ~15L); }

// The longest line: sizes are 32-bit, with room to round them up.
constexpr long MAXLINE = 0x7FFFFFFFL - 64;

// TRUE, after saying that memory ran out, when a line of n bytes would be too long.
static bool too_long(long n) {
    if (n <= MAXLINE) return false;
    show_failure("%%Out of memory");
    return true;
}

// Room for the side entries that relinking k compact lines may add; FALSE, after saying that
// memory ran out, when there is none. Every change that relinks asks before it changes
// anything.
static bool links_room(int k) {
    if (side_reserve(k)) return true;
    show_failure("%%Out of memory");
    return false;
}

// ---- line numbers
// Every undo record and the position report ask for the point's line number; counting from
// the top each time would walk millions of lines per key in a big file. Each buffer keeps
// its line count, and the last number found is kept and corrected by the primitives below,
// so a number is found by walking from a line to the nearest of the top, the end and the
// known line. Any other change of the line lists forgets both.

namespace {
struct numbered_line {
    const buffer* bp = nullptr;
    const line* lp = nullptr;  // never a header line
    long number = 0;
};
numbered_line known;
constexpr int NEAR = 256;  // lines looked at around a change to place the known line

// Lines from `from` on (it is in the current buffer, and may be its header) are now
// numbered delta more than before: the known line follows when it is among them, and is
// forgotten when that cannot be told near `from`.
void renumber_from(const line* from, long delta) {
    if (known.bp != curbp) return;
    if (known.lp == from) {
        known.number += delta;
        return;
    }
    const line* hp = curbp->header;
    const line* fwd = from;
    const line* back = from;
    for (int i = 0; i < NEAR && (fwd != hp || back != hp); ++i) {
        if (fwd != hp && (fwd = lforw(fwd)) == known.lp) {
            known.number += delta;
            return;
        }
        if (back != hp && (back = lback(back)) == known.lp) return;
    }
    known.bp = nullptr;
}

void count_lines(buffer* bp, long delta) {
    if (bp->line_count >= 0) bp->line_count += delta;
}
}  // namespace

void lines_relinked() {
    known.bp = nullptr;
    for (buffer* bp = bheadp; bp; bp = bp->next)
        bp->line_count = -1;
}

void lines_relinked(buffer* bp) {
    if (known.bp == bp) known.bp = nullptr;
    bp->line_count = -1;
}

line_anchor known_line() { return {known.bp, known.lp, known.number}; }

long buffer_lines(buffer* bp) {
    if (bp->line_count < 0) {
        long n = 0;
        for (const line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp))
            ++n;
        bp->line_count = n;
    }
    return bp->line_count;
}

long linenumber(const buffer* bp, const line* lp) {
    const line* hp = bp->header;
    long count = buffer_lines(const_cast<buffer*>(bp));  // the count is a cache
    if (lp == hp) return count + 1;
    if (known.bp == bp && known.lp == lp) return known.number;
    const line* anchor = known.bp == bp ? known.lp : nullptr;
    // Both ways at once: the first anchor met gives the number.
    const line* back = lp;
    const line* fwd = lp;
    for (long i = 1;; ++i) {
        back = lback(back);
        fwd = lforw(fwd);
        if (!back || !fwd || fwd == lp) return count + 1;  // cut off, or another buffer's
        long n;
        if (back == hp)
            n = i;
        else if (back == anchor)
            n = known.number + i;
        else if (fwd == hp)
            n = count + 1 - i;
        else if (fwd == anchor)
            n = known.number - i;
        else
            continue;
        known = {bp, lp, n};
        return n;
    }
}

line* line_at(buffer* bp, long n) {
    line* hp = bp->header;
    long count = buffer_lines(bp);
    if (n > count) return hp;
    if (n < 1) n = 1;
    line* lp = lforw(hp);
    long at = 1;
    if (count - n < n - 1) {
        lp = lback(hp);
        at = count;
    }
    long far = at > n ? at - n : n - at;
    if (known.bp == bp && (known.number > n ? known.number - n : n - known.number) < far) {
        lp = const_cast<line*>(known.lp);
        at = known.number;
    }
    for (; at < n; ++at)
        lp = lforw(lp);
    for (; at > n; --at)
        lp = lback(lp);
    known = {bp, lp, n};
    return lp;
}

// The known line lp now stands where old stood.
static void known_moved(const line* old, const line* lp, long delta) {
    if (known.lp != old) return;
    known.lp = lp;
    known.number += delta;
}

line* lalloc(int n) {
    void* mem = room(LF_HEAD + static_cast<size_t>(n));
    if (!mem) {
        show_failure("%%Out of memory");
        return nullptr;
    }
    return lrec_full(mem, n);
}

void lrelease(line* lp) {
    side_release(lp);
    if (lcompact(lp)) {
        arena_release(lp);
    } else {
        std::free(lp);
    }
}

// A window remembers which wrapped row of its top line it begins at, by the line's address;
// when that line is freed the row is forgotten, lest a line made later at the same address
// take it over.
static void forget_top_row(window* wp, const line* gone) {
    if (wp->skip_line == gone) wp->skip_line = nullptr;
}

// Moves every position and top line on lp to the start of the next line, unlinks lp and
// frees it; line numbers and counts are the caller's.
static void unlink_line(line* lp) {
    line* nx = lforw(lp);
    each_window([&](window* wp) {
        if (wp->top_line == lp) wp->top_line = nx;
        forget_top_row(wp, lp);
    });
    each_position([&](position p) {
        if (p.lp != lp) return;
        p.lp = nx;
        p.offset = 0;
    });
    line* pv = lback(lp);
    // Its side entry goes before a neighbour may need one: freeing the lines of a buffer from
    // the top then only ever hands the first line's entry on.
    side_release(lp);
    lset_forw(pv, nx);
    lset_back(nx, pv);
    lrelease(lp);
}

void lfree(line* lp, buffer* owner) {
    side_reserve(2);  // when there is no room, the table's spare entries serve
    if (!owner) {
        lines_relinked();
    } else {
        count_lines(owner, -1);
        if (known.bp == owner) {
            // the next line takes the number; any other known line may be after it
            if (known.lp == lp && lforw(lp) != owner->header)
                known.lp = lforw(lp);
            else
                known.bp = nullptr;
        }
    }
    unlink_line(lp);
}

void lchange(int flag) {
    if (curbp->nwindows != 1) flag = WIN_HARD;
    if (!(curbp->flags & BUF_CHANGED)) {
        curbp->flags |= BUF_CHANGED;
        flag |= WIN_MODE;
    }
    each_window([&](window* wp) {
        if (wp->buffer == curbp) wp->flags |= flag;
    });
}

// Puts nl in the list place of old (old is not freed).
static void replace_in_list(line* old, line* nl) {
    line* pv = lback(old);
    line* nx = lforw(old);
    lset_links(nl, pv, nx);
    lset_forw(pv, nl);
    lset_back(nx, nl);
}

// Records n characters c inserted at offset o of lp.
static void record_insertion(int n, int c, const line* lp, int o) {
    char ch = static_cast<char>(c);
    undo_insert_at(INSC, n, &ch, lp, o);
}

// A new last line of n bytes (their text still to be filled in) with the current window's
// point at its end; none when memory runs out.
static line* new_last_line(long n) {
    line* hp = curbp->header;
    if (too_long(n) || !links_room(1)) return nullptr;
    line* nl = lalloc(round16(n));
    if (!nl) return nullptr;
    lset_used(nl, static_cast<int>(n));
    lset_forw(nl, hp);
    lset_back(nl, lback(hp));
    lset_forw(lback(hp), nl);
    lset_back(hp, nl);
    count_lines(curbp, 1);  // a new last line: no other line's number changes
    curwp->dot_line = nl;
    curwp->dot_offset = static_cast<int>(n);
    return nl;
}

// Makes room for n bytes at offset o of lp (not a header line), moving every window's
// positions after o, and the current window's point at o, past them; the line that now
// holds the text (lp, or the larger line that replaced it), or none when memory runs out.
static line* open_gap(line* lp, int o, long n) {
    line* nl = lp;
    if (static_cast<long>(llength(lp)) + n > lsize(lp)) {
        if (too_long(static_cast<long>(llength(lp)) + n) || !links_room(2)) return nullptr;
        nl = lalloc(round16(static_cast<long>(llength(lp)) + n));
        if (!nl) return nullptr;
        lset_used(nl, llength(lp) + static_cast<int>(n));
        std::memcpy(ltext(nl), ltext(lp), static_cast<size_t>(o));
        std::memcpy(ltext(nl) + o + n, ltext(lp) + o, static_cast<size_t>(llength(lp) - o));
        replace_in_list(lp, nl);
        known_moved(lp, nl, 0);
    } else {
        std::memmove(ltext(lp) + o + n, ltext(lp) + o, static_cast<size_t>(llength(lp) - o));
        lset_used(lp, llength(lp) + static_cast<int>(n));
    }
    int k = static_cast<int>(n);
    // A line grown into a new record is the same line: a window that begins at one of its
    // wrapped rows keeps that row.
    each_window([&](window* wp) {
        if (wp->top_line != lp) return;
        wp->top_line = nl;
        if (wp->skip_line == lp) wp->skip_line = nl;
    });
    // The current window's point stays after the insertion; every other position at the
    // insertion stays before it.
    each_position(curbp, [&](position p) {
        if (p.lp != lp) return;
        p.lp = nl;
        if ((p.point && p.wp == curwp) || p.offset > o) p.offset += k;
    });
    if (nl != lp) lrelease(lp);
    return nl;
}

int linsert(int n, int c) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n == 0) return TRUE;
    if (n < 0) return FALSE;
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;

    if (lp == curbp->header) {
        if (o != 0) {
            show_message("bug: linsert");
            return FALSE;
        }
        line* nl = new_last_line(n);
        if (!nl) return FALSE;
        std::memset(ltext(nl), c, static_cast<size_t>(n));
        lchange(WIN_EDIT);
        char ch = static_cast<char>(c);
        undo_insert_last_line(n, &ch, nl);
        return TRUE;
    }

    line* nl = open_gap(lp, o, n);
    if (!nl) return FALSE;
    std::memset(ltext(nl) + o, c, static_cast<size_t>(n));
    lchange(WIN_EDIT);
    record_insertion(n, c, nl, o);
    return TRUE;
}

// Splits lp at o keeping its text before o in place: the text from o on goes to a new line
// after it. A split near the end of a long line then copies only the little that moves.
static int split_keeping_front(line* lp, int o) {
    int tail = llength(lp) - o;
    if (!links_room(2)) return FALSE;
    line* nl = lalloc(tail);
    if (!nl) return FALSE;
    lchange(WIN_HARD);
    std::memcpy(ltext(nl), ltext(lp) + o, static_cast<size_t>(tail));
    lset_used(lp, o);
    line* nx = lforw(lp);
    lset_links(nl, lp, nx);
    lset_back(nx, nl);
    lset_forw(lp, nl);
    count_lines(curbp, 1);
    renumber_from(lforw(nl), 1);
    each_position(curbp, [&](position p) {
        if (p.lp != lp || p.offset < o) return;
        p.lp = nl;
        p.offset -= o;
    });
    record_insertion(1, '\r', lp, o);
    return TRUE;
}

// ---- inserting a block of lines

namespace {

// Where the line breaks of a block of text are: pasted text breaks its lines at "\r\n",
// '\r' and '\n' alike; killed text at '\r' only, or where its marks say, every other byte
// being the line's own.
enum class breaks_at { pasted, returns, marks };
template <breaks_at kind>
struct block_breaks {
    const char* s;
    long len;
    const char* marks;  // for breaks_at::marks
    bool at(long i) const {
        if constexpr (kind == breaks_at::pasted) return s[i] == '\r' || s[i] == '\n';
        if constexpr (kind == breaks_at::returns) return s[i] == '\r';
        return marks[i] != 0;
    }
    // The first line break at or after i, which there is.
    long next(long i) const {
        if constexpr (kind == breaks_at::returns)
            return static_cast<const char*>(
                       std::memchr(s + i, '\r', static_cast<size_t>(len - i))) -
                   s;
        while (!at(i))
            ++i;
        return i;
    }
    // One past the line break at i: in pasted text a carriage return and a newline make one.
    long past(long i) const {
        if constexpr (kind == breaks_at::pasted)
            if (s[i] == '\r' && i + 1 < len && s[i + 1] == '\n') return i + 2;
        return i + 1;
    }
};

// Adds a line holding a then b, carved from the line arena, to chain; false when memory
// runs out.
bool add_joined(line_chain& chain, const char* a, long alen, const char* b, long blen) {
    line* nl = aalloc(static_cast<int>(alen + blen));
    if (!nl) return false;
    if (alen > 0) std::memcpy(ltext(nl), a, static_cast<size_t>(alen));
    if (blen > 0) std::memcpy(ltext(nl) + alen, b, static_cast<size_t>(blen));
    chain.add(nl);
    return true;
}

// linsert_block, linsert_killed and linsert_marked, with their kind of line breaks.
template <breaks_at kind>
int insert_block(const char* s, long len, const char* marks = nullptr) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (len <= 0) return TRUE;
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    bool at_end = lp == curbp->header;
    if (static_cast<long>(llength(lp)) + len > INT_MAX / 2) {
        show_message("%%Text too long to insert");
        return FALSE;
    }
    block_breaks<kind> breaks{s, len, marks};
    long first = 0;  // the text before the first line break
    while (first < len && !breaks.at(first))
        ++first;
    long last = len;  // where the text after the last line break starts
    while (last > first && !breaks.at(last - 1))
        --last;
    long chars = 0;  // characters inserted, a line break counting as one
    for (long i = 0; i < len; i = breaks.at(i) ? breaks.past(i) : i + 1)
        ++chars;

    if (first == len) {  // no line break: the text goes into the point's line
        line* nl = at_end ? new_last_line(len) : open_gap(lp, o, len);
        if (!nl) return FALSE;
        std::memcpy(ltext(nl) + (at_end ? 0 : o), s, static_cast<size_t>(len));
        lchange(WIN_EDIT);
        undo_insert_at(ISTR, static_cast<int>(chars) + (at_end ? 1 : 0), nullptr, nl,
                       at_end ? 0 : o);
        return TRUE;
    }

    // Every line is made before any is linked in, so that running out of memory changes
    // nothing: the head (the point's line up to the point and the first piece), the lines
    // between breaks, and the tail (the last piece and the rest of the point's line).
    const char* text = ltext(lp);
    long rest = at_end ? 0 : llength(lp) - o;
    long tail_len = len - last + rest;
    line_chain made;  // the new lines, carved end to end; freed unless linked in
    bool ok = add_joined(made, text, at_end ? 0 : o, s, first);
    long added = 1;
    for (long i = breaks.past(first); ok && i < last; ++added) {
        long j = breaks.next(i);
        ok = add_joined(made, s + i, j - i, nullptr, 0);
        i = breaks.past(j);
    }
    // At the end of the buffer an empty last piece leaves the point at the end.
    line* tail = nullptr;
    if (ok && (!at_end || tail_len > 0)) {
        ok = add_joined(made, s + last, len - last, text + (at_end ? 0 : o), rest);
        tail = made.last;
        ++added;
    }
    if (!ok || !side_reserve(2)) {
        show_failure("%%Out of memory");
        return FALSE;
    }
    line* head = made.first;
    line* prev = made.last;
    made.first = made.last = nullptr;

    line* before = lback(lp);
    line* after = at_end ? lp : lforw(lp);
    lset_forw(before, head);
    lset_back(head, before);
    lset_forw(prev, after);
    lset_back(after, prev);
    if (at_end) {
        count_lines(curbp, added);  // new last lines: no other line's number changes
    } else {
        count_lines(curbp, added - 1);  // lp's place is taken by the new lines
        if (known.lp == lp)
            known.lp = head;
        else
            renumber_from(after, added - 1);
    }
    int tail_start = static_cast<int>(len - last);  // where the point's rest of line begins
    if (!at_end) {
        each_window([&](window* wp) {
            if (wp->top_line == lp) wp->top_line = head;
            forget_top_row(wp, lp);
        });
        // As for an insertion into one line: positions after the point move past the text.
        each_position(curbp, [&](position p) {
            if (p.lp != lp) return;
            if ((p.point && p.wp == curwp) || p.offset > o) {
                p.lp = tail;
                p.offset = p.offset - o + tail_start;
            } else {
                p.lp = head;
            }
        });
        lrelease(lp);
    } else if (tail) {
        curwp->dot_line = tail;
        curwp->dot_offset = tail_start;
    }
    lchange(WIN_HARD);
    undo_insert_at(ISTR, static_cast<int>(chars) + (at_end && tail ? 1 : 0), nullptr, head,
                   at_end ? 0 : o);
    return TRUE;
}

}  // namespace

int linsert_block(const char* s, long len) { return insert_block<breaks_at::pasted>(s, len); }

int linsert_killed(const char* s, long len) { return insert_block<breaks_at::returns>(s, len); }

int linsert_marked(const char* s, const char* marks, long len) {
    return insert_block<breaks_at::marks>(s, len, marks);
}

int lnewline() {
    if (curbp->modes & MDVIEW) return rdonly();
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    // In a long line, whichever part is shorter is the one copied. A short line keeps its
    // record for the part after the point, whose room the typing that follows reuses.
    if (lp != curbp->header && llength(lp) > 1024 && o > llength(lp) - o)
        return split_keeping_front(lp, o);
    if (!links_room(2)) return FALSE;
    line* nl = lalloc(o);
    if (!nl) return FALSE;
    lchange(WIN_HARD);
    std::memcpy(ltext(nl), ltext(lp), static_cast<size_t>(o));
    if (lp != curbp->header) {
        std::memmove(ltext(lp), ltext(lp) + o, static_cast<size_t>(llength(lp) - o));
        lset_used(lp, llength(lp) - o);
    }
    line* pv = lback(lp);
    lset_links(nl, pv, lp);
    lset_forw(pv, nl);
    lset_back(lp, nl);
    count_lines(curbp, 1);
    renumber_from(lp, 1);

    each_window([&](window* wp) {
        if (wp->top_line == lp) wp->top_line = nl;
    });
    each_position(curbp, [&](position p) {
        if (p.lp != lp) return;
        if (p.offset < o)
            p.lp = nl;
        else
            p.offset -= o;
    });
    record_insertion(1, '\r', nl, o);
    return TRUE;
}

// Positions after k characters were removed from lp at offset s.
static void after_removal(line* lp, int s, int k) {
    each_position(curbp, [&](position p) {
        if (p.lp != lp) return;
        if (p.offset >= s + k)
            p.offset -= k;
        else if (p.offset > s)
            p.offset = s;
    });
}

// Removes k characters at offset s of lp.
static void cut_text(line* lp, int s, int k) {
    std::memmove(ltext(lp) + s, ltext(lp) + s + k, static_cast<size_t>(llength(lp) - s - k));
    lset_used(lp, llength(lp) - k);
}

// Puts k characters of lp from offset s into the current kill buffer: in order going
// forward, from the last to the first (each in front) going backward.
static int kill_text(const line* lp, int s, int k, int direction) {
    return kinsert_text(direction, ltext(lp) + s, k);
}

int ldelete(long n, int kflag) {
    if (curbp->modes & MDVIEW) return rdonly();
    while (n > 0) {
        line* lp = curwp->dot_line;
        int o = curwp->dot_offset;
        if (lp == curbp->header) return FALSE;
        long avail = llength(lp) - o;
        int k = static_cast<int>(n < avail ? n : avail);
        if (k == 0) {
            // The end of a non-empty last line stays; past it nothing is left to delete,
            // and repeating the step would only add line breaks to the kill buffer.
            bool stays = lforw(lp) == curbp->header && llength(lp) > 0;
            lchange(WIN_HARD);
            if (ldelnewline() == FALSE) return FALSE;
            if (kflag && kinsert(0, '\r') != TRUE) return FALSE;
            if (stays) return TRUE;
            --n;
            continue;
        }
        if (kflag && kill_text(lp, o, k, 0) != TRUE) return FALSE;
        lchange(WIN_EDIT);
        undo_insert_at(DSTR, k, ltext(lp) + o, lp, o);
        cut_text(lp, o, k);
        after_removal(lp, o, k);
        n -= k;
    }
    while (n < 0) {
        line* lp = curwp->dot_line;
        int o = curwp->dot_offset;
        if (o == 0 && lp == lforw(curbp->header)) return FALSE;
        int k = static_cast<int>(-n < o ? -n : o);
        if (k == 0) {
            curwp->dot_line = lback(lp);  // to the end of the line before
            curwp->dot_offset = llength(lback(lp));
            curwp->flags |= WIN_MOVE;
            lchange(WIN_HARD);
            if (ldelnewline() == FALSE) return FALSE;
            if (kflag && kinsert(1, '\r') != TRUE) return FALSE;
            ++n;
            continue;
        }
        int s = o - k;
        if (kflag && kill_text(lp, s, k, 1) != TRUE) return FALSE;
        lchange(WIN_EDIT);
        undo_insert_at(DSTR, k, ltext(lp) + s, lp, s);
        cut_text(lp, s, k);
        curwp->dot_offset = s;
        after_removal(lp, s, k);
        n += k;
    }
    return TRUE;
}

int ldelnewline() {
    if (curbp->modes & MDVIEW) return rdonly();
    line* lp1 = curwp->dot_line;
    line* lp2 = lforw(lp1);
    if (lp1 == curbp->header) return TRUE;  // the end of the buffer joins nothing
    if ((lp2 != curbp->header || llength(lp1) == 0) && !links_room(2)) return FALSE;
    if (lp2 == curbp->header) {
        if (llength(lp1) == 0) {
            undo_insert_at(DELC, 1, "\r", lp1, 0);
            if (known.lp == lp1) known.bp = nullptr;  // every other line is before it
            count_lines(curbp, -1);
            unlink_line(lp1);
        }
        return TRUE;
    }
    int used1 = llength(lp1);
    if (lsize(lp1) - llength(lp1) >= llength(lp2)) {
        std::memcpy(ltext(lp1) + used1, ltext(lp2), static_cast<size_t>(llength(lp2)));
        lset_used(lp1, llength(lp1) + llength(lp2));
        each_window([&](window* wp) {
            if (wp->top_line == lp2) wp->top_line = lp1;
            forget_top_row(wp, lp2);
        });
        each_position(curbp, [&](position p) {
            if (p.lp != lp2) return;
            p.lp = lp1;
            p.offset += used1;
        });
        line* nx = lforw(lp2);
        lset_forw(lp1, nx);
        lset_back(nx, lp1);
        count_lines(curbp, -1);
        if (known.lp == lp2)
            known_moved(lp2, lp1, -1);
        else
            renumber_from(lforw(lp1), -1);
        lrelease(lp2);
        undo_insert_at(DELC, 1, "\r", lp1, used1);
        return TRUE;
    }
    // A long line that keeps growing by joins (undoing a fill, joining a run of lines) gets
    // room to spare, so that each join does not copy it all again.
    long total = static_cast<long>(used1) + llength(lp2);
    if (too_long(total)) return FALSE;
    long spare = total > 1024 ? total / 2 : 0;
    line* nl = lalloc(static_cast<int>(total + spare < MAXLINE ? total + spare : MAXLINE));
    if (!nl) return FALSE;
    lset_used(nl, static_cast<int>(total));
    std::memcpy(ltext(nl), ltext(lp1), static_cast<size_t>(used1));
    std::memcpy(ltext(nl) + used1, ltext(lp2), static_cast<size_t>(llength(lp2)));
    line* pv = lback(lp1);
    line* nx = lforw(lp2);
    lset_links(nl, pv, nx);
    lset_forw(pv, nl);
    lset_back(nx, nl);
    count_lines(curbp, -1);
    if (known.lp == lp1)
        known_moved(lp1, nl, 0);
    else if (known.lp == lp2)
        known_moved(lp2, nl, -1);
    else
        renumber_from(lforw(nl), -1);
    each_window([&](window* wp) {
        if (wp->top_line == lp1 || wp->top_line == lp2) wp->top_line = nl;
        forget_top_row(wp, lp1);
        forget_top_row(wp, lp2);
    });
    each_position(curbp, [&](position p) {
        if (p.lp == lp1) {
            p.lp = nl;
        } else if (p.lp == lp2) {
            p.lp = nl;
            p.offset += used1;
        }
    });
    lrelease(lp1);
    lrelease(lp2);
    undo_insert_at(DELC, 1, "\r", nl, used1);
    return TRUE;
}

int linsert_chars(int n, const char* s, int len) {
    if (len == 1 || n <= 0) return linsert(n, static_cast<unsigned char>(s[0]));
    long total = static_cast<long>(n) * len;
    if (total > 0x7FFFFFFFL) {
        show_message("%%Out of memory");
        return FALSE;
    }
    int status = linsert(static_cast<int>(total), static_cast<unsigned char>(s[0]));
    if (status != TRUE) return status;
    char* at = ltext(curwp->dot_line) + curwp->dot_offset - total;
    for (long i = 0; i < total; ++i)
        at[i] = s[i % len];
    return TRUE;
}

long chars_ahead(long n) {
    if (!utf8_mode) return n;
    const line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    long bytes = 0;
    for (; n > 0 && lp != curbp->header; --n) {
        if (o < llength(lp)) {
            int next = lnext(lp, o);
            bytes += next - o;
            o = next;
        } else {
            ++bytes;
            lp = lforw(lp);
            o = 0;
        }
    }
    return bytes + n;
}

long chars_back(long n) {
    if (!utf8_mode) return n;
    const line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    long bytes = 0;
    for (; n > 0; --n) {
        if (o > 0) {
            int prev = lprev(lp, o);
            bytes += o - prev;
            o = prev;
        } else {
            if (lback(lp) == curbp->header) break;
            ++bytes;
            lp = lback(lp);
            o = llength(lp);
        }
    }
    return bytes + n;
}

long span_bytes(const line* a, int ao, const line* b, int bo) {
    long n = -ao;
    for (; a != b; a = lforw(a))
        n += llength(a) + 1;
    return n + bo;
}

int linstr(const char* s) {
    if (!s || !*s) return TRUE;
    // Insertions replace the point's line and add lines after the one before it, so the
    // line after that one is where the string starts.
    line* before = lback(curwp->dot_line);
    int o = curwp->dot_offset;
    // At the end of the buffer the first character makes a new last line, whose line end
    // undoing must take away as well.
    int at_end = curwp->dot_line == curbp->header ? 1 : 0;
    int status = TRUE;
    int inserted = 0;
    {
        scoped_restore<int> one_step(undoing, TRUE);
        for (; s[inserted]; ++inserted) {
            int c = static_cast<unsigned char>(s[inserted]);
            status = c == '\r' ? lnewline() : linsert(1, c);
            if (status != TRUE) {
                show_message("%%Can not insert string");
                break;
            }
        }
    }
    if (inserted > 0) undo_insert_at(ISTR, inserted + at_end, nullptr, lforw(before), o);
    return status;
}

int linsert_bytes(const char* s, int len) {
    if (len <= 0) return TRUE;
    int o = curwp->dot_offset;
    int at_end = curwp->dot_line == curbp->header ? 1 : 0;
    int status;
    {
        scoped_restore<int> one_step(undoing, TRUE);
        // One insertion of the whole run: byte by byte, a long run would copy its line again
        // every sixteen bytes.
        status = linsert(len, static_cast<unsigned char>(s[0]));
    }
    if (status != TRUE) return status;
    std::memcpy(ltext(curwp->dot_line) + curwp->dot_offset - len, s, static_cast<size_t>(len));
    undo_insert_at(ISTR, len + at_end, nullptr, curwp->dot_line, at_end ? 0 : o);
    return status;
}

// Overwrites the character at the point with the len bytes of one character at s.
static int overwrite_char(const char* s, int len) {
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    if (o < llength(lp)) {
        bool keep_tab = lgetc(lp, o) == '\t' && tabsize != 0 && o % tabsize != tabsize - 1;
        if (!keep_tab) {
            int status = ldelete(lnext(lp, o) - o, FALSE);
            if (status != TRUE) return status;
        }
    }
    return linsert_chars(1, s, len);
}

int lowrite(int c) {
    char ch = static_cast<char>(c);
    return overwrite_char(&ch, 1);
}

int lover(const char* s) {
    if (!s || !*s) return TRUE;
    if (curbp->modes & MDVIEW) return rdonly();  // a refusal, not a lack of memory
    int len = static_cast<int>(std::strlen(s));
    for (int i = 0, next; i < len; i = next) {
        next = char_next(s, len, i);
        int status = s[i] == '\r' ? lnewline() : overwrite_char(s + i, next - i);
        if (status != TRUE) {
            show_message("%%Out of memory while overwriting");
            return status;
        }
    }
    return TRUE;
}

void getctext(char* buf) {
    line* lp = curwp->dot_line;
    int n = whole_chars(ltext(lp), llength(lp), NSTRING - 1);
    std::memcpy(buf, ltext(lp), static_cast<size_t>(n));
    buf[n] = 0;
}

void llink(buffer* bp, line* at, line* lp) {
    // The line before lets go of its side entry first, so that lines read one after another
    // only ever hand the last line's entry on.
    line* pv = lback(at);
    lset_between(lp, pv, at);
    lset_back(at, lp);
    count_lines(bp, 1);
    if (at != bp->header && known.bp == bp) known.bp = nullptr;  // it may be after lp
}

int addline_len(buffer* bp, const char* s, int len) {
    if (!links_room(1)) return FALSE;
    line* lp = lalloc(len);
    if (!lp) return FALSE;
    std::memcpy(ltext(lp), s, static_cast<size_t>(len));
    line* hp = bp->header;
    line* pv = lback(hp);
    lset_forw(pv, lp);
    lset_links(lp, pv, hp);
    lset_back(hp, lp);
    count_lines(bp, 1);  // a new last line: no other line's number changes
    if (bp->dot_line == hp) bp->dot_line = lp;
    undo_unrecorded(bp);
    return TRUE;
}

int addline(buffer* bp, const char* s) {
    return addline_len(bp, s, static_cast<int>(std::strlen(s)));
}

int lreplace_byte(line* lp, int o, int c) {
    if (curbp->modes & MDVIEW) return rdonly();
    char old = ltext(lp)[o];
    ltext(lp)[o] = static_cast<char>(c);
    lchange(WIN_EDIT);
    undo_insert_at(REPC, 1, &old, lp, o);
    return TRUE;
}

int ltruncate(line* lp, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n >= llength(lp)) return TRUE;
    // Recorded like any deletion: the records of earlier changes to this line count its old
    // length, and undoing them over the shorter line would eat into the lines after it.
    undo_insert_at(DSTR, llength(lp) - n, ltext(lp) + n, lp, n);
    lset_used(lp, n);
    each_position(curbp, [&](position p) {
        if (p.lp == lp && p.offset > n) p.offset = n;
    });
    lchange(WIN_EDIT);
    return TRUE;
}

// ---- chains of whole lines

line* lmake(const char* s, int n) {
    line* lp = aalloc(n);
    if (lp && n > 0) std::memcpy(ltext(lp), s, static_cast<size_t>(n));
    return lp;
}

void line_chain::add(line* lp) {
    if (last) {
        lset_between(lp, last, nullptr);
    } else {
        first = lp;
        lset_links(lp, nullptr, nullptr);
    }
    last = lp;
    chars += llength(lp) + 1;
}

line_chain::~line_chain() {
    while (first) {
        line* next = lforw(first);
        lrelease(first);
        first = next;
    }
}

int linsert_chain(line_chain& chain) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (!chain.first) return TRUE;
    line* at = curwp->dot_line;
    if (curwp->dot_offset != 0) {
        show_message("bug: linsert_chain");
        return FALSE;
    }
    if (!links_room(2)) return FALSE;
    long added = 0;
    for (const line* lp = chain.first; lp; lp = lforw(lp))
        ++added;
    line* pv = lback(at);
    lset_back(chain.first, pv);
    lset_forw(pv, chain.first);
    lset_forw(chain.last, at);
    lset_back(at, chain.last);
    count_lines(curbp, added);
    renumber_from(at, added);
    // As for an insertion into a line: the current window's point stays after the lines,
    // every other position at the start of at goes before them. At the end of the buffer
    // every position stays there, as when typing there.
    if (at != curbp->header) {
        each_window([&](window* wp) {
            if (wp->top_line == at) wp->top_line = chain.first;
        });
        each_position(curbp, [&](position p) {
            if (p.lp == at && p.offset == 0 && !(p.point && p.wp == curwp)) p.lp = chain.first;
        });
    }
    lchange(WIN_HARD);
    // An insertion too long for a record can not be taken back: the older records would
    // then count lines that have moved, so they go.
    if (chain.chars <= INT_MAX)
        undo_insert_at(ISTR, static_cast<int>(chain.chars), nullptr, chain.first, 0);
    else
        undo_zot(curbp);
    chain.first = chain.last = nullptr;
    chain.chars = 0;
    return TRUE;
}

// ---- narrowing

void lnarrow(buffer* bp, line* first, line* end) {
    line* hp = bp->header;
    lines_relinked(bp);
    side_reserve(4);  // when there is no room, the table's spare entries serve
    if (first != lforw(hp)) {
        bp->narrow_top = lforw(hp);
        lset_forw(lback(first), nullptr);
        lset_forw(hp, first);
        lset_back(first, hp);
    }
    if (end != hp) {
        line* stay = lback(end);
        line* last = lback(hp);
        bp->narrow_bottom = end;
        lset_forw(stay, hp);
        lset_back(hp, stay);
        lset_forw(last, nullptr);
    }
    undo_zot(bp);
}

// The last line of a cut-off chain.
static line* chain_end(line* lp) {
    while (lforw(lp))
        lp = lforw(lp);
    return lp;
}

void lwiden(buffer* bp, window* wp) {
    line* hp = bp->header;
    lines_relinked(bp);
    side_reserve(4);  // when there is no room, the table's spare entries serve
    if (line* top = bp->narrow_top) {
        line* last = chain_end(top);
        lset_forw(last, lforw(hp));
        lset_back(lforw(hp), last);
        lset_forw(hp, top);
        lset_back(top, hp);
        bp->narrow_top = nullptr;
    }
    if (line* bottom = bp->narrow_bottom) {
        positions_of(wp, [&](position p) {
            if (p.lp != hp) return;
            p.lp = bottom;
            p.offset = 0;
        });
        line* last = chain_end(bottom);
        line* stay = lback(hp);
        lset_forw(last, hp);
        lset_forw(stay, bottom);
        lset_back(bottom, stay);
        lset_back(hp, last);
        bp->narrow_bottom = nullptr;
    }
    undo_zot(bp);
}

}  // namespace vexil

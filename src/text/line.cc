// Line records, the primitives that change text and the kill ring. Each primitive records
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
#include "text/position.hh"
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
        if (fwd != hp && (fwd = fwd->next) == known.lp) {
            known.number += delta;
            return;
        }
        if (back != hp && (back = back->prev) == known.lp) return;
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

long buffer_lines(buffer* bp) {
    if (bp->line_count < 0) {
        long n = 0;
        for (const line* lp = bp->header->next; lp != bp->header; lp = lp->next)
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
        back = back->prev;
        fwd = fwd->next;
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
    line* lp = hp->next;
    long at = 1;
    if (count - n < n - 1) {
        lp = hp->prev;
        at = count;
    }
    long far = at > n ? at - n : n - at;
    if (known.bp == bp && (known.number > n ? known.number - n : n - known.number) < far) {
        lp = const_cast<line*>(known.lp);
        at = known.number;
    }
    for (; at < n; ++at)
        lp = lp->next;
    for (; at > n; --at)
        lp = lp->prev;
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
    auto* lp = static_cast<line*>(room(sizeof(line) + static_cast<size_t>(n)));
    if (!lp) {
        show_failure("%%Out of memory");
        return nullptr;
    }
    lp->next = lp->prev = lp;
    lp->size = lp->used = n;
    return lp;
}

void lrelease(line* lp) {
    if (!arena_release(lp)) std::free(lp);
}

// Moves every position and top line on lp to the start of the next line, unlinks lp and
// frees it; line numbers and counts are the caller's.
static void unlink_line(line* lp) {
    line* nx = lp->next;
    each_window([&](window* wp) {
        if (wp->top_line == lp) wp->top_line = nx;
    });
    each_position([&](position p) {
        if (p.lp != lp) return;
        p.lp = nx;
        p.offset = 0;
    });
    lp->prev->next = lp->next;
    lp->next->prev = lp->prev;
    lrelease(lp);
}

void lfree(line* lp, buffer* owner) {
    if (!owner) {
        lines_relinked();
    } else {
        count_lines(owner, -1);
        if (known.bp == owner) {
            // the next line takes the number; any other known line may be after it
            if (known.lp == lp && lp->next != owner->header)
                known.lp = lp->next;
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
    nl->prev = old->prev;
    nl->next = old->next;
    old->prev->next = nl;
    old->next->prev = nl;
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
    if (too_long(n)) return nullptr;
    line* nl = lalloc(round16(n));
    if (!nl) return nullptr;
    nl->used = static_cast<int>(n);
    nl->next = hp;
    nl->prev = hp->prev;
    hp->prev->next = nl;
    hp->prev = nl;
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
    if (static_cast<long>(lp->used) + n > lp->size) {
        if (too_long(static_cast<long>(lp->used) + n)) return nullptr;
        nl = lalloc(round16(static_cast<long>(lp->used) + n));
        if (!nl) return nullptr;
        nl->used = lp->used + static_cast<int>(n);
        std::memcpy(ltext(nl), ltext(lp), static_cast<size_t>(o));
        std::memcpy(ltext(nl) + o + n, ltext(lp) + o, static_cast<size_t>(lp->used - o));
        replace_in_list(lp, nl);
        known_moved(lp, nl, 0);
    } else {
        std::memmove(ltext(lp) + o + n, ltext(lp) + o, static_cast<size_t>(lp->used - o));
        lp->used += static_cast<int>(n);
    }
    int k = static_cast<int>(n);
    each_window([&](window* wp) {
        if (wp->top_line == lp) wp->top_line = nl;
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
    int tail = lp->used - o;
    line* nl = lalloc(tail);
    if (!nl) return FALSE;
    lchange(WIN_HARD);
    std::memcpy(ltext(nl), ltext(lp) + o, static_cast<size_t>(tail));
    lp->used = o;
    nl->prev = lp;
    nl->next = lp->next;
    lp->next->prev = nl;
    lp->next = nl;
    count_lines(curbp, 1);
    renumber_from(nl->next, 1);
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

// Pasted text breaks its lines at "\r\n", '\r' and '\n' alike; killed text only at '\r',
// any other byte being the line's own.
bool line_break(char c, bool pasted) { return c == '\r' || (pasted && c == '\n'); }

// One past the line break at s[i]: in pasted text a carriage return and a newline make one.
long past_break(const char* s, long len, long i, bool pasted) {
    return pasted && s[i] == '\r' && i + 1 < len && s[i + 1] == '\n' ? i + 2 : i + 1;
}

// A line holding a then b, or none when memory runs out.
line* joined_line(const char* a, long alen, const char* b, long blen) {
    line* nl = lalloc(static_cast<int>(alen + blen));
    if (!nl) return nullptr;
    if (alen > 0) std::memcpy(ltext(nl), a, static_cast<size_t>(alen));
    if (blen > 0) std::memcpy(ltext(nl) + alen, b, static_cast<size_t>(blen));
    return nl;
}

// linsert_block, with the line breaks of pasted or of killed text.
int insert_block(const char* s, long len, bool pasted) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (len <= 0) return TRUE;
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    bool at_end = lp == curbp->header;
    if (static_cast<long>(lp->used) + len > INT_MAX / 2) {
        show_message("%%Text too long to insert");
        return FALSE;
    }
    auto breaks = [pasted](char c) { return line_break(c, pasted); };
    long first = 0;  // the text before the first line break
    while (first < len && !breaks(s[first]))
        ++first;
    long last = len;  // where the text after the last line break starts
    while (last > first && !breaks(s[last - 1]))
        --last;
    long chars = 0;  // characters inserted, a line break counting as one
    for (long i = 0; i < len; i = breaks(s[i]) ? past_break(s, len, i, pasted) : i + 1)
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
    long rest = at_end ? 0 : lp->used - o;
    long tail_len = len - last + rest;
    line* head = joined_line(text, at_end ? 0 : o, s, first);
    line* made = head;  // the new lines, chained through next
    line* prev = head;
    bool ok = head != nullptr;
    for (long i = past_break(s, len, first, pasted); ok && i < last;) {
        long j = i;
        while (!breaks(s[j]))
            ++j;
        line* nl = joined_line(s + i, j - i, nullptr, 0);
        ok = nl != nullptr;
        if (ok) prev->next = nl, nl->prev = prev, prev = nl;
        i = past_break(s, len, j, pasted);
    }
    // At the end of the buffer an empty last piece leaves the point at the end.
    line* tail = nullptr;
    if (ok && (!at_end || tail_len > 0)) {
        tail = joined_line(s + last, len - last, text + (at_end ? 0 : o), rest);
        ok = tail != nullptr;
        if (ok) prev->next = tail, tail->prev = prev, prev = tail;
    }
    if (!ok) {
        while (made) {
            line* nx = made == prev ? nullptr : made->next;
            lrelease(made);
            made = nx;
        }
        return FALSE;
    }

    line* before = lp->prev;
    line* after = at_end ? lp : lp->next;
    before->next = head;
    head->prev = before;
    prev->next = after;
    after->prev = prev;
    long added = 1;
    for (const line* p = head; p != prev; p = p->next)
        ++added;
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

int linsert_block(const char* s, long len) { return insert_block(s, len, true); }

int lnewline() {
    if (curbp->modes & MDVIEW) return rdonly();
    line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    // In a long line, whichever part is shorter is the one copied. A short line keeps its
    // record for the part after the point, whose room the typing that follows reuses.
    if (lp != curbp->header && lp->used > 1024 && o > lp->used - o)
        return split_keeping_front(lp, o);
    line* nl = lalloc(o);
    if (!nl) return FALSE;
    lchange(WIN_HARD);
    std::memcpy(ltext(nl), ltext(lp), static_cast<size_t>(o));
    if (lp != curbp->header) {
        std::memmove(ltext(lp), ltext(lp) + o, static_cast<size_t>(lp->used - o));
        lp->used -= o;
    }
    nl->next = lp;
    nl->prev = lp->prev;
    lp->prev->next = nl;
    lp->prev = nl;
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
    std::memmove(ltext(lp) + s, ltext(lp) + s + k, static_cast<size_t>(lp->used - s - k));
    lp->used -= k;
}

// Puts k characters of lp from offset s into the current kill buffer: in order going
// forward, from the last to the first (each in front) going backward.
static int kill_text(const line* lp, int s, int k, int direction) {
    for (int i = 0; i < k; ++i) {
        int at = direction == 0 ? s + i : s + k - 1 - i;
        if (kinsert(direction, lgetc(lp, at)) != TRUE) return FALSE;
    }
    return TRUE;
}

int ldelete(long n, int kflag) {
    if (curbp->modes & MDVIEW) return rdonly();
    while (n > 0) {
        line* lp = curwp->dot_line;
        int o = curwp->dot_offset;
        if (lp == curbp->header) return FALSE;
        long avail = lp->used - o;
        int k = static_cast<int>(n < avail ? n : avail);
        if (k == 0) {
            // The end of a non-empty last line stays; past it nothing is left to delete,
            // and repeating the step would only add line breaks to the kill buffer.
            bool stays = lp->next == curbp->header && lp->used > 0;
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
        if (o == 0 && lp == curbp->header->next) return FALSE;
        int k = static_cast<int>(-n < o ? -n : o);
        if (k == 0) {
            curwp->dot_line = lp->prev;  // to the end of the line before
            curwp->dot_offset = lp->prev->used;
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
    line* lp2 = lp1->next;
    if (lp1 == curbp->header) return TRUE;  // the end of the buffer joins nothing
    if (lp2 == curbp->header) {
        if (lp1->used == 0) {
            undo_insert_at(DELC, 1, "\r", lp1, 0);
            if (known.lp == lp1) known.bp = nullptr;  // every other line is before it
            count_lines(curbp, -1);
            unlink_line(lp1);
        }
        return TRUE;
    }
    int used1 = lp1->used;
    if (lp1->size - lp1->used >= lp2->used) {
        std::memcpy(ltext(lp1) + used1, ltext(lp2), static_cast<size_t>(lp2->used));
        lp1->used += lp2->used;
        each_window([&](window* wp) {
            if (wp->top_line == lp2) wp->top_line = lp1;
        });
        each_position(curbp, [&](position p) {
            if (p.lp != lp2) return;
            p.lp = lp1;
            p.offset += used1;
        });
        lp1->next = lp2->next;
        lp2->next->prev = lp1;
        count_lines(curbp, -1);
        if (known.lp == lp2)
            known_moved(lp2, lp1, -1);
        else
            renumber_from(lp1->next, -1);
        lrelease(lp2);
        undo_insert_at(DELC, 1, "\r", lp1, used1);
        return TRUE;
    }
    // A long line that keeps growing by joins (undoing a fill, joining a run of lines) gets
    // room to spare, so that each join does not copy it all again.
    long total = static_cast<long>(used1) + lp2->used;
    if (too_long(total)) return FALSE;
    long spare = total > 1024 ? total / 2 : 0;
    line* nl = lalloc(static_cast<int>(total + spare < MAXLINE ? total + spare : MAXLINE));
    if (!nl) return FALSE;
    nl->used = static_cast<int>(total);
    std::memcpy(ltext(nl), ltext(lp1), static_cast<size_t>(used1));
    std::memcpy(ltext(nl) + used1, ltext(lp2), static_cast<size_t>(lp2->used));
    nl->prev = lp1->prev;
    nl->next = lp2->next;
    lp1->prev->next = nl;
    lp2->next->prev = nl;
    count_lines(curbp, -1);
    if (known.lp == lp1)
        known_moved(lp1, nl, 0);
    else if (known.lp == lp2)
        known_moved(lp2, nl, -1);
    else
        renumber_from(nl->next, -1);
    each_window([&](window* wp) {
        if (wp->top_line == lp1 || wp->top_line == lp2) wp->top_line = nl;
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
        if (o < lp->used) {
            int next = lnext(lp, o);
            bytes += next - o;
            o = next;
        } else {
            ++bytes;
            lp = lp->next;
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
            if (lp->prev == curbp->header) break;
            ++bytes;
            lp = lp->prev;
            o = lp->used;
        }
    }
    return bytes + n;
}

long span_bytes(const line* a, int ao, const line* b, int bo) {
    long n = -ao;
    for (; a != b; a = a->next)
        n += a->used + 1;
    return n + bo;
}

int linstr(const char* s) {
    if (!s || !*s) return TRUE;
    // Insertions replace the point's line and add lines after the one before it, so the
    // line after that one is where the string starts.
    line* before = curwp->dot_line->prev;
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
    if (inserted > 0) undo_insert_at(ISTR, inserted + at_end, nullptr, before->next, o);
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
    if (o < lp->used) {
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
    int n = whole_chars(ltext(lp), lp->used, NSTRING - 1);
    std::memcpy(buf, ltext(lp), static_cast<size_t>(n));
    buf[n] = 0;
}

void llink(buffer* bp, line* at, line* lp) {
    lp->next = at;
    lp->prev = at->prev;
    at->prev->next = lp;
    at->prev = lp;
    count_lines(bp, 1);
    if (at != bp->header && known.bp == bp) known.bp = nullptr;  // it may be after lp
}

int addline_len(buffer* bp, const char* s, int len) {
    line* lp = lalloc(len);
    if (!lp) return FALSE;
    std::memcpy(ltext(lp), s, static_cast<size_t>(len));
    line* hp = bp->header;
    lp->next = hp;
    lp->prev = hp->prev;
    hp->prev->next = lp;
    hp->prev = lp;
    count_lines(bp, 1);  // a new last line: no other line's number changes
    if (bp->dot_line == hp) bp->dot_line = lp;
    return TRUE;
}

int addline(buffer* bp, const char* s) {
    return addline_len(bp, s, static_cast<int>(std::strlen(s)));
}

// ---- the kill ring

kill_chunk* kbufh[NKILLS];
kill_chunk* kbufp[NKILLS];
int kused[NKILLS];
int kskip[NKILLS];
int kill_index;
int last_size;
int yankflag;
static bool yank_left_start;  // the last yank left the point before its text

// Frees the chunks of kill buffer k and leaves it empty.
static void empty_kill(int k) {
    for (kill_chunk* cp = kbufh[k]; cp;) {
        kill_chunk* nx = cp->next;
        std::free(cp);
        cp = nx;
    }
    kbufh[k] = kbufp[k] = nullptr;
    kused[k] = KBLOCK;
    kskip[k] = 0;
}

void kill_init() {
    for (int k = 0; k < NKILLS; ++k) {
        kbufh[k] = kbufp[k] = nullptr;
        kused[k] = KBLOCK;
        kskip[k] = 0;
    }
    kill_index = 0;
    last_size = 0;
    yank_left_start = false;
}

void kill_free() {
    for (int k = 0; k < NKILLS; ++k)
        empty_kill(k);
}

void kdelete() { empty_kill(kill_index); }

void next_kill() {
    kill_index = (kill_index + 1) % NKILLS;
    kdelete();
}

// A fresh chunk, or none after saying that memory ran out.
static kill_chunk* new_chunk() {
    auto* cp = static_cast<kill_chunk*>(room(sizeof(kill_chunk)));
    if (!cp) {
        show_failure("%%Out of memory");
        return nullptr;
    }
    cp->next = nullptr;
    return cp;
}

int kinsert(int direction, int c) {
    int k = kill_index;
    if (direction == 0) {
        if (kused[k] >= KBLOCK) {
            kill_chunk* cp = new_chunk();
            if (!cp) return FALSE;
            if (!kbufh[k]) kbufh[k] = cp;
            if (kbufp[k]) kbufp[k]->next = cp;
            kbufp[k] = cp;
            kused[k] = 0;
        }
        kbufp[k]->text[kused[k]++] = static_cast<char>(c);
        return TRUE;
    }
    if (kskip[k] == 0) {
        kill_chunk* cp = new_chunk();
        if (!cp) return FALSE;
        if (!kbufh[k]) {
            kbufp[k] = cp;
            kused[k] = KBLOCK;
        } else {
            cp->next = kbufh[k];
        }
        kbufh[k] = cp;
        kskip[k] = KBLOCK;
    }
    kbufh[k]->text[--kskip[k]] = static_cast<char>(c);
    return TRUE;
}

// ---- kill ring commands

namespace {

// A yank gathers the kill's text and inserts it a block at a time. A block ends at the
// first line break after YANK_BLOCK bytes, so each insertion copies the rest of the point's
// line once, and a long line goes in whole instead of growing a little at a time.
constexpr long YANK_BLOCK = 64 * 1024;
// Kill chunks gathered between two looks for the abort key.
constexpr int YANK_LOOK = 256;

struct yank_block {
    char* text = nullptr;
    long used = 0, size = 0;
    yank_block() = default;
    yank_block(const yank_block&) = delete;
    yank_block& operator=(const yank_block&) = delete;
    ~yank_block() { std::free(text); }

    // Appends the n bytes at s; false after saying that memory ran out.
    bool add(const char* s, long n) {
        if (used + n > size) {
            long want = size ? size : 1024;
            while (want < used + n)
                want *= 2;
            void* p = reroom(text, static_cast<size_t>(want));
            if (!p) {
                show_failure("%%Out of memory");
                return false;
            }
            text = static_cast<char*>(p);
            size = want;
        }
        std::memcpy(text + used, s, static_cast<size_t>(n));
        used += n;
        return true;
    }
    // Inserts the first n bytes at the point and keeps the rest; the insertion's status.
    // Inserted counts what went in, which running out of memory can leave short of n.
    int put(long n, long& inserted) {
        long done = 0;
        int status = start_last_line(n, done);
        if (status == TRUE) status = insert_block(text + done, n - done, false);
        if (status == TRUE) done = n;
        inserted += done;
        std::memmove(text, text + done, static_cast<size_t>(used - done));
        used -= done;
        return status;
    }

   private:
    // At the end of the buffer the line breaks before the first other byte each add an
    // empty line, and that byte starts a new last line that the rest goes into, exactly as
    // typing the text would: a block ending in a line break leaves an empty last line.
    int start_last_line(long n, long& done) {
        if (curwp->dot_line != curbp->header) return TRUE;
        long f = 0;
        while (f < n && text[f] == '\r')
            ++f;
        int status = insert_block(text, f, false);
        if (status != TRUE) return status;
        done = f;
        if (f == n) return TRUE;
        status = linsert(1, static_cast<unsigned char>(text[f]));
        if (status == TRUE) done = f + 1;
        return status;
    }
};

// The bytes of the current kill buffer.
long kill_length() {
    int k = kill_index;
    long n = 0;
    for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next)
        n += (cp == kbufp[k] ? kused[k] : KBLOCK) - (cp == kbufh[k] ? kskip[k] : 0);
    return n;
}

// Inserts the current kill buffer n times at the point, stopping at the abort key; the
// status, and in inserted the characters put in (a line break counting as one).
int yank_copies(int n, long& inserted) {
    int k = kill_index;
    yank_block block;
    int chunks = 0;
    for (; n > 0; --n)
        for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next) {
            if (++chunks % YANK_LOOK == 0 && abort_asked && abort_asked()) return ctrlg(FALSE, 0);
            int from = cp == kbufh[k] ? kskip[k] : 0;
            int to = cp == kbufp[k] ? kused[k] : KBLOCK;
            if (!block.add(cp->text + from, to - from)) return FALSE;
            if (block.used < YANK_BLOCK) continue;
            const void* brk = memrchr(cp->text + from, '\r', static_cast<size_t>(to - from));
            if (!brk) continue;  // a long line is gathered whole
            long end = block.used - (to - from) + (static_cast<const char*>(brk) - cp->text - from);
            int status = block.put(end + 1, inserted);
            if (status != TRUE) return status;
        }
    return block.used > 0 ? block.put(block.used, inserted) : TRUE;
}

}  // namespace

int yank(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    if (!kbufh[kill_index]) {
        last_size = 0;
        return TRUE;
    }
    line* before = curwp->dot_line->prev;
    int o = curwp->dot_offset;
    long inserted = 0;
    int status = yank_copies(n, inserted);
    // The size is that of the last repetition, which a yank cut short has only begun.
    long each = kill_length();
    long part = each > 0 ? inserted % each : 0;
    last_size = static_cast<int>(part > 0 || inserted == 0 ? part : each);
    yank_left_start = yankflag == TRUE;
    if (yank_left_start) {
        curwp->dot_line = before->next;
        curwp->dot_offset = o;
        curwp->flags |= WIN_MOVE;
    }
    thisflag |= CMD_YANK;
    return status;
}

// The index one step from k: back (older) for step -1, forward for step 1.
static int ring_step(int k, int step) { return (k + step + NKILLS) % NKILLS; }

int cycle_ring(int f, int n) {
    if (!f) return TRUE;
    int step = n < 0 ? 1 : -1;
    long count = n < 0 ? -static_cast<long>(n) : n;
    // After its first step the cycle visits only the kill buffers that hold text, so a
    // huge count comes down to its remainder.
    int filled = 0;
    for (int k = 0; k < NKILLS; ++k)
        filled += kbufh[k] != nullptr;
    if (filled == 0) return TRUE;
    if (count > 0) count = 1 + (count - 1) % filled;
    for (; count > 0; --count) {
        int start = kill_index;
        int k = ring_step(start, step);
        while (k != start && !kbufh[k])
            k = ring_step(k, step);
        kill_index = k;
        if (k == start) break;  // no other kill buffer holds text
    }
    return TRUE;
}

int yank_pop(int f, int n) {
    bool after_yank = lastflag & CMD_YANK;
    if (!f && after_yank)
        cycle_ring(TRUE, 1);
    else
        cycle_ring(f, n);
    if (after_yank) {
        // The yanked text lies before the point, or after it when the yank left the point
        // at its start.
        int status = ldelete(yank_left_start ? last_size : -last_size, FALSE);
        if (status != TRUE) return status;
    }
    return yank(FALSE, 1);
}

int clear_ring(int, int) {
    for (int i = 0; i < NKILLS; ++i)
        next_kill();
    show_message("[Kill ring cleared]");
    return TRUE;
}

}  // namespace vexil

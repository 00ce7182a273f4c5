// The invariant checker. A buffer's ring is walked once: the positions that must lie on it
// are gathered first and sorted by line, so that each line of the walk finds its own by a
// bit test and, when that hits, a binary search; a buffer of many lines costs one pass.
// Nothing here allocates through the memory reserve, so an injected allocation failure
// fails the same allocation with or without the checks.
#include "text/check.hh"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "text/arena.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/record.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

namespace {

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string format(const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

// A position that must lie on a line of the buffer being checked.
struct spot {
    const line* lp;
    int offset;
    const window* wp;  // its window, or none for the buffer's own copy or a held position
    int mark;          // the mark's number, -1 for the point
    bool top;          // a window's top line (its offset is not used)
    bool held;         // a position a command holds
    bool found = false;
};

bool by_line(const spot& a, const spot& b) { return std::less<const line*>()(a.lp, b.lp); }

const char* screen_name(const screen* sp) { return sp->name ? sp->name : "(unnamed)"; }

// Window wp as "window 2 of screen main" (numbered from 1 in its screen).
std::string window_name(const window* wp) {
    for (const screen* sp = first_screen; sp; sp = sp->next) {
        int i = 1;
        for (const window* w = sp->first_window; w; w = w->next, ++i)
            if (w == wp) return format("window %d of screen %s", i, screen_name(sp));
    }
    return "a window on no screen";
}

std::string spot_name(const spot& s) {
    std::string owner = s.wp ? window_name(s.wp) : s.held ? "a held position" : "the saved copy";
    if (s.top) return owner + ": top line";
    if (s.held) return owner;
    return owner + (s.mark < 0 ? std::string(": point") : format(": mark %d", s.mark));
}

// The positions that must lie on one buffer's ring, sorted by line, with a bit per hash of
// their lines, so that most lines of the walk are passed at the cost of one bit test.
class spot_set {
   public:
    explicit spot_set(const buffer* bp);
    // Whether some position may be on lp.
    bool maybe_on(const line* lp) const {
        size_t h = hash(lp);
        return (filter_[h / 64] >> (h % 64)) & 1;
    }
    // The positions on lp.
    std::pair<spot*, spot*> on(const line* lp) {
        spot key{lp, 0, nullptr, -1, false, false};
        auto [from, to] = std::equal_range(spots_.begin(), spots_.end(), key, by_line);
        return {spots_.data() + (from - spots_.begin()), spots_.data() + (to - spots_.begin())};
    }
    const std::vector<spot>& all() const { return spots_; }

   private:
    static constexpr size_t BITS = 1024;
    static size_t hash(const line* lp) {
        return (reinterpret_cast<uintptr_t>(lp) * 0x9E3779B97F4A7C15ULL) >> 54;  // 10 bits
    }
    void add(const window* wp, line* dot, int offset, line* const* marks, const int* mark_offsets);
    std::vector<spot> spots_;
    uint64_t filter_[BITS / 64] = {};
};

void spot_set::add(const window* wp, line* dot, int offset, line* const* marks,
                   const int* mark_offsets) {
    spots_.push_back({dot, offset, wp, -1, false, false});
    for (int i = 0; i < NMARKS; ++i)
        if (marks[i]) spots_.push_back({marks[i], mark_offsets[i], wp, i, false, false});
}

spot_set::spot_set(const buffer* bp) {
    if (bp->nwindows == 0)
        add(nullptr, bp->dot_line, bp->dot_offset, bp->mark_line, bp->mark_offset);
    for (const screen* sp = first_screen; sp; sp = sp->next)
        for (const window* wp = sp->first_window; wp; wp = wp->next) {
            if (wp->buffer != bp) continue;
            add(wp, wp->dot_line, wp->dot_offset, wp->mark_line, wp->mark_offset);
            spots_.push_back({wp->top_line, 0, wp, -1, true, false});
        }
    for (const held_position* h = held_positions; h; h = h->next)
        if (h->bp == bp) spots_.push_back({h->lp, h->offset, nullptr, -1, false, true});
    std::stable_sort(spots_.begin(), spots_.end(), by_line);
    for (const spot& s : spots_) {
        size_t h = hash(s.lp);
        filter_[h / 64] |= uint64_t{1} << (h % 64);
    }
}

// Whether offset o of lp falls after the first byte of a valid UTF-8 sequence and before
// its end. A stray continuation byte is a character of its own, so only a lead byte that
// starts a valid sequence reaching past o makes o an inside.
bool inside_character(const line* lp, int o) {
    if (!utf8_mode || o <= 0 || o >= llength(lp) || (lgetc(lp, o) & 0xC0) != 0x80) return false;
    for (int start = o - 1; start >= 0 && start >= o - 3; --start) {
        if ((lgetc(lp, start) & 0xC0) == 0x80) continue;  // a continuation: look further back
        int32_t cp;
        int len = utf8_decode(ltext(lp) + start, llength(lp) - start, &cp);
        return cp != BAD_BYTE && start + len > o;
    }
    return false;
}

// Line number n of a buffer, 0 standing for its header.
std::string line_label(long n) { return n ? format("line %ld", n) : "the header"; }

long side_lines;  // the lines met so far that need a side entry

// What is wrong with lp's record, or none: a full line is allocated on its own; a compact
// line is carved from the arena, its header is as long as its tag says, its flags agree with
// its links, and it has a side entry exactly while a link is not its neighbour.
const char* kind_fault(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    if (!lcompact(lp)) {
        if (p[0] != LT_FULL) return "is a full line with a stray flag";
        if (arena_holds(lp)) return "is a full line inside the line arena";
        return nullptr;
    }
    if (!arena_holds(lp)) return "is a compact line outside the line arena";
    if (p[0] & LT_LONE) return "is tagged as linked to itself";
    if (p[0] >> 4 != LT_SHORT_HEAD) {
        const unsigned char* size = lrec::skip(p + 1);
        const unsigned char* used = lrec::skip(size);
        if (lrec::skip(used) != p + (p[0] >> 4) || used - size != lrec::skip(used) - used)
            return "has a header of another length than its tag says";
    }
    bool needs = !(p[0] & LT_NEXT) || !(p[0] & LT_PREV);
    if (side_has(lp) != needs)
        return needs ? "has no side entry for its links" : "has a side entry it needs not";
    if (!(p[0] & LT_NEXT) && lforw(lp) == lrec_after(lp))
        return "is not flagged as linked to the record after it";
    if (!(p[0] & LT_PREV) && lback(lp) && lback(lp) == lrec_before(lp))
        return "is not flagged as linked to the record before it";
    side_lines += needs;
    return nullptr;
}

// The positions on lp, line number n of bp (0 for the header), are within its text.
std::string check_spots_on(const line* lp, long n, spot_set& spots) {
    auto [from, to] = spots.on(lp);
    for (spot* it = from; it != to; ++it) {
        it->found = true;
        if (it->top) continue;
        if (it->offset < 0 || it->offset > llength(lp))
            return format("%s: offset %d outside %s of %d bytes", spot_name(*it).c_str(),
                          it->offset, line_label(n).c_str(), llength(lp));
        if (inside_character(lp, it->offset))
            return format("%s: offset %d of %s is inside a character", spot_name(*it).c_str(),
                          it->offset, line_label(n).c_str());
    }
    return {};
}

// The ring from the header round to it again, with the positions on it and the line number
// anchor; the line count found goes to *lines.
std::string check_ring(const buffer* bp, spot_set& spots, long* lines) {
    const line* hp = bp->header;
    if (llength(hp) != 0) return format("its header holds %d bytes", llength(hp));
    line_anchor anchor = known_line();
    const line* anchor_lp = anchor.bp == bp ? anchor.lp : nullptr;
    if (anchor_lp == hp) return "the line whose number is kept is its header";
    bool anchored = !anchor_lp;
    long n = 0;
    const line* lp = hp;
    // Each line's record is looked at before its links are followed.
    if (const char* f = kind_fault(hp)) return std::string("its header ") + f;
    // Every step checks the link back, so a walk that does not close at the header meets a
    // line whose back link names another and stops there: the walk ends.
    for (;;) {
        if (llength(lp) < 0 || llength(lp) > lsize(lp))
            return format("%s uses %d bytes of its %d", line_label(n).c_str(), llength(lp),
                          lsize(lp));
        if (spots.maybe_on(lp))
            if (std::string f = check_spots_on(lp, n, spots); !f.empty()) return f;
        if (lp == anchor_lp) {
            if (anchor.number != n)
                return format("line %ld is kept as number %ld", n, anchor.number);
            anchored = true;
        }
        const line* nx = lforw(lp);
        if (!nx) return format("%s has no next line", line_label(n).c_str());
        if (const char* f = nx != hp ? kind_fault(nx) : nullptr) return line_label(n + 1) + " " + f;
        if (lback(nx) != lp)
            return format("the line after %s does not link back to it", line_label(n).c_str());
        if (nx == hp) break;
        lp = nx;
        ++n;
    }
    *lines = n;
    if (!anchored) return "the line whose number is kept is not one of its lines";
    for (const spot& s : spots.all())
        if (!s.found) return spot_name(s) + ": not on a line of the buffer";
    return {};
}

// A chain of lines cut off by narrowing: it ends with an empty forward link, never meets the
// ring and is linked back (its first line's back link is not used).
std::string check_chain(const buffer* bp, const line* first, const char* which) {
    // A loop back to the first line keeps every back link; the line kept at each power of
    // two steps is met again once the kept line is in the loop and the loop is shorter.
    const line* kept = nullptr;
    long keep_at = 1;
    long n = 0;
    for (const line* lp = first; lp; lp = lforw(lp), ++n) {
        if (lp == bp->header) return format("the lines cut off %s run into its ring", which);
        if (const char* f = lp == first ? kind_fault(lp) : nullptr)
            return format("line 1 cut off %s %s", which, f);
        if (const char* f = lforw(lp) ? kind_fault(lforw(lp)) : nullptr)
            return format("line %ld cut off %s %s", n + 2, which, f);
        if (llength(lp) < 0 || llength(lp) > lsize(lp))
            return format("line %ld cut off %s uses %d bytes of its %d", n + 1, which, llength(lp),
                          lsize(lp));
        if (lforw(lp) && lback(lforw(lp)) != lp)
            return format("the line after line %ld cut off %s does not link back to it", n + 1,
                          which);
        if (n + 1 == keep_at) {
            kept = lp;
            keep_at *= 2;
        }
        if (lforw(lp) == kept) return format("the lines cut off %s loop", which);
    }
    return {};
}

std::string check_narrowing(const buffer* bp) {
    if ((bp->narrow_top || bp->narrow_bottom) && !(bp->flags & BUF_NARROWED))
        return "it holds lines cut off by narrowing but is not narrowed";
    if (bp->narrow_top)
        if (std::string f = check_chain(bp, bp->narrow_top, "above"); !f.empty()) return f;
    if (bp->narrow_bottom)
        if (std::string f = check_chain(bp, bp->narrow_bottom, "below"); !f.empty()) return f;
    return {};
}

// Record number of a list whose records are named kind ("undo", "redo").
std::string check_record(const undo_entry& e, const char* kind, int number) {
    if (e.kind < CMND || e.kind > CPOS)
        return format("%s record %d is of no kind (%d)", kind, number, e.kind);
    if (e.line < 1 || e.offset < 0 || e.count < 0)
        return format("%s record %d is at line %d offset %d with count %d", kind, number, e.line,
                      e.offset, e.count);
    if (e.line_end != 0 && (e.line_end != 1 || e.kind != INSC || e.count < 1))
        return format("%s record %d counts a line end (%d) it cannot have", kind, number,
                      e.line_end);
    if (e.kind == DSTR && !e.terminated)
        return format("%s record %d keeps deleted text without its terminator", kind, number);
    return {};
}

// Records of a log looked at after each command. A command makes or changes only the newest
// records (the memory reserve takes the oldest), so a long log, which typing makes after a
// few thousand keys, has only its newest ones checked, and its count is not: walking all of
// it after every key would cost more than the commands themselves.
constexpr int UNDO_CHECKED = 256;

// A list of records (the undo log, or the redo list) has count sound records; a longer chain
// stops the walk one past the count.
std::string check_records(const buffer* bp, const char* kind, const char* list, int count,
                          const undo_rec* (*next)(const buffer*, const undo_rec*)) {
    if (count < 0) return format("its %s counts %d records", list, count);
    int n = 0;
    for (const undo_rec* rp = next(bp, nullptr); rp; rp = next(bp, rp)) {
        if (++n > count)
            return format("its %s holds more than the %d records it counts", list, count);
        if (std::string f = check_record(undo_entry_of(rp), kind, n); !f.empty()) return f;
        if (n == UNDO_CHECKED) return {};
    }
    if (n != count) return format("its %s holds %d records and counts %d", list, n, count);
    return {};
}

// The undo log and the redo list are sound.
std::string check_undo(const buffer* bp) {
    if (bp->last_access < 0 || bp->last_access > access_time)
        return "its last access is not one the access counter stamped";
    if (std::string f = check_records(bp, "undo", "undo log", bp->undo_count, undo_next);
        !f.empty())
        return f;
    if (const char* f = undo_blocks_fault(bp)) return f;
    return check_records(bp, "redo", "redo list", bp->redo_count, redo_next);
}

std::string check_windows_of(const buffer* bp) {
    int shown = 0;
    each_window([&](const window* wp) { shown += wp->buffer == bp; });
    if (shown != bp->nwindows)
        return format("it counts %d windows and is shown in %d", bp->nwindows, shown);
    return {};
}

std::string check_one(const buffer* bp) {
    if (!bp->header) return "it has no header line";
    if (std::string f = check_windows_of(bp); !f.empty()) return f;
    spot_set spots(bp);
    long lines = 0;
    if (std::string f = check_ring(bp, spots, &lines); !f.empty()) return f;
    if (bp->line_count >= 0 && bp->line_count != lines)
        return format("it keeps a count of %ld lines and has %ld", bp->line_count, lines);
    if (std::string f = check_narrowing(bp); !f.empty()) return f;
    return check_undo(bp);
}

bool listed(const buffer* bp) {
    for (const buffer* b = bheadp; b; b = b->next)
        if (b == bp) return true;
    return false;
}

// The windows of sp fill its rows one after another, each with a mode line below it.
std::string check_tiling(const screen* sp, int rows) {
    int row = 0;
    int i = 1;
    for (const window* wp = sp->first_window; wp; wp = wp->next, ++i) {
        if (!listed(wp->buffer))
            return format("window %d of screen %s shows a buffer not in the list", i,
                          screen_name(sp));
        if (wp->top_row != row || wp->nrows < 1)
            return format("window %d of screen %s starts at row %d with %d rows, after row %d", i,
                          screen_name(sp), wp->top_row, wp->nrows, row);
        row += wp->nrows + 1;
    }
    if (row != rows)
        return format("the windows of screen %s fill %d rows of its %d", screen_name(sp), row,
                      rows);
    return {};
}

std::string check_screens() {
    if (!first_screen || !first_screen->first_window) return "there is no current screen";
    if (first_screen->first_window != wheadp) return "wheadp is not the current screen's";
    for (const screen* sp = first_screen; sp; sp = sp->next) {
        bool current = sp == first_screen;
        if (std::string f = check_tiling(sp, current ? term.nrows : sp->nrows); !f.empty())
            return f;
        // The current screen's cur_window is brought up to date only when it is left.
        const window* cur = current ? curwp : sp->cur_window;
        bool found = false;
        for (const window* wp = sp->first_window; wp; wp = wp->next)
            found = found || wp == cur;
        if (!found) return format("the current window of screen %s is not on it", screen_name(sp));
    }
    if (curbp != curwp->buffer) return "curbp is not the current window's buffer";
    return {};
}

}  // namespace

std::string check_buffer(const buffer* bp) {
    std::string f = check_one(bp);
    return f.empty() ? f : format("buffer %s: %s", bp->buf_name, f.c_str());
}

std::string check_invariants() {
    side_lines = 0;
    for (const buffer* bp = bheadp; bp; bp = bp->next)
        if (std::string f = check_buffer(bp); !f.empty()) return f;
    if (side_lines != side_entries())
        return format("the side table holds %ld entries for %ld lines", side_entries(), side_lines);
    line_anchor anchor = known_line();
    if (anchor.bp && !listed(anchor.bp)) return "the line whose number is kept is of no buffer";
    for (const held_position* h = held_positions; h; h = h->next)
        if (!listed(h->bp)) return "a held position is in a buffer not in the list";
    return check_screens();
}

static void report_and_abort(const char* after, const char* fault) {
    std::fprintf(stderr, "vexil: after %s: %s\n", after, fault);
    std::abort();
}

void (*invariant_broken)(const char* after, const char* fault) = report_and_abort;

void check_after_command(const char* after) {
    std::string f = check_invariants();
    if (!f.empty()) invariant_broken(after, f.c_str());
}

}  // namespace vexil

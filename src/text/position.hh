// Positions: every window's point and sixteen marks, the copies a buffer keeps of them
// while no window shows it, and the positions a command holds across its own edits.
// Whatever moves positions (the line primitives, narrowing, reading and inserting files,
// switching buffers) visits them through this one walk, and a buffer's copies are saved and
// loaded by one pair of functions.
#pragma once

#include <type_traits>

#include "editor.hh"

namespace vexil {

// One point or mark: its line and offset, the window it belongs to (none for a buffer's
// copy), and whether it is the point rather than a mark.
struct position {
    line*& lp;
    int& offset;
    window* wp;
    bool point;
};

// A position a command holds across its own edits, such as where a replace started. While
// it lives the walk visits it as a mark of its buffer, so the line primitives move it as
// they move the marks and it never points at a line they freed.
class held_position {
   public:
    held_position(buffer* bp, line* lp, int offset);
    ~held_position();
    held_position(const held_position&) = delete;
    held_position& operator=(const held_position&) = delete;

    line* lp;
    int offset;
    buffer* const bp;
    held_position* const next;  // the one held before this, or none
};

extern held_position* held_positions;  // the newest held position, or none

// ---- the walk
// Calls fn(position) for the point and then the NMARKS marks of r, a window or a buffer.
template <class R, class F>
void positions_of(R* r, F&& fn) {
    window* wp = nullptr;
    if constexpr (std::is_same_v<R, window>) wp = r;
    fn(position{r->dot_line, r->dot_offset, wp, true});
    for (int i = 0; i < NMARKS; ++i)
        fn(position{r->mark_line[i], r->mark_offset[i], wp, false});
}

// Calls fn for every point and mark in bp: those of the windows that show it, on every
// screen, or the buffer's own copies while no window shows it; then bp's held positions,
// as marks.
template <class F>
void each_position(buffer* bp, F&& fn) {
    if (bp->nwindows == 0)
        positions_of(bp, fn);
    else
        each_window([&](window* wp) {
            if (wp->buffer == bp) positions_of(wp, fn);
        });
    for (held_position* h = held_positions; h; h = h->next)
        if (h->bp == bp) fn(position{h->lp, h->offset, nullptr, false});
}

// Calls fn for every point and mark of every buffer, and every held position.
template <class F>
void each_position(F&& fn) {
    each_window([&](window* wp) { positions_of(wp, fn); });
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (bp->nwindows == 0) positions_of(bp, fn);
    for (held_position* h = held_positions; h; h = h->next)
        fn(position{h->lp, h->offset, nullptr, false});
}

// ---- a buffer's copies and a window's own
// bp keeps wp's point, marks and first column for its next viewer.
void save_positions(buffer* bp, const window* wp);
// wp takes the point, marks and first column that bp kept.
void load_positions(window* wp, const buffer* bp);
// to takes the point, marks and first column of from, another window on the same buffer.
void copy_positions(window* to, const window* from);
// The window stops showing its buffer: the buffer loses a viewer, and when that was the
// last one it keeps the window's point, marks and first column for the next viewer.
void wdetach(window* wp);
// The point of r (a window or a buffer) goes to offset 0 of lp and every mark is unset.
template <class R>
void reset_positions(R* r, line* lp) {
    positions_of(r, [&](position p) {
        p.lp = p.point ? lp : nullptr;
        p.offset = 0;
    });
}

}  // namespace vexil

// Copies of the point, the marks and the first column between windows and buffers, and a
// window leaving its buffer.
#include "text/position.hh"

namespace vexil {

namespace {

template <class To, class From>
void copy_view(To* to, const From* from) {
    to->dot_line = from->dot_line;
    to->dot_offset = from->dot_offset;
    for (int i = 0; i < NMARKS; ++i) {
        to->mark_line[i] = from->mark_line[i];
        to->mark_offset[i] = from->mark_offset[i];
    }
    to->first_col = from->first_col;
}

}  // namespace

held_position* held_positions = nullptr;

held_position::held_position(buffer* b, line* l, int o)
    : lp(l), offset(o), bp(b), next(held_positions) {
    held_positions = this;
}

// Guards end in the reverse order of their making, as scopes do.
held_position::~held_position() { held_positions = next; }

void save_positions(buffer* bp, const window* wp) { copy_view(bp, wp); }

void load_positions(window* wp, const buffer* bp) { copy_view(wp, bp); }

void copy_positions(window* to, const window* from) { copy_view(to, from); }

void wdetach(window* wp) {
    buffer* bp = wp->buffer;
    if (!bp || --bp->nwindows != 0) return;
    save_positions(bp, wp);
}

}  // namespace vexil

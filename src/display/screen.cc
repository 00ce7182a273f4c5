// Screen records: making and freeing them. Switching and the screen commands are built on
// these with the rest of the screen subsystem.
#include "display/screen.hh"

#include <cstdlib>
#include <cstring>

#include "display/window.hh"
#include "host/unix.hh"
#include "text/helpers.hh"
#include "text/undo.hh"

namespace vexil {

screen* init_screen(const char* name, buffer* bp) {
    auto* sp = static_cast<screen*>(room(sizeof(screen)));
    if (!sp) return nullptr;
    auto* wp = static_cast<window*>(room(sizeof(window)));
    sp->name = copystr(name);
    if (!wp || !sp->name) {
        std::free(sp->name);
        std::free(wp);
        std::free(sp);
        return nullptr;
    }
    *wp = window{};
    wp->buffer = bp;
    ++bp->nwindows;
    wp->dot_line = bp->dot_line;
    wp->dot_offset = bp->dot_offset;
    wp->top_line = bp->header;
    wp->top_row = 0;
    wp->nrows = term.nrows - 1;
    wp->fcolor = gfcolor;
    wp->bcolor = gbcolor;
    wp->flags = WIN_HARD | WIN_MODE;

    sp->next = nullptr;
    sp->first_window = sp->cur_window = wp;
    sp->row_org = term.row_org;
    sp->col_org = term.col_org;
    sp->nrows = term.nrows;
    sp->ncols = term.ncols;
    screen** tail = &first_screen;
    while (*tail)
        tail = &(*tail)->next;
    *tail = sp;
    return sp;
}

void free_screen(screen* sp) {
    for (window* wp = sp->first_window; wp;) {
        window* nx = wp->next;
        wfree(wp);
        wp = nx;
    }
    std::free(sp->name);
    std::free(sp);
}

}  // namespace vexil

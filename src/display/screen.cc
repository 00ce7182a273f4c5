// Screens: making, finding, switching, listing, renaming and deleting them. The windows of
// the current screen are worked on by the window module; a screen only keeps them, with its
// geometry, while another screen is shown.
#include "display/screen.hh"

#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "display/window.hh"
#include "host/unix.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

int (*screen_reply)(const char* prompt, char* buf, int size) = nullptr;

// ---- screen records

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
    wp->numbered = numflag;
    wp->wrapped = wrapflag;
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

screen* lookup_screen(const char* name) {
    for (screen* sp = first_screen; sp; sp = sp->next)
        if (std::strcmp(sp->name, name) == 0) return sp;
    return nullptr;
}

void unlist_screen(screen* sp) {
    for (screen** link = &first_screen; *link; link = &(*link)->next)
        if (*link == sp) {
            *link = sp->next;
            sp->next = nullptr;
            return;
        }
}

// Frees every window of the list from wp on (the caller unlinks them).
static void free_windows(window* wp) {
    while (wp) {
        window* nx = wp->next;
        wfree(wp);
        wp = nx;
    }
}

void free_screen(screen* sp) {
    free_windows(sp->first_window);
    std::free(sp->name);
    std::free(sp);
}

// ---- switching and drawing

int select_screen(screen* sp, int announce) {
    if (!sp) return FALSE;
    screen* cur = first_screen;
    if (sp == cur) return TRUE;

    // The window left behind shows as not current if the screens share terminal rows.
    if (vscreen && curwp) {
        window* left = curwp;
        curwp = nullptr;
        modeline(left);
        curwp = left;
        updupd(TRUE);
    }
    cur->row_org = term.row_org;
    cur->col_org = term.col_org;
    cur->nrows = term.nrows;
    cur->ncols = term.ncols;
    cur->cur_window = curwp;
    cur->first_window = wheadp;

    unlist_screen(sp);
    sp->next = first_screen;
    first_screen = sp;
    curwp = sp->cur_window;
    curbp = curwp->buffer;
    wheadp = sp->first_window;
    update_size();
    upwind();
    if (announce) mlwrite("[Switched to screen %s]", sp->name);
    return TRUE;
}

void refresh_screen(screen* sp) {
    if ((gflags & GFL_NOREDRAW) || !sp) return;
    if (sp == first_screen) {
        term.clear_desktop();
        // The terminal no longer shows what the physical image holds: every screen drawn
        // from here must be written whole, not as differences from rows now blank.
        sgarbf = TRUE;
    }
    // The rest of the list is drawn first, so the screen current now is drawn last and is
    // current again at the end, with the list in its old order.
    if (sp->next) refresh_screen(sp->next);
    select_screen(sp, FALSE);
    update(TRUE);
}

void resize_screens() {
    for (screen* sp = first_screen; sp; sp = sp->next) {
        sp->nrows = term.nrows;
        sp->ncols = term.ncols;
        if (sp == first_screen) continue;
        window* keep = sp->cur_window;
        if (sp->first_window != keep) {
            window* before = sp->first_window;
            while (before->next != keep)
                before = before->next;
            before->next = nullptr;
            free_windows(sp->first_window);
        }
        free_windows(keep->next);
        keep->next = nullptr;
        sp->first_window = keep;
        keep->top_row = 0;
        keep->nrows = term.nrows - 1;
        keep->flags |= WIN_HARD | WIN_MODE;
    }
}

// ---- the screen list

namespace {

// A line of the screen list: a screen's name in a column of 15, then buffer names. Widths
// are display columns, and a name is cut only between characters.
struct screen_line {
    static constexpr int NAME_COLUMN = 15;
    static constexpr int WIDTH = 78;
    char text[NBUFN + NAME_COLUMN + 1 + NBUFN + 1];  // a name and padding, then a buffer
    int len = 0;                                     // bytes
    int cols = 0;                                    // columns they take

    void start(const char* name) {
        len = cols = 0;
        int n = static_cast<int>(std::strlen(name));
        while (len < n) {
            glyph g = glyph_at(name, n, len);
            if (cols + g.width > NAME_COLUMN || len + g.len >= NBUFN) break;
            std::memcpy(text + len, name + len, static_cast<size_t>(g.len));
            len += g.len;
            cols += g.width;
        }
        while (cols < NAME_COLUMN) {
            text[len++] = ' ';
            ++cols;
        }
        text[len] = 0;
    }
    // TRUE when a space and s still go on the line: within its 78 columns, and within its
    // bytes (marks that take no column make a name longer without making it wider).
    bool fits(const char* s) const {
        return cols + text_width(s) + 1 <= WIDTH && len + 1 + std::strlen(s) < sizeof text;
    }
    void add(const char* s) {
        int n = static_cast<int>(std::strlen(s));
        std::memcpy(text + len, s, static_cast<size_t>(n) + 1);
        len += n;
        cols += text_width(s);
    }
};

}  // namespace

int screenlist() {
    int s = start_list(slistp, "Screen         Buffers", "------         -------");
    if (s != TRUE) return s;
    screen_line ln;
    for (screen* sp = first_screen; sp; sp = sp->next) {
        ln.start(sp->name);
        for (window* wp = sp->first_window; wp; wp = wp->next) {
            const char* b = wp->buffer->buf_name;
            if (!ln.fits(b)) {
                if (addline(slistp, ln.text) != TRUE) return FALSE;
                ln.start("");
            }
            if (ln.cols > screen_line::NAME_COLUMN) ln.add(" ");
            ln.add(b);
        }
        if (addline(slistp, ln.text) != TRUE) return FALSE;
    }
    return TRUE;
}

// ---- commands

int find_screen(int, int) {
    char name[NSTRING];
    int s = screen_reply("Find Screen: ", name, NSTRING);
    if (s != TRUE) return s;
    screen* sp = lookup_screen(name);
    if (!sp) {
        curbp->dot_line = curwp->dot_line;
        curbp->dot_offset = curwp->dot_offset;
        sp = init_screen(name, curbp);
        if (!sp) {
            mlabort("%%Out of memory");
            return FALSE;
        }
    }
    return select_screen(sp, TRUE);
}

int cycle_screens(int, int) {
    screen* last = first_screen;
    while (last->next)
        last = last->next;
    return select_screen(last, TRUE);
}

int delete_screen(int, int) {
    char name[NSTRING];
    int s = screen_reply("Delete Screen: ", name, NSTRING);
    if (s != TRUE) return s;
    screen* sp = lookup_screen(name);
    if (!sp) {
        mlwrite("[No such screen]");
        return FALSE;
    }
    if (sp == first_screen) {
        mlwrite("%%Can't delete current screen");
        return FALSE;
    }
    unlist_screen(sp);
    free_screen(sp);
    refresh_screen(first_screen);
    return TRUE;
}

int list_screens(int, int) {
    int s = screenlist();
    if (s != TRUE) return s;
    return wpopup(slistp);
}

int rename_screen(int, int) {
    char name[NSTRING];
    int s = screen_reply("Change screen name to: ", name, NSTRING);
    if (s != TRUE) return s;
    if (lookup_screen(name)) {
        mlwrite("[Screen name already in use]");
        return FALSE;
    }
    char* copy = copystr(name);
    if (!copy) {
        mlabort("%%Out of memory");
        return FALSE;
    }
    std::free(first_screen->name);
    first_screen->name = copy;
    return TRUE;
}

}  // namespace vexil

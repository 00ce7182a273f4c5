// The buffer list: finding, making, clearing, switching and deleting buffers, and the buffer
// list "[Buffers]". The commands that prompt for a buffer or show a list are the edit floor's;
// the "Discard changes" question and the messages go through the text floor's hooks.
#include "text/buffer.hh"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/undo.hh"

namespace vexil {

buffer* bfind(const char* name, int create, int flags) {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (std::strcmp(bp->buf_name, name) == 0) return bp;
    if (!create) return nullptr;

    auto* bp = static_cast<buffer*>(room(sizeof(buffer)));
    if (!bp) {
        show_failure("%%Out of memory");  // as for its header line: no caller is left silent
        return nullptr;
    }
    line* hp = lalloc(0);
    if (!hp) {
        std::free(bp);
        return nullptr;
    }
    *bp = buffer{};
    lset_forw(hp, hp);
    lset_back(hp, hp);
    bp->header = hp;
    bp->dot_line = hp;
    bp->active = 1;
    bp->flags = flags;
    bp->modes = gmode;
    bytecopy(bp->buf_name, name, NBUFN - 1);
    bp->nargs = -1;
    bp->last_access = access_time;

    buffer** link = &bheadp;
    while (*link && std::strcmp((*link)->buf_name, bp->buf_name) <= 0)
        link = &(*link)->next;
    bp->next = *link;
    *link = bp;
    return bp;
}

void free_params(buffer* bp) {
    for (param_name* pn = bp->arg_names; pn;) {
        param_name* nx = pn->next;
        std::free(pn->name);
        std::free(pn);
        pn = nx;
    }
    bp->arg_names = nullptr;
}

void bfree(buffer* bp) {
    lines_relinked(bp);
    each_window([&](window* wp) {
        if (wp->skip_line && (wp->buffer == bp || wp->skip_line != wp->top_line))
            wp->skip_line = nullptr;
    });
    line* hp = bp->header;
    for (line* lp = lforw(hp); lp != hp;) {
        line* nx = lforw(lp);
        lrelease(lp);
        lp = nx;
    }
    lrelease(hp);
    // Lines hidden by narrowing are chains ended by an empty forward link.
    for (line* lp : {bp->narrow_top, bp->narrow_bottom})
        while (lp) {
            line* nx = lforw(lp);
            lrelease(lp);
            lp = nx;
        }
    undo_zot(bp);
    free_params(bp);
    for (buffer** link = &bheadp; *link; link = &(*link)->next)
        if (*link == bp) {
            *link = bp->next;
            break;
        }
    std::free(bp);
}

int bclear(buffer* bp) {
    if ((bp->flags & BUF_CHANGED) && !(bp->flags & BUF_INVISIBLE)) {
        int s = ask_yes_no("Discard changes");
        if (s != TRUE) return s;
    }
    bp->flags &= ~BUF_CHANGED;
    line* hp = bp->header;
    while (lforw(hp) != hp)
        lfree(lforw(hp), bp);
    bp->line_count = 0;
    reset_positions(bp, hp);
    bp->first_col = 0;
    undo_zot(bp);
    undo_saved(bp);  // empty and unchanged: the text of a file read in counts from here
    return TRUE;
}

// A hook that runs a deleted procedure would run freed memory: such hooks are unset.
static void unhook_buf(buffer* bp) {
    for (keybinding* hp :
         {&cmdhook, &readhook, &writehook, &bufhook, &exbhook, &wraphook, &exithook})
        if (hp->type == BIND_BUF && hp->buf == bp) *hp = keybinding{};
}

// The lists the editor itself fills and shows stay for the whole session.
static bool system_buffer(const buffer* bp) { return bp == blistp || bp == slistp || bp == ulistp; }

int zotbuf(buffer* bp) {
    if (bp->nwindows != 0) {
        show_message("Buffer is being displayed");
        return FALSE;
    }
    if (bp->nexec != 0) {
        show_message("%%Can not kill an executing buffer");
        return FALSE;
    }
    if (system_buffer(bp)) {
        show_message("%%Can not delete a system buffer");
        return FALSE;
    }
    free_params(bp);
    bp->nargs = -1;
    drop_bindings(bp);
    unhook_buf(bp);
    undo_zot(bp);
    int s = bclear(bp);
    if (s != TRUE) return s;
    bfree(bp);
    return TRUE;
}

// The first window other than self showing bp, screens and windows in list order.
static window* other_viewer(const buffer* bp, const window* self) {
    window* found = nullptr;
    each_window([&](window* wp) {
        if (!found && wp != self && wp->buffer == bp) found = wp;
    });
    return found;
}

int swbuffer(buffer* bp) {
    run_binding(&exbhook, FALSE, 1);
    wdetach(curwp);
    curbp = bp;
    bp->last_access = ++access_time;
    curwp->top_line = bp->header;
    curwp->buffer = bp;
    curwp->flags |= WIN_FORCE | WIN_HARD | WIN_MODE;
    if (++bp->nwindows == 1) {
        load_positions(curwp, bp);
    } else if (window* wp = other_viewer(bp, curwp)) {
        copy_positions(curwp, wp);
    }
    // A file named but not yet read is read when first shown, once the window shows the
    // buffer: the read hook then edits the buffer it reads, at that buffer's point.
    if (!bp->active) {
        read_buffer_file(bp->file_name, (bp->modes & MDVIEW) ? FALSE : TRUE);
        bp->active = 1;
    }
    run_binding(&bufhook, FALSE, 1);
    return TRUE;
}

buffer* getdefb() {
    for (buffer* bp = curbp->next;; bp = bp->next) {
        if (!bp) bp = bheadp;
        if (bp == curbp) return nullptr;
        if (!(bp->flags & BUF_INVISIBLE)) return bp;
    }
}

int anycb() {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if ((bp->flags & BUF_CHANGED) && !(bp->flags & BUF_INVISIBLE)) return TRUE;
    return FALSE;
}

// ---- the buffer list

char* flong_asc(char* buf, int width, long value) {
    char digits[24];
    int n = 0;
    if (value < 0) value = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    int pad = width > n ? width - n : 0;
    for (int i = 0; i < pad; ++i)
        buf[i] = ' ';
    for (int i = 0; i < n; ++i)
        buf[pad + i] = digits[n - 1 - i];
    buf[pad + n] = 0;
    return buf;
}

namespace {

// One line of the list being built; every field is bounded, so it never overflows.
struct list_line {
    char text[24 + NBUFN + 1 + NFILEN + 50];
    int len = 0;

    void put(char c) {
        if (len < static_cast<int>(sizeof text) - 1) text[len++] = c;
        text[len] = 0;
    }
    void puts(const char* s) {
        while (*s)
            put(*s++);
    }
    void pad_to(int col) {
        while (len < col)
            put(' ');
    }
    void number(int width, long value) {
        char num[24];
        puts(flong_asc(num, width, value));
    }
    void modes(int bits) {
        for (int i = 0; i < NUMMODES; ++i)
            put((bits & (1 << i)) ? modecode[i] : '.');
    }
};

// Bytes of the buffer's visible text, a newline counting one per line.
long buffer_size(const buffer* bp) {
    long size = 0;
    for (const line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp))
        size += llength(lp) + 1;
    return size;
}

}  // namespace

int start_list(buffer* bp, const char* heading, const char* rule) {
    bp->flags &= ~BUF_CHANGED;
    int s = bclear(bp);
    if (s != TRUE) return s;
    bp->file_name[0] = 0;
    return addline(bp, heading) == TRUE && addline(bp, rule) == TRUE ? TRUE : FALSE;
}

int makelist(int all) {
    int s = start_list(blistp, "ACTN   Modes        Size Buffer          File",
                       "---- ----------- ------- --------------- ----");
    if (s != TRUE) return s;
    list_line global;
    global.puts("     ");
    global.modes(gmode);
    global.puts("         Global Modes");
    if (addline(blistp, global.text) != TRUE) return FALSE;

    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if ((bp->flags & BUF_INVISIBLE) && !all) continue;
        list_line ln;
        ln.put(bp->active ? '@' : ' ');
        ln.put((bp->flags & BUF_CHANGED) ? '*' : ' ');
        ln.put((bp->flags & BUF_TRUNCATED) ? '#' : ' ');
        ln.put((bp->flags & BUF_NARROWED) ? '<' : ' ');
        ln.put(' ');
        ln.modes(bp->modes);
        ln.put(' ');
        ln.number(7, buffer_size(bp));
        ln.put(' ');
        ln.puts(bp->buf_name);
        ln.put(' ');
        if (bp->file_name[0]) {
            ln.pad_to(41);
            ln.puts(bp->file_name);
        }
        if (dispundo) {
            ln.pad_to(50);
            ln.number(5, bp->last_access);
            ln.number(7, bp->undo_count);
        }
        if (addline(blistp, ln.text) != TRUE) return FALSE;
    }
    return TRUE;
}

}  // namespace vexil

// A first, plain redisplay: each update repaints the text rows of every window, a mode line
// under each, and the cursor. The message line writer formats the editor's directives.
#include "display/display.hh"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vexil {

int sgarbf = TRUE;
int mpresf = FALSE;
int ttrow = 1000;
int ttcol = 1000;

int vtinit() {
    term.open();
    term.key_open();
    term.reverse(FALSE);
    sgarbf = TRUE;
    mpresf = FALSE;
    return TRUE;
}

void vttidy() {
    mlferase();
    term.move(term.nrows, 0);
    term.flush();
    term.close();
    term.key_close();
}

void upmode() {
    for (window* wp = wheadp; wp; wp = wp->next) wp->flags |= WIN_MODE;
}

static void putrow(int row, const char* s, int n) {
    term.move(row, 0);
    int col = 0;
    for (int i = 0; i < n && col < term.ncols; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            term.put_char('^');
            if (++col < term.ncols) term.put_char(c ^ 0x40);
        } else {
            term.put_char(c);
        }
        ++col;
    }
    term.erase_eol();
}

int update(int /*force*/) {
    if (!curwp) return TRUE;
    int currow = 0, curcol = 0;
    for (window* wp = wheadp; wp; wp = wp->next) {
        buffer* bp = wp->buffer;
        line* lp = wp->top_line;
        if (lp == bp->header) lp = bp->header->next;
        // keep the point inside the window
        bool seen = false;
        line* scan = lp;
        for (int r = 0; r < wp->nrows; ++r) {
            if (scan == wp->dot_line) seen = true;
            if (scan == bp->header) break;
            scan = scan->next;
        }
        if (!seen) {
            lp = wp->dot_line;
            for (int r = 0; r < wp->nrows / 2 && lp->prev != bp->header; ++r) lp = lp->prev;
            if (lp == bp->header) lp = bp->header->next;
        }
        wp->top_line = lp;
        for (int r = 0; r < wp->nrows; ++r) {
            if (lp == wp->dot_line) {
                currow = wp->top_row + r;
                curcol = 0;
                for (int i = 0; i < wp->dot_offset; ++i) {
                    unsigned char c = static_cast<unsigned char>(ltext(lp)[i]);
                    curcol += (c < 0x20 || c == 0x7F) ? 2 : 1;
                }
            }
            if (lp == bp->header) {
                putrow(wp->top_row + r, "", 0);
            } else {
                putrow(wp->top_row + r, ltext(lp), lp->used);
                lp = lp->next;
            }
        }
        char mode[NBUFN + 32];
        std::snprintf(mode, sizeof mode, "=%c== Vexil 4.06 == %s ==",
                      (bp->flags & BUF_CHANGED) ? '*' : '=', bp->buf_name);
        term.reverse(TRUE);
        putrow(wp->top_row + wp->nrows, mode, static_cast<int>(std::strlen(mode)));
        term.reverse(FALSE);
        wp->flags = 0;
    }
    if (curcol >= term.ncols) curcol = term.ncols - 1;
    term.move(currow, curcol);
    term.flush();
    sgarbf = FALSE;
    return TRUE;
}

// Formats fmt with the message-line directives into out (at most max - 1 characters).
static void mlformat(char* out, size_t max, const char* fmt, va_list ap) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < max) out[n++] = c;
    };
    auto puts = [&](const char* s) {
        while (*s) put(*s++);
    };
    char num[32];
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%' || !p[1]) {
            put(*p);
            continue;
        }
        switch (*++p) {
            case 'd': std::snprintf(num, sizeof num, "%d", va_arg(ap, int)); puts(num); break;
            case 'o': std::snprintf(num, sizeof num, "%o", va_arg(ap, int)); puts(num); break;
            case 'x': std::snprintf(num, sizeof num, "%x", va_arg(ap, int)); puts(num); break;
            case 'D': std::snprintf(num, sizeof num, "%ld", va_arg(ap, long)); puts(num); break;
            case 's': puts(va_arg(ap, const char*)); break;
            case 'f': {
                int v = va_arg(ap, int);
                std::snprintf(num, sizeof num, "%d.%02d", v / 100, v % 100 < 0 ? -v % 100 : v % 100);
                puts(num);
                break;
            }
            default: put(*p); break;
        }
    }
    out[n] = 0;
}

static void mlshow(const char* fmt, va_list ap) {
    char text[512];
    mlformat(text, sizeof text, fmt, ap);
    term.move(term.nrows, 0);
    for (const char* p = text; *p && p - text < term.ncols - 1; ++p) term.put_char(*p);
    term.erase_eol();
    ttrow = term.nrows;
    ttcol = static_cast<int>(std::strlen(text));
    term.move(ttrow, ttcol < term.ncols ? ttcol : term.ncols - 1);
    term.flush();
    mpresf = TRUE;
}

void mlwrite(const char* fmt, ...) {
    if (!discmd) return;
    va_list ap;
    va_start(ap, fmt);
    mlshow(fmt, ap);
    va_end(ap);
}

void mlforce(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    mlshow(fmt, ap);
    va_end(ap);
}

void mlabort(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    mlshow(fmt, ap);
    va_end(ap);
}

void mlferase() {
    term.move(term.nrows, 0);
    term.erase_eol();
    ttrow = term.nrows;
    ttcol = 0;
    term.flush();
    mpresf = FALSE;
}

void mlerase() {
    if (mpresf) mlferase();
}

// The rest of the display moves the cursor without recording it, so this always moves.
void movecursor(int row, int col) {
    term.move(row, col);
    ttrow = row;
    ttcol = col;
}

void mlout(int c) {
    if (ttcol + 1 < term.ncols) term.put_char(c);
}

void mlputs(const char* s) {
    for (; *s; ++s) {
        mlout(static_cast<unsigned char>(*s));
        ++ttcol;
    }
}

}  // namespace vexil

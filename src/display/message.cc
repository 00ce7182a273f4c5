// The message line: the formatted message writer that every floor reports through, the
// record of the last message, and the terminal cursor that redisplay and messages share.
// Messages go straight to the terminal; the virtual screen never holds them.
#include "display/message.hh"

#include <cstdarg>
#include <cstring>

#include "host/unix.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/utf8.hh"

namespace vexil {

int ttrow = 1000, ttcol = 1000;
int mpresf = FALSE;
char lastmesg[NSTRING];
static int lastptr = 0;        // next free position in lastmesg
static bool recording = true;  // off while a row above the message line is written

void message_reset() {
    lastmesg[0] = 0;
    lastptr = 0;
    ttrow = ttcol = 1000;
    mpresf = FALSE;
}

void movecursor(int row, int col) {
    if (row == ttrow && col == ttcol) return;
    ttrow = row;
    ttcol = col;
    term.move(row, col);
}

// Blanks terminal row row in the message colours; the cursor is left at its start.
static void blank_row(int row) {
    movecursor(row, 0);
    term.set_foreground(gfcolor);
    term.set_background(gbcolor);
    if (eolexist) {
        term.erase_eol();
    } else {
        for (int i = 0; i < term.ncols - 1; ++i) {
            term.put_char(' ');
            ++ttcol;
        }
        movecursor(row, 0);
    }
}

static void erase_message_line() {
    movecursor(term.nrows, 0);
    if (!discmd) return;
    blank_row(term.nrows);
    term.flush();
    mpresf = FALSE;
}

void mlerase() { erase_message_line(); }

void mlferase() {
    scoped_restore<int> shown(discmd, TRUE);
    erase_message_line();
}

// Records byte c of the message in lastmesg; a backspace takes the last one back.
static void record_mesg(int c) {
    if (!recording) return;
    if (c == 8) {
        if (lastptr > 0) --lastptr;
    } else if (lastptr < NSTRING - 1) {
        lastmesg[lastptr++] = static_cast<char>(c);
    }
    lastmesg[lastptr] = 0;
}

void mlout(int c) {
    if (ttcol + 1 < term.ncols) term.put_char(c);
    record_mesg(c);
}

// One cell of a message's escaped form, put where it fits.
static void mlcell(int c) {
    if (ttcol + 1 < term.ncols) term.put_char(c);
    ++ttcol;
}

// One character of a message: put, recorded, and the cursor column advanced. A control
// character never reaches the terminal raw (a file name holding ESC would command it):
// it shows as ^ and its letter, and a C1 control byte of the "C" locale as ^! and that.
// The line feed that opens a procedure's error report is recorded only.
static void mlchar(int c) {
    if (c < 0x20 || c == 0x7F || (!utf8_mode && escaped_high(c))) {
        bool opening_line_feed = recording && c == '\n' && lastptr == 0;  // kept, not shown
        record_mesg(c);
        if (opening_line_feed) return;
        if (c >= 0x80) {
            mlcell('^');
            mlcell('!');
            c -= 0x80;
        }
        if (c < 0x20 || c == 0x7F) {
            mlcell('^');
            c ^= 0x40;
        }
        mlcell(c);
        return;
    }
    mlout(c);
    ++ttcol;
}

// A cluster of more than one byte or above 0x7F (UTF-8 mode): shown whole when it fits
// before the last column, a bad byte or an unprintable character in its escaped form;
// its bytes are recorded as they are.
static void mlglyph(const char* s, const glyph& g) {
    char form[12];
    if (escaped_char(g.cp)) {
        int n = escape_form(g.cp, static_cast<unsigned char>(s[0]), form);
        for (int i = 0; i < n; ++i, ++ttcol)
            if (ttcol + 1 < term.ncols) term.put_char(static_cast<unsigned char>(form[i]));
    } else {
        if (ttcol + g.width < term.ncols) {
            if (zero_width(g.cp)) term.put_char(' ');  // a mark alone stands on a blank
            for (int i = 0; i < g.len; ++i)
                term.put_char(static_cast<unsigned char>(s[i]));
        }
        ttcol += g.width;
    }
    for (int i = 0; i < g.len; ++i)
        record_mesg(static_cast<unsigned char>(s[i]));
}

void mlputs(const char* s) {
    if (!utf8_mode) {
        for (; *s; ++s)
            mlchar(static_cast<unsigned char>(*s));
        return;
    }
    int len = static_cast<int>(std::strlen(s));
    for (int i = 0; i < len;) {
        int c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F || (c < 0x80 && static_cast<unsigned char>(s[i + 1]) < 0x80)) {
            mlchar(c);
            ++i;
            continue;
        }
        glyph g = glyph_at(s, len, i);
        if (g.len == 1 && c < 0x80)
            mlchar(c);
        else
            mlglyph(s + i, g);
        i += g.len;
    }
}

void mlputli(long l, int radix) {
    if (l < 0) {
        mlchar('-');
        l = -l;
    }
    long q = l / radix;
    if (q != 0) mlputli(q, radix);
    mlchar('0' + static_cast<int>(l % radix));
}

void mlputi(int i, int radix) {
    static const char hexdigits[] = "0123456789ABCDEF";
    long v = i;  // wide enough for the most negative int
    if (v < 0) {
        mlchar('-');
        v = -v;
    }
    char digits[40];
    int k = 0;
    do {
        digits[k++] = hexdigits[v % radix];
        v /= radix;
    } while (v > 0);
    while (k > 0)
        mlchar(digits[--k]);
}

void mlputf(int s) {
    mlputi(s / 100, 10);
    int f = s % 100;
    if (f < 0) f = -f;
    mlchar('.');
    mlchar('0' + f / 10);
    mlchar('0' + f % 10);
}

static void mlshow(const char* fmt, va_list ap) {
    term.set_foreground(gfcolor);
    term.set_background(gbcolor);
    if (!eolexist) {
        erase_message_line();
        term.flush();
    }
    movecursor(term.nrows, 0);
    lastptr = 0;
    lastmesg[0] = 0;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            mlchar(static_cast<unsigned char>(*p));
            continue;
        }
        if (!p[1]) break;  // a lone '%' at the end shows nothing
        switch (*++p) {
            case 'd':
                mlputi(va_arg(ap, int), 10);
                break;
            case 'o':
                mlputi(va_arg(ap, int), 8);
                break;
            case 'x':
                mlputi(va_arg(ap, int), 16);
                break;
            case 'D':
                mlputli(va_arg(ap, long), 10);
                break;
            case 's': {
                const char* s = va_arg(ap, const char*);
                mlputs(s ? s : "");
                break;
            }
            case 'f':
                mlputf(va_arg(ap, int));
                break;
            default:
                mlchar(static_cast<unsigned char>(*p));
                break;
        }
    }
    if (eolexist) term.erase_eol();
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

// Shows fmt with its arguments while messages are switched on for the call.
static void forced(const char* fmt, ...) {
    scoped_restore<int> shown(discmd, TRUE);
    va_list ap;
    va_start(ap, fmt);
    mlshow(fmt, ap);
    va_end(ap);
}

void mlforce(const char* s) { forced("%s", s); }

void mlrow(int row, const char* s) {
    if (row < 0 || row >= term.nrows) return;
    scoped_restore<bool> kept(recording, false);
    blank_row(row);
    mlputs(s);
    term.flush();
}

void mlabort(const char* fmt) { forced(fmt); }

}  // namespace vexil

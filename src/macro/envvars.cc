// Environment variables: reading and setting the rows of the settings table, the values
// computed from the editor's state, and hooks bound by name. Each computed value asks the
// module that owns the state; the motions and sizes return that module's status.
#include "macro/envvars.hh"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "display/message.hh"
#include "display/screen.hh"
#include "display/window.hh"
#include "edit/basic.hh"
#include "edit/mode.hh"
#include "edit/random.hh"
#include "edit/region.hh"
#include "host/dir.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "macro/eval.hh"
#include "macro/settings.hh"
#include "macro/vars.hh"
#include "search/search.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/utf8.hh"

namespace vexil {

int deskcolor;
int diagflag;
int flickcode;
int hscrollbar;
int vscrollbar;
int mouse_move;
int mouseflag;
char palstr[NPALETTE];
char sres[NSTRING];
int saveflag;

const char* (*bound_name)(const keybinding* kp);
int (*bind_by_name)(keybinding* kp, const char* name);

// ---- lookup, reading and setting rows

const char* envval(int i) { return settings().rows[i].name; }

int env_index(const char* name) { return binary(name, envval, env_count(), NVSIZE); }

const char* env_get(int i) {
    const setting& row = settings().rows[i];
    if (row.get) return row.get();
    static char key[16];
    switch (row.kind) {
        case SET_FLAG:
            return ltos(*row.number);
        case SET_KEY:
            return cmdstr(*row.number, key);
        case SET_TEXT:
            return row.text;
        case SET_HOOK: {
            const char* name = bound_name ? bound_name(row.hook) : nullptr;
            return name ? name : "";
        }
        default:
            return int_asc(*row.number);
    }
}

int env_put(int i, const char* value) {
    const setting& row = settings().rows[i];
    if (row.set) return row.set(value);
    char key[NSTRING];
    switch (row.kind) {
        case SET_VALUE:
            break;  // read only: nothing changes
        case SET_FLAG:
            *row.number = stol(value);
            break;
        case SET_KEY:
            *row.number = stock(bytecopy(key, value, NSTRING - 1));
            break;
        case SET_TEXT:
            bytecopy(row.text, value, row.size - 1);
            break;
        case SET_HOOK:
            // An unknown name leaves the hook as it was; the message says so and a start-up
            // file carries on.
            if (bind_by_name) bind_by_name(row.hook, value);
            break;
        default:
            *row.number = asc_int(value);
    }
    return TRUE;
}

const char* gtenv(const char* name) {
    int i = env_index(name);
    return i < 0 ? errorm : env_get(i);
}

// ---- computed values

namespace {

// The text of a computed value; the next reading reuses it.
char value_buf[256];

const char* number_text(long n) { return long_asc(n); }

// The bytes of the character at the point, and its code in *code: a whole UTF-8
// sequence (a stray byte standing for itself) or one byte; 13 with no bytes at a line end.
int char_at_point(int* code) {
    const line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    if (lp == curbp->header || o >= lp->used) {
        *code = '\r';
        return 0;
    }
    if (!utf8_mode) {
        *code = lgetc(lp, o);
        return 1;
    }
    int32_t cp;
    int len = utf8_decode(ltext(lp) + o, lp->used - o, &cp);
    *code = cp == BAD_BYTE ? lgetc(lp, o) : static_cast<int>(cp);
    return len;
}

// Puts the bytes of code (13: a line break) into out; their length, or 0 for a code
// that is no character: above a byte in the "C" locale, no code point in UTF-8.
int char_bytes(int code, char* out) {
    if (code < 0) return 0;
    if (!utf8_mode || code < 0x80) {
        if (code > 0xFF) return 0;
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return utf8_encode(code, out);
}

// Runs a command with the numeric argument asc_int(value); its status.
int with_argument(cmdfn fn, const char* value) { return fn(TRUE, asc_int(value)); }

}  // namespace

const char* get_cbflags() { return number_text(curbp->flags); }

// Only the invisible and changed bits are the user's to set; a buffer cannot be marked
// truncated or narrowed from here.
int set_cbflags(const char* value) {
    constexpr int settable = BUF_INVISIBLE | BUF_CHANGED;
    int was = curbp->flags;
    curbp->flags = (was & ~settable) | (asc_int(value) & settable);
    if (curbp->flags & BUF_CHANGED)
        lchange(WIN_MODE);
    else if (was & BUF_CHANGED)
        upmode();  // the change mark goes from the mode line
    return TRUE;
}

const char* get_cbufname() { return curbp->buf_name; }

// Renames without looking for another buffer of that name, but a name must fit the field
// and cannot be empty: a buffer without a name could not be selected again.
int set_cbufname(const char* value) {
    if (!*value) {
        mlwrite("%%Buffer name can not be empty");
        return FALSE;
    }
    int len = static_cast<int>(std::strlen(value));
    if (len > NBUFN - 1) len = char_cut(value, NBUFN - 1);
    std::memcpy(curbp->buf_name, value, static_cast<size_t>(len));
    curbp->buf_name[len] = 0;
    upmode();
    return TRUE;
}

const char* get_cfname() { return curbp->file_name; }

// The buffer now belongs to another file, of which nothing is known yet; restricted mode
// keeps files out of reach here as it does for "change-file-name".
int set_cfname(const char* value) {
    if (restflag) return resterr();
    bytecopy(curbp->file_name, value, NFILEN - 1);
    curbp->disk = file_stamp{};
    upmode();
    return TRUE;
}

const char* get_cmode() { return number_text(curbp->modes); }

int set_cmode(const char* value) {
    curbp->modes = asc_int(value);
    upmode();
    return TRUE;
}

const char* get_curchar() {
    int code;
    char_at_point(&code);
    return number_text(code);
}

// Replaces the character at the point (at a line end, the line break) by the one of the
// given code, 13 making a line break; the point stays before it.
int set_curchar(const char* value) {
    if (curbp->modes & MDVIEW) return rdonly();
    int code = asc_int(value);
    char bytes[4];
    int len = code == '\r' ? 0 : char_bytes(code, bytes);
    if (code != '\r' && len == 0) {
        mlwrite("%%Not a character code: %d", code);
        return FALSE;
    }
    int old;
    int gone = char_at_point(&old);
    line* lp = curwp->dot_line;
    bool last_end = lp == curbp->header || (gone == 0 && lp->next == curbp->header);
    if (!last_end) {
        int s = ldelete(gone ? gone : 1, FALSE);
        if (s != TRUE) return s;
    }
    if (code == '\r') {
        int s = lnewline();
        if (s != TRUE) return s;
        curwp->dot_line = curwp->dot_line->prev;
        curwp->dot_offset = curwp->dot_line->used;
    } else {
        int s = linsert_chars(1, bytes, len);
        if (s != TRUE) return s;
        curwp->dot_offset -= len;
    }
    curwp->flags |= WIN_MOVE;
    return TRUE;
}

const char* get_curcol() { return number_text(getccol(FALSE)); }
int set_curcol(const char* value) { return setccol(asc_int(value)); }

const char* get_curline() { return number_text(getlinenum(curbp, curwp->dot_line)); }
int set_curline(const char* value) { return with_argument(gotoline, value); }

const char* get_curwidth() { return number_text(term.ncols); }
int set_curwidth(const char* value) { return with_argument(newwidth, value); }

const char* get_curwind() { return number_text(getcwnum()); }
int set_curwind(const char* value) { return with_argument(nextwind, value); }

const char* get_cwline() { return number_text(getwpos()); }
int set_cwline(const char* value) {
    long by = static_cast<long>(asc_int(value)) - getwpos();
    if (by == 0) return TRUE;
    return forwline(TRUE, by < -INT_MAX ? -INT_MAX : static_cast<int>(by));
}

const char* get_fcol() { return number_text(curwp->first_col); }
int set_fcol(const char* value) {
    int n = asc_int(value);
    curwp->first_col = n < 0 ? 0 : n;
    curwp->flags |= WIN_HARD | WIN_MODE;
    return TRUE;
}

const char* get_kill() { return getkill(); }
const char* get_language() { return "english"; }

const char* get_line() {
    getctext(value_buf);
    return value_buf;
}
int set_line(const char* value) {
    if (curbp->modes & MDVIEW) return rdonly();
    return putctext(value);
}

// In characters, as the text functions count.
const char* get_lwidth() {
    const line* lp = curwp->dot_line;
    return number_text(utf8_mode ? count_chars(ltext(lp), lp->used) : lp->used);
}

const char* get_match() { return fixnull(patmatch); }
const char* get_numwind() { return number_text(gettwnum()); }

const char* get_orgcol() { return number_text(term.col_org); }
int set_orgcol(const char* value) { return with_argument(new_col_org, value); }
const char* get_orgrow() { return number_text(term.row_org); }
int set_orgrow(const char* value) { return with_argument(new_row_org, value); }

const char* get_os() { return "UNIX"; }

// The rows of the terminal, the message line's among them.
const char* get_pagelen() { return number_text(term.nrows + 1); }
int set_pagelen(const char* value) { return with_argument(newsize, value); }

const char* get_pending() { return ltos(typahead()); }
const char* get_progname() { return "Vexil"; }
// The editor keeps no count of the memory it has taken.
const char* get_ram() { return "0"; }

const char* get_region() { return getreg(value_buf); }

const char* get_scrname() { return first_screen->name; }
// An unknown screen name changes nothing.
int set_scrname(const char* value) {
    if (screen* sp = lookup_screen(value)) select_screen(sp, TRUE);
    return TRUE;
}

// Reading the goal column remembers whether the last command kept it, so that setting it
// makes the next line motion keep the column set.
const char* get_target() {
    saveflag = lastflag;
    return number_text(curgoal);
}
int set_target(const char* value) {
    curgoal = asc_int(value);
    thisflag = saveflag;
    return TRUE;
}

const char* get_time() { return timeset(); }
const char* get_version() { return vexil_version; }

const char* get_wchars() { return getwlist(value_buf); }
int set_wchars(const char* value) {
    setwlist(value);
    return TRUE;
}

const char* get_wline() { return number_text(curwp->nrows); }
int set_wline(const char* value) { return with_argument(resize, value); }

// ---- settings with more to do than their field

const char* get_deskcolor() {
    return deskcolor >= 0 && deskcolor < NCOLORS ? cname[deskcolor] : cname[0];
}
// A known colour is taken and every screen drawn again; an unknown name is ignored.
int set_deskcolor(const char* value) {
    char name[NSTRING];
    int c = lookup_color(mkupper(bytecopy(name, value, NSTRING - 1)));
    if (c >= 0) {
        deskcolor = c;
        refresh_screen(first_screen);
    }
    return TRUE;
}

int set_palette(const char* value) {
    bytecopy(palstr, value, NPALETTE - 1);
    if (spal(palstr) != 0) mlwrite("%%Bad palette command");
    return TRUE;
}

// The name is kept when the terminal took the resolution.
int set_sres(const char* value) {
    int s = term.set_resolution ? term.set_resolution(value) : FALSE;
    if (s == TRUE) bytecopy(sres, value, NSTRING - 1);
    return s;
}

}  // namespace vexil

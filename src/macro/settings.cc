// The settings table and the resets that walk it. It sits on the macro floor because it
// must see every setting, from the tab width at the bottom to the stepper at the top, and
// because the macro language is what reads and writes settings by name: its named rows are
// the environment variables. The values computed from the editor's state are here with the
// rows that read and set them; each asks the module that owns the state, and the motions and
// sizes return that module's status.
#include "macro/settings.hh"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "display/display.hh"
#include "display/message.hh"
#include "display/screen.hh"
#include "display/window.hh"
#include "edit/abbrev.hh"
#include "edit/basic.hh"
#include "edit/mode.hh"
#include "edit/random.hh"
#include "edit/region.hh"
#include "edit/word.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/dir.hh"
#include "host/unix.hh"
#include "macro/envvars.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "search/pattern.hh"
#include "search/replace.hh"
#include "search/search.hh"
#include "search/syntax.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

namespace {

constexpr setting flag(const char* name, int* field, int start) {
    return {name, SET_FLAG, field, nullptr, nullptr, 0, start, nullptr, nullptr, nullptr};
}
constexpr setting number(const char* name, int* field, int start) {
    return {name, SET_NUMBER, field, nullptr, nullptr, 0, start, nullptr, nullptr, nullptr};
}
constexpr setting key(const char* name, int* field, int start) {
    return {name, SET_KEY, field, nullptr, nullptr, 0, start, nullptr, nullptr, nullptr};
}
constexpr setting text(const char* name, char* field, int size, const char* start) {
    return {name, SET_TEXT, nullptr, field, nullptr, size, 0, start, nullptr, nullptr};
}
constexpr setting hook(const char* name, keybinding* field) {
    return {name, SET_HOOK, nullptr, nullptr, field, 0, 0, nullptr, nullptr, nullptr};
}
// A value computed from the editor's state; read only without set.
constexpr setting computed(const char* name, const char* (*get)(),
                           int (*set)(const char*) = nullptr) {
    return {name, SET_VALUE, nullptr, nullptr, nullptr, 0, 0, nullptr, get, set};
}
// A setting whose setting does more than store the value (keeps it in range, redraws).
constexpr setting watched(setting row, int (*set)(const char*)) {
    row.set = set;
    return row;
}

// ---- computed values

// The text of a computed value; the next reading reuses it.
char value_buf[256];
int saveflag;  // lastflag as "$target" was last read

const char* number_text(long n) { return long_asc(n); }

// The bytes of the character at the point, and its code in *code: a whole UTF-8
// sequence (a stray byte standing for itself) or one byte; 13 with no bytes at a line end.
int char_at_point(int* code) {
    const line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    if (lp == curbp->header || o >= llength(lp)) {
        *code = '\r';
        return 0;
    }
    if (!utf8_mode) {
        *code = lgetc(lp, o);
        return 1;
    }
    int32_t cp;
    int len = utf8_decode(ltext(lp) + o, llength(lp) - o, &cp);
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
    if (file_name_too_long(value)) return FALSE;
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
    bool last_end = lp == curbp->header || (gone == 0 && lforw(lp) == curbp->header);
    if (!last_end) {
        int s = ldelete(gone ? gone : 1, FALSE);
        if (s != TRUE) return s;
    }
    if (code == '\r') {
        int s = lnewline();
        if (s != TRUE) return s;
        curwp->dot_line = lback(curwp->dot_line);
        curwp->dot_offset = llength(curwp->dot_line);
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
    return number_text(utf8_mode ? count_chars(ltext(lp), llength(lp)) : llength(lp));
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

// A negative tab width is ignored; a new one redraws every window.
int set_hardtab(const char* value) {
    int n = asc_int(value);
    if (n >= 0) {
        tabsize = n;
        upwind();
    }
    return TRUE;
}
int set_softtab(const char* value) {
    stabsize = asc_int(value);
    upwind();
    return TRUE;
}
// At least one column, at most the screen's width less one.
int set_hjump(const char* value) {
    int n = asc_int(value);
    if (term.ncols > 1 && n > term.ncols - 1) n = term.ncols - 1;
    hjump = n < 1 ? 1 : n;
    return TRUE;
}
// A mark above 16 means no highlighting.
int set_hilight(const char* value) {
    int n = asc_int(value);
    hilite = n > 16 ? 255 : n;
    return TRUE;
}
int set_searchpnt(const char* value) {
    int n = asc_int(value);
    searchtype = n < 0 || n > 2 ? 0 : n;
    return TRUE;
}
int set_mmove(const char* value) {
    int n = asc_int(value);
    mouse_move = n < 0 ? 0 : n > 2 ? 2 : n;
    return TRUE;
}
int set_seed(const char* value) {
    seed = absv(asc_int(value));
    return TRUE;
}
// The form of high bytes changes every window's text.
int set_disphigh(const char* value) {
    int on = stol(value);
    if (on != disphigh) upwind();
    disphigh = on;
    return TRUE;
}
// A line scrolled sideways is shown from its start again.
int set_hscroll(const char* value) {
    hscroll = stol(value);
    lbound = 0;
    return TRUE;
}
int set_modeflag(const char* value) {
    modeflag = stol(value);
    upwind();
    return TRUE;
}
// New windows show line numbers, and so does the current one, the first window for a
// start-up file.
int set_linenums(const char* value) {
    numflag = stol(value);
    if (curwp) curwp->numbered = numflag, curwp->flags |= WIN_HARD;
    return TRUE;
}
// New windows wrap long lines, and so does the current one.
int set_softwrap(const char* value) {
    wrapflag = stol(value);
    if (curwp) show_wrapped(curwp, wrapflag);
    return TRUE;
}
// Turned off, a highlight shown goes at once.
int set_hlmatch(const char* value) {
    hlmatch = stol(value);
    if (!hlmatch) show_matches(false);
    return TRUE;
}
int set_posflag(const char* value) {
    posflag = stol(value);
    upmode();
    return TRUE;
}
int set_timeflag(const char* value) {
    timeflag = stol(value);
    upmode();
    return TRUE;
}
// Switching the undo log on or off forgets the history it holds.
int set_undoflag(const char* value) {
    int on = stol(value);
    if (on != undoflag) undo_dump();
    undoflag = on;
    return TRUE;
}
// A new pattern gets its jump tables; its MAGIC form is made when a search next asks.
int set_search(const char* value) {
    bytecopy(pat, value, NPAT - 1);
    setjtable();
    mcclear();
    return TRUE;
}
int set_replace(const char* value) {
    bytecopy(rpat, value, NPAT - 1);
    rmcclear();
    return TRUE;
}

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

// The named rows are the environment variables, in strcmp order.
constexpr auto table = std::to_array<setting>({
    flag("abbell", &ab_bell, FALSE),    // ring the bell after each expansion
    flag("abcap", &ab_cap, FALSE),      // kept for the macro language
    flag("abquick", &ab_quick, FALSE),  // expand as soon as the typed word is defined
    number("acount", &gacount, 256),    // keys left before the next auto-save
    number("asave", &gasave, 256),      // keys between auto-saves
    hook("bufhook", &bufhook),          // run on entering a buffer
    computed("cbflags", get_cbflags, set_cbflags),
    computed("cbufname", get_cbufname, set_cbufname),
    computed("cfname", get_cfname, set_cfname),
    hook("cmdhook", &cmdhook),  // run before each key is read
    computed("cmode", get_cmode, set_cmode),
    computed("curchar", get_curchar, set_curchar),
    computed("curcol", get_curcol, set_curcol),
    computed("curline", get_curline, set_curline),
    computed("curwidth", get_curwidth, set_curwidth),
    computed("curwind", get_curwind, set_curwind),
    computed("cwline", get_cwline, set_cwline),
    flag("debug", &macbug, FALSE),  // the procedure stepper
    {"deskcolor", SET_NUMBER, &deskcolor, nullptr, nullptr, 0, 0, nullptr, get_deskcolor,
     set_deskcolor},
    flag("diagflag", &diagflag, FALSE),
    flag("discmd", &discmd, TRUE),  // prompts and messages shown
    flag("disinp", &disinp, TRUE),  // answers echoed
    watched(flag("disphigh", &disphigh, FALSE), set_disphigh),
    flag("dispundo", &dispundo, FALSE),
    hook("exbhook", &exbhook),    // run on leaving a buffer
    hook("exithook", &exithook),  // run on leaving the editor; may cancel it
    computed("fcol", get_fcol, set_fcol),
    number("fillcol", &fillcol, 72),
    flag("flicker", &flickcode, TRUE),
    text("fmtlead", fmtlead, NSTRING, ""),
    number("gflags", &gflags, GFL_READFIRST),
    number("gmode", &gmode, 0),
    watched(flag("gsyntax", &gsyntax, TRUE), set_gsyntax),  // syntax colouring for all
    watched(number("hardtab", &tabsize, 8), set_hardtab),
    watched(number("hilight", &hilite, 10), set_hilight),
    watched(number("hjump", &hjump, 1), set_hjump),
    watched(flag("hlmatch", &hlmatch, TRUE), set_hlmatch),  // searches highlight every match
    flag("hscrlbar", &hscrollbar, TRUE),
    watched(flag("hscroll", &hscroll, TRUE), set_hscroll),
    key("isterm", &isterm, CTRL | '['),
    computed("kill", get_kill),
    computed("language", get_language),
    number("lastkey", &lastkey, 0),
    text("lastmesg", lastmesg, NSTRING, ""),
    computed("line", get_line, set_line),
    watched(flag("linenums", &numflag, FALSE), set_linenums),  // windows show line numbers
    text("lterm", lterm, NLTERM, ""),
    computed("lwidth", get_lwidth),
    computed("match", get_match),
    watched(number("mmove", &mouse_move, 1), set_mmove),
    watched(flag("modeflag", &modeflag, TRUE), set_modeflag),
    flag("msflag", &mouseflag, TRUE),
    flag("newscreen", &newscreenflag, FALSE),  // a file found anew gets its own screen
    computed("numwind", get_numwind),
    computed("orgcol", get_orgcol, set_orgcol),
    computed("orgrow", get_orgrow, set_orgrow),
    computed("os", get_os),
    number("overlap", &overlap, 2),
    computed("pagelen", get_pagelen, set_pagelen),
    watched(text("palette", palstr, NPALETTE, ""), set_palette),
    text("paralead", paralead, NSTRING, " \t"),
    computed("pending", get_pending),
    flag("popflag", &popflag, TRUE),
    flag("popwait", &popwait, TRUE),
    watched(flag("posflag", &posflag, FALSE), set_posflag),
    computed("progname", get_progname),
    computed("ram", get_ram),
    hook("readhook", &readhook),  // run after a file is read
    computed("region", get_region),
    watched(text("replace", rpat, NPAT, ""), set_replace),
    text("rval", rval, NSTRING, ""),  // the value of the last "!return"
    computed("scrname", get_scrname, set_scrname),
    watched(text("search", pat, NPAT, ""), set_search),
    watched(number("searchpnt", &searchtype, 0), set_searchpnt),  // where a search leaves the point
    watched(number("seed", &seed, 1), set_seed),
    watched(number("softtab", &stabsize, 0), set_softtab),
    watched(flag("softwrap", &wrapflag, FALSE), set_softwrap),  // windows wrap long lines
    watched(text("sres", sres, NSTRING, ""), set_sres),
    flag("ssave", &ssave, TRUE),
    flag("sscroll", &sscroll, FALSE),
    flag("status", &cmdstatus, TRUE),  // the status of the last command line
    key("sterm", &sterm, CTRL | '['),
    computed("syntax", get_syntax, set_syntax),  // the current buffer's language
    computed("target", get_target, set_target),
    computed("time", get_time),
    watched(flag("timeflag", &timeflag, FALSE), set_timeflag),
    number("tpause", &term.pause, 10),
    watched(flag("undoflag", &undoflag, TRUE), set_undoflag),
    computed("version", get_version),
    flag("vscrlbar", &vscrollbar, TRUE),
    computed("wchars", get_wchars, set_wchars),
    computed("wline", get_wline, set_wline),
    hook("wraphook", &wraphook),    // run at the fill column
    hook("writehook", &writehook),  // run before a file is written
    number("xpos", &xpos, 0),       // the last mouse event's column
    flag("yankflag", &yankflag, FALSE),
    number("ypos", &ypos, 0),  // and its row
    // the global colours of the cleared screen have no variable of their own
    number(nullptr, &gfcolor, 7),
    number(nullptr, &gbcolor, 0),
});

// The lookup bisects the named rows, so they must stay in order.
constexpr bool named_rows_sorted() {
    for (size_t i = 1; i < table.size() && table[i].name; ++i)
        if (std::string_view(table[i - 1].name) >= std::string_view(table[i].name)) return false;
    return true;
}
static_assert(named_rows_sorted(), "settings: named rows out of strcmp order");

constexpr int named_rows() {
    int n = 0;
    while (n < static_cast<int>(table.size()) && table[static_cast<size_t>(n)].name)
        ++n;
    return n;
}
// The 92 of the macro language, $gsyntax and $syntax of the syntax colouring, $linenums,
// $softwrap and $hlmatch of how windows show text.
static_assert(named_rows() == 97, "settings: the macro language has 97 environment variables");

// Start-up values are in force before main() runs, for tests that start no editor too.
const bool settings_ready = (reset_globals(), true);

}  // namespace

setting_view settings() { return {table.data(), static_cast<int>(table.size())}; }

int env_count() { return named_rows(); }

const setting* find_setting(const char* name) {
    int i = env_index(name);
    return i < 0 ? nullptr : &table[static_cast<size_t>(i)];
}

void reset_setting(const setting& row) {
    if (row.kind == SET_TEXT)
        bytecopy(row.text, row.start_text, row.size - 1);
    else if (row.number)
        *row.number = row.start;
}

void reset_globals() {
    reset_state();
    for (const setting& row : table)
        reset_setting(row);
}

}  // namespace vexil

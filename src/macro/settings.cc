// The settings table and the resets that walk it. It sits on the macro floor because it
// must see every setting, from the tab width at the bottom to the stepper at the top, and
// because the macro language is what reads and writes settings by name: its named rows are
// the environment variables, the computed ones filled in by the environment module.
#include "macro/settings.hh"

#include <array>
#include <cstring>
#include <string_view>

#include "display/display.hh"
#include "display/message.hh"
#include "display/window.hh"
#include "edit/abbrev.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/unix.hh"
#include "macro/envvars.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "search/pattern.hh"
#include "search/replace.hh"
#include "search/search.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"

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
    watched(number("hardtab", &tabsize, 8), set_hardtab),
    watched(number("hilight", &hilite, 10), set_hilight),
    watched(number("hjump", &hjump, 1), set_hjump),
    flag("hscrlbar", &hscrollbar, TRUE),
    watched(flag("hscroll", &hscroll, TRUE), set_hscroll),
    key("isterm", &isterm, CTRL | '['),
    computed("kill", get_kill),
    computed("language", get_language),
    number("lastkey", &lastkey, 0),
    text("lastmesg", lastmesg, NSTRING, ""),
    computed("line", get_line, set_line),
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
    watched(text("sres", sres, NSTRING, ""), set_sres),
    flag("ssave", &ssave, TRUE),
    flag("sscroll", &sscroll, FALSE),
    flag("status", &cmdstatus, TRUE),  // the status of the last command line
    key("sterm", &sterm, CTRL | '['),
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
static_assert(named_rows() == 92, "settings: the macro language has 92 environment variables");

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

// The settings table and the resets that walk it. It sits on the macro floor because it
// must see every setting, from the tab width at the bottom to the stepper at the top, and
// because the macro language is what reads and writes settings by name.
#include "macro/settings.hh"

#include <array>
#include <cstring>
#include <string_view>

#include "display/display.hh"
#include "display/window.hh"
#include "edit/abbrev.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/unix.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "search/search.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"

namespace vexil {

namespace {

constexpr setting flag(const char* name, int* field, int start) {
    return {name, SET_FLAG, field, nullptr, 0, start, nullptr, nullptr, nullptr};
}
constexpr setting number(const char* name, int* field, int start) {
    return {name, SET_NUMBER, field, nullptr, 0, start, nullptr, nullptr, nullptr};
}
constexpr setting key(const char* name, int* field, int start) {
    return {name, SET_KEY, field, nullptr, 0, start, nullptr, nullptr, nullptr};
}
constexpr setting text(const char* name, char* field, int size, const char* start) {
    return {name, SET_TEXT, nullptr, field, size, 0, start, nullptr, nullptr};
}
// A number whose setting keeps it in its range.
constexpr setting ranged(const char* name, int* field, int start, int (*set)(const char*)) {
    return {name, SET_NUMBER, field, nullptr, 0, start, nullptr, nullptr, set};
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

constexpr auto table = std::to_array<setting>({
    flag("abbell", &ab_bell, FALSE),    // ring the bell after each expansion
    flag("abcap", &ab_cap, FALSE),      // kept for the macro language
    flag("abquick", &ab_quick, FALSE),  // expand as soon as the typed word is defined
    number("acount", &gacount, 256),    // keys left before the next auto-save
    number("asave", &gasave, 256),      // keys between auto-saves
    flag("debug", &macbug, FALSE),      // the procedure stepper
    flag("discmd", &discmd, TRUE),      // prompts and messages shown
    flag("disinp", &disinp, TRUE),      // answers echoed
    flag("disphigh", &disphigh, FALSE),
    flag("dispundo", &dispundo, FALSE),
    number("fillcol", &fillcol, 72),
    text("fmtlead", fmtlead, NSTRING, ""),
    number("gflags", &gflags, GFL_READFIRST),
    number("gmode", &gmode, 0),
    ranged("hardtab", &tabsize, 8, set_hardtab),
    ranged("hilight", &hilite, 10, set_hilight),
    ranged("hjump", &hjump, 1, set_hjump),
    flag("hscroll", &hscroll, TRUE),
    key("isterm", &isterm, CTRL | '['),
    text("lterm", lterm, NLTERM, ""),
    flag("modeflag", &modeflag, TRUE),
    flag("newscreen", &newscreenflag, FALSE),  // a file found anew gets its own screen
    number("overlap", &overlap, 2),
    text("paralead", paralead, NSTRING, " \t"),
    flag("popflag", &popflag, TRUE),
    flag("popwait", &popwait, TRUE),
    flag("posflag", &posflag, FALSE),
    ranged("searchpnt", &searchtype, 0, set_searchpnt),  // where a search leaves the point
    number("seed", &seed, 1),
    ranged("softtab", &stabsize, 0, set_softtab),
    flag("ssave", &ssave, TRUE),
    flag("sscroll", &sscroll, FALSE),
    key("sterm", &sterm, CTRL | '['),
    flag("timeflag", &timeflag, FALSE),
    number("tpause", &term.pause, 10),
    flag("undoflag", &undoflag, TRUE),
    flag("yankflag", &yankflag, FALSE),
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

// Start-up values are in force before main() runs, for tests that start no editor too.
const bool settings_ready = (reset_globals(), true);

}  // namespace

setting_view settings() { return {table.data(), static_cast<int>(table.size())}; }

const setting* find_setting(const char* name) {
    int lo = 0, hi = named_rows() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = std::strcmp(name, table[static_cast<size_t>(mid)].name);
        if (c == 0) return &table[static_cast<size_t>(mid)];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

void reset_setting(const setting& row) {
    if (row.kind == SET_TEXT)
        bytecopy(row.text, row.start_text, row.size - 1);
    else
        *row.number = row.start;
}

void reset_globals() {
    reset_state();
    for (const setting& row : table)
        reset_setting(row);
}

}  // namespace vexil

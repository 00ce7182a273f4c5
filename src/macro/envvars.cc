// Environment variables: reading and setting the rows of the settings table by name, and
// hooks bound by name. The values computed from the editor's state are the table's own.
#include "macro/envvars.hh"

#include "host/keyboard.hh"
#include "macro/eval.hh"
#include "macro/settings.hh"
#include "macro/vars.hh"
#include "text/helpers.hh"

namespace vexil {

int deskcolor;
int diagflag;
int flickcode;
int hscrollbar;
int vscrollbar;
int mouse_move;
char palstr[NPALETTE];
char sres[NSTRING];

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

}  // namespace vexil

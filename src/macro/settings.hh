// The one table of user settings and environment variables: each row names the setting as
// the macro language's environment variable calls it, says where the setting lives and
// what it starts as, or how a variable computed from the editor's state reads and sets.
// Start-up and the tests' resets walk it; "$variables" read and write through it.
#pragma once

#include "editor.hh"

namespace vexil {

// How a setting's value reads and is set as a variable.
constexpr int SET_FLAG = 0;    // an int read as "TRUE"/"FALSE"
constexpr int SET_NUMBER = 1;  // an int read as decimal text
constexpr int SET_KEY = 2;     // an int key code read in its text form
constexpr int SET_TEXT = 3;    // a fixed text field of size bytes
constexpr int SET_HOOK = 4;    // a hook, read as the bound name (edinit binds the start-up ones)
constexpr int SET_VALUE = 5;   // computed from the editor's state by get; read only without set

struct setting {
    const char* name;        // the environment variable's name without '$'; none when it has none
    int kind;                // SET_*
    int* number;             // where a flag, number or key lives (kinds other than SET_TEXT)
    char* text;              // where a text lives (SET_TEXT), size bytes with its terminator
    keybinding* hook;        // the hook of a SET_HOOK row
    int size;                //
    int start;               // the start-up value of a number
    const char* start_text;  // the start-up value of a text
    // For rows whose reading or setting does more than the field: none means the field.
    const char* (*get)();           // the value as text
    int (*set)(const char* value);  // sets from text; its status
};

// ---- the table
struct setting_view {
    const setting* rows;
    int count;
};
// Every setting, the named ones (the environment variables) sorted by name in strcmp order,
// then the unnamed ones.
setting_view settings();
// The number of named rows: the environment variables are rows 0 .. env_count() - 1.
int env_count();
// The row of the setting named name (without '$'), or none.
const setting* find_setting(const char* name);

// ---- resets
// Puts one setting back to its start-up value (rows without a field of their own are left).
void reset_setting(const setting& row);
// Puts every global of the editor back to its start-up value: the state of editor.hh
// (records are not freed) and every row of the settings table.
void reset_globals();

}  // namespace vexil

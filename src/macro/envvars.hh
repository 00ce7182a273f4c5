// Environment variables: "$name" reads a setting or a value computed from the editor's
// state, and setting one changes the editor. The names, where each lives and how the
// computed ones read and set are rows of the settings table; this module reads and writes
// rows by name, and holds the settings that nothing but the macro language keeps and the
// binding of hooks by name.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- settings kept only for the macro language (each has its variable)
extern int deskcolor;          // "$deskcolor": the desktop colour's number (0, BLACK)
extern int diagflag;           // "$diagflag" (FALSE)
extern int flickcode;          // "$flicker" (TRUE)
extern int hscrollbar;         // "$hscrlbar" (TRUE)
extern int vscrollbar;         // "$vscrlbar" (TRUE)
extern int mouse_move;         // "$mmove", 0..2 (1)
constexpr int NPALETTE = 48;   // bytes of the palette text with its terminator
extern char palstr[NPALETTE];  // "$palette": the palette command last applied
extern char sres[NSTRING];     // "$sres": the resolution the terminal took last

// ---- filled at start-up by the binding table, which sits above this floor
// The name a hook runs: a command's name, "[name]" of a procedure; none when unset.
extern const char* (*bound_name)(const keybinding* kp);
// Binds a hook by name: empty unsets, else a command or the procedure of that name; FALSE
// after "[No such function]" when there is neither.
extern int (*bind_by_name)(keybinding* kp, const char* name);

// ---- lookup and values
// The i-th environment variable's name (without '$'), as binary() searches the table.
const char* envval(int i);
// The table index of the environment variable name (without '$'), or -1.
int env_index(const char* name);
// The value of variable i as text, valid until the next reading.
const char* env_get(int i);
// Sets variable i from text as its row says: TRUE, or the failing operation's status.
int env_put(int i, const char* value);

}  // namespace vexil

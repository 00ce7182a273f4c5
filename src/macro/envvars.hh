// Environment variables: "$name" reads a setting or a value computed from the editor's
// state, and setting one changes the editor. The names and where each lives are rows of
// the settings table; this module reads and writes rows, and holds the computed values,
// the settings that nothing but the macro language keeps, and the binding of hooks by name.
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
extern int mouseflag;          // "$msflag" (TRUE)
constexpr int NPALETTE = 48;   // bytes of the palette text with its terminator
extern char palstr[NPALETTE];  // "$palette": the palette command last applied
extern char sres[NSTRING];     // "$sres": the resolution the terminal took last
extern int saveflag;           // lastflag as "$target" was last read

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

// ---- the rows of the settings table that are not plain fields
// Computed values read through get and set through set (none: read only).
const char* get_cbflags();
int set_cbflags(const char* value);
const char* get_cbufname();
int set_cbufname(const char* value);
const char* get_cfname();
int set_cfname(const char* value);
const char* get_cmode();
int set_cmode(const char* value);
const char* get_curchar();
int set_curchar(const char* value);
const char* get_curcol();
int set_curcol(const char* value);
const char* get_curline();
int set_curline(const char* value);
const char* get_curwidth();
int set_curwidth(const char* value);
const char* get_curwind();
int set_curwind(const char* value);
const char* get_cwline();
int set_cwline(const char* value);
const char* get_fcol();
int set_fcol(const char* value);
const char* get_kill();
const char* get_language();
const char* get_line();
int set_line(const char* value);
const char* get_lwidth();
const char* get_match();
const char* get_numwind();
const char* get_orgcol();
int set_orgcol(const char* value);
const char* get_orgrow();
int set_orgrow(const char* value);
const char* get_os();
const char* get_pagelen();
int set_pagelen(const char* value);
const char* get_pending();
const char* get_progname();
const char* get_ram();
const char* get_region();
const char* get_scrname();
int set_scrname(const char* value);
const char* get_target();
int set_target(const char* value);
const char* get_time();
const char* get_version();
const char* get_wchars();
int set_wchars(const char* value);
const char* get_wline();
int set_wline(const char* value);
// Settings whose reading or setting does more than their field.
const char* get_deskcolor();
int set_deskcolor(const char* value);
int set_palette(const char* value);
int set_sres(const char* value);

}  // namespace vexil

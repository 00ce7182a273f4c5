// Key codes and their text form, the binding table, the sorted table of command names,
// and the running of bindings and hooks.
#pragma once

#include "editor.hh"

namespace vexil {

constexpr int NBINDS = 300;  // binding table entries; the last always stays the end entry

extern keybinding keytab[NBINDS];

// ---- the binding table
// Puts the default bindings back into the table (those whose command exists).
void initkeys();
// The first binding with this code, or none.
keybinding* getbind(int code);
// The first name of a type-1 entry's function, "[name]" of a procedure, or none.
const char* getfname(const keybinding* kp);
// The command function of a name, or none.
cmdfn fncmatch(const char* name);
// The name of the command bound to a key given as text, or "ERROR".
const char* transbind(char* keytext);
// Runs a binding or hook with (f, n); type 0 does nothing and gives TRUE.
int execkey(const keybinding* kp, int f, int n);
// Sets a hook from a name: empty unsets, a command, or a procedure "[name]".
int set_key(keybinding* kp, const char* name);
// Binds code to a command (type 1) or procedure (type 2); FALSE when the table is full.
int addbind(int code, int type, cmdfn fn, buffer* bp);
// Removes the binding of a key: the last binding moves into its place. FALSE if unbound.
int unbindchar(int code);
// Removes every procedure binding whose target is bp.
void unbind_buf(buffer* bp);
// Number of bindings in the table.
int nbinds();
// Reads a key for a binding command: one key when raw, else a possibly prefixed key.
int getckey(int raw);

// ---- the binding commands (f and n are ignored)
int bindtokey(int f, int n);   // "bind-to-key": asks for a command name and a key
int macrotokey(int f, int n);  // "macro-to-key": asks for a procedure name and a key
int unbindkey(int f, int n);   // "unbind-key"
int deskey(int f, int n);      // "describe-key": shows the key's command or "Not Bound"
int desbind(int f, int n);     // "describe-bindings": every command with its keys
int apro(int f, int n);        // "apropos": the same for names containing a string
// Fills "Binding list" with the commands (all, or those whose names contain text) and
// procedures with their keys, and shows it in a pop-up window; FALSE when that fails.
int buildlist(int all, const char* text);

// ---- the command-name table: the commands that exist, sorted by name in byte order
extern const name_bind names[];
extern const int numfunc;
// The sorted command names, without the closing empty entry.
name_table_view command_names();
// The name of entry i of the table.
const char* namval(int i);

}  // namespace vexil

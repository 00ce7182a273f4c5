// Starting and stopping the editor's core, the one way the editor and its tests both use;
// finding the editor's own files (start-up files, the help file) along the search path,
// and the "help" command that shows the help file.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- the core
// Starts the core on the terminal driver already in term, in start-up's order: every global
// and setting at its start-up value, the character set of the locale named ("" is the
// user's), the display (vtinit), the kill ring, hooks, first and system buffers and first
// screen (edinit), the variables, the command-line state and the character tables. FALSE
// when a step requested the exit (eexitval holds its status); stop_core is due either way.
int start_core(const char* locale);
// Stops what start_core started: the exit flag set, the locks given back, the terminal
// restored (vttidy), every screen, window, buffer and variable freed, then every global and
// setting, the locale in force before start_core, the byte mode and the character tables
// put back.
void stop_core();

// ---- the editor's own files

// The first readable candidate for name: only name itself when it holds '/', '\\' or ':';
// otherwise $HOME/name (with home), name, each $PATH element + name, the fixed directories,
// the data directory installed beside the binary's and the binary's own directory. The path
// lives in a static area until the next call; none when nothing is found.
const char* flook(const char* name, int home);

// Runs a start-up file: name, with ".cmd" added when it has no '.', found along the whole
// search path; an empty name is ".vexilrc", looked for only in $HOME and the editor's own
// directories, never where the editor happens to be started. TRUE when there is none.
int startup(const char* name);

// Runs the command lines of the editor's own file name (a path below its directories, such
// as the shipped language definitions; no directives), looked for only in the editor's own
// directories; FALSE when it is not there or a line fails, which ends it.
int run_shipped(const char* name);

// "help": shows the help file read-only in a new window.
int help(int f, int n);
// TRUE when bp is the help file's buffer as "help" shows it (read-only, invisible).
bool is_help(const buffer* bp);
// What q typed in the help window does: deletes that window, or, when it is the only one,
// says how to go back to another buffer (FALSE).
int close_help();

}  // namespace vexil

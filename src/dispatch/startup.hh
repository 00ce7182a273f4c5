// Finding the editor's own files (start-up files, the help file) along the search path,
// and the "help" command that shows the help file.
#pragma once

#include "editor.hh"

namespace vexil {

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

}  // namespace vexil

// The commands that run programs: an interactive shell, one shell command, a command's
// output piped into the buffer "command", and the current buffer passed through a filter.
#pragma once

#include "editor.hh"

namespace vexil {

int spawncli(int f, int n);  // "i-shell": SHELL, or /bin/sh
int spawn(int f, int n);     // "shell-command": one command, then "[End]" and a key
int execprg(int f, int n);   // "execute-program": the same as "shell-command"
int pipecmd(int f, int n);   // "pipe-command": the output in the VIEW buffer "command"
int filter(int f, int n);    // "filter-buffer": the text replaced by the command's output

}  // namespace vexil

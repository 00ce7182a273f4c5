// The editor's spine: start-up, the command loop with its numeric arguments, the running
// of one key, leaving the editor, and the tiny commands every other module relies on.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- start-up and the loop
// Kill ring, hooks, the buffer name, the system buffers and the first screen; FALSE (and an
// exit request with status 1) when memory runs out.
int edinit(const char* name);
// Reads the command-line options and file names; firstflag is TRUE at start-up.
int dcline(int argc, char** argv, int firstflag);
// Runs the command loop until an exit is requested; returns eexitval.
int editloop();
// A command key with the numeric argument typed for it.
struct key_arg {
    int key;
    int f;  // TRUE when an argument was typed
    int n;  // the argument, 1 when none was
};
// Completes key, just read, into the command key and its argument: a pending prefix with
// the argument given to it, meta digits ("Esc 1 2"), or the universal-argument key with
// its digits and repeats; shows the argument on the message line as it is typed.
key_arg gather_argument(int key);
// The status the last key's command returned (the loop itself does not use it).
int last_command_status();
// Runs the binding of key, or inserts it into the current buffer.
int execute(int key, int f, int n);
// Start-up to exit, as the process runs it; returns the exit status.
int vexil_main(int argc, char** argv);
// Frees every screen, window and buffer (the state edinit made), for a clean shutdown.
void edfree();

// ---- leaving
int quit(int f, int n);       // "exit-vexil"
int quickexit(int f, int n);  // "quick-exit": saves every changed buffer, then leaves
// "suspend-vexil": gives the terminal back and stops the editor until the shell continues
// it (fg), the screen then redrawn; FALSE, with a message, where the shell has no job control.
int suspend_vexil(int f, int n);

// ---- small commands
int nullproc(int f, int n);  // "nop"
int unarg(int f, int n);     // "universal-argument" (the loop itself recognises reptc)

}  // namespace vexil

// The calls the text floor makes into the floors above it. Each is a pointer that start-up
// (edinit) fills with the higher floor's function, so these are the only arrows that run up
// from text, and they are all here.
#pragma once

#include "editor.hh"

namespace vexil {

// Runs a binding or hook with (f, n); type 0 does nothing and gives TRUE (the binding
// table's execkey). Buffer switching, self-insertion and the file commands run hooks.
extern int (*run_binding)(const keybinding* kp, int f, int n);
// Reads file fname into the current buffer, locking it when lock is TRUE (the file
// module's readin); a buffer named for a file is read when it is first shown.
extern int (*read_buffer_file)(const char* fname, int lock);
// Removes every procedure binding whose target is bp (the binding table's unbind_buf),
// for a buffer being deleted.
extern void (*drop_bindings)(buffer* bp);
// TRUE when the abort key was typed during long work, looked for without waiting (the
// terminal's abort_waiting); a long yank asks it between pieces of its text.
extern int (*abort_asked)();

// ---- the message line, which belongs to the display (host/ reports through these too)
// Formats a message onto the message line unless discmd is off (the display's mlwrite).
extern void (*show_message)(const char* fmt, ...);
// A failure cutting a command short, shown even with discmd off (the display's mlabort).
extern void (*show_failure)(const char* fmt);
// Asks question + " [y/n]? " and reads one key: TRUE for y/Y, ABORT for the abort key,
// else FALSE (the prompts' mlyesno). Emptying a changed buffer asks "Discard changes".
extern int (*ask_yes_no)(const char* question);

}  // namespace vexil

// The editor's doors to the host's programs: running a command with the terminal handed
// over, private work files for pipes and filters, and the rescue of changed buffers when
// the terminal goes away or the editor is told to end.
#pragma once

#include <csignal>
#include <string>

#include "editor.hh"

namespace vexil {

// ---- running programs
// Runs cmd through the host shell with the terminal given back to it for the time; TRUE
// when the shell reported status 0. When the terminal cannot be taken back, the changed
// buffers are rescued and the process ends with status 1. The screen then needs a full
// redraw (the caller's sgarbf).
int callout(const char* cmd);
// Runs cmd through the host shell without the terminal: the whole command, every part of
// it, reads the file in (or nothing when in is none) and writes to the file out, its error
// output to the file err (none: to out). The program runs in a process group of its own
// while the editor keeps the terminal and watches it: the abort key ends the whole group
// (ABORT), and a hang-up or a termination ends it and rescues at once. TRUE when the shell
// reported status 0, FALSE otherwise (also when it could not be started).
int run_redirected(const char* cmd, const char* in, const char* out, const char* err);
// The shell for "i-shell": SHELL, or "/bin/sh" when it is not set.
const char* shell_program();
// Moves the terminal cursor to (row, col), keeping the display's record of where it is
// (filled at start-up with the message line's movecursor); callout parks it on the last
// row before handing the terminal over.
extern void (*park_cursor)(int row, int col);

// ---- work files
// Creates an empty private work file (mode 0600) in TMPDIR, else /tmp, and writes its name
// into name (NFILEN bytes); the open descriptor, or -1 when none could be made.
int mkwork(char* name);

// ---- the rescue of changed buffers
// The signal that asked the editor to end (SIGHUP, SIGTERM, SIGQUIT, SIGINT), or 0. The
// handler only sets it; key reading sees it and rescues at once.
extern volatile std::sig_atomic_t rescue_signal;
// Makes those signals set rescue_signal (those ignored from the start, as under nohup,
// stay ignored), and catches the fatal signals.
void catch_rescue_signals();
// Makes every signal that ends the process at once (a fault, an abort, a CPU or timer limit,
// a power failure) rescue the changed buffers first, on a stack of its own so that a stack
// overflow is rescued too, give the terminal back and end the process by that signal. A
// fault goes on after the rescue to the handler that was there before (a sanitizer's).
void catch_fatal_signals();
// Writes every changed buffer, without touching its file, to a rescue file of its own:
// NAME.vexil-save beside the file (a numbered name when that exists), or in the home
// directory when the file's directory cannot take it or the buffer has no file name.
// The rescue allocates nothing. Returns one line per buffer saying where its text went or
// that it could not be saved, names shown with their control characters escaped as the
// mode line shows them; empty when no buffer was changed.
std::string rescue_all();
// The terminal is gone or the editor was told to end (sig, or 0 for the end of input):
// rescues, releases the file locks, gives the terminal back, reports the rescue files on
// standard error and ends the process: by the signal sig, or at the end of input with
// status 1 after a rescue and 0 when nothing needed one.
[[noreturn]] void rescue_exit(int sig);
// Rescues, releases the file locks, reports the rescue files on standard error and ends the
// process with status (the terminal is not the editor's any more).
[[noreturn]] void leave_rescued(int status);
// The line terminator saving writes after each line ("$lterm", filled at start-up); when
// none or empty, a buffer read with CR LF line ends gets them, any other a newline.
extern const char* rescue_line_end;
// Enciphers a CRYPT buffer's text for its rescue file as a save would (filled at start-up;
// none writes the text as it is): called with no text to start a file, then with each run
// of its text in order, changed in place.
extern void (*rescue_cipher)(buffer* bp, char* text, long len);

}  // namespace vexil

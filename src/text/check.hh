// The invariant checker: the structural facts that every command must leave true of the
// buffers' rings of lines, the points and marks in them, narrowing, the undo log and the
// windows of every screen. The test build's command loop runs it after every command and
// stops the editor on the first fault; the release build never calls it.
#pragma once

#include <string>

#include "editor.hh"

namespace vexil {

// The first broken invariant of bp, described in a sentence, or empty when all hold:
// - its ring of lines is linked both ways through its header, which holds no text, and every
//   line's used bytes fit its size;
// - its kept line count, when known, is the number of lines, and the line whose number is
//   kept is one of them with that number;
// - every point, mark and top line of a window showing it, on every screen, its own copies
//   while no window shows it, and the positions held in it, lie on a line of the ring at an
//   offset within the line's text and, in UTF-8 mode, never inside a character;
// - the chains of lines cut off by narrowing end, hold no line of the ring and are linked
//   both ways, and only a narrowed buffer has them;
// - its undo log has undo_count records and its redo list redo_count, each of a known kind
//   with sound fields, lying in order in blocks linked both ways.
std::string check_buffer(const buffer* bp);

// The first broken invariant of the whole editor, or empty: every buffer as check_buffer
// says, the window counts of the buffers, each window showing a listed buffer, the windows
// of each screen filling its rows, the current window on the current screen and showing the
// current buffer.
std::string check_invariants();

// What the test build does with a broken invariant: by default writes the fault and the
// command it followed (a key, a command line) to stderr and aborts. A fuzzer may name the
// sequence that led there before it aborts.
extern void (*invariant_broken)(const char* after, const char* fault);
// Runs check_invariants and hands a fault to invariant_broken: for the test build's command
// loop and command lines, after every command.
void check_after_command(const char* after);

}  // namespace vexil

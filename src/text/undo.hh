// The memory reserve behind every allocation of records and lines, and the undo log and
// redo list of each buffer. When the platform has no memory left the reserve gives back
// the last step of the least recently used buffer's redo list, or else its oldest undo
// records, and retries.
#pragma once

#include <cstddef>

#include "editor.hh"

namespace vexil {

// ---- the memory reserve
// Allocate size bytes, freeing undo records of the least recently used buffer when memory
// is short; none when nothing is left to free.
void* room(size_t size);
// Resize p (null p allocates) with the same fallback; none leaves p untouched.
void* reroom(void* p, size_t size);
// The buffer the reserve takes undo records from: the smallest last_access above 0.
buffer* getoldb();

// ---- the undo log
// Record kinds; the undo list shows each with a six-character label.
constexpr int CMND = 1;  // a command boundary
constexpr int DELC = 2;  // count copies of a character were deleted ('\r': line breaks)
constexpr int INSC = 3;  // count characters were inserted
constexpr int DSTR = 4;  // the recorded text was deleted
constexpr int ISTR = 5;  // a string of count characters was inserted
constexpr int REPC = 6;  // the character here was replaced; the record keeps the old one
constexpr int CPOS = 7;  // a point position

// Adds a record for the current buffer at the current window's point, or merges it into
// the newest one (a boundary after a boundary, an insertion after an insertion). data is
// the character (DELC, INSC, REPC) or the count bytes of deleted text (DSTR). Nothing is
// recorded while undo is off or undoing is set, or when memory is short. While undo_op
// runs, the record goes to the redo list; a change made afresh empties the redo list.
void undo_insert(int kind, int count, const char* data);
// The same at offset o of line lp of the current buffer.
void undo_insert_at(int kind, int count, const char* data, const line* lp, int o);
// An insertion of count characters (the first is data[0]) that made lp, a new last line:
// one INSC record that counts the line end too, so that undoing removes the line again.
// Typing on after it merges into it as typing elsewhere does.
void undo_insert_last_line(int count, const char* data, const line* lp);
// Undoes the newest record of the current window's buffer and removes it, recording what
// undoing changes into the buffer's redo list; its status.
int undo_op();
// TRUE: "undo" puts a run of deleted lines back at once, as undoing them one by one would.
// Tests turn it off to compare the two.
extern int undo_in_runs;
// Redoes the newest record of the current window's buffer's redo list and removes it,
// recording into the undo log; its status. A step that runs out of memory having changed
// nothing stays on the list.
int redo_op();
// Frees a buffer's whole log and redo list; the text counts as changed from any state the
// records knew (the caller may go on to change it unrecorded).
void undo_zot(buffer* bp);
// Frees the logs and redo lists of all buffers.
void undo_dump();
// bp's text changed without a record (lines added behind the log): no record can bring
// back a text it had, and what could be redone is forgotten.
void undo_unrecorded(buffer* bp);
// bp's text is now what its file holds: undo and redo that bring this text back clear
// BUF_CHANGED, and a step away from it sets it again.
void undo_saved(buffer* bp);
// Fills "[Undos]" with the current buffer's log, newest first, then under a heading line
// of its own its redo list, the next to redo first; FALSE when a line can not be added.
int undolist();
// The line number of lp in the current buffer: 1 for the first line, one past the last
// for the header line.
int undo_lineno(const line* lp);

// ---- reading the log, for the invariant checker
// What one record holds, data aside.
struct undo_entry {
    int kind;
    int line;  // line number of the point when it was made, 1 for the first line
    int offset;
    int count;
    int line_end;     // 1 when count includes the line end of a new last line
    bool terminated;  // DSTR only: its text is followed by its terminator
};
// The record after rp in bp's log: the newest for rp none; none after the oldest.
const undo_rec* undo_next(const buffer* bp, const undo_rec* rp);
// The same in bp's redo list: the next to redo for rp none.
const undo_rec* redo_next(const buffer* bp, const undo_rec* rp);
// The facts of record rp.
undo_entry undo_entry_of(const undo_rec* rp);
// Bytes of memory that the records of all undo logs and redo lists take, in their blocks
// (for tests and benchmarks).
size_t undo_bytes();
// What is wrong with the memory blocks bp's undo log and redo list lie in, or none.
const char* undo_blocks_fault(const buffer* bp);

// ---- undo commands
int undo(int f, int n);         // "undo": takes back n commands
int redo(int f, int n);         // "redo": applies again the n commands undone last
int undo_delete(int f, int n);  // "delete-undos": empties the current buffer's log; TRUE

// ---- injected failures, for tests
// Make the nth platform allocation from now fail (1 = the next); with persistent, that one
// and every later one fails. 0 switches injection off.
void room_inject(long nth, bool persistent = false);
// Platform allocations attempted since the last room_inject call.
long room_attempts();

}  // namespace vexil

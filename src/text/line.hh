// Line primitives: the only code that changes the text of a buffer. Each works on the
// current window's point in the current buffer, keeps every window's point, top line and
// marks (on every screen) consistent, records its undo steps, marks windows for redisplay
// and refuses VIEW mode. Deletions feed the kill ring (text/kill.hh).
#pragma once

#include "editor.hh"

namespace vexil {

// ---- allocation of records and lines
// New line with size = used = n, through the memory reserve; none (and "%%Out of memory"
// on the message line) when memory runs out.
line* lalloc(int n);
// Release a line's memory (the line must already be unlinked or be a header).
void lrelease(line* lp);
// Unlink and free a line of buffer owner, moving every window position, top line and mark,
// and every saved buffer position, off it to offset 0 of its next line. Without the owner
// every buffer's line count is forgotten (and counted again when next asked for).
void lfree(line* lp, buffer* owner = nullptr);
// Link lp into bp before line at (the header: at the end), without undo or window update.
void llink(buffer* bp, line* at, line* lp);

// ---- line numbers
// Each costs no more than walking from the line to the nearest of the buffer's top, its end
// and the line whose number was found last.
// The number of line lp in bp, counting from 1 at the first visible line; the header line
// (the end of the buffer), or a line that is not in bp, counts one past the last line.
long linenumber(const buffer* bp, const line* lp);
// Line number n of bp (the first for n < 1, the header line past the last); remembered.
line* line_at(buffer* bp, long n);
// The number of lines of bp's visible text (kept, counted only after lines_relinked).
long buffer_lines(buffer* bp);
// Tells the line numbers and counts that lines were linked into or out of a buffer other
// than one by one (freeing a buffer's lines, narrowing).
void lines_relinked();
// The same for the lines of bp alone, which keeps every other buffer's count.
void lines_relinked(buffer* bp);
// The line whose number was found last, which the searches above start from; bp is none
// when no number is kept. For the invariant checker.
struct line_anchor {
    const buffer* bp;
    const line* lp;  // never a header line
    long number;
};
line_anchor known_line();

// ---- changing the current buffer
// Record that the current buffer changed: flag goes to every window showing it (WIN_HARD
// when it is shown in other than one window); the first change also redraws mode lines.
void lchange(int flag);
// Insert n copies of c at the point; TRUE, FALSE (n < 0 or no memory), rdonly in VIEW.
int linsert(int n, int c);
// Insert n copies of the len bytes at s (one character, no line break) at the point,
// recorded as typed characters; FALSE when n < 0 or memory runs out.
int linsert_chars(int n, const char* s, int len);
// Split the point's line at the point; the point ends at the start of the second half.
int lnewline();
// Delete n characters after (n > 0) or before (n < 0) the point, a line break counting as
// one; with kflag the text also goes to the current kill buffer. FALSE at a buffer end.
int ldelete(long n, int kflag);
// The bytes that n characters after (before, for chars_back) the point take, a line break
// counting one; characters missing at the buffer's end (start) count one byte each, so
// that deleting that many still stops there. In byte mode n itself.
long chars_ahead(long n);
long chars_back(long n);
// The bytes from offset ao of line a to the later position bo of line b, a line break
// counting one (the lines between are walked).
long span_bytes(const line* a, int ao, const line* b, int bo);
// Join the point's line with the next; at the last line only an empty line is removed.
int ldelnewline();
// Insert a string, '\r' meaning a line break, as one undo step.
int linstr(const char* s);
// Insert len bytes at the point as one undo step, each "\r\n", '\r' or '\n' a line break,
// fast for any size (every line is made once); the point ends after them. FALSE with
// nothing changed when memory runs out, rdonly in VIEW mode.
int linsert_block(const char* s, long len);
// The same with only '\r' a line break, every other byte going into its line as it is.
int linsert_killed(const char* s, long len);
// The same with the line breaks where marks[i] is not 0 (the byte there is then not
// inserted), every other byte, a carriage return too, going into its line as it is.
int linsert_marked(const char* s, const char* marks, long len);
// Insert len bytes exactly as they are (no line breaks), recorded as one insertion.
int linsert_bytes(const char* s, int len);
// Replace the byte at offset o of lp, a line of the current buffer, with c, recorded so that
// undo puts the old byte back; rdonly in VIEW mode.
int lreplace_byte(line* lp, int o, int c);
// Cut lp, a line of the current buffer, to its first n bytes, recorded as a deletion;
// positions past the new end go to it. rdonly in VIEW mode.
int ltruncate(line* lp, int n);
// Overwrite the character at the point with c (a tab not at its last column stays).
int lowrite(int c);
// Overwrite with a string, '\r' meaning a line break.
int lover(const char* s);
// Copy at most the first 127 characters of the point's line into buf and terminate it.
void getctext(char* buf);
// Append a line holding s at the end of bp, without undo, window update or change mark.
int addline(buffer* bp, const char* s);
// The same with an explicit length, for text that may hold NUL bytes.
int addline_len(buffer* bp, const char* s, int len);

// ---- chains of whole lines
// A new line holding the n bytes at s, carved from the line arena (for the lines of a file),
// linked to itself; none when memory runs out (no message).
line* lmake(const char* s, int n);
// Lines not in any buffer, added at the end; freed unless a buffer takes them.
struct line_chain {
    line* first = nullptr;
    line* last = nullptr;
    long chars = 0;  // text and line ends, as the undo log counts an insertion
    line_chain() = default;
    line_chain(const line_chain&) = delete;
    line_chain& operator=(const line_chain&) = delete;
    ~line_chain();
    // Takes lp (a line of no buffer) as the last line.
    void add(line* lp);
};
// Link the lines of chain in before the point's line, the point being at the start of a
// line or at the end of the buffer, as one insertion that undo takes back; the point and
// every position after it stay after the lines, the chain is left empty. rdonly in VIEW
// mode; FALSE (and a message) when the point is inside a line.
int linsert_chain(line_chain& chain);

// ---- narrowing
// Cut the lines of bp before first, and those from end on (end may be the header: none),
// off into bp's narrow_top and narrow_bottom chains (each ends in a null next). The undo
// log goes, since it counts lines from the first visible one. Positions and top lines on
// the lines cut off are the caller's to move.
void lnarrow(buffer* bp, line* first, line* end);
// Link bp's narrow chains back above and below its visible lines; the window wp's point and
// marks at the end of the buffer go to the first line linked back below. The undo log goes.
void lwiden(buffer* bp, window* wp);

}  // namespace vexil

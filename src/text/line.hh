// Line primitives: the only code that changes the text of a buffer. Each works on the
// current window's point in the current buffer, keeps every window's point, top line and
// marks (on every screen) consistent, records its undo steps, marks windows for redisplay
// and refuses VIEW mode. The kill ring that deletions feed lives here too.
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
// than through the primitives here (narrowing, freeing a buffer, splicing in a chain).
void lines_relinked();
// The same for the lines of bp alone, which keeps every other buffer's count.
void lines_relinked(buffer* bp);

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
// Insert len bytes exactly as they are (no line breaks), recorded as one insertion.
int linsert_bytes(const char* s, int len);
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

// ---- the kill ring: 16 kill buffers, each a chain of 250-byte chunks
constexpr int NKILLS = 16;
constexpr int KBLOCK = 250;
struct kill_chunk {
    kill_chunk* next;
    char text[KBLOCK];
};
extern kill_chunk* kbufh[NKILLS];  // first chunk; none when the kill buffer is empty
extern kill_chunk* kbufp[NKILLS];  // last chunk
extern int kused[NKILLS];          // bytes in use at the start of the last chunk (KBLOCK: full)
extern int kskip[NKILLS];          // bytes unused at the start of the first chunk
extern int kill_index;             // the current kill buffer
extern int last_size;              // characters inserted by the last repetition of the last yank
extern int yankflag;               // a yank leaves the point before the yanked text

// Empties every kill buffer and makes the first one current.
void kill_init();
// Frees every chunk of the ring (for shutting down).
void kill_free();
// Empty the current kill buffer.
void kdelete();
// Make the next kill buffer current (15 wraps to 0) and empty it.
void next_kill();
// Add c at the end (direction 0) or the front (1) of the current kill buffer; FALSE (and
// "%%Out of memory") when no chunk can be had.
int kinsert(int direction, int c);
// Calls fn for each character of the current kill buffer, in order.
template <class F>
void each_killed(F fn) {
    int k = kill_index;
    for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next) {
        int from = cp == kbufh[k] ? kskip[k] : 0;
        int to = cp == kbufp[k] ? kused[k] : KBLOCK;
        for (int i = from; i < to; ++i)
            fn(static_cast<unsigned char>(cp->text[i]));
    }
}

// ---- kill ring commands
int yank(int f, int n);        // "yank": insert the current kill buffer n times
int cycle_ring(int f, int n);  // "cycle-ring": n non-empty kill buffers back (forward if n < 0)
int yank_pop(int f, int n);    // "yank-pop": replace the text just yanked by an older kill
int clear_ring(int f, int n);  // "delete-kill-ring": empty all kill buffers

}  // namespace vexil

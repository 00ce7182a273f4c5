// Line primitives: the only code that changes the text of a buffer. Each works on the
// current window's point in the current buffer, keeps every window's point, top line and
// marks (on every screen) consistent, marks windows for redisplay and refuses VIEW mode.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- allocation of records and lines
// New line with size = used = n, through the memory reserve; none (and "%%Out of memory"
// on the message line) when memory runs out.
line* lalloc(int n);
// Release a line's memory (the line must already be unlinked or be a header).
void lrelease(line* lp);
// Unlink and free a line, moving every window position, top line and mark, and every saved
// buffer position, off it to offset 0 of its next line.
void lfree(line* lp);

// ---- changing the current buffer
// Record that the current buffer changed: flag goes to every window showing it (WIN_HARD
// when it is shown in other than one window); the first change also redraws mode lines.
void lchange(int flag);
// Insert n copies of c at the point; TRUE, FALSE (n < 0 or no memory), rdonly in VIEW.
int linsert(int n, int c);
// Split the point's line at the point; the point ends at the start of the second half.
int lnewline();
// Delete n characters after (n > 0) or before (n < 0) the point, a line break counting as
// one; with kflag the text also goes to the current kill buffer. FALSE at a buffer end.
int ldelete(long n, int kflag);
// Join the point's line with the next; at the last line only an empty line is removed.
int ldelnewline();
// Insert a string, '\r' meaning a line break.
int linstr(const char* s);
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

}  // namespace vexil

// The kill ring: sixteen kill buffers that deletions feed and yanks insert from, and its
// commands. A line break in a kill buffer is the byte '\r'; a carriage return or a NUL of
// the text itself is held as a NUL followed by that byte, so that it comes back as itself.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- the ring: 16 kill buffers, each a chain of 250-byte chunks
constexpr int NKILLS = 16;
constexpr int KBLOCK = 250;
constexpr char KLIT = 0;  // the next byte is one of the text, not a line break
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
// Add c at the end (direction 0) or the front (1) of the current kill buffer, '\r' meaning a
// line break; FALSE (and "%%Out of memory") when no chunk can be had.
int kinsert(int direction, int c);
// The same for a byte of a line's text: a carriage return stays a byte of the line.
int kinsert_byte(int direction, int c);
// Adds the n bytes of a line's text at s, in their order, at the end (direction 0) or the
// front (1) of the current kill buffer, as n calls of kinsert_byte would; FALSE when memory
// ran out, with the bytes up to the chunk that could not be had already added.
int kinsert_text(int direction, const char* s, int n);

// Calls fn(c, brk) for each character of the current kill buffer, in order: brk is true
// for a line break, whose c is '\r'.
template <class F>
void each_kill_char(F fn) {
    int k = kill_index;
    bool literal = false;  // the byte before was KLIT
    for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next) {
        int from = cp == kbufh[k] ? kskip[k] : 0;
        int to = cp == kbufp[k] ? kused[k] : KBLOCK;
        for (int i = from; i < to; ++i) {
            char c = cp->text[i];
            if (!literal && c == KLIT) {
                literal = true;
                continue;
            }
            fn(static_cast<unsigned char>(c), !literal && c == '\r');
            literal = false;
        }
    }
}
// Calls fn for each character of the current kill buffer, in order, a line break as '\r'
// (the form the macro language sees).
template <class F>
void each_killed(F fn) {
    each_kill_char([&](int c, bool) { fn(c); });
}

// ---- kill ring commands
int yank(int f, int n);        // "yank": insert the current kill buffer n times
int cycle_ring(int f, int n);  // "cycle-ring": n non-empty kill buffers back (forward if n < 0)
int yank_pop(int f, int n);    // "yank-pop": replace the text just yanked by an older kill
int clear_ring(int f, int n);  // "delete-kill-ring": empty all kill buffers

}  // namespace vexil

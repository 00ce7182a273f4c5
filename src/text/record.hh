// Line records: making the two kinds (editor.hh describes them) and the side table that
// holds the links of compact lines that are not their neighbours. For the text layer: the
// rest of the editor reads lines through editor.hh alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor.hh"

namespace vexil {

namespace lrec {
// A variable-length number at p: seven bits a byte, the lowest first, the top bit of a byte
// saying that another follows.
inline uint32_t varint(const unsigned char* p) {
    uint32_t v = p[0];
    if (v < 0x80) return v;
    v &= 0x7F;
    for (int shift = 7;; shift += 7) {
        uint32_t b = *++p;
        v |= (b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
}
// Past the variable-length number at p.
inline const unsigned char* skip(const unsigned char* p) {
    while (*p & 0x80)
        ++p;
    return p + 1;
}
}  // namespace lrec

// ---- making records
// Writes a full line's header for n bytes of text (size = used = n) at mem, linked to
// itself; the line.
line* lrec_full(void* mem, int n);
// The bytes a compact line of n text bytes takes, carved back bytes after the record carved
// before it (0 when it is the first of its chunk).
size_t lrec_compact_bytes_wide(int n, size_t back);
inline bool lrec_short(int n, size_t back) { return n < 0x100 && back < 0x100; }
inline size_t lrec_compact_bytes(int n, size_t back) {
    if (lrec_short(n, back)) return LT_SHORT_HEAD + static_cast<size_t>(n);
    return lrec_compact_bytes_wide(n, back);
}
// Writes a compact line's header at mem, which has room for lrec_compact_bytes(n, back):
// size = used = n, linked to itself; the line.
line* lrec_compact_wide(void* mem, int n, size_t back);
inline line* lrec_compact(void* mem, int n, size_t back) {
    if (!lrec_short(n, back)) return lrec_compact_wide(mem, n, back);
    auto* p = static_cast<unsigned char*>(mem);  // a short line after a short line
    p[0] = LT_SHORT_HEAD << 4 | LT_LONE;
    p[1] = static_cast<unsigned char>(back);
    p[2] = p[3] = static_cast<unsigned char>(n);
    return lrec::at(p);
}
inline bool lcompact(const line* lp) { return !(lp->tag_ & LT_FULL); }
// The record carved right after a compact line, whether or not it is linked to it.
const line* lrec_after(const line* lp);
// The record carved right before a compact line, none for the first of its chunk.
const line* lrec_before(const line* lp);

// ---- relinking
// Sets both links of lp at once; a compact line needs at most one side entry for them.
void lset_links(line* lp, line* prev, line* next);
// Links lp (linked to itself) after pv and before nx: pv's next and lp's links are set, nx's
// previous is the caller's. Quick for a line carved right after pv.
void lset_between(line* lp, line* pv, line* nx);

// ---- the side table
// Relinking a compact line can add one entry to the table: every change that relinks
// reserves room first, so that running out of memory stops it before anything changed.
// Room for k more entries (the table grows through the memory reserve); false when memory
// runs out, with nothing changed.
extern long side_free;  // entries that fit without growing
bool side_grow(int k);
inline bool side_reserve(int k) { return side_free >= k || side_grow(k); }
// Forgets the side entry of lp, which is being freed: its links are not read again (a
// compact line is then linked to itself).
void side_release(line* lp);
// Entries held, and whether lp has one (for the checker and tests).
long side_entries();
bool side_has(const line* lp);

}  // namespace vexil

// Chunks are kept in an array sorted by address, so the chunk of a line is found by binary
// search; each chunk counts its live lines. Carving only ever happens in the newest chunk,
// and each line carved is a compact record that knows the distance back to the one before.
#include "text/arena.hh"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/record.hh"
#include "text/undo.hh"

namespace vexil {

namespace {

// A little under a megabyte, so that with the allocator's header a chunk fills whole pages.
constexpr size_t CHUNK = 1024 * 1024 - 64;
constexpr int BIG = CHUNK / 8;  // lines at least this long are full lines of their own
constexpr size_t NONE = SIZE_MAX;

struct chunk {
    char* base;
    size_t used;
    size_t last;  // where the record carved last starts, NONE before the first
    long live;
};

chunk* chunks;  // sorted by base
int nchunks;
int capchunks;
int current = -1;  // index of the chunk being carved, or -1

// Index of the chunk holding p, or -1.
int find_chunk(const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    int lo = 0, hi = nchunks - 1, found = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (reinterpret_cast<uintptr_t>(chunks[mid].base) <= a) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found >= 0 && a - reinterpret_cast<uintptr_t>(chunks[found].base) < CHUNK) return found;
    return -1;
}

// Makes a new chunk the current one; false when memory runs out.
bool new_chunk() {
    if (nchunks == capchunks) {
        int cap = capchunks ? capchunks * 2 : 64;
        auto* nc = static_cast<chunk*>(reroom(chunks, sizeof(chunk) * static_cast<size_t>(cap)));
        if (!nc) return false;
        chunks = nc;
        capchunks = cap;
    }
    auto* base = static_cast<char*>(room(CHUNK));
    if (!base) return false;
    int at = 0;
    while (at < nchunks && chunks[at].base < base)
        ++at;
    std::memmove(chunks + at + 1, chunks + at, sizeof(chunk) * static_cast<size_t>(nchunks - at));
    chunks[at] = chunk{base, 0, NONE, 0};
    ++nchunks;
    current = at;
    return true;
}

}  // namespace

line* aalloc(int n) {
    if (n >= BIG) {
        void* mem = room(LF_HEAD + static_cast<size_t>(n));
        return mem ? lrec_full(mem, n) : nullptr;
    }
    // Linking the line in may give it a side entry.
    if (!side_reserve(2)) return nullptr;
    size_t back = 0;
    if (current >= 0 && chunks[current].last != NONE)
        back = chunks[current].used - chunks[current].last;
    size_t need = lrec_compact_bytes(n, back);
    // A byte is always left at a chunk's end, so the record after the last one carved is
    // never another allocation's.
    if (current < 0 || CHUNK - chunks[current].used <= need) {
        if (!new_chunk()) return nullptr;
        need = lrec_compact_bytes(n, back = 0);
    }
    chunk* cp = &chunks[current];
    char* at = cp->base + cp->used;
    cp->last = cp->used;
    cp->used += need;
    ++cp->live;
    line* lp = lrec_compact(at, n, back);  // last: its byte stores may alias the chunk's fields
    return lp;
}

bool arena_release(line* lp) {
    int i = find_chunk(lp);
    if (i < 0) return false;
    chunk& c = chunks[i];
    if (--c.live > 0) return true;
    if (i == current) {
        c.used = 0;  // the current chunk is carved again from its start
        c.last = NONE;
        return true;
    }
    std::free(c.base);
    std::memmove(chunks + i, chunks + i + 1, sizeof(chunk) * static_cast<size_t>(nchunks - i - 1));
    --nchunks;
    if (i < current) --current;
    return true;
}

bool arena_holds(const line* lp) { return find_chunk(lp) >= 0; }

int arena_chunks() { return nchunks; }

size_t arena_bytes() { return static_cast<size_t>(nchunks) * CHUNK; }

}  // namespace vexil

// Chunks are kept in an array sorted by address, so the chunk of a line is found by binary
// search; each chunk counts its live lines. Carving only ever happens in the newest chunk.
#include "text/arena.hh"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/undo.hh"

namespace vexil {

namespace {

// A little under a megabyte, so that with the allocator's header a chunk fills whole pages.
constexpr size_t CHUNK = 1024 * 1024 - 64;
constexpr size_t BIG = CHUNK / 8;  // lines at least this long are allocated on their own
constexpr size_t ALIGN = alignof(line);

struct chunk {
    char* base;
    size_t used;
    long live;
};

chunk* chunks;  // sorted by base
int nchunks;
int capchunks;
int current = -1;  // index of the chunk being carved, or -1

size_t record_size(int n) {
    return (sizeof(line) + static_cast<size_t>(n) + ALIGN - 1) & ~(ALIGN - 1);
}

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
    chunks[at] = chunk{base, 0, 0};
    ++nchunks;
    current = at;
    return true;
}

}  // namespace

line* aalloc(int n) {
    size_t need = record_size(n);
    line* lp;
    if (need >= BIG) {
        lp = static_cast<line*>(room(sizeof(line) + static_cast<size_t>(n)));
        if (!lp) return nullptr;
    } else {
        if (current < 0 || CHUNK - chunks[current].used < need) {
            if (!new_chunk()) return nullptr;
        }
        chunk* cp = &chunks[current];
        lp = reinterpret_cast<line*>(cp->base + cp->used);
        cp->used += need;
        ++cp->live;
    }
    lset_forw(lp, lp);
    lset_back(lp, lp);
    lset_size(lp, n);
    lset_used(lp, n);
    return lp;
}

bool arena_release(line* lp) {
    int i = find_chunk(lp);
    if (i < 0) return false;
    chunk& c = chunks[i];
    if (--c.live > 0) return true;
    if (i == current) {
        c.used = 0;  // the current chunk is carved again from its start
        return true;
    }
    std::free(c.base);
    std::memmove(chunks + i, chunks + i + 1, sizeof(chunk) * static_cast<size_t>(nchunks - i - 1));
    --nchunks;
    if (i < current) --current;
    return true;
}

int arena_chunks() { return nchunks; }

size_t arena_bytes() { return static_cast<size_t>(nchunks) * CHUNK; }

}  // namespace vexil

// The two kinds of line record and the side table. A compact line's links that are not its
// neighbours live in an open-addressing table keyed by the line's address (linear probing,
// deletion by shifting back), with one entry held apart: appending lines one after another
// (reading a file) only ever moves the last line's entry, and that one never touches the
// table itself.
#include "text/record.hh"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/undo.hh"

namespace vexil {

namespace {

// Bytes a variable-length number v takes at the least.
int width(uint32_t v) {
    int w = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++w;
    }
    return w;
}

// Writes v in exactly w bytes (a wider field than v needs holds it with empty high groups).
unsigned char* put_varint(unsigned char* p, uint32_t v, int w) {
    for (int i = 0; i < w; ++i) {
        unsigned char b = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
        *p++ = i + 1 < w ? static_cast<unsigned char>(b | 0x80) : b;
    }
    return p;
}

unsigned char* bytes_of(line* lp) { return reinterpret_cast<unsigned char*>(lp); }

// ---- the table
struct side_entry {
    const line* key;  // none: an empty slot
    line* next;       // the next line, while LT_NEXT is clear
    line* prev;       // the previous line, while LT_PREV is clear
};

constexpr size_t FIRST = 64;     // the table's first slots, which need no allocation
constexpr int FIRST_SHIFT = 58;  // 64 - log2(FIRST)
// Entries a change may add beyond the room it reserved: linking a line read from a file,
// freeing a line, narrowing and widening add a few each and cannot fail.
constexpr size_t SPARE = 16;

side_entry first_slots[FIRST];
side_entry* slots = first_slots;
size_t nslots = FIRST;
int shift = FIRST_SHIFT;  // 64 - log2(nslots)
size_t stored;            // entries in the slots
side_entry apart;         // the entry held apart, key none when there is none

// Entries that may still be added within half the slots, after the spare ones.
void count_free() {
    side_free =
        static_cast<long>(nslots / 2) - static_cast<long>(stored) - 1 - static_cast<long>(SPARE);
}

size_t home(const line* key) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift);
}

side_entry* find_slot(const line* key) {
    size_t mask = nslots - 1;
    for (size_t i = home(key);; i = (i + 1) & mask) {
        if (slots[i].key == key) return &slots[i];
        if (!slots[i].key) return nullptr;
    }
}

void put_slot(const side_entry& e) {
    if (stored + 1 >= nslots) {
        // Only a change that relinked without reserving its room gets here.
        std::fprintf(stderr, "vexil: the side table of line links is full\n");
        std::abort();
    }
    size_t mask = nslots - 1;
    size_t i = home(e.key);
    while (slots[i].key)
        i = (i + 1) & mask;
    slots[i] = e;
    ++stored;
    --side_free;
}

void erase_slot(side_entry* e) {
    size_t mask = nslots - 1;
    auto i = static_cast<size_t>(e - slots);
    size_t j = i;
    for (;;) {
        slots[i].key = nullptr;
        for (;;) {
            j = (j + 1) & mask;
            if (!slots[j].key) {
                --stored;
                ++side_free;
                return;
            }
            size_t k = home(slots[j].key);
            // the entry at j stays when its home lies cyclically in (i, j]
            bool stays = i <= j ? i < k && k <= j : i < k || k <= j;
            if (!stays) break;
        }
        slots[i] = slots[j];
        i = j;
    }
}

side_entry* find(const line* key) {
    if (apart.key == key) return &apart;
    return find_slot(key);
}

// A new entry for key, which has none.
side_entry* insert(const line* key) {
    if (apart.key) put_slot(apart);
    apart = side_entry{key, nullptr, nullptr};
    return &apart;
}

// Moves every entry into the cleared slots `to` of n (1 << (64 - sh)) and frees the old
// ones unless they are the first slots.
void rehash(side_entry* to, size_t n, int sh) {
    std::memset(static_cast<void*>(to), 0, n * sizeof(side_entry));
    side_entry* old = slots;
    size_t oldn = nslots;
    slots = to;
    nslots = n;
    shift = sh;
    stored = 0;
    for (size_t i = 0; i < oldn; ++i)
        if (old[i].key) put_slot(old[i]);
    if (old != first_slots) std::free(old);
    count_free();
}

void remove(const line* key) {
    if (apart.key == key) {
        apart.key = nullptr;
        return;
    }
    if (side_entry* e = find_slot(key)) erase_slot(e);
    // A table grown on the heap goes back to the first slots once its entries are few again
    // (well below the count that makes it grow, so that it does not go back and forth).
    if (slots != first_slots && stored <= FIRST / 8) rehash(first_slots, FIRST, FIRST_SHIFT);
}

// Whether compact line lp (not linked to itself) has an entry: it has one while a link is
// not its neighbour.
bool has_entry(unsigned tag) { return (tag & (LT_NEXT | LT_PREV)) != (LT_NEXT | LT_PREV); }

}  // namespace

long side_free = static_cast<long>(FIRST / 2 - 1 - SPARE);

// ---- making records

line* lrec_full(void* mem, int n) {
    auto* p = static_cast<unsigned char*>(mem);
    line* lp = lrec::at(p);
    p[0] = LT_FULL;
    int32_t v = n;
    std::memcpy(p + LF_FWD, &lp, sizeof lp);
    std::memcpy(p + LF_BACK, &lp, sizeof lp);
    std::memcpy(p + LF_SIZE, &v, sizeof v);
    std::memcpy(p + LF_USED, &v, sizeof v);
    return lp;
}

size_t lrec_compact_bytes_wide(int n, size_t back) {
    int w = width(static_cast<uint32_t>(n));
    return 1 + static_cast<size_t>(width(static_cast<uint32_t>(back)) + 2 * w + n);
}

line* lrec_compact_wide(void* mem, int n, size_t back) {
    auto* p = static_cast<unsigned char*>(mem);
    int w = width(static_cast<uint32_t>(n));
    int wb = width(static_cast<uint32_t>(back));
    unsigned head = static_cast<unsigned>(1 + wb + 2 * w);
    if (head > 15) std::abort();  // the arena carves only short lines from short chunks
    p[0] = static_cast<unsigned char>(head << 4 | LT_LONE);
    unsigned char* q = put_varint(p + 1, static_cast<uint32_t>(back), wb);
    q = put_varint(q, static_cast<uint32_t>(n), w);
    put_varint(q, static_cast<uint32_t>(n), w);
    return lrec::at(p);
}

const line* lrec_after(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    if (p[0] >> 4 == LT_SHORT_HEAD) return lrec::at(p + LT_SHORT_HEAD + p[2]);
    return lwide_next(lp);
}

// The distance back from compact line p to the record carved before it; 0 for the first
// of its chunk.
static uint32_t back_distance(const unsigned char* p) {
    return p[0] >> 4 == LT_SHORT_HEAD ? p[1] : lrec::varint(p + 1);
}

const line* lrec_before(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    uint32_t back = back_distance(p);
    return back ? lrec::at(p - back) : nullptr;
}

// ---- reading wide headers and links (never a short one: its numbers are bytes)

line* lwide_next(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    return lrec::at(p + (p[0] >> 4) + lrec::varint(lrec::skip(p + 1)));
}

line* lwide_prev(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    return lrec::at(p - lrec::varint(p + 1));
}

int lwide_length(const line* lp) {
    return static_cast<int>(lrec::varint(lrec::skip(lrec::skip(lrec::bytes(lp) + 1))));
}

int lwide_size(const line* lp) {
    return static_cast<int>(lrec::varint(lrec::skip(lrec::bytes(lp) + 1)));
}

line* lside_next(const line* lp) {
    if (lp->tag_ & LT_LONE) return const_cast<line*>(lp);
    side_entry* e = find(lp);
    return e ? e->next : nullptr;
}

line* lside_prev(const line* lp) {
    if (lp->tag_ & LT_LONE) return const_cast<line*>(lp);
    side_entry* e = find(lp);
    return e ? e->prev : nullptr;
}

void lset_links(line* lp, line* prev, line* next) {
    if (!lcompact(lp)) {
        lset_forw(lp, next);
        lset_back(lp, prev);
        return;
    }
    unsigned t = lp->tag_;
    bool had = !(t & LT_LONE) && has_entry(t);
    unsigned nt = t & 0xF0;
    if (prev == lp && next == lp) {
        nt |= LT_LONE;
    } else {
        if (next == lrec_after(lp)) nt |= LT_NEXT;
        if (prev && prev == lrec_before(lp)) nt |= LT_PREV;
    }
    lp->tag_ = static_cast<unsigned char>(nt);
    if (nt & LT_LONE || !has_entry(nt)) {
        if (had) remove(lp);
        return;
    }
    side_entry* e = had ? find(lp) : insert(lp);
    e->next = next;
    e->prev = prev;
}

void lset_between(line* lp, line* pv, line* nx) {
    unsigned t = pv->tag_;
    const unsigned char* p = lrec::bytes(lp);
    // A line carved right after pv (the record back is lp itself for the first of a chunk):
    // both links between them are neighbours.
    if ((p[0] & LT_LONE) && !(t & (LT_FULL | LT_LONE)) && lrec::at(p - back_distance(p)) == pv) {
        if (!(t & LT_NEXT)) {
            pv->tag_ = static_cast<unsigned char>(t | LT_NEXT);
            if (t & LT_PREV) remove(pv);
        }
        unsigned lt = (p[0] & 0xF0) | LT_PREV;
        if (nx && !(nx->tag_ & LT_FULL) && nx == lrec_after(lp))
            lt |= LT_NEXT;
        else
            insert(lp)->next = nx;
        lp->tag_ = static_cast<unsigned char>(lt);
        return;
    }
    lset_forw(pv, lp);
    lset_links(lp, pv, nx);
}

// Sets the link of compact line lp (not linked to itself) that flag stands for to `to`;
// neighbour is the record on that side, field the entry's place for the link.
static void set_link(line* lp, line* to, unsigned flag, const line* neighbour,
                     line* side_entry::*field) {
    unsigned t = lp->tag_;
    if (to && to == neighbour) {
        if (t & flag) return;
        lp->tag_ = static_cast<unsigned char>(t | flag);
        if (t & (LT_NEXT | LT_PREV) & ~flag) remove(lp);  // the other link is a neighbour too
        return;
    }
    side_entry* e = has_entry(t) ? find(lp) : insert(lp);
    e->*field = to;
    lp->tag_ = static_cast<unsigned char>(t & ~flag);
}

void lset_forw_compact(line* lp, line* n) {
    if (lp->tag_ & LT_LONE)
        lset_links(lp, lp, n);
    else
        set_link(lp, n, LT_NEXT, lrec_after(lp), &side_entry::next);
}

void lset_back_compact(line* lp, line* p) {
    if (lp->tag_ & LT_LONE)
        lset_links(lp, p, lp);
    else
        set_link(lp, p, LT_PREV, lrec_before(lp), &side_entry::prev);
}

void lset_used_compact(line* lp, int n) {
    unsigned char* p = bytes_of(lp);
    if (p[0] >> 4 == LT_SHORT_HEAD) {
        p[3] = static_cast<unsigned char>(n);  // never above the size, which fits a byte
        return;
    }
    const unsigned char* size = lrec::skip(p + 1);
    auto w = static_cast<int>(lrec::skip(size) - size);
    put_varint(p + (size - p) + w, static_cast<uint32_t>(n), w);
}

// ---- the table

bool side_grow(int k) {
    size_t want = stored + 1 + static_cast<size_t>(k) + SPARE;
    size_t cap = nslots;
    int sh = shift;
    while (want > cap / 2) {
        cap *= 2;
        --sh;
    }
    auto* fresh = static_cast<side_entry*>(room(cap * sizeof(side_entry)));
    if (!fresh) return false;
    rehash(fresh, cap, sh);
    return true;
}

void side_release(line* lp) {
    unsigned t = lp->tag_;
    if (t & (LT_FULL | LT_LONE)) return;
    if (has_entry(t)) remove(lp);
    lp->tag_ = static_cast<unsigned char>((t & 0xF0) | LT_LONE);
}

long side_entries() { return static_cast<long>(stored) + (apart.key ? 1 : 0); }

bool side_has(const line* lp) { return find(lp) != nullptr; }

}  // namespace vexil

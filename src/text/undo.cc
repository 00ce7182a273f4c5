// The memory reserve (room/reroom) with injectable allocation failures. The undo log it
// draws on belongs to this module as well.
#include "text/undo.hh"

#include <cstdlib>

namespace vexil {

static long inject_at;        // attempt number that fails, 0 for none
static bool inject_persists;  // every attempt from inject_at on fails
static long attempts;

void room_inject(long nth, bool persistent) {
    inject_at = nth;
    inject_persists = persistent;
    attempts = 0;
}

long room_attempts() { return attempts; }

static bool injected_failure() {
    ++attempts;
    if (inject_at <= 0) return false;
    return inject_persists ? attempts >= inject_at : attempts == inject_at;
}

buffer* getoldb() {
    buffer* old = nullptr;
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (bp->last_access > 0 && (!old || bp->last_access < old->last_access)) old = bp;
    return old;
}

// Frees one undo record of the least recently used buffer; false when none is left.
static bool give_back() {
    for (;;) {
        buffer* bp = getoldb();
        if (!bp) return false;
        if (bp->undo_count == 0) {
            bp->last_access = 0;
            continue;
        }
        // The undo log hands back its oldest record here once it keeps records.
        bp->last_access = 0;
    }
}

void* room(size_t size) {
    for (;;) {
        void* p = injected_failure() ? nullptr : std::malloc(size ? size : 1);
        if (p) return p;
        if (!give_back()) return nullptr;
    }
}

void* reroom(void* p, size_t size) {
    if (!p) return room(size);
    for (;;) {
        void* q = injected_failure() ? nullptr : std::realloc(p, size ? size : 1);
        if (q) return q;
        if (!give_back()) return nullptr;
    }
}

}  // namespace vexil

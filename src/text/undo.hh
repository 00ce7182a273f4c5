// The memory reserve behind every allocation of records and lines. When the platform has
// no memory left it gives back undo records of the least recently used buffer and retries.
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

// ---- injected failures, for tests
// Make the nth platform allocation from now fail (1 = the next); with persistent, that one
// and every later one fails. 0 switches injection off.
void room_inject(long nth, bool persistent = false);
// Platform allocations attempted since the last room_inject call.
long room_attempts();

}  // namespace vexil

// The line arena: lines read from files are carved at their exact size out of large chunks
// taken from the memory reserve, so that a file of millions of short lines carries no
// per-allocation overhead. A chunk goes back to the platform when its last line is freed.
#pragma once

#include <cstddef>

#include "editor.hh"

namespace vexil {

// A line of exactly n text bytes (size = used = n), linked to itself; none when memory runs
// out (no message). It is a compact line carved right after the one carved before it; very
// long lines are full lines with an allocation of their own.
line* aalloc(int n);
// Releases lp when it was carved from a chunk and returns true; false for any other line.
bool arena_release(line* lp);
// Whether lp was carved from a chunk.
bool arena_holds(const line* lp);
// Chunks currently held, and the bytes they hold (for tests and benchmarks).
int arena_chunks();
size_t arena_bytes();

}  // namespace vexil

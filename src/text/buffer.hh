// Buffers: the list of named texts, sorted by name when they are made.
#pragma once

#include "editor.hh"

namespace vexil {

// The buffer of exactly this name; with create, a new one (flags as given) when missing.
// None when not found and not created, or when memory runs out.
buffer* bfind(const char* name, int create, int flags);
// Frees a buffer's lines, undo log and record without questions and unlinks it; for
// shutting the editor down (no window may show it).
void bfree(buffer* bp);

}  // namespace vexil

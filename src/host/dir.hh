// Directories and the clock: enumerating the entries of a directory for completion and
// listing, and the current local time as text.
#pragma once

#include "editor.hh"

namespace vexil {

// Starts enumerating the directory part of name (up to its last '/', or "./" when it has
// none) and returns the first entry, or none. Each entry is that directory part followed by
// the entry's name, with '/' after a directory; the text is overwritten by the next call.
const char* getffile(const char* name);
// The next entry of the enumeration getffile started, or none at its end.
const char* getnfile();
// The current local time as the 24-character date text ("Thu Mar  5 14:03:09 2026"), in a
// static buffer valid until the next call.
const char* timeset();

}  // namespace vexil

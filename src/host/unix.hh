// The terminal driver: raw mode, buffered output, the input queue, colours and the
// window-size signal, behind the operation slots of the terminal descriptor.
#pragma once

namespace vexil {

extern int gfcolor;     // global foreground colour, used when the screen is cleared
extern int gbcolor;     // global background colour
extern int winch_flag;  // the window size changed and has not been acted on

}  // namespace vexil

// ==== Directory enumeration and the clock (kept apart from the terminal driver above)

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

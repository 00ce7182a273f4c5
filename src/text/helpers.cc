// The bounded copy, heap copies and the refusals shared by every floor; the message they
// show goes through the message line.
#include "text/helpers.hh"

#include <cstring>

#include "text/hooks.hh"
#include "text/undo.hh"

namespace vexil {

const char errorm[] = "ERROR";

char* bytecopy(char* dst, const char* src, int max) {
    int i = 0;
    for (; i < max && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

char* copystr(const char* s) {
    size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(room(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

int strinc(const char* text, const char* sub) {
    if (!*text) return FALSE;
    return std::strstr(text, sub) ? TRUE : FALSE;
}

int rdonly() {
    term.beep();
    show_message("[Key illegal in VIEW mode]");
    return FALSE;
}

int resterr() {
    term.beep();
    show_message("[That command is RESTRICTED]");
    return FALSE;
}

int ctrlg(int, int) {
    term.beep();
    kbdmode = 0;  // a keyboard macro stops, recording or playing
    show_message("[Aborted]");
    return ABORT;
}

int meexit(int status) {
    eexitflag = TRUE;
    gflags |= GFL_EXIT;
    eexitval = status;
    return TRUE;
}

}  // namespace vexil

// Key reading and message-line prompts.
#include "input/input.hh"

#include <cstdio>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/display.hh"
#include "edit/char.hh"

namespace vexil {

int tgetc() {
    int c;
    if (cpending) {
        cpending = FALSE;
        c = charpending;
    } else {
        c = term.get_char();
    }
    lastkey = c;
    return c;
}

int get_key() {
    int key = tgetc();
    if (key == 0) {
        int b = tgetc();
        if (b & (MOUS >> 8)) {
            xpos = tgetc();
            ypos = tgetc();
        }
        key = tgetc() | (b << 8);
    }
    int low = key & 0xFF;
    if (low < 32 || low == 127) key = (key ^ 0x40) | CTRL;
    return key;
}

int getcmd() {
    int key = get_key();
    const keybinding* kp = getbind(key);
    if (kp && (kp->fn == meta || kp->fn == cex)) {
        int flag = kp->fn == meta ? META : CTLX;
        int c = get_key();
        int low = upperc(c & 0xFF);
        return (c & ~0xFF) | low | flag;
    }
    return key;
}

int ectoc(int c) {
    if (c == (CTRL | ' ')) c = 0;
    if (c & CTRL) c = (c & ~CTRL) ^ 0x40;
    if (c & SPEC) c &= 0xFF;
    return c;
}

int ctoec(int c) {
    if (c == 0) return CTRL | ' ';
    if ((c >= 1 && c <= 31) || c == 127) return CTRL | (c ^ 0x40);
    return c;
}

int mlyesno(const char* question) {
    mlwrite("%s [y/n]? ", question);
    int c = getcmd();
    if (c == abortc) return ABORT;
    if (c & 0x5F00) return FALSE;
    return (c == 'y' || c == 'Y') ? TRUE : FALSE;
}

}  // namespace vexil

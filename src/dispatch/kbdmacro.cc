// Keyboard macros are recorded and replayed at the lowest level of key reading, as raw
// characters, so function keys, numeric arguments and answers typed into prompts replay
// exactly. Key reading calls back into this module through the hooks of input.hh.
#include "dispatch/kbdmacro.hh"

#include <array>
#include <cstdint>

#include "display/display.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "text/helpers.hh"

namespace vexil {

namespace {

std::array<uint16_t, NKBDM> kbdm;  // the characters as tgetc read them
int kbdptr = 0;                    // next place to store (recording) or to read (replay)
int kbdend = 0;                    // end of the recorded macro
int kbdrep = 0;                    // replays still to do, the current one included

int replay() {
    if (kbdptr < kbdend) return kbdm[static_cast<size_t>(kbdptr++)];
    // Between two replays the keyboard is looked at without waiting: the abort key typed
    // there, even after other keys, ends the replay as "abort-command" does.
    bool stopped = false;
    if (--kbdrep > 0 && kbdend > 0 && !(stopped = abort_waiting() == TRUE)) {
        kbdptr = 1;
        return kbdm[0];
    }
    kbdmode = 0;
    update(FALSE);
    if (stopped) ctrlg(FALSE, 1);
    return -1;
}

void record(int c) {
    kbdm[static_cast<size_t>(kbdptr++)] = static_cast<uint16_t>(c);
    kbdend = kbdptr;
    if (kbdptr == NKBDM - 1) {
        kbdmode = 0;
        term.beep();
    }
}

}  // namespace

void kbd_init() {
    kbd_replay = replay;
    kbd_record = record;
    kbdmode = 0;
    kbdptr = kbdend = kbdrep = 0;
}

int kbd_length() { return kbdend; }

int ctlxlp(int, int) {
    if (kbdmode != 0) {
        mlwrite("%%Macro already active");
        return FALSE;
    }
    mlwrite("[Start macro]");
    kbdmode = 2;
    kbdptr = kbdend = 0;
    return TRUE;
}

int ctlxrp(int, int) {
    if (kbdmode == 0) {
        mlwrite("%%Macro not active");
        return FALSE;
    }
    if (kbdmode == 2) {
        mlwrite("[End macro]");
        kbdmode = 0;
    }
    return TRUE;
}

int ctlxe(int, int n) {
    if (kbdmode != 0) {
        mlwrite("%%Macro already active");
        return FALSE;
    }
    if (n > 0) {
        kbdrep = n;
        kbdmode = 1;
        kbdptr = 0;
    }
    return TRUE;
}

}  // namespace vexil

// Keyboard macros are recorded and replayed at the lowest level of key reading, as raw
// characters, so function keys, numeric arguments and answers typed into prompts replay
// exactly. Key reading calls back into this module through the hooks of input.hh.
#include "dispatch/kbdmacro.hh"

#include <array>
#include <cstdint>
#include <cstring>

#include "display/display.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "text/helpers.hh"
#include "text/undo.hh"

namespace vexil {

namespace {

// The characters as tgetc read them; a paste is KEY_PASTE followed by its length, its text
// kept in order in kbdpaste.
std::array<int32_t, NKBDM> kbdm;
int kbdptr = 0;  // next place to store (recording) or to read (replay)
int kbdend = 0;  // end of the recorded macro
int kbdrep = 0;  // replays still to do, the current one included
char* kbdpaste = nullptr;
long kbdpaste_len = 0;  // the texts of the pastes recorded
long kbdpaste_pos = 0;  // where the next paste replayed starts

// The next recorded character; a paste is made the last paste again before it is handed out.
int replayed() {
    int c = kbdm[static_cast<size_t>(kbdptr++)];
    if (c == KEY_PASTE) {
        long len = kbdm[static_cast<size_t>(kbdptr++)];
        paste_set(kbdpaste + kbdpaste_pos, len);
        kbdpaste_pos += len;
    }
    return c;
}

// Keeps the text of the paste just read for the recording; false when memory runs out.
bool record_paste_text() {
    long len;
    const char* text = paste_text(&len);
    auto* p = static_cast<char*>(reroom(kbdpaste, static_cast<size_t>(kbdpaste_len + len)));
    if (!p) return false;
    kbdpaste = p;
    if (len > 0) std::memcpy(kbdpaste + kbdpaste_len, text, static_cast<size_t>(len));
    kbdpaste_len += len;
    kbdm[static_cast<size_t>(kbdptr++)] = KEY_PASTE;
    kbdm[static_cast<size_t>(kbdptr++)] = static_cast<int32_t>(len);
    return true;
}

}  // namespace

int replay_key() {
    if (kbdptr == 0) kbdpaste_pos = 0;
    if (kbdptr < kbdend) return replayed();
    // Between two replays the keyboard is looked at without waiting: the abort key typed
    // there, even after other keys, ends the replay as "abort-command" does.
    bool stopped = false;
    if (--kbdrep > 0 && kbdend > 0 && !(stopped = abort_waiting() == TRUE)) {
        kbdptr = 0;
        kbdpaste_pos = 0;
        return replayed();
    }
    kbdmode = 0;
    update(FALSE);
    if (stopped) ctrlg(FALSE, 1);
    return -1;
}

void record_key(int c) {
    if (c == KEY_UNKNOWN) return;  // a sequence no key stands for does nothing again
    if (c == KEY_PASTE) {
        // The paste goes in whole or not at all; a full store or no memory ends recording.
        if (kbdptr + 2 > NKBDM - 1 || !record_paste_text()) {
            kbdmode = 0;
            term.beep();
            return;
        }
    } else {
        kbdm[static_cast<size_t>(kbdptr++)] = c;
    }
    kbdend = kbdptr;
    if (kbdptr >= NKBDM - 1) {
        kbdmode = 0;
        term.beep();
    }
}

void kbd_init() {
    kbdmode = 0;
    kbdptr = kbdend = kbdrep = 0;
    kbdpaste_len = kbdpaste_pos = 0;
}

int kbd_length() { return kbdend; }

void kbd_halt() {
    if (kbdmode != 1) return;
    kbdmode = 0;
    kbdrep = 0;
}

int ctlxlp(int, int) {
    if (kbdmode != 0) {
        mlwrite("%%Macro already active");
        return FALSE;
    }
    mlwrite("[Start macro]");
    kbdmode = 2;
    kbdptr = kbdend = 0;
    kbdpaste_len = 0;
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

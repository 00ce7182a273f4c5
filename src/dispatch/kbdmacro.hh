// Keyboard macros: the store of characters recorded as they were read (a paste with its
// text, replayed as the same paste), the three-state machine that records and replays them
// inside key reading, and the three commands.
#pragma once

#include "editor.hh"

namespace vexil {

constexpr int NKBDM = 4096;  // the store; a recording keeps at most NKBDM - 1 characters

// Connects the store to key reading (kbd_replay, kbd_record) and empties it.
void kbd_init();
// The number of characters recorded.
int kbd_length();
// Ends a replay in progress with the replays left; recording and the store are untouched.
void kbd_halt();

int ctlxlp(int f, int n);  // "begin-macro": starts recording
int ctlxrp(int f, int n);  // "end-macro": stops recording
int ctlxe(int f, int n);   // "execute-macro": replays the macro n times

}  // namespace vexil

// Keyboard macros: the store of characters recorded as they were read (a paste with its
// text, replayed as the same paste), the three-state machine that records and replays them
// inside key reading, and the three commands.
#pragma once

#include "editor.hh"

namespace vexil {

constexpr int NKBDM = 4096;  // the store; a recording keeps at most NKBDM - 1 characters

// Empties the store and ends any recording or replay.
void kbd_init();
// Key reading's kbd_replay: the next character of the macro playing, or -1 once the last
// replay is over (or the abort key was typed between two), which ends the play.
int replay_key();
// Key reading's kbd_record: keeps c, a character just read, in the macro being recorded.
void record_key(int c);
// The number of characters recorded.
int kbd_length();
// Ends a replay in progress with the replays left; recording and the store are untouched.
void kbd_halt();

int ctlxlp(int f, int n);  // "begin-macro": starts recording
int ctlxrp(int f, int n);  // "end-macro": stops recording
int ctlxe(int f, int n);   // "execute-macro": replays the macro n times

}  // namespace vexil

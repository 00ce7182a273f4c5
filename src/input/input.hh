// Key reading and message-line input: raw characters, key codes, prefixed commands, and the
// prompts that ask for strings, names and yes/no answers.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- key reading
// One raw character: the pushed-back one, or the terminal's next.
int tgetc();
// One key code: extended keys and control characters folded in.
int get_key();
// One key; a meta-prefix or ctlx-prefix key joins with the key after it.
int getcmd();

// ---- key codes and characters
int ectoc(int c);  // key code to character
int ctoec(int c);  // character to key code

// ---- prompts
// Asks question + " [y/n]? " and reads one key: TRUE for y/Y, ABORT for the abort key.
int mlyesno(const char* question);

}  // namespace vexil

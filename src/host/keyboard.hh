// Key-sequence translation: a tree of the byte strings that function, arrow and keypad
// keys send, each with its key code, turned into single queue entries as they arrive.
#pragma once

namespace vexil {

constexpr int NKEYNODES = 300;  // the node pool; nodes are never freed

// Enters the byte string seq (NUL-terminated) for code; TRUE when it is in the table
// afterwards (the first code entered for a string wins), FALSE for none, a single byte, a
// string that would extend a complete sequence, or a full pool ("No more room...").
int addkey(const char* seq, int code);
// Reads at least one byte from the terminal and queues either the key code of a complete
// known sequence or the bytes as they came (a NUL as the three entries 0, 1, 32).
void cook();
// Empties the table.
void keyboard_reset();
// Nodes in use, for tests.
int keynodes_used();

}  // namespace vexil

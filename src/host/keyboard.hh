// Key-sequence translation: a tree of the byte strings that function, arrow and keypad
// keys send, each with its key code, turned into single queue entries as they arrive; and
// the text form of key codes, which key sequences, bindings and the macro language share.
#pragma once

namespace vexil {

constexpr int NKEYNODES = 300;  // the node pool; nodes are never freed

// Input events beyond the 16-bit key codes, handed out by the input queue like keys; no
// binding can hold them.
constexpr int KEY_EVENT = 0x10000;    // the first event code
constexpr int KEY_UNKNOWN = 0x10000;  // a control sequence no key stands for, read whole
constexpr int KEY_PASTE = 0x20000;    // a pasted block arrived: its text is paste_text()

// The letters of mouse events, which arrive as MOUS keys with $xpos and $ypos set: a press
// of the left, middle or right button is 'a', 'c' or 'e' and its release the letter after;
// moving with the left button held is 'm'; the wheel turned up 'u', down 'v'. Shift, Alt and
// Control held add SHFT, ALTD and CTRL.
constexpr int MOUSE_PRESS = 'a';
constexpr int MOUSE_DRAG = 'm';
constexpr int MOUSE_WHEEL_UP = 'u';
constexpr int MOUSE_WHEEL_DOWN = 'v';

// Enters the byte string seq (NUL-terminated) for code; TRUE when it is in the table
// afterwards (the first code entered for a string wins), FALSE for none, a single byte, a
// string that would extend a complete sequence, or a full pool ("No more room...").
int addkey(const char* seq, int code);
// Reads at least one byte from the terminal and queues one of: the key code of a complete
// known sequence; an xterm mouse report (the SGR or the older form) as a mouse event; for a
// control sequence the table does not hold (ESC [ with its parameter and intermediate bytes
// up to the final byte, or ESC O and its final byte), the key code of the xterm modifier
// forms (ESC [ 1 ; m X, ESC [ n ; m ~: the unmodified key with SHFT, ALTD and CTRL added) or
// KEY_UNKNOWN; KEY_PASTE for a marked paste; otherwise the bytes as they came (a NUL as the
// three entries 0, 1, 32). The byte after an escape must follow within escape_delay and each
// later byte of a sequence within half a second; an escape that nothing follows in time is a
// key of its own.
void cook();
// Bytes read past the end of a paste, waiting to be cooked (typahead counts them).
int keyboard_pending();

// ---- the escape delay
constexpr int ESCDELAY_DEFAULT = 25;  // milliseconds
constexpr int ESCDELAY_MOST = 5000;
// The milliseconds the byte after an escape is waited for; the terminal's open sets it from
// the environment variable ESCDELAY.
extern int escape_delay;
// The escape delay text gives: a decimal number of milliseconds from 0 to ESCDELAY_MOST;
// ESCDELAY_DEFAULT for none, an empty text or anything else.
int escape_delay_of(const char* text);

// ---- pasted text
// The text of the last paste: its bytes as the terminal sent them (line breaks as '\r',
// '\n' or "\r\n"), *len of them; empty before any paste. Valid until the next paste.
const char* paste_text(long* len);
// Makes text the last paste, as when replaying a recorded one: the key source that then
// hands out KEY_PASTE delivers it. FALSE (the last paste unchanged) when memory runs out.
int paste_set(const char* text, long len);
// Empties the table.
void keyboard_reset();
// Nodes in use, for tests.
int keynodes_used();

// ---- the text form of key codes (^X^C, M-F, FN<), as bindings and the macro language write
// Writes the text form of a key (at most 14 characters) into buf and returns buf.
char* cmdstr(int code, char* buf);
// Reads a key code from its text form; may change the text in place.
int stock(char* text);

}  // namespace vexil

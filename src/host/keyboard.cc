// The key-sequence tree between the terminal's bytes and the input queue. Each node is one
// byte of a sequence; its siblings are the other bytes possible at that position and its
// children the bytes that may follow. Recognition allocates nothing. Control sequences the
// tree does not hold are read whole and decoded or dropped, and marked pastes are gathered
// into one block.
#include "host/keyboard.hh"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "editor.hh"
#include "host/unix.hh"
#include "text/char.hh"
#include "text/hooks.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

namespace {

struct keynode {
    keynode* sibling;
    keynode* child;
    int ch;
    int code;
};

std::array<keynode, NKEYNODES> keymap;
int nxtkey = 0;                // next unused node; keymap[0] is the root once used
std::array<bool, 256> keyseq;  // some sequence starts with this byte

// The node of ch on the chain starting at np, or none.
keynode* on_chain(keynode* np, int ch) {
    for (; np; np = np->sibling)
        if (np->ch == ch) return np;
    return nullptr;
}

}  // namespace

void keyboard_reset() {
    keymap.fill(keynode{});
    keyseq.fill(false);
    nxtkey = 0;
}

int keynodes_used() { return nxtkey; }

int escape_delay = ESCDELAY_DEFAULT;

int escape_delay_of(const char* text) {
    if (!text || *text < '0' || *text > '9') return ESCDELAY_DEFAULT;
    long ms = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        ms = ms * 10 + (*text - '0');
        if (ms > ESCDELAY_MOST) return ESCDELAY_DEFAULT;
    }
    return *text ? ESCDELAY_DEFAULT : static_cast<int>(ms);
}

int addkey(const char* seq, int code) {
    if (!seq || !seq[0] || !seq[1]) return FALSE;
    const auto* s = reinterpret_cast<const unsigned char*>(seq);
    keynode* attach = nullptr;  // the last node of the chain the new part hangs off
    bool new_first = true;      // the first byte starts no sequence yet
    if (nxtkey > 0) {
        keynode* chain = &keymap[0];
        for (;;) {
            keynode* np = on_chain(chain, *s);
            if (!np) {
                attach = chain;
                while (attach->sibling)
                    attach = attach->sibling;
                break;
            }
            new_first = false;
            ++s;
            if (!*s) return TRUE;  // already there: the first code stays
            // A complete sequence that is a prefix of this one must keep delivering.
            if (!np->child) return FALSE;
            chain = np->child;
        }
    }
    int need = 0;
    for (const unsigned char* p = s; *p; ++p)
        ++need;
    if (need > NKEYNODES - nxtkey) {
        show_message("No more room for key entries.");
        return FALSE;
    }
    if (new_first) keyseq[static_cast<unsigned char>(seq[0])] = true;
    keynode* prev = nullptr;
    for (; *s; ++s) {
        keynode* np = &keymap[static_cast<size_t>(nxtkey++)];
        *np = keynode{nullptr, nullptr, *s, code};
        if (prev)
            prev->child = np;
        else if (attach)
            attach->sibling = np;
        prev = np;
    }
    return TRUE;
}

// ---- bytes: the terminal's, after those read past the end of a paste

namespace {

constexpr int ESC = 0x1B;

char* pending;  // bytes that followed a paste's end marker in the same read
long npending, pendingpos;
int held = -1;  // an escape that ended one sequence and may start the next

// A byte read before and not cooked yet (the held escape, then the bytes after a paste),
// or -1 when the terminal must be read.
int earlier_byte() {
    if (held >= 0) return std::exchange(held, -1);
    if (pendingpos < npending) return static_cast<unsigned char>(pending[pendingpos++]);
    return -1;
}

int next_byte() {
    int b = earlier_byte();
    return b >= 0 ? b : grabwait();
}

// The next byte of a sequence, within half a second; 255 on timeout.
int next_byte_soon() {
    int b = earlier_byte();
    return b >= 0 ? b : grabnowait();
}

// The byte after an escape, within the escape delay: an Escape typed alone is a key once
// the delay passes, without the half second a sequence's later bytes may take.
int byte_after_escape() {
    int b = earlier_byte();
    return b >= 0 ? b : grabsoon(escape_delay);
}

// ---- the paste block

char* paste;  // the last paste's bytes
long paste_len, paste_cap;

constexpr char paste_end[] = "\x1b[201~";
constexpr long paste_end_len = sizeof paste_end - 1;
constexpr long paste_limit = INT_MAX / 2;  // a paste fits the line and undo counts
// A paste whose end marker never comes ends after a second of silence: the keys typed
// after it are keys again.
constexpr int paste_wait = 10;  // tenths of a second a paste may stall

// Makes room for n more bytes; false when memory (or the limit) runs out.
bool paste_room(long n) {
    if (paste_len + n <= paste_cap) return true;
    if (paste_len + n > paste_limit) return false;
    long cap = paste_cap ? paste_cap : 64 * 1024;
    while (cap < paste_len + n)
        cap *= 2;
    auto* p = static_cast<char*>(reroom(paste, static_cast<size_t>(cap)));
    if (!p) return false;
    paste = p;
    paste_cap = cap;
    return true;
}

// Keeps the bytes after the end marker for the cooker.
void keep_pending(const char* s, long n) {
    std::free(pending);
    pending = nullptr;
    npending = pendingpos = 0;
    if (n <= 0) return;
    pending = static_cast<char*>(room(static_cast<size_t>(n)));
    if (!pending) return;
    std::memcpy(pending, s, static_cast<size_t>(n));
    npending = n;
}

// Up to max bytes of input into buf: those left from an earlier read first, else what the
// terminal sends within the time a paste may stall; 0 when nothing came.
long paste_input(char* buf, long max) {
    if (pendingpos < npending) {
        long n = npending - pendingpos < max ? npending - pendingpos : max;
        std::memcpy(buf, pending + pendingpos, static_cast<size_t>(n));
        pendingpos += n;
        return n;
    }
    return grabbulk(buf, static_cast<int>(max), paste_wait);
}

// Gathers the text after a paste's start marker up to its end marker, in large reads, and
// keeps what follows the marker for the cooker. A terminal that stops sending in mid-paste
// ends the paste where it stalled. When memory runs out the rest is read and dropped, and
// the paste is refused. TRUE with the text in paste.
int gather_paste() {
    constexpr long chunk = 64 * 1024;
    std::array<char, chunk + paste_end_len> buf;
    long carry = 0;  // the last bytes of the previous read, where a marker may have begun
    bool dropped = false;
    paste_len = 0;
    for (;;) {
        long got = paste_input(buf.data() + carry, chunk);
        if (got <= 0) break;
        long total = carry + got;
        auto* end = static_cast<char*>(
            memmem(buf.data(), static_cast<size_t>(total), paste_end, paste_end_len));
        long upto = end ? end - buf.data() : total;  // bytes of buf that belong to the paste
        if (upto < carry) {
            paste_len -= carry - upto;  // the carried bytes began the marker
        } else if (!dropped && paste_room(upto - carry)) {
            // An empty paste may come before any room was made: nothing to copy then.
            if (upto > carry)
                std::memcpy(paste + paste_len, buf.data() + carry,
                            static_cast<size_t>(upto - carry));
            paste_len += upto - carry;
        } else {
            dropped = true;
        }
        if (end) {
            keep_pending(end + paste_end_len, total - upto - paste_end_len);
            break;
        }
        carry = total < paste_end_len - 1 ? total : paste_end_len - 1;
        std::memmove(buf.data(), buf.data() + total - carry, static_cast<size_t>(carry));
    }
    if (dropped) {
        paste_len = 0;
        show_message("%%Out of memory: paste not inserted");
        return FALSE;
    }
    return TRUE;
}

// ---- control sequences

// The bytes of one sequence; a longer one is read to its end and counts as unknown.
struct sequence {
    std::array<unsigned char, 32> b;
    int n = 0;
    bool overlong = false;
    void add(int c) {
        if (n < static_cast<int>(b.size()))
            b[static_cast<size_t>(n++)] = static_cast<unsigned char>(c);
        else
            overlong = true;
    }
};

// The code of the complete sequence s[0..n) in the tree, or 0.
int tree_code(const unsigned char* s, int n) {
    if (nxtkey == 0 || n < 2) return 0;
    keynode* chain = &keymap[0];
    for (int i = 0;; ++i) {
        keynode* np = on_chain(chain, s[i]);
        if (!np) return 0;
        if (i == n - 1) return np->child ? 0 : np->code;
        if (!np->child) return 0;
        chain = np->child;
    }
}

bool parameter_byte(int c) { return c >= 0x30 && c <= 0x3F; }
bool intermediate_byte(int c) { return c >= 0x20 && c <= 0x2F; }
bool final_byte(int c) { return c >= 0x40 && c <= 0x7E; }

constexpr int longest_sequence = 256;  // bytes read before a sequence is given up on

// Reads the rest of a control sequence whose ESC and introducer ('[' or 'O') are in s,
// with any bytes after them that the tree already read; true once its final byte is in,
// false when a byte that cannot belong to it came or the next one did not come in time.
bool read_sequence(sequence& s) {
    bool intermediates = false;
    for (int i = 2;; ++i) {
        int c;
        if (i < s.n)
            c = s.b[static_cast<size_t>(i)];
        else if (i >= longest_sequence)
            return false;
        else {
            c = next_byte_soon();
            if (c == 255) return false;
            s.add(c);
        }
        if (final_byte(c)) return i == s.n - 1 || s.overlong;
        if (intermediate_byte(c))
            intermediates = true;
        else if (!parameter_byte(c) || intermediates)
            return false;
    }
}

// The numbers of a sequence's parameters (up to two; 0 where empty); false when the
// parameters are not plain numbers separated by ';'.
bool parameters(const sequence& s, int& count, int p[2]) {
    count = 0;
    p[0] = p[1] = 0;
    bool digits = false;
    for (int i = 2; i < s.n - 1; ++i) {
        int c = s.b[static_cast<size_t>(i)];
        if (c == ';') {
            if (++count >= 2) return false;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            int& v = p[count];
            if (v < 1000) v = v * 10 + (c - '0');
            digits = true;
        } else {
            return false;  // a private marker, an intermediate byte
        }
    }
    if (digits || count > 0) ++count;
    return true;
}

// The character a keypad key sends in application mode (ESC O and a letter), as if typed on
// the main keyboard: Enter, '=', and "*+,-./0123456789" from j on; KEY_UNKNOWN for others.
int keypad_char(int fin) {
    if (fin == 'M') return '\r';
    if (fin == 'X') return '=';
    if (fin >= 'j' && fin <= 'y') return "*+,-./0123456789"[fin - 'j'];
    return KEY_UNKNOWN;
}

// The key code of a control sequence the tree does not hold: the xterm modifier forms and
// the other introducer's form of a known key, else KEY_UNKNOWN.
int decode(const sequence& s) {
    if (s.overlong) return KEY_UNKNOWN;
    int count, p[2];
    if (!parameters(s, count, p)) return KEY_UNKNOWN;
    int fin = s.b[static_cast<size_t>(s.n - 1)];
    int mod = 1, base = 0;
    if (fin == '~') {
        if (count < 1 || p[0] == 0) return KEY_UNKNOWN;
        mod = count == 2 ? p[1] : 1;
        char plain[16];
        int n = std::snprintf(plain, sizeof plain, "\x1b[%d~", p[0]);
        base = tree_code(reinterpret_cast<const unsigned char*>(plain), n);
    } else {
        // ESC [ 1 ; m X, and the older ESC O m X.
        if (count == 2) {
            if (p[0] > 1) return KEY_UNKNOWN;
            mod = p[1];
        } else if (count == 1) {
            mod = s.b[1] == 'O' ? p[0] : (p[0] == 1 ? 1 : 0);
        }
        for (int intro : {'O', '['}) {
            const unsigned char plain[3] = {ESC, static_cast<unsigned char>(intro),
                                            static_cast<unsigned char>(fin)};
            if (!base) base = tree_code(plain, 3);
        }
    }
    if (!base && s.b[1] == 'O' && count == 0) return keypad_char(fin);
    if (!base || mod < 1 || mod > 16) return KEY_UNKNOWN;
    int bits = mod - 1;
    if (bits & 1) base |= SHFT;
    if (bits & 2) base |= ALTD;
    if (bits & 4) base |= CTRL;
    return base;
}

void queue_plain(const sequence& s);

// Queues a mouse event as the extended key the key reader joins (0, its flag bits, the
// column and row from 0, its letter), from the button code b of a report and the cell (from
// 1); nothing for the motion of a button other than the left one or a sideways wheel.
void queue_mouse_event(int b, int col, int row, bool release) {
    if (b < 0 || col < 1 || row < 1) return;
    int letter;
    if (b & 64) {
        if ((b & 3) > 1) return;  // sideways
        letter = (b & 1) ? MOUSE_WHEEL_DOWN : MOUSE_WHEEL_UP;
    } else if (b & 32) {
        if ((b & 3) != 0) return;  // only the left button drags
        letter = MOUSE_DRAG;
    } else if ((b & 3) == 3) {
        letter = MOUSE_PRESS + 1;  // the older form's release names no button: the left one
    } else {
        letter = MOUSE_PRESS + 2 * (b & 3) + (release ? 1 : 0);
    }
    int flags = MOUS;
    if (b & 4) flags |= SHFT;
    if (b & 8) flags |= ALTD;
    if (b & 16) flags |= CTRL;
    qin(0);
    qin(flags >> 8);
    qin(col - 1);
    qin(row - 1);
    qin(letter);
}

// An xterm mouse report in the SGR form, ESC [ < button ; column ; row, then M for a press
// or a motion and m for a release. True when s is one (also one that stands for no event).
bool sgr_mouse(const sequence& s) {
    int fin = s.b[static_cast<size_t>(s.n - 1)];
    if (s.overlong || s.n < 4 || s.b[2] != '<' || (fin != 'M' && fin != 'm')) return false;
    int p[3] = {0, 0, 0}, count = 0;
    for (int i = 3; i < s.n - 1; ++i) {
        int c = s.b[static_cast<size_t>(i)];
        if (c == ';') {
            if (++count > 2) return true;
        } else if (c >= '0' && c <= '9') {
            if (p[count] < 100000) p[count] = p[count] * 10 + (c - '0');
        } else {
            return true;  // not a report this reader knows; nothing comes of it
        }
    }
    if (count == 2) queue_mouse_event(p[0], p[1], p[2], fin == 'm');
    return true;
}

// The older report, ESC [ M and three bytes (the button code, the column and the row, each
// with 32 added), which a terminal that does not know the SGR form sends instead; true when
// s is its start and its bytes came (an incomplete one is queued as it came).
bool x10_mouse(sequence& s) {
    if (s.n != 3 || s.b[1] != '[' || s.b[2] != 'M') return false;
    for (int k = 0; k < 3; ++k) {
        int c = next_byte_soon();
        if (c == 255) {
            queue_plain(s);
            return true;
        }
        s.add(c);
    }
    queue_mouse_event(s.b[3] - 32, s.b[4] - 32, s.b[5] - 32, false);
    return true;
}

void queue_plain(const sequence& s) {
    for (int i = 0; i < s.n; ++i)
        qin(s.b[static_cast<size_t>(i)]);
}

}  // namespace

int keyboard_pending() { return held >= 0 || pendingpos < npending ? 1 : 0; }

const char* paste_text(long* len) {
    *len = paste_len;
    return paste ? paste : "";
}

int paste_set(const char* text, long len) {
    if (text == paste) return TRUE;
    long old = paste_len;
    paste_len = 0;
    if (!paste_room(len)) {
        paste_len = old;
        return FALSE;
    }
    if (len > 0) std::memcpy(paste, text, static_cast<size_t>(len));
    paste_len = len;
    return TRUE;
}

void cook() {
    int c = next_byte();
    if (c < 0) return;  // a size change: the reader acts on it and reads again
    if (c != ESC && !keyseq[static_cast<size_t>(c)]) {
        qin(c);
        if (c == 0) {
            qin(1);
            qin(32);
        }
        return;
    }
    sequence s;
    s.add(c);
    if (keyseq[static_cast<size_t>(c)]) {
        keynode* chain = &keymap[0];
        for (;;) {
            keynode* np = on_chain(chain, c);
            if (!np) break;  // the last byte read leaves the tree
            if (!np->child) {
                qrep(np->code);
                return;
            }
            c = s.n == 1 && s.b[0] == ESC ? byte_after_escape() : next_byte_soon();
            if (c == 255) {
                queue_plain(s);
                return;
            }
            s.add(c);
            chain = np->child;
        }
    }
    if (s.n == 1) {  // an escape that starts no known sequence
        c = byte_after_escape();
        if (c == 255) {
            queue_plain(s);
            return;
        }
        s.add(c);
    }
    if (s.b[1] != '[' && s.b[1] != 'O') {
        // An escape before an ordinary key is the meta prefix; a second escape may begin a
        // sequence (a paste right after the Escape key) and is cooked afresh.
        if (s.b[s.n - 1] == ESC) held = s.b[static_cast<size_t>(--s.n)];
        queue_plain(s);
        return;
    }
    if (!read_sequence(s)) {
        queue_plain(s);
        return;
    }
    if (sgr_mouse(s) || x10_mouse(s)) return;
    static constexpr unsigned char paste_start[] = {ESC, '[', '2', '0', '0', '~'};
    if (s.n == 6 && std::memcmp(s.b.data(), paste_start, 6) == 0) {
        if (gather_paste()) qin(KEY_PASTE);
        return;
    }
    qin(decode(s));
}

// ---- the text form of key codes

char* cmdstr(int code, char* buf) {
    if (is_char_key(code)) {  // a typed character beyond ASCII is its own text
        buf[utf8_encode(code & 0x1FFFFF, buf)] = 0;
        return buf;
    }
    char* p = buf;
    if (code & CTLX) *p++ = '^', *p++ = 'X';
    if (code & ALTD) *p++ = 'A', *p++ = '-';
    if (code & SHFT) *p++ = 'S', *p++ = '-';
    if (code & MOUS) *p++ = 'M', *p++ = 'S';
    if (code & META) *p++ = 'M', *p++ = '-';
    if (code & SPEC) *p++ = 'F', *p++ = 'N';
    int c = code & 0xFF;
    if (code & CTRL) {
        if (p == buf && c == ' ') c = '@';
        *p++ = '^';
    }
    *p++ = static_cast<char>(c);
    *p = 0;
    return buf;
}

int stock(char* text) {
    int flags = 0;
    char* p = text;
    if (p[0] == '^' && p[1] == 'X' && p[2]) {
        flags |= CTLX;
        p += 2;
    }
    if (p[0] == 'A' && p[1] == '-') flags |= ALTD, p += 2;
    if (p[0] == 'S' && p[1] == '-') flags |= SHFT, p += 2;
    if (p[0] == 'M' && p[1] == 'S') flags |= MOUS, p += 2;
    if (p[0] == 'M' && p[1] == '-') flags |= META, p += 2;
    if (p[0] == 'F' && p[1] == 'N') flags |= SPEC, p += 2;
    if (p[0] == '^' && p[1]) {
        flags |= CTRL;
        ++p;
        if (*p == '@') *p = ' ';
    }
    if (*p && static_cast<unsigned char>(*p) < 32) {
        *p = static_cast<char>(*p + 64);
        flags |= CTRL;
    }
    if (!(flags & (SPEC | MOUS | SHFT | ALTD)) && (flags & (META | CTLX)))
        for (char* q = p; *q; ++q)
            uppercase(reinterpret_cast<unsigned char*>(q));
    int c = static_cast<unsigned char>(*p);
    return flags | c;
}

}  // namespace vexil

// The key-sequence tree between the terminal's bytes and the input queue. Each node is one
// byte of a sequence; its siblings are the other bytes possible at that position and its
// children the bytes that may follow. Recognition allocates nothing.
#include "host/keyboard.hh"

#include <array>

#include "display/message.hh"
#include "editor.hh"
#include "host/unix.hh"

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
        mlwrite("No more room for key entries.");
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

void cook() {
    int c = grabwait();
    if (c < 0) return;  // a size change: the reader acts on it and reads again
    qin(c);
    if (!keyseq[static_cast<size_t>(c)]) {
        if (c == 0) {
            qin(1);
            qin(32);
        }
        return;
    }
    keynode* chain = &keymap[0];
    for (;;) {
        keynode* np = on_chain(chain, c);
        if (!np) return;
        if (!np->child) {
            qrep(np->code);
            return;
        }
        c = grabnowait();
        if (c == 255) return;
        qin(c);
        chain = np->child;
    }
}

}  // namespace vexil

// The case tables and the letter tests built on them.
#include "text/char.hh"

#include <cstring>

#include "editor.hh"
#include "text/utf8.hh"

namespace vexil {

unsigned char lowcase[256];
unsigned char upcase[256];

void initchars() {
    std::memset(lowcase, 0, sizeof lowcase);
    std::memset(upcase, 0, sizeof upcase);
    auto pair = [](int c) {
        lowcase[c] = static_cast<unsigned char>(c ^ 0x20);
        upcase[c ^ 0x20] = static_cast<unsigned char>(c);
    };
    for (int c = 0x61; c <= 0x7A; ++c)
        pair(c);
    // In a UTF-8 locale a byte above 0x7F is part of a character, never a letter itself:
    // pairing them would change one character's bytes into another's.
    if (utf8_mode) return;
    for (int c = 0xE0; c <= 0xFD; ++c)
        pair(c);
}

int is_lower(int c) { return lowcase[c & 0xFF] != 0; }
int is_upper(int c) { return upcase[c & 0xFF] != 0; }
int is_letter(int c) { return is_lower(c) || is_upper(c); }
int upperc(int c) { return is_lower(c) ? lowcase[c & 0xFF] : c; }
int lowerc(int c) { return is_upper(c) ? upcase[c & 0xFF] : c; }

int chcase(int c) {
    int b = c & 0xFF;
    if (lowcase[b]) return lowcase[b];
    if (upcase[b]) return upcase[b];
    return c;
}

int uppercase(unsigned char* p) {
    if (!is_lower(*p)) return FALSE;
    *p = lowcase[*p];
    return TRUE;
}

int lowercase(unsigned char* p) {
    if (!is_upper(*p)) return FALSE;
    *p = upcase[*p];
    return TRUE;
}

int setlower(const unsigned char* p, const unsigned char* q) { return lowcase[*p] = *q; }
int setupper(const unsigned char* p, const unsigned char* q) { return upcase[*p] = *q; }

char* strrev(char* s) {
    for (size_t i = 0, j = std::strlen(s); i + 1 < j; ++i, --j) {
        char t = s[i];
        s[i] = s[j - 1];
        s[j - 1] = t;
    }
    return s;
}

}  // namespace vexil

// UTF-8 decoding, clusters and widths. The widths are the C library's (wcwidth) for the
// locale in effect, which is a UTF-8 one whenever they are asked for.
#include "text/utf8.hh"

#include <langinfo.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace vexil {

int utf8_mode = FALSE;

int charset_init() {
    const char* set = nl_langinfo(CODESET);
    utf8_mode = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
    return utf8_mode;
}

static bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

int utf8_decode(const char* s, int avail, int32_t* cp) {
    auto b = [s](int k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(0);
    *cp = BAD_BYTE;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    int len;
    int32_t v;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        v = c & 0x07;
    } else {
        return 1;  // a continuation byte, C0, C1 or F5..FF
    }
    if (avail < len) return 1;
    for (int k = 1; k < len; ++k) {
        if (!continuation(b(k))) return 1;
        v = (v << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are bad bytes.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF))
        return 1;
    *cp = v;
    return len;
}

int utf8_encode(int32_t cp, char* out) {
    auto put = [out](int k, int32_t v) { out[k] = static_cast<char>(v); };
    if (cp < 0x80) {
        put(0, cp);
        return 1;
    }
    if (cp < 0x800) {
        put(0, 0xC0 | (cp >> 6));
        put(1, 0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        put(0, 0xE0 | (cp >> 12));
        put(1, 0x80 | ((cp >> 6) & 0x3F));
        put(2, 0x80 | (cp & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (cp >> 18));
    put(1, 0x80 | ((cp >> 12) & 0x3F));
    put(2, 0x80 | ((cp >> 6) & 0x3F));
    put(3, 0x80 | (cp & 0x3F));
    return 4;
}

// The invisible characters that change how a terminal orders or joins the text around them:
// the bidirectional embeddings, overrides and isolates, the zero-width spaces, joiners and
// direction marks, the byte-order mark and the tag characters. Shown as they are, they would
// let a line read on screen otherwise than it is, so they are shown escaped.
static bool format_char(int32_t cp) {
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x061C || cp == 0xFEFF ||
           (cp >= 0xE0000 && cp <= 0xE007F);
}

bool zero_width(int32_t cp) {
    return cp >= 0x80 && !format_char(cp) && wcwidth(static_cast<wchar_t>(cp)) == 0;
}

bool escaped_char(int32_t cp) {
    return cp == BAD_BYTE ||
           (cp >= 0x80 && (format_char(cp) || wcwidth(static_cast<wchar_t>(cp)) < 0));
}

// The columns one character takes shown on its own; a mark alone stands on a blank.
static int char_width(int32_t cp, int byte) {
    if (cp < 0x20 && cp != BAD_BYTE) return 2;
    if (cp == 0x7F) return 2;
    if (escaped_char(cp)) {
        char form[12];
        return escape_form(cp, byte, form);
    }
    if (cp < 0x7F) return 1;
    int w = wcwidth(static_cast<wchar_t>(cp));
    return w > 0 ? w : 1;
}

// TRUE when marks after a character with this code point stay with it.
static bool takes_marks(int32_t cp) {
    if (cp == BAD_BYTE || cp < 0x20 || cp == 0x7F) return false;
    return cp < 0x80 || !escaped_char(cp);
}

glyph glyph_at(const char* s, int len, int i) {
    int c = static_cast<unsigned char>(s[i]);
    if (!utf8_mode) return glyph{1, c, (c < 0x20 || c == 0x7F) ? 2 : 1};
    int32_t cp;
    int n = utf8_decode(s + i, len - i, &cp);
    glyph g{n, cp, char_width(cp, c)};
    if (!takes_marks(cp)) return g;
    for (int k = i + n; k < len && static_cast<unsigned char>(s[k]) >= 0x80;) {
        int32_t mark;
        int m = utf8_decode(s + k, len - k, &mark);
        if (mark == BAD_BYTE || !zero_width(mark)) break;
        g.len += m;
        k += m;
    }
    return g;
}

// The start of the character (not cluster) that ends at i.
static int char_start(const char* s, int i) {
    int last = i - 1;
    if (!continuation(static_cast<unsigned char>(s[last]))) return last;
    for (int p = last - 1; p >= 0 && p >= i - 4; --p) {
        if (continuation(static_cast<unsigned char>(s[p]))) continue;
        int32_t cp;
        return utf8_decode(s + p, i - p, &cp) == i - p ? p : last;
    }
    return last;
}

int char_prev_slow(const char* s, int i) {
    int p = char_start(s, i);
    int32_t cp;
    utf8_decode(s + p, i - p, &cp);
    if (cp == BAD_BYTE || !zero_width(cp)) return p;
    // A run of marks: it belongs to the character before it when that takes marks.
    while (p > 0) {
        int q = char_start(s, p);
        utf8_decode(s + q, p - q, &cp);
        if (cp != BAD_BYTE && zero_width(cp)) {
            p = q;
            continue;
        }
        return takes_marks(cp) ? q : p;
    }
    return p;
}

// TRUE when the len bytes at s are all below 0x80, looked at eight at a time.
static bool all_ascii(const char* s, int len) {
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

long count_chars(const char* s, int len) {
    if (!utf8_mode || all_ascii(s, len)) return len;
    long n = 0;
    for (int i = 0; i < len; i = char_next(s, len, i))
        ++n;
    return n;
}

int whole_chars(const char* s, int len, int max) {
    if (len <= max) return len;
    if (!utf8_mode) return max;
    int n = 0;
    for (int next; (next = char_next(s, len, n)) <= max;)
        n = next;
    return n;
}

int char_col(const char* s, int len, int i, int col, int tabs, int* next) {
    int c = static_cast<unsigned char>(s[i]);
    if (c == '\t' && tabs > 0) {
        *next = i + 1;
        return col + tabs - col % tabs;
    }
    if (lone_ascii(s, len, i)) {
        *next = i + 1;
        return col + ((c < 0x20 || c == 0x7F) ? 2 : 1);
    }
    glyph g = glyph_at(s, len, i);
    *next = i + g.len;
    return col + g.width;
}

int text_width(const char* s) {
    int len = static_cast<int>(std::strlen(s));
    if (!utf8_mode) return len;
    int cols = 0;
    for (int i = 0; i < len;) {
        int c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {  // sent as it is
            ++cols;
            ++i;
            continue;
        }
        glyph g = glyph_at(s, len, i);
        cols += g.width;
        i += g.len;
    }
    return cols;
}

int escape_form(int32_t cp, int byte, char* out) {
    int n;
    if (cp == BAD_BYTE)
        n = std::snprintf(out, 12, "\\x%02X", byte & 0xFF);
    else if (cp <= 0xFFFF)
        n = std::snprintf(out, 12, "\\u%04X", static_cast<unsigned>(cp));
    else
        n = std::snprintf(out, 12, "\\U%08X", static_cast<unsigned>(cp));
    return n;
}

}  // namespace vexil

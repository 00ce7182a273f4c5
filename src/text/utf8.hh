// Characters in text that is stored as bytes. In a UTF-8 locale a character is a valid
// UTF-8 sequence and every other byte is a character of its own; elsewhere a byte is a
// character. Decoding, character boundaries, clusters and display widths live here; the
// column rules that add tabs and the display's escapes are built on them.
#pragma once

#include <cstdint>

#include "editor.hh"

namespace vexil {

// TRUE when the locale's character set is UTF-8: the unit of text is then the character.
extern int utf8_mode;

// Chooses the mode from the LC_CTYPE locale in effect (start-up sets it from the
// environment first); returns utf8_mode.
int charset_init();

// ---- one character
// The code point that stands for a byte that is not part of a valid sequence.
constexpr int32_t BAD_BYTE = -1;
// Decodes the character at s, avail (at least 1) bytes being readable: its length, with
// the code point in *cp, or 1 with BAD_BYTE for a byte that starts no valid sequence (a
// stray continuation byte, a truncated sequence, an overlong form, a surrogate, a value
// past U+10FFFF). Only meaningful in UTF-8 mode.
int utf8_decode(const char* s, int avail, int32_t* cp);
// Writes the UTF-8 form of cp (a valid code point) into out (4 bytes of room); its length.
int utf8_encode(int32_t cp, char* out);
// TRUE for a valid character that shows no width of its own (a combining mark).
bool zero_width(int32_t cp);

// TRUE for what is shown in an escaped form: a bad byte, an unprintable character, or an
// invisible format character (bidirectional controls, zero-width spaces, tags) that would
// reorder or hide the text around it.
bool escaped_char(int32_t cp);

// ---- clusters: a character and the zero-width marks that follow and stay with it
// A cluster is the unit that motion, deletion and display step over. Marks join a
// printable character (or a run of marks standing alone); after a tab, a control
// character or a bad byte a mark starts a cluster of its own.
struct glyph {
    int len;     // bytes of the cluster
    int32_t cp;  // its first character's code point, BAD_BYTE for a bad byte
    int width;   // display columns: 2 for a control character (^X), 4 for a bad byte
                 // (\xE9), the escape's for an unprintable character; tabs are the caller's
};
// The cluster starting at offset i of the len bytes at s (i < len). In byte mode every
// cluster is one byte, of width 2 for control characters and 1 otherwise.
glyph glyph_at(const char* s, int len, int i);
// Whether, in UTF-8 mode, a byte at or above 0x80 follows offset i (i < len): a mark, say,
// that joins the byte at i.
inline bool high_byte_follows(const char* s, int len, int i) {
    return utf8_mode && i + 1 < len && static_cast<unsigned char>(s[i + 1]) >= 0x80;
}
// Whether the byte at i (i < len) is ASCII with no mark after it: a character of its own
// in either mode, the most of any text, which every walk may step over without decoding.
inline bool lone_ascii(const char* s, int len, int i) {
    return static_cast<unsigned char>(s[i]) < 0x80 && !high_byte_follows(s, len, i);
}
// The offset after the cluster at i (i < len); i + 1 for a byte below 0x80 before one.
inline int char_next(const char* s, int len, int i) {
    if (!utf8_mode || lone_ascii(s, len, i)) return i + 1;
    return i + glyph_at(s, len, i).len;
}
// The offset where the cluster ending at i starts (0 < i <= len).
int char_prev_slow(const char* s, int i);
inline int char_prev(const char* s, int i) {
    if (!utf8_mode || static_cast<unsigned char>(s[i - 1]) < 0x80) return i - 1;
    return char_prev_slow(s, i);
}
// The same over a line's text.
inline int lnext(const line* lp, int off) { return char_next(ltext(lp), llength(lp), off); }
inline int lprev(const line* lp, int off) { return char_prev(ltext(lp), off); }
// Clusters in the first len bytes of s.
long count_chars(const char* s, int len);
// The bytes of the whole clusters of s (len bytes) that fit in max bytes: text cut to a
// size is cut between characters, never inside one.
int whole_chars(const char* s, int len, int max);

// The display column after the cluster at offset i of the len bytes at s, drawn from
// column col with tab stops every tabs columns (at 0 or less a tab shows as ^I); *next
// gets the offset after the cluster. UTF-8 mode only: byte mode has its own rules.
int char_col(const char* s, int len, int i, int col, int tabs, int* next);

// The columns the message line takes to show s: one for each byte below 0x80 (as it is
// sent), the display width of each other cluster; in byte mode its length.
int text_width(const char* s);

// ---- display forms
// Writes the escaped form of a bad byte ("\xE9") or of an unprintable character
// ("\u0085", "\U000E0001") into out (11 bytes of room); its length, the columns it takes.
int escape_form(int32_t cp, int byte, char* out);

}  // namespace vexil

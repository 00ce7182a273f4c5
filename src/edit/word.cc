// Words and paragraphs. What counts as a word character is decided here for the whole
// editor; the paragraph limits come from paragraph motion.
#include "edit/word.hh"

#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "display/display.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/region.hh"
#include "editor.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

int fillcol;
int wlflag = 0;
unsigned char wordlist[256];

void word_init() {
    wlflag = 0;
    for (unsigned char& c : wordlist)
        c = 0;
}

// ---- word tests

int isinword(int c) {
    c &= 0xFF;
    if (wlflag) return wordlist[c] != 0;
    return is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

int seq_in_word(const char* s, int len) {
    int c = static_cast<unsigned char>(s[0]);
    if (!utf8_mode || c < 0x80) return isinword(c);
    int32_t cp;
    utf8_decode(s, len, &cp);
    return cp != BAD_BYTE && std::iswalnum(static_cast<wint_t>(cp)) ? TRUE : FALSE;
}

int char_in_word(const line* lp, int off) {
    return seq_in_word(ltext(lp) + off, llength(lp) - off);
}

int inword() {
    if (curwp->dot_offset >= llength(curwp->dot_line)) return FALSE;
    return char_in_word(curwp->dot_line, curwp->dot_offset);
}

// ---- motion

static int fwd() { return forwchar(FALSE, 1); }
static int back() { return backchar(FALSE, 1); }

int backword(int f, int n) {
    if (n < 0) return forwword(f, -n);
    if (back() != TRUE) return FALSE;
    for (; n > 0; --n) {
        while (!inword())
            if (back() != TRUE) return FALSE;
        while (inword())
            if (back() != TRUE) return FALSE;
    }
    return fwd();
}

int forwword(int f, int n) {
    if (n < 0) return backword(f, -n);
    for (; n > 0; --n) {
        while (inword())
            if (fwd() != TRUE) return FALSE;
        while (!inword())
            if (fwd() != TRUE) return FALSE;
    }
    return TRUE;
}

int endword(int f, int n) {
    if (n < 0) return backword(f, -n);
    for (; n > 0; --n) {
        while (!inword())
            if (fwd() != TRUE) return FALSE;
        while (inword())
            if (fwd() != TRUE) return FALSE;
    }
    return TRUE;
}

// ---- case changes

enum class word_case { upper, lower, capital };

int recase_in_place(line* lp, int off, bool up, char* partner, int* partner_len) {
    int c = lgetc(lp, off);
    *partner_len = 0;
    if (!utf8_mode || c < 0x80) {
        int nc = up ? upperc(c) : lowerc(c);
        if (nc != c) lreplace_byte(lp, off, nc);
        return 1;
    }
    int32_t cp;
    int len = utf8_decode(ltext(lp) + off, llength(lp) - off, &cp);
    if (cp == BAD_BYTE) return 1;
    auto wc = static_cast<wint_t>(cp);
    auto other = static_cast<int32_t>(up ? std::towupper(wc) : std::towlower(wc));
    if (other == cp) return len;
    int n = utf8_encode(other, partner);
    if (n != len) {
        *partner_len = n;
        return len;
    }
    for (int i = 0; i < n; ++i)
        lreplace_byte(lp, off + i, static_cast<unsigned char>(partner[i]));
    return len;
}

// Puts the character at the point into upper (up) or lower case; the point stays. A
// partner of another length replaces the character by an insertion and a deletion, which
// undo and the marks follow.
static int recase_char(bool up) {
    char partner[4];
    int n;
    int len = recase_in_place(curwp->dot_line, curwp->dot_offset, up, partner, &n);
    lchange(WIN_HARD);
    if (n == 0) return TRUE;
    int s = linsert_chars(1, partner, n);
    if (s != TRUE) return s;
    s = ldelete(len, FALSE);
    curwp->dot_offset -= n;
    return s;
}

// Changes the case of n words from the point on; the point ends after the last one.
static int case_words(int n, word_case how) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    for (; n > 0; --n) {
        while (!inword())
            if (fwd() != TRUE) return FALSE;
        bool first = true;
        while (inword()) {
            bool up = how == word_case::upper || (how == word_case::capital && first);
            int s = recase_char(up);
            if (s != TRUE) return s;
            first = false;
            if (fwd() != TRUE) return FALSE;
        }
    }
    return TRUE;
}

int upperword(int, int n) { return case_words(n, word_case::upper); }
int lowerword(int, int n) { return case_words(n, word_case::lower); }
int capword(int, int n) { return case_words(n, word_case::capital); }

// ---- deleting words

static bool at_line_end() { return curwp->dot_offset == llength(curwp->dot_line); }

// Steps forward while keep() holds; FALSE at the buffer's end.
template <class P>
static bool skip_forward(P keep) {
    while (keep())
        if (fwd() != TRUE) return false;
    return true;
}

int delfword(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    line* saved_line = curwp->dot_line;
    int saved_off = curwp->dot_offset;
    auto word = [] { return inword() != FALSE; };
    auto not_word = [] { return inword() == FALSE; };
    if (!skip_forward(not_word)) return FALSE;
    if (n == 0) {
        if (!skip_forward(word)) return FALSE;
    } else {
        while (n-- > 0) {
            if (!skip_forward(at_line_end) || !skip_forward(word)) return FALSE;
            if (n > 0 && !skip_forward(not_word)) return FALSE;
        }
        skip_forward([] {
            if (at_line_end()) return curwp->dot_line != curbp->header;
            int c = lgetc(curwp->dot_line, curwp->dot_offset);
            return c == ' ' || c == '\t';
        });
    }
    long size = span_bytes(saved_line, saved_off, curwp->dot_line, curwp->dot_offset);
    curwp->dot_line = saved_line;
    curwp->dot_offset = saved_off;
    kill_begin();
    return ldelete(size, TRUE);
}

int delbword(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n <= 0) return FALSE;
    undo_insert(CPOS, 0, nullptr);
    line* end_line = curwp->dot_line;
    int end_off = curwp->dot_offset;
    if (back() != TRUE) return FALSE;
    bool at_start = false;
    while (n-- > 0 && !at_start) {
        while (!inword())
            if (back() != TRUE) return FALSE;
        while (inword()) {
            if (back() != TRUE) {
                at_start = true;
                break;
            }
        }
    }
    if (!at_start && fwd() != TRUE) return FALSE;
    long size = span_bytes(curwp->dot_line, curwp->dot_offset, end_line, end_off);
    curwp->dot_line = end_line;
    curwp->dot_offset = end_off;
    kill_begin();
    return ldelete(-size, TRUE);
}

// ---- wrapping and filling

// A window scrolled sideways goes back to its first column, so the moved text shows.
static void unscroll() {
    if (curwp->first_col == 0) return;
    curwp->first_col = 0;
    curwp->flags |= WIN_HARD | WIN_MOVE | WIN_MODE;
}

// TRUE when the point is on a space or tab (an end of line counts as a blank).
static bool on_blank() {
    if (at_line_end()) return true;
    int c = lgetc(curwp->dot_line, curwp->dot_offset);
    return c == ' ' || c == '\t';
}

int wrapword(int, int) {
    if (back() != TRUE) return FALSE;
    int count = 0;
    while (!on_blank()) {
        ++count;
        if (back() != TRUE) return FALSE;
        if (curwp->dot_offset == 0) {
            gotoeol(FALSE, 0);
            return lnewline();
        }
    }
    // The break goes in before the blank comes out: without memory for it the text stays as
    // typed, and the point goes back to where the typing goes on.
    if (lnewline() != TRUE) {
        forwchar(FALSE, count + 1);
        return FALSE;
    }
    if (forwdel(FALSE, 1) != TRUE) return FALSE;
    if (forwchar(FALSE, count) != TRUE) return FALSE;
    unscroll();
    return TRUE;
}

// One byte (a line end counting one) forward or back from the point; false at an end.
// The fill walks its text byte by byte, whatever a character is.
static bool byte_forward() {
    line* lp = curwp->dot_line;
    if (curwp->dot_offset < llength(lp)) {
        ++curwp->dot_offset;
        return true;
    }
    if (lp == curbp->header) return false;
    curwp->dot_line = lforw(lp);
    curwp->dot_offset = 0;
    return true;
}

static bool byte_back() {
    if (curwp->dot_offset > 0) {
        --curwp->dot_offset;
        return true;
    }
    line* lp = lback(curwp->dot_line);
    if (lp == curbp->header) return false;
    curwp->dot_line = lp;
    curwp->dot_offset = llength(lp);
    return true;
}

// TRUE when t asks for a line break where the point is: at a blank, or at a line end.
static bool wants_break(const char* t, long i) {
    const line* lp = curwp->dot_line;
    bool at_end = curwp->dot_offset == llength(lp);
    return t[i] == '\r' && (at_end || ltext(lp)[curwp->dot_offset] != '\r');
}

// Turns the paragraph at the point, of len bytes, into the filled text t one blank or line
// end at a time, so that running out of memory stops the fill part-way with every character
// still in place, each step undoable. First, going forward, the line ends that t drops become
// spaces; then, going back, the blanks that t breaks at become line ends. So a long line is
// broken from its end, each break copying only the part after it, and the undo joins each
// line to the one growing in front of it: both stay linear in the paragraph's size.
static int refill(const char* t, long len) {
    for (long i = 0; i < len; ++i) {
        bool at_end = curwp->dot_offset == llength(curwp->dot_line);
        if (at_end && !wants_break(t, i)) {  // a line end becomes a space
            int s = linsert(1, ' ');
            if (s == TRUE && (s = ldelete(1, FALSE)) != TRUE) ldelete(-1, FALSE);
            if (s != TRUE) return s;
        } else if (!byte_forward()) {
            return FALSE;
        }
    }
    for (long i = len - 1; i >= 0; --i) {
        if (!byte_back()) return FALSE;
        bool at_end = curwp->dot_offset == llength(curwp->dot_line);
        if (at_end || !wants_break(t, i)) continue;
        int s = lnewline();                    // a blank becomes a line break
        if (s == TRUE) s = ldelete(1, FALSE);  // a blank in one line: never allocates
        if (s != TRUE) return s;
        byte_back();  // before the new line end, which is where the blank stood
    }
    return TRUE;
}

int fillpara(int, int) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (fillcol == 0) {
        mlwrite("No fill column set");
        return FALSE;
    }
    const line* saved_line = curwp->dot_line;
    int saved_off = curwp->dot_offset;
    gotoeop(FALSE, 1);
    const line* stop = curwp->dot_line == curbp->header ? curbp->header : lforw(curwp->dot_line);
    gotobop(FALSE, 1);
    line* first = curwp->dot_line;
    long count = 0;
    for (const line* lp = first; lp != stop && lp != curbp->header; lp = lforw(lp))
        count += llength(lp) + 1;
    if (count == 0) return TRUE;
    auto* text = static_cast<char*>(room(static_cast<size_t>(count) + 10));
    if (!text) {
        mlabort("%%Out of memory");
        return FALSE;
    }
    char* out = text;
    long distance = 0;
    bool seen = false;
    for (const line* lp = first; lp != stop && lp != curbp->header; lp = lforw(lp)) {
        std::memcpy(out, ltext(lp), static_cast<size_t>(llength(lp)));
        out += llength(lp);
        *out++ = ' ';
        if (lp == saved_line) {
            seen = true;
            distance = llength(lp) - saved_off + 1;
        } else if (seen) {
            distance += llength(lp) + 1;
        }
    }
    out[-1] = 0;
    reform(text);
    curwp->dot_line = first;
    curwp->dot_offset = 0;
    int s = refill(text, count - 1);
    if (s == TRUE) {
        // Back on the same byte: distance counts back from past the paragraph's last line
        // end, and refill left the point at the paragraph's start.
        for (long k = count - distance; k > 0 && s == TRUE; --k)
            s = byte_forward() ? TRUE : FALSE;
        curwp->flags |= WIN_MOVE;
    }
    unscroll();
    std::free(text);
    return s;
}

int killpara(int, int n) {
    // Once the text is gone, further passes would kill nothing: a huge count ends there.
    for (; n > 0 && lforw(curbp->header) != curbp->header; --n) {
        gotoeop(FALSE, 1);
        curwp->mark_line[0] = curwp->dot_line;
        curwp->mark_offset[0] = curwp->dot_offset;
        gotobop(FALSE, 1);
        curwp->dot_offset = 0;
        int s = killregion(FALSE, 1);
        if (s != TRUE) return s;
        ldelete(chars_ahead(2), TRUE);
    }
    return TRUE;
}

// ---- counting

int wordcount(int, int) {
    region r;
    int s = getregion(&r);
    if (s != TRUE) return s;
    const line* lp = r.lp;
    int off = r.offset;
    long words = 0, chars = 0;
    int breaks = 0;
    bool in_word = false;
    for (long n = r.size; n > 0;) {
        bool w;
        if (off == llength(lp)) {
            w = false;
            ++breaks;
            lp = lforw(lp);
            off = 0;
            --n;
        } else {
            int c = lgetc(lp, off);
            w = is_letter(c) || (c >= '0' && c <= '9') || (c >= 0x80 && char_in_word(lp, off));
            int next = lnext(lp, off);
            n -= next - off;
            off = next;
        }
        if (w && !in_word) ++words;
        in_word = w;
        ++chars;
    }
    int avg = words > 0 ? static_cast<int>(chars * 100 / words) : 0;
    mlwrite("Words %D Chars %D Lines %d Avg chars/word %f", words, chars, breaks + 1, avg);
    return TRUE;
}

// ---- paragraphs

void reform(char* text) {
    int col = 0;
    char* after_blank = text;
    const int len = static_cast<int>(std::strlen(text));
    for (char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '\t') {
            col = *p == ' ' ? col + 1 : (col / 8 + 1) * 8;
            if (col > fillcol) {
                *p = '\r';
                col = 0;
            }
            after_blank = p + 1;
        } else {
            // In UTF-8 mode a character (with its marks) counts its display columns.
            if (utf8_mode) {
                glyph g = glyph_at(text, len, static_cast<int>(p - text));
                col += g.width;
                p += g.len - 1;
            } else {
                ++col;
            }
            if (col > fillcol && after_blank != text && after_blank[-1] != '\r') {
                after_blank[-1] = '\r';
                col = 0;
                p = after_blank - 1;
            }
        }
    }
}

}  // namespace vexil

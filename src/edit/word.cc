// Words and paragraphs. What counts as a word character is decided here for the whole
// editor; the paragraph limits come from paragraph motion.
#include "edit/word.hh"

#include "dispatch/main.hh"
#include "display/display.hh"
#include "edit/char.hh"
#include "edit/region.hh"
#include "editor.hh"

namespace vexil {

int fillcol = 72;
int wlflag = 0;
unsigned char wordlist[256];

void word_init() {
    fillcol = 72;
    wlflag = 0;
    for (unsigned char& c : wordlist) c = 0;
}

// ---- word tests

int isinword(int c) {
    c &= 0xFF;
    if (wlflag) return wordlist[c] != 0;
    return is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

int inword() {
    if (curwp->dot_offset >= curwp->dot_line->used) return FALSE;
    return isinword(lgetc(curwp->dot_line, curwp->dot_offset));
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
    for (long n = r.size; n > 0; --n) {
        int c;
        if (off == lp->used) {
            c = '\n';
            ++breaks;
            lp = lp->next;
            off = 0;
        } else {
            c = lgetc(lp, off++);
        }
        bool w = is_letter(c) || (c >= '0' && c <= '9');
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
    for (char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '\t') {
            col = *p == ' ' ? col + 1 : (col / 8 + 1) * 8;
            if (col > fillcol) {
                *p = '\r';
                col = 0;
            }
            after_blank = p + 1;
        } else {
            ++col;
            if (col > fillcol && after_blank != text && after_blank[-1] != '\r') {
                after_blank[-1] = '\r';
                col = 0;
                p = after_blank - 1;
            }
        }
    }
}

}  // namespace vexil

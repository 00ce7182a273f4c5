// The abbreviation table and its commands, and the expansion of typed words. The table is
// one sorted list; each record carries its expansion in the same allocation. Which keys
// feed the typed word is decided by the command loop.
#include "edit/abbrev.hh"

#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "display/window.hh"
#include "edit/word.hh"
#include "input/input.hh"
#include "text/buffer.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

abbrev* ab_head;
char ab_word[NSTRING];
char* ab_pos = ab_word;
char* ab_end = ab_word + NSTRING - 1;
int ab_bell;
int ab_quick;
int ab_cap;

// The longest expansion: what an answer or a token can hold.
constexpr int NEXPAND = NSTRING - 1;

// ---- the table

void ab_init() {
    ab_clean();
    ab_pos = ab_word;
    *ab_pos = 0;
    ab_end = ab_word + NSTRING - 1;
}

const char* ab_lookup(const char* name) {
    for (abbrev* ap = ab_head; ap; ap = ap->next) {
        int c = std::strcmp(ap->name, name);
        if (c == 0) return abtext(ap);
        if (c > 0) break;
    }
    return nullptr;
}

int ab_delete(const char* name) {
    for (abbrev** link = &ab_head; *link; link = &(*link)->next) {
        abbrev* ap = *link;
        if (std::strcmp(ap->name, name) != 0) continue;
        *link = ap->next;
        std::free(ap);
        return TRUE;
    }
    return FALSE;
}

int ab_insert(const char* name, const char* text) {
    char key[NABBREV + 1];
    bytecopy(key, name, whole_chars(name, static_cast<int>(std::strlen(name)), NABBREV));
    ab_delete(key);
    size_t len = std::strlen(text);
    auto* ap = static_cast<abbrev*>(room(sizeof(abbrev) + len + 1));
    if (!ap) return FALSE;
    std::memcpy(ap->name, key, sizeof key);
    std::memcpy(abtext(ap), text, len + 1);
    abbrev** link = &ab_head;
    while (*link && std::strcmp((*link)->name, key) < 0)
        link = &(*link)->next;
    ap->next = *link;
    *link = ap;
    return TRUE;
}

int ab_clean() {
    while (abbrev* ap = ab_head) {
        ab_head = ap->next;
        std::free(ap);
    }
    return TRUE;
}

// ---- typing

int ab_save(int c) {
    if (!(curbp->modes & MDABBR)) return c;
    if (ab_pos >= ab_end) {  // the first character goes, all of its bytes
        int len = static_cast<int>(ab_pos - ab_word);
        int first = char_next(ab_word, len, 0);
        std::memmove(ab_word, ab_word + first, static_cast<size_t>(len - first));
        ab_pos -= first;
    }
    *ab_pos++ = static_cast<char>(c);
    *ab_pos = 0;
    return c;
}

// TRUE when the len bytes before the point are the typed word, standing as a word of its
// own: typing that did not end up there (a count, a hook that moved the point, a key lost
// to memory) must not take other text with it, and the tail of a longer word, typed on
// to text already there, is not the abbreviation.
static bool word_before_point(int len) {
    line* lp = curwp->dot_line;
    int start = curwp->dot_offset - len;
    if (len <= 0 || start < 0 || std::memcmp(ltext(lp) + start, ab_word, len) != 0) return false;
    return start == 0 || !char_in_word(lp, lprev(lp, start));
}

// Puts the expansion in one character at a time, wrapping at the fill column as typing
// does; TRUE, or FALSE when a character could not be inserted for want of memory. Counts
// the characters put in and tells whether a wrap moved the point to another line.
static int put_expansion(const char* text, int* count, bool* wrapped) {
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' && (curwp->buffer->modes & MDWRAP) && fillcol > 0 &&
            getccol(FALSE) > fillcol) {
            run_binding(&wraphook, FALSE, 1);
            *wrapped = true;
        }
        if (linsert(1, static_cast<unsigned char>(*p)) != TRUE) return FALSE;
        ++*count;
    }
    return TRUE;
}

void ab_expand() {
    if (!(curbp->modes & MDABBR) || (curbp->modes & MDVIEW)) return;
    const char* text = ab_lookup(ab_word);
    int len = static_cast<int>(ab_pos - ab_word);
    if (text && word_before_point(len)) {
        // Boundaries on both sides: one undo gives the word back as it was typed.
        undo_insert(CMND, 0, nullptr);
        if (ldelete(-len, FALSE) == TRUE) {
            int count = 0;
            bool wrapped = false;
            if (put_expansion(text, &count, &wrapped) != TRUE && !wrapped) {
                // Memory ran out part-way: the typed word comes back in place of the part
                // put in. The line held the word before, so it has the room for it.
                ldelete(-count, FALSE);
                for (int i = 0; i < len; ++i)
                    linsert(1, static_cast<unsigned char>(ab_word[i]));
            }
        }
        undo_insert(CMND, 0, nullptr);
        if (ab_bell) term.beep();
    }
    ab_pos = ab_word;
    *ab_pos = 0;
}

// ---- commands

int add_abbrev(int f, int n) {
    char name[NABBREV + 1];
    int s = mlreply("Abbreviation to set: ", name, sizeof name);
    if (s != TRUE) return s;
    char text[NSTRING];
    if (f) {
        char num[24];
        bytecopy(text, flong_asc(num, 1, n), NEXPAND);
    } else if (mlreply("Value: ", text, sizeof text) == ABORT) {
        return ABORT;
    }
    if (ab_insert(name, text) != TRUE) {
        mlabort("%%Out of memory");
        return FALSE;
    }
    return TRUE;
}

int del_abbrev(int, int) {
    char name[NABBREV + 1];
    int s = mlreply("Abbreviation to delete: ", name, sizeof name);
    if (s != TRUE) return s;
    return ab_delete(name);
}

int kill_abbrevs(int, int) { return ab_clean(); }

int desc_abbrevs(int, int) {
    buffer* bp = bfind("Abbreviation list", TRUE, BUF_INVISIBLE);
    if (!bp || bclear(bp) != TRUE) {
        mlwrite("Can not display abbreviation list");
        return FALSE;
    }
    mlwrite("[Building Abbreviation list]");
    constexpr int TEXT_COLUMN = 20, TEXT_WIDTH = 108, LINE_WIDTH = NSTRING - 1;
    for (abbrev* ap = ab_head; ap; ap = ap->next) {
        char ln[NSTRING];
        int len = static_cast<int>(std::strlen(ap->name));
        std::memcpy(ln, ap->name, static_cast<size_t>(len));
        for (int col = text_width(ap->name); col < TEXT_COLUMN; ++col)
            ln[len++] = ' ';
        const char* text = abtext(ap);
        int room = TEXT_WIDTH < LINE_WIDTH - len ? TEXT_WIDTH : LINE_WIDTH - len;
        int n = whole_chars(text, static_cast<int>(std::strlen(text)), room);
        std::memcpy(ln + len, text, static_cast<size_t>(n));
        ln[len + n] = 0;
        if (addline(bp, ln) != TRUE) return FALSE;
    }
    wpopup(bp);
    mlerase();
    return TRUE;
}

int ins_abbrevs(int, int) {
    for (abbrev* ap = ab_head; ap; ap = ap->next)
        if (addline(curbp, ap->name) != TRUE || addline(curbp, abtext(ap)) != TRUE) return FALSE;
    // Changed, so that saving the buffer writes the lines and leaving warns about them.
    if (ab_head) lchange(WIN_HARD);
    return TRUE;
}

int def_abbrevs(int, int) {
    buffer* dflt = getdefb();
    buffer* bp = getcbuf("Define Abbreviations in buffer", dflt ? dflt->buf_name : "main", TRUE);
    if (!bp) return ABORT;
    for (line* lp = lforw(bp->header); lp != bp->header && lforw(lp) != bp->header;
         lp = lforw(lforw(lp))) {
        char name[NABBREV + 1], text[NSTRING];
        line* tp = lforw(lp);
        bytecopy(name, ltext(lp), whole_chars(ltext(lp), llength(lp), NABBREV));
        bytecopy(text, ltext(tp), whole_chars(ltext(tp), llength(tp), NEXPAND));
        ab_insert(name, text);  // a pair without memory is left out; the others go on
    }
    return TRUE;
}

}  // namespace vexil

// Everyday editing commands. The region these commands work
// over comes from the region module; moving the point is left to the motion commands.
#include "edit/random.hh"

#include <cstring>

#include "display/display.hh"
#include "edit/basic.hh"
#include "edit/region.hh"
#include "edit/word.hh"
#include "host/keyboard.hh"
#include "input/input.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

int stabsize;

// ---- commands

int insspace(int f, int n) {
    int status = linsert(n, ' ');
    return status == TRUE ? backchar(f, n) : status;
}

// ---- shared by the commands that kill

void kill_begin() {
    if (!(lastflag & CMD_KILL)) next_kill();
    thisflag |= CMD_KILL;
}

// ---- tabs and lines

int tab(int, int n) {
    if (n < 0) return FALSE;
    if (n != 1) {
        stabsize = n;
        return TRUE;
    }
    if (stabsize == 0) return linsert(1, '\t');
    return linsert(stabsize - getccol(FALSE) % stabsize, ' ');
}

// Splits the point's line n times; the first failure is returned.
static int split_lines(int n) {
    for (; n > 0; --n) {
        int s = lnewline();
        if (s != TRUE) return s;
    }
    return TRUE;
}

int newline(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    if (n == 1 && (curbp->modes & MDCMOD) && curwp->dot_line != curbp->header) return cinsert();
    if ((curbp->modes & MDWRAP) && fillcol > 0 && getccol(FALSE) > fillcol)
        run_binding(&wraphook, FALSE, 1);
    return split_lines(n);
}

// Inserts indentation to column col: tabs while a whole tab stop fits, then spaces.
static int insert_indent(int col) {
    if (tabsize > 0 && col / tabsize > 0 && linsert(col / tabsize, '\t') != TRUE) return FALSE;
    int spaces = tabsize > 0 ? col % tabsize : col;
    return spaces > 0 ? linsert(spaces, ' ') : TRUE;
}

int cinsert() {
    line* lp = curwp->dot_line;
    while (curwp->dot_offset > 0 &&
           (lgetc(lp, curwp->dot_offset - 1) == ' ' || lgetc(lp, curwp->dot_offset - 1) == '\t')) {
        if (ldelete(-1, FALSE) != TRUE) return FALSE;
        lp = curwp->dot_line;
    }
    bool brace = curwp->dot_offset > 0 && lgetc(lp, curwp->dot_offset - 1) == '{';
    if (lnewline() != TRUE) return FALSE;
    if (llength(curwp->dot_line) != 0) return TRUE;
    const line* above = lback(curwp->dot_line);
    while (above != curbp->header && llength(above) == 0)
        above = lback(above);
    char ind[NSTRING];
    int k = 0;
    while (k < llength(above) && k < NSTRING - 1 &&
           (lgetc(above, k) == ' ' || lgetc(above, k) == '\t')) {
        ind[k] = ltext(above)[k];
        ++k;
    }
    ind[k] = 0;
    if (linstr(ind) != TRUE) return FALSE;
    if (brace) tab(FALSE, 1);
    return TRUE;
}

int openline(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    if (n == 0) return TRUE;
    int s = split_lines(n);
    if (s != TRUE) return s;
    return backchar(FALSE, n);
}

int indent(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    for (; n > 0; --n) {
        const line* lp = curwp->dot_line;
        int col = 0;
        for (int i = 0; i < llength(lp); ++i) {
            int c = lgetc(lp, i);
            if (c == ' ')
                ++col;
            else if (c == '\t' && tabsize > 0)
                col += tabsize - col % tabsize;
            else
                break;
        }
        if (lnewline() != TRUE || insert_indent(col) != TRUE) return FALSE;
    }
    return TRUE;
}

int deblank(int, int) {
    if (curbp->modes & MDVIEW) return rdonly();
    line* anchor = curwp->dot_line;
    while (llength(anchor) == 0 && lback(anchor) != curbp->header)
        anchor = lback(anchor);
    int count = 0;
    for (line* lp = lforw(anchor); lp != curbp->header && llength(lp) == 0; lp = lforw(lp))
        ++count;
    if (count == 0) return TRUE;
    curwp->dot_line = lforw(anchor);
    curwp->dot_offset = 0;
    curwp->flags |= WIN_MOVE;
    return ldelete(count, FALSE);
}

// ---- tabs and blanks over lines

// Treats count lines with fn, from the region's first line without an argument or from the
// point's line with one; a negative count goes upward. A line that fn could not treat (no
// memory) ends the walk there with FALSE.
static int over_lines(int f, int n, int (*fn)(), bool keep_offset) {
    int count = f ? n : reglines();
    int step = count > 0 ? 1 : -1;
    int s = TRUE;
    while (count != 0 && (s = fn()) == TRUE) {
        forwline(TRUE, step);
        count -= step;
    }
    if (!keep_offset) curwp->dot_offset = 0;
    thisflag &= ~CMD_GOAL;
    lchange(WIN_EDIT);
    return s;
}

// Replaces the tab at the point by spaces to the next stop of its byte offset, counter
// being its column; the point ends after them. The spaces go in first, so that without
// memory for them the tab stays.
static int tab_to_spaces(int counter) {
    int s = linsert(tabsize - counter % tabsize, ' ');
    if (s == TRUE) ldelete(1, FALSE);
    return s;
}

static int detab_line() {
    curwp->dot_offset = 0;
    while (curwp->dot_offset < llength(curwp->dot_line)) {
        if (lgetc(curwp->dot_line, curwp->dot_offset) != '\t')
            curwp->dot_offset = lnext(curwp->dot_line, curwp->dot_offset);
        else if (tab_to_spaces(utf8_mode ? getccol(FALSE) : curwp->dot_offset) != TRUE)
            return FALSE;
    }
    return TRUE;
}

static int entab_line() {
    curwp->dot_offset = 0;
    int counter = 0, run = -1;
    while (curwp->dot_offset < llength(curwp->dot_line)) {
        if (run >= 0 && (run / tabsize + 1) * tabsize <= counter) {
            int k = counter - run;
            if (k > 1) {  // the tab takes the room of the spaces: it needs no memory
                curwp->dot_offset -= k;
                ldelete(k, FALSE);
                linsert(1, '\t');
            }
            run = -1;
        }
        int c = lgetc(curwp->dot_line, curwp->dot_offset);
        if (c == '\t') {
            int o = curwp->dot_offset;
            if (tab_to_spaces(counter) != TRUE) return FALSE;
            curwp->dot_offset = o;
            c = ' ';
        }
        // In UTF-8 mode the count is of display columns, and a character is stepped whole.
        int len = 1, width = 1;
        if (utf8_mode) {
            glyph g = glyph_at(ltext(curwp->dot_line), llength(curwp->dot_line), curwp->dot_offset);
            len = g.len;
            width = c == ' ' ? 1 : g.width;
        }
        // A run is of blanks one byte each; a space that carries a mark is a character.
        if (c == ' ' && len == 1) {
            if (run < 0) run = counter;
        } else {
            run = -1;
        }
        curwp->dot_offset += len;
        counter += width;
    }
    return TRUE;
}

static int trim_line() {
    line* lp = curwp->dot_line;
    int len = llength(lp);
    while (len > curwp->dot_offset && (lgetc(lp, len - 1) == ' ' || lgetc(lp, len - 1) == '\t'))
        --len;
    return ltruncate(lp, len);
}

int detab(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (tabsize == 0) return FALSE;
    return over_lines(f, n, detab_line, false);
}

int entab(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (tabsize == 0) return FALSE;
    return over_lines(f, n, entab_line, false);
}

int trim(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    return over_lines(f, n, trim_line, true);
}

// ---- deleting and killing

int forwdel(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return backdel(f, -n);
    if (f) kill_begin();
    return ldelete(chars_ahead(n), f);
}

int backdel(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return forwdel(f, -n);
    if (f) kill_begin();
    undo_insert(CPOS, 0, nullptr);
    long bytes = chars_back(n);
    int s = backchar(f, n);
    if (s != TRUE) return s;
    return ldelete(bytes, f);
}

// The characters from the start of the point's line to the point plus count whole lines
// above it; -1 when the top of the buffer comes first.
static long backward_amount(int count) {
    long amount = curwp->dot_offset;
    const line* lp = curwp->dot_line;
    for (; count > 0; --count) {
        if (lback(lp) == curbp->header) return -1;
        lp = lback(lp);
        amount += llength(lp) + 1;
    }
    return amount;
}

// The characters from the point through count line breaks; -1 when the end comes first.
static long forward_amount(int count) {
    const line* lp = curwp->dot_line;
    if (lp == curbp->header) return -1;
    long amount = llength(lp) - curwp->dot_offset + 1;
    for (; count > 1; --count) {
        lp = lforw(lp);
        if (lp == curbp->header) return -1;
        amount += llength(lp) + 1;
    }
    return amount;
}

int killtext(int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    kill_begin();
    undo_insert(CPOS, 0, nullptr);
    long amount;
    if (!f) {
        const line* lp = curwp->dot_line;
        amount = llength(lp) - curwp->dot_offset;
        if (amount == 0) amount = 1;
    } else if (n == 0) {
        amount = -static_cast<long>(curwp->dot_offset);
    } else if (n > 0) {
        amount = forward_amount(n);
        if (amount < 0) return FALSE;
    } else {
        amount = backward_amount(-n);
        if (amount < 0) return FALSE;
        amount = -amount;
    }
    return ldelete(amount, TRUE);
}

int putctext(const char* s) {
    gotobol(FALSE, 1);
    int status = killtext(TRUE, 1);
    if (status != TRUE) return status;
    status = linstr(s);
    if (status != TRUE) return status;
    status = lnewline();
    backline(TRUE, 1);
    return status;
}

// ---- transposition

int twiddle(int, int) {
    if (curbp->modes & MDVIEW) return rdonly();
    const line* lp = curwp->dot_line;
    int o = curwp->dot_offset;
    if (o == llength(lp) && o > 0) o = lprev(lp, o);
    if (o < 1 || o >= llength(lp)) return FALSE;
    int start = lprev(lp, o), end = lnext(lp, o);
    if (end - start == 2) {  // two bytes: swapped in place
        int before = lgetc(lp, start), at = lgetc(lp, o);
        lreplace_byte(curwp->dot_line, start, at);
        return lreplace_byte(curwp->dot_line, o, before);
    }
    // Characters of several bytes: the pair goes out and comes back the other way round,
    // the point between them as it was.
    char pair[2 * NSTRING];
    int first = o - start, second = end - o;
    if (first + second > static_cast<int>(sizeof pair)) return FALSE;
    std::memcpy(pair, ltext(lp) + o, static_cast<size_t>(second));
    std::memcpy(pair + second, ltext(lp) + start, static_cast<size_t>(first));
    bool at_end = curwp->dot_offset == llength(lp);
    curwp->dot_offset = start;
    int s = linsert_chars(1, pair, first + second);
    if (s == TRUE) s = ldelete(first + second, FALSE);
    curwp->dot_offset = at_end ? llength(curwp->dot_line) : start + second;
    lchange(WIN_EDIT);
    return s;
}

// ---- pasting

int insert_paste() {
    if (curbp->modes & MDVIEW) return rdonly();
    long len;
    const char* text = paste_text(&len);
    // Boundaries on both sides: one undo takes back the paste alone.
    undo_insert(CMND, 0, nullptr);
    int s = linsert_block(text, len);
    undo_insert(CMND, 0, nullptr);
    return s;
}

// ---- quoting

int quote(int, int n) {
    // Refused before the key is read, so the key keeps its own meaning.
    if (curbp->modes & MDVIEW) return rdonly();
    int key = get_key();
    if (key == KEY_PASTE) return insert_paste();  // a paste is literal already
    if (key >= KEY_EVENT && !is_char_key(key)) return FALSE;
    if (n < 0) return FALSE;
    if (n == 0) return TRUE;
    if (is_char_key(key)) {
        char seq[4];
        return linsert_chars(n, seq, key_bytes(key, seq));
    }
    if (!(key & (SPEC | MOUS))) return linsert(n, ectoc(key));
    char name[NSTRING];
    cmdstr(key, name);
    int s = TRUE;
    for (; n > 0 && s == TRUE; --n)
        s = linstr(name);
    return s;
}

// ---- strings

// Asks for a string and puts it in |n| times with put, stopping at the first failure.
static int put_string(const char* prompt, int n, int (*put)(const char*)) {
    char text[NSTRING];
    if (!clexec) mlprompt(prompt, nullptr, sterm);  // the terminator shown, as searches do
    int s = nextarg(nullptr, text, NSTRING, sterm);
    if (s != TRUE) return s;
    if (n < 0) n = -n;
    for (s = TRUE; n > 0 && s == TRUE; --n)
        s = put(text);
    return s;
}

int istring(int, int n) { return put_string("String to insert: ", n, linstr); }
int ovstring(int, int n) { return put_string("String to overwrite: ", n, lover); }

// ---- C-mode fences

// A position walked over the buffer without moving the point.
struct fence_pos {
    line* lp;
    int off;
};

// The character at p: 13 at the end of a line.
static int char_at(const fence_pos& p) {
    return p.off == llength(p.lp) ? '\r' : lgetc(p.lp, p.off);
}

// TRUE at the start of the first line (backward) or the end of the buffer (forward).
static bool at_boundary(const fence_pos& p, bool forward) {
    if (forward)
        return p.lp == curbp->header || (p.off == llength(p.lp) && lforw(p.lp) == curbp->header);
    return p.off == 0 && lback(p.lp) == curbp->header;
}

// One character back; FALSE at the start of the buffer.
static bool step_back(fence_pos& p) {
    if (p.off > 0) {
        --p.off;
        return true;
    }
    if (lback(p.lp) == curbp->header) return false;
    p.lp = lback(p.lp);
    p.off = llength(p.lp);
    return true;
}

// One character forward; FALSE at the end of the buffer.
static bool step_forward(fence_pos& p) {
    if (p.off < llength(p.lp)) {
        ++p.off;
        return true;
    }
    if (p.lp == curbp->header) return false;
    p.lp = lforw(p.lp);
    p.off = 0;
    return true;
}

// The opening fence for a closing one.
static int opener_of(int c) { return c == ')' ? '(' : c == '}' ? '{' : '['; }

// TRUE when only spaces and tabs stand before the point on its line.
static bool blanks_before_point() {
    for (int i = 0; i < curwp->dot_offset; ++i) {
        int c = lgetc(curwp->dot_line, i);
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

int insbrace(int n, int c) {
    if (c != '}' && c != ')' && c != ']') return FALSE;
    if (!blanks_before_point()) return linsert(n, c);
    int open = opener_of(c);
    fence_pos p{curwp->dot_line, curwp->dot_offset};
    int count = 1;
    step_back(p);
    while (count > 0) {
        int ch = char_at(p);
        if (ch == c) ++count;
        if (ch == open) --count;
        step_back(p);
        if (at_boundary(p, false)) break;
    }
    if (count != 0) return linsert(n, c);
    // p stands one step before the opener: the opener's line is p's line or the next one.
    step_forward(p);
    const line* target_line = p.lp;
    int i = 0;
    while (i < llength(target_line) &&
           (lgetc(target_line, i) == ' ' || lgetc(target_line, i) == '\t'))
        ++i;
    int target = findcol(target_line, i);
    while (getccol(FALSE) > target)
        if (ldelete(-1, FALSE) != TRUE) return FALSE;
    int col = getccol(FALSE);
    if (tabsize > 0)
        for (; target - col >= tabsize; col = getccol(FALSE))
            if (linsert(1, '\t') != TRUE) return FALSE;
    if (target > col && linsert(target - col, ' ') != TRUE) return FALSE;
    return linsert(n, c);
}

int inspound() {
    if (curwp->dot_offset > 0 && blanks_before_point())
        while (getccol(FALSE) > 0)
            if (ldelete(-1, FALSE) != TRUE) return FALSE;
    return linsert(1, '#');
}

int fmatch(int c) {
    update(FALSE);
    line* saved_line = curwp->dot_line;
    int saved_off = curwp->dot_offset;
    const line* above = lback(curwp->top_line);
    int open = opener_of(c);
    fence_pos p{saved_line, saved_off};
    step_back(p);
    int count = 1;
    for (;;) {
        if (!step_back(p)) break;
        int ch = char_at(p);
        if (ch == c) ++count;
        if (ch == open) --count;
        if (count == 0 || (p.off == 0 && lback(p.lp) == curbp->header) || p.lp == above) break;
    }
    if (count == 0) {
        curwp->dot_line = p.lp;
        curwp->dot_offset = p.off;
        curwp->flags |= WIN_MOVE;
        for (int i = 0; i < term.pause; ++i)
            update(FALSE);
    }
    curwp->dot_line = saved_line;
    curwp->dot_offset = saved_off;
    curwp->flags |= WIN_MOVE;
    return TRUE;
}

int getfence(int, int) {
    fence_pos p{curwp->dot_line, curwp->dot_offset};
    int here = char_at(p), partner;
    bool forward;
    switch (here) {
        case '(':
            partner = ')';
            forward = true;
            break;
        case '{':
            partner = '}';
            forward = true;
            break;
        case '[':
            partner = ']';
            forward = true;
            break;
        case ')':
            partner = '(';
            forward = false;
            break;
        case '}':
            partner = '{';
            forward = false;
            break;
        case ']':
            partner = '[';
            forward = false;
            break;
        default:
            term.beep();
            return FALSE;
    }
    int count = 1;
    while (count > 0) {
        if (!(forward ? step_forward(p) : step_back(p))) break;
        int ch = char_at(p);
        if (ch == here) ++count;
        if (ch == partner) --count;
        if (at_boundary(p, forward)) break;
    }
    if (count != 0) {
        term.beep();
        return FALSE;
    }
    curwp->dot_line = p.lp;
    curwp->dot_offset = p.off;
    curwp->flags |= WIN_MOVE;
    return TRUE;
}

}  // namespace vexil

// Modes, colours, the position report and the message-line commands.
#include "edit/mode.hh"

#include <cstring>

#include "display/display.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "text/char.hh"
#include "text/column.hh"
#include "text/line.hh"
#include "text/utf8.hh"

namespace vexil {

const char* const cname[NCOLORS] = {"BLACK", "RED",      "GREEN", "YELLOW", "BLUE",   "MAGENTA",
                                    "CYAN",  "GREY",     "GRAY",  "LRED",   "LGREEN", "LYELLOW",
                                    "LBLUE", "LMAGENTA", "LCYAN", "WHITE"};

int lookup_color(const char* name) {
    for (int i = 0; i < NCOLORS; ++i)
        if (std::strcmp(name, cname[i]) == 0) return i;
    return -1;
}

long getlinenum(const buffer* bp, const line* lp) { return linenumber(bp, lp); }

// Asks for a mode or colour name and adds or deletes it in the current buffer or the
// global modes; a colour name sets a colour instead, capital first letter for foreground.
static int adjustmode(bool add, bool global) {
    char prompt[32];
    std::strcpy(prompt, global ? "Global mode to " : "Mode to ");
    std::strcat(prompt, add ? "add: " : "delete: ");
    char name[NSTRING];
    int s = mlreply(prompt, name, NSTRING);
    if (s != TRUE) return s;
    bool capital = name[0] >= 'A' && name[0] <= 'Z';
    for (unsigned char* p = reinterpret_cast<unsigned char*>(name); *p; ++p)
        uppercase(p);

    int colour = lookup_color(name);
    if (colour >= 0) {
        if (global)
            (capital ? gfcolor : gbcolor) = colour;
        else
            (capital ? curwp->fcolor : curwp->bcolor) = colour;
        curwp->flags |= WIN_COLOR;
        mlerase();
        return TRUE;
    }
    for (int i = 0; i < NUMMODES; ++i) {
        if (std::strcmp(name, modename[i]) != 0) continue;
        int& word = global ? gmode : curbp->modes;
        int bit = 1 << i;
        if (!add) {
            word &= ~bit;
        } else {
            word |= bit;
            if (bit == MDOVER) word &= ~MDREPL;
            if (bit == MDREPL) word &= ~MDOVER;
        }
        if (!global) upmode();
        mlerase();
        return TRUE;
    }
    mlwrite("No such mode!");
    return FALSE;
}

int setmod(int, int) { return adjustmode(true, false); }
int delmode(int, int) { return adjustmode(false, false); }
int setgmode(int, int) { return adjustmode(true, true); }
int delgmode(int, int) { return adjustmode(false, true); }

int writemsg(int, int) {
    char text[NSTRING];
    int s = mlreply("Message to write: ", text, NSTRING);
    if (s != TRUE) return s;
    mlforce(text);
    return TRUE;
}

// The code of the character at offset off of lp: its byte, or in UTF-8 mode its code
// point (a bad byte gives the byte).
static int char_code(const line* lp, int off) {
    int c = lgetc(lp, off);
    if (!utf8_mode || c < 0x80) return c;
    int32_t cp;
    utf8_decode(ltext(lp) + off, llength(lp) - off, &cp);
    return cp == BAD_BYTE ? c : cp;
}

int showcpos(int, int) {
    const line* hp = curbp->header;
    const line* dot = curwp->dot_line;
    long lines = 0, chars = 0;
    long lines_before = 0, chars_before = 0;
    int under = '\r';
    bool seen = false;
    // Characters are counted as characters: in UTF-8 mode a sequence (with its marks) is
    // one, and the point's character is reported by its code point.
    for (const line* lp = lforw(hp); lp != hp; lp = lforw(lp)) {
        if (lp == dot) {
            seen = true;
            lines_before = lines;
            chars_before = chars + count_chars(ltext(lp), curwp->dot_offset);
            if (curwp->dot_offset < llength(lp)) under = char_code(lp, curwp->dot_offset);
        }
        ++lines;
        chars += count_chars(ltext(lp), llength(lp)) + 1;
    }
    if (!seen) {
        lines_before = lines;
        chars_before = chars;
    }
    int col = getccol(FALSE);
    int ecol = findcol(dot, llength(dot));
    int percent = chars > 0 ? static_cast<int>(chars_before * 100 / chars) : 0;
    mlwrite("Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x", lines_before + 1, lines + 1, col,
            ecol, chars_before, chars, percent, under);
    return TRUE;
}

int clrmes(int, int) {
    mlforce("");
    return TRUE;
}

}  // namespace vexil

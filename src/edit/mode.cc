// Modes, colours, the position report and the message-line commands.
#include "edit/mode.hh"

#include <cstring>

#include "display/display.hh"
#include "edit/random.hh"

namespace vexil {

const char* const cname[NCOLORS] = {"BLACK",  "RED",     "GREEN",  "YELLOW", "BLUE", "MAGENTA",
                                    "CYAN",   "GREY",    "GRAY",   "LRED",   "LGREEN",
                                    "LYELLOW", "LBLUE",  "LMAGENTA", "LCYAN", "WHITE"};

int lookup_color(const char* name) {
    for (int i = 0; i < NCOLORS; ++i)
        if (std::strcmp(name, cname[i]) == 0) return i;
    return -1;
}

long getlinenum(const buffer* bp, const line* lp) {
    long n = 1;
    for (const line* p = bp->header->next; p != bp->header && p != lp; p = p->next) ++n;
    return n;
}

int showcpos(int, int) {
    const line* hp = curbp->header;
    const line* dot = curwp->dot_line;
    long lines = 0, chars = 0;
    long lines_before = 0, chars_before = 0;
    int under = '\r';
    bool seen = false;
    for (const line* lp = hp->next; lp != hp; lp = lp->next) {
        if (lp == dot) {
            seen = true;
            lines_before = lines;
            chars_before = chars + curwp->dot_offset;
            if (curwp->dot_offset < lp->used) under = lgetc(lp, curwp->dot_offset);
        }
        ++lines;
        chars += lp->used + 1;
    }
    if (!seen) {
        lines_before = lines;
        chars_before = chars;
    }
    int col = getccol(FALSE);
    int ecol = findcol(dot, dot->used);
    int percent = chars > 0 ? static_cast<int>(chars_before * 100 / chars) : 0;
    mlwrite("Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x", lines_before + 1, lines + 1,
            col, ecol, chars_before, chars, percent, under);
    return TRUE;
}

int clrmes(int, int) {
    mlforce("");
    return TRUE;
}

}  // namespace vexil

// The column rules and the point's column; the settings they read (tab width and the
// escaped display of high bytes) are kept here, at the bottom, because every floor counts.
#include "text/column.hh"

#include "text/utf8.hh"

namespace vexil {

int tabsize;
int disphigh;

// Width of a byte below 0x80 and of the escaped form of one above it.
static int plain_width(int col, int c) {
    if (c < 0x20 || c == 0x7F) return col + 2;
    return col + 1;
}

bool escaped_high(int c) { return c >= 0x80 && (disphigh || c <= 0x9F); }

int next_display_col(int col, int c) {
    if (c == '\t' && tabsize > 0) return col + tabsize - col % tabsize;
    if (escaped_high(c)) return plain_width(col + 2, c - 0x80);
    return plain_width(col, c);
}

int next_edit_col(int col, int c) {
    if (c == '\t' && tabsize > 0) return col + tabsize - col % tabsize;
    if (escaped_high(c)) return plain_width(col + 2, c - 0x80) + (c == 0x89 ? 1 : 0);
    return plain_width(col, c);
}

int next_goal_col(int col, int c) {
    if (c == '\t' && tabsize > 0) return col - col % tabsize + tabsize;
    return plain_width(col, c);
}

int step_edit_col(const line* lp, int i, int col, int* next) {
    if (utf8_mode) return char_col(ltext(lp), llength(lp), i, col, tabsize, next);
    *next = i + 1;
    return next_edit_col(col, lgetc(lp, i));
}

int step_goal_col(const line* lp, int i, int col, int* next) {
    if (utf8_mode) return char_col(ltext(lp), llength(lp), i, col, tabsize, next);
    *next = i + 1;
    return next_goal_col(col, lgetc(lp, i));
}

int getccol(int bflg) {
    const line* lp = curwp->dot_line;
    int col = 0;
    for (int i = 0; i < curwp->dot_offset;) {
        int c = lgetc(lp, i);
        if (bflg && c != ' ' && c != '\t') break;
        col = step_edit_col(lp, i, col, &i);
    }
    return col;
}

int findcol(const line* lp, int offset) {
    int col = 0;
    int end = offset < llength(lp) ? offset : llength(lp);
    for (int i = 0; i < end;)
        col = step_edit_col(lp, i, col, &i);
    return col;
}

int setccol(int pos) {
    const line* lp = curwp->dot_line;
    int col = 0, i = 0;
    while (i < llength(lp) && col < pos)
        col = step_edit_col(lp, i, col, &i);
    curwp->dot_offset = i;
    curwp->flags |= WIN_MOVE;
    return col >= pos ? TRUE : FALSE;
}

}  // namespace vexil

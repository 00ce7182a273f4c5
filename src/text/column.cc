// The column rules and the point's column; the settings they read (tab width and the
// escaped display of high bytes) are kept here, at the bottom, because every floor counts.
#include "text/column.hh"

namespace vexil {

int tabsize;
int disphigh;

// Width of a byte below 0x80 and of the escaped form of one above it.
static int plain_width(int col, int c) {
    if (c < 0x20 || c == 0x7F) return col + 2;
    return col + 1;
}

int next_display_col(int col, int c) {
    if (c == '\t' && tabsize > 0) return col + tabsize - col % tabsize;
    if (disphigh && c >= 0x80) return plain_width(col + 2, c - 0x80);
    return plain_width(col, c);
}

int next_edit_col(int col, int c) {
    if (c == '\t' && tabsize > 0) return col + tabsize - col % tabsize;
    if (disphigh && c >= 0x80) return plain_width(col + 2, c - 0x80) + (c == 0x89 ? 1 : 0);
    return plain_width(col, c);
}

int next_goal_col(int col, int c) {
    if (c == '\t' && tabsize > 0) return col - col % tabsize + tabsize;
    return plain_width(col, c);
}

int getccol(int bflg) {
    const line* lp = curwp->dot_line;
    int col = 0;
    for (int i = 0; i < curwp->dot_offset; ++i) {
        int c = lgetc(lp, i);
        if (bflg && c != ' ' && c != '\t') break;
        col = next_edit_col(col, c);
    }
    return col;
}

int findcol(const line* lp, int offset) {
    int col = 0;
    int end = offset < lp->used ? offset : lp->used;
    for (int i = 0; i < end; ++i)
        col = next_edit_col(col, lgetc(lp, i));
    return col;
}

int setccol(int pos) {
    const line* lp = curwp->dot_line;
    int col = 0, i = 0;
    for (; i < lp->used && col < pos; ++i)
        col = next_edit_col(col, lgetc(lp, i));
    curwp->dot_offset = i;
    curwp->flags |= WIN_MOVE;
    return col >= pos ? TRUE : FALSE;
}

}  // namespace vexil

// Incremental search over the shared pattern: each typed key is kept in a record, so that a
// rub-out can rebuild the search from its start by replaying all the keys but the last.
#include "search/isearch.hh"

#include <cstring>

#include "display/display.hh"
#include "display/message.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "search/pattern.hh"
#include "search/search.hh"
#include "text/char.hh"
#include "text/helpers.hh"

namespace vexil {

namespace {

constexpr int NRECORD = 256;
int cmd_buff[NRECORD];  // the keys read during this search, ended by 0
int cmd_offset;         // keys stored
int cmd_reexecute;      // the next key to replay, -1 when not replaying

// The next key: replayed from the record, or read (and recorded) with prefixes joined.
int get_char() {
    if (cmd_reexecute >= 0) {
        int c = cmd_buff[cmd_reexecute++];
        if (c) return c;
    }
    cmd_reexecute = -1;
    update(FALSE);
    if (posflag) upmode();
    if (cmd_offset > NRECORD - 2) {
        mlwrite("? command too long");
        return isterm;
    }
    int c = get_key();
    if (c == isterm) return c;
    const keybinding* kp = binding_of(c);
    if (kp && kp->type == BIND_CMD && (kp->fn == cex || kp->fn == meta)) {
        int flag = kp->fn == meta ? META : CTLX;
        int k = get_key();
        c = (k & ~0xFF) | upperc(k & 0xFF) | flag;
    }
    cmd_buff[cmd_offset++] = c;
    cmd_buff[cmd_offset] = 0;
    return c;
}

// Searches again for the whole pattern; beeps when it is not found.
int scanmore(int direction) {
    setjtable();
    int s = direction == FORWARD ? mcscanner(literal_list(FORWARD), FORWARD, 1, 1)
                                 : mcscanner(literal_list(REVERSE), REVERSE, 0, 1);
    if (s != TRUE) term.beep();
    return s == TRUE ? TRUE : FALSE;
}

// Tries to grow the current match by the text just added to the pattern.
int checknext(const char* added, int direction) {
    line* lp = curwp->dot_line;
    int off = curwp->dot_offset;
    if (direction == FORWARD) {
        if (boundry(lp, off, FORWARD) || !liteq(&lp, &off, FORWARD, added))
            return scanmore(FORWARD);
        curwp->dot_line = lp;
        curwp->dot_offset = off;
        curwp->flags |= WIN_MOVE;
        return TRUE;
    }
    if (liteq(&lp, &off, FORWARD, pat)) return TRUE;
    return scanmore(REVERSE);
}

enum key_role { SEARCH_FORWARD, SEARCH_REVERSE, RUB_OUT, OTHER_COMMAND };

key_role role_of(int key) {
    const keybinding* kp = binding_of(key);
    if (!kp || kp->type != BIND_CMD) return OTHER_COMMAND;
    if (kp->fn == forwsearch || kp->fn == forwhunt || kp->fn == fisearch) return SEARCH_FORWARD;
    if (kp->fn == backsearch || kp->fn == backhunt || kp->fn == risearch) return SEARCH_REVERSE;
    if (kp->fn == backdel) return RUB_OUT;
    return OTHER_COMMAND;
}

int isearch(int direction) {
    cmd_reexecute = -1;
    cmd_offset = 0;
    cmd_buff[0] = 0;
    char saved[NPAT];
    bytecopy(saved, pat, NPAT - 1);
    line* start_line = curwp->dot_line;
    int start_off = curwp->dot_offset;
    int start_direction = direction;
    mcclear();
    auto back_to_start = [&]() {
        curwp->dot_line = start_line;
        curwp->dot_offset = start_off;
        curwp->flags |= WIN_MOVE;
    };
    for (;;) {  // a rub-out starts again from here, replaying the record
        int col = clexec ? 0 : mlprompt("ISearch: ", pat, isterm);
        int cpos = 0;
        int status = TRUE;
        bool restart = false;
        while (!restart) {
            int key = get_char();
            int c = ectoc(key);
            if (key == isterm) {
                setjtable();
                return TRUE;
            }
            if (key == abortc) {
                back_to_start();
                update(FALSE);
                return FALSE;
            }
            if (key == quotec) {
                key = get_char();
                c = ectoc(key);
            } else if ((key > 0xFF || key == 0) && !is_char_key(key) && c != '\t' && c != '\r') {
                key_role r = role_of(key);
                if (r == SEARCH_FORWARD || r == SEARCH_REVERSE) {
                    direction = r == SEARCH_FORWARD ? FORWARD : REVERSE;
                    if (cpos == 0) {
                        cpos = static_cast<int>(std::strlen(pat));
                        col = echostring(pat, col, 64);
                        if (cpos == 0) continue;
                    }
                    status = scanmore(direction);
                    continue;
                }
                if (r == RUB_OUT) {
                    if (cmd_offset <= 1) return TRUE;
                    cmd_offset -= 2;
                    if (cmd_offset > 0 && cmd_buff[cmd_offset - 1] == quotec) --cmd_offset;
                    cmd_buff[cmd_offset] = 0;
                    back_to_start();
                    bytecopy(pat, saved, NPAT - 1);
                    direction = start_direction;
                    setjtable();
                    cmd_reexecute = 0;
                    restart = true;
                    continue;
                }
                // The key that ended the search runs as a command of its own. It was read
                // (and recorded) once already: it is given back whole, ahead of a playing
                // macro's next key, and not recorded again.
                keyback = key;
                setjtable();
                return TRUE;
            }
            char added[8];
            int len = key_bytes(key, added);
            added[len] = 0;
            if (cpos + len >= NPAT) {
                mlwrite("? Search string too long");
                bytecopy(pat, saved, NPAT - 1);
                setjtable();
                return FALSE;
            }
            std::memcpy(pat + cpos, added, static_cast<size_t>(len));
            cpos += len;
            pat[cpos] = 0;
            term.set_foreground(gfcolor);
            term.set_background(gbcolor);
            movecursor(term.nrows, col);
            for (int i = 0; i < len; ++i)
                col += echochar(static_cast<unsigned char>(added[i]));
            if (status == TRUE)
                status = checknext(added, direction);
            else
                term.beep();
        }
    }
}

// Ends an incremental search command with its message.
int finish(int s) {
    if (s == FALSE)
        mlwrite("[search failed]");
    else if (s == TRUE)
        mlerase();
    return s;
}

}  // namespace

int fisearch(int, int) { return finish(isearch(FORWARD)); }

int risearch(int, int) {
    backchar(TRUE, 1);
    return finish(isearch(REVERSE));
}

}  // namespace vexil

// The buffer and undo-log commands that prompt for a buffer or show a list in a pop-up
// window. Finding, switching and deleting buffers, and the log itself, are the text floor's.
#include "edit/buffers.hh"

#include "display/display.hh"
#include "display/message.hh"
#include "display/window.hh"
#include "input/input.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

// ---- buffer commands

// Asks for a buffer with prompt, offering the default buffer (or "main"); made if missing.
static buffer* ask_buffer(const char* prompt) {
    buffer* dflt = getdefb();
    return getcbuf(prompt, dflt ? dflt->buf_name : "main", TRUE);
}

// The buffer a select or pop command asked for, hidden first with an argument.
static buffer* chosen_buffer(const char* prompt, int f) {
    buffer* bp = ask_buffer(prompt);
    if (bp && f) bp->flags |= BUF_INVISIBLE;
    return bp;
}

int usebuffer(int f, int) {
    buffer* bp = chosen_buffer("Use buffer", f);
    return bp ? swbuffer(bp) : ABORT;
}

int popbuffer(int f, int) {
    buffer* bp = chosen_buffer("Pop buffer", f);
    if (!bp) return ABORT;
    // The pop-up ends what it shows with a line of dashes in the buffer itself; a buffer of
    // the user's must not keep it, or the next save writes it into the file.
    line* last = lback(bp->header);
    int s = pop(bp);
    if (lback(bp->header) != last) lfree(lback(bp->header), bp);
    return s;
}

int killbuffer(int, int) {
    buffer* bp = ask_buffer("Kill buffer");
    if (!bp) return ABORT;
    return zotbuf(bp);
}

int namebuffer(int, int) {
    char name[NBUFN];
    for (;;) {
        if (mlreply("Change buffer name to: ", name, NBUFN) != TRUE) return FALSE;
        buffer* owner = bfind(name, FALSE, 0);
        if (!owner || owner == curbp) break;
        if (clexec) {  // a command line cannot be asked again
            mlwrite("[Buffer name already in use]");
            return FALSE;
        }
    }
    bytecopy(curbp->buf_name, name, NBUFN - 1);
    upmode();
    mlerase();
    return TRUE;
}

int nextbuffer(int, int n) {
    if (n <= 0) return FALSE;
    while (n-- > 0) {
        buffer* bp = getdefb();
        if (!bp) return FALSE;
        int s = swbuffer(bp);
        if (s != TRUE) return s;
    }
    return TRUE;
}

int listbuffers(int f, int) {
    int s = makelist(f);
    if (s != TRUE) return s;
    return wpopup(blistp);
}

int unmark(int, int) {
    curbp->flags &= ~BUF_CHANGED;
    upmode();
    return TRUE;
}

// ---- undo-log commands

int undo_list(int, int) {
    int status = undolist();
    return status == TRUE ? wpopup(ulistp) : status;
}

}  // namespace vexil

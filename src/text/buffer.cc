// The buffer list: finding and making buffers. Switching, clearing, deleting and the
// buffer commands build on these.
#include "text/buffer.hh"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "dispatch/main.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

buffer* bfind(const char* name, int create, int flags) {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (std::strcmp(bp->buf_name, name) == 0) return bp;
    if (!create) return nullptr;

    auto* bp = static_cast<buffer*>(room(sizeof(buffer)));
    if (!bp) return nullptr;
    line* hp = lalloc(0);
    if (!hp) {
        std::free(bp);
        return nullptr;
    }
    *bp = buffer{};
    hp->next = hp->prev = hp;
    bp->header = hp;
    bp->dot_line = hp;
    bp->active = 1;
    bp->flags = flags;
    bp->modes = gmode;
    bytecopy(bp->buf_name, name, NBUFN - 1);
    bp->nargs = -1;
    bp->last_access = access_time;

    buffer** link = &bheadp;
    while (*link && std::strcmp((*link)->buf_name, bp->buf_name) <= 0) link = &(*link)->next;
    bp->next = *link;
    *link = bp;
    return bp;
}

void bfree(buffer* bp) {
    line* hp = bp->header;
    for (line* lp = hp->next; lp != hp;) {
        line* nx = lp->next;
        lrelease(lp);
        lp = nx;
    }
    lrelease(hp);
    // Lines hidden by narrowing are chains ended by an empty forward link.
    for (line* lp : {bp->narrow_top, bp->narrow_bottom})
        while (lp) {
            line* nx = lp->next;
            lrelease(lp);
            lp = nx;
        }
    undo_zot(bp);
    for (param_name* pn = bp->arg_names; pn;) {
        param_name* nx = pn->next;
        std::free(pn->name);
        std::free(pn);
        pn = nx;
    }
    for (buffer** link = &bheadp; *link; link = &(*link)->next)
        if (*link == bp) {
            *link = bp->next;
            break;
        }
    std::free(bp);
}

}  // namespace vexil

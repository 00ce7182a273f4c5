// The search path of the editor's own files, and the help command. Besides the fixed
// directories, the data directory the build installs to and the source tree's copy are
// searched, so that an installed editor and one run from its build tree both find help.
#include "dispatch/startup.hh"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dispatch/main.hh"
#include "display/display.hh"
#include "display/window.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"

#ifndef VEXIL_DATADIR
#define VEXIL_DATADIR "/usr/local/share/vexil/"
#endif
#ifndef VEXIL_SOURCE_DATADIR
#define VEXIL_SOURCE_DATADIR ""
#endif

namespace vexil {

static char found[NFILEN];

// Tries dir + name ('/' put between when dir lacks it); true with the path in found.
static bool try_in(const char* dir, size_t dirlen, const char* name) {
    bool slash = dirlen > 0 && dir[dirlen - 1] != '/';
    size_t need = dirlen + (slash ? 1 : 0) + std::strlen(name);
    if (need >= sizeof found) return false;  // over-long candidates are skipped
    std::memcpy(found, dir, dirlen);
    if (slash) found[dirlen] = '/';
    std::strcpy(found + dirlen + (slash ? 1 : 0), name);
    return fexist(found);
}

static bool try_dir(const char* dir, const char* name) {
    return try_in(dir, std::strlen(dir), name);
}

const char* flook(const char* name, int home) {
    if (std::strpbrk(name, "/\\:")) return try_dir("", name) ? found : nullptr;
    if (home) {
        const char* h = std::getenv("HOME");
        if (h && try_dir(h, name)) return found;
    }
    if (try_dir("", name)) return found;
    if (const char* path = std::getenv("PATH")) {
        for (const char* p = path;;) {
            const char* colon = std::strchr(p, ':');
            size_t len = colon ? static_cast<size_t>(colon - p) : std::strlen(p);
            if (try_in(p, len, name)) return found;
            if (!colon) break;
            p = colon + 1;
        }
    }
    for (const char* dir : {"/etc/vexil/", "/usr/lib/vexil/", VEXIL_DATADIR, VEXIL_SOURCE_DATADIR})
        if (*dir && try_dir(dir, name)) return found;
    return nullptr;
}

int help(int, int) {
    buffer* bp = bfind("vexil.hlp", FALSE, 0);
    char path[NFILEN] = {};
    if (!bp) {
        const char* fn = flook("vexil.hlp", FALSE);
        if (!fn) {
            mlwrite("[Help file is not online]");
            return FALSE;
        }
        bytecopy(path, fn, NFILEN - 1);
    }
    if (splitwind(FALSE, 1) != TRUE) return FALSE;
    if (bp)
        swbuffer(bp);
    else if (getfile(path, FALSE) != TRUE)
        return FALSE;
    curwp->buffer->modes |= MDVIEW;
    curwp->buffer->flags |= BUF_INVISIBLE;
    upmode();
    return TRUE;
}

}  // namespace vexil

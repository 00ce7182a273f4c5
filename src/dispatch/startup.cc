// The start and stop of the editor's core, the search path of the editor's own files, and
// the help command. Besides the fixed directories, the data directory beside the running
// binary's (where the build installs the help file) and the binary's own directory (where a
// build tree links it) are searched.
#include "dispatch/startup.hh"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dispatch/main.hh"
#include "display/display.hh"
#include "display/window.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/lock.hh"
#include "macro/exec.hh"
#include "macro/settings.hh"
#include "macro/vars.hh"
#include "text/buffer.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/utf8.hh"

#ifndef VEXIL_RELATIVE_DATADIR
#define VEXIL_RELATIVE_DATADIR "../share/vexil"
#endif

namespace vexil {

// ---- the core

static char outer_locale[NSTRING] = "C";  // the character-type locale before start_core

int start_core(const char* locale) {
    bytecopy(outer_locale, std::setlocale(LC_CTYPE, nullptr), NSTRING - 1);
    reset_globals();
    // The locale says what a character is: a UTF-8 sequence, or a byte.
    std::setlocale(LC_CTYPE, locale);
    charset_init();
    if (vtinit() != TRUE || edinit("main") != TRUE) return FALSE;
    varinit();
    exec_init();
    initchars();
    return eexitflag ? FALSE : TRUE;
}

void stop_core() {
    eexitflag = TRUE;
    lock_release_quiet();  // every way out gives the locks back
    vttidy();
    edfree();
    varclean(uv_global);
    reset_globals();
    std::setlocale(LC_CTYPE, outer_locale);
    charset_init();
    initchars();
}

// ---- the editor's own files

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

// The directory of the running binary with its final '/', or "" when it cannot be told.
static const char* binary_dir() {
    static char dir[NFILEN];
    static bool known = false;
    if (!known) {
        known = true;
        ssize_t n = ::readlink("/proc/self/exe", dir, sizeof dir - 1);
        dir[n > 0 ? n : 0] = 0;
        char* slash = std::strrchr(dir, '/');
        if (slash)
            slash[1] = 0;
        else
            dir[0] = 0;
    }
    return dir;
}

// Tries the data directory relative to the binary's, then the binary's own directory.
static bool try_beside_binary(const char* name) {
    const char* bin = binary_dir();
    if (!*bin) return false;
    char data[NFILEN];
    size_t len = std::strlen(bin) + std::strlen(VEXIL_RELATIVE_DATADIR);
    if (len < sizeof data) {
        std::strcpy(data, bin);
        std::strcat(data, VEXIL_RELATIVE_DATADIR);
        if (try_dir(data, name)) return true;
    }
    return try_dir(bin, name);
}

// The fixed directories, then the data directory beside the binary; true with the path in
// found.
static bool try_own_dirs(const char* name) {
    for (const char* dir : {"/etc/vexil/", "/usr/lib/vexil/"})
        if (try_dir(dir, name)) return true;
    return try_beside_binary(name);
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
    return try_own_dirs(name) ? found : nullptr;
}

// The default start-up file: a ".vexilrc" planted in a shared or cloned directory, or in
// one on the path, must not run code for whoever starts the editor there.
static const char* flook_trusted(const char* name) {
    const char* h = std::getenv("HOME");
    if (h && try_dir(h, name)) return found;
    return try_own_dirs(name) ? found : nullptr;
}

int startup(const char* name) {
    char fname[NFILEN];
    const char* path;
    if (!*name) {
        path = flook_trusted(".vexilrc");
    } else {
        bytecopy(fname, name, NFILEN - 5);
        if (!std::strchr(fname, '.')) std::strcat(fname, ".cmd");
        path = flook(fname, TRUE);
    }
    if (!path) return TRUE;
    char found_path[NFILEN];
    bytecopy(found_path, path, NFILEN - 1);
    return dofile(found_path);
}

int run_shipped(const char* name) {
    if (!try_own_dirs(name)) return FALSE;
    // Read with no buffer of its own: it runs in the middle of a redraw, where reading a
    // file into a buffer would run the read hook and change the buffer list.
    std::FILE* fp = std::fopen(found, "r");
    if (!fp) return FALSE;
    char cline[NSTRING * 4];
    int s = TRUE;
    while (s == TRUE && std::fgets(cline, sizeof cline, fp)) {
        cline[std::strcspn(cline, "\r\n")] = 0;
        const char* p = cline + std::strspn(cline, " \t");
        if (*p && *p != ';') s = docmd(p);
    }
    std::fclose(fp);
    return s;
}

bool is_help(const buffer* bp) {
    return std::strcmp(bp->buf_name, "vexil.hlp") == 0 && (bp->modes & MDVIEW) &&
           (bp->flags & BUF_INVISIBLE);
}

int close_help() {
    if (wheadp->next) return delwind(FALSE, 1);
    mlwrite("[Help: ^XB or ^XX goes back to your buffer]");
    return FALSE;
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

// Buffers and files meet here: reading a file into a buffer, inserting one, writing and
// safe saving. All transfers go through the line layer one file at a time; lines read are
// carved from the line arena at their exact size.
#include "files/file.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "display/display.hh"
#include "display/screen.hh"
#include "display/window.hh"
#include "files/crypt.hh"
#include "files/fileio.hh"
#include "host/dir.hh"
#include "host/lock.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "text/arena.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

int ssave;
int newscreenflag;
int force_read = FALSE;

// ---- helpers

void makename(char* bname, const char* fname) {
    const char* slash = std::strrchr(fname, '/');
    const char* base = slash ? slash + 1 : fname;
    int n = 0;
    while (n < NBUFN - 1 && base[n] && base[n] != ';')
        ++n;
    std::memcpy(bname, base, static_cast<size_t>(n));
    bname[n] = 0;
}

void unqname(char* bname) {
    while (bfind(bname, FALSE, 0)) {
        size_t len = std::strlen(bname);
        char last = len ? bname[len - 1] : 0;
        if (len == 0 || last < '0' || last > '8') {
            if (len >= static_cast<size_t>(NBUFN - 1)) --len;  // keep the terminator in the field
            bname[len] = '0';
            bname[len + 1] = 0;
        } else {
            ++bname[len - 1];
        }
    }
}

int resetkey() {
    cryptflag = FALSE;
    if (!(curbp->modes & MDCRYPT)) return TRUE;
    if (curbp->crypt_key[0] == 0) {
        int s = setekey(FALSE, 0);
        if (s != TRUE) return s;
    }
    cryptflag = TRUE;
    crypt_prime(curbp->crypt_key);
    return TRUE;
}

// ---- reading

namespace {

// What stopped a read: nothing, a read error or no memory.
struct read_result {
    long lines = 0;
    int status = FIO_SUCCESS;  // FIO_EOF at a clean end
};

// Reads every line of the open file and hands each to place; stops at the end of the file,
// an error, or when a line cannot be allocated.
template <class Place>
read_result read_lines(Place place) {
    read_result r;
    int len;
    while ((r.status = ffgetline(&len)) == FIO_SUCCESS) {
        line* lp = aalloc(len);
        if (!lp) {
            r.status = FIO_NOMEM;
            break;
        }
        std::memcpy(ltext(lp), fline, static_cast<size_t>(len));
        place(lp);
        ++r.lines;
    }
    return r;
}

// "[" + failures + verb + count + " line" + "s" + "]"; failures mark the buffer truncated.
void report_read(const read_result& r, const char* verb) {
    char msg[96];
    const char* io = r.status == FIO_ERROR ? "I/O ERROR, " : "";
    const char* mem = r.status == FIO_NOMEM ? "OUT OF MEMORY, " : "";
    if (*io || *mem) curbp->flags |= BUF_TRUNCATED;
    std::snprintf(msg, sizeof msg, "[%s%s%s %ld line%s]", io, mem, verb, r.lines,
                  r.lines > 1 ? "s" : "");
    mlwrite("%s", msg);
}

namespace {

// The keypad is off while a file is read or written and on again however the work ends.
struct keypad_off {
    keypad_off() {
        if (term.key_close) term.key_close();
    }
    ~keypad_off() {
        if (term.key_open) term.key_open();
    }
    keypad_off(const keypad_off&) = delete;
    keypad_off& operator=(const keypad_off&) = delete;
};

}  // namespace

void link_before(line* at, line* lp) {
    lines_relinked();
    lp->next = at;
    lp->prev = at->prev;
    at->prev->next = lp;
    at->prev = lp;
}

// Tells a missing file from one that exists but cannot be read; the message for the latter.
bool unreadable(const char* name) {
    int err = errno;
    struct stat st {};  // stays zero when stat fails for another reason than absence
    if (::stat(name, &st) != 0 && errno == ENOENT) return false;
    if (S_ISDIR(st.st_mode)) err = EISDIR;
    mlwrite("[Cannot read %s: %s]", name, std::strerror(err ? err : EACCES));
    return true;
}

line* first_inserted;  // the first line the last ifile inserted, or the line after them

}  // namespace

// The visible buffer whose file is name, or none.
static buffer* file_buffer(const char* name) {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (!(bp->flags & BUF_INVISIBLE) && std::strcmp(bp->file_name, name) == 0) return bp;
    return nullptr;
}

// Picks an unused buffer name for the file into bname: made from the file name and, unless a
// command line runs, confirmed or replaced by the user. TRUE, or ABORT.
static int name_for_file(const char* name, char* bname) {
    makename(bname, name);
    while (bfind(bname, FALSE, 0)) {
        unqname(bname);
        if (clexec) break;
        char prompt[NBUFN + 20];
        std::snprintf(prompt, sizeof prompt, "Buffer name[%s]: ", bname);
        char answer[NBUFN] = {};
        int s = mlreply(prompt, answer, NBUFN);
        if (s == ABORT) return ABORT;
        if (s == TRUE) bytecopy(bname, answer, NBUFN - 1);
    }
    return TRUE;
}

int getfile(const char* fname, int lock) {
    char name[NFILEN];
    bytecopy(name, fname, NFILEN - 1);
    if (buffer* bp = file_buffer(name)) {
        swbuffer(bp);
        line* lp = curwp->dot_line;
        for (int i = curwp->nrows / 2; i > 0 && lp->prev != curbp->header; --i)
            lp = lp->prev;
        curwp->top_line = lp;
        curwp->flags |= WIN_HARD | WIN_MODE;
        mlwrite("[Old buffer]");
        return TRUE;
    }
    char bname[NBUFN];
    int s = name_for_file(name, bname);
    if (s != TRUE) return s;
    buffer* bp = bfind(bname, TRUE, 0);
    if (!bp) {
        mlwrite("Cannot create buffer");
        return FALSE;
    }
    if (newscreenflag) {
        screen* sp = lookup_screen(bname);
        if (!sp) sp = init_screen(bname, bp);
        select_screen(sp, FALSE);  // without memory for it, the file goes to this screen
    }
    swbuffer(bp);
    return readin(name, lock);
}

int readin(const char* fname, int lock) {
    char name[NFILEN];
    bytecopy(name, fname, NFILEN - 1);
    force_read = FALSE;
    if (lock && lockchk(name) == ABORT) force_read = TRUE;  // read all the same, for viewing
    int s = bclear(curbp);
    if (s != TRUE) return s;
    curbp->flags &= ~(BUF_INVISIBLE | BUF_CHANGED | BUF_TRUNCATED);
    bytecopy(curbp->file_name, name, NFILEN - 1);
    curbp->crlf = FALSE;
    run_binding(&readhook, FALSE, 1);
    s = resetkey();
    if (s != TRUE) return s;

    int result = TRUE;
    {
        keypad_off reading;
        if (ffropen(name) != FIO_SUCCESS) {
            if (unreadable(name))
                curbp->modes |= MDVIEW;  // so that saving cannot replace a file never seen
            else
                mlwrite("[New file]");
            result = FALSE;
        } else {
            mlwrite("[Reading file]");
            line* hp = curbp->header;
            read_result r = read_lines([&](line* lp) { link_before(hp, lp); });
            curbp->crlf = ffcrlf();
            ffclose();
            if (r.status != FIO_ERROR && ::access(name, W_OK) != 0) curbp->modes |= MDVIEW;
            if (r.status == FIO_ERROR) result = FALSE;
            report_read(r, "Read");
            update(TRUE);
        }
    }

    wtop(curbp);
    if (force_read) {
        curbp->modes |= MDVIEW;
        upmode();
    }
    return result;
}

int ifile(const char* name) {
    lchange(WIN_HARD);
    curbp->flags |= BUF_CHANGED;
    curbp->flags &= ~BUF_INVISIBLE;
    // Opening a link names the buffer after its target; the buffer keeps its own file here,
    // or a save would overwrite the file inserted.
    char own[NFILEN];
    bytecopy(own, curbp->file_name, NFILEN - 1);
    int opened = ffropen(name);
    bytecopy(curbp->file_name, own, NFILEN - 1);
    if (opened != FIO_SUCCESS) {
        if (!unreadable(name)) mlwrite("[No such file]");
        return FALSE;
    }
    mlwrite("[Inserting file]");
    int s = resetkey();
    if (s != TRUE) {
        ffclose();
        return s;
    }

    line* at = curwp->dot_line;  // L: the lines go before it
    line* before = at->prev;     // P
    bool moved[NMARKS] = {};
    for (int i = 0; i < NMARKS; ++i)
        if (curwp->mark_line[i] == at) {
            curwp->mark_line[i] = before;
            curwp->mark_offset[i] = 0;
            moved[i] = true;
        }
    read_result r = read_lines([&](line* lp) { link_before(at, lp); });
    ffclose();
    // The lines go in without undo records, so the older records would count lines that
    // have moved: undoing them would change other text. They go, as when a file is read.
    undo_zot(curbp);
    first_inserted = before->next;
    for (int i = 0; i < NMARKS; ++i)
        if (moved[i]) curwp->mark_line[i] = first_inserted;
    report_read(r, "Inserted");

    curwp->dot_line = at;
    curwp->dot_offset = 0;
    curwp->flags |= WIN_HARD | WIN_MODE;
    curbp->dot_line = curwp->dot_line;
    curbp->dot_offset = curwp->dot_offset;
    std::memcpy(curbp->mark_line, curwp->mark_line, sizeof curbp->mark_line);
    std::memcpy(curbp->mark_offset, curwp->mark_offset, sizeof curbp->mark_offset);
    curbp->first_col = curwp->first_col;
    return r.status == FIO_ERROR ? FALSE : TRUE;
}

// ---- writing

namespace {

// Writes every line of the current buffer to the open file; the count, or -1 on failure.
long write_lines() {
    long count = 0;
    line* hp = curbp->header;
    for (line* lp = hp->next; lp != hp; lp = lp->next) {
        if (ffputline(ltext(lp), lp->used) != FIO_SUCCESS) return -1;
        ++count;
    }
    return count;
}

// The file a safe save replaces: name itself, or the file a symbolic link points to, so that
// the link survives the save.
void save_target(const char* name, char* target) {
    struct stat st;
    bytecopy(target, name, NFILEN - 1);
    if (::lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(name, nullptr)) {
            if (std::strlen(real) < NFILEN) bytecopy(target, real, NFILEN - 1);
            std::free(real);
        }
    }
}

// Creates the temporary file beside target with the old file's permissions (and owner and
// group where allowed): its directory, the first character of its name and a random number.
bool open_temporary(const char* target, const struct stat& old, char* temp) {
    static std::minstd_rand rnd(static_cast<unsigned>(::getpid()));
    const char* slash = std::strrchr(target, '/');
    int dirlen = slash ? static_cast<int>(slash - target + 1) : 0;
    char first = target[dirlen] ? target[dirlen] : 't';
    for (int tries = 0; tries < 1000; ++tries) {
        std::snprintf(temp, NFILEN, "%.*s%c%u", dirlen, target, first,
                      static_cast<unsigned>(rnd() % 65536));
        if (ffwcreate(temp, old.st_mode) == FIO_SUCCESS) {
            if (::fchown(ffwfd(), old.st_uid, old.st_gid) != 0)
                (void)!::fchown(ffwfd(), static_cast<uid_t>(-1), old.st_gid);
            return true;
        }
        if (errno != EEXIST) break;
    }
    mlwrite("Cannot open file for writing");
    return false;
}

}  // namespace

int writeout(const char* name, const char* mode) {
    run_binding(&writehook, FALSE, 1);
    bool safe = ssave && mode[0] == 'w' && fexist(name);
    int s = resetkey();
    if (s != TRUE) return s;
    keypad_off writing;

    char target[NFILEN], temp[NFILEN];
    struct stat old {};
    if (safe) {
        save_target(name, target);
        safe = ::stat(target, &old) == 0 && S_ISREG(old.st_mode);
    }
    // A writable directory would let the rename replace a file we may not write.
    bool refused = safe && ::access(target, W_OK) != 0;
    if (refused) mlwrite("Cannot open file for writing");
    bool opened =
        !refused && (safe ? open_temporary(target, old, temp) : ffwopen(name, mode) == FIO_SUCCESS);
    if (!opened) return FALSE;

    mlwrite("[Writing...]");
    fcrlf = curbp->crlf;  // ffclose puts it back
    long count = write_lines();
    bool ok = count >= 0 && (!safe || ffsync() == FIO_SUCCESS);
    if (ffclose() != FIO_SUCCESS) ok = false;
    if (!ok) {
        if (safe) ::unlink(temp);  // the old file was never touched
        return FALSE;
    }

    char msg[NFILEN + 64];
    int result = TRUE;
    int len = std::snprintf(msg, sizeof msg, "[Wrote %ld line%s", count, count > 1 ? "s" : "");
    if (safe && ::rename(temp, target) != 0) {
        len +=
            std::snprintf(msg + len, sizeof msg - static_cast<size_t>(len), ", saved as %s", temp);
        result = FALSE;
    }
    std::snprintf(msg + len, sizeof msg - static_cast<size_t>(len), "]");
    mlwrite("%s", msg);
    return result;
}

// ---- commands

// The file name a command asks for, copied into name; FALSE when none was given.
static int ask_file(const char* prompt, char* name) {
    const char* fn = gtfilename(prompt);
    if (!fn) return FALSE;
    bytecopy(name, fn, NFILEN - 1);
    return TRUE;
}

int fileread(int, int) {
    if (restflag) return resterr();
    char name[NFILEN];
    if (!ask_file("Read file", name)) return FALSE;
    return readin(name, TRUE);
}

int filefind(int, int) {
    if (restflag) return resterr();
    char name[NFILEN];
    if (!ask_file("Find file", name)) return FALSE;
    return getfile(name, TRUE);
}

int viewfile(int, int) {
    if (restflag) return resterr();
    char name[NFILEN];
    if (!ask_file("View file", name)) return FALSE;
    int s = getfile(name, FALSE);
    if (s == TRUE) {
        curwp->buffer->modes |= MDVIEW;
        upmode();
    }
    return s;
}

int insfile(int, int) {
    if (restflag) return resterr();
    if (curbp->modes & MDVIEW) return rdonly();
    char name[NFILEN];
    if (!ask_file("Insert file", name)) return FALSE;
    int s = ifile(name);
    if (yankflag && first_inserted) {
        curwp->dot_line = first_inserted;
        curwp->dot_offset = 0;
    }
    first_inserted = nullptr;
    return s;
}

// Writes the current buffer to a file asked for; the buffer is no longer changed after.
static int write_to(const char* prompt, const char* mode, char* name) {
    if (restflag) return resterr();
    if (!ask_file(prompt, name)) return FALSE;
    int s = writeout(name, mode);
    if (s == TRUE) {
        curbp->flags &= ~BUF_CHANGED;
        upmode();
    }
    return s;
}

int filewrite(int, int) {
    char name[NFILEN];
    int s = write_to("Write file: ", "w", name);
    if (s == TRUE) bytecopy(curbp->file_name, name, NFILEN - 1);
    return s;
}

int fileapp(int, int) {
    char name[NFILEN];
    return write_to("Append file: ", "a", name);
}

int filename(int, int) {
    if (restflag) return resterr();
    char name[NFILEN] = {};
    int s = mlreply("Name: ", name, NFILEN);
    if (s == ABORT) return ABORT;
    bytecopy(curbp->file_name, s == TRUE ? name : "", NFILEN - 1);
    curbp->modes &= ~MDVIEW;
    upmode();
    return TRUE;
}

int showfiles(int, int) {
    char dir[NBUFN] = {};
    if (mlreply("Directory to show: ", dir, NBUFN - 1) == ABORT) return ABORT;
    buffer* bp = bfind("File List", TRUE, BUF_INVISIBLE);
    if (!bp || bclear(bp) != TRUE) {
        mlwrite("Can not display file list");
        return FALSE;
    }
    mlwrite("[Building File List]");
    for (const char* fn = getffile(dir); fn; fn = getnfile())
        if (addline(bp, fn) != TRUE) return FALSE;
    wpopup(bp);
    mlerase();
    return TRUE;
}

int filesave(int, int) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (!(curbp->flags & BUF_CHANGED)) return TRUE;
    if (curbp->file_name[0] == 0) {
        mlwrite("No file name");
        return FALSE;
    }
    if (((curbp->flags & BUF_TRUNCATED) && mlyesno("Truncated file..write it out") != TRUE) ||
        ((curbp->flags & BUF_NARROWED) && mlyesno("Narrowed Buffer..write it out") != TRUE)) {
        mlwrite("[Aborted]");
        return FALSE;
    }
    int s = writeout(curbp->file_name, "w");
    if (s == TRUE) {
        curbp->flags &= ~BUF_CHANGED;
        upmode();
    }
    return s;
}

}  // namespace vexil

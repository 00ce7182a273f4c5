// Buffers and files meet here: reading a file into a buffer, inserting one, writing and
// safe saving. All transfers go through the line layer one file at a time; lines read are
// carved from the line arena at their exact size.
#include "files/file.hh"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "display/display.hh"
#include "display/screen.hh"
#include "display/window.hh"
#include "files/crypt.hh"
#include "files/fileio.hh"
#include "host/dir.hh"
#include "host/lock.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/position.hh"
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
        if (len > 0 && last >= '0' && last <= '8') {
            ++bname[len - 1];
            continue;
        }
        // A full field makes room for the digit by cutting the name before its number,
        // so that the count goes on (x9 -> x90) instead of coming round again.
        if (len >= static_cast<size_t>(NBUFN - 1)) {
            size_t digits = 0;
            while (digits < len && bname[len - 1 - digits] >= '0' && bname[len - 1 - digits] <= '9')
                ++digits;
            size_t cut = digits < len ? len - 1 - digits : 0;
            std::memmove(bname + cut, bname + cut + 1, len - cut);
            --len;
        }
        bname[len] = '0';
        bname[len + 1] = 0;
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
        line* lp = lmake(fline, len);
        if (!lp) {
            r.status = FIO_NOMEM;
            break;
        }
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

void stamp_from(file_stamp& stamp, const struct stat& st) {
    stamp.known = S_ISREG(st.st_mode);
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool file_name_too_long(const char* name) {
    if (std::strlen(name) <= static_cast<size_t>(NFILEN - 1)) return false;
    mlwrite("[File name too long]");
    return true;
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
    if (file_name_too_long(fname)) return FALSE;
    char name[NFILEN];
    bytecopy(name, fname, NFILEN - 1);
    if (buffer* bp = file_buffer(name)) {
        swbuffer(bp);
        line* lp = curwp->dot_line;
        for (int i = curwp->nrows / 2; i > 0 && lback(lp) != curbp->header; --i)
            lp = lback(lp);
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
    if (file_name_too_long(fname)) return FALSE;
    char name[NFILEN];
    bytecopy(name, fname, NFILEN - 1);
    force_read = FALSE;
    // Declining another's lock reads the file for viewing; a lock that cannot be made leaves
    // the file to edit all the same, and says why.
    char unlocked[NSTRING] = {};
    if (lock && lockchk(name) == ABORT) {
        if (const char* why = lock_failure())
            bytecopy(unlocked, why, NSTRING - 1);
        else
            force_read = TRUE;
    }
    int s = bclear(curbp);
    if (s != TRUE) return s;
    curbp->flags &= ~(BUF_INVISIBLE | BUF_CHANGED | BUF_TRUNCATED);
    bytecopy(curbp->file_name, name, NFILEN - 1);
    curbp->line_end = EOL_LF;
    run_binding(&readhook, FALSE, 1);
    s = resetkey();
    if (s != TRUE) return s;

    int result = TRUE;
    {
        keypad_off reading;
        curbp->disk = file_stamp{};
        if (ffropen(name) != FIO_SUCCESS) {
            if (unreadable(name)) {
                curbp->modes |= MDVIEW;  // so that saving cannot replace a file never seen
                unlocked[0] = 0;         // that message says more than the lock's
            } else {
                mlwrite("[New file]");
            }
            result = FALSE;
        } else {
            mlwrite("[Reading file]");
            struct stat st;
            if (ffstat(&st)) stamp_from(curbp->disk, st);
            line* hp = curbp->header;
            read_result r = read_lines([&](line* lp) { llink(curbp, hp, lp); });
            curbp->line_end = ffending();
            ffclose();
            if (r.status != FIO_ERROR && ::access(name, W_OK) != 0) curbp->modes |= MDVIEW;
            if (r.status == FIO_ERROR) result = FALSE;
            report_read(r, "Read");
            wtop(curbp);  // the text is shown from its top, not the end the reading reached
            update(TRUE);
        }
    }

    wtop(curbp);
    if (force_read) {
        curbp->modes |= MDVIEW;
        upmode();
    }
    if (unlocked[0]) mlwrite("[Cannot lock %s: %s]", name, unlocked);
    return result;
}

int read_piped(int fd) {
    char name[32];
    std::snprintf(name, sizeof name, "/dev/fd/%d", fd);
    int s = readin(name, FALSE);
    ::close(fd);
    curbp->file_name[0] = 0;
    curbp->disk = file_stamp{};
    curbp->modes &= ~MDVIEW;  // what the pipe allows says nothing about the text
    curbp->flags |= BUF_CHANGED;
    upmode();
    return s;
}

int ifile(const char* name) {
    if (file_name_too_long(name)) return FALSE;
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
    ffinto(curbp->line_end);
    mlwrite("[Inserting file]");
    int s = resetkey();
    if (s != TRUE) {
        ffclose();
        return s;
    }

    line* at = curwp->dot_line;  // L: the lines go before it
    line* before = lback(at);    // P
    read_result r = read_lines([&](line* lp) { llink(curbp, at, lp); });
    ffclose();
    // The lines go in without undo records, so the older records would count lines that
    // have moved: undoing them would change other text. They go, as when a file is read.
    undo_zot(curbp);
    first_inserted = lforw(before);
    // The marks at L go to the start of the first line inserted.
    positions_of(curwp, [&](position p) {
        if (p.point || p.lp != at) return;
        p.lp = first_inserted;
        p.offset = 0;
    });
    report_read(r, "Inserted");

    curwp->dot_line = at;
    curwp->dot_offset = 0;
    curwp->flags |= WIN_HARD | WIN_MODE;
    save_positions(curbp, curwp);
    return r.status == FIO_ERROR ? FALSE : TRUE;
}

// ---- writing
// A save keeps the file's identity: a new file renamed over the old one only when that
// keeps everything the old one was (its one name, owner, group, mode and extended
// attributes); otherwise the file is rewritten in place, with its old contents kept in a
// private copy until the new ones are safely on the disk.

namespace {

// Writes every line of the current buffer to the open file; the count, or -1 on failure.
long write_lines() {
    fending = curbp->line_end;  // ffclose puts it back
    long count = 0;
    line* hp = curbp->header;
    for (line* lp = lforw(hp); lp != hp; lp = lforw(lp)) {
        if (ffputline(ltext(lp), llength(lp)) != FIO_SUCCESS) return -1;
        ++count;
    }
    return count;
}

// The file a save changes: name, or the file that its chain of symbolic links leads to,
// however long their targets are, so that every link survives the save.
std::string link_target(const char* name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {  // a chain that loops is left to the open
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), to.data(), to.size())) >= 0 &&
               static_cast<size_t>(n) == to.size())
            to.resize(to.size() * 2);
        if (n <= 0) break;
        to.resize(static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// TRUE when a new file renamed over target can keep what target is: one name only, an
// owner we can give it, and a directory that lets us make the new file and rename it.
bool rename_can_keep(const std::string& target, const struct stat& old) {
    uid_t me = ::geteuid();
    if (old.st_nlink != 1 || (me != 0 && old.st_uid != me)) return false;
    return ::access(dir_of(target).c_str(), W_OK | X_OK) == 0;
}

// Copies the extended attributes of path to the file open at fd; false when one cannot be.
bool copy_xattrs(const char* path, int fd) {
    ssize_t len = ::llistxattr(path, nullptr, 0);
    if (len < 0) return errno == ENOTSUP;  // a file system without attributes has none
    std::string names(static_cast<size_t>(len), '\0');
    len = ::llistxattr(path, names.data(), names.size());
    if (len < 0) return false;
    for (size_t at = 0; at < static_cast<size_t>(len); at += std::strlen(&names[at]) + 1) {
        const char* attr = &names[at];
        ssize_t vlen = ::lgetxattr(path, attr, nullptr, 0);
        if (vlen < 0) return false;
        std::string value(static_cast<size_t>(vlen), '\0');
        vlen = ::lgetxattr(path, attr, value.data(), value.size());
        if (vlen < 0 || ::fsetxattr(fd, attr, value.data(), static_cast<size_t>(vlen), 0) != 0)
            return false;
    }
    return true;
}

// Gives the new file at fd the owner, group, mode and attributes of old (target); false
// when any of them does not take.
bool take_identity(const std::string& target, const struct stat& old, int fd) {
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0)
        return false;
    // after the owner: changing it clears the set-id bits
    if (::fchmod(fd, old.st_mode & 07777) != 0 || !copy_xattrs(target.c_str(), fd)) return false;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// A name beside target for the new file: the directory, the first character of target's
// own name and a random number; never target's own name, whatever its length.
std::string temporary_name(const std::string& target) {
    static std::minstd_rand rnd(static_cast<unsigned>(::getpid()));
    size_t slash = target.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    char first = base < target.size() ? target[base] : 't';
    for (;;) {
        std::string temp = target.substr(0, base) + first + std::to_string(rnd() % 65536);
        if (temp != target) return temp;
    }
}

// Opens the new file beside target: nameless where the file system can, so that nothing
// is left behind if the editor dies while writing, else under a fresh name (in temp).
bool open_new_file(const std::string& target, const struct stat& old, std::string& temp) {
    if (ffwtemp(dir_of(target).c_str(), old.st_mode) == FIO_SUCCESS) return true;
    for (int tries = 0; tries < 1000; ++tries) {
        temp = temporary_name(target);
        if (ffwcreate(temp.c_str(), old.st_mode) == FIO_SUCCESS) return true;
        if (errno != EEXIST) break;
    }
    temp.clear();
    return false;
}

// Names the nameless new file beside target; false when no name could be given.
bool name_new_file(const std::string& target, std::string& temp) {
    for (int tries = 0; tries < 1000; ++tries) {
        temp = temporary_name(target);
        if (ffwname(temp.c_str()) == FIO_SUCCESS) return true;
        if (errno != EEXIST) break;
    }
    temp.clear();
    return false;
}

// A want of room: the disk or the user's quota full, or the file size limit reached.
bool out_of_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// How a save through a new file ended.
enum class renamed {
    done,    // the new file replaced target
    cannot,  // no new file could be made that keeps target's identity: write in place
    failed,  // the new text could not be written or put in place (and it was told why);
             // target is untouched
};

// Tells that the text was not saved for the system's reason err; failed.
renamed not_saved(int err) {
    mlwrite("[%s: not saved, the file is unchanged]", std::strerror(err));
    return renamed::failed;
}

// Writes the buffer to a new file and renames it over target, the line count in count.
// Whatever fails, the new file is gone again and target untouched.
renamed save_by_rename(const std::string& target, const struct stat& old, long& count) {
    std::string temp;
    if (!open_new_file(target, old, temp))
        return out_of_room(errno) ? not_saved(errno) : renamed::cannot;
    bool named = !temp.empty();
    renamed r = renamed::done;
    int err = 0;  // why the text written could not be put in place
    if (!take_identity(target, old, ffwfd())) {
        r = renamed::cannot;
    } else {
        mlwrite("[Writing...]");
        count = write_lines();
        if (count < 0 || ffsync() != FIO_SUCCESS) {
            r = renamed::failed;
        } else if (!named && !name_new_file(target, temp)) {
            r = renamed::cannot;  // a name too long to have one beside it
            err = errno;
        }
    }
    if (ffclose() != FIO_SUCCESS && r == renamed::done) r = renamed::failed;
    if (r == renamed::done && ::rename(temp.c_str(), target.c_str()) != 0) {
        r = renamed::failed;
        err = errno;
    }
    if (r != renamed::done && !temp.empty()) ::unlink(temp.c_str());
    if (r == renamed::done) return r;
    int why = ffwerrno() ? ffwerrno() : err;
    if (out_of_room(why)) return not_saved(why);
    // A write error has been told by the line layer; a rename that failed is told here.
    if (r == renamed::failed && !ffwerrno() && err) return not_saved(err);
    return r;
}

// Rewrites target in place; the line count, or -1 (the old contents are back then).
long save_in_place(const std::string& target) {
    if (ffwrewrite(target.c_str()) != FIO_SUCCESS) return -1;
    mlwrite("[Writing...]");
    long count = write_lines();
    bool ok = count >= 0 && ffsync() == FIO_SUCCESS;
    if (ffclose() != FIO_SUCCESS) ok = false;
    return ok ? count : -1;
}

// Writes name as it is: created or emptied ("w") or appended to ("a").
long save_plainly(const char* name, const char* mode) {
    if (ffwopen(name, mode) != FIO_SUCCESS) return -1;
    mlwrite("[Writing...]");
    long count = write_lines();
    if (ffclose() != FIO_SUCCESS) count = -1;
    return count;
}

// TRUE when the buffer's own file name is no longer the file it was read from or written
// to last: replaced, grown, shrunk or touched since.
bool changed_on_disk(const char* name) {
    if (!curbp->disk.known || std::strcmp(name, curbp->file_name) != 0) return false;
    struct stat st;
    if (::stat(name, &st) != 0) return false;  // gone: writing it again loses nothing
    file_stamp now{};
    stamp_from(now, st);
    const file_stamp& was = curbp->disk;
    return now.dev != was.dev || now.ino != was.ino || now.size != was.size ||
           now.mtime_ns != was.mtime_ns;
}

}  // namespace

// ---- which buffer holds a file

namespace {

// The absolute path with ".", ".." and repeated slashes taken out, by the text alone.
std::string lexically_normal(const std::string& path) {
    std::string out;
    for (size_t at = 0; at < path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..")
            out.resize(out.empty() ? 0 : out.rfind('/'));
        else
            out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

// The one name of a file that is not on disk, however it is written: the chain of links
// that leads to it followed, its directory resolved where that exists, the rest made
// absolute and normal by the text alone.
std::string normal_path(const char* name) {
    std::string path = link_target(name);
    std::string dir = dir_of(path);
    std::string base = path.substr(path.rfind('/') + 1);  // npos + 1 is 0: the whole
    if (char* real = ::realpath(dir.c_str(), nullptr)) {
        dir = real;
        std::free(real);
    } else if (dir[0] != '/') {
        char cwd[NFILEN];
        if (::getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
    }
    return lexically_normal(dir + "/" + base);
}

}  // namespace

buffer* file_buffer(const char* name) {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (!(bp->flags & BUF_INVISIBLE) && std::strcmp(bp->file_name, name) == 0) return bp;
    if (!name[0]) return nullptr;
    // Each buffer by the file its name leads to now, which is what a save would write.
    struct stat want;
    bool on_disk = ::stat(name, &want) == 0;
    std::string path = on_disk ? std::string() : normal_path(name);
    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if ((bp->flags & BUF_INVISIBLE) || !bp->file_name[0]) continue;
        // A buffer not read yet is known by the file its name led to when it was named, so
        // that naming many files on the command line takes no look at each of the others.
        if (on_disk && !bp->active && bp->disk.known) {
            if (bp->disk.dev == want.st_dev && bp->disk.ino == want.st_ino) return bp;
            continue;
        }
        struct stat have;
        if (::stat(bp->file_name, &have) == 0) {
            if (on_disk && have.st_dev == want.st_dev && have.st_ino == want.st_ino) return bp;
        } else if (!on_disk && normal_path(bp->file_name) == path) {
            return bp;
        }
    }
    return nullptr;
}

void stamp_file(buffer* bp, const char* name) {
    struct stat st;
    bp->disk = file_stamp{};
    if (::stat(name, &st) == 0) stamp_from(bp->disk, st);
}

int writeout(const char* name, const char* mode) {
    if (file_name_too_long(name)) return FALSE;
    run_binding(&writehook, FALSE, 1);
    if (mode[0] == 'w' && changed_on_disk(name) &&
        mlyesno("File changed on disk, write anyway") != TRUE) {
        mlwrite("[Aborted]");
        return FALSE;
    }
    int s = resetkey();
    if (s != TRUE) return s;
    long count = -1;
    {
        keypad_off writing;
        std::string target;
        struct stat old {};
        bool safe = ssave && mode[0] == 'w';
        if (safe) {
            target = link_target(name);
            safe = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        }
        if (!safe) {
            count = save_plainly(name, mode);
        } else if (::access(target.c_str(), W_OK) != 0) {
            mlwrite("Cannot open file for writing");  // not even by a rename in our directory
        } else {
            // In place only where a new file cannot be what the old one is: never after
            // the new text failed to go to the disk, which would fail the old text too.
            renamed r =
                rename_can_keep(target, old) ? save_by_rename(target, old, count) : renamed::cannot;
            if (r == renamed::cannot)
                count = save_in_place(target);
            else if (r == renamed::failed)
                count = -1;
        }
    }
    if (count < 0) return FALSE;
    if (mode[0] == 'w' || std::strcmp(name, curbp->file_name) == 0) stamp_file(curbp, name);
    mlwrite("[Wrote %D line%s]", count, count > 1 ? "s" : "");
    return TRUE;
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
        undo_saved(curbp);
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
    // One byte more than a name may take: an answer that fills it was cut.
    char name[NFILEN + 1] = {};
    int s = mlreply("Name: ", name, NFILEN + 1);
    if (s == ABORT) return ABORT;
    if (file_name_too_long(name)) return FALSE;
    bytecopy(curbp->file_name, s == TRUE ? name : "", NFILEN - 1);
    curbp->disk = file_stamp{};  // another file: nothing is known of it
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
        undo_saved(curbp);
        upmode();
    }
    return s;
}

}  // namespace vexil

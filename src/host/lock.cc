// File locks. A lock file is created exclusively, so that of two editors reaching for one
// file at the same moment exactly one holds it and the other meets its lock. A lock whose
// process has died on this host is stale and is replaced without a question. The lock
// directory is opened without following links and held open while its lock is held; every
// lock file is made, read and removed through that descriptor, so that a directory renamed
// or replaced by a link meanwhile cannot send a lock file, or its removal, anywhere else.
#include "host/lock.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dir.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/undo.hh"

namespace vexil {

int (*lock_ask)(const char* question) = nullptr;
int (*lock_redraw)(int force) = nullptr;

namespace {

char* lname[NLOCKS];  // the files locked, as they were named to lockchk
int lockfd[NLOCKS];   // the open lock directory of each
int numlocks = 0;
int lock_errno = 0;  // the system error that came with the last error text

constexpr int NLOCKTEXT = 128;
char lock_result[NLOCKTEXT];    // dolock's answer
char unlock_result[NLOCKTEXT];  // undolock's answer
char lock_why[NLOCKTEXT];       // why the last lockchk could not lock; empty when declined

constexpr char LOCKDIR[] = "_xlk";

// The directory a file's lock lives in (dir, holding _xlk) and the lock file's own name.
struct lock_paths {
    std::string dir, base;
};

lock_paths paths_for(const char* fname) {
    lock_paths p;
    const char* slash = std::strrchr(fname, '/');
    p.base = slash ? slash + 1 : fname;
    // A file in the root directory is locked there ("/"), not where we stand.
    size_t dir_len = !slash ? 0 : slash == fname ? 1 : static_cast<size_t>(slash - fname);
    p.dir = slash ? std::string(fname, dir_len) : std::string(1, '.');
    return p;
}

// An error text of dolock: "LOCK ERROR -- " and the reason, with err as the system error.
// The reason the file could not be locked (for the file's reader) is the system's message,
// or the reason itself when it says more (own).
const char* lock_error(const char* reason, int err, bool own = false) {
    lock_errno = err;
    std::snprintf(lock_result, sizeof lock_result, "LOCK ERROR -- %s", reason);
    bytecopy(lock_why, own || !err ? reason : std::strerror(err), NLOCKTEXT - 1);
    if (!lock_why[0]) bytecopy(lock_why, std::strerror(err ? err : EIO), NLOCKTEXT - 1);
    return lock_result;
}

// A descriptor closed when it goes out of scope, unless released.
struct fd_guard {
    int fd;
    explicit fd_guard(int f) : fd(f) {}
    ~fd_guard() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
};

// lock_error for the lock directory's opening: -1, the text in lock_result.
int refuse(const char* reason, int err, bool own = false) {
    lock_error(reason, err, own);
    return -1;
}

// Opens the lock directory beside the files of dir, making it first when make is set. It
// must be a directory itself (not a link to one), ours or root's, and not open to anyone's
// changes unless sticky. The descriptor, or -1 with the error text in lock_result.
int open_lockdir(const std::string& dir, bool make) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return refuse("Path not found", errno);
    if (!S_ISDIR(st.st_mode)) return refuse("Illegal Path", ENOTDIR);
    fd_guard parent(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) return refuse("Path not found", errno);
    bool made = false;
    if (make) {
        made = ::mkdirat(parent.fd, LOCKDIR, 0777) == 0;
        if (!made && errno != EEXIST)
            return refuse(errno == ENOENT   ? "No such file or directory"
                          : errno == EACCES ? "Permission Denied"
                                            : "",
                          errno);
    }
    fd_guard lockdir(::openat(parent.fd, LOCKDIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (lockdir.fd < 0) {
        int err = errno;
        struct stat lst;
        if (::fstatat(parent.fd, LOCKDIR, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode))
            return refuse("_xlk is a symbolic link", ELOOP, true);
        if (err == ENOTDIR) return refuse("_xlk is not a directory", err, true);
        return refuse("Can not open lock file", err);
    }
    if (::fstat(lockdir.fd, &st) != 0) return refuse("Can not open lock file", errno);
    if (made && (st.st_mode & S_IWOTH)) {
        // Open to all by the creation mask: sticky, so that nobody removes another's lock.
        if (::fchmod(lockdir.fd, (st.st_mode & 07777) | S_ISVTX) == 0) st.st_mode |= S_ISVTX;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return refuse("_xlk belongs to another user", EPERM, true);
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return refuse("_xlk may be changed by anyone", EPERM, true);
    return lockdir.release();
}

// Takes the lock directory held at fd away once nothing is in it, if it is still the one
// named _xlk in the directory that holds it now.
void remove_lockdir(int fd) {
    fd_guard parent(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat mine, named;
    if (parent.fd < 0 || ::fstat(fd, &mine) != 0 ||
        ::fstatat(parent.fd, LOCKDIR, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
        ::unlinkat(parent.fd, LOCKDIR, AT_REMOVEDIR);  // only when nothing else is in it
}

std::string this_host() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    return host;
}

// The four lines of a lock file of ours.
std::string lock_text() {
    const char* user = std::getenv("USER");
    const char* host = std::getenv("HOST");
    std::string text = std::to_string(static_cast<unsigned>(::getpid())) + "\n";
    text += std::string(user ? user : "<unknown>") + "\n";
    text += (host ? std::string(host) : this_host()) + "\n";
    text += std::string(timeset()) + "\n";
    return text;
}

// Makes the lock file of ours named base in the lock directory at dirfd; EEXIST in errno
// when there is one already.
bool create_lock(int dirfd, const std::string& base) {
    int fd = ::openat(dirfd, base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::string text = lock_text();
    // One write, so that a reader never sees a lock with part of its lines.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        int err = errno ? errno : EIO;
        ::unlinkat(dirfd, base.c_str(), 0);
        errno = err;
    }
    return ok;
}

// The first four lines of a lock file, each cut at 127 characters and trimmed of trailing
// line ends, tabs and spaces; missing lines are empty.
struct lock_lines {
    std::string pid, user, host, time;
};

void trim_end(std::string& s) {
    while (!s.empty() && std::strchr("\r\n\t ", s.back()))
        s.pop_back();
}

lock_lines parse_lock(const char* text, size_t len) {
    lock_lines l;
    std::string* field[] = {&l.pid, &l.user, &l.host, &l.time};
    size_t i = 0;
    for (std::string* f : field) {
        size_t end = i;
        while (end < len && text[end] != '\n')
            ++end;
        f->assign(text + i, end - i < 127 ? end - i : 127);
        trim_end(*f);
        i = end < len ? end + 1 : len;
    }
    return l;
}

// The process number as the macro language reads a number: leading blanks, a sign, digits.
long lock_pid(const std::string& s) {
    long v = std::strtol(s.c_str(), nullptr, 10);
    return v > INT_MAX || v < INT_MIN ? 0 : v;
}

// A lock of a process that no longer runs on this host.
bool stale(const lock_lines& l) {
    long pid = lock_pid(l.pid);
    return pid > 0 && l.host == this_host() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}

constexpr size_t NLOCKREAD = 4 * 128 + 4;  // the part of a lock file that is read

// The first bytes of the lock file name in the lock directory at dirfd (at most NLOCKREAD);
// false when it cannot be read. Anything but a plain file (a link, a FIFO) is not read.
bool read_lock(int dirfd, const std::string& name, std::string& text) {
    int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    fd_guard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    char buf[NLOCKREAD];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) return false;
    text.assign(buf, static_cast<size_t>(n));
    return true;
}

// Takes a stale lock file away, unless it was replaced since it was read (the text then
// differs: a fresh lock names a live process; the inode alone may be the freed one reused).
// It is moved aside under a name of this process's first, so that of two editors judging
// one stale lock at once only one takes it; one that finds it has moved a fresh lock
// instead puts it back.
bool remove_stale(int dirfd, const std::string& base, const std::string& seen) {
    std::string aside = base + ".stale." + std::to_string(::getpid());
    if (::renameat(dirfd, base.c_str(), dirfd, aside.c_str()) != 0)
        return errno == ENOENT;  // gone already: the next round creates ours or meets theirs
    std::string moved;
    bool same = read_lock(dirfd, aside, moved) && moved == seen;
    if (!same) (void)!::linkat(dirfd, aside.c_str(), dirfd, base.c_str(), 0);
    ::unlinkat(dirfd, aside.c_str(), 0);
    return same;
}

// dolock, keeping the lock directory open at *held when the file is locked now.
const char* make_lock(const char* fname, int* held) {
    *held = -1;
    lock_paths p = paths_for(fname);
    int dirfd = open_lockdir(p.dir, true);
    if (dirfd < 0) return lock_result;
    fd_guard lockdir(dirfd);
    // A few rounds: each stale lock removed lets the next round create ours.
    for (int round = 0; round < 8; ++round) {
        if (create_lock(dirfd, p.base)) {
            *held = lockdir.release();
            return nullptr;
        }
        if (errno != EEXIST) return lock_error("Can not open lock file", errno);
        std::string text;
        if (!read_lock(dirfd, p.base, text)) {
            if (errno == ENOENT) continue;  // released meanwhile
            return lock_error("Can not read lock file", errno);
        }
        lock_lines l = parse_lock(text.data(), text.size());
        if (stale(l) && remove_stale(dirfd, p.base, text)) continue;
        std::snprintf(lock_result, sizeof lock_result, "%s@%s at %s", l.user.c_str(),
                      l.host.c_str(), l.time.c_str());
        return lock_result;
    }
    return lock_error("Can not open lock file", EEXIST);
}

// undolock through the lock directory open at dirfd, which is closed.
const char* remove_lock(int dirfd, const char* fname) {
    lock_paths p = paths_for(fname);
    fd_guard lockdir(dirfd);
    if (::unlinkat(dirfd, p.base.c_str(), 0) != 0) {
        lock_errno = errno;
        std::snprintf(unlock_result, sizeof unlock_result, "could not remove lock file");
        return unlock_result;
    }
    remove_lockdir(dirfd);
    return nullptr;
}

// xlock, keeping the lock directory open at *held when the file is locked now.
int take_lock(const char* fname, int* held) {
    const char* r = make_lock(fname, held);
    if (!r) return TRUE;
    if (std::strncmp(r, "LOCK", 4) == 0) {
        lckerror(r);
        return ABORT;
    }
    char question[NLOCKTEXT + 32];
    std::snprintf(question, sizeof question, "File in use by %s, overide?", r);
    return lock_ask && lock_ask(question) == TRUE ? FALSE : ABORT;
}

}  // namespace

const char* dolock(const char* fname) {
    int held;
    const char* r = make_lock(fname, &held);
    if (held >= 0) ::close(held);
    return r;
}

const char* undolock(const char* fname) {
    int dirfd = open_lockdir(paths_for(fname).dir, false);
    if (dirfd < 0) {
        std::snprintf(unlock_result, sizeof unlock_result, "could not remove lock file");
        return unlock_result;
    }
    return remove_lock(dirfd, fname);
}

void lckerror(const char* text) {
    const char* why = lock_errno ? std::strerror(lock_errno) : nullptr;
    show_message("%s - %s", text, why ? why : "[can not get system error message]");
    if (lock_redraw) lock_redraw(TRUE);
}

int xlock(const char* fname) {
    int held;
    int s = take_lock(fname, &held);
    if (held >= 0) ::close(held);
    return s;
}

int xunlock(const char* fname) {
    const char* r = undolock(fname);
    if (!r) return TRUE;
    lckerror(r);
    return FALSE;
}

int lockchk(const char* fname) {
    lock_why[0] = 0;
    for (int i = 0; i < numlocks; ++i)
        if (std::strcmp(lname[i], fname) == 0) return TRUE;
    if (numlocks == NLOCKS) {
        show_message("LOCK ERROR: Lock table full");
        bytecopy(lock_why, "Lock table full", NLOCKTEXT - 1);
        return ABORT;
    }
    int held;
    int s = take_lock(fname, &held);
    if (s != TRUE) return s == FALSE ? TRUE : ABORT;
    size_t n = std::strlen(fname) + 1;
    auto* copy = static_cast<char*>(room(n));
    if (!copy) {
        remove_lock(held, fname);
        show_message("Cannot lock, out of memory");
        bytecopy(lock_why, "out of memory", NLOCKTEXT - 1);
        return ABORT;
    }
    std::memcpy(copy, fname, n);
    lname[numlocks] = copy;
    lockfd[numlocks++] = held;
    return TRUE;
}

const char* lock_failure() { return lock_why[0] ? lock_why : nullptr; }

int lockrel() {
    int status = TRUE;
    while (numlocks > 0) {
        --numlocks;
        char* name = lname[numlocks];
        if (const char* r = remove_lock(lockfd[numlocks], name)) {
            lckerror(r);
            status = FALSE;
        }
        std::free(name);
    }
    return status;
}

void lock_release_quiet() {
    while (numlocks > 0) {
        --numlocks;
        remove_lock(lockfd[numlocks], lname[numlocks]);
        std::free(lname[numlocks]);
    }
}

int lock_count() { return numlocks; }

}  // namespace vexil

// File locks. A lock file is created exclusively, so that of two editors reaching for one
// file at the same moment exactly one holds it and the other meets its lock. A lock whose
// process has died on this host is stale and is replaced without a question.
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
#include "text/hooks.hh"
#include "text/undo.hh"

namespace vexil {

int (*lock_ask)(const char* question) = nullptr;
int (*lock_redraw)(int force) = nullptr;

namespace {

char* lname[NLOCKS];  // the files locked, as they were named to lockchk
int numlocks = 0;
int lock_errno = 0;  // the system error that came with the last error text

constexpr int NLOCKTEXT = 128;
char lock_result[NLOCKTEXT];    // dolock's answer
char unlock_result[NLOCKTEXT];  // undolock's answer

// The directory a file's lock lives in (dir/_xlk) and the lock file (dir/_xlk/base).
struct lock_paths {
    std::string dir, lockdir, lockfile;
};

lock_paths paths_for(const char* fname) {
    lock_paths p;
    const char* slash = std::strrchr(fname, '/');
    const char* base = slash ? slash + 1 : fname;
    // A file in the root directory is locked there ("/"), not where we stand.
    size_t dir_len = !slash ? 0 : slash == fname ? 1 : static_cast<size_t>(slash - fname);
    p.dir = slash ? std::string(fname, dir_len) : std::string(1, '.');
    p.lockdir = p.dir == "/" ? "/_xlk" : p.dir + "/_xlk";
    p.lockfile = p.lockdir + "/" + base;
    return p;
}

const char* lock_error(const char* reason) {
    lock_errno = errno;
    std::snprintf(lock_result, sizeof lock_result, "LOCK ERROR -- %s", reason);
    return lock_result;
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

// Makes the lock file of ours; EEXIST in errno when there is one already.
bool create_lock(const std::string& lockfile) {
    int fd = ::open(lockfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::string text = lock_text();
    // One write, so that a reader never sees a lock with part of its lines.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        int err = errno ? errno : EIO;
        ::unlink(lockfile.c_str());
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

// The first bytes of a lock file (at most NLOCKREAD); false when it cannot be read.
bool read_lock(const std::string& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[NLOCKREAD];
    ssize_t n = ::read(fd, buf, sizeof buf);
    int err = errno;
    ::close(fd);
    errno = err;
    if (n < 0) return false;
    text.assign(buf, static_cast<size_t>(n));
    return true;
}

// Takes a stale lock file away, unless it was replaced since it was read (the text then
// differs: a fresh lock names a live process; the inode alone may be the freed one reused).
// It is moved aside under a name of this process's first, so that of two editors judging
// one stale lock at once only one takes it; one that finds it has moved a fresh lock
// instead puts it back.
bool remove_stale(const std::string& lockfile, const std::string& seen) {
    std::string aside = lockfile + ".stale." + std::to_string(::getpid());
    if (::rename(lockfile.c_str(), aside.c_str()) != 0)
        return errno == ENOENT;  // gone already: the next round creates ours or meets theirs
    std::string moved;
    bool same = read_lock(aside, moved) && moved == seen;
    if (!same) (void)!::link(aside.c_str(), lockfile.c_str());
    ::unlink(aside.c_str());
    return same;
}

}  // namespace

const char* dolock(const char* fname) {
    lock_paths p = paths_for(fname);
    struct stat st;
    if (::stat(p.dir.c_str(), &st) != 0) return lock_error("Path not found");
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return lock_error("Illegal Path");
    }
    if (::mkdir(p.lockdir.c_str(), 0777) != 0 && errno != EEXIST)
        return lock_error(errno == ENOENT   ? "No such file or directory"
                          : errno == EACCES ? "Permission Denied"
                                            : "");
    // A few rounds: each stale lock removed lets the next round create ours.
    for (int round = 0; round < 8; ++round) {
        if (create_lock(p.lockfile)) return nullptr;
        if (errno != EEXIST) return lock_error("Can not open lock file");
        std::string text;
        if (!read_lock(p.lockfile, text)) {
            if (errno == ENOENT) continue;  // released meanwhile
            return lock_error("Can not read lock file");
        }
        lock_lines l = parse_lock(text.data(), text.size());
        if (stale(l) && remove_stale(p.lockfile, text)) continue;
        std::snprintf(lock_result, sizeof lock_result, "%s@%s at %s", l.user.c_str(),
                      l.host.c_str(), l.time.c_str());
        return lock_result;
    }
    return lock_error("Can not open lock file");
}

const char* undolock(const char* fname) {
    lock_paths p = paths_for(fname);
    if (::unlink(p.lockfile.c_str()) != 0) {
        lock_errno = errno;
        std::snprintf(unlock_result, sizeof unlock_result, "could not remove lock file");
        return unlock_result;
    }
    ::rmdir(p.lockdir.c_str());  // only when nothing else is in it
    return nullptr;
}

void lckerror(const char* text) {
    const char* why = lock_errno ? std::strerror(lock_errno) : nullptr;
    show_message("%s - %s", text, why ? why : "[can not get system error message]");
    if (lock_redraw) lock_redraw(TRUE);
}

int xlock(const char* fname) {
    const char* r = dolock(fname);
    if (!r) return TRUE;
    if (std::strncmp(r, "LOCK", 4) == 0) {
        lckerror(r);
        return ABORT;
    }
    char question[NLOCKTEXT + 32];
    std::snprintf(question, sizeof question, "File in use by %s, overide?", r);
    return lock_ask && lock_ask(question) == TRUE ? FALSE : ABORT;
}

int xunlock(const char* fname) {
    const char* r = undolock(fname);
    if (!r) return TRUE;
    lckerror(r);
    return FALSE;
}

int lockchk(const char* fname) {
    for (int i = 0; i < numlocks; ++i)
        if (std::strcmp(lname[i], fname) == 0) return TRUE;
    if (numlocks == NLOCKS) {
        show_message("LOCK ERROR: Lock table full");
        return ABORT;
    }
    int s = xlock(fname);
    if (s != TRUE) return s == FALSE ? TRUE : ABORT;
    size_t n = std::strlen(fname) + 1;
    auto* copy = static_cast<char*>(room(n));
    if (!copy) {
        undolock(fname);
        show_message("Cannot lock, out of memory");
        return ABORT;
    }
    std::memcpy(copy, fname, n);
    lname[numlocks++] = copy;
    return TRUE;
}

int lockrel() {
    int status = TRUE;
    while (numlocks > 0) {
        char* name = lname[--numlocks];
        if (xunlock(name) != TRUE) status = FALSE;
        std::free(name);
    }
    return status;
}

void lock_release_quiet() {
    while (numlocks > 0) {
        char* name = lname[--numlocks];
        undolock(name);
        std::free(name);
    }
}

int lock_count() { return numlocks; }

}  // namespace vexil

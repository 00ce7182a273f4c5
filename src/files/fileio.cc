// The line layer over plain descriptors: reading fills a large block and finds line ends
// with memchr, handing out lines in place; writing gathers lines into a large block.
// A line longer than the block grows the block, so every line arrives whole. A file's line
// ending is known from its first one, except when that is a carriage return: then the rest
// of the file is looked through once before the first line is handed out.
#include "files/fileio.hh"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.hh"
#include "files/crypt.hh"
#include "host/unix.hh"
#include "text/helpers.hh"
#include "text/undo.hh"

namespace vexil {

char* fline;
int eofflag;
int cryptflag;
char lterm[NLTERM];
int fending;
int (*read_interrupt)() = abort_waiting;

namespace {

constexpr size_t BLOCK = 256 * 1024;

int fd = -1;
bool writing;

// Reading: the block holds bytes [rpos, rend) not yet handed out; one byte more than its
// capacity is allocated so a last line can always be terminated in place.
char* rbuf;
size_t rcap;
char* rpos;
char* rend;
bool at_end;        // the descriptor reported end of file
bool waits;         // a FIFO or device: a read may find nothing yet
int ending;         // EOL_* of the file being read; -1 until known
bool drop_cr;       // a CR right before a newline is part of the line end
int into = EOL_LF;  // the line ending of the buffer taking the lines (ffinto)
bool stop_asked;    // the abort key came while looking ahead: the read ends after the block

// Writing.
char* wbuf;
size_t wused;
bool werror;
int werrno;              // the system's reason for the first failed write
long long woff;          // bytes written to the file so far
long long fail_at = -1;  // injected: writes fail past this many bytes
bool inplace;            // rewriting an existing file in place
bool synced;             // ffsync succeeded since the file was opened
int keep_fd = -1;        // the private copy of the old contents
std::string keep_path;   // its name
long long keep_size;     // the size of the old contents
timespec keep_times[2];  // and their access and modification times

void release_blocks() {
    std::free(rbuf);
    std::free(wbuf);
    rbuf = rpos = rend = wbuf = nullptr;
    rcap = wused = 0;
    fline = nullptr;
}

// Keeps the unread bytes, making room after them, and reads more. 1 read, 0 end of file,
// -1 error, -2 no memory.
int refill() {
    size_t keep = static_cast<size_t>(rend - rpos);
    if (!rbuf || keep == rcap) {
        size_t cap = rbuf ? rcap * 2 : BLOCK;
        if (cap > static_cast<size_t>(INT_MAX)) return -2;
        auto* nb = static_cast<char*>(reroom(rbuf, cap + 1));
        if (!nb) return -2;
        rpos = nb + (rpos - rbuf);
        rbuf = nb;
        rcap = cap;
    }
    if (rpos != rbuf) std::memmove(rbuf, rpos, keep);
    rpos = rbuf;
    rend = rbuf + keep;
    ssize_t got;
    for (;;) {
        got = ::read(fd, rend, rcap - keep);
        if (got >= 0 || errno == EINTR) {
            if (got >= 0) break;
            continue;
        }
        if (!waits || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        if (read_interrupt && read_interrupt()) return -3;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    if (got == 0) {
        at_end = true;
        return 0;
    }
    rend += got;
    return 1;
}

// Follows the bytes of a file from its first line end on, a carriage return, to tell the
// one line ending of the whole file: CR LF when every CR is followed by a newline and every
// newline comes after a CR (crlf, the first end was CR LF), a lone CR when the file has no
// newline at all (the first end was a lone CR), and otherwise none: it splits at newlines.
class ending_check {
   public:
    explicit ending_check(bool crlf) : crlf_(crlf) {}
    // False once the answer is known whatever follows.
    bool open() const {
        return crlf_ ? lfs_ == pairs_ && crs_ - pairs_ <= (last_ == '\r' ? 1 : 0) : lfs_ == 0;
    }
    // Takes the next bytes [p, end) of the file.
    void feed(const char* p, const char* end) {
        size_t n = static_cast<size_t>(end - p);
        if (n == 0) return;
        if (!crlf_) {
            if (std::memchr(p, '\n', n)) lfs_ = 1;
            return;
        }
        // Counted without a branch, in runs short enough for byte-wide counters, so that the
        // compiler can take many bytes at a time.
        auto* u = reinterpret_cast<const unsigned char*>(p);
        pairs_ += (u[0] == '\n') & (last_ == '\r');
        for (size_t run = 0; run < n; run += 255) {
            size_t stop = n - run < 255 ? n : run + 255;
            uint8_t crs = 0, lfs = 0, pairs = 0;
            for (size_t i = run; i < stop; ++i) {
                crs += u[i] == '\r';
                lfs += u[i] == '\n';
            }
            for (size_t i = run == 0 ? 1 : run; i < stop; ++i)
                pairs += (u[i] == '\n') & (u[i - 1] == '\r');
            crs_ += crs;
            lfs_ += lfs;
            pairs_ += pairs;
        }
        last_ = u[n - 1];
    }
    // The file's line ending, once all of it has been fed.
    int result() const {
        if (crlf_) return crs_ == pairs_ && lfs_ == pairs_ ? EOL_CRLF : EOL_LF;
        return lfs_ ? EOL_LF : EOL_CR;
    }

   private:
    bool crlf_;
    size_t crs_ = 0, lfs_ = 0, pairs_ = 0;  // CRs, newlines and CRs right before a newline
    unsigned char last_ = 0;                // the last byte fed
};

// Looks through the file from the block's offset from (its first carriage return) to its
// end, to settle ending: a regular file with pread, leaving the reading where it was,
// anything else by reading all of it into the block. The abort key settles it by what was
// seen, and the read ends once the lines of the block are handed out. FIO_SUCCESS or an
// error status.
int look_ahead(size_t from, bool crlf) {
    ending_check check(crlf);
    if (waits) {
        for (;;) {
            check.feed(rpos + from, rend);
            from = static_cast<size_t>(rend - rpos);
            if (at_end || !check.open()) break;
            if (read_interrupt && read_interrupt()) {
                stop_asked = true;
                break;
            }
            int r = refill();
            if (r == -2) return FIO_NOMEM;
            if (r == -3) {
                stop_asked = true;
                break;
            }
            if (r < 0) {
                mlwrite("File read error");
                return FIO_ERROR;
            }
        }
        ending = check.result();
        return FIO_SUCCESS;
    }
    check.feed(rpos + from, rend);
    static char scan[128 * 1024];
    off_t off = ::lseek(fd, 0, SEEK_CUR);
    while (off >= 0 && check.open()) {
        if (read_interrupt && read_interrupt()) {
            stop_asked = true;
            break;
        }
        ssize_t got = ::pread(fd, scan, sizeof scan, off);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            mlwrite("File read error");
            return FIO_ERROR;
        }
        if (got == 0) break;
        check.feed(scan, scan + got);
        off += got;
    }
    ending = check.result();
    return FIO_SUCCESS;
}

// Settles the file's line ending from the bytes in the block, all from the file's start;
// FIO_SUCCESS (ending stays -1 while the block holds no line end yet) or an error status.
int find_ending() {
    size_t avail = static_cast<size_t>(rend - rpos);
    auto* lf = static_cast<char*>(std::memchr(rpos, '\n', avail));
    auto* cr =
        static_cast<char*>(std::memchr(rpos, '\r', lf ? static_cast<size_t>(lf - rpos) : avail));
    int s = FIO_SUCCESS;
    if (cr && (cr + 1 < rend || at_end))
        s = look_ahead(static_cast<size_t>(cr - rpos), cr + 1 < rend && cr[1] == '\n');
    else if (!cr && lf)
        ending = EOL_LF;  // a newline alone first: the file splits at newlines
    drop_cr = ending == EOL_CRLF || (ending == EOL_LF && into != EOL_LF);
    return s;
}

int deliver(char* start, char* end, int* length) {
    *end = 0;
    fline = start;
    long n = end - start;
    *length = static_cast<int>(n);
    // The whole line, NUL bytes and all: the writer enciphered every byte, and stopping at a
    // NUL would put the stream out of step for every line after it.
    if (cryptflag) ecrypt(fline, n);
    return FIO_SUCCESS;
}

// write(2), failing as a broken disk would once fail_at bytes have been written.
ssize_t write_some(const char* p, size_t n) {
    if (fail_at >= 0 && woff + static_cast<long long>(n) > fail_at) {
        n = woff < fail_at ? static_cast<size_t>(fail_at - woff) : 0;
        if (n == 0) {
            errno = EIO;
            return -1;
        }
    }
    return ::write(fd, p, n);
}

bool flush_write() {
    size_t off = 0;
    while (off < wused && !werror) {
        ssize_t put = write_some(wbuf + off, wused - off);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            werror = true;
            werrno = put < 0 ? errno : ENOSPC;
        } else {
            off += static_cast<size_t>(put);
            woff += put;
        }
    }
    wused = 0;
    return !werror;
}

// Copies everything from descriptor from to descriptor to through the write block, from
// the start of both; false on any failure.
bool copy_all(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
    for (;;) {
        ssize_t got = ::read(from, wbuf, BLOCK);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t off = 0; off < got;) {
            ssize_t put = ::write(to, wbuf + off, static_cast<size_t>(got - off));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            off += put;
        }
    }
}

void drop_copy() {
    if (keep_fd >= 0) ::close(keep_fd);
    if (!keep_path.empty()) ::unlink(keep_path.c_str());
    keep_fd = -1;
    keep_path.clear();
}

// Copies the file open at src to a new private file made from the template path (its
// last six characters XXXXXX); false with errno on failure, leaving nothing behind.
bool copy_to(int src, const std::string& path) {
    keep_path = path;
    keep_fd = ::mkostemp(keep_path.data(), O_CLOEXEC);  // private: mode 0600
    if (keep_fd < 0) {
        int err = errno;
        keep_path.clear();
        errno = err;
        return false;
    }
    errno = 0;
    if (copy_all(src, keep_fd) && ::fsync(keep_fd) == 0) return true;
    int err = errno ? errno : EIO;
    drop_copy();
    errno = err;
    return false;
}

// Makes the private copy of the file name, open at descriptor src: beside it where its
// directory lets us, so that the old text is found next to the file, else in the temporary
// directory. False with errno on failure.
bool keep_copy(const char* name, int src) {
    struct stat st;
    if (::fstat(src, &st) != 0) return false;
    keep_size = st.st_size;
    keep_times[0] = st.st_atim;
    keep_times[1] = st.st_mtim;
    std::string path = name;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (copy_to(src, dir + "/." + base.substr(0, 64) + ".vexil-old-XXXXXX")) return true;
    const char* tmp = std::getenv("TMPDIR");
    return copy_to(src, std::string(tmp && *tmp ? tmp : "/tmp") + "/vexil-old-XXXXXX");
}

// Puts the old contents back into the file being rewritten, with their times, so that the
// file looks untouched; true when they are back.
bool put_back() {
    return copy_all(keep_fd, fd) && ::ftruncate(fd, keep_size) == 0 &&
           ::futimens(fd, keep_times) == 0 && ::fsync(fd) == 0;
}

// Copies n bytes into the write block, enciphering them when asked.
bool put_bytes(const char* s, size_t n, bool encipher) {
    while (n > 0) {
        if (wused == BLOCK && !flush_write()) return false;
        size_t k = BLOCK - wused < n ? BLOCK - wused : n;
        std::memcpy(wbuf + wused, s, k);
        if (encipher) ecrypt(wbuf + wused, static_cast<long>(k));
        wused += k;
        s += k;
        n -= k;
    }
    return true;
}

// The write block is taken before the file is opened, so that a want of memory neither
// truncates the old file nor leaves a new one behind.
bool take_block() {
    wbuf = static_cast<char*>(room(BLOCK));
    if (!wbuf) errno = ENOMEM;
    return wbuf != nullptr;
}

void drop_block() {
    std::free(wbuf);
    wbuf = nullptr;
}

void start_writing(int newfd) {
    fd = newfd;
    writing = true;
    werror = false;
    werrno = 0;
    wused = 0;
    woff = 0;
    inplace = synced = false;
}

}  // namespace

int ffropen(const char* name) {
    struct stat st;
    if (::lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(name, nullptr)) {
            if (curbp && std::strlen(real) < NFILEN) bytecopy(curbp->file_name, real, NFILEN - 1);
            std::free(real);
        }
    }
    // Without waiting: opening a FIFO that has no writer must not freeze the editor.
    int nfd;
    do
        nfd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (nfd < 0 && errno == EINTR);
    if (nfd < 0) return FIO_NOTFOUND;
    int err = 0;
    if (::fstat(nfd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) &&
             !S_ISBLK(st.st_mode))
        err = EINVAL;
    if (err) {
        ::close(nfd);
        errno = err;
        return FIO_NOTFOUND;
    }
    waits = !S_ISREG(st.st_mode);
    if (!waits) {
        ::fcntl(nfd, F_SETFL, ::fcntl(nfd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(nfd, 0, 0, POSIX_FADV_SEQUENTIAL);  // read once, front to back
    }
    fd = nfd;
    writing = false;
    eofflag = FALSE;
    at_end = false;
    ending = -1;
    drop_cr = false;
    into = EOL_LF;
    stop_asked = false;
    rpos = rend = rbuf;
    return FIO_SUCCESS;
}

int ffgetline(int* length) {
    *length = 0;
    if (eofflag) return FIO_EOF;
    for (;;) {
        if (rpos != rend) {
            if (ending < 0) {
                int s = find_ending();
                if (s != FIO_SUCCESS) return s;
            }
            if (ending >= 0) {
                char sep = ending == EOL_CR ? '\r' : '\n';
                auto* e =
                    static_cast<char*>(std::memchr(rpos, sep, static_cast<size_t>(rend - rpos)));
                if (e) {
                    char* start = rpos;
                    rpos = e + 1;
                    if (drop_cr && e != start && e[-1] == '\r') --e;
                    return deliver(start, e, length);
                }
            }
        }
        if (at_end) break;
        // Between blocks the keyboard may stop a read that would never end.
        if (rbuf && (stop_asked || (read_interrupt && read_interrupt()))) {
            mlwrite("[Aborted]");
            return FIO_ERROR;
        }
        int r = refill();
        if (r == -2) return FIO_NOMEM;
        if (r == -3) {
            mlwrite("[Aborted]");
            return FIO_ERROR;
        }
        if (r < 0) {
            mlwrite("File read error");
            return FIO_ERROR;
        }
    }
    if (ending < 0) ending = EOL_LF;   // no line end at all
    if (rpos == rend) return FIO_EOF;  // nothing after the last line ending
    eofflag = TRUE;
    char* start = rpos;
    rpos = rend;
    return deliver(start, rend, length);
}

int ffending() { return ending < 0 ? EOL_LF : ending; }

void ffinto(int end) { into = end; }

void ffnewlines() {
    ending = EOL_LF;
    drop_cr = false;
}

constexpr char not_regular[] = "Cannot open file for writing: not a regular file";

// Opens name with flags (which may create it) only when it is a regular file: a FIFO would
// block the open or the write until someone reads it, and a device would take the text as
// commands of its own. The open does not block, so that a file replaced by a FIFO after
// the look at its name fails to open (no reader) or shows at the look at what was opened.
// The descriptor, blocking again; -1 with *special set when the file was not regular.
static int open_regular(const char* name, int flags, bool* special) {
    struct stat st;
    *special = ::stat(name, &st) == 0 && !S_ISREG(st.st_mode);
    if (*special) return -1;
    int fd;
    do
        fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *special = errno == ENXIO;
        return -1;
    }
    *special = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    if (*special || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int ffwopen(const char* name, const char* mode) {
    int flags = O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
    int nfd = -1;
    bool special = false;
    if (take_block()) nfd = open_regular(name, flags, &special);
    if (nfd < 0) {
        drop_block();
        mlwrite(special ? not_regular : "Cannot open file for writing");
        return FIO_ERROR;
    }
    start_writing(nfd);
    return FIO_SUCCESS;
}

int ffwcreate(const char* name, mode_t perm) {
    if (!take_block()) return FIO_ERROR;
    int nfd;
    do
        nfd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, perm & 07777);
    while (nfd < 0 && errno == EINTR);
    // The creation mask may have taken bits away; the old file's permissions stand.
    if (nfd >= 0 && ::fchmod(nfd, perm & 07777) != 0) {
        ::close(nfd);
        ::unlink(name);
        nfd = -1;
    }
    if (nfd < 0) {
        int err = errno;
        drop_block();
        errno = err;  // EEXIST sends the caller on to another name
        return FIO_ERROR;
    }
    start_writing(nfd);
    return FIO_SUCCESS;
}

int ffwtemp(const char* dir, mode_t perm) {
    if (!take_block()) return FIO_ERROR;
    int nfd;
    do
        nfd = ::open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, perm & 0777);
    while (nfd < 0 && errno == EINTR);
    if (nfd >= 0 && ::fchmod(nfd, perm & 07777) != 0) {
        ::close(nfd);
        nfd = -1;
    }
    if (nfd < 0) {
        int err = errno;
        drop_block();
        errno = err;
        return FIO_ERROR;
    }
    start_writing(nfd);
    return FIO_SUCCESS;
}

int ffwname(const char* path) {
    if (!writing) return FIO_ERROR;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0 ? FIO_SUCCESS
                                                                            : FIO_ERROR;
}

int ffwrewrite(const char* name) {
    int nfd = -1, src = -1;
    bool special = false;
    if (take_block()) nfd = open_regular(name, O_WRONLY, &special);
    if (nfd < 0) {
        drop_block();
        mlwrite(special ? not_regular : "Cannot open file for writing");
        return FIO_ERROR;
    }
    src = open_regular(name, O_RDONLY, &special);
    if (src < 0 || !keep_copy(name, src)) {
        int err = errno;
        if (src >= 0) ::close(src);
        ::close(nfd);
        drop_block();
        mlwrite("[Cannot keep a copy of %s: %s]", name, std::strerror(err));
        return FIO_ERROR;
    }
    ::close(src);
    start_writing(nfd);
    inplace = true;
    return FIO_SUCCESS;
}

int ffstat(struct stat* st) { return fd >= 0 && ::fstat(fd, st) == 0 ? TRUE : FALSE; }

void ffwrite_inject(long long bytes) { fail_at = bytes; }

int ffwerrno() { return werrno; }

int ffwfd() { return writing ? fd : -1; }

int ffputline(const char* text, int length) {
    bool ok = !werror && put_bytes(text, static_cast<size_t>(length), cryptflag);
    if (ok) {
        if (lterm[0])
            ok = put_bytes(lterm, std::strlen(lterm), false);
        else
            ok = put_bytes(eol_text(fending), fending == EOL_CRLF ? 2 : 1, false);
    }
    if (!ok) {
        mlwrite("Write I/O error");
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

int ffsync() {
    if (!flush_write() || (inplace && ::ftruncate(fd, woff) != 0) || ::fsync(fd) != 0) {
        if (!werror) werrno = errno;
        werror = true;
        mlwrite("Write I/O error");
        return FIO_ERROR;
    }
    synced = true;
    return FIO_SUCCESS;
}

int ffclose() {
    fending = into = EOL_LF;
    cryptflag = FALSE;
    if (fd < 0) {
        release_blocks();
        return FIO_SUCCESS;
    }
    bool wrote_ok = !writing || flush_write();
    bool restored = false, lost = false;
    if (writing && inplace) {
        if (!wrote_ok || !synced) {
            restored = true;
            lost = !put_back();
        }
        if (lost)
            ::close(keep_fd);  // the copy stays where the message says
        else
            drop_copy();
        keep_fd = -1;
    }
    int r = ::close(fd);
    fd = -1;
    writing = inplace = false;
    release_blocks();
    if (lost) {
        mlwrite("Write I/O error: the old text is kept in %s", keep_path.c_str());
        keep_path.clear();
        return FIO_ERROR;
    }
    if (!wrote_ok || restored) {
        mlwrite("Write I/O error");
        return FIO_ERROR;
    }
    if (r != 0 && errno != EINTR) {
        mlwrite("Error closing file");
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

int fexist(const char* name) {
    int nfd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (nfd < 0) return FALSE;
    ::close(nfd);
    return TRUE;
}

}  // namespace vexil

// The line layer over plain descriptors: reading fills a large block and finds line ends
// with memchr, handing out lines in place; writing gathers lines into a large block.
// A line longer than the block grows the block, so every line arrives whole.
#include "files/fileio.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "files/crypt.hh"
#include "text/helpers.hh"
#include "text/undo.hh"

namespace vexil {

char* fline;
int eofflag;
int cryptflag;
char lterm[NLTERM];
int fcrlf;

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
char* next_cr;    // first '\r' at or after rpos, or rend when there is none
bool skip_lf;     // the last line ended with '\r': a '\n' right after it belongs to it
bool at_end;      // the descriptor reported end of file
long crlf_ends;   // lines read that ended in CR LF
bool other_ends;  // some line ended in a newline or a carriage return alone

// Writing.
char* wbuf;
size_t wused;
bool werror;

void release_blocks() {
    std::free(rbuf);
    std::free(wbuf);
    rbuf = rpos = rend = next_cr = wbuf = nullptr;
    rcap = wused = 0;
    fline = nullptr;
}

void find_cr() {
    auto* p = static_cast<char*>(std::memchr(rpos, '\r', static_cast<size_t>(rend - rpos)));
    next_cr = p ? p : rend;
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
    do
        got = ::read(fd, rend, rcap - keep);
    while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    if (got == 0) {
        at_end = true;
        return 0;
    }
    rend += got;
    find_cr();
    return 1;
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

bool flush_write() {
    size_t off = 0;
    while (off < wused && !werror) {
        ssize_t put = ::write(fd, wbuf + off, wused - off);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            werror = true;
        else
            off += static_cast<size_t>(put);
    }
    wused = 0;
    return !werror;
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
    wused = 0;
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
    int nfd;
    do
        nfd = ::open(name, O_RDONLY | O_CLOEXEC);
    while (nfd < 0 && errno == EINTR);
    if (nfd < 0) return FIO_NOTFOUND;
    if (::fstat(nfd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(nfd);
        errno = EISDIR;
        return FIO_NOTFOUND;
    }
    ::posix_fadvise(nfd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a file is read once, front to back
    fd = nfd;
    writing = false;
    eofflag = FALSE;
    skip_lf = at_end = false;
    crlf_ends = 0;
    other_ends = false;
    rpos = rend = next_cr = rbuf;
    return FIO_SUCCESS;
}

int ffgetline(int* length) {
    *length = 0;
    if (eofflag) return FIO_EOF;
    for (;;) {
        if (skip_lf && rpos != rend) {
            skip_lf = false;
            if (*rpos == '\n') {
                ++rpos;
                ++crlf_ends;
            } else {
                other_ends = true;
            }
        }
        if (rpos != rend) {
            size_t avail = static_cast<size_t>(rend - rpos);
            auto* nl = static_cast<char*>(std::memchr(rpos, '\n', avail));
            if (next_cr < rpos) find_cr();
            char* end = nl ? nl : rend;
            if (next_cr < end) {
                end = next_cr;
                skip_lf = true;
                nl = end;
            } else if (nl) {
                other_ends = true;
            }
            if (nl) {
                char* start = rpos;
                rpos = end + 1;
                return deliver(start, end, length);
            }
        }
        if (at_end) break;
        int r = refill();
        if (r == -2) return FIO_NOMEM;
        if (r < 0) {
            mlwrite("File read error");
            return FIO_ERROR;
        }
    }
    if (skip_lf) other_ends = true;  // a carriage return at the very end stands alone
    skip_lf = false;
    if (rpos == rend) return FIO_EOF;  // nothing after the last line ending
    eofflag = TRUE;
    char* start = rpos;
    rpos = rend;
    return deliver(start, rend, length);
}

int ffcrlf() { return crlf_ends > 0 && !other_ends ? TRUE : FALSE; }

int ffwopen(const char* name, const char* mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
    int nfd = -1;
    if (take_block()) {
        do
            nfd = ::open(name, flags, 0666);
        while (nfd < 0 && errno == EINTR);
    }
    if (nfd < 0) {
        drop_block();
        mlwrite("Cannot open file for writing");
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

int ffwfd() { return writing ? fd : -1; }

int ffputline(const char* text, int length) {
    bool ok = !werror && put_bytes(text, static_cast<size_t>(length), cryptflag);
    if (ok) {
        if (lterm[0])
            ok = put_bytes(lterm, std::strlen(lterm), false);
        else
            ok = fcrlf ? put_bytes("\r\n", 2, false) : put_bytes("\n", 1, false);
    }
    if (!ok) {
        mlwrite("Write I/O error");
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

int ffsync() {
    if (!flush_write() || ::fsync(fd) != 0) {
        werror = true;
        mlwrite("Write I/O error");
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

int ffclose() {
    fcrlf = FALSE;
    if (fd < 0) {
        release_blocks();
        return FIO_SUCCESS;
    }
    bool wrote_ok = !writing || flush_write();
    int r = ::close(fd);
    fd = -1;
    writing = false;
    release_blocks();
    if (!wrote_ok) {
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

// Running programs with the terminal handed over, the private work files of pipes and
// filters, and the rescue of changed buffers. The commands that use them live with the
// file commands, which read the programs' output into buffers.
#include "host/shell.hh"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/lock.hh"
#include "host/unix.hh"

namespace vexil {

// ---- running programs

void (*park_cursor)(int row, int col) = nullptr;

int callout(const char* cmd) {
    bool ours = ttactive();
    if (ours) {
        park_cursor(term.nrows, 0);
        term.flush();
        if (term.key_close) term.key_close();
        ttclose();
    }
    int status = std::system(cmd);
    if (ours) {
        if (term.key_open) term.key_open();
        if (ttopen() != 0) {
            if (rescue_signal) rescue_exit(rescue_signal);  // the terminal went while it ran
            std::fputs("** Error reopening terminal device **\n", stdout);
            std::fflush(stdout);
            leave_rescued(1);
        }
    }
    return status == 0 ? TRUE : FALSE;
}

const char* shell_program() {
    const char* sh = std::getenv("SHELL");
    return sh && *sh ? sh : "/bin/sh";
}

// ---- work files

int mkwork(char* name) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    int n = std::snprintf(name, NFILEN, "%s/vexilXXXXXX", dir);
    if (n < 0 || n >= NFILEN) {
        name[0] = 0;
        return -1;
    }
    int fd = ::mkstemp(name);  // private: mode 0600, a name nobody else has
    if (fd < 0) name[0] = 0;
    return fd;
}

int add_redirection(char* cmd, int size, const char* redir, const char* name) {
    // Single quotes keep every character as it stands but the single quote itself, which
    // closes the quotes, goes in escaped and opens them again.
    int len = static_cast<int>(std::strlen(cmd));
    auto put = [&](char c) {
        if (len + 1 >= size) return false;
        cmd[len++] = c;
        cmd[len] = 0;
        return true;
    };
    bool ok = put(' ');
    for (const char* r = redir; ok && *r; ++r)
        ok = put(*r);
    ok = ok && put('\'');
    for (const char* p = name; ok && *p; ++p) {
        if (*p == '\'')
            ok = put('\'') && put('\\') && put('\'') && put('\'');
        else
            ok = put(*p);
    }
    return ok && put('\'') ? TRUE : FALSE;
}

// ---- the rescue of changed buffers

volatile std::sig_atomic_t rescue_signal = 0;
void (*rescue_cipher)(buffer* bp, char* text, long len) = nullptr;
const char* rescue_line_end = nullptr;

static void note_rescue_signal(int sig) { rescue_signal = sig; }

void catch_rescue_signals() {
    for (int sig : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = note_rescue_signal;  // no SA_RESTART: a waiting read ends at once
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

namespace {

// Writes all of text to fd; false on any failure (a full disk fails at once, never waits).
bool write_all(int fd, const char* text, size_t len) {
    while (len > 0) {
        ssize_t w = ::write(fd, text, len);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        text += w;
        len -= static_cast<size_t>(w);
    }
    return true;
}

// Collects a buffer's text in large writes, each line followed by the line end a save
// would write, the text (not the line ends) enciphered as a save would.
class rescue_writer {
   public:
    rescue_writer(int fd, buffer* bp) : fd_(fd), bp_(bp) {
        if (cipher()) rescue_cipher(bp_, nullptr, 0);
        end_ = rescue_line_end && *rescue_line_end ? rescue_line_end : eol_text(bp->line_end);
        end_len_ = std::strlen(end_);
    }
    bool put_line(const line* lp) {
        return put(ltext(lp), static_cast<size_t>(lp->used), cipher()) &&
               put(end_, end_len_, false);
    }
    bool finish() { return flush(); }

   private:
    bool cipher() const { return rescue_cipher && (bp_->modes & MDCRYPT) && bp_->crypt_key[0]; }
    bool put(const char* s, size_t n, bool encipher) {
        while (ok_ && n > 0) {
            size_t k = n < sizeof buf_ - used_ ? n : sizeof buf_ - used_;
            std::memcpy(buf_ + used_, s, k);
            if (encipher) rescue_cipher(bp_, buf_ + used_, static_cast<long>(k));
            used_ += k;
            s += k;
            n -= k;
            if (used_ == sizeof buf_) flush();
        }
        return ok_;
    }
    bool flush() {
        if (ok_ && used_) ok_ = write_all(fd_, buf_, used_);
        used_ = 0;
        return ok_;
    }
    int fd_;
    buffer* bp_;
    const char* end_;
    size_t end_len_;
    bool ok_ = true;
    size_t used_ = 0;
    char buf_[65536];
};

// Writes a chain of lines cut off by narrowing (ended by a null link).
bool put_chain(rescue_writer& w, const line* lp) {
    for (; lp; lp = lp->next)
        if (!w.put_line(lp)) return false;
    return true;
}

// The whole text of bp, the parts narrowed away included.
bool write_buffer(int fd, buffer* bp) {
    rescue_writer w(fd, bp);
    if (!put_chain(w, bp->narrow_top)) return false;
    for (line* lp = bp->header->next; lp != bp->header; lp = lp->next)
        if (!w.put_line(lp)) return false;
    return put_chain(w, bp->narrow_bottom) && w.finish();
}

const char* home_directory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
    return "/tmp";
}

// Creates a rescue file for stem: stem.vexil-save, or stem.vexil-save.1 ... when taken.
// Writes its name into path; the descriptor, or -1 with errno telling why.
int create_rescue(const std::string& stem, mode_t mode, std::string& path) {
    for (int i = 0; i < 100; ++i) {
        path = stem;
        path.append(".vexil-save");
        if (i > 0) path.append(".").append(std::to_string(i));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes bp to a rescue file with stem; true when the whole text is in it. A file that
// could not be written whole is removed.
bool rescue_to(buffer* bp, const std::string& stem, mode_t mode, std::string& path, int& err) {
    int fd = create_rescue(stem, mode, path);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = write_buffer(fd, bp);
    if (!ok) err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

// A buffer name as a file name in the home directory: '/' would name a directory.
std::string home_stem(const char* name) {
    std::string s = std::string(home_directory()) + "/";
    for (const char* p = name; *p; ++p)
        s += *p == '/' ? '_' : *p;
    return s;
}

// Rescues one buffer; the line of the report about it.
std::string rescue_one(buffer* bp) {
    const char* fname = bp->file_name;
    mode_t mode = 0600;
    struct stat st;
    if (fname[0] && ::stat(fname, &st) == 0) mode = st.st_mode & 07777;
    std::string path;
    int err = 0;
    bool ok = false;
    if (fname[0]) ok = rescue_to(bp, fname, mode, path, err);
    if (!ok) {
        const char* slash = fname[0] ? std::strrchr(fname, '/') : nullptr;
        const char* base = !fname[0] ? bp->buf_name : slash ? slash + 1 : fname;
        ok = rescue_to(bp, home_stem(base), mode, path, err);
    }
    const char* what = fname[0] ? fname : bp->buf_name;
    if (ok) return std::string("vexil: ") + what + " saved in " + path + "\n";
    return std::string("vexil: ") + what + " could not be saved: " + std::strerror(err) + "\n";
}

}  // namespace

std::string rescue_all() {
    std::string report;
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if ((bp->flags & BUF_CHANGED) && !(bp->flags & BUF_INVISIBLE) && bp->active)
            report += rescue_one(bp);
    return report;
}

// Rescues, releases the locks, gives the terminal back when it is still ours, and reports
// on standard error; true when any buffer needed a rescue.
static bool rescue_and_report(bool terminal) {
    std::string report = rescue_all();
    lock_release_quiet();
    if (terminal) ttclose();
    if (!report.empty()) write_all(2, report.data(), report.size());
    return !report.empty();
}

void leave_rescued(int status) {
    rescue_and_report(false);
    std::exit(status);
}

void rescue_exit(int sig) {
    bool rescued = rescue_and_report(true);
    if (sig) {  // the process still ends by the signal, as its parent expects
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        std::_Exit(128 + sig);
    }
    std::_Exit(rescued ? 1 : 0);
}

}  // namespace vexil

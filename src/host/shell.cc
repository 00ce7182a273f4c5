// Running programs with the terminal handed over, the private work files of pipes and
// filters, and the rescue of changed buffers. The commands that use them live with the
// file commands, which read the programs' output into buffers.
#include "host/shell.hh"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "host/lock.hh"
#include "host/unix.hh"
#include "text/column.hh"
#include "text/utf8.hh"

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

// The process group of a program run by run_redirected, 0 while none runs: a rescue ends it.
static volatile pid_t running_group = 0;

namespace {

// In the child: makes fd the descriptor target, opened from name (none: /dev/null).
bool redirect(int target, const char* name, int flags) {
    int fd = ::open(name ? name : "/dev/null", flags | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::dup2(fd, target) == target;  // dup2 clears close-on-exec on the copy
    ::close(fd);
    return ok;
}

// The child's side: its own process group, its files, the signals as a program expects them.
[[noreturn]] void start_program(const char* cmd, const char* in, const char* out, const char* err) {
    ::setpgid(0, 0);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!redirect(0, in, O_RDONLY) || !redirect(1, out, O_WRONLY | O_TRUNC) ||
        !(err ? redirect(2, err, O_WRONLY | O_TRUNC) : ::dup2(1, 2) == 2))
        ::_exit(127);
    ::execl("/bin/sh", "sh", "-c", cmd, static_cast<char*>(nullptr));
    ::_exit(127);
}

// Sleeps ms milliseconds, or less when a signal comes.
void pause_for(int ms) {
    timespec t{0, ms * 1000000L};
    ::nanosleep(&t, nullptr);
}

}  // namespace

int run_redirected(const char* cmd, const char* in, const char* out, const char* err) {
    term.flush();
    pid_t pid = ::fork();
    if (pid < 0) return FALSE;
    if (pid == 0) start_program(cmd, in, out, err);
    ::setpgid(pid, pid);  // both sides, whichever runs first
    running_group = pid;
    int status = 0, result = FALSE;
    // Short waits at first, so that a quick program costs no delay; longer ones later.
    for (int ms = 1;; ms = ms < 32 ? ms * 2 : ms) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        if (abort_waiting()) {  // a hang-up or a termination rescues in there
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result = ABORT;
            break;
        }
        pause_for(ms);
    }
    running_group = 0;
    return result;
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
    catch_fatal_signals();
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
        return put(ltext(lp), static_cast<size_t>(llength(lp)), cipher()) &&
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
    for (; lp; lp = lforw(lp))
        if (!w.put_line(lp)) return false;
    return true;
}

// The whole text of bp, the parts narrowed away included.
bool write_buffer(int fd, buffer* bp) {
    rescue_writer w(fd, bp);
    if (!put_chain(w, bp->narrow_top)) return false;
    for (line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp))
        if (!w.put_line(lp)) return false;
    return put_chain(w, bp->narrow_bottom) && w.finish();
}

const char* home_directory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
    return "/tmp";
}

// A path being put together in place: the rescue allocates nothing, since a fatal signal may
// come from inside the allocator.
struct path_text {
    char text[PATH_MAX + 64];
    size_t len = 0;
    bool fits = true;
    void add(const char* s) {
        for (; *s; ++s)
            add(*s);
    }
    void add(char c) {
        if (len + 1 < sizeof text)
            text[len++] = c;
        else
            fits = false;
        text[len] = 0;
    }
};

// Creates a rescue file for stem: stem.vexil-save, or stem.vexil-save.1 ... when taken.
// Leaves its name in path; the descriptor, or -1 with errno telling why.
int create_rescue(const path_text& stem, mode_t mode, path_text& path) {
    for (int i = 0; i < 100; ++i) {
        path = stem;
        path.add(".vexil-save");
        if (i > 0) {
            path.add('.');
            if (i >= 10) path.add(static_cast<char>('0' + i / 10));
            path.add(static_cast<char>('0' + i % 10));
        }
        if (!path.fits) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = ::open(path.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes bp to a rescue file with stem; true when the whole text is in it. A file that
// could not be written whole is removed.
bool rescue_to(buffer* bp, const path_text& stem, mode_t mode, path_text& path, int& err) {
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
    if (!ok) ::unlink(path.text);
    return ok;
}

// A buffer name as a file name in the home directory: '/' would name a directory, and a
// name is cut to leave room for ".vexil-save.NN" within the system's name length.
path_text home_stem(const char* name) {
    path_text s;
    s.add(home_directory());
    s.add('/');
    for (const char* p = name; *p && p - name < NAME_MAX - 16; ++p)
        s.add(*p == '/' ? '_' : *p);
    return s;
}

// The report of a rescue, gathered in place and written on standard error once the
// terminal is given back.
char report[1 << 16];
size_t report_len = 0;
bool report_cut = false;

void report_put(const char* s, size_t n) {
    if (report_len + n > sizeof report - 64) {  // room is kept for the note that lines are missing
        report_cut = true;
        return;
    }
    std::memcpy(report + report_len, s, n);
    report_len += n;
}
void report_put(const char* s) { report_put(s, std::strlen(s)); }

// A name as the mode line shows it: control characters as ^X, in a UTF-8 locale bad bytes
// and unprintable or invisible characters in their escaped forms, elsewhere high control
// bytes as ^!X, so that a name cannot send the terminal a sequence of its own.
void report_name(const char* name) {
    char form[16];
    int len = static_cast<int>(std::strlen(name));
    for (int i = 0; i < len;) {
        int c = static_cast<unsigned char>(name[i]);
        int32_t cp = c;
        int n = 1;
        if (utf8_mode) {
            n = utf8_decode(name + i, len - i, &cp);
            if (escaped_char(cp)) {
                report_put(form, static_cast<size_t>(escape_form(cp, c, form)));
                i += n;
                continue;
            }
        } else if (escaped_high(c)) {
            report_put("^!");
            c -= 0x80;
            cp = c;
        }
        if (cp < 0x20 || cp == 0x7F) {
            form[0] = '^';
            form[1] = static_cast<char>(cp ^ 0x40);
            report_put(form, 2);
        } else if (utf8_mode) {
            report_put(name + i, static_cast<size_t>(n));
        } else {
            form[0] = static_cast<char>(c);
            report_put(form, 1);
        }
        i += n;
    }
}

// Rescues one buffer and reports where its text went.
void rescue_one(buffer* bp) {
    const char* fname = bp->file_name;
    mode_t mode = 0600;
    struct stat st;
    if (fname[0] && ::stat(fname, &st) == 0) mode = st.st_mode & 07777;
    static path_text stem, path;  // static: a fatal signal's stack is small
    int err = 0;
    bool ok = false;
    if (fname[0]) {
        stem = path_text{};
        stem.add(fname);
        ok = rescue_to(bp, stem, mode, path, err);
    }
    if (!ok) {
        const char* slash = fname[0] ? std::strrchr(fname, '/') : nullptr;
        const char* base = !fname[0] ? bp->buf_name : slash ? slash + 1 : fname;
        stem = home_stem(base);
        ok = rescue_to(bp, stem, mode, path, err);
    }
    report_put("vexil: ");
    report_name(fname[0] ? fname : bp->buf_name);
    if (ok) {
        report_put(" saved in ");
        report_name(path.text);
    } else {
        report_put(" could not be saved: ");
        const char* why = strerrordesc_np(err);  // no translation: it must not allocate
        report_put(why ? why : "unknown error");
    }
    report_put("\n");
}

// Rescues every changed buffer into the report, which starts empty.
void rescue_buffers() {
    report_len = 0;
    report_cut = false;
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if ((bp->flags & BUF_CHANGED) && !(bp->flags & BUF_INVISIBLE) && bp->active) rescue_one(bp);
    if (report_cut) report_put("vexil: the rescue files of more buffers are not listed\n");
}

}  // namespace

std::string rescue_all() {
    rescue_buffers();
    return std::string(report, report_len);
}

// Rescues, gives the terminal back when it is still ours, reports on standard error and
// releases the locks; true when any buffer needed a rescue. Only the first call acts.
static bool rescue_and_report(bool terminal) {
    static volatile std::sig_atomic_t rescuing = 0;
    if (rescuing) return report_len > 0;  // a fault in the rescue itself ends at once
    rescuing = 1;
    if (running_group > 0) ::kill(-running_group, SIGKILL);  // a program run dies with us
    rescue_buffers();
    if (terminal) ttclose();
    if (report_len) write_all(2, report, report_len);
    lock_release_quiet();  // last: it frees memory, which after a fault may fault again
    return report_len > 0;
}

void leave_rescued(int status) {
    rescue_and_report(false);
    std::exit(status);
}

// Ends the process by sig as the system would have: the default action, the signal sent
// again and let through.
[[noreturn]] static void end_by(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::raise(sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::_Exit(128 + sig);
}

void rescue_exit(int sig) {
    bool rescued = rescue_and_report(true);
    if (sig) end_by(sig);  // the process still ends by the signal, as its parent expects
    std::_Exit(rescued ? 1 : 0);
}

// ---- fatal signals

namespace {

// The signals that end the process at once; each rescues first.
constexpr int fatal_signals[] = {
    SIGSEGV,   SIGBUS,    SIGABRT, SIGFPE,  SIGILL, SIGXCPU,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

struct sigaction before[NSIG];  // what each was set to when it was caught

// The signals a faulting instruction raises.
bool fault_signal(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// A fault of the program's own (not a signal sent): returning makes it happen again.
bool own_fault(int sig, const siginfo_t* info) {
    return fault_signal(sig) && info && info->si_code > 0 && info->si_code != SI_KERNEL;
}

// A handler was set before the editor's (a sanitizer's, a profiler's).
bool handled(const struct sigaction& sa) {
    if (sa.sa_flags & SA_SIGINFO) return sa.sa_sigaction != nullptr;
    return sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN;
}

void on_fatal(int sig, siginfo_t* info, void*) {
    rescue_and_report(ttactive());
    // A fault goes on to the handler that was there before (a sanitizer's report), which
    // takes it when the faulting instruction runs again.
    if (own_fault(sig, info) && handled(before[sig])) {
        sigaction(sig, &before[sig], nullptr);
        return;
    }
    end_by(sig);
}

// The stack the fatal signals are handled on: a stack overflow leaves none of its own.
bool give_signal_stack() {
    constexpr size_t size = 256 * 1024;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    stack_t st{};
    st.ss_sp = p;
    st.ss_size = size;
    if (sigaltstack(&st, nullptr) == 0) return true;
    ::munmap(p, size);
    return false;
}

}  // namespace

void catch_fatal_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    bool stack = give_signal_stack();
    for (int sig : fatal_signals) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fatal;
        sa.sa_flags = SA_SIGINFO | (stack ? SA_ONSTACK : 0);
        sigemptyset(&sa.sa_mask);
        for (int other : fatal_signals)
            sigaddset(&sa.sa_mask, other);  // one rescue at a time
        for (int asked : {SIGHUP, SIGTERM, SIGQUIT, SIGINT})
            sigaddset(&sa.sa_mask, asked);
        if (sigaction(sig, nullptr, &before[sig]) != 0) continue;
        const struct sigaction& old = before[sig];
        if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO))
            continue;                                      // ignored from the start stays ignored
        if (handled(old) && !fault_signal(sig)) continue;  // a timer of someone else's
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace vexil

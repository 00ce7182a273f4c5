// The pseudo-terminal session behind the screen tests: forkpty, libvterm, polling waits.
#include "pty_session.hh"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace vexil::testing {

// The function-local static compiles the types on the first call and removes their directory when
// the process exits normally. The returned reference is valid until then.
const std::string& fixture_terminfo() {
    // One directory per test process: tests run in parallel, and a process reading a type
    // while another one's tic rewrites it may find it missing.
    struct compiled {
        std::string dir = std::string(VEXIL_TESTDIR) + "/terminfo-" + std::to_string(getpid());
        compiled() {
            std::string cmd = "mkdir -p '" + dir + "' && tic -x -o '" + dir +
                              "' '" VEXIL_FIXTURES "/terminals.ti' 2>/dev/null";
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        ~compiled() {
            // The error_code overload reports failure without throwing, since an exception leaving
            // a destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static const compiled types;
    return types.dir;
}

static bool utf8_locale(const std::string& name) {
    return name.find("UTF-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

pty_options home_options(scratch_dir& home, const std::string& rc, std::vector<std::string> args) {
    home.make(".vexilrc", rc);
    pty_options o;
    o.env = {"HOME=" + home.dir()};
    o.cwd = home.dir();
    o.args = std::move(args);
    return o;
}

pty_session::pty_session(const pty_options& opt)
    : rows_(opt.rows), cols_(opt.cols), utf8_(utf8_locale(opt.locale)) {
    const std::string& tinfo = fixture_terminfo();
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(opt.rows);
    ws.ws_col = static_cast<unsigned short>(opt.cols);
    // A cooked terminal with flow control, as a shell leaves it: the editor must change
    // these modes and put them back.
    termios tio{};
    cfmakeraw(&tio);
    tio.c_iflag |= ICRNL | IXON;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ISIG | ICANON | ECHO | IEXTEN;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VINTR] = 3;
    tio.c_cc[VSTART] = 17;
    tio.c_cc[VSTOP] = 19;
    int report[2] = {-1, -1};  // the job's process id, from the shell in between
    int input[2] = {-1, -1};
    if (opt.job_control && pipe(report) != 0) std::abort();
    if ((opt.stdin_pipe || !opt.stdin_text.empty()) && pipe(input) != 0) std::abort();
    pid_ = forkpty(&master_, nullptr, &tio, &ws);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        if (input[0] >= 0) {
            // The text waits in the pipe (it fits); the end of input follows it.
            if (write(input[1], opt.stdin_text.data(), opt.stdin_text.size()) < 0) _exit(127);
            close(input[1]);
            dup2(input[0], 0);
            close(input[0]);
        }
        if (opt.job_control) {
            close(report[0]);
            pid_t job = fork();
            if (job < 0) _exit(127);
            if (job > 0) {
                // The shell: its job has the terminal; it waits and passes the status on.
                if (write(report[1], &job, sizeof job) != sizeof job) _exit(127);
                close(report[1]);
                int st = 0;
                while (waitpid(job, &st, 0) < 0 && errno == EINTR) {
                }
                _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
            }
            close(report[1]);
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(1, getpid());
            signal(SIGTTOU, SIG_DFL);
        }
        if (opt.ignore_hangup) signal(SIGHUP, SIG_IGN);
        if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(127);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        if (opt.term)
            setenv("TERM", opt.term, 1);
        else
            unsetenv("TERM");
        setenv("TERMINFO", tinfo.c_str(), 1);
        setenv("LC_ALL", opt.locale.c_str(), 1);
        // A rescue on a hang-up must never reach the real home directory; tests that want
        // one name it in env.
        setenv("HOME", "/nonexistent/vexil-test-home", 1);
        for (const std::string& e : opt.env)
            putenv(const_cast<char*>(e.c_str()));
        const char* program = opt.program.empty() ? VEXIL_BINARY : opt.program.c_str();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& a : opt.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    editor_ = pid_;
    if (opt.job_control) {
        close(report[1]);
        pid_t job = -1;
        if (read(report[0], &job, sizeof job) == sizeof job) editor_ = job;
        close(report[0]);
    }
    if (input[0] >= 0) {
        close(input[0]);
        close(input[1]);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    vt_ = vterm_new(opt.rows, opt.cols);
    vterm_set_utf8(vt_, utf8_ ? 1 : 0);
    vs_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(vs_, 1);
    vterm_screen_reset(vs_, 1);
}

pty_session::~pty_session() {
    if (!exited_ && pid_ > 0) {
        if (editor_ > 0 && editor_ != pid_) kill(editor_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (vt_) vterm_free(vt_);
}

// A write may take only part of a long paste, so done keeps the place and the rest follows in
// order. Returning means the terminal took the bytes, not that the editor has acted on them.
void pty_session::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(master_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

bool pty_session::pump(int timeout_ms) {
    if (master_ < 0) {
        // With the master closed there is nothing to read; sleeping keeps wait_for from spinning.
        poll(nullptr, 0, timeout_ms);
        return false;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    for (;;) {
        ssize_t r = read(master_, buf, sizeof buf);
        if (r > 0) {
            // Every byte goes both to the raw log and to the emulator, so tests can look for
            // control sequences that leave no mark on the screen.
            out_.append(buf, static_cast<size_t>(r));
            vterm_input_write(vt_, buf, static_cast<size_t>(r));
            continue;
        }
        // Linux reports EIO on the master once the last slave descriptor is closed. Other errors,
        // such as EAGAIN when the input is drained, mean more may come.
        return !(r == 0 || (r < 0 && errno == EIO));
    }
}

bool pty_session::wait_for(const std::function<bool()>& cond, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (cond()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Slices of at most 50 ms let cond see changes that bring no output, such as the editor's
        // exit. With 20 ms left, the slice is 20.
        if (!pump(static_cast<int>(left.count() < 50 ? left.count() : 50)) && cond()) return true;
    }
}

bool pty_session::wait_for_text(const std::string& text, int timeout_ms) {
    return wait_for([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

bool pty_session::wait_for_row(int r, const std::string& text, int timeout_ms) {
    return wait_for([&] { return row(r) == text; }, timeout_ms);
}

void pty_session::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // The emulator is resized before the editor is told, so the redraw lands in a grid of the new
    // size.
    vterm_set_size(vt_, rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
}

void pty_session::hang_up() {
    if (master_ >= 0) close(master_);
    // This keeps the destructor from closing the descriptor twice and turns pump into a plain
    // sleep.
    master_ = -1;
}

// Polling through wait_for keeps draining output, so an editor writing its last screen cannot
// block on a full terminal. A child can be reaped only once, so exited_ and status_ keep the
// result for later calls.
int pty_session::wait_exit(int timeout_ms) {
    bool ended = wait_for(
        [&] {
            if (exited_) return true;
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                exited_ = true;
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            return exited_;
        },
        timeout_ms);
    if (!ended) return -1;
    // Collects what was written just before the exit, such as the sequences that restore the
    // user's screen.
    pump(0);
    return status_;
}

// The UTF-8 form of a code point.
static std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string pty_session::row(int r) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(vs_, VTermPos{r, c}, &cell);
        uint32_t ch = cell.chars[0];
        if (!utf8_) {
            s += ch == 0 ? ' ' : static_cast<char>(ch & 0xFF);
            continue;
        }
        if (ch == 0xFFFFFFFF) continue;  // the right half of a wide character
        // A cell never written counts as a blank, so text after a gap keeps its column.
        if (ch == 0) s += ' ';
        // Entries after the first are combining characters; a zero ends the list early.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
            s += utf8(cell.chars[i]);
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string pty_session::screen() const {
    std::string s;
    for (int r = 0; r < rows_; ++r)
        s += row(r) + '\n';
    return s;
}

bool pty_session::reverse(int r, int c) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(vs_, VTermPos{r, c}, &cell);
    return cell.attrs.reverse != 0;
}

int pty_session::foreground(int r, int c) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(vs_, VTermPos{r, c}, &cell);
    if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&cell.fg)) return cell.fg.indexed.idx;
    return 0x1000000 | (cell.fg.rgb.red << 16) | (cell.fg.rgb.green << 8) | cell.fg.rgb.blue;
}

std::vector<int> pty_session::foregrounds(int r) const {
    std::vector<int> out;
    for (int c = 0; c < cols_; ++c)
        out.push_back(foreground(r, c));
    return out;
}

int pty_session::background(int r, int c) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(vs_, VTermPos{r, c}, &cell);
    if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return -1;
    return VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : 0x1000000;
}

int pty_session::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int pty_session::cursor_col() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

bool becomes_stopped(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (process_state(pid) == 'T') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string write_bytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vexil::testing

// The real vexil binary in a pseudo-terminal, read back through libvterm, for screen tests.
//
//     pty_session s;                                  // build/vexil, 24x80, TERM=xterm
//     ASSERT_TRUE(s.wait_for_text("Vexil 4.06"));     // waits (with a timeout) for the screen
//     s.send("abc");                                  // bytes as the keyboard sends them
//     ASSERT_TRUE(s.wait_for([&] { return s.row(0) == "abc"; }));
//     s.send(keys("Esc 3 ^X^C"));                     // keys in the README's notation
//     EXPECT_EQ(s.wait_exit(), 3);
//
// Every wait polls the terminal's output until its condition holds or the timeout passes;
// nothing sleeps for a fixed time. The terminal types of tests/fixtures/terminals.ti
// ("vexil-ansi", "vexil-noeol", "vexil-nostandout") are compiled once and always reachable.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "scratch_dir.hh"

struct VTerm;
struct VTermScreen;

namespace vexil::testing {

struct pty_options {
    int rows = 24;
    int cols = 80;
    const char* term = "xterm";     // TERM for the editor; nullptr leaves it unset
    std::vector<std::string> args;  // command-line arguments after the program name
    std::vector<std::string> env;   // extra "NAME=value" entries
    std::string cwd;                // working directory; empty keeps the test's
    bool ignore_hangup = false;     // the editor starts with SIGHUP ignored
    std::string program;            // the binary to run; empty runs the build's vexil
    // The editor's locale (LC_ALL) and the terminal's character set with it: "C" is a byte
    // a character; a UTF-8 locale makes the terminal decode UTF-8 as well.
    std::string locale = "C";
    // The editor runs as a job of a shell with job control: in a process group of its own,
    // the terminal's foreground group, below a parent that waits for it (editor_pid tells
    // its process). Otherwise it is the session's leader, as no shell can stop and resume.
    bool job_control = false;
    // Bytes the editor reads on its standard input, a pipe, while the pseudo-terminal stays
    // its controlling terminal; empty leaves the terminal on standard input.
    std::string stdin_text;
    bool stdin_pipe = false;  // standard input is a pipe even when stdin_text is empty
};

// Options that run the editor with args in home, both its home directory (its .vexilrc,
// holding rc, runs at start-up) and its working directory (its files are found by name).
pty_options home_options(scratch_dir& home, const std::string& rc,
                         std::vector<std::string> args = {});

class pty_session {
   public:
    explicit pty_session(const pty_options& opt = {});
    ~pty_session();  // ends the editor if it is still running
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    // Writes bytes to the editor's terminal as typed keys.
    void send(const std::string& bytes);
    // Reads the editor's output until cond() holds; false when timeout_ms passed first.
    bool wait_for(const std::function<bool()>& cond, int timeout_ms = 5000);
    // Waits until text appears anywhere on the screen.
    bool wait_for_text(const std::string& text, int timeout_ms = 5000);
    // Waits until row r reads exactly text (trailing blanks ignored).
    bool wait_for_row(int r, const std::string& text, int timeout_ms = 5000);
    // Changes the terminal's size as a window system does (the editor gets SIGWINCH).
    void resize(int rows, int cols);
    // Closes the terminal's master side, as a hang-up does; the screen stays as it was.
    void hang_up();
    // Waits for the editor to end: its exit status, or -1 on timeout or a signal.
    int wait_exit(int timeout_ms = 5000);

    // ---- the screen as libvterm shows it
    std::string row(int r) const;      // one row (UTF-8 in a UTF-8 locale), trailing blanks removed
    std::string screen() const;        // every row, each followed by '\n'
    bool reverse(int r, int c) const;  // the cell is shown in reverse video
    // The cell's foreground colour: -1 for the terminal's default, else its palette index,
    // or 0x1000000 with a red-green-blue value for a direct colour.
    int foreground(int r, int c) const;
    // The foreground colours of row r from column 0, one per cell, as foreground gives them.
    std::vector<int> foregrounds(int r) const;
    // The cell's background colour: -1 for the terminal's default, else its palette index.
    int background(int r, int c) const;
    int cursor_row() const;
    int cursor_col() const;
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const std::string& output() const { return out_; }  // every byte the editor wrote
    int master_fd() const { return master_; }           // for termios checks
    pid_t pid() const { return pid_; }                  // for signals sent to the editor
    pid_t editor_pid() const { return editor_; }        // the editor itself, also as a job

   private:
    bool pump(int timeout_ms);  // reads what is ready within timeout_ms; false at the end
    pid_t pid_ = -1;
    pid_t editor_ = -1;
    int master_ = -1;
    int rows_, cols_;
    bool utf8_;
    int status_ = -1;
    bool exited_ = false;
    VTerm* vt_ = nullptr;
    VTermScreen* vs_ = nullptr;
    std::string out_;
};

// A test with a fresh scratch directory under /tmp, removed with everything in it afterwards.
class scratch_test : public ::testing::Test {
   protected:
    scratch_dir scratch;
    std::string dir = scratch.dir();
};

// The directory the fixture terminal types are compiled into (compiled on first use).
const std::string& fixture_terminfo();

// ---- the editor's process and terminal
// The state letter of a process in /proc ('T' while stopped, '?' when it cannot be read).
char process_state(pid_t pid);
// Waits (with a timeout) until the process is stopped; false when it did not stop.
bool becomes_stopped(pid_t pid);

// ---- files the tests hand the editor and read back
// Writes bytes to path, replacing it; returns path.
std::string write_bytes(const std::string& path, const std::string& bytes);
// The bytes of path; empty when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace vexil::testing

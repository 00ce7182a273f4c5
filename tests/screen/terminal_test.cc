// The editor in a real pseudo-terminal: start-up and its failures, raw mode and its
// restoration, the mode line in reverse video, messages, key sequences and their timeout,
// terminals lacking abilities, wide lines, horizontal scrolling and a size change.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// The mode line of the current window on buffer "main", filled to the last column.
std::string main_mode_line(bool changed, int cols, const std::string& middle = "") {
    std::string s = changed ? "=*==" : "====";
    s += " Vexil 4.06 " + middle + "() == main ==";
    s.resize(static_cast<size_t>(cols), '=');
    return s;
}

pty_options with(const char* term, std::vector<std::string> env = {}, int rows = 24,
                 int cols = 80) {
    pty_options o;
    o.term = term;
    o.env = std::move(env);
    o.rows = rows;
    o.cols = cols;
    return o;
}

termios modes(const pty_session& s) {
    termios t{};
    tcgetattr(s.master_fd(), &t);
    return t;
}

const std::string exit3 = keys("Esc 3 ^X^C");  // exit with status 3

TEST(Terminal, RunsInRawModeShowsTypingAndRestoresModesOnExit) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80))) << s.screen();
    termios raw = modes(s);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));

    s.send("abc");
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(true, 80))) << s.screen();
    EXPECT_EQ(s.row(0), "abc");
    for (int c : {0, 4, 40, 79})
        EXPECT_TRUE(s.reverse(22, c)) << c;
    EXPECT_FALSE(s.reverse(0, 0));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 0 && s.cursor_col() == 3; }));

    s.send(keys("^S"));  // ^S reaches the editor instead of stopping the output
    EXPECT_TRUE(s.wait_for_row(23, "Search <META>:")) << s.screen();
    s.send(keys("^G"));
    EXPECT_TRUE(s.wait_for_row(23, "[Aborted]")) << s.screen();

    s.send(exit3);
    EXPECT_EQ(s.wait_exit(), 3);
    termios back = modes(s);
    EXPECT_TRUE(back.c_lflag & ICANON);
    EXPECT_TRUE(back.c_lflag & ECHO);
    EXPECT_TRUE(back.c_iflag & IXON);
    EXPECT_TRUE(back.c_iflag & ICRNL);
}

struct failure_case {
    const char* term;
    std::vector<std::string> env;
    const char* message;
};
void PrintTo(const failure_case& c, std::ostream* os) { *os << "TERM " << quoted(c.term); }

class StartupFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(StartupFailure, PrintsItsMessageAndExitsWithOne) {
    pty_session s(with(GetParam().term, GetParam().env));
    EXPECT_EQ(s.wait_exit(), 1);
    EXPECT_NE(s.output().find(GetParam().message), std::string::npos) << s.output();
    EXPECT_TRUE(modes(s).c_lflag & ICANON);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        failure_case{nullptr, {}, "Environment variable TERM not defined!"},
        failure_case{"no-such-terminal", {}, "Unknown terminal type no-such-terminal!"},
        failure_case{"xterm", {"LINES=3", "COLUMNS=80"}, "Screen size 3x80 too small"},
        failure_case{"xterm", {"LINES=9", "COLUMNS=2"}, "Screen size 9x2 too small"}));

TEST(Terminal, SmallestScreenIsAccepted) {
    pty_session s(with("xterm", {"LINES=4", "COLUMNS=3"}, 4, 3));
    // The mode line is wider than the screen: cut, its last column showing '$'.
    ASSERT_TRUE(s.wait_for_row(2, "==$")) << s.screen();
    s.send(exit3);
    EXPECT_EQ(s.wait_exit(), 3);
}

TEST(Terminal, ZeroLinesInTheEnvironmentTakesTheTerminalsCount) {
    pty_session s(with("xterm", {"LINES=0"}));
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80))) << s.screen();
    s.send(exit3);
    EXPECT_EQ(s.wait_exit(), 3);
}

TEST(Terminal, ArrowKeyArrivesAsOneCode) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send(keys("ab Ret cd") + "\x1bOA");  // the up arrow in keypad mode: one key, "previous-line"
    s.send("X");
    ASSERT_TRUE(s.wait_for_row(0, "abX")) << s.screen();
    EXPECT_EQ(s.row(1), "cd");
}

TEST(Terminal, EscapeThenPauseIsTheMetaPrefix) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send(keys("ab Esc"));
    // This test is about a pause after the Escape longer than any wait for a sequence's
    // bytes, so it pauses that long.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    s.send("OA");  // too late to be the arrow: M-O (unbound), then A is typed
    ASSERT_TRUE(s.wait_for_row(0, "abA")) << s.screen();
    s.send(keys("Esc"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    s.send(keys("3 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 3);
}

// Types "the target is here" on the third of three lines, ready for escape_to_match_ms.
void type_search_text(pty_session& s) {
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80))) << s.screen();
    s.send(keys("one Ret two Ret") + "the target is here");
    ASSERT_TRUE(s.wait_for_row(2, "the target is here")) << s.screen();
}

// The milliseconds from the Escape that ends the pattern "target" to the match shown (the
// point after it), the search started from the top; -1 when it is not shown in timeout_ms.
int escape_to_match_ms(pty_session& s, int timeout_ms) {
    s.send(keys("M-< ^S target"));
    if (!s.wait_for([&] { return s.row(23).ends_with("target"); })) return -1;
    auto sent = std::chrono::steady_clock::now();
    s.send(keys("Esc"));
    if (!s.wait_for([&] { return s.cursor_row() == 2 && s.cursor_col() == 10; }, timeout_ms))
        return -1;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - sent)
                                .count());
}

TEST(Terminal, AnEscapeEndingASearchShowsTheMatchAtOnce) {
    pty_session s;
    type_search_text(s);
    // Waiting for a sequence's bytes took half a second at least. A loaded machine may
    // hold up one try, so the best of three counts.
    int best = 1 << 30;
    for (int i = 0; i < 3 && best >= 300; ++i) {
        int ms = escape_to_match_ms(s, 5000);
        ASSERT_GE(ms, 0) << s.screen();
        best = std::min(best, ms);
    }
    EXPECT_LT(best, 300);
}

TEST(Terminal, EscDelayInTheEnvironmentSetsTheWaitAfterAnEscape) {
    pty_session s(with("xterm", {"ESCDELAY=1000"}));
    type_search_text(s);
    int ms = escape_to_match_ms(s, 5000);
    ASSERT_GE(ms, 0) << s.screen();
    EXPECT_GE(ms, 950);
}

struct split_key {
    const char* escdelay;             // "ESCDELAY=..." or "" for the default
    std::vector<std::string> pieces;  // the bytes of one up arrow, written 200 ms apart
};
void PrintTo(const split_key& c, std::ostream* os) {
    *os << (*c.escdelay ? c.escdelay : "default delay") << ",";
    for (const std::string& p : c.pieces)
        *os << " " << quoted(p.c_str());
}

class SplitKey : public ::testing::TestWithParam<split_key> {};

TEST_P(SplitKey, SlowBytesOfASequenceStillMakeOneKey) {
    std::vector<std::string> env;
    if (*GetParam().escdelay) env.push_back(GetParam().escdelay);
    pty_session s(with("xterm", env));
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send(keys("ab Ret cd"));
    ASSERT_TRUE(s.wait_for_row(1, "cd")) << s.screen();
    // The pauses are the input itself: a slow link delivering one key's bytes.
    for (const std::string& piece : GetParam().pieces) {
        if (&piece != &GetParam().pieces.front())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s.send(piece);
    }
    s.send("X");
    ASSERT_TRUE(s.wait_for_row(0, "abX")) << s.screen();
    EXPECT_EQ(s.row(1), "cd");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitKey,
    ::testing::Values(split_key{"ESCDELAY=1000", {"\x1b", "[", "A"}},  // every byte late
                      split_key{"", {"\x1bO", "A"}},                   // after the second
                      split_key{"", {"\x1b[", "1", ";", "1", "A"}}));  // a long one

TEST(Terminal, EscapeThenAKeyTypedByHandIsTheMetaPrefix) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send("ab cd" + keys("^A"));
    ASSERT_TRUE(s.wait_for([&] { return s.row(0) == "ab cd" && s.cursor_col() == 0; }));
    s.send(keys("Esc"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // typed by hand
    s.send("fX");                                                 // M-F, next-word
    ASSERT_TRUE(s.wait_for_row(0, "ab Xcd")) << s.screen();
}

TEST(Terminal, WithoutClearToEndOfLineMessagesAreBlankedWithSpaces) {
    pty_session s(with("vexil-noeol"));
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80))) << s.screen();
    s.send(keys("^S ^G"));
    ASSERT_TRUE(s.wait_for_row(23, "[Aborted]")) << s.screen();
    s.send("xy");
    ASSERT_TRUE(s.wait_for_row(0, "xy")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(23, "")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 0 && s.cursor_col() == 2; }));
    EXPECT_EQ(s.output().find("\x1b[K"), std::string::npos);
}

TEST(Terminal, WithoutStandoutOtherWindowsFillWithDashes) {
    pty_session s(with("vexil-nostandout"));
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80))) << s.screen();
    EXPECT_FALSE(s.reverse(22, 0));
    s.send(keys("^X2"));  // split: the window that is not current fills with '-'
    std::string other = "---- Vexil 4.06 () -- main --";
    other.resize(80, '-');
    EXPECT_TRUE(s.wait_for([&] { return s.screen().find(other) != std::string::npos; }))
        << s.screen();
}

TEST(Terminal, WideLineEndsInDollarAndTheCurrentWindowScrollsSideways) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send(std::string(100, 'x'));
    // The point at column 100 scrolls the window until it is left of the last column.
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(true, 80, "[<22]"))) << s.screen();
    EXPECT_EQ(s.row(0), std::string(78, 'x'));
    EXPECT_EQ(s.cursor_col(), 78);
    s.send(keys("^X2"));           // a second window on the same line
    s.send(std::string(30, 'x'));  // the other window still shows from column 22
    std::string wide = std::string(79, 'x') + "$";
    EXPECT_TRUE(s.wait_for([&] { return s.screen().find(wide) != std::string::npos; }))
        << s.screen();
}

// With smooth scrolling each line move past the bottom of the window scrolls its rows (a
// newline at the bottom of the scrolling region that stands around them) and writes the one
// new row, also when the line that comes to the top row is empty.
TEST(Terminal, SmoothScrollingWritesOnlyTheNewRow) {
    scratch_dir home;
    home.make(".vexilrc", "set $sscroll TRUE\n");
    auto file_line = [](int n) { return n % 3 == 0 ? std::string() : "line " + std::to_string(n); };
    std::string text;
    for (int n = 1; n <= 60; ++n)
        text += file_line(n) + "\n";
    home.make("f", text);
    pty_options o = with("xterm", {"HOME=" + home.dir()});
    o.cwd = home.dir();
    o.args = {"f"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    for (int i = 0; i < 21; ++i)
        s.send(keys("^N"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 21; })) << s.screen();
    for (int step = 1; step <= 6; ++step) {
        size_t before = s.output().size();
        s.send(keys("^N"));
        auto shown = [&] {
            for (int r = 0; r < 22; ++r)
                if (s.row(r) != file_line(step + 1 + r)) return false;
            return s.cursor_row() == 21;
        };
        ASSERT_TRUE(s.wait_for(shown)) << "step " << step << "\n" << s.screen();
        if (step == 1) continue;  // the first scroll also sets the region
        // The newline (CR LF on the line), the row's text and a carriage return to its start.
        EXPECT_LE(s.output().size() - before, file_line(step + 22).size() + 3)
            << "step " << step << " " << quoted(s.output().substr(before).c_str());
    }
}

TEST(Terminal, ResizeRebuildsTheScreenAtTheNewSize) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send(keys("^X2 abc"));
    ASSERT_TRUE(s.wait_for_text("abc"));
    s.resize(30, 100);
    ASSERT_TRUE(s.wait_for_row(28, main_mode_line(true, 100))) << s.screen();
    EXPECT_EQ(s.row(0).substr(0, 3), "abc");
    s.resize(10, 40);
    ASSERT_TRUE(s.wait_for_row(8, main_mode_line(true, 40))) << s.screen();
    s.send("d");
    EXPECT_TRUE(s.wait_for_text("abcd")) << s.screen();
    s.send(exit3);
    EXPECT_EQ(s.wait_exit(), 3);
}

TEST(Terminal, ResizeDuringAPromptKeepsThePromptAndTheAnswer) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send(keys("^X bab"));  // select-buffer, "ab" typed so far
    ASSERT_TRUE(s.wait_for_row(23, "Use buffer[main]: ab")) << s.screen();
    s.resize(30, 100);
    ASSERT_TRUE(s.wait_for_row(28, main_mode_line(false, 100))) << s.screen();
    EXPECT_TRUE(s.wait_for_row(29, "Use buffer[main]: ab")) << s.screen();
    s.send(keys("c Ret"));  // the answer goes on where it was
    EXPECT_TRUE(s.wait_for_text("== abc ==")) << s.screen();
    s.send(exit3);
    EXPECT_EQ(s.wait_exit(), 3);
}

// Killed from outside, the editor still gives the terminal back in the modes it found.
TEST(Terminal, TerminationSignalsRestoreTheModes) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        pty_session s;
        ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80))) << s.screen();
        ASSERT_FALSE(modes(s).c_lflag & ICANON);
        kill(s.pid(), sig);
        EXPECT_EQ(s.wait_exit(), -1) << sig;  // it still dies of the signal
        termios back = modes(s);
        EXPECT_TRUE(back.c_lflag & ICANON) << sig;
        EXPECT_TRUE(back.c_lflag & ECHO) << sig;
        EXPECT_TRUE(back.c_iflag & ICRNL) << sig;
    }
}

// The resident memory of a process in kilobytes, from /proc.
long resident_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Sizes from the environment and from the terminal far beyond any screen are held at a
// sane limit instead of building screen images of gigabytes.
TEST(Terminal, HugeSizesAreHeldAtASaneLimit) {
    pty_session s(with("xterm", {"LINES=9999", "COLUMNS=9999"}));
    ASSERT_TRUE(s.wait_for([&] { return s.output().find("Vexil 4.06") != std::string::npos; }));
    EXPECT_LT(resident_kb(s.pid()), 400 * 1024);
    s.send(exit3);
    EXPECT_EQ(s.wait_exit(), 3);

    pty_session t;
    ASSERT_TRUE(t.wait_for_row(22, main_mode_line(false, 80)));
    winsize huge{};
    huge.ws_row = huge.ws_col = 65535;
    ioctl(t.master_fd(), TIOCSWINSZ, &huge);  // the picture here stays at 24x80
    kill(t.pid(), SIGWINCH);
    t.send("x");
    size_t seen = t.output().size();
    EXPECT_TRUE(t.wait_for([&] { return t.output().size() > seen; }));
    EXPECT_LT(resident_kb(t.pid()), 400 * 1024);
    t.send(exit3);
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 3);
}

// Stopped, the editor gives the terminal back as it found it; continued, it is raw again
// and redraws everything, and the signals that once left the terminal raw do no harm.
TEST(Terminal, StoppedAndContinuedItGivesBackAndRetakesTheTerminal) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send("hello");
    ASSERT_TRUE(s.wait_for_row(0, "hello"));
    kill(s.pid(), SIGTSTP);
    ASSERT_TRUE(becomes_stopped(s.pid()));
    EXPECT_TRUE(modes(s).c_lflag & ICANON);
    EXPECT_TRUE(modes(s).c_lflag & ECHO);
    size_t before = s.output().size();
    kill(s.pid(), SIGCONT);
    EXPECT_TRUE(s.wait_for([&] {
        std::string after = s.output().substr(before);
        return after.find("hello") != std::string::npos &&
               after.find("Vexil 4.06") != std::string::npos;
    })) << s.output().substr(before);
    EXPECT_FALSE(modes(s).c_lflag & ICANON);
    for (int sig : {SIGUSR1, SIGUSR2})
        kill(s.pid(), sig);
    s.send(" world");
    EXPECT_TRUE(s.wait_for_row(0, "hello world")) << s.screen();
    s.send(keys("Esc 0 ^X^C y"));
    s.wait_exit();
}

// The editor runs after a shell wrote 30 lines, with a start-up file and a file to read.
// Where the terminal has an alternate screen, the shell's screen comes back after the exit
// exactly as it was, cursor and all: nothing of the start-up messages or cursor moves lands
// on it. A terminal without one keeps the editor's screen, the cursor at the start of the
// cleared last row.
TEST(Terminal, TheShellsScreenComesBackWholeAfterExit) {
    for (const char* term : {"xterm", "vexil-ansi"}) {
        scratch_dir home;
        home.make(".vexilrc", "set %started 1\n");
        home.make("f", "text\n");
        pty_options o = with(term, {"HOME=" + home.dir()});
        o.cwd = home.dir();
        o.program = "/bin/sh";
        o.args = {"-c", std::string("seq 1 30; exec '") + VEXIL_BINARY + "' f"};
        pty_session s(o);
        ASSERT_TRUE(s.wait_for_row(0, "text")) << term << "\n" << s.screen();
        s.send(keys("^X^C"));
        ASSERT_EQ(s.wait_exit(), 0) << term;
        if (std::string(term) == "xterm") {
            for (int r = 0; r < 23; ++r)
                EXPECT_EQ(s.row(r), std::to_string(r + 8)) << s.screen();
        } else {
            EXPECT_EQ(s.row(0), "text") << s.screen();
        }
        EXPECT_EQ(s.row(23), "") << term << "\n" << s.screen();
        EXPECT_EQ(s.cursor_row(), 23) << term;
        EXPECT_EQ(s.cursor_col(), 0) << term;
    }
}

// At the end of input the changed text is rescued into the home directory (the buffer has
// no file name) and the editor ends instead of spinning on reads that return nothing.
TEST(Terminal, HangUpEndsTheEditorInsteadOfSpinning) {
    scratch_dir scratch;
    const std::string& home = scratch.dir();
    pty_options o;
    o.ignore_hangup = true;  // so that the reads themselves meet the end of input
    o.env = {"HOME=" + home};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(22, main_mode_line(false, 80)));
    s.send("abc");
    ASSERT_TRUE(s.wait_for_row(0, "abc"));
    s.hang_up();  // reads now see the end of input
    EXPECT_EQ(s.wait_exit(), 1);
    std::ifstream in(home + "/main.vexil-save");
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text, "abc\n");
}

}  // namespace
}  // namespace vexil::testing

// Smooth scrolling on terminals with a scrolling region, with line insertion and deletion,
// and with neither: the rows stay right through many scrolls, pages, splits, messages, a
// shell command and a resize, the terminal gets its whole screen back whenever the editor lets it
// go, and a window in colours scrolls in its colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// Line n (from 1) of the test file of 100 lines, every third one empty.
std::string file_line(int n) {
    return n > 100 || n % 3 == 0 ? std::string() : "line " + std::to_string(n);
}

std::string test_file() {
    std::string text;
    for (int n = 1; n <= 100; ++n)
        text += file_line(n) + "\n";
    return text;
}

// Rows first..last show the file from line top on.
bool shows(const pty_session& s, int first, int last, int top) {
    for (int r = first; r <= last; ++r)
        if (s.row(r) != file_line(top + r - first)) return false;
    return true;
}

bool mode_line(const pty_session& s, int r) { return s.row(r).find(" Vexil 4.06 ") == 4; }

// Rows first..last read the numbers from..., as a program's lines of output scrolling the
// whole screen leave them.
bool counts(const pty_session& s, int first, int last, int from) {
    for (int r = first; r <= last; ++r)
        if (s.row(r) != std::to_string(from + r - first)) return false;
    return true;
}

// The editor on the test file with $sscroll TRUE on terminal type, run by a shell that runs
// the command after once it has ended.
pty_options scrolling_editor(scratch_dir& home, const char* type, const std::string& after) {
    pty_options o = home_options(home, "set $sscroll TRUE\n");
    home.make("f", test_file());
    o.term = type;
    o.program = "/bin/sh";
    o.args = {"-c", std::string("'") + VEXIL_BINARY + "' f; " + after};
    return o;
}

class SmoothScroll : public ::testing::TestWithParam<const char*> {};

TEST_P(SmoothScroll, RowsStayRightThroughScrollsSplitsMessagesAShellAResizeAndTheExit) {
    scratch_dir home;
    // The shell clears what an earlier command left on its screen before its lines.
    pty_session s(scrolling_editor(home, GetParam(), "printf '\\033[H\\033[J'; seq 1 40"));
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    auto one = [&](int top) { return shows(s, 0, 21, top) && mode_line(s, 22); };
    auto at = [&](int row) { return s.cursor_row() == row; };

    s.send(std::string(21, keys("^N")[0]));  // to the last row, nothing scrolls yet
    ASSERT_TRUE(s.wait_for([&] { return one(1) && at(21); })) << s.screen();
    for (int top = 2; top <= 5; ++top) {  // one line past the bottom at a time
        s.send(keys("^N"));
        ASSERT_TRUE(s.wait_for([&] { return one(top) && at(21); })) << top << "\n" << s.screen();
    }
    s.send(std::string(10, keys("^N")[0]));  // ten at once: drawn as one scroll or several
    ASSERT_TRUE(s.wait_for([&] { return one(15) && at(21); })) << s.screen();
    s.send(keys("^V"));  // a page: the point goes to the top row
    ASSERT_TRUE(s.wait_for([&] { return one(35) && at(0); })) << s.screen();
    for (int top = 34; top >= 32; --top) {  // one line past the top at a time
        s.send(keys("^P"));
        ASSERT_TRUE(s.wait_for([&] { return one(top) && at(0); })) << top << "\n" << s.screen();
    }
    s.send(std::string(8, keys("^P")[0]));
    ASSERT_TRUE(s.wait_for([&] { return one(24) && at(0); })) << s.screen();
    s.send(keys("M-V"));
    ASSERT_TRUE(s.wait_for([&] { return one(4) && at(0); })) << s.screen();

    // Split, the upper window scrolled past its bottom, then the lower one past its top.
    auto two = [&](int upper, int lower) {
        return shows(s, 0, 9, upper) && mode_line(s, 10) && shows(s, 11, 21, lower) &&
               mode_line(s, 22);
    };
    s.send(keys("^X2") + std::string(9, keys("^N")[0]));
    ASSERT_TRUE(s.wait_for([&] { return two(4, 4) && at(9); })) << s.screen();
    s.send(keys("^N"));
    ASSERT_TRUE(s.wait_for([&] { return two(5, 4) && at(9); })) << s.screen();
    s.send(std::string(5, keys("^N")[0]));
    ASSERT_TRUE(s.wait_for([&] { return two(10, 4) && at(9); })) << s.screen();
    s.send(keys("^XO ^P"));
    ASSERT_TRUE(s.wait_for([&] { return two(10, 3) && at(11); })) << s.screen();
    s.send(keys("^P ^P"));
    ASSERT_TRUE(s.wait_for([&] { return two(10, 1) && at(11); })) << s.screen();

    // A message, then a scroll that erases it.
    s.send(keys("^G"));
    ASSERT_TRUE(s.wait_for_row(23, "[Aborted]")) << s.screen();
    EXPECT_TRUE(two(10, 1)) << s.screen();
    s.send(std::string(11, keys("^N")[0]));
    ASSERT_TRUE(s.wait_for([&] { return two(10, 2) && at(21) && s.row(23).empty(); }))
        << s.screen();

    // A shell command's lines scroll the whole screen; a key brings the windows back.
    s.send(keys("^X!") + "seq 1 30" + keys("Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[End]")) << s.screen();
    EXPECT_TRUE(counts(s, 0, 22, 8)) << s.screen();
    s.send(keys("Space"));
    ASSERT_TRUE(s.wait_for([&] { return two(10, 2) && at(21); })) << s.screen();

    // A new size: the current window alone over the new rows, scrolling as before.
    s.resize(30, 100);
    ASSERT_TRUE(s.wait_for([&] { return shows(s, 0, 27, 1) && mode_line(s, 28); })) << s.screen();
    s.send(std::string(22, keys("^N")[0]));  // from line 12 to line 34
    ASSERT_TRUE(s.wait_for([&] { return shows(s, 0, 27, 7) && at(27); })) << s.screen();

    // After the exit the shell's lines scroll the whole screen too.
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(counts(s, 0, 28, 12)) << s.screen();
    EXPECT_EQ(s.row(29), "") << s.screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, SmoothScroll,
                         ::testing::Values("xterm",         // region, counted scrolls, lines
                                           "vt100",         // region only
                                           "vexil-region",  // region; the margin wraps at once
                                           "vexil-lines",   // line insertion and deletion only
                                           "vexil-ansi"));  // neither: rows written again

// On a terminal with colour strings a window in colours still scrolls, and the row it
// uncovers comes in the window's background even when other colours were in effect (those
// of the message line here): an empty line arriving needs nothing written.
TEST(SmoothScrollInColour, TheUncoveredRowTakesTheWindowsBackground) {
    scratch_dir home;
    pty_options o = home_options(home, "set $sscroll TRUE\nadd-mode blue\n", {"f"});
    home.make("f", test_file());
    o.term = "vexil-colour";
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    s.send(std::string(22, keys("^N")[0]));
    ASSERT_TRUE(s.wait_for([&] { return shows(s, 0, 21, 2) && s.cursor_row() == 21; }))
        << s.screen();
    s.send(keys("^G"));
    ASSERT_TRUE(s.wait_for_row(23, "[Aborted]")) << s.screen();
    size_t before = s.output().size();
    s.send(keys("^N"));  // line 24, empty, comes to the last row
    ASSERT_TRUE(s.wait_for([&] { return shows(s, 0, 21, 3) && s.row(23).empty(); })) << s.screen();
    for (int c = 0; c < 80; ++c)
        ASSERT_EQ(s.background(21, c), 4) << "column " << c;
    EXPECT_EQ(s.background(20, 0), 4);
    // The message's erasing and the scroll, not the window's rows written again.
    EXPECT_LT(s.output().size() - before, 60u) << quoted(s.output().substr(before).c_str());
}

// Lines written to the terminal by a program beside the editor: the numbers 1 to n.
void print_lines(const pty_session& s, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += std::to_string(i) + "\n";
    int fd = open(ptsname(s.master_fd()), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

struct letting_go {
    const char* how;
    const char* term;
    int sig;  // sent to the editor; 0: the keys "^X^Q" (suspend-vexil)
};
void PrintTo(const letting_go& c, std::ostream* os) { *os << c.how << " on " << c.term; }

class SmoothScrollLettingGo : public ::testing::TestWithParam<letting_go> {};

// Stopped or ended while its scrolling region stands, the editor leaves the terminal
// scrolling whole: the lines of what runs next scroll every row.
TEST_P(SmoothScrollLettingGo, LeavesTheWholeScreenScrolling) {
    const letting_go& c = GetParam();
    scratch_dir home;
    pty_options o = home_options(home, "set $sscroll TRUE\n", {"f"});
    home.make("f", test_file());
    o.term = c.term;
    o.job_control = c.sig != SIGTERM;
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    s.send(std::string(25, keys("^N")[0]));
    ASSERT_TRUE(s.wait_for([&] { return shows(s, 0, 21, 5) && s.cursor_row() == 21; }))
        << s.screen();
    if (c.sig == 0)
        s.send(keys("^X^Q"));
    else
        kill(s.editor_pid(), c.sig);
    if (c.sig == SIGTERM)
        EXPECT_EQ(s.wait_exit(), -1);
    else
        ASSERT_TRUE(becomes_stopped(s.editor_pid()));
    print_lines(s, 30);
    EXPECT_TRUE(s.wait_for([&] { return counts(s, 0, 22, 8) && s.row(23).empty(); })) << s.screen();
    if (c.sig == SIGTERM) return;
    kill(s.editor_pid(), SIGCONT);  // back, it draws every row again and scrolls on
    s.send(keys("^N"));
    EXPECT_TRUE(s.wait_for([&] { return shows(s, 0, 21, 6) && s.cursor_row() == 21; }))
        << s.screen();
}

INSTANTIATE_TEST_SUITE_P(Cases, SmoothScrollLettingGo,
                         ::testing::Values(letting_go{"suspend-vexil", "xterm", 0},
                                           letting_go{"SIGTSTP", "vt100", SIGTSTP},
                                           letting_go{"SIGTERM", "xterm", SIGTERM}));

}  // namespace
}  // namespace vexil::testing

// The terminal driver's scrolling of a window's rows: the bytes one scroll sends on a
// terminal with a scrolling region, on one with line deletion and insertion only, and on
// one with neither, and the whole screen given back before the cursor leaves the region.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "editor.hh"
#include "host/unix.hh"

namespace vexil::testing {
namespace {

// What the driver writes while send runs, caught on a pipe put in place of standard output.
std::string sent_by(const std::function<void()>& send) {
    std::fflush(stdout);
    int p[2];
    if (pipe(p) != 0) return "(no pipe)";
    int saved = dup(1);
    dup2(p[1], 1);
    close(p[1]);
    send();
    ttflush();
    dup2(saved, 1);
    close(saved);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(p[0]);
    return out;
}

struct scroll_case {
    const char* term;
    int n;              // rows 0..21 move up by n, down for n negative
    const char* first;  // the first scroll, from an unknown cursor
    const char* again;  // the same scroll once more, the cursor where the first left it
    const char* leave;  // then a character written at the start of the message row
};
void PrintTo(const scroll_case& c, std::ostream* os) { *os << c.term << " by " << c.n; }

class TerminalScroll : public ::testing::TestWithParam<scroll_case> {};

TEST_P(TerminalScroll, SendsTheScrollAloneOnceTheRegionStands) {
    const scroll_case& c = GetParam();
    terminal saved = term;
    term.col_org = 0;
    term.ncols = 80;
    ASSERT_TRUE(motion_setup(c.term, 24, 80, TRUE));
    int done = -1;
    EXPECT_EQ(sent_by([&] { done = scscroll(0, 21, c.n); }), c.first);
    EXPECT_EQ(done, *c.first ? TRUE : FALSE);
    EXPECT_EQ(sent_by([&] { scscroll(0, 21, c.n); }), c.again);
    EXPECT_EQ(sent_by([] {
                  scmove(23, 0);
                  ttputc('x');
              }),
              c.leave);
    term = saved;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalScroll,
    ::testing::Values(
        // The region is set once; a newline at its bottom or a reverse index at its top
        // then scrolls it, and it gives the whole screen back before the message row.
        scroll_case{"xterm", 1, "\x1b[1;22r\x1b[22;1H\n", "\n", "\x1b[1;24r\x1b[24;1Hx"},
        scroll_case{"xterm", -1, "\x1b[1;22r\x1b[H\x1bM", "\x1bM", "\x1b[1;24r\x1b[24;1Hx"},
        // Several rows: the counted scroll where it is cheaper than newlines.
        scroll_case{"xterm", 3, "\x1b[1;22r\x1b[22;1H\x1b[3S", "\x1b[22;1H\x1b[3S",
                    "\x1b[1;24r\x1b[24;1Hx"},
        scroll_case{"vt100", 1, "\x1b[1;22r\x1b[22;1H\n", "\n", "\x1b[1;24r\x1b[24;1Hx"},
        // No region: a line deleted at the top and one inserted below the rows.
        scroll_case{"ansi", 1, "\x1b[H\x1b[M\x1b[22;1H\x1b[L", "\x1b[H\x1b[M\x1b[22;1H\x1b[L",
                    "\x1b[24;1Hx"},
        // Neither: nothing is sent, and the rows are written again.
        scroll_case{"dumb", 1, "", "", "x"}));

}  // namespace
}  // namespace vexil::testing

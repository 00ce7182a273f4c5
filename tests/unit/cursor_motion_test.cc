// The terminal driver's choice of cursor motion: from a known place the cheapest of
// absolute addressing and relative steps, from an unknown one an address or home.
#include <gtest/gtest.h>

#include <string>

#include "host/unix.hh"
#include "keys.hh"

namespace vexil::testing {
namespace {

struct motion_case {
    const char* term;
    bool crlf;  // the line discipline sends "\n" as CR LF
    int frow, fcol, row, col;
    const char* sent;
};
void PrintTo(const motion_case& c, std::ostream* os) {
    *os << c.term << (c.crlf ? " (CR LF)" : "") << " from " << c.frow << "," << c.fcol << " to "
        << c.row << "," << c.col;
}

class CursorMotion : public ::testing::TestWithParam<motion_case> {};

TEST_P(CursorMotion, TakesTheCheapestCorrectWay) {
    const motion_case& m = GetParam();
    ASSERT_TRUE(motion_setup(m.term, 24, 80, m.crlf)) << m.term;
    EXPECT_EQ(std::string(motion_plan(m.frow, m.fcol, m.row, m.col)), m.sent)
        << m.term << " (" << m.frow << "," << m.fcol << ") to (" << m.row << "," << m.col << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorMotion,
    ::testing::Values(
        // An unknown place: the full address, or home for the first cell.
        motion_case{"xterm", true, -1, -1, 5, 10, "\x1b[6;11H"},
        motion_case{"xterm", true, -1, -1, 0, 0, "\x1b[H"},
        // The next row's start: a translated newline alone returns to column 0 too.
        motion_case{"xterm", true, 5, 10, 6, 0, "\n"},
        motion_case{"xterm", false, 5, 10, 6, 0, "\r\n"},
        motion_case{"xterm", false, 5, 10, 6, 10, "\n"},
        // Along the row: counted steps, single steps, carriage return.
        motion_case{"xterm", true, 5, 10, 5, 12, "\x1b[2C"},
        motion_case{"xterm", true, 5, 10, 5, 9, "\b"},
        motion_case{"xterm", true, 5, 10, 5, 0, "\r"},
        motion_case{"xterm", true, 5, 10, 5, 7, "\b\b\b"},
        motion_case{"xterm", true, 5, 10, 4, 10, "\x1b[A"},
        // Far away the address is cheaper than steps.
        motion_case{"xterm", true, 20, 70, 2, 5, "\x1b[3;6H"},
        motion_case{"xterm", true, 5, 10, 0, 0, "\x1b[H"},
        // A terminal without counted steps or column addressing repeats single steps.
        motion_case{"vt52", false, 5, 10, 6, 0,
                    "\r\x1b"
                    "B"},
        motion_case{"vt52", false, 5, 10, 5, 11,
                    "\x1b"
                    "C"},
        motion_case{"vt52", false, -1, -1, 3, 4, "\x1bY#$"}));

}  // namespace
}  // namespace vexil::testing

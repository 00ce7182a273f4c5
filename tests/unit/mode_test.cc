// Modes and colours, the position report, line numbers and the message-line commands.
#include "edit/mode.hh"

#include <gtest/gtest.h>

#include "display/display.hh"
#include "edit/random.hh"
#include "editor_fixture.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

using Mode = EditorTest;

// The lookup matches whole names in upper case: the prefix "RE" and the lower-case "red" both give
// -1. The number returned is the colour itself, so GREY and GRAY are two different colours, 7 and
// 8.
TEST_F(Mode, ColourNamesAreExactAndGreyIsNotGray) {
    EXPECT_EQ(lookup_color("BLACK"), 0);
    EXPECT_EQ(lookup_color("GREY"), 7);
    EXPECT_EQ(lookup_color("GRAY"), 8);
    EXPECT_EQ(lookup_color("WHITE"), 15);
    EXPECT_EQ(lookup_color("red"), -1);  // callers pass upper case
    EXPECT_EQ(lookup_color("RE"), -1);
}

TEST_F(Mode, LineNumbersCountFromOneAndTheEndIsOnePastTheLast) {
    set_buffer_text("a\nb\nc");
    EXPECT_EQ(getlinenum(curbp, lforw(curbp->header)), 1);
    EXPECT_EQ(getlinenum(curbp, lback(curbp->header)), 3);
    EXPECT_EQ(getlinenum(curbp, curbp->header), 4);
    EXPECT_EQ(getlinenum(blistp, lforw(curbp->header)), 1);  // a stranger line: count + 1
}

struct position_case {
    const char* text;
    int row;  // -1: the end of the buffer
    int offset;
    const char* report;
};
void PrintTo(const position_case& c, std::ostream* os) {
    *os << quoted(c.text) << " at " << c.row << ":" << c.offset;
}

class Position : public EditorTest, public ::testing::WithParamInterface<position_case> {};

TEST_P(Position, ReportsLineColumnCharacterAndPercentage) {
    const position_case& c = GetParam();
    set_buffer_text(c.text);
    if (!*c.text) lfree(lforw(curbp->header));  // no line at all
    if (c.row < 0) {
        curwp->dot_line = curbp->header;
    } else {
        for (int r = 0; r < c.row; ++r)
            curwp->dot_line = lforw(curwp->dot_line);
    }
    curwp->dot_offset = c.offset;
    EXPECT_EQ(run_keys(keys("^X=")), TRUE);
    EXPECT_EQ(last_message(), c.report);
}

// Each line counts one character more for its end, so "abc\ndef" has 4 + 4 = 8. Row 1, offset 1
// has 4 + 1 = 5 before it, and 5 * 100 / 8 is cut to 62. The line total includes the end of the
// buffer, hence 2/3. In "a\tb" the tab fills up to column 8, so 'b' is at column 8 of 9. A line
// end shows as 0xD.
INSTANTIATE_TEST_SUITE_P(
    Cases, Position,
    ::testing::Values(
        position_case{"", -1, 0, "Line 1/1 Col 0/0 Char 0/0 (0%) char = 0xD"},
        position_case{"abc\ndef", 1, 1, "Line 2/3 Col 1/3 Char 5/8 (62%) char = 0x65"},
        position_case{"abc\ndef", 0, 3, "Line 1/3 Col 3/3 Char 3/8 (37%) char = 0xD"},
        position_case{"a\tb\nx", -1, 0, "Line 3/3 Col 0/0 Char 6/6 (100%) char = 0xD"},
        position_case{"a\tb", 0, 2, "Line 1/2 Col 8/9 Char 2/4 (50%) char = 0x62"}));

TEST_F(Mode, ClearMessageLineWorksWithMessagesOff) {
    mlwrite("something");
    ASSERT_EQ(message_line(), "something");
    discmd = FALSE;
    EXPECT_EQ(clrmes(FALSE, 1), TRUE);
    EXPECT_EQ(message_line(), "");
}

}  // namespace
}  // namespace vexil::testing

namespace vexil::testing {
namespace {

struct mode_case {
    const char* keys;
    int modes;           // buffer modes after
    int gmodes;          // global modes after
    int fcolor, bcolor;  // the window's colours after (-1: unchanged)
    int status;
};
void PrintTo(const mode_case& c, std::ostream* os) { *os << "keys " << quoted(c.keys); }

class AdjustMode : public EditorTest, public ::testing::WithParamInterface<mode_case> {};

TEST_P(AdjustMode, SetsModesOrColours) {
    const mode_case& c = GetParam();
    curbp->modes = MDREPL;
    int fg = curwp->fcolor, bg = curwp->bcolor;
    EXPECT_EQ(run_keys(keys(c.keys)), c.status);
    EXPECT_EQ(curbp->modes, c.modes);
    EXPECT_EQ(gmode, c.gmodes);
    EXPECT_EQ(curwp->fcolor, c.fcolor < 0 ? fg : c.fcolor);
    EXPECT_EQ(curwp->bcolor, c.bcolor < 0 ? bg : c.bcolor);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdjustMode,
                         ::testing::Values(mode_case{"^X mwrap Ret", MDREPL | MDWRAP, 0, -1, -1,
                                                     TRUE},
                                           mode_case{"Esc mwrap Ret", MDREPL, MDWRAP, -1, -1, TRUE},
                                           mode_case{"^X mover Ret", MDOVER, 0, -1, -1, TRUE},
                                           mode_case{"^X^M rep Ret", 0, 0, -1, -1, TRUE},
                                           mode_case{"^X^M cyan Ret", MDREPL, 0, -1, 6, TRUE},
                                           mode_case{"^X mCyan Ret", MDREPL, 0, 6, -1, TRUE},
                                           mode_case{"^X mSPEL Ret", MDREPL, 0, -1, -1, FALSE},
                                           mode_case{"^X m Ret", MDREPL, 0, -1, -1, FALSE},
                                           mode_case{"^X m ^G", MDREPL, 0, -1, -1, ABORT}));

TEST_F(Mode, PromptsAndUnknownNames) {
    type(keys("^X m"));
    run_keys(keys("x Ret"));
    EXPECT_EQ(last_message(), "No such mode!");
    bool asked = false;
    for (const std::string& m : script.messages)
        if (m.rfind("Mode to add: ", 0) == 0) asked = true;
    EXPECT_TRUE(asked);
}

TEST_F(Mode, GlobalColourAndWriteMessage) {
    run_keys(keys("Esc m Red Ret"));
    EXPECT_EQ(gfcolor, 1);
    type("hello there" + keys("Ret"));
    EXPECT_EQ(writemsg(FALSE, 1), TRUE);
    EXPECT_EQ(message_line(), "hello there");
}

}  // namespace
}  // namespace vexil::testing

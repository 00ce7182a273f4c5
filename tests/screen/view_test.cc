// How a window shows its text beyond the plain rows: the line-number gutter, read back
// through the terminal emulator.
#include <gtest/gtest.h>

#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

class ScreenView : public scratch_test {
   protected:
    // Options that open a file of text in dir, with a start-up file of startup.
    pty_options open(const std::string& text, const std::string& startup = "") {
        pty_options o;
        o.args = {write_bytes(dir + "/text.txt", text)};
        o.env = {"HOME=" + dir};
        write_bytes(dir + "/.vexilrc", startup);
        return o;
    }
};

// Lines "line 1" .. "line n".
std::string numbered_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(ScreenView, TheGutterNumbersLinesRightAlignedInTheWidthOfTheLast) {
    pty_session s(open(numbered_lines(1000), "set $linenums TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(0, "   1 line 1")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(21, "  22 line 22")) << s.screen();
    EXPECT_EQ(s.row(9), "  10 line 10");
    EXPECT_EQ(s.cursor_col(), 5);
    EXPECT_NE(s.foreground(0, 3), s.foreground(0, 5));  // the numbers are in a colour
    // At the end the last line is numbered; the line after it is the empty end.
    s.send(keys("Esc >"));
    ASSERT_TRUE(s.wait_for_row(10, "1000 line 1000")) << s.screen();
    EXPECT_EQ(s.row(0), " 990 line 990");
    EXPECT_EQ(s.row(11), "");
    EXPECT_EQ(s.cursor_col(), 5);
    // Turned off, the window is as it was without the gutter.
    s.send(keys("Esc <") + keys("M-X") + "line-numbers\r");
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    EXPECT_EQ(s.cursor_col(), 0);
    s.send(keys("^X^C"));
}

TEST_F(ScreenView, TheGutterWidensWhenTheLastLineGainsADigitAndLongLinesKeepTheirMark) {
    pty_session s(open(numbered_lines(98) + std::string(100, 'x') + "\n"));
    ASSERT_TRUE(s.wait_for_row(0, "line 1"));
    s.send(keys("M-X") + "line-numbers\r");
    ASSERT_TRUE(s.wait_for_row(0, " 1 line 1")) << s.screen();
    auto shows = [&](const std::string& text) {
        return s.wait_for([&] { return s.screen().find(text) != std::string::npos; });
    };
    s.send(keys("Esc > ^P"));
    ASSERT_TRUE(shows("\n99 " + std::string(76, 'x') + "$\n")) << s.screen();
    s.send(keys("^E"));  // the whole window scrolls sideways; the gutter stays
    ASSERT_TRUE(shows("\n98\n99 " + std::string(75, 'x') + "\n")) << s.screen();
    EXPECT_EQ(s.cursor_col(), 78);
    s.send(keys("^A Ret"));  // the hundredth line
    ASSERT_TRUE(shows("\n 98 line 98\n 99\n100 " + std::string(75, 'x') + "$\n")) << s.screen();
    EXPECT_EQ(s.cursor_col(), 4);
    s.send(keys("Esc ~ ^X^C"));
}

}  // namespace
}  // namespace vexil::testing

// Searching through the real binary: incremental search as it is typed (its prompt and
// echo, the cursor on each match, ^G back to the start), and -s at start-up.
#include <gtest/gtest.h>

#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// Gives each test a scratch file of forty numbered lines, with one odd line far enough down to be
// off the first screen. The expected cursor positions in the tests follow from that text.
class ScreenSearch : public scratch_test {
   protected:
    pty_options with_file(std::vector<std::string> args) {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "line " + std::to_string(i) + (i == 30 ? " needle here" : "") + "\n";
        args.push_back(write_bytes(dir + "/text.txt", text));
        pty_options o;
        o.args = args;
        return o;
    }
    static bool at(const pty_session& s, int row, int col) {
        return s.cursor_row() == row && s.cursor_col() == col;
    }
};

TEST_F(ScreenSearch, IncrementalSearchFollowsTheTypingAndAbortGoesBack) {
    pty_session s(with_file({}));
    ASSERT_TRUE(s.wait_for_row(0, "line 0")) << s.screen();
    s.send(keys("^X s"));
    ASSERT_TRUE(s.wait_for_row(23, "ISearch: <META>:")) << s.screen();
    s.send("1");
    EXPECT_TRUE(s.wait_for([&] { return at(s, 1, 6); })) << s.screen();
    EXPECT_TRUE(s.wait_for_row(23, "ISearch: <META>: 1"));
    s.send("5");
    EXPECT_TRUE(s.wait_for([&] { return at(s, 15, 7); })) << s.screen();
    s.send(keys("^G"));
    EXPECT_TRUE(s.wait_for_row(23, "[search failed]")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return at(s, 0, 0); })) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenSearch, SearchOptionStartsAtTheFirstMatch) {
    pty_session s(with_file({"-sneedle"}));
    ASSERT_TRUE(s.wait_for_text("line 30 needle here")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] {
        return s.row(s.cursor_row()) == "line 30 needle here" && s.cursor_col() == 14;
    })) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenSearch, SearchAndGotoTogetherAreRefused) {
    pty_session s(with_file({"-sneedle", "+3"}));
    EXPECT_TRUE(s.wait_for_row(23, "[Can not search and goto at the same time!]")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace vexil::testing

// The mouse through the real binary: xterm's SGR reports move the point, drag out a region,
// turn the wheel and move a border; the reports are asked for only while $msflag is set and
// are switched off when the terminal is handed back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// The report a terminal sends for button code b at screen column col and row (from 0); a
// release ends in 'm'.
std::string report(int b, int col, int row, bool release = false) {
    return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col + 1) + ";" +
           std::to_string(row + 1) + (release ? "m" : "M");
}
std::string press(int col, int row) { return report(0, col, row); }
std::string drag(int col, int row) { return report(32, col, row); }
std::string release(int col, int row) { return report(0, col, row, true); }
std::string wheel_up(int col, int row) { return report(64, col, row); }
std::string wheel_down(int col, int row) { return report(65, col, row); }

const std::string mouse_on = "\x1b[?1002h\x1b[?1006h", mouse_off = "\x1b[?1006l\x1b[?1002l";

class Mouse : public scratch_test {
   protected:
    // The editor on a file of the lines given, ready for keys.
    pty_options on(const std::string& text) {
        pty_options o;
        o.args = {write_bytes(dir + "/f.txt", text)};
        return o;
    }
    static bool at(const pty_session& s, int row, int col) {
        return s.cursor_row() == row && s.cursor_col() == col;
    }
};

std::string numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

TEST_F(Mouse, AClickMovesThePointAndADragMakesTheRegionThatKillRegionTakes) {
    pty_session s(on("alpha beta\nsecond line\nthird\n"));
    ASSERT_TRUE(s.wait_for_text("Vexil 4.06")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return s.output().find(mouse_on) != std::string::npos; }));
    s.send(press(6, 1) + release(6, 1));
    ASSERT_TRUE(s.wait_for([&] { return at(s, 1, 6); })) << s.cursor_row() << s.cursor_col();
    s.send("X");
    ASSERT_TRUE(s.wait_for_row(1, "secondX line")) << s.screen();
    // Past a line's end the point goes to the end; below the text, to the buffer's end.
    s.send(press(40, 2) + release(40, 2));
    ASSERT_TRUE(s.wait_for([&] { return at(s, 2, 5); }));
    s.send(press(10, 12) + release(10, 12));
    ASSERT_TRUE(s.wait_for([&] { return at(s, 3, 0); }));

    s.send(press(0, 0) + drag(3, 0) + drag(6, 0) + release(6, 0));
    ASSERT_TRUE(s.wait_for([&] { return at(s, 0, 6); }));
    s.send(keys("^W"));
    ASSERT_TRUE(s.wait_for_row(0, "beta")) << s.screen();
    s.send(keys("^E ^Y"));
    ASSERT_TRUE(s.wait_for_row(0, "betaalpha")) << s.screen();
    // A mouse event nothing is bound to (the middle button) does nothing and says nothing.
    s.send(report(1, 0, 1) + report(1, 0, 1, true));
    s.send(keys("^X^C y"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_NE(s.output().rfind(mouse_off), std::string::npos);
    EXPECT_GT(s.output().rfind(mouse_off), s.output().rfind(mouse_on));
    EXPECT_EQ(s.output().find("[Key not bound]"), std::string::npos);
}

// A terminal that knows only the older report form (GNU screen, say) is understood too: ESC
// [ M and the button, column and row as bytes with 32 added; a release names no button.
TEST_F(Mouse, TheOlderReportFormMovesThePointToo) {
    pty_session s(on("alpha beta\nsecond line\n"));
    ASSERT_TRUE(s.wait_for_row(1, "second line")) << s.screen();
    auto old_form = [](int b, int col, int row) {
        return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(33 + col) +
               static_cast<char>(33 + row);
    };
    s.send(old_form(0, 3, 1) + old_form(32, 8, 1) + old_form(3, 8, 1));
    ASSERT_TRUE(s.wait_for([&] { return at(s, 1, 8); })) << s.cursor_row() << s.cursor_col();
    s.send(keys("^W"));
    ASSERT_TRUE(s.wait_for_row(1, "secine")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

// Held Control, Shift and Alt come with the event and name keys of their own: ^X? tells.
TEST_F(Mouse, ModifiersMakeMouseKeysOfTheirOwn) {
    pty_session s(on("text\n"));
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    for (auto [b, name] : {std::pair{16, "MS^a Not Bound"}, std::pair{4 + 65, "S-MSv Not Bound"},
                           std::pair{8 + 2, "A-MSe Not Bound"}, std::pair{0, "MSa mouse-press"}}) {
        s.send(keys("^X?") + report(b, 2, 0));
        ASSERT_TRUE(s.wait_for_row(23, std::string(": describe-key ") + name)) << b << "\n"
                                                                               << s.screen();
    }
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

TEST_F(Mouse, TheWheelScrollsTheWindowUnderThePointerAndKeepsThePointOnTheScreen) {
    pty_session s(on(numbered(100)));
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    s.send(wheel_down(5, 5));
    ASSERT_TRUE(s.wait_for_row(0, "line 4")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return at(s, 0, 0); }));  // the point came along
    s.send(wheel_down(5, 5) + wheel_down(5, 5) + wheel_up(5, 5));
    ASSERT_TRUE(s.wait_for_row(0, "line 7")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return at(s, 3, 0); }));  // taken to line 10, then left there
    s.send("X");
    ASSERT_TRUE(s.wait_for_row(3, "Xline 10")) << s.screen();
    // Scrolled back far enough, the point leaves by the bottom row and stays there.
    std::string ten_down, eight_up;
    for (int i = 0; i < 10; ++i)
        ten_down += wheel_down(5, 5);
    for (int i = 0; i < 8; ++i)
        eight_up += wheel_up(5, 5);
    s.send(ten_down);
    ASSERT_TRUE(s.wait_for_row(0, "line 37")) << s.screen();
    s.send(eight_up);
    ASSERT_TRUE(s.wait_for_row(0, "line 13")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return at(s, 21, 1); })) << s.cursor_col();  // its column kept
    EXPECT_EQ(s.row(21), "line 34");
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

TEST_F(Mouse, AClickPicksTheWindowAndDraggingAModeLineMovesTheBorder) {
    pty_session s(on(numbered(100)));
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    s.send(keys("^X2"));  // rows 0..9 and a mode line on 10; rows 11..21 and 22
    ASSERT_TRUE(s.wait_for([&] { return s.row(10).find("Vexil 4.06") != std::string::npos; }))
        << s.screen();
    s.send(press(3, 13) + release(3, 13));  // the lower window's third row
    ASSERT_TRUE(s.wait_for([&] { return at(s, 13, 3); }));
    s.send(wheel_down(0, 2));  // the wheel over the upper window scrolls that one
    ASSERT_TRUE(s.wait_for_row(0, "line 4")) << s.screen();
    EXPECT_EQ(s.row(11), "line 1");
    EXPECT_TRUE(at(s, 13, 3));

    s.send(press(30, 10) + drag(30, 12) + drag(30, 15) + release(30, 15));
    ASSERT_TRUE(s.wait_for([&] { return s.row(15).find("Vexil 4.06") != std::string::npos; }))
        << s.screen();
    EXPECT_EQ(s.row(10), "line 14");
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() < 15; }));  // the upper one is current
    // Dragged past the other window, a border stops where that window keeps one row.
    s.send(press(30, 15) + drag(30, 22) + release(30, 22));
    ASSERT_TRUE(s.wait_for([&] { return s.row(20).find("Vexil 4.06") != std::string::npos; }))
        << s.screen();
}

// A click while a one-key answer is awaited is no answer: its column 33 is no '!'.
TEST_F(Mouse, AClickAtAQueryReplaceQuestionAnswersNothing) {
    pty_session s(on("a a a\n"));
    ASSERT_TRUE(s.wait_for_row(0, "a a a")) << s.screen();
    s.send(keys("M-^R a Esc b Esc"));
    ASSERT_TRUE(s.wait_for_text("Replace 'a' with 'b'")) << s.screen();
    s.send(press(33, 5) + release(33, 5) + "y");
    ASSERT_TRUE(s.wait_for_row(0, "b a a")) << s.screen();
    s.send(keys("^G"));
    ASSERT_TRUE(s.wait_for_row(0, "b a a")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

TEST_F(Mouse, AShellCommandGetsTheTerminalWithoutMouseReports) {
    pty_session s(on("text\n"));
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return s.output().find(mouse_on) != std::string::npos; }));
    size_t before = s.output().size();
    s.send(keys("^X!") + "printf 'x%sy\\n' shell\r");  // the prompt shows no "xshelly"
    ASSERT_TRUE(s.wait_for_text("[End]")) << s.screen();
    std::string during = s.output().substr(before);
    size_t off = during.find(mouse_off), shown = during.find("xshelly");
    EXPECT_NE(off, std::string::npos) << during;
    EXPECT_LT(off, shown) << during;
    EXPECT_EQ(during.find(mouse_on), std::string::npos) << during;
    s.send("x");  // back in the editor, it asks again
    ASSERT_TRUE(s.wait_for([&] { return s.output().find(mouse_on, before) != std::string::npos; }))
        << s.output().substr(before);
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

TEST_F(Mouse, WithMsflagOffNoReportIsAskedAndSettingItAsksAtOnce) {
    scratch_dir home;
    write_bytes(home.dir() + "/.vexilrc", "set $msflag FALSE\n");
    pty_options o = on("text\n");
    o.env = {"HOME=" + home.dir()};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    s.send("ab");
    ASSERT_TRUE(s.wait_for_row(0, "abtext")) << s.screen();
    EXPECT_EQ(s.output().find("?1002h"), std::string::npos);
    s.send(keys("M-X set Ret $msflag Ret TRUE Ret"));
    EXPECT_TRUE(s.wait_for([&] { return s.output().find(mouse_on) != std::string::npos; }));
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

TEST_F(Mouse, ATerminalThatDoesNotLookLikeAnXtermIsNeverAsked) {
    pty_options o = on("text\n");
    o.term = "vexil-ansi";
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    s.send("ab");
    ASSERT_TRUE(s.wait_for_row(0, "abtext")) << s.screen();
    EXPECT_EQ(s.output().find("?1002h"), std::string::npos);
    s.send(keys("Esc 0 ^X^C"));
    s.wait_exit();
}

}  // namespace
}  // namespace vexil::testing

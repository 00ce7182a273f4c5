// Two screens with different window layouts, switched back and forth through the real
// binary: each shows its own windows again, and a size change reaches the hidden one too.
// Abbreviations defined by the start-up file expand as words are typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// The screen commands' own keys are Alt keys, which terminals do not send as such; the
// tests bind them to ^X 7, ^X 8 and ^X 9 with bind-to-key first.
void bind_keys(pty_session& s) {
    s.send(keys("Esc kfind-screen Ret ^X7"));
    s.send(keys("Esc kcycle-screens Ret ^X8"));
    s.send(keys("Esc klist-screens Ret ^X9"));
}

// Runs the screen command bound to ^X key, then answers its prompt.
void command(pty_session& s, char key, const std::string& answer = "") {
    s.send(keys("^X") + key);
    if (!answer.empty()) s.send(answer + keys("Ret"));
}

// TRUE when row r of the session is a mode line.
bool mode_row(const pty_session& s, int r) { return s.row(r).find("Vexil") != std::string::npos; }

TEST(ScreenSwitch, TwoLayoutsComeBackAsTheyWereLeft) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_text("Vexil"));
    bind_keys(s);
    s.send(keys("alpha ^X2"));  // MAIN: two windows of the buffer, mode lines on rows 10 and 22
    ASSERT_TRUE(s.wait_for([&] { return mode_row(s, 10) && mode_row(s, 22); })) << s.screen();

    command(s, '7', "Second");
    ASSERT_TRUE(s.wait_for_text("[Switched to screen Second]")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return !mode_row(s, 10) && mode_row(s, 22); })) << s.screen();
    EXPECT_EQ(s.row(0), "alpha");
    s.send(" beta");  // typed into Second's one window, at the point it started with
    ASSERT_TRUE(s.wait_for_row(0, "alpha beta")) << s.screen();

    command(s, '8');
    ASSERT_TRUE(s.wait_for_text("[Switched to screen MAIN]")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return mode_row(s, 10) && mode_row(s, 22); })) << s.screen();
    EXPECT_EQ(s.row(0), "alpha beta");
    EXPECT_EQ(s.row(11), "alpha beta");

    command(s, '8');
    ASSERT_TRUE(s.wait_for_text("[Switched to screen Second]")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return !mode_row(s, 10) && mode_row(s, 22); })) << s.screen();
    EXPECT_EQ(s.row(11), "");
    EXPECT_EQ(s.cursor_row(), 0);
    EXPECT_EQ(s.cursor_col(), 10);

    // A smaller terminal while Second is shown; MAIN, hidden, takes the new size as well.
    s.resize(16, 60);
    ASSERT_TRUE(s.wait_for([&] { return mode_row(s, 14); })) << s.screen();
    command(s, '8');
    ASSERT_TRUE(s.wait_for_text("[Switched to screen MAIN]")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return mode_row(s, 14) && !mode_row(s, 10); })) << s.screen();

    command(s, '9');
    ASSERT_TRUE(s.wait_for_text("Second         main")) << s.screen();
    s.send(" ");
    s.send(keys("Esc 1 ^X^C"));  // leave without saving: Esc 1 ^X^C exits at once with status 1
    EXPECT_EQ(s.wait_exit(), 1);
}

TEST(StartupAbbrevs, DefinedInTheStartupFileAndExpandedAsTyped) {
    scratch_dir scratch;
    const std::string& home = scratch.dir();
    std::ofstream(home + "/.vexilrc") << "add-abbrev btw \"by the way\"\n"
                                         "add-mode ABBREV\n";
    pty_options o;
    o.env = {"HOME=" + home};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_text("(ABBREV)")) << s.screen();
    s.send("so btw, ok");
    ASSERT_TRUE(s.wait_for_row(0, "so by the way, ok")) << s.screen();
    s.send(keys("^_ ^_"));  // undo: the typing after it, then the expansion
    ASSERT_TRUE(s.wait_for_row(0, "so btw")) << s.screen();
    s.send(keys("Esc 1 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 1);
}

}  // namespace
}  // namespace vexil::testing

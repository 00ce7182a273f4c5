// What a new user meets first, through the real binary: the hint on the first screen, F1,
// leaving the help window, suspending to the shell, text piped in, the keys typed without
// thinking.
#include <gtest/gtest.h>

#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

const std::string hint = "[F1 or M-? for help, ^X^C to leave]";
const std::string f1 = "\x1bOP";  // what xterm's F1 sends
const std::string guide = "Vexil: a short guide to the keys";

TEST(FirstSteps, TheFirstScreenTellsTheHelpAndExitKeysUntilTheFirstKey) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(23, hint)) << s.screen();
    s.send("a");
    ASSERT_TRUE(s.wait_for_row(0, "a")) << s.screen();
    EXPECT_EQ(s.row(23), "");
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

class FirstStepsInDir : public scratch_test {};

TEST_F(FirstStepsInDir, TheHintMakesWayForAFileAndForAStartUpMessage) {
    {
        pty_options o;
        o.args = {dir + "/new.txt"};
        pty_session s(o);
        ASSERT_TRUE(s.wait_for_row(23, "[New file]")) << s.screen();
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0);
    }
    write_bytes(dir + "/.vexilrc", "write-message \"hello from the start-up file\"\n");
    pty_options o;
    o.env = {"HOME=" + dir};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(23, "hello from the start-up file")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FirstSteps, F1ShowsTheHelpAndQClosesItsWindowOrSaysHow) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(23, hint)) << s.screen();
    s.send(f1);
    ASSERT_TRUE(s.wait_for_text(guide)) << s.screen();
    s.send("q");
    ASSERT_TRUE(s.wait_for([&] { return s.screen().find(guide) == std::string::npos; }))
        << s.screen();
    EXPECT_NE(s.row(22).find("main"), std::string::npos) << s.screen();
    // The help window alone on the screen: q tells the way back.
    s.send(f1 + keys("^X1"));
    ASSERT_TRUE(s.wait_for_text(guide)) << s.screen();
    s.send("q");
    ASSERT_TRUE(s.wait_for_row(23, "[Help: ^XB or ^XX goes back to your buffer]")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace vexil::testing

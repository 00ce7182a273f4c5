// Commands by name and command lines typed on the message line of the real binary.
#include <gtest/gtest.h>

#include <string>

#include "pty_session.hh"

namespace vexil::testing {
namespace {

TEST(ScreenMacro, ExecuteNamedCommandCompletesAndAsksForItsArgument) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    s.send("\x1bx");  // M-X
    ASSERT_TRUE(s.wait_for_row(23, ":")) << s.screen();
    s.send("insert-str ");
    ASSERT_TRUE(s.wait_for_text("String to insert")) << s.screen();
    s.send("named\x1b");
    ASSERT_TRUE(s.wait_for_row(0, "named")) << s.screen();
    s.send(
        "\x18\x03"
        "y");
}

TEST(ScreenMacro, ExecuteCommandLineRunsWithArguments) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    s.send("\x1b\x18");  // M-^X
    ASSERT_TRUE(s.wait_for_row(23, ":")) << s.screen();
    s.send("3 insert-string &cat \"ab\" &add 1 2\r");
    ASSERT_TRUE(s.wait_for_row(0, "ab3ab3ab3")) << s.screen();
    s.send(
        "\x1b\x18"
        "set %x &divide 1 0\r");
    ASSERT_TRUE(s.wait_for_row(23, "%Division by Zero is illegal")) << s.screen();
    s.send(
        "\x18\x03"
        "y");
}

}  // namespace
}  // namespace vexil::testing

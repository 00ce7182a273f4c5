// What a new user meets first, through the real binary: the hint on the first screen, F1,
// leaving the help window, suspending to the shell, text piped in, the keys typed without
// thinking.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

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

termios modes(const pty_session& s) {
    termios t{};
    tcgetattr(s.master_fd(), &t);
    return t;
}

TEST(FirstSteps, SuspendGivesTheTerminalBackAndAContinueRedrawsWithTheKeyboardRaw) {
    pty_options o;
    o.job_control = true;
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(23, hint)) << s.screen();
    s.send("hello");
    ASSERT_TRUE(s.wait_for_row(0, "hello")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return s.output().find("\x1b[?1002h") != std::string::npos; }));
    size_t before = s.output().size();
    s.send(keys("^X^Q"));
    ASSERT_TRUE(becomes_stopped(s.editor_pid()));
    EXPECT_TRUE(modes(s).c_lflag & ICANON);
    EXPECT_TRUE(s.wait_for([&] {
        std::string gone = s.output().substr(before);
        return gone.find("\x1b[?1002l") != std::string::npos &&  // no mouse reports
               gone.find("\x1b[?1049l") != std::string::npos;    // the user's screen back
    })) << s.output().substr(before);
    before = s.output().size();
    kill(s.editor_pid(), SIGCONT);
    EXPECT_TRUE(s.wait_for([&] {
        std::string back = s.output().substr(before);
        return back.find("hello") != std::string::npos &&
               back.find("\x1b[?1002h") != std::string::npos;
    })) << s.output().substr(before);
    EXPECT_FALSE(modes(s).c_lflag & ICANON);
    s.send(" world");
    EXPECT_TRUE(s.wait_for_row(0, "hello world")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FirstSteps, WithoutJobControlSuspendSaysSoAndGoesOn) {
    pty_session s;  // the session's leader: nothing could bring it back
    ASSERT_TRUE(s.wait_for_row(23, hint)) << s.screen();
    s.send(keys("^X^Q"));
    ASSERT_TRUE(s.wait_for_row(23, "[No job control: the editor cannot be suspended here]"))
        << s.screen();
    s.send("x");
    EXPECT_TRUE(s.wait_for_row(0, "x"));
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FirstSteps, TextPipedInFillsMainAndTheKeysComeFromTheTerminal) {
    for (bool dash : {true, false}) {
        pty_options o;
        o.stdin_text = "a\nb\n";
        if (dash) o.args = {"-"};
        pty_session s(o);
        ASSERT_TRUE(s.wait_for_row(1, "b")) << dash << "\n" << s.screen();
        EXPECT_EQ(s.row(0), "a");
        EXPECT_TRUE(s.wait_for_row(23, "[Read 2 lines]")) << s.screen();
        EXPECT_NE(s.row(22).find("== main =="), std::string::npos) << s.row(22);
        s.send("X");
        ASSERT_TRUE(s.wait_for_row(0, "Xa")) << s.screen();
        // The text is kept nowhere else: leaving asks first.
        s.send(keys("^X^C"));
        ASSERT_TRUE(s.wait_for_text("Modified buffers exist")) << s.screen();
        s.send("y");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

TEST_F(FirstStepsInDir, WithAFileNamedThePipeIsLeftAndADashStillTakesIt) {
    write_bytes(dir + "/f.txt", "file text\n");
    pty_options o;
    o.stdin_text = "piped\n";
    o.args = {dir + "/f.txt"};
    {
        pty_session s(o);
        ASSERT_TRUE(s.wait_for_row(0, "file text")) << s.screen();
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0);
    }
    o.args = {"-", dir + "/f.txt"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "piped")) << s.screen();
    s.send(keys("^XX"));  // the file has its buffer
    ASSERT_TRUE(s.wait_for_row(0, "file text")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// The output of a shell command line and its exit status.
std::pair<std::string, int> shell_output(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {"", -1};
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int st = pclose(p);
    return {out, WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

TEST(FirstSteps, WithNoTerminalAtAllTheMessageIsPlain) {
    // A session of its own has no controlling terminal; standard input is no terminal.
    auto [out, status] =
        shell_output(std::string("echo text | setsid -w ") + VEXIL_BINARY + " - 2>&1");
    EXPECT_EQ(out, "vexil: standard input and /dev/tty are not terminals\n");
    EXPECT_EQ(status, 1);
}

TEST_F(FirstStepsInDir, ATagsFileAtTheProjectTopIsFoundFromTwoDirectoriesBelow) {
    std::filesystem::create_directories(dir + "/src/app");
    std::filesystem::create_directories(dir + "/src/lib");
    write_bytes(dir + "/tags", "helper\tsrc/lib/helper.c\t/^int helper(void)$/;\"\tf\n");
    write_bytes(dir + "/src/lib/helper.c", "/* the helper */\n\nint helper(void)\n{ return 1; }\n");
    write_bytes(dir + "/src/app/main.c", "int main(void) { return helper(); }\n");
    pty_options o;
    o.args = {dir + "/src/app/main.c"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "int main(void) { return helper(); }")) << s.screen();
    s.send(keys("M-X re-tag-word Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[No tag looked up yet]")) << s.screen();
    s.send(keys("^S helper Esc ^B M-X tag-word Ret"));  // the point in the word
    ASSERT_TRUE(s.wait_for_row(2, "int helper(void)")) << s.screen();
    EXPECT_NE(s.row(22).find("helper.c"), std::string::npos) << s.row(22);
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 2 && s.cursor_col() == 4; }));
    s.send(keys("M-X re-tag-word Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[No additional tag entry for 'helper' found]")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FirstSteps, AltBackspaceDeletesThePreviousWord) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_row(23, hint)) << s.screen();
    s.send("one two three");
    ASSERT_TRUE(s.wait_for_row(0, "one two three")) << s.screen();
    s.send("\x1b\x7f");  // what Alt-Backspace sends: Escape, Delete
    ASSERT_TRUE(s.wait_for_row(0, "one two")) << s.screen();
    s.send(keys("Esc ^H"));
    ASSERT_TRUE(s.wait_for_row(0, "one")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FirstSteps, DashHPrintsTheHelpText) {
    auto [long_form, long_status] = shell_output(std::string(VEXIL_BINARY) + " --help");
    auto [dash_h, status] = shell_output(std::string(VEXIL_BINARY) + " -h </dev/null");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(long_status, 0);
    EXPECT_EQ(dash_h.rfind("Usage: vexil", 0), 0u) << dash_h;
    EXPECT_EQ(dash_h, long_form);
    EXPECT_NE(dash_h.find("not encryption"), std::string::npos) << dash_h;  // -k is honest
}

// The lines of the help file's example start-up file, as they stand there (indented).
std::string example_startup_file() {
    std::string help = slurp(VEXIL_SOURCEDIR "/share/vexil.hlp");
    size_t at = help.find("A start-up file to copy");
    if (at == std::string::npos) return "";
    at = help.find('\n', at) + 1;
    size_t end = help.find("\n\n", at);
    return help.substr(at, end - at + 1);
}

TEST_F(FirstStepsInDir, TheHelpFilesExampleStartUpFileWorksAsItStands) {
    std::string rc = example_startup_file();
    ASSERT_NE(rc.find("store-procedure"), std::string::npos) << rc;
    write_bytes(dir + "/.vexilrc", rc);
    pty_options o;
    o.env = {"HOME=" + dir};
    o.args = {dir + "/notes.txt"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_text("(WRAP)")) << s.screen();
    s.send(keys("^XD"));
    ASSERT_TRUE(s.wait_for([&] { return s.row(0).rfind("Edited ", 0) == 0; })) << s.screen();
    s.send(keys("^XG $fillcol Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "$fillcol = 78")) << s.screen();
    s.send("\x1bOQ");  // F2
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    EXPECT_EQ(slurp(dir + "/notes.txt").rfind("Edited ", 0), 0u);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace vexil::testing

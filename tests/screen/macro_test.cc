// Commands by name and command lines typed on the message line of the real binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// A scratch directory with a home directory and a working directory inside it.
class StartupFiles : public ::testing::Test {
   protected:
    scratch_dir scratch;
    std::string dir = scratch.dir(), home = dir + "/home", work = dir + "/work";
    void SetUp() override {
        std::filesystem::create_directory(home);
        std::filesystem::create_directory(work);
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    pty_options options(std::vector<std::string> args = {}) {
        pty_options o;
        o.env = {"HOME=" + home};
        o.cwd = work;
        o.args = std::move(args);
        return o;
    }
};

TEST_F(StartupFiles, TheHomeStartupFileSetsModesAndBindsProcedures) {
    write(home + "/.vexilrc",
          "; set up\n"
          "add-global-mode wrap\n"
          "store-procedure greet\n"
          "  insert-string &cat \"hello \" %who\n"
          "!endm\n"
          "set %who world\n"
          "macro-to-key greet ^X^]\n");
    pty_session s(options());
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return s.row(22).find("(WRAP)") != std::string::npos; }))
        << s.screen();
    s.send(keys("^X^]"));
    ASSERT_TRUE(s.wait_for_row(0, "hello world")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(StartupFiles, OneInTheWorkingDirectoryIsNotRunUnlessNamed) {
    write(work + "/.vexilrc", "write-file planted\n");
    write(work + "/mine.cmd", "insert-string named\nwrite-file written\n3 exit-vexil\n");
    {
        pty_session s(options());
        ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
        s.send(keys("^X^C"));
        // Once the editor has ended, its startup phase is over, so a planted file would already
        // exist when the check below looks for it.
        EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(work + "/planted"));
    pty_session s(options({"@mine"}));
    EXPECT_EQ(s.wait_exit(), 3);
    EXPECT_EQ(slurp(work + "/written"), "named\n");
}

TEST_F(StartupFiles, AMissingNamedFileStillReplacesTheDefault) {
    write(home + "/.vexilrc", "insert-string from-home\n");
    pty_session s(options({"@nosuch"}));
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    // The home file would have put its text here, so an empty row shows it was skipped.
    EXPECT_EQ(s.row(0), "");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(StartupFiles, TheAbortKeyStopsARunawayLoopAndKeepsTheText) {
    write(work + "/notes.txt", "keep me\n");
    pty_session s(options({"notes.txt"}));
    ASSERT_TRUE(s.wait_for_row(0, "keep me")) << s.screen();
    s.send(keys("x ^X bspin-text Ret") + "!while TRUE" + keys("Ret Space Space") +
           "set %n &add %n 1" + keys("Ret !endwhile Ret"));
    s.send(keys("Esc x execute-buffer Ret Ret"));
    // Keys are read in order: the prompts take theirs, the loop finds the abort key.
    s.send(keys("^G"));
    ASSERT_TRUE(s.wait_for_text("[Macro aborted]", 15000)) << s.screen();
    s.send(keys("Space ^X bnotes.txt Ret"));
    ASSERT_TRUE(s.wait_for_row(0, "xkeep me")) << s.screen();
    s.send(keys("^X^C y"));
}

TEST(ScreenMacro, ExecuteNamedCommandCompletesAndAsksForItsArgument) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    s.send(keys("Esc x"));  // M-X
    ASSERT_TRUE(s.wait_for_row(23, ":")) << s.screen();
    s.send("insert-str ");
    ASSERT_TRUE(s.wait_for_text("String to insert")) << s.screen();
    s.send(keys("named Esc"));
    ASSERT_TRUE(s.wait_for_row(0, "named")) << s.screen();
    s.send(keys("^X^C y"));
}

TEST(ScreenMacro, ExecuteCommandLineRunsWithArguments) {
    pty_session s;
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    s.send(keys("M-^X"));
    ASSERT_TRUE(s.wait_for_row(23, ":")) << s.screen();
    s.send("3 insert-string &cat \"ab\" &add 1 2" + keys("Ret"));
    ASSERT_TRUE(s.wait_for_row(0, "ab3ab3ab3")) << s.screen();
    s.send(keys("M-^X") + "set %x &divide 1 0" + keys("Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "%Division by Zero is illegal")) << s.screen();
    s.send(keys("^X^C y"));
}

}  // namespace
}  // namespace vexil::testing

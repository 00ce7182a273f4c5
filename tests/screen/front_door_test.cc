// The front door: --help, --version and unknown long options answer on the right stream
// without starting the editor, start-up failures go to standard error, "--" ends the
// options, an installed editor finds its help file under its prefix, and the man page
// renders cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

struct captured {
    int status = -1;
    std::string out, err;
};

// Runs argv with standard input from /dev/null and the two output streams kept apart.
captured run_captured(const std::vector<std::string>& argv,
                      const std::vector<std::string>& env = {}) {
    scratch_dir dir;
    std::string out = dir.path("out"), err = dir.path("err");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0) _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        for (const std::string& v : env)
            putenv(const_cast<char*>(v.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    captured c;
    int st = 0;
    waitpid(pid, &st, 0);
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    c.out = slurp(out);
    c.err = slurp(err);
    return c;
}

TEST(FrontDoor, HelpAndVersionAnswerOnStandardOutput) {
    captured help = run_captured({VEXIL_BINARY, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: vexil", 0), 0u) << help.out;
    for (const char* option : {"-r ", "-v ", "-kKEY", "+N", "--version", "-- "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    captured version = run_captured({VEXIL_BINARY, "-v", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vexil 4.06\n");
    EXPECT_EQ(version.err, "");
}

TEST(FrontDoor, UnknownLongOptionIsRefusedOnStandardError) {
    captured c = run_captured({VEXIL_BINARY, "--frobnicate"});
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_NE(c.err.find("unknown option --frobnicate"), std::string::npos) << c.err;
}

TEST(FrontDoor, StartUpFailureGoesToStandardError) {
    captured c = run_captured({"env", "-u", "TERM", VEXIL_BINARY});
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "Environment variable TERM not defined!\n");
}

class FrontDoorFiles : public scratch_test {};

TEST_F(FrontDoorFiles, DoubleDashMakesEveryLaterArgumentAFile) {
    std::ofstream(dir + "/-notes.txt") << "dash notes\n";
    pty_options o;
    o.cwd = dir;
    o.args = {"--", "-notes.txt", "--help"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "dash notes")) << s.screen();
    EXPECT_NE(s.row(22).find("-notes.txt"), std::string::npos) << s.row(22);
    s.send(keys("^X^B"));  // ^X^B: "--help" is a buffer of its own, not an option
    ASSERT_TRUE(s.wait_for_text("--help")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(FrontDoorFiles, InstalledEditorFindsItsHelpFileUnderThePrefix) {
    std::string prefix = dir + "/p";
    captured inst =
        run_captured({"cmake", "--install", VEXIL_BUILDDIR, "--prefix", prefix, "--strip"});
    ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
    for (const char* f : {"/bin/vexil", "/share/vexil/vexil.hlp", "/share/man/man1/vexil.1"})
        EXPECT_TRUE(std::filesystem::exists(prefix + f)) << f;
    // The installed binary does not look for its files in the source tree (the sanitizers
    // of a test build name source files, so only the data directory is looked for).
    EXPECT_EQ(slurp(prefix + "/bin/vexil").find(VEXIL_SOURCEDIR "/share"), std::string::npos);

    pty_options o;
    o.program = prefix + "/bin/vexil";
    o.cwd = dir;
    o.cols = 132;
    o.env = {"HOME=" + dir, "PATH=/usr/bin:/bin"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_text("Vexil 4.06")) << s.screen();
    s.send(keys("Esc ?"));  // M-?: help
    ASSERT_TRUE(s.wait_for_text("a short guide to the keys")) << s.screen();
    // The mode line may be drawn a moment after the text.
    EXPECT_TRUE(s.wait_for_text("File: " + prefix + "/bin/../share/vexil/vexil.hlp")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FrontDoor, ManPageRendersWithoutWarnings) {
    captured c = run_captured({"man", "--warnings", "-l", VEXIL_SOURCEDIR "/share/vexil.1"},
                              {"MANWIDTH=80", "LC_ALL=C", "MAN_DISABLE_SECCOMP=1"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    for (const char* part : {"SYNOPSIS", "OPTIONS", "FILES", "ENVIRONMENT", "vexil.hlp", "-r"})
        EXPECT_NE(c.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vexil::testing

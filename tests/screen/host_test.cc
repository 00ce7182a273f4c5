// The doors to the host through the real binary: filters, pipes and shell commands with the
// terminal handed over and taken back, lock files met at start-up, keyboard macros, and the
// rescue files a hang-up or a termination signal leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

class ScreenHost : public ::testing::Test {
   protected:
    scratch_dir scratch, work;
    std::string dir = scratch.dir(), tmp = work.dir();
    std::string make(const std::string& name, const std::string& bytes) {
        return write_bytes(dir + "/" + name, bytes);
    }
    // The editor on the files named, in the scratch directory, with a private TMPDIR.
    pty_options on(std::vector<std::string> files) {
        pty_options o;
        o.args = std::move(files);
        o.cwd = dir;
        o.env = {"TMPDIR=" + tmp, "HOME=" + dir};
        return o;
    }
    static int entries(const std::string& d) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(d))
            n += !e.path().empty();
        return n;
    }
    // A lock file of another editor for name.
    void foreign_lock(const std::string& name, long pid, const std::string& host) {
        std::filesystem::create_directory(dir + "/_xlk");
        make("_xlk/" + name,
             std::to_string(pid) + "\nalice\n" + host + "\nTue Dec 22 10:00:00 2026\n");
    }
    static std::string hostname() {
        char h[256] = {};
        gethostname(h, sizeof h - 1);
        return h;
    }
};

TEST_F(ScreenHost, FilterSortsFailsKeepingTheTextAndIsUndoneInOneStep) {
    make("fltinp", "a user's own file\n");
    make("list.txt", "pear\napple\nfig\n");
    pty_session s(on({"list.txt"}));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 3 lines]")) << s.screen();
    s.send(keys("^X# sort Ret"));
    ASSERT_TRUE(s.wait_for_row(0, "apple")) << s.screen();
    EXPECT_EQ(s.row(1), "fig");
    EXPECT_EQ(s.row(2), "pear");
    EXPECT_NE(s.row(22).find("list.txt"), std::string::npos) << s.row(22);
    EXPECT_EQ(s.row(22).substr(0, 4), "=*==");
    s.send(keys("^X# false Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[Execution failed]")) << s.screen();
    EXPECT_EQ(s.row(0), "apple");
    s.send(keys("^_"));  // undo: the sort is taken back
    ASSERT_TRUE(s.wait_for_row(0, "pear")) << s.screen();
    EXPECT_EQ(s.row(1), "apple");
    EXPECT_EQ(slurp(dir + "/fltinp"), "a user's own file\n");
    EXPECT_EQ(entries(tmp), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/fltout"));
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(slurp(dir + "/list.txt"), "pear\napple\nfig\n");
}

// A filter that runs long ends at the abort key, all of it, with the text as it was; a
// hang-up while it runs rescues at once.
TEST_F(ScreenHost, ALongFilterEndsAtTheAbortKeyAndAHangUpRescuesAtOnce) {
    make("list.txt", "pear\napple\n");
    pty_session s(on({"list.txt"}));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 2 lines]")) << s.screen();
    s.send(keys("^X#") + "echo $$ >group; sleep 30; cat" + keys("Ret"));
    ASSERT_TRUE(s.wait_for([&] { return !slurp(dir + "/group").empty(); })) << s.screen();
    s.send(keys("^G"));
    ASSERT_TRUE(s.wait_for_row(23, "[Aborted]")) << s.screen();
    EXPECT_EQ(s.row(0), "pear");
    EXPECT_EQ(s.row(22).substr(0, 4), "====");  // not changed
    pid_t group = std::stoi(slurp(dir + "/group"));
    EXPECT_TRUE(s.wait_for([&] { return ::kill(-group, 0) != 0; }));  // the sleep went too
    // The work files go as the command returns, just after its message is written.
    EXPECT_TRUE(s.wait_for([&] { return entries(tmp) == 0; }));
    s.send("x");
    ASSERT_TRUE(s.wait_for_row(0, "xpear")) << s.screen();
    s.send(keys("^X#") + "echo >running; sleep 30; cat" + keys("Ret"));
    ASSERT_TRUE(s.wait_for([&] { return !slurp(dir + "/running").empty(); })) << s.screen();
    kill(s.pid(), SIGHUP);
    EXPECT_EQ(s.wait_exit(), -1);
    EXPECT_EQ(slurp(dir + "/list.txt.vexil-save"), "xpear\napple\n");
}

TEST_F(ScreenHost, PipeCommandShowsLsInAWindowOfItsOwn) {
    make("list.txt", "x\n");
    pty_session s(on({"list.txt"}));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 1 line]")) << s.screen();
    s.send(keys("^X@ ls Ret"));
    ASSERT_TRUE(s.wait_for_text("== command ==")) << s.screen();
    EXPECT_TRUE(s.wait_for_text("(VIEW)")) << s.screen();
    std::string shown = s.screen();
    EXPECT_NE(shown.find("\nlist.txt\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nx\n"), std::string::npos) << shown;  // the file's own window
    EXPECT_FALSE(std::filesystem::exists(dir + "/command"));
    EXPECT_EQ(entries(tmp), 0);
}

TEST_F(ScreenHost, ShellCommandShowsItsOutputThenTheRedrawnScreen) {
    make("list.txt", "first line\n");
    pty_session s(on({"list.txt"}));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 1 line]")) << s.screen();
    s.send(keys("^X!") + "echo hello-from-the-shell" + keys("Ret"));
    ASSERT_TRUE(s.wait_for_text("[End]")) << s.screen();
    EXPECT_NE(s.screen().find("hello-from-the-shell"), std::string::npos) << s.screen();
    s.send("x");  // the key the wait takes
    ASSERT_TRUE(s.wait_for([&] {
        return s.row(0) == "first line" && s.screen().find("hello") == std::string::npos;
    })) << s.screen();
    EXPECT_NE(s.row(22).find("list.txt"), std::string::npos);
    EXPECT_EQ(s.row(22).substr(0, 4), "====");  // the x was not typed into the text
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenHost, IShellWithoutShellRunsBinShAndComesBack) {
    pty_options o = on({});
    o.env.push_back("SHELL");  // a name without a value takes the variable away
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_text("== main ==")) << s.screen();
    s.send(keys("^X") + "C");  // i-shell
    // The shell runs on the user's own screen (the editor's is the alternate one), its prompt
    // wherever that screen's cursor was.
    ASSERT_TRUE(s.wait_for([&] {
        for (int r = 0; r < s.rows(); ++r)
            if (s.row(r) == "#" || s.row(r) == "$") return true;
        return false;
    })) << s.screen();
    s.send("echo $0-was-here; exit" + keys("Ret"));
    // The screen may be drawn again before it is looked at: the bytes tell.
    ASSERT_TRUE(s.wait_for([&] {
        return s.output().find("/bin/sh-was-here") != std::string::npos;
    })) << s.screen();
    // Back in the editor: the whole screen drawn again.
    EXPECT_TRUE(s.wait_for([&] {
        return s.screen().find("was-here") == std::string::npos &&
               s.row(22).find("== main ==") != std::string::npos;
    })) << s.screen();
}

TEST_F(ScreenHost, ALiveLockAsksAndEachAnswerIsKept) {
    make("f.txt", "text\n");
    foreign_lock("f.txt", getpid(), "elsewhere");
    const std::string question =
        "File in use by alice@elsewhere at Tue Dec 22 10:00:00 2026, overide? [y/n]?";
    for (const char* answer : {"y", "n"}) {
        pty_session s(on({"f.txt"}));
        ASSERT_TRUE(s.wait_for_row(23, question)) << s.screen();
        s.send(answer);
        ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
        // The text shows while the file is read, VIEW once reading is done.
        auto view = [&] { return s.row(22).find("VIEW") != std::string::npos; };
        if (*answer == 'n')
            EXPECT_TRUE(s.wait_for(view)) << s.row(22);
        else
            EXPECT_FALSE(view()) << s.row(22);
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0);
        std::string holder = std::to_string(getpid()) + "\nalice\n";
        EXPECT_EQ(slurp(dir + "/_xlk/f.txt").substr(0, holder.size()), holder);
    }
}

TEST_F(ScreenHost, AStaleLockIsReplacedAndTheLockDirectoryGoesAtExit) {
    make("f.txt", "text\n");
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    foreign_lock("f.txt", gone, hostname());
    pty_session s(on({"f.txt"}));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 1 line]")) << s.screen();
    EXPECT_EQ(slurp(dir + "/_xlk/f.txt").substr(0, std::to_string(s.pid()).size() + 1),
              std::to_string(s.pid()) + "\n");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/_xlk"));
}

TEST_F(ScreenHost, ALockThatCannotBeRemovedIsToldAfterTheTerminalIsBack) {
    make("f.txt", "text\n");
    pty_session s(on({"f.txt"}));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 1 line]")) << s.screen();
    std::filesystem::remove(dir + "/_xlk/f.txt");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
    std::string out = s.output();
    std::string told = "could not remove lock file - No such file or directory";
    size_t last = out.rfind(told);
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_NE(out.find(told), last);  // on the message line first, then after the terminal
}

TEST_F(ScreenHost, AMacroReplaysWithACountAndTheAbortKeyStopsAHugeReplay) {
    pty_session s(on({}));
    ASSERT_TRUE(s.wait_for_text("== main ==")) << s.screen();
    s.send(keys("^X( ab ^X)"));
    ASSERT_TRUE(s.wait_for_row(23, "[End macro]")) << s.screen();
    s.send(keys("Esc 3 ^XE"));
    ASSERT_TRUE(s.wait_for_row(0, "abababab")) << s.screen();
    // A macro that changes nothing, replayed nearly without end, ends at ^G.
    s.send(keys("^X( ^A ^X)"));
    ASSERT_TRUE(s.wait_for_row(23, "[End macro]")) << s.screen();
    s.send(keys("Esc 999999999 ^XE"));
    s.send(keys("y ^G"));  // the abort key counts also behind another key
    ASSERT_TRUE(s.wait_for_row(23, "[Aborted]")) << s.screen();
    s.send("z");
    ASSERT_TRUE(s.wait_for_row(0, "zabababab")) << s.screen();
}

// A fault or a CPU limit ends the editor at once, but not before the text is rescued and
// the terminal given back.
TEST_F(ScreenHost, HangUpTerminationAndFatalSignalsRescueEveryChangedBuffer) {
    for (int sig : {SIGHUP, SIGTERM, SIGSEGV, SIGXCPU}) {
        std::string a = make("a.txt", "old a\n"), b = make("b.txt", "old b\n");
        pty_session s(on({"a.txt", "b.txt"}));
        ASSERT_TRUE(s.wait_for_row(23, "[Read 1 line]")) << s.screen();
        s.send(keys("A ^X x"));  // next-buffer reads b.txt
        ASSERT_TRUE(s.wait_for_row(0, "old b")) << s.screen();
        s.send("B");
        ASSERT_TRUE(s.wait_for_row(0, "Bold b")) << s.screen();
        kill(s.pid(), sig);
        EXPECT_EQ(s.wait_exit(), -1) << sig;  // it still ends by the signal
        EXPECT_EQ(slurp(a + ".vexil-save"), "Aold a\n") << sig;
        EXPECT_EQ(slurp(b + ".vexil-save"), "Bold b\n") << sig;
        EXPECT_EQ(slurp(a), "old a\n");
        EXPECT_EQ(slurp(b), "old b\n");
        EXPECT_TRUE(s.wait_for_text("b.txt saved in")) << s.output();
        termios t{};
        tcgetattr(s.master_fd(), &t);
        EXPECT_TRUE(t.c_lflag & ICANON) << sig;
        EXPECT_TRUE(t.c_lflag & ECHO) << sig;
        EXPECT_FALSE(std::filesystem::exists(dir + "/_xlk")) << sig;
        std::filesystem::remove(a + ".vexil-save");
        std::filesystem::remove(b + ".vexil-save");
    }
}

}  // namespace
}  // namespace vexil::testing

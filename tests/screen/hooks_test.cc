// Hooks bound in a start-up file, each seen running at its moment in the real binary: before
// each key, after a file is read, before one is written, on leaving and entering buffers,
// at the fill column, and at exit, where the hook may keep the editor running.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "keys.hh"
#include "pty_session.hh"
#include "scratch_dir.hh"

namespace vexil::testing {
namespace {

// A home directory whose .vexilrc holds the start-up text; the editor runs in it.
class Hooks : public ::testing::Test {
   protected:
    scratch_dir home;
    pty_options options(const std::string& rc, std::vector<std::string> args = {}) {
        return home_options(home, rc, std::move(args));
    }
};

TEST_F(Hooks, TheCommandHookRunsBeforeEachKey) {
    pty_session s(
        options("set %n 0\n"
                "store-procedure tick\n"
                "  set %n &add %n 1\n"
                "  write-message &cat \"[key \" &cat %n \"]\"\n"
                "!endm\n"
                "set $cmdhook tick\n"));
    ASSERT_TRUE(s.wait_for_text("[key 1]")) << s.screen();
    s.send("x");
    ASSERT_TRUE(s.wait_for_text("[key 2]")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(0, "x")) << s.screen();
    s.send(keys("^X^C y"));  // ^X^C, and yes to leaving the changed buffer
    EXPECT_EQ(s.wait_exit(), 0);
}

// A failing command hook shows its error before each key it fails at, but every key typed
// still does its work and ^X^C still leaves; one that fails twice in a row is unset.
TEST_F(Hooks, AFailingCommandHookNeitherEatsKeysNorKeepsTheUserIn) {
    struct {
        const char* body;
        const char* after_a;  // the message line once "a" is typed
    } hooks[] = {
        {"  no-such-command\n", "[$cmdhook failed twice and was unset]"},
        {"  set %n &add %n 1\n"  // fails before every other key
         "  !if &equal &mod %n 2 0\n"
         "    no-such-command\n"
         "  !endif\n",
         "--- Press any key to Continue ---"},
    };
    for (const auto& h : hooks) {
        pty_session s(options(std::string("set %n 0\nstore-procedure bad\n") + h.body +
                              "!endm\nset $cmdhook bad\n"));
        ASSERT_TRUE(s.wait_for([&] {
            return s.screen().find("Vexil 4") != std::string::npos ||
                   s.screen().find("Press") != std::string::npos;
        })) << s.screen();
        s.send("a");
        ASSERT_TRUE(s.wait_for_row(0, "a")) << s.screen();
        EXPECT_TRUE(s.wait_for_row(23, h.after_a)) << s.screen();
        s.send("b");
        ASSERT_TRUE(s.wait_for_row(0, "ab")) << s.screen();
        s.send("c");
        ASSERT_TRUE(s.wait_for_row(0, "abc")) << s.screen();
        s.send(keys("^X^C y"));
        EXPECT_EQ(s.wait_exit(), 0) << s.screen();
    }
}

TEST_F(Hooks, TheReadHookRunsWhenAFileIsReadAndTheWriteHookBeforeItIsWritten) {
    home.make("notes.txt", "text\n");
    pty_session s(
        options("store-procedure onread\n"
                "  add-mode wrap\n"
                "!endm\n"
                "store-procedure onwrite\n"
                "  beginning-of-file\n"
                "  insert-string \"stamped \"\n"
                "!endm\n"
                "set $readhook onread\n"
                "set $writehook onwrite\n",
                {"notes.txt"}));
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return s.row(22).find("(WRAP)") != std::string::npos; }))
        << s.screen();
    s.send(keys("more Space ^X^S"));  // a change, then ^X^S
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(0, "stamped more text")) << s.screen();
    EXPECT_EQ(home.read(home.path("notes.txt")), "stamped more text\n");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Hooks, TheBufferHooksRunOnLeavingAndEnteringABuffer) {
    home.make("a.txt", "in a\n");
    pty_session s(
        options("store-procedure leaving\n"
                "  set %left $cbufname\n"
                "!endm\n"
                "store-procedure entering\n"
                "  write-message &cat %left &cat \" -> \" $cbufname\n"
                "!endm\n"
                "set $exbhook leaving\n"
                "set $bufhook entering\n",
                {"a.txt"}));
    ASSERT_TRUE(s.wait_for_row(0, "in a")) << s.screen();
    s.send(keys("^X bmain Ret"));  // ^XB main
    ASSERT_TRUE(s.wait_for_text("a.txt -> main")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Hooks, TheWrapHookRunsInPlaceOfWrappingAtTheFillColumn) {
    pty_session s(
        options("set $fillcol 10\n"
                "add-global-mode wrap\n"
                "store-procedure mark\n"
                "  insert-string \"|\"\n"
                "!endm\n"
                "set $wraphook mark\n"));
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    s.send("aaaa bbbb cccc dddd");
    ASSERT_TRUE(s.wait_for_row(0, "aaaa bbbb cccc| dddd")) << s.screen();
    s.send(keys("^X^C y"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// The hook takes the exit request out of $gflags the first time only; the file stays locked
// while editing goes on, and a second editor on it is told.
TEST_F(Hooks, AnExitHookCancelsTheFirstExitAndTheFilesStayLocked) {
    home.make("f.txt", "text\n");
    const std::string lock = home.path("_xlk/f.txt");
    pty_options o = options(
        "set %tries 0\n"
        "store-procedure stay\n"
        "  !if &equal %tries 0\n"
        "    set %tries 1\n"
        "    set $gflags &band $gflags 3\n"
        "    write-message \"[Not yet]\"\n"
        "  !endif\n"
        "!endm\n"
        "set $exithook stay\n",
        {"f.txt"});
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    s.send(keys("^X^C"));
    ASSERT_TRUE(s.wait_for_text("[Not yet]")) << s.screen();
    const std::string holder = std::to_string(s.pid()) + "\n";
    EXPECT_EQ(home.read(lock).substr(0, holder.size()), holder);
    {
        pty_session second(o);
        EXPECT_TRUE(second.wait_for_text("File in use by")) << second.screen();
    }
    s.send("typed");
    ASSERT_TRUE(s.wait_for_row(0, "typedtext")) << s.screen();
    s.send(keys("^X^C y"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_FALSE(std::filesystem::exists(lock));
}

}  // namespace
}  // namespace vexil::testing

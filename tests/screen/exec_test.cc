// Start-up files, command files and procedures run by the real binary: the report of a
// failing execution standing above the pause, the stepper's abort, parameters declared with
// their sign, and a keyboard macro replay that a failing command stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.hh"
#include "pty_session.hh"
#include "scratch_dir.hh"

namespace vexil::testing {
namespace {

constexpr const char* PAUSE = "--- Press any key to Continue ---";

// A scratch directory that is both the home directory (its .vexilrc runs at start-up) and
// the working directory (its command files are found by name).
class Exec : public ::testing::Test {
   protected:
    scratch_dir home;
    pty_options options(const std::string& rc, std::vector<std::string> args = {}) {
        return home_options(home, rc, std::move(args));
    }
    // Runs the command file name with "execute-file".
    static void execute_file(pty_session& s, const std::string& name) {
        s.send(keys("M-^S") + name + keys("Ret"));
    }
    // Waits for the pause with the reports on the rows above it, the latest just above.
    static bool paused_showing(pty_session& s, const std::vector<std::string>& reports) {
        return s.wait_for([&] {
            if (s.row(23) != PAUSE) return false;
            int r = 22 - static_cast<int>(reports.size());
            for (const std::string& report : reports)
                if (s.row(++r) != report) return false;
            return true;
        });
    }
    // Takes the pause away with a key and waits for the screen drawn whole again: the mode
    // line back in place of the report and the message line empty.
    static bool continued(pty_session& s, const std::string& top_row) {
        s.send(" ");
        return s.wait_for([&] {
            return s.row(23).empty() && s.row(22).find("main") != std::string::npos &&
                   s.row(0) == top_row;
        });
    }
};

TEST_F(Exec, TheReportOfAFailingCommandFileStandsAboveThePause) {
    struct failing_file {
        const char* name;
        const char* text;
        std::vector<std::string> reports;
    };
    const failing_file files[] = {
        {"e.cmd", "insert-string ok\nno-such-command\n", {"%Macro Failed in < e.cmd> at line 2"}},
        {"c.cmd", "set $curline 0\n", {"%Macro Failed in < c.cmd> at line 1"}},
        {"g.cmd", "!goto nowhere\n*there\n", {"%No such label in < g.cmd> at line 1"}},
        {"w.cmd",
         "insert-string x\n!endwhile\n",
         {"%!ENDWHILE with no preceding !WHILE in < w.cmd> at line 2"}},
        {"l.cmd", "!while TRUE\n", {"%!WHILE with no matching !ENDWHILE in < l.cmd> at line 2"}},
        // A failing procedure reports, then the line that called it, one row lower.
        {"p.cmd",
         "store-procedure inner\n  !goto nowhere\n!endm\ninner\n",
         {"%No such label in < [inner]> at line 1", "%Macro Failed in < p.cmd> at line 4"}},
    };
    for (const failing_file& f : files)
        home.make(f.name, f.text);
    pty_session s(options(""));
    ASSERT_TRUE(s.wait_for_text("main")) << s.screen();
    for (const failing_file& f : files) {
        execute_file(s, f.name);
        ASSERT_TRUE(paused_showing(s, f.reports)) << f.name << "\n" << s.screen();
        ASSERT_TRUE(continued(s, "ok")) << f.name << "\n" << s.screen();
    }
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Exec, TheReportOfAFailingStartupFileOutlastsReadingTheFirstFile) {
    home.make("notes.txt", "keep me\n");
    pty_session s(options("set %x 1\n!frobnicate\n", {"notes.txt"}));
    ASSERT_TRUE(paused_showing(s, {"%Unknown Directive in < .vexilrc> at line 2"})) << s.screen();
    s.send(" ");
    ASSERT_TRUE(s.wait_for([&] {
        return s.row(23).empty() && s.row(0) == "keep me" &&
               s.row(22).find("notes.txt") != std::string::npos;
    })) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Exec, TheSteppersAbortKeyIsReportedAndPausesTheLoop) {
    home.make("s.cmd", "insert-string b\n");
    pty_session s(options("set $debug TRUE\ninsert-string a\n"));
    ASSERT_TRUE(s.wait_for_row(23, "((($debug <- TRUE)))")) << s.screen();
    s.send(" ");  // the stepper confirms the change it was turned on by
    ASSERT_TRUE(s.wait_for_row(23, "<<<.vexilrc:insert-string a>>>")) << s.screen();
    s.send(keys("^G"));
    ASSERT_TRUE(paused_showing(s, {"[Macro aborted] in < .vexilrc> at line 2"})) << s.screen();
    ASSERT_TRUE(continued(s, "")) << s.screen();
    execute_file(s, "s.cmd");  // the stepper is still on
    ASSERT_TRUE(s.wait_for_row(23, "<<<s.cmd:insert-string b>>>")) << s.screen();
    s.send(keys("^G"));
    ASSERT_TRUE(paused_showing(s, {"[Macro aborted] in < s.cmd> at line 1"})) << s.screen();
    ASSERT_TRUE(continued(s, "")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Exec, ParametersDeclaredWithOrWithoutTheirSignAreTheSameLocals) {
    home.make("t.cmd",
              "two p q\n"
              "one r\n"
              "set %r &call two s t\n"
              "insert-string %a\n");  // the parameters hid the global, which is kept
    pty_session s(
        options("store-procedure two %a %b\n"
                "  insert-string &cat %a %b\n"
                "!endm\n"
                "store-procedure one a\n"
                "  insert-string &cat \"<\" &cat %a \">\"\n"
                "!endm\n"
                "store-procedure show %a b\n"
                "  describe-variables\n"
                "!endm\n"
                "set %a global\n"
                "set $popflag FALSE\n"
                "two m n\n"));
    ASSERT_TRUE(s.wait_for_row(0, "mn")) << s.screen();
    execute_file(s, "t.cmd");
    ASSERT_TRUE(s.wait_for_row(0, "mnpq<r>stglobal")) << s.screen();
    s.send(keys("M-^E two Ret"));  // asked from the keyboard
    ASSERT_TRUE(s.wait_for_row(23, "Argument:")) << s.screen();
    s.send(keys("x Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "Argument:")) << s.screen();
    s.send(keys("y Ret"));
    ASSERT_TRUE(s.wait_for_row(0, "mnpq<r>stglobalxy")) << s.screen();

    // The list's window alone, at its end: the procedure's frame, then the global one.
    s.send(keys("M-^E show Ret v Ret w Ret ^XO ^X1 Esc >"));
    ASSERT_TRUE(s.wait_for_text("----- Defined in [show](a, b) -----")) << s.screen();
    std::vector<std::string> listed;
    for (int r = 0; r < 22; ++r) {
        if (s.row(r).rfind("%a", 0) == 0) listed.push_back(s.row(r));
        EXPECT_EQ(s.row(r).find("%%"), std::string::npos) << s.screen();
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"%a            v", "%a            global"}))
        << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Exec, AKeyboardMacroReplayStopsAtAFailingSearch) {
    home.make("text.txt", "one local two local three\n");
    pty_session s(options("", {"text.txt"}));
    ASSERT_TRUE(s.wait_for_row(0, "one local two local three")) << s.screen();
    s.send(keys("^X( ^S local Esc ! Space ^X)"));
    ASSERT_TRUE(s.wait_for_row(23, "[End macro]")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(0, "one local!  two local three")) << s.screen();
    s.send(keys("Esc 1 0 ^XE"));
    ASSERT_TRUE(s.wait_for_row(23, "Not found")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(0, "one local!  two local!  three")) << s.screen();
    s.send("z");  // the replay is over: the next key is the user's
    ASSERT_TRUE(s.wait_for_row(0, "one local!  two local! z three")) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace vexil::testing

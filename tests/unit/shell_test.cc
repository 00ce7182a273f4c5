// Filters and pipes in process: the programs run through the host shell while the scripted
// terminal stands in for the screen.
#include "host/shell.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/display.hh"
#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "files/filter.hh"
#include "keys.hh"
#include "macro/exec.hh"
#include "scripted_term.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

const std::string FILTER = keys("^X#");
const std::string PIPE = keys("^X@");
const std::string UNDO = keys("^_");

// Every test runs in a scratch directory of its own with a private temporary directory, so
// that stray work files show.
class Shell : public EditorTest {
   protected:
    scratch_dir dir, tmp;
    std::string old_cwd = std::filesystem::current_path();
    void SetUp() override {
        EditorTest::SetUp();
        std::filesystem::current_path(dir.path(""));
        setenv("TMPDIR", tmp.path("").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        std::filesystem::current_path(old_cwd);
        EditorTest::TearDown();
    }
    static int entries(const std::string& d) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(d)) {
            (void)e;
            ++n;
        }
        return n;
    }
    int filter(const std::string& cmd) { return run_keys(FILTER + cmd + keys("Ret")); }
};

TEST_F(Shell, FilterReplacesTheTextKeepsTheNameAndLeavesNoWorkFile) {
    dir.make("fltinp", "a user's own file");
    std::string p = dir.make("list", "pear\napple\nfig\n");
    ASSERT_EQ(readin(p.c_str(), FALSE), TRUE);
    EXPECT_EQ(filter("sort"), TRUE);
    EXPECT_EQ(buffer_text(), "apple\nfig\npear");
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    EXPECT_EQ(std::string(curbp->file_name), p);
    EXPECT_EQ(read_file(dir.path("fltinp")), "a user's own file");
    EXPECT_EQ(read_file(p), "pear\napple\nfig\n");  // the file itself waits for a save
    EXPECT_EQ(entries(tmp.path("")), 0);
    EXPECT_EQ(entries(dir.path("")), 2);
}

TEST_F(Shell, OneUndoBringsTheFilteredTextBack) {
    set_buffer_text("three\ntwo\none");
    ASSERT_EQ(filter("sort"), TRUE);
    ASSERT_EQ(buffer_text(), "one\nthree\ntwo");
    run_keys(UNDO);
    EXPECT_EQ(buffer_text(), "three\ntwo\none");
    // An output that empties the buffer comes back too.
    ASSERT_EQ(filter("true"), TRUE);
    EXPECT_EQ(buffer_text(), "");
    run_keys(UNDO);
    EXPECT_EQ(buffer_text(), "three\ntwo\none");
}

// A filter that copies its input gives the text back as it was, whatever the buffer's line
// ending and wherever a line holds a CR of its own.
TEST_F(Shell, FilterThroughCatKeepsEveryCarriageReturn) {
    struct {
        const char* what;
        const char* text;
        int line_end;
    } cases[] = {
        {"every line ends in a CR", "a\r\nb\r", EOL_LF},
        {"some lines end in a CR", "a\r\nb", EOL_LF},
        {"a CR LF buffer, a line ending in a CR", "a\r\nb", EOL_CRLF},
        {"a CR LF buffer, every line ending in a CR", "a\r\nb\r", EOL_CRLF},
        {"a CR buffer", "a\nb", EOL_CR},
    };
    for (const auto& c : cases) {
        set_buffer_text(c.text);
        curbp->line_end = c.line_end;
        ASSERT_EQ(filter("cat"), TRUE) << c.what;
        EXPECT_EQ(buffer_text(), c.text) << c.what;
        EXPECT_EQ(curbp->line_end, c.line_end) << c.what;
    }
    // Nor does a line terminator set for saving reach the program.
    bytecopy(lterm, "\r\n", NLTERM - 1);
    set_buffer_text("b\r\na");
    ASSERT_EQ(filter("sort"), TRUE);
    EXPECT_EQ(buffer_text(), "a\nb\r");
    lterm[0] = 0;
}

TEST_F(Shell, AFailedFilterKeepsTheText) {
    for (const char* cmd : {"false", "sort; exit 3", "kill -9 $$", "no-such-program-here"}) {
        set_buffer_text("keep\nme");
        curbp->flags &= ~BUF_CHANGED;
        EXPECT_EQ(filter(cmd), FALSE) << cmd;
        EXPECT_EQ(buffer_text(), "keep\nme") << cmd;
        EXPECT_FALSE(curbp->flags & BUF_CHANGED) << cmd;
        EXPECT_EQ(last_message(), "[Execution failed]") << cmd;
    }
    EXPECT_EQ(entries(tmp.path("")), 0);
}

// Every part of a command line reads the text and writes the new one: none reads the
// keyboard or writes to the screen.
TEST_F(Shell, AFilterRedirectsTheWholeCommand) {
    struct {
        const char* cmd;
        const char* want;
    } cases[] = {
        {"cat; true", "b\na"},
        {"sort | tr a-z A-Z | sed s/^/-/", "-A\n-B"},
        {"true && cat", "b\na"},
        {"printf '\\033]0;title\\007'; sort",
         "\x1b]0;title\x07"
         "a\nb"},
        {"sort # a comment", "a\nb"},
        {"sort; echo oops >&2", "a\nb"},  // error output stays out of the text
    };
    for (const auto& c : cases) {
        set_buffer_text("b\na");
        EXPECT_EQ(filter(c.cmd), TRUE) << c.cmd;
        EXPECT_EQ(buffer_text(), c.want) << c.cmd;
    }
    EXPECT_EQ(entries(tmp.path("")), 0);
}

TEST_F(Shell, APipeCommandCapturesTheWholeCommand) {
    EXPECT_EQ(run_keys(std::string(PIPE) + "echo one; echo two | tr a-z A-Z; ls nothing-here\r"),
              FALSE);  // the last part failed: nothing is shown
    EXPECT_EQ(run_keys(std::string(PIPE) + "echo one; echo two | tr a-z A-Z; cat\r"), TRUE);
    EXPECT_EQ(buffer_text(bfind("command", FALSE, 0)), "one\nTWO");
    EXPECT_EQ(run_keys(PIPE + "echo out; echo err >&2" + keys("Ret")), TRUE);
    EXPECT_EQ(buffer_text(bfind("command", FALSE, 0)), "out\nerr");
}

TEST_F(Shell, FilterIsRefusedInViewModeAndRestrictedMode) {
    set_buffer_text("x");
    curbp->modes |= MDVIEW;
    EXPECT_EQ(filter("sort"), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
    curbp->modes &= ~MDVIEW;
    restflag = TRUE;
    for (const std::string& k : {FILTER, PIPE, keys("^X!"), keys("^X$"), keys("^XC")}) {
        EXPECT_EQ(run_keys(k), FALSE);
        EXPECT_EQ(last_message(), "[That command is RESTRICTED]");
    }
    EXPECT_EQ(buffer_text(), "x");
}

TEST_F(Shell, WorkFileNamesFromTheEnvironmentAreQuotedForTheShell) {
    // A temporary directory whose name the shell would otherwise read as commands.
    std::string odd = tmp.path("it's $(touch gotcha) dir");
    std::filesystem::create_directory(odd);
    setenv("TMPDIR", odd.c_str(), 1);
    set_buffer_text("b\na");
    EXPECT_EQ(filter("sort"), TRUE);
    EXPECT_EQ(buffer_text(), "a\nb");
    EXPECT_FALSE(std::filesystem::exists(dir.path("gotcha")));
    EXPECT_EQ(entries(odd), 0);
}

TEST_F(Shell, PipeCommandShowsTheOutputInAViewBufferAndReplacesItOnTheNextRun) {
    dir.make("alpha", "");
    EXPECT_EQ(run_keys(PIPE + keys("ls Ret")), TRUE);
    buffer* bp = bfind("command", FALSE, 0);
    ASSERT_TRUE(bp);
    EXPECT_EQ(curbp, bp);
    EXPECT_TRUE(bp->modes & MDVIEW);
    EXPECT_EQ(std::string(bp->file_name), "command");
    EXPECT_EQ(buffer_text(bp), "alpha");
    EXPECT_NE(wheadp->next, nullptr);  // a window of its own
    // Again from the window that shows it.
    EXPECT_EQ(run_keys(PIPE + keys("echo Space second Ret")), TRUE);
    bp = bfind("command", FALSE, 0);
    ASSERT_TRUE(bp);
    EXPECT_EQ(buffer_text(bp), "second");
    EXPECT_FALSE(std::filesystem::exists(dir.path("command")));
    EXPECT_EQ(entries(tmp.path("")), 0);
}

TEST_F(Shell, ShellCommandShowsEndAndEatsOneKey) {
    EXPECT_EQ(run_keys(keys("^X! true Ret zq")), TRUE);  // z ends the wait, q is typed text
    EXPECT_EQ(buffer_text(), "q");
    EXPECT_EQ(script.messages.back(), "[End]");
    // A function key ends the wait whole: none of its characters is left over as a key.
    type(keys("^X! true Ret"));
    type_code(0);
    type_code(SPEC >> 8);
    type_code('P');
    EXPECT_EQ(run_keys("s"), TRUE);
    EXPECT_EQ(buffer_text(), "qs");
    // From a command line there is no wait: the next key is the command line's own.
    EXPECT_EQ(docmd("shell-command true"), TRUE);
    EXPECT_EQ(run_keys("r"), TRUE);
    EXPECT_EQ(buffer_text(), "qsr");
}

TEST_F(Shell, ShellCommandWaitTakesAWholeCharacter) {
    use_locale("C.UTF-8");
    // Characters of two, three and four bytes end the wait: none of their bytes is typed.
    for (const char* ch : {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"})
        EXPECT_EQ(run_keys(keys("^X! true Ret") + ch + "s"), TRUE) << ch;
    EXPECT_EQ(buffer_text(), "sss");
    // A lead byte that nothing continues ends the wait alone; the key after it is typed.
    EXPECT_EQ(run_keys(keys("^X! true Ret") + "\xC3q"), TRUE);
    EXPECT_EQ(buffer_text(), "sssq");
}

}  // namespace
}  // namespace vexil::testing

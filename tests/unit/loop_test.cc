// The command loop: self-insertion, numeric arguments in both styles, prefixes, exit.
#include <gtest/gtest.h>

#include <climits>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/message.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "keys.hh"

namespace vexil::testing {
namespace {

using Loop = EditorTest;

// Each plain character runs as a command that inserts itself at the point, so five keys leave the
// offset at 5 and mark the buffer changed.
TEST_F(Loop, TypedTextLandsInTheBuffer) {
    run_keys("hello");
    EXPECT_EQ(buffer_text(), "hello");
    EXPECT_EQ(curwp->dot_offset, 5);
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
}

// The keys to feed, the text they leave in an empty buffer, and the status run_keys returns.
struct arg_case {
    const char* keys;
    const char* text;
    int status;
};

class NumericArgument : public EditorTest, public ::testing::WithParamInterface<arg_case> {};

TEST_P(NumericArgument, GivesTheCountThePartsDescribe) {
    const arg_case& c = GetParam();
    EXPECT_EQ(run_keys(keys(c.keys)), c.status);
    EXPECT_EQ(buffer_text(), c.text);
}

// Found by GoogleTest through the namespace of arg_case. It shows the expected text because the
// keys hold control characters.
void PrintTo(const arg_case& c, std::ostream* os) { *os << "keys of \"" << c.text << "\""; }

INSTANTIATE_TEST_SUITE_P(
    Cases, NumericArgument,
    ::testing::Values(arg_case{"Esc 5x", "xxxxx", TRUE},          // meta digit
                      arg_case{"Esc 12y", "yyyyyyyyyyyy", TRUE},  // several meta digits
                      arg_case{"Esc -x", "", TRUE},               // lone minus gives 0
                      arg_case{"^U a", "aaaa", TRUE},             // ^U a
                      arg_case{"^U ^U a", "aaaaaaaaaaaaaaaa", TRUE},
                      arg_case{"^U ^U 3a", "aaa", TRUE},         // first digit replaces
                      arg_case{"^U 12-", "------------", TRUE},  // '-' after digits
                      arg_case{"^U -a", "", FALSE},              // ^U - a: n = -1
                      arg_case{"^U 0b", "", TRUE}));             // a count of 0

// Globals, because a bound command is a plain function with nowhere else to keep what it saw.
// Tests that count calls set mf_calls to 0 first.
int mf_calls;
int mf_n;
int mf_f;
int record_mf(int f, int n) {
    ++mf_calls;
    mf_f = f;
    mf_n = n;
    return TRUE;
}

TEST_F(Loop, LowerCaseAfterMetaRunsTheCapitalsBinding) {
    addbind(META | 'F', BIND_CMD, record_mf, nullptr);
    mf_calls = 0;
    run_keys(keys("Esc f"));
    EXPECT_EQ(mf_calls, 1);
    EXPECT_EQ(mf_f, FALSE);
    EXPECT_EQ(mf_n, 1);
}

TEST_F(Loop, ArgumentBeforeAPrefixCarriesOver) {
    addbind(CTLX | 'Q', BIND_CMD, record_mf, nullptr);
    mf_calls = 0;
    run_keys(keys("^U 7 ^X q"));
    EXPECT_EQ(mf_calls, 1);
    EXPECT_EQ(mf_f, TRUE);
    EXPECT_EQ(mf_n, 7);
}

TEST_F(Loop, HugeArgumentsStayAtTheLargestCount) {
    addbind(CTLX | 'Q', BIND_CMD, record_mf, nullptr);
    run_keys(keys("Esc 99999999999999 ^X q"));
    EXPECT_EQ(mf_n, INT_MAX);
    run_keys(keys("^U -99999999999999 ^X q"));
    EXPECT_EQ(mf_n, -INT_MAX);
}

TEST_F(Loop, MetaDigitBoundIsRunNotTakenAsArgument) {
    addbind(META | '5', BIND_CMD, record_mf, nullptr);
    mf_calls = 0;
    run_keys(keys("Esc 5x"));
    EXPECT_EQ(mf_calls, 1);
    EXPECT_EQ(buffer_text(), "x");
}

// Other tests bind this same key, so this one also depends on their bindings not lasting beyond
// them.
TEST_F(Loop, UnboundKeyBeepsAndSaysSo) {
    int bells = script.bells;
    EXPECT_EQ(run_keys(keys("^X q")), FALSE);  // ^X Q is not bound
    EXPECT_EQ(script.bells, bells + 1);
    EXPECT_EQ(last_message(), "[Key not bound]");
}

TEST_F(Loop, ExitWithArgumentGivesItsStatus) {
    run_keys(keys("typed Esc 3 ^X^C"));
    EXPECT_TRUE(gflags & GFL_EXIT);
    EXPECT_EQ(eexitval, 3);
}

TEST_F(Loop, ExitAsksAboutChangedBuffers) {
    // The x changes the buffer, which brings up the question; n keeps the editor running, and the
    // second try answers y.
    run_keys(keys("x ^X^C n"));
    EXPECT_FALSE(gflags & GFL_EXIT);
    run_keys(keys("^X^C y"));
    EXPECT_TRUE(gflags & GFL_EXIT);
    EXPECT_EQ(eexitval, 0);
}

TEST_F(Loop, OverwriteReplacesAndTabAbsorbs) {
    // With stops every 8 columns, the tab after "ab" covers columns 2 to 7 and c stands at column
    // 8. Text typed in front of the tab narrows it, so c does not move until the tab is used up.
    set_buffer_text("ab\tc");
    curbp->modes |= MDOVER;
    run_keys("XY");  // replaces a and b
    EXPECT_EQ(buffer_text(), "XY\tc");
    run_keys("ZZZZ");  // columns 2 to 5 are not the tab's last column: in front of it
    EXPECT_EQ(buffer_text(), "XYZZZZ\tc");
    run_keys("W");  // column 6: still in front
    run_keys("V");  // column 7, the tab's last column: the tab is replaced
    EXPECT_EQ(buffer_text(), "XYZZZZWVc");
}

TEST_F(Loop, ReplaceModeReplacesTabs) {
    set_buffer_text("\tc");
    curbp->modes |= MDREPL;
    // Unlike overwrite mode, the tab's width does not count: a takes the place of the whole tab
    // and b that of c.
    run_keys("ab");
    EXPECT_EQ(buffer_text(), "ab");
}

TEST_F(Loop, WrapHookRunsForASpacePastTheFillColumnUnlessTheCountIsNegative) {
    wraphook = keybinding{0, BIND_CMD, record_mf, nullptr};
    curbp->modes |= MDWRAP;
    fillcol = 3;
    set_buffer_text("abcde");
    curwp->dot_offset = 5;
    mf_calls = 0;
    run_keys(keys("^U -1 Space"));
    EXPECT_EQ(mf_calls, 0);
    run_keys(" ");
    EXPECT_EQ(mf_calls, 1);
    EXPECT_EQ(buffer_text(), "abcde ");
}

// Sets off the append rule of kills, as a hook that ran a command of its own would.
int clear_lastflag(int, int) {
    lastflag = 0;
    return TRUE;
}

TEST_F(Loop, CommandHookLeavesTheFlagsOfThePreviousCommand) {
    cmdhook = keybinding{0, BIND_CMD, clear_lastflag, nullptr};
    set_buffer_text("one\ntwo");
    run_keys(keys("^K ^K ^K"));  // three kills in a row append into one kill buffer
    EXPECT_EQ(killed_text(), "one\rtwo");
}

int hook_calls = 0;
int fail_counted(int, int) {
    ++hook_calls;
    return FALSE;
}
int succeed_then_fail(int, int) { return ++hook_calls == 1 ? TRUE : FALSE; }

// A command hook that fails twice in a row is unset, the failures counted from start-up: one
// failure left over from an earlier run of the editor does not count.
TEST_F(Loop, FailingCommandHookIsUnsetAtItsSecondFailureSinceStartUp) {
    hook_calls = 0;
    cmdhook = keybinding{0, BIND_CMD, succeed_then_fail, nullptr};
    run_keys("a");  // the hook runs before the key and again before the next read: it fails
    ASSERT_EQ(hook_calls, 2);
    EXPECT_EQ(cmdhook.fn, succeed_then_fail);
    stop_editor();
    start_editor();
    hook_calls = 0;
    cmdhook = keybinding{0, BIND_CMD, fail_counted, nullptr};
    run_keys("a");
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(cmdhook.fn, nullproc);
    EXPECT_EQ(lastmesg, std::string("[$cmdhook failed twice and was unset]"));
}

}  // namespace
}  // namespace vexil::testing

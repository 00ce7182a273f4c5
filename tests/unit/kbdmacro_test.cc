// Keyboard macros: recording raw characters inside key reading and replaying them, with
// counts, prompts, function keys, the abort key and the full store.
#include "dispatch/kbdmacro.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor_fixture.hh"
#include "host/keyboard.hh"
#include "keys.hh"
#include "scripted_term.hh"
#include "text/buffer.hh"

namespace vexil::testing {
namespace {

const std::string BEGIN = keys("^X(");
const std::string END = keys("^X)");
const std::string PLAY = keys("^XE");

using KbdMacro = EditorTest;

TEST_F(KbdMacro, ARecordedMacroReplaysWithACount) {
    run_keys(BEGIN + "abc" + END);
    EXPECT_EQ(buffer_text(), "abc");
    EXPECT_EQ(kbd_length(), 5);  // the keys of end-macro are recorded too
    EXPECT_EQ(run_keys(keys("Esc 3") + PLAY), TRUE);
    EXPECT_EQ(buffer_text(), "abcabcabcabc");
    EXPECT_EQ(kbdmode, 0);
    // The next key comes from the keyboard again.
    run_keys("z");
    EXPECT_EQ(buffer_text(), "abcabcabcabcz");
}

TEST_F(KbdMacro, NothingRecordedOrACountBelowOneReplaysNothing) {
    for (const char* k : {"^XE", "Esc 4 ^XE", "Esc 0 ^XE", "Esc - ^XE"}) {
        EXPECT_EQ(run_keys(keys(k) + "q"), TRUE);
        EXPECT_EQ(kbdmode, 0);
    }
    EXPECT_EQ(buffer_text(), "qqqq");
    run_keys(BEGIN + "x" + END);
    run_keys(keys("Esc 0") + PLAY);
    EXPECT_EQ(buffer_text(), "qqqqx");
}

// Each recording is typed in one run: the key that ends a scripted run would be recorded.
TEST_F(KbdMacro, StateErrorsLeaveTheMachineAsItWas) {
    EXPECT_EQ(run_keys(END), FALSE);
    EXPECT_EQ(last_message(), "%Macro not active");
    script.messages.clear();
    run_keys(BEGIN + "a" + BEGIN + PLAY + "b" + END);
    EXPECT_NE(std::find(script.messages.begin(), script.messages.end(), "%Macro already active"),
              script.messages.end());
    EXPECT_EQ(kbd_length(), 1 + 2 + 2 + 1 + 2);  // the refused attempts are recorded too
    EXPECT_EQ(buffer_text(), "ab");
    run_keys(PLAY);
    EXPECT_EQ(buffer_text(), "aba");  // the refused begin-macro stops the replay
    EXPECT_EQ(kbdmode, 0);
}

TEST_F(KbdMacro, PromptAnswersAndFunctionKeysReplay) {
    set_buffer_text("one\ntwo");
    // select-buffer answered "other", then a function key (FN<: beginning-of-file) and a
    // letter.
    type(BEGIN + keys("^X bother Ret"));
    type_code(0);
    type_code(SPEC >> 8);
    type_code('<');
    type(std::string("k") + END);
    run_keys("");
    EXPECT_EQ(std::string(curbp->buf_name), "other");
    EXPECT_EQ(buffer_text(), "k");
    run_keys(keys("^X bmain Ret Esc >"));
    run_keys(PLAY);
    EXPECT_EQ(std::string(curbp->buf_name), "other");
    EXPECT_EQ(buffer_text(), "kk");
}

TEST_F(KbdMacro, AbortStopsRecordingAndAReplayReachingIt) {
    run_keys(BEGIN + keys("ab ^G cd"));
    EXPECT_EQ(kbdmode, 0);
    EXPECT_EQ(kbd_length(), 3);  // the abort key ends the macro
    EXPECT_EQ(buffer_text(), "abcd");
    script.messages.clear();
    run_keys(keys("Esc 5") + PLAY);
    EXPECT_EQ(buffer_text(), "abcdab");  // one pass, stopped at the abort key
    EXPECT_EQ(last_message(), "[Aborted]");
}

TEST_F(KbdMacro, AFullStoreEndsTheRecordingWithABeep) {
    int bells = script.bells;
    run_keys(BEGIN + std::string(NKBDM + 10, 'x'));
    EXPECT_EQ(kbdmode, 0);
    EXPECT_EQ(kbd_length(), NKBDM - 1);
    EXPECT_EQ(script.bells, bells + 1);
    set_buffer_text("");
    run_keys(PLAY);
    EXPECT_EQ(buffer_text(), std::string(NKBDM - 1, 'x'));
}

TEST_F(KbdMacro, APasteIsRecordedAsItsTextAndAnUnknownSequenceNotAtAll) {
    paste_set("x\ny", 3);
    type(BEGIN);
    type("a");
    type_code(KEY_PASTE);
    type_code(KEY_UNKNOWN);
    run_keys(END);
    EXPECT_EQ(buffer_text(), "ax\ny");
    EXPECT_EQ(kbd_length(), 1 + 2 + 2);  // "a", the paste and its length, ^X)
    paste_set("other", 5);               // a later paste does not change the recording
    EXPECT_EQ(run_keys(keys("Esc 2") + PLAY), TRUE);
    EXPECT_EQ(buffer_text(), "ax\nyax\nyax\ny");
    run_keys(keys("^_"));  // ^_: the replayed paste is a step of its own
    EXPECT_EQ(buffer_text(), "ax\nyax\nya");
}

// The key that ends an incremental search runs as a command of its own, once: recorded once,
// replayed once, and nothing is left over for the key after the replay.
TEST_F(KbdMacro, TheKeyThatEndsAnIncrementalSearchRunsOnceOnReplay) {
    set_buffer_text("abcabcabc");
    run_keys(keys("^X( ^XS b ^F ^X)"));
    EXPECT_EQ(curwp->dot_offset, 3);  // b found, then ^F moves one on
    run_keys(keys("M-< ^XE"));
    EXPECT_EQ(curwp->dot_offset, 3);
    run_keys(keys("z"));
    EXPECT_EQ(buffer_text(), "abczabcabc");
}

}  // namespace
}  // namespace vexil::testing

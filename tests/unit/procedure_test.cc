// Executed buffers: directives with their skip depth, loops, labels, return values,
// procedures with parameters and locals, command files, procedures bound to keys, the
// stepper, and the errors each of them reports with its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/display.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "scratch_dir.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

class Procedure : public EditorTest {
   protected:
    // Fills the buffer name with the lines of text ('\n' between lines) and executes it.
    int run(const std::string& text, const char* name = "script") {
        buffer* bp = fill(name, text);
        return dobuf(bp);
    }
    buffer* fill(const char* name, const std::string& text) {
        buffer* bp = bfind(name, TRUE, 0);
        while (lforw(bp->header) != bp->header)
            lfree(lforw(bp->header));
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            if (nl == std::string::npos) nl = text.size();
            std::string part = text.substr(start, nl - start);
            addline(bp, part.c_str());
            start = nl + 1;
        }
        return bp;
    }
    std::string var(const char* name) { return gtusr(name); }
};

// Calls dobuf directly, because run("") would add one empty line and the buffer would no longer be
// without lines.
TEST_F(Procedure, AnEmptyBufferRunsAndSucceeds) { EXPECT_EQ(dobuf(bfind("empty", TRUE, 0)), TRUE); }

// The inner !if stands in a skipped part, so its TRUE must not start execution and its !endif must
// close only itself. If it ended the outer skip, %c would be set.
TEST_F(Procedure, ConditionsRunOnlyTheChosenPart) {
    EXPECT_EQ(run("!if &equal 1 2\n"
                  "  set %a then\n"
                  "  !if TRUE\n"
                  "    set %b nested\n"
                  "  !endif\n"
                  "  set %c still-skipped\n"
                  "!else\n"
                  "  set %a else\n"
                  "!endif\n"
                  "set %d after"),
              TRUE);
    EXPECT_EQ(var("a"), "else");
    EXPECT_EQ(var("b"), "ERROR");
    EXPECT_EQ(var("c"), "ERROR");
    EXPECT_EQ(var("d"), "after");
    EXPECT_EQ(execlevel, 0);
}

// Five outer passes each add %j = 3, giving 15. The !break leaves from inside an !if whose !endif
// is then not reached, and the lines after the inner loop must still run.
TEST_F(Procedure, LoopsCountBreakAndSkip) {
    EXPECT_EQ(run("set %i 0\n"
                  "set %n 0\n"
                  "!while &less %i 5\n"
                  "  set %i &add %i 1\n"
                  "  set %j 0\n"
                  "  !while TRUE\n"
                  "    set %j &add %j 1\n"
                  "    !if &equal %j 3\n"
                  "      !break\n"
                  "    !endif\n"
                  "  !endwhile\n"
                  "  set %n &add %n %j\n"
                  "!endwhile\n"
                  "!while FALSE\n"
                  "  set %never 1\n"
                  "!endwhile"),
              TRUE);
    EXPECT_EQ(var("i"), "5");
    EXPECT_EQ(var("n"), "15");  // the break left only the inner loop
    EXPECT_EQ(var("never"), "ERROR");
}

TEST_F(Procedure, LoopErrorsAreFoundBeforeAnythingRuns) {
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"set %x 1\n!endwhile", "%!ENDWHILE with no preceding !WHILE in < script> at line 2"},
        {"set %x 1\n!while TRUE\nset %y 1",
         "%!WHILE with no matching !ENDWHILE in < script> at line 4"},
        {"set %x 1\n!break", "%!BREAK outside of any !WHILE loop in < script> at line 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text), FALSE) << c.text;
        EXPECT_EQ(last_message(), c.message) << c.text;
        EXPECT_EQ(var("x"), "ERROR") << c.text;
        EXPECT_EQ(exec_error, TRUE);
    }
    EXPECT_EQ(bfind("script", FALSE, 0)->nexec, 0);
}

// A bare !endwhile fails the whole buffer when it counts as a loop line. Here it is only text to
// be stored, and p is not called, so the run goes on to set %x.
TEST_F(Procedure, LoopsInsideAStoredProcedureDoNotPairWithTheBuffers) {
    EXPECT_EQ(run("store-procedure p\n"
                  "!endwhile\n"
                  "!endm\n"
                  "set %x 1"),
              TRUE);
    EXPECT_EQ(var("x"), "1");
}

// "ab" is enough to reach "*abc", while an indented "*deep" is no label. The error names the line
// of the !goto, where the search began.
TEST_F(Procedure, GotoFindsLabelsByPrefixInTheFirstColumn) {
    EXPECT_EQ(run("!goto ab\n"
                  "set %x skipped\n"
                  "*abc\n"
                  "set %y reached"),
              TRUE);
    EXPECT_EQ(var("x"), "ERROR");
    EXPECT_EQ(var("y"), "reached");
    EXPECT_EQ(run("!goto deep\n  *deep\nset %z 1"), FALSE);
    EXPECT_EQ(last_message(), "%No such label in < script> at line 1");
    EXPECT_EQ(run("!bogus"), FALSE);
    EXPECT_EQ(last_message(), "%Unknown Directive in < script> at line 1");
}

TEST_F(Procedure, ReturnSetsTheValueAndEndsTheExecution) {
    EXPECT_EQ(run("!return &add 1 2\nset %x 1"), TRUE);
    EXPECT_STREQ(rval, "3");
    EXPECT_EQ(var("x"), "ERROR");
    // Without a value, !return empties rval, so the "3" of the previous run does not linger.
    EXPECT_EQ(run("!return"), TRUE);
    EXPECT_STREQ(rval, "");
}

TEST_F(Procedure, AFailingLineStopsTheBufferAtThatLine) {
    buffer* bp = fill("script", "set %a 1\n; a comment\n\nbackward-character\nset %b 1");
    EXPECT_EQ(dobuf(bp), FALSE);
    EXPECT_EQ(last_message(), "%Macro Failed in < script> at line 4");
    EXPECT_STREQ(lastmesg, "\n%Macro Failed in < script> at line 4");
    EXPECT_EQ(var("b"), "ERROR");
    EXPECT_EQ(bp->dot_line, lforw(lforw(lforw(lforw(bp->header)))));
    EXPECT_EQ(run("!force backward-character\nset %c 1"), TRUE);
    EXPECT_EQ(var("c"), "1");
    // The loop's pause takes the next key; the report it shows above itself is not a
    // message of its own.
    run_keys(" ");
    EXPECT_EQ(exec_error, FALSE);
    EXPECT_STREQ(lastmesg, "\n--- Press any key to Continue ---");
    EXPECT_EQ(buffer_text(), "");
}

TEST_F(Procedure, ProceduresTakeParametersFromTheLineOrTheKeyboard) {
    ASSERT_EQ(run("store-procedure p a b\n"
                  "  !return &cat %a %b\n"
                  "!endm"),
              TRUE);
    // A procedure lives in an invisible buffer whose name is its own in brackets.
    buffer* p = bfind("[p]", FALSE, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nargs, 2);
    EXPECT_TRUE(p->flags & BUF_INVISIBLE);
    EXPECT_EQ(docmd("p one two"), TRUE);
    EXPECT_STREQ(rval, "onetwo");
    EXPECT_EQ(docmd("set %r &call p x y"), TRUE);
    EXPECT_EQ(var("r"), "xy");
    EXPECT_EQ(var("a"), "ERROR");  // parameters are local

    // Called by key with nothing on the line, the procedure prompts for each parameter in order.
    // The empty key queue afterwards shows that there were exactly as many prompts as answers.
    EXPECT_EQ(run_keys(keys("M-^E p Ret first Ret second Ret")), TRUE);
    EXPECT_STREQ(rval, "firstsecond");
    EXPECT_TRUE(script.keys.empty());

    // Storing p again replaces the version with two parameters, so the next call must ask for
    // nothing beyond the name.
    ASSERT_EQ(run("store-procedure p\n!return none\n!endm"), TRUE);
    EXPECT_EQ(run_keys(keys("M-^E p Ret")), TRUE);
    EXPECT_STREQ(rval, "none");
    EXPECT_EQ(run_keys(keys("M-^E nosuch Ret")), FALSE);
    EXPECT_EQ(last_message(), "No such procedure");
    EXPECT_EQ(docmd("0 execute-procedure p"), TRUE);
    EXPECT_EQ(docmd("set %r &call nosuch"), FALSE);
}

// inner declares no %x, so the lookup goes on to outer's table and finds "mine" before the global.
// Once outer ends, its table must be off the chain, leaving uv_head at uv_global.
TEST_F(Procedure, LocalsHideGlobalsAndCalleesSeeTheirCallersLocals) {
    ASSERT_EQ(run("store-procedure inner\n!return %x\n!endm\n"
                  "store-procedure outer\nlocal %x\nset %x mine\nset %seen &call inner\n!endm"),
              TRUE);
    ASSERT_EQ(docmd("set %x global"), TRUE);
    EXPECT_EQ(docmd("outer"), TRUE);
    EXPECT_EQ(var("seen"), "mine");
    EXPECT_EQ(var("x"), "global");
    EXPECT_EQ(uv_head, uv_global);
}

TEST_F(Procedure, ProceduresBoundToKeysRunOnTheKeyAndGoWithTheirBuffer) {
    ASSERT_EQ(run("store-procedure tick\nset %n &add %n 1\n!endm"), TRUE);
    ASSERT_EQ(docmd("set %n 0"), TRUE);
    ASSERT_EQ(docmd("macro-to-key tick ^X^]"), TRUE);
    keybinding* kp = getbind(CTLX | CTRL | ']');
    ASSERT_NE(kp, nullptr);
    EXPECT_EQ(kp->type, BIND_BUF);
    EXPECT_EQ(run_keys(keys("^X^]")), TRUE);
    EXPECT_EQ(run_keys(keys("Esc 3 ^X^]")), TRUE);
    EXPECT_EQ(run_keys(keys("Esc 0 ^X^]")), TRUE);
    EXPECT_EQ(var("n"), "4");
    EXPECT_EQ(docmd("macro-to-key nosuch ^X^]"), FALSE);
    EXPECT_EQ(last_message(), "Macro not defined");
    EXPECT_EQ(set_key(&cmdhook, "tick"), TRUE);
    EXPECT_EQ(cmdhook.type, BIND_BUF);
    cmdhook = keybinding{};
    EXPECT_EQ(docmd("delete-buffer [tick]"), TRUE);
    EXPECT_EQ(getbind(CTLX | CTRL | ']'), nullptr);
}

// Storing p succeeds because its body is not executed yet. The refusal comes when p runs and tries
// to replace itself, and it must not leave the editor storing lines.
TEST_F(Procedure, ARedefinitionWhileRunningIsRefused) {
    ASSERT_EQ(run("store-procedure p\nstore-procedure p\nset %x 1\n!endm\n!endm"), TRUE);
    EXPECT_EQ(docmd("p"), FALSE);
    EXPECT_EQ(mstore, FALSE);
}

// Each level adds to %d before calling itself, so the count equals the number of levels that got
// to run, MAXNEST. The error unwinds through all of them, and nexec must come back to 0.
TEST_F(Procedure, RecursionEndsAtAFixedDepth) {
    ASSERT_EQ(run("store-procedure forever\nset %d &add %d 1\nforever\n!endm"), TRUE);
    ASSERT_EQ(docmd("set %d 0"), TRUE);
    EXPECT_EQ(docmd("forever"), FALSE);
    EXPECT_EQ(var("d"), std::to_string(MAXNEST));
    EXPECT_NE(last_message().find("%Macro nesting too deep in < [forever]>"), std::string::npos)
        << last_message();
    EXPECT_EQ(bfind("[forever]", FALSE, 0)->nexec, 0);
    EXPECT_EQ(docmd("set %d 0"), TRUE);  // nothing is left unwinding
    EXPECT_EQ(var("d"), "0");
}

// A line of values nested tens of thousands deep fails with its reason instead of running
// the stack out; one nested as deep as real lines go still has its value.
TEST_F(Procedure, ValuesNestedTooDeepFailTheLine) {
    auto nested = [](const char* fn, int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += fn;
        return s + "1";
    };
    ASSERT_EQ(docmd("set %x kept"), TRUE);
    for (const char* fn : {"&neg ", "&add 1 ", "&ind "}) {
        EXPECT_NE(run("set %x " + nested(fn, 30000) + "\nset %x later"), TRUE) << fn;
        EXPECT_NE(last_message().find("%Macro nesting too deep in < script> at line 1"),
                  std::string::npos)
            << last_message();
        EXPECT_EQ(var("x"), "kept") << fn;
    }
    EXPECT_EQ(run("set %x " + nested("&neg ", 150)), TRUE);
    EXPECT_EQ(var("x"), "1");
    EXPECT_EQ(docmd("set %x &add 2 3"), TRUE);  // nothing is left failing
    EXPECT_EQ(var("x"), "5");
}

TEST_F(Procedure, TheExecutingBufferMayChangeUnderItsOwnLines) {
    // The buffer runs the text it held when it started, whatever its lines do to it.
    EXPECT_EQ(run("beginning-of-file\n2 kill-to-end-of-line\nset %x done", "main"), TRUE);
    EXPECT_EQ(var("x"), "done");
    EXPECT_EQ(buffer_text(), "set %x done");
}

// Searches the whole message history, since a stepper prompt is soon replaced by later messages
// and last_message() would miss it.
bool shown(const std::string& text) {
    return std::find(script.messages.begin(), script.messages.end(), text) != script.messages.end();
}

TEST_F(Procedure, TheStepperShowsEachLineAndObeysItsKeys) {
    ASSERT_EQ(run("store-procedure q\ninsert-string q\n!endm"), TRUE);
    macbug = TRUE;
    type("  ");
    EXPECT_EQ(run("insert-string a\ninsert-string b"), TRUE);
    EXPECT_TRUE(shown("<<<script:insert-string b>>>"));

    type(keys("^G"));
    EXPECT_EQ(run("insert-string c"), FALSE);
    EXPECT_EQ(last_message(), "[Macro aborted] in < script> at line 1");
    EXPECT_EQ(exec_error, TRUE);

    type("s ");  // step over: the procedure runs unstepped, the stepper comes back after it
    EXPECT_EQ(run("q\ninsert-string d"), TRUE);
    EXPECT_EQ(macbug, TRUE);

    type(keys("Esc"));  // the meta key turns the stepper off
    EXPECT_EQ(run("insert-string e\ninsert-string f"), TRUE);
    EXPECT_EQ(macbug, FALSE);
    EXPECT_EQ(buffer_text(), "abqdef");
    EXPECT_TRUE(script.keys.empty());
}

TEST_F(Procedure, TheStepperTracksAnExpressionAndConfirmsChanges) {
    macbug = TRUE;
    type(" ");  // the confirmation of the change
    ASSERT_EQ(docmd("set %k 9"), TRUE);
    EXPECT_TRUE(shown("(((%k <- 9)))"));
    type(keys("t%k Ret Space"));
    EXPECT_EQ(run("insert-string x"), TRUE);
    EXPECT_TRUE(shown("<<<[=9]script:insert-string x>>>"));
    EXPECT_TRUE(script.keys.empty());
}

TEST_F(Procedure, TheStepperEvaluatesRunsCommandsAndExplainsItsKeys) {
    macbug = TRUE;
    // ?: the key list; e: an expression and its value, then a key; c: a command line;
    // z: no such key (the bell); space: the line runs.
    type("?e&add 2 3" + keys("Ret") + "xcinsert-string typed" + keys("Ret z Space"));
    EXPECT_EQ(run("insert-string !"), FALSE);  // the line itself fails: no value
    EXPECT_TRUE(
        shown("(e)val exp, (c/x)ommand, (t)rack exp, (^G)abort, <SP>exec, <META> stop debug"));
    EXPECT_TRUE(shown(" = [5]"));
    EXPECT_EQ(buffer_text(), "typed");
    EXPECT_EQ(script.bells, 1);
    EXPECT_TRUE(script.keys.empty());
    macbug = FALSE;
}

TEST_F(Procedure, AValueWithoutMemoryLeavesTheVariableAsItWas) {
    ASSERT_EQ(docmd("set %v old"), TRUE);
    room_inject(1, true);
    // A value that fits the old one's buffer takes no new memory: this one does not fit.
    EXPECT_EQ(docmd("set %v a-new-value-longer-than-the-room-of-the-old"), FALSE);
    room_inject(0);
    EXPECT_EQ(last_message(), "%Out of memory");
    EXPECT_EQ(var("v"), "old");
}

// Each allocation of an execution fails in turn: whatever stops, nothing is left behind.
TEST_F(Procedure, FailedAllocationsLeaveNoExecutionBehind) {
    const char* text =
        "store-procedure p a\n!return &cat %a x\n!endm\n"
        "local %l\nset %l 1\n!while &less %l 3\n  set %l &add %l 1\n  set %r &call p %l\n"
        "!endwhile\ninsert-string %r";
    buffer* bp = fill("script", text);
    for (long nth = 1; nth < 60; ++nth) {
        set_buffer_text("");
        room_inject(nth, true);
        // The result is ignored, as a failed allocation may or may not end the run. What matters
        // is that the locals, the skip depth and the execution count are back at rest.
        dobuf(bp);
        room_inject(0);
        ASSERT_EQ(uv_head, uv_global) << nth;
        ASSERT_EQ(execlevel, 0) << nth;
        ASSERT_EQ(bp->nexec, 0) << nth;
        // A run cut short between store-procedure and !endm may still be storing, and the next
        // pass would then begin in that state.
        mstore = FALSE;
        bstore = nullptr;
    }
    set_buffer_text("");
    EXPECT_EQ(dobuf(bp), TRUE);
    // %l goes from 1 to 2 and 3, the calls return "2x" and then "3x", and the loop ends at 3 with
    // the last value in %r.
    EXPECT_EQ(buffer_text(), "3x");
}

TEST_F(Procedure, TheCommandLineSetsVariablesWithI) {
    // Writable arrays, since argv holds plain char pointers. "-i%who" takes the next argument as
    // its value.
    char prog[] = "vexil", a1[] = "-i%who", a2[] = "me", a3[] = "-i$nosuch", a4[] = "afile";
    char* argv[] = {prog, a1, a2, a3, a4, nullptr};
    EXPECT_EQ(dcline(5, argv, FALSE), TRUE);
    EXPECT_EQ(var("who"), "me");
    EXPECT_NE(bfind("afile", FALSE, 0), nullptr);  // the value after an unknown name is a file
}

class CommandFile : public Procedure {
   protected:
    // Declared before dir, whose initializer uses it: members are initialized in order of
    // declaration.
    scratch_dir scratch;
    std::string dir = scratch.dir();
    std::string make(const std::string& name, const std::string& text) {
        return scratch.make(name, text);
    }
};

TEST_F(CommandFile, ExecuteFileTriesTheNameThenWithCmd) {
    make("setup.cmd", "set %x from-file\n");
    std::string cl = "execute-file " + dir + "/setup";
    EXPECT_EQ(docmd(cl.c_str()), TRUE);
    EXPECT_EQ(var("x"), "from-file");
    EXPECT_EQ(bfind("setup.cmd", FALSE, 0), nullptr);  // deleted after success
    EXPECT_EQ(run_keys(keys("M-^S") + dir + keys("/none Ret")), FALSE);
    EXPECT_EQ(last_message(), "%No such file as " + dir + "/none.cmd");
}

TEST_F(CommandFile, AFailingFileStaysWithItsPointOnTheLine) {
    std::string p = make("bad.cmd", "set %x 1\nnosuch-command\n");
    EXPECT_EQ(dofile(p.c_str()), FALSE);
    buffer* bp = bfind("bad.cmd", FALSE, 0);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->dot_line, lforw(lforw(bp->header)));
    EXPECT_TRUE(bp->modes & MDVIEW);
}

}  // namespace
}  // namespace vexil::testing

// Buffers: clearing, switching with the hooks, deleting, the default buffer, the buffer
// list with its columns, and the buffer commands.
#include "text/buffer.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/display.hh"
#include "display/window.hh"
#include "edit/buffers.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "scratch_dir.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

using Buffers = EditorTest;

// The lines of a buffer, in order.
std::vector<std::string> lines_of(const buffer* bp) {
    std::vector<std::string> out;
    for (line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp))
        out.emplace_back(ltext(lp), static_cast<size_t>(llength(lp)));
    return out;
}

// The buffer names in "[Buffers]", after the three heading lines.
std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    std::vector<std::string> rows = lines_of(blistp);
    for (size_t i = 3; i < rows.size(); ++i) {
        // The name starts at column 25, after 4 columns of flags, 11 of modes and 7 of size, each
        // followed by a space. It is taken up to the next space, so a name with a space in it
        // would come back cut.
        std::string name = rows[i].substr(25);
        names.push_back(name.substr(0, name.find(' ')));
    }
    return names;
}

// A buffer holding text, its lines added directly.
buffer* filled(const char* name, std::initializer_list<const char*> text, int flags = 0) {
    // A buffer that already has this name is found rather than made, and the text is then added
    // after its lines.
    buffer* bp = bfind(name, TRUE, flags);
    for (const char* s : text)
        addline(bp, s);
    return bp;
}

TEST_F(Buffers, ListedByNameAndRenamedKeepsItsPlace) {
    // Made out of order on purpose, so that the sorted list shows that each new buffer is put into
    // its place by name.
    for (const char* name : {"b", "a", "c"})
        ASSERT_NE(bfind(name, TRUE, 0), nullptr);
    ASSERT_EQ(makelist(FALSE), TRUE);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"a", "b", "c", "main"}));

    // The name is overwritten in the buffer itself, without moving it. The order is set when a
    // buffer is made, not when it is listed, so z stays where a was.
    bytecopy(bfind("a", FALSE, 0)->buf_name, "z", NBUFN - 1);
    ASSERT_EQ(makelist(FALSE), TRUE);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"z", "b", "c", "main"}));
}

TEST_F(Buffers, ListHasExactColumns) {
    gmode = MDWRAP | MDVIEW;
    // The three flags fill the three columns after the @. The size counts a newline for each line:
    // "ab" and "c" make 3 + 2 = 5.
    buffer* bp = filled("x", {"ab", "c"}, BUF_CHANGED | BUF_TRUNCATED | BUF_NARROWED);
    bp->modes = MDCMOD | MDMAGIC;
    bytecopy(bp->file_name, "/tmp/x.txt", NFILEN - 1);
    ASSERT_EQ(makelist(FALSE), TRUE);
    std::vector<std::string> rows = lines_of(blistp);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "ACTN   Modes        Size Buffer          File");
    EXPECT_EQ(rows[1], "---- ----------- ------- --------------- ----");
    EXPECT_EQ(rows[2], "     W...V......         Global Modes");
    EXPECT_EQ(rows[3], "@    ...........       0 main ");  // made before gmode changed
    // the file name starts in column 41
    EXPECT_EQ(rows[4], "@*#< .C....M....       5 x " + std::string(14, ' ') + "/tmp/x.txt");
    // Filling the list must not make its own buffer look changed or tied to a file.
    EXPECT_FALSE(blistp->flags & BUF_CHANGED);
    EXPECT_EQ(blistp->file_name[0], 0);
}

TEST_F(Buffers, ListShowsUndoColumnsAndInvisibleBuffersWhenAsked) {
    dispundo = TRUE;
    buffer* bp = filled("hidden", {"abc"}, BUF_INVISIBLE);
    // The values are set by hand so that the expected row is exact: no @ in the first column, and
    // known numbers in the two undo columns.
    bp->active = 0;
    bp->last_access = 42;
    bp->undo_count = 7;
    ASSERT_EQ(makelist(FALSE), TRUE);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"main"}));
    // The argument brings in the hidden buffers, and with them the three system buffers in
    // brackets.
    ASSERT_EQ(makelist(TRUE), TRUE);
    std::vector<std::string> rows = lines_of(blistp);
    std::string hidden;
    // The spaces on both sides match the name as a whole column entry.
    for (const std::string& r : rows)
        if (r.find(" hidden ") != std::string::npos) hidden = r;
    // not active; the access stamp ends in column 54, the undo count in column 61
    EXPECT_EQ(hidden, "     ...........       4 hidden " + std::string(18, ' ') + "   42      7");
    EXPECT_EQ(listed_names(),
              (std::vector<std::string>{"[Buffers]", "[Screens]", "[Undos]", "hidden", "main"}));
}

TEST_F(Buffers, ListFailsCleanlyWhenMemoryRunsOut) {
    for (const char* name : {"a", "b"})
        filled(name, {"text"});
    // The allocation that fails moves one further each round, until the list is made with none
    // failing. That way every allocation on the path is refused once.
    for (long nth = 1;; ++nth) {
        room_inject(nth);
        int s = makelist(TRUE);
        // Injection is off before the checks, which allocate memory themselves.
        room_inject(0);
        if (s == TRUE) break;
        EXPECT_EQ(s, FALSE);
        // A list broken off part way must still be a sound ring that can be walked. The limit of 9
        // is the three heading lines plus six buffers: three system ones, a, b and main.
        EXPECT_LE(lines_of(blistp).size(), 9u) << nth;
    }
    EXPECT_EQ(lines_of(blistp).size(), 9u);
}

TEST(FlongAsc, RightJustifiesAndWidensForLongValues) {
    // The width is a minimum: 5 in width 7 gets six spaces, while 12345 in width 2 is written
    // whole and not cut.
    struct {
        int width;
        long value;
        const char* text;
    } cases[] = {{7, 5, "      5"}, {3, 0, "  0"}, {5, 12345, "12345"}, {2, 12345, "12345"}};
    for (const auto& c : cases) {
        char buf[24];
        EXPECT_STREQ(flong_asc(buf, c.width, c.value), c.text) << c.value;
    }
}

TEST_F(Buffers, NextBufferSkipsInvisibleOnesAndFailsWithoutOthers) {
    EXPECT_EQ(run_keys(keys("^X x")), FALSE);  // only the invisible system buffers besides main
    EXPECT_STREQ(curbp->buf_name, "main");
    filled("[proc]", {}, BUF_INVISIBLE);
    buffer* a = bfind("a", TRUE, 0);
    buffer* b = bfind("b", TRUE, 0);
    EXPECT_EQ(run_keys(keys("^X x")), TRUE);  // wraps from the end past the invisible ones
    EXPECT_EQ(curbp, a);
    EXPECT_EQ(run_keys(keys("^X x")), TRUE);
    EXPECT_EQ(curbp, b);
    EXPECT_EQ(run_keys(keys("Esc 2 ^X x")),
              TRUE);  // main, then a
    EXPECT_EQ(curbp, a);
    EXPECT_EQ(run_keys(keys("Esc 0 ^X x")), FALSE);
    EXPECT_EQ(curbp, a);
}

TEST_F(Buffers, SwitchSavesThePointAndResumesThere) {
    buffer* mainbp = curbp;
    set_buffer_text("one\ntwo\nthree");
    curwp->dot_line = lforw(lforw(mainbp->header));
    curwp->dot_offset = 2;
    curwp->mark_line[3] = lforw(mainbp->header);
    buffer* other = filled("other", {"x", "y"});
    int before = access_time;

    ASSERT_EQ(swbuffer(other), TRUE);
    EXPECT_EQ(curbp, other);
    EXPECT_EQ(curwp->buffer, other);
    EXPECT_EQ(mainbp->nwindows, 0);
    EXPECT_EQ(other->nwindows, 1);
    EXPECT_EQ(mainbp->dot_line, lforw(lforw(mainbp->header)));
    EXPECT_EQ(mainbp->dot_offset, 2);
    EXPECT_EQ(mainbp->mark_line[3], lforw(mainbp->header));
    EXPECT_EQ(curwp->dot_line, lforw(other->header));  // other's saved point
    EXPECT_EQ(curwp->top_line, other->header);
    EXPECT_TRUE((curwp->flags & (WIN_FORCE | WIN_HARD | WIN_MODE)) ==
                (WIN_FORCE | WIN_HARD | WIN_MODE));
    EXPECT_EQ(other->last_access, before + 1);
    EXPECT_EQ(access_time, before + 1);

    ASSERT_EQ(swbuffer(mainbp), TRUE);
    EXPECT_EQ(curwp->dot_line, lforw(lforw(mainbp->header)));
    EXPECT_EQ(curwp->dot_offset, 2);
    EXPECT_EQ(curwp->mark_line[3], lforw(mainbp->header));
}

TEST_F(Buffers, SecondWindowStartsAtTheOtherWindowsPoint) {
    buffer* other = filled("other", {"1", "2", "3", "4"});
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    window* upper = curwp;
    ASSERT_EQ(swbuffer(other), TRUE);
    upper->dot_line = lforw(lforw(lforw(other->header)));  // line 3
    upper->dot_offset = 1;
    ASSERT_EQ(nextwind(FALSE, 1), TRUE);
    ASSERT_EQ(swbuffer(other), TRUE);
    EXPECT_EQ(other->nwindows, 2);
    EXPECT_EQ(curwp->dot_line, upper->dot_line);
    EXPECT_EQ(curwp->dot_offset, 1);
}

// A hook gets only the two command arguments, so it reports the buffer it found current through
// this variable. Clear it before a switch to tell a hook that ran from one that did not.
buffer* hook_saw;
int exb_hook(int, int) {
    hook_saw = curbp;
    return TRUE;
}
int buf_hook(int, int) {
    hook_saw = curbp;
    return TRUE;
}

TEST_F(Buffers, HooksRunOnEitherSideOfTheSwitch) {
    buffer* mainbp = curbp;
    buffer* other = bfind("other", TRUE, 0);
    // This hook runs while the buffer being left is still the current one, so it must see main and
    // not other.
    exbhook = keybinding{0, BIND_CMD, exb_hook, nullptr};
    hook_saw = nullptr;
    swbuffer(other);
    EXPECT_EQ(hook_saw, mainbp);
    // The leaving hook becomes a command that does nothing, so that only buf_hook can write
    // hook_saw during the next switch.
    exbhook = keybinding{0, BIND_CMD, nullproc, nullptr};
    bufhook = keybinding{0, BIND_CMD, buf_hook, nullptr};
    swbuffer(mainbp);
    EXPECT_EQ(hook_saw, mainbp);
}

int hook_inserts(int, int) { return linstr("hooked"); }

// A buffer whose file is read when it is first shown is shown before the read hook runs:
// what the hook does happens to that buffer, at its point, and not to the one left.
TEST_F(Buffers, AReadHookOnFirstShowEditsTheBufferRead) {
    scratch_dir scratch;
    set_buffer_text("keep");
    buffer* mainbp = curbp;
    buffer* bp = bfind("late", TRUE, 0);
    bytecopy(bp->file_name, scratch.make("late.txt", "read\n").c_str(), NFILEN - 1);
    bp->active = 0;
    readhook = keybinding{0, BIND_CMD, hook_inserts, nullptr};
    ASSERT_EQ(swbuffer(bp), TRUE);
    readhook = keybinding{};
    EXPECT_EQ(buffer_text(mainbp), "keep");
    EXPECT_EQ(buffer_text(bp), "hooked\nread");
    EXPECT_EQ(curwp->dot_line, lforw(bp->header));
}

TEST_F(Buffers, ClearAsksOnlyForVisibleChangesAndUnsetsPositions) {
    set_buffer_text("a\nb");
    curbp->flags |= BUF_CHANGED;
    curwp->mark_line[0] = lforw(curbp->header);
    type("n");
    EXPECT_EQ(bclear(curbp), FALSE);
    EXPECT_EQ(buffer_text(), "a\nb");
    EXPECT_EQ(last_message(), "Discard changes [y/n]?");

    type("y");
    EXPECT_EQ(bclear(curbp), TRUE);
    EXPECT_EQ(lforw(curbp->header), curbp->header);
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    EXPECT_EQ(curwp->dot_line, curbp->header);
    EXPECT_EQ(curwp->top_line, curbp->header);
    EXPECT_EQ(curwp->mark_line[0], curbp->header);

    buffer* hidden = filled("hidden", {"x"}, BUF_INVISIBLE | BUF_CHANGED);
    hidden->mark_line[5] = lforw(hidden->header);
    EXPECT_EQ(bclear(hidden), TRUE);  // no question: nothing typed
    EXPECT_EQ(hidden->mark_line[5], nullptr);
    EXPECT_EQ(hidden->dot_line, hidden->header);
}

TEST_F(Buffers, DeleteRefusesShownExecutingAndSystemBuffers) {
    struct {
        buffer* bp;
        const char* message;
    } cases[] = {{curbp, "Buffer is being displayed"},
                 {filled("running", {}), "%Can not kill an executing buffer"},
                 {blistp, "%Can not delete a system buffer"}};
    // A count above zero stands for a procedure that is running, whose lines must not vanish under
    // it.
    cases[1].bp->nexec = 1;
    for (const auto& c : cases) {
        // All three are refused before any question is asked, as no answer is queued.
        EXPECT_EQ(zotbuf(c.bp), FALSE) << c.message;
        EXPECT_EQ(last_message(), c.message);
        EXPECT_EQ(bfind(c.bp->buf_name, FALSE, 0), c.bp);
    }
    // Back to zero, since the buffer could not be deleted otherwise.
    cases[1].bp->nexec = 0;
}

TEST_F(Buffers, DeleteRemovesBindingsEvenWhenTheTextIsKept) {
    buffer* proc = filled("[proc]", {"x"}, BUF_CHANGED);
    // The key and the hook both hold a pointer to the buffer, so both must let go of it before it
    // can be freed.
    addbind(META | 'Q', BIND_BUF, nullptr, proc);
    exbhook = keybinding{0, BIND_BUF, nullptr, proc};
    // Refusing to discard the changes keeps the buffer, but by then the bindings are already
    // removed. A caller that gets FALSE cannot assume that nothing happened.
    type("n");
    EXPECT_EQ(zotbuf(proc), FALSE);
    EXPECT_EQ(bfind("[proc]", FALSE, 0), proc);
    EXPECT_EQ(getbind(META | 'Q'), nullptr);
    EXPECT_EQ(exbhook.type, BIND_NONE);

    type("y");
    EXPECT_EQ(zotbuf(proc), TRUE);
    EXPECT_EQ(bfind("[proc]", FALSE, 0), nullptr);
}

TEST_F(Buffers, DefaultBufferWrapsAndAnyChangedIgnoresInvisible) {
    // With main the only visible buffer there is nothing to offer, and the result is null.
    EXPECT_EQ(getdefb(), nullptr);
    buffer* a = bfind("a", TRUE, 0);
    EXPECT_EQ(getdefb(), a);
    EXPECT_EQ(anycb(), FALSE);
    // The list buffer is hidden, so its change flag does not count; the same flag on a does.
    blistp->flags |= BUF_CHANGED;
    EXPECT_EQ(anycb(), FALSE);
    a->flags |= BUF_CHANGED;
    EXPECT_EQ(anycb(), TRUE);
}

TEST_F(Buffers, ListBuffersShowsAReadOnlyWindowWithoutFullScreenPopups) {
    popflag = FALSE;
    window* cur = curwp;
    EXPECT_EQ(run_keys(keys("^X^B")), TRUE);
    EXPECT_EQ(curwp, cur);
    EXPECT_EQ(curbp->buf_name, std::string("main"));
    ASSERT_NE(wheadp->next, nullptr);
    window* pop = wheadp == curwp ? wheadp->next : wheadp;
    EXPECT_EQ(pop->buffer, blistp);
    EXPECT_EQ(pop->dot_line, lforw(blistp->header));
    EXPECT_TRUE(blistp->modes & MDVIEW);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"main"}));
    EXPECT_EQ(run_keys(keys("Esc 1 ^X^B")),
              TRUE);  // with an argument the hidden ones too
    EXPECT_EQ(listed_names().size(), 4u);
}

TEST_F(Buffers, SelectBufferSwitchesMakingItWhenMissing) {
    EXPECT_EQ(run_keys(keys("^X bnotes Ret")), TRUE);
    EXPECT_STREQ(curbp->buf_name, "notes");
    EXPECT_FALSE(curbp->flags & BUF_INVISIBLE);
    EXPECT_EQ(run_keys(keys("^X b Ret")),
              TRUE);  // the default: the buffer after this one
    EXPECT_STREQ(curbp->buf_name, "main");
    EXPECT_EQ(run_keys(keys("^X b ^G")), ABORT);
    EXPECT_STREQ(curbp->buf_name, "main");
}

TEST_F(Buffers, SelectBufferWithArgumentHidesIt) {
    EXPECT_EQ(run_keys(keys("Esc 1 ^X bsecret Ret")), TRUE);
    EXPECT_STREQ(curbp->buf_name, "secret");
    EXPECT_TRUE(curbp->flags & BUF_INVISIBLE);
    ASSERT_EQ(makelist(FALSE), TRUE);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"main"}));
}

TEST_F(Buffers, DeleteBufferCommand) {
    // Naming the buffer on screen passes the question but is refused by the same check as in a
    // direct call.
    EXPECT_EQ(run_keys(keys("^X k main Ret")), FALSE);
    EXPECT_EQ(last_message(), "Buffer is being displayed");
    // The text was added without the change flag, so the deletion asks nothing and no answer needs
    // to be queued.
    filled("old", {"text"});
    EXPECT_EQ(run_keys(keys("^X k Ret")), TRUE);  // the default is the other visible buffer
    EXPECT_EQ(bfind("old", FALSE, 0), nullptr);
    EXPECT_EQ(run_keys(keys("^X k ^G")), ABORT);
}

TEST_F(Buffers, NameBufferAsksAgainWhileTheNameIsTaken) {
    bfind("a", TRUE, 0);
    EXPECT_EQ(run_keys(keys("M-^N a Ret z Ret")),
              TRUE);  // "a" is taken: asked again
    EXPECT_STREQ(curbp->buf_name, "z");
    EXPECT_EQ(bfind("main", FALSE, 0), nullptr);
    EXPECT_EQ(run_keys(keys("M-^N Ret")), FALSE);  // an empty answer changes nothing
    EXPECT_STREQ(curbp->buf_name, "z");
    ASSERT_EQ(makelist(FALSE), TRUE);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"a", "z"}));  // still after "a"
}

TEST_F(Buffers, ListBuffersPopsUpOverTheScreen) {
    type(" ");  // the key that ends the pop-up
    EXPECT_EQ(listbuffers(FALSE, 1), TRUE);
    EXPECT_EQ(screen_row(0), "ACTN   Modes        Size Buffer          File");
    EXPECT_EQ(screen_row(3), "@    ...........       0 main");
    // The full-screen pop-up takes no window: there is still one, and the list buffer is shown in
    // none once the key has ended it.
    EXPECT_EQ(gettwnum(), 1);
    EXPECT_EQ(blistp->nwindows, 0);
}

TEST_F(Buffers, PopBufferShowsWithoutSwitching) {
    buffer* notes = filled("notes", {"remember this"});
    type(keys("notes Ret Space"));
    EXPECT_EQ(popbuffer(TRUE, 1), TRUE);
    EXPECT_EQ(screen_row(0), "remember this");
    EXPECT_STREQ(curbp->buf_name, "main");
    EXPECT_EQ(notes->nwindows, 0);
    EXPECT_TRUE(notes->flags & BUF_INVISIBLE);  // an argument hides it, as for select-buffer
    type(keys("^G"));
    EXPECT_EQ(popbuffer(FALSE, 1), ABORT);
}

TEST_F(Buffers, PopBufferLeavesTheTextAsItWas) {
    buffer* notes = filled("notes", {"one", "two"});
    for (const char* name : {"notes", "main"}) {
        type(std::string(name) + keys("Ret Space"));
        EXPECT_EQ(popbuffer(FALSE, 1), TRUE) << name;
    }
    EXPECT_EQ(buffer_text(notes), "one\ntwo");
    EXPECT_EQ(buffer_text(), "");
    EXPECT_FALSE(notes->flags & BUF_CHANGED);
}

TEST_F(Buffers, UnmarkClearsTheChangeFlag) {
    run_keys("abc");
    ASSERT_TRUE(curbp->flags & BUF_CHANGED);
    EXPECT_EQ(unmark(FALSE, 1), TRUE);
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    // The mode line shows the change flag, so clearing it has to ask for that line to be drawn
    // again.
    EXPECT_TRUE(curwp->flags & WIN_MODE);
    // Typing sets the flag once more, so that the key binding has something to clear.
    run_keys("d");
    EXPECT_EQ(run_keys(keys("Esc ~")), TRUE);
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
}

}  // namespace
}  // namespace vexil::testing

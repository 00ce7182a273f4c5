// Screens: making, finding, cycling, deleting, renaming and listing them, each keeping its
// own windows and size, the window-size change reaching every screen, and a file found
// into a screen of its own.
#include "display/screen.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.hh"
#include "display/window.hh"
#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/file.hh"
#include "keys.hh"
#include "macro/exec.hh"
#include "text/buffer.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// The screen names in list order (the current one first).
std::vector<std::string> screen_names() {
    std::vector<std::string> out;
    for (screen* sp = first_screen; sp; sp = sp->next)
        out.emplace_back(sp->name);
    return out;
}

// Runs a screen command with the answer its prompt reads.
int answered(int (*cmd)(int, int), const std::string& answer) {
    type(answer + keys("Ret"));
    return cmd(FALSE, 1);
}

class Screens : public EditorTest {
   protected:
    void SetUp() override {
        start_editor(12, 80);
        set_buffer_text("one\ntwo\nthree");
        update(TRUE);
    }
    // Makes the screens named, in order, and goes back to the first one.
    void make(std::initializer_list<const char*> names) {
        // Finding a screen moves it to the front of the list, so the first screen has to be
        // remembered here for going back to it.
        screen* home = first_screen;
        for (const char* n : names) {
            // A failed assertion returns only from this helper, so the test itself runs on with
            // fewer screens than it asked for.
            ASSERT_EQ(answered(find_screen, n), TRUE);
            // Going back each time leaves the later names nearer the front: C then B gives MAIN,
            // B, C.
            select_screen(home, FALSE);
        }
    }
};

TEST_F(Screens, FindMakesAScreenOnTheCurrentBufferAtThePoint) {
    put_point(1, 2);
    window* old = curwp;
    ASSERT_EQ(answered(find_screen, "B"), TRUE);
    EXPECT_EQ(last_message(), "[Switched to screen B]");
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"B", "MAIN"}));
    EXPECT_NE(curwp, old);
    EXPECT_EQ(wheadp, curwp);
    EXPECT_EQ(curwp->next, nullptr);
    EXPECT_EQ(curwp->buffer, curbp);
    // The buffer is counted once for the window MAIN keeps off the display and once for the new
    // one.
    EXPECT_EQ(curbp->nwindows, 2);
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(curwp->dot_offset, 2);
    // The 12-row terminal gives 11 in term.nrows, and a window that fills the screen has one row
    // fewer, 10.
    EXPECT_EQ(curwp->nrows, 10);

    // The message from the first switch must go, or the loop below would find it and fail.
    script.messages.clear();
    ASSERT_EQ(answered(find_screen, "B"), TRUE);  // the current one: nothing new
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"B", "MAIN"}));
    for (const std::string& m : script.messages)
        EXPECT_EQ(m.find("Switched"), std::string::npos);
    EXPECT_EQ(answered(find_screen, "main"), TRUE);  // names are compared with case
    EXPECT_EQ(screen_names().size(), 3u);
}

TEST_F(Screens, CycleVisitsEveryScreenInTurn) {
    make({"C", "B"});  // each new screen goes to the end, a selected one to the front
    ASSERT_EQ(screen_names(), (std::vector<std::string>{"MAIN", "B", "C"}));
    // Cycling brings the last screen to the front, so three screens go MAIN B C, then C MAIN B,
    // then B C MAIN, and the third step restores the first order.
    ASSERT_EQ(cycle_screens(FALSE, 1), TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"C", "MAIN", "B"}));
    EXPECT_EQ(last_message(), "[Switched to screen C]");
    cycle_screens(FALSE, 1);
    EXPECT_EQ(screen_names()[0], "B");
    cycle_screens(FALSE, 1);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN", "B", "C"}));
}

TEST_F(Screens, EachScreenKeepsItsWindowsAndCurrentWindow) {
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    nextwind(FALSE, 1);
    window* lower = curwp;
    // Taken before the new screen is found, since first_screen then points at B.
    screen* home = first_screen;
    ASSERT_EQ(answered(find_screen, "B"), TRUE);
    EXPECT_EQ(gettwnum(), 1);
    buffer* other = bfind("other", TRUE, 0);
    // This changes the buffer in B's only window; MAIN's two windows must not follow it.
    ASSERT_EQ(swbuffer(other), TRUE);

    ASSERT_EQ(select_screen(home, TRUE), TRUE);
    EXPECT_EQ(gettwnum(), 2);
    EXPECT_EQ(curwp, lower);
    EXPECT_EQ(curbp, lower->buffer);
    // The list head wheadp and the front screen's own first window must name the same window after
    // a switch.
    EXPECT_EQ(first_screen->first_window, wheadp);
    // A null screen is refused without leaving the current one, so the cycle that follows still
    // goes from MAIN to B and its other buffer.
    EXPECT_EQ(select_screen(nullptr, TRUE), FALSE);
    cycle_screens(FALSE, 1);
    EXPECT_EQ(curbp, other);
}

TEST_F(Screens, ASavedSizeOtherThanTheTerminalsRedrawsEverything) {
    make({"B"});
    ASSERT_EQ(newsize(TRUE, 8), TRUE);  // MAIN shrinks; B keeps 11 rows
    update(TRUE);
    // The update has to clear sgarbf first; otherwise the TRUE expected after the switch could be
    // left over from the resize.
    ASSERT_FALSE(sgarbf);
    ASSERT_EQ(answered(find_screen, "B"), TRUE);
    EXPECT_EQ(term.nrows, 11);
    EXPECT_TRUE(sgarbf);
    update(TRUE);
    cycle_screens(FALSE, 1);
    // Coming back restores MAIN's own 7 rows, one less than the 8 given to newsize, and the
    // difference from B's 11 forces a full redraw again.
    EXPECT_EQ(term.nrows, 7);
    EXPECT_TRUE(sgarbf);
    update(TRUE);

    make({"C"});  // same size as MAIN: only the differences are written
    ASSERT_EQ(answered(find_screen, "C"), TRUE);
    EXPECT_FALSE(sgarbf);
    // The display as a whole is not marked garbled, yet the window that comes in must still be
    // redrawn with its mode line, as its text differs from what was shown.
    EXPECT_EQ(curwp->flags & (WIN_HARD | WIN_MODE), WIN_HARD | WIN_MODE);
}

TEST_F(Screens, DeleteRefusesTheCurrentAndUnknownScreens) {
    make({"B"});
    EXPECT_EQ(answered(delete_screen, "MAIN"), FALSE);
    EXPECT_EQ(last_message(), "%Can't delete current screen");
    EXPECT_EQ(answered(delete_screen, "X"), FALSE);
    EXPECT_EQ(last_message(), "[No such screen]");
    type(keys("^G"));
    EXPECT_EQ(delete_screen(FALSE, 1), ABORT);
    EXPECT_EQ(screen_names().size(), 2u);

    // The deleted screen's window gives its point back to a buffer nothing else shows.
    cycle_screens(FALSE, 1);
    buffer* other = bfind("other", TRUE, 0);
    swbuffer(other);
    set_buffer_text("x\ny");
    put_point(1, 1);
    cycle_screens(FALSE, 1);
    ASSERT_EQ(answered(delete_screen, "B"), TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN"}));
    EXPECT_EQ(other->nwindows, 0);
    EXPECT_EQ(other->dot_line, lforw(lforw(other->header)));
    EXPECT_EQ(other->dot_offset, 1);
}

TEST_F(Screens, RenameRefusesANameInUseIncludingItsOwn) {
    make({"B"});
    EXPECT_EQ(answered(rename_screen, "MAIN"), FALSE);
    EXPECT_EQ(last_message(), "[Screen name already in use]");
    EXPECT_EQ(answered(rename_screen, "B"), FALSE);
    type(keys("Ret"));
    EXPECT_EQ(rename_screen(FALSE, 1), FALSE);  // an empty answer changes nothing
    ASSERT_EQ(answered(rename_screen, "Home"), TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"Home", "B"}));
    EXPECT_EQ(lookup_screen("MAIN"), nullptr);
}

TEST_F(Screens, ListCutsNamesToFifteenAndContinuesLongLines) {
    make({"a-screen-name-of-twenty"});
    ASSERT_EQ(screenlist(), TRUE);
    // The name column is 15 wide with no gap after it, so a longer name is cut to a-screen-name-o
    // and the buffer name follows at once.
    EXPECT_EQ(list_lines("[Screens]"), (std::vector<std::string>{
                                           "Screen         Buffers",
                                           "------         -------",
                                           "MAIN           main",
                                           "a-screen-name-omain",
                                       }));

    // Three windows on buffers of 25-character names: two fit in 78 columns.
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    int i = 0;
    for (window* wp = wheadp; wp; wp = wp->next, ++i) {
        // swbuffer works on the current window, so curwp and curbp are moved together before each
        // call; changing just one would leave them disagreeing.
        curwp = wp;
        curbp = wp->buffer;
        swbuffer(bfind(("a-buffer-of-a-long-name-" + std::to_string(i)).c_str(), TRUE, 0));
    }
    ASSERT_EQ(screenlist(), TRUE);
    std::vector<std::string> lines = list_lines("[Screens]");
    ASSERT_EQ(lines.size(), 5u);
    // The 15-column name field, two names of 25 and the space between make 66 columns; a third
    // name would need 92, so it goes to a line of its own.
    EXPECT_EQ(lines[2], "MAIN           a-buffer-of-a-long-name-0 a-buffer-of-a-long-name-1");
    EXPECT_EQ(lines[3], std::string(15, ' ') + "a-buffer-of-a-long-name-2");
    EXPECT_EQ(lines[4], "a-screen-name-omain");
}

TEST_F(Screens, ListShowsInAPopUpWindow) {
    popflag = FALSE;
    make({"B"});
    ASSERT_EQ(list_screens(FALSE, 1), TRUE);
    EXPECT_EQ(gettwnum(), 2);
    // The list may open above or below, so this takes whichever of the two windows is not the
    // current one.
    window* pop = wheadp == curwp ? wheadp->next : wheadp;
    EXPECT_EQ(pop->buffer, slistp);
    // The list shown on one screen is refilled from another without stale positions.
    ASSERT_EQ(answered(find_screen, "B"), TRUE);
    // MAIN's second window still shows this buffer while B refills it, so the lines that window
    // refers to are replaced while it is off the display.
    ASSERT_EQ(screenlist(), TRUE);
    cycle_screens(FALSE, 1);
    expect_sound(slistp);
    update(TRUE);
}

TEST_F(Screens, DefaultKeysReachTheScreenCommands) {
    const struct {
        int code;
        cmdfn fn;
    } keys[] = {{ALTD | 'B', list_screens},
                {ALTD | 'C', cycle_screens},
                {ALTD | 'D', delete_screen},
                {ALTD | 'F', find_screen},
                {ALTD | 'N', rename_screen}};
    for (const auto& k : keys) {
        const keybinding* kp = getbind(k.code);
        // This has to stop the test, as the next line reads through the pointer.
        ASSERT_NE(kp, nullptr) << k.code;
        EXPECT_EQ(kp->fn, k.fn) << k.code;
    }
}

TEST_F(Screens, DeletingAScreenRedrawsEveryScreenAndEndsOnTheCurrent) {
    make({"B", "C"});
    script.messages.clear();
    ASSERT_EQ(answered(delete_screen, "B"), TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN", "C"}));
    EXPECT_EQ(screen_row(0), "one");
    EXPECT_EQ(curwp, wheadp);
    // The current window is held both in curwp and in the screen, and the two must agree once the
    // deletion has finished its redrawing.
    EXPECT_EQ(first_screen->cur_window, curwp);
}

TEST_F(Screens, ASizeChangeReachesEveryScreen) {
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    screen* home = first_screen;
    make({"B"});
    ASSERT_EQ(select_screen(lookup_screen("B"), FALSE), TRUE);
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    // Of B's three windows this is the current one, and so the one expected to survive the
    // shrinking below.
    window* kept = curwp;
    select_screen(home, FALSE);

    // The size is changed while MAIN is in front, so B can learn of it only through
    // resize_screens.
    ASSERT_EQ(winch_vtresize(8, 60), TRUE);
    resize_screens();
    onlywind(FALSE, 1);
    EXPECT_EQ(gettwnum(), 1);
    EXPECT_EQ(first_screen->nrows, 7);

    select_screen(lookup_screen("B"), FALSE);
    EXPECT_EQ(term.nrows, 7);
    EXPECT_EQ(term.ncols, 60);
    EXPECT_EQ(curwp, kept);
    EXPECT_EQ(gettwnum(), 1);
    EXPECT_EQ(curwp->top_row, 0);
    EXPECT_EQ(curwp->nrows, 6);
    // The buffer had two windows on MAIN and three on B; one is left on each, so every closed
    // window must have given up its count.
    EXPECT_EQ(curbp->nwindows, 2);
    update(TRUE);
}

TEST_F(Screens, FindingAFileWithNewScreenGivesItAScreenOfItsOwn) {
    scratch_dir dir;
    std::string path = dir.make("notes.txt", "alpha\nbeta\n");
    newscreenflag = TRUE;
    int s = getfile(path.c_str(), FALSE);
    ASSERT_EQ(s, TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"notes.txt", "MAIN"}));
    EXPECT_STREQ(curbp->buf_name, "notes.txt");
    EXPECT_EQ(buffer_text(), "alpha\nbeta");
    // Only the new screen shows the file; MAIN's window stays on its own buffer.
    EXPECT_EQ(curbp->nwindows, 1);
    cycle_screens(FALSE, 1);
    EXPECT_STREQ(curbp->buf_name, "main");

    // newscreenflag is still set here, but the buffer already exists, so MAIN's window takes it
    // and no third screen appears.
    ASSERT_EQ(getfile(path.c_str(), FALSE), TRUE);  // an old buffer stays on this screen
    EXPECT_EQ(screen_names().size(), 2u);
}

TEST_F(Screens, CommandLinesAnswerTheScreenPrompts) {
    ASSERT_EQ(docmd("find-screen Two"), TRUE);
    // The quotes make the two words a single answer to the prompt.
    ASSERT_EQ(docmd("rename-screen \"Second screen\""), TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"Second screen", "MAIN"}));
    EXPECT_EQ(docmd("delete-screen \"Second screen\""), FALSE);
    // The deletion above failed because the screen was current; cycling to MAIN is what lets the
    // same command succeed next.
    ASSERT_EQ(docmd("cycle-screens"), TRUE);
    ASSERT_EQ(docmd("delete-screen \"Second screen\""), TRUE);
    EXPECT_EQ(screen_names(), (std::vector<std::string>{"MAIN"}));
}

using Utf8Screens = Utf8Test;

TEST_F(Utf8Screens, ListMeasuresNamesInColumnsAndKeepsLinesInBounds) {
    // Kept as a separate string because in one literal the c of cran would be read as another
    // digit of the hex escape.
    const std::string E = "\xC3\xA9";      // \u00e9
    const std::string acute = "\xCC\x81";  // a combining mark: bytes, but no column
    std::string marked = "e";
    for (int i = 0; i < 60; ++i)
        marked += acute;
    ASSERT_EQ(answered(rename_screen, E + "cran-num" + E + "ro-un-deux"), TRUE);  // 20 columns
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    int i = 0;
    for (window* wp = wheadp; wp; wp = wp->next, ++i) {
        curwp = wp;
        curbp = wp->buffer;
        // Each name is a digit, an e and 60 two-byte marks: 122 bytes but 2 columns. All four
        // would fit the width, so the lines must also be limited by their bytes.
        swbuffer(bfind((std::to_string(i) + marked).c_str(), TRUE, 0));
    }
    ASSERT_EQ(screenlist(), TRUE);
    std::vector<std::string> lines = list_lines("[Screens]");
    ASSERT_GE(lines.size(), 4u);
    // Fifteen columns are 17 bytes here, as each of the two accented letters takes two; the
    // eighteenth byte is the digit that starts the first buffer name.
    EXPECT_EQ(lines[2].substr(0, 18), E + "cran-num" + E + "ro-un0");  // cut at 15 columns
    size_t names = 0;
    for (size_t k = 2; k < lines.size(); ++k) {
        EXPECT_LT(lines[k].size(), 2u * NBUFN + 17) << k;
        // The text searched for holds a single e, at its start, so stepping on by one byte cannot
        // count a name twice; a name cut in the middle would not be counted.
        for (size_t at = lines[k].find(marked); at != std::string::npos;
             at = lines[k].find(marked, at + 1))
            ++names;
    }
    EXPECT_EQ(names, 4u);
}

}  // namespace
}  // namespace vexil::testing

// The undo log: what each line primitive records, merging, undo by command boundaries,
// the undo list, and clearing the log.
#include "text/undo.hh"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "display/display.hh"
#include "display/window.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class Undo : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        bind_test_kill();
    }
    // The lines of "[Undos]" after filling it.
    std::vector<std::string> listing() {
        EXPECT_EQ(undolist(), TRUE);
        std::vector<std::string> rows;
        for (line* lp = lforw(ulistp->header); lp != ulistp->header; lp = lforw(lp))
            rows.emplace_back(ltext(lp), static_cast<size_t>(llength(lp)));
        return rows;
    }
    // The kinds of the log, newest first.
    std::string kinds() {
        std::vector<std::string> rows = listing();
        std::string k;
        for (size_t i = 2; i < rows.size(); ++i)
            k += rows[i].substr(27, 4) + " ";
        return k;
    }
};

// ---- each primitive's record, and undo puts the text back

struct primitive_case {
    const char* name;
    const char* text;
    // Where the point is put before the change; a line index equal to the number of lines means
    // the end of the buffer.
    int line, offset;
    std::function<int()> change;
    const char* after;
    const char* kinds;             // the records, newest first
    const char* undone = nullptr;  // the text after undo, when not the text before
};

class UndoPrimitive : public Undo, public ::testing::WithParamInterface<primitive_case> {};

TEST_P(UndoPrimitive, RecordsItsStepAndUndoRestoresTheText) {
    const primitive_case& c = GetParam();
    set_buffer_text(c.text);
    put_point(c.line, c.offset);
    // The boundary written here is the oldest record, and it is why every expected list ends in
    // CMND. The undo loop below stops when it alone is left.
    undo_insert(CMND, 0, nullptr);
    EXPECT_EQ(c.change(), TRUE);
    EXPECT_EQ(buffer_text(), c.after);
    EXPECT_EQ(kinds(), c.kinds);
    while (curbp->undo_count > 1)
        EXPECT_EQ(undo_op(), TRUE);
    EXPECT_EQ(buffer_text(), c.undone ? c.undone : c.text);
    expect_sound(curbp);
}

// GoogleTest finds this by the argument's namespace and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const primitive_case& c, std::ostream* os) { *os << c.name; }

// Deletions that cross a line end are recorded piece by piece: taking 3 characters from offset 1
// of "ab\ncd" logs "b" as DSTR, the line break as DELC and "c" as DSTR. Overwriting logs a
// deletion and then an insertion for each character, so lover("XY") leaves two such pairs. In the
// argument of linstr a carriage return means a line break.
INSTANTIATE_TEST_SUITE_P(
    Primitives, UndoPrimitive,
    ::testing::Values(
        primitive_case{"linsert", "abc", 0, 1, [] { return linsert(3, 'x'); }, "axxxbc",
                       "INSC CMND "},
        // the line made at the end of the buffer goes again with the insertion
        primitive_case{"linsert_at_end", "ab", 1, 0, [] { return linsert(2, 'z'); }, "ab\nzz",
                       "INSC CMND "},
        primitive_case{"linstr_at_end", "ab", 1, 0, [] { return linstr("x\ry"); }, "ab\nx\ny",
                       "ISTR CMND "},
        primitive_case{"linstr_newline_at_end", "ab", 1, 0, [] { return linstr("x\r"); }, "ab\nx\n",
                       "ISTR CMND "},
        primitive_case{"lnewline", "abcd", 0, 2, [] { return lnewline(); }, "ab\ncd", "INSC CMND "},
        primitive_case{"ldelete_forward", "abcdef", 0, 1, [] { return ldelete(3, FALSE); }, "aef",
                       "DSTR CMND "},
        primitive_case{"ldelete_backward", "abcdef", 0, 5, [] { return ldelete(-3, FALSE); }, "abf",
                       "DSTR CMND "},
        primitive_case{"ldelete_across_lines", "ab\ncd", 0, 1, [] { return ldelete(3, FALSE); },
                       "ad", "DSTR DELC DSTR CMND "},
        primitive_case{"ldelete_backward_across", "ab\ncd", 1, 1, [] { return ldelete(-3, FALSE); },
                       "ad", "DSTR DELC DSTR CMND "},
        primitive_case{"empty_last_line", "ab\n", 1, 0, [] { return ldelete(1, FALSE); }, "ab",
                       "DELC CMND "},
        primitive_case{"linstr", "ab", 0, 1, [] { return linstr("x\ry"); }, "ax\nyb", "ISTR CMND "},
        primitive_case{"lowrite", "abc", 0, 1, [] { return lowrite('Q'); }, "aQc",
                       "INSC DSTR CMND "},
        primitive_case{"lover", "abc", 0, 0, [] { return lover("XY"); }, "XYc",
                       "INSC DSTR INSC DSTR CMND "},
        // a carriage return replaced in place comes back as that byte, not as a line break
        primitive_case{"replaced_carriage_return", "x\ry", 0, 1, [] { return twiddle(FALSE, 1); },
                       "\rxy", "REPC REPC CMND "}));

TEST_F(Undo, DeletedTextKeepsCarriageReturnsAndNulBytes) {
    // The explicit length is needed because a plain literal would end at its NUL byte.
    set_buffer_text(std::string("a\rb\0c", 5));
    undo_insert(CMND, 0, nullptr);
    EXPECT_EQ(ldelete(5, FALSE), TRUE);
    EXPECT_EQ(buffer_text(), "");
    EXPECT_EQ(undo_op(), TRUE);
    EXPECT_EQ(buffer_text(), std::string("a\rb\0c", 5));
}

TEST_F(Undo, NothingIsRecordedWhileUndoIsOffOrInAViewBuffer) {
    set_buffer_text("abc");
    // With undo off the insertion still happens but leaves no record, so undo_op has nothing to
    // take back and fails.
    undoflag = FALSE;
    linsert(1, 'x');
    EXPECT_EQ(curbp->undo_count, 0);
    EXPECT_EQ(undo_op(), FALSE);
    // Recording is on again, so the empty log below is due to view mode alone, where ldelete
    // itself refuses.
    undoflag = TRUE;
    curbp->modes |= MDVIEW;
    EXPECT_EQ(ldelete(1, FALSE), FALSE);
    EXPECT_EQ(curbp->undo_count, 0);
}

// ---- merging and command boundaries

TEST_F(Undo, TypedWordGoesInOneUndo) {
    set_buffer_text("start ");
    curwp->dot_offset = 6;
    run_keys(keys("hello ^_"));
    EXPECT_EQ(buffer_text(), "start ");
    EXPECT_EQ(curwp->dot_offset, 6);
}

TEST_F(Undo, TypingIntoAnEmptyBufferUndoesBackToNothing) {
    run_keys("one two" + keys("Ret three Ret Ret four"));
    EXPECT_EQ(buffer_text(), "one two\nthree\n\nfour");
    run_keys(keys("^U 50 ^_"));
    EXPECT_EQ(buffer_text(), "");
    EXPECT_EQ(lforw(curbp->header), curbp->header);
    expect_sound(curbp);
}

TEST_F(Undo, TypingAtTheEndOfTheBufferUndoesBackToTheText) {
    set_buffer_text("first\nsecond");
    put_point(2, 0);
    run_keys(keys("tail Ret more"));
    EXPECT_EQ(buffer_text(), "first\nsecond\ntail\nmore");
    run_keys(keys("^U 50 ^_"));
    EXPECT_EQ(buffer_text(), "first\nsecond");
    expect_sound(curbp);
}

TEST_F(Undo, ArgumentInsertionMergesIntoTheInsertionBefore) {
    set_buffer_text("-");
    run_keys(keys("ab ^U 5x"));
    EXPECT_EQ(kinds(), "CMND INSC ");  // the boundary of the key that ends the test run
    EXPECT_EQ(listing()[3], "      1       1/0      7   INSC  a");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "-");
}

TEST_F(Undo, KillThenUndoPutsTheTextBackAndThePointWhereItStarted) {
    set_buffer_text("keep this text\nnext");
    put_point(0, 5);
    run_keys(keys("Esc 12") + KILL_KEYS);
    EXPECT_EQ(buffer_text(), "keep xt");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "keep this text\nnext");
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 5);
}

TEST_F(Undo, ArgumentThreeUndoesThreeCommands) {
    set_buffer_text("abcdefgh");
    run_keys(keys("1 ^F 2 ^F 3 ^F 4"));  // typed text between motion commands
    EXPECT_EQ(buffer_text(), "1a2b3c4defgh");
    run_keys(keys("^U 3 ^_"));
    EXPECT_EQ(buffer_text(), "1abcdefgh");
    run_keys(keys("^_ ^_"));
    EXPECT_EQ(buffer_text(), "abcdefgh");
}

TEST_F(Undo, EmptyLogAndNegativeArgument) {
    set_buffer_text("abc");
    // An empty log counts as success, whereas an argument of zero or less is refused and leaves
    // the text alone.
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), "abc");
    run_keys("x");
    EXPECT_EQ(undo(TRUE, -1), FALSE);
    EXPECT_EQ(undo(TRUE, 0), FALSE);
    EXPECT_EQ(buffer_text(), "xabc");
}

TEST_F(Undo, OverwriteRecordsThePointAndUndoesToTheOldText) {
    set_buffer_text("abcd");
    curbp->modes |= MDOVER;
    run_keys("XY");
    EXPECT_EQ(buffer_text(), "XYcd");
    EXPECT_EQ(kinds(), "CMND INSC DSTR CPOS INSC DSTR CPOS ");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "abcd");
}

TEST_F(Undo, UndoKeepsTheGoalColumnOfARunOfLineMotions) {
    set_buffer_text("0123456789\nab\n0123456789");
    put_point(0, 8);
    curgoal = 8;
    // No key loop runs here, so the flags that mark a run of line motions are set by hand, and
    // again after the insertion, leaving undo_op as the only step that could drop the goal.
    lastflag = thisflag = CMD_GOAL;
    linsert(1, 'x');
    thisflag = CMD_GOAL;
    undo_op();
    EXPECT_EQ(curgoal, 8);
    EXPECT_EQ(thisflag, CMD_GOAL);
}

TEST_F(Undo, RecordBeyondTheTextIsHeldAtItsEnd) {
    set_buffer_text("abcdef");
    put_point(0, 6);
    ldelete(-2, FALSE);     // DSTR at offset 4
    set_buffer_text("ab");  // changed without the primitives
    // The record wants offset 4, but the line now has two characters, so "ef" goes in at offset 2.
    EXPECT_EQ(undo_op(), TRUE);
    EXPECT_EQ(buffer_text(), "abef");
    expect_sound(curbp);
}

// ---- the list and clearing

// At the end of the buffer the first letter makes the last line; the rest of the word
// still joins its record, and one undo takes the word and the line away.
TEST_F(Undo, AWordTypedAtTheEndOfTheBufferIsOneInsertion) {
    for (bool empty : {true, false}) {
        if (!empty) set_buffer_text("top");
        run_keys(keys("M-> hello"));
        std::vector<std::string> insertions;
        for (const std::string& row : listing())
            if (row.find("INSC") != std::string::npos) insertions.push_back(row.substr(14));
        std::string at = empty ? "1/0" : "2/0";
        EXPECT_EQ(insertions, std::vector<std::string>{at + "      6   INSC  h"}) << empty;
        run_keys(keys("^_"));
        EXPECT_EQ(buffer_text(), empty ? "" : "top");
        EXPECT_EQ(lback(curbp->header), empty ? curbp->header : lforw(curbp->header));
    }
}

TEST_F(Undo, ListShowsTheNewestFirstInItsColumns) {
    std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    set_buffer_text(thirty + "\nshort");
    undo_insert(CMND, 0, nullptr);
    ldelete(30, FALSE);
    put_point(1, 0);
    ldelete(5, FALSE);
    linsert(1, 'q');
    std::vector<std::string> rows = listing();
    // Two heading rows and four records.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "           Line/Pos  REP   Type  Data");
    EXPECT_EQ(rows[1], "           --------  ---   ----  ----");
    EXPECT_EQ(rows[2], "      4       2/0      1   INSC  q");
    EXPECT_EQ(rows[3], "      3       2/0      5   DSTR  \"short\"");
    // Long data is cut to 19 characters and a plus sign, while the count column still gives the
    // full 30.
    EXPECT_EQ(rows[4], "      2       1/0      30  DSTR  \"abcdefghijklmnopqrs+\"");
    EXPECT_EQ(rows[5], "      1       1/0      0   CMND  ");
    // Filling the list must not leave it marked as having unsaved changes.
    EXPECT_FALSE(ulistp->flags & BUF_CHANGED);
}

TEST_F(Undo, ListUndosShowsTheListInAPopUp) {
    popflag = FALSE;  // the pop-up window rather than the full-screen pop-up
    set_buffer_text("abc");
    run_keys("xy");
    EXPECT_EQ(run_keys(keys("^X u")), TRUE);
    EXPECT_EQ(ulistp->nwindows, 1);
    // Showing the list leaves the user in the buffer they were editing.
    EXPECT_EQ(curbp, bfind("main", FALSE, 0));
    bool shown = false;
    // Any screen row will do, so the test does not depend on where the pop-up places the list.
    for (int r = 0; r < 24; ++r)
        if (screen_row(r).find("      1       1/0      2   INSC  x") != std::string::npos)
            shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(Undo, DeleteUndosAndDumpEmptyTheLogs) {
    set_buffer_text("abc");
    run_keys(keys("xy ^F z"));
    EXPECT_GT(curbp->undo_count, 0);
    EXPECT_EQ(run_keys(keys("M-^U")), TRUE);  // M-^U
    EXPECT_EQ(kinds(), "CMND ");              // only the boundary of the key after it
    EXPECT_EQ(undo_delete(FALSE, 1), TRUE);
    EXPECT_EQ(curbp->undo_count, 0);
    EXPECT_EQ(curbp->undo_head, nullptr);
    run_keys("w");
    undo_dump();
    for (buffer* bp = bheadp; bp; bp = bp->next)
        EXPECT_EQ(bp->undo_count, 0);
}

// ---- a run of deleted lines put back at once

// What a window shows of its buffer after an undo: its point, marks and top line, as line
// numbers and offsets.
std::string window_state(const window* wp) {
    auto at = [](const line* lp, int o) {
        return std::to_string(linenumber(curbp, lp)) + "/" + std::to_string(o) + " ";
    };
    std::string out = "point " + at(wp->dot_line, wp->dot_offset) + "top " + at(wp->top_line, 0);
    for (int i = 0; i < NMARKS; ++i)
        if (wp->mark_line[i]) out += "mark " + at(wp->mark_line[i], wp->mark_offset[i]);
    return out + "\n";
}

// Random text in two windows with marks about, a kill from a random place, its undo, redo
// and undo again: put back in runs or record by record, the text, points, marks, top lines
// and changed flag must end the same, whatever the text holds (carriage returns in a line,
// long lines, many lines).
TEST_F(Undo, AKillPutBackInRunsEndsAsPutBackRecordByRecord) {
    splitwind(FALSE, 1);
    window* other = curwp == wheadp ? wheadp->next : wheadp;
    const std::vector<std::string> pieces = {"", "abc", "a\rb", std::string(1500, 'x'), "word"};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::string left[2];
        for (int runs : {FALSE, TRUE}) {
            std::mt19937 rng(seed);
            auto pick = [&](unsigned n) { return static_cast<int>(rng() % n); };
            std::string text;
            int nlines = seed % 50 == 0 ? 5000 : 1 + pick(30);
            for (int i = 0; i < nlines; ++i)
                text += (i ? "\n" : "") + pieces[static_cast<size_t>(pick(5))];
            set_buffer_text(text);
            undo_zot(curbp);
            auto place = [&](line*& lp, int& o) {
                lp = nth_line(pick(static_cast<unsigned>(nlines)));
                o = pick(static_cast<unsigned>(llength(lp) + 1));
            };
            int kill_line = pick(static_cast<unsigned>(nlines));
            for (window* wp : {curwp, other}) {
                place(wp->dot_line, wp->dot_offset);
                wp->top_line = nth_line(pick(static_cast<unsigned>(nlines)));
                for (int m = 0; m < 3; ++m)
                    place(wp->mark_line[m], wp->mark_offset[m]);
                // Some positions at the very place the kill starts.
                wp->mark_line[3] = nth_line(kill_line);
                wp->mark_offset[3] = 0;
            }
            put_point(kill_line,
                      pick(2) ? 0 : pick(static_cast<unsigned>(llength(nth_line(kill_line)) + 1)));
            other->dot_line = curwp->dot_line;
            other->dot_offset = curwp->dot_offset;
            undo_insert(CMND, 0, nullptr);
            long n = pick(4) ? 1 + pick(static_cast<unsigned>(text.size() + 2)) : -1 - pick(40);
            ldelete(n, TRUE);
            undo_insert(CMND, 0, nullptr);
            undo_in_runs = runs;
            int status = undo(FALSE, 1);
            left[runs] = "status " + std::to_string(status) + "\n" + buffer_text() + "\n" +
                         window_state(curwp) + window_state(other);
            // Redone, the kill is made again; undone again, put back again.
            undo_insert(CMND, 0, nullptr);
            status = redo(FALSE, 1);
            left[runs] += "redo " + std::to_string(status) + "\n" + buffer_text() + "\n" +
                          window_state(curwp) + window_state(other) + "changed " +
                          std::to_string(curbp->flags & BUF_CHANGED) + "\n";
            undo_insert(CMND, 0, nullptr);
            status = undo(FALSE, 1);
            undo_in_runs = TRUE;
            left[runs] += "undo " + std::to_string(status) + "\n" + buffer_text() + "\n" +
                          window_state(curwp) + window_state(other) + "changed " +
                          std::to_string(curbp->flags & BUF_CHANGED) + "\n";
        }
        ASSERT_EQ(left[FALSE], left[TRUE]) << "seed " << seed;
    }
}

}  // namespace
}  // namespace vexil::testing

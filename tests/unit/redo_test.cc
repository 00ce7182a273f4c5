// Redo: undo then redo of every kind of change gives back the text, point and marks the
// command left; a new change forgets what can be redone; the changed flag follows the text
// back to what was saved; the list shows the redo steps; memory running out loses no text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "display/display.hh"
#include "edit/abbrev.hh"
#include "editor_fixture.hh"
#include "files/file.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "macro/exec.hh"
#include "scratch_dir.hh"
#include "scripted_term.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// The text, the point and the marks of the current window, by line index and offset.
struct state {
    std::string text;
    std::vector<std::pair<int, int>> spots;  // the point, then each mark (-1 when unset)
    bool operator==(const state&) const = default;
};

int line_index(const line* lp) {
    int i = 0;
    for (const line* p = lforw(curbp->header); p != lp && p != curbp->header; p = lforw(p))
        ++i;
    return i;
}

state now() {
    state s{buffer_text(), {}};
    s.spots.emplace_back(line_index(curwp->dot_line), curwp->dot_offset);
    for (int i = 0; i < NMARKS; ++i)
        s.spots.emplace_back(curwp->mark_line[i] ? line_index(curwp->mark_line[i]) : -1,
                             curwp->mark_line[i] ? curwp->mark_offset[i] : -1);
    return s;
}

void PrintTo(const state& s, std::ostream* os) {
    *os << "\"" << s.text << "\" point " << s.spots[0].first << "/" << s.spots[0].second;
    for (size_t i = 1; i < s.spots.size(); ++i)
        if (s.spots[i].first >= 0)
            *os << " mark" << i - 1 << " " << s.spots[i].first << "/" << s.spots[i].second;
}

// Mark m at offset o of line index i, or before the character o is inside of.
void put_mark(int m, int i, int o) {
    line* lp = nth_line(i);
    o = std::min(o, llength(lp));
    while (o > 0 && o < llength(lp) && (lgetc(lp, o) & 0xC0) == 0x80)
        --o;
    curwp->mark_line[m] = lp;
    curwp->mark_offset[m] = o;
}

const std::string long_line(1500, 'x');

struct redo_case {
    const char* name;
    std::string text;
    int line, offset;
    const char* command;  // keys in notation
    std::function<void()> setup = nullptr;
    const char* undo_keys = "^_";  // one step of the command
    const char* redo_keys = "M-_";
};

void PrintTo(const redo_case& c, std::ostream* os) { *os << c.name; }

class UndoRedo : public EditorTest, public ::testing::WithParamInterface<redo_case> {};

// After the command: undo brings the text before it back, redo the text, point and marks
// after it; a second round gives the same two states.
void expect_round_trip(const redo_case& c) {
    set_buffer_text(c.text);
    put_point(c.line, c.offset);
    put_mark(0, 0, 1);
    put_mark(3, static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n')), 0);
    curwp->mark_line[5] = curbp->header;  // the end of the buffer
    curwp->mark_offset[5] = 0;
    if (c.setup) c.setup();
    run_keys(keys(c.command));
    const state after = now();
    ASSERT_NE(after.text, c.text) << c.name;
    run_keys(keys(c.undo_keys));
    const state undone = now();
    EXPECT_EQ(undone.text, c.text) << c.name;
    run_keys(keys(c.redo_keys));
    EXPECT_EQ(now(), after) << c.name;
    expect_sound(curbp);
    run_keys(keys(c.undo_keys));
    EXPECT_EQ(now(), undone) << c.name;
    run_keys(keys(c.redo_keys));
    EXPECT_EQ(now(), after) << c.name;
    EXPECT_EQ(curbp->redo_head, nullptr) << c.name;
    expect_sound(curbp);
}

TEST_P(UndoRedo, RedoAfterUndoGivesBackWhatTheCommandLeft) { expect_round_trip(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    EveryKind, UndoRedo,
    ::testing::Values(
        redo_case{"TypedCharacters", "abc def", 0, 3, "xyz"},
        redo_case{"TypedAtTheEndOfTheBuffer", "top", 1, 0, "hello"},
        redo_case{"InsertedString", "ab\ncd", 0, 1, "M-^X insert-string Space \"one~ntwo\" Ret"},
        redo_case{"DeletedForward", "abcdef\ngh", 0, 1, "Esc 4 ^D"},
        redo_case{"DeletedBackward", "abcdef", 0, 5, "Esc 3 Del"},
        redo_case{"KilledAcrossLines", "ab cd\nef\ngh", 0, 2, "Esc 2 ^K"},
        redo_case{"KilledRegion", "one two\nthree four", 1, 3, "M-. ^A ^P ^F ^W"},
        redo_case{"NulBytesKilled", std::string("a\0b\0c\nd", 7), 0, 1, "^K"},
        redo_case{"LineBreak", "abcd", 0, 2, "Ret"},
        redo_case{"LongLineSplit", long_line, 0, 1400, "Ret"},
        redo_case{"OpenedLines", "abcd", 0, 2, "Esc 3 ^O"},
        redo_case{"Joined", "ab\ncd\nef", 0, 2, "Esc 2 ^D"},
        redo_case{"JoinedLongLines", long_line + "\n" + long_line, 0, 1500, "^D"},
        redo_case{"BlankLinesDeleted", "a\n\n\n\nb", 2, 0, "^X^O"},
        redo_case{"EmptyLastLineDeleted", "ab\n", 1, 0, "^D"},
        redo_case{"Overwritten", "abcd\tx", 0, 1, "XYZW", [] { curbp->modes |= MDOVER; }},
        redo_case{"WordCaseChanged", "hello world", 0, 0, "Esc 2 M-U"},
        redo_case{"WordCapitalized", "hello world", 0, 0, "M-C"},
        redo_case{"RegionCaseChanged", "abc\ndef", 0, 1, "M-Space ^N ^X^U"},
        redo_case{"Transposed", "abcd", 0, 2, "^T"},
        redo_case{"CarriageReturnTransposed", "x\ry", 0, 1, "^T"},
        redo_case{"RegionTrimmed", "a  \nb \t\nc", 0, 0, "M-Space M-> ^X^T"},
        redo_case{"RegionEntabbed", "        a\n                b", 0, 0, "M-Space M-> ^X^E"},
        redo_case{"RegionDetabbed", "\ta\n\t\tb", 0, 0, "M-Space M-> ^X^D"},
        redo_case{"ParagraphFilled",
                  "the quick brown fox jumps over the lazy dog and runs far away from "
                  "the hunters who follow it\nwith their hounds\n\nnext",
                  0, 5, "Esc 20 ^XF M-Q"},
        redo_case{"Yanked", "abc\ndef", 0, 1, "^Y",
                  [] {
                      kinsert(0, 'x');
                      kinsert(0, '\r');
                      kinsert(0, 'y');
                  }},
        redo_case{"Pasted", "abc", 0, 1, "",
                  [] {
                      paste_set("p\r\nq\nr", 6);
                      type_code(KEY_PASTE);
                  }},
        redo_case{"AbbreviationExpanded", "", 0, 0, "say Space btw ,",
                  [] {
                      curbp->modes |= MDABBR;
                      ab_insert("btw", "by the way");
                  },
                  "Esc 3 ^_", "Esc 3 M-_"},
        redo_case{"ReplacedEverywhere", "a-a\nba a", 0, 0, "M-R a Esc xyz Esc"},
        redo_case{"Filtered", "pear\napple\nfig", 1, 2, "^X# sort Ret"}),
    [](const ::testing::TestParamInfo<redo_case>& info) { return info.param.name; });

// Characters of several bytes changed in place, one whose upper case is shorter, and a
// wide one transposed.
TEST_F(Utf8Test, RedoOfChangesToCharactersOfSeveralBytes) {
    for (const redo_case& c :
         {redo_case{"CaseInPlace", "caf\xC3\xA9 x", 0, 0, "M-U"},
          redo_case{"CaseShorter", "\xC4\xB1x ab", 0, 0, "Esc 2 M-U"},
          redo_case{"RegionCase", "\xC3\xA9\xC3\xA9\n\xC3\xA0", 0, 0, "M-. M-> ^X^U"},
          redo_case{"TransposedWide",
                    "\xE4\xB8\xAD"
                    "a",
                    0, 3, "^T"},
          redo_case{"DeletedCharacters", "\xF0\x9F\x98\x80\xC3\xA9z", 0, 0, "Esc 2 ^D"}})
        expect_round_trip(c);
}

// ---- the redo list

class Redo : public EditorTest {};

TEST_F(Redo, CountsStepsAndANewChangeForgetsThem) {
    set_buffer_text("");
    run_keys(keys("one ^E two ^E three"));
    run_keys(keys("Esc 3 ^_"));
    EXPECT_EQ(buffer_text(), "");
    EXPECT_EQ(redo(TRUE, 0), FALSE);  // no count, no redo
    EXPECT_EQ(redo(TRUE, -2), FALSE);
    EXPECT_EQ(buffer_text(), "");
    run_keys(keys("Esc 2 M-_"));
    EXPECT_EQ(buffer_text(), "onetwo");
    run_keys(keys("M-_"));
    EXPECT_EQ(buffer_text(), "onetwothree");
    EXPECT_EQ(run_keys(keys("M-_")), TRUE);  // nothing left: nothing happens
    EXPECT_EQ(buffer_text(), "onetwothree");

    run_keys(keys("^_ ^_"));
    EXPECT_EQ(buffer_text(), "one");
    run_keys(keys("^A ^F x"));  // a straight history: a change forgets what came after
    EXPECT_EQ(curbp->redo_head, nullptr);
    run_keys(keys("M-_"));
    EXPECT_EQ(buffer_text(), "oxne");
    run_keys(keys("^_ M-_ ^_"));
    EXPECT_EQ(buffer_text(), "one");
}

TEST_F(Redo, RefusedInViewModeAndRunsFromCommandLinesAndMacros) {
    set_buffer_text("abc");
    run_keys(keys("x ^F y ^_ ^_"));
    curbp->modes |= MDVIEW;
    EXPECT_EQ(redo(FALSE, 1), FALSE);
    EXPECT_EQ(buffer_text(), "abc");
    curbp->modes &= ~MDVIEW;
    EXPECT_EQ(run_keys(keys("M-^X redo Ret")), TRUE);
    EXPECT_EQ(buffer_text(), "xabc");
    run_keys(keys("^_ ^X( M-_ M-_ ^X) ^_ ^_ ^XE"));
    EXPECT_EQ(buffer_text(), "xaybc");
    buffer* proc = bfind("steps", TRUE, BUF_INVISIBLE);
    ASSERT_EQ(addline(proc, "2 undo"), TRUE);
    ASSERT_EQ(addline(proc, "redo"), TRUE);
    EXPECT_EQ(dobuf(proc), TRUE);
    EXPECT_EQ(buffer_text(), "xabc");
}

TEST_F(Redo, AbortKeyStopsALongRedoBetweenCommands) {
    set_buffer_text("");
    for (int i = 0; i < 5; ++i)
        run_keys(keys("ab ^E"));
    run_keys(keys("Esc 5 ^_"));
    ASSERT_EQ(buffer_text(), "");
    qin(7);  // the abort key is waiting at the terminal
    EXPECT_EQ(redo(TRUE, 5), ABORT);
    EXPECT_EQ(buffer_text(), "ab");
    EXPECT_GT(curbp->redo_count, 0);  // the rest can still be redone
    EXPECT_EQ(redo(TRUE, 5), TRUE);
    EXPECT_EQ(buffer_text(), "ababababab");
}

TEST_F(Redo, ListShowsTheRedoStepsUnderAHeadingOfTheirOwn) {
    set_buffer_text("abc");
    run_keys(keys("xy ^F"));
    EXPECT_EQ(undolist(), TRUE);
    std::vector<std::string> before = list_lines("[Undos]");
    for (const std::string& row : before)
        EXPECT_EQ(row.find("Redo"), std::string::npos);
    run_keys(keys("^_"));
    EXPECT_EQ(undolist(), TRUE);
    std::vector<std::string> rows = list_lines("[Undos]");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2], "      1       1/0      0   CMND  ");
    EXPECT_EQ(rows[3], "           Redo, the next first");
    EXPECT_EQ(rows[4], "      2       1/2      0   CMND  ");  // the point redo gives back
    EXPECT_EQ(rows[5], "      1       1/0      2   DSTR  \"xy\"");
}

// Lines read from a file lie packed, most of them at odd addresses: a mark put back at the
// end of one after a redo must take the line's length as it lies.
TEST_F(Redo, PutsPointAndMarksBackOnLinesReadFromAFile) {
    scratch_dir dir;
    ASSERT_EQ(readin(dir.make("f", "a\nbb\nccc\ndddd\n").c_str(), FALSE), TRUE);
    run_keys(keys("^N ^E Esc Space ^N ^N x ^_ M-_"));
    EXPECT_EQ(buffer_text(), "a\nbb\nccc\nddxdd");
    EXPECT_EQ(curwp->dot_line, line_at(curbp, 4));
    EXPECT_EQ(curwp->mark_line[0], line_at(curbp, 2));
    EXPECT_EQ(curwp->mark_offset[0], 2);
}

// ---- the changed flag

class ChangedFlag : public EditorTest {
   protected:
    scratch_dir dir;
    bool starred() {
        update(TRUE);
        return screen_row(term.nrows - 1).find('*') != std::string::npos;
    }
};

TEST_F(ChangedFlag, FollowsTheTextBackToWhatWasSaved) {
    std::string p = dir.make("f", "abc\n");
    ASSERT_EQ(readin(p.c_str(), FALSE), TRUE);
    EXPECT_FALSE(starred());
    run_keys(keys("xy"));
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    EXPECT_TRUE(starred());
    run_keys(keys("^_"));
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    EXPECT_FALSE(starred());
    EXPECT_EQ(anycb(), FALSE);  // quitting does not ask
    run_keys(keys("M-_"));
    EXPECT_TRUE(starred());
    run_keys(keys("^X^S"));
    EXPECT_FALSE(starred());
    run_keys(keys("^_"));
    EXPECT_TRUE(starred());
    run_keys(keys("M-_"));
    EXPECT_FALSE(starred());
}

TEST_F(ChangedFlag, CountsFromTheLastSaveAndStaysAfterDeleteUndos) {
    std::string p = dir.make("f", "abc\n");
    ASSERT_EQ(readin(p.c_str(), FALSE), TRUE);
    run_keys(keys("1 ^F 2 ^F 3"));
    run_keys(keys("^X^S ^_ ^_ ^_"));
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);  // the file now holds the typing
    run_keys(keys("Esc 3 M-_"));
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    run_keys(keys("^_ M-^U"));
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    run_keys(keys("4 ^_"));  // back to the text before delete-undos, not the saved one
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    run_keys(keys("^X^S ^F 5 ^_"));
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    run_keys(keys("^X^I") + p + "\r");  // inserted without records: no way back
    run_keys(keys("6 ^_"));
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    // the same for lines added behind the log, which also forget what could be redone
    run_keys(keys("^X^S 7 ^_"));
    ASSERT_FALSE(curbp->flags & BUF_CHANGED);
    ab_insert("btw", "by the way");
    run_keys(keys("M-^X insert-abbrevs Ret"));
    EXPECT_EQ(curbp->redo_head, nullptr);
    run_keys(keys("8 ^_"));
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
}

// ---- memory

class RedoMemory : public EditorTest {
   protected:
    bool out_of_memory_shown() {
        for (const std::string& m : script.messages)
            if (m.find("%Out of memory") != std::string::npos) return true;
        return false;
    }
};

// However the allocations fail while undoing and redoing, nothing is lost: a failed undo
// is redone back to the text before it, a failed redo undone back to the start, and a lost
// redo step makes "redo" say so.
TEST_F(RedoMemory, EachAllocationFailingInTurnLosesNoText) {
    const std::string start = "alpha beta\ngamma";
    for (bool in_redo : {false, true}) {
        for (long nth = 1;; ++nth) {
            stop_editor();
            start_editor();
            set_buffer_text(start);
            run_keys(keys("one Ret ^F Esc 3 ^D ^F two M-U ^N ^K"));
            const std::string full = buffer_text();
            if (in_redo) run_keys(keys("Esc 9 ^_"));
            script.messages.clear();
            room_inject(nth);
            run_keys(keys(in_redo ? "Esc 9 M-_" : "Esc 9 ^_"));
            bool failed = room_attempts() >= nth;
            room_inject(0);
            expect_sound(curbp);
            bool said = out_of_memory_shown();
            std::string at =
                (in_redo ? "redo, allocation " : "undo, allocation ") + std::to_string(nth);
            if (!failed || !said) {
                // nothing failed, or a record went missing: the command itself was done
                EXPECT_EQ(buffer_text(), in_redo ? full : start) << at;
            }
            if (!in_redo) {
                script.messages.clear();
                run_keys(keys("Esc 9 M-_"));
                // what undo did is redone; a redo step lost on the way says so
                if (buffer_text() != full) {
                    EXPECT_TRUE(out_of_memory_shown()) << at;
                }
                if (said) {
                    EXPECT_EQ(buffer_text(), full) << at;
                }
            } else if (said) {
                run_keys(keys("Esc 20 ^_"));  // what redo did is undone
                EXPECT_EQ(buffer_text(), start) << at;
            }
            expect_sound(curbp);
            if (!failed) break;
        }
    }
}

// The reserve may take the very list a step is being redone from: the record in hand
// stays until it is applied, and once redo can not reach the text the step left, it says
// so. Each line break of the step is a record of its own, and redoing one makes a line.
TEST_F(RedoMemory, ReserveTakingTheListOfTheRecordInHandLosesNothingSilently) {
    for (long nth = 1;; ++nth) {
        stop_editor();
        start_editor();
        set_buffer_text("alpha beta\ngamma");
        run_keys(keys("^F Esc 3 Ret"));
        const std::string full = buffer_text();
        ASSERT_EQ(full, "a\n\n\nlpha beta\ngamma");
        curbp->last_access = ++access_time;  // the reserve draws on this buffer alone
        script.messages.clear();
        room_inject(nth);
        run_keys(keys("^_ M-_"));
        bool failed = room_attempts() >= nth;
        room_inject(0);
        expect_sound(curbp);
        if (buffer_text() != full) {
            run_keys(keys("M-_"));  // the rest of the step went with the list
            EXPECT_TRUE(out_of_memory_shown()) << "allocation " << nth;
            expect_sound(curbp);
        }
        if (!failed) break;
    }
}

TEST_F(RedoMemory, ReserveTakesWholeRedoStepsFromTheOldestBufferFirst) {
    set_buffer_text("");
    run_keys(keys("a ^E b ^E c ^E"));
    run_keys(keys("Esc 3 ^_"));
    buffer* old = curbp;
    int steps = old->redo_count;
    ASSERT_GT(steps, 3);
    old->last_access = ++access_time;  // the only buffer the reserve may draw on
    room_inject(1);
    void* p = room(16);  // the first attempt fails: the reserve gives back
    room_inject(0);
    ASSERT_NE(p, nullptr);
    std::free(p);
    EXPECT_GT(old->undo_count, 0);  // the way back is kept
    EXPECT_LT(old->redo_count, steps);
    script.messages.clear();
    run_keys(keys("Esc 3 M-_"));
    EXPECT_EQ(buffer_text(), "ab");  // the last step went: whole steps stay
    EXPECT_TRUE(out_of_memory_shown());
}

}  // namespace
}  // namespace vexil::testing

// The kill ring, driven through the kill protocol and ldelete(n, TRUE): appending kills,
// chunks, backward kills, yank, cycle-ring, yank-pop and clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "edit/region.hh"
#include "editor_fixture.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class KillRing : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        bind_test_kill();
    }
    // Fills kill buffers 1.. with the given texts, one kill each.
    void kills(std::initializer_list<const char*> texts) {
        for (const char* t : texts) {
            next_kill();
            for (const char* p = t; *p; ++p)
                kinsert(0, *p);
        }
    }
};

TEST_F(KillRing, ConsecutiveKillsAppend) {
    set_buffer_text("abcdef");
    run_keys(keys("Esc 2") + KILL_KEYS + keys("Esc 3") + KILL_KEYS);
    EXPECT_EQ(killed_text(), "abcde");
    EXPECT_EQ(buffer_text(), "f");
}

TEST_F(KillRing, KillAfterAnotherCommandStartsTheNextBuffer) {
    set_buffer_text("abcdef");
    run_keys(keys("Esc 2") + KILL_KEYS + keys("^F") + KILL_KEYS);
    EXPECT_EQ(killed_text(), "d");
    EXPECT_EQ(buffer_text(), "cef");
    cycle_ring(TRUE, 1);
    EXPECT_EQ(killed_text(), "ab");
}

TEST_F(KillRing, ThreeHundredCharactersSpanTwoChunksAndYankBackInOrder) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    set_buffer_text(text);
    run_keys(keys("Esc 300") + KILL_KEYS);
    ASSERT_NE(kbufh[kill_index], kbufp[kill_index]);
    EXPECT_EQ(kbufh[kill_index]->next, kbufp[kill_index]);
    EXPECT_EQ(kused[kill_index], 50);
    EXPECT_EQ(buffer_text(), "");
    run_keys(keys("^Y"));
    EXPECT_EQ(buffer_text(), text);
}

TEST_F(KillRing, BackwardKillGoesInFrontOfTheEarlierText) {
    set_buffer_text("one two three");
    put_point(0, 8);
    run_keys(keys("Esc 5") + KILL_KEYS + keys("^U -4") + KILL_KEYS);
    EXPECT_EQ(killed_text(), "two three");
    EXPECT_EQ(buffer_text(), "one ");
    run_keys(keys("^Y"));
    EXPECT_EQ(buffer_text(), "one two three");
}

TEST_F(KillRing, LongBackwardKillFillsChunksFromTheirEnds) {
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += static_cast<char>('A' + i % 26);
    set_buffer_text(text);
    put_point(0, 600);
    EXPECT_EQ(test_kill(FALSE, -600), TRUE);
    EXPECT_EQ(killed_text(), text);
    EXPECT_EQ(kskip[kill_index], 150);
    put_point(0, 0);
    EXPECT_EQ(kinsert(0, '!'), TRUE);  // then forward: a new last chunk
    EXPECT_EQ(killed_text(), text + "!");
}

struct across_case {
    int n, line, offset;
};

TEST_F(KillRing, DeletionAcrossALineEndKillsTheBreakInTextOrder) {
    for (across_case c : {across_case{5, 0, 2}, across_case{-5, 1, 2}}) {
        set_buffer_text("abcd\nefgh");
        put_point(c.line, c.offset);
        next_kill();
        EXPECT_EQ(ldelete(c.n, TRUE), TRUE);
        EXPECT_EQ(killed_text(), "cd\ref") << c.n;
        EXPECT_EQ(buffer_text(), "abgh");
    }
}

TEST_F(KillRing, ForwardOverTheLastLineEndKillsABreakEvenWhenNothingGoes) {
    set_buffer_text("ab");
    put_point(0, 1);
    next_kill();
    EXPECT_EQ(ldelete(2, TRUE), TRUE);
    EXPECT_EQ(killed_text(), "b\r");
    EXPECT_EQ(buffer_text(), "a");
}

// Past that line end there is nothing left to delete: a count far beyond it must not
// pile up line breaks in the kill buffer that the text never had.
TEST_F(KillRing, ForwardBeyondTheLastLineEndStopsThere) {
    set_buffer_text("ab\ncd");
    put_point(0, 1);
    next_kill();
    EXPECT_EQ(ldelete(1000000000L, TRUE), TRUE);
    EXPECT_EQ(killed_text(), "b\rcd\r");
    EXPECT_EQ(buffer_text(), "a");
    run_keys(keys("^Y"));
    EXPECT_EQ(buffer_text(), "ab\ncd\n");
}

// A carriage return or a NUL of the text is a byte of its line: killed forward, killed
// backward or copied (the pairs that hold them across a chunk boundary too), it yanks back
// as itself, and undoing the kill puts the same bytes back.
TEST_F(KillRing, CarriageReturnsOfTheTextComeBackAsThemselves) {
    std::string first = std::string(249, 'x') + "\r\r" + '\0' + "b\r";
    const std::string text = first + "\n\rcd";
    const long n = static_cast<long>(first.size()) + 1 + 3;
    std::string as_string = text;  // the macro language's form: every break a '\r'
    as_string[first.size()] = '\r';
    for (int how : {1, -1, 0}) {
        set_buffer_text(text);
        next_kill();
        undo_insert(CMND, 0, nullptr);
        if (how == 0) {
            curwp->mark_line[0] = nth_line(0);
            curwp->mark_offset[0] = 0;
            put_point(1, 3);
            ASSERT_EQ(copyregion(FALSE, 1), TRUE);
            put_point(0, 0);
            ASSERT_EQ(ldelete(n, FALSE), TRUE);
        } else {
            put_point(how > 0 ? 0 : 1, how > 0 ? 0 : 3);
            ASSERT_EQ(ldelete(how * n, TRUE), TRUE);
        }
        EXPECT_EQ(buffer_text(), "") << how;
        EXPECT_EQ(killed_text(), as_string) << how;
        undo_insert(CMND, 0, nullptr);
        ASSERT_EQ(yank(FALSE, 2), TRUE);
        EXPECT_EQ(buffer_text(), text + text) << how;
        EXPECT_EQ(last_size, n) << how;
        EXPECT_EQ(undo(FALSE, 1), TRUE);
        EXPECT_EQ(undo(FALSE, 1), TRUE);
        EXPECT_EQ(buffer_text(), text) << how;
    }
}

// The stored form of the current kill buffer: where its first chunk starts, then each
// chunk's bytes in use.
std::string stored_kill() {
    int k = kill_index;
    std::string out = std::to_string(kskip[k]);
    for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next) {
        int to = cp == kbufp[k] ? kused[k] : KBLOCK;
        out += '|' + std::string(cp->text + (cp == kbufh[k] ? kskip[k] : 0), cp->text + to);
    }
    return out;
}

// A line's text added in one block goes into the chunks exactly as byte by byte, after an
// earlier kill of a given length in the same direction.
struct block_case {
    const char* name;
    int direction;
    int before;  // bytes of the earlier kill
    std::string text;
};

TEST_F(KillRing, TextAddedInBlocksIsStoredAsByteByByte) {
    const std::string cr_nul = std::string("a\rb") + '\0' + "c";
    const std::string pairs_only = std::string("\r\r") + '\0';
    const std::vector<block_case> cases = {
        {"empty text", 0, 0, ""},
        {"empty text after a kill", 1, 7, ""},
        {"plain, three chunks", 0, 0, std::string(600, 'x')},
        {"plain, three chunks", 1, 0, std::string(600, 'x')},
        {"fills the last chunk exactly", 0, 240, std::string(10, 'y')},
        {"fills the first chunk exactly", 1, 240, std::string(10, 'y')},
        {"carriage return and NUL inside", 0, 3, cr_nul},
        {"carriage return and NUL inside", 1, 3, cr_nul},
        {"only pairs", 0, 0, pairs_only},
        {"only pairs", 1, 0, pairs_only},
        {"a pair across the chunk edge", 0, 249, "\rzz"},
        {"a pair across the chunk edge", 1, 249, "zz\r"},
        {"a pair at the chunk edge", 0, 248, std::string("z") + '\0' + "z"},
        {"a pair at the chunk edge", 1, 248, std::string("z") + '\0' + "z"},
        {"pairs at both ends of a long line", 0, 100, "\r" + std::string(500, 'w') + "\r"},
        {"pairs at both ends of a long line", 1, 100, "\r" + std::string(500, 'w') + "\r"},
    };
    for (const block_case& c : cases) {
        std::string expected_layout;
        for (bool blocks : {false, true}) {
            next_kill();
            for (int i = 0; i < c.before; ++i)
                ASSERT_EQ(kinsert_byte(c.direction, 'p'), TRUE);
            int n = static_cast<int>(c.text.size());
            if (blocks) {
                ASSERT_EQ(kinsert_text(c.direction, c.text.data(), n), TRUE);
            } else {
                for (int i = 0; i < n; ++i)
                    kinsert_byte(c.direction, static_cast<unsigned char>(
                                                  c.text[c.direction == 0 ? i : n - 1 - i]));
            }
            if (!blocks) expected_layout = stored_kill();
        }
        std::string earlier(static_cast<size_t>(c.before), 'p');
        std::string bytes;
        each_kill_char([&](int ch, bool brk) {
            EXPECT_FALSE(brk) << c.name;
            bytes += static_cast<char>(ch);
        });
        EXPECT_EQ(bytes, c.direction == 0 ? earlier + c.text : c.text + earlier)
            << c.name << ", direction " << c.direction;
        EXPECT_EQ(stored_kill(), expected_layout) << c.name << ", direction " << c.direction;
        EXPECT_EQ(kbufh[kill_index] == nullptr, c.before == 0 && c.text.empty()) << c.name;
    }
}

// Killing many lines, empty ones and ones longer than a chunk among them, forward after an
// earlier kill, backward in front of one, or copying them, keeps them line for line.
TEST_F(KillRing, KillOfManyLinesKeepsEveryLine) {
    const std::string text =
        "one\n\n" + std::string(300, 'L') + "\n\n\nt\rwo\n" + std::string(250, 'M') + "\nend";
    std::string as_string = text;
    std::replace(as_string.begin(), as_string.end(), '\n', '\r');
    const long n = static_cast<long>(text.size());
    for (int how : {1, -1, 0}) {
        set_buffer_text(text + "|");
        next_kill();
        kinsert(0, 'E');  // the earlier kill
        lastflag = CMD_KILL;
        if (how == 0) {
            curwp->mark_line[0] = nth_line(0);
            curwp->mark_offset[0] = 0;
            put_point(7, 3);
            ASSERT_EQ(copyregion(FALSE, 1), TRUE);
        } else {
            put_point(how > 0 ? 0 : 7, how > 0 ? 0 : 3);
            ASSERT_EQ(ldelete(how * n, TRUE), TRUE);
            EXPECT_EQ(buffer_text(), "|") << how;
        }
        EXPECT_EQ(killed_text(), how < 0 ? as_string + "E" : "E" + as_string) << how;
    }
}

TEST_F(KillRing, YankEmptyChangesNothing) {
    set_buffer_text("abc");
    EXPECT_EQ(run_keys(keys("^Y")), TRUE);
    EXPECT_EQ(buffer_text(), "abc");
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
}

TEST_F(KillRing, YankRepeatsAndKeepsTheKill) {
    kills({"xy\rz"});
    set_buffer_text("");
    EXPECT_EQ(run_keys(keys("Esc 2 ^Y")), TRUE);
    EXPECT_EQ(buffer_text(), "xy\nzxy\nz");
    EXPECT_EQ(last_size, 4);
    EXPECT_EQ(killed_text(), "xy\rz");
    EXPECT_EQ(run_keys(keys("^U - ^Y")), FALSE);
}

// Where a yank leaves the text, the point, and the point of another window that stood at
// the same place; undo takes the whole yank back.
struct yank_case {
    const char* kill;
    const char* text;
    int line, offset, count;
    const char* after;
    int point_line, point_offset;  // the point after the yank
    int other_line, other_offset;  // the other window's point after it
};
void PrintTo(const yank_case& c, std::ostream* os) {
    *os << "kill " << quoted(c.kill) << " yanked " << c.count << " times at " << c.line << ":"
        << c.offset << " of " << quoted(c.text);
}

class Yank : public KillRing, public ::testing::WithParamInterface<yank_case> {};

TEST_P(Yank, PutsTheKillAtThePoint) {
    const yank_case& c = GetParam();
    kills({c.kill});
    set_buffer_text(c.text);
    put_point(c.line, c.offset);
    ASSERT_EQ(run_keys(keys("^X2")), TRUE);
    undo_insert(CMND, 0, nullptr);
    EXPECT_EQ(yank(TRUE, c.count), TRUE);
    EXPECT_EQ(buffer_text(), c.after);
    EXPECT_EQ(point_line(), c.point_line);
    EXPECT_EQ(curwp->dot_offset, c.point_offset);
    window* other = curwp == wheadp ? wheadp->next : wheadp;
    int other_line = 0;
    for (line* lp = lforw(curbp->header); lp != other->dot_line; lp = lforw(lp))
        ++other_line;
    EXPECT_EQ(other_line, c.other_line);
    EXPECT_EQ(other->dot_offset, c.other_offset);
    expect_sound(curbp);
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Yank,
    ::testing::Values(yank_case{"ab\rcd", "XY", 0, 1, 1, "Xab\ncdY", 1, 2, 0, 1},
                      yank_case{"ab\r", "XY", 0, 1, 2, "Xab\nab\nY", 2, 0, 0, 1},
                      yank_case{"ab", "XY", 0, 2, 3, "XYababab", 0, 8, 0, 2},
                      yank_case{"\r", "XY", 0, 0, 2, "\n\nXY", 2, 0, 0, 0},
                      yank_case{"ab\rcd", "XY", 1, 0, 1, "XY\nab\ncd", 2, 2, 3, 0},
                      yank_case{"ab\r", "XY", 1, 0, 1, "XY\nab\n", 2, 0, 3, 0},
                      yank_case{"\rab\r", "XY", 1, 0, 1, "XY\n\nab\n", 3, 0, 4, 0},
                      yank_case{"ab\rcd", "", 0, 0, 2, "ab\ncdab\ncd", 2, 2, 0, 0},
                      // bytes that are not line breaks in killed text stay in their line
                      yank_case{"a\nb", "XY", 0, 1, 1, "Xa\nbY", 0, 4, 0, 1}));

TEST_F(KillRing, TheAbortKeyStopsALongYank) {
    std::string line(999, 'x');
    kills({(line + "\r").c_str()});
    set_buffer_text("end");
    undo_insert(CMND, 0, nullptr);
    qin(7);  // the abort key is waiting at the terminal
    EXPECT_EQ(yank(TRUE, 400), ABORT);
    EXPECT_EQ(last_message(), "[Aborted]");
    std::string text = buffer_text();
    // stopped part-way, with whole lines in
    ASSERT_LT(text.size(), 400 * 1000u);
    EXPECT_EQ(text.compare(text.size() - 3, 3, "end"), 0);
    EXPECT_EQ((text.size() - 3) % 1000, 0u);
    expect_sound(curbp);
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), "end");
}

TEST_F(KillRing, YankflagLeavesThePointBeforeTheText) {
    kills({"12\r34"});
    set_buffer_text("ab");
    put_point(0, 1);
    yankflag = TRUE;
    run_keys(keys("^Y"));
    EXPECT_EQ(buffer_text(), "a12\n34b");
    EXPECT_EQ(point_line(), 0);
    EXPECT_EQ(curwp->dot_offset, 1);
}

TEST_F(KillRing, YankInViewModeRefuses) {
    kills({"x"});
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(keys("^Y")), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

TEST_F(KillRing, CycleRingSkipsEmptyBuffers) {
    kills({"one", "two"});
    next_kill();
    next_kill();
    kinsert(0, '3');  // buffers 1, 2 and 4 hold text; 3 is empty
    EXPECT_EQ(kill_index, 4);
    EXPECT_EQ(cycle_ring(FALSE, 5), TRUE);  // no argument: nothing
    EXPECT_EQ(kill_index, 4);
    cycle_ring(TRUE, 2);
    EXPECT_EQ(killed_text(), "one");
    cycle_ring(TRUE, 1);  // wraps past 0 to 15 and on to the newest
    EXPECT_EQ(killed_text(), "3");
    cycle_ring(TRUE, -1);  // a negative count steps to newer buffers
    EXPECT_EQ(killed_text(), "one");
    cycle_ring(TRUE, 2000000000);  // a huge count ends at once, as its remainder
    EXPECT_EQ(killed_text(), "two");
}

TEST_F(KillRing, YankPopReplacesTheYankByOlderKillsAndWraps) {
    // kill buffers 15 and 1 hold text (0 is empty), 2 is current
    kill_index = 14;
    kills({"fifteen"});
    kill_index = 0;
    kills({"one", "two"});
    set_buffer_text("[]");
    put_point(0, 1);
    run_keys(keys("^Y Esc y"));
    EXPECT_EQ(buffer_text(), "[one]");
    run_keys(keys("^Y Esc y"));  // back from one over the empty 0 to 15
    EXPECT_EQ(buffer_text(), "[onefifteen]");
    EXPECT_EQ(kill_index, 15);
}

TEST_F(KillRing, YankPopAfterAYankThatLeftThePointBeforeIt) {
    kills({"old", "new"});
    set_buffer_text("<>");
    put_point(0, 1);
    yankflag = TRUE;
    run_keys(keys("^Y Esc y"));
    EXPECT_EQ(buffer_text(), "<old>");
    EXPECT_EQ(curwp->dot_offset, 1);
}

TEST_F(KillRing, YankPopAfterAYankOfNothingDeletesNothing) {
    // A yank with a count of 0 inserts nothing, so the yank-pop after it has no text of
    // its own to take away, even when an earlier yank left a size behind.
    kills({"old", "new"});
    set_buffer_text("");
    run_keys(keys("^Y"));  // "new", last_size 3
    run_keys(keys("Esc 0 ^Y Esc y"));
    EXPECT_EQ(buffer_text(), "newold");
}

TEST_F(KillRing, YankPopWithoutAYankJustYanksAfterCycling) {
    kills({"old", "new"});
    set_buffer_text("");
    run_keys(keys("Esc y"));  // no argument and no yank before: the current buffer
    EXPECT_EQ(buffer_text(), "new");
    run_keys(keys("Esc 1 Esc y"));
    EXPECT_EQ(buffer_text(), "newold");
}

TEST_F(KillRing, DeleteKillRingEmptiesEveryBuffer) {
    kills({"a", "b", "c"});
    int at = kill_index;
    EXPECT_EQ(run_keys(keys("M-^Y")), TRUE);
    EXPECT_EQ(last_message(), "[Kill ring cleared]");
    EXPECT_EQ(kill_index, at);
    for (int k = 0; k < NKILLS; ++k)
        EXPECT_EQ(kbufh[k], nullptr);
    set_buffer_text("z");
    run_keys(keys("^Y"));
    EXPECT_EQ(buffer_text(), "z");
}

}  // namespace
}  // namespace vexil::testing

// The invariant checker: each invariant broken on purpose is reported with what broke, the
// damage is put back so that teardown is safe, and sound positions that look odd (before a
// stray byte, between a letter and its mark) are not reported.
#include "text/check.hh"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/bind.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// Damage that puts itself back: every field set through it gets its old value again, newest
// first, when it goes out of scope, then every repair it was given runs.
class breaker {
   public:
    template <class T, class V>
    void set(T& field, V value) {
        T old = field;
        restores_.push_back([&field, old] { field = old; });
        field = static_cast<T>(value);
    }
    // A line's next or previous link, or its used count, set through the text layer's
    // writers and put back through them.
    void forw(line* lp, line* n) {
        line* old = lforw(lp);
        restores_.push_back([lp, old] { lset_forw(lp, old); });
        lset_forw(lp, n);
    }
    void back(line* lp, line* p) {
        line* old = lback(lp);
        restores_.push_back([lp, old] { lset_back(lp, old); });
        lset_back(lp, p);
    }
    void used(line* lp, int n) {
        int old = llength(lp);
        restores_.push_back([lp, old] { lset_used(lp, old); });
        lset_used(lp, n);
    }
    void repair_with(std::function<void()> fn) { repairs_.push_back(std::move(fn)); }
    void hold(buffer* bp, line* lp, int offset) {
        held_ = std::make_unique<held_position>(bp, lp, offset);
    }
    ~breaker() {
        for (auto it = restores_.rbegin(); it != restores_.rend(); ++it)
            (*it)();
        for (auto& fn : repairs_)
            fn();
    }

   private:
    std::vector<std::function<void()>> restores_;
    std::vector<std::function<void()>> repairs_;
    std::unique_ptr<held_position> held_;
};

buffer* other() { return bfind("other", FALSE, 0); }
window* upper() { return wheadp; }
window* lower() { return wheadp->next; }

// Main holds five lines (the third is "café"), shown in two windows; "other", shown in
// none, holds one.
class Checker : public Utf8Test {
   protected:
    void SetUp() override {
        Utf8Test::SetUp();
        set_buffer_text("one\ntwo\ncaf\xC3\xA9\nfour\nfive");
        curwp->mark_line[0] = nth_line(0);
        curwp->mark_offset[0] = 2;
        ASSERT_EQ(run_keys(keys("^X2")), TRUE);
        buffer* bp = bfind("other", TRUE, 0);
        addline(bp, "elsewhere");
        bp->dot_line = lforw(bp->header);
    }
};

// Narrows main to "café" and "four": "one" and "two" are cut off above, "five" below.
void narrow() {
    put_point(2, 0);
    curwp->mark_line[0] = nth_line(4);
    curwp->mark_offset[0] = 0;
    ASSERT_EQ(run_keys(keys("^X<")), TRUE);
}

struct broken_case {
    const char* name;
    void (*damage)(breaker& b);
    const char* report;
};

void PrintTo(const broken_case& c, std::ostream* os) { *os << c.name; }

class Broken : public Checker, public ::testing::WithParamInterface<broken_case> {};

TEST_P(Broken, IsReported) {
    const broken_case& c = GetParam();
    ASSERT_EQ(check_invariants(), "");
    {
        breaker b;
        c.damage(b);
        EXPECT_EQ(check_invariants(), c.report);
    }
    EXPECT_EQ(check_invariants(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Invariants, Broken,
    ::testing::Values(
        broken_case{"BackLink", [](breaker& b) { b.back(nth_line(2), nth_line(0)); },
                    "buffer main: the line after line 2 does not link back to it"},
        broken_case{"HeaderWithText", [](breaker& b) { b.used(curbp->header, 2); },
                    "buffer main: its header holds 2 bytes"},
        broken_case{"UsedPastSize", [](breaker& b) { b.used(nth_line(4), lsize(nth_line(4)) + 1); },
                    "buffer main: line 5 uses 5 bytes of its 4"},
        broken_case{"PointPastTheLineEnd",
                    [](breaker& b) {
                        b.set(upper()->dot_line, nth_line(1));
                        b.set(upper()->dot_offset, 4);
                    },
                    "buffer main: window 1 of screen MAIN: point: offset 4 outside line 2 of 3 "
                    "bytes"},
        broken_case{"PointPastTheHeader",
                    [](breaker& b) {
                        b.set(lower()->dot_line, curbp->header);
                        b.set(lower()->dot_offset, 1);
                    },
                    "buffer main: window 2 of screen MAIN: point: offset 1 outside the header "
                    "of 0 bytes"},
        broken_case{"PointInsideACharacter",
                    [](breaker& b) {
                        b.set(lower()->dot_line, nth_line(2));
                        b.set(lower()->dot_offset, 4);
                    },
                    "buffer main: window 2 of screen MAIN: point: offset 4 of line 3 is inside "
                    "a character"},
        broken_case{"MarkOnAnotherBuffersLine",
                    [](breaker& b) { b.set(upper()->mark_line[2], lforw(other()->header)); },
                    "buffer main: window 1 of screen MAIN: mark 2: not on a line of the buffer"},
        broken_case{"TopLineOfAnotherBuffer",
                    [](breaker& b) { b.set(lower()->top_line, lforw(other()->header)); },
                    "buffer main: window 2 of screen MAIN: top line: not on a line of the "
                    "buffer"},
        broken_case{"SavedPointPastItsLine", [](breaker& b) { b.set(other()->dot_offset, 40); },
                    "buffer other: the saved copy: point: offset 40 outside line 1 of 9 bytes"},
        broken_case{"HeldPositionPastItsLine", [](breaker& b) { b.hold(curbp, nth_line(0), 9); },
                    "buffer main: a held position: offset 9 outside line 1 of 3 bytes"},
        broken_case{"KeptLineCount", [](breaker& b) { b.set(curbp->line_count, 9); },
                    "buffer main: it keeps a count of 9 lines and has 5"},
        broken_case{"KeptLineNumber",
                    [](breaker& b) {
                        // "two" taken out by hand, without telling the line numbers
                        line* one = nth_line(0);
                        line* cafe = nth_line(2);
                        ASSERT_EQ(linenumber(curbp, nth_line(3)), 4);
                        b.forw(one, cafe);
                        b.back(cafe, one);
                    },
                    "buffer main: line 3 is kept as number 4"},
        broken_case{"NeighbourFlagWithoutSideEntry",
                    [](breaker& b) { b.set(nth_line(2)->tag_, nth_line(2)->tag_ & ~LT_PREV); },
                    "buffer main: line 3 has no side entry for its links"},
        broken_case{"SideEntryBesideBothFlags",
                    [](breaker& b) { b.set(nth_line(4)->tag_, nth_line(4)->tag_ | LT_NEXT); },
                    "buffer main: line 5 has a side entry it needs not"},
        broken_case{"SideEntryOfNoLine",
                    [](breaker& b) {
                        line* stray = lmake("x", 1);
                        lset_forw(stray, nullptr);
                        b.repair_with([stray] { lrelease(stray); });
                    },
                    "the side table holds 3 entries for 2 lines"},
        broken_case{"WindowCount", [](breaker& b) { b.set(curbp->nwindows, 1); },
                    "buffer main: it counts 1 windows and is shown in 2"},
        broken_case{"CutOffChainLoops",
                    [](breaker& b) {
                        narrow();
                        line* one = curbp->narrow_top;
                        b.forw(lforw(one), one);
                        b.back(one, lforw(one));
                    },
                    "buffer main: the lines cut off above loop"},
        broken_case{"CutOffChainRunsIntoTheRing",
                    [](breaker& b) {
                        narrow();
                        b.forw(curbp->narrow_bottom, curbp->header);
                    },
                    "buffer main: the line after line 1 cut off below does not link back to "
                    "it"},
        broken_case{"CutOffLinesWhileNotNarrowed",
                    [](breaker& b) {
                        narrow();
                        b.set(curbp->flags, curbp->flags & ~BUF_NARROWED);
                    },
                    "buffer main: it holds lines cut off by narrowing but is not narrowed"},
        broken_case{"PositionOnACutOffLine",
                    [](breaker& b) {
                        narrow();
                        b.set(upper()->mark_line[5], curbp->narrow_top);
                    },
                    "buffer main: window 1 of screen MAIN: mark 5: not on a line of the buffer"},
        broken_case{"UndoRecordOfNoKind",
                    [](breaker& b) {
                        undo_insert(99, 0, nullptr);
                        b.repair_with([] { undo_zot(curbp); });
                    },
                    "buffer main: undo record 1 is of no kind (99)"},
        broken_case{"UndoRecordWithNegativeCount",
                    [](breaker& b) {
                        undo_insert(CMND, 0, nullptr);
                        undo_insert(DELC, -3, "x");
                        b.repair_with([] { undo_zot(curbp); });
                    },
                    "buffer main: undo record 1 is at line 1 offset 0 with count -3"},
        broken_case{"UndoCount",
                    [](breaker& b) {
                        undo_insert(CMND, 0, nullptr);
                        b.repair_with([] { undo_zot(curbp); });
                        b.set(curbp->undo_count, 3);
                    },
                    "buffer main: its undo log holds 1 records and counts 3"},
        broken_case{"UndoHeadBelowTheTopOfItsBlock",
                    [](breaker& b) {
                        undo_insert(CMND, 0, nullptr);
                        undo_insert(CPOS, 0, nullptr);
                        b.repair_with([] { undo_zot(curbp); });
                        auto* older = const_cast<undo_rec*>(undo_next(curbp, curbp->undo_head));
                        b.set(curbp->undo_head, older);
                        b.set(curbp->undo_count, 1);
                    },
                    "buffer main: its newest record is not at the top of its newest block"},
        broken_case{"RedoCount",
                    [](breaker& b) {
                        linsert(1, 'x');
                        undo(FALSE, 1);
                        b.repair_with([] { undo_zot(curbp); });
                        b.set(curbp->redo_count, curbp->redo_count + 1);
                    },
                    "buffer main: its redo list holds 2 records and counts 3"},
        broken_case{"LastAccessInTheFuture",
                    [](breaker& b) { b.set(other()->last_access, access_time + 5); },
                    "buffer other: its last access is not one the access counter stamped"},
        broken_case{"WindowsOverlap",
                    [](breaker& b) { b.set(lower()->top_row, lower()->top_row - 1); },
                    "window 2 of screen MAIN starts at row 10 with 11 rows, after row 11"},
        broken_case{"CurrentBufferNotShown", [](breaker& b) { b.set(curbp, other()); },
                    "curbp is not the current window's buffer"}),
    [](const ::testing::TestParamInfo<broken_case>& info) { return info.param.name; });

// Offsets that look odd but lie between characters: a stray continuation byte and a cut
// sequence are characters of their own, and a combining mark is a character after its
// letter.
struct sound_case {
    const char* name;
    const char* text;
    int offset;
};

void PrintTo(const sound_case& c, std::ostream* os) { *os << c.name; }

class Sound : public Checker, public ::testing::WithParamInterface<sound_case> {};

TEST_P(Sound, IsNotReported) {
    const sound_case& c = GetParam();
    set_buffer_text(c.text);
    put_point(0, c.offset);
    EXPECT_EQ(check_buffer(curbp), "");
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Sound,
    ::testing::Values(sound_case{"BeforeAStrayByte", "\xA9\xA9x", 1},
                      sound_case{"AfterACutSequence", "\xE4\xB8x", 2},
                      sound_case{"BeforeACombiningMark", "e\xCC\x81", 1},
                      sound_case{"AfterAFourByteCharacter", "\xF0\x9F\x98\x80z", 4}),
    [](const ::testing::TestParamInfo<sound_case>& info) { return info.param.name; });

#ifdef VEXIL_CHECKS
// A command that forgets to keep the line count.
int miscount(int, int) {
    curbp->line_count = 42;
    return TRUE;
}

using CheckedLoop = Checker;

TEST_F(CheckedLoop, StopsTheEditorAfterTheCommandThatBrokeAnInvariant) {
    addbind(CTLX | 'J', BIND_CMD, miscount, nullptr);
    EXPECT_DEATH(run_keys(keys("^XJ")),
                 "vexil: after key \\^XJ: buffer main: it keeps a count of 42 lines and has 5");
}
#endif

}  // namespace
}  // namespace vexil::testing

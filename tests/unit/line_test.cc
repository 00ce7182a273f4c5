// Line primitives: text changes and the positions of every window that shows the buffer.
#include "text/line.hh"

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor_fixture.hh"
#include "text/buffer.hh"
#include "text/check.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class Lines : public EditorTest {
   protected:
    // A second window on the current buffer, linked after the current one.
    window* second_window() {
        auto* wp = static_cast<window*>(std::calloc(1, sizeof(window)));
        *wp = *curwp;
        wp->next = curwp->next;
        curwp->next = wp;
        ++curbp->nwindows;
        return wp;
    }
    line* first() { return lforw(curbp->header); }
};

// A count that would make a line pass 2 GB is refused as a want of memory, at the end of
// the buffer and inside a line, whatever the build's integers would have wrapped to.
TEST_F(Lines, AHugeCountIsOutOfMemoryNotAWrappedSize) {
    for (bool at_end : {true, false}) {
        set_buffer_text("text");
        if (at_end) curwp->dot_line = curbp->header;
        EXPECT_EQ(linsert(0x7FFFFFFF, 'x'), FALSE);
        EXPECT_EQ(last_message(), "%Out of memory");
        EXPECT_EQ(buffer_text(), "text");
    }
}

TEST_F(Lines, FirstCharacterMakesTheFirstLine) {
    ASSERT_EQ(linsert(1, 'a'), TRUE);
    EXPECT_EQ(buffer_text(), "a");
    EXPECT_EQ(lsize(first()), 16);
    EXPECT_EQ(curwp->dot_line, first());
    EXPECT_EQ(curwp->dot_offset, 1);
}

TEST_F(Lines, GrowingALineKeepsOtherPositionsOnIt) {
    set_buffer_text("abcd");
    window* other = second_window();
    other->dot_offset = 2;  // exactly at the insertion place: stays before the text
    other->mark_line[3] = first();
    other->mark_offset[3] = 3;  // after it: moves along
    curwp->dot_offset = 2;
    ASSERT_EQ(linsert(20, 'x'), TRUE);  // forces a new, larger line record
    EXPECT_EQ(buffer_text(), "ab" + std::string(20, 'x') + "cd");
    EXPECT_EQ(lsize(first()), 32);
    EXPECT_EQ(curwp->dot_offset, 22);
    EXPECT_EQ(other->dot_line, first());
    EXPECT_EQ(other->dot_offset, 2);
    EXPECT_EQ(other->mark_line[3], first());
    EXPECT_EQ(other->mark_offset[3], 23);
    EXPECT_EQ(other->top_line, first());
}

TEST_F(Lines, ChangeShownInTwoWindowsRedrawsBothWhole) {
    set_buffer_text("abc");
    window* other = second_window();
    curwp->flags = other->flags = 0;
    linsert(1, 'z');
    EXPECT_TRUE(curwp->flags & WIN_HARD);
    EXPECT_TRUE(other->flags & WIN_HARD);
    EXPECT_TRUE(curwp->flags & WIN_MODE);  // the first change shows the change mark
}

// A window that begins at a wrapped row of its top line keeps that row when the line grows
// into a new record, and forgets it when the line is freed by a join or a clear, so that a
// line made later at the same address cannot take it over.
TEST_F(Lines, AWindowsTopRowFollowsItsLineAndGoesWithIt) {
    set_buffer_text("abcd\nefgh");
    window* other = second_window();
    auto begin_at_row = [&](line* lp) {
        other->top_line = lp;
        other->skip_line = lp;
        other->top_skip = 2;
    };
    begin_at_row(first());
    curwp->dot_offset = 2;
    ASSERT_EQ(linsert(20, 'x'), TRUE);  // a new, larger record
    EXPECT_EQ(other->top_line, first());
    EXPECT_EQ(other->skip_line, first());
    EXPECT_EQ(other->top_skip, 2);

    begin_at_row(lforw(first()));
    curwp->dot_offset = llength(first());
    ASSERT_EQ(ldelete(1, FALSE), TRUE);  // the line break: "efgh" joins the first line
    EXPECT_EQ(other->top_line, first());
    EXPECT_EQ(other->skip_line, nullptr);

    begin_at_row(first());
    curbp->flags &= ~BUF_CHANGED;  // cleared without asking
    ASSERT_EQ(bclear(curbp), TRUE);
    EXPECT_EQ(other->skip_line, nullptr);
}

TEST_F(Lines, SplitAtStartInsertsEmptyLineAbove) {
    set_buffer_text("abc");
    ASSERT_EQ(lnewline(), TRUE);
    EXPECT_EQ(buffer_text(), "\nabc");
    EXPECT_EQ(curwp->dot_line, lforw(first()));
    EXPECT_EQ(curwp->dot_offset, 0);
}

TEST_F(Lines, SplitMovesPositionsByTheirSide) {
    set_buffer_text("abcdef");
    window* other = second_window();
    other->dot_offset = 1;
    other->mark_line[0] = first();
    other->mark_offset[0] = 5;
    curwp->dot_offset = 3;
    ASSERT_EQ(lnewline(), TRUE);
    EXPECT_EQ(buffer_text(), "abc\ndef");
    EXPECT_EQ(other->dot_line, first());
    EXPECT_EQ(other->dot_offset, 1);
    EXPECT_EQ(other->mark_line[0], lforw(first()));
    EXPECT_EQ(other->mark_offset[0], 2);
}

TEST_F(Lines, DeletingBackwardMovesOtherPoints) {
    set_buffer_text("abcdef");
    window* w6 = second_window();
    window* w4 = second_window();
    window* w2 = second_window();
    w6->dot_offset = 6;
    w4->dot_offset = 4;
    w2->dot_offset = 2;
    curwp->dot_offset = 6;
    ASSERT_EQ(ldelete(-3, FALSE), TRUE);
    EXPECT_EQ(buffer_text(), "abc");
    EXPECT_EQ(curwp->dot_offset, 3);
    EXPECT_EQ(w6->dot_offset, 3);
    EXPECT_EQ(w4->dot_offset, 3);
    EXPECT_EQ(w2->dot_offset, 2);
}

TEST_F(Lines, DeletingAtTheEndsOfTheBuffer) {
    set_buffer_text("ab\n");  // two lines: "ab" and an empty last line
    curwp->dot_line = lforw(first());
    ASSERT_EQ(ldelete(1, FALSE), TRUE);  // the empty last line goes
    EXPECT_EQ(buffer_text(), "ab");
    EXPECT_EQ(curwp->dot_line, curbp->header);

    EXPECT_EQ(ldelete(1, FALSE), FALSE);  // forward from the end of the buffer

    curwp->dot_line = first();
    curwp->dot_offset = 2;
    EXPECT_EQ(ldelete(1, FALSE), TRUE);  // a non-empty last line is not removed
    EXPECT_EQ(buffer_text(), "ab");

    curwp->dot_offset = 0;
    EXPECT_EQ(ldelete(-1, FALSE), FALSE);  // backward from the start of the buffer
}

TEST_F(Lines, DeletingAcrossALineEndJoinsLines) {
    set_buffer_text("abc\ndefgh");
    window* other = second_window();
    other->dot_line = lforw(first());
    other->dot_offset = 4;
    curwp->dot_offset = 1;
    ASSERT_EQ(ldelete(5, FALSE), TRUE);  // "bc", the line break, "de"
    EXPECT_EQ(buffer_text(), "afgh");
    EXPECT_EQ(other->dot_line, first());
    EXPECT_EQ(other->dot_offset, 3);  // was on the h of "defgh": still on it in "afgh"
}

TEST_F(Lines, ViewModeRefusesEveryChange) {
    set_buffer_text("abc");
    curbp->modes |= MDVIEW;
    int bells = script.bells;
    EXPECT_EQ(linsert(1, 'x'), FALSE);
    EXPECT_EQ(lnewline(), FALSE);
    EXPECT_EQ(ldelete(1, FALSE), FALSE);
    EXPECT_EQ(ldelnewline(), FALSE);
    EXPECT_EQ(buffer_text(), "abc");
    EXPECT_EQ(lover("yz"), FALSE);
    EXPECT_EQ(buffer_text(), "abc");
    EXPECT_EQ(script.bells, bells + 5);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

TEST_F(Lines, StringsBreakLinesAtCarriageReturns) {
    ASSERT_EQ(linstr("ab\rcd"), TRUE);
    EXPECT_EQ(buffer_text(), "ab\ncd");
    set_buffer_text("xyz\n");
    ASSERT_EQ(lover("A\rB"), TRUE);
    EXPECT_EQ(buffer_text(), "A\nBz\n");
}

TEST_F(Lines, LongLinesKeepEveryByte) {
    std::string big(100000, 'q');
    ASSERT_EQ(addline(curbp, big.c_str()), TRUE);
    curwp->dot_line = first();
    curwp->dot_offset = 50000;
    ASSERT_EQ(linsert(1, '!'), TRUE);
    EXPECT_EQ(llength(first()), 100001);
    curwp->dot_offset = 99999;
    ASSERT_EQ(ldelete(2, FALSE), TRUE);
    EXPECT_EQ(llength(first()), 99999);
}

TEST_F(Lines, OutOfMemoryLeavesTheTextAndSaysSo) {
    set_buffer_text("0123456789abcdef");  // full to its capacity
    curwp->dot_offset = 4;
    room_inject(1, true);
    EXPECT_EQ(linsert(1, 'x'), FALSE);
    EXPECT_EQ(lnewline(), FALSE);
    room_inject(0);
    EXPECT_EQ(buffer_text(), "0123456789abcdef");
    EXPECT_EQ(last_message(), "%Out of memory");
}
}  // namespace
}  // namespace vexil::testing

namespace vexil::testing {
namespace {

// Line numbers as counted from the top, the slow and sure way.
long counted(const buffer* bp, const line* lp) {
    long n = 1;
    for (const line* p = lforw(bp->header); p != bp->header && p != lp; p = lforw(p))
        ++n;
    return n;
}

// The remembered line number must agree with counting after any mix of changes.
TEST_F(Lines, LineNumbersAgreeWithCountingAfterEveryChange) {
    set_buffer_text("one\ntwo\nthree\nfour\nfive");
    unsigned seed = 12345;
    auto rnd = [&](unsigned m) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % m;
    };
    for (int step = 0; step < 4000; ++step) {
        long lines = counted(curbp, curbp->header) - 1;
        switch (rnd(9)) {
            case 0:
                linsert(1 + static_cast<int>(rnd(20)), 'x');
                break;
            case 1:
                lnewline();
                break;
            case 2:
                ldelete(static_cast<long>(rnd(30)) + 1, FALSE);
                break;
            case 3:
                ldelete(-static_cast<long>(rnd(30)) - 1, FALSE);
                break;
            case 4:
                ldelnewline();
                break;
            case 5:
                addline(curbp, "added");
                break;
            case 6:
                if (lines > 3)
                    lfree(nth_line(static_cast<long>(rnd(static_cast<unsigned>(lines)))));
                break;
            default: {  // move the point somewhere, sometimes far
                curwp->dot_line =
                    nth_line(static_cast<long>(rnd(static_cast<unsigned>(lines + 1))));
                curwp->dot_offset = curwp->dot_line == curbp->header
                                        ? 0
                                        : static_cast<int>(rnd(
                                              static_cast<unsigned>(llength(curwp->dot_line) + 1)));
            }
        }
        ASSERT_EQ(linenumber(curbp, curwp->dot_line), counted(curbp, curwp->dot_line)) << step;
        line* other = nth_line(static_cast<long>(rnd(static_cast<unsigned>(lines + 2))));
        ASSERT_EQ(linenumber(curbp, other), counted(curbp, other)) << step;
        ASSERT_EQ(linenumber(curbp, curbp->header), counted(curbp, curbp->header)) << step;
        ASSERT_EQ(check_buffer(curbp), "") << step;
    }
}

// A chain of whole lines goes in before the point's line as one insertion: the point stays
// after it, another position at the same place goes before it, the line numbers follow,
// and undo takes exactly the chain out again, at the end of the buffer too.
TEST_F(Lines, AChainOfLinesGoesInWholeAndUndoTakesItOut) {
    for (bool at_end : {false, true}) {
        set_buffer_text("ab\ncd");
        window* other = second_window();
        put_point(at_end ? 2 : 1, 0);
        other->dot_line = curwp->dot_line;
        other->dot_offset = 0;
        undo_insert(CMND, 0, nullptr);
        line_chain chain;
        chain.add(lmake("x", 1));
        chain.add(lmake("\ry", 2));
        ASSERT_EQ(linsert_chain(chain), TRUE);
        EXPECT_EQ(chain.first, nullptr);
        EXPECT_EQ(buffer_text(), at_end ? "ab\ncd\nx\n\ry" : "ab\nx\n\ry\ncd") << at_end;
        EXPECT_EQ(point_line(), at_end ? 4 : 3) << at_end;
        EXPECT_EQ(other->dot_line, at_end ? curbp->header : nth_line(1)) << at_end;
        EXPECT_EQ(linenumber(curbp, nth_line(2)), 3) << at_end;
        EXPECT_EQ(buffer_lines(curbp), 4) << at_end;
        EXPECT_EQ(undo(FALSE, 1), TRUE);
        EXPECT_EQ(buffer_text(), "ab\ncd") << at_end;
        EXPECT_EQ(buffer_lines(curbp), 2) << at_end;
    }
}

// A line cut short and a byte replaced in place are each undone exactly, and refused in
// VIEW mode; positions past the cut go to the new end.
TEST_F(Lines, TruncatingAndReplacingABytePutTheOldTextBackOnUndo) {
    set_buffer_text("abc  \r\ndef");
    curwp->mark_line[0] = first();
    curwp->mark_offset[0] = 6;
    undo_insert(CMND, 0, nullptr);
    ASSERT_EQ(ltruncate(first(), 3), TRUE);
    ASSERT_EQ(lreplace_byte(first(), 1, '\r'), TRUE);
    EXPECT_EQ(buffer_text(), "a\rc\ndef");
    EXPECT_EQ(curwp->mark_offset[0], 3);
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), "abc  \r\ndef");
    curbp->modes |= MDVIEW;
    EXPECT_EQ(ltruncate(first(), 0), FALSE);
    EXPECT_EQ(lreplace_byte(first(), 0, 'z'), FALSE);
    EXPECT_EQ(buffer_text(), "abc  \r\ndef");
}

}  // namespace
}  // namespace vexil::testing

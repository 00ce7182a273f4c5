// The walk over positions: which points and marks each scope visits, and a hidden buffer's
// copies moving with its lines.
#include "text/position.hh"

#include <gtest/gtest.h>

#include "display/window.hh"
#include "editor_fixture.hh"
#include "text/buffer.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

using Positions = EditorTest;

// in_windows counts points and marks together, each one whose position carries a window, so it
// overlaps the other two tallies.
struct tally {
    int points = 0, marks = 0, in_windows = 0;
};

template <class Walk>
tally count(Walk walk) {
    tally t;
    walk([&](position p) {
        ++(p.point ? t.points : t.marks);
        if (p.wp) ++t.in_windows;
    });
    return t;
}

// Two windows on one buffer give two points and two sets of NMARKS marks. A buffer in no window
// still yields one set, its own saved copies, with wp null.
TEST_F(Positions, ABufferShownTwiceHasTwoSetsAndAHiddenOneItsCopies) {
    set_buffer_text("one\ntwo");
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    buffer* main = curbp;
    tally shown = count([&](auto fn) { each_position(main, fn); });
    EXPECT_EQ(shown.points, 2);
    EXPECT_EQ(shown.marks, 2 * NMARKS);
    EXPECT_EQ(shown.in_windows, 2 + 2 * NMARKS);

    buffer* other = bfind("other", TRUE, 0);
    ASSERT_NE(other, nullptr);
    tally hidden = count([&](auto fn) { each_position(other, fn); });
    EXPECT_EQ(hidden.points, 1);
    EXPECT_EQ(hidden.marks, NMARKS);
    EXPECT_EQ(hidden.in_windows, 0);

    tally all = count([&](auto fn) { each_position(fn); });
    // A lower bound: two windows on main plus the hidden buffer make three, and further buffers or
    // windows may add more. The ratio of marks to points holds for any number of them.
    EXPECT_GE(all.points, 3);
    EXPECT_EQ(all.marks, NMARKS * all.points);
}

TEST_F(Positions, FreeingALineMovesAHiddenBuffersSavedMarkAndPoint) {
    set_buffer_text("one\ntwo\nthree");
    line* second = lforw(lforw(curbp->header));
    curwp->dot_line = second;
    curwp->dot_offset = 2;
    curwp->mark_line[3] = second;
    curwp->mark_offset[3] = 1;
    buffer* text = curbp;
    ASSERT_EQ(swbuffer(bfind("other", TRUE, 0)), TRUE);  // text is hidden now
    ASSERT_EQ(text->nwindows, 0);
    EXPECT_EQ(text->dot_line, second);
    lfree(second);
    line* third = lforw(lforw(text->header));
    EXPECT_EQ(text->dot_line, third);
    EXPECT_EQ(text->dot_offset, 0);
    EXPECT_EQ(text->mark_line[3], third);
    EXPECT_EQ(text->mark_offset[3], 0);
}

}  // namespace
}  // namespace vexil::testing

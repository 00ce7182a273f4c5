// Regions and narrowing: the region between point and mark, its line count and text, and
// narrowing a buffer to whole lines and widening it again.
#include "edit/region.hh"

#include <gtest/gtest.h>

#include <string>

#include "dispatch/main.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "text/line.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// Sets mark 0 of the current window directly, with rows counted from 0. The mark is a pointer to a
// line, so the text has to be in place before this is called.
void put_mark(int row, int off) {
    curwp->mark_line[0] = nth_line(row);
    curwp->mark_offset[0] = off;
}

// Supplies six short lines, so that row and offset pairs in the tables can be checked by eye.
class Region : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        set_buffer_text("line one\nline two\nline three\nline four\nline five\nline six");
    }
    std::string region_text() {
        region r;
        if (getregion(&r) != TRUE) return "<none>";
        // The extra byte leaves room for the terminator of the C string; the resize below drops it
        // again so that the result has exactly r.size characters.
        std::string buf(static_cast<size_t>(r.size) + 1, '\0');
        regtostr(buf.data(), &r);
        buf.resize(static_cast<size_t>(r.size));
        return buf;
    }
};

struct region_case {
    int prow, poff, mrow, moff;
    const char* text;
    int lines;
};
void PrintTo(const region_case& c, std::ostream* os) {
    *os << "point " << c.prow << ":" << c.poff << ", mark " << c.mrow << ":" << c.moff;
}

class RegionBetween : public Region, public ::testing::WithParamInterface<region_case> {};

// The order of the checks matters: reglines moves the point to the start of the region, so the
// text is compared first. The later getregion call works from the moved point and must still find
// the same start.
TEST_P(RegionBetween, StartsAtTheEarlierEnd) {
    const region_case& c = GetParam();
    put_point(c.prow, c.poff);
    put_mark(c.mrow, c.moff);
    EXPECT_EQ(region_text(), c.text);
    EXPECT_EQ(reglines(), c.lines);
    region r;
    ASSERT_EQ(getregion(&r), TRUE);
    EXPECT_EQ(curwp->dot_line, r.lp);  // reglines left the point at the start
    EXPECT_EQ(curwp->dot_offset, r.offset);
}

// The line holding the later end counts only if that end is past offset 0. From 1:5 to 4:2 touches
// rows 1 to 4 and gives 4; from 0:0 to 2:0 gives 2, since nothing of row 2 is inside. By the same
// rule an empty region counts 1 at offset 3 and 0 at offset 0. The two long rows swap point and
// mark and expect the same result.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionBetween,
    ::testing::Values(region_case{0, 5, 0, 2, "ne ", 1},  // same line, mark first
                      region_case{0, 2, 0, 5, "ne ", 1},  // same line, point first
                      region_case{1, 3, 1, 3, "", 1},     // empty region
                      region_case{0, 0, 0, 0, "", 0},     // empty at offset 0
                      region_case{4, 2, 1, 5, "two\rline three\rline four\rli", 4},
                      region_case{1, 5, 4, 2, "two\rline three\rline four\rli", 4},
                      region_case{0, 0, 2, 0, "line one\rline two\r", 2}));  // ends at offset 0

// A fresh window has no mark. getregion reports this itself, and reglines turns the failure into a
// count of 0.
TEST_F(Region, NoMarkIsReported) {
    region r;
    EXPECT_EQ(getregion(&r), FALSE);
    EXPECT_EQ(last_message(), "No mark set in this window");
    EXPECT_EQ(reglines(), 0);
}

// The region is 300 characters long, more than the result can hold, so it is cut without failing.
// Once the mark is cleared there is no region at all, and the word "ERROR" comes back in place of
// text.
TEST_F(Region, RegionTextIsCutAt127Characters) {
    set_buffer_text(std::string(300, 'q'));
    put_mark(0, 300);
    char buf[NSTRING];
    EXPECT_EQ(std::string(getreg(buf)), std::string(127, 'q'));
    curwp->mark_line[0] = nullptr;
    EXPECT_EQ(std::string(getreg(buf)), "ERROR");
}

TEST_F(Region, NarrowKeepsWholeLinesAndWidenBringsThemBack) {
    put_mark(2, 5);
    put_point(5, 2);
    curwp->mark_line[3] = nth_line(0);
    EXPECT_EQ(run_keys(keys("^X<")), TRUE);
    EXPECT_EQ(last_message(), "[Buffer is narrowed]");
    EXPECT_EQ(buffer_text(), "line three\nline four\nline five");
    EXPECT_TRUE(curbp->flags & BUF_NARROWED);
    for (int i = 0; i < NMARKS; ++i) {
        EXPECT_EQ(curwp->mark_line[i], lforw(curbp->header));
        EXPECT_EQ(curwp->mark_offset[i], 0);
    }
    EXPECT_EQ(curwp->dot_line, lforw(curbp->header));
    curwp->dot_line = curbp->header;  // the end of the narrowed text
    curwp->dot_offset = 0;
    EXPECT_EQ(run_keys(keys("^X>")), TRUE);
    EXPECT_EQ(last_message(), "[Buffer is widened]");
    EXPECT_FALSE(curbp->flags & BUF_NARROWED);
    EXPECT_EQ(buffer_text(), "line one\nline two\nline three\nline four\nline five\nline six");
    EXPECT_EQ(curwp->dot_line, nth_line(5));
    EXPECT_EQ(curwp->dot_offset, 0);
    EXPECT_EQ(lback(curbp->header), nth_line(5));
    EXPECT_EQ(lback(lforw(curbp->header)), curbp->header);
}

// Undo records hold line numbers counted in the visible text; narrowing and widening renumber
// the lines, so an undo across either must never change the wrong text.
TEST_F(Region, UndoAcrossNarrowingAndWideningLeavesOtherTextAlone) {
    run_keys("ZZ");  // typed before narrowing, on line one
    put_mark(2, 5);
    put_point(5, 2);
    ASSERT_EQ(run_keys(keys("^X<")), TRUE);
    run_keys(keys("^U 20 ^_"));
    EXPECT_EQ(buffer_text(), "line three\nline four\nline five");
    run_keys("QQ");  // typed while narrowed, on line three
    ASSERT_EQ(run_keys(keys("^X>")), TRUE);
    run_keys(keys("^U 20 ^_"));
    EXPECT_EQ(buffer_text(), "ZZline one\nline two\nQQline three\nline four\nline five\nline six");
}

// With the point on the header the region reaches past the last line, so "line six" is kept.
// Nothing is cut off below, narrow_bottom stays null, and widening has to cope with that.
TEST_F(Region, NarrowToTheEndOfTheBufferHasNoBottom) {
    put_mark(4, 0);
    curwp->dot_line = curbp->header;
    curwp->dot_offset = 0;
    ASSERT_EQ(run_keys(keys("^X<")), TRUE);
    EXPECT_EQ(buffer_text(), "line five\nline six");
    EXPECT_EQ(curbp->narrow_bottom, nullptr);
    ASSERT_EQ(run_keys(keys("^X>")), TRUE);
    EXPECT_EQ(buffer_text(), "line one\nline two\nline three\nline four\nline five\nline six");
}

// Lines are cut off on both sides, one above and three below, and the test ends while the buffer
// is still narrowed.
TEST_F(Region, NarrowedBufferIsFreedWhole) {
    put_mark(1, 0);
    put_point(3, 0);
    ASSERT_EQ(run_keys(keys("^X<")), TRUE);
    EXPECT_EQ(buffer_text(), "line two\nline three");
    // the sanitizer checks that teardown frees the cut-off lines
}

struct narrow_fail_case {
    bool narrowed_first;
    int prow, poff, mrow, moff;
    const char* message;
};
void PrintTo(const narrow_fail_case& c, std::ostream* os) {
    *os << (c.narrowed_first ? "narrowed, point " : "point ") << c.prow << ":" << c.poff
        << ", mark " << c.mrow << ":" << c.moff;
}

class NarrowFails : public Region, public ::testing::WithParamInterface<narrow_fail_case> {};

TEST_P(NarrowFails, WithAMessage) {
    const narrow_fail_case& c = GetParam();
    // Rows 0 and 1 stay visible after this, which is enough for the positions of the case that
    // uses it.
    if (c.narrowed_first) {
        put_mark(0, 0);
        put_point(2, 0);
        ASSERT_EQ(run_keys(keys("^X<")), TRUE);
    }
    put_point(c.prow, c.poff);
    put_mark(c.mrow, c.moff);
    EXPECT_EQ(run_keys(keys("^X<")), FALSE);
    EXPECT_EQ(last_message(), c.message);
}

// Offset 0 to 8 covers all the characters of "line two" but not its line break, and still does not
// count as a full line: point and mark have to be on different lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowFails,
    ::testing::Values(narrow_fail_case{true, 0, 1, 1, 6, "%This buffer is already narrowed"},
                      narrow_fail_case{false, 1, 1, 1, 6, "%Must narrow at least 1 full line"},
                      narrow_fail_case{false, 1, 0, 1, 8, "%Must narrow at least 1 full line"}));

TEST_F(Region, WidenWhenNotNarrowed) {
    EXPECT_EQ(run_keys(keys("^X>")), FALSE);
    EXPECT_EQ(last_message(), "%This buffer is not narrowed");
}

}  // namespace
}  // namespace vexil::testing

namespace vexil::testing {
namespace {

TEST_F(Region, KillRegionUndoesAndKillsAppend) {
    put_mark(0, 5);
    put_point(1, 4);
    EXPECT_EQ(run_keys(keys("^W")), TRUE);
    EXPECT_EQ(killed_text(), "one\rline");
    EXPECT_EQ(buffer_text().substr(0, 10), "line  two\n");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text().substr(0, 18), "line one\nline two\n");
    put_mark(0, 0);
    put_point(0, 4);
    EXPECT_EQ(run_keys(keys("Esc w ^W")), TRUE);  // copy then kill: one entry
    EXPECT_EQ(killed_text(), "lineline");
    EXPECT_EQ(buffer_text().substr(0, 5), " one\n");
}

TEST_F(Region, CopyRegionKeepsTheTextAndWorksInView) {
    curbp->modes |= MDVIEW;
    put_mark(0, 0);
    put_point(0, 4);
    EXPECT_EQ(run_keys(keys("Esc w")), TRUE);
    EXPECT_EQ(last_message(), "[region copied]");
    EXPECT_EQ(killed_text(), "line");
    EXPECT_EQ(run_keys(keys("^W")), FALSE);  // kill refuses in VIEW mode
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

// Point and mark stay where they were after each change, so the second command works on the same
// region without setting it again.
TEST_F(Region, CaseRegionOverTwoLinesUndoes) {
    put_mark(0, 5);
    put_point(1, 4);
    EXPECT_EQ(run_keys(keys("^X^U")), TRUE);
    EXPECT_EQ(buffer_text().substr(0, 18), "line ONE\nLINE two\n");
    EXPECT_EQ(curwp->dot_offset, 4);  // the point stays
    EXPECT_EQ(run_keys(keys("^X^L")), TRUE);
    EXPECT_EQ(buffer_text().substr(0, 18), "line one\nline two\n");
    // A single undo brings both lines back, so the change is one step however many lines it spans.
    run_keys(keys("^X^U ^_"));
    EXPECT_EQ(buffer_text().substr(0, 18), "line one\nline two\n");
}

TEST_F(Region, IndentSkipsPoundLinesInCModeAndUndentRemovesOneTab) {
    set_buffer_text("a\n#b\n  c\n\td");
    curbp->modes |= MDCMOD;
    put_mark(0, 0);
    curwp->dot_line = curbp->header;
    curwp->dot_offset = 0;
    EXPECT_EQ(run_keys(keys("Esc 2 Esc )")), TRUE);
    EXPECT_EQ(buffer_text(), "\t\ta\n#b\n\t\t  c\n\t\t\td");
    put_mark(0, 0);
    curwp->dot_line = curbp->header;
    EXPECT_EQ(run_keys(keys("Esc (")), TRUE);
    EXPECT_EQ(buffer_text(), "\ta\n#b\n\t  c\n\t\td");
    curwp->mark_line[0] = nullptr;
    EXPECT_EQ(run_keys(keys("Esc (")), TRUE);  // no mark: nothing changes
    EXPECT_EQ(last_message(), "No mark set in this window");
}

}  // namespace
}  // namespace vexil::testing

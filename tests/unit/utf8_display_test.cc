// Redisplay in a UTF-8 locale: characters take their display widths, bad bytes show escaped
// in standout, wide characters are never split at either edge, and the cursor, the mode
// line and the highlight count columns the same way.
#include <gtest/gtest.h>

#include <string>

#include "display/display.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

const std::string CJK4 = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95";  // 中文测试
const std::string WIDE = "\xE4\xB8\xAD";                                      // 中

class Utf8Display : public Utf8Test {
   protected:
    void show(const std::string& text, int off = 0) {
        set_buffer_text(text + "\nend");
        curwp->dot_offset = off;
        curwp->flags |= WIN_HARD | WIN_MODE;
        update(TRUE);
    }
};

struct shown_case {
    std::string text;
    std::string row;  // screen row 0
    int cursor;       // the cursor's column with the point at the end of the line
};
void PrintTo(const shown_case& c, std::ostream* os) { *os << quoted(c.text.c_str()); }

class Utf8Shown : public Utf8Display, public ::testing::WithParamInterface<shown_case> {};

TEST_P(Utf8Shown, TakesItsDisplayWidthAndTheCursorFollows) {
    const shown_case& c = GetParam();
    show(c.text, static_cast<int>(c.text.size()));
    EXPECT_EQ(screen_row(0), c.row);
    EXPECT_EQ(script.col, c.cursor);
    EXPECT_EQ(getccol(FALSE), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Shown,
    ::testing::Values(shown_case{CJK4 + " end", CJK4 + " end", 12},
                      shown_case{"\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80 smile", 8},
                      // the accent joins its e
                      shown_case{"cafe\xCC\x81 ok", "cafe\xCC\x81 ok", 7},
                      shown_case{"a\x80z", "a\\x80z", 6},       // a bad byte: four columns
                      shown_case{"\xE4\xB8", "\\xE4\\xB8", 8},  // a truncated sequence
                      shown_case{"\xC2\x85!", "\\u0085!", 7},   // an unprintable character
                      shown_case{"\t" + WIDE, "        " + WIDE, 10}));

TEST_F(Utf8Display, BadBytesShowInStandout) {
    show("a\xFFz");
    EXPECT_EQ(script.rev[0].substr(0, 7), " RRRR  ");
}

TEST_F(Utf8Display, AWideCharacterAtTheRightEdgeIsNeverSplit) {
    struct {
        std::string text, row;
    } rows[] = {
        {std::string(78, 'a') + WIDE, std::string(78, 'a') + WIDE},  // fits exactly
        {std::string(79, 'a') + WIDE, std::string(79, 'a') + "$"},   // does not fit
        // Fits, but more follows: the '$' takes its right half, so its left half goes too.
        {std::string(78, 'a') + WIDE + "xyz", std::string(78, 'a') + " $"},
    };
    for (const auto& r : rows) {
        show(r.text);
        EXPECT_EQ(screen_row(0), r.row);
    }
}

TEST_F(Utf8Display, AScrolledWindowShowsAHalfHiddenWideCharacterAsABlank) {
    show(WIDE + "b\nx", 3);
    curwp->first_col = 1;
    curwp->flags |= WIN_HARD;
    update(TRUE);
    EXPECT_EQ(screen_row(0), " b");
}

TEST_F(Utf8Display, TypingAfterWideCharactersLeavesNoGap) {
    run_keys(CJK4 + "x");
    update(TRUE);
    EXPECT_EQ(screen_row(0), CJK4 + "x");
    EXPECT_EQ(script.col, 9);
}

TEST_F(Utf8Display, TheModeLineCountsColumnsOfAWideName) {
    bytecopy(curbp->buf_name, (WIDE + WIDE).c_str(), NBUFN - 1);
    show("");
    std::string want = "==== Vexil 4.06 () == " + WIDE + WIDE + " ==";
    want += std::string(80 - 29, '=');
    EXPECT_EQ(screen_row(22), want);
}

TEST_F(Utf8Display, LineMotionKeepsTheDisplayColumn) {
    set_buffer_text(CJK4 + "\nabcdefgh\n" + WIDE + "x");
    run_keys(keys("^F ^F ^N"));  // two wide characters along (column 4), then down a line
    EXPECT_EQ(curwp->dot_offset, 4);
    // Column 4 is past the wide character and the x of the last line: its end; back on the
    // first line it is two wide characters in.
    run_keys(keys("^N ^P ^P"));
    EXPECT_EQ(curwp->dot_offset, 6);
}

}  // namespace
}  // namespace vexil::testing

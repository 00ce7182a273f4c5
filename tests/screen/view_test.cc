// How a window shows its text beyond the plain rows: the line-number gutter, soft wrap and
// the matches of a search, read back through the terminal emulator.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

class ScreenView : public scratch_test {
   protected:
    // Options that open a file of text in dir, with a start-up file of startup.
    pty_options open(const std::string& text, const std::string& startup = "") {
        pty_options o;
        o.args = {write_bytes(dir + "/text.txt", text)};
        o.env = {"HOME=" + dir};
        write_bytes(dir + "/.vexilrc", startup);
        return o;
    }
};

// Lines "line 1" .. "line n".
std::string numbered_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(ScreenView, TheGutterNumbersLinesRightAlignedInTheWidthOfTheLast) {
    pty_session s(open(numbered_lines(1000), "set $linenums TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(0, "   1 line 1")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(21, "  22 line 22")) << s.screen();
    EXPECT_EQ(s.row(9), "  10 line 10");
    // The cursor goes to the text after the message line is written.
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 5; })) << s.cursor_col();
    EXPECT_NE(s.foreground(0, 3), s.foreground(0, 5));  // the numbers are in a colour
    // At the end the last line is numbered; the line after it is the empty end.
    s.send(keys("Esc >"));
    ASSERT_TRUE(s.wait_for_row(10, "1000 line 1000")) << s.screen();
    EXPECT_EQ(s.row(0), " 990 line 990");
    EXPECT_EQ(s.row(11), "");
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 5; })) << s.cursor_col();
    // Turned off, the window is as it was without the gutter.
    s.send(keys("Esc <") + keys("M-X") + "line-numbers\r");
    ASSERT_TRUE(s.wait_for_row(0, "line 1")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 0; })) << s.cursor_col();
    s.send(keys("^X^C"));
}

TEST_F(ScreenView, TheGutterWidensWhenTheLastLineGainsADigitAndLongLinesKeepTheirMark) {
    pty_session s(open(numbered_lines(98) + std::string(100, 'x') + "\n"));
    ASSERT_TRUE(s.wait_for_row(0, "line 1"));
    s.send(keys("M-X") + "line-numbers\r");
    ASSERT_TRUE(s.wait_for_row(0, " 1 line 1")) << s.screen();
    auto shows = [&](const std::string& text) {
        return s.wait_for([&] { return s.screen().find(text) != std::string::npos; });
    };
    s.send(keys("Esc > ^P"));
    ASSERT_TRUE(shows("\n99 " + std::string(76, 'x') + "$\n")) << s.screen();
    s.send(keys("^E"));  // the whole window scrolls sideways; the gutter stays
    ASSERT_TRUE(shows("\n98\n99 " + std::string(75, 'x') + "\n")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 78; })) << s.cursor_col();
    s.send(keys("^A Ret"));  // the hundredth line
    ASSERT_TRUE(shows("\n 98 line 98\n 99\n100 " + std::string(75, 'x') + "$\n")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 4; })) << s.cursor_col();
    s.send(keys("Esc ~ ^X^C"));
}

// 200 columns: fifteen words and a blank, a run of 78 that ends at the edge where a wide
// character does not fit, and that character with 45 more.
const std::string wide_char = "\xe6\xbc\xa2";  // two columns
std::string long_line() {
    std::string text;
    for (int i = 0; i < 15; ++i)
        text += "abcd ";
    return text + "efghij" + std::string(72, 'x') + wide_char + std::string(45, 'y');
}

TEST_F(ScreenView, SoftWrapBreaksAtABlankMovesAWideCharacterWholeAndMovesByRows) {
    pty_options o = open(long_line() + "\nnext\n", "set $softwrap TRUE\n");
    o.locale = "C.UTF-8";
    pty_session s(o);
    std::string first;
    for (int i = 0; i < 15; ++i)
        first += "abcd ";
    ASSERT_TRUE(s.wait_for_row(3, "next")) << s.screen();
    EXPECT_EQ(s.row(0), first + "    \\");
    EXPECT_EQ(s.row(1), "efghij" + std::string(72, 'x') + " \\");
    EXPECT_EQ(s.row(2), wide_char + std::string(45, 'y'));
    // ^N and ^P go by rows and keep the goal column within the row.
    s.send(keys("^F ^F ^F ^F ^F ^F ^F ^F ^F ^F ^N"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 1; }));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 10; })) << s.cursor_col();
    s.send(keys("^N"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 2; }));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 10; })) << s.cursor_col();
    s.send(keys("^N"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 3; }));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 4; })) << s.cursor_col();
    s.send(keys("^P ^P"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 1; }));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 10; })) << s.cursor_col();
    s.send(keys("^E"));  // the line's end, on its last row; nothing scrolls sideways
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 2; }));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_col() == 47; })) << s.cursor_col();
    EXPECT_EQ(s.row(0), first + "    \\");
    s.send(keys("^A ^P"));  // from the line's start up to the row above it is nothing
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 0 && s.cursor_col() == 0; }));
    // Turned off, the line is cut with the '$' again.
    s.send(keys("M-X") + "soft-wrap\r");
    ASSERT_TRUE(s.wait_for_row(1, "next")) << s.screen();
    EXPECT_EQ(s.row(0), (first + "efghij" + std::string(72, 'x')).substr(0, 79) + "$");
    s.send(keys("^X^C"));
}

// n lines of three rows each when wrapped, every row a word of 70 columns of its own
// ("L0a..", "L0b..", "L0c.." the first line's), the words into *words.
std::string three_row_lines(int n, std::vector<std::string>* words) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        for (char part : {'a', 'b', 'c'}) {
            std::string word = "L" + std::to_string(i) + part;
            word += std::string(70 - word.size(), part);
            words->push_back(word);
            text += word + (part == 'c' ? "\n" : " ");
        }
    }
    return text;
}

// Waits until rows first.. read the texts of want, one a row.
bool shows_rows(pty_session& s, int first, const std::vector<std::string>& want) {
    return s.wait_for([&] {
        for (size_t i = 0; i < want.size(); ++i)
            if (s.row(first + static_cast<int>(i)) != want[i]) return false;
        return true;
    });
}

// A continued row as the window shows it without a gutter.
std::string continued(const std::string& word) { return word + std::string(9, ' ') + "\\"; }

TEST_F(ScreenView, PagingOverWrappedLinesShowsEveryRowOnce) {
    std::vector<std::string> words;
    std::string text = three_row_lines(30, &words);
    pty_session s(open(text, "set $softwrap TRUE\nset $overlap 0\nset $linenums TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(21, " 8 " + words[21] + std::string(6, ' ') + "\\")) << s.screen();
    EXPECT_EQ(s.row(0), " 1 " + words[0] + std::string(6, ' ') + "\\");
    std::vector<std::string> seen;
    for (int page = 0; page < 5; ++page) {
        for (int r = 0; r < 22; ++r) {
            std::string row = s.row(r);
            size_t at = row.find('L');
            if (at != std::string::npos) seen.push_back(row.substr(at, 70));
        }
        if (page == 4) break;
        std::string top = s.row(0), bottom = s.row(21);
        s.send(keys("^V"));
        // The new page is whole once the cursor is back on its first row.
        ASSERT_TRUE(s.wait_for([&] {
            return s.row(0) != top && s.row(21) != bottom && s.cursor_row() == 0;
        })) << s.screen();
    }
    EXPECT_EQ(seen, words);
    EXPECT_EQ(s.row(2), "");  // the end of the text
    s.send(keys("^X^C"));
}

// The window row of the point is a screen row in a wrapped window, read and set.
TEST_F(ScreenView, CwlineCountsTheRowsOfAWrappedWindow) {
    std::vector<std::string> words;
    pty_session s(open(three_row_lines(10, &words), "set $softwrap TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(21, continued(words[21]))) << s.screen();
    s.send(keys("^F ^F ^N ^N ^N ^N") + keys("^XG") + "$cwline\r");  // line 2's second row
    ASSERT_TRUE(s.wait_for_row(23, "$cwline = 5")) << s.screen();
    s.send(keys("^XA") + "$cwline\r9\r");  // row 9: line 3's third row, the column kept
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 8 && s.cursor_col() == 2; }))
        << s.cursor_row() << " " << s.cursor_col();
    s.send(keys("^XA") + "$cwline\r1\r");
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 0 && s.cursor_col() == 2; }));
    // Not wrapped, the window's rows are lines again.
    s.send(keys("^N ^N ^N ^N") + keys("M-X") + "soft-wrap\r" + keys("^XG") + "$cwline\r");
    ASSERT_TRUE(s.wait_for_row(23, "$cwline = 2")) << s.screen();
    s.send(keys("^X^C"));
}

// Smooth scrolling moves a wrapped window by one row when the point goes past its bottom or
// its top.
TEST_F(ScreenView, SmoothScrollingMovesAWrappedWindowByOneRow) {
    std::vector<std::string> words;
    pty_session s(open(three_row_lines(20, &words), "set $softwrap TRUE\nset $sscroll TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(21, continued(words[21]))) << s.screen();
    std::string down;
    for (int i = 0; i < 22; ++i)
        down += keys("^N");
    s.send(down);  // to row 22: one past the bottom
    ASSERT_TRUE(s.wait_for_row(21, continued(words[22]))) << s.screen();
    EXPECT_EQ(s.row(0), continued(words[1]));
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 21; }));
    s.send(keys("^N ^N"));  // row 24
    ASSERT_TRUE(s.wait_for_row(0, continued(words[3]))) << s.screen();
    s.send(down);  // row 46, far below: it still becomes the last
    ASSERT_TRUE(s.wait_for_row(21, continued(words[46]))) << s.screen();
    EXPECT_EQ(s.row(0), continued(words[25]));
    std::string up;
    for (int i = 0; i < 22; ++i)
        up += keys("^P");
    s.send(up);  // row 24, one above the top: it becomes the first
    ASSERT_TRUE(s.wait_for_row(0, continued(words[24]))) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 0; }));
    s.send(keys("^X^C"));
}

// The wheel turns a wrapped window by rows; the point it leaves behind keeps its column in
// the row, and the last row stays on the screen.
TEST_F(ScreenView, TheWheelScrollsAWrappedWindowByRows) {
    std::vector<std::string> words;
    pty_session s(open(three_row_lines(10, &words), "set $softwrap TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(21, continued(words[21]))) << s.screen();
    const std::string wheel_down = "\x1b[<65;6;6M", wheel_up = "\x1b[<64;6;6M";
    s.send(keys("^F ^F ^F ^F ^N") + wheel_down);  // the point was on row 1, column 4
    ASSERT_TRUE(s.wait_for_row(0, continued(words[3]))) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 0 && s.cursor_col() == 4; }));
    s.send(wheel_down + wheel_up + wheel_up);
    ASSERT_TRUE(s.wait_for_row(0, continued(words[0]))) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 6 && s.cursor_col() == 4; }));
    std::string far;
    for (int i = 0; i < 12; ++i)
        far += wheel_down;
    s.send(far);
    ASSERT_TRUE(shows_rows(s, 0, {words[29], ""})) << s.screen();
    s.send(wheel_up);
    ASSERT_TRUE(
        shows_rows(s, 0, {words[26], continued(words[27]), continued(words[28]), words[29]}))
        << s.screen();
    s.send(keys("^X^C"));
}

// A line that takes a row more or less moves the rows below it, numbers and all; a comment
// opened on a line colours the rows below it.
TEST_F(ScreenView, TypingInAWrappedLineMovesTheRowsBelowOnlyWhenItsRowsChange) {
    pty_options o;
    const std::string a70(70, 'a'), b20(20, 'b'), c60(60, 'c');
    o.args = {write_bytes(dir + "/w.c", "int " + a70 + " " + b20 + ";\nint y;\nint z;\n")};
    o.env = {"HOME=" + dir};
    write_bytes(dir + "/.vexilrc", "set $softwrap TRUE\nset $linenums TRUE\n");
    pty_session s(o);
    const std::vector<std::string> before = {"1 int " + a70 + "   \\", "  " + b20 + ";", "2 int y;",
                                             "3 int z;", ""};
    ASSERT_TRUE(shows_rows(s, 0, before)) << s.screen();
    s.send(keys("^E") + " " + c60);
    ASSERT_TRUE(shows_rows(
        s, 1,
        {"  " + b20 + "; " + std::string(55, ' ') + "\\", "  " + c60, "2 int y;", "3 int z;"}))
        << s.screen();
    std::string back;
    for (int i = 0; i < 61; ++i)
        back += keys("^H");
    s.send(back);
    ASSERT_TRUE(shows_rows(s, 0, before)) << s.screen();
    EXPECT_EQ(s.foreground(3, 2), 4);  // a type
    s.send(keys("^N ^A") + "/*");
    ASSERT_TRUE(s.wait_for([&] { return s.foreground(3, 2) == 6; })) << s.screen();
    s.send(keys("^H ^H"));
    ASSERT_TRUE(s.wait_for([&] { return s.foreground(3, 2) == 4; })) << s.screen();
    s.send(keys("Esc ~ ^X^C"));
}

// A window whose top is a row inside a long line keeps that row on top when typing makes
// the line outgrow its record (a line read from a file has no room to spare).
TEST_F(ScreenView, AWindowKeepsItsTopRowWhenItsTopLineGrows) {
    std::vector<std::string> words;
    std::string text;
    for (int i = 0; i < 40; ++i) {
        words.push_back("W" + std::to_string(i) + std::string(68, 'w'));
        text += words.back() + (i == 39 ? "\n" : " ");
    }
    pty_session s(open(text, "set $softwrap TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(0, continued(words[0]))) << s.screen();
    s.send(keys("^V"));
    // The page is drawn when its last word shows; the mode line's file name may hold a Z,
    // so only the text rows are looked at.
    ASSERT_TRUE(s.wait_for_text(words[39])) << s.screen();
    const std::string top = s.row(0);
    ASSERT_EQ(top.rfind("W", 0), 0u) << s.screen();
    s.send("Z");
    ASSERT_TRUE(s.wait_for([&] {
        for (int r = 0; r < s.rows() && s.row(r).rfind("====", 0) != 0; ++r)
            if (s.row(r).find('Z') != std::string::npos) return true;
        return false;
    })) << s.screen();
    EXPECT_EQ(s.row(0).substr(0, 4), "Z" + top.substr(0, 3)) << s.screen();
    s.send(keys("Esc ~ ^X^C"));
}

// Row r's reverse-video cells as text: '#' reversed, '.' not; trailing blanks dropped.
std::string reversed(const pty_session& s, int r) {
    std::string text = s.row(r), out;
    for (size_t c = 0; c < text.size(); ++c)
        out += s.reverse(r, static_cast<int>(c)) ? '#' : '.';
    return out;
}

TEST_F(ScreenView, EveryMatchOnTheScreenIsHighlightedUntilTheNextCommand) {
    pty_session s(open("sea aqua and AQUA\nno match\naqua aquaaqua\n"));
    ASSERT_TRUE(s.wait_for_row(2, "aqua aquaaqua"));
    s.send(keys("^S") + "aqua" + keys("Esc"));
    // The match at the point is reversed as ever; the others are in a colour too.
    const std::vector<std::string> marked = {"....####.....####", "........", "####.########"};
    ASSERT_TRUE(s.wait_for([&] {
        for (int r = 0; r < 3; ++r)
            if (reversed(s, r) != marked[static_cast<size_t>(r)]) return false;
        return true;
    })) << reversed(s, 0)
        << "\n"
        << reversed(s, 2);
    EXPECT_EQ(s.foreground(2, 0), 3);
    EXPECT_NE(s.foreground(0, 4), 3);  // the one at the point
    s.send(keys("^F"));
    ASSERT_TRUE(s.wait_for([&] { return reversed(s, 2) == "............."; })) << reversed(s, 2);
    EXPECT_EQ(reversed(s, 0), "....####.........");  // the last match stays, as ever
    // With the setting off only the match at the point shows.
    s.send(keys("^XA") + "$hlmatch\rFALSE\r" + keys("^S Esc"));
    ASSERT_TRUE(s.wait_for([&] { return reversed(s, 0) == ".............####"; }))
        << reversed(s, 0);
    EXPECT_EQ(reversed(s, 2), ".............");
    s.send(keys("^X^C"));
}

// hide-matches takes the highlight off at once: after the search that a command file makes,
// before the next command; and from the keys.
TEST_F(ScreenView, HideMatchesTakesTheHighlightOffAtOnce) {
    write_bytes(dir + "/find.cmd", "search-forward aqua\n");
    write_bytes(dir + "/quiet.cmd", "search-forward aqua\nhide-matches\n");
    pty_session s(open("aqua\naqua\naqua\n"));
    ASSERT_TRUE(s.wait_for_row(2, "aqua"));
    s.send(keys("M-^S") + dir + "/find.cmd\r");
    ASSERT_TRUE(s.wait_for([&] { return reversed(s, 2) == "####"; })) << reversed(s, 2);
    s.send(keys("M-^S") + dir + "/quiet.cmd\r");
    ASSERT_TRUE(s.wait_for([&] { return reversed(s, 0) == "...."; })) << reversed(s, 0);
    EXPECT_EQ(reversed(s, 1), "####");  // the match at the point, as ever
    EXPECT_EQ(reversed(s, 2), "....");
    s.send(keys("^S Esc"));
    ASSERT_TRUE(s.wait_for([&] { return reversed(s, 0) == "####"; })) << reversed(s, 0);
    s.send(keys("Esc Esc"));
    ASSERT_TRUE(s.wait_for([&] { return reversed(s, 0) == "...."; })) << reversed(s, 0);
    EXPECT_EQ(reversed(s, 1), "....");
    EXPECT_EQ(reversed(s, 2), "####");
    s.send(keys("^X^C"));
}

TEST_F(ScreenView, TheHelpFilesTipMakesReturnEndAPattern) {
    pty_session s(
        open("one\ntwo aqua\n", "set $sterm ^M\nset $softwrap TRUE\nset $linenums TRUE\n"));
    ASSERT_TRUE(s.wait_for_row(1, "2 two aqua"));
    s.send(keys("^S") + "aqua" + keys("Ret"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 1 && s.cursor_col() == 10; }));
    s.send(keys("Esc < ^S ^Q Ret") + "two" + keys("Ret"));  // a line break in the pattern
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_row() == 1 && s.cursor_col() == 5; }));
    s.send(keys("^X^C"));
}

}  // namespace
}  // namespace vexil::testing

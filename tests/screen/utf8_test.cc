// UTF-8 text through the real binary on a UTF-8 terminal: deletion and motion by character
// leave whole characters in the saved file, the cursor lands where the terminal shows the
// character, bad bytes show escaped and come back out as they went in; the "C" locale
// keeps the byte behaviour.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "keys.hh"
#include "pty_session.hh"
#include "scratch_dir.hh"

namespace vexil::testing {
namespace {

const std::string CJK_LINE =
    "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 end";  // 中文测试 end
const std::string EMOJI_LINE = "smile \xF0\x9F\x98\x80\xF0\x9F\x98\x80 ok";
const std::string MARK_LINE = "cafe\xCC\x81 latte";  // e and a combining acute accent

class ScreenUtf8 : public ::testing::Test {
   protected:
    scratch_dir dir;
    static pty_options on(const std::string& p, const char* locale = "C.UTF-8") {
        pty_options o;
        o.args = {p};
        o.locale = locale;
        return o;
    }
    // Saves, leaves, and gives back what the file then holds.
    static std::string save_and_leave(pty_session& s, const std::string& p) {
        s.send(keys("^X^S"));
        EXPECT_TRUE(s.wait_for_text("[Wrote")) << s.screen();
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0);
        return scratch_dir::read(p);
    }
};

TEST_F(ScreenUtf8, BackspaceAfterCafeTakesTheWholeCharacter) {
    std::string p = dir.path("cafe.txt");
    pty_session s(on(p));
    ASSERT_TRUE(s.wait_for_text("Vexil")) << s.screen();
    s.send("caf\xC3\xA9");
    ASSERT_TRUE(s.wait_for_row(0, "caf\xC3\xA9")) << s.screen();
    s.send(keys("Del"));
    ASSERT_TRUE(s.wait_for_row(0, "caf")) << s.screen();
    EXPECT_EQ(s.cursor_col(), 3);
    EXPECT_EQ(save_and_leave(s, p), "caf\n");
}

TEST_F(ScreenUtf8, FourCharactersForwardOverCafeThenTyping) {
    std::string p = dir.make("cafe.txt", "caf\xC3\xA9\n");
    pty_session s(on(p));
    ASSERT_TRUE(s.wait_for_row(0, "caf\xC3\xA9")) << s.screen();
    s.send(keys("^F ^F ^F ^F X"));
    ASSERT_TRUE(s.wait_for_row(0, "caf\xC3\xA9X")) << s.screen();
    EXPECT_EQ(save_and_leave(s, p), "caf\xC3\xA9X\n");
}

TEST_F(ScreenUtf8, TheCLocaleStillStepsByByte) {
    std::string p = dir.make("cafe.txt", "caf\xC3\xA9\n");
    pty_session s(on(p, "C"));
    ASSERT_TRUE(s.wait_for_text("[Read 1 line]")) << s.screen();
    s.send(keys("^F ^F ^F ^F X"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_col() == 5; })) << s.screen();
    EXPECT_EQ(save_and_leave(s, p), "caf\xC3X\xA9\n");
}

TEST_F(ScreenUtf8, TheCursorLandsWhereTheTerminalShowsTheCharacter) {
    std::string p = dir.make("wide.txt", CJK_LINE + "\n" + EMOJI_LINE + "\n" + MARK_LINE + "\n");
    pty_session s(on(p));
    ASSERT_TRUE(s.wait_for_row(2, MARK_LINE)) << s.screen();
    EXPECT_EQ(s.row(0), CJK_LINE);
    EXPECT_EQ(s.row(1), EMOJI_LINE);
    struct {
        int row, col;
    } ends[] = {{0, 12}, {1, 13}, {2, 10}};
    for (const auto& e : ends) {
        s.send(keys("^E"));
        ASSERT_TRUE(s.wait_for([&] { return s.cursor_col() == e.col; }))
            << "row " << e.row << " cursor " << s.cursor_col() << "\n"
            << s.screen();
        s.send(keys("^N"));
    }
    // Typing at the end of the wide line leaves no gap, without a redraw.
    s.send(keys("^P ^P ^P ^E X"));
    ASSERT_TRUE(s.wait_for_row(0, CJK_LINE + "X")) << s.screen();
    EXPECT_EQ(s.cursor_col(), 13);
    EXPECT_EQ(save_and_leave(s, p), CJK_LINE + "X\n" + EMOJI_LINE + "\n" + MARK_LINE + "\n");
}

TEST_F(ScreenUtf8, BadBytesShowEscapedEditAroundAndSaveAsTheyCame) {
    std::ifstream in(VEXIL_FIXTURES "/mixed-utf8.txt", std::ios::binary);
    std::string mixed(std::istreambuf_iterator<char>(in), {});
    std::string p = dir.make("mixed.txt", mixed);
    pty_session s(on(p));
    ASSERT_TRUE(s.wait_for_row(5, "never used: \\xFE\\xFF lone lead at end \\xC3")) << s.screen();
    EXPECT_EQ(s.row(1), "stray continuation: a\\x80b");
    EXPECT_EQ(s.row(2), "truncated: \\xE4\\xB8 end");
    EXPECT_EQ(s.row(3), "overlong: \\xC0\\xAF and \\xE0\\x80\\xAF");
    EXPECT_EQ(s.row(4), "surrogate: \\xED\\xA0\\x80 past max: \\xF4\\x90\\x80\\x80");
    EXPECT_TRUE(s.reverse(1, 21));   // the escape is in standout
    EXPECT_FALSE(s.reverse(1, 25));  // the b after it is not
    // Down to the stray byte's line: 22 characters in is the b after it, whose column is
    // 25; deleting the bad byte before it takes that byte alone.
    s.send(keys("^N Esc 22 ^F"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_col() == 25; })) << s.screen();
    s.send(keys("^H"));
    ASSERT_TRUE(s.wait_for_row(1, "stray continuation: ab")) << s.screen();
    // At the end of the last line, after the lone lead byte, a character typed is its own.
    s.send(keys("Esc > ^P ^E é"));
    ASSERT_TRUE(s.wait_for_row(5, "never used: \\xFE\\xFF lone lead at end \\xC3\xC3\xA9"))
        << s.screen();
    std::string want = mixed;
    want.erase(want.find("a\x80"
                         "b") +
                   1,
               1);
    want.insert(want.size() - 1, "\xC3\xA9");
    EXPECT_EQ(save_and_leave(s, p), want);
}

// Bidirectional controls, zero-width characters and tags would let a line read on screen
// otherwise than it is: each shows as its escape, in the columns the cursor counts.
TEST_F(ScreenUtf8, InvisibleFormatCharactersShowEscapedAndKeepTheirColumns) {
    const std::string line =
        "if x\xE2\x80\xAE } \xE2\x81\xA6y\xE2\x81\xA9 \xE2\x80\x8B\xEF\xBB\xBFz "
        "\xF3\xA0\x81\x81 end";
    std::string p = dir.make("bidi.txt", line + "\n");
    pty_session s(on(p));
    const std::string shown = "if x\\u202E } \\u2066y\\u2069 \\u200B\\uFEFFz \\U000E0041 end";
    ASSERT_TRUE(s.wait_for_row(0, shown)) << s.screen();
    EXPECT_TRUE(s.reverse(0, 4));                                   // the escape is in standout
    EXPECT_EQ(s.output().find("\xE2\x80\xAE"), std::string::npos);  // never sent raw
    s.send(keys("Esc 5 ^F"));                                       // over "if x" and the override
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_col() == 10; })) << s.screen();
    s.send(keys("^E"));
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_col() == static_cast<int>(shown.size()); }))
        << s.screen();
    s.send(keys("^A Esc 4 ^F ^D"));  // the override goes alone
    ASSERT_TRUE(s.wait_for([&] { return s.row(0).rfind("if x }", 0) == 0; })) << s.screen();
    std::string want = line + "\n";
    want.erase(4, 3);
    EXPECT_EQ(save_and_leave(s, p), want);
}

// $line holds at most 127 bytes of the point's line, cut before the character (with its
// combining marks) that would not fit whole: inserted back through a command line, the
// text stays whole characters.
TEST_F(ScreenUtf8, LineValueOfALongLineEndsBetweenCharacters) {
    std::string han;  // 42 wide characters, 126 bytes
    for (int i = 0; i < 42; ++i)
        han += "\xE4\xB8\xAD";
    const std::string sequence = han + "\xE4\xB8\xAD";  // the 127th byte inside a character
    const std::string cluster = han + "e\xCC\x81";      // the 127th byte its base, not its mark
    std::string p = dir.make("long.txt", sequence + "\n" + cluster + "\n");
    pty_session s(on(p));
    ASSERT_TRUE(s.wait_for_text("[Read 2 lines]")) << s.screen();
    for (const char* motion : {"", "^N ^A"}) {
        if (*motion) s.send(keys(motion));
        s.send(keys("M-^X") + "insert-string $line" + keys("Ret"));
    }
    EXPECT_EQ(save_and_leave(s, p), han + sequence + "\n" + han + cluster + "\n");
}

}  // namespace
}  // namespace vexil::testing

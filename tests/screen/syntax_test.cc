// Syntax colouring through the real binary, read back cell by cell through the terminal
// emulator: the shipped languages, recolouring while editing, a user's language and
// colouring switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

// Row r's colours as text: a blank stays a blank, a cell in the default colour is '.', one
// in colour 0..9 its digit and any other '?'; trailing blanks are dropped.
std::string colours(const pty_session& s, int r) {
    std::string text = s.row(r), out;
    for (size_t c = 0; c < text.size(); ++c) {
        int fg = s.foreground(r, static_cast<int>(c));
        out += text[c] == ' ' ? ' ' : fg < 0 ? '.' : fg < 10 ? static_cast<char>('0' + fg) : '?';
    }
    return out;
}

class ScreenSyntax : public scratch_test {
   protected:
    pty_options open(const std::string& name, const std::string& text) {
        pty_options o;
        o.args = {write_bytes(dir + "/" + name, text)};
        o.env = {"HOME=" + dir};
        return o;
    }
    // Waits until rows first.. show the colours wanted, one string a row.
    static bool shows(pty_session& s, int first, const std::vector<std::string>& want) {
        return s.wait_for([&] {
            for (size_t i = 0; i < want.size(); ++i)
                if (colours(s, first + static_cast<int>(i)) != want[i]) return false;
            return true;
        });
    }
    static std::string dump(const pty_session& s, int rows) {
        std::string out;
        for (int r = 0; r < rows; ++r)
            out += s.row(r) + "\n" + colours(s, r) + "\n";
        return out;
    }
};

const std::string c_source =
    "/* a comment\n"
    "   over three\n"
    "   lines */\n"
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "    printf(\"say \\\"hi\\\"\\n\");\n"
    "    return 42;\n"
    "}\n";

// Comment cyan (6), string green (2), keyword magenta (5), type blue (4), number red (1),
// preprocessor magenta (5): the defaults in eight colours.
const std::vector<std::string> c_colours = {
    "66 6 6666666",     "   6666 66666",
    "   66666 66",      "55555555 555555555",
    "444 .....4444. .", "    .......2222 222222222..",
    "    555555 11.",   ".",
};

TEST_F(ScreenSyntax, ACFileIsColouredByKind) {
    pty_session s(open("hello.c", c_source));
    ASSERT_TRUE(shows(s, 0, c_colours)) << dump(s, 8);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// Text in VIEW mode and narrowed text are coloured too.
TEST_F(ScreenSyntax, ViewModeAndNarrowedTextAreColoured) {
    pty_options o = open("hello.c", c_source);
    o.args.insert(o.args.begin(), "-v");
    pty_session s(o);
    ASSERT_TRUE(shows(s, 0, c_colours)) << dump(s, 8);
    s.send(keys("^N ^N ^N M-. ^N ^N ^N ^N ^X<"));  // "#include" to the end
    ASSERT_TRUE(s.wait_for_row(0, "#include <stdio.h>")) << s.screen();
    ASSERT_TRUE(shows(s, 0, {c_colours.begin() + 3, c_colours.begin() + 7})) << dump(s, 5);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// Opening a block comment above code colours the rows below it at once; deleting it gives
// them their colours back.
TEST_F(ScreenSyntax, OpeningAndClosingACommentRecoloursTheRowsBelow) {
    pty_session s(open("hello.c", c_source));
    ASSERT_TRUE(shows(s, 0, c_colours)) << dump(s, 8);
    s.send(keys("M-> ^P ^P ^P ^P ^A"));  // the start of "int main"
    s.send("/*");
    ASSERT_TRUE(
        shows(s, 4, {"66666 6666666666 6", "    66666666666 66666666666", "    666666 666", "6"}))
        << dump(s, 8);
    s.send(keys("^H ^H"));
    ASSERT_TRUE(shows(s, 4, {c_colours.begin() + 4, c_colours.end()})) << dump(s, 8);
    s.send(keys("Esc ~ ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenSyntax, APythonTripleQuotedStringSpansLines) {
    pty_session s(open("tool.py",
                       "def f(x):\n"
                       "    \"\"\"Say what\n"
                       "    it does: return 1\"\"\"\n"
                       "    return x + 1  # one more\n"));
    ASSERT_TRUE(shows(s, 0,
                      {"555 .....", "    222222 2222", "    22 22222 222222 2222",
                       "    555555 . . 1  6 666 6666"}))
        << dump(s, 4);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenSyntax, AMarkdownFencedBlockIsOneString) {
    pty_session s(open("notes.md",
                       "# Title\n"
                       "Some text\n"
                       "```\n"
                       "int x = 1; # no heading\n"
                       "```\n"
                       "after\n"));
    ASSERT_TRUE(
        shows(s, 0, {"5 55555", ".... ....", "222", "222 2 2 22 2 22 2222222", "222", "....."}))
        << dump(s, 6);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// A language the user defines under a shipped name replaces the shipped one whole, and
// the user's colours are taken.
TEST_F(ScreenSyntax, AUsersLanguageReplacesTheShippedOne) {
    write_bytes(dir + "/.vexilrc",
                "define-language c \"*.c\"\n"
                "syntax-keywords error \"main printf\"\n"
                "syntax-colour error LGREEN\n");
    pty_options o = open("hello.c", c_source);
    o.term = "xterm-256color";
    pty_session s(o);
    ASSERT_TRUE(shows(s, 4, {"... ????...... .", "    ??????..... ...........", "    ...... ..."}))
        << dump(s, 8);
    EXPECT_EQ(s.foreground(4, 4), 10);
    EXPECT_EQ(colours(s, 0), ".. . .......");  // no comment rule now
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// Colouring off for the buffer, and a terminal without colours, show plain text.
TEST_F(ScreenSyntax, ColouringOffShowsPlainText) {
    {
        pty_session s(open("hello.c", c_source));
        ASSERT_TRUE(shows(s, 0, c_colours)) << dump(s, 8);
        s.send(keys("M-X") + "syntax-colouring\r");
        ASSERT_TRUE(shows(s, 0, {".. . .......", "   .... .....", "   ..... .."})) << dump(s, 8);
        s.send(keys("M-X") + "syntax-colouring\r");
        ASSERT_TRUE(shows(s, 0, c_colours)) << dump(s, 8);
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0);
    }
    pty_options o = open("hello.c", c_source);
    o.term = "vexil-ansi";
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(6, "    return 42;")) << s.screen();
    EXPECT_EQ(colours(s, 6), "    ...... ...");
    for (char c = '0'; c <= '9'; ++c)  // no colour was ever sent
        EXPECT_EQ(s.output().find(std::string("\x1b[3") + c + "m"), std::string::npos);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace vexil::testing

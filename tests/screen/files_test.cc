// Files through the real binary: a file named on the command line is shown with its read
// message, edited, saved and left; odd files show what they hold without loss.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "keys.hh"
#include "pty_session.hh"

namespace vexil::testing {
namespace {

class ScreenFiles : public scratch_test {
   protected:
    std::string make(const std::string& name, const std::string& bytes) {
        return write_bytes(dir + "/" + name, bytes);
    }
    pty_options with_file(const std::string& p) {
        pty_options o;
        o.args = {p};
        return o;
    }
};

// Eleven files of one name too long for a buffer name each get a buffer of their own.
TEST_F(ScreenFiles, ManyFilesOfOneLongNameStartUp) {
    std::string name(127, 'f');
    pty_options o;
    for (int i = 0; i < 11; ++i) {
        std::string sub = dir + "/" + std::to_string(i);
        std::filesystem::create_directory(sub);
        o.args.push_back(write_bytes(sub + "/" + name, "text " + std::to_string(i) + "\n"));
    }
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "text 0")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// A file that never ends is read until the abort key, which keeps what came.
TEST_F(ScreenFiles, TheAbortKeyStopsAnEndlessRead) {
    pty_session s(with_file("/dev/urandom"));
    ASSERT_TRUE(s.wait_for_text("[Reading file]")) << s.screen();
    s.send(keys("^G"));
    ASSERT_TRUE(s.wait_for_text("[I/O ERROR, Read ")) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.row(22).rfind('#', 0) == 0; }))  // truncated
        << s.row(22);
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// A file read is drawn from its top, on start-up and through find-file alike: its end,
// where the reading left off, never shows on the way.
TEST_F(ScreenFiles, AFileReadIsDrawnFromItsTopOnly) {
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "row " + std::to_string(i) + "\n";
    std::string p = make("rows.txt", text);
    for (bool named : {true, false}) {
        pty_options o;
        if (named) o.args = {p};
        pty_session s(o);
        if (!named) {
            ASSERT_TRUE(s.wait_for_text("== main ==")) << s.screen();
            s.send(keys("^X^F") + p + keys("Ret"));
        }
        ASSERT_TRUE(s.wait_for_text("[Read 200 lines]")) << s.screen();
        ASSERT_TRUE(s.wait_for_row(0, "row 1")) << s.screen();
        EXPECT_EQ(s.output().find("row 200"), std::string::npos) << (named ? "named" : "found");
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

TEST_F(ScreenFiles, OpenEditSaveAndLeave) {
    std::string p = make("notes.txt", "first line\r\nsecond line\r\n");
    pty_session s(with_file(p));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 2 lines]")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(0, "first line")) << s.screen();
    EXPECT_EQ(s.row(1), "second line");
    EXPECT_NE(s.row(22).find("notes.txt"), std::string::npos) << s.row(22);
    s.send("> ");
    s.send(keys("^X^S"));
    ASSERT_TRUE(s.wait_for_row(23, "[Wrote 2 lines]")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(slurp(p), "> first line\r\nsecond line\r\n");  // its line ends kept
}

// One letter typed at the end of the second line and saved changes nothing else: a file is
// written back with the one line ending it used, and a file that mixes them keeps every CR
// where it was, shown as ^M.
TEST_F(ScreenFiles, LineEndingsAreKeptByteForByte) {
    struct {
        const char* what;
        std::string bytes;
        std::string first_row;  // as shown
        std::string saved;
    } cases[] = {
        {"newlines", "one\ntwo\nend\n", "one", "one\ntwoZ\nend\n"},
        {"CR LF", "one\r\ntwo\r\nend\r\n", "one", "one\r\ntwoZ\r\nend\r\n"},
        {"carriage returns alone", "one\rtwo\rend\r", "one", "one\rtwoZ\rend\r"},
        {"mixed", "mixed\r\nunix\nend\r\n", "mixed^M", "mixed\r\nunixZ\nend\r\n"},
        {"binary with a lone CR", std::string("\x01\r\x02\n\0bin\rary\n\xff\xfe\n", 16), "^A^M^B",
         std::string("\x01\r\x02\n\0bin\raryZ\n\xff\xfe\n", 17)},
    };
    for (const auto& c : cases) {
        std::string p = make("endings", c.bytes);
        pty_session s(with_file(p));
        ASSERT_TRUE(s.wait_for_row(23, "[Read 3 lines]")) << c.what << "\n" << s.screen();
        EXPECT_TRUE(s.wait_for_row(0, c.first_row)) << c.what << "\n" << s.screen();
        s.send(keys("^N ^E Z ^X^S"));
        ASSERT_TRUE(s.wait_for_row(23, "[Wrote 3 lines]")) << c.what << "\n" << s.screen();
        s.send(keys("^X^C"));
        EXPECT_EQ(s.wait_exit(), 0) << c.what;
        EXPECT_EQ(slurp(p), c.saved) << c.what;
    }
}

// A file is in one buffer however it is named: through a link or with "./" on the command
// line and to "find-file", so that no second buffer can save over the first one's edits.
TEST_F(ScreenFiles, AFileNamedThroughALinkOrDotSlashHasOneBuffer) {
    make("a.txt", "alpha\n");
    ASSERT_EQ(::symlink("a.txt", (dir + "/link.txt").c_str()), 0);
    pty_options o;
    o.cwd = dir;
    o.args = {"a.txt", "./a.txt", "link.txt"};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(0, "alpha")) << s.screen();
    s.send(keys("X ^X^F link.txt Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[Old buffer]")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "Xalpha")) << s.screen();
    s.send(keys("^E Y ^X^F ./a.txt Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[Old buffer]")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "XalphaY")) << s.screen();
    s.send(keys("^X^B"));  // the buffer list: one file buffer
    ASSERT_TRUE(s.wait_for_text("Global Modes")) << s.screen();
    std::string listed = s.screen();
    EXPECT_NE(listed.find("a.txt"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("a.txt0"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("link.txt"), std::string::npos) << listed;
    s.send(keys("^X1 ^X^S"));
    ASSERT_TRUE(s.wait_for_row(23, "[Wrote 1 line]")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0) << s.screen();
    EXPECT_EQ(slurp(dir + "/a.txt"), "XalphaY\n");
}

// A carriage return quoted into a line is a byte of it: killed with its line and yanked
// back, or deleted and put back by undo, it is saved as that byte, never as a line break.
TEST_F(ScreenFiles, ALiteralCarriageReturnSurvivesKillYankAndUndo) {
    std::string p = make("cr.txt", "top\nend\n");
    pty_session s(with_file(p));
    ASSERT_TRUE(s.wait_for_row(0, "top")) << s.screen();
    s.send(keys("^N a ^Q ^M b Ret"));
    ASSERT_TRUE(s.wait_for_row(1, "a^Mb")) << s.screen();
    s.send(keys("^P ^K ^K"));  // the line and its line break, as one kill
    ASSERT_TRUE(s.wait_for_row(1, "end")) << s.screen();
    s.send(keys("^Y ^P"));
    ASSERT_TRUE(s.wait_for_row(1, "a^Mb")) << s.screen();
    EXPECT_EQ(s.row(2), "end");
    s.send(keys("^K ^K ^_ ^_"));
    ASSERT_TRUE(s.wait_for_row(1, "a^Mb")) << s.screen();
    s.send(keys("^X^S"));
    ASSERT_TRUE(s.wait_for_row(23, "[Wrote 3 lines]")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(slurp(p), "top\na\rb\nend\n");
}

TEST_F(ScreenFiles, ALastLineWithoutNewlineAndOddBytesShow) {
    std::string p = make("odd", std::string("tab\there\nnul\0x\nlast", 19));
    pty_session s(with_file(p));
    ASSERT_TRUE(s.wait_for_row(23, "[Read 3 lines]")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(2, "last")) << s.screen();
    EXPECT_EQ(s.row(1), "nul^@x");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenFiles, ADirectoryIsRefusedWithAClearMessage) {
    pty_session s(with_file(dir));
    ASSERT_TRUE(s.wait_for_text("Is a directory")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScreenFiles, ViewOptionAndFindFile) {
    std::string a = make("a.txt", "alpha\n"), b = make("b.txt", "beta\n");
    pty_options o;
    o.args = {"-v", a};
    pty_session s(o);
    ASSERT_TRUE(s.wait_for_row(23, "[Read 1 line]")) << s.screen();
    ASSERT_TRUE(s.wait_for([&] { return s.row(22).find("(VIEW)") != std::string::npos; }))
        << s.screen();
    s.send(keys("^X^F") + b + keys("Ret"));  // ^X^F
    ASSERT_TRUE(s.wait_for_row(0, "beta")) << s.screen();
    s.send(keys("^X^F") + a + keys("Ret"));
    ASSERT_TRUE(s.wait_for_row(23, "[Old buffer]")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(0, "alpha")) << s.screen();
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace vexil::testing

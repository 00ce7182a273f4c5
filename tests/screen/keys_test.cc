// Today's terminals through the real binary: marked pastes go in literally, control
// sequences no key stands for are read whole and refused, xterm's modified keys arrive as
// key codes that can be bound, and the editor works on the alternate screen.
#include "keys.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pty_session.hh"

namespace vexil::testing {
namespace {

const std::string paste_start = "\x1b[200~", paste_end = "\x1b[201~";

class Keys : public scratch_test {
   protected:
    // The editor on a new file in the scratch directory, xterm-256color, ready for keys.
    pty_options on_file(const std::string& name) {
        pty_options o;
        o.term = "xterm-256color";
        o.args = {dir + "/" + name};
        return o;
    }
};

// Lines that word wrap, C indentation and fences would change if they were typed.
std::string c_lines(int n, int long_every) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i % long_every == 0)
            s += "    /* " + std::string(90, 'w') + " and more words past the fill column */";
        else if (i % 3 == 0)
            s += "if (x[" + std::to_string(i) + "]) {";
        else if (i % 3 == 1)
            s += "  #define N " + std::to_string(i);
        else
            s += "        }";
        s += "\n";
    }
    return s;
}

// The terminal sends line breaks in a paste as carriage returns.
std::string as_pasted(std::string s) {
    for (char& c : s)
        if (c == '\n') c = '\r';
    return paste_start + s + paste_end;
}

TEST_F(Keys, APasteInWrapAndCModeIsSavedAsItCameAndOneUndoTakesItBack) {
    pty_session s(on_file("paste.c"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    s.send(keys("^X mwrap Ret ^X mcmode Ret"));  // ^XM twice
    ASSERT_TRUE(s.wait_for_text("(WRAP CMODE)")) << s.screen();
    std::string text = c_lines(200, 10);
    s.send(as_pasted(text));
    s.send(keys("^X^S"));
    ASSERT_TRUE(s.wait_for_text("[Wrote 200 lines]")) << s.screen();
    EXPECT_EQ(slurp(dir + "/paste.c"), text);
    s.send(keys("^_ ^X^S"));
    ASSERT_TRUE(s.wait_for_text("[Wrote 0 line]")) << s.screen();
    EXPECT_EQ(slurp(dir + "/paste.c"), "");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Keys, ALargePasteAndTheKeysRightAfterItArriveWhole) {
    pty_session s(on_file("big.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    std::string text = c_lines(20000, 7);  // about a megabyte: many reads, a marker anywhere
    s.send(as_pasted(text) + "end" + as_pasted("again\n"));
    s.send(keys("^X^S"));
    // The second paste's line break splits the last line: an empty line follows.
    ASSERT_TRUE(s.wait_for_text("[Wrote 20002 lines]", 20000)) << s.screen();
    EXPECT_EQ(slurp(dir + "/big.txt"), text + "endagain\n\n");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// A paste start whose end never comes must not make every later key text: a second of
// silence ends the paste, and the keys after it are keys again.
TEST_F(Keys, APasteWithoutItsEndEndsAfterASecondOfSilence) {
    pty_session s(on_file("p.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    s.send(paste_start + "abc");
    ASSERT_TRUE(s.wait_for_row(0, "abc", 2500)) << s.screen();
    s.send(keys("^A x ^X^S"));
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    EXPECT_EQ(slurp(dir + "/p.txt"), "xabc\n");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Keys, AnEmptyPasteInsertsNothing) {
    pty_session s(on_file("e.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    s.send(as_pasted("") + "x" + as_pasted("") + "y");  // the very first paste is empty
    ASSERT_TRUE(s.wait_for_row(0, "xy")) << s.screen();
    s.send(keys("^X^S"));
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    EXPECT_EQ(slurp(dir + "/e.txt"), "xy\n");
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Keys, SequencesNoKeyStandsForInsertNothing) {
    pty_session s(on_file("k.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    s.send("ab");
    ASSERT_TRUE(s.wait_for_row(0, "ab")) << s.screen();
    for (const char* seq : {"\x1b[1;5A",      // Control-Up: a key code nothing is bound to
                            "\x1b[1~",        // Home as tmux sends it
                            "\x1bOZ",         // SS3 with a final byte no key has
                            "\x1b[?1;2c"}) {  // an answer to a question never asked
        s.send(seq);
        ASSERT_TRUE(s.wait_for_row(23, "[Key not bound]")) << seq << "\n" << s.screen();
        s.send("c");  // the next key clears the message
        ASSERT_TRUE(s.wait_for_row(23, "")) << seq;
        s.send(keys("^H"));  // and is taken back
        ASSERT_TRUE(s.wait_for_row(0, "ab")) << seq << "\n" << s.screen();
    }
    s.send(keys("Esc") + as_pasted("p"));  // Escape right before a paste: the paste still goes in
    ASSERT_TRUE(s.wait_for_row(0, "abp")) << s.screen();
    // The keypad in application mode, keys the terminal database does not name: 8 + 4 Enter.
    s.send("\x1bOx\x1bOk\x1bOt\x1bOMz");
    ASSERT_TRUE(s.wait_for_row(1, "z")) << s.screen();
    EXPECT_EQ(s.row(0), "abp8+4");
    s.send(keys("Esc 3 ^X^C"));  // a lone Escape still prefixes
    EXPECT_EQ(s.wait_exit(), 3);
}

TEST_F(Keys, KeysTypedWhileAFileIsReadArriveAsKeys) {
    // Reading looks at the keyboard between blocks for the abort key; what it finds there
    // is cooked, so the down arrow typed meanwhile is one key and not Escape, O and B.
    std::string line(49, 'r');
    std::string text;
    for (int i = 0; i < 400000; ++i)
        text += line + "\n";
    write_bytes(dir + "/long.txt", text);
    pty_options o = on_file("long.txt");
    pty_session s(o);
    s.send("\x1bOBZ");
    ASSERT_TRUE(s.wait_for_row(1, "Z" + line, 20000)) << s.screen();
    s.send(keys("Esc 0 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Keys, AFastBurstOfKeysArrivesInOrderWithItsSequencesWhole) {
    // Keys are read in blocks of what is waiting: an arrow key split across two blocks must
    // still be one key, and nothing typed may be lost, doubled or reordered.
    pty_session s(on_file("burst.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    std::string typed, want;
    for (int i = 0; i < 3000; ++i) {
        std::string n = std::to_string(i);
        typed += n + "\x1bOD" + "X" + "\x1bOC" + "\r";  // X goes in before the last digit
        want += n.substr(0, n.size() - 1) + "X" + n.back() + "\n";
    }
    s.send(typed + keys("^X^S"));  // ^X^S
    ASSERT_TRUE(s.wait_for_text("[Wrote 3001 lines]", 20000)) << s.screen();
    std::string got = slurp(dir + "/burst.txt");
    want += "\n";
    auto diverge = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(got == want) << "saved " << got.size() << " bytes, typed " << want.size()
                             << "; they part at byte " << (diverge.first - got.begin());
    s.send(keys("^X^C"));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(Keys, ModifiedKeysArriveAsKeyCodesThatCanBeBound) {
    pty_session s(on_file("m.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    // ^X? describe-key: a mouse click is a key with a binding, and so is Control-Right.
    s.send(keys("^X?") + "\x1b[<0;5;5M");
    ASSERT_TRUE(s.wait_for_text("MSa mouse-press")) << s.screen();
    s.send(keys("^X?") + "\x1b[1;5C");
    ASSERT_TRUE(s.wait_for_text("FN^F next-word")) << s.screen();
    s.send(keys("^X?") + "\x1b[3;2~");  // Shift-Delete
    ASSERT_TRUE(s.wait_for_text("S-FND Not Bound")) << s.screen();
    s.send(keys("Esc kbeginning-of-line Ret") + "\x1b[1;2C");  // M-K: bind Shift-Right
    ASSERT_TRUE(s.wait_for_text("S-FNF")) << s.screen();
    s.send("one two\x1b[1;2CX");
    ASSERT_TRUE(s.wait_for_row(0, "Xone two")) << s.screen();
    s.send("\x1b[1;5D\x1b[1;5DY");  // Control-Left twice: previous-word
    ASSERT_TRUE(s.wait_for_row(0, "YXone two")) << s.screen();
    s.send(keys("Esc 3 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 3);
}

TEST_F(Keys, TheEditorWorksOnTheAlternateScreenWithPasteMarking) {
    pty_session s(on_file("alt.txt"));
    ASSERT_TRUE(s.wait_for_text("[New file]")) << s.screen();
    s.send("visible text");
    ASSERT_TRUE(s.wait_for_row(0, "visible text")) << s.screen();
    size_t in = s.output().find("\x1b[?1049h"), paste_on = s.output().find("\x1b[?2004h");
    EXPECT_NE(in, std::string::npos);
    EXPECT_NE(paste_on, std::string::npos);
    s.send(keys("Esc 3 ^X^C"));
    EXPECT_EQ(s.wait_exit(), 3);
    size_t paste_off = s.output().rfind("\x1b[?2004l"), out = s.output().rfind("\x1b[?1049l");
    ASSERT_NE(out, std::string::npos);
    ASSERT_NE(paste_off, std::string::npos);
    EXPECT_GT(paste_off, paste_on);
    EXPECT_GT(out, in);
    EXPECT_EQ(s.row(0), "");  // the user's own screen is back
}

}  // namespace
}  // namespace vexil::testing

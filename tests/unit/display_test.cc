// Redisplay, mode lines and the message line against the scripted terminal; the key
// table and the input queue of the driver.
#include "display/display.hh"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dispatch/main.hh"
#include "display/window.hh"
#include "edit/random.hh"
#include "editor_fixture.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/record.hh"

namespace vexil::testing {
namespace {

class Display : public EditorTest {
   protected:
    // Puts text in the buffer with the point at offset off of line n (from 0), then draws.
    void show(const std::string& text, int n = 0, int off = 0) {
        set_buffer_text(text);
        for (int i = 0; i < n; ++i)
            curwp->dot_line = lforw(curwp->dot_line);
        curwp->dot_offset = off;
        curwp->flags |= WIN_HARD | WIN_MODE;
        update(TRUE);
    }
};

struct glyph_case {
    std::string text;
    int tabs;
    bool high;
    std::string shown;
};
void PrintTo(const glyph_case& c, std::ostream* os) {
    *os << quoted(c.text.c_str()) << ", tabs " << c.tabs << (c.high ? ", high bytes shown" : "");
}

class Glyphs : public Display, public ::testing::WithParamInterface<glyph_case> {};

TEST_P(Glyphs, AreDrawnAsTheirScreenForm) {
    tabsize = GetParam().tabs;
    disphigh = GetParam().high;
    // The point stands on the second line, which keeps any special treatment of the current line
    // away from row 0.
    show(GetParam().text + "\nend", 1);
    EXPECT_EQ(screen_row(0), GetParam().shown);
}

// A tab fills up to the next multiple of the tab size: after "abcde" it takes 3 columns. With
// disphigh a high byte is "^!" and then its low seven bits, so 0xe9 gives "^!i" and 0x89 gives
// "^!^I", not a tab. Exactly 80 columns fit, while 81 show 79 and a "$". In the last case the tabs
// end at columns 72 and 80, which puts the "b" past the edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, Glyphs,
    ::testing::Values(glyph_case{"abcde\tX", 8, false, "abcde   X"},
                      glyph_case{"\tX", 8, false, "        X"},
                      glyph_case{"ab\tX", 0, false, "ab^IX"},
                      glyph_case{"a\x01z\x7f", 8, false, "a^Az^?"},
                      glyph_case{"\x81|\xe9|\xff|\x89", 8, true, "^!^A|^!i|^!^?|^!^I"},
                      glyph_case{"\xe9", 8, false, "\xe9"},
                      glyph_case{std::string(80, 'a'), 8, false, std::string(80, 'a')},
                      glyph_case{std::string(81, 'a'), 8, false, std::string(79, 'a') + "$"},
                      glyph_case{std::string(70, 'a') + "\t\tb", 8, false,
                                 std::string(70, 'a') + std::string(9, ' ') + "$"}));

TEST_F(Display, ModeLineOfTheChangedMainBuffer) {
    curbp->flags |= BUF_CHANGED;
    show("");
    std::string want = "=*== Vexil 4.06 () == main ==";
    // The current window's mode line is filled with "=" to the full width; the one of another
    // window is filled with blanks.
    want.resize(80, '=');
    EXPECT_EQ(screen_row(22), want);
    EXPECT_EQ(script.rev[22], std::string(80, 'R'));
}

TEST_F(Display, ModeLineOfAnotherWindowWithModesAndFile) {
    curbp->modes |= MDWRAP;
    bytecopy(curbp->file_name, "notes.txt", NFILEN - 1);
    ASSERT_EQ(splitwind(FALSE, 1), TRUE);
    show("text");
    // After the split there are two windows, so the other one is whichever is not current. Its
    // mode line is on the row just below its text.
    window* other = curwp == wheadp ? wheadp->next : wheadp;
    std::string want = "     Vexil 4.06 (WRAP)    main    File: notes.txt";
    EXPECT_EQ(screen_row(other->top_row + other->nrows), want);
}

TEST_F(Display, ModeLineShowsScrollTimeAndPosition) {
    timeflag = posflag = TRUE;
    // The window starts at column 8, shown as "[<8]". The point at offset 9 is still inside it, so
    // redisplay has no reason to move the window. Lines are counted from 1 and columns from 0,
    // hence L:2 C:9.
    curwp->first_col = 8;
    show("ab\nabcdefghijklmnop", 1, 9);
    std::string row = screen_row(22);
    // Room for the five characters of the time and the ending null. The text compared below is 17
    // + 5 + 16 = 38 characters long.
    char now[6];
    getdtime(now);
    EXPECT_EQ(row.substr(0, 38), std::string("==== Vexil 4.06 [") + now + "] [<8]L:2 C:9 ()");
    EXPECT_STREQ(lasttime, now);
}

TEST_F(Display, WithoutModeLinesTheWindowShowsOneMoreLine) {
    modeflag = FALSE;
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "l" + std::to_string(i) + "\n";
    show(text);
    // Row 22 held the mode line in the tests above; now it carries text, the line with index 22.
    EXPECT_EQ(screen_row(22), "l22");
}

struct frame_case {
    int force_row;
    int want_row;  // row of the point in a 5-row window
};
void PrintTo(const frame_case& c, std::ostream* os) { *os << "forced to row " << c.force_row; }

class ForcedRow : public ::testing::TestWithParam<frame_case> {
   protected:
    // The editor is started here with its own screen size: of the 7 rows, one goes to the mode
    // line and one to the message line.
    void SetUp() override { start_editor(7, 40); }  // one window of 5 rows
    void TearDown() override { stop_editor(); }
};

TEST_P(ForcedRow, PutsThePointLineOnItsRow) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i) + "\n";
    set_buffer_text(text);
    for (int i = 0; i < 20; ++i)
        curwp->dot_line = lforw(curwp->dot_line);
    curwp->force_row = GetParam().force_row;
    curwp->flags |= WIN_FORCE;
    update(TRUE);
    EXPECT_EQ(screen_row(GetParam().want_row), "20");
    EXPECT_EQ(script.row, GetParam().want_row);
}

// A positive force_row counts rows from the top starting at 1, so 3 is row 2; a negative one
// counts from the bottom, so -1 is row 4; 0 means the middle. Values beyond the window, such as 99
// and -99, stop at its last and first row.
INSTANTIATE_TEST_SUITE_P(Cases, ForcedRow,
                         ::testing::Values(frame_case{1, 0}, frame_case{0, 2}, frame_case{-1, 4},
                                           frame_case{3, 2}, frame_case{99, 4},
                                           frame_case{-99, 0}));

TEST_F(Display, SmoothScrollingMovesByOneLine) {
    sscroll = TRUE;
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::to_string(i) + "\n";
    show(text);
    for (int i = 0; i < 22; ++i)
        curwp->dot_line = lforw(curwp->dot_line);
    curwp->flags |= WIN_MOVE;
    update(TRUE);
    EXPECT_EQ(screen_row(0), "1");
    EXPECT_EQ(screen_row(21), "22");
    curwp->dot_line = lback(curwp->top_line);
    curwp->flags |= WIN_MOVE;
    update(TRUE);
    EXPECT_EQ(screen_row(0), "0");
}

TEST_F(Display, SmoothScrollingInACorruptRingReportsAndStillFramesThePoint) {
    sscroll = TRUE;
    set_buffer_text("one\ntwo\nthree");
    // The window's top line sits on a ring of its own that the buffer's header is not on.
    line* a = lalloc(0);
    line* b = lalloc(0);
    ASSERT_TRUE(a && b);
    lset_links(a, b, b);
    lset_links(b, a, a);
    curwp->top_line = a;
    curwp->dot_line = lforw(lforw(curbp->header));
    type("x");
    reframe(curwp);
    EXPECT_NE(last_message().find("BUG IN SMOOTH SCROLL--GET QUOX!"), std::string::npos);
    EXPECT_TRUE(script.keys.empty());
    EXPECT_EQ(curwp->top_line, lforw(curbp->header));
    std::free(a);
    std::free(b);
}

TEST_F(Display, WholeWindowScrollingStepsByHjump) {
    std::string wide(100, 'a');
    wide[79] = 'B';
    // The last screen column is kept for the "$" of a longer line, so a point in column 79 moves
    // the window by one. Row 1 is not the current line and shifts as well: columns 1 to 78 are
    // "a", column 79 is the "B".
    show(wide + "\n" + wide, 0, 79);
    EXPECT_EQ(curwp->first_col, 1);
    EXPECT_NE(screen_row(22).find("[<1]()"), std::string::npos);
    EXPECT_EQ(screen_row(1), std::string(78, 'a') + "B$");
    curwp->dot_offset = 0;
    curwp->flags |= WIN_MOVE;
    update(TRUE);
    EXPECT_EQ(curwp->first_col, 0);
    EXPECT_EQ(screen_row(22).find("[<"), std::string::npos);
}

TEST_F(Display, ExtendedLineShiftsOnlyTheCurrentLine) {
    hscroll = FALSE;
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += static_cast<char>('a' + i % 26);
    show(wide + "\n" + wide, 0, 79);
    EXPECT_EQ(lbound, 73);
    EXPECT_EQ(screen_row(0), "$" + wide.substr(74, 78) + "$");
    EXPECT_EQ(screen_row(1), wide.substr(0, 79) + "$");
    EXPECT_EQ(script.col, 79 - 73);
    curwp->dot_offset = 144;
    curwp->flags |= WIN_MOVE;
    update(TRUE);
    EXPECT_EQ(lbound, 137);
    curwp->dot_line = lforw(curwp->dot_line);
    curwp->dot_offset = 0;
    curwp->flags |= WIN_MOVE;
    update(TRUE);
    EXPECT_EQ(screen_row(0), wide.substr(0, 79) + "$");
}

TEST_F(Display, OneInsertedCharacterRewritesOnlyTheChangedSpan) {
    curbp->flags |= BUF_CHANGED;  // so that the mode line stays as it is
    show("hello world\nsecond");
    // Counting starts after the full draw, so the limit below covers only the output caused by the
    // one key.
    long before = script.bytes;
    curwp->dot_offset = 5;
    run_keys("X");
    EXPECT_EQ(screen_row(0), "helloX world");
    // a move, the six changed columns, and the cursor move back
    EXPECT_LE(script.bytes - before, 6 + 7 + 6);
}

TEST_F(Display, HighlightChangeRewritesJustItsColumns) {
    show("abcdefghij\nklm");
    // Marks 10 and 11 bound the highlighted region, with the end not included: offsets 2 to 5
    // reverse columns 2, 3 and 4. The text stays the same, so the redraw must come from the change
    // of highlight alone.
    curwp->mark_line[10] = curwp->mark_line[11] = curwp->dot_line;
    curwp->mark_offset[10] = 2;
    curwp->mark_offset[11] = 5;
    curwp->flags |= WIN_MOVE;
    long before = script.bytes;
    update(TRUE);
    EXPECT_EQ(script.rev[0].substr(0, 10), "  RRR     ");
    EXPECT_LE(script.bytes - before, 6 + 3 + 8 + 6);
}

struct blank_highlight_case {
    std::string text;  // one line; the region runs over it
    int from, to;      // offsets of marks 10 and 11
    std::string rev;   // the first 24 columns of row 0: 'R' in reverse video
};
void PrintTo(const blank_highlight_case& c, std::ostream* os) {
    *os << quoted(c.text.c_str()) << ", region " << c.from << ".." << c.to;
}

class HighlightInBlanks : public Display,
                          public ::testing::WithParamInterface<blank_highlight_case> {};

// A region over a tab at the end of a line covers blanks that the row erases rather than
// writes: reverse video must show exactly the region, neither more nor less.
TEST_P(HighlightInBlanks, ShowsExactlyTheRegion) {
    set_buffer_text(GetParam().text + "\nnext");
    curwp->mark_line[10] = curwp->mark_line[11] = curwp->dot_line;
    curwp->mark_offset[10] = GetParam().from;
    curwp->mark_offset[11] = GetParam().to;
    curwp->flags |= WIN_HARD;
    update(TRUE);
    EXPECT_EQ(script.rev[0].substr(0, 24), GetParam().rev);
    // 24 + 56 makes the full 80 columns, so reverse video running on to the end of the row would
    // be caught here.
    EXPECT_EQ(script.rev[0].substr(24), std::string(56, ' '));
}

// In the first case the "a" and its tab cover columns 0 to 7. In the second the region is only the
// second tab, columns 8 to 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightInBlanks,
    ::testing::Values(blank_highlight_case{"a\t", 0, 2, "RRRRRRRR                "},
                      blank_highlight_case{"a\t\t", 2, 3, "        RRRRRRRR        "},
                      blank_highlight_case{"abcdef", 1, 4, " RRR                    "}));

TEST_F(Display, PopShowsAShortBufferAtTheTopAndKeepsTheKey) {
    show("under1\nunder2\nunder3");
    buffer* bp = bfind("list", TRUE, BUF_INVISIBLE);
    addline(bp, "one");
    // The pop-up waits for a key, so it is queued first. The key only dismisses the list and is
    // kept pending, to be taken as the next input.
    type("q");
    EXPECT_EQ(pop(bp), TRUE);
    EXPECT_EQ(screen_row(0), "one");
    EXPECT_EQ(screen_row(1), "------------------------------------------");
    EXPECT_EQ(screen_row(2), "under3");
    EXPECT_TRUE(cpending);
    EXPECT_EQ(charpending, 'q');
}

struct message_case {
    std::string shown;
    // A lambda without captures converts to this plain function pointer, so each case can carry
    // its own call with its own arguments.
    std::string (*write)();
};
void PrintTo(const message_case& c, std::ostream* os) {
    *os << "message " << quoted(c.shown.c_str());
}

class Messages : public EditorTest, public ::testing::WithParamInterface<message_case> {};

TEST_P(Messages, ShowTheirDirectives) {
    EXPECT_EQ(GetParam().write(), GetParam().shown);
    EXPECT_EQ(message_line(), GetParam().shown);
    EXPECT_STREQ(lastmesg, GetParam().shown.c_str());
}

// %D takes a long and %d an int, and the arguments must match. %f takes an int in hundredths, so
// 250 gives 2.50 and 7 gives 0.07; %o writes 15 as 17. An unknown directive leaves its letter.
// mlforce does not treat its text as a format, so both percent signs stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, Messages,
    ::testing::Values(message_case{"Line 3/10 Col 4/7 Char 20/99 (20%) char = 0x7F",
                                   [] {
                                       mlwrite("Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x",
                                               3L, 10L, 4, 7, 20L, 99L, 20, 127);
                                       return message_line();
                                   }},
                      message_case{"-12 17 2.50 0.07 q",
                                   [] {
                                       mlwrite("%d %o %f %f %q", -12, 15, 250, 7);
                                       return message_line();
                                   }},
                      message_case{"%Out of memory",
                                   [] {
                                       mlabort("%%Out of memory");
                                       return message_line();
                                   }},
                      message_case{"50%% sure", [] {
                                       mlforce("50%% sure");
                                       return message_line();
                                   }}));

TEST_F(Display, LongMessageIsCutButRecordedWhole) {
    std::string text(100, 'm');
    mlwrite("%s", text.c_str());
    // The line shows 79 characters, one less than the screen is wide, while lastmesg keeps all
    // 100.
    EXPECT_EQ(message_line(), std::string(79, 'm'));
    EXPECT_EQ(std::string(lastmesg), text);
}

TEST_F(Display, MessagesSwitchedOffLeaveTheLineButForcedOnesShow) {
    mlwrite("first");
    discmd = FALSE;
    mlwrite("second");
    EXPECT_EQ(message_line(), "first");
    // With discmd off, mlwrite leaves lastmesg alone too, so the record still matches what is on
    // the screen.
    EXPECT_STREQ(lastmesg, "first");
    mlforce("forced");
    EXPECT_EQ(message_line(), "forced");
}

// ---- the key table and the input queue

class KeyTable : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Start-up may have entered keys already; the node counts in these tests need an empty
        // table.
        keyboard_reset();
    }
};

TEST_F(KeyTable, FirstCodeWinsAndSingleBytesAreRefused) {
    EXPECT_EQ(addkey("\x1b[A", SPEC | 'P'), TRUE);
    // Each byte of a new sequence takes one node. The repeated sequence adds none, and "\x1b[B"
    // shares the first two nodes and adds only its last.
    EXPECT_EQ(keynodes_used(), 3);
    EXPECT_EQ(addkey("\x1b[A", SPEC | 'N'), TRUE);
    EXPECT_EQ(addkey("\x1b[B", SPEC | 'N'), TRUE);
    EXPECT_EQ(keynodes_used(), 4);
    EXPECT_EQ(addkey("\x1b[", SPEC | 'Z'), TRUE);     // a prefix of a known sequence
    EXPECT_EQ(addkey("\x1b[A~", SPEC | 'Z'), FALSE);  // would extend a complete one
    EXPECT_EQ(addkey("x", SPEC | 'Z'), FALSE);
    EXPECT_EQ(addkey(nullptr, SPEC | 'Z'), FALSE);
    EXPECT_EQ(keynodes_used(), 4);
}

TEST_F(KeyTable, FullPoolRefusesWithAMessage) {
    std::string seq = "\x1b";
    // The sequence has NKEYNODES - 2 bytes, which leaves exactly two free nodes.
    for (int i = 0; i < NKEYNODES - 3; ++i)
        seq += 'a';
    ASSERT_EQ(addkey(seq.c_str(), SPEC | 'A'), TRUE);
    // The escape byte is shared, so "bcd" needs three nodes where two are left. The refusal must
    // not use any of them, or the two-node sequence below would no longer fit. The literals are
    // split because b, c and d are hex digits.
    EXPECT_EQ(addkey("\x1b"
                     "bcd",
                     SPEC | 'B'),
              FALSE);
    EXPECT_EQ(message_line(), "No more room for key entries.");
    EXPECT_EQ(addkey("\x1b"
                     "bc",
                     SPEC | 'B'),
              TRUE);
    EXPECT_EQ(keynodes_used(), NKEYNODES);
}

TEST(EscapeDelay, TakesPlainMillisecondsInRangeAndElseTheDefault) {
    struct row {
        const char* text;
        int ms;
    };
    for (row r :
         {row{nullptr, ESCDELAY_DEFAULT}, row{"", ESCDELAY_DEFAULT}, row{"0", 0}, row{"1000", 1000},
          row{"5000", 5000}, row{"5001", ESCDELAY_DEFAULT},
          row{"99999999999999999999", ESCDELAY_DEFAULT}, row{"-5", ESCDELAY_DEFAULT},
          row{"+5", ESCDELAY_DEFAULT}, row{" 50", ESCDELAY_DEFAULT}, row{"50ms", ESCDELAY_DEFAULT},
          row{"1e3", ESCDELAY_DEFAULT}, row{"fast", ESCDELAY_DEFAULT}})
        EXPECT_EQ(escape_delay_of(r.text), r.ms) << (r.text ? r.text : "(unset)");
}

TEST_F(KeyTable, PaletteCommands) {
    // 0 means accepted and 1 refused. The sequence has five bytes and so takes five nodes; a
    // KEYMAP without a sequence and colour 16 are refused.
    EXPECT_EQ(spal("KEYMAP FN1 \x1b[11~"), 0);
    EXPECT_EQ(keynodes_used(), 5);
    EXPECT_EQ(spal("KEYMAP FN1"), 1);
    EXPECT_EQ(spal("CLRMAP 16 x"), 1);
    EXPECT_EQ(spal("CLRMAP 3 \x1b[33m"), 0);
    EXPECT_EQ(spal("CLRMAP 11 \x1b[43m"), 0);
    EXPECT_EQ(spal("COLOURS 1 2"), 0);
}

TEST_F(KeyTable, FullQueueBeepsAndDropsTheExtraEntry) {
    // The queue holds 64 entries. The 65th is dropped with one beep, and the earlier ones come out
    // unharmed in the order they went in.
    for (int i = 0; i < 65; ++i)
        qin(i + 1);
    EXPECT_EQ(script.bells, 1);
    EXPECT_NE(typahead(), 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(ttgetc(), i + 1);
    EXPECT_EQ(typahead(), 0);
    qin(5);
    // The new code takes the place of the waiting 5 instead of queuing behind it, so a single read
    // empties the queue.
    qrep(SPEC | 'P');
    EXPECT_EQ(ttgetc(), SPEC | 'P');
    EXPECT_EQ(typahead(), 0);
}

}  // namespace
}  // namespace vexil::testing

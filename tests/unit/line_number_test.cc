// Line numbers and counts kept across edits: a wrong number would send undo to the wrong
// line, so every answer is checked against counting from the top after each kind of change.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "edit/basic.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "text/check.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

// Counting from the top: the truth the kept numbers must match.
long counted(const line* lp) {
    long n = 1;
    for (const line* p = lforw(curbp->header); p != lp && p != curbp->header; p = lforw(p))
        ++n;
    return n;
}

long counted_lines() { return counted(curbp->header) - 1; }

// Puts the point on a line picked by r, at an offset picked by r.
void somewhere(std::minstd_rand& r) {
    line* lp = lforw(curbp->header);
    for (unsigned k = r() % (counted_lines() + 1); k > 0; --k)
        lp = lforw(lp);
    curwp->dot_line = lp;
    curwp->dot_offset = lp == curbp->header ? 0 : static_cast<int>(r() % (llength(lp) + 1));
}

class LineNumbers : public EditorTest {};

// Random edits of every kind that relinks lines, short and long (a split in a long line
// keeps its front in place), each followed by asking for numbers of lines near and far.
TEST_F(LineNumbers, StayTrueThroughEveryKindOfEdit) {
    std::minstd_rand r(7);
    std::string longline(3000, 'L');
    for (int i = 0; i < 40; ++i)
        addline(curbp, i % 9 ? "a short line of text" : longline.c_str());
    step_limit limit(10);  // a step takes microseconds: one of ten seconds hangs
    for (int step = 0; step < 3000; ++step) {
        limit.step("step " + std::to_string(step));
        somewhere(r);
        undo_insert(CMND, 0, nullptr);
        switch (r() % 10) {
            case 0:
            case 1:
                lnewline();
                break;
            case 2:
                ldelete(static_cast<long>(r() % 40) - 20, FALSE);
                break;
            case 3:
                ldelnewline();
                break;
            case 4:
                linstr("ab\rcd\r\re");
                break;
            case 5:
                gotoline(TRUE, static_cast<int>(r() % 60) + 1);
                break;
            case 6:
                gotoeob(FALSE, 1);
                linsert(3, 'z');
                break;
            case 7:
                undo(FALSE, 1);
                break;
            case 8:
                if (r() % 4 == 0) addline(curbp, "appended");
                linsert(static_cast<int>(r() % 1500), 'w');
                break;
            case 9:
                linsert_block("pasted\nlines\r\nend", 17);
                break;
        }
        ASSERT_EQ(buffer_lines(curbp), counted_lines()) << "step " << step;
        ASSERT_EQ(check_buffer(curbp), "") << "step " << step;
        for (int probe = 0; probe < 3; ++probe) {
            line* lp = lforw(curbp->header);
            for (unsigned k = r() % (counted_lines() + 1); k > 0; --k)
                lp = lforw(lp);
            ASSERT_EQ(linenumber(curbp, lp), counted(lp)) << "step " << step;
        }
        ASSERT_EQ(linenumber(curbp, curwp->dot_line), counted(curwp->dot_line));
    }
}

TEST_F(LineNumbers, GotoLineLandsOnTheNumberedLineFromAnywhere) {
    for (int i = 1; i <= 1000; ++i)
        addline(curbp, std::to_string(i).c_str());
    for (int n : {1000, 3, 999, 500, 501, 1, 2000}) {
        ASSERT_EQ(gotoline(TRUE, n), TRUE);
        std::string want = n > 1000 ? "" : std::to_string(n);
        EXPECT_EQ(std::string(ltext(curwp->dot_line), llength(curwp->dot_line)), want) << n;
        EXPECT_EQ(linenumber(curbp, curwp->dot_line), n > 1000 ? 1001 : n);
    }
}

// A fill that breaks one long line from its end, and its undo, give the same text as a
// fill of the same words in short lines; the point stays on its character.
TEST_F(LineNumbers, FillingALongLineAndUndoingItRestoreTheText) {
    std::string words;
    for (int i = 0; i < 3000; ++i)
        words += i % 5 ? "word " : "other ";
    words.pop_back();
    addline(curbp, words.c_str());
    addline(curbp, "");
    addline(curbp, "after");
    fillcol = 30;
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 1001;  // inside "word" (each run of five words is 26 bytes)
    char under = ltext(curwp->dot_line)[1001];
    undo_insert(CMND, 0, nullptr);
    ASSERT_EQ(fillpara(FALSE, 1), TRUE);
    EXPECT_EQ(ltext(curwp->dot_line)[curwp->dot_offset], under);
    std::string filled = buffer_text();
    EXPECT_GT(counted_lines(), 100);
    for (const line* lp = lforw(curbp->header); llength(lp) != 0; lp = lforw(lp))
        EXPECT_LE(llength(lp), 30);
    std::string joined = filled;
    for (char& c : joined)
        if (c == '\n') c = ' ';
    EXPECT_EQ(joined.substr(0, words.size()), words);
    EXPECT_EQ(buffer_lines(curbp), counted_lines());
    undo_insert(CMND, 0, nullptr);
    ASSERT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), words + "\n\nafter");
    EXPECT_EQ(buffer_lines(curbp), 3);
}

}  // namespace
}  // namespace vexil::testing

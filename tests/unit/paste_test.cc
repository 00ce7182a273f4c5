// Pasted text: a block goes in literally whatever the modes, keeps every window's positions,
// comes out again with one undo, changes nothing when memory runs out, and gives a prompt
// its first line.
#include <gtest/gtest.h>

#include <string>

#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "host/keyboard.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class Paste : public EditorTest {};

// Runs the keys with a paste of text arriving where "@" stands in them.
int keys_with_paste(const std::string& before, const std::string& text,
                    const std::string& after = "") {
    EXPECT_EQ(paste_set(text.data(), static_cast<long>(text.size())), TRUE);
    type(before);
    type_code(KEY_PASTE);
    return run_keys(after);
}

// Lines that wrapping, C indentation and fences would all change if typed.
std::string c_block(int lines, const char* eol) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
        if (i % 4 == 0) s += "int f" + std::to_string(i) + "() {";
        if (i % 4 == 1) s += "        x = (a[1] + b) * " + std::string(80, 'y') + " word word;";
        if (i % 4 == 2) s += "#define LEVEL " + std::to_string(i);
        if (i % 4 == 3) s += "    }   ";
        s += eol;
    }
    return s;
}

std::string with_newlines(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i] == '\r' ? '\n' : s[i];
    }
    return out;
}

TEST_F(Paste, GoesInLiterallyInWrapAndCModeAndOneUndoTakesItBack) {
    for (const char* eol : {"\r", "\n", "\r\n"}) {
        set_buffer_text("head\ntail");
        curbp->modes |= MDWRAP | MDCMOD;
        fillcol = 20;
        put_point(1, 0);
        run_keys("ab");  // typed text is a step of its own
        std::string block = c_block(200, eol);
        EXPECT_EQ(keys_with_paste("", block), TRUE);
        EXPECT_EQ(buffer_text(), "head\nab" + with_newlines(block) + "tail");
        EXPECT_EQ(point_line(), 201);
        EXPECT_EQ(curwp->dot_offset, 0);
        expect_sound(curbp);
        run_keys(keys("^_"));
        EXPECT_EQ(buffer_text(), "head\nabtail");
        run_keys(keys("^_"));
        EXPECT_EQ(buffer_text(), "head\ntail");
    }
}

TEST_F(Paste, BlockInsertionPlacesThePointAndUndoesAnywhere) {
    struct {
        const char* text;
        int line, offset;  // the point before
        const char* block;
        const char* result;
        int point_line, point_offset;
    } cases[] = {
        {"abcd", 0, 2, "XY", "abXYcd", 0, 4},
        {"abcd", 0, 2, "X\nY", "abX\nYcd", 1, 1},
        {"abcd", 0, 2, "\r\n\r\n", "ab\n\ncd", 2, 0},
        {"abcd", 0, 0, "1\n2\n", "1\n2\nabcd", 2, 0},
        {"abcd", 0, 4, "\nlast", "abcd\nlast", 1, 4},
        {"abcd", 1, 0, "end\r", "abcd\nend", 2, 0},      // at the end of the buffer
        {"abcd", 1, 0, "e1\ne2", "abcd\ne1\ne2", 2, 2},  // a last piece makes a last line
        {"abcd", 1, 0, "tail", "abcd\ntail", 1, 4},
        {"", 0, 0, "a\r\rb", "a\n\nb", 2, 1},
    };
    for (const auto& c : cases) {
        set_buffer_text(c.text);
        put_point(c.line, c.offset);
        undo_zot(curbp);
        ASSERT_EQ(linsert_block(c.block, static_cast<long>(std::string(c.block).size())), TRUE);
        EXPECT_EQ(buffer_text(), c.result) << c.block;
        EXPECT_EQ(point_line(), c.point_line) << c.block;
        EXPECT_EQ(curwp->dot_offset, c.point_offset) << c.block;
        expect_sound(curbp);
        EXPECT_EQ(undo_op(), TRUE);
        EXPECT_EQ(buffer_text(), c.text) << c.block;
        expect_sound(curbp);
    }
}

TEST_F(Paste, BlockInsertionMovesOtherPositionsPastIt) {
    set_buffer_text("abcdef");
    curwp->mark_line[0] = curwp->mark_line[1] = nth_line(0);
    curwp->mark_offset[0] = 1;  // before the insertion
    curwp->mark_offset[1] = 5;  // after it
    put_point(0, 3);
    ASSERT_EQ(linsert_block("12\n345", 6), TRUE);
    EXPECT_EQ(buffer_text(), "abc12\n345def");
    EXPECT_EQ(curwp->mark_line[0], nth_line(0));
    EXPECT_EQ(curwp->mark_offset[0], 1);
    EXPECT_EQ(curwp->mark_line[1], nth_line(1));
    EXPECT_EQ(curwp->mark_offset[1], 5);  // "345de|f"
    EXPECT_EQ(curwp->top_line, nth_line(0));
}

TEST_F(Paste, BlockInsertionWithoutMemoryChangesNothing) {
    std::string block = c_block(50, "\n");
    for (long k = 1; k <= 60; ++k) {
        set_buffer_text("one\ntwo");
        put_point(0, 2);
        room_inject(k);
        int s = linsert_block(block.data(), static_cast<long>(block.size()));
        room_inject(0);
        expect_sound(curbp);
        if (s == TRUE) {
            EXPECT_EQ(buffer_text(), "on" + block + "e\ntwo") << k;
            break;
        }
        EXPECT_EQ(buffer_text(), "one\ntwo") << k;
    }
}

TEST_F(Paste, IsRefusedInViewModeAndTakenLiterallyAfterQuote) {
    set_buffer_text("x");
    curbp->modes |= MDVIEW;
    EXPECT_EQ(keys_with_paste("", "a\nb"), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(buffer_text(), "x");
    curbp->modes &= ~MDVIEW;
    keys_with_paste(keys("^Q"), "a\nb");  // then the paste
    EXPECT_EQ(buffer_text(), "a\nbx");
}

TEST_F(Paste, AtAPromptTypesItsFirstLine) {
    keys_with_paste(keys("^X n"), "pasted name\rsecond line\r", keys("Ret"));  // change-file-name
    EXPECT_STREQ(curbp->file_name, "pasted name");
    keys_with_paste(keys("^X b"), "other\nline", keys("Ret"));  // select-buffer, with completion
    EXPECT_STREQ(curbp->buf_name, "other");
    EXPECT_EQ(buffer_text(bfind("main", FALSE, 0)), "");
}

}  // namespace
}  // namespace vexil::testing

// Sets the editor up from nothing before each test, as start-up does, against the scripted
// terminal, and tears it down after, so that tests never see each other's state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor.hh"
#include "scripted_term.hh"

namespace vexil::testing {

// Start-up without a command line, the editor's own (start_core) on the scripted terminal of
// rows by cols in the "C" locale.
void start_editor(int rows = 24, int cols = 80);
// The editor's own stop (stop_core): frees everything start_editor made, closes the display
// and puts back every setting and the locale and byte mode in force before start_editor.
void stop_editor();
// Types the keys of s (one byte each) into the command loop and runs it until they are used
// up; returns the status of the last command executed.
int run_keys(const std::string& s);
// The text of the current buffer, lines joined with '\n' (no final newline).
std::string buffer_text(const buffer* bp = nullptr);
// Replaces the current buffer's text with s ('\n' separates lines), its lines made as reading
// a file makes them, and puts the point at the start, without undo or change marks.
void set_buffer_text(const std::string& s);

// The text of the current kill buffer, line breaks as '\r'.
std::string killed_text();

// The lines of the named buffer (none when it does not exist), without the closing line of
// dashes that the pop-up display adds to a list it shows.
std::vector<std::string> list_lines(const char* name);

class EditorTest : public ::testing::Test {
   protected:
    void SetUp() override { start_editor(); }
    void TearDown() override { stop_editor(); }
};

// Sets the character-type locale (LC_CTYPE) and the editor's character mode with it;
// stop_editor puts back the locale in force before start_editor.
void use_locale(const char* name);

// A test in a UTF-8 locale: the unit of text is the UTF-8 character.
class Utf8Test : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        use_locale("C.UTF-8");
    }
};

}  // namespace vexil::testing

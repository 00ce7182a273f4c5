// Control characters from outside (a file name holding ESC or an OSC sequence, C1 bytes in
// text) reach the terminal only in their escaped form: on the message line, in a prompt's
// default and in the text.
#include <gtest/gtest.h>

#include <string>

#include "display/display.hh"
#include "display/message.hh"
#include "editor_fixture.hh"
#include "input/input.hh"
#include "keys.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

class Escapes : public EditorTest {
   protected:
    // No cell of the screen holds a control byte or a C1 byte.
    static bool screen_is_clean() {
        for (const auto& row : script.grid)
            for (const std::string& cell : row)
                for (unsigned char c : cell)
                    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
        return true;
    }
};

TEST_F(Escapes, ANameWithAnOscSequenceShowsAsCaretsInMessagesAndPrompts) {
    const char* name = "/tmp/a\x1b]0;owned\x07z";
    mlwrite("[Cannot read %s: %s]", name, "No such file");
    EXPECT_EQ(message_line(), "[Cannot read /tmp/a^[]0;owned^Gz: No such file]");
    EXPECT_STREQ(lastmesg, "[Cannot read /tmp/a\x1b]0;owned\x07z: No such file]");
    EXPECT_TRUE(screen_is_clean());

    bytecopy(curbp->file_name, name, NFILEN - 1);
    type(keys("^G"));  // the abort key, once the prompt is shown
    EXPECT_EQ(gtfilename("Find file"), nullptr);
    bool prompt_seen = false;
    for (const std::string& m : script.messages)
        prompt_seen |= m == "Find file[/tmp/a^[]0;owned^Gz]:";
    EXPECT_TRUE(prompt_seen);
    EXPECT_TRUE(screen_is_clean());
}

TEST_F(Escapes, C1BytesShowInTheirEscapedFormInTheCLocale) {
    set_buffer_text(
        "csi \x9b"
        "2J and \x85 end");
    curwp->flags |= WIN_HARD;
    update(TRUE);
    EXPECT_EQ(screen_row(0), "csi ^!^[2J and ^!^E end");
    mlwrite("%s",
            "x\x9b"
            "2J");
    EXPECT_EQ(message_line(), "x^!^[2J");
    EXPECT_TRUE(screen_is_clean());
}

}  // namespace
}  // namespace vexil::testing

// Key codes and their text form, both ways, and the character tables they rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dispatch/bind.hh"
#include "editor_fixture.hh"
#include "host/keyboard.hh"
#include "input/input.hh"
#include "keys.hh"
#include "text/char.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

struct key_text {
    int code;
    const char* text;
};

// The low byte is the character and the bits above it are flags, written in a fixed order: 0x543
// is 0x400 (^X) + 0x100 (^) + 0x43 ('C'), giving "^X^C". A space under the control flag is written
// "^@", but after the ^X prefix it stays a plain space.
constexpr key_text written[] = {
    {0x141, "^A"},  {0x543, "^X^C"}, {0x343, "M-^C"}, {0x942, "FN^B"}, {0x4042, "A-B"},
    {0x420, "^X "}, {0x120, "^@"},   {0x83C, "FN<"},  {0x13F, "^?"},   {0x2831, "S-FN1"},
    {0x258, "M-X"}, {0x23F, "M-?"},  {0x61, "a"},
};

TEST(KeyText, CmdstrWritesEachFlagInOrder) {
    char buf[16];
    for (const key_text& k : written)
        EXPECT_STREQ(cmdstr(k.code, buf), k.text) << k.code;
}

TEST(KeyText, StockReadsWhatCmdstrWrites) {
    initchars();
    char buf[16];
    for (const key_text& k : written) {
        if (k.code == 0x120) continue;  // "^@" reads back as CTRL plus a space: same code
        std::strcpy(buf, k.text);
        EXPECT_EQ(stock(buf), k.code) << k.text;
    }
    std::strcpy(buf, "^@");
    EXPECT_EQ(stock(buf), 0x120);
}

// Upper-casing depends on the prefix: "^Xf" gives 0x446, while "^a" and "FNb" keep their
// lower-case letter. "^X" with nothing after it is the control key 0x158, not a prefix.
TEST(KeyText, StockUpperCasesOnlyMetaAndCtlxKeys) {
    initchars();
    struct {
        const char* text;
        int code;
    } cases[] = {
        {"M-x", 0x258}, {"^X^F", 0x546}, {"FN^B", 0x942}, {"^a", CTRL | 'a'},
        {"^X", 0x158},  {"^Xf", 0x446},  {"\x01", 0x141}, {"FNb", SPEC | 'b'},
    };
    char buf[16];
    for (auto& c : cases) {
        std::strcpy(buf, c.text);
        EXPECT_EQ(stock(buf), c.code) << c.text;
    }
}

TEST(KeyText, StrincFindsSubstrings) {
    EXPECT_TRUE(strinc("next-word", "word"));
    EXPECT_FALSE(strinc("next-word", "Word"));
    EXPECT_TRUE(strinc("x", ""));
    // An empty text contains nothing, not even the empty string that "x" is said to contain.
    EXPECT_FALSE(strinc("", ""));
}

// The tests' key notation reads the README's forms through the editor's key text form.
TEST(KeyNotation, SpellsTheBytesATerminalSends) {
    // The bytes are a std::string because the "^@" row starts with a NUL, which needs an explicit
    // length to survive.
    struct {
        const char* notation;
        std::string bytes;
    } cases[] = {
        {"Esc 2 ^XJ",
         "\x1b"
         "2\x18J"},
        {"^X^C", "\x18\x03"},
        {"^X", "\x18"},
        {"M-F",
         "\x1b"
         "F"},
        {"M-^U", "\x1b\x15"},
        {"^@ ^? Del", std::string("\0\x7f\x7f", 3)},
        {"hello Space there Ret", "hello there\r"},
        {"Tab  ^A", "\t\x01"},
        {"^", "^"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys(c.notation), c.bytes) << c.notation;
}

TEST(CaseTables, PairsAsciiAndLatinOne) {
    initchars();
    EXPECT_EQ(upperc(0xE9), 0xC9);
    EXPECT_EQ(lowerc(0xC9), 0xE9);
    EXPECT_EQ(upperc('7'), '7');
    EXPECT_EQ(upperc(0xFF), 0xFF);
    // 0xD7 counts as a letter although Latin-1 has the multiplication sign there; 0xDF does not,
    // and 0xFF above has no upper-case partner.
    EXPECT_TRUE(is_letter(0xD7));
    EXPECT_FALSE(is_letter(0xDF));
    // For a letter the result drops the flag bits, 0x141 becoming plain 'a' (0x61); a code whose
    // low byte is no letter comes back whole, flags included.
    EXPECT_EQ(chcase(0x0141), 0x61);
    EXPECT_EQ(chcase(0x0131), 0x0131);
    char one[] = "q", three[] = "abc";
    EXPECT_STREQ(strrev(one), "q");
    EXPECT_STREQ(strrev(three), "cba");
}

using KeyReading = EditorTest;

TEST_F(KeyReading, ControlCharactersFoldIntoCtrlCodes) {
    type(keys("^A Del"));
    EXPECT_EQ(get_key(), 0x141);
    EXPECT_EQ(get_key(), 0x13F);
    type_code(0);  // an extended key: flag byte, then the character
    type_code(SPEC >> 8);
    type_code('P');
    EXPECT_EQ(get_key(), SPEC | 'P');
}

TEST_F(KeyReading, GetcmdJoinsPrefixAndKey) {
    type(keys("Esc f ^X^F"));
    EXPECT_EQ(getcmd(), META | 'F');
    EXPECT_EQ(getcmd(), CTLX | CTRL | 'F');
}

}  // namespace
}  // namespace vexil::testing

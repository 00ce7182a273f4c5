// Characters over bytes: decoding with every kind of bad byte, clusters with their marks,
// and the walk back that must agree with the walk forward.
#include "text/utf8.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.hh"

namespace vexil::testing {
namespace {

// Mixed text: valid characters of one to four bytes, marks, and bad bytes of every kind.
const std::string MIXED =
    "a\xC3\xA9"         // é
    "\xE4\xB8\xAD"      // 中
    "\xF0\x9F\x98\x80"  // an emoji
    "e\xCC\x81"         // e and a combining acute accent
    "\x80"              // a stray continuation byte
    "\xE4\xB8"          // a truncated sequence
    "z\xC0\xAF"         // an overlong '/'
    "\xED\xA0\x80"      // a surrogate
    "\xF4\x90\x80\x80"  // past U+10FFFF
    "\xFF\t\xCC\x81";   // a byte never used, a tab and a mark after it

// The clusters of s walking forward.
std::vector<std::string> clusters(const std::string& s) {
    std::vector<std::string> out;
    int len = static_cast<int>(s.size());
    for (int i = 0; i < len;) {
        int j = char_next(s.data(), len, i);
        out.push_back(s.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)));
        i = j;
    }
    return out;
}

TEST_F(Utf8Test, DecodesValidSequencesAndRefusesEveryBadForm) {
    struct row {
        std::string bytes;
        int len;
        int32_t cp;
    } rows[] = {
        {"A", 1, 'A'},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE4\xB8\xAD", 3, 0x4E2D},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\x80", 1, BAD_BYTE},              // continuation byte
        {"\xC3", 1, BAD_BYTE},              // truncated at the end of the text
        {"\xC3z", 1, BAD_BYTE},             // truncated by a byte that is not a continuation
        {"\xC0\xAF", 1, BAD_BYTE},          // overlong, two bytes
        {"\xE0\x80\xAF", 1, BAD_BYTE},      // overlong, three bytes
        {"\xF0\x80\x80\xAF", 1, BAD_BYTE},  // overlong, four bytes
        {"\xED\xA0\x80", 1, BAD_BYTE},      // surrogate
        {"\xF4\x90\x80\x80", 1, BAD_BYTE},  // above U+10FFFF
        {"\xFE", 1, BAD_BYTE},
    };
    for (const row& r : rows) {
        int32_t cp = 0;
        EXPECT_EQ(utf8_decode(r.bytes.data(), static_cast<int>(r.bytes.size()), &cp), r.len)
            << r.bytes;
        EXPECT_EQ(cp, r.cp) << r.bytes;
        if (r.cp != BAD_BYTE) {
            char out[4];
            EXPECT_EQ(std::string(out, static_cast<size_t>(utf8_encode(r.cp, out))), r.bytes);
        }
    }
}

TEST_F(Utf8Test, ClustersKeepMarksWithTheirCharacterAndBadBytesAlone) {
    std::vector<std::string> want = {"a",         "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                     "e\xCC\x81", "\x80",     "\xE4",         "\xB8",
                                     "z",         "\xC0",     "\xAF",         "\xED",
                                     "\xA0",      "\x80",     "\xF4",         "\x90",
                                     "\x80",      "\x80",     "\xFF",         "\t",
                                     "\xCC\x81"};
    EXPECT_EQ(clusters(MIXED), want);
}

TEST_F(Utf8Test, WalkingBackFindsTheSameBoundariesAsWalkingForward) {
    for (const std::string& s :
         {MIXED, std::string("\xCC\x81\xCC\x81x"), std::string("\x80\x80\xC3\xA9\xCC\x81")}) {
        int len = static_cast<int>(s.size());
        std::vector<int> forward{0};
        for (int i = 0; i < len; i = char_next(s.data(), len, i))
            forward.push_back(char_next(s.data(), len, i));
        std::vector<int> back{len};
        for (int i = len; i > 0; i = char_prev(s.data(), i))
            back.insert(back.begin(), char_prev(s.data(), i));
        EXPECT_EQ(back, forward);
    }
}

TEST_F(Utf8Test, WidthsFollowTheCharacters) {
    struct row {
        std::string bytes;
        int width;
    } rows[] = {{"a", 1},
                {"\x01", 2},
                {"\xC3\xA9", 1},
                {"\xE4\xB8\xAD", 2},
                {"\xF0\x9F\x98\x80", 2},
                {"e\xCC\x81", 1},
                {"\xCC\x81", 1},   // a mark alone stands on a blank
                {"\x80", 4},       // \x80
                {"\xC2\x85", 6}};  // an unprintable character: \u0085
    for (const row& r : rows)
        EXPECT_EQ(glyph_at(r.bytes.data(), static_cast<int>(r.bytes.size()), 0).width, r.width)
            << r.bytes;
    char form[12];
    EXPECT_EQ(std::string(form, static_cast<size_t>(escape_form(BAD_BYTE, 0xE9, form))), "\\xE9");
    EXPECT_EQ(std::string(form, static_cast<size_t>(escape_form(0xE0001, 0, form))), "\\U000E0001");
}

TEST_F(EditorTest, TheCLocaleKeepsEveryByteACharacter) {
    EXPECT_FALSE(utf8_mode);
    EXPECT_EQ(clusters("\xC3\xA9"), (std::vector<std::string>{"\xC3", "\xA9"}));
    EXPECT_EQ(char_prev("\xC3\xA9", 2), 1);
    EXPECT_EQ(count_chars(MIXED.data(), static_cast<int>(MIXED.size())),
              static_cast<long>(MIXED.size()));
}

}  // namespace
}  // namespace vexil::testing

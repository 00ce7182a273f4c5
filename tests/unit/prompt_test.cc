// Message-line input: the editing keys of an answer, its echo widths, the capacity limit,
// the yes/no question and the search-style prompt.
#include <gtest/gtest.h>

#include <string>

#include "display/display.hh"
#include "editor_fixture.hh"
#include "input/input.hh"
#include "keys.hh"

namespace vexil::testing {
namespace {

using Prompt = EditorTest;

// Types the bytes of a function key: 0, the flag byte, the character.
void type_function_key(int c) {
    type_code(0);
    // SPEC is a flag above the low eight bits of a key code, so shifting it down by 8 gives a
    // value that travels as one input byte between the zero and the character.
    type_code(SPEC >> 8);
    type_code(c);
}

struct reply_case {
    const char* name;
    const char* keys;
    int status;
    const char* answer;
};
void PrintTo(const reply_case& c, std::ostream* os) { *os << c.name; }

class Reply : public EditorTest, public ::testing::WithParamInterface<reply_case> {};

TEST_P(Reply, GivesTheAnswerAndStatus) {
    const reply_case& c = GetParam();
    type(keys(c.keys));
    char buf[NSTRING] = "untouched";
    int s = mlreply("Name: ", buf, NSTRING);
    EXPECT_EQ(s, c.status);
    if (s != ABORT) {
        EXPECT_EQ(std::string(buf), c.answer);
    }
    EXPECT_TRUE(script.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Reply,
    ::testing::Values(reply_case{"ReturnOnNothingIsFalse", "Ret", FALSE, ""},
                      reply_case{"TypedTextIsTrue", "abc Ret", TRUE, "abc"},
                      reply_case{"ControlKIsAnExplicitEmptyAnswer", "ab ^K", TRUE, ""},
                      reply_case{"AbortKeyAborts", "ab ^G", ABORT, ""},
                      reply_case{"BackspaceOnNothingDoesNothing", "^H Del Ret", FALSE, ""},
                      reply_case{"BackspaceAndDeleteRemoveOne", "abc ^H Del d Ret", TRUE, "ad"},
                      reply_case{"ControlURemovesAll", "abc ^U x Ret", TRUE, "x"},
                      reply_case{"QuotedReturnIsTaken", "a ^Q Ret Ret", TRUE, "a\r"},
                      reply_case{"QuoteTwiceTakesTheQuoteKey", "^Q ^Q Ret", TRUE, "\x11"},
                      reply_case{"QuotedAbortIsTaken", "^Q ^G Ret", TRUE, "\x07"},
                      reply_case{"QuotedControlKIsTaken", "^Q ^K Ret", TRUE, "\x0b"},
                      reply_case{"QuotedDeleteIsTaken", "^Q Del Ret", TRUE, "\x7f"}),
    [](const ::testing::TestParamInfo<reply_case>& i) { return std::string(i.param.name); });

TEST_F(Prompt, AbortSaysSoAndRings) {
    type(keys("x ^G"));
    char buf[NSTRING];
    EXPECT_EQ(mlreply("Name: ", buf, NSTRING), ABORT);
    EXPECT_EQ(message_line(), "[Aborted]");
    EXPECT_EQ(script.bells, 1);
}

TEST_F(Prompt, ReturnErasesTheLineAndControlKClearsIt) {
    char buf[NSTRING];
    type(keys("abc Ret"));
    mlreply("Name: ", buf, NSTRING);
    EXPECT_EQ(message_line(), "");
    type(keys("abc ^K"));
    mlreply("Name: ", buf, NSTRING);
    EXPECT_EQ(message_line(), "");
}

TEST_F(Prompt, ControlCharacterTakesTwoColumnsAndOneBackspaceRemovesBoth) {
    char buf[NSTRING];
    type(keys("a ^A"));
    type_function_key('Z');  // ignored: lets the test look at the line mid-answer
    type(keys("^H"));
    type(keys("b Ret"));
    mlreply("Name: ", buf, NSTRING);
    ASSERT_GE(script.messages.size(), 4u);
    EXPECT_EQ(script.messages[1], "Name: a");
    EXPECT_EQ(script.messages[2], "Name: a^A");
    EXPECT_EQ(script.messages[3], "Name: a");
    EXPECT_EQ(script.messages[4], "Name: ab");
    EXPECT_EQ(std::string(buf), "ab");
}

TEST_F(Prompt, QuotedReturnEchoesNLAndOneBackspaceRemovesAllFour) {
    char buf[NSTRING];
    type(keys("x ^Q Ret ^H y Ret"));
    mlreply("Name: ", buf, NSTRING);
    std::vector<std::string> want = {"Name:", "Name: x", "Name: x<NL>", "Name: x", "Name: xy"};
    EXPECT_EQ(script.messages, want);
    EXPECT_EQ(std::string(buf), "xy");
}

// Nothing past the field is taken, and each key refused is heard: what is answered is
// what the user sees, never a name cut without a word.
TEST_F(Prompt, CapacityRefusesFurtherCharactersWithABeep) {
    char buf[17];
    type(keys("abcdefghijklmnopqrstu Ret"));
    EXPECT_EQ(mlreply("Variable: ", buf, 17), TRUE);
    EXPECT_EQ(std::string(buf), "abcdefghijklmnop");  // 16 characters
    EXPECT_EQ(script.bells, 5);
}

TEST_F(Prompt, CapacityCutsAQuotedFunctionKeyName) {
    char buf[4];
    type(keys("a ^Q"));
    type_function_key('P');
    type(keys("Ret"));
    EXPECT_EQ(mlreply("Key: ", buf, 4), TRUE);
    EXPECT_EQ(std::string(buf), "aFN");
}

TEST_F(Prompt, FunctionKeyIsIgnoredUnlessQuoted) {
    char buf[NSTRING];
    type("a");
    type_function_key('P');
    type(keys("^Q"));
    type_function_key('P');
    type(keys("Ret"));
    EXPECT_EQ(mlreply("Key: ", buf, NSTRING), TRUE);
    EXPECT_EQ(std::string(buf), "aFNP");
}

TEST_F(Prompt, WithoutInputEchoTheAnswerIsStillBuilt) {
    disinp = FALSE;
    char buf[NSTRING];
    type(keys("secret Ret"));
    EXPECT_EQ(mlreply("Key: ", buf, NSTRING), TRUE);
    EXPECT_EQ(std::string(buf), "secret");
    for (const std::string& m : script.messages)
        EXPECT_EQ(m.find("sec"), std::string::npos) << m;
}

// With Escape as the terminator, Return loses its ending role and is stored as a plain '\r'
// between the two letters.
TEST_F(Prompt, NextargUsesTheGivenTerminator) {
    char buf[NSTRING];
    type(keys("a Ret b Esc"));
    EXPECT_EQ(nextarg(nullptr, buf, NSTRING, CTRL | '['), TRUE);
    EXPECT_EQ(std::string(buf), "a\rb");
}

struct yesno_case {
    const char* keys;
    int status;
};
void PrintTo(const yesno_case& c, std::ostream* os) { *os << "keys " << quoted(c.keys); }

class YesNo : public EditorTest, public ::testing::WithParamInterface<yesno_case> {};

TEST_P(YesNo, AnswersFromOneKey) {
    type(keys(GetParam().keys));
    EXPECT_EQ(mlyesno("Really"), GetParam().status);
    EXPECT_TRUE(script.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, YesNo,
                         ::testing::Values(yesno_case{"y", TRUE}, yesno_case{"Y", TRUE},
                                           yesno_case{"n", FALSE}, yesno_case{"x", FALSE},
                                           yesno_case{"Esc y", FALSE},  // a META key
                                           yesno_case{"^Y", FALSE},     // Control-Y
                                           yesno_case{"^G", ABORT}));

struct mlprompt_case {
    const char* dflt;
    int terminator;
    const char* shown;
};
void PrintTo(const mlprompt_case& c, std::ostream* os) {
    *os << "default " << quoted(c.dflt) << ", terminator " << std::hex << c.terminator << std::dec;
}

class SearchPrompt : public EditorTest, public ::testing::WithParamInterface<mlprompt_case> {};

TEST_P(SearchPrompt, ShowsDefaultAndTerminator) {
    const mlprompt_case& c = GetParam();
    int col = mlprompt("Search ", c.dflt, c.terminator);
    EXPECT_EQ(message_line(), c.shown);
    // For "Search <META>:" the text is 14 characters long and the column returned is 15, because
    // the blank after the colon is drawn but is not part of shown.
    EXPECT_EQ(col, static_cast<int>(std::string(c.shown).size()) + 1);  // after ": "
    EXPECT_EQ(ttcol, col);
}

// In the last row "Search [" takes eight columns and 56 digits of the default bring the line to
// column 64; the rest is replaced by one '$', and the bracket and terminator still follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPrompt,
    ::testing::Values(mlprompt_case{nullptr, CTRL | '[', "Search <META>:"},
                      mlprompt_case{"", CTRL | 'M', "Search <NL>:"},
                      mlprompt_case{"abc", CTRL | 'M', "Search [abc]<NL>:"},
                      mlprompt_case{"a\rb", CTRL | 'M', "Search [a<NL>b]<NL>:"},
                      mlprompt_case{"x", CTLX | 'S', "Search [x]<^XS>:"},
                      // A default running past column 64 is cut with '$'.
                      mlprompt_case{"0123456789012345678901234567890123456789012345678901234567"
                                    "89",
                                    CTRL | 'M',
                                    "Search [01234567890123456789012345678901234567890123456789"
                                    "012345$]<NL>:"}));

// Column 0 is returned along with an empty line, so the result still matches what is on the
// screen.
TEST_F(Prompt, SearchPromptShowsNothingWithMessagesOff) {
    discmd = FALSE;
    EXPECT_EQ(mlprompt("Search ", "abc", CTRL | 'M'), 0);
    EXPECT_EQ(message_line(), "");
}

TEST_F(Prompt, EchoCharWidths) {
    // The echo goes where the cursor is, so it is first put at the start of the message line. From
    // column 0 the widths 4, 2, 2 and 1 add up to the 9 that ttcol must show at the end.
    movecursor(term.nrows, 0);
    EXPECT_EQ(echochar('\r'), 4);
    EXPECT_EQ(echochar(0x01), 2);
    EXPECT_EQ(echochar(0x7F), 2);
    EXPECT_EQ(echochar('z'), 1);
    EXPECT_EQ(message_line(), "<NL>^A^?z");
    EXPECT_EQ(ttcol, 9);
}

}  // namespace
}  // namespace vexil::testing

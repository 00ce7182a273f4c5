// The macro language's command lines, values and variables: the token scanner, expressions
// and their values, repeat counts, prompts answered from the running line, and the scopes
// and commands of user variables.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "dispatch/bind.hh"
#include "display/display.hh"
#include "edit/abbrev.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/settings.hh"
#include "macro/vars.hh"
#include "search/search.hh"
#include "text/buffer.hh"
#include "text/column.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

using Macro = EditorTest;

// The tokens of a command line, as the scanner cuts them.
std::vector<std::string> tokens_of(const char* s, int capacity = NSTRING) {
    std::vector<std::string> out;
    // The scanner returns where the next token starts, so the loop ends once that position is the
    // terminator. Blanks after the last token must already be skipped by then, or an empty token
    // would be added.
    while (*s) {
        char tok[NSTRING];
        s = token(s, tok, capacity);
        out.emplace_back(tok);
    }
    return out;
}

// A leading quote stays in the token, since it marks the value as text, while the closing quote is
// dropped. A quote met inside a token still protects blanks: ab"c d" e gives ab"c d and then e.
TEST(Token, QuotesTildesAndDelimiters) {
    using v = std::vector<std::string>;
    EXPECT_EQ(tokens_of("insert-string \"a b"), (v{"insert-string", "\"a b"}));
    EXPECT_EQ(tokens_of("a~ b"), (v{"a b"}));
    EXPECT_EQ(tokens_of("\"x\" y"), (v{"\"x", "y"}));
    EXPECT_EQ(tokens_of("ab\"c d\" e"), (v{"ab\"c d", "e"}));
    // Each tilde pair yields one character: ~n and ~r both give \r, ~l gives \n, ~~ and ~" give
    // the second character itself, and a letter without a meaning, as in ~q, stands for itself.
    EXPECT_EQ(tokens_of("~n~r~l~t~b~f~e~~~\"~q"), (v{"\r\r\n\t\b\f\x1b~\"q"}));
    // Leading blanks are skipped, a run of blanks and tabs separates only once, and a tilde at the
    // very end has nothing to escape and adds nothing.
    EXPECT_EQ(tokens_of("\t a \t b~"), (v{"a", "b"}));
    // The token is cut to 127 characters, and the other 73 are skipped instead of coming back as a
    // second token, so the word after it is still the next argument.
    std::string longer(200, 'x');
    longer += " next";
    EXPECT_EQ(tokens_of(longer.c_str()), (v{std::string(127, 'x'), "next"}));
    // The capacity includes the terminator: 4 leaves room for three characters.
    EXPECT_EQ(tokens_of("abcdef", 4), (v{"abc"}));
}

// The value of an expression, evaluated as the next argument of a command line.
std::string value_of(const std::string& expr) {
    // macarg reads from execstr, which here points into the caller's string. It is cleared again
    // below, so that no later command reads from a string that is gone.
    execstr = expr.c_str();
    char buf[NSTRING];
    std::string out = macarg(buf) == TRUE ? buf : "<none>";
    execstr = nullptr;
    return out;
}

struct expr_case {
    const char* expr;
    const char* value;
};
void PrintTo(const expr_case& c, std::ostream* os) { *os << quoted(c.expr); }

class Expressions : public EditorTest, public ::testing::WithParamInterface<expr_case> {};

TEST_P(Expressions, EvaluateToTheirValue) {
    EXPECT_EQ(value_of(GetParam().expr), GetParam().value) << GetParam().expr;
}

// Numbers are read up to the first character that does not fit, so &add 2x y is 2 + 0, and an
// unset variable's "ERROR" also counts as 0. An argument without any value, such as !x, makes the
// whole result ERROR. Quotients are cut toward zero: -7 by 2 gives -3, remainder -1. &mid counts
// from 1; a start past the end or below zero falls on the last character. &chr keeps the low byte:
// 321 - 256 = 65. Cases are named by index, so a row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Values, Expressions,
    ::testing::Values(
        // literals and kinds
        expr_case{"\"a b\"", "a b"}, expr_case{"12", "12"}, expr_case{"-5", "-5"},
        expr_case{"word", "word"}, expr_case{"", ""}, expr_case{"!if", "<none>"},
        expr_case{"*label", "<none>"}, expr_case{"%unset", "ERROR"}, expr_case{"$nosuch", "ERROR"},
        expr_case{"&nosuch 1", "ERROR"}, expr_case{"&ab 1", "ERROR"},
        // arithmetic, with 32-bit wrap-around
        expr_case{"&add 2 3", "5"}, expr_case{"&add 2x y", "2"}, expr_case{"&ADD 2 3", "5"},
        expr_case{"&addition 2 3", "5"}, expr_case{"&sub 5 7", "-2"},
        expr_case{"&times 65536 65536", "0"}, expr_case{"&add 2147483647 1", "-2147483648"},
        expr_case{"&divide -7 2", "-3"}, expr_case{"&modulo -7 2", "-1"},
        expr_case{"&divide 1 0", "ERROR"}, expr_case{"&modulo 1 0", "ERROR"},
        expr_case{"&divide -2147483648 -1", "-2147483648"},
        expr_case{"&modulo -2147483648 -1", "0"}, expr_case{"&negate -2147483648", "-2147483648"},
        expr_case{"&abs -4", "4"}, expr_case{"&negate 3", "-3"}, expr_case{"&add %unset 1", "1"},
        expr_case{"&add !x 1", "ERROR"}, expr_case{"&add &times 2 3 4", "10"},
        // bits and truth
        expr_case{"&band 12 10", "8"}, expr_case{"&bor 12 10", "14"}, expr_case{"&bxor 12 10", "6"},
        expr_case{"&bnot 0", "-1"}, expr_case{"&and TRUE 1", "TRUE"},
        expr_case{"&and TRUE F", "FALSE"}, expr_case{"&or false 0", "FALSE"},
        expr_case{"&not yes", "TRUE"}, expr_case{"&not -5", "FALSE"}, expr_case{"&true 42", "TRUE"},
        expr_case{"&true TRUE", "FALSE"}, expr_case{"&equal 3 03", "TRUE"},
        expr_case{"&less 2 3", "TRUE"}, expr_case{"&greater 2 3", "FALSE"},
        // texts
        expr_case{"&cat ab cd", "abcd"}, expr_case{"&left abc 5", "abc"},
        expr_case{"&left abc 0", ""}, expr_case{"&left abc 2", "ab"},
        expr_case{"&right abc -1", "abc"}, expr_case{"&right abc 2", "bc"},
        expr_case{"&mid abcdef 3 2", "cd"}, expr_case{"&mid abcdef 9 2", "f"},
        expr_case{"&mid abcdef -1 2", "f"}, expr_case{"&mid abcdef 0 2", "ab"},
        expr_case{"&mid \"\" 1 2", ""}, expr_case{"&length \"a b\"", "3"},
        expr_case{"&upper aBc", "ABC"}, expr_case{"&lower AbC", "abc"},
        expr_case{"&reverse abc", "cba"}, expr_case{"&reverse \"\"", ""},
        expr_case{"&trim \"a  \t\"", "a"}, expr_case{"&ascii A", "65"},
        expr_case{"&ascii \"\"", "0"}, expr_case{"&chr 65", "A"}, expr_case{"&chr 321", "A"},
        expr_case{"&chr 0", ""}, expr_case{"&sindex Hello LL", "3"},
        expr_case{"&sindex Hello \"\"", "1"}, expr_case{"&sindex \"\" a", "0"},
        expr_case{"&xlate hello el EL", "hELLo"}, expr_case{"&xlate abc abc X", "Xbc"},
        expr_case{"&sequal a a", "TRUE"}, expr_case{"&sequal a A", "FALSE"},
        expr_case{"&sless a b", "TRUE"}, expr_case{"&sgreater a b", "FALSE"},
        expr_case{"&isnum \"\"", "TRUE"}, expr_case{"&isnum 1.5", "TRUE"},
        expr_case{"&isnum 1.2.3", "FALSE"}, expr_case{"&isnum \" 12 \"", "TRUE"},
        expr_case{"&isnum 1a", "FALSE"}, expr_case{"&indirect \"%unset\"", "ERROR"},
        expr_case{"&bind ^F", "forward-character"}, expr_case{"&bind M-^Q", "ERROR"},
        expr_case{"&exist /nonexistent/file", "FALSE"}, expr_case{"&exist /", "TRUE"},
        expr_case{"&env VEXIL_SURELY_UNSET", ""}, expr_case{"&mkcol 3", "-1"},
        expr_case{"&mkline 16", "0"}, expr_case{"&cat &left abcdef 2 &right abcdef 2", "abef"}),
    [](const ::testing::TestParamInfo<expr_case>& i) { return std::to_string(i.index); });

// Uses the same rows and the same value_of as Expressions, but on the UTF-8 fixture, where lengths
// and positions count characters and not bytes.
class Utf8Expressions : public Utf8Test, public ::testing::WithParamInterface<expr_case> {};

// &ascii gives the code point, 26085 for 日, which is U+65E5. A byte that is no valid UTF-8, such
// as 0xff, counts as its own value, 255.
TEST_P(Utf8Expressions, CountAndTakeCharacters) {
    EXPECT_EQ(value_of(GetParam().expr), GetParam().value) << GetParam().expr;
}

// é is two bytes, 日 three; e followed by a combining acute accent is one character.
INSTANTIATE_TEST_SUITE_P(
    Characters, Utf8Expressions,
    ::testing::Values(expr_case{"&length \"é日x\"", "3"}, expr_case{"&length \"e\xcc\x81x\"", "2"},
                      expr_case{"&left \"é日x\" 2", "é日"}, expr_case{"&right \"é日x\" 2", "日x"},
                      expr_case{"&mid \"aé日x\" 2 2", "é日"}, expr_case{"&sindex \"é日x\" x", "3"},
                      expr_case{"&ascii 日", "26085"}, expr_case{"&ascii \"\xff\"", "255"},
                      expr_case{"&chr 233", "é"}, expr_case{"&chr 65", "A"},
                      expr_case{"&upper \"éa\"", "ÉA"}, expr_case{"&lower \"ÉA\"", "éa"},
                      expr_case{"&reverse \"é日x\"", "x日é"},
                      expr_case{"&xlate \"aé\" é日 xy", "ax"},
                      expr_case{"&xlate 日本 日 é", "é本"}),
    [](const ::testing::TestParamInfo<expr_case>& i) { return std::to_string(i.index); });

TEST_F(Utf8Test, TextsCutShortKeepWholeCharacters) {
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "é";
    // The line starts with 1 + 200 bytes without a blank, more than a token holds. What is kept is
    // a and 63 two-byte characters, 1 + 126 = 127 bytes.
    std::string line = "a" + many + " next";
    const char* rest = line.c_str();
    char tok[NSTRING];
    rest = token(rest, tok, NSTRING);
    EXPECT_EQ(std::string(tok), "a" + many.substr(0, 126));  // 127 bytes would split one
    EXPECT_STREQ(rest, "next");
    // Each argument fits by itself, 101 and 100 bytes, and only the joined text of 201 is too
    // long. So here it is the result of &cat that gets cut, not a token.
    std::string cat = "&cat \"a" + many.substr(0, 100) + "\" \"" + many.substr(0, 100) + "\"";
    EXPECT_EQ(value_of(cat), "a" + many.substr(0, 126));
}

// Without UTF-8 each byte is a character: é has length 2, &left 1 takes only its first byte, and
// &chr 233 gives that single byte, not the two-byte é.
TEST_F(Macro, ByteFunctionsInTheCLocale) {
    EXPECT_EQ(value_of("&length \"é\""), "2");
    EXPECT_EQ(value_of("&chr 233"), "\xe9");
    EXPECT_EQ(value_of("&left \"é\" 1"), "\xc3");
}

TEST_F(Macro, GroupsAndAbbreviationsAreRead) {
    // A group number outside the range is an error, while a group inside it that holds nothing,
    // like 3 here, is empty text. An unknown abbreviation is empty as well, not ERROR.
    EXPECT_EQ(value_of("&group 10"), "ERROR");
    EXPECT_EQ(value_of("&group -1"), "ERROR");
    EXPECT_EQ(value_of("&group 3"), "");
    EXPECT_EQ(value_of("&abbrev nosuch"), "");
    ASSERT_EQ(ab_insert("tb", "to be"), TRUE);
    EXPECT_EQ(value_of("&abbrev tb"), "to be");
}

TEST_F(Macro, SindexFollowsExactMode) {
    // Without this mode the search ignores case, and the expression table finds LL in Hello at 3.
    // With it only ll matches, and 0 means not found.
    curbp->modes |= MDEXACT;
    EXPECT_EQ(value_of("&sindex Hello LL"), "0");
    EXPECT_EQ(value_of("&sindex Hello ll"), "3");
}

TEST_F(Macro, ConversionsAtTheirEdges) {
    // INT_MIN is the edge because its magnitude does not fit an int, so negating it first would
    // not give the digits.
    EXPECT_STREQ(int_asc(INT_MIN), "-2147483648");
    EXPECT_EQ(asc_int("  -12abc"), -12);
    EXPECT_EQ(asc_int("+7"), 7);
    EXPECT_EQ(asc_int("abc"), 0);
    // 4294967297 is 2^32 + 1 and wraps around to 1.
    EXPECT_EQ(asc_int("4294967297"), 1);
    // Truth is TRUE or T in capitals, or a number other than 0. Lower-case "true" and "yes" are
    // neither, so they are false.
    for (const char* t : {"TRUE", "T", "1", "-5"})
        EXPECT_EQ(stol(t), TRUE) << t;
    for (const char* t : {"FALSE", "F", "0", "", "yes", "true"})
        EXPECT_EQ(stol(t), FALSE) << t;
}

TEST_F(Macro, RandomNumbersFollowTheMinimalStandardGenerator) {
    seed = 1;
    // Each number is the last one times 16807, modulo 2^31 - 1. From 1 that gives 16807 and then
    // 16807 * 16807 = 282475249, still below the modulus.
    EXPECT_EQ(ernd(), 16807);
    EXPECT_EQ(ernd(), 282475249);
    // The two draws above moved the seed, so it is set back to make the next draw 16807 again.
    seed = 1;
    EXPECT_EQ(value_of("&rnd 10"), "8");  // 16807 % 10 + 1
    // A range of 0 gives 0, as a remainder by zero has no value.
    EXPECT_EQ(value_of("&rnd 0"), "0");
}

TEST_F(Macro, IndirectNamesAndFunctionsReadVariables) {
    // %p holds the name "%q" as text, so setting &ind %p writes to %q and leaves %p as it was. The
    // last line then computes 5 + 5 * 3 = 20.
    ASSERT_EQ(docmd("set %p \"%q\""), TRUE);
    ASSERT_EQ(docmd("set &ind %p 5"), TRUE);
    EXPECT_STREQ(gtusr("q"), "5");
    EXPECT_EQ(value_of("&ind %p"), "5");
    EXPECT_EQ(value_of("&add %q &times %q 3"), "20");
}

TEST_F(Macro, CaseFunctionsExtendTheCaseTables) {
    // Escape and form feed have no case of their own, so the \f that &upper gives for ~e can only
    // come from the pair made here.
    EXPECT_EQ(value_of("&slower ~e ~f"), "");
    EXPECT_EQ(value_of("&upper ~e"), "\f");
}

TEST_F(Macro, BufferLinesAreReadOneAfterAnother) {
    set_buffer_text("one\ntwo");
    curwp->dot_offset = 1;
    EXPECT_EQ(value_of("#main"), "ne");
    EXPECT_EQ(value_of("#main"), "two");
    EXPECT_EQ(curwp->dot_line, curbp->header);
    EXPECT_EQ(value_of("#main"), "<END>");
    EXPECT_EQ(value_of("#nosuch"), "<none>");
    buffer* other = bfind("other", TRUE, 0);
    addline(other, "far");
    other->dot_line = lforw(other->header);
    EXPECT_EQ(value_of("#other"), "far");
    EXPECT_EQ(other->dot_line, other->header);
}

// While a window shows a buffer that is not current, "#" reads from that window's point:
// the buffer's own copy of the point is stale then, and may name a line since freed.
TEST_F(Macro, BufferLinesOfAShownBufferFollowItsWindow) {
    // Both ways leave main's point on "three" and at least one earlier line killed, with x as the
    // current buffer.
    const char* ways[] = {
        "^X2 ^XB x Ret ^XO ^K ^K ^N ^XO",              // another window
        "M-^X find-screen Space S2 Ret ^N ^XB x Ret "  // a hidden screen
        "M-^X find-screen Space MAIN Ret ^K ^K ^K ^K M-^X find-screen Space S2 Ret",
    };
    for (const char* way : ways) {
        // The fixture already has an editor running, and each way leaves windows or screens
        // behind, so every round begins with a new one.
        stop_editor();
        start_editor();
        set_buffer_text("one\ntwo\nthree");
        run_keys(keys(way));
        // If the keys did not end in x, main would be current and the reads below would not test
        // the window's point.
        ASSERT_STREQ(curbp->buf_name, "x") << way;
        EXPECT_EQ(value_of("#main"), "three") << way;
        EXPECT_EQ(value_of("#main"), "<END>") << way;
    }
}

TEST_F(Macro, QuestionsReadTheKeyboardEvenOnACommandLine) {
    type(keys("yes Ret"));
    EXPECT_EQ(value_of("@\"Say: \""), "yes");
    EXPECT_EQ(last_message(), "Say: yes");  // the prompt, then the echo
    type(keys("x ^G"));
    EXPECT_EQ(value_of("@Say"), "<none>");
}

// ---- command lines

TEST_F(Macro, RepeatCountsAndFlags) {
    set_buffer_text("abcdefgh");
    EXPECT_EQ(docmd("4 forward-character"), TRUE);
    EXPECT_EQ(curwp->dot_offset, 4);
    EXPECT_EQ(docmd("forward-character"), TRUE);
    EXPECT_EQ(curwp->dot_offset, 5);
    // The count may be an expression, not only digits: %n gives 2 and moves the point from 5 back
    // to 3.
    ASSERT_EQ(docmd("set %n 2"), TRUE);
    EXPECT_EQ(docmd("%n backward-character"), TRUE);
    EXPECT_EQ(curwp->dot_offset, 3);
    // A leading minus does not make a count, so "-2" is looked up as a command name and fails. A
    // count of 0 is accepted and leaves the point where it is.
    EXPECT_EQ(docmd("-2 forward-character"), FALSE);
    EXPECT_EQ(last_message(), "[No such function]");
    EXPECT_EQ(docmd("0 forward-character"), TRUE);
    EXPECT_EQ(curwp->dot_offset, 3);
}

TEST_F(Macro, TheFlagOfAGivenCountReachesTheCommand) {
    // goto-line without an argument asks; with one it does not.
    set_buffer_text("a\nb\nc");
    EXPECT_EQ(docmd("3 goto-line"), TRUE);
    EXPECT_EQ(curwp->dot_line, lback(curbp->header));
    EXPECT_EQ(docmd("goto-line 2"), TRUE);
    EXPECT_EQ(curwp->dot_line, lforw(lforw(curbp->header)));
}

TEST_F(Macro, PromptsTakeTheirAnswersFromTheLine) {
    EXPECT_EQ(docmd("insert-string \"a b\""), TRUE);
    // Arguments are evaluated before they answer the prompt: &cat joins a tab and x with the
    // "ERROR" of the unset variable.
    EXPECT_EQ(docmd("insert-string &cat \"~tx\" %nosuch"), TRUE);
    EXPECT_EQ(buffer_text(), "a b\txERROR");
    EXPECT_TRUE(script.keys.empty());
    EXPECT_EQ(docmd("insert-string !if"), FALSE);  // an argument without value
    EXPECT_EQ(docmd("select-buffer other"), TRUE);
    EXPECT_STREQ(curbp->buf_name, "other");
}

// An empty argument answers a prompt as Return on an empty answer does, with FALSE; and a
// prompt that would ask again fails, for a line cannot be asked twice.
TEST_F(Macro, EmptyArgumentsAndTakenNamesFailAtOnce) {
    EXPECT_EQ(docmd("name-buffer \"\""), FALSE);
    EXPECT_STREQ(curbp->buf_name, "main");
    // An expression whose value is empty counts as an empty argument, just like a literal "".
    EXPECT_EQ(docmd("insert-string &cat \"\" \"\""), FALSE);
    EXPECT_EQ(docmd("select-buffer x"), TRUE);
    EXPECT_EQ(docmd("name-buffer \"\""), FALSE);
    // The name main is taken, and the word after it must not serve as a second answer, or the
    // buffer would become "other".
    EXPECT_EQ(docmd("name-buffer main other"), FALSE);
    EXPECT_EQ(last_message(), "[Buffer name already in use]");
    EXPECT_STREQ(curbp->buf_name, "x");
    EXPECT_EQ(docmd("name-buffer other"), TRUE);
    EXPECT_STREQ(curbp->buf_name, "other");
}

TEST_F(Macro, KeysOfBindingCommandsAreGivenAsText) {
    EXPECT_EQ(docmd("bind-to-key next-line M-x"), TRUE);
    EXPECT_EQ(docmd("bind-to-key previous-line ^X^F"), TRUE);
    EXPECT_EQ(docmd("bind-to-key next-word FN^B"), TRUE);
    // The codes add flags to an upper-case letter: M-x is 0x200 + 0x58, ^X^F is 0x400 + 0x100 +
    // 0x46, and FN^B is 0x800 + 0x100 + 0x42.
    ASSERT_NE(getbind(0x258), nullptr);
    EXPECT_STREQ(getfname(getbind(0x258)), "next-line");
    EXPECT_STREQ(getfname(getbind(0x546)), "previous-line");
    EXPECT_STREQ(getfname(getbind(0x942)), "next-word");
    // The letter's case is folded, so M-X removes what M-x bound.
    EXPECT_EQ(docmd("unbind-key M-X"), TRUE);
    EXPECT_EQ(getbind(0x258), nullptr);
}

TEST_F(Macro, KillsOnSuccessiveLinesAppend) {
    set_buffer_text("one\ntwo\nthree");
    // With a count the kill takes the line break too. The second kill is added to the first only
    // if running a command line keeps the memory that the last command was a kill.
    EXPECT_EQ(docmd("1 kill-to-end-of-line"), TRUE);
    EXPECT_EQ(docmd("1 kill-to-end-of-line"), TRUE);
    EXPECT_EQ(killed_text(), "one\rtwo\r");
}

TEST_F(Macro, StateIsRestoredAroundEveryLineEvenWhenItFails) {
    const char* outer = "outer rest";
    execstr = outer;
    EXPECT_EQ(docmd("insert-string !if"), FALSE);
    // This compares pointers, not texts: the outer line must go on from the very same place.
    EXPECT_EQ(execstr, outer);
    EXPECT_EQ(clexec, FALSE);
    execstr = nullptr;
    cmdstatus = TRUE;
    EXPECT_EQ(docmd("nosuch-command"), FALSE);
    EXPECT_EQ(cmdstatus, TRUE);  // an unknown name leaves the status alone
    // The buffer is empty, so the command is found and run but cannot move. Its failure, unlike an
    // unknown name, does reach cmdstatus.
    EXPECT_EQ(docmd("backward-character"), FALSE);
    EXPECT_EQ(cmdstatus, FALSE);
}

TEST_F(Macro, ExecuteCommandLineFromTheKeyboard) {
    EXPECT_EQ(run_keys(keys("M-^X") + "insert-string \"hi there\"" + keys("Ret")), TRUE);
    EXPECT_EQ(buffer_text(), "hi there");
    EXPECT_EQ(run_keys(keys("M-^X Space Space Space Ret")), FALSE);
    EXPECT_EQ(last_message(), "[No such function]");
    EXPECT_EQ(run_keys(keys("M-^X Ret")), FALSE);
}

TEST_F(Macro, ExecuteNamedCommandCompletesAndPassesTheCount) {
    set_buffer_text("abcdef");
    EXPECT_EQ(run_keys(keys("Esc 3 Esc xforward-char Tab")), TRUE);
    EXPECT_EQ(curwp->dot_offset, 3);
    EXPECT_EQ(run_keys(keys("Esc x no-such Ret")), FALSE);
    EXPECT_EQ(last_message(), "[No such function]");
}

TEST_F(Macro, ExecuteNamedCommandOnALineAsksTheKeyboard) {
    // These keys answer the prompt of insert-string. The word "ignored" on the line is not taken,
    // for the named command reads the keyboard.
    type(keys("typed Esc"));
    EXPECT_EQ(docmd("execute-named-command insert-string ignored"), TRUE);
    EXPECT_EQ(buffer_text(), "typed");
    EXPECT_EQ(docmd("execute-named-command %nosuch"), FALSE);
    EXPECT_EQ(docmd("execute-named-command no-such"), FALSE);
    EXPECT_EQ(last_message(), "[No such function]");
}

// ---- variables

TEST_F(Macro, SetCreatesGlobalsAndRefusesUnknownEnvironmentNames) {
    EXPECT_EQ(run_keys(keys("^X a%v Ret hello Ret")), TRUE);
    EXPECT_STREQ(gtusr("v"), "hello");
    EXPECT_EQ(run_keys(keys("Esc 7 ^X a%w Ret")),
              TRUE);  // the count is the value: no question
    EXPECT_STREQ(gtusr("w"), "7");
    EXPECT_EQ(docmd("set $nosuch 1"), FALSE);
    EXPECT_EQ(last_message(), "%No such variable as '$nosuch'");
    EXPECT_EQ(docmd("display %never"), FALSE);
    EXPECT_EQ(last_message(), "%No such variable as '%never'");
    EXPECT_EQ(docmd("set %e &divide 1 0"), FALSE);  // "ERROR" is stored, and fails
    EXPECT_STREQ(gtusr("e"), "ERROR");
    EXPECT_EQ(docmd("set %empty"), TRUE);
    EXPECT_STREQ(gtusr("empty"), "");
}

TEST_F(Macro, EnvironmentVariablesReadAndSetTheSettings) {
    EXPECT_EQ(docmd("set $fillcol 60"), TRUE);
    EXPECT_EQ(fillcol, 60);
    EXPECT_EQ(value_of("$fillcol"), "60");
    // A setting that holds a key reads as the key's name, two printable characters, not as the
    // escape byte.
    EXPECT_EQ(value_of("$sterm"), "^[");
    EXPECT_EQ(value_of("$popflag"), "TRUE");
    EXPECT_EQ(docmd("set $popflag FALSE"), TRUE);
    EXPECT_EQ(popflag, FALSE);
    EXPECT_EQ(docmd("set $paralead \"> \""), TRUE);
    EXPECT_EQ(value_of("$paralead"), "> ");
    // Values outside a setting's range are brought into it.
    EXPECT_EQ(docmd("set $hjump 0"), TRUE);
    EXPECT_EQ(hjump, 1);
    EXPECT_EQ(docmd("set $hilight 17"), TRUE);
    EXPECT_EQ(hilite, 255);
    EXPECT_EQ(docmd("set $hardtab -1"), TRUE);
    EXPECT_EQ(tabsize, 8);
    EXPECT_EQ(docmd("set $searchpnt 5"), TRUE);
    EXPECT_EQ(searchtype, 0);
    EXPECT_EQ(docmd("4 set $hardtab"), TRUE);
    EXPECT_EQ(tabsize, 4);
}

TEST_F(Macro, NamesAreCutToSixteenCharacters) {
    // The 21 letters a to u are cut to a to p. Lookups cut the name the same way, so names that
    // differ only after the sixteenth character mean one variable.
    EXPECT_EQ(docmd("set %abcdefghijklmnopqrstu 1"), TRUE);
    EXPECT_STREQ(gtusr("abcdefghijklmnop"), "1");
    EXPECT_STREQ(gtusr("abcdefghijklmnopXYZ"), "1");
    EXPECT_EQ(value_of("%abcdefghijklmnopZZ"), "1");
}

TEST_F(Macro, LocalsHideGlobalsForTheLifeOfTheirFrame) {
    ASSERT_EQ(docmd("set %x global"), TRUE);
    var_frame* fp = uv_alloc(2, curbp);
    ASSERT_NE(fp, nullptr);
    // Frames are linked by hand, the innermost at the head. Names are looked up from there, so a
    // local in this frame hides the global %x.
    fp->next = uv_head;
    uv_head = fp;
    EXPECT_EQ(docmd("local %x"), TRUE);
    EXPECT_EQ(value_of("%x"), "");
    EXPECT_EQ(docmd("set %x inner"), TRUE);
    EXPECT_EQ(docmd("set %fresh 1"), TRUE);  // unknown names are made global
    EXPECT_EQ(value_of("%x"), "inner");
    // Removing the frame drops its locals and makes the global frame the head again. The global %x
    // was never touched and shows once more.
    varclean(fp);
    EXPECT_EQ(uv_head, uv_global);
    EXPECT_STREQ(gtusr("x"), "global");
    EXPECT_STREQ(gtusr("fresh"), "1");
    EXPECT_EQ(docmd("global %x"), TRUE);  // declaring again empties
    EXPECT_STREQ(gtusr("x"), "");
}

TEST_F(Macro, AFullFrameMakesNoMoreVariables) {
    // This relies on the global frame being empty at the start: a single variable already there
    // would make the last of these fail.
    for (int i = 0; i < NGLOBAL; ++i)
        ASSERT_EQ(docmd(("set %v" + std::to_string(i) + " 1").c_str()), TRUE);
    EXPECT_EQ(docmd("set %onemore 1"), FALSE);
    EXPECT_EQ(last_message(), "%No such variable as '%onemore'");
}

TEST_F(Macro, DisplayShowsNameAndValue) {
    ASSERT_EQ(docmd("set %v \"a b\""), TRUE);
    EXPECT_EQ(run_keys(keys("^X g %v Ret")), TRUE);
    EXPECT_EQ(last_message(), "%v = a b");
}

TEST_F(Macro, DescribeVariablesListsFramesInnermostFirst) {
    popwait = FALSE;  // the list is checked as a buffer
    ASSERT_EQ(docmd("set %longername 12"), TRUE);
    ASSERT_EQ(docmd("set %b two"), TRUE);
    buffer* proc = bfind("[p]", TRUE, BUF_INVISIBLE);
    // The second name is declared before the first because the first points to it. Both live on
    // the stack of this test.
    param_name second{nullptr, const_cast<char*>("b")};
    param_name first{&second, const_cast<char*>("a")};
    proc->arg_names = &first;
    proc->nargs = 2;
    var_frame* fp = uv_alloc(1, proc);
    fp->next = uv_head;
    uv_head = fp;
    ASSERT_EQ(docmd("local %a"), TRUE);
    EXPECT_EQ(desvars(FALSE, 1), TRUE);
    // The empty first line parts the settings from the frames. Names are padded to 14 columns, and
    // a local without a value, like %a, keeps its padding.
    std::vector<std::string> want = {"",
                                     "----- Defined in [p](a, b) -----",
                                     "%a            ",
                                     "",
                                     "----- Global User Variables -----",
                                     "%longername   12",
                                     "%b            two"};
    std::vector<std::string> lines = list_lines("Variable list");
    int nenv = 0;
    for (setting_view all = settings(); nenv < all.count && all.rows[nenv].name;)
        ++nenv;
    // The size is asserted first because the iterators below start nenv lines in and would pass
    // the end of a shorter list.
    ASSERT_EQ(lines.size(), nenv + want.size());
    EXPECT_EQ(lines.front(), "$abbell       FALSE");  // the settings first, in table order
    EXPECT_EQ(std::vector<std::string>(lines.begin() + nenv, lines.end()), want);
    varclean(fp);
    // The buffer outlives this test's stack, so it must not keep pointing to the names declared
    // here.
    proc->arg_names = nullptr;
}

TEST_F(Macro, DescribeFunctionsListsTheTable) {
    popwait = FALSE;
    EXPECT_EQ(desfunc(FALSE, 1), TRUE);
    std::vector<std::string> lines = list_lines("Function list");
    // The list has one line for each function and an empty one at its end, so the last function
    // stands second from the back.
    ASSERT_EQ(static_cast<int>(lines.size()), nfuncs() + 1);
    EXPECT_EQ(lines.front(), "&abbrev");
    EXPECT_EQ(lines[lines.size() - 2], "&xlate");
    EXPECT_EQ(lines.back(), "");
}

TEST_F(Macro, TheKillBufferIsReadAsText) {
    set_buffer_text(std::string(200, 'k'));
    ASSERT_EQ(docmd("kill-to-end-of-line"), TRUE);
    // All 200 characters were killed, but the text form holds only the first 127.
    EXPECT_EQ(std::string(getkill()), std::string(127, 'k'));
}

}  // namespace
}  // namespace vexil::testing

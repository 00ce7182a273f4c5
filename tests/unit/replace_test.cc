// Replacing: replace-string over the rest of the buffer, counts, the compiled replacement
// with the match and its groups in MAGIC mode, and every answer of query-replace-string.
#include "search/replace.hh"

#include <gtest/gtest.h>

#include <string>

#include "dispatch/main.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "search/search.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class Replace : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        addbind(CTLX | 'J', BIND_CMD, qreplace, nullptr);
    }
    // M-R old Esc new Esc: replace-string from the point.
    static int replace_all(const std::string& from, const std::string& to, int n = 0) {
        std::string arg = n ? keys("Esc") + std::to_string(n) : "";
        return run_keys(arg + keys("Esc r") + from + keys("Esc") + to + keys("Esc"));
    }
    // ^XJ old Esc new Esc and the answers: query-replace-string.
    static int query(const std::string& from, const std::string& to, const std::string& answers) {
        return run_keys(keys("^X j") + from + keys("Esc") + to + keys("Esc") + answers);
    }
};

// The point at 0:3 is inside the first "cat", which starts at offset 2. That match begins before
// the point and is left alone, and three remain.
TEST_F(Replace, ReplacesEveryOccurrenceAfterThePoint) {
    set_buffer_text("a cat\nthe cat and the cat\ncat");
    put_point(0, 3);
    EXPECT_EQ(replace_all("cat", "dog"), TRUE);
    EXPECT_EQ(buffer_text(), "a cat\nthe dog and the dog\ndog");
    EXPECT_EQ(last_message(), "3 substitutions");
}

TEST_F(Replace, AnArgumentLimitsTheOccurrences) {
    set_buffer_text("x x x x");
    EXPECT_EQ(replace_all("x", "yy", 2), TRUE);
    EXPECT_EQ(buffer_text(), "yy yy x x");
    EXPECT_EQ(last_message(), "2 substitutions");
    EXPECT_EQ(run_keys(keys("Esc - 2 Esc r")), FALSE);  // a negative count asks nothing
}

TEST_F(Replace, AnEmptyPatternIsRefusedNotScannedForEver) {
    // ^K answers the pattern prompt with an empty string: both commands stop at once.
    for (const char* command : {"Esc r", "^X j"}) {
        set_buffer_text("a");
        put_point(0, 0);
        EXPECT_EQ(run_keys(keys(command) + keys("^K")), FALSE) << command;
        EXPECT_EQ(last_message(), "No pattern set");
        EXPECT_EQ(buffer_text(), "a");
    }
}

// The search goes on behind the inserted text. If it looked at the replacement again, each "aa"
// would offer new matches and the command would not end.
TEST_F(Replace, AReplacementIsNotSearchedAgain) {
    set_buffer_text("aaa");
    EXPECT_EQ(replace_all("a", "aa"), TRUE);
    EXPECT_EQ(buffer_text(), "aaaaaa");
}

TEST_F(Replace, TheWholeReplaceIsOneUndoStep) {
    set_buffer_text("ab ab ab");
    EXPECT_EQ(replace_all("ab", "x"), TRUE);
    EXPECT_EQ(buffer_text(), "x x x");
    EXPECT_EQ(run_keys(keys("^_")), TRUE);
    EXPECT_EQ(buffer_text(), "ab ab ab");
}

TEST_F(Replace, MagicReplacementsNameTheMatchAndItsGroups) {
    struct magic_case {
        const char *pattern, *replacement, *text, *result;
        int modes;
    };
    // With "one two" group 1 is "one" and group 2 is "two", so "\2 \1" gives "two one". A plain &
    // stands for the whole match and \& for the character itself; a backslash before 0 yields just
    // the 0, and one at the very end stays. A group the pattern does not have gives nothing.
    // Without MAGIC the whole replacement is literal.
    for (magic_case c : {
             magic_case{"\\([a-z]+\\) \\([a-z]+\\)", "\\2 \\1", "one two", "two one", MDMAGIC},
             magic_case{"o+", "<&>", "foo bo", "f<oo> b<o>", MDMAGIC},
             magic_case{"o", "\\&\\\\\\0\\", "o", "&\\0\\", MDMAGIC},
             magic_case{"\\(x\\)\\|", "[\\3]", "x|", "[]", MDMAGIC},
             magic_case{"o", "<&>\\1", "foo", "f<&>\\1<&>\\1", 0},
             magic_case{"a\r", "-", "xa\nya\nza", "x-y-z-", 0},  // stops after the last line
         }) {
        set_buffer_text(c.text);
        // The modes are assigned and not added, so that MAGIC from an earlier row does not reach
        // the rows with 0.
        curbp->modes = c.modes;
        EXPECT_EQ(replace_all(c.pattern, c.replacement), TRUE) << c.pattern;
        EXPECT_EQ(buffer_text(), c.result) << c.pattern;
    }
}

// "x*" matches the empty string in front of "abc". Replacing it does not use up any text, so going
// on could match at the same kind of place without end; the command stops after one and returns
// FALSE.
TEST_F(Replace, AnEmptyMatchIsReplacedOnceAndStops) {
    set_buffer_text("abc");
    curbp->modes = MDMAGIC;
    EXPECT_EQ(replace_all("x*", "-"), FALSE);
    EXPECT_EQ(buffer_text(), "-abc");
    EXPECT_EQ(last_message(), "Empty string replaced, stopping.");
}

// The refusal comes before the first prompt, so no pattern is queued.
TEST_F(Replace, ViewModeRefuses) {
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(keys("Esc r")), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

struct query_case {
    const char* answers;
    const char* result;
    const char* message;
    int status;
    const char* point;  // line:offset afterwards
};
void PrintTo(const query_case& c, std::ostream* os) { *os << "answers " << quoted(c.answers); }

class QueryAnswers : public Replace, public ::testing::WithParamInterface<query_case> {};

TEST_P(QueryAnswers, ActAsAsked) {
    const query_case& c = GetParam();
    set_buffer_text("xa a\na a");
    put_point(0, 1);
    EXPECT_EQ(query("a", "bb", keys(c.answers)), c.status);
    EXPECT_EQ(buffer_text(), c.result);
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(std::to_string(point_line()) + ":" + std::to_string(curwp->dot_offset), c.point);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryAnswers,
    ::testing::Values(query_case{"yyyy", "xbb bb\nbb bb", "4 substitutions", TRUE, "1:5"},
                      query_case{"y Space nn", "xbb bb\na a", "2 substitutions", TRUE, "1:3"},
                      query_case{"n!", "xa bb\nbb bb", "3 substitutions", TRUE, "1:5"},
                      query_case{"yl", "xbb bb\na a", "2 substitutions", TRUE, "0:6"},
                      query_case{"yu ^G", "xa a\na a", "Aborted!", FALSE, "0:1"},
                      query_case{"yuyy ^G", "xbb bb\na a", "Aborted!", FALSE, "1:0"},
                      query_case{"yy.", "xbb bb\na a", "Aborted!", FALSE, "0:0"},
                      query_case{"n ^G", "xa a\na a", "Aborted!", FALSE, "0:3"},
                      query_case{"?nnn ^G", "xa a\na a", "Aborted!", FALSE, "1:2"},
                      query_case{"zyyyy", "xbb bb\nbb bb", "4 substitutions", TRUE, "1:5"}));

// The first u takes back the replacement and the second has nothing left to undo, so it rings. The
// message says 2 because the undone replacement is not counted. Bells are compared with the count
// before the query, so earlier ones do not matter.
TEST_F(Replace, UndoingTwiceBeepsTheSecondTime) {
    set_buffer_text("a a");
    int bells = script.bells;
    EXPECT_EQ(query("a", "b", "yuuyy"), TRUE);
    EXPECT_EQ(script.bells, bells + 1);
    EXPECT_EQ(buffer_text(), "b b");
    EXPECT_EQ(last_message(), "2 substitutions");
}

TEST_F(Replace, LineBreaksReplacedAndPutBackKeepTheStartForDot) {
    // Replacing a line break joins lines and undoing it splits them again; '.' must still
    // find where the command started, not a line those changes freed or moved.
    for (const char* answers : {"yu.", "yyu.", "yuy."}) {
        // The text is set afresh for each row, since an aborted query leaves its replacements in
        // the buffer.
        set_buffer_text("ab\ncd\nef\ngh");
        put_point(0, 1);
        // The replacement itself contains a line break, so each y removes one break and inserts
        // another, and lines are joined and split even without an undo.
        EXPECT_EQ(query("\r", "-\r-", answers), FALSE) << answers;
        EXPECT_EQ(last_message(), "Aborted!") << answers;
        EXPECT_EQ(point_line(), 0) << answers;
        EXPECT_EQ(curwp->dot_offset, 0) << answers;
    }
}

TEST_F(Replace, EachQueriedReplacementUndoesOnItsOwn) {
    set_buffer_text("a a a");
    EXPECT_EQ(query("a", "b", "yyy"), TRUE);
    EXPECT_EQ(run_keys(keys("^_")), TRUE);
    EXPECT_EQ(buffer_text(), "b b a");
}

}  // namespace
}  // namespace vexil::testing

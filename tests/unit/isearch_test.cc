// Incremental search: the match growing as the pattern is typed, the search keys, rub-out
// replaying the keys before it, the abort key, and keys that end the search and then run.
#include "search/isearch.hh"

#include <gtest/gtest.h>

#include <string>

#include "editor_fixture.hh"
#include "keys.hh"
#include "search/search.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class ISearch : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        set_buffer_text("one cat\ntwo CAT\ncar three\nthe cat");
    }
    // Runs the keys (^XS for incremental-search, ^XR for the reverse one); the point after.
    static std::string after(const std::string& keys) {
        run_keys(keys);
        return std::to_string(point_line()) + ":" + std::to_string(curwp->dot_offset);
    }
};

struct isearch_case {
    const char* keys;
    const char* point;
    const char* pattern;  // pat afterwards
};
void PrintTo(const isearch_case& c, std::ostream* os) { *os << "keys " << quoted(c.keys); }

class ISearchKeys : public ISearch, public ::testing::WithParamInterface<isearch_case> {};

TEST_P(ISearchKeys, LeaveThePointAtTheMatch) {
    const isearch_case& c = GetParam();
    EXPECT_EQ(after(keys(c.keys)), c.point) << c.keys;
    EXPECT_STREQ(pat, c.pattern) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ISearchKeys,
    ::testing::Values(isearch_case{"^X sc Esc", "0:5", "c"},  // each letter moves the point on
                      isearch_case{"^X sca Esc", "0:6", "ca"},
                      isearch_case{"^X scar Esc", "2:3", "car"},     // the match moves when it must
                      isearch_case{"^X scat ^S Esc", "1:7", "cat"},  // ^S: the next one, any case
                      isearch_case{"^X scat ^S ^S ^R Esc", "3:4", "cat"},
                      isearch_case{"^X scax Esc", "0:6", "cax"},        // no match: the point stays
                      isearch_case{"^X scax Del t Esc", "0:7", "cat"},  // rub-out takes the x back
                      isearch_case{"^X scars Del Del Esc", "0:6", "ca"},
                      isearch_case{"^X st Ret c Esc", "2:1", "t\rc"},  // Return adds a line break
                      isearch_case{"^X se ^Q Ret t Esc", "3:1", "e\rt"},  // so does a quoted one
                      isearch_case{"^X stwo ^N", "2:3", "two"},           // ^N ends it and moves on
                      isearch_case{"Esc > ^X rt Esc", "3:6", "t"},  // reverse: the t just before
                      isearch_case{"Esc > ^X rt ^R Esc", "3:0", "t"},
                      isearch_case{"Esc > ^X rca ^R Esc", "2:0", "ca"}));

TEST_F(ISearch, ASearchKeyFirstTakesUpThePreviousPattern) {
    EXPECT_EQ(after(keys("^X scat Esc")), "0:7");
    EXPECT_EQ(after(keys("^X s ^X s Esc")), "1:7");
    EXPECT_EQ(after(keys("^X s ^S ^S Esc")), "3:7");
}

TEST_F(ISearch, AbortReturnsToTheStart) {
    put_point(1, 2);
    EXPECT_EQ(after(keys("^X scar ^G")), "1:2");
    EXPECT_EQ(last_message(), "[search failed]");
    EXPECT_EQ(after(keys("^X ron ^G")),
              "1:1");  // one character before the start
    EXPECT_STREQ(pat, "on");
}

TEST_F(ISearch, RubbingOutFirstEndsTheSearch) {
    put_point(1, 2);
    EXPECT_EQ(run_keys(keys("^X s Del")), TRUE);
    EXPECT_EQ(point_line(), 1);
    EXPECT_EQ(curwp->dot_offset, 2);
}

TEST_F(ISearch, ATooLongPatternIsRefused) {
    EXPECT_EQ(run_keys(keys("^X s") + std::string(128, 'q')), FALSE);
    EXPECT_EQ(last_message(), "[search failed]");
    EXPECT_STREQ(pat, "");
}

}  // namespace
}  // namespace vexil::testing

// Tags: looking words up in a tags file written by universal-ctags (its "!_TAG_" lines and
// the fields after ';"'), further definitions and the way back, the plain old form with
// patterns and line numbers, and the messages for what is not there.
#include "search/tags.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "editor_fixture.hh"
#include "files/file.hh"
#include "keys.hh"
#include "scratch_dir.hh"
#include "search/search.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// Each test works in a scratch directory holding its own copies of the tags file and the two
// sources, so a test may overwrite them. The usual course is to visit a file, place the point,
// queue the word with type() if the point is on none, call the tag command directly, and compare
// where() with the expected place.
class Tags : public EditorTest {
   protected:
    scratch_dir dir;
    void SetUp() override {
        EditorTest::SetUp();
        for (const char* f : {"tags", "shapes.c", "more.c"})
            std::filesystem::copy_file(std::string(VEXIL_FIXTURES) + "/tags/" + f, dir.path(f));
    }
    // The loaded tags go first, while the editor is still up, and the base class is torn down
    // after them.
    void TearDown() override {
        tags_free();
        EditorTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after it
    // still run.
    void visit(const std::string& name) { ASSERT_EQ(getfile(dir.path(name).c_str(), FALSE), TRUE); }
    // Gives file name without directories, line counted from 1 and offset counted from 0: line
    // index 5 at offset 4 of shapes.c reads "shapes.c:6:4".
    static std::string where() {
        const char* slash = std::strrchr(curbp->file_name, '/');
        return std::string(slash ? slash + 1 : curbp->file_name) + ":" +
               std::to_string(point_line() + 1) + ":" + std::to_string(curwp->dot_offset);
    }
};

TEST_F(Tags, TheWordAtThePointIsFoundInEveryFileThatDefinesIt) {
    visit("shapes.c");
    put_point(13, 28);  // inside the "area" of "area(s, s)"
    EXPECT_EQ(tagword(FALSE, 1), TRUE);
    EXPECT_EQ(where(), "more.c:2:5");
    EXPECT_EQ(retagword(FALSE, 1), TRUE);
    EXPECT_EQ(where(), "shapes.c:6:4");
    // Both definitions have been visited by now, so a third search fails and names the word.
    EXPECT_EQ(retagword(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "[No additional tag entry for 'area' found]");
    EXPECT_EQ(backtagword(FALSE, 1), TRUE);
    EXPECT_STREQ(pat, "");  // the search pattern is as it was
}

TEST_F(Tags, AJumpInTheSameFileReturnsThroughMarkZero) {
    visit("shapes.c");
    put_point(4, 0);  // an empty line: the word is asked for
    type(keys("perimeter Ret"));
    EXPECT_EQ(tagword(FALSE, 1), TRUE);
    EXPECT_EQ(where(), "shapes.c:10:4");
    EXPECT_EQ(curbp->modes & (MDEXACT | MDMAGIC), 0);  // the buffer's modes are back
    EXPECT_EQ(backtagword(FALSE, 1), TRUE);
    EXPECT_EQ(where(), "shapes.c:5:0");
    EXPECT_EQ(backtagword(FALSE, 1), TRUE);  // nothing more to go back to
    EXPECT_EQ(where(), "shapes.c:5:0");
}

// A buffer that holds a tagged file under another name is that file: no second buffer, and
// a jump within it returns through mark 0.
TEST_F(Tags, TheFileOfATagIsFoundInTheBufferHoldingItUnderAnotherName) {
    ASSERT_EQ(::link(dir.path("shapes.c").c_str(), dir.path("alias.c").c_str()), 0);
    visit("alias.c");
    put_point(4, 0);
    type(keys("perimeter Ret"));
    EXPECT_EQ(tagword(FALSE, 1), TRUE);
    EXPECT_EQ(where(), "alias.c:10:4");
    EXPECT_EQ(backtagword(FALSE, 1), TRUE);
    EXPECT_EQ(where(), "alias.c:5:0");
    EXPECT_EQ(bfind("shapes.c", FALSE, 0), nullptr);
}

TEST_F(Tags, WordsThatAreNotThereAreReported) {
    visit("shapes.c");
    put_point(4, 0);
    for (const char* w : {"9lives", "zebra", "yy", "are"}) {
        type(std::string(w) + keys("Ret"));
        EXPECT_EQ(tagword(FALSE, 1), FALSE) << w;
        EXPECT_EQ(last_message(), "[No tag entry for '" + std::string(w) + "' found]");
        EXPECT_EQ(where(), "shapes.c:5:0");
    }
    EXPECT_EQ(retagword(FALSE, 1), FALSE);
}

TEST_F(Tags, WithoutATagsFileNothingIsLookedUp) {
    // The tags file in dir is not picked up for a file that lives in another directory.
    scratch_dir other;
    other.make("a.c", "int a;\n");
    ASSERT_EQ(getfile(other.path("a.c").c_str(), FALSE), TRUE);
    EXPECT_EQ(tagword(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "[Sorry, can't find any 'tags']");
    EXPECT_EQ(backtagword(FALSE, 1), TRUE);
}

TEST_F(Tags, ThePlainFormWithPatternsAndLineNumbers) {
    std::string longer = "fn5 " + std::string(70, 'x');
    dir.make("tags",
             "fn1\tsrc.txt\t/^int fn1(void)$/\n"
             "fn2\tsrc.txt\t/^a\\/fn2\\\\b$/\n"
             "fn3\tsrc.txt\t3\n"
             "fn4\tsrc.txt\t/^missing fn4$/\n"
             "fn5\tsrc.txt\t/^" +
                 longer + "$/\n");
    dir.make("src.txt", "int fn1(void)\na/fn2\\b\nhere fn3 is\n" + longer + "\n");
    visit("src.txt");
    struct tag_case {
        const char* word;
        int status;
        const char* where;
    };
    for (tag_case c : {tag_case{"fn1", TRUE, "src.txt:1:4"}, tag_case{"fn2", TRUE, "src.txt:2:2"},
                       tag_case{"fn3", TRUE, "src.txt:3:5"}, tag_case{"fn5", TRUE, "src.txt:4:0"},
                       tag_case{"fn4", FALSE, "src.txt:4:0"}}) {
        type(std::string(c.word) + keys("Ret"));
        put_point(4, 0);  // the end of the buffer: no word here
        EXPECT_EQ(tagword(FALSE, 1), c.status) << c.word;
        EXPECT_EQ(where(), c.status ? c.where : "src.txt:5:0") << c.word;
    }
    EXPECT_EQ(last_message(), "[Failed to tag 'fn4']");
}

TEST_F(Tags, PatternsBecomePlainText) {
    struct pattern_case {
        const char *from, *to;
    };
    for (pattern_case c :
         {pattern_case{"/^int f()$/", "int f()"}, pattern_case{"/^int f(/", "int f("},
          pattern_case{"?^a\\/b\\\\c?", "a/b\\c"}, pattern_case{"/^$/", ""},
          pattern_case{"/^", ""}}) {
        char p[NPAT];
        // alterpattern rewrites its argument in place, so the literal is copied into a writable
        // array first.
        bytecopy(p, c.from, NPAT - 1);
        alterpattern(p);
        EXPECT_STREQ(p, c.to) << c.from;
    }
    char p[NPAT];
    bytecopy(p, ("/^" + std::string(100, 'a') + "$/").c_str(), NPAT - 1);
    alterpattern(p);
    EXPECT_EQ(std::string(p), std::string(64, 'a'));
}

TEST_F(Tags, RestrictedModeRefuses) {
    restflag = TRUE;
    EXPECT_EQ(tagword(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "[That command is RESTRICTED]");
    // restflag is a global that the test set by hand, so it is put back by hand.
    restflag = FALSE;
}

}  // namespace
}  // namespace vexil::testing

// The command line: the goto options, and files named without being read at start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/main.hh"
#include "editor_fixture.hh"
#include "file_support.hh"
#include "text/buffer.hh"

namespace vexil::testing {
namespace {

class CommandLine : public EditorTest {
   protected:
    // Runs dcline over args (the program name is added in front).
    int run(std::vector<std::string> args, int firstflag) {
        args.insert(args.begin(), "vexil");
        argv_store = args;
        std::vector<char*> argv;
        for (auto& a : argv_store)
            argv.push_back(a.data());
        return dcline(static_cast<int>(argv.size()), argv.data(), firstflag);
    }
    // The line number of the point, 1 for the first line, 0 at the end of the buffer.
    int point_line() {
        int n = 1;
        for (line* lp = lforw(curbp->header); lp != curbp->header; lp = lforw(lp), ++n)
            if (lp == curwp->dot_line) return n;
        return 0;
    }
    std::vector<std::string> argv_store;
};

TEST_F(CommandLine, GotoAlsoActsAfterStartUp) {
    set_buffer_text("one\ntwo\nthree");
    EXPECT_EQ(run({"+2", "-p3"}, FALSE), TRUE);
    EXPECT_EQ(point_line(), 2);
    EXPECT_EQ(curwp->dot_offset, 2);
}

TEST_F(CommandLine, FilesNamedAreNotReadWhenTheFirstIsNotWanted) {
    scratch_dir dir;
    std::string p = dir.make("notes.txt", "text\n");
    gflags &= ~GFL_READFIRST;
    EXPECT_EQ(run({p}, TRUE), TRUE);
    EXPECT_STREQ(curbp->buf_name, "main");
    buffer* bp = bfind("notes.txt", FALSE, 0);
    ASSERT_NE(bp, nullptr);
    EXPECT_FALSE(bp->active);
    EXPECT_EQ(buffer_text(bp), "");
}

// A number too large for an int must not wrap around to a small one: 2^32 + 2 is not 2.
TEST_F(CommandLine, HugeGotoNumbersDoNotWrapAround) {
    for (const char* arg : {"+4294967298", "-g4294967298"}) {
        set_buffer_text("one\ntwo\nthree");
        run({arg}, FALSE);
        EXPECT_NE(point_line(), 2) << arg;
    }
    set_buffer_text("one\ntwo\nthree");
    run({"-p4294967298"}, FALSE);  // wrapped, the point would stand at offset 1
    EXPECT_EQ(last_message(), "[Bogus goto argument]");
}

}  // namespace
}  // namespace vexil::testing

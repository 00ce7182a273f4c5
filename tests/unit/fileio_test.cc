// The line layer: every line ending, lines longer than a read block, odd bytes, writing
// with the line terminator, and symbolic links resolved into the buffer's file name.
#include "files/fileio.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor_fixture.hh"
#include "file_support.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

// Writes exact bytes to a scratch file, reads them back line by line and compares lines and final
// status; the writing tests go the other way, from ffputline to the file's bytes. The ff calls
// take no file handle, so the open file, the current line in fline, eofflag and lterm are shared
// state: each test opens, transfers, then closes before it opens or inspects another file.
class LineLayer : public EditorTest {
   protected:
    scratch_dir dir;

    // The lines ffgetline delivers for a file holding bytes, and the status that ended them.
    std::vector<std::string> lines_of(const std::string& bytes, int* last = nullptr) {
        std::string p = dir.path("in");
        write_file(p, bytes);
        std::vector<std::string> out;
        EXPECT_EQ(ffropen(p.c_str()), FIO_SUCCESS);
        int len, s;
        // The length comes from len, not from a terminator, so a line such as "n\0l" arrives as
        // three bytes. Each line is copied out before the next call, since fline is shared by all
        // reads.
        while ((s = ffgetline(&len)) == FIO_SUCCESS)
            out.emplace_back(fline, static_cast<size_t>(len));
        if (last) *last = s;
        EXPECT_EQ(ffclose(), FIO_SUCCESS);
        return out;
    }
};

struct ending_case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// The x's fill offsets 0 to 524286, so '\r' lands at 524287 and its '\n' at 524288, the first byte
// after 512 KiB.
const std::string block_edge(512 * 1024 - 1, 'x');  // a line whose '\r' ends a read block

// A terminator closes a line and opens none: "a\n\n" gives two lines, "a\n" would give one, and an
// empty file gives none.
const ending_case ending_cases[] = {
    {"newlines", "a\nb\n", {"a", "b"}},
    {"mixed endings", "a\r\nb\rc\n", {"a", "b", "c"}},
    {"no final newline", "a\nlast", {"a", "last"}},
    {"two final newlines", "a\n\n", {"a", ""}},
    {"carriage return at the end", "a\r", {"a"}},
    {"empty file", "", {}},
    {"only a newline", "\n", {""}},
    {"NUL and high bytes",
     std::string("n\0l\n\xff\xe9\x80\n", 8),
     {std::string("n\0l", 3), "\xff\xe9\x80"}},
    {"CRLF split by a block", block_edge + "\r\nnext\n", {block_edge, "next"}},
    {"one-megabyte line", std::string(1 << 20, 'm') + "\nz", {std::string(1 << 20, 'm'), "z"}},
};

TEST_F(LineLayer, EveryLineEndingGivesTheLinesWithoutLoss) {
    for (const ending_case& c : ending_cases) {
        // Starts at -1 so that the status checked below has to come from the read loop.
        int last = -1;
        EXPECT_EQ(lines_of(c.bytes, &last), c.lines) << c.what;
        EXPECT_EQ(last, FIO_EOF) << c.what;
    }
}

TEST_F(LineLayer, AfterTheLastLineEveryReadGivesEndOfFile) {
    std::string p = dir.path("f");
    write_file(p, "only");
    ASSERT_EQ(ffropen(p.c_str()), FIO_SUCCESS);
    int len;
    EXPECT_EQ(ffgetline(&len), FIO_SUCCESS);
    // The flag is already up when the unterminated last line is delivered, yet that read still
    // reports success; only the next one returns FIO_EOF.
    EXPECT_TRUE(eofflag);
    EXPECT_EQ(ffgetline(&len), FIO_EOF);
    EXPECT_EQ(ffgetline(&len), FIO_EOF);
    ffclose();
}

TEST_F(LineLayer, MissingFileAndDirectoryAreNotOpened) {
    EXPECT_EQ(ffropen(dir.path("none").c_str()), FIO_NOTFOUND);
    EXPECT_EQ(ffropen(dir.path("").c_str()), FIO_NOTFOUND);
    EXPECT_FALSE(fexist(dir.path("none").c_str()));
    write_file(dir.path("there"), "x");
    EXPECT_TRUE(fexist(dir.path("there").c_str()));
}

TEST_F(LineLayer, WritesEachLineWithTheTerminator) {
    struct {
        const char* lterm;
        const char* expect;
    } cases[] = {{"", "one\n\ntwo\n"}, {"\r\n", "one\r\n\r\ntwo\r\n"}};
    for (auto& c : cases) {
        bytecopy(lterm, c.lterm, NLTERM - 1);
        std::string p = dir.path("out");
        // Both cases write the same path, so "w" must discard the first case's text.
        ASSERT_EQ(ffwopen(p.c_str(), "w"), FIO_SUCCESS);
        for (const char* s : {"one", "", "two"})
            EXPECT_EQ(ffputline(s, static_cast<int>(std::string(s).size())), FIO_SUCCESS);
        EXPECT_EQ(ffclose(), FIO_SUCCESS);
        EXPECT_EQ(read_file(p), c.expect);
    }
    // lterm is global; left at "\r\n", it would change what later writes produce.
    lterm[0] = 0;
}

TEST_F(LineLayer, AppendModeAddsToTheEnd) {
    std::string p = dir.path("log");
    write_file(p, "old\n");
    ASSERT_EQ(ffwopen(p.c_str(), "a"), FIO_SUCCESS);
    ffputline("new", 3);
    ffclose();
    EXPECT_EQ(read_file(p), "old\nnew\n");
}

TEST_F(LineLayer, WriteIntoAnUnwritablePlaceFailsWithTheMessage) {
    EXPECT_EQ(ffwopen(dir.path("no/such/dir").c_str(), "w"), FIO_ERROR);
    EXPECT_EQ(last_message(), "Cannot open file for writing");
}

TEST_F(LineLayer, ASymbolicLinkPutsItsTargetIntoTheFileName) {
    std::string target = dir.path("real.txt"), link = dir.path("link.txt");
    write_file(target, "x\n");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The buffer starts out naming the link, so the comparison below passes only if ffropen
    // replaces that name.
    bytecopy(curbp->file_name, link.c_str(), NFILEN - 1);
    ASSERT_EQ(ffropen(link.c_str()), FIO_SUCCESS);
    ffclose();
    // The expected name is resolved too, because the scratch directory's own path may contain
    // links. Given a null buffer, realpath allocates the result, which is freed below.
    char* real = ::realpath(target.c_str(), nullptr);
    EXPECT_STREQ(curbp->file_name, real);
    std::free(real);
}

}  // namespace
}  // namespace vexil::testing

// The line layer: every line ending, lines longer than a read block, odd bytes, writing
// with the line terminator, and symbolic links resolved into the buffer's file name.
#include "files/fileio.hh"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "editor_fixture.hh"
#include "file_support.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

class LineLayer : public EditorTest {
   protected:
    scratch_dir dir;

    // The lines ffgetline delivers for a file holding bytes, the status that ended them and
    // the line ending found; through a pipe (a stream that cannot be read twice) with
    // through_pipe.
    std::vector<std::string> lines_of(const std::string& bytes, int* last = nullptr,
                                      int* ending = nullptr, bool through_pipe = false) {
        std::string p = dir.path("in");
        int ends[2] = {-1, -1};
        std::thread writer;
        if (through_pipe) {
            EXPECT_EQ(::pipe(ends), 0);
            p = "/dev/fd/" + std::to_string(ends[0]);
            writer = std::thread([&] {
                for (size_t at = 0; at < bytes.size();) {
                    ssize_t put = ::write(ends[1], bytes.data() + at, bytes.size() - at);
                    if (put <= 0) break;
                    at += static_cast<size_t>(put);
                }
                ::close(ends[1]);
            });
        } else {
            write_file(p, bytes);
        }
        std::vector<std::string> out;
        EXPECT_EQ(ffropen(p.c_str()), FIO_SUCCESS);
        int len, s;
        while ((s = ffgetline(&len)) == FIO_SUCCESS)
            out.emplace_back(fline, static_cast<size_t>(len));
        if (last) *last = s;
        if (ending) *ending = ffending();
        EXPECT_EQ(ffclose(), FIO_SUCCESS);
        if (through_pipe) {
            writer.join();
            ::close(ends[0]);
        }
        return out;
    }
};

struct ending_case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    int ending;
};

const std::string block_edge(512 * 1024 - 1, 'x');  // a line whose '\r' ends a read block
const std::string far(700 * 1024, 'f');             // a line past the first read block

// A file that mixes line endings splits at newlines only, keeping every CR as a byte.
const ending_case ending_cases[] = {
    {"newlines", "a\nb\n", {"a", "b"}, EOL_LF},
    {"CR LF throughout", "a\r\n\r\nb\r\n", {"a", "", "b"}, EOL_CRLF},
    {"CR LF, last line without one", "a\r\nb", {"a", "b"}, EOL_CRLF},
    {"carriage returns alone", "a\rb\r\rc", {"a", "b", "", "c"}, EOL_CR},
    {"carriage return at the end", "a\r", {"a"}, EOL_CR},
    {"CR LF and a lone CR", "a\r\nb\rc\r\n", {"a\r", "b\rc\r"}, EOL_LF},
    {"CR LF and a newline", "a\r\nb\n", {"a\r", "b"}, EOL_LF},
    {"a newline first, CR LF after", "a\nb\r\n", {"a", "b\r"}, EOL_LF},
    {"a lone CR first, a newline after", "a\rb\n", {"a\rb"}, EOL_LF},
    {"CR LF, a lone CR at the very end", "a\r\nb\r", {"a\r", "b\r"}, EOL_LF},
    {"CR LF, a newline past the first block",
     "a\r\n" + far + "\r\nz\n",
     {"a\r", far + "\r", "z"},
     EOL_LF},
    {"lone CRs, a newline past the first block", "a\r" + far + "\n", {"a\r" + far}, EOL_LF},
    {"CR LF past the first block", "a\r\n" + far + "\r\n", {"a", far}, EOL_CRLF},
    {"CR LF split by a block", block_edge + "\r\nnext\r\n", {block_edge, "next"}, EOL_CRLF},
    {"no final newline", "a\nlast", {"a", "last"}, EOL_LF},
    {"two final newlines", "a\n\n", {"a", ""}, EOL_LF},
    {"no line end at all", "abc", {"abc"}, EOL_LF},
    {"empty file", "", {}, EOL_LF},
    {"only a newline", "\n", {""}, EOL_LF},
    {"NUL and high bytes",
     std::string("n\0l\n\xff\xe9\x80\n", 8),
     {std::string("n\0l", 3), "\xff\xe9\x80"},
     EOL_LF},
    {"one-megabyte line",
     std::string(1 << 20, 'm') + "\nz",
     {std::string(1 << 20, 'm'), "z"},
     EOL_LF},
};

TEST_F(LineLayer, EveryLineEndingGivesTheLinesWithoutLoss) {
    for (bool pipe : {false, true}) {
        for (const ending_case& c : ending_cases) {
            int last = -1, ending = -1;
            EXPECT_EQ(lines_of(c.bytes, &last, &ending, pipe), c.lines) << c.what << pipe;
            EXPECT_EQ(last, FIO_EOF) << c.what << pipe;
            EXPECT_EQ(ending, c.ending) << c.what << pipe;
        }
    }
}

// Lines going into a CR LF buffer never keep the CR of a CR LF ending, mixed file or not.
TEST_F(LineLayer, IntoACrLfBufferTheCrOfACrLfEndingIsNoText) {
    std::string p = dir.path("mixed");
    write_file(p, "a\r\nb\rc\nd\r");
    ASSERT_EQ(ffropen(p.c_str()), FIO_SUCCESS);
    ffinto(EOL_CRLF);
    std::vector<std::string> out;
    int len;
    while (ffgetline(&len) == FIO_SUCCESS)
        out.emplace_back(fline, static_cast<size_t>(len));
    ffclose();
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b\rc", "d\r"}));
    EXPECT_EQ(lines_of("a\r\nb\n"), (std::vector<std::string>{"a\r", "b"}));  // closed: gone
}

int interrupts;
int interrupt_after_ten() { return ++interrupts > 10; }

// A stream of CR LF lines that never ends is looked through for its line ending until the
// abort key, and the lines that came are kept.
TEST_F(LineLayer, TheAbortKeyStopsTheLookAheadOfAnEndlessStream) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);  // a closed reader ends the writes
        std::string lines;
        for (int i = 0; i < 4096; ++i)
            lines += "line\r\n";
        while (::write(ends[1], lines.data(), lines.size()) > 0) {
        }
        ::close(ends[1]);
    });
    std::string p = "/dev/fd/" + std::to_string(ends[0]);
    ASSERT_EQ(ffropen(p.c_str()), FIO_SUCCESS);
    int (*saved)() = read_interrupt;
    interrupts = 0;
    read_interrupt = interrupt_after_ten;
    int len, s, got = 0;
    while ((s = ffgetline(&len)) == FIO_SUCCESS) {
        EXPECT_EQ(std::string(fline, static_cast<size_t>(len)), "line");
        ++got;
    }
    read_interrupt = saved;
    EXPECT_EQ(s, FIO_ERROR);
    EXPECT_EQ(last_message(), "[Aborted]");
    EXPECT_GT(got, 0);
    EXPECT_EQ(ffending(), EOL_CRLF);
    ffclose();
    ::close(ends[0]);
    writer.join();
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
        int ending;
    } cases[] = {{"", "one\n\ntwo\n", EOL_LF},
                 {"\r\n", "one\r\n\r\ntwo\r\n", EOL_LF},
                 {"", "one\r\n\r\ntwo\r\n", EOL_CRLF},
                 {"", "one\r\rtwo\r", EOL_CR},
                 {"\n", "one\n\ntwo\n", EOL_CR}};
    for (auto& c : cases) {
        bytecopy(lterm, c.lterm, NLTERM - 1);
        std::string p = dir.path("out");
        ASSERT_EQ(ffwopen(p.c_str(), "w"), FIO_SUCCESS);
        fending = c.ending;
        for (const char* s : {"one", "", "two"})
            EXPECT_EQ(ffputline(s, static_cast<int>(std::string(s).size())), FIO_SUCCESS);
        EXPECT_EQ(ffclose(), FIO_SUCCESS);
        EXPECT_EQ(read_file(p), c.expect);
    }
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

// The rescue of changed buffers when the terminal goes away: rescue files beside the files
// or in the home directory, never the originals, with the whole text of each buffer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/crypt.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/shell.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

// Points HOME at a scratch directory during each test, so that rescue files meant for the home
// directory never reach the real one.
class Rescue : public EditorTest {
   protected:
    scratch_dir dir, home;
    // Initialised when the fixture is constructed, before SetUp changes HOME, so it still sees the
    // old value. The test for null is needed because a std::string may not be built from a null
    // pointer.
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    void SetUp() override {
        EditorTest::SetUp();
        // The last character of path(""), the separator, is cut off to leave a plain directory
        // name.
        setenv("HOME", home.path("").substr(0, home.path("").size() - 1).c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", old_home.c_str(), 1);
        EditorTest::TearDown();
    }
    // Reads path into a buffer of its own and replaces its text by text (changed).
    buffer* edited(const std::string& path, const std::string& text) {
        // The buffer is made current before the file is read, because readin and set_buffer_text
        // work on the current buffer. Reading the file first ties the buffer to its name, from
        // which the rescue file's name is made.
        buffer* bp = bfind(path.c_str(), TRUE, 0);
        swbuffer(bp);
        readin(path.c_str(), FALSE);
        set_buffer_text(text);
        // rescue_all chooses buffers by this flag, so it is set here explicitly and does not
        // depend on how the text was replaced.
        curbp->flags |= BUF_CHANGED;
        return bp;
    }
};

// Two changed buffers and one unchanged go through a single rescue, which must handle each on its
// own.
TEST_F(Rescue, EachChangedBufferGoesBesideItsFileAndTheOriginalsStay) {
    std::string a = dir.make("a.txt", "old a\n"), b = dir.make("b.txt", "old b\n");
    std::string c = dir.make("c.txt", "same\n");
    ::chmod(a.c_str(), 0640);
    edited(a, "new a\nline two");
    edited(b, "new b");
    swbuffer(bfind(c.c_str(), TRUE, 0));  // read, not changed
    std::string report = rescue_all();
    EXPECT_EQ(read_file(a + ".vexil-save"), "new a\nline two\n");
    EXPECT_EQ(read_file(b + ".vexil-save"), "new b\n");
    EXPECT_FALSE(std::filesystem::exists(c + ".vexil-save"));
    EXPECT_EQ(read_file(a), "old a\n");
    EXPECT_EQ(read_file(b), "old b\n");
    struct stat st;
    ASSERT_EQ(::stat((a + ".vexil-save").c_str(), &st), 0);
    // The rescue file takes over the mode of the original, so text that was closed to other users
    // does not become readable through its copy.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The report is searched for each line and not compared whole, so the order in which the
    // buffers are visited does not matter.
    EXPECT_NE(report.find(a + " saved in " + a + ".vexil-save\n"), std::string::npos) << report;
    EXPECT_NE(report.find(b + " saved in " + b + ".vexil-save\n"), std::string::npos) << report;
}

TEST_F(Rescue, NothingChangedWritesNothing) {
    std::string a = dir.make("a.txt", "a\n");
    swbuffer(bfind(a.c_str(), TRUE, 0));
    readin(a.c_str(), FALSE);
    EXPECT_EQ(rescue_all(), "");
    EXPECT_FALSE(std::filesystem::exists(a + ".vexil-save"));
}

// An existing rescue file may hold the only copy of earlier work. The name is therefore tried as
// it is first, and then with ".1" added.
TEST_F(Rescue, AnEarlierRescueFileIsKeptAndTheNextNameIsNumbered) {
    std::string a = dir.make("a.txt", "a\n");
    write_file(a + ".vexil-save", "earlier");
    edited(a, "latest");
    rescue_all();
    EXPECT_EQ(read_file(a + ".vexil-save"), "earlier");
    EXPECT_EQ(read_file(a + ".vexil-save.1"), "latest\n");
}

TEST_F(Rescue, ANarrowedBufferIsRescuedWhole) {
    std::string a = dir.make("a.txt", "");
    edited(a, "one\ntwo\nthree\nfour");
    // The mark is set on line two and the point moved to line four; the line where the region ends
    // is not kept, so two and three stay visible. The rescue must add the lines cut off on both
    // sides.
    run_keys(keys("^N Esc Space ^N ^N ^X<"));  // narrow to the lines two and three
    ASSERT_TRUE(curbp->flags & BUF_NARROWED);
    ASSERT_EQ(buffer_text(), "two\nthree");
    rescue_all();
    EXPECT_EQ(read_file(a + ".vexil-save"), "one\ntwo\nthree\nfour\n");
}

// Three buffers cannot be saved beside a file: two have no file name, and the third lies in a
// read-only directory. The home directory gets names made from the buffer name, with '/' turned
// into '_', or from the last part of the path.
TEST_F(Rescue, WithoutAFileNameOrAWritableDirectoryTheHomeDirectoryTakesIt) {
    set_buffer_text("scratch text");
    curbp->flags |= BUF_CHANGED;  // "main", no file name
    buffer* odd = bfind("a/b", TRUE, 0);
    swbuffer(odd);
    set_buffer_text("slash");
    curbp->flags |= BUF_CHANGED;
    std::filesystem::create_directory(dir.path("ro"));
    std::string f = dir.path("ro/f.txt");
    write_file(f, "old");
    ::chmod(dir.path("ro").c_str(), 0555);
    ::chmod(home.path("").c_str(), 0777);
    // Root may write in a directory whatever its mode says, so the rest runs as an ordinary user.
    // The directories and modes have to be ready before this line.
    unprivileged as_user;
    edited(f, "kept");
    std::string report = rescue_all();
    EXPECT_EQ(read_file(home.path("main.vexil-save")), "scratch text\n");
    EXPECT_EQ(read_file(home.path("a_b.vexil-save")), "slash\n");
    EXPECT_EQ(read_file(home.path("f.txt.vexil-save")), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(f + ".vexil-save"));
    EXPECT_EQ(read_file(f), "old");
}

// A file whose own name leaves no room for the rescue suffix, deep in a path as long as
// the system takes, is rescued in the home directory under its name cut to fit.
TEST_F(Rescue, ALongFileNameIsRescuedUnderANameThatFits) {
    std::string d = dir.path("");
    while (d.size() < NFILEN - 500)
        d += "/" + std::string(200, 'd');
    std::filesystem::create_directories(d);
    std::string base(250, 'n');
    std::string f = d + "/" + base;
    write_file(f, "old");
    edited(f, "kept");
    EXPECT_EQ(std::string(curbp->file_name), f);
    std::string report = rescue_all();
    std::string saved = home.path(base.substr(0, NAME_MAX - 16) + ".vexil-save");
    EXPECT_EQ(read_file(saved), "kept\n") << report;
    EXPECT_EQ(read_file(f), "old");
}

// The report goes to the user's terminal: a name cannot send it a sequence of its own.
TEST_F(Rescue, TheReportShowsControlCharactersInNamesEscaped) {
    std::string a = dir.make("t\x1b]0;owned\x07\x9b.txt", "old");
    edited(a, "new");
    std::string report = rescue_all();
    std::string shown = dir.path("t^[]0;owned^G^!^[.txt");
    EXPECT_EQ(report, "vexil: " + shown + " saved in " + shown + ".vexil-save\n");
    EXPECT_EQ(read_file(a + ".vexil-save"), "new\n");
    use_locale("C.UTF-8");  // bad bytes and invisible characters in their escaped forms
    std::string b = dir.make("u\xE2\x80\xAE\x9b\x01.txt", "old");
    edited(b, "new");
    report = rescue_all();
    EXPECT_NE(report.find(dir.path("u\\u202E\\x9B^A.txt") + " saved in "), std::string::npos)
        << report;
    use_locale("C");
}

// The rescue runs in a child process, because the file size limit would otherwise stay in force
// for the later tests. The pipe carries its report back.
TEST_F(Rescue, AFullDiskFailsAtOnceAndLeavesNoPartFile) {
    std::string a = dir.make("a.txt", "");
    edited(a, std::string(100000, 'x'));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t kid = fork();
    if (kid == 0) {
        // The default action of this signal would kill the child at the limit. When it is ignored,
        // the write fails with an error that rescue_all can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{1000, 1000};  // a file may not grow past 1000 bytes
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string report = rescue_all();
        // _exit leaves without running destructors or exit handlers, so the child does not clean
        // up the directories the parent still has to look at.
        _exit(write(out[1], report.data(), report.size()) < 0 ? 1 : 0);
    }
    // The parent has to close its own writing end, or the read loop below would wait for ever
    // after the child has finished.
    close(out[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<size_t>(n));
    close(out[0]);
    waitpid(kid, nullptr, 0);
    // The single line shows that the failure was final: no second attempt in the home directory is
    // reported, and no partial file is left in either place.
    EXPECT_EQ(report, "vexil: " + a + " could not be saved: File too large\n");
    EXPECT_FALSE(std::filesystem::exists(a + ".vexil-save"));
    EXPECT_FALSE(std::filesystem::exists(home.path("a.txt.vexil-save")));
}

// A signal that comes while long work runs is acted on at the work's next look at the
// keyboard: a huge keyboard-macro replay does not keep the changed text from its rescue.
TEST_F(Rescue, ASignalDuringAMacroReplayRescuesAtOnce) {
    std::string a = dir.make("a.txt", "old a\n");
    edited(a, "new a");
    // Records a macro that just moves to the start of the line, so the replay takes time without
    // changing the text.
    run_keys(keys("^X( ^A ^X)"));
    // The block runs in a child process, where setting rescue_signal stands for a signal that has
    // arrived. If the replay ran to its end, the child would exit with 0 and the check would fail.
    // The rescue file is on disk, so the parent can read it afterwards.
    EXPECT_EXIT(
        {
            rescue_signal = SIGTERM;
            run_keys(keys("Esc 2000 ^XE"));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(read_file(a + ".vexil-save"), "new a\n");
}

// The file was read with "\r\n" line ends, and the rescue writes them back. When lterm is set it
// takes the place of both, so the second rescue ends each line with '|'; it goes to ".1" because
// the first file is kept.
TEST_F(Rescue, LinesEndAsASaveWouldEndThem) {
    std::string a = dir.make("a.txt", "one\r\ntwo\r\n");
    swbuffer(bfind(a.c_str(), TRUE, 0));
    readin(a.c_str(), FALSE);
    run_keys("x");
    rescue_all();
    EXPECT_EQ(read_file(a + ".vexil-save"), "xone\r\ntwo\r\n");
    bytecopy(lterm, "|", NLTERM - 1);
    rescue_all();
    EXPECT_EQ(read_file(a + ".vexil-save.1"), "xone|two|");
    // lterm is global and would change the line ends in later tests if it were left set.
    lterm[0] = 0;
}

TEST_F(Rescue, ACryptBufferIsRescuedEnciphered) {
    std::string a = dir.make("a.txt", "");
    edited(a, "secret words\nand more");
    bytecopy(lterm, "~~", NLTERM - 1);  // printable line ends are not enciphered
    curbp->modes |= MDCRYPT;
    crypt_store_key("key", curbp->crypt_key);
    rescue_all();
    std::string saved = dir.path("saved");
    // An ordinary save of the same buffer serves as the model: equal bytes mean the rescue used
    // the same cipher, key and line ends. The search for "secret" then rules out that both were
    // written as plain text.
    ASSERT_EQ(writeout(saved.c_str(), "w"), TRUE);
    EXPECT_EQ(read_file(a + ".vexil-save"), read_file(saved));
    EXPECT_EQ(read_file(a + ".vexil-save").find("secret"), std::string::npos);
    lterm[0] = 0;
}

}  // namespace
}  // namespace vexil::testing

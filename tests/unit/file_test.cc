// Reading files into buffers, inserting them, writing and safe saving, with the real-world
// inputs: odd bytes and endings, empty and unwritable files, directories, a full disk.
#include "files/file.hh"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dispatch/main.hh"
#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/crypt.hh"
#include "files/fileio.hh"
#include "text/arena.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

// Calls readin, ifile, writeout and filesave directly and compares their result, the last message,
// the buffer's flags and text, and the bytes on disk. Failures are forced from outside:
// room_inject makes allocations fail, small_disk caps the size of written files, unprivileged
// drops root's rights, and read_interrupt is swapped for a counting function. Each of these is
// global to the process, so it is undone as soon as the call under test returns. Counting the
// scratch directory's entries shows whether a save left a temporary file behind.
class Files : public EditorTest {
   protected:
    scratch_dir dir;
    std::string make(const std::string& name, const std::string& bytes) {
        return dir.make(name, bytes);
    }
    // Files left in the scratch directory.
    int entries() {
        int n = 0;
        // The iterator skips the dot entries and does not descend, so a stray temporary file
        // raises the count by exactly one.
        for (auto& e : std::filesystem::directory_iterator(dir.path("")))
            (void)e, ++n;
        return n;
    }
};

TEST(FileNames, BufferNameIsTheBaseUpToASemicolon) {
    struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"/a/b/notes.txt", "notes.txt"}, {"plain", "plain"}, {"dir/ver;3", "ver"}, {"ends/", ""}};
    char b[NBUFN];
    for (auto& c : cases) {
        makename(b, c.file);
        EXPECT_STREQ(b, c.name) << c.file;
    }
    std::string longname(300, 'q');
    makename(b, longname.c_str());
    // A long base name is cut to leave room for the terminating NUL.
    EXPECT_EQ(std::strlen(b), static_cast<size_t>(NBUFN - 1));
}

TEST_F(Files, UniqueNamesCountUpThroughTheLastDigit) {
    for (const char* n : {"x", "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"})
        bfind(n, TRUE, 0);
    char b[NBUFN] = "x";
    unqname(b);
    // The last digit counts up in place. After 9 a 0 is appended instead of carrying, so once x9
    // is taken the next name is x90, not x10.
    EXPECT_STREQ(b, "x90");
    char m[NBUFN] = "main";
    unqname(m);
    EXPECT_STREQ(m, "main0");
    char fresh[NBUFN] = "free";
    unqname(fresh);
    EXPECT_STREQ(fresh, "free");
}

// Names cut to the field's length still count up, however many files share the name.
TEST_F(Files, UniqueNamesOfAFullLengthNameKeepCounting) {
    std::string base(NBUFN - 1, 'n');
    std::vector<std::string> made;
    // Twenty-five names are enough to use up the one-digit endings and go on to two-digit ones.
    // Each result must be unused, fit the field, and is then taken for the next round.
    for (int i = 0; i < 25; ++i) {
        char b[NBUFN];
        bytecopy(b, base.c_str(), NBUFN - 1);
        unqname(b);
        ASSERT_EQ(bfind(b, FALSE, 0), nullptr);
        ASSERT_LE(std::strlen(b), static_cast<size_t>(NBUFN - 1));
        made.push_back(b);
        bfind(b, TRUE, 0);
        if (i == 0) bfind(base.c_str(), TRUE, 0);
    }
    // A full-length name has no room for another character, so the digit replaces its last one.
    EXPECT_EQ(made[1], base.substr(0, NBUFN - 2) + "0");
    // Entries 1 to 10 end in 0 to 9. The next name needs two digits, which replace the last two
    // characters of the base.
    EXPECT_EQ(made[11], base.substr(0, NBUFN - 3) + "90");
}

struct read_case {
    const char* what;
    std::string bytes;
    std::string text;  // buffer_text: lines joined by '\n'
    const char* message;
};

// The odd bytes are built with an explicit length of 5, because the leading NUL would otherwise
// end the string. They make two lines: the newline is the fourth byte and 0x80 follows it without
// an ending.
const read_case read_cases[] = {
    {"crlf", "one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree", "[Read 3 lines]"},
    {"no final newline", "a\nb", "a\nb", "[Read 2 lines]"},
    {"one line", "solo\n", "solo", "[Read 1 line]"},
    {"empty", "", "", "[Read 0 line]"},
    {"odd bytes", std::string("\0x\xfe\n\x80", 5), std::string("\0x\xfe\n\x80", 5),
     "[Read 2 lines]"},
};

TEST_F(Files, ReadinLoadsEveryKindOfFileWithoutLoss) {
    for (const read_case& c : read_cases) {
        std::string p = make("f", c.bytes);
        EXPECT_EQ(readin(p.c_str(), TRUE), TRUE) << c.what;
        EXPECT_EQ(buffer_text(), c.text) << c.what;
        EXPECT_EQ(last_message(), c.message) << c.what;
        EXPECT_STREQ(curbp->file_name, p.c_str());
        EXPECT_FALSE(curbp->flags & BUF_CHANGED);
        EXPECT_FALSE(curbp->modes & MDVIEW);
        EXPECT_EQ(curwp->dot_line, lforw(curbp->header));
    }
}

TEST_F(Files, AMegabyteLineLoadsAndSavesWhole) {
    std::string big(1 << 20, 'w');
    // A NUL inside the long line exposes any step that measures the text as a C string instead of
    // using its length.
    big[12345] = '\0';
    std::string p = make("big", "head\n" + big + "\ntail\n");
    ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_EQ(buffer_text(), "head\n" + big + "\ntail");
    // An unchanged buffer is not written, so the flag is set to make the save do real work.
    curbp->flags |= BUF_CHANGED;
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(read_file(p), "head\n" + big + "\ntail\n");
}

TEST_F(Files, MissingFileMakesAnEmptyNamedBuffer) {
    std::string p = dir.path("new.txt");
    EXPECT_EQ(readin(p.c_str(), TRUE), FALSE);
    EXPECT_EQ(last_message(), "[New file]");
    // The result is FALSE, yet the buffer takes the name, so that a later save can create the
    // file.
    EXPECT_STREQ(curbp->file_name, p.c_str());
    EXPECT_EQ(buffer_text(), "");
}

TEST_F(Files, ADirectoryOrUnreadableFileGivesAClearMessageAndViewMode) {
    EXPECT_EQ(readin(dir.path("").c_str(), TRUE), FALSE);
    EXPECT_NE(last_message().find("Is a directory"), std::string::npos) << last_message();
    EXPECT_TRUE(curbp->modes & MDVIEW);

    // The directory has just put the buffer into view mode; without this reset the check after the
    // second read would prove nothing.
    curbp->modes = 0;
    std::string p = make("secret", "hidden\n");
    ::chmod(p.c_str(), 0);
    {
        // Root may read a file of mode 0, so the read has to run under lowered ids for permission
        // to be denied.
        unprivileged as_user;
        EXPECT_EQ(readin(p.c_str(), TRUE), FALSE);
    }
    EXPECT_NE(last_message().find("Permission denied"), std::string::npos) << last_message();
    EXPECT_TRUE(curbp->modes & MDVIEW);
    EXPECT_EQ(read_file(p), "hidden\n");
}

// The count lives outside the function because read_interrupt is a plain function pointer and
// cannot carry state.
int interrupt_calls;
// The count goes up before the comparison: the first three calls give 0 and the fourth reports an
// interrupt, so some data arrives before the read is stopped.
int interrupt_after_three() { return ++interrupt_calls > 3; }

// A FIFO nobody writes to reads as empty at once; a device that never ends is read until
// the abort key, keeping what came, marked as cut short.
TEST_F(Files, FifosAndEndlessDevicesNeverHangTheEditor) {
    std::string fifo = dir.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(readin(fifo.c_str(), TRUE), TRUE);
    EXPECT_EQ(last_message(), "[Read 0 line]");

    interrupt_calls = 0;
    int (*saved)() = read_interrupt;
    read_interrupt = interrupt_after_three;
    EXPECT_EQ(readin("/dev/urandom", FALSE), FALSE);  // no lock: other runs read it too
    read_interrupt = saved;
    EXPECT_EQ(last_message().rfind("[I/O ERROR, Read ", 0), 0u) << last_message();
    EXPECT_TRUE(curbp->flags & BUF_TRUNCATED);
    EXPECT_NE(lforw(curbp->header), curbp->header);
    EXPECT_EQ(ffclose(), FIO_SUCCESS);
}

TEST_F(Files, AFileWeMayNotWriteIsReadIntoViewMode) {
    std::string p = make("ro", "look\n");
    ::chmod(p.c_str(), 0444);
    {
        unprivileged as_user;
        EXPECT_EQ(readin(p.c_str(), TRUE), TRUE);
    }
    EXPECT_EQ(buffer_text(), "look");
    EXPECT_TRUE(curbp->modes & MDVIEW);
    // The original ids are back by now, so this refusal comes from view mode and not from the
    // file's permissions.
    EXPECT_EQ(filesave(FALSE, 0), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

// In a directory we may write, a safe save could rename over a file we may not write;
// it must be refused like any other write to that file.
TEST_F(Files, WritingOverAFileWeMayNotWriteIsRefusedSafeOrNot) {
    std::string p = make("theirs", "keep\n");
    set_buffer_text("mine");
    for (int safe : {TRUE, FALSE}) {
        ssave = safe;
        int s;
        {
            unprivileged as_user;
            s = writeout(p.c_str(), "w");
        }
        EXPECT_EQ(s, FALSE) << "safe " << safe;
        EXPECT_EQ(last_message(), "Cannot open file for writing");
        EXPECT_EQ(read_file(p), "keep\n");
        struct stat st;
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // A rename over the file would leave it owned by the lowered user, so the owner is checked
        // as well as the contents.
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(entries(), 1);
    }
}

TEST_F(Files, ReadingIntoAChangedBufferAsksFirst) {
    set_buffer_text("keep me");
    curbp->flags |= BUF_CHANGED;
    std::string p = make("f", "other\n");
    // The answer is queued first; readin takes it when it asks about the changed text, and a no
    // leaves the buffer as it was.
    type("n");
    EXPECT_EQ(readin(p.c_str(), TRUE), FALSE);
    EXPECT_EQ(buffer_text(), "keep me");
}

TEST_F(Files, OutOfMemoryKeepsTheLinesReadAndMarksTheBufferTruncated) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line of text " + std::to_string(i) + "\n";
    std::string p = make("f", text);
    // Each round moves the failure to a later allocation, so the read is stopped at different
    // stages.
    for (long nth = 1; nth < 6; ++nth) {
        room_inject(nth, true);
        int s = readin(p.c_str(), TRUE);
        room_inject(0);
        std::string msg = last_message();
        // A failure before the line-reading stage may give another message, so the result and the
        // flag are checked only when this one appears.
        if (msg.rfind("[OUT OF MEMORY, Read ", 0) == 0) {
            EXPECT_EQ(s, TRUE);
            EXPECT_TRUE(curbp->flags & BUF_TRUNCATED);
        }
        EXPECT_EQ(ffclose(), FIO_SUCCESS);  // nothing left open
    }
    // With injection off, the same buffer must load the whole file and lose its truncated mark.
    EXPECT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_EQ(buffer_text() + "\n", text);
    EXPECT_FALSE(curbp->flags & BUF_TRUNCATED);
}

TEST_F(Files, WriteoutGivesBackExactlyTheTextShown) {
    set_buffer_text("alpha\n\n\tbeta \xe9");
    std::string p = dir.path("w.txt");
    EXPECT_EQ(writeout(p.c_str(), "w"), TRUE);
    EXPECT_EQ(last_message(), "[Wrote 3 lines]");
    EXPECT_EQ(read_file(p), "alpha\n\n\tbeta \xe9\n");
    set_buffer_text("x");
    // Mode a adds the buffer after the existing bytes. Either mode ends the last line with a
    // newline, though the buffer's text shows none there.
    EXPECT_EQ(writeout(p.c_str(), "a"), TRUE);
    EXPECT_EQ(last_message(), "[Wrote 1 line]");
    EXPECT_EQ(read_file(p), "alpha\n\n\tbeta \xe9\nx\n");
}

TEST_F(Files, LineEndsAreWrittenBackAsTheFileHadThem) {
    struct {
        const char* what;
        std::string bytes;
        const char* lterm_set;
        std::string saved;  // after an X is typed at the start
    } cases[] = {
        {"all CR LF", "a\r\n\r\nb\r\n", "", "Xa\r\n\r\nb\r\n"},
        {"CR LF, last line without an ending", "a\r\nb", "", "Xa\r\nb\r\n"},
        {"CR LF and a newline", "a\r\nb\n", "", "Xa\r\nb\n"},
        {"a lone carriage return", "a\rb\r\n", "", "Xa\rb\r\n"},
        {"a carriage return at the very end", "a\r\nb\r", "", "Xa\r\nb\r\n"},
        {"carriage returns alone", "a\r\rb\r", "", "Xa\r\rb\r"},
        {"newlines", "a\nb\n", "", "Xa\nb\n"},
        {"one line without an ending", "a", "", "Xa\n"},
        {"$lterm wins", "a\r\nb\r\n", "\r", "Xa\rb\r"},
    };
    for (const auto& c : cases) {
        std::string p = make("crlf.txt", c.bytes);
        ASSERT_EQ(readin(p.c_str(), TRUE), TRUE) << c.what;
        bytecopy(lterm, c.lterm_set, NLTERM - 1);
        ASSERT_EQ(linsert(1, 'X'), TRUE);
        EXPECT_EQ(filesave(FALSE, 0), TRUE) << c.what;
        EXPECT_EQ(read_file(p), c.saved) << c.what;
        lterm[0] = 0;
    }
    // A buffer that read a CR LF file and then a missing one writes newlines again.
    std::string p = make("crlf.txt", "a\r\n");
    ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_EQ(readin(dir.path("new.txt").c_str(), TRUE), FALSE);
    set_buffer_text("n");
    EXPECT_EQ(writeout(dir.path("new.txt").c_str(), "w"), TRUE);
    EXPECT_EQ(read_file(dir.path("new.txt")), "n\n");
}

TEST_F(Files, SafeSaveKeepsPermissionsAndLinksAndLeavesNoTemporary) {
    std::string p = make("kept.sh", "old\n");
    ::chmod(p.c_str(), 0751);
    std::string link = dir.path("via");
    ASSERT_EQ(::symlink(p.c_str(), link.c_str()), 0);
    set_buffer_text("new");
    EXPECT_EQ(writeout(p.c_str(), "w"), TRUE);
    // The save must go through to the link's target. Renaming a temporary file over the link
    // itself would turn it into a regular file, which the lstat check would catch.
    EXPECT_EQ(writeout(link.c_str(), "w"), TRUE);
    struct stat st, lst;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(read_file(p), "new\n");
    // The two entries are the file and the link; a third would be a leftover temporary.
    EXPECT_EQ(entries(), 2);
}

// Writes stop at a few kilobytes while alive, as on a full disk.
class small_disk {
   public:
    explicit small_disk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Starts from the saved limits so the hard limit stays the same; lowering only the soft
        // one lets the destructor raise it again without privileges.
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored, the write fails with an error the editor can report.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~small_disk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

   private:
    rlimit saved_;
    void (*old_handler_)(int);
};

// A disk that fills up (here a file size limit) fails the save before the old file is
// touched: it is never rewritten in place, so it keeps its bytes, inode and change time.
TEST_F(Files, AFullDiskLeavesTheOldFileAndTheChangedBuffer) {
    std::string old = "precious\n";
    std::string p = make("doc", old);
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "a line that will not fit " + std::to_string(i) + "\n";
    text.pop_back();
    set_buffer_text(text);
    bytecopy(curbp->file_name, p.c_str(), NFILEN - 1);
    curbp->flags |= BUF_CHANGED;
    struct stat before {};
    ASSERT_EQ(::stat(p.c_str(), &before), 0);
    for (int safe : {TRUE, FALSE}) {
        ssave = safe;
        int s;
        {
            small_disk full(8192);
            s = filesave(FALSE, 0);
        }
        EXPECT_EQ(s, FALSE);
        EXPECT_TRUE(curbp->flags & BUF_CHANGED);
        EXPECT_EQ(buffer_text(), text);
        if (safe) {
            EXPECT_EQ(last_message(), "[File too large: not saved, the file is unchanged]");
            EXPECT_EQ(read_file(p), old);
            struct stat after {};
            ASSERT_EQ(::stat(p.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
            EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "written in place";
            EXPECT_EQ(entries(), 1);
        }
    }
    ssave = TRUE;
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(read_file(p), text + "\n");
}

// A real full disk: a small file system of its own, mounted in a child that has a mount
// namespace of its own (skipped where the system does not allow one). The child reports
// the first check that failed as its exit status.
TEST_F(Files, ASmallFileSystemFullUpLeavesTheFileUntouched) {
    std::string small = dir.path("small");
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        std::string p = small + "/doc", old = "precious\n";
        write_file(p, old);
        struct stat before {
        }, after{};
        ::stat(p.c_str(), &before);
        std::string text;
        while (text.size() < 200000)
            text += "a line for a disk too small " + std::to_string(text.size()) + "\n";
        text.pop_back();
        set_buffer_text(text);
        bytecopy(curbp->file_name, p.c_str(), NFILEN - 1);
        curbp->flags |= BUF_CHANGED;
        if (filesave(FALSE, 0) != FALSE) ::_exit(1);
        if (last_message() != "[No space left on device: not saved, the file is unchanged]")
            ::_exit(2);
        if (read_file(p) != old) ::_exit(3);
        ::stat(p.c_str(), &after);
        if (after.st_ino != before.st_ino || after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
            after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            ::_exit(4);  // written in place
        if (std::distance(std::filesystem::directory_iterator(small), {}) != 1) ::_exit(5);
        if (buffer_text() != text || !(curbp->flags & BUF_CHANGED)) ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small file system";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
}

// A file rewritten in place keeps its old text beside it while the new text goes out,
// where its directory lets us, else in the temporary directory; nothing is left after.
TEST_F(Files, TheOldTextOfAWriteInPlaceIsKeptBesideTheFile) {
    std::string open_dir = dir.path("open"), closed = dir.path("closed");
    ::mkdir(open_dir.c_str(), 0777);
    ::mkdir(closed.c_str(), 0777);
    scratch_dir tmp;
    std::string saved_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.dir().c_str(), 1);
    for (const std::string& d : {open_dir, closed}) {
        std::string p = d + "/doc";
        write_file(p, "old\n");
        ::chmod(p.c_str(), 0666);
        ::chmod(d.c_str(), d == closed ? 0555 : 0777);
        std::string kept_in;
        {
            unprivileged as_user;  // a read-only directory binds root too
            ASSERT_EQ(ffwrewrite(p.c_str()), FIO_SUCCESS) << d;
            for (const std::string& where : {d, tmp.dir()})
                for (auto& e : std::filesystem::directory_iterator(where))
                    if (e.path().filename().string().find("vexil-old-") != std::string::npos) {
                        kept_in = where;
                        EXPECT_EQ(read_file(e.path()), "old\n");
                    }
            EXPECT_EQ(ffputline("new", 3), FIO_SUCCESS);
            EXPECT_EQ(ffsync(), FIO_SUCCESS);
            EXPECT_EQ(ffclose(), FIO_SUCCESS);
        }
        EXPECT_EQ(kept_in, d == closed ? tmp.dir() : d);
        EXPECT_EQ(read_file(p), "new\n");
        ::chmod(d.c_str(), 0777);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d), {}), 1) << d;
        EXPECT_TRUE(std::filesystem::is_empty(tmp.dir()));
    }
    if (saved_tmpdir.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
}

TEST_F(Files, NoMemoryForTheWriteBlockLeavesTheOldFileAndNoTemporary) {
    std::string p = make("doc", "old\n");
    set_buffer_text("new");
    for (int safe : {TRUE, FALSE}) {
        ssave = safe;
        // The first allocation fails, so both ways of saving must get their memory before they
        // open the target for writing.
        room_inject(1, true);
        int s = writeout(p.c_str(), "w");
        room_inject(0);
        EXPECT_EQ(s, FALSE);
        EXPECT_EQ(last_message(), "Cannot open file for writing");
        EXPECT_EQ(entries(), 1);
        EXPECT_EQ(read_file(p), "old\n");  // not even truncated
    }
}

TEST_F(Files, SavingAnUnchangedOrNamelessBuffer) {
    // This buffer has no name either, yet the save succeeds silently: the changed flag is looked
    // at before the name.
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(last_message(), "");
    curbp->flags |= BUF_CHANGED;
    EXPECT_EQ(filesave(FALSE, 0), FALSE);
    EXPECT_EQ(last_message(), "No file name");
}

TEST_F(Files, ATruncatedBufferIsSavedOnlyWhenConfirmed) {
    std::string p = make("t", "whole file\n");
    set_buffer_text("part");
    bytecopy(curbp->file_name, p.c_str(), NFILEN - 1);
    // The flag is set by hand to stand for a read that was cut short, since saving would replace
    // the whole file with just this part.
    curbp->flags |= BUF_CHANGED | BUF_TRUNCATED;
    type("n");
    EXPECT_EQ(filesave(FALSE, 0), FALSE);
    EXPECT_EQ(last_message(), "[Aborted]");
    EXPECT_EQ(read_file(p), "whole file\n");
    type("y");
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(read_file(p), "part\n");
}

TEST_F(Files, InsertedLinesGoBeforeThePointsLine) {
    set_buffer_text("first\nsecond\nthird");
    line* second = lforw(lforw(curbp->header));
    curwp->dot_line = second;
    curwp->dot_offset = 3;
    curwp->mark_line[0] = second;
    curwp->mark_offset[0] = 4;
    std::string p = make("ins", "i1\ni2\ni3\n");
    EXPECT_EQ(ifile(p.c_str()), TRUE);
    EXPECT_EQ(buffer_text(), "first\ni1\ni2\ni3\nsecond\nthird");
    EXPECT_EQ(last_message(), "[Inserted 3 lines]");
    EXPECT_EQ(curwp->dot_line, second);
    EXPECT_EQ(curwp->dot_offset, 0);
    EXPECT_EQ(std::string(ltext(curwp->mark_line[0]), 2), "i1");
    EXPECT_EQ(curwp->mark_offset[0], 0);
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);

    EXPECT_EQ(ifile(dir.path("none").c_str()), FALSE);
    EXPECT_EQ(last_message(), "[No such file]");

    // The buffer inserted into stays editable and savable: only a buffer that should have
    // held the unreadable file is protected.
    EXPECT_EQ(ifile(dir.path("").c_str()), FALSE);
    EXPECT_NE(last_message().find("Is a directory"), std::string::npos) << last_message();
    EXPECT_FALSE(curbp->modes & MDVIEW);
    EXPECT_EQ(buffer_text(), "first\ni1\ni2\ni3\nsecond\nthird");
}

TEST_F(Files, InsertingALinkedFileKeepsTheBuffersOwnFile) {
    // A save after the insertion must go to the buffer's file, not over the inserted one.
    std::string own = make("own", "mine\n"), target = make("template", "t\n");
    std::string link = dir.path("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(readin(own.c_str(), TRUE), TRUE);
    EXPECT_EQ(ifile(link.c_str()), TRUE);
    EXPECT_STREQ(curbp->file_name, own.c_str());
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    // The point was on the first line after the read, so the inserted line comes before mine.
    EXPECT_EQ(read_file(own), "t\nmine\n");
    EXPECT_EQ(read_file(target), "t\n");
}

// Inserted lines take the buffer's line ending: a CR LF of a file that mixes endings is a line
// end in a buffer that writes CRs, and text in one that writes newlines.
TEST_F(Files, AnInsertedFileIsWrittenWithTheBuffersLineEnding) {
    std::string mixed = make("mixed", "m1\r\nm2\rx\n");
    struct {
        const char* bytes;
        const char* saved;
    } cases[] = {{"c1\r\nc2\r\n", "c1\r\nm1\r\nm2\rx\r\nc2\r\n"},
                 {"l1\nl2\n", "l1\nm1\r\nm2\rx\nl2\n"},
                 {"r1\rr2\r", "r1\rm1\rm2\rx\rr2\r"}};
    for (const auto& c : cases) {
        std::string p = make("into", c.bytes);
        ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
        curwp->dot_line = lforw(lforw(curbp->header));
        EXPECT_EQ(ifile(mixed.c_str()), TRUE);
        EXPECT_EQ(filesave(FALSE, 0), TRUE);
        EXPECT_EQ(read_file(p), c.saved) << c.bytes;
    }
}

TEST_F(Files, ACryptBufferRoundTripsAndTheDiskHoldsNoPlainText) {
    // A carriage return in a line is text like any other, enciphered or not.
    std::string plain = "The quick\r brown fox\r\n\tjumps over the lazy dog";
    set_buffer_text(plain);
    curbp->modes |= MDCRYPT;
    crypt_store_key("k3y", curbp->crypt_key);
    std::string p = dir.path("sealed");
    ASSERT_EQ(writeout(p.c_str(), "w"), TRUE);
    std::string disk = read_file(p);
    EXPECT_EQ(disk.size(), plain.size() + 1);
    EXPECT_EQ(disk.find("quick"), std::string::npos);
    EXPECT_EQ(disk[disk.find('\n') + 1], '\t');  // tabs and endings stay as they are
    ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_EQ(buffer_text(), plain);
    curbp->modes &= ~MDCRYPT;
    ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_NE(buffer_text(), plain);
}

TEST_F(Files, ACryptLineHoldingANulByteRoundTripsWithTheLinesAfterIt) {
    // The writer enciphers the bytes after the NUL too, so the reader must decipher them, or
    // the stream falls out of step for the rest of the file.
    std::string plain = std::string("ab\0cd", 5) + "\nsecret text\nmore";
    set_buffer_text(plain);
    curbp->modes |= MDCRYPT;
    crypt_store_key("k3y", curbp->crypt_key);
    std::string p = dir.path("sealed");
    ASSERT_EQ(writeout(p.c_str(), "w"), TRUE);
    EXPECT_EQ(read_file(p).find("secret"), std::string::npos);
    ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_EQ(buffer_text(), plain);
}

TEST_F(Files, ArenaLinesEditAndGiveTheirChunksBack) {
    std::string text;
    for (int i = 0; i < 150000; ++i)  // more than a chunk's worth
        text += "row " + std::to_string(i) + "\n";
    std::string p = make("many", text);
    int before = arena_chunks();
    ASSERT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_GT(arena_chunks(), before);
    // a line carved from a chunk grows into an allocation of its own, and is freed again
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 3;
    EXPECT_EQ(linsert(40, '+'), TRUE);
    EXPECT_EQ(std::string(ltext(curwp->dot_line), 5), "row++");
    EXPECT_EQ(ldelete(5, FALSE), TRUE);
    curbp->flags &= ~BUF_CHANGED;
    EXPECT_EQ(bclear(curbp), TRUE);
    EXPECT_LE(arena_chunks(), 1);
}

// ---- random files read, inserted and written back

// The line ending a reader settles on for bytes: a lone CR in a file without newlines, CR LF
// when every CR is right before a newline and every newline right after a CR, else newlines.
int ending_of(const std::string& b) {
    if (b.find('\n') == std::string::npos)
        return b.find('\r') == std::string::npos ? EOL_LF : EOL_CR;
    for (size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')) return EOL_LF;
        if (b[i] == '\n' && (i == 0 || b[i - 1] != '\r')) return EOL_LF;
    }
    return EOL_CRLF;
}

// The lines of bytes read into a buffer whose ending is into.
std::vector<std::string> lines_read(const std::string& b, int into) {
    int e = ending_of(b);
    std::string sep = eol_text(e);
    std::vector<std::string> out;
    for (size_t at = 0; at < b.size();) {
        size_t end = b.find(sep, at);
        std::string l = b.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (e == EOL_LF && into != EOL_LF && end != std::string::npos && !l.empty() &&
            l.back() == '\r')
            l.pop_back();
        out.push_back(l);
        at = end == std::string::npos ? b.size() : end + sep.size();
    }
    return out;
}

// Random bytes of line breaks, CRs, NULs and text; every few files a long one whose breaks
// fall about the edges of the read block and of the look-ahead's reads.
std::string random_file(std::mt19937& rng) {
    static const char small[] = {'a', 'b', '\r', '\n', '\0', ' '};
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::string b;
    if (pick(8) != 0) {
        for (size_t n = pick(24); n > 0; --n)
            b += small[pick(sizeof small)];
        return b;
    }
    static const size_t edges[] = {128 * 1024, 256 * 1024, 512 * 1024};
    size_t len = edges[pick(3)] + pick(5) - 2;
    b.assign(len, 'x');
    const char* style = pick(2) ? "\r\n" : pick(2) ? "\r" : "\n";
    for (size_t at = pick(4000); at + 2 < len; at += 1 + pick(60000))
        b.replace(at, std::strlen(style), style);
    for (int k = static_cast<int>(pick(3)); k > 0; --k)  // a stray break near an edge
        b[std::min(edges[pick(3)], len - 1) - pick(3)] = small[2 + pick(2)];
    return b;
}

// Files of random bytes come back from a save byte for byte (with a line end added after a
// last line that had none), and inserted into a buffer they take that buffer's line ending.
// VEXIL_FILE_FUZZ_SEEDS=N tries N files.
TEST_F(Files, RandomFilesComeBackAsTheyWereRead) {
    const char* env = std::getenv("VEXIL_FILE_FUZZ_SEEDS");
    int seeds = env ? std::atoi(env) : 20;
    std::mt19937 rng(1);
    for (int s = 0; s < seeds; ++s) {
        std::string bytes = random_file(rng);
        std::string shown = bytes.size() < 64 ? ::testing::PrintToString(bytes)
                                              : std::to_string(bytes.size()) + " bytes";
        std::string in = make("in", bytes);
        ASSERT_EQ(readin(in.c_str(), FALSE), TRUE) << shown;
        EXPECT_EQ(curbp->line_end, ending_of(bytes)) << shown;
        ASSERT_EQ(writeout(dir.path("out").c_str(), "w"), TRUE) << shown;
        std::string want;
        for (const std::string& l : lines_read(bytes, EOL_LF))
            want += l + eol_text(ending_of(bytes));
        EXPECT_EQ(read_file(dir.path("out")), want) << shown;
        if (want.size() >= bytes.size()) {
            EXPECT_EQ(want.compare(0, bytes.size(), bytes), 0) << shown;
        }

        for (int into : {EOL_LF, EOL_CRLF, EOL_CR}) {
            std::string last = std::string("z") + eol_text(into);
            ASSERT_EQ(readin(make("host", last).c_str(), FALSE), TRUE);
            ASSERT_EQ(curbp->line_end, into);
            ASSERT_EQ(ifile(in.c_str()), TRUE) << shown;
            ASSERT_EQ(writeout(dir.path("out").c_str(), "w"), TRUE) << shown;
            std::string joined;
            for (const std::string& l : lines_read(bytes, into))
                joined += l + eol_text(into);
            EXPECT_EQ(read_file(dir.path("out")), joined + last) << shown << " into " << into;
            curbp->flags &= ~BUF_CHANGED;
        }
    }
}

}  // namespace
}  // namespace vexil::testing

// The file commands through their keys, the command line's files and options, quick-exit,
// auto-save and help.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dispatch/main.hh"
#include "dispatch/startup.hh"
#include "display/display.hh"
#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/crypt.hh"
#include "files/file.hh"
#include "keys.hh"
#include "macro/exec.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/kill.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

const std::string FIND = keys("^X^F");
const std::string SAVE = keys("^X^S");
const std::string WRITE = keys("^X^W");
const std::string APPEND = keys("^X^A");
const std::string INSERT = keys("^X^I");
const std::string RENAME = keys("^XN");

class FileCommands : public EditorTest {
   protected:
    scratch_dir dir;
    std::string make(const std::string& name, const std::string& bytes) {
        return dir.make(name, bytes);
    }
    int find(const std::string& path) { return run_keys(FIND + path + keys("Ret")); }
};

TEST_F(FileCommands, FindFileReadsOnceAndThenSaysOldBuffer) {
    std::string p = make("notes", "one\ntwo\n");
    EXPECT_EQ(find(p), TRUE);
    EXPECT_STREQ(curbp->buf_name, "notes");
    EXPECT_EQ(buffer_text(), "one\ntwo");
    EXPECT_EQ(last_message(), "[Read 2 lines]");
    run_keys("x");
    buffer* bp = curbp;
    run_keys(FIND + make("other", "o\n") + keys("Ret"));
    EXPECT_EQ(find(p), TRUE);
    EXPECT_EQ(curbp, bp);
    EXPECT_EQ(last_message(), "[Old buffer]");
    EXPECT_EQ(buffer_text(), "xone\ntwo");  // not read again
}

// One buffer per file: a link, a hard link, a linked directory or "." and ".." in the name
// find the buffer already holding the file; so does a file not on disk yet, by its path.
TEST_F(FileCommands, AFileIsFoundInItsBufferHoweverItIsNamed) {
    std::string a = make("a.txt", "alpha\n");
    ::mkdir(dir.path("sub").c_str(), 0755);
    ASSERT_EQ(::symlink(a.c_str(), dir.path("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink(dir.dir().c_str(), dir.path("linkdir").c_str()), 0);
    ASSERT_EQ(::link(a.c_str(), dir.path("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink("new.txt", dir.path("dangling").c_str()), 0);
    ASSERT_EQ(find(a), TRUE);
    run_keys("x");
    buffer* bp = curbp;
    for (const char* name :
         {"link.txt", "hard.txt", "linkdir/a.txt", "./a.txt", "sub/../a.txt", "sub//..//./a.txt"}) {
        EXPECT_EQ(find(dir.path(name)), TRUE) << name;
        EXPECT_EQ(curbp, bp) << name;
        EXPECT_EQ(last_message(), "[Old buffer]") << name;
    }
    EXPECT_EQ(buffer_text(), "xalpha");  // never read again
    EXPECT_EQ(run_keys(keys("^X^V") + dir.path("link.txt") + keys("Ret")), TRUE);
    EXPECT_EQ(curbp, bp);  // view-file too
    EXPECT_TRUE(bp->modes & MDVIEW);

    EXPECT_EQ(find(dir.path("new.txt")), FALSE);
    EXPECT_EQ(last_message(), "[New file]");
    buffer* fresh = curbp;
    for (const char* name : {"./new.txt", "sub/../new.txt", "linkdir/new.txt", "dangling"}) {
        EXPECT_EQ(find(dir.path(name)), TRUE) << name;
        EXPECT_EQ(curbp, fresh) << name;
    }
    std::string other = make("sub/a.txt", "other\n");  // another file of the same name
    EXPECT_EQ(run_keys(FIND + other + keys("Ret Ret")), TRUE);
    EXPECT_NE(curbp, bp);
    EXPECT_EQ(buffer_text(), "other");
}

// A file named twice on the command line, however written, has one buffer, and finding it
// by another name reads it when it was not read yet.
TEST_F(FileCommands, CommandLineFilesAreKnownByTheFileTheyName) {
    std::string one = make("one.txt", "first\n"), two = make("two.txt", "second\n");
    ASSERT_EQ(::symlink(two.c_str(), dir.path("link.txt").c_str()), 0);
    std::vector<std::string> args = {"vexil", one, dir.path("./one.txt"), two,
                                     dir.path("link.txt")};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    EXPECT_EQ(dcline(static_cast<int>(argv.size()), argv.data(), TRUE), TRUE);
    EXPECT_STREQ(curbp->buf_name, "one.txt");
    EXPECT_EQ(bfind("one.txt0", FALSE, 0), nullptr);
    EXPECT_EQ(bfind("link.txt", FALSE, 0), nullptr);
    buffer* bp = bfind("two.txt", FALSE, 0);
    ASSERT_NE(bp, nullptr);
    EXPECT_FALSE(bp->active);
    EXPECT_EQ(find(dir.path("link.txt")), TRUE);
    EXPECT_EQ(curbp, bp);
    EXPECT_EQ(buffer_text(), "second");
}

TEST_F(FileCommands, ASecondFileOfTheSameNameOffersAUniqueBufferName) {
    ::mkdir(dir.path("a").c_str(), 0755);
    ::mkdir(dir.path("b").c_str(), 0755);
    std::string p1 = make("a/notes", "first\n"), p2 = make("b/notes", "second\n");
    find(p1);
    EXPECT_EQ(run_keys(FIND + p2 + keys("Ret Ret")), TRUE);  // Return takes the offer
    EXPECT_STREQ(curbp->buf_name, "notes0");
    EXPECT_EQ(buffer_text(), "second");

    std::string p3 = make("notes", "third\n");
    EXPECT_EQ(run_keys(FIND + p3 + keys("Ret mine Ret")), TRUE);
    EXPECT_STREQ(curbp->buf_name, "mine");

    clexec = TRUE;  // a command line never asks
    std::string p4 = make("c", "x\n");
    bfind("c", TRUE, 0);
    EXPECT_EQ(getfile(p4.c_str(), TRUE), TRUE);
    clexec = FALSE;
    EXPECT_STREQ(curbp->buf_name, "c0");
}

TEST_F(FileCommands, EditSaveAndTheFileHoldsExactlyTheText) {
    std::string p = make("t.txt", "hello\r\nworld\r\n");
    find(p);
    // Reading leaves the point on the first line, so the two characters land in front of hello.
    run_keys("> ");
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    EXPECT_EQ(run_keys(SAVE), TRUE);
    EXPECT_EQ(last_message(), "[Wrote 2 lines]");
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    EXPECT_EQ(read_file(p), "> hello\r\nworld\r\n");  // the CR LF line ends kept
}

TEST_F(FileCommands, WriteFileRenamesAppendFileDoesNot) {
    std::string p = make("src", "text\n");
    find(p);
    run_keys("1");
    std::string w = dir.path("copy");
    EXPECT_EQ(run_keys(WRITE + w + keys("Ret")), TRUE);
    EXPECT_STREQ(curbp->file_name, w.c_str());
    EXPECT_EQ(read_file(w), "1text\n");
    run_keys("2");
    std::string a = make("log", "old\n");
    EXPECT_EQ(run_keys(APPEND + a + keys("Ret")), TRUE);
    EXPECT_FALSE(curbp->flags & BUF_CHANGED);
    EXPECT_STREQ(curbp->file_name, w.c_str());
    EXPECT_EQ(read_file(a), "old\n12text\n");
}

// Writing to a FIFO would wait for a reader that never comes, a device would take the text
// as its own: both are refused at once with the reason, whether named so or put in the
// place of the file being saved.
TEST_F(FileCommands, WritingToASpecialFileIsRefusedWithoutWaiting) {
    std::string p = make("t.txt", "text\n");
    find(p);
    run_keys("x");
    std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);  // a write that blocks ends the test
    const std::string refused = "Cannot open file for writing: not a regular file";
    for (const std::string& name : {fifo, std::string("/dev/null")}) {
        EXPECT_EQ(run_keys(WRITE + name + keys("Ret")), FALSE) << name;
        EXPECT_EQ(last_message(), refused) << name;
        EXPECT_EQ(run_keys(APPEND + name + keys("Ret")), FALSE) << name;
        EXPECT_STREQ(curbp->file_name, p.c_str());
    }
    for (int safe : {TRUE, FALSE}) {  // the file replaced by a FIFO behind the editor's back
        ssave = safe;
        ASSERT_EQ(::unlink(p.c_str()), 0);
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        EXPECT_EQ(run_keys(SAVE + "y"), FALSE);  // yes, write though it changed
        EXPECT_EQ(last_message(), refused);
        EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    }
    ::alarm(0);
}

TEST_F(FileCommands, ChangeFileNameSetsOrClearsIt) {
    std::string p = make("ro", "r\n");
    find(p);
    curbp->modes |= MDVIEW;
    EXPECT_EQ(run_keys(RENAME + keys("elsewhere Ret")), TRUE);
    EXPECT_STREQ(curbp->file_name, "elsewhere");
    EXPECT_FALSE(curbp->modes & MDVIEW);
    EXPECT_EQ(run_keys(RENAME + keys("Ret")), TRUE);
    EXPECT_STREQ(curbp->file_name, "");
    run_keys("z");
    EXPECT_EQ(run_keys(SAVE), FALSE);
    EXPECT_EQ(last_message(), "No file name");
}

TEST_F(FileCommands, InsertFileAndViewFile) {
    set_buffer_text("top\nbottom");
    curwp->dot_line = lforw(lforw(curbp->header));
    std::string p = make("mid", "m1\nm2\n");
    EXPECT_EQ(run_keys(INSERT + p + keys("Ret")), TRUE);
    EXPECT_EQ(buffer_text(), "top\nm1\nm2\nbottom");
    EXPECT_EQ(std::string(ltext(curwp->dot_line), 6), "bottom");
    yankflag = TRUE;
    EXPECT_EQ(run_keys(INSERT + p + keys("Ret")), TRUE);
    EXPECT_EQ(std::string(ltext(curwp->dot_line), 2), "m1");

    EXPECT_EQ(run_keys(keys("^X^V") + p + keys("Ret")), TRUE);
    EXPECT_TRUE(curbp->modes & MDVIEW);
    EXPECT_EQ(run_keys(INSERT), FALSE);
    EXPECT_EQ(last_message(), "[Key illegal in VIEW mode]");
}

TEST_F(FileCommands, UndoAfterInsertFileNeverChangesOtherText) {
    run_keys(keys("top Ret abc"));  // undo records that count the lines from the top
    curwp->dot_line = lforw(curbp->header);
    std::string p = make("mid", "m1\nm2\n");
    EXPECT_EQ(run_keys(INSERT + p + keys("Ret")), TRUE);
    std::string after = buffer_text();
    run_keys(keys("^_"));  // the older records now count lines the insertion moved
    EXPECT_EQ(buffer_text(), after);
}

TEST_F(FileCommands, RestrictedModeRefusesAllButSaveAndShow) {
    restflag = TRUE;
    for (const std::string& k : {FIND, WRITE, APPEND, INSERT, RENAME, keys("^X^R"), keys("^X^V")}) {
        EXPECT_EQ(run_keys(k), FALSE);
        EXPECT_EQ(last_message(), "[That command is RESTRICTED]");
    }
    EXPECT_EQ(run_keys(SAVE), TRUE);  // unchanged: nothing to do
    restflag = FALSE;
}

TEST_F(FileCommands, ShowFilesListsADirectory) {
    make("alpha", "");
    make("beta", "");
    popwait = FALSE;  // the list is checked as a buffer
    type(dir.path("") + keys("Ret"));
    EXPECT_EQ(showfiles(FALSE, 1), TRUE);
    buffer* bp = bfind("File List", FALSE, 0);
    ASSERT_NE(bp, nullptr);
    std::string list = buffer_text(bp);
    EXPECT_NE(list.find("alpha"), std::string::npos);
    EXPECT_NE(list.find("beta"), std::string::npos);
}

TEST_F(FileCommands, EncryptionKeyPromptAndRoundTrip) {
    std::string p = dir.path("secret");
    set_buffer_text("attack at dawn");
    curbp->modes |= MDCRYPT;
    bytecopy(curbp->file_name, p.c_str(), NFILEN - 1);
    curbp->flags |= BUF_CHANGED;
    EXPECT_EQ(run_keys(SAVE + keys("pw Ret")), TRUE);  // the save asks for the key
    EXPECT_EQ(read_file(p).find("attack"), std::string::npos);
    for (const std::string& m : script.messages)
        EXPECT_EQ(m.find("pw"), std::string::npos) << m;
    EXPECT_EQ(run_keys(keys("Esc Epw Ret")),
              TRUE);  // M-E: the same key again
    EXPECT_EQ(readin(p.c_str(), TRUE), TRUE);
    EXPECT_EQ(buffer_text(), "attack at dawn");
}

TEST_F(FileCommands, QuickExitSavesEveryChangedBufferThenLeaves) {
    std::string p1 = make("q1", "a\n"), p2 = make("q2", "b\n");
    find(p1);
    run_keys("1");
    // The first buffer is changed but no longer current when quick-exit runs, so both saves are
    // needed to pass.
    find(p2);
    run_keys("2");
    EXPECT_EQ(run_keys(keys("M-Z")), TRUE);
    EXPECT_TRUE(eexitflag || (gflags & GFL_EXIT));
    EXPECT_EQ(read_file(p1), "1a\n");
    EXPECT_EQ(read_file(p2), "2b\n");
}

TEST_F(FileCommands, QuickExitStopsAtABufferThatCannotBeSaved) {
    set_buffer_text("unnamed");
    curbp->flags |= BUF_CHANGED;
    // The failed save must call off the exit as well, so the exit flag is checked along with the
    // message.
    EXPECT_EQ(run_keys(keys("M-Z")), FALSE);
    EXPECT_FALSE(gflags & GFL_EXIT);
    EXPECT_EQ(last_message(), "No file name");
}

TEST_F(FileCommands, AutoSaveWritesAfterTheSetNumberOfCharacters) {
    std::string p = make("auto", "\n");
    find(p);
    curbp->modes |= MDASAVE;
    // Two characters leave the file alone, the third triggers the save, and gacount is then back
    // at the interval held in gasave.
    gasave = gacount = 3;
    run_keys("ab");
    EXPECT_EQ(read_file(p), "\n");
    run_keys("c");
    EXPECT_EQ(read_file(p), "abc\n");
    EXPECT_EQ(gacount, 3);
}

TEST_F(FileCommands, CommandLineFilesAreReadWhenFirstShown) {
    std::string p1 = make("one.txt", "first\n"), p2 = make("two.txt", "l1\nl2\nl3 xyz\n");
    // View mode from -v covers the first file, and -c ends it for the second, as the mode checks
    // below confirm.
    std::vector<std::string> args = {"vexil", "-v", p1, "-c", "+3", "-p4", p2};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    EXPECT_EQ(dcline(static_cast<int>(argv.size()), argv.data(), TRUE), TRUE);
    EXPECT_EQ(bfind("main", FALSE, 0), nullptr);
    EXPECT_STREQ(curbp->buf_name, "one.txt");
    EXPECT_TRUE(curbp->modes & MDVIEW);
    buffer* two = bfind("two.txt", FALSE, 0);
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(two->active);
    EXPECT_FALSE(two->modes & MDVIEW);
    EXPECT_EQ(buffer_text(two), "");  // not read yet
    // Switching to the buffer is what reads its file; until then it has a name but no text and is
    // not active.
    swbuffer(two);
    EXPECT_EQ(buffer_text(), "l1\nl2\nl3 xyz");
    EXPECT_TRUE(two->active);
}

TEST_F(FileCommands, CommandLineGotoAndKey) {
    std::string p = dir.path("k.txt");
    {
        char stored[NKEY];
        crypt_store_key("sesame", stored);
        set_buffer_text("open sesame\nline two");
        curbp->modes |= MDCRYPT;
        std::memcpy(curbp->crypt_key, stored, NKEY);
        ASSERT_EQ(writeout(p.c_str(), "w"), TRUE);
        // Encryption is turned off here again, so it is the -k argument that has to get the file
        // deciphered.
        curbp->modes &= ~MDCRYPT;
    }
    std::vector<std::string> args = {"vexil", "-ksesame", "-g2", "-p6", p};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    dcline(static_cast<int>(argv.size()), argv.data(), TRUE);
    // The pointers in argv refer to the strings' own storage, so dcline can shorten the argument
    // in place.
    EXPECT_STREQ(argv[1], "-k");  // the key no longer shows in the process's arguments
    EXPECT_EQ(buffer_text(), "open sesame\nline two");
    EXPECT_EQ(std::string(ltext(curwp->dot_line), 4), "line");
    // Columns on the command line count from one: -p6 gives offset 5, the t of two.
    EXPECT_EQ(curwp->dot_offset, 5);

    std::vector<std::string> bad = {"vexil", "-p99", make("short", "x\n")};
    std::vector<char*> bargv;
    for (auto& a : bad)
        bargv.push_back(a.data());
    dcline(static_cast<int>(bargv.size()), bargv.data(), TRUE);
    EXPECT_EQ(last_message(), "[Bogus goto argument]");
}

// A path of about len characters in the scratch directory: directories of 200 characters
// and a file name that brings it to exactly len.
std::string long_path(const std::string& top, size_t len) {
    std::string d = top;
    while (d.size() + 1 + 200 + 1 + 20 < len)
        d += "/" + std::string(200, 'd');
    std::filesystem::create_directories(d);
    return d + "/" + std::string(len - d.size() - 1, 'f');
}

// Long names are taken whole from the command line and the prompts: a 325-character name
// cut at 255 characters once named, read and overwrote another file.
TEST_F(FileCommands, LongFileNamesAreTakenWhole) {
    for (size_t len : {325, 4000}) {
        std::string p = long_path(dir.path("n" + std::to_string(len)), len);
        std::string cut = p.substr(0, 255);
        ASSERT_EQ(p.size(), len);
        write_file(p, "whole\n");
        write_file(cut, "other\n");  // the file the name cut at 255 characters named
        ASSERT_EQ(read_file(cut), "other\n") << len;
        std::vector<std::string> args = {"vexil", p};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        ASSERT_EQ(dcline(static_cast<int>(argv.size()), argv.data(), TRUE), TRUE) << len;
        EXPECT_EQ(std::string(curbp->file_name), p) << len;
        EXPECT_EQ(buffer_text(), "whole") << len;
        set_buffer_text("written");
        EXPECT_EQ(run_keys(WRITE + p + keys("Ret")), TRUE) << len;
        EXPECT_EQ(last_message(), "[Wrote 1 line]") << len;
        EXPECT_EQ(read_file(p), "written\n") << len;
        EXPECT_EQ(read_file(cut), "other\n") << len;
        EXPECT_EQ(find(p), TRUE);  // the buffer that holds it is found by its whole name
        EXPECT_EQ(last_message(), "[Old buffer]") << len;
        set_buffer_text("from a command line");
        EXPECT_EQ(docmd(("write-file " + p).c_str()), TRUE) << len;
        EXPECT_EQ(read_file(p), "from a command line\n") << len;
    }
}

// A name longer than the system takes, or one a prompt had to cut, is refused whole:
// cut short it would name another file, which a save would create or overwrite.
TEST_F(FileCommands, AFileNameTooLongIsRefusedAndNothingIsReadOrWritten) {
    std::string prefix = long_path(dir.path("t"), NFILEN - 1);  // the name cut to fit
    write_file(prefix, "another file\n");
    std::string longname = prefix + std::string(100, 'f');
    std::string other = make("other.txt", "other\n");
    std::vector<std::string> args = {"vexil", longname, other};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    EXPECT_EQ(dcline(static_cast<int>(argv.size()), argv.data(), TRUE), TRUE);
    for (buffer* bp = bheadp; bp; bp = bp->next)
        EXPECT_NE(std::string(bp->file_name), prefix) << bp->buf_name;
    EXPECT_STREQ(curbp->buf_name, "other.txt");
    for (const std::string& cmd : {WRITE, FIND, INSERT}) {
        EXPECT_NE(run_keys(cmd + longname + keys("Ret")), TRUE);
        EXPECT_EQ(last_message(), "[File name too long]");
    }
    EXPECT_EQ(docmd(("write-file " + longname).c_str()), FALSE);
    EXPECT_EQ(last_message(), "[File name too long]");
    EXPECT_EQ(run_keys(RENAME + longname + keys("Ret")), FALSE);
    EXPECT_EQ(last_message(), "[File name too long]");
    EXPECT_STREQ(curbp->buf_name, "other.txt");
    EXPECT_EQ(buffer_text(), "other");
    EXPECT_EQ(std::string(curbp->file_name), other);
    EXPECT_EQ(read_file(prefix), "another file\n");
    EXPECT_EQ(readin(longname.c_str(), TRUE), FALSE);
    EXPECT_EQ(writeout(longname.c_str(), "w"), FALSE);
    EXPECT_EQ(last_message(), "[File name too long]");
    EXPECT_EQ(read_file(prefix), "another file\n");
}

TEST_F(FileCommands, HelpShowsTheHelpFileReadOnly) {
    // Makes sure the help file can be found, so that a failure below points at the command.
    ASSERT_NE(flook("vexil.hlp", FALSE), nullptr);
    EXPECT_EQ(run_keys(keys("Esc ?")), TRUE);
    EXPECT_TRUE(curbp->modes & MDVIEW);
    EXPECT_TRUE(curbp->flags & BUF_INVISIBLE);
    EXPECT_NE(buffer_text().find("find-file"), std::string::npos);
}

TEST_F(FileCommands, FlookWithASlashTriesOnlyThatName) {
    std::string p = make("vexil.hlp", "x");
    EXPECT_STREQ(flook(p.c_str(), TRUE), p.c_str());
    EXPECT_EQ(flook(dir.path("nothing").c_str(), TRUE), nullptr);
    // A name without a slash is searched for, and a search that finds nothing also gives a null
    // pointer.
    EXPECT_EQ(flook("no-such-file-anywhere.cmd", TRUE), nullptr);
}

}  // namespace
}  // namespace vexil::testing

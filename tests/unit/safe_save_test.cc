// Saving keeps what a file is: its other names, owner, mode and attributes, the links that
// lead to it, and its old contents when the write fails; and a file changed on disk since
// it was read is not overwritten without asking.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

class SafeSave : public EditorTest {
   protected:
    scratch_dir dir;
    scratch_dir tmp;  // where the private copies of old contents go
    std::string saved_tmpdir;

    void SetUp() override {
        EditorTest::SetUp();
        if (const char* t = std::getenv("TMPDIR")) saved_tmpdir = t;
        ::setenv("TMPDIR", tmp.path("").c_str(), 1);
    }
    void TearDown() override {
        ffwrite_inject(-1);
        if (saved_tmpdir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        EditorTest::TearDown();
    }

    // Reads path into the current buffer and replaces its text by text, changed.
    void edit(const std::string& path, const std::string& text) {
        curbp->flags &= ~BUF_CHANGED;
        ASSERT_EQ(readin(path.c_str(), FALSE), TRUE);  // no lock beside the file
        set_buffer_text(text);
        curbp->flags |= BUF_CHANGED;
    }
    static int count_entries(const std::string& d) {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(d))
            (void)e, ++n;
        return n;
    }
    static struct stat stat_of(const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st;
    }
};

TEST_F(SafeSave, AHardLinkKeepsSeeingTheNewText) {
    std::string p = dir.make("a", "old\n"), other = dir.path("b");
    ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
    ino_t ino = stat_of(p).st_ino;
    edit(p, "new");
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(last_message(), "[Wrote 1 line]");
    EXPECT_EQ(read_file(other), "new\n");
    EXPECT_EQ(stat_of(p).st_ino, ino);
    EXPECT_EQ(count_entries(dir.path("")), 2);
    EXPECT_EQ(count_entries(tmp.path("")), 0);
}

TEST_F(SafeSave, SetIdBitsAndExtendedAttributesStay) {
    std::string p = dir.make("tool", "old\n");
    ASSERT_EQ(::chmod(p.c_str(), 06755), 0);
    bool xattrs = ::setxattr(p.c_str(), "user.origin", "kept", 4, 0) == 0;
    edit(p, "new");
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(stat_of(p).st_mode & 07777, 06755u);
    EXPECT_EQ(read_file(p), "new\n");
    if (xattrs) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(p.c_str(), "user.origin", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    EXPECT_EQ(count_entries(dir.path("")), 1);
}

// Files of root's that another user may write, in directories of three kinds: saved by
// that user, each keeps its owner and is written in place, leaving nothing behind.
TEST_F(SafeSave, AnotherUsersWritableFileKeepsItsOwnerInAnyDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user's";
    struct {
        const char* what;
        mode_t dir_mode;
    } cases[] = {{"open directory", 0777}, {"read-only directory", 0555}, {"sticky", 01777}};
    for (auto& c : cases) {
        std::string sub = dir.path(c.what);
        ASSERT_EQ(::mkdir(sub.c_str(), 0777), 0);
        std::string p = sub + "/shared";
        write_file(p, "old\n");
        ::chmod(p.c_str(), 0666);
        ::chmod(sub.c_str(), c.dir_mode);
        edit(p, "changed by another");
        int s;
        {
            unprivileged as_user;
            s = filesave(FALSE, 0);
        }
        EXPECT_EQ(s, TRUE) << c.what << ": " << last_message();
        EXPECT_EQ(read_file(p), "changed by another\n") << c.what;
        EXPECT_EQ(stat_of(p).st_uid, 0u) << c.what;
        EXPECT_EQ(stat_of(p).st_mode & 07777, 0666u) << c.what;
        EXPECT_EQ(count_entries(sub), 1) << c.what;
        EXPECT_EQ(count_entries(tmp.path("")), 0) << c.what;
        ::chmod(sub.c_str(), 0777);
    }
}

TEST_F(SafeSave, ALinkToALongPathStaysALink) {
    std::string deep = dir.path("");
    while (deep.size() < 300)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    std::string target = deep + "/real.txt";
    write_file(target, "old\n");
    std::string link = dir.path("short");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    set_buffer_text("new");
    bytecopy(curbp->file_name, link.c_str(), NFILEN - 1);
    curbp->flags |= BUF_CHANGED;
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    struct stat lst;
    ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(count_entries(deep), 1);
}

TEST_F(SafeSave, AFullLengthNameWithAOneLetterFileSaves) {
    std::string d = dir.path("");
    while (d.size() < NFILEN - 3)
        d += "/" + std::string(std::min<size_t>(60, NFILEN - 4 - d.size()), 'p');
    std::filesystem::create_directories(d);
    std::string p = d + "/x";
    ASSERT_EQ(p.size(), static_cast<size_t>(NFILEN - 1));
    write_file(p, "old\n");
    edit(p, "new");
    EXPECT_EQ(filesave(FALSE, 0), TRUE) << last_message();
    EXPECT_EQ(read_file(p), "new\n");
    EXPECT_EQ(count_entries(d), 1);
}

// A disk that fails part-way through the new text: whichever way the file is written, the
// old contents are what stays, with nothing left beside it or in the temporary directory.
TEST_F(SafeSave, AFailingWriteLeavesTheOldContentsAndNoTemporary) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "new line " + std::to_string(i) + "\n";
    text.pop_back();
    std::string old = "the old contents\nin two lines\n";
    for (bool linked : {false, true}) {  // a second name forces the write in place
        scratch_dir d;
        std::string p = d.make("doc", old);
        if (linked) {
            ASSERT_EQ(::link(p.c_str(), d.path("alias").c_str()), 0);
        }
        edit(p, text);
        ffwrite_inject(1000);
        EXPECT_EQ(filesave(FALSE, 0), FALSE) << linked;
        ffwrite_inject(-1);
        EXPECT_EQ(last_message(), "Write I/O error") << linked;
        EXPECT_EQ(read_file(p), old) << linked;
        EXPECT_TRUE(curbp->flags & BUF_CHANGED);
        EXPECT_EQ(count_entries(d.path("")), linked ? 2 : 1);
        EXPECT_EQ(count_entries(tmp.path("")), 0);
        EXPECT_EQ(filesave(FALSE, 0), TRUE);
        EXPECT_EQ(read_file(p), text + "\n");
    }
}

TEST_F(SafeSave, AFileChangedOnDiskIsWrittenOnlyWhenConfirmed) {
    std::string p = dir.make("notes", "as read\n");
    edit(p, "mine");
    EXPECT_EQ(filesave(FALSE, 0), TRUE);  // unchanged on disk: no question
    curbp->flags |= BUF_CHANGED;
    write_file(p, "theirs, longer than before\n");
    type("n");
    EXPECT_EQ(filesave(FALSE, 0), FALSE);
    EXPECT_EQ(last_message(), "[Aborted]");
    EXPECT_EQ(read_file(p), "theirs, longer than before\n");
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);
    type("y");
    EXPECT_EQ(filesave(FALSE, 0), TRUE);
    EXPECT_EQ(read_file(p), "mine\n");
    curbp->flags |= BUF_CHANGED;
    EXPECT_EQ(filesave(FALSE, 0), TRUE);  // our own write is what the disk now holds
    EXPECT_TRUE(script.keys.empty());
}

}  // namespace
}  // namespace vexil::testing

// File locks: the lock directory and its lock files, the holder and the question, stale
// locks, the table, the errors, and two editors reaching for one file at once.
#include "host/lock.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/file.hh"
#include "keys.hh"
#include "scripted_term.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

// Runs each test with a fresh scratch directory as the working directory, so a bare name such as
// "f" is locked through _xlk inside it. The old directory is read at construction, before SetUp
// moves away, and TearDown goes back to it before dir is destroyed.
class Locks : public EditorTest {
   protected:
    scratch_dir dir;
    std::string old_cwd = std::filesystem::current_path();
    void SetUp() override {
        EditorTest::SetUp();
        std::filesystem::current_path(dir.path(""));
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        EditorTest::TearDown();
    }
    // A lock file as another editor leaves it.
    void foreign_lock(const std::string& file, long pid, const std::string& user,
                      const std::string& host,
                      const std::string& time = "Tue Dec 22 10:00:00 2026") {
        // An existing directory is no error here, so a test may leave several locks in turn.
        std::filesystem::create_directory(dir.path("_xlk"));
        write_file(dir.path("_xlk/" + file),
                   std::to_string(pid) + "\n" + user + "\n" + host + "\n" + time + "\n");
    }
    static std::string hostname() {
        // Zero-filled and read one byte short, so the name stays terminated even if it is cut.
        char h[256] = {};
        gethostname(h, sizeof h - 1);
        return h;
    }
    // A process number that no process has any more.
    static long dead_pid() {
        pid_t p = fork();
        // _exit keeps the child from running the test program's own exit handlers.
        if (p == 0) _exit(0);
        // Reaping matters: until then the ended child is a zombie and its number is still taken.
        waitpid(p, nullptr, 0);
        return p;
    }
};

TEST_F(Locks, AFileIsLockedOnceBesideItAndReleasedAtTheEnd) {
    setenv("USER", "carol", 1);
    setenv("HOST", "here", 1);
    EXPECT_EQ(lockchk("notes.txt"), TRUE);
    // The second request for the same name succeeds and must not add an entry, so the count stays
    // at 1.
    EXPECT_EQ(lockchk("notes.txt"), TRUE);
    EXPECT_EQ(lock_count(), 1);
    std::string text = read_file(dir.path("_xlk/notes.txt"));
    std::string head = std::to_string(getpid()) + "\ncarol\nhere\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Just the length is checked for the time, since its value depends on the clock.
    EXPECT_EQ(text.size(), head.size() + 25);  // the 24-character time and its newline
    // With a directory the lock sits in that directory's _xlk.
    std::filesystem::create_directory(dir.path("sub"));
    std::string other = dir.path("sub/a.txt");
    EXPECT_EQ(lockchk(other.c_str()), TRUE);
    EXPECT_TRUE(std::filesystem::exists(dir.path("sub/_xlk/a.txt")));
    EXPECT_EQ(lockrel(), TRUE);
    EXPECT_EQ(lock_count(), 0);
    // Releasing takes away the _xlk directories too, once their lock files are gone.
    EXPECT_FALSE(std::filesystem::exists(dir.path("_xlk")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("sub/_xlk")));
    unsetenv("HOST");
}

TEST_F(Locks, WithoutUserTheHolderIsUnknown) {
    const char* user = std::getenv("USER");
    // Copied because unsetenv may invalidate the pointer; afterwards user is just tested for null.
    std::string saved = user ? user : "";
    unsetenv("USER");
    unsetenv("HOST");
    EXPECT_EQ(lockchk("f"), TRUE);
    // The 12 is a newline, the 9 characters of "<unknown>", another newline and the first
    // character of the host name, which stands in for HOST when that is unset.
    EXPECT_EQ(read_file(dir.path("_xlk/f")).substr(0, std::to_string(getpid()).size() + 12),
              std::to_string(getpid()) + "\n<unknown>\n" + hostname().substr(0, 1));
    if (user) setenv("USER", saved.c_str(), 1);
}

TEST_F(Locks, ALiveHolderIsNamedAndTheUserDecides) {
    foreign_lock("f", getpid(), "alice", "elsewhere");
    std::string before = read_file(dir.path("_xlk/f"));
    type("y");
    EXPECT_EQ(lockchk("f"), TRUE);  // go on without a lock of our own
    EXPECT_EQ(last_message(),
              "File in use by alice@elsewhere at Tue Dec 22 10:00:00 2026, overide? [y/n]?");
    EXPECT_EQ(lock_count(), 0);
    for (const char* answer : {"n", "^G"}) {
        type(keys(answer));
        EXPECT_EQ(lockchk("f"), ABORT) << answer;
    }
    EXPECT_EQ(read_file(dir.path("_xlk/f")), before);
    // A stale number on another host is not ours to judge: asked too.
    foreign_lock("g", dead_pid(), "bob", "otherhost");
    type("n");
    EXPECT_EQ(lockchk("g"), ABORT);
}

// Declining the question does not make readin fail: the text is loaded, but the buffer is in view
// mode, so it cannot be changed.
TEST_F(Locks, ADeclinedLockReadsTheFileForViewing) {
    std::string p = dir.make("f", "text\n");
    foreign_lock("f", getpid(), "alice", "elsewhere");
    type("n");
    EXPECT_EQ(readin("f", TRUE), TRUE);
    EXPECT_TRUE(curbp->modes & MDVIEW);
    EXPECT_EQ(buffer_text(), "text");
}

TEST_F(Locks, AStaleLockOnThisHostIsReplacedSilently) {
    long dead = dead_pid();
    foreign_lock("f", dead, "alice", hostname());
    // Emptied so that the search below sees just what this lockchk call says.
    script.messages.clear();
    EXPECT_EQ(lockchk("f"), TRUE);
    EXPECT_EQ(lock_count(), 1);
    // The newline is compared too, so that 12 would not pass for the start of 123.
    EXPECT_EQ(read_file(dir.path("_xlk/f")).substr(0, std::to_string(getpid()).size() + 1),
              std::to_string(getpid()) + "\n");
    for (const std::string& m : script.messages)
        EXPECT_EQ(m.find("overide"), std::string::npos) << m;
}

TEST_F(Locks, LongLinesInALockFileAreCutNotOverflowed) {
    foreign_lock("f", getpid(), std::string(300, 'u'), std::string(300, 'h'),
                 std::string(300, 't'));
    // dolock returns the holder's text when it meets a lock. 300 u's alone overfill the room, so
    // 127 of them are left and neither host nor time appears.
    EXPECT_EQ(std::string(dolock("f")), std::string(127, 'u'));  // the holder text's room
    type("n");
    EXPECT_EQ(lockchk("f"), ABORT);
    // "File in use by " is 15 characters, which leaves five of the u's in the 20 compared.
    EXPECT_EQ(last_message().substr(0, 20), "File in use by uuuuu");
}

TEST_F(Locks, ErrorsAreReportedWithTheSystemsReason) {
    struct error_case {
        std::string name;
        const char* message;
    };
    // A plain file used as a directory in "plain/x" gives the "Not a directory" case.
    dir.make("plain", "");
    std::filesystem::create_directory(dir.path("locked"));
    ::chmod(dir.path("locked").c_str(), 0555);
    // Root is not held back by mode 0555, so the permission case needs an ordinary user. This
    // comes after the files and directories have been set up.
    unprivileged as_user;
    for (const error_case& c : {
             error_case{"/nonexistent-dir/x",
                        "LOCK ERROR -- Path not found - No such file or directory"},
             error_case{"plain/x", "LOCK ERROR -- Illegal Path - Not a directory"},
             error_case{dir.path("locked/x"),
                        "LOCK ERROR -- Permission Denied - Permission denied"},
         }) {
        EXPECT_EQ(lockchk(c.name.c_str()), ABORT) << c.name;
        EXPECT_EQ(last_message(), c.message) << c.name;
    }
    EXPECT_EQ(lock_count(), 0);
}

TEST_F(Locks, TheTableHoldsTwoHundredFiftySixFiles) {
    for (int i = 0; i < NLOCKS; ++i)
        ASSERT_EQ(lockchk(("f" + std::to_string(i)).c_str()), TRUE) << i;
    EXPECT_EQ(lockchk("one-more"), ABORT);
    EXPECT_EQ(last_message(), "LOCK ERROR: Lock table full");
    // f7 was locked in the loop above, so it must be found before the full table is held against
    // it.
    EXPECT_EQ(lockchk("f7"), TRUE);  // one held already needs no room
    EXPECT_EQ(lockrel(), TRUE);
    EXPECT_FALSE(std::filesystem::exists(dir.path("_xlk")));
}

TEST_F(Locks, WithoutMemoryForTheTableTheLockIsTakenBack) {
    room_inject(1, true);
    EXPECT_EQ(lockchk("f"), ABORT);
    // Ends the shortage before the results are checked.
    room_inject(0);
    EXPECT_EQ(last_message(), "Cannot lock, out of memory");
    EXPECT_EQ(lock_count(), 0);
    // The failure must leave nothing on disk, or other editors would meet a lock that no table
    // entry would ever release.
    EXPECT_FALSE(std::filesystem::exists(dir.path("_xlk")));
}

TEST_F(Locks, AMissingLockFileIsReportedWhenReleasing) {
    ASSERT_EQ(lockchk("f"), TRUE);
    std::filesystem::remove(dir.path("_xlk/f"));
    EXPECT_EQ(lockrel(), FALSE);
    EXPECT_EQ(last_message(), "could not remove lock file - No such file or directory");
    // The entry is dropped although its file could not be removed, so a later release does not try
    // it again.
    EXPECT_EQ(lock_count(), 0);
}

// Runs plant as another user when the tests run as root (the second user of a shared
// directory); as ourselves otherwise.
template <class Plant>
void as_other_user(bool other, Plant plant) {
    if (!other) return plant();
    unprivileged as_user;
    plant();
}

// A file in a fresh directory of the given mode, writable by anyone; its path.
std::string file_in(const std::string& where, mode_t mode) {
    ::mkdir(where.c_str(), 0777);
    ::chmod(where.c_str(), mode);
    std::string file = where + "/f";
    write_file(file, "text\n");
    ::chmod(file.c_str(), 0666);
    return file;
}

// Reads file with its lock, edits it and saves it: the lock could not be made, which is
// told, and the file is edited and saved all the same.
void edit_unlocked(const std::string& file, const std::string& why) {
    curbp->modes = 0;
    EXPECT_EQ(readin(file.c_str(), TRUE), TRUE) << file;
    EXPECT_EQ(last_message(), "[Cannot lock " + file + ": " + why + "]");
    EXPECT_FALSE(curbp->modes & MDVIEW) << file;
    set_buffer_text("edited");
    curbp->flags |= BUF_CHANGED;
    EXPECT_EQ(filesave(FALSE, 0), TRUE) << file << ": " << last_message();
    EXPECT_EQ(read_file(file), "edited\n");
}

// A lock directory planted as a link to a directory of someone's choosing is never used:
// no lock file goes there, and the file is edited without a lock. Under root the link is
// also planted by another user in a shared sticky directory, as it would be in /tmp.
TEST_F(Locks, APlantedLinkIsNeverFollowed) {
    for (bool other : {false, true}) {
        if (other && ::geteuid() != 0) continue;  // one user cannot play two
        std::string where = dir.path(other ? "shared" : "mine");
        std::string file = file_in(where, other ? 01777 : 0755);
        as_other_user(other, [&] {
            ASSERT_EQ(::mkdir((where + "/target").c_str(), 0777), 0);
            ASSERT_EQ(::symlink("target", (where + "/_xlk").c_str()), 0);
        });
        EXPECT_EQ(lockchk(file.c_str()), ABORT);
        EXPECT_EQ(last_message(),
                  "LOCK ERROR -- _xlk is a symbolic link - Too many levels of symbolic links");
        edit_unlocked(file, "_xlk is a symbolic link");
        EXPECT_EQ(lock_count(), 0);
        EXPECT_TRUE(std::filesystem::is_empty(where + "/target")) << other;
    }
}

// The lock directory is held open: renamed away and replaced by a link or by another
// directory holding a file of the lock's name, it still loses only our lock file.
TEST_F(Locks, ALockDirectoryMovedMeanwhileLosesOnlyOurLock) {
    for (bool by_link : {true, false}) {
        std::string where = dir.path(by_link ? "link" : "dir");
        std::string file = file_in(where, 0755);
        ASSERT_EQ(lockchk(file.c_str()), TRUE);
        std::string victims = by_link ? where + "/victims" : where + "/_xlk";
        ASSERT_EQ(::rename((where + "/_xlk").c_str(), (where + "/moved").c_str()), 0);
        ASSERT_EQ(::mkdir(victims.c_str(), 0755), 0);
        write_file(victims + "/f", "a victim\n");
        if (by_link) {
            ASSERT_EQ(::symlink("victims", (where + "/_xlk").c_str()), 0);
        }
        EXPECT_EQ(lockrel(), TRUE);
        EXPECT_EQ(read_file(victims + "/f"), "a victim\n") << by_link;
        EXPECT_FALSE(std::filesystem::exists(where + "/moved/f")) << by_link;
        EXPECT_TRUE(std::filesystem::exists(where + "/moved")) << "not ours to remove";
    }
}

// A lock directory that the creation mask leaves open to all is made sticky, so that one
// user cannot take another's lock away, and is used.
TEST_F(Locks, ALockDirectoryOpenToAllIsMadeSticky) {
    mode_t mask = ::umask(0);
    EXPECT_EQ(lockchk("f"), TRUE);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("_xlk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    EXPECT_EQ(lockrel(), TRUE);
}

// A lock that cannot be made never takes the file away: a read-only directory, a stray file
// named _xlk, a lock directory anyone may change, and (under root) another user's lock
// directory in a shared sticky directory. Only declining another's lock gives VIEW.
TEST_F(Locks, ALockThatCannotBeMadeLeavesTheFileToEdit) {
    {
        std::string file = file_in(dir.path("read-only"), 0555);
        unprivileged as_user;
        edit_unlocked(file, "Permission denied");
    }
    std::string stray = file_in(dir.path("stray"), 0755);
    write_file(dir.path("stray/_xlk"), "not a directory\n");
    edit_unlocked(stray, "_xlk is not a directory");
    EXPECT_EQ(read_file(dir.path("stray/_xlk")), "not a directory\n");

    std::string open = file_in(dir.path("open"), 0755);
    ASSERT_EQ(::mkdir(dir.path("open/_xlk").c_str(), 0777), 0);
    ::chmod(dir.path("open/_xlk").c_str(), 0777);
    edit_unlocked(open, "_xlk may be changed by anyone");

    if (::geteuid() == 0) {
        std::string shared = file_in(dir.path("sticky"), 01777);
        as_other_user(true, [&] { ASSERT_EQ(::mkdir(dir.path("sticky/_xlk").c_str(), 0755), 0); });
        edit_unlocked(shared, "_xlk belongs to another user");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("sticky/_xlk")));
    }
    EXPECT_EQ(lock_count(), 0);
}

// The rounds of a stress test: all of them, or fewer when VEXIL_STRESS_ROUNDS asks for fewer
// (./dev test's quick pass; ctest -L stress runs them all).
int stress_rounds(int all) {
    const char* asked = std::getenv("VEXIL_STRESS_ROUNDS");
    int n = asked ? std::atoi(asked) : 0;
    return n > 0 && n < all ? n : all;
}

using LockStress = Locks;

// Two editors starting on one file at the same moment: exactly one of them holds the lock,
// the other meets it, also when both find a stale lock to replace (every other round). Both
// stay alive until both have decided, as editors would.
TEST_F(LockStress, OfTwoEditorsAtOnceExactlyOneHoldsTheLock) {
    long dead = dead_pid();
    int rounds = stress_rounds(300);
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) foreign_lock("shared.txt", dead, "alice", hostname());
        int go[2], result[2], done[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(result), 0);
        ASSERT_EQ(pipe(done), 0);
        pid_t kids[2];
        for (pid_t& k : kids) {
            k = fork();
            if (k == 0) {
                close(go[1]);
                close(done[1]);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
                c = dolock("shared.txt") ? 'm' : 'h';   // met a lock, or holds it
                if (write(result[1], &c, 1) != 1) _exit(3);
                if (read(done[0], &c, 1) != 0) _exit(3);
                _exit(0);
            }
        }
        close(go[0]);
        close(go[1]);
        close(result[1]);
        close(done[0]);
        int holders = 0;
        char c;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(read(result[0], &c, 1), 1);
            holders += c == 'h';
        }
        close(result[0]);
        close(done[1]);
        for (pid_t k : kids)
            waitpid(k, nullptr, 0);
        ASSERT_EQ(holders, 1) << "round " << round;
        std::filesystem::remove(dir.path("_xlk/shared.txt"));
        ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("_xlk")), {}), 0);
    }
}

}  // namespace
}  // namespace vexil::testing

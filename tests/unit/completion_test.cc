// Name completion at the message line: commands, buffers and files, the '?' list, and the
// home-directory and environment expansion of file names; the directory enumeration.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "display/display.hh"
#include "editor_fixture.hh"
#include "host/dir.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "keys.hh"
#include "scratch_dir.hh"
#include "text/buffer.hh"
#include "text/helpers.hh"

namespace vexil::testing {
namespace {

// The lines of "[Completion list]", or nothing when it was never made.
std::vector<std::string> completion_list() { return list_lines("[Completion list]"); }

// The command names of the table that start with prefix, in table order.
std::vector<std::string> commands_starting(const std::string& prefix) {
    std::vector<std::string> out;
    // With start position 0, rfind can match only at the very beginning of the name, so this tests
    // for a prefix without scanning the rest.
    for (int i = 0; i < numfunc; ++i)
        if (std::string(namval(i)).rfind(prefix, 0) == 0) out.emplace_back(namval(i));
    return out;
}

// A std::string must not be built from a null pointer, so a null answer becomes a text and a wrong
// null shows up as a plain mismatch.
std::string answer(const char* p) { return p ? std::string(p) : std::string("<none>"); }

// The lists are checked as buffers: their pop-ups do not wait for a key.
class Completion : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        popwait = FALSE;
        popwait = FALSE;
    }
};

TEST_F(Completion, CommandPrefixGrowsToTheSharedPartAndListsTheMatches) {
    // Several commands start with "desc", so the first space only grows the text to "describe-"
    // and makes the list; the prompt stays open for the "k".
    type("desc ");
    type("k ");  // "describe-k" is whole: the space ends the prompt
    const char* got = complete(": bind-to-key ", nullptr, CMP_COMMAND, NSTRING);
    EXPECT_EQ(answer(got), "describe-key");
    EXPECT_TRUE(script.keys.empty());
    EXPECT_EQ(completion_list(), commands_starting("describe-"));
    bool shown = false;
    // All messages are searched, not just the last, because the keys typed after this stage can
    // rewrite the prompt.
    for (const std::string& m : script.messages)
        shown |= m == ": bind-to-key describe-";
    EXPECT_TRUE(shown);
}

TEST_F(Completion, UniqueCommandCompletesWithoutReturn) {
    type(keys("unb Tab"));
    EXPECT_EQ(answer(complete(": ", nullptr, CMP_COMMAND, NSTRING)), "unbind-key");
    EXPECT_TRUE(completion_list().empty());  // nothing needed listing
}

TEST_F(Completion, QuestionMarkListsAndKeepsTheText) {
    type("de?");
    type(keys("Ret"));
    EXPECT_EQ(answer(complete(": ", nullptr, CMP_COMMAND, NSTRING)), "de");
    EXPECT_EQ(completion_list(), commands_starting("de"));
    EXPECT_EQ(message_line(), ": de");  // the prompt is shown again after the list
}

TEST_F(Completion, SpaceWithNothingTypedListsEveryName) {
    type(keys("Space Ret"));
    EXPECT_EQ(answer(complete(": ", nullptr, CMP_COMMAND, NSTRING)), "");
    EXPECT_EQ(completion_list().size(), static_cast<size_t>(numfunc));
}

TEST_F(Completion, ListIsShownInAnotherWindow) {
    popflag = FALSE;  // the pop-up window rather than the full-screen pop-up
    type(keys("? Ret"));
    complete(": ", nullptr, CMP_COMMAND, NSTRING);
    buffer* list = bfind("[Completion list]", FALSE, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(curwp->buffer, list);
    ASSERT_NE(wheadp->next, nullptr);
    EXPECT_TRUE(wheadp->buffer == list || wheadp->next->buffer == list);
    EXPECT_TRUE(list->modes & MDVIEW);
}

TEST_F(Completion, ReturnOnNothingGivesTheDefault) {
    const char* dflt = "main";
    type(keys("Ret"));
    EXPECT_EQ(complete("Use buffer", dflt, CMP_BUFFER, NBUFN), dflt);
    EXPECT_EQ(last_message(), "Use buffer[main]:");
}

TEST_F(Completion, AbortGivesNone) {
    type(keys("ma ^G"));
    EXPECT_EQ(complete("Use buffer", nullptr, CMP_BUFFER, NBUFN), nullptr);
    EXPECT_EQ(message_line(), "[Aborted]");
}

TEST_F(Completion, BufferNamesCompleteInListOrder) {
    bfind("alpha", TRUE, 0);
    bfind("alpine", TRUE, 0);
    bfind("beta", TRUE, 0);
    type(keys("al Space ^H ^H x Ret"));  // "alp", ambiguous: listed; then edited to "ax"
    EXPECT_EQ(answer(complete("Use buffer", nullptr, CMP_BUFFER, NBUFN)), "ax");
    EXPECT_EQ(completion_list(), (std::vector<std::string>{"alpha", "alpine"}));
    type("b ");
    EXPECT_EQ(answer(complete("Use buffer", nullptr, CMP_BUFFER, NBUFN)), "beta");
}

TEST_F(Completion, PrefixMatchingNothingBeepsAndListsNothing) {
    type(keys("zz Space Ret"));
    EXPECT_EQ(answer(complete("Use buffer", nullptr, CMP_BUFFER, NBUFN)), "zz");
    EXPECT_EQ(script.bells, 1);
    EXPECT_TRUE(completion_list().empty());
    EXPECT_NE(bfind("[Completion list]", FALSE, 0), nullptr);
}

TEST_F(Completion, FunctionKeysAndControlCharactersAreNotTyped) {
    type("a");
    type_code(0);
    type_code(SPEC >> 8);
    type_code('P');
    type(keys("^A b Ret"));
    EXPECT_EQ(answer(complete(": ", nullptr, CMP_COMMAND, NSTRING)), "ab");
}

TEST_F(Completion, NamesHoldAtMost127Characters) {
    type(std::string(130, 'q') + keys("Ret"));
    EXPECT_EQ(answer(complete("Use buffer", nullptr, CMP_BUFFER, NBUFN)), std::string(127, 'q'));
}

TEST_F(Completion, BufferPromptFindsOrMakes) {
    bfind("other", TRUE, 0);
    type("oth ");
    EXPECT_EQ(getcbuf("Use buffer", "main", FALSE), bfind("other", FALSE, 0));
    type(keys("^G"));
    EXPECT_EQ(getcbuf("Use buffer", "main", FALSE), nullptr);
    type(keys("fresh Ret"));
    EXPECT_EQ(getcbuf("Use buffer", nullptr, FALSE), nullptr);
    type(keys("fresh Ret"));
    buffer* bp = getcbuf("Use buffer", nullptr, TRUE);
    ASSERT_NE(bp, nullptr);
    EXPECT_STREQ(bp->buf_name, "fresh");
}

TEST_F(Completion, CommandPromptGivesTheFunction) {
    type(keys("exit-vexil Ret"));
    EXPECT_NE(getname(": "), nullptr);
    type(keys("no-such-command Ret"));
    EXPECT_EQ(getname(": "), nullptr);
}

// A private directory: sub/ (a directory), file.txt, fila.c, and a FIFO.
class FileCompletion : public EditorTest {
   protected:
    scratch_dir scratch;
    // The initialiser reads scratch, and members are initialised in the order of their
    // declaration, so scratch must stay above dir.
    std::string dir = scratch.dir();
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before a test looks at them.
        std::ofstream(dir + "/file.txt") << "x\n";
        std::ofstream(dir + "/fila.c") << "y\n";
        std::ofstream(dir + "/sub/inner") << "z\n";
        ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
        const char* home = std::getenv("HOME");
        // Kept apart from the text so that TearDown can tell an unset HOME from an empty one.
        had_home = home != nullptr;
        if (home) old_home = home;
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a changed HOME would otherwise reach
        // the tests that run later.
        if (had_home)
            setenv("HOME", old_home.c_str(), 1);
        else
            unsetenv("HOME");
        unsetenv("VEXIL_TEST_DIR");
        EditorTest::TearDown();
    }
    bool had_home = false;
    std::string old_home;
};

TEST_F(FileCompletion, EnumerationMarksDirectoriesAndSkipsFifos) {
    std::set<std::string> seen;
    // The "f" after the last slash does not filter: "sub/" and the dot entries come back too, so
    // matching a prefix is left to the caller. A set is used because directory order is not fixed.
    for (const char* e = getffile((dir + "/f").c_str()); e; e = getnfile())
        seen.insert(e);
    std::set<std::string> want = {dir + "/./", dir + "/../", dir + "/sub/", dir + "/file.txt",
                                  dir + "/fila.c"};
    EXPECT_EQ(seen, want);
    // A directory that cannot be opened ends the enumeration at once, and asking for the next
    // entry still gives null.
    EXPECT_EQ(getffile((dir + "/missing/x").c_str()), nullptr);
    EXPECT_EQ(getnfile(), nullptr);
}

TEST_F(FileCompletion, DirectoryPrefixListsItsEntries) {
    type(dir + keys("/? Ret"));
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), dir + "/");
    std::vector<std::string> list = completion_list();
    std::set<std::string> got(list.begin(), list.end());
    std::set<std::string> want = {dir + "/./", dir + "/../", dir + "/sub/", dir + "/file.txt",
                                  dir + "/fila.c"};
    EXPECT_EQ(got, want);
}

TEST_F(FileCompletion, SingleDirectoryKeepsThePromptOpen) {
    type(dir + keys("/s Space Ret"));
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), dir + "/sub/");
    type(dir + "/s i ");  // into the directory, and its one file
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), dir + "/sub/inner");
}

TEST_F(FileCompletion, SharedPrefixThenAUniqueFile) {
    type(dir + keys("/fi Space Ret"));
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), dir + "/fil");
    std::vector<std::string> list = completion_list();
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()),
              (std::set<std::string>{dir + "/file.txt", dir + "/fila.c"}));
    type(dir + "/file ");
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), dir + "/file.txt");
}

// A file name completes whole up to the file field's length, not the 127 characters of
// other answers; a key past the field's end beeps, and the name without it is refused.
TEST_F(FileCompletion, ALongFileNameCompletesWholeAndOneTooLongIsRefused) {
    std::string deep = dir;
    while (deep.size() < NFILEN - 300)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    std::string name = deep + "/long" + std::string(NFILEN - 7 - deep.size(), 'x');
    ASSERT_EQ(name.size(), static_cast<size_t>(NFILEN - 2));
    std::ofstream(name) << "x\n";
    type(deep + "/lo ");
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), name);
    type(name + keys("y Ret"));
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), name + "y");
    EXPECT_EQ(script.bells, 0);
    type(name + keys("yz Ret"));
    EXPECT_EQ(complete("Write file", nullptr, CMP_FILE, NFILEN), nullptr);
    EXPECT_EQ(script.bells, 1);
    EXPECT_EQ(last_message(), "[File name too long]");
}

// An expansion that does not fit the file field would name another file: refused.
TEST_F(FileCompletion, AnExpansionTooLongForTheFieldIsRefused) {
    setenv("VEXIL_TEST_LONG", ("/" + std::string(NFILEN, 'd')).c_str(), 1);
    type(keys("$VEXIL_TEST_LONG/ Ret"));
    EXPECT_EQ(complete("Write file", nullptr, CMP_FILE, NFILEN), nullptr);
    EXPECT_EQ(last_message(), "[File name too long]");
    unsetenv("VEXIL_TEST_LONG");
}

TEST_F(FileCompletion, NoMatchBeeps) {
    type(dir + keys("/nothing Space Ret"));
    EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), dir + "/nothing");
    EXPECT_EQ(script.bells, 1);
}

TEST_F(FileCompletion, TildeAndDollarExpand) {
    setenv("HOME", dir.c_str(), 1);
    setenv("VEXIL_TEST_DIR", (dir + "/sub").c_str(), 1);
    struct expansion {
        std::string typed, result;
    } cases[] = {
        {"~/", dir + "/"},
        {"~/fil", dir + "/fil"},
        {"~vexil-no-such-user/", "/tmp/vexil-no-such-user/"},
        {"$HOME/", dir + "/"},
        {"$VEXIL_TEST_DIR/in", dir + "/sub/in"},
        {"$VEXIL_UNSET_VARIABLE/", "/"},
    };
    for (const expansion& c : cases) {
        type(c.typed + keys("Ret"));
        EXPECT_EQ(answer(complete("Find file", nullptr, CMP_FILE, NFILEN)), c.result) << c.typed;
        EXPECT_EQ(message_line(), "Find file: " + c.result) << c.typed;
    }
}

TEST_F(FileCompletion, FileNamePromptDefaultsToTheBuffersFile) {
    type(keys("Ret"));
    EXPECT_EQ(gtfilename("Find file"), nullptr);  // no file name, no default
    bytecopy(curbp->file_name, "notes.txt", NFILEN - 1);
    type(keys("Ret"));
    EXPECT_EQ(answer(gtfilename("Find file")), "notes.txt");
    EXPECT_EQ(last_message(), "Find file[notes.txt]:");
}

TEST(Clock, TimesetHasTheDateLayout) {
    std::string t = timeset();
    // An assertion rather than an expectation, because the index checks below need the full
    // length. The layout is that of ctime without its newline: weekday, month, day, hh:mm:ss,
    // year.
    ASSERT_EQ(t.size(), 24u);
    EXPECT_EQ(t[3], ' ');
    EXPECT_EQ(t[13], ':');
    EXPECT_EQ(t[16], ':');
}

}  // namespace
}  // namespace vexil::testing

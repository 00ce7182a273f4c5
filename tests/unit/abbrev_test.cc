// Abbreviations: the table in name order, its commands and lists, and the expansion of
// words as they are typed into an ABBREV buffer, undone in one step.
#include "edit/abbrev.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/main.hh"
#include "display/display.hh"
#include "display/window.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "keys.hh"
#include "macro/exec.hh"
#include "text/buffer.hh"
#include "text/undo.hh"

namespace vexil::testing {
namespace {

// The names of the table in list order.
std::vector<std::string> table_names() {
    std::vector<std::string> out;
    for (abbrev* ap = ab_head; ap; ap = ap->next)
        out.emplace_back(ap->name);
    return out;
}

// Every test starts with abbreviation mode on in the current buffer and with the entry btw, which
// the expected tables and texts include.
class Abbrevs : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        curbp->modes |= MDABBR;
        ab_insert("btw", "by the way");
    }
};

TEST_F(Abbrevs, AWordExpandsAtADelimiterOrACommandKey) {
    struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"btw,", "by the way,"},
        {"say btw\r", "say by the way\n"},  // Return expands before the line breaks
        {"abtw ", "abtw "},                 // only a whole typed word is looked up
        {"btwx ", "btwx "},
        {"(btw)", "(by the way)"},
    };
    for (const auto& c : cases) {
        set_buffer_text("");
        // The buffer is empty, so a word still remembered from the case before cannot stand before
        // the point; this call can only drop it.
        ab_expand();  // nothing typed yet
        run_keys(c.typed);
        EXPECT_EQ(buffer_text(), c.text) << c.typed;
    }
}

TEST_F(Abbrevs, QuickModeExpandsOnTheLastLetter) {
    ab_quick = TRUE;
    // The w completes the name and triggers the expansion without a delimiter, so the s typed next
    // simply follows the inserted text.
    run_keys("btw");
    EXPECT_EQ(buffer_text(), "by the way");
    run_keys("s");
    EXPECT_EQ(buffer_text(), "by the ways");
}

TEST_F(Abbrevs, NothingExpandsWithoutAbbrevModeOrInView) {
    curbp->modes &= ~MDABBR;
    run_keys("btw ");
    EXPECT_EQ(buffer_text(), "btw ");

    set_buffer_text("");
    curbp->modes |= MDABBR;
    // The letters go straight to execute, with no key after them that could expand the word before
    // view mode is on.
    for (char c : std::string("btw"))
        execute(c, FALSE, 1);
    // View mode comes after the typing, since the letters must first get into the buffer.
    curbp->modes |= MDVIEW;
    ab_expand();
    EXPECT_EQ(buffer_text(), "btw");
    EXPECT_STREQ(ab_word, "btw");  // kept for when the buffer can change again
}

TEST_F(Abbrevs, UndoTakesTheExpansionBackInOneStep) {
    run_keys("btw, ");
    ASSERT_EQ(buffer_text(), "by the way, ");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "by the way");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "btw");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "");
}

TEST_F(Abbrevs, TheBellRingsAfterEachExpansionWhenAsked) {
    run_keys("btw ");
    EXPECT_EQ(script.bells, 0);
    ab_bell = TRUE;
    // The count still stands at 0 from the run without ab_bell, so two expansions must bring it to
    // exactly 2.
    run_keys("btw btw ");
    EXPECT_EQ(script.bells, 2);
}

TEST_F(Abbrevs, ALongExpansionWrapsLikeTypedText) {
    ab_insert("lg", "one two three four five");
    curbp->modes |= MDWRAP;
    // With the fill column at 10, "one two three" would take 13 columns and breaks before three,
    // while "three four" takes exactly 10 and stays on one line.
    fillcol = 10;
    run_keys("lg ");
    EXPECT_EQ(buffer_text(), "one two\nthree four\nfive ");
}

TEST_F(Abbrevs, OnlyTheTypedWordStandingAloneIsReplaced) {
    run_keys("btw");
    // Replacing the text behind the editor's back leaves the remembered word without its
    // counterpart. ab_expand compares the two, changes nothing and forgets the word.
    set_buffer_text("other");  // the word typed is no longer before the point
    ab_expand();
    EXPECT_EQ(buffer_text(), "other");
    EXPECT_STREQ(ab_word, "");

    set_buffer_text("sub");  // typed on to a word already there: not a word of its own
    // The point goes to the end of sub, so the first btw continues an existing word and stays as
    // typed. The parenthesis starts a fresh word, and the second btw expands.
    curwp->dot_offset = 3;
    run_keys("btw (btw ");
    EXPECT_EQ(buffer_text(), "subbtw (by the way ");
}

TEST_F(Abbrevs, TheTypedWordKeepsItsLast127Characters) {
    // Three characters more than fit: the oldest are pushed out, and ab_pos stays at ab_end, the
    // mark of a full word.
    std::string word(130, 'x');
    for (char c : word)
        ab_save(c);
    EXPECT_EQ(std::string(ab_word), std::string(127, 'x'));
    EXPECT_EQ(ab_pos, ab_end);
}

TEST_F(Abbrevs, TheTableKeepsOneEntryPerNameInNameOrder) {
    ab_insert("zz", "last");
    ab_insert("Btw", "capital");
    ab_insert("btw", "by the way again");
    EXPECT_EQ(table_names(), (std::vector<std::string>{"Btw", "btw", "zz"}));
    EXPECT_STREQ(ab_lookup("btw"), "by the way again");
    EXPECT_EQ(ab_lookup("bt"), nullptr);

    EXPECT_EQ(ab_delete("btw"), TRUE);
    EXPECT_EQ(table_names(), (std::vector<std::string>{"Btw", "zz"}));
    script.messages.clear();
    EXPECT_EQ(ab_delete("btw"), FALSE);
    type(keys("nope Ret"));
    EXPECT_EQ(del_abbrev(FALSE, 1), FALSE);
    EXPECT_TRUE(script.messages.empty() || script.messages.back() != "nope");
    type(keys("zz Ret"));
    EXPECT_EQ(del_abbrev(FALSE, 1), TRUE);

    ab_insert(std::string(40, 'n').c_str(), "cut");
    EXPECT_STREQ(ab_lookup(std::string(32, 'n').c_str()), "cut");
    EXPECT_EQ(kill_abbrevs(FALSE, 1), TRUE);
    EXPECT_EQ(ab_head, nullptr);
}

TEST_F(Abbrevs, AddAsksForNameAndValue) {
    type(keys("five Ret"));
    ASSERT_EQ(add_abbrev(TRUE, 5), TRUE);  // the argument is the expansion
    EXPECT_STREQ(ab_lookup("five"), "5");
    type(keys("empty Ret Ret"));
    ASSERT_EQ(add_abbrev(FALSE, 1), TRUE);  // an empty value is allowed
    EXPECT_STREQ(ab_lookup("empty"), "");
    type(keys("gone Ret ^G"));
    EXPECT_EQ(add_abbrev(FALSE, 1), ABORT);
    EXPECT_EQ(ab_lookup("gone"), nullptr);
    type(keys("Ret"));
    EXPECT_EQ(add_abbrev(FALSE, 1), FALSE);

    room_inject(1, true);
    type(keys("x Ret y Ret"));
    EXPECT_EQ(add_abbrev(FALSE, 1), FALSE);
    room_inject(0);
    EXPECT_EQ(last_message(), "%Out of memory");
}

TEST_F(Abbrevs, DescribeListsNamesInAColumnOfTwenty) {
    // This name has 25 characters, more than the column of 20, so its expansion follows without a
    // space. The long expansion is cut so that the line holds 127 characters: 20 for the name
    // column and 107 of the 120 letters.
    ab_insert("a-name-longer-than-twenty", "x");
    ab_insert("long", std::string(120, 'e').c_str());
    popflag = FALSE;
    ASSERT_EQ(desc_abbrevs(FALSE, 1), TRUE);
    EXPECT_EQ(list_lines("Abbreviation list"), (std::vector<std::string>{
                                                   "a-name-longer-than-twentyx",
                                                   "btw                 by the way",
                                                   "long                " + std::string(107, 'e'),
                                               }));
    EXPECT_EQ(gettwnum(), 2);
}

TEST_F(Abbrevs, InsertedTableDefinesTheSameTableAgain) {
    std::string longtext(100, 'w');
    ab_insert("long", longtext.c_str());
    buffer* home = curbp;
    swbuffer(bfind("saved", TRUE, 0));
    ASSERT_EQ(ins_abbrevs(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_text(), "btw\nby the way\nlong\n" + longtext);
    EXPECT_TRUE(curbp->flags & BUF_CHANGED);  // so that saving writes it
    ASSERT_EQ(ins_abbrevs(FALSE, 1), TRUE);   // always at the end, whatever the point
    EXPECT_EQ(buffer_text(),
              "btw\nby the way\nlong\n" + longtext + "\nbtw\nby the way\nlong\n" + longtext);

    swbuffer(home);
    kill_abbrevs(FALSE, 1);
    type(keys("saved Ret"));
    ASSERT_EQ(def_abbrevs(FALSE, 1), TRUE);
    EXPECT_EQ(table_names(), (std::vector<std::string>{"btw", "long"}));
    EXPECT_STREQ(ab_lookup("btw"), "by the way");
    EXPECT_STREQ(ab_lookup("long"), longtext.c_str());  // the whole expansion comes back
}

TEST_F(Abbrevs, DefineReadsPairsAndIgnoresALastLineAlone) {
    buffer* bp = bfind("defs", TRUE, 0);
    buffer* home = curbp;
    swbuffer(bp);
    set_buffer_text("one\n1\n" + std::string(40, 'n') + "\nforty\nalone");
    swbuffer(home);
    ab_clean();
    type(keys("defs Ret"));
    ASSERT_EQ(def_abbrevs(FALSE, 1), TRUE);
    EXPECT_EQ(table_names(), (std::vector<std::string>{std::string(32, 'n'), "one"}));
    EXPECT_EQ(ab_lookup("alone"), nullptr);
    type(keys("^G"));
    EXPECT_EQ(def_abbrevs(FALSE, 1), ABORT);
}

TEST_F(Abbrevs, CommandLinesDefineAndDeleteAbbreviations) {
    kill_abbrevs(FALSE, 1);
    ASSERT_EQ(docmd("add-abbrev ty \"thank you\""), TRUE);
    // The number before the command is its argument, so no value follows the name.
    ASSERT_EQ(docmd("5 add-abbrev five"), TRUE);
    ASSERT_EQ(docmd("add-abbrev gone \"soon\""), TRUE);
    ASSERT_EQ(docmd("delete-abbrev gone"), TRUE);
    EXPECT_EQ(table_names(), (std::vector<std::string>{"five", "ty"}));
    EXPECT_STREQ(ab_lookup("ty"), "thank you");
    EXPECT_STREQ(ab_lookup("five"), "5");
    run_keys("ty.");
    EXPECT_EQ(buffer_text(), "thank you.");
    // The second lookup finds nothing and adds an empty string, and the result lands at the point,
    // right after the full stop.
    ASSERT_EQ(docmd("insert-string &cat &abbrev ty &abbrev none"), TRUE);  // none gives ""
    EXPECT_EQ(buffer_text(), "thank you.thank you");
}

using Utf8Abbrevs = Utf8Test;

TEST_F(Utf8Abbrevs, WordsAndNamesTakeWholeCharacters) {
    const std::string e = "\xC3\xA9";  // é
    curbp->modes |= MDABBR;
    ab_insert(("caf" + e).c_str(), "coffee shop");
    // Both bytes of é belong to the word, so the first word matches the whole name, while the s
    // makes the second a different word.
    run_keys("caf" + e + " caf" + e + "s ");
    EXPECT_EQ(buffer_text(), "coffee shop caf" + e + "s ");

    ab_insert((std::string(31, 'a') + e).c_str(), "x");  // 33 bytes: the whole é goes
    EXPECT_STREQ(ab_lookup(std::string(31, 'a').c_str()), "x");

    ab_init();
    curbp->modes |= MDABBR;
    // With the two é this makes 126 + 4 = 130 bytes for 127 places. The three oldest go, all of
    // them x, which leaves 123 + 4.
    for (int i = 0; i < 126; ++i)
        ab_save('x');
    for (char c : e + e)
        ab_save(static_cast<unsigned char>(c));
    EXPECT_EQ(std::string(ab_word), std::string(123, 'x') + e + e);
}

}  // namespace
}  // namespace vexil::testing

// The settings table: lookup by the environment variables' names, and the reset that
// every start-up walks.
#include "macro/settings.hh"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edit/word.hh"
#include "editor_fixture.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "text/column.hh"

namespace vexil::testing {
namespace {

// Lookup is checked both ways: fixed names lead to known rows, and every row up to the first
// unnamed one must come back as the same pointer. Two rows sharing a name would fail here, since
// one name can give only one of them.
TEST(Settings, FoundByTheirVariableNames) {
    const setting* hardtab = find_setting("hardtab");
    ASSERT_NE(hardtab, nullptr);
    EXPECT_EQ(hardtab->number, &tabsize);
    EXPECT_EQ(hardtab->start, 8);
    const setting* fill = find_setting("fillcol");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->number, &fillcol);
    EXPECT_EQ(fill->start, 72);
    const setting* lead = find_setting("paralead");
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->kind, SET_TEXT);
    EXPECT_STREQ(lead->start_text, " \t");
    // "hard" is only the start of "hardtab", so a match has to cover the whole name.
    for (const char* name : {"nosuch", "", "hard", "yankflagx", "aaa", "zzz"})
        EXPECT_EQ(find_setting(name), nullptr) << name;
    setting_view all = settings();
    for (int i = 0; i < all.count && all.rows[i].name; ++i)
        EXPECT_EQ(find_setting(all.rows[i].name), &all.rows[i]) << all.rows[i].name;
}

TEST(Settings, ResetPutsEveryRowBackToItsStartValue) {
    setting_view all = settings();
    // Every value is first moved off its start, so a row that the reset skips shows up in the
    // second loop. Rows with neither text nor a number are passed over in both loops.
    for (int i = 0; i < all.count; ++i) {
        const setting& row = all.rows[i];
        if (row.kind == SET_TEXT)
            std::strcpy(row.text, "changed");
        else if (row.number)
            *row.number = row.start + 3;
    }
    reset_globals();
    for (int i = 0; i < all.count; ++i) {
        const setting& row = all.rows[i];
        // A row may have no name, and a std::string must not be built from a null pointer.
        std::string name = row.name ? row.name : "(unnamed)";
        if (row.kind == SET_TEXT) {
            EXPECT_STREQ(row.text, row.start_text) << name;
        } else if (row.number) {
            EXPECT_EQ(*row.number, row.start) << name;
        }
    }
}

// A colour one session changes is not the next one's: the fixture starts from the table.
TEST(Settings, AColourChangedInOneSessionIsBackInTheNext) {
    start_editor();
    run_keys(keys("Esc m Red Ret"));
    EXPECT_EQ(gfcolor, 1);
    stop_editor();
    start_editor();
    // The 1 set by the first session must not survive into the second.
    EXPECT_EQ(gfcolor, 7);
    stop_editor();
}

}  // namespace
}  // namespace vexil::testing

// The interactive binding commands: binding, unbinding and describing keys, the keys with
// a single binding, and the binding list of describe-bindings and apropos.
#include "dispatch/bind.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/main.hh"
#include "display/display.hh"
#include "editor_fixture.hh"
#include "host/keyboard.hh"
#include "input/input.hh"
#include "keys.hh"
#include "text/buffer.hh"

namespace vexil::testing {
namespace {

std::vector<std::string> lines_of(const char* name) { return list_lines(name); }

// The index of the first line of the list that is exactly text, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return static_cast<int>(i);
    return -1;
}

std::string padded(const std::string& name, const std::string& key) {
    std::string s = name;
    if (s.size() < 25) s.resize(25, ' ');
    return s + key;
}

// The lists are checked as buffers: their pop-ups do not wait for a key.
class Binding : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        popwait = FALSE;
    }
};

// The first binding of the table, a control key, and the byte that types it.
int first_control_key() {
    int code = keytab[0].code;
    EXPECT_EQ(code & ~0xFF, CTRL);
    return (code & 0xFF) ^ 0x40;
}

TEST_F(Binding, RebindingAKeyReplacesItInPlace) {
    int count = nbinds();
    int key = first_control_key();
    int code = keytab[0].code;
    EXPECT_EQ(run_keys(keys("Esc knop Ret") + std::string(1, static_cast<char>(key))), TRUE);
    EXPECT_EQ(nbinds(), count);
    EXPECT_EQ(keytab[0].code, code);
    EXPECT_EQ(keytab[0].fn, nullproc);
    char name[16];
    EXPECT_EQ(last_message(), std::string(": bind-to-key nop ") + cmdstr(code, name));
}

TEST_F(Binding, NewKeyIsAppended) {
    int count = nbinds();
    EXPECT_EQ(run_keys(keys("Esc k nop Ret ^X q")), TRUE);  // ^X Q is joined into one key
    EXPECT_EQ(nbinds(), count + 1);
    ASSERT_NE(getbind(CTLX | 'Q'), nullptr);
    EXPECT_EQ(getbind(CTLX | 'Q')->fn, nullproc);
}

TEST_F(Binding, UnknownCommandIsRefused) {
    int count = nbinds();
    EXPECT_EQ(run_keys(keys("Esc k no-such-thing Ret")), FALSE);
    EXPECT_EQ(last_message(), "[No such function]");
    EXPECT_EQ(nbinds(), count);
}

TEST_F(Binding, FullTableIsRefused) {
    // One place is left for the key that ends the scripted run.
    for (int code = 0x5000; nbinds() < NBINDS - 2; ++code)
        addbind(code, BIND_CMD, nullproc, nullptr);
    EXPECT_EQ(run_keys(keys("Esc k nop Ret ^X q")), FALSE);
    EXPECT_EQ(last_message(), "Binding table FULL!");
    EXPECT_EQ(getbind(CTLX | 'Q'), nullptr);
    EXPECT_EQ(keytab[NBINDS - 1].type, BIND_NONE);
}

TEST_F(Binding, UnbindingMovesTheLastBindingIntoThePlace) {
    // Two keys of one command, the later one last in the table.
    addbind(CTRL | 'H', BIND_CMD, nullproc, nullptr);
    addbind(CTRL | '?', BIND_CMD, nullproc, nullptr);
    ASSERT_EQ(keytab[nbinds() - 1].code, CTRL | '?');
    int count = nbinds();
    int key = first_control_key();
    int code = keytab[0].code;
    EXPECT_EQ(run_keys(keys("M-^K") + std::string(1, static_cast<char>(key))), TRUE);  // M-^K
    EXPECT_EQ(getbind(code), nullptr);
    EXPECT_EQ(nbinds(), count - 1);
    EXPECT_EQ(keytab[0].code, CTRL | '?');
    EXPECT_EQ(desbind(FALSE, 1), TRUE);
    std::vector<std::string> list = lines_of("Binding list");
    int at = find_line(list, padded("nop", "^?"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(list[static_cast<size_t>(at) + 1], std::string(25, ' ') + "^H");
}

TEST_F(Binding, UnbindingAnUnboundKeySaysSo) {
    EXPECT_EQ(run_keys(keys("M-^K ^X q")), FALSE);
    EXPECT_EQ(last_message(), "[Key not bound]");
}

TEST_F(Binding, DescribeKeyNamesTheCommand) {
    EXPECT_EQ(run_keys(keys("^X? ^X^C")), TRUE);
    EXPECT_EQ(last_message(), ": describe-key ^X^C exit-vexil");
    EXPECT_EQ(run_keys(keys("^X? ^X q")), TRUE);
    EXPECT_EQ(last_message(), ": describe-key ^XQ Not Bound");
}

TEST_F(Binding, UniversalArgumentHasOneKey) {
    EXPECT_EQ(run_keys(keys("Esc k universal-argument Ret ^O")), TRUE);  // ^O
    EXPECT_EQ(reptc, CTRL | 'O');
    EXPECT_EQ(getbind(CTRL | 'U'), nullptr);
    ASSERT_NE(getbind(CTRL | 'O'), nullptr);
    EXPECT_EQ(getbind(CTRL | 'O')->fn, unarg);
    run_keys(keys("^O 3x"));
    EXPECT_EQ(buffer_text(), "xxx");
    EXPECT_EQ(run_keys(keys("^U")), FALSE);  // ^U is no longer bound
}

TEST_F(Binding, AbortCommandHasOneKey) {
    EXPECT_EQ(run_keys(keys("Esc kabort-command Ret ^\\")),
              TRUE);  // ^\ read as one key
    EXPECT_EQ(abortc, CTRL | '\\');
    EXPECT_EQ(getbind(CTRL | 'G'), nullptr);
}

TEST_F(Binding, MetaPrefixAlsoEndsSearches) {
    EXPECT_EQ(run_keys(keys("Esc k meta-prefix Ret ^\\")), TRUE);
    EXPECT_EQ(sterm, CTRL | '\\');
    EXPECT_EQ(isterm, CTRL | '\\');
    ASSERT_NE(getbind(CTRL | '\\'), nullptr);
    EXPECT_EQ(getbind(CTRL | '\\')->fn, meta);
    // The new key is a meta prefix, and the old one still is too.
    EXPECT_EQ(run_keys(keys("^\\ knop Ret ^X q")), TRUE);
    EXPECT_NE(getbind(CTLX | 'Q'), nullptr);
}

TEST_F(Binding, DescribeBindingsLineFormats) {
    buffer* proc = bfind("[a-procedure-with-a-long-name]", TRUE, BUF_INVISIBLE);
    addbind(ALTD | 'Z', BIND_BUF, nullptr, proc);
    EXPECT_EQ(desbind(FALSE, 1), TRUE);
    std::vector<std::string> list = lines_of("Binding list");
    EXPECT_GE(find_line(list, padded("abort-command", "^G")), 0);
    EXPECT_GE(find_line(list, padded("bind-to-key", "M-K")), 0);
    EXPECT_GE(find_line(list, "nop"), 0);  // no keys: a bare name
    // A name of 25 characters or more is followed by its key directly.
    EXPECT_GE(find_line(list, "[a-procedure-with-a-long-name]A-Z"), 0);
    // The first bracketed buffer is followed by an empty line.
    int first = find_line(list, "[Buffers]");
    ASSERT_GE(first, 0);
    EXPECT_EQ(list[static_cast<size_t>(first) + 1], "");
    // Commands come in table order, before the buffers.
    EXPECT_EQ(list.front(), padded("abort-command", "^G"));
    EXPECT_LT(find_line(list, "nop"), first);
}

TEST_F(Binding, BindingListIsShownInAPopUp) {
    popflag = FALSE;  // the pop-up window rather than the full-screen pop-up
    EXPECT_EQ(desbind(FALSE, 1), TRUE);
    buffer* bp = bfind("Binding list", FALSE, 0);
    ASSERT_NE(bp, nullptr);
    ASSERT_NE(wheadp->next, nullptr);
    EXPECT_TRUE(wheadp->buffer == bp || wheadp->next->buffer == bp);
    EXPECT_NE(curbp, bp);
}

TEST_F(Binding, AproposListsOnlyNamesContainingTheString) {
    bfind("[window-procedure]", TRUE, BUF_INVISIBLE);
    EXPECT_EQ(run_keys(keys("Esc awindow Ret")),
              TRUE);  // M-A
    std::vector<std::string> names;
    for (const std::string& l : lines_of("Binding list"))
        if (!l.empty() && l[0] != ' ') names.push_back(l.substr(0, l.find(' ')));
    size_t want = 1;  // the bracketed buffer
    for (int i = 0; i < numfunc; ++i)
        want += std::string(namval(i)).find("window") != std::string::npos;
    EXPECT_EQ(names.size(), want);
    for (const std::string& n : names)
        EXPECT_NE(n.find("window"), std::string::npos) << n;
    EXPECT_EQ(find_line(lines_of("Binding list"), "[Buffers]"), -1);
}

TEST_F(Binding, AproposWithNoStringListsNothing) {
    EXPECT_EQ(run_keys(keys("Esc a Ret")), FALSE);
    EXPECT_EQ(bfind("Binding list", FALSE, 0), nullptr);
}

}  // namespace
}  // namespace vexil::testing

// Environment variables: every one read at start-up, every settable one set and put back
// with its effect on the editor, the rows that keep values in range or refuse them, the
// characters of a UTF-8 locale, and hooks bound and read back by name.
#include "macro/envvars.hh"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "display/display.hh"
#include "display/message.hh"
#include "edit/abbrev.hh"
#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "files/file.hh"
#include "files/fileio.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/settings.hh"
#include "macro/vars.hh"
#include "search/search.hh"
#include "text/buffer.hh"
#include "text/column.hh"
#include "text/kill.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

using EnvVars = EditorTest;
using EnvVarsUtf8 = Utf8Test;

// Sets $name as "set" does; its status.
int set_env(const std::string& name, const std::string& value) {
    // findvar is given a writable array holding the name with its leading $, so the string is
    // built in a local buffer of NSTRING bytes and the copy is limited to fit it.
    char text[NSTRING];
    bytecopy(text, ("$" + name).c_str(), NSTRING - 1);
    var_ref ref;
    findvar(text, &ref, NSTRING, 2);
    // A name that is not an environment variable gives -1, which is neither TRUE nor FALSE, so a
    // misspelt name fails whichever status a test expects.
    if (ref.kind != TOK_ENV_VAR) return -1;
    return svar(&ref, value.c_str());
}
// Takes the bare name, without the $ that set_env adds for findvar.
std::string get_env(const std::string& name) { return gtenv(name.c_str()); }

// A procedure "[name]" holding the lines of text.
buffer* procedure(const char* name, const std::string& text) {
    // The brackets are part of the buffer's name and mark it as a procedure, which is later called
    // or bound without them. bfind is told to create the buffer if it is not there.
    buffer* bp = bfind((std::string("[") + name + "]").c_str(), TRUE, BUF_INVISIBLE);
    size_t start = 0;
    // Splits at line breaks. A break at the very end adds no empty line, since start then equals
    // the size and the loop stops, but an empty line in the middle is kept as a line of its own.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        addline(bp, text.substr(start, nl - start).c_str());
        start = nl + 1;
    }
    return bp;
}

// A null value is for a variable whose text can't be known beforehand, such as the time. It is
// then only checked for not being empty.
struct start_case {
    const char* name;
    const char* value;  // none: any non-empty text
};

TEST_F(EnvVars, EveryVariableReadsItsStartUpValue) {
    const start_case cases[] = {
        {"abbell", "FALSE"},
        {"abcap", "FALSE"},
        {"abquick", "FALSE"},
        {"acount", "256"},
        {"asave", "256"},
        {"bufhook", "nop"},
        {"cbflags", "0"},
        {"cbufname", "main"},
        {"cfname", ""},
        {"cmdhook", "nop"},
        {"cmode", "0"},
        {"curchar", "13"},
        {"curcol", "0"},
        {"curline", "1"},
        {"curwidth", "80"},
        {"curwind", "1"},
        {"cwline", "1"},
        {"debug", "FALSE"},
        {"deskcolor", "BLACK"},
        {"diagflag", "FALSE"},
        {"discmd", "TRUE"},
        {"disinp", "TRUE"},
        {"disphigh", "FALSE"},
        {"dispundo", "FALSE"},
        {"exbhook", "nop"},
        {"exithook", "nop"},
        {"fcol", "0"},
        {"fillcol", "72"},
        {"flicker", "TRUE"},
        {"fmtlead", ""},
        {"gflags", "1"},
        {"gmode", "0"},
        {"gsyntax", "TRUE"},
        {"syntax", ""},
        {"hardtab", "8"},
        {"hilight", "10"},
        {"hjump", "1"},
        {"hlmatch", "TRUE"},
        {"hscrlbar", "TRUE"},
        {"hscroll", "TRUE"},
        {"isterm", "^["},
        {"kill", ""},
        {"language", "english"},
        {"lastkey", "0"},
        {"lastmesg", ""},
        {"line", ""},
        {"linenums", "FALSE"},
        {"lterm", ""},
        {"lwidth", "0"},
        {"match", ""},
        {"mmove", "1"},
        {"modeflag", "TRUE"},
        {"msflag", "TRUE"},
        {"newscreen", "FALSE"},
        {"numwind", "1"},
        {"orgcol", "0"},
        {"orgrow", "0"},
        {"os", "UNIX"},
        {"overlap", "2"},
        {"pagelen", "24"},
        {"palette", ""},
        {"paralead", " \t"},
        {"pending", "FALSE"},
        {"popflag", "TRUE"},
        {"popwait", "TRUE"},
        {"posflag", "FALSE"},
        {"progname", "Vexil"},
        {"ram", "0"},
        {"readhook", "nop"},
        {"region", "ERROR"},
        {"replace", ""},
        {"rval", ""},
        {"scrname", "MAIN"},
        {"search", ""},
        {"searchpnt", "0"},
        {"seed", "1"},
        {"softtab", "0"},
        {"softwrap", "FALSE"},
        {"sres", ""},
        {"ssave", "TRUE"},
        {"sscroll", "FALSE"},
        {"status", "TRUE"},
        {"sterm", "^["},
        {"target", "0"},
        {"time", nullptr},
        {"timeflag", "FALSE"},
        {"tpause", "10"},
        {"undoflag", "TRUE"},
        {"version", "4.06"},
        {"vscrlbar", "TRUE"},
        {"wchars", ""},
        {"wline", "22"},
        {"wraphook", "wrap-word"},
        {"writehook", "nop"},
        {"xpos", "0"},
        {"yankflag", "FALSE"},
        {"ypos", "0"},
    };
    std::set<std::string> listed;
    for (const start_case& c : cases) {
        listed.insert(c.name);
        if (c.value)
            EXPECT_EQ(get_env(c.name), c.value) << c.name;
        else
            EXPECT_NE(get_env(c.name), "") << c.name;
    }
    for (int i = 0; i < env_count(); ++i)
        EXPECT_TRUE(listed.count(envval(i))) << envval(i) << " has no start-up case";
    EXPECT_EQ(get_env("nosuch"), "ERROR");
}

// One row of the round-trip table. shows looks at the editor's own state instead of reading the
// variable back, so a setting that is stored but has no effect is caught.
struct round_trip {
    const char* name;
    const char* value;
    const char* reads;            // what it reads afterwards; none: the value itself
    std::function<bool()> shows;  // the effect on the editor
};

// Every settable variable set to a value and back, on a buffer with text in one of two
// windows, with a second screen to switch to.
TEST_F(EnvVars, EverySettableVariableSetsAndPutsBackItsEffect) {
    set_buffer_text("abc\ndef\nghi");
    ASSERT_EQ(docmd("find-screen OTHER"), TRUE);
    ASSERT_EQ(docmd("find-screen MAIN"), TRUE);
    ASSERT_EQ(docmd("split-current-window"), TRUE);
    const line* first = curwp->dot_line;
    const round_trip cases[] = {
        {"abbell", "TRUE", nullptr, [] { return ab_bell == TRUE; }},
        {"abcap", "TRUE", nullptr, [] { return ab_cap == TRUE; }},
        {"abquick", "TRUE", nullptr, [] { return ab_quick == TRUE; }},
        {"acount", "7", nullptr, [] { return gacount == 7; }},
        {"asave", "9", nullptr, [] { return gasave == 9; }},
        {"bufhook", "forward-character", nullptr, [] { return bufhook.fn == forwchar; }},
        {"cbflags", "3", nullptr, [] { return curbp->flags == (BUF_CHANGED | BUF_INVISIBLE); }},
        {"cbufname", "renamed", nullptr, [] { return std::string(curbp->buf_name) == "renamed"; }},
        {"cfname", "x.txt", nullptr, [] { return std::string(curbp->file_name) == "x.txt"; }},
        {"cmdhook", "forward-character", nullptr, [] { return cmdhook.fn == forwchar; }},
        {"cmode", "8", nullptr, [] { return curbp->modes == MDEXACT; }},
        {"curchar", "65", nullptr, [] { return buffer_text() == "Abc\ndef\nghi"; }},
        {"curcol", "2", nullptr, [] { return curwp->dot_offset == 2; }},
        {"curline", "3", nullptr, [] { return curwp->dot_line == lback(curbp->header); }},
        {"curwidth", "40", nullptr, [] { return term.ncols == 40; }},
        {"curwind", "2", nullptr, [] { return curwp == wheadp->next; }},
        {"cwline", "2", nullptr, [=] { return curwp->dot_line == lforw(first); }},
        {"deskcolor", "red", "RED", [] { return deskcolor == 1; }},
        {"diagflag", "TRUE", nullptr, [] { return diagflag == TRUE; }},
        {"discmd", "FALSE", nullptr, [] { return discmd == FALSE; }},
        {"disinp", "FALSE", nullptr, [] { return disinp == FALSE; }},
        {"disphigh", "TRUE", nullptr, [] { return disphigh == TRUE; }},
        {"dispundo", "TRUE", nullptr, [] { return dispundo == TRUE; }},
        {"exbhook", "forward-character", nullptr, [] { return exbhook.fn == forwchar; }},
        {"exithook", "forward-character", nullptr, [] { return exithook.fn == forwchar; }},
        {"fcol", "5", nullptr, [] { return curwp->first_col == 5 && (curwp->flags & WIN_HARD); }},
        {"fillcol", "60", nullptr, [] { return fillcol == 60; }},
        {"flicker", "FALSE", nullptr, [] { return flickcode == FALSE; }},
        {"fmtlead", ".'", nullptr, [] { return std::string(fmtlead) == ".'"; }},
        {"gflags", "3", nullptr, [] { return gflags == 3; }},
        {"gmode", "1", nullptr, [] { return gmode == MDWRAP; }},
        {"hardtab", "4", nullptr, [] { return tabsize == 4; }},
        {"hilight", "3", nullptr, [] { return hilite == 3; }},
        {"hjump", "5", nullptr, [] { return hjump == 5; }},
        {"hscrlbar", "FALSE", nullptr, [] { return hscrollbar == FALSE; }},
        {"hscroll", "FALSE", nullptr, [] { return hscroll == FALSE; }},
        {"isterm", "^X", nullptr, [] { return isterm == (CTRL | 'X'); }},
        {"lastkey", "65", nullptr, [] { return lastkey == 65; }},
        {"lastmesg", "hello", nullptr, [] { return std::string(lastmesg) == "hello"; }},
        {"line", "replaced", nullptr, [] { return buffer_text() == "replaced\ndef\nghi"; }},
        {"lterm", "\r\n", nullptr, [] { return std::string(lterm) == "\r\n"; }},
        {"mmove", "2", nullptr, [] { return mouse_move == 2; }},
        {"modeflag", "FALSE", nullptr, [] { return modeflag == FALSE; }},
        {"msflag", "FALSE", nullptr, [] { return mouseflag == FALSE; }},
        {"newscreen", "TRUE", nullptr, [] { return newscreenflag == TRUE; }},
        {"overlap", "5", nullptr, [] { return overlap == 5; }},
        {"pagelen", "20", nullptr, [] { return term.nrows == 19; }},
        {"palette", "no command", nullptr, [] { return std::string(palstr) == "no command"; }},
        {"paralead", "x", nullptr, [] { return std::string(paralead) == "x"; }},
        {"popflag", "FALSE", nullptr, [] { return popflag == FALSE; }},
        {"popwait", "FALSE", nullptr, [] { return popwait == FALSE; }},
        {"posflag", "TRUE", nullptr, [] { return posflag == TRUE; }},
        {"readhook", "forward-character", nullptr, [] { return readhook.fn == forwchar; }},
        {"replace", "rep", nullptr, [] { return std::string(rpat) == "rep"; }},
        {"rval", "r", nullptr, [] { return std::string(rval) == "r"; }},
        {"scrname", "OTHER", nullptr, [] { return std::string(first_screen->name) == "OTHER"; }},
        {"search", "def", nullptr,
         [] { return std::string(pat) == "def" && std::string(tap) == "fed"; }},
        {"searchpnt", "2", nullptr, [] { return searchtype == 2; }},
        {"seed", "5", nullptr, [] { return seed == 5; }},
        {"softtab", "4", nullptr, [] { return stabsize == 4; }},
        {"ssave", "FALSE", nullptr, [] { return ssave == FALSE; }},
        {"sscroll", "TRUE", nullptr, [] { return sscroll == TRUE; }},
        {"status", "FALSE", nullptr, [] { return cmdstatus == FALSE; }},
        {"sterm", "^X", nullptr, [] { return sterm == (CTRL | 'X'); }},
        {"target", "7", nullptr, [] { return curgoal == 7; }},
        {"timeflag", "TRUE", nullptr, [] { return timeflag == TRUE; }},
        {"tpause", "3", nullptr, [] { return term.pause == 3; }},
        {"undoflag", "FALSE", nullptr, [] { return undoflag == FALSE; }},
        {"vscrlbar", "FALSE", nullptr, [] { return vscrollbar == FALSE; }},
        {"wchars", "cab", "abc", [] { return isinword('c') && !isinword('d'); }},
        {"wline", "5", nullptr, [] { return curwp->nrows == 5; }},
        {"wraphook", "forward-character", nullptr, [] { return wraphook.fn == forwchar; }},
        {"writehook", "forward-character", nullptr, [] { return writehook.fn == forwchar; }},
        {"xpos", "3", nullptr, [] { return xpos == 3; }},
        {"yankflag", "TRUE", nullptr, [] { return yankflag == TRUE; }},
        {"ypos", "4", nullptr, [] { return ypos == 4; }},
    };
    for (const round_trip& c : cases) {
        std::string before = get_env(c.name);
        std::string text = buffer_text();
        EXPECT_EQ(set_env(c.name, c.value), TRUE) << c.name;
        EXPECT_EQ(get_env(c.name), c.reads ? c.reads : c.value) << c.name;
        EXPECT_TRUE(c.shows()) << c.name;
        EXPECT_EQ(set_env(c.name, before), TRUE) << c.name;
        EXPECT_EQ(get_env(c.name), before) << c.name;
        EXPECT_EQ(buffer_text(), text) << c.name;
    }
}

// Setting a read-only variable reports success and changes nothing, so the status can't tell a
// caller that the value was ignored. Only a name that does not exist makes the set command fail.
TEST_F(EnvVars, ReadOnlyVariablesIgnoreASetting) {
    set_buffer_text("some text");
    for (const char* name : {"kill", "language", "lwidth", "match", "numwind", "os", "pending",
                             "progname", "ram", "region", "version"}) {
        std::string before = get_env(name);
        EXPECT_EQ(set_env(name, "42"), TRUE) << name;
        EXPECT_EQ(get_env(name), before) << name;
    }
    // The line "some text" has nine characters. Had the setting been taken, this would read 42.
    EXPECT_EQ(get_env("lwidth"), "9");
    EXPECT_EQ(docmd("set $nosuch 1"), FALSE);
    EXPECT_EQ(last_message(), "%No such variable as '$nosuch'");
}

// reads is what the variable gives after value was set: a limit, a default or the value it had
// before.
struct range_case {
    const char* name;
    const char* value;
    const char* reads;
};

// Values out of range do not fail. Some are moved to the nearest limit, as with hjump 500, which
// becomes 79 on a screen 80 columns wide. Some fall back to a default, and a negative seed loses
// its sign. Unknown colour and screen names leave the old one in place.
TEST_F(EnvVars, SettingsKeepTheirRange) {
    const range_case cases[] = {
        {"hardtab", "-1", "8"},
        {"hjump", "0", "1"},
        {"hjump", "500", "79"},
        {"hilight", "17", "255"},
        {"searchpnt", "5", "0"},
        {"searchpnt", "-1", "0"},
        {"mmove", "9", "2"},
        {"mmove", "-1", "0"},
        {"seed", "-5", "5"},
        {"fcol", "-3", "0"},
        {"deskcolor", "PUCE", "BLACK"},
        {"scrname", "NOSUCH", "MAIN"},
    };
    // Nothing is put back between rows. This helps mmove: 9 leaves it at 2, so the 0 read after
    // setting -1 is a real change and not a left-over.
    for (const range_case& c : cases) {
        EXPECT_EQ(set_env(c.name, c.value), TRUE) << c.name << " " << c.value;
        EXPECT_EQ(get_env(c.name), c.reads) << c.name << " " << c.value;
    }
}

// Variables that move the point or resize something pass on the status of that operation, unlike
// the plain settings, which return TRUE even when they adjust the value.
TEST_F(EnvVars, MovesAndSizesGiveTheirOperationsStatus) {
    set_buffer_text("ab\ncd");
    EXPECT_EQ(set_env("curline", "0"), FALSE);
    // FALSE does not mean that nothing happened: the line "ab" is two columns wide, and the point
    // has moved to its end.
    EXPECT_EQ(set_env("curcol", "9"), FALSE);  // past the line's end: at its end
    EXPECT_EQ(get_env("curcol"), "2");
    EXPECT_EQ(set_env("curwind", "3"), FALSE);
    EXPECT_EQ(set_env("pagelen", "2"), FALSE);
    EXPECT_EQ(set_env("curwidth", "500"), FALSE);
    EXPECT_EQ(get_env("curwidth"), "80");
    EXPECT_EQ(set_env("orgrow", "2"), FALSE);  // the terminal has no rows to spare
    // The order counts. With 24 lines in use an origin at row 2 does not fit, but once the page is
    // cut to 20 there are four rows to spare and the same setting succeeds.
    EXPECT_EQ(set_env("pagelen", "20"), TRUE);
    EXPECT_EQ(set_env("orgrow", "2"), TRUE);
    EXPECT_EQ(get_env("orgrow"), "2");
    EXPECT_EQ(set_env("sres", "VGA"), FALSE);  // this terminal has one resolution
    EXPECT_EQ(get_env("sres"), "");
}

// Three ways of going wrong: a bad palette command is kept and reported but still returns TRUE, a
// restricted setting fails with its message, and changes to the text are refused in VIEW mode.
TEST_F(EnvVars, BadSettingsSayWhyAndChangeNothingElse) {
    EXPECT_EQ(set_env("palette", "CLRMAP 99 x"), TRUE);  // kept, but not applied
    EXPECT_EQ(last_message(), "%Bad palette command");
    restflag = TRUE;
    EXPECT_EQ(set_env("cfname", "/etc/passwd"), FALSE);
    EXPECT_EQ(last_message(), "[That command is RESTRICTED]");
    EXPECT_EQ(get_env("cfname"), "");
    // Cleared again so that the VIEW mode checks below fail because of the mode and not because of
    // the restriction.
    restflag = FALSE;
    curbp->modes |= MDVIEW;
    set_buffer_text("text");
    EXPECT_EQ(set_env("curchar", "65"), FALSE);
    EXPECT_EQ(set_env("line", "other"), FALSE);
    EXPECT_EQ(buffer_text(), "text");
}

// The two settable bits add up to 3, so 4 contains neither and has no effect. BUF_NARROWED must
// survive each of the settings, because it describes the state of the buffer and is not for a
// macro to change.
TEST_F(EnvVars, BufferFlagsTakeOnlyTheInvisibleAndChangedBits) {
    curbp->flags = BUF_NARROWED;
    EXPECT_EQ(set_env("cbflags", "4"), TRUE);
    EXPECT_EQ(curbp->flags, BUF_NARROWED);
    EXPECT_EQ(set_env("cbflags", "3"), TRUE);
    EXPECT_EQ(curbp->flags, BUF_NARROWED | BUF_CHANGED | BUF_INVISIBLE);
    // Changing the flags must also mark the window with WIN_MODE, not just alter the buffer.
    EXPECT_TRUE(curwp->flags & WIN_MODE);
    EXPECT_EQ(set_env("cbflags", "0"), TRUE);
    // Setting 0 clears both bits, so the value replaces them and is not merely added to those
    // already set.
    EXPECT_EQ(curbp->flags, BUF_NARROWED);
}

TEST_F(EnvVars, ABufferNameStaysInItsFieldAndIsNeverEmpty) {
    EXPECT_EQ(set_env("cbufname", ""), FALSE);
    EXPECT_EQ(get_env("cbufname"), "main");
    EXPECT_EQ(last_message(), "%Buffer name can not be empty");
    std::string longer(200, 'n');
    // A name that is too long is cut rather than refused: of 200 letters, NBUFN - 1 are kept,
    // which leaves one byte of the field for the terminator.
    EXPECT_EQ(set_env("cbufname", longer), TRUE);
    EXPECT_EQ(get_env("cbufname"), longer.substr(0, NBUFN - 1));
    // Running no keys still brings the screen up to date. Row 22 is the mode line, where the long
    // name must appear.
    run_keys("");
    EXPECT_NE(screen_row(22).find("nnnn"), std::string::npos) << screen_row(22);
}

// One row of the curchar table: the character at offset in the first line is replaced by the one
// with the code in value. after is the whole buffer afterwards.
struct curchar_case {
    const char* text;
    int offset;  // of the point in the first line
    const char* value;
    const char* after;
    int point_after;
};

// The point stays before the character put there; 13 breaks the line and a line end is
// replaced like a character.
TEST_F(EnvVars, CurcharReplacesTheCharacterAtThePoint) {
    const curchar_case cases[] = {
        {"abc\ndef", 1, "88", "aXc\ndef", 1}, {"abc\ndef", 1, "13", "a\nc\ndef", 1},
        {"abc\ndef", 3, "88", "abcXdef", 3},  {"abc\ndef", 3, "13", "abc\ndef", 3},
        {"abc", 3, "88", "abcX", 3},
    };
    for (const curchar_case& c : cases) {
        set_buffer_text(c.text);
        curwp->dot_offset = c.offset;
        EXPECT_EQ(set_env("curchar", c.value), TRUE) << c.text << " " << c.value;
        EXPECT_EQ(buffer_text(), c.after) << c.text << " " << c.value;
        EXPECT_EQ(curwp->dot_line, lforw(curbp->header)) << c.text << " " << c.value;
        EXPECT_EQ(curwp->dot_offset, c.point_after) << c.text << " " << c.value;
    }
    set_buffer_text("abc");
    EXPECT_EQ(set_env("curchar", "300"), FALSE);  // no byte
    EXPECT_EQ(set_env("curchar", "-1"), FALSE);
    EXPECT_EQ(buffer_text(), "abc");
    EXPECT_EQ(last_message(), "%Not a character code: -1");
    // one undo step takes the replacement back
    run_keys(keys("^XA $curchar Ret 90 Ret"));
    EXPECT_EQ(buffer_text(), "Zbc");
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "abc");
}

// Positions inside a character are never shown to a macro: curchar gives the code point, lwidth
// counts characters, and curcol counts screen columns, where a wide character takes two.
TEST_F(EnvVarsUtf8, CharactersAreWholeSequencesAndColumnsDisplayWidths) {
    // Seven bytes for four characters, which take 2, 1, 3 and 1 bytes. That is why lwidth reads 4
    // and not 7.
    set_buffer_text("\xC3\xA9t\xE4\xB8\xAD!");  // é t 中 !
    EXPECT_EQ(get_env("curchar"), "233");
    EXPECT_EQ(get_env("lwidth"), "4");
    EXPECT_EQ(set_env("curchar", "20013"), TRUE);  // 中 in place of é
    EXPECT_EQ(buffer_text(), "\xE4\xB8\xADt\xE4\xB8\xAD!");
    EXPECT_EQ(get_env("curcol"), "0");
    // With the first character replaced, the wide ones cover columns 0 to 1 and 3 to 4, t is at 2
    // and the exclamation mark at 5. Setting 3 therefore lands on the second wide character and 5
    // on the mark, code 33.
    EXPECT_EQ(set_env("curcol", "3"), TRUE);  // after the first wide character and t
    EXPECT_EQ(get_env("curchar"), "20013");
    EXPECT_EQ(set_env("curcol", "5"), TRUE);
    EXPECT_EQ(get_env("curchar"), "33");
    EXPECT_EQ(set_env("curchar", "55296"), FALSE);  // a surrogate is no character
    // 1114112 is hexadecimal 110000, one past the last Unicode code point. Like the surrogate, it
    // is refused without touching the text.
    EXPECT_EQ(set_env("curchar", "1114112"), FALSE);
    EXPECT_EQ(buffer_text(), "\xE4\xB8\xADt\xE4\xB8\xAD!");
}

TEST_F(EnvVarsUtf8, ALongLineIsCutBetweenCharacters) {
    // 43 wide characters take 129 bytes; a value holds 127, so 42 of them (126 bytes).
    std::string han;
    for (int i = 0; i < 43; ++i)
        han += "\xE4\xB8\xAD";
    set_buffer_text(han);
    EXPECT_EQ(get_env("line"), han.substr(0, 126));
    // Reading the buffer by name takes a different route to the same line and must cut it at the
    // same character. The name is in an array because getval takes writable text.
    char main_line[] = "#main";
    EXPECT_EQ(std::string(getval(main_line)), han.substr(0, 126));
}

// A hook is set with the procedure's bare name but reads back with brackets, so the text read from
// one bound to a procedure can't be used to set it again. A name that isn't found still returns
// TRUE, gives a message and leaves the old binding in place.
TEST_F(EnvVars, HooksReadAsTheirBoundNames) {
    procedure("tick", "set %n &add %n 1");
    EXPECT_EQ(set_env("cmdhook", "tick"), TRUE);
    EXPECT_EQ(get_env("cmdhook"), "[tick]");
    EXPECT_EQ(set_env("cmdhook", "[tick]"), TRUE);  // the bare name is wanted
    EXPECT_EQ(last_message(), "[No such function]");
    EXPECT_EQ(get_env("cmdhook"), "[tick]");
    EXPECT_EQ(set_env("readhook", "nosuch"), TRUE);
    EXPECT_EQ(get_env("readhook"), "nop");
    EXPECT_EQ(set_env("exithook", ""), TRUE);
    EXPECT_EQ(get_env("exithook"), "");
    // Reading the name alone would not prove that the hook is unbound, so the type of the binding
    // is checked too.
    EXPECT_EQ(exithook.type, BIND_NONE);
}

// The command hook runs before every key, but typing stays one undo step.
TEST_F(EnvVars, ATypedWordStaysOneUndoStepWhileACommandHookIsBound) {
    // The procedure counts its own runs in %n, which lets the test show that the hook really ran
    // between the typed characters.
    procedure("tick", "set %n &add %n 1");
    ASSERT_EQ(docmd("set $cmdhook tick"), TRUE);
    set_buffer_text("keep");
    curwp->dot_offset = 4;
    run_keys(" hello");
    EXPECT_EQ(buffer_text(), "keep hello");
    // The count is read before the undo key is sent, because the hook runs for that key too and
    // would raise it further.
    EXPECT_EQ(asc_int(gtusr("n")), 7);  // before each of the six keys and the next one
    // A single undo must remove all six typed characters. If a run of the hook ended the group of
    // typed text, only the last letter would go.
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "keep");
}

// Checks the drawn rows and not the variables, so a setting that is stored but does not cause a
// redraw fails here.
TEST_F(EnvVars, ASampleOfSettingsShowsOnTheScreen) {
    set_buffer_text("one\ttwo");
    run_keys("");
    EXPECT_EQ(screen_row(0), "one     two");
    ASSERT_EQ(docmd("set $hardtab 4"), TRUE);
    run_keys("");
    // "one" ends at column 3, so with stops every 4 columns the tab is a single blank, where stops
    // every 8 gave five.
    EXPECT_EQ(screen_row(0), "one two");
    curwp->dot_offset = 7;  // the point stays in sight
    ASSERT_EQ(docmd("set $fcol 2"), TRUE);
    run_keys("");
    // With the first two columns scrolled off, the row begins at the e. The point was put at the
    // end of the text beforehand, since at column 0 it would have been to the left of the window.
    EXPECT_EQ(screen_row(0).substr(0, 7), "e two");
    ASSERT_EQ(docmd("set $modeflag FALSE"), TRUE);
    run_keys("");
    // Row 22 holds the mode line, which names the buffer, so with the mode line off the name must
    // be gone from it.
    EXPECT_EQ(screen_row(22).find("main"), std::string::npos) << screen_row(22);
}

}  // namespace
}  // namespace vexil::testing

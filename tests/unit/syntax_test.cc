// Syntax colouring in process: the classes rules give a line, and a fuzz of random edits
// after which every row shows what a fresh redraw of the same text shows.
#include "search/syntax.hh"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dispatch/startup.hh"
#include "display/display.hh"
#include "editor_fixture.hh"
#include "host/unix.hh"
#include "macro/exec.hh"
#include "text/helpers.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

class Syntax : public EditorTest {
   protected:
    void SetUp() override {
        EditorTest::SetUp();
        saved_colours = text_colours;
        text_colours = 8;  // the scripted terminal has none of its own
        for (const char* cmd : {
                 "define-language t \"*.t\"",
                 "syntax-region comment \"/\\*\" \"\\*/\"",
                 "syntax-span comment \"//\" \"$\"",
                 "syntax-span string \"~\"\" \"~\"\" \"\\\"",
                 "syntax-region string \"'''\" \"'''\" \"\\\"",
                 "syntax-match number \"\\<[0-9][0-9]*\"",
                 "syntax-match preproc \"^#[a-z]*\"",
                 "syntax-keywords keyword \"if else while\"",
                 "syntax-keywords type \"int\"",
                 "syntax-region special \"<<\\([A-Z]*\\)\" \"^\\1$\"",
             })
            ASSERT_EQ(docmd(cmd), TRUE) << cmd;
        bytecopy(curbp->file_name, "x.t", NFILEN - 1);
    }
    void TearDown() override {
        text_colours = saved_colours;
        EditorTest::TearDown();
    }
    // The classes of each line of text, one digit a byte (0 plain), lines joined by '|'.
    std::string classes(const std::string& text) {
        set_buffer_text(text);
        int lang = syntax_of(curbp);
        EXPECT_GT(lang, 0);
        std::string out;
        int state = 0;
        for (line* lp = lforw(curbp->header); lp != curbp->header; lp = lforw(lp)) {
            class_span spans[MAX_SPANS];
            int n = 0;
            state = syntax_colour_line(lang, lp, state, spans, &n);
            std::string row(static_cast<size_t>(llength(lp)), '0');
            for (int k = 0; k < n; ++k)
                for (int i = spans[k].start; i < spans[k].end; ++i)
                    row[static_cast<size_t>(i)] = "0123456789ABCDEF"[spans[k].cls];
            out += (out.empty() ? "" : "|") + row;
        }
        return out;
    }
    int saved_colours = 0;
};

struct colour_case {
    const char* text;
    const char* classes;  // 1 comment, 2 string, 3 keyword, 4 type, 5 number, 6 preproc
};

TEST_F(Syntax, RulesGiveTextItsClasses) {
    const colour_case cases[] = {
        {"if x1 else 22", "3300003333055"},            // words, not parts of words
        {"int a; // note", "44400001111111"},          // a line comment to the end
        {"a /* b\nc */ d", "001111|111100"},           // a region over two lines
        {"\"a\\\"b\" c", "22222200"},                  // an escaped quote stays inside
        {"\"open\\\nnext", "222222|0000"},             // a span ends with its line
        {"'''x\\'''\ny'''z", "22222222|22220"},        // escapes in a region too
        {"#if 1\n #if", "66605|0033"},                 // the start of a line only; then a word
        {"/* a */ if /* b */", "111111103301111111"},  // rules before words
        {"<<AB\nAB x\nAB\nif", "8888|8888|88|33"},     // a region ends at its own word
        {"<<A\n<<B\nB\nA\nif", "888|888|8|8|33"},      // not nested: B is text
    };
    for (const colour_case& c : cases)
        EXPECT_EQ(classes(c.text), c.classes) << c.text;
}

// Only the first COLOUR_BYTES bytes of a line are coloured, so a line of megabytes costs a
// redraw no more than a long line of code; a region open at the cut stays open.
TEST_F(Syntax, ALongLineIsColouredOverItsFirstBytesOnly) {
    std::string pad(COLOUR_BYTES - 6, ' ');
    std::string got = classes(pad + "if /* xx x\nint */ int");
    EXPECT_EQ(got.substr(COLOUR_BYTES - 6), "3301110000|1111110444");
}

// The example of the help file and the README works as shown.
TEST_F(Syntax, TheDocumentedExampleDefinesALanguage) {
    for (const char* cmd :
         {"define-language notes \"*.notes\" \"^NOTES\"", "syntax-region comment \"/\\*\" \"\\*/\"",
          "syntax-span string \"~\"\" \"~\"\" \"\\\"", "syntax-match heading \"^==.*$\"",
          "syntax-keywords keyword \"TODO DONE\"", "syntax-colour keyword LRED"})
        ASSERT_EQ(docmd(cmd), TRUE) << cmd;
    bytecopy(curbp->file_name, "plan", NFILEN - 1);  // known by its first line
    EXPECT_EQ(classes("NOTES\n== Plan\nTODO \"a\\\"\" /* x"), "00000|BBBBBBB|333302222201111");
    EXPECT_EQ(class_colour[lookup_class("keyword")], 9);
}

// In a UTF-8 locale a pattern's character is a whole character, and spans keep to
// character boundaries.
TEST_F(Syntax, UTF8CharactersMatchWhole) {
    use_locale("C.UTF-8");
    ASSERT_EQ(docmd("define-language u \"*.u\""), TRUE);
    ASSERT_EQ(docmd("syntax-match keyword \"[é]+\""), TRUE);
    ASSERT_EQ(docmd("syntax-span string \"«\" \"»\""), TRUE);
    bytecopy(curbp->file_name, "x.u", NFILEN - 1);
    EXPECT_EQ(classes("a éé «x» b"), "00333302222200");
}

TEST_F(Syntax, BadRulesAreReportedAndAddNothing) {
    EXPECT_EQ(docmd("syntax-match nosuchclass \"x\""), FALSE);
    EXPECT_EQ(docmd("syntax-match keyword \"[abc\""), FALSE);
    EXPECT_EQ(docmd("syntax-colour keyword nosuchcolour"), FALSE);
    EXPECT_EQ(classes("[abc x"), "000000");
}

TEST_F(Syntax, ColoursAreNamesNumbersOrRedGreenBlue) {
    int keyword = lookup_class("keyword");
    for (auto [text, want] : {std::pair{"LRED", 9},
                              {"default", -1},
                              {"200", 200},
                              {"\"#102030\"", TEXT_RGB | 0x102030}}) {
        ASSERT_EQ(docmd((std::string("syntax-colour keyword ") + text).c_str()), TRUE);
        EXPECT_EQ(class_colour[keyword], want) << text;
    }
}

// Every shipped language is named by the index and its rules all compile.
TEST_F(Syntax, EveryShippedLanguageLoads) {
    for (const char* name : {"c", "python", "shell", "markdown", "vexil", "make", "diff", "json",
                             "yaml", "toml", "javascript", "rust", "go"}) {
        ASSERT_EQ(set_syntax(name), TRUE) << name;
        EXPECT_STREQ(get_syntax(), name);
        ASSERT_EQ(docmd("define-language probe"), TRUE);
        EXPECT_EQ(run_shipped((std::string("syntax/") + name + ".cmd").c_str()), TRUE) << name;
    }
}

// A language picked by name stays when other languages are defined or the file is renamed;
// switching colouring off and on chooses by the file name again.
TEST_F(Syntax, APickedLanguageStaysUntilColouringIsSwitched) {
    bytecopy(curbp->file_name, "notes.txt", NFILEN - 1);
    EXPECT_STREQ(get_syntax(), "");
    ASSERT_EQ(set_syntax("t"), TRUE);
    ASSERT_EQ(docmd("define-language other \"*.o\""), TRUE);
    bytecopy(curbp->file_name, "notes.md", NFILEN - 1);
    EXPECT_STREQ(get_syntax(), "t");
    EXPECT_EQ(toggle_syntax(TRUE, 0), TRUE);
    EXPECT_STREQ(get_syntax(), "");
    EXPECT_EQ(toggle_syntax(TRUE, 1), TRUE);
    EXPECT_STREQ(get_syntax(), "markdown");
    EXPECT_EQ(set_syntax("nosuchlanguage"), FALSE);
}

// The characters and classes of every text row; with shown, a blank's class is left out, as
// the terminal shows none.
std::vector<std::string> rows_of(video_row** image, bool shown = false) {
    std::vector<std::string> rows;
    for (int r = 0; r < term.nrows; ++r) {
        video_row* vp = image[r];
        std::string row;
        for (int c = 0; c < term.ncols; ++c) {
            vcell cell = vtext(vp)[c];
            row += static_cast<char>(cell & 0x7F);
            row += shown && cell == ' ' ? ' ' : static_cast<char>('a' + vclass(vp)[c]);
        }
        rows.push_back(row);
    }
    return rows;
}

// Random typing, deleting and moving: after each burst the terminal shows what the virtual
// screen holds, and a full redraw of the same text changes no row.
TEST_F(Syntax, EditsLeaveEveryRowAsAFreshRedrawColoursIt) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += i % 7 == 0   ? "/* c */ int x = 1;\n"
                : i % 5 == 0 ? "if \"s\" '''\n"
                             : "while 12 y\n";
    set_buffer_text(text);
    curwp->flags |= WIN_HARD;
    update(TRUE);
    const std::vector<std::string> pieces = {
        "/",    "*",    "\"",   "'",    "\\",   " ",    "a",     "1",    "if",   "\r",    "\x08",
        "\x04", "\x0e", "\x10", "\x06", "\x02", "\x16", "\x1bv", "\x0b", "\x19", "\x1b<", "\x1b>"};
    int seeds = std::getenv("VEXIL_FUZZ_SEEDS") ? std::atoi(std::getenv("VEXIL_FUZZ_SEEDS")) : 3;
    for (int seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        for (int burst = 0; burst < 300; ++burst) {
            std::string keys_typed;
            int n = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < n; ++k)
                keys_typed += pieces[rng() % pieces.size()];
            run_keys(keys_typed);
            update(TRUE);
            std::vector<std::string> shown = rows_of(vscreen);
            ASSERT_EQ(rows_of(pscreen, true), rows_of(vscreen, true))
                << "seed " << seed << " burst " << burst;
            upwind();
            update(TRUE);
            ASSERT_EQ(rows_of(vscreen), shown) << "seed " << seed << " burst " << burst;
        }
    }
}

}  // namespace
}  // namespace vexil::testing

// Random macro text through the executor: lines of commands, directives and expressions,
// nested procedures and recursion, run with a bound on the lines executed. After each run
// no frame, skip depth, command-line state or execution count may be left behind, and the
// sanitizers see no fault or leak; and the run with lines compiled leaves exactly what the
// run from the text alone leaves. VEXIL_MACRO_FUZZ_SEEDS=N runs N seeds instead of the
// fixed few; a failing seed prints its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "edit/mode.hh"
#include "editor_fixture.hh"
#include "macro/eval.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "scripted_term.hh"
#include "text/buffer.hh"
#include "text/line.hh"

namespace vexil::testing {
namespace {

struct macro_generator;
void add_block(macro_generator& g, std::vector<std::string>& out, int depth);

struct macro_generator {
    std::mt19937 rng;
    explicit macro_generator(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    template <class T>
    const T& from(const std::vector<T>& v) {
        return v[pick(static_cast<unsigned>(v.size()))];
    }

    // An expression, nested up to depth.
    std::string expr(int depth) {
        static const std::vector<std::string> atoms = {
            "0",           "1",        "-3",
            "42",          "\"a b\"",  "\"\"",
            "%i",          "%j",       "%undefined",
            "$nosuch",     "#main",    "#fuzz",
            "word",        "!if",      "*lab",
            "~",           "\"~n~t\"", "2147483647",
            "-2147483648", "&",        "%a_name_longer_than_sixteen",
            "$seed",       "$curcol",  "\"12ab\"",
            "TRUE",        "F",        "%a",
            "%b",          "%"};
        static const std::vector<std::string> unary = {
            "&abs",    "&negate", "&not",   "&length",   "&upper", "&lower", "&reverse", "&trim",
            "&chr",    "&ascii",  "&isnum", "&indirect", "&bnot",  "&true",  "&call",    "&group",
            "&abbrev", "&rnd",    "&mkcol", "&mkline",   "&bind",  "&exist", "&env"};
        static const std::vector<std::string> binary = {
            "&add",     "&sub",   "&times",  "&divide", "&modulo", "&equal",    "&less",
            "&greater", "&and",   "&or",     "&cat",    "&left",   "&right",    "&sindex",
            "&sequal",  "&sless", "&band",   "&bor",    "&bxor",   "&sgreater", "&nosuchfn",
            "&ADD",     "&LESS",  "&slower", "&supper"};
        if (depth <= 0 || pick(3) == 0) return from(atoms);
        switch (pick(4)) {
            case 0:
                return from(unary) + " " + expr(depth - 1);
            case 1:
                return "&mid " + expr(depth - 1) + " " + expr(depth - 1) + " " + expr(depth - 1);
            case 2:
                return "&xlate " + expr(depth - 1) + " " + expr(depth - 1) + " " + expr(0);
            default:
                return from(binary) + " " + expr(depth - 1) + " " + expr(depth - 1);
        }
    }

    std::string line() {
        static const std::vector<std::string> commands = {"forward-character",
                                                          "backward-character",
                                                          "next-line",
                                                          "newline",
                                                          "beginning-of-file",
                                                          "end-of-file",
                                                          "kill-to-end-of-line",

                                                          "undo",
                                                          "delete-previous-character",
                                                          "nop",
                                                          "fuzz",
                                                          "execute-buffer fuzz",
                                                          "p",
                                                          "q",
                                                          "display %i",
                                                          "select-buffer a",
                                                          "select-buffer main",
                                                          "insert-string",
                                                          "p 1 \"two\"",
                                                          "q %a"};
        switch (pick(24)) {
            case 0:
                return "!if " + expr(2);
            case 1:
                return "!else";
            case 2:
                return "!endif";
            case 3:
                return pick(8) ? "&call q" : "!while " + expr(2);
            case 4:
                return pick(4) ? "!force q" : "!endwhile";
            case 5:
                return pick(4) ? "!if TRUE" : "!break";
            case 6:
                return pick(2) ? "!goto lab" : "*lab";
            case 7:
                return "!return " + expr(1);
            case 8:
                return "!force " + from(commands);
            case 9:
                switch (pick(4)) {  // parameters declared with and without their sign
                    case 0:
                        return "store-procedure p a";
                    case 1:
                        return "store-procedure p %a %b";
                    case 2:
                        return "store-procedure q % %%b";
                    default:
                        return "!endm";
                }
            case 10:
                return "local %" + std::string(pick(2) ? "i" : "k");
            case 11:
                return "; a comment";
            case 12:
                return "set %" + std::string(pick(2) ? "i" : "j") + " " + expr(3);
            case 14:  // counters, which loops compile
                return pick(2) ? "set %i &add %i 1" : "!while &less %i " + std::to_string(pick(9));
            case 15:
                return pick(2) ? "set %a_name_longer_than_sixteen " + expr(2)
                               : "local %n" + std::to_string(pick(3));
            case 13:  // a count, small: a command repeated for ever proves nothing here
                return std::to_string(pick(4)) + " " + from(commands) + " " + expr(1);
            default:
                return from(commands) + " " + expr(2);
        }
    }
};

// Lines in which conditions and loops mostly pair up, nested up to depth; a stray
// directive now and then shows the scan's errors.
void add_block(macro_generator& g, std::vector<std::string>& out, int depth) {
    for (unsigned n = 1 + g.pick(5); n > 0; --n) {
        unsigned r = g.pick(10);
        if (depth > 0 && r == 0) {
            out.push_back("!if " + g.expr(2));
            add_block(g, out, depth - 1);
            if (g.pick(2)) {
                out.push_back("!else");
                add_block(g, out, depth - 1);
            }
            out.push_back("!endif");
        } else if (depth > 0 && r == 2) {
            // A counted loop, whose lines run again and again.
            std::string v = g.pick(2) ? "%i" : "%j";
            out.push_back("set " + v + " " + std::to_string(g.pick(3)));
            out.push_back("!while &less " + v + " " + std::to_string(g.pick(6)));
            add_block(g, out, depth - 1);
            // A variable read before it is made, in a frame that may change.
            std::string n = "%n" + std::to_string(depth);
            out.push_back("set %m" + std::to_string(depth) + " &cat " + n + " .");
            out.push_back("set " + n + " &add " + n + " 1");
            out.push_back("set " + v + " &add " + v + " " + (g.pick(4) ? "1" : g.expr(1)));
            out.push_back("!endwhile");
        } else if (depth > 0 && r == 1) {
            out.push_back("!while " + g.expr(2));
            add_block(g, out, depth - 1);
            if (g.pick(2)) out.push_back("!break");
            out.push_back("!endwhile");
        } else {
            out.push_back(g.line());
        }
    }
}

// Fills bp with lines of text.
void fill(buffer* bp, const std::vector<std::string>& lines) {
    while (lforw(bp->header) != bp->header)
        lfree(lforw(bp->header));
    for (const std::string& l : lines)
        addline(bp, l.c_str());
}

// Fills the buffers of seed: the lines to run in "fuzz", returned, and shown as text.
buffer* load_seed(unsigned seed, std::string* shown) {
    macro_generator g(seed);
    std::vector<std::string> lines;
    add_block(g, lines, 3);
    add_block(g, lines, 3);
    shown->clear();
    for (const std::string& l : lines)
        *shown += l + "\n";

    // The procedures the lines call, themselves random.
    for (const char* name : {"[p]", "[q]"}) {
        std::vector<std::string> body;
        add_block(g, body, 2);
        buffer* pb = bfind(name, TRUE, BUF_INVISIBLE);
        fill(pb, body);
        pb->nargs = 0;
    }
    // Each seed starts from empty text: what runs may grow it, never past what the lines
    // executed can make (no yank, which could double it each line).
    for (const char* name : {"main", "a"})
        if (buffer* tb = bfind(name, FALSE, 0)) fill(tb, {});
    buffer* bp = bfind("fuzz", TRUE, 0);
    fill(bp, lines);
    // The abort key, waiting from the start, ends any loop at its first look.
    cpending = TRUE;
    charpending = 7;
    return bp;
}

// Puts back what a run may leave for the next.
void after_run() {
    cpending = FALSE;
    mstore = FALSE;
    bstore = nullptr;
    exec_error = FALSE;
}

using MacroFuzz = EditorTest;

TEST_F(MacroFuzz, RandomTextLeavesNothingBehind) {
    int seeds = 150;
    if (const char* n = std::getenv("VEXIL_MACRO_FUZZ_SEEDS")) seeds = std::atoi(n);
    step_limit limit(10);  // a seed's lines run in well under a second
    for (int seed = 1; seed <= seeds; ++seed) {
        limit.step("seed " + std::to_string(seed));
        std::string shown;
        buffer* bp = load_seed(static_cast<unsigned>(seed), &shown);
        const char* outer = "outer";
        execstr = outer;
        dobuf(bp);
        cpending = FALSE;
        ASSERT_EQ(uv_head, uv_global) << "seed " << seed << "\n" << shown;
        ASSERT_EQ(execlevel, 0) << "seed " << seed << "\n" << shown;
        ASSERT_EQ(clexec, FALSE) << "seed " << seed << "\n" << shown;
        ASSERT_EQ(execstr, outer) << "seed " << seed << "\n" << shown;
        for (buffer* b = bheadp; b; b = b->next)
            ASSERT_EQ(b->nexec, 0) << b->buf_name << " seed " << seed << "\n" << shown;
        ASSERT_TRUE(script.keys.empty()) << "seed " << seed << "\n" << shown;
        after_run();
    }
}

// What a run leaves that a user could see: its status, the text and point of every
// buffer, the global variables, the last value returned, the random state, the message.
std::string what_is_left(int status) {
    std::string out = "status " + std::to_string(status) + " cmdstatus " +
                      std::to_string(cmdstatus) + " rval " + rval + " seed " +
                      std::to_string(seed) + "\n";
    for (buffer* b = bheadp; b; b = b->next)
        out += std::string(b->buf_name) + ": " + buffer_text(b) + " | point " +
               std::to_string(getlinenum(b, b == curbp ? curwp->dot_line : b->dot_line)) + "\n";
    for (int i = 0; i < uv_global->size && uv_global->slots[i].name[0]; ++i)
        out += std::string("%") + uv_global->slots[i].name + " = " +
               fixnull(uv_global->slots[i].value) + "\n";
    return out + "message: " + message_line() + "\n";
}

// The same random procedures run from their text alone, compiled at each line's first run
// and at its second, each in a new editor, and must leave the same.
TEST(MacroFuzzCompiled, CompiledRunLeavesWhatTheTextLeaves) {
    int seeds = 300;
    if (const char* n = std::getenv("VEXIL_MACRO_FUZZ_SEEDS")) seeds = std::atoi(n);
    for (int seed = 1; seed <= seeds; ++seed) {
        std::string left[3], shown;
        for (int run : {0, 1, 2}) {
            start_editor();
            macro_compile_run = run;
            buffer* bp = load_seed(static_cast<unsigned>(seed), &shown);
            left[run] = what_is_left(dobuf(bp));
            after_run();
            macro_compile_run = 2;
            stop_editor();
        }
        ASSERT_EQ(left[0], left[1]) << "seed " << seed << "\n" << shown;
        ASSERT_EQ(left[0], left[2]) << "seed " << seed << "\n" << shown;
    }
}

}  // namespace
}  // namespace vexil::testing

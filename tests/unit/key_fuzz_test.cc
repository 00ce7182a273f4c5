// Random key sequences through the real command loop, which in the test build checks every
// invariant after each command (text/check.hh): every buffer's line ring, every position,
// every window and the screens' tiling must still hold together, and undoing each buffer's
// whole log must put its text back as it started.
//
// VEXIL_FUZZ_SEEDS=N runs N seeds instead of the fixed few (offline exploration);
// VEXIL_FUZZ_UTF8_KEYS="hex bytes" and VEXIL_FUZZ_FILE_KEYS replay a sequence of the UTF-8
// run and of the file run;
// VEXIL_FUZZ_FIRST=S starts them at seed S; VEXIL_FUZZ_KEYS="hex bytes" replays one
// sequence; VEXIL_FUZZ_ROWS and VEXIL_FUZZ_COLS fix the screen size, VEXIL_FUZZ_LENGTH the
// number of keys, and VEXIL_FUZZ_SHOW=1 prints a replayed sequence's text and undo log.
// A sequence that breaks is printed as hex, tokens split by '|'; one that hangs (a key not
// asked for within KEY_SECONDS of the one before) ends the run naming its seed and key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.hh"
#include "editor_fixture.hh"
#include "files/file.hh"
#include "keys.hh"
#include "scratch_dir.hh"
#include "text/buffer.hh"
#include "text/check.hh"
#include "text/helpers.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil::testing {
namespace {

constexpr char ESC = '\x1b';
constexpr char CX = '\x18';

std::string ctl(char c) { return std::string(1, static_cast<char>(c & 0x1f)); }
std::string meta(const std::string& k) { return std::string(1, ESC) + k; }
std::string ctlx(const std::string& k) { return std::string(1, CX) + k; }

// Keys that leave the editor, block, or touch the file system are left out: ^X^C, M-Z, the
// file commands, help.
const std::vector<std::string> plain_keys = {
    ctl('A'), ctl('B'), ctl('C'), ctl('D'), ctl('E'), ctl('F'), ctl('H'), ctl('I'),
    ctl('J'), ctl('K'), ctl('L'), ctl('M'), ctl('N'), ctl('O'), ctl('P'), ctl('T'),
    ctl('V'), ctl('W'), ctl('Y'), ctl('Z'), ctl('_'), "\x7f",
};
const std::vector<std::string> meta_keys = {
    " ",      ".",      "<",      ">",      "b",      "c",      "d",      "f",
    "l",      "n",      "p",      "q",      "u",      "v",      "w",      "y",
    "~",      ")",      "(",      "!",      ctl('H'), ctl('L'), ctl('V'), ctl('Z'),
    ctl('W'), ctl('Y'), ctl('C'), ctl('F'), ctl('G'), ctl('U'), "_",
};
const std::vector<std::string> ctlx_keys = {
    ctl('B'), ctl('D'), ctl('E'), ctl('L'), ctl('N'), ctl('O'), ctl('P'), ctl('T'), ctl('U'),
    ctl('X'), ctl('Z'), "=",      "<",      ">",      "^",      " ",      "0",      "1",
    "2",      "o",      "p",      "u",      "w",      "x",      "y",      "z",
};
const std::vector<std::string> words = {"a",
                                        "ab",
                                        "foo bar",
                                        "x y z",
                                        "(",
                                        ")",
                                        "{",
                                        "}",
                                        "[q]",
                                        "  ",
                                        "A.B",
                                        "word",
                                        "\"",
                                        "end",
                                        "#if",
                                        "zz.",
                                        "1",
                                        "-",
                                        "a long line of words that runs past the fill column "
                                        "and off the side of a narrow screen"};
// Words of characters beyond ASCII, typed in a UTF-8 locale: two- to four-byte sequences,
// wide characters, a combining mark after its letter and alone, a letter whose upper case
// is shorter.
const std::vector<std::string> utf8_words = {
    "caf\xC3\xA9",
    "\xE4\xB8\xAD\xE6\x96\x87",
    "\xF0\x9F\x98\x80",
    "e\xCC\x81",
    "\xCC\x81",
    "\xC4\xB1x",
    "\xCE\xB1\xCE\xB2 \xCE\xB3",
    "\xE4\xB8\xAD \xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87 \xE5\xAD\x97"};
const std::vector<std::string> buffer_names = {"a", "b", "main", "c d", "[Undos]", "x"};
// Command lines for execute-command-line, whose prompts take their answers from the line.
const std::vector<std::string> command_lines = {"insert-string \"a b~n\"",
                                                "3 forward-character",
                                                "select-buffer x",
                                                "set %v &add %v 1",
                                                "insert-string &cat %v &mid abcdef 2 3",
                                                "add-mode wrap",
                                                "goto-line &times 2 3",
                                                "%v next-word",
                                                "execute-named-command next-line",
                                                "1 kill-to-end-of-line",
                                                "name-buffer &upper %v",
                                                "bind-to-key nop ^X^]",
                                                "overwrite-string #main",
                                                "set %v",
                                                "insert-string !x",
                                                "find-screen s2",
                                                "cycle-screens",
                                                "delete-screen s2",
                                                "rename-screen &cat s %v",
                                                "add-abbrev a \"ab ab\"",
                                                "add-abbrev word \"a long expansion~nof two\"",
                                                "kill-abbrevs"};
// Command lines of the screens, abbreviations and keyboard macros, for the run that works
// those features harder.
const std::vector<std::string> feature_lines = {
    "list-screens",        "find-screen s3",      "find-screen MAIN",
    "rename-screen s2",    "delete-screen MAIN",  "delete-screen &cat s %v",
    "describe-abbrevs",    "insert-abbrevs",      "define-abbrevs main",
    "delete-abbrev a",     "add-abbrev ab \"x\"", "5 add-abbrev x",
    "add-abbrev y \"~n\"", "add-mode abbrev",     "set $abquick TRUE",
    "set $abquick FALSE",  "set $abbell TRUE",    "begin-macro",
    "end-macro",           "3 execute-macro"};
// Files of the file run, in its scratch directory: every line ending, a link, names that
// lead to one file by other paths, a file that is not there.
const std::vector<std::string> file_names = {"crlf",  "cr",    "mixed",  "lf",
                                             "noend", "empty", "link",   "./crlf",
                                             "out",   "./out", "nosuch", "d/../lf"};
// Harmless filters: the text comes back as it went, or sorted.
const std::vector<std::string> filters = {"cat", "sort", "cat -"};
const std::vector<std::string> mode_names = {"wrap",  "view",  "over", "cmode",  "exact",
                                             "magic", "crypt", "rep",  "abbrev", "bogus"};

// Narrowing and widening renumber the lines, so they empty the log; delete-buffer empties
// it even when the changes are kept; insert-abbrevs adds its lines behind the log.
bool cuts_log(const std::string& token) {
    static const std::vector<std::string> reading = {ctlx(ctl('I')), ctlx(ctl('R')), ctlx(ctl('F')),
                                                     ctlx(ctl('V'))};
    for (const std::string& r : reading)
        if (token.find(r) != std::string::npos) return true;
    return token == meta(ctl('U')) || token == ctlx("<") || token == ctlx(">") ||
           token.compare(0, 2, ctlx("k")) == 0 || token.compare(0, 2, ctlx("K")) == 0 ||
           token.find("insert-abbrevs") != std::string::npos;
}

struct generator {
    std::mt19937 rng;
    bool utf8;      // UTF-8 words instead of stray bytes, which would type bad bytes
    bool features;  // screens, abbreviations and keyboard macros often
    bool files;     // files read, inserted and written, filters, literal CRs, searches
    explicit generator(unsigned seed, bool utf8_words = false, bool more_features = false,
                       bool file_keys = false)
        : rng(seed), utf8(utf8_words), features(more_features), files(file_keys) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    const std::string& from(const std::vector<std::string>& v) { return v[pick(v.size())]; }
    std::string number() { return std::to_string(pick(12)); }

    // A prompting command followed by its answer.
    std::string prompted() {
        switch (pick(12)) {
            case 10:
                return meta(ctl('X')) + from(command_lines) + "\r";
            case 11:
                return ctlx("a") + "%v\r" + number() + "\r";
            case 0:
                return ctlx("b") + from(buffer_names) + "\r";
            case 1:
                return ctlx("k") + from(buffer_names) + "\r" + (pick(2) ? "y" : "n");
            case 2:
                return ctlx("m") + from(mode_names) + "\r";
            case 3:
                return ctlx(ctl('M')) + from(mode_names) + "\r";
            case 4:
                return meta("m") + from(mode_names) + "\r";
            case 5:
                return meta(ctl('M')) + from(mode_names) + "\r";
            case 6:
                return meta("g") + number() + "\r";
            case 7:
                return meta(ctl('N')) + from(buffer_names) + "\r";
            case 8:
                return meta("e") + "k\r";
            default:
                return meta("a") + "word\r";
        }
    }

    // A numeric argument: at most two digits or two ^U, so no command repeats for long.
    std::string argument() {
        switch (pick(4)) {
            case 0:
                return meta(std::to_string(pick(10)));
            case 1:
                return meta(std::to_string(pick(30)));
            case 2:
                return meta("-" + std::to_string(pick(5)));
            default:
                return pick(2) ? ctl('U') : ctl('U') + (pick(2) ? ctl('U') : number());
        }
    }

    // Any key after a prefix, except those that leave the editor, touch files, run help or
    // programs (random text must not reach the shell), or bind keys (a completed command
    // name could bind a key to leaving).
    std::string any_prefixed() {
        for (;;) {
            char c = static_cast<char>(pick(128));
            if (c == ESC || c == CX) continue;
            // NUL opens an encoded key, whose bytes are taken as they come: in the UTF-8 run
            // it would take a character's first byte and leave the rest as bad bytes.
            if (c == 0 && utf8) continue;
            if (pick(2)) {
                if (std::string("\x03\x06\x12\x17\x13\x01\x09\x16nN!@#$cC").find(c) ==
                    std::string::npos)
                    return ctlx(std::string(1, c));
            } else if (std::string("zZkK?\x13\x1c\x18").find(c) == std::string::npos) {
                return meta(std::string(1, c));
            }
        }
    }

    // A byte of no prefix: the upper half, and control keys bound to nothing. NUL is left
    // out: it opens the terminal driver's encoded keys, which can be any command at all.
    std::string stray_byte() {
        if (pick(2)) return std::string(1, static_cast<char>(0x80 + pick(128)));
        static const char unbound[] = {0x1c, 0x1d, 0x1e};
        return std::string(1, unbound[pick(3)]);
    }

    // An answer typed with the prompt's own keys: completion, listing, erasing, quoting.
    std::string edited_answer() {
        static const std::vector<std::string> keys = {
            "m", "a", "b", "[", "\t", " ", "?", ctl('H'), ctl('Q') + "q", "x", "w"};
        std::string out;
        for (unsigned i = pick(5); i > 0; --i)
            out += from(keys);
        return out + (pick(6) ? "\r" : ctl('G'));
    }

    // A count far beyond the text, for motion that must stop at the edges.
    std::string huge_motion() {
        static const std::vector<std::string> keys = {
            ctl('F'),  ctl('B'),       ctl('N'),       ctl('P'),       ctl('V'),
            ctl('Z'),  meta("f"),      meta("b"),      meta("n"),      meta("p"),
            ctl('K'),  meta("d"),      ctlx(ctl('N')), ctlx(ctl('P')), meta(ctl('V')),
            ctlx("^"), ctlx(ctl('Z')), ctlx("w"),      ctlx("o")};
        static const std::vector<std::string> counts = {"2147483647", "99999999999", "-2147483648",
                                                        "1000000", "-99999"};
        std::string goto_line = meta("g") + from(counts) + "\r";
        return pick(4) ? meta(from(counts)) + from(keys) : goto_line;
    }

    // A keyboard macro key or a command line of the screens, abbreviations and macros.
    std::string feature() {
        switch (pick(6)) {
            case 0:
                return ctlx("(");
            case 1:
                return ctlx(")");
            case 2:
                return (pick(2) ? meta(std::to_string(pick(4))) : "") + ctlx("e");
            default:
                return meta(ctl('X')) + from(feature_lines) + "\r";
        }
    }

    // An incremental search (or now and then the search prompt): a few characters, perhaps
    // erased, and the key that ends it, which may be a command of its own.
    std::string isearch() {
        static const std::vector<std::string> ends = {
            std::string(1, ESC), ctl('G'),  "\r",      ctl('S'),       ctl('R'), ctl('F'), ctl('K'),
            ctlx("("),           ctlx(")"), meta("f"), ctl('Q') + "\r"};
        static const std::vector<std::string> parts = {
            "a", "o", "\r", ctl('H'), ctl('S'), ctl('R'), ctl('Q') + "\r", " ", "e"};
        std::string out = pick(6) ? ctlx(pick(2) ? "s" : "r") : pick(2) ? ctl('S') : ctl('R');
        for (unsigned i = pick(5); i > 0; --i)
            out += from(parts);
        return out + from(ends);
    }

    // A key of the file run: files read into the buffer, inserted, found and written, the
    // buffer filtered, lines of literal CRs killed and yanked, regions narrowed and changed.
    std::string file_token() {
        switch (pick(16)) {
            case 0:
                return ctlx(ctl('I')) + from(file_names) + "\r";
            case 1:
                return ctlx(ctl('R')) + from(file_names) + "\r" + (pick(2) ? "y" : "n");
            case 2:
                return ctlx(ctl('F')) + from(file_names) + "\r";
            case 3:
                return ctlx(ctl('W')) + from(file_names) + "\r" + (pick(2) ? "y" : "n");
            case 4:
                return ctlx(ctl('S')) + (pick(2) ? "y" : "n");
            case 5:
                return ctlx("#") + from(filters) + "\r";
            case 6:
            case 7:
                return ctl('Q') + "\r";
            case 8:
                return ctl('Q') + "\r" + ctl('A') + ctl('K') + ctl('K');
            case 9:
                return ctl('Y');
            case 10:
                return ctlx(pick(2) ? "<" : ">");
            case 11: {
                static const std::vector<std::string> region = {
                    ctlx(ctl('U')), ctlx(ctl('L')), ctlx(ctl('T')), ctl('T'), ctl('W'), meta("w")};
                return from(region);
            }
            case 12:
                return ctl('_');
            case 13:
                return ctlx(ctl('V')) + from(file_names) + "\r";
            default:
                return isearch();
        }
    }

    std::string token() {
        if (files && pick(4) == 0) return file_token();
        if (features && pick(8) == 0) return feature();
        if (pick(40) == 0) return huge_motion();
        if (pick(30) == 0) {
            static const std::vector<std::string> asking = {ctlx("b"), ctlx("m"), meta("m"),
                                                            meta(ctl('N')), meta("a")};
            return from(asking) + edited_answer();
        }
        if (pick(50) == 0) return any_prefixed();
        if (pick(80) == 0) return utf8 ? from(utf8_words) : stray_byte();
        unsigned r = pick(100);
        if (r < 22) return utf8 && pick(2) ? from(utf8_words) : from(words);
        if (r < 30) return "\r";
        if (r < 33) return "\t";
        if (r < 52) return from(plain_keys);
        if (r < 64) return meta(from(meta_keys));
        if (r < 76) return ctlx(from(ctlx_keys));
        if (r < 84) return prompted();
        if (r < 92) return argument();
        if (r < 94) return ctl('G');
        if (r < 96) return ctl('Q') + from(words).substr(0, 1);
        if (r < 97) return ctlx("?") + from(plain_keys);
        return pick(2) ? "y" : "n";
    }

    // With cut_logs false, the keys that empty an undo log are left out, so that undoing must bring
    // every buffer back to empty.
    std::vector<std::string> sequence(int length, bool cut_logs) {
        std::vector<std::string> out;
        while (static_cast<int>(out.size()) < length) {
            std::string t = token();
            if (cut_logs || !cuts_log(t)) out.push_back(t);
        }
        return out;
    }
};

std::string hex(const std::vector<std::string>& tokens) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::string& t : tokens) {
        if (!out.empty()) out += '|';
        for (unsigned char c : t) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::vector<std::string> unhex(const char* s) {
    std::vector<std::string> out(1);
    int high = -1;
    for (; *s; ++s) {
        char c = *s;
        if (c == '|') {
            out.emplace_back();
            continue;
        }
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.back() += static_cast<char>(high << 4 | v);
            high = -1;
        }
    }
    return out;
}

// ---- invariants

// Undoes every buffer's whole log, one command at a time; a buffer whose log was never
// emptied must come back to nothing (every buffer here starts empty). Then redoes all that,
// which must bring back the text the keys left. Returns the first fault.
std::string undo_everything(const std::set<const buffer*>& log_cut) {
    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if (bp->flags & BUF_INVISIBLE) continue;
        if (swbuffer(bp) != TRUE) return std::string("can not switch to ") + bp->buf_name;
        curbp->modes &= ~MDVIEW;
        const std::string typed = buffer_text(bp);
        const int undone_by_keys = curbp->redo_count;  // stays below what is undone here
        int left = curbp->undo_count + 1;
        while (curbp->undo_head && left-- > 0)
            undo(FALSE, 1);
        if (curbp->undo_head) return std::string("undo log of ") + bp->buf_name + " never ends";
        std::string fault = check_invariants();
        if (!fault.empty()) return "after undo: " + fault;
        if (!log_cut.count(bp) && !buffer_text(bp).empty())
            return std::string("undo left text in ") + bp->buf_name + ": \"" +
                   buffer_text(bp).substr(0, 60) + "\"";
        left = curbp->redo_count + 1;
        while (curbp->redo_count > undone_by_keys && left-- > 0)
            redo(FALSE, 1);
        if (curbp->redo_count != undone_by_keys)
            return std::string("redo list of ") + bp->buf_name + " does not end where it began";
        fault = check_invariants();
        if (!fault.empty()) return "after redo: " + fault;
        if (buffer_text(bp) != typed)
            return std::string("redo did not give back ") + bp->buf_name + ": \"" +
                   buffer_text(bp).substr(0, 60) + "\" for \"" + typed.substr(0, 60) + "\"";
    }
    return {};
}

// In a UTF-8 locale, with only valid sequences typed: a buffer holding a bad byte shows a
// sequence split (a point or mark inside a character the checker finds); the first one.
std::string check_sequences() {
    for (const buffer* bp = bheadp; bp; bp = bp->next) {
        if (bp->buf_name[0] == '[') continue;  // lists show what they show
        for (const line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp))
            for (int i = 0; i < llength(lp);) {
                int32_t cp;
                i += utf8_decode(ltext(lp) + i, llength(lp) - i, &cp);
                if (cp == BAD_BYTE)
                    return std::string("a split sequence in ") + bp->buf_name + ": \"" +
                           std::string(ltext(lp), static_cast<size_t>(llength(lp))) + "\"";
            }
    }
    return {};
}

// Every buffer, saved and read back, saves the same bytes again: whatever its lines hold and
// whichever line ending it writes, what it wrote reads back as what writes it. In the working
// directory; the first fault.
std::string check_saves() {
    buffer* again = bfind("[saved]", TRUE, BUF_INVISIBLE);
    auto bytes = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if (bp == again || (bp->flags & BUF_INVISIBLE) || bp->buf_name[0] == '[' ||
            (bp->modes & MDCRYPT))
            continue;
        std::remove("saved1");
        std::remove("saved2");
        if (swbuffer(bp) != TRUE || writeout("saved1", "w") != TRUE)
            return std::string("can not save ") + bp->buf_name;
        again->modes &= ~MDCRYPT;  // a global mode the keys may have set
        if (swbuffer(again) != TRUE || readin("saved1", FALSE) != TRUE ||
            writeout("saved2", "w") != TRUE)
            return std::string("can not read back and save ") + bp->buf_name;
        if (bytes("saved1") != bytes("saved2"))
            return std::string("saved again, ") + bp->buf_name +
                   " changes: " + ::testing::PrintToString(bytes("saved1")) + " then " +
                   ::testing::PrintToString(bytes("saved2"));
        again->flags |= BUF_INVISIBLE;
    }
    return {};
}

// The sequence running, named when the checker finds an invariant broken after one of its
// commands, before the tests stop.
std::string running;
void broken_in_sequence(const char* after, const char* fault) {
    std::fprintf(stderr, "after %s: %s\nin the sequence %s\n", after, fault, running.c_str());
    std::abort();
}

// Runs one sequence on a fresh editor (in a UTF-8 locale with utf8); the first broken
// invariant, or nothing.
std::string run_sequence(const std::vector<std::string>& tokens, int rows, bool check_undo,
                         int cols = 80, bool utf8 = false, bool saves = false) {
    running = hex(tokens);
    scoped_restore<void (*)(const char*, const char*)> named(invariant_broken, broken_in_sequence);
    start_editor(rows, cols);
    if (utf8) use_locale("C.UTF-8");
    popwait = FALSE;
    std::string keys;
    for (const std::string& t : tokens)
        keys += t;
    keys += std::string(8, ctl('G')[0]);
    run_keys(keys);
    std::string fault = check_invariants();
    if (fault.empty() && utf8) fault = check_sequences();
    if (fault.empty() && saves) fault = check_saves();
    if (std::getenv("VEXIL_FUZZ_SHOW")) {
        std::fprintf(stderr, "text: [%s]\n", buffer_text().c_str());
        undolist();
        for (const std::string& l : list_lines("[Undos]"))
            std::fprintf(stderr, "%s\n", l.c_str());
    }
    if (fault.empty() && check_undo) {
        // A log is cut short by delete-undos, and buffer contents can be changed behind the
        // log by the pop-up lists, so those buffers are not expected to come back empty.
        std::set<const buffer*> cut;
        for (const buffer* bp = bheadp; bp; bp = bp->next)
            if (bp->buf_name[0] == '[') cut.insert(bp);
        fault = undo_everything(cut);
    }
    stop_editor();
    return fault;
}

// Every key of a run is read well within a second: one that is not asked for in this many
// seconds after the one before means a command that never ends.
constexpr int KEY_SECONDS = 10;

// The name of a seed's step for the step limit, with the way to run it alone.
std::string seed_step(int s) {
    return "seed " + std::to_string(s) + " (VEXIL_FUZZ_FIRST=" + std::to_string(s) +
           " VEXIL_FUZZ_SEEDS=1)";
}

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

bool cuts_log(const std::vector<std::string>& tokens) {
    std::string keys;
    for (const std::string& t : tokens) {
        if (cuts_log(t)) return true;
        keys += t;
    }
    // A search that ended early leaves the Escape that was to end it, and a ^U after it then
    // makes delete-undos.
    return keys.find(meta(ctl('U'))) != std::string::npos;
}

// Faults the random sequences found, each reduced to a few keys.
struct found_case {
    const char* name;
    const char* keys;
    int rows;
};
void PrintTo(const found_case& c, std::ostream* os) { *os << c.name; }

class KeyFuzzFound : public ::testing::TestWithParam<found_case> {};

TEST_P(KeyFuzzFound, KeepsEveryInvariantAndUndoesToNothing) {
    const found_case& c = GetParam();
    EXPECT_EQ(run_sequence({keys(c.keys)}, c.rows, true), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reduced, KeyFuzzFound,
    ::testing::Values(
        // Typing after entab-region merged into the tab it inserted on another line, so
        // undo deleted the wrong characters.
        found_case{"TypingAfterEntab", "{ Esc Space Esc ) ^Q { ^X^E A.B", 24},
        // undo in VIEW mode threw records away without undoing them.
        found_case{"UndoInView", "zz. ^X mview Ret ^_", 24},
        // A paragraph count of two thousand million went on stepping at the buffer's ends.
        found_case{"HugeParagraphCountBack", "ab Esc -99999999999 Esc n", 24},
        found_case{"HugeParagraphCountForward", "ab Esc 99999999999 Esc n", 24}),
    [](const ::testing::TestParamInfo<found_case>& info) { return info.param.name; });

TEST(KeyFuzz, Utf8TextIsNeverSplit) {
    step_limit limit(KEY_SECONDS);
    if (const char* keys = std::getenv("VEXIL_FUZZ_UTF8_KEYS")) {
        limit.step("the replayed keys");
        std::vector<std::string> tokens = unhex(keys);
        EXPECT_EQ(run_sequence(tokens, 12, true, env_int("VEXIL_FUZZ_COLS", 80), true), "");
        return;
    }
    int seeds = env_int("VEXIL_FUZZ_SEEDS", 60);
    int first = env_int("VEXIL_FUZZ_FIRST", 1);
    for (int s = first; s < first + seeds; ++s) {
        limit.step(seed_step(s));
        generator g(static_cast<unsigned>(s), true);
        int cols = s % 3 == 0 ? 24 : 80;
        std::vector<std::string> tokens = g.sequence(env_int("VEXIL_FUZZ_LENGTH", 200), false);
        if (std::getenv("VEXIL_FUZZ_SEEDS"))
            std::fprintf(stderr, "seed %d 12x%d: %s\n", s, cols, hex(tokens).c_str());
        std::string fault = run_sequence(tokens, 12, true, cols, true);
        EXPECT_EQ(fault, "") << "seed " << s << " 12x" << cols << ": " << hex(tokens);
        if (!fault.empty()) break;
    }
}

// Random keys with keyboard macros recorded and replayed, abbreviations defined, listed
// and expanded, and screens made, switched and deleted much more often.
TEST(KeyFuzz, ScreensAbbrevsAndMacrosKeepEveryInvariant) {
    int seeds = env_int("VEXIL_FUZZ_SEEDS", 60);
    int first = env_int("VEXIL_FUZZ_FIRST", 1);
    bool verbose = std::getenv("VEXIL_FUZZ_SEEDS") != nullptr;
    const int rows_for[] = {24, 12, 7};
    step_limit limit(KEY_SECONDS);
    for (int s = first; s < first + seeds; ++s) {
        limit.step(seed_step(s));
        generator g(static_cast<unsigned>(s), false, true);
        int rows = rows_for[s % 3];
        int cols = s % 5 == 4 ? 24 : 80;
        std::vector<std::string> tokens = g.sequence(env_int("VEXIL_FUZZ_LENGTH", 200), s % 4 == 0);
        if (verbose)
            std::fprintf(stderr, "seed %d %dx%d: %s\n", s, rows, cols, hex(tokens).c_str());
        std::string fault = run_sequence(tokens, rows, !cuts_log(tokens), cols);
        EXPECT_EQ(fault, "") << "seed " << s << " " << rows << "x" << cols << ": " << hex(tokens);
        if (!fault.empty() && !verbose) break;
    }
}

// Random keys with files of every line ending read, inserted, found and written, filters,
// literal CRs killed and yanked, narrowing, and incremental searches, some of them inside
// keyboard macros, in a scratch directory that is the working directory; every third seed
// in a UTF-8 locale.
TEST(KeyFuzz, FilesFiltersAndSearchesKeepEveryInvariant) {
    scratch_dir scratch;
    ASSERT_FALSE(scratch.dir().empty());
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir());
    auto fixtures = [&] {  // afresh for each seed, so that a seed replays alone
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(scratch.dir(), ec))
            std::filesystem::remove_all(e.path(), ec);
        scratch.make("crlf", "one\r\ntwo\r\n\r\nthree\r\n");
        scratch.make("cr", "one\rtwo\rthree\r");
        scratch.make("mixed", "a\r\nb\nc\rd\r\n\re\n");
        scratch.make("lf", "x\ny z\n\n");
        scratch.make("noend", "no end\r");
        scratch.make("empty", "");
        std::filesystem::create_directory(scratch.path("d"), ec);
        std::filesystem::create_symlink("crlf", scratch.path("link"), ec);
    };
    auto keys_of = [](std::vector<std::string> tokens) {
        if (const char* keys = std::getenv("VEXIL_FUZZ_FILE_KEYS")) tokens = unhex(keys);
        return tokens;
    };
    int seeds = env_int("VEXIL_FUZZ_SEEDS", 20);
    int first = env_int("VEXIL_FUZZ_FIRST", 1);
    bool verbose = std::getenv("VEXIL_FUZZ_SEEDS") != nullptr;
    if (std::getenv("VEXIL_FUZZ_FILE_KEYS")) seeds = 1;
    const int rows_for[] = {24, 12, 7};
    step_limit limit(KEY_SECONDS);
    for (int s = first; s < first + seeds; ++s) {
        limit.step(seed_step(s));
        fixtures();
        bool utf8 = s % 3 == 2;  // and then UTF-8 words in a UTF-8 locale
        generator g(static_cast<unsigned>(s), utf8, s % 2 == 0, true);
        int rows = env_int("VEXIL_FUZZ_ROWS", rows_for[s % 3]);
        int cols = env_int("VEXIL_FUZZ_COLS", s % 5 == 4 ? 24 : 80);
        std::vector<std::string> tokens =
            keys_of(g.sequence(env_int("VEXIL_FUZZ_LENGTH", 200), s % 4 == 0));
        if (verbose)
            std::fprintf(stderr, "seed %d %dx%d: %s\n", s, rows, cols, hex(tokens).c_str());
        std::string fault = run_sequence(tokens, rows, !cuts_log(tokens), cols, utf8, true);
        EXPECT_EQ(fault, "") << "seed " << s << " " << rows << "x" << cols << ": " << hex(tokens);
        if (!fault.empty() && !verbose) break;
    }
    std::filesystem::current_path(was);
}

TEST(KeyFuzz, RandomKeysKeepEveryInvariant) {
    step_limit limit(KEY_SECONDS);
    if (const char* keys = std::getenv("VEXIL_FUZZ_KEYS")) {
        limit.step("the replayed keys");
        std::vector<std::string> tokens = unhex(keys);
        std::string fault = run_sequence(tokens, env_int("VEXIL_FUZZ_ROWS", 24), !cuts_log(tokens),
                                         env_int("VEXIL_FUZZ_COLS", 80));
        EXPECT_EQ(fault, "") << hex(tokens);
        return;
    }
    int seeds = env_int("VEXIL_FUZZ_SEEDS", 150);
    int first = env_int("VEXIL_FUZZ_FIRST", 1);
    bool verbose = std::getenv("VEXIL_FUZZ_SEEDS") != nullptr;
    int length = env_int("VEXIL_FUZZ_LENGTH", 200);
    const int rows_for[] = {24, 12, 7};
    const int cols_for[] = {80, 80, 80, 80, 24};
    for (int s = first; s < first + seeds; ++s) {
        limit.step(seed_step(s));
        generator g(static_cast<unsigned>(s));
        int rows = env_int("VEXIL_FUZZ_ROWS", rows_for[s % 3]);
        int cols = env_int("VEXIL_FUZZ_COLS", cols_for[s % 5]);
        std::vector<std::string> tokens = g.sequence(length, s % 4 == 0);
        if (verbose)
            std::fprintf(stderr, "seed %d %dx%d: %s\n", s, rows, cols, hex(tokens).c_str());
        std::string fault = run_sequence(tokens, rows, !cuts_log(tokens), cols);
        EXPECT_EQ(fault, "") << "seed " << s << " " << rows << "x" << cols << ": " << hex(tokens);
        if (!fault.empty() && !verbose) break;
    }
}

}  // namespace
}  // namespace vexil::testing

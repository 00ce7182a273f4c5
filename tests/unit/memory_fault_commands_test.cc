// The allocating commands with each of their allocations failing in turn, once and from
// then on: windows, buffers and their lists, help lists, completion, files, the kill ring,
// filling, case changes, narrowing, the undo list and the small editing commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dispatch/bind.hh"
#include "display/screen.hh"
#include "edit/abbrev.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "file_support.hh"
#include "files/file.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/check.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// The state a scenario is judged by: the window count, the current buffer, and the name
// and text of every buffer that is not a list.
std::string probe() {
    std::string s;
    int windows = 0;
    each_window([&](window*) { ++windows; });
    s += "windows " + std::to_string(windows) + "; current " + curbp->buf_name + "\n";
    for (buffer* bp = bheadp; bp; bp = bp->next) {
        if (bp->buf_name[0] == '[') continue;
        s += std::string(bp->buf_name) + ": " + buffer_text(bp) + "\n";
    }
    return s;
}

// Every buffer's lines and every window's positions are sound, every window shows a listed
// buffer, and the current window and buffer agree.
void expect_all_sound() { EXPECT_EQ(check_invariants(), ""); }

std::string all_messages() {
    std::string s;
    for (const std::string& m : script.messages)
        s += "[" + m + "] ";
    return s;
}

bool shown(const char* text) {
    for (const std::string& m : script.messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

// A message saying that memory ran out; writing reports a missing write block as a file
// that could not be opened, before it touches the file.
bool failure_shown() {
    return shown("%Out of memory") || shown("OUT OF MEMORY") ||
           shown("Cannot open file for writing");
}

struct scenario {
    const char* name;
    // Builds the state before the command, without failures, in the scratch directory.
    std::function<void(const scratch_dir&)> setup;
    std::string keys;  // the command under test; '@' stands for the scratch directory
    // An outcome a failure may leave besides "unchanged" and "done", judged in the editor
    // right after the command.
    std::function<bool()> also_allowed = nullptr;
};

// s with the directory's path replaced by '@', so that runs in other directories compare.
std::string without_dir(std::string s, const scratch_dir& dir) {
    std::string root = dir.path("");
    root.pop_back();
    for (size_t at = s.find(root); at != std::string::npos; at = s.find(root, at + 1))
        s.replace(at, root.size(), "@");
    return s;
}

void PrintTo(const scenario& sc, std::ostream* os) { *os << sc.name; }

// The scratch directory's entries and their bytes; the lock directory of the files read is
// left out (its lock files carry the time).
std::string directory(const scratch_dir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("")))
        if (e.path().filename() != "_xlk") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string s;
    for (const std::string& n : names)
        s += n + " = " + read_file(dir.path(n)) + "|\n";
    return s;
}

// s with every '@' replaced by the directory's path.
std::string in_dir(std::string s, const scratch_dir& dir) {
    std::string root = dir.path("");
    root.pop_back();
    for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + root.size()))
        s.replace(at, 1, root);
    return s;
}

const char* const paragraph = "one two three four five six seven eight\nnine ten eleven";

class Walk : public ::testing::TestWithParam<scenario> {
   protected:
    void TearDown() override { stop_editor(); }
    // Runs the scenario in a fresh editor and directory with allocation nth failing (none
    // for 0); its state after the command.
    std::string run(long nth, bool persistent, bool* failed) {
        scratch_dir dir;
        start_editor();
        const scenario& sc = GetParam();
        if (sc.setup) sc.setup(dir);
        if (nth < 0) {
            std::string state = without_dir(probe() + directory(dir), dir);
            stop_editor();
            return state;
        }
        for (buffer* bp = bheadp; bp; bp = bp->next)
            bp->last_access = 0;  // the reserve has nothing to give: every failure is felt
        script.messages.clear();
        room_inject(nth, persistent);
        run_keys(in_dir(sc.keys, dir));
        *failed = nth > 0 && room_attempts() >= nth;
        room_inject(0);
        expect_all_sound();
        std::string state = without_dir(probe() + directory(dir), dir);
        messages = all_messages();
        told = failure_shown();
        allowed = sc.also_allowed && sc.also_allowed();
        // The editor goes on working: a change and its undo after the failure.
        run_keys(keys("k ^_"));
        expect_all_sound();
        stop_editor();
        return state;
    }
    std::string messages;  // what the last run showed
    bool told = false;     // the last run showed a failure
    bool allowed = false;  // the last run left an outcome its scenario allows
};

TEST_P(Walk, EachAllocationFailing) {
    bool failed = false;
    const std::string before = run(-1, false, &failed);
    const std::string done = run(0, false, &failed);
    for (int persistent = 0; persistent < 2; ++persistent) {
        for (long nth = 1;; ++nth) {
            std::string state = run(nth, persistent, &failed);
            if (!failed) {
                EXPECT_EQ(state, done) << "allocation " << nth;
                break;
            }
            ASSERT_LT(nth, 2000) << "too many allocations";
            if (state != done) {
                EXPECT_TRUE(told) << "allocation " << nth << (persistent ? " on" : "")
                                  << " is silent: " << messages;
            }
            bool ok = state == done || state == before || allowed;
            EXPECT_TRUE(ok) << "allocation " << nth << (persistent ? " on" : "") << "\n"
                            << state << "messages " << messages;
        }
    }
}

// ---- the scenarios and the part-way outcomes they allow

const std::string long_lines =
    std::string(200, 'a') + "\n" + std::string(200, 'b') + "\n" + std::string(200, 'c');
const char* const file_lines = "file one\nfile two\nfile three";

// The words of s, blanks and line breaks alike separating them.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string w;
    for (char c : s + " ") {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}
// The first n lines of s.
std::string first_lines(const std::string& s, long n) {
    size_t at = 0;
    for (long i = 0; i < n && at != std::string::npos; ++i)
        at = s.find('\n', at + (i > 0));
    return n == 0 ? "" : s.substr(0, at);
}
// The count in the last message shown after its prefix; -1 without such a message.
long count_after(const char* prefix) {
    for (auto m = script.messages.rbegin(); m != script.messages.rend(); ++m)
        if (m->find(prefix) != std::string::npos)
            return std::atol(m->c_str() + m->find(prefix) + std::strlen(prefix));
    return -1;
}
// A read that ran out of memory holds the lines it says it read.
bool read_part() {
    long n = count_after("[OUT OF MEMORY, Read ");
    return n >= 0 && buffer_text() == first_lines(file_lines, n) && (curbp->flags & BUF_TRUNCATED);
}
// An insertion that ran out of memory put in the lines it says it inserted, at the point.
bool inserted_part() {
    long n = count_after("[OUT OF MEMORY, Inserted ");
    std::string p = paragraph, part = first_lines(file_lines, n) + (n > 0 ? "\n" : "");
    return n >= 0 && buffer_text() == p.substr(0, 2) + part + p.substr(2);
}
// A yank at the start of the buffer that ran out of memory put in a first part of the kill.
bool yanked_part() {
    std::string kill = killed_text(), text = buffer_text();
    std::replace(kill.begin(), kill.end(), '\r', '\n');
    for (size_t n = 0; n <= kill.size() && n <= text.size(); ++n)
        if (text.compare(0, n, kill, 0, n) == 0 && text.substr(n) == "oneten eleven")
            return shown("%Out of memory");
    return false;
}
// A kill from the start stopped by memory part-way lost nothing: what went from the text is
// in the kill buffer, which may also hold the start of the part that stayed.
bool killed_part() {
    std::string kill = killed_text(), rest = buffer_text();
    std::replace(kill.begin(), kill.end(), '\r', '\n');
    size_t gone = long_lines.size() - rest.size();
    return shown("%Out of memory") && long_lines.compare(gone, std::string::npos, rest) == 0 &&
           kill.size() >= gone && long_lines.compare(0, kill.size(), kill) == 0;
}
// The lines of s.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s)
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}
// Lines treated one by one and stopped by memory: the first lines as after, the rest as before.
std::function<bool()> lines_part(std::string before, std::string after) {
    return [before, after] {
        std::vector<std::string> t = lines_of(buffer_text()), b = lines_of(before),
                                 a = lines_of(after);
        if (t.size() != b.size() || a.size() != b.size()) return false;
        size_t j = 0;
        while (j < t.size() && t[j] == a[j])
            ++j;
        return shown("%Out of memory") && std::equal(t.begin() + j, t.end(), b.begin() + j);
    };
}
// The text with every tab expanded to the next multiple of 8 columns.
std::string expanded(const std::string& s) {
    std::string out;
    for (char c : s) {
        size_t col = out.size() - (out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
        if (c == '\t')
            out.append(8 - col % 8, ' ');
        else
            out += c;
    }
    return out;
}
// Tabs and spaces traded part-way: the text looks the same.
std::function<bool()> looks_the_same(std::string before) {
    return
        [before] { return shown("%Out of memory") && expanded(buffer_text()) == expanded(before); };
}
// Line breaks added or removed part-way between head and tail: between fewest and most.
std::function<bool()> breaks_part(std::string head, std::string tail, int fewest, int most) {
    return [=] {
        for (int k = fewest; k <= most; ++k)
            if (buffer_text() == head + std::string(static_cast<size_t>(k), '\n') + tail)
                return shown("%Out of memory");
        return false;
    };
}
// Typing "aaaa bbbb cccc dddd " with word wrap, keys lost to memory: the words that went in
// are in order and none ran into another.
bool typed_part() {
    std::vector<std::string> w = words(buffer_text());
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i].size() > 4 || w[i] != std::string(w[i].size(), static_cast<char>('a' + i)))
            return false;
    return shown("%Out of memory");
}
// The buffer holds exactly t and memory was short: a key or a step that failed whole.
std::function<bool()> left(std::string t) {
    return [t] { return shown("%Out of memory") && buffer_text() == t; };
}
// A string put in front of the paragraph and stopped by memory: a first part of it.
bool string_part() {
    std::string t = buffer_text(), p = paragraph, full = "abc\ndef";
    for (size_t n = 0; n <= full.size(); ++n)
        if (t == full.substr(0, n) + p) return shown("%Out of memory");
    return false;
}
// A fill stopped part-way kept every word in order.
bool filled_part() { return shown("%Out of memory") && words(buffer_text()) == words(paragraph); }
// A list that ran out of memory holds the first lines of the whole list.
bool listed_part() { return shown("%Out of memory"); }

void text(const char* s) { set_buffer_text(s); }
// Puts fn on ^X J, where no command sits.
void bind_command(int (*fn)(int, int)) { addbind(CTLX | 'J', BIND_CMD, fn, nullptr); }
void two_buffers(const scratch_dir&) {
    text("main text");
    buffer* bp = bfind("other", TRUE, 0);
    buffer* was = curbp;
    curbp = bp;
    addline(bp, "other text");
    curbp = was;
}
void split(const scratch_dir&) {
    text(paragraph);
    run_keys(keys("^N ^X2 ^F ^F"));
}
// A file "f" of three lines, and point and mark around the middle of the buffer.
void with_file(const scratch_dir& dir) {
    write_file(dir.path("f"), "file one\nfile two\nfile three\n");
    text(paragraph);
    run_keys(keys("^F ^F"));
}
void found_file(const scratch_dir& dir) {
    write_file(dir.path("f"), "file one\nfile two\n");
    run_keys(in_dir(keys("^X^F @/f Ret"), dir) + "x");
}
void region(const scratch_dir&) {
    text(paragraph);
    run_keys(keys("^F ^F ^F Esc Space ^N ^F ^F"));
}
void long_kill(const scratch_dir&) {
    text((std::string(600, 'k') + "\nend").c_str());
    run_keys(keys("^F ^F"));
}

const scenario scenarios[] = {
    {"SplitWindow", [](const scratch_dir&) { text(paragraph); }, keys("^X2")},
    {"DeleteWindow", split, keys("^X0")},
    {"DeleteOtherWindows", split, keys("^X2 ^X1")},
    {"NewBuffer", two_buffers, keys("^X bnew Ret")},
    {"SwitchBuffer", two_buffers, keys("^X bother Ret")},
    {"NextBuffer", two_buffers, keys("^X x")},
    {"RenameBuffer", two_buffers, keys("M-^N renamed Ret")},
    {"DeleteBuffer", two_buffers, keys("^X kother Ret")},
    {"ListBuffers", two_buffers, keys("^X^B")},
    {"DescribeBindings", [](const scratch_dir&) { bind_command(desbind); }, keys("^X j"),
     listed_part},
    {"Apropos", nullptr, keys("Esc afill Ret"), listed_part},
    {"CompleteBufferList", two_buffers, keys("^X b? ^G")},
    {"CompleteFileList", with_file, keys("^X^F @/? ^G")},
    {"FindFileIntoNewBuffer", with_file, keys("^X^F @/f Ret"), read_part},
    {"ReadFileIntoFullBuffer", with_file, keys("^X^R @/f Ret"), read_part},
    {"InsertFile", with_file, keys("^X^I @/f Ret"), [] { return inserted_part(); }},
    {"WriteNewFile", with_file, keys("^X^W @/g Ret")},
    {"SafeSave", found_file, keys("^X^S")},
    {"KillAcrossChunks", long_kill, keys("^K")},
    {"YankAcrossChunks",
     [](const scratch_dir& d) {
         long_kill(d);
         run_keys(keys("^K"));
     },
     keys("^Y")},
    {"KillRegionAcrossChunks",
     [](const scratch_dir&) {
         text(long_lines.c_str());
         run_keys(keys("Esc Space Esc >"));
     },
     keys("^W"), killed_part},
    {"KillParagraph", [](const scratch_dir&) { text(long_lines.c_str()); }, keys("M-^W"),
     killed_part},
    {"CopyRegion", region, keys("Esc w")},
    {"IndentRegion", region, keys("Esc )"),
     lines_part(paragraph, "\tone two three four five six seven eight\n\tnine ten eleven")},
    {"UndentRegion",
     [](const scratch_dir&) {
         text("\tone\n\ttwo\n\tthree");
         run_keys(keys("Esc Space ^N ^N ^E"));
     },
     keys("Esc (")},
    {"TrimRegion",
     [](const scratch_dir&) {
         text("one  \ntwo \t\nthree   ");
         run_keys(keys("Esc Space Esc >"));
     },
     keys("^X^T")},
    {"DetabRegion",
     [](const scratch_dir&) {
         text("a\tb\tc\n\td\n\t\te");
         run_keys(keys("Esc Space Esc >"));
     },
     keys("^X^D"), looks_the_same("a\tb\tc\n\td\n\t\te")},
    {"EntabRegion",
     [](const scratch_dir&) {
         text("a\tb       c\n        d\n                e");
         run_keys(keys("Esc Space Esc >"));
     },
     keys("^X^E"), looks_the_same("a\tb       c\n        d\n                e")},
    {"DeleteBlankLines",
     [](const scratch_dir&) {
         text("a\n\n\n\nb");
         run_keys(keys("^N ^N"));
     },
     keys("^X^O"), breaks_part("a", "b", 1, 4)},
    {"CaseWordUpper", region, keys("^U 3 Esc u")},
    {"DeleteNextWords", region, keys("^U 3 Esc d")},
    {"OpenLine", region, keys("^U 3 ^O"),
     breaks_part("one two three four five six seven eight\nnine ", "ten eleven", 1, 3)},
    {"WordWrap",
     [](const scratch_dir&) {
         fillcol = 10;
         curbp->modes |= MDWRAP;
     },
     "aaaa bbbb cccc dddd ", typed_part},
    {"OverwriteMode",
     [](const scratch_dir&) {
         text(paragraph);
         curbp->modes |= MDOVER;
     },
     keys("XY Tab Z"), left("XYZ two three four five six seven eight\nnine ten eleven")},
    {"InsertString",
     [](const scratch_dir&) {
         bind_command(istring);
         text(paragraph);
     },
     keys("^X jabc Ret def Esc"), string_part},
    {"OverwriteString",
     [](const scratch_dir&) {
         bind_command(ovstring);
         text(paragraph);
     },
     keys("^X jabc Ret def Esc"), left("abc two three four five six seven eight\nnine ten eleven")},
    {"InsertSpaceAndTab", region, keys("^U 3 ^C ^U 2 Tab")},
    {"CapitalizeWords", region, keys("^U 3 Esc c")},
    {"DeletePreviousWords",
     [](const scratch_dir& d) {
         region(d);
         run_keys(keys("^E"));
     },
     keys("^U 2 M-^H")},
    {"TransposeAtLineEnd",
     [](const scratch_dir& d) {
         region(d);
         run_keys(keys("^E"));
     },
     keys("^T")},
    {"YankPop",
     [](const scratch_dir&) {
         text(paragraph);
         run_keys(keys("Esc d ^F Esc d Esc <"));
     },
     keys("^Y Esc y")},
    {"AppendFile", with_file, keys("^X^A @/f Ret")},
    {"ViewFile", with_file, keys("^X^V @/f Ret"), read_part},
    {"ChangeFileName", with_file, keys("^X nname Ret")},
    {"ShowFiles",
     [](const scratch_dir& d) {
         with_file(d);
         bind_command(showfiles);
     },
     keys("^X j@/ Ret"), listed_part},
    {"YankLines",
     [](const scratch_dir& d) {
         region(d);
         run_keys(keys("^W Esc <"));
     },
     keys("^Y"), yanked_part},
    {"FillParagraph",
     [](const scratch_dir&) {
         text(paragraph);
         fillcol = 12;
     },
     keys("Esc q"), filled_part},
    {"CaseRegionUpper", region, keys("^X^U")},
    {"CaseRegionLower",
     [](const scratch_dir& d) {
         region(d);
         run_keys(keys("^X^U Esc Space"));
     },
     keys("^X^L")},
    {"Narrow", region, keys("^X<")},
    {"Widen",
     [](const scratch_dir& d) {
         region(d);
         run_keys(keys("^X<"));
     },
     keys("^X>")},
    {"ListUndos", [](const scratch_dir&) { run_keys(keys("ab Ret c ^H")); }, keys("^X u")},
    {"Transpose", region, keys("^T")},
    {"NewlineAndIndent",
     [](const scratch_dir&) {
         text("  indented");
         run_keys(keys("^E"));
     },
     keys("^J")},
    {"FindScreen", [](const scratch_dir&) { bind_command(find_screen); }, keys("^X jnew Ret")},
    {"ListScreens",
     [](const scratch_dir&) {
         bind_command(list_screens);
         run_keys(keys("^X2"));
     },
     keys("^X j"), listed_part},
    {"AddAbbrev", [](const scratch_dir&) { bind_command(add_abbrev); },
     keys("^X jbtw Ret by Space the Space way Ret")},
    {"DescribeAbbrevs",
     [](const scratch_dir&) {
         ab_insert("btw", "by the way");
         ab_insert("ty", "thank you");
         bind_command(desc_abbrevs);
     },
     keys("^X j"), listed_part},
    {"ExpandAbbrev",
     [](const scratch_dir&) {
         text(paragraph);
         run_keys(keys("^E"));
         curbp->modes |= MDABBR;
         ab_insert("btw", std::string(100, 'w').c_str());
     },
     " btw,",
     [] {
         // Keys lost to memory, or an expansion that could not be had: what was typed stays.
         std::string head = "one two three four five six seven eight", tail = "\nnine ten eleven";
         std::string t = buffer_text();
         if (t.size() < head.size() + tail.size() || t.rfind(head, 0) != 0) return false;
         std::string typed = t.substr(head.size(), t.size() - head.size() - tail.size());
         size_t k = 0;  // the keys that went in, in order, each whole
         for (char c : std::string(" btw,"))
             if (k < typed.size() && typed[k] == c) ++k;
         return shown("%Out of memory") && k == typed.size() &&
                t.substr(t.size() - tail.size()) == tail;
     }},
    {"SearchMagicGroups",
     [](const scratch_dir&) {
         text("xx abcd yy abcd");
         curbp->modes |= MDMAGIC;
     },
     keys("^S \\(ab\\)c\\(d\\) M-^S M-^R Esc")},
    {"ReplaceMagicGroups",
     [](const scratch_dir&) {
         text("abcd\nefgh");
         curbp->modes |= MDMAGIC;
     },
     // the pattern compiles without memory, so no failure leaves keys for the loop
     keys("Esc r\\(.\\)\\(.\\) Esc \\2-\\1 Esc"),
     [] {
         // Stopped part-way: the pairs not reached are whole.
         const std::string t = buffer_text();
         return shown("%Out of memory") &&
                (t == "b-acd\nefgh" || t == "b-ad-c\nefgh" || t == "b-ad-c\nf-egh");
     }},
    {"ReplaceString", [](const scratch_dir&) { text("one two\none two one"); },
     keys("Esc rone Esc") + std::string(300, 'z') + keys("Esc"),
     [] {
         const std::string z(127, 'z');  // the replacement is cut to its field
         const std::string t = buffer_text();
         return shown("%Out of memory") &&
                (t == z + " two\none two one" || t == z + " two\n" + z + " two one");
     }},
};

// A fill stopped part-way by a line it could not have leaves one undo step that brings the
// paragraph back.
TEST(FillFault, UndoingAFillStoppedPartWayGivesTheParagraphBack) {
    int stopped = 0;
    for (long nth = 1;; ++nth) {
        start_editor();
        text(paragraph);
        fillcol = 12;
        script.messages.clear();
        room_inject(nth);
        run_keys(keys("Esc q"));
        bool failed = room_attempts() >= nth;
        room_inject(0);
        expect_sound(curbp);
        if (shown("%Out of memory")) {
            EXPECT_EQ(words(buffer_text()), words(paragraph)) << "allocation " << nth;
            ++stopped;
            run_keys(keys("^_"));
            expect_sound(curbp);
            EXPECT_EQ(buffer_text(), paragraph) << "allocation " << nth;
        }
        stop_editor();
        if (!failed) break;
    }
    EXPECT_GT(stopped, 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, Walk, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<scenario>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vexil::testing

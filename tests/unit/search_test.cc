// Searching: literal scans both ways with their skip tables, the hunt rules, MAGIC patterns
// compiled and matched (a table of cases and a differential run against the C library's
// POSIX matcher), and the abort key stopping a long scan.
#include "search/search.hh"

#include <gtest/gtest.h>
#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>

#include "dispatch/main.hh"
#include "editor_fixture.hh"
#include "host/unix.hh"
#include "keys.hh"
#include "search/pattern.hh"
#include "search/replace.hh"
#include "text/helpers.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class Search : public EditorTest {
   protected:
    // Makes p the search pattern as setting it from outside does.
    static void set_pattern(const std::string& p) {
        // The hunts also use data derived from pat, so copying the text alone would leave them
        // working with what belonged to the previous pattern; the three calls after the copy bring
        // that up to date.
        bytecopy(pat, p.c_str(), NPAT - 1);
        setjtable();
        mcclear();
        rmcclear();
    }
    // Searches text from its start for p; the match text, or "<none>".
    static std::string first_match(const std::string& p, const std::string& text, int modes) {
        set_buffer_text(text);
        // This replaces the whole mode set, so a case gets exactly the modes it names and nothing
        // from the one before.
        curbp->modes = modes;
        set_pattern(p);
        if (forwhunt(FALSE, 1) != TRUE) return "<none>";
        // patmatch may be null even after a success; a string cannot be built from null, and the
        // separate marker keeps this apart from a failed search.
        return patmatch ? patmatch : "<null>";
    }
    // Lines count from 0 and offsets are in bytes, so 1:9 is nine bytes into the second line.
    static std::string point() {
        return std::to_string(point_line()) + ":" + std::to_string(curwp->dot_offset);
    }
};

TEST_F(Search, ForwardLeavesThePointAfterTheMatchAndMarksItsEnds) {
    set_buffer_text("one two\nthree two four");
    put_point(0, 4);
    EXPECT_EQ(run_keys(keys("^S two Esc")), TRUE);  // starts exactly at the point
    EXPECT_EQ(point(), "0:7");
    EXPECT_EQ(curwp->mark_line[10], nth_line(0));
    // Marks 10 and 11 hold the two ends of the match, here 4 and 7 for the word at the point.
    EXPECT_EQ(curwp->mark_offset[10], 4);
    EXPECT_EQ(curwp->mark_offset[11], 7);
    EXPECT_EQ(run_keys(keys("^S Esc")), TRUE);  // an empty answer repeats the pattern
    EXPECT_EQ(point(), "1:9");
    EXPECT_EQ(run_keys(keys("^S Esc")), FALSE);
    EXPECT_EQ(last_message(), "Not found");
    // A failed search leaves the point where the last match put it.
    EXPECT_EQ(point(), "1:9");
}

TEST_F(Search, ReverseLeavesThePointOnTheMatchStart) {
    set_buffer_text("abc xabc\nxx abc");
    put_point(1, 2);
    EXPECT_EQ(run_keys(keys("^R abc Esc")), TRUE);
    EXPECT_EQ(point(), "0:5");
    EXPECT_EQ(matchline, nth_line(0));
    EXPECT_EQ(matchoff, 5);
    EXPECT_EQ(backhunt(FALSE, 1), TRUE);
    EXPECT_EQ(point(), "0:0");
    EXPECT_EQ(backhunt(FALSE, 1), FALSE);
    curwp->dot_line = curbp->header;  // from the end of the buffer the last line is searched
    curwp->dot_offset = 0;
    EXPECT_EQ(backhunt(FALSE, 1), TRUE);
    EXPECT_EQ(point(), "1:3");
}

TEST_F(Search, NoPatternAndAnEmptyFirstAnswer) {
    EXPECT_EQ(forwhunt(FALSE, 1), FALSE);
    EXPECT_EQ(last_message(), "No pattern set");
    EXPECT_EQ(run_keys(keys("^S Esc")), FALSE);
    EXPECT_EQ(run_keys(keys("^S xy ^G")), ABORT);
    EXPECT_STREQ(pat, "");
}

TEST_F(Search, CaseFoldsUnlessExact) {
    // The result is the buffer's own spelling, not the pattern's, which shows which of the two
    // words was matched.
    EXPECT_EQ(first_match("ABC", "xx aBc ABC", 0), "aBc");
    EXPECT_EQ(first_match("ABC", "xx aBc ABC", MDEXACT), "ABC");
    EXPECT_EQ(first_match("abc", "xx aBc ABC", MDEXACT), "<none>");
}

TEST_F(Search, MatchesSpanLineBreaks) {
    // In a pattern and in the matched text a line break is a carriage return, while the text given
    // to the buffer uses newlines.
    EXPECT_EQ(first_match("end\rst", "the end\nstart", 0), "end\rst");
    EXPECT_EQ(point(), "1:2");
    EXPECT_EQ(first_match("o\r", "foo\nbar", 0), "o\r");  // the last line's break counts too
    EXPECT_EQ(first_match("r\r", "foo\nbar", 0), "r\r");
}

TEST_F(Search, CountedHuntsSkipOverlappingOccurrences) {
    set_buffer_text("aaaaaa aa");
    set_pattern("aa");
    EXPECT_EQ(forwhunt(TRUE, 2), TRUE);
    // The two matches are 0 to 2 and 3 to 5: the second hunt begins one past the end of the first,
    // so the point ends at 5 rather than 4.
    EXPECT_EQ(point(), "0:5");
    put_point(0, 0);
    EXPECT_EQ(forwhunt(TRUE, 3), TRUE);
    // The third match is the pair after the space, 7 to 9, and no fourth is left.
    EXPECT_EQ(point(), "0:9");
    put_point(0, 0);
    EXPECT_EQ(forwhunt(TRUE, 4), FALSE);
}

TEST_F(Search, SearchPointAtStartPassesOverTheMatchUnderThePoint) {
    set_buffer_text("xx ab ab ab");
    searchtype = 1;
    addbind(CTLX | 'J', BIND_CMD, forwhunt, nullptr);
    EXPECT_EQ(run_keys(keys("^S ab Esc")), TRUE);
    EXPECT_EQ(point(), "0:3");
    EXPECT_EQ(run_keys(keys("^S ab M-^X j")), TRUE);
    EXPECT_EQ(point(), "0:6");
    EXPECT_EQ(run_keys(keys("^X j ^X j")), TRUE);  // the first one is not after a hunt
    EXPECT_EQ(point(), "0:9");
}

TEST_F(Search, AtTheEndOfTheBufferNothingIsFound) {
    // Both the literal scan and the compiled matcher are tried, as each needs its own check for
    // the end of the buffer.
    for (int modes : {0, MDMAGIC}) {
        set_buffer_text("ab\nab");
        curbp->modes = modes;
        set_pattern(modes ? "a.*" : "ab");
        put_point(1, 2);
        EXPECT_EQ(forwhunt(FALSE, 1), FALSE);
        EXPECT_EQ(last_message(), "Not found");
        // The header line stands for the position past the last line, where there is no text to
        // look at.
        curwp->dot_line = curbp->header;
        curwp->dot_offset = 0;
        EXPECT_EQ(forwhunt(FALSE, 1), FALSE);
    }
}

TEST_F(Search, SkipTablesAreCaseBlind) {
    jump_table t;
    // A skip is the distance from a letter's last place to the end of the pattern: b is last, so
    // 0; a is one before it, 1; c is 2; a letter not in the pattern skips the full length, 5.
    make_delta("abcab", &t);
    EXPECT_EQ(t.len_minus_1, 4);
    EXPECT_EQ(t.skip['b'], 0);
    EXPECT_EQ(t.skip['B'], 0);
    EXPECT_EQ(t.skip['a'], 1);
    EXPECT_EQ(t.skip['C'], 2);
    EXPECT_EQ(t.skip['z'], 5);
    EXPECT_EQ(t.failure_shift, 4 + 3);  // b last occurred three from the end
}

TEST_F(Search, LongLinesAndLongPatternsAreFoundBothWays) {
    std::string text(100000, 'x');
    std::string p(127, 'y');
    text.replace(50000, p.size(), p);
    set_buffer_text("a\n" + text + "\nb");
    set_pattern(p);
    EXPECT_EQ(forwhunt(FALSE, 1), TRUE);
    EXPECT_EQ(point(), "1:50127");
    EXPECT_EQ(backhunt(FALSE, 1), TRUE);
    EXPECT_EQ(point(), "1:50000");
    p[126] = 'x';  // a near miss at every probe
    set_pattern(p);
    put_point(0, 0);
    EXPECT_EQ(forwhunt(FALSE, 1), TRUE);
    // The pattern is now 126 y and an x. The text has 127 y, so the match starts one later, at
    // 50001, and ends at 50128.
    EXPECT_EQ(point(), "1:50128");
}

// Random literals over random lines, both cases, in both modes, against a plain reading of
// the text (each line break a \r, the last line's too): the literal scanner's shortcuts
// (a short pattern's byte search, places passed over within a line or reaching back over a
// line break) find the first match a plain comparison finds.
TEST_F(Search, LiteralsAreFoundWhereAPlainComparisonFindsThem) {
    std::mt19937 rng(77);
    auto pick = [&](const char* from) { return from[rng() % std::strlen(from)]; };
    for (int round = 0; round < 4000; ++round) {
        std::string text, p;
        for (int i = 1 + static_cast<int>(rng() % 40); i > 0; --i)  // the point not at the end
            text += pick("aAbBab\n");
        for (int i = 1 + static_cast<int>(rng() % (round % 2 ? 3 : 7)); i > 0; --i)
            p += pick("aAbBab\r");
        int modes = rng() % 2 ? MDEXACT : 0;
        std::string plain = text + "\r";
        std::replace(plain.begin(), plain.end(), '\n', '\r');
        auto same = [&](char a, char b) {
            return a == b || (!modes && std::tolower(a) == std::tolower(b));
        };
        long want = -1;
        for (size_t i = 0; want < 0 && i + p.size() <= plain.size(); ++i)
            if (std::equal(p.begin(), p.end(), plain.begin() + static_cast<long>(i), same))
                want = static_cast<long>(i);
        std::string found = first_match(p, text, modes);
        std::string where = "pattern " + ::testing::PrintToString(p) + " text " +
                            ::testing::PrintToString(text) + (modes ? " exact" : "");
        if (want < 0) {
            ASSERT_EQ(found, "<none>") << where;
            continue;
        }
        ASSERT_NE(found, "<none>") << where;
        long at = 0;  // the match's start, counted through the lines
        for (line* lp = lforw(curbp->header); lp != matchline; lp = lforw(lp))
            at += llength(lp) + 1;
        ASSERT_EQ(at + matchoff, want) << where;
    }
}

TEST_F(Search, TheAbortKeyStopsALongScan) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "some line of text\n";
    set_buffer_text(text + "needle");
    set_pattern("needle");
    qin(7);  // the abort key is waiting at the terminal
    type(keys("^G"));
    EXPECT_EQ(forwhunt(FALSE, 1), ABORT);
    EXPECT_EQ(last_message(), "[Aborted]");
    EXPECT_EQ(point(), "0:0");
    while (typahead())
        ttgetc();
    EXPECT_EQ(forwhunt(FALSE, 1), TRUE);
}

// ---- MAGIC patterns

struct magic_case {
    const char* pattern;
    const char* text;
    const char* match;  // "<none>" when nothing matches
    // Most cases need only MAGIC; a case that also wants exact case names both modes, since the
    // value given replaces this one.
    int modes = MDMAGIC;
};
void PrintTo(const magic_case& c, std::ostream* os) {
    *os << "pattern " << quoted(c.pattern) << " in " << quoted(c.text);
}

// The parameter interface is added to the fixture rather than inherited with a second test base,
// so the cases can use first_match.
class MagicMatch : public Search, public ::testing::WithParamInterface<magic_case> {};

TEST_P(MagicMatch, FindsTheFirstMatch) {
    const magic_case& c = GetParam();
    EXPECT_EQ(first_match(c.pattern, c.text, c.modes), c.match) << c.pattern << " in " << c.text;
}

// The first match wins, not the longest: ab* finds the lone a in xacab. The anchors and the star
// are plain characters where they cannot act, such as a star at the start or after a group. A
// descending range like c-a stands for its three characters. A negated class crosses a line break
// but a dot does not, so a.*b skips the a that ends the first line. Without exact case, [^a-z]
// refuses C as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagicMatch,
    ::testing::Values(
        magic_case{"^abc", "xabc\nabc", "abc"}, magic_case{"x^b", "a x^b", "x^b"},
        magic_case{"abc$", "abcx\nzabc", "abc"}, magic_case{"a$b", "a$b", "a$b"},
        magic_case{"*a", "b*a", "*a"}, magic_case{"ab*", "xacab", "a"},
        magic_case{"ab*c", "abbbc", "abbbc"}, magic_case{"ab\\*", "abb ab*", "ab*"},
        magic_case{"x[a-c]+", "xd xcab", "xcab"}, magic_case{"x[a-c]+", "xCAB", "xCAB"},
        magic_case{"x[a-c]+", "xCAB xab", "xab", MDMAGIC | MDEXACT},
        magic_case{"[c-a]+", "bc-a", "c-a"}, magic_case{"[a-]+", "b-a-", "-a-"},
        magic_case{"[\\]x]+", "a]x]", "]x]"}, magic_case{"[^a-z]", "abc1", "1"},
        magic_case{"[^a-z]", "abC1", "1"}, magic_case{"a[^x]*b", "a\nb", "a\rb"},
        magic_case{"a.*b", "a\nb ab", "ab"}, magic_case{"colou?r", "color colour", "color"},
        magic_case{"o.?d", "ood", "ood"}, magic_case{"\\<the\\>", "other then the", "the"},
        magic_case{"\\<ab", "cab ab", "ab"}, magic_case{"ab\\>", "abc ab", "ab"},
        magic_case{"x\\)", "ax)", "x)"}, magic_case{"ab[0-9]", "abab1", "ab1"},
        magic_case{"[a-z]+ing$", "ring a\nbell ringing", "ringing"},
        magic_case{"\\(a*\\)*b", "aa*b", "aa*b"}, magic_case{"a\\", "xa\\", "a\\"},
        magic_case{"plain", "a plain text", "plain"}, magic_case{"q[ab]", "qc", "<none>"}));

TEST_F(Search, GroupsAreKeptAfterAMatchInBothDirections) {
    set_buffer_text("xx abcd yy");
    curbp->modes = MDMAGIC;
    set_pattern("\\(ab\\)c\\(d\\)");
    ASSERT_EQ(forwhunt(FALSE, 1), TRUE);
    EXPECT_EQ(group_count, 2);
    // Group 0 is the whole match and the numbered groups follow in the order they open.
    EXPECT_STREQ(grpmatch[0], "abcd");
    EXPECT_STREQ(grpmatch[1], "ab");
    EXPECT_STREQ(grpmatch[2], "d");
    ASSERT_EQ(backhunt(FALSE, 1), TRUE);
    // Searching backwards must give the groups as they read in the buffer, not reversed, and still
    // number them from the left.
    EXPECT_STREQ(grpmatch[1], "ab");
    EXPECT_STREQ(grpmatch[2], "d");
    EXPECT_EQ(point(), "0:3");
}

TEST_F(Search, BadPatternsAreReportedAndLeaveNothingCompiled) {
    struct bad {
        const char* pattern;
        const char* message;
    };
    for (bad b : {bad{"a[]", "%No characters in character class"},
                  bad{"a[bc", "%Character class not ended"},
                  bad{"a[b\\", "%Character class not ended"}, bad{"\\(a", "Group not ended"},
                  bad{"\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(a\\)\\)\\)\\)\\)\\)\\)\\)\\)\\)",
                      "Too many groups"}}) {
        set_buffer_text("abc");
        curbp->modes = MDMAGIC;
        set_pattern(b.pattern);
        // Setting the pattern reports nothing; the error appears when the hunt compiles it.
        EXPECT_EQ(forwhunt(FALSE, 1), FALSE) << b.pattern;
        EXPECT_EQ(last_message(), b.message);
        // What was compiled before the error must be dropped, or a later search could run on half
        // a pattern.
        EXPECT_EQ(mcpat[0].kind, MC_END);
        EXPECT_EQ(magical, FALSE);
    }
}

TEST_F(Search, LiteralPatternsInMagicModeSearchAsWithout) {
    set_buffer_text("ab\nxAb");
    curbp->modes = MDMAGIC;
    set_pattern("Ab");
    EXPECT_EQ(mcstr(), TRUE);
    // The pattern has no special characters, so MAGIC mode leaves the work to the literal scan.
    EXPECT_EQ(magical, FALSE);
    EXPECT_EQ(forwhunt(FALSE, 2), TRUE);
    EXPECT_EQ(point(), "1:3");
}

TEST_F(Search, NestedClosuresOverALongLineDoNotExplode) {
    set_buffer_text(std::string(2000, 'a'));
    curbp->modes = MDMAGIC;
    // The text has no b, so each start must fail. Trying every way to share 2000 letters among
    // eight closures would practically never end, so the matcher must not repeat work it has done.
    set_pattern("a*a*a*a*a*a*a*a*b");
    EXPECT_EQ(forwhunt(FALSE, 1), FALSE);
    set_pattern(std::string(63, '.') + "*b");  // many closures, no match anywhere
    EXPECT_EQ(forwhunt(FALSE, 1), FALSE);
}

TEST_F(Search, AnyPatternFitsTheFixedLists) {
    curbp->modes = MDMAGIC;
    set_buffer_text("a");
    // These stress the compiled list in different ways: an element for each character, stars that
    // may or may not be closures, long runs of escapes ending in a group or word mark, and a
    // closure after 125 letters.
    for (std::string p : {std::string(127, '.'), std::string(127, '*'), std::string(63, '\\') + "(",
                          std::string(126, 'a') + "*", std::string(42, '\\') + "<"}) {
        set_pattern(p);
        // The result is ignored because some of these do not compile, such as the one that opens a
        // group and never ends it; the list must be closed either way.
        mcstr();
        int n = 0;
        // The bound keeps the count inside the array when there is no end mark; n then reaches
        // NPAT and the check below fails.
        while (n < NPAT && mcpat[n].kind != MC_END)
            ++n;
        EXPECT_LT(n, NPAT) << p;
    }
}

// ---- characters in a UTF-8 locale

class Utf8Search : public Search {
   protected:
    void SetUp() override {
        Search::SetUp();
        // Set after the editor has started, as the base class does its own setup first.
        use_locale("C.UTF-8");
    }
    void TearDown() override {
        // The locale is put back before the base class cleans up, so the tests that follow do not
        // run in UTF-8.
        use_locale("C");
        Search::TearDown();
    }
};

TEST_F(Utf8Search, PatternsTakeWholeCharactersAndFoldTheirCase) {
    struct utf8_case {
        const char *pattern, *text, *match;
        int modes;
    };
    for (utf8_case c : {
             utf8_case{"a.b", "aéb", "aéb", MDMAGIC}, utf8_case{"a[^x]b", "a€b", "a€b", MDMAGIC},
             utf8_case{"[é-ë]+", "xêéëz", "êéë", MDMAGIC},
             utf8_case{"[à-ÿ]+", "zÊÉ", "ÊÉ", MDMAGIC},
             utf8_case{"[à-ÿ]+", "zÊÉé", "é", MDMAGIC | MDEXACT},
             utf8_case{"xÉ+", "xééÉ", "xééÉ", MDMAGIC}, utf8_case{"ÉTÉ", "un été", "été", 0},
             utf8_case{"ÉTÉ", "un été", "<none>", MDEXACT},
             utf8_case{"été", "un ÉTÉ", "ÉTÉ", MDMAGIC},
             // a closure takes and gives back one-byte and longer characters alike
             utf8_case{"x[^é]*", "xaéb", "xa", MDMAGIC},
             utf8_case{"é", "\xc3 é", "é", 0},  // a stray byte is no part of a character
         }) {
        EXPECT_EQ(first_match(c.pattern, c.text, c.modes), c.match)
            << c.pattern << " in " << c.text;
    }
    EXPECT_EQ(backhunt(FALSE, 1), TRUE);
    EXPECT_EQ(point(), "0:2");
}

TEST_F(Utf8Search, AClosureGivesBackWholeCharacters) {
    EXPECT_EQ(first_match("x\\(.*\\)\\(.\\)", "xaéé", MDMAGIC), "xaéé");
    EXPECT_STREQ(grpmatch[1], "aé");
    EXPECT_STREQ(grpmatch[2], "é");
}

TEST_F(Utf8Search, InTheCLocaleEveryByteIsACharacter) {
    // Here é is two characters of one byte each, so one dot cannot cover it and two can.
    use_locale("C");
    EXPECT_EQ(first_match("a.b", "aéb", MDMAGIC), "<none>");
    EXPECT_EQ(first_match("a..b", "aéb", MDMAGIC), "aéb");
}

TEST_F(Utf8Search, ReplacingWideLettersKeepsTheRestIntact) {
    set_buffer_text("Été été ÉTÉ");
    EXPECT_EQ(run_keys(keys("Esc rété Esc summer Esc")), TRUE);
    EXPECT_EQ(buffer_text(), "summer summer summer");
    set_buffer_text("aéa éé");
    curbp->modes = MDMAGIC;
    EXPECT_EQ(run_keys(keys("Esc r[é]+ Esc <&> Esc")), TRUE);
    EXPECT_EQ(buffer_text(), "a<é>a <éé>");
}

// ---- the differential run against regcomp/regexec on the subset both express

// A random pattern in both languages: letters a to c, '.', classes (negated too), the three
// closures on one-character elements, groups, and the anchors at the ends.
std::pair<std::string, std::string> random_pattern(std::mt19937& rng) {
    // Gives 0 to n - 1. The generator's raw output is fixed by the standard, unlike that of the
    // library distributions, so a seed gives the same patterns everywhere.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string ours, posix;
    if (pick(5) == 0) ours += "^", posix += "^";
    int atoms = 1 + pick(5);
    bool open = false;
    for (int i = 0; i < atoms; ++i) {
        // One group is open at a time, and an atom always follows the opening, so groups are
        // neither nested nor empty.
        if (!open && pick(6) == 0) {
            ours += "\\(", posix += "(";
            open = true;
        }
        std::string atom;
        switch (pick(4)) {
            case 0:
                atom = ".";
                break;
            case 1: {
                atom = pick(3) == 0 ? "[^" : "[";
                int members = 1 + pick(2);
                for (int m = 0; m < members; ++m)
                    atom += pick(4) == 0 ? std::string("a-b") : std::string(1, "abc"[pick(3)]);
                atom += "]";
                break;
            }
            default:
                atom = std::string(1, "abc"[pick(3)]);
        }
        ours += atom;
        // A POSIX dot would match the newline that ends the subject, while the editor's dot stops
        // at a line break. Negated classes need no change, as both sides let them take the break.
        posix += atom == "." ? "[^\n]" : atom;
        // A closure goes straight after its atom and never after a group, since the editor reads a
        // star there as a plain character.
        if (pick(3) == 0) {
            char closure = "*+?"[pick(3)];
            ours += closure, posix += closure;
        }
        if (open && pick(3) == 0) {
            ours += "\\)", posix += ")";
            open = false;
        }
    }
    if (open) ours += "\\)", posix += ")";
    // Without REG_NEWLINE a POSIX dollar matches only after the final newline, so the newline
    // itself is written to stand for the end of the line.
    if (pick(5) == 0) ours += "$", posix += "\n";  // the line's end, as the start positions go
    return {ours, posix};
}

TEST_F(Search, AgreesWithPosixOnWhereTheFirstMatchStarts) {
    std::mt19937 rng(1234);
    int compared = 0;
    step_limit limit(10);  // a round takes microseconds: one of ten seconds hangs
    for (int round = 0; round < 3000; ++round) {
        limit.step("round " + std::to_string(round));
        auto [ours, posix] = random_pattern(rng);
        std::string text;
        int len = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i)
            text += "abc"[rng() % 3];
        regex_t re;
        ASSERT_EQ(regcomp(&re, posix.c_str(), REG_EXTENDED), 0) << posix;
        std::string subject = text + "\n";
        regmatch_t m;
        int r = regexec(&re, subject.c_str(), 1, &m, 0);
        regfree(&re);
        long want = r == 0 ? m.rm_so : -1;
        if (want >= len) continue;  // a match at the line's end is never a forward start
        set_buffer_text(text);
        curbp->modes = MDMAGIC | MDEXACT;
        set_pattern(ours);
        int s = forwhunt(FALSE, 1);
        long got = s == TRUE ? matchoff : -1;
        ASSERT_EQ(got, want) << "pattern " << ours << " text " << text;
        ++compared;
    }
    EXPECT_GT(compared, 2000);
}

}  // namespace
}  // namespace vexil::testing

// Line records: compact lines (as a file is read) and full lines (as lines are typed) give
// the same text and positions under every edit, at the edges of their runs and of the arena's
// chunks, and undo takes each edit back; the side table of links grows through the memory
// reserve, and a growth that fails changes nothing.
#include "text/record.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor_fixture.hh"
#include "keys.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

// The kind of every line of the current buffer: c compact, F full.
std::string kinds() {
    std::string s;
    for (const line* lp = lforw(curbp->header); lp != curbp->header; lp = lforw(lp))
        s += lcompact(lp) ? 'c' : 'F';
    return s;
}

// s as full lines, made one at a time as the list buffers make theirs.
void set_full_text(const std::string& s) {
    set_buffer_text("");
    lfree(lforw(curbp->header), curbp);
    size_t start = 0;
    for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        ASSERT_EQ(addline_len(curbp, s.data() + start, static_cast<int>(nl - start)), TRUE);
    ASSERT_EQ(addline_len(curbp, s.data() + start, static_cast<int>(s.size() - start)), TRUE);
    curwp->dot_line = curwp->top_line = lforw(curbp->header);
}

// The index of the last line carved in a chunk whose next line is the first of another.
long chunk_edge() {
    long i = 0;
    for (const line* lp = lforw(curbp->header); lforw(lp) != curbp->header; lp = lforw(lp), ++i)
        if (lcompact(lp) && lcompact(lforw(lp)) && lforw(lp) != lrec_after(lp)) return i;
    return -1;
}

std::string lines_of(int n, int width) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(static_cast<size_t>(width), static_cast<char>('a' + i % 26)) + "\n";
    return s + "end";
}

struct record_case {
    const char* name;
    std::string text;
    long line;  // where the point starts; -1: the last line of a chunk
    int offset;
    const char* keys;
    const char* kinds;  // the kinds of the lines afterwards, in the compact run
};

void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }

class Record : public EditorTest, public ::testing::WithParamInterface<record_case> {
   protected:
    // Runs the case on the text made by set_text, from line at; the text and the point
    // afterwards.
    std::string run(void (*set_text)(const std::string&), long at) {
        const record_case& c = GetParam();
        set_text(c.text);
        put_point(static_cast<int>(at), c.offset);
        bind_test_kill();
        run_keys(keys(c.keys));
        EXPECT_EQ(check_invariants(), "");
        std::string result = buffer_text() + "|" + std::to_string(point_line()) + ":" +
                             std::to_string(curwp->dot_offset);
        if (set_text == set_buffer_text && c.kinds) {
            EXPECT_EQ(kinds(), c.kinds);
        }
        while (curbp->undo_head)
            undo(TRUE, 1);
        EXPECT_EQ(buffer_text(), c.text);
        EXPECT_EQ(check_invariants(), "");
        return result;
    }
};

TEST_P(Record, CompactAndFullLinesEditAlike) {
    long at = GetParam().line;
    if (at < 0) {
        set_buffer_text(GetParam().text);
        at = chunk_edge();
        ASSERT_GE(at, 0);
    }
    std::string full = run(set_full_text, at);
    EXPECT_EQ(run(set_buffer_text, at), full);
}

const std::string shorts = "ab\ncd\nef\ngh";
const std::string mids = lines_of(4, 200);      // sizes of one byte above 127
const std::string longs = lines_of(4, 300);     // sizes of two bytes
const std::string edge = lines_of(1100, 1000);  // more than a chunk

INSTANTIATE_TEST_SUITE_P(
    Lines, Record,
    ::testing::Values(
        record_case{"GrowsIntoAFullLine", shorts, 1, 1, "xyz", "cFcc"},
        record_case{"ShrinksAndGrowsInPlace", shorts, 1, 0, "^D Q", "cccc"},
        record_case{"SplitsInTheMiddle", shorts, 1, 1, "Ret", "cFccc"},
        record_case{"JoinsTheFirstTwo", shorts, 0, 2, "^D", "Fcc"},
        record_case{"JoinsTheLastTwo", shorts, 2, 2, "^D", "ccF"},
        record_case{"KillsTheFirstLine", shorts, 0, 0, "^K ^K", "ccc"},
        record_case{"KillsTheLastLine", shorts, 3, 0, "^K ^K ^H", "ccc"},
        record_case{"YanksLinesBackTwice", shorts, 1, 0, "^K ^K ^K ^K ^Y ^Y", "cccccc"},
        record_case{"OpensALineAtTheTop", shorts, 0, 0, "^O", "Fcccc"},
        record_case{"TypesAtTheEnd", shorts, 4, 0, "xy Ret z", "ccccFF"},
        record_case{"TypesIntoAnEmptyLine", "\n\nx\n", 1, 0, "a", "cFcc"},
        record_case{"DeletesAcrossEmptyLines", "\n\nx\n", 0, 0, "Esc 3 ^D", "Fc"},
        record_case{"LongLineShrinksAndGrows", longs, 1, 150, "Esc 5 ^D abc ^E Esc 9 x", "cFccc"},
        record_case{"LongLinesJoin", longs, 1, 300, "^D", "cFcc"},
        record_case{"ByteSizedLinesShrinkAndJoin", mids, 1, 100, "Esc 5 ^D ^E ^D", "cFcc"},
        record_case{"ByteSizedLineKilledAndYanked", mids, 2, 0, "^K ^K ^P ^Y ^P ^D", "ccccc"},
        record_case{"JoinsAtAChunkEdge", edge, -1, 1000, "^D", nullptr},
        record_case{"KillsAtAChunkEdge", edge, -1, 0, "^K ^K ^N ^K ^K", nullptr},
        record_case{"SplitsAtAChunkEdge", edge, -1, 1000, "Ret Ret ^P ^D", nullptr},
        record_case{"YanksAtAChunkEdge", edge, -1, 0, "^N Esc 2 ^K ^P ^Y ^N ^Y", nullptr},
        record_case{"AVeryLongLineIsFull", "a\n" + std::string(200000, 'b') + "\nc", 1, 5, "^D",
                    "cFc"}),
    [](const ::testing::TestParamInfo<record_case>& info) { return info.param.name; });

// ---- the side table under memory failure

// Types a # into every other line of a run of compact lines: each line typed into grows
// into a full line of its own, and both its neighbours keep their links to it in the side
// table, which has to grow several times.
class SideTable : public EditorTest {
   protected:
    static constexpr int TYPED = 60;
    static std::string text() { return lines_of(2 * TYPED + 1, 3); }
    static std::string typing() {
        std::string s;
        for (int i = 0; i < TYPED; ++i)
            s += keys("# ^A ^N ^N");
        return s;
    }
};

TEST_F(SideTable, GrowsThroughTheReserveOrChangesNothing) {
    long entries_before = side_entries();
    int failures = 0;
    for (long nth = 1;; ++nth) {
        set_buffer_text(text());
        room_inject(nth);
        run_keys(typing());
        bool failed = room_attempts() >= nth;
        room_inject(0);
        ASSERT_EQ(check_invariants(), "") << "allocation " << nth;
        std::string now = buffer_text();
        auto typed = std::count(now.begin(), now.end(), '#');
        now.erase(std::remove(now.begin(), now.end(), '#'), now.end());
        EXPECT_EQ(now, text()) << "allocation " << nth;
        // one failure costs one # at most: the line or the room for its links, or a record
        EXPECT_GE(typed, TYPED - (failed ? 1 : 0)) << "allocation " << nth;
        if (!failed) {
            EXPECT_EQ(typed, TYPED);
            EXPECT_GT(side_entries(), TYPED);
            break;
        }
        ++failures;
    }
    EXPECT_GT(failures, TYPED);
    set_buffer_text("");
    EXPECT_EQ(side_entries(), entries_before + 1);  // the one empty line's link to the header
}

}  // namespace
}  // namespace vexil::testing

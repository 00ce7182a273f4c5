// Redisplay cost on a 100,000-line buffer: the bytes sent to the terminal and the time per
// update after one inserted character, the top line moved down by one, a new page, and a
// full redraw, on terminals of 24x80 and 50x200; the third argument picks the locale and
// the text: 0 ASCII in "C", 1 the same ASCII in a UTF-8 locale, 2 Chinese text in it. The
// inserted character is measured in a wrapped window too, on lines that each say their text
// three times (two rows each at 80 columns).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>

#include "display/display.hh"
#include "display/window.hh"
#include "editor_fixture.hh"
#include "text/line.hh"

namespace {

using namespace vexil;
using namespace vexil::testing;

constexpr int NLINES = 100000;

// Fills the buffer with NLINES lines, each its text said times times.
void fill_buffer(bool chinese, int times) {
    char text[256];
    // 中文字符测试
    const char* han = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE6\xB5\x8B\xE8\xAF\x95";
    for (int i = 0; i < NLINES; ++i) {
        int n = chinese ? std::snprintf(text, sizeof text, "%6d: %s%s%s%s%s", i, han, han, han, han,
                                        han)
                        : std::snprintf(text, sizeof text,
                                        "%6d: the quick brown fox jumps over the lazy dog", i);
        text[n - (i % 30) * (chinese ? 3 : 1)] = 0;  // lines of varied length
        std::string said = text;
        for (int k = 1; k < times; ++k)
            said += std::string(" ") + text;
        addline(curbp, said.c_str());
    }
    curwp->top_line = curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 0;
    curwp->flags |= WIN_HARD | WIN_MODE;
    update(TRUE);
}

enum change { INSERT, SCROLL_ONE, NEW_PAGE, REDRAW };

void run(benchmark::State& state, change what, bool wrapped = false) {
    int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
    start_editor(rows, cols);
    int text = static_cast<int>(state.range(2));
    if (text > 0) use_locale("C.UTF-8");
    if (wrapped) show_wrapped(curwp, TRUE);
    fill_buffer(text == 2, wrapped ? 3 : 1);
    // the point on a line in the middle of the window, in the middle of the line
    for (int i = 0; i < curwp->nrows / 2; ++i)
        curwp->dot_line = lforw(curwp->dot_line);
    curwp->dot_offset = 20;
    curwp->flags |= WIN_MOVE;
    update(TRUE);
    long bytes = 0, updates = 0;
    for (auto _ : state) {
        switch (what) {
            case INSERT:
                linsert(1, 'x');
                break;
            case SCROLL_ONE:
                if (lforw(curwp->top_line) == curbp->header) curwp->top_line = lforw(curbp->header);
                curwp->top_line = lforw(curwp->top_line);
                curwp->dot_line = curwp->top_line;
                curwp->dot_offset = 0;
                curwp->flags |= WIN_HARD;
                break;
            case NEW_PAGE:
                for (int i = 0; i < curwp->nrows; ++i) {
                    curwp->top_line = lforw(curwp->top_line);
                    if (curwp->top_line == curbp->header) curwp->top_line = lforw(curbp->header);
                }
                curwp->dot_line = curwp->top_line;
                curwp->dot_offset = 0;
                curwp->flags |= WIN_HARD;
                break;
            case REDRAW:
                sgarbf = TRUE;
                break;
        }
        long before = script.bytes;
        update(FALSE);
        bytes += script.bytes - before;
        ++updates;
        if (what == INSERT) {
            // Take the character out again so that every pass measures the same change.
            state.PauseTiming();
            curwp->dot_offset = 20;
            ldelete(1, FALSE);
            update(FALSE);
            state.ResumeTiming();
        }
    }
    state.counters["bytes/update"] = static_cast<double>(bytes) / static_cast<double>(updates);
    stop_editor();
    use_locale("C");
}

void BM_InsertOneCharacter(benchmark::State& s) { run(s, INSERT); }
void BM_InsertOneCharacterWrapped(benchmark::State& s) { run(s, INSERT, true); }
void BM_TopLineDownByOne(benchmark::State& s) { run(s, SCROLL_ONE); }
void BM_NewPage(benchmark::State& s) { run(s, NEW_PAGE); }
void BM_FullRedraw(benchmark::State& s) { run(s, REDRAW); }

// Every case on both sizes and the three texts.
void sizes_and_texts(benchmark::internal::Benchmark* b) {
    for (int text : {0, 1, 2})
        for (auto [rows, cols] : {std::pair{24, 80}, std::pair{50, 200}})
            b->Args({rows, cols, text});
}

BENCHMARK(BM_InsertOneCharacter)->Apply(sizes_and_texts);
BENCHMARK(BM_InsertOneCharacterWrapped)->Apply(sizes_and_texts);
BENCHMARK(BM_TopLineDownByOne)->Apply(sizes_and_texts);
BENCHMARK(BM_NewPage)->Apply(sizes_and_texts);
BENCHMARK(BM_FullRedraw)->Apply(sizes_and_texts);

}  // namespace

BENCHMARK_MAIN();

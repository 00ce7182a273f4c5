// Costs that must grow linearly with the work: each case runs at a size and at twice that
// size, and the table at the end gives the ratio of the two CPU times (near 2 when linear, near
// 1 for a cost that must not grow at all).
//   newlines      a count of back-to-back newlines at the end of a big buffer
//   yank          yanking a kill buffer of many empty lines
//   yank-long     yanking a kill buffer of one long line into a line
//   yank-count    yanking a kill buffer of one word with a big count
//   undo-yank     undoing a yank of many lines near the end of a buffer five times as long
//   fill          fill-paragraph on one line of many words
//   undo-fill     undoing that fill
//   key-after-end the first typed key after an edit at the top and a jump to the end
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "edit/basic.hh"
#include "edit/random.hh"
#include "edit/word.hh"
#include "editor_fixture.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace {

using namespace vexil;
using namespace vexil::testing;

void add_lines(long n, const char* text) {
    for (long i = 0; i < n; ++i)
        addline(curbp, text);
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 0;
}

// A command boundary, as the command loop writes before each command.
void command() { undo_insert(CMND, 0, nullptr); }

void kill_lines(long n, const char* text) {
    kdelete();
    for (long i = 0; i < n; ++i) {
        for (const char* p = text; *p; ++p)
            kinsert(0, *p);
        kinsert(0, '\r');
    }
}

// Times work alone, on an editor made afresh by setup for each iteration.
template <class Setup, class Work>
void each_fresh(benchmark::State& state, Setup setup, Work work) {
    for (auto _ : state) {
        state.PauseTiming();
        start_editor();
        setup();
        state.ResumeTiming();
        work();
        state.PauseTiming();
        stop_editor();
        state.ResumeTiming();
    }
}

void newlines(benchmark::State& state) {
    long n = state.range(0);
    auto setup = [n] {
        add_lines(n, "some text on a line");
        curwp->dot_line = lback(curbp->header);
        command();
    };
    each_fresh(state, setup, [n] { newline(TRUE, static_cast<int>(n)); });
}

void yank_lines(benchmark::State& state) {
    long n = state.range(0);
    auto setup = [n] {
        add_lines(1000, "text");
        kill_lines(n, "");
        command();
    };
    each_fresh(state, setup, [] { yank(FALSE, 1); });
}

void yank_long_line(benchmark::State& state) {
    long n = state.range(0);
    auto setup = [n] {
        add_lines(1000, "text");
        kdelete();
        for (long i = 0; i < n; ++i)
            kinsert(0, 'a' + i % 26);
        command();
    };
    each_fresh(state, setup, [] { yank(FALSE, 1); });
}

void yank_count(benchmark::State& state) {
    long n = state.range(0);
    auto setup = [] {
        add_lines(1000, "text");
        kdelete();
        for (const char* p = "word "; *p; ++p)
            kinsert(0, *p);
        command();
    };
    each_fresh(state, setup, [n] { yank(TRUE, static_cast<int>(n)); });
}

void undo_yank(benchmark::State& state) {
    long n = state.range(0);
    auto setup = [n] {
        add_lines(5 * n, "a line of the file");
        curwp->dot_line = lback(lback(curbp->header));
        kill_lines(n, "yanked");
        command();
        yank(FALSE, 1);
        command();
    };
    each_fresh(state, setup, [] { undo(FALSE, 1); });
}

// One line of n words, the point at its start, fill column 72.
void word_line(long n) {
    std::string text;
    for (long i = 0; i < n; ++i)
        text += i % 7 ? "word " : "longerword ";
    text.pop_back();
    addline(curbp, text.c_str());
    curwp->dot_line = lforw(curbp->header);
    curwp->dot_offset = 0;
    fillcol = 72;
    command();
}

void fill(benchmark::State& state) {
    long n = state.range(0);
    each_fresh(
        state, [n] { word_line(n); }, [] { fillpara(FALSE, 1); });
}

void undo_fill(benchmark::State& state) {
    long n = state.range(0);
    auto setup = [n] {
        word_line(n);
        fillpara(FALSE, 1);
        command();
    };
    each_fresh(state, setup, [] { undo(FALSE, 1); });
}

void key_after_end(benchmark::State& state) {
    long n = state.range(0);
    start_editor();
    add_lines(n, "a line of the file");
    for (auto _ : state) {
        state.PauseTiming();
        gotobob(FALSE, 1);
        command();
        linsert(1, 'x');  // an edit at the top: the number known is line 1's
        command();
        gotoeob(FALSE, 1);
        command();
        state.ResumeTiming();
        linsert(1, 'y');
    }
    stop_editor();
}

// The console table, then each case's time at twice the size over its time at the size.
class ratio_reporter : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times_[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %s\n", "case", "CPU time at 2n / CPU time at n");
        for (auto& [name, t] : times_)
            if (t.size() == 2 && t[0] > 0) std::printf("%-16s %.2f\n", name.c_str(), t[1] / t[0]);
    }

   private:
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

BENCHMARK(newlines)
    ->Name("newlines")
    ->Arg(200000)
    ->Arg(400000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(yank_lines)
    ->Name("yank")
    ->Arg(200000)
    ->Arg(400000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(yank_long_line)
    ->Name("yank-long")
    ->Arg(1000000)
    ->Arg(2000000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(yank_count)
    ->Name("yank-count")
    ->Arg(200000)
    ->Arg(400000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(undo_yank)
    ->Name("undo-yank")
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fill)->Name("fill")->Arg(500000)->Arg(1000000)->Iterations(2)->Unit(
    benchmark::kMillisecond);
BENCHMARK(undo_fill)
    ->Name("undo-fill")
    ->Arg(500000)
    ->Arg(1000000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(key_after_end)
    ->Name("key-after-end")
    ->Arg(900000)
    ->Arg(1800000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

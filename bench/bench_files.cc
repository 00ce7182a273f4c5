// Reading and saving a big file in process: readin and writeout of a file of short lines
// (set VEXIL_BENCH_FILE, default /tmp/vexil-compare-100mb.txt as made by compare_load.py).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "editor_fixture.hh"
#include "files/file.hh"
#include "files/filter.hh"
#include "scripted_term.hh"
#include "text/arena.hh"
#include "text/undo.hh"

namespace {

std::string bench_file() {
    const char* f = std::getenv("VEXIL_BENCH_FILE");
    return f ? f : "/tmp/vexil-compare-100mb.txt";
}

void BM_Readin(benchmark::State& state) {
    vexil::testing::start_editor();
    std::string f = bench_file();
    for (auto _ : state)
        vexil::readin(f.c_str(), vexil::FALSE);
    state.counters["arena_MB"] = static_cast<double>(vexil::arena_bytes()) / 1e6;
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_MB"] = static_cast<double>(ru.ru_maxrss) / 1e3;
    vexil::testing::stop_editor();
}
BENCHMARK(BM_Readin)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SafeSave(benchmark::State& state) {
    vexil::testing::start_editor();
    std::string f = bench_file();
    vexil::readin(f.c_str(), vexil::FALSE);
    std::string out = f + ".saved";
    std::remove(out.c_str());
    vexil::writeout(out.c_str(), "w");  // the first write makes the file; then safe saves
    for (auto _ : state)
        vexil::writeout(out.c_str(), "w");
    std::remove(out.c_str());
    vexil::testing::stop_editor();
}
BENCHMARK(BM_SafeSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// filter-buffer through cat: the program's run, reading its output whole, and replacing the
// text as one undoable change (compare with BM_Readin of the same run).
void BM_FilterCat(benchmark::State& state) {
    vexil::testing::start_editor();
    std::string f = bench_file();
    vexil::readin(f.c_str(), vexil::FALSE);
    for (auto _ : state) {
        vexil::testing::type("cat\r");
        vexil::filter(vexil::FALSE, 1);
        vexil::undo_zot(vexil::curbp);  // each pass starts from an empty undo log
    }
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_MB"] = static_cast<double>(ru.ru_maxrss) / 1e3;
    vexil::testing::stop_editor();
}
BENCHMARK(BM_FilterCat)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

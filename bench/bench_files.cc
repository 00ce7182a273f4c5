// Reading and saving a big file in process: readin and writeout of a file of short lines
// (set VEXIL_BENCH_FILE, default /tmp/vexil-compare-100mb.txt as made by compare_load.py);
// and the undo of a kill of a whole file (VEXIL_UNDO_FILE, default /tmp/vexil-undo-1m.txt
// as made by bench/undo_kill.sh, which times vim's undo of the same kill beside it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "edit/basic.hh"
#include "edit/region.hh"
#include "editor_fixture.hh"
#include "files/file.hh"
#include "files/filter.hh"
#include "scripted_term.hh"
#include "text/arena.hh"
#include "text/line.hh"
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

// The undo alone of kill-region over a whole file, each pass on the file read afresh;
// VEXIL_UNDO_SINGLY=1 undoes record by record, as before runs were put back at once.
void BM_UndoKill(benchmark::State& state) {
    vexil::undo_in_runs = std::getenv("VEXIL_UNDO_SINGLY") ? vexil::FALSE : vexil::TRUE;
    const char* env = std::getenv("VEXIL_UNDO_FILE");
    std::string f = env ? env : "/tmp/vexil-undo-1m.txt";
    if (access(f.c_str(), R_OK) != 0) {
        state.SkipWithError("no file to kill: bench/undo_kill.sh makes it");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        vexil::testing::start_editor();
        vexil::readin(f.c_str(), vexil::FALSE);
        // As the command loop runs them: a boundary before each command.
        vexil::undo_insert(vexil::CMND, 0, nullptr);
        vexil::gotobob(vexil::FALSE, 1);
        vexil::setmark(vexil::FALSE, 1);
        vexil::gotoeob(vexil::FALSE, 1);
        vexil::killregion(vexil::FALSE, 1);
        vexil::undo_insert(vexil::CMND, 0, nullptr);
        state.ResumeTiming();
        vexil::undo(vexil::FALSE, 1);
        state.PauseTiming();
        long lines = 0;
        for (vexil::line* lp = lforw(vexil::curbp->header); lp != vexil::curbp->header;
             lp = lforw(lp))
            ++lines;
        state.counters["lines"] = static_cast<double>(lines);
        vexil::testing::stop_editor();
        state.ResumeTiming();
    }
    vexil::undo_in_runs = vexil::TRUE;
}
BENCHMARK(BM_UndoKill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

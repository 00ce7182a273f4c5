// Reading and saving a big file in process: readin and writeout of a file of short lines
// (set VEXIL_BENCH_FILE, default /tmp/vexil-compare-100mb.txt as made by compare_load.py);
// and on a file of a million lines (VEXIL_UNDO_FILE, default /tmp/vexil-undo-1m.txt as made
// by bench/undo_kill.sh, which times vim's undo of the same kill beside it) a kill of it
// all, and the undo of that kill, of a yank, of a case change and of a replace-all.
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
#include "search/replace.hh"
#include "search/search.hh"
#include "text/arena.hh"
#include "text/kill.hh"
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

// Searches forward from the top of the file for pattern, again and again, in the modes
// given (besides the file's own).
void search_file(benchmark::State& state, const char* pattern, int modes) {
    vexil::testing::start_editor();
    std::string f = bench_file();
    vexil::readin(f.c_str(), vexil::FALSE);
    vexil::curbp->modes |= modes;
    std::string answer = std::string(pattern) + "\x1b";
    for (auto _ : state) {
        vexil::gotobob(vexil::FALSE, 1);
        vexil::testing::type(answer);
        vexil::forwsearch(vexil::FALSE, 1);
    }
    vexil::testing::stop_editor();
}

// A MAGIC search over the whole file that finds nothing, so that every character is
// stepped over: the matcher's walk through the line records.
void BM_MagicSearch(benchmark::State& state) { search_file(state, "[a-z]+ing$", vexil::MDMAGIC); }
BENCHMARK(BM_MagicSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// A literal search from the top for the marker on the file's last line.
void BM_LiteralSearch(benchmark::State& state) { search_file(state, "THE-LAST-LINE-MARKER", 0); }
BENCHMARK(BM_LiteralSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with the marker's first four characters, which incremental search looks for
// through the whole file: a pattern this short is looked for a byte at a time.
void BM_ShortLiteralSearch(benchmark::State& state) { search_file(state, "THE-", 0); }
BENCHMARK(BM_ShortLiteralSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// replace-string of a word through the whole file, the file read again before each.
void BM_ReplaceAll(benchmark::State& state) {
    std::string f = bench_file();
    for (auto _ : state) {
        state.PauseTiming();
        vexil::testing::start_editor();
        vexil::readin(f.c_str(), vexil::FALSE);
        vexil::testing::type("aqua\x1bseawater\x1b");
        state.ResumeTiming();
        vexil::sreplace(vexil::FALSE, 1);
        state.PauseTiming();
        vexil::testing::stop_editor();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// The file the undo benchmarks change, as bench/undo_kill.sh makes it; empty when missing.
std::string undo_file(benchmark::State& state) {
    const char* env = std::getenv("VEXIL_UNDO_FILE");
    std::string f = env ? env : "/tmp/vexil-undo-1m.txt";
    if (access(f.c_str(), R_OK) == 0) return f;
    state.SkipWithError("no file to change: bench/undo_kill.sh makes it");
    return "";
}

// The region from the start of the buffer to the start of line `to` (its end for 0).
void region_to(long to) {
    vexil::gotobob(vexil::FALSE, 1);
    vexil::setmark(vexil::FALSE, 1);
    if (to > 0)
        vexil::gotoline(vexil::TRUE, static_cast<int>(to));
    else
        vexil::gotoeob(vexil::FALSE, 1);
}

// Times work alone, each pass on the file read afresh and changed by change, as the command
// loop runs them: a boundary before each command.
template <class Change, class Work>
void on_changed_file(benchmark::State& state, Change change, Work work) {
    std::string f = undo_file(state);
    if (f.empty()) return;
    for (auto _ : state) {
        state.PauseTiming();
        vexil::testing::start_editor();
        vexil::readin(f.c_str(), vexil::FALSE);
        vexil::undo_insert(vexil::CMND, 0, nullptr);
        change();
        vexil::undo_insert(vexil::CMND, 0, nullptr);
        state.ResumeTiming();
        work();
        state.PauseTiming();
        state.counters["lines"] = static_cast<double>(vexil::buffer_lines(vexil::curbp));
        vexil::testing::stop_editor();
        state.ResumeTiming();
    }
}

// The undo alone of kill-region over a whole file, each pass on the file read afresh;
// VEXIL_UNDO_SINGLY=1 undoes record by record, as before runs were put back at once.
void BM_UndoKill(benchmark::State& state) {
    vexil::undo_in_runs = std::getenv("VEXIL_UNDO_SINGLY") ? vexil::FALSE : vexil::TRUE;
    auto kill = [] {
        region_to(0);
        vexil::killregion(vexil::FALSE, 1);
    };
    on_changed_file(state, kill, [] { vexil::undo(vexil::FALSE, 1); });
    vexil::undo_in_runs = vexil::TRUE;
}
BENCHMARK(BM_UndoKill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The kill alone that BM_UndoKill takes back: the text, its records and the kill buffer.
void BM_KillFile(benchmark::State& state) {
    on_changed_file(
        state, [] { region_to(0); }, [] { vexil::killregion(vexil::FALSE, 1); });
}
BENCHMARK(BM_KillFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The undo of a yank of the whole file into the emptied buffer.
void BM_UndoYank(benchmark::State& state) {
    auto kill_and_yank = [] {
        region_to(0);
        vexil::killregion(vexil::FALSE, 1);
        vexil::undo_insert(vexil::CMND, 0, nullptr);
        vexil::yank(vexil::FALSE, 1);
    };
    on_changed_file(state, kill_and_yank, [] { vexil::undo(vexil::FALSE, 1); });
}
BENCHMARK(BM_UndoYank)->Unit(benchmark::kMillisecond)->Iterations(3);

// The undo of case-region-upper over the first 100,000 lines: a record for each letter.
void BM_UndoCaseRegion(benchmark::State& state) {
    auto upper = [] {
        region_to(100001);
        vexil::upperregion(vexil::FALSE, 1);
    };
    on_changed_file(state, upper, [] { vexil::undo(vexil::FALSE, 1); });
}
BENCHMARK(BM_UndoCaseRegion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The undo of replace-string over the whole file, a replacement on every line.
void BM_UndoReplaceAll(benchmark::State& state) {
    auto replace = [] {
        vexil::gotobob(vexil::FALSE, 1);
        vexil::testing::type("words\x1bWORDS\x1b");
        vexil::sreplace(vexil::FALSE, 1);
    };
    on_changed_file(state, replace, [] { vexil::undo(vexil::FALSE, 1); });
}
BENCHMARK(BM_UndoReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

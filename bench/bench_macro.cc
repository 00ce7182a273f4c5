// The macro language in process: evaluations of an expression, command lines through
// docmd, and a procedure counting a variable to a million in a !while loop (the loop that
// bench/macro_loop.sh times against vim's script language in the same run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "editor_fixture.hh"
#include "macro/exec.hh"
#include "macro/vars.hh"
#include "text/buffer.hh"
#include "text/line.hh"

namespace {

using namespace vexil;

void BM_Evaluate(benchmark::State& state) {
    vexil::testing::start_editor();
    docmd("set %i 7");
    docmd("set %j 5");
    char value[NSTRING];
    for (auto _ : state) {
        execstr = "&add %i &times %j 3";
        macarg(value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
    vexil::testing::stop_editor();
}
BENCHMARK(BM_Evaluate);

void BM_DocmdCommand(benchmark::State& state) {
    vexil::testing::start_editor();
    for (auto _ : state)
        docmd("nop");
    state.SetItemsProcessed(state.iterations());
    vexil::testing::stop_editor();
}
BENCHMARK(BM_DocmdCommand);

void BM_DocmdSet(benchmark::State& state) {
    vexil::testing::start_editor();
    docmd("set %i 0");
    for (auto _ : state)
        docmd("set %i &add %i 1");
    state.SetItemsProcessed(state.iterations());
    vexil::testing::stop_editor();
}
BENCHMARK(BM_DocmdSet);

// Counts %i to the limit in a !while loop; VEXIL_LOOP_COUNT changes the limit.
void BM_WhileLoop(benchmark::State& state) {
    const char* env = std::getenv("VEXIL_LOOP_COUNT");
    std::string limit = env ? env : "1000000";
    vexil::testing::start_editor();
    buffer* bp = bfind("loop", TRUE, 0);
    for (const std::string& l : {std::string("set %i 0"), "!while &less %i " + limit,
                                 std::string("  set %i &add %i 1"), std::string("!endwhile")})
        addline(bp, l.c_str());
    for (auto _ : state)
        dobuf(bp);
    state.counters["i"] = std::atof(gtusr("i"));
    vexil::testing::stop_editor();
}
BENCHMARK(BM_WhileLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

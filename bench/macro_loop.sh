#!/usr/bin/env bash
# Counts a variable to a million in the macro language (a !while procedure run in process
# by bench_macro) and in vim's script language (vim -u NONE -es), both as a classic script
# and as a compiled vim9 def function, in the same run, and prints the times and ratios.
# The vim figures are whole runs of the process, start-up included.
# Usage: bench/macro_loop.sh [RUNS]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
bench=build-bench/bench/bench_macro
if [ ! -x "$bench" ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVEXIL_TESTS=ON -DVEXIL_BENCH=ON >/dev/null
    cmake --build build-bench -j"$(nproc)" --target bench_macro >/dev/null
fi
# The best of RUNS repetitions, each the mean of three loops, as vim's best of RUNS runs.
vexil_ms=$("$bench" --benchmark_filter=WhileLoop --benchmark_format=csv \
    --benchmark_repetitions="$runs" 2>/dev/null |
    awk -F, '/WhileLoop\/iterations:3"/ { if (best == "" || $3 < best) best = $3 } END { print best }')
vim9=$(mktemp --suffix=.vim)
trap 'rm -f "$vim9"' EXIT
printf '%s\n' 'vim9script' 'def Count(): number' '  var i = 0' '  while i < 1000000' \
    '    i += 1' '  endwhile' '  return i' 'enddef' 'Count()' >"$vim9"
# The best of RUNS whole runs of vim with the arguments given, in milliseconds.
best_vim() {
    local best="" start ms
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        vim -u NONE -es "$@" -c 'q' </dev/null
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
classic_ms=$(best_vim -c 'let i=0|while i<1000000|let i+=1|endwhile')
def_ms=$(best_vim -c "source $vim9")
printf 'vexil !while loop to 1000000:     %.1f ms (best of %d)\n' "$vexil_ms" "$runs"
printf 'vim   while loop to 1000000:      %d ms (best of %d)\n' "$classic_ms" "$runs"
printf 'vim9  def while loop to 1000000:  %d ms (best of %d)\n' "$def_ms" "$runs"
awk -v a="$vexil_ms" -v b="$classic_ms" -v c="$def_ms" \
    'BEGIN { printf "ratio vexil/vim: %.2f   vexil/vim9 def: %.2f\n", a / b, a / c }'

#!/usr/bin/env bash
# Counts a variable to a million in the macro language (a !while procedure run in process
# by bench_macro) and in vim's script language (vim -u NONE -es), in the same run, and
# prints both times and their ratio.  Usage: bench/macro_loop.sh [RUNS]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
bench=build-bench/bench/bench_macro
if [ ! -x "$bench" ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVEXIL_TESTS=ON -DVEXIL_BENCH=ON >/dev/null
    cmake --build build-bench -j"$(nproc)" --target bench_macro >/dev/null
fi
vexil_ms=$("$bench" --benchmark_filter=WhileLoop --benchmark_format=csv 2>/dev/null |
    awk -F, '/WhileLoop/ { print $3 }')
best_vim=""
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    vim -u NONE -es -c 'let i=0|while i<1000000|let i+=1|endwhile' -c 'q' </dev/null
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$best_vim" ] || [ "$ms" -lt "$best_vim" ]; then best_vim=$ms; fi
done
printf 'vexil !while loop to 1000000: %.0f ms\n' "$vexil_ms"
printf 'vim   while loop to 1000000: %d ms (best of %d)\n' "$best_vim" "$runs"
awk -v a="$vexil_ms" -v b="$best_vim" 'BEGIN { printf "ratio vexil/vim: %.2f\n", a / b }'

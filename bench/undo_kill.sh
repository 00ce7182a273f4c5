#!/usr/bin/env bash
# Undo of a kill of a whole file of a million lines: kill-region over the file and its undo
# in process (bench_files' UndoKill; also record by record, as before runs were put back at
# once, and the kill alone, KillFile), and vim's ":%d" and "undo" on the same file, timed
# inside vim with reltime() around the undo alone, in the same run.
# Usage: bench/undo_kill.sh [RUNS]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
file=/tmp/vexil-undo-1m.txt
if [ ! -s "$file" ]; then
    awk 'BEGIN { for (i = 1; i <= 1000000; i++) printf "line %d of the text, with a few words on it\n", i }' >"$file"
fi
bench=build-bench/bench/bench_files
if [ ! -x "$bench" ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVEXIL_TESTS=ON -DVEXIL_BENCH=ON >/dev/null
    cmake --build build-bench -j"$(nproc)" --target bench_files >/dev/null
fi
# The best of RUNS repetitions of benchmark NAME, each the mean of three passes, as vim's
# best of RUNS runs; after the name, settings for the run (the undo record by record).
best_vexil() {
    local name=$1
    shift
    env VEXIL_UNDO_FILE="$file" "$@" "$bench" --benchmark_filter="^BM_$name" \
        --benchmark_format=csv --benchmark_repetitions="$runs" 2>/dev/null |
        awk -F, -v n="BM_$name/iterations:3" '$1 == "\"" n "\"" { if (best == "" || $3 < best) best = $3 } END { print best }'
}
vexil=$(best_vexil UndoKill)
singly=$(best_vexil UndoKill VEXIL_UNDO_SINGLY=1)
kill=$(best_vexil KillFile)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
best_vim=""
for _ in $(seq "$runs"); do
    vim -u NONE -N -n -es "$file" -c '%d' -c 'let t = reltime()' -c 'undo' \
        -c 'let e = reltimefloat(reltime(t))' \
        -c "call writefile([printf('%.1f %d', e * 1000, line('\$'))], '$out')" -c 'qa!' </dev/null
    read -r ms lines <"$out"
    if [ -z "$best_vim" ] || awk -v a="$ms" -v b="$best_vim" 'BEGIN { exit !(a < b) }'; then
        best_vim=$ms
    fi
done
printf 'vexil undo of a %s-line kill: %.1f ms (best of %d)\n' "$lines" "$vexil" "$runs"
printf 'vexil record by record:         %.1f ms (best of %d)\n' "$singly" "$runs"
printf 'vexil the kill itself:          %.1f ms (best of %d)\n' "$kill" "$runs"
printf 'vim   undo of a %s-line kill: %s ms (best of %d)\n' "$lines" "$best_vim" "$runs"
awk -v a="$vexil" -v b="$best_vim" 'BEGIN { printf "ratio vexil/vim: %.2f\n", a / b }'

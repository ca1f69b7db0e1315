#!/usr/bin/env bash
# Instructions per block of the playback benchmarks, counted by callgrind inside
# measuredBlock only (set-up and the benchmark library are not counted).
#   bench/callgrind.sh [build-dir] [filter ...]
# Default filters: the three benchmarks that carry a target (see PlaybackBench.cpp).
set -euo pipefail
build="${1:-build}"
shift || true
filters=("$@")
[ ${#filters[@]} -gt 0 ] || filters=(StandaloneDefaultPattern/64 PlayerBusyPattern/64 StandaloneDefaultPattern/1024)
blocks="${VARNIX_BENCH_BLOCKS:-1500}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

for filter in "${filters[@]}"; do
    VARNIX_BENCH_BLOCKS="$blocks" valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
        --toggle-collect='*measuredBlock*' \
        "$build/bench/varnix_bench" --benchmark_filter="^${filter}(/iterations:[0-9]+)?\$" >/dev/null 2>"$out/log"
    total="$(grep -E '^(summary|totals):' "$out/cg.out" | head -n 1 | awk '{print $2}')"
    echo "$filter: $((total / blocks)) instructions per block ($blocks blocks)"
done

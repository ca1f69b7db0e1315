#!/usr/bin/env bash
# Instructions per block of the playback benchmarks, counted by callgrind inside
# measuredBlock only (set-up and the benchmark library are not counted).
#   bench/callgrind.sh [build-dir] [filter ...]
# Default filters: the three benchmarks that carry a target (see PlaybackBench.cpp).
# Each filter must name exactly one benchmark that plays blocks; anything else (no
# valgrind, no benchmark program, a filter that matches none or several, a run that
# measured no block) is an error, with valgrind's log when valgrind failed.
set -euo pipefail
build="${1:-build}"
shift || true
filters=("$@")
[ ${#filters[@]} -gt 0 ] || filters=(StandaloneDefaultPattern/64 PlayerBusyPattern/64 StandaloneDefaultPattern/1024)
blocks="${VARNIX_BENCH_BLOCKS:-1500}"
bench="$build/bench/varnix_bench"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "error: valgrind not found (Debian: apt-get install valgrind)" >&2
    exit 127
fi
if [ ! -x "$bench" ]; then
    echo "error: no benchmark program $bench (build the target varnix_bench)" >&2
    exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

for filter in "${filters[@]}"; do
    regex="^${filter}(/iterations:[0-9]+)?\$"
    if ! VARNIX_BENCH_BLOCKS="$blocks" "$bench" --benchmark_list_tests --benchmark_filter="$regex" \
             >"$out/names" 2>"$out/log"; then
        echo "error: $bench could not list its benchmarks:" >&2
        cat "$out/log" >&2
        exit 1
    fi
    matched="$(grep -c . "$out/names" || true)"
    if [ "$matched" -ne 1 ]; then
        echo "error: the filter \"$filter\" matches $matched benchmarks, not one:" >&2
        cat "$out/names" >&2
        exit 1
    fi
    if ! VARNIX_BENCH_BLOCKS="$blocks" valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
             --toggle-collect='*measuredBlock*' \
             "$bench" --benchmark_filter="$regex" >/dev/null 2>"$out/log"; then
        echo "error: valgrind failed on $filter; its log:" >&2
        cat "$out/log" >&2
        exit 1
    fi
    total="$(grep -E '^(summary|totals):' "$out/cg.out" | head -n 1 | awk '{print $2}')"
    if [ -z "$total" ] || [ "$total" -eq 0 ]; then
        echo "error: $filter measured no block (does it call measuredBlock?)" >&2
        exit 1
    fi
    echo "$filter: $((total / blocks)) instructions per block ($blocks blocks)"
done

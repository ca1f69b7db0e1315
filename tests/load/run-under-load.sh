#!/bin/sh
# Runs the suites that watch windows and real-time hosts three times while every core is kept
# busy: one busy loop per core, started here and ended here (by their own process ids), with
# ctest at half the cores in parallel, as a loaded 2-core CI machine runs them.
#
#   run-under-load.sh CTEST BUILD_DIR REGEX
#
# Exits non-zero when a run had a failure; every run is made either way.
set -u
ctest="$1"
dir="$2"
regex="$3"

cores="$(nproc)"
half=$((cores / 2))
[ "$half" -ge 1 ] || half=1

loops=""
stop_loops()
{
    for pid in $loops; do
        kill "$pid" 2>/dev/null
    done
    for pid in $loops; do
        wait "$pid" 2>/dev/null
    done
    loops=""
}
trap stop_loops EXIT
trap 'stop_loops; exit 130' INT TERM

n=0
while [ "$n" -lt "$cores" ]; do
    sh -c 'while :; do :; done' &
    loops="$loops $!"
    n=$((n + 1))
done

status=0
for run in 1 2 3; do
    echo "== run $run of 3: $cores busy loops, ctest at $half in parallel"
    if ! (cd "$dir" && "$ctest" --output-on-failure --no-tests=error --parallel "$half" -R "$regex"); then
        echo "== run $run of 3 failed"
        status=1
    fi
done
exit "$status"

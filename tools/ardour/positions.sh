#!/bin/bash
# What Ardour 7 tells an LV2 plug-in of its transport: a probe plug-in of the trial's own
# (position-probe/, built here with cc and LV2's headers from lv2-dev) takes the stand-alone
# edition's place in the trial's sessions and keeps every run's samples and every
# time:Position with its offset. For each case and cycle size it writes
# <work dir>/runs/<buffer>-<case>/positions.txt ("R <heard sample> <samples>" a run,
# "P <offset> frame= speed= bar= barBeat= beat= unit/perBar= bpm=" a position) and prints how
# many positions came and the tempos they gave.
#
#   tools/ardour/positions.sh <build dir> [work dir]
#
# VARNIX_TRIAL_BUFFERS ("64 256 1024") and VARNIX_TRIAL_CASES (ramp ramp-down meter-7/8
# meter-6/8 loop-beat) choose the runs. The build dir is asked for as by the trial (its bundles
# are copied but not played).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/setup.sh"
trial_args "$0" varnix-ardour-positions "$@" || exit 2
trial_setup || exit 2
buffers="${VARNIX_TRIAL_BUFFERS:-64 256 1024}"
cases="${VARNIX_TRIAL_CASES:-ramp ramp-down meter-7/8 meter-6/8 loop-beat}"
export VARNIX_TRIAL_SPEED="${VARNIX_TRIAL_SPEED:-10x Speed}"

trial_probe_bundle || exit 2
VARNIX_TRIAL_PLUGIN="Varnix Position Probe" trial_make_session LV2 || exit 2

rm -rf "$work/runs"
for buffer in $buffers; do
    for case in $cases; do
        dir="$work/runs/$buffer-${case//\//_}"
        mkdir -p "$dir"
        trial_probe_play LV2 "$dir" "$case" "$buffer" || exit 2
        if [ -f "$dir/positions.txt" ]; then
            printf '%s %s: %s runs, %s positions, tempos given: %s\n' "$buffer" "$case" \
                "$(grep -c '^R' "$dir/positions.txt")" "$(grep -c '^P' "$dir/positions.txt")" \
                "$(grep -o 'bpm=[^ ]*' "$dir/positions.txt" | sort -u | tr '\n' ' ' | cut -c1-200)"
        else
            echo "$buffer $case: no positions written (see $dir/ardour.log)"
        fi
    done
done
echo "Positions: $work/runs"

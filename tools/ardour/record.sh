#!/bin/bash
# Records what Ardour 7 tells a plug-in of its transport, cycle by cycle, with Ardour's own grid
# beside it, as the test data of the replay (tests/data/ardour/, read by
# tests/ardour/ArdourReplayTests.cpp). LV2: the position probe (position-probe/, as
# positions.sh plays it) keeps every cycle's samples and every time:Position with its offset.
# VST3 (with a build dir): the test tree's probe plug-in (tests/bundle/probe, JUCE's VST3
# wrapper) keeps every block's samples and what its play head gave. In both the trial's capture
# after the probe keeps each rolling cycle's transport sample, and play.lua where Ardour's tempo
# map puts every sixteenth. recording.py writes one file per format, case and cycle size:
# <out dir>/<lv2|vst3>-<cycle>-<case>.txt.gz (its lines: recording.py's opening comment).
#
#   tools/ardour/record.sh <out dir> [build dir] [work dir]
#
# Needs Debian's ardour (7.3) and lv2-dev; VST3 needs the build dir's VarnixHostProbe.vst3
# (target VarnixHostProbe_VST3). Chosen by the environment: VARNIX_RECORD_FORMATS ("LV2 VST3",
# or LV2 alone without a build dir), VARNIX_TRIAL_BUFFERS ("64 256 1024"), VARNIX_RECORD_CASES
# (the cases below), VARNIX_TRIAL_JOBS (3 runs at once), VARNIX_RECORD_SECONDS (8: a recording
# keeps at most that much play, then Ardour's stop).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -lt 1 ]; then
    sed -n '2,/^set -u/p' "$0" | sed -e '/^set -u/d' -e 's/^# \{0,1\}//'
    exit 2
fi
mkdir -p "$1" || exit 2
out="$(cd "$1" && pwd)"
build="${2:-}"
[ -z "$build" ] || build="$(cd "$build" && pwd)" || exit 2
work="${3:-$(mktemp -d /tmp/varnix-ardour-record.XXXXXX)}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
. "$here/setup.sh"
trial_setup probe-only || exit 2
formats="${VARNIX_RECORD_FORMATS:-$([ -n "$build" ] && echo "LV2 VST3" || echo LV2)}"

buffers="${VARNIX_TRIAL_BUFFERS:-64 256 1024}"
cases="${VARNIX_RECORD_CASES:-play locates loop-bar loop-beat tempo-step ramp ramp-down ramp-down-60 ramp-up-240 ramp-up-180 ramp-offbeat meter-7/8 meter-6/8 meter-7/8-eighths}"
jobs="${VARNIX_TRIAL_JOBS:-3}"
seconds="${VARNIX_RECORD_SECONDS:-8}"
export VARNIX_TRIAL_SPEED="${VARNIX_TRIAL_SPEED:-10x Speed}"

trial_probe_bundle || exit 2
case " $formats " in *" LV2 "*)
    VARNIX_TRIAL_PLUGIN="Varnix Position Probe" trial_make_session LV2 || exit 2 ;;
esac
case " $formats " in *" VST3 "*)
    probe="$build/tests/VarnixHostProbe_artefacts/Release/VST3/VarnixHostProbe.vst3"
    [ -d "$probe" ] || { echo "error: no $probe (build the target VarnixHostProbe_VST3)" >&2; exit 2; }
    cp -a "$probe" "$work/plugins/vst3/"
    # The library a minute older than Ardour's scan of it (kept to the second), or the scan
    # is taken as out of date.
    touch -d "1 minute ago" "$work/plugins/vst3/VarnixHostProbe.vst3/Contents"/*/*
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/plugins/vst3/VarnixHostProbe.vst3" || {
        echo "error: Ardour's scanner could not read the probe's VST3 bundle" >&2; exit 2; }
    VARNIX_TRIAL_PLUGIN="VarnixHostProbe" trial_make_session VST3 || exit 2 ;;
esac

record_one()
{
    local fmt="$1" buffer="$2" case="$3"
    local lower="$(echo "$fmt" | tr A-Z a-z)"
    local tag="$buffer-${case//\//_}"
    local dir="$work/runs/$lower-$tag"
    rm -rf "$dir"
    mkdir -p "$dir"
    trial_probe_play "$fmt" "$dir" "$case" "$buffer" || return 1
    if [ -f "$dir/positions.txt" ] && [ -f "$dir/capture.txt" ] &&
        python3 "$here/recording.py" "$([ "$fmt" = LV2 ] && echo write || echo write-vst3)" "$dir/positions.txt" \
            "$dir/capture.txt" "$case" "$buffer" "$out/$lower-$tag.txt.gz" "$seconds"; then
        echo "$lower-$tag: $(stat -c %s "$out/$lower-$tag.txt.gz") bytes"
    else
        echo "$lower-$tag: not recorded (see $dir)"
        return 1
    fi
}
export -f record_one trial_probe_play
export work here out seconds

trial_runs | xargs -P "$jobs" -L 1 bash -c 'record_one "$@"' _
status=$?
echo "Recordings: $out (the runs: $work/runs)"
exit $status

#!/bin/bash
# Tries the stand-alone edition in Ardour 7 as a musician would, scripted: for each format
# (the LV2 bundle and the VST3 bundle of VarnixVST) and cycle size, a session on Ardour's
# Dummy back end at 48 kHz plays a pattern whose steps each have a velocity of their own, and
# what the plug-in plays is kept after it in the track and judged against Ardour's grid:
# every sixteenth once, the pattern's own step, how far from its place. Cases: plain play,
# loops (a bar, a beat, one off the beat), locates while rolling, a tempo step, ramps, meters
# of 7/8 and 6/8, and the plug-in bypassed or deactivated a few samples after a step (see
# trial.py's CASES).
#
#   tools/ardour/trial.sh <build dir> [work dir]
#
# Needs Debian's ardour (7.3: apt-get install ardour); uses copies of the bundles and a home
# of its own in the work dir (default: a new folder under /tmp), never ~/.lv2 or ~/.vst3.
# Chosen by the environment: VARNIX_TRIAL_FORMATS ("LV2 VST3"), VARNIX_TRIAL_BUFFERS
# ("64 256 1024"), VARNIX_TRIAL_CASES (all of trial.py's), VARNIX_TRIAL_JOBS (3 runs at once),
# VARNIX_TRIAL_SPEED (the Dummy back end's speed, "10x Speed").
# VARNIX_TRIAL_NOTES=1 with `trial.py judge <case> <capture>` lists every sixteenth's offset.
# Prints one line of figures per run and a table; writes them to <work dir>/results.txt and
# results.md. Exit status 0 when every run was clean, 1 when one was not, 2 when the trial
# could not run.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

. "$here/setup.sh"
trial_args "$0" varnix-ardour-trial "$@" || exit 2

formats="${VARNIX_TRIAL_FORMATS:-LV2 VST3}"
buffers="${VARNIX_TRIAL_BUFFERS:-64 256 1024}"
cases="${VARNIX_TRIAL_CASES:-$(python3 "$here/trial.py" cases)}"
jobs="${VARNIX_TRIAL_JOBS:-3}"
export VARNIX_TRIAL_SPEED="${VARNIX_TRIAL_SPEED:-10x Speed}"

trial_setup || exit 2
rm -rf "$work/runs"
mkdir -p "$work/runs"

# One session per format, the pattern chunk from the first.
chunk="$work/sessions/pattern.chunk"
for fmt in $formats; do
    trial_make_session "$fmt" || exit 2
    if [ ! -f "$chunk" ]; then
        python3 "$here/trial.py" fresh-chunk "$work/sessions/$fmt" > "$work/sessions/fresh.txt" &&
        python3 "$here/trial.py" pattern-chunk "$root/tests/processor/data/sixteen-pattern-project.chunk" \
            "$work/sessions/fresh.txt" "$chunk" || exit 2
    fi
done

run_one()
{
    local fmt="$1" buffer="$2" case="$3"
    local tag="$fmt-$buffer-${case//\//_}"
    local dir="$work/runs/$tag"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp -r "$work/sessions/$fmt" "$dir/session"
    python3 "$here/trial.py" prepare "$dir/session" trial "$chunk" "$fmt" "$case" || return 1
    (
        export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache"
        cp -r "$work/home" "$dir/home"
        eval "export $(python3 "$here/trial.py" case "$case" "$buffer")"
        VARNIX_TRIAL_SESSION_DIR="$dir/session" VARNIX_TRIAL_SESSION_NAME=trial VARNIX_TRIAL_BUFFER="$buffer" \
            VARNIX_TRIAL_OUT="$dir/capture.txt" timeout 600 ardour7-lua "$here/play.lua" > "$dir/ardour.log" 2>&1
    )
    if [ -f "$dir/capture.txt" ]; then
        echo "format=$fmt $(python3 "$here/trial.py" judge "$case" "$dir/capture.txt")" > "$dir/result.txt"
    else
        echo "format=$fmt case=$case buffer=$buffer finished=0 error=no-capture(see $dir/ardour.log)" > "$dir/result.txt"
    fi
    rm -rf "$dir/home"
    cat "$dir/result.txt"
}
export -f run_one
export work here chunk

trial_runs | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _

trial_runs | while read -r fmt buffer case; do
    cat "$work/runs/$fmt-$buffer-${case//\//_}/result.txt"
done > "$work/results.txt"
python3 "$here/trial.py" table "$work/results.txt" | tee "$work/results.md"
echo "Trial's files: $work"
tail -n 1 "$work/results.md" | grep -q "^\([0-9]*\) runs, \1 clean" && exit 0
exit 1

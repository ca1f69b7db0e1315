# Shared by the scripts of this folder (sourced): private copies of the bundles of the build
# in $build and a home of Ardour's own under $work, so that nothing collides with other work
# (never ~/.lv2 or ~/.vst3, never the user's Ardour settings). Sets HOME, XDG_*, LV2_PATH and
# VST3_PATH for Ardour.
# trial_args SCRIPT PREFIX ARGS...: the usage (the script's opening comment) without
# arguments; else build=<build dir>, work=<work dir> (default: a new folder under /tmp).
trial_args()
{
    local script="$1" prefix="$2"
    shift 2
    if [ $# -lt 1 ]; then
        sed -n '2,/^set -u/p' "$script" | sed -e '/^set -u/d' -e 's/^# \{0,1\}//'
        return 2
    fi
    build="$(cd "$1" && pwd)" || return 2
    work="${2:-$(mktemp -d "/tmp/$prefix.XXXXXX")}"
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
}

# trial_setup [probe-only]: probe-only copies no bundle of the build (the recordings of
# record.sh play the position probe alone; $build may then be empty).
trial_setup()
{
    command -v ardour7-lua >/dev/null || { echo "error: ardour7-lua not found (apt-get install ardour)" >&2; return 2; }
    local lv2="${build:-}/plugins/VarnixVST_artefacts/Release/LV2/VarnixVST.lv2"
    local vst3="${build:-}/plugins/VarnixVST_artefacts/Release/VST3/VarnixVST.vst3"
    local b
    if [ "${1:-}" != probe-only ]; then
        for b in "$lv2" "$vst3"; do
            [ -d "$b" ] || { echo "error: no bundle $b" >&2; return 2; }
        done
    fi
    rm -rf "$work/plugins" "$work/home" "$work/sessions"
    mkdir -p "$work/plugins/lv2" "$work/plugins/vst3" "$work/home/.config/ardour7/scripts" \
             "$work/home/.cache" "$work/sessions"
    if [ "${1:-}" != probe-only ]; then
        # -a, and the library a minute older: Ardour takes its scan of the VST3 bundle as out
        # of date when the library is newer than the scan (kept to the second).
        cp -a "$lv2" "$work/plugins/lv2/"
        cp -a "$vst3" "$work/plugins/vst3/"
        touch -d "1 minute ago" "$work/plugins/vst3/VarnixVST.vst3/Contents"/*/*
    fi
    cp "$here/capture.lua" "$work/home/.config/ardour7/scripts/varnix_trial_capture.lua"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export LV2_PATH="$work/plugins/lv2:/usr/lib/lv2" VST3_PATH="$work/plugins/vst3"
    local scanner
    scanner="$(ls /usr/lib/ardour7/ardour-vst3-scanner 2>/dev/null | head -n 1)"
    if [ -n "$scanner" ] && [ -d "$work/plugins/vst3/VarnixVST.vst3" ]; then
        LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$work/plugins/vst3/VarnixVST.vst3" || {
            echo "error: Ardour's scanner could not read the VST3 bundle" >&2; return 2; }
    fi
}

# trial_make_session FORMAT: the session of make_session.lua in $work/sessions/FORMAT.
trial_make_session()
{
    local fmt="$1"
    VARNIX_TRIAL_SESSION_DIR="$work/sessions/$fmt" VARNIX_TRIAL_SESSION_NAME=trial VARNIX_TRIAL_FORMAT="$fmt" \
        timeout 300 ardour7-lua "$here/make_session.lua" > "$work/sessions/$fmt.log" 2>&1
    grep -q TRIAL_SESSION "$work/sessions/$fmt.log" || {
        echo "error: no $fmt session (see $work/sessions/$fmt.log)" >&2; return 2; }
}

# trial_runs: every run of $formats, $buffers and $cases, one "format buffer case" a line.
trial_runs()
{
    local fmt buffer case
    for fmt in $formats; do
        for buffer in $buffers; do
            for case in $cases; do
                echo "$fmt $buffer $case"
            done
        done
    done
}

# trial_probe_bundle: the LV2 position probe (position-probe/, built with cc and LV2's headers
# from lv2-dev) among the plug-ins Ardour finds.
trial_probe_bundle()
{
    local bundle="$work/plugins/lv2/varnix-position-probe.lv2"
    mkdir -p "$bundle"
    cp "$here/position-probe/manifest.ttl" "$bundle/"
    cc -O2 -shared -fPIC -o "$bundle/probe.so" "$here/position-probe/probe.c"
}

# trial_probe_play FORMAT DIR CASE BUFFER: plays the case in a copy of FORMAT's session (its
# plug-in a probe) in DIR at cycles of BUFFER samples: DIR/positions.txt holds what the LV2
# probe was told, DIR/capture.txt what the trial's capture after it kept, DIR/ardour.log
# Ardour's output.
trial_probe_play()
{
    local fmt="$1" dir="$2" case="$3" buffer="$4"
    cp -r "$work/sessions/$fmt" "$dir/session"
    python3 "$here/trial.py" prepare "$dir/session" trial /dev/null probe "$case" || return 1
    (
        eval "export $(python3 "$here/trial.py" case "$case" "$buffer")"
        VARNIX_POSITION_PROBE_OUT="$dir/positions.txt" VARNIX_TRIAL_SESSION_DIR="$dir/session" \
            VARNIX_TRIAL_SESSION_NAME=trial VARNIX_TRIAL_BUFFER="$buffer" VARNIX_TRIAL_OUT="$dir/capture.txt" \
            timeout 600 ardour7-lua "$here/play.lua" > "$dir/ardour.log" 2>&1
    )
}

#!/bin/sh
# A musician's session in jalv.gtk3 (a GTK host window, the UI embedded through suil) under
# openbox, on a screen of the size given: the plug-in opens, then for each zoom step given
# the settings dialog's zoom button is clicked (the dialog opened first), and the host
# window's size is printed once it has settled. Every wait is for what it watches, with a
# deadline of 30 s. Runs inside run-under-xvfb.sh's display chain:
#   jalv-zoom-session.sh SCREEN LV2_PATH PLUGIN_URI [PERCENT ...]
# SCREEN is WIDTHxHEIGHT; prints "OPENED WxH+X+Y" (the host window's size, the UI's position
# on the screen), then "ZOOM P WxH" per step, or "ERROR ..." and exits 1.
# Debian packages: jalv, jackd2 (a dummy JACK server), openbox, x11-utils, xdotool, xvfb.
set -u
screen="$1"; lv2path="$2"; uri="$3"; shift 3
here="$(cd "$(dirname "$0")/../gui" && pwd)"

if [ -z "${JALV_SESSION_INNER:-}" ]; then
    for tool in xvfb-run jalv.gtk3 jackd xdotool xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || { echo "ERROR $tool not found (Debian: xvfb jalv jackd2 xdotool x11-utils)"; exit 1; }
    done
    JALV_SESSION_INNER=1 exec xvfb-run -a -s "-noreset -screen 0 ${screen}x24" \
        "$here/with-window-manager.sh" "$0" "$screen" "$lv2path" "$uri" "$@"
fi

work="$(mktemp -d)"
server="varnix-jalv-$$"
cleanup() {
    [ -n "${jalv:-}" ] && kill "$jalv" 2>/dev/null && wait "$jalv" 2>/dev/null
    [ -n "${jack:-}" ] && kill "$jack" 2>/dev/null && wait "$jack" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

deadline() { echo $(( $(date +%s) + 30 )); }

# JACK servers started side by side trip over each other (their shared registry): a server
# that never answers, or a client refused. One session at a time has a server, whichever
# test runs it; a server that does not answer is started again.
exec 9>"${TMPDIR:-/tmp}/varnix-jack-session.lock"
flock -w 300 9 || { echo "ERROR another session kept its JACK server for 300 s"; exit 1; }
export JACK_NO_AUDIO_RESERVATION=1
for attempt in 1 2 3; do
    export JACK_DEFAULT_SERVER="$server-$attempt"
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 9>&- &
    jack=$!
    until=$(( $(date +%s) + 20 ))
    until jack_lsp >/dev/null 2>&1 || [ "$(date +%s)" -ge "$until" ] || ! kill -0 "$jack" 2>/dev/null; do sleep 0.1; done
    jack_lsp >/dev/null 2>&1 && break
    echo "the JACK server $JACK_DEFAULT_SERVER did not answer:" >&2; cat "$work/jack.log" >&2
    kill "$jack" 2>/dev/null; wait "$jack" 2>/dev/null; jack=""
done
[ -n "$jack" ] || { echo "ERROR no JACK server answered"; exit 1; }

LV2_PATH="$lv2path" HOME="$work" jalv.gtk3 "$uri" >"$work/jalv.log" 2>&1 9>&- &
jalv=$!

# The host window (its client window as openbox keeps it) and the UI's window inside it:
# "top WxH ui WxH X Y".
sizes() {
    xwininfo -root -tree 2>/dev/null | awk '
        /"VarnixVST": \("jalv.gtk3"/ && top == "" { top = $0; depth = match ($0, /[^ ]/); next }
        top != "" {
            d = match ($0, /[^ ]/)
            if ($0 ~ /child/) next
            if (d <= depth) exit
            if (d > deepest) { deepest = d; ui = $0 }
        }
        END {
            if (top == "" || ui == "") exit 1
            split (top, t, /[ +]+/); split (ui, u, /[ +]+/)
            for (i = 2; i in t; ++i) if (t[i] ~ /^[0-9]+x[0-9]+$/) ts = t[i]
            for (i = 2; i in u; ++i) if (u[i] ~ /^[0-9]+x[0-9]+$/) { us = u[i]; x = u[i + 3]; y = u[i + 4] }
            print "top", ts, "ui", us, x, y
        }'
}

# Waits until the host window has kept one size for half a second after the UI took the
# size wanted ("" for any): prints it.
settled() {
    wanted="$1"; until=$(( $(date +%s) + ${2:-30} )); last=""; same=0
    while [ "$(date +%s)" -lt "$until" ]; do
        now="$(sizes)"
        if [ -n "$now" ] && [ "$now" = "$last" ] && { [ -z "$wanted" ] || [ "$(echo "$now" | awk '{print $4}')" = "$wanted" ]; }; then
            same=$((same + 1)); [ "$same" -ge 5 ] && { echo "$now"; return 0; }
        else
            same=0
        fi
        last="$now"; sleep 0.1
    done
    echo "ERROR the window did not settle at ${wanted:-a size}: ${last:-no window}" >&2
    return 1
}

click() { xdotool mousemove "$1" "$2" click 1; }

opened="$(settled "")" || { echo "ERROR no host window"; cat "$work/jalv.log" "$work/jack.log"; exit 1; }
set -- $opened "$@"
top="$2"; ui="$4"; x="$5"; y="$6"; shift 6
echo "OPENED $top+$x+$y"

scale=100
width=$(echo "$ui" | cut -dx -f1)
first=1
for percent in "$@"; do
    # The settings dialog, opened once; its zoom buttons at the scale shown.
    set -- $(sizes); x="$5"; y="$6"
    if [ "$first" = 1 ]; then
        click $((x + 165 * scale / 100)) $((y + 19 * scale / 100))
        first=0
        # Its first paint: the zoom label shows where the dialog is drawn.
        sleep 1
    fi
    bx=$(( (478 + 46 * (percent - 75) / 25) * scale / 100 )); by=$(( 173 * scale / 100 ))
    want="$(( 1092 * percent / 100 ))x$(( 800 * percent / 100 ))"
    # A click per step, as the musician gives it; where the window has not followed it in 10 s
    # (on a busy machine the dialog may not yet have been laid out anew at the last scale when
    # it came), the musician clicks the same button again: choosing a zoom twice is choosing it.
    result=""
    for attempt in 1 2 3; do
        set -- $(sizes); x="$5"; y="$6"
        click $((x + bx)) $((y + by))
        result="$(settled "$want" 10 2>/dev/null)" && break
        result=""
    done
    [ -n "$result" ] || { echo "ERROR zoom $percent: $(sizes)"; exit 1; }
    set -- $result
    echo "ZOOM $percent $2"
    scale=$percent
done
exit 0

#!/bin/sh
# A musician's session in jalv.gtk3 (a GTK host window, the UI embedded through suil) under
# openbox, on a screen of the size given: the plug-in opens, then for each zoom step given
# the settings dialog's zoom button is clicked once (the dialog opened first), and the host
# window's size is printed once it has settled. Every step waits for what it acts on, as the
# musician looks before clicking: the editor's first paint, the dialog shown, the window at
# the size chosen and the dialog drawn anew at the new scale, each read from the screen's
# pixels (tests/gui/screen.py), with a deadline of 30 s. A window that does not follow a zoom
# is a failure: the button is not clicked again. Runs inside run-under-xvfb.sh's display chain:
#   jalv-zoom-session.sh SCREEN LV2_PATH PLUGIN_URI [PERCENT ...]
# SCREEN is WIDTHxHEIGHT; prints "OPENED WxH+X+Y" (the host window's size, the UI's position
# on the screen), then "ZOOM P WxH" per step, or "ERROR ..." and exits 1. With an error the
# screen's picture is kept in JALV_SESSION_PICTURES (default: TMPDIR or /tmp), named in the
# error's line.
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
screen() { python3 "$here/screen.py" "$@"; }

# Fails the session where a musician would give up: the screen's picture is kept.
fail()
{
    folder="${JALV_SESSION_PICTURES:-${TMPDIR:-/tmp}}"
    mkdir -p "$folder" 2>/dev/null
    picture="$folder/jalv-session-$(date +%Y%m%d-%H%M%S)-$$.png"
    screen png "$picture" || picture="(no picture)"
    echo "ERROR $1 (screen: $picture)"
    exit 1
}

# Points of the editor at its design size 1092 x 800, on the screen at the scale shown
# (percent) with the UI at x, y: "X Y".
at() { echo "$(( x + $1 * $3 / 100 )) $(( y + $2 * $3 / 100 ))"; }
# The editor drawn at a scale: step 1's on button (lit, in the accent colour, its inside left of
# its caption).
painted() { echo "$(at 50 158 "$1") is f9c52b"; }
# The settings dialog drawn at a scale: its top left corner, its face inside (a gradient) and
# the editor outside it.
dialog() { echo "$(at 104 104 "$1") near 383939 $(at 96 104 "$1") far 383939"; }
wait_screen() # what... : until the screen shows it (30 s)
{
    seen="$(screen wait 30 "$@")"
}

opened="$(settled "")" || { echo "ERROR no host window"; cat "$work/jalv.log" "$work/jack.log"; exit 1; }
set -- $opened "$@"
ui="$4"; x="$5"; y="$6"; shift 6
# The scale the editor opened at (a remembered one, fitted to the screen), from its width.
scale=$(( ($(echo "$ui" | cut -dx -f1) * 100 + 546) / 1092 ))
# Its first paint.
wait_screen $(painted "$scale") || fail "the editor did not paint at $scale % (seen $seen)"
opened="$(settled "")" || fail "the host window did not keep its size after the first paint"
set -- $opened "$@"
top="$2"; x="$5"; y="$6"; shift 6
echo "OPENED $top+$x+$y"

# The UI at the size of a scale, kept for half a second (a host's window may still be given a
# new size after the first paint, and the editor lays itself out anew before it paints), and
# drawn at that scale with the dialog open: then the zoom buttons lie where it shows them.
ready() # percent
{
    seen=""
    now="$(settled "$(( 1092 * $1 / 100 ))x$(( 800 * $1 / 100 ))")" || return 1
    set -- $now "$1"
    x="$5"; y="$6"
    wait_screen $(painted "$7") $(dialog "$7")
}

first=1
for percent in "$@"; do
    # The settings dialog, opened once, where the editor shows its button.
    if [ "$first" = 1 ]; then
        set -- $(sizes); x="$5"; y="$6"
        click $(at 165 19 "$scale")
        first=0
    fi
    ready "$scale" || fail "no settings dialog at $scale % (seen ${seen:-$(sizes)})"
    # The zoom button, clicked once, as the musician gives it.
    set -- $(at $((478 + 46 * (percent - 75) / 25)) 173 "$scale")
    click "$1" "$2"
    want="$(( 1092 * percent / 100 ))x$(( 800 * percent / 100 ))"
    result="$(settled "$want" 2>/dev/null)" || fail "the window did not follow the zoom to $percent %: $(sizes)"
    set -- $result
    x="$5"; y="$6"
    # The dialog drawn anew at the new scale: what the next click acts on.
    ready "$percent" || fail "the dialog was not drawn at $percent % (seen ${seen:-$(sizes)})"
    echo "ZOOM $percent $2"
    scale=$percent
done
exit 0

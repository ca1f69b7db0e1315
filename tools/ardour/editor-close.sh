#!/bin/bash
# Does opening and closing the plug-in's editor mark an Ardour project modified? Ardour 7's
# own window on a virtual display (Xvfb) under a window manager (openbox), driven with
# xdotool as a musician would: load a session holding the plug-in, save it, open the plug-in's
# editor (a double click on it in the mixer strip), close the editor with the window
# manager's close (Alt+F4), then look at the title ("*" marks a modified session), save to see
# what changed in the session file, and quit (does Ardour ask to save?).
#
#   tools/ardour/editor-close.sh <build dir> [work dir]
#
# Needs Debian's ardour (7.3), xvfb, openbox, x11-utils, xdotool, and x11-apps with netpbm for
# the screenshots. VARNIX_TRIAL_FORMATS ("LV2 VST3") chooses the formats; VARNIX_EDITOR_PATTERN=1
# stores the trial's pattern in the project first (else the plug-in's fresh state);
# VARNIX_EDITOR_ANSWER_NO=1 answers the editor's first-start question "No" before closing it. Prints one line per
# format: EDITOR_CLOSE format= opened= modified= quit_asked= changed="<lines of the session
# file the save changed>". Screenshots and Ardour's log stay in the work dir. Exit status 0 when
# no format was marked modified, 1 when one was, 2 when the trial could not run.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ "${VARNIX_EDITOR_CLOSE_INNER:-}" != 1 ]; then
    . "$here/setup.sh"
    trial_args "$0" varnix-ardour-editor "$@" || exit 2
    for tool in xdotool xwd; do
        command -v "$tool" >/dev/null || { echo "error: $tool not found (apt-get install xdotool x11-apps netpbm)" >&2; exit 2; }
    done
    trial_setup || exit 2
    formats="${VARNIX_TRIAL_FORMATS:-LV2 VST3}"
    for fmt in $formats; do
        trial_make_session "$fmt" || exit 2
        if [ "${VARNIX_EDITOR_PATTERN:-0}" = 1 ]; then
            # The trial's pattern stored in the project, as trial.sh plays it.
            python3 "$here/trial.py" fresh-chunk "$work/sessions/$fmt" > "$work/sessions/fresh.txt" &&
            python3 "$here/trial.py" pattern-chunk "$root/tests/processor/data/sixteen-pattern-project.chunk" \
                "$work/sessions/fresh.txt" "$work/sessions/pattern.chunk" &&
            python3 "$here/trial.py" prepare "$work/sessions/$fmt" trial "$work/sessions/pattern.chunk" "$fmt" play || exit 2
        fi
    done
    # Ardour's first start has been answered (its marker), and it starts the Dummy back end
    # it is shown (hidden by default) without asking.
    touch "$work/home/.config/ardour7/.a7"
    cat > "$work/home/.config/ardour7/config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <AudioMIDISetup>
    <EngineStates>
      <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
    </EngineStates>
  </AudioMIDISetup>
</Ardour>
CONFIG
    export VARNIX_EDITOR_CLOSE_INNER=1 work formats
    "$root/tests/gui/run-under-xvfb.sh" "$root/tests/gui/with-window-manager.sh" "$0" inner
    exit $?
fi

# --- on the virtual display, under the window manager ---------------------------------------
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$1" 2>/dev/null; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
wait_for() # seconds command...: until the command succeeds
{
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.25
    done
}
main_window() { visible '^\*?trial - Ardour$'; }
title() { xdotool getwindowname "$(main_window)" 2>/dev/null; }
modified() { title | grep -q '^\*'; }
editor_window() { visible '^gen: VarnixVST'; }
editor_gone() { [ -z "$(editor_window)" ]; }

status=0
for fmt in $formats; do
    out="$work/$fmt"
    rm -rf "$out"
    mkdir -p "$out"
    cp -r "$work/sessions/$fmt" "$out/session"
    session="$out/session/trial.ardour"
    ardour -n -a "$session" > "$out/ardour.log" 2>&1 &
    pid=$!
    # A question about the engine's device (the session was made on the same back end by the
    # Lua host) is answered with its only button.
    deadline=$((SECONDS + 120))
    while [ -z "$(main_window)" ] && [ "$SECONDS" -lt "$deadline" ]; do
        setup="$(visible '^Audio/MIDI Setup$')"
        if [ -n "$setup" ]; then
            # Its audio system's list (ALSA, JACK, None (Dummy), ...), then Start at the
            # window's bottom right.
            if [ "${setup_tried:-}" = "$fmt" ]; then
                echo "error: Ardour's audio setup did not take the Dummy back end (see $out)" >&2
                break
            fi
            setup_tried="$fmt"
            xdotool mousemove --window "$setup" 285 49 click 1
            sleep 1
            xdotool key Down Down Return
            sleep 2
            eval "$(xdotool getwindowgeometry --shell "$setup")"
            xdotool mousemove --window "$setup" $((WIDTH - 59)) $((HEIGHT - 30)) click 1
            sleep 5
            continue
        fi
        active="$(xdotool getactivewindow 2>/dev/null)"
        if [ -n "$active" ] && [ -z "$(xdotool getwindowname "$active" 2>/dev/null)" ]; then
            xdotool key --window "$active" Return
        fi
        sleep 1
    done
    if [ -z "$(main_window)" ]; then
        shot "$out/no-session.png"
        echo "EDITOR_CLOSE format=$fmt error=the-session-did-not-open (see $out)"
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        status=2
        continue
    fi
    sleep 3
    main="$(main_window)"
    xdotool windowactivate --sync "$main" key ctrl+s
    wait_for 10 sh -c "! xdotool getwindowname $main | grep -q '^\*'"
    sleep 1
    cp "$session" "$out/saved.ardour"
    shot "$out/1-saved.png"

    # The mixer, and a double click on the plug-in in the track's strip: the strip's
    # processors lie at the same place in a new session's mixer on a 2560 x 1800 screen,
    # found from the window's corner.
    xdotool windowactivate --sync "$main" key alt+m
    sleep 2
    shot "$out/2-mixer.png"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    px=$((WIDTH * 0 + ${VARNIX_EDITOR_STRIP_X:-328})) py=${VARNIX_EDITOR_STRIP_Y:-224}
    xdotool mousemove --window "$main" "$px" "$py" click --repeat 2 --delay 80 1
    opened=0
    if wait_for 30 sh -c '[ -n "$(xdotool search --onlyvisible --name "^gen: VarnixVST" 2>/dev/null)" ]'; then
        opened=1
    fi
    sleep 4
    if [ "$opened" = 1 ] && [ "${VARNIX_EDITOR_ANSWER_NO:-0}" = 1 ]; then
        # The editor's first-start question ("check for update?") answered "No": its button
        # lies at the same place of the editor at its first size.
        xdotool mousemove --window "$(editor_window)" "${VARNIX_EDITOR_NO_X:-695}" "${VARNIX_EDITOR_NO_Y:-469}" click 1
        sleep 2
    fi
    shot "$out/3-editor.png"
    before="$(title)"
    if [ "$opened" = 1 ]; then
        xdotool windowactivate --sync "$(editor_window)" key alt+F4
        wait_for 15 editor_gone
    fi
    # The title as the window closes and a while after (a plug-in may tell the host late).
    modified_now=0
    for _ in $(seq 1 20); do
        modified && modified_now=1
        sleep 0.25
    done
    shot "$out/4-closed.png"
    changed=""
    if [ "$modified_now" = 1 ]; then
        xdotool windowactivate --sync "$main" key ctrl+s
        sleep 3
        changed="$(diff "$out/saved.ardour" "$session" | grep '^[<>]' | sed -e 's/^ *//' | tr '\n' '|' | cut -c1-600)"
    fi
    # Quit: a session left modified makes Ardour ask.
    xdotool windowactivate --sync "$main" key ctrl+q
    quit_asked=0
    if ! wait_for 20 sh -c "! kill -0 $pid 2>/dev/null"; then
        quit_asked=1
        shot "$out/5-quit.png"
        kill "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    echo "EDITOR_CLOSE format=$fmt opened=$opened title_before_close=\"$before\" modified=$modified_now quit_asked=$quit_asked changed=\"$changed\""
    [ "$opened" = 1 ] || status=2
    if [ "$status" = 0 ] && { [ "$modified_now" = 1 ] || [ "$quit_asked" = 1 ]; }; then
        status=1
    fi
done
exit "$status"

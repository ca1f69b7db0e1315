#!/bin/bash
# Does opening and closing the plug-in's editor mark an Ardour project modified? Ardour 7's
# own window on a virtual display (Xvfb), under a window manager (openbox) and on a bare
# display without one, driven with xdotool as a musician would. Per format:
#   1. the session holding the plug-in (a MIDI track, "gen") is opened and saved (Ctrl+S):
#      the plug-in writes its state into it itself; then Ardour quits;
#   2. the saved session is opened again (its title must be clean), the mixer shown (Alt+M)
#      and the plug-in's editor opened with a double click on it in the track's strip and
#      closed, as often as asked: under openbox with the window manager's close (Alt+F4), on
#      a bare display with the message a close box sends (WM_DELETE_WINDOW). After each close
#      the title is watched for 2 s ("*" marks a modified session; a plug-in may tell the host
#      late);
#   3. Ardour quits (does it ask to save?). A session marked modified is saved first, to show
#      what changed in its file.
#
#   tools/ardour/editor-close.sh <build dir> [work dir]
#
# Needs Debian's ardour (7.3), xvfb, openbox, x11-utils and xdotool; screenshots are taken
# with tests/gui/screen.py (libX11 through Python). Chosen by the environment:
#   VARNIX_TRIAL_FORMATS ("LV2 VST3")
#   VARNIX_EDITOR_MANAGERS ("openbox none"): under openbox, on a bare display, or both
#   VARNIX_EDITOR_PATTERN: "stored" (default): the trial's pattern (pattern 1, a velocity of
#     its own on every step) with the values of VARNIX_EDITOR_CELLS in its cells, put into the
#     session and stored by the plug-in itself in step 1; "trial": the trial's pattern as it
#     is; "fresh": the plug-in's fresh state
#   VARNIX_EDITOR_CELLS ("24=-1 25=-1"): cell=value of pattern 1 for "stored"; the default is
#     -1 in "setscalenotes" and "setpitchrange", which a pattern the Max device kept holds
#   VARNIX_EDITOR_CYCLES (2): how often the editor is opened and closed in step 2
#   VARNIX_EDITOR_ANSWER_NO=1: the editor's first-start question answered "No" in the first
#     cycle
# Prints one line per window manager and format:
#   EDITOR_CLOSE manager= format= pattern= reopened_clean=0|1 opened=K/N modified="M1 M2 .."
#   quit_asked=0|1 session_changed=0|1 state_changed=0|1 changed="<lines of the plug-in's node
#   in the session file that differ from the one saved in step 1>" (the whole difference in
#   the run's session.diff)
# Screenshots and Ardour's logs stay in the work dir. Exit status 0 when no run left the
# session modified, asked at quitting or changed the session file or the plug-in's state, 1
# when one did, 2 when the trial could not run.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
screen_tool="$root/tests/gui/screen.py"

if [ "${VARNIX_EDITOR_CLOSE_INNER:-}" != 1 ]; then
    . "$here/setup.sh"
    trial_args "$0" varnix-ardour-editor "$@" || exit 2
    command -v xdotool >/dev/null || { echo "error: xdotool not found (apt-get install xdotool)" >&2; exit 2; }
    trial_setup || exit 2
    formats="${VARNIX_TRIAL_FORMATS:-LV2 VST3}"
    managers="${VARNIX_EDITOR_MANAGERS:-openbox none}"
    pattern="${VARNIX_EDITOR_PATTERN:-stored}"
    cells="${VARNIX_EDITOR_CELLS:-24=-1 25=-1}"
    case "$pattern" in
        stored|trial|fresh) ;;
        1) pattern=trial ;;
        0) pattern=fresh ;;
        *) echo "error: VARNIX_EDITOR_PATTERN is stored, trial or fresh" >&2; exit 2 ;;
    esac
    for fmt in $formats; do
        trial_make_session "$fmt" || exit 2
        if [ "$pattern" != fresh ]; then
            # shellcheck disable=SC2086
            python3 "$here/trial.py" fresh-chunk "$work/sessions/$fmt" > "$work/sessions/fresh.txt" &&
            python3 "$here/trial.py" pattern-chunk "$root/tests/processor/data/sixteen-pattern-project.chunk" \
                "$work/sessions/fresh.txt" "$work/sessions/pattern.chunk" $([ "$pattern" = stored ] && echo $cells) &&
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
    export VARNIX_EDITOR_CLOSE_INNER=1 work formats pattern
    status=0
    for manager in $managers; do
        export VARNIX_EDITOR_MANAGER="$manager"
        if [ "$manager" = openbox ]; then
            "$root/tests/gui/run-under-xvfb.sh" "$root/tests/gui/with-window-manager.sh" "$0" inner
        else
            "$root/tests/gui/run-under-xvfb.sh" "$0" inner
        fi
        run=$?
        [ "$run" -gt "$status" ] && status=$run
    done
    exit "$status"
fi

# --- on the virtual display, under the window manager or none -------------------------------
manager="${VARNIX_EDITOR_MANAGER:-openbox}"
cycles="${VARNIX_EDITOR_CYCLES:-2}"
shot() { python3 "$screen_tool" png "$1" 2>/dev/null; }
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
clean() { ! modified; }
editor_window() { visible '^gen: VarnixVST'; }
editor_shown() { [ -n "$(editor_window)" ]; }
editor_gone() { [ -z "$(editor_window)" ]; }
ardour_gone() { ! kill -0 "$pid" 2>/dev/null; }
# Keys to a window: the window manager activates it; a bare display gives it the focus.
keys_to()
{
    local window="$1"; shift
    if [ "$manager" = openbox ]; then
        xdotool windowactivate --sync "$window" key "$@"
    else
        xdotool windowfocus --sync "$window" key "$@"
    fi
}
# The editor closed as the musician closes it.
close_editor()
{
    local window
    window="$(editor_window)"
    [ -n "$window" ] || return 1
    if [ "$manager" = openbox ]; then
        xdotool windowactivate --sync "$window" key alt+F4
    else
        python3 "$screen_tool" close "$window"
    fi
}
# The plug-in's chunk as the session on disk holds it.
plugin_state() { python3 "$here/trial.py" fresh-chunk "$1" 2>/dev/null; }

# start_ardour LOG: Ardour on the session, until its main window shows (false if it does not).
start_ardour()
{
    ardour -n -a "$session" > "$1" 2>&1 &
    pid=$!
    # A question about the engine's device (the session was made on the same back end by the
    # Lua host) is answered with its only button.
    local deadline=$((SECONDS + 120)) setup_tried=0 setup active
    while [ -z "$(main_window)" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
        setup="$(visible '^Audio/MIDI Setup$')"
        if [ -n "$setup" ]; then
            # Its audio system's list (ALSA, JACK, None (Dummy), ...), then Start at the
            # window's bottom right.
            if [ "$setup_tried" = 1 ]; then
                echo "error: Ardour's audio setup did not take the Dummy back end (see $out)" >&2
                break
            fi
            setup_tried=1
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
            xdotool key --window "$active" Return 2>/dev/null
        fi
        sleep 1
    done
    [ -n "$(main_window)" ] || return 1
    # The session's plug-ins load after the window shows.
    sleep 3
}

# quit_ardour: Ctrl+Q; true when Ardour quit without asking (else it is ended).
quit_ardour()
{
    keys_to "$(main_window)" ctrl+q
    if wait_for 20 ardour_gone; then
        wait "$pid" 2>/dev/null
        return 0
    fi
    shot "$out/quit-asked.png"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
}

status=0
for fmt in $formats; do
    out="$work/$manager/$fmt"
    rm -rf "$out"
    mkdir -p "$out"
    cp -r "$work/sessions/$fmt" "$out/session"
    session="$out/session/trial.ardour"

    # 1. Opened and saved: the plug-in stores its state in the session itself.
    if ! start_ardour "$out/ardour-1.log"; then
        shot "$out/no-session.png"
        echo "EDITOR_CLOSE manager=$manager format=$fmt error=the-session-did-not-open (see $out)"
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        status=2
        continue
    fi
    main="$(main_window)"
    keys_to "$main" ctrl+s
    sleep 1
    wait_for 10 clean
    sleep 1
    quit_ardour || echo "note: Ardour asked at quitting right after the save (see $out)" >&2
    cp "$session" "$out/saved.ardour"
    saved_state="$(plugin_state "$out/session")"

    # 2. Opened again, the editor opened and closed.
    if ! start_ardour "$out/ardour-2.log"; then
        shot "$out/no-session.png"
        echo "EDITOR_CLOSE manager=$manager format=$fmt error=the-saved-session-did-not-open (see $out)"
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        status=2
        continue
    fi
    main="$(main_window)"
    reopened_clean=0
    clean && reopened_clean=1
    shot "$out/1-reopened.png"
    # The mixer, and a double click on the plug-in in the track's strip: the strip's
    # processors lie at the same place in a new session's mixer on a 2560 x 1800 screen,
    # found from the window's corner.
    keys_to "$main" alt+m
    sleep 2
    shot "$out/2-mixer.png"
    opened=0
    marks=""
    for cycle in $(seq 1 "$cycles"); do
        xdotool mousemove --window "$main" "${VARNIX_EDITOR_STRIP_X:-328}" "${VARNIX_EDITOR_STRIP_Y:-224}" \
            click --repeat 2 --delay 80 1
        if ! wait_for 30 editor_shown; then
            shot "$out/3-no-editor-$cycle.png"
            marks="$marks -"
            continue
        fi
        opened=$((opened + 1))
        # Its first paint and the timers' first rounds.
        sleep 4
        if [ "$cycle" = 1 ] && [ "${VARNIX_EDITOR_ANSWER_NO:-0}" = 1 ]; then
            # The editor's first-start question ("check for update?") answered "No": its button
            # lies at the same place of the editor at its first size.
            xdotool mousemove --window "$(editor_window)" "${VARNIX_EDITOR_NO_X:-695}" "${VARNIX_EDITOR_NO_Y:-469}" click 1
            sleep 2
        fi
        shot "$out/3-editor-$cycle.png"
        modified && echo "note: the title was marked before the close in cycle $cycle (see $out)" >&2
        close_editor
        wait_for 15 editor_gone || echo "note: the editor did not close in cycle $cycle (see $out)" >&2
        # The title as the window closes and 2 s after (a plug-in may tell the host late).
        mark=0
        for _ in $(seq 1 8); do
            modified && mark=1
            sleep 0.25
        done
        shot "$out/4-closed-$cycle.png"
        marks="$marks $mark"
    done
    marks="${marks# }"

    # 3. Quit. A session marked modified is saved first, to show what changed.
    changed=""
    if echo " $marks " | grep -q ' 1 ' || modified; then
        keys_to "$main" ctrl+s
        sleep 3
    fi
    quit_asked=0
    quit_ardour || quit_asked=1
    session_changed=0
    if ! cmp -s "$out/saved.ardour" "$session"; then
        session_changed=1
        # The whole difference stays in the work dir; the line tells the plug-in's node's
        # (a save after a reopening also renumbers Ardour's own objects and windows).
        diff "$out/saved.ardour" "$session" > "$out/session.diff"
        changed="$(grep '^[<>]' "$out/session.diff" | grep -e '<lv2 ' -e '<vst3 ' -e 'parameter-changed-since' |
                   sed -e 's/^\([<>]\) */\1 /' | tr '\n' '|' | cut -c1-600)"
    fi
    state_changed=0
    [ "$(plugin_state "$out/session")" = "$saved_state" ] || state_changed=1
    echo "EDITOR_CLOSE manager=$manager format=$fmt pattern=$pattern reopened_clean=$reopened_clean" \
         "opened=$opened/$cycles modified=\"$marks\" quit_asked=$quit_asked session_changed=$session_changed" \
         "state_changed=$state_changed changed=\"$changed\""
    if [ "$opened" != "$cycles" ] || [ "$reopened_clean" != 1 ]; then
        status=2
    elif [ "$status" = 0 ] && { echo " $marks " | grep -q ' 1 ' || [ "$quit_asked" = 1 ] ||
                                [ "$session_changed" = 1 ] || [ "$state_changed" = 1 ]; }; then
        status=1
    fi
done
exit "$status"

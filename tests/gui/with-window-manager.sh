#!/bin/sh
# Runs a command on the display in DISPLAY (a virtual one: run-under-xvfb.sh) under a window
# manager, openbox, as a musician's desktop has one: it frames, places, focuses and minimises
# the top-level windows. The command starts once openbox manages the screen; openbox ends
# with it. The command's status is returned. Debian packages: openbox, x11-utils (xprop).
if ! command -v openbox >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
    echo "error: openbox or xprop not found: install the Debian packages openbox and x11-utils (./test.sh does)" >&2
    exit 1
fi

# A home of its own: openbox keeps its session and cache there.
home="$(mktemp -d)"
HOME="$home" openbox --sm-disable >/dev/null 2>&1 &
manager=$!

# The window manager names itself on the root window once it manages the screen.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$manager" 2>/dev/null; then
        echo "error: openbox did not start on $DISPLAY" >&2
        kill "$manager" 2>/dev/null
        rm -rf "$home"
        exit 1
    fi
    sleep 0.05
done

"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
rm -rf "$home"
exit "$status"

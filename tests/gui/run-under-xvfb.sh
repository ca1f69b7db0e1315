#!/bin/sh
# Runs a user-interface test program on a virtual X server of its own (Xvfb, started by
# xvfb-run), kept alive with -noreset so that the window-manager atoms the test main interns
# stay for JUCE's windows. Debian packages: xvfb, xauth (./test.sh installs them).
#
# xvfb-run -a picks a free display number, but two servers started at the same moment may
# pick the same one and the second then fails to start: that is retried. A failure of the
# test program itself is returned as it is.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "error: xvfb-run not found: install the Debian packages xvfb and xauth (./test.sh does)" >&2
    exit 1
fi

marker="$(mktemp)"
rm -f "$marker"
status=1
for attempt in 1 2 3; do
    xvfb-run -a -s "-noreset -screen 0 2560x1800x24" sh -c 'touch "$0"; exec "$@"' "$marker" "$@"
    status=$?
    if [ -e "$marker" ]; then
        rm -f "$marker"
        exit "$status"
    fi
    echo "Xvfb did not start (attempt $attempt), retrying" >&2
    sleep 1
done
exit "$status"

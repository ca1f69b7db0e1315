#!/usr/bin/env bash
# wine-run.sh <prefix> <program.exe> [arguments...]
# Runs a Windows program under Wine in the given private prefix (made once, on first use,
# with wineboot) with Wine's own messages off. The program's exit status is returned.
set -euo pipefail
prefix="$(mkdir -p "$(dirname "$1")" && cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and without this wineboot asks to download them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$prefix/.varnix-ready" ]; then
    # Several tests may start at once: one makes the prefix, the others wait for it.
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.varnix-ready" ]; then
        rm -rf "$prefix"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.varnix-ready"
    fi
    flock -u 9
    exec 9>&-
fi
# A Japanese face from Debian (fonts-ipafont-gothic) in the prefix's font folder, as a
# Japanese Windows has one: the tests draw a Japanese user's folder name.
japanese_face=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
if [ -f "$japanese_face" ] && [ -d "$prefix/drive_c/windows/Fonts" ] && \
   [ ! -f "$prefix/drive_c/windows/Fonts/ipag.ttf" ]; then
    cp "$japanese_face" "$prefix/drive_c/windows/Fonts/ipag.ttf"
fi
exec wine "$@"

#!/usr/bin/env bash
# check-deliverables.sh <objdump> <installer.exe> <bundle.vst3>...
# Checks the Windows deliverables as Windows will load them, from their PE headers:
#   - every file is a 64-bit (x86-64) Windows image;
#   - each bundle is a folder with its DLL at Contents/x86_64-win/<name>.vst3, the DLL
#     exports GetPluginFactory, InitDll and ExitDll;
#   - the installer is a program for the GUI subsystem;
#   - every DLL any of them imports is one that Windows itself ships: the C and C++
#     runtimes and the threads library are linked in, not needed beside them.
set -uo pipefail

objdump="$1"; shift
installer="$1"; shift

# The DLLs of Windows itself that a JUCE program may import (upper case).
system_dlls=" ADVAPI32.DLL COMCTL32.DLL COMDLG32.DLL CRYPT32.DLL D2D1.DLL D3D11.DLL DWMAPI.DLL DWRITE.DLL
 DXGI.DLL GDI32.DLL IMM32.DLL IPHLPAPI.DLL KERNEL32.DLL MSIMG32.DLL MSVCRT.DLL OLE32.DLL OLEAUT32.DLL
 OPENGL32.DLL RPCRT4.DLL SETUPAPI.DLL SHELL32.DLL SHLWAPI.DLL USER32.DLL USERENV.DLL UXTHEME.DLL
 VERSION.DLL WININET.DLL WINMM.DLL WS2_32.DLL WSOCK32.DLL "
system_dlls=" $(echo $system_dlls) "

failures=0
fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

headers()
{
    "$objdump" -p "$1" 2>/dev/null
}

check_image()
{
    local file="$1" text="$2"
    if ! grep -q "file format pei-x86-64" <<<"$text"; then
        fail "$file is no 64-bit Windows image"
        return
    fi
    local dll
    while read -r dll; do
        [ -n "$dll" ] || continue
        if [[ "$system_dlls" != *" ${dll^^} "* ]]; then
            fail "$file imports $dll, which Windows does not ship"
        fi
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$text")
    if ! grep -q "DLL Name: KERNEL32.dll" <<<"$text"; then
        fail "$file shows no import table (KERNEL32.dll missing)"
    fi
}

if [ ! -f "$installer" ]; then
    fail "no installer at $installer"
else
    text="$(headers "$installer")"
    check_image "$installer" "$text"
    if ! grep -Eq "^Subsystem[[:space:]]+0*2[[:space:]]+\(Windows GUI\)" <<<"$text"; then
        fail "$installer is not a GUI program ($(grep '^Subsystem' <<<"$text"))"
    fi
fi

for bundle in "$@"; do
    name="$(basename "$bundle" .vst3)"
    dll="$bundle/Contents/x86_64-win/$name.vst3"
    if [ ! -d "$bundle" ] || [ ! -f "$dll" ]; then
        fail "no bundle DLL at $dll"
        continue
    fi
    text="$(headers "$dll")"
    check_image "$dll" "$text"
    if ! grep -q "^Characteristics.*" <<<"$text" || ! grep -Eq "^[[:space:]]+DLL$|DLL$" <<<"$text"; then
        fail "$dll is not a DLL"
    fi
    # The export table lists "[  n] Name" lines after "[Ordinal/Name Pointer] Table".
    exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$text" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')"
    for symbol in GetPluginFactory InitDll ExitDll; do
        if ! grep -qx "$symbol" <<<"$exports"; then
            fail "$dll does not export $symbol"
        fi
    done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The installer and $# bundle(s) are 64-bit Windows images that need only Windows' own DLLs"

#!/usr/bin/env bash
# juce-patch.sh: change a patch of patches/juce-7.0.5 by editing the JUCE file it changes.
#
#   scripts/juce-patch.sh edit <name>      copy of the JUCE file with the patch applied, to edit
#   scripts/juce-patch.sh update <name>    the patch made again from the edited copy
#   scripts/juce-patch.sh new <JUCE file>  a new patch: an unchanged copy to edit, then update
#   scripts/juce-patch.sh list             the patches and the JUCE files they change
#   scripts/juce-patch.sh pin <JUCE file>  pins the JUCE file as installed now (its SHA-256)
#
# <name> is the JUCE file's name (juce_VST3_Wrapper.cpp) or its patch's; <JUCE file> is its
# path under JUCE's modules folder (juce_events/messages/juce_MessageManager.cpp). The copies
# are in build/juce-patch/ (JUCE_PATCH_WORK overrides), the original beside the copy as
# <name>.original: edit <name>, compile it with a configured tree (the build compiles
# build*/juce_patched/, written from the patch on configuring), then run update. update keeps
# the patch's opening description, which says what each change does and why: keep it true.
# The copies are made with cmake/JucePatches.cmake's own exact application of the patch.
# Each JUCE file a patch changes is pinned by its SHA-256 in patches/juce-7.0.5/
# juce-originals.sha256 (checked before patching); new pins it, and after a JUCE update
# pin pins the new file once its patch is made again for it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
patches="$root/patches/juce-7.0.5"
work="${JUCE_PATCH_WORK:-$root/build/juce-patch}"
modules="${JUCE_MODULES_DIR:-/usr/share/juce/modules}"

usage()
{
    sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# The JUCE file (under the modules folder) a patch changes: its "+++" line.
patched_file_of()
{
    sed -n 's/^+++ \([^\t]*\).*/\1/p' "$1" | head -n 1
}

# The text CMake reads (LF line ends) of a JUCE file, with a patch applied or none.
make_copy()
{
    local juce_file="$1" patch_file="$2" output="$3"
    local script
    script="$(mktemp --suffix=.cmake)"
    cat > "$script" <<EOF
include("$root/cmake/JucePatches.cmake")
file(READ "$juce_file" original)
file(WRITE "$output.original" "\${original}")
if("$patch_file" STREQUAL "")
    file(WRITE "$output" "\${original}")
else()
    varnix_apply_juce_patch("$juce_file" "$patch_file" "$work/.applying" text)
    file(WRITE "$output" "\${text}")
endif()
EOF
    cmake -P "$script"
    rm -f "$script"
}

# Writes the JUCE file's pin (its line in the pins file, sorted by path).
pin_file()
{
    local relative="$1" pins="$patches/juce-originals.sha256" hash
    [ -f "$modules/$relative" ] || { echo "error: no JUCE file $modules/$relative" >&2; exit 1; }
    hash="$(sha256sum "$modules/$relative" | cut -d ' ' -f 1)"
    touch "$pins"
    { grep -v "^[0-9a-f]*  $relative\$" "$pins" || true; echo "$hash  $relative"; } | sort -k 2 > "$pins.new"
    mv "$pins.new" "$pins"
    echo "Pinned $relative ($hash) in $pins"
}

name_of()
{
    local name
    name="$(basename "$1")"
    echo "${name%.patch}"
}

command="${1:-}"
case "$command" in
    list)
        for patch_file in "$patches"/*.patch; do
            printf '%-36s %s\n' "$(basename "$patch_file")" "$(patched_file_of "$patch_file")"
        done
        (cd "$modules" && sha256sum --check "$patches/juce-originals.sha256")
        ;;
    pin)
        [ $# -eq 2 ] || usage
        pin_file "$2"
        ;;
    edit)
        [ $# -eq 2 ] || usage
        name="$(name_of "$2")"
        patch_file="$patches/$name.patch"
        [ -f "$patch_file" ] || { echo "error: no patch $patch_file" >&2; exit 1; }
        mkdir -p "$work"
        make_copy "$modules/$(patched_file_of "$patch_file")" "$patch_file" "$work/$name"
        echo "Edit $work/$name, then: scripts/juce-patch.sh update $name"
        ;;
    new)
        [ $# -eq 2 ] || usage
        relative="$2"
        name="$(basename "$relative")"
        patch_file="$patches/$name.patch"
        [ ! -e "$patch_file" ] || { echo "error: $patch_file exists: use edit" >&2; exit 1; }
        [ -f "$modules/$relative" ] || { echo "error: no JUCE file $modules/$relative" >&2; exit 1; }
        mkdir -p "$work"
        make_copy "$modules/$relative" "" "$work/$name"
        pin_file "$relative"
        cat > "$patch_file" <<EOF
JUCE's <what the file is> ($relative), <where the build compiles it>.

What it changes, and why:

- <each change: what JUCE does, what goes wrong, what the patched file does>

Still needed with JUCE 7.0.5.

--- $relative
+++ $relative
EOF
        echo "Write the description in $patch_file, edit $work/$name, then: scripts/juce-patch.sh update $name"
        echo "(a new patch also needs its place in cmake/JucePatches.cmake and README.md, \"Changes to JUCE\")"
        ;;
    update)
        [ $# -eq 2 ] || usage
        name="$(name_of "$2")"
        patch_file="$patches/$name.patch"
        [ -f "$patch_file" ] || { echo "error: no patch $patch_file" >&2; exit 1; }
        [ -f "$work/$name" ] && [ -f "$work/$name.original" ] \
            || { echo "error: no copy to update from: scripts/juce-patch.sh edit $name first" >&2; exit 1; }
        relative="$(patched_file_of "$patch_file")"
        description="$(mktemp)"
        # Everything above the diff: the description.
        awk '/^--- / { exit } { print }' "$patch_file" > "$description"
        status=0
        diff -u --label "$relative" --label "$relative" "$work/$name.original" "$work/$name" \
            > "$description.diff" || status=$?
        [ "$status" -le 1 ] || { rm -f "$description" "$description.diff"; exit "$status"; }
        if [ "$status" -eq 0 ]; then
            echo "error: $work/$name has no change: a patch changes something (remove it instead)" >&2
            rm -f "$description" "$description.diff"
            exit 1
        fi
        cat "$description" "$description.diff" > "$patch_file"
        rm -f "$description" "$description.diff"
        echo "Updated $patch_file ($(grep -c '^@@' "$patch_file") hunks); configure a tree to compile it."
        ;;
    *)
        usage
        ;;
esac

#!/usr/bin/env bash
# Installs what the build needs, builds every deliverable (the plug-ins, the
# installer and the guides) and installs the plug-ins: the VST3 bundles into ~/.vst3,
# the LV2 bundle into ~/.lv2. The Windows deliverables are cross-built in
# build-windows/ and copied into dist/windows/. VARNIX_PLATFORMS=linux or windows
# builds only one of the two.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"

varnix_install_packages "${VARNIX_PACKAGES[@]}"
if varnix_wants_platform windows; then
    varnix_install_packages "${VARNIX_WINDOWS_PACKAGES[@]}"
    varnix_enable_source_packages
fi

varnix_build_linux()
{
    varnix_configure "$VARNIX_BUILD_DIR"
    # The deliverables only; test.sh builds the test programs, tools and benchmarks too.
    varnix_build "$VARNIX_BUILD_DIR" --target varnix_deliverables

    shopt -s nullglob
    # Every plug-in target puts its bundle under plugins/ (processor/CMakeLists.txt);
    # the test-only probe bundle lives under tests/ and is never installed. A build that
    # left either edition's bundle out has failed, whatever the build tool said.
    bundles=("$VARNIX_BUILD_DIR"/plugins/*_artefacts/*/VST3/*.vst3)
    for edition in Varnix VarnixVST; do
        found=0
        for bundle in "${bundles[@]}"; do
            [ "$(basename "$bundle")" = "$edition.vst3" ] && found=1
        done
        if [ "$found" -eq 0 ]; then
            echo "error: no $edition.vst3 under $VARNIX_BUILD_DIR/plugins to install" >&2
            exit 1
        fi
    done
    mkdir -p "$HOME/.vst3"
    for bundle in "${bundles[@]}"; do
        rm -rf "$HOME/.vst3/$(basename "$bundle")"
        cp -R "$bundle" "$HOME/.vst3/"
        echo "Installed $(basename "$bundle") into $HOME/.vst3"
    done

    # The stand-alone edition is an LV2 plug-in too; LV2 hosts look for bundles in ~/.lv2.
    lv2_bundles=("$VARNIX_BUILD_DIR"/plugins/*_artefacts/*/LV2/*.lv2)
    if [ ${#lv2_bundles[@]} -ne 1 ] || [ "$(basename "${lv2_bundles[0]}")" != VarnixVST.lv2 ] \
           || [ ! -f "${lv2_bundles[0]}/manifest.ttl" ]; then
        echo "error: no complete VarnixVST.lv2 under $VARNIX_BUILD_DIR/plugins to install" >&2
        exit 1
    fi
    mkdir -p "$HOME/.lv2"
    rm -rf "$HOME/.lv2/VarnixVST.lv2"
    cp -R "${lv2_bundles[0]}" "$HOME/.lv2/"
    echo "Installed VarnixVST.lv2 into $HOME/.lv2"
    echo "Build finished: $VARNIX_BUILD_DIR"
}

# The Windows deliverables: both VST3 bundles (a folder each, the DLL in
# Contents/x86_64-win) and the installer program, copied into dist/windows/.
varnix_build_windows()
{
    varnix_configure_windows "$VARNIX_WINDOWS_BUILD_DIR"
    varnix_build "$VARNIX_WINDOWS_BUILD_DIR" --target varnix_deliverables
    local dist="$VARNIX_ROOT/dist/windows" artefacts="$VARNIX_WINDOWS_BUILD_DIR/plugins" edition
    local installer="$VARNIX_WINDOWS_BUILD_DIR/installer/VarnixInstaller_artefacts/Release/VarnixInstaller.exe"
    for edition in Varnix VarnixVST; do
        if [ ! -f "$artefacts/${edition}_artefacts/Release/VST3/$edition.vst3/Contents/x86_64-win/$edition.vst3" ]; then
            echo "error: no Windows $edition.vst3 under $artefacts" >&2
            exit 1
        fi
    done
    if [ ! -f "$installer" ]; then
        echo "error: no VarnixInstaller.exe at $installer" >&2
        exit 1
    fi
    rm -rf "$dist"
    mkdir -p "$dist"
    for edition in Varnix VarnixVST; do
        cp -R "$artefacts/${edition}_artefacts/Release/VST3/$edition.vst3" "$dist/"
    done
    cp "$installer" "$dist/"
    echo "Windows deliverables in $dist: $(cd "$dist" && echo *)"
}

if varnix_wants_platform linux; then
    varnix_build_linux
fi
if varnix_wants_platform windows; then
    varnix_build_windows
fi

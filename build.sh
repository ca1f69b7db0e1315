#!/usr/bin/env bash
# Installs what the build needs, builds every deliverable and installs the
# plug-ins into ~/.vst3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"

varnix_install_packages "${VARNIX_PACKAGES[@]}"
varnix_configure "$VARNIX_BUILD_DIR"
varnix_build "$VARNIX_BUILD_DIR"

shopt -s nullglob
# Every plug-in target puts its bundle under plugins/ (processor/CMakeLists.txt);
# the test-only probe bundle lives under tests/ and is never installed.
bundles=("$VARNIX_BUILD_DIR"/plugins/*_artefacts/*/VST3/*.vst3)
if [ ${#bundles[@]} -gt 0 ]; then
    mkdir -p "$HOME/.vst3"
    for bundle in "${bundles[@]}"; do
        rm -rf "$HOME/.vst3/$(basename "$bundle")"
        cp -R "$bundle" "$HOME/.vst3/"
        echo "Installed $(basename "$bundle") into $HOME/.vst3"
    done
fi
echo "Build finished: $VARNIX_BUILD_DIR"

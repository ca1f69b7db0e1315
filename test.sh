#!/usr/bin/env bash
# Same set-up as build.sh, then builds and runs every test. Exits non-zero on
# any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"

varnix_install_packages "${VARNIX_PACKAGES[@]}"
varnix_configure "$VARNIX_BUILD_DIR"
varnix_build "$VARNIX_BUILD_DIR"

cd "$VARNIX_BUILD_DIR"
ctest --output-on-failure --parallel "$VARNIX_JOBS" --timeout 600

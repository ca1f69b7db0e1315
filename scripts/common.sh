# Shared set-up of build.sh and test.sh: Debian packages, configure, build.
# Sourced, not run.

VARNIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNIX_BUILD_DIR="${VARNIX_BUILD_DIR:-$VARNIX_ROOT/build}"
VARNIX_JOBS="${VARNIX_JOBS:-$(nproc)}"

VARNIX_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source libcurl4-openssl-dev
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev
    # The editor's OpenGL render mode: libGL to link, Mesa's software renderer under Xvfb.
    libgl1-mesa-dev libgl1-mesa-dri
    # The theme's "Arial" is drawn with this metric-compatible face on Linux.
    fonts-liberation
)

# Only test.sh's sanitizer trees build with clang; build.sh never needs it.
VARNIX_SANITIZER_PACKAGES=(
    clang-22 libclang-rt-22-dev
)

varnix_install_packages()
{
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: packages missing (${missing[*]}) and not running as root" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq || return 1
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

varnix_configure()
{
    local dir="$1"; shift
    cmake -S "$VARNIX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}

varnix_build()
{
    local dir="$1"; shift
    cmake --build "$dir" --parallel "$VARNIX_JOBS" "$@"
}

# Prints the CPU time (user + system) that the child processes finished since the last
# call took, so that a run shows what each build tree costs on the CI machine (a cold
# build counts only with ccache off: CCACHE_DISABLE=1).
VARNIX_CPU_SECONDS_SEEN=0
varnix_report_cpu()
{
    local label="$1" tmp total
    tmp="$(mktemp)"
    times > "$tmp"
    total="$(tail -n 1 "$tmp" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split ($i, p, "m"); sub ("s", "", p[2]); n += p[1] * 60 + p[2] } printf "%.1f", n }')"
    rm -f "$tmp"
    awk -v label="$label" -v now="$total" -v before="$VARNIX_CPU_SECONDS_SEEN" \
        'BEGIN { printf "CPU time of %s: %.1f s (%.2f min)\n", label, now - before, (now - before) / 60 }'
    VARNIX_CPU_SECONDS_SEEN="$total"
}

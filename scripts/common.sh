# Shared set-up of build.sh and test.sh: Debian packages, configure, build.
# Sourced, not run.

VARNIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNIX_BUILD_DIR="${VARNIX_BUILD_DIR:-$VARNIX_ROOT/build}"
VARNIX_JOBS="${VARNIX_JOBS:-$(nproc)}"

VARNIX_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source libcurl4-openssl-dev zlib1g-dev
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    # The LV2 bundle's tests also run it in a host on lilv, LV2's own host library.
    liblilv-dev
    xvfb xauth libx11-dev
    # The editor and installer tests drive the pointer and keys through the X server (XTEST).
    libxtst-dev
    # The editor's OpenGL render mode: libGL to link, Mesa's software renderer under Xvfb.
    libgl1-mesa-dev libgl1-mesa-dri
    # The theme's "Arial" is drawn with this metric-compatible face on Linux.
    fonts-liberation
    # The LV2 bundle's tests read it with lilv's lv2info, which needs LV2's definition bundles.
    lilv-utils lv2-dev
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
    varnix_apt_get "${sudo[@]}" -- update -qq || return 1
    varnix_apt_get "${sudo[@]}" -- install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# apt-get through the given prefix (sudo or nothing, before the "--"), waiting for the
# package lock while another process holds it: a fresh machine may still be installing its
# updates. dpkg's lock is waited for by apt itself (DPkg::Lock::Timeout); the package lists'
# lock, which "apt-get update" takes, is not, so a run refused for a held lock is tried again
# every few seconds. Both within VARNIX_APT_LOCK_TIMEOUT seconds (15 minutes by default).
varnix_apt_get()
{
    local prefix=()
    while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
    shift

    local timeout="${VARNIX_APT_LOCK_TIMEOUT:-900}"
    local deadline=$((SECONDS + timeout))
    local errors
    errors="$(mktemp)"
    while :; do
        local left=$((deadline - SECONDS))
        [ "$left" -gt 0 ] || left=0
        if "${prefix[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
               apt-get -o "DPkg::Lock::Timeout=$left" "$@" 2>"$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return 0
        fi
        if grep -q -e "Could not get lock" -e "Unable to lock" "$errors" && [ "$SECONDS" -lt "$deadline" ]; then
            echo "Waiting for the package lock, held by another process ..." >&2
            sleep 5
            continue
        fi
        cat "$errors" >&2
        rm -f "$errors"
        return 1
    done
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

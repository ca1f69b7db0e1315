# Shared set-up of build.sh and test.sh: Debian packages, configure, build.
# Sourced, not run.

VARNIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNIX_BUILD_DIR="${VARNIX_BUILD_DIR:-$VARNIX_ROOT/build}"
VARNIX_JOBS="${VARNIX_JOBS:-$(nproc)}"

VARNIX_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    # The changes to JUCE are patch files (patches/juce-7.0.5), applied with GNU patch.
    patch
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
    # A Japanese face: the tests draw a Japanese user's folder name, which the theme's face
    # lacks, on Linux and under Wine (scripts/wine-run.sh puts it into the prefix).
    fonts-ipafont-gothic
    # The LV2 bundle's tests read it with lilv's lv2info, which needs LV2's definition bundles.
    lilv-utils lv2-dev
    # The editor's end-to-end tests run some sessions under a window manager (it frames,
    # focuses and minimises the host's window); xprop tells when it manages the screen.
    openbox x11-utils
    # The LV2 editor's zoom is tried in a GTK host's window (jalv.gtk3 through suil), which
    # plays through a dummy JACK server; xdotool clicks the zoom buttons.
    jalv jackd2 xdotool
)

# The Windows tree (build-windows/): Debian's MinGW-w64 cross compiler with POSIX threads,
# MinGW's zlib, Wine to run the tests, and what fetches and builds libpng, libjpeg-turbo and
# SQLite from Debian's source packages (apt-get source, dpkg-source; tclsh makes SQLite's
# amalgamation).
VARNIX_WINDOWS_PACKAGES=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev wine wine64 dpkg-dev tcl xz-utils
)
# Which systems build.sh and test.sh build for: "linux", "windows" or both (the default).
VARNIX_PLATFORMS="${VARNIX_PLATFORMS:-linux windows}"
VARNIX_WINDOWS_BUILD_DIR="${VARNIX_WINDOWS_BUILD_DIR:-$VARNIX_ROOT/build-windows}"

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

# True when VARNIX_PLATFORMS names the given system (linux, windows).
varnix_wants_platform()
{
    case " ${VARNIX_PLATFORMS//,/ } " in
        *" $1 "*) return 0 ;;
    esac
    return 1
}

# apt-get source needs the archive's source packages: a deb-src entry for the archive
# the machine already uses (the same URIs, suites and components). Added once, in a file of
# its own; nothing is done when the archive lists the source packages already.
varnix_enable_source_packages()
{
    if [ -n "$(apt-cache showsrc sqlite3 2>/dev/null | head -n 1)" ]; then
        return 0
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: the source packages' list is missing and not running as root" >&2
            return 1
        fi
    fi
    local list
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        list=/etc/apt/sources.list.d/varnix-deb-src.sources
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee "$list" >/dev/null || return 1
    elif [ -f /etc/apt/sources.list ]; then
        list=/etc/apt/sources.list.d/varnix-deb-src.list
        sed -n -e 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
            "${sudo[@]}" tee "$list" >/dev/null || return 1
    else
        echo "error: no Debian archive in /etc/apt to take the source packages from" >&2
        return 1
    fi
    echo "Added the archive's source packages to apt ($list)"
    varnix_apt_get "${sudo[@]}" -- update -qq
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

# The Windows tree: the libraries built from Debian's source packages (once; a second run
# reuses them), then the project cross-configured with Debian's JUCE package.
varnix_configure_windows()
{
    local dir="$1"; shift
    "$VARNIX_ROOT/scripts/windows-deps.sh" "$dir/deps" "$VARNIX_JOBS" || return 1
    local juce_dir
    juce_dir="$(dirname "$(ls /usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake | head -n 1)")"
    cmake -S "$VARNIX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$VARNIX_ROOT/cmake/WindowsToolchain.cmake" \
          -DJUCE_DIR="$juce_dir" -DVARNIX_WINDOWS_DEPS="$dir/deps/prefix" "$@"
}

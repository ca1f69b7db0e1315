#!/usr/bin/env bash
# Same set-up as build.sh, then builds and runs every test. Exits non-zero on
# any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"

varnix_install_packages "${VARNIX_PACKAGES[@]}" "${VARNIX_SANITIZER_PACKAGES[@]}"
if varnix_wants_platform windows; then
    varnix_install_packages "${VARNIX_WINDOWS_PACKAGES[@]}"
    varnix_enable_source_packages
fi
varnix_report_cpu "the package check"
# With the Windows tree, the main tree also builds the programs that run its host, bundles
# and installer under Wine (tests/windows, label "wine"); they run once that tree is built.
varnix_main_options=()
if varnix_wants_platform windows; then
    varnix_main_options+=(-DVARNIX_WINDOWS_TREE="$VARNIX_WINDOWS_BUILD_DIR")
fi
varnix_configure "$VARNIX_BUILD_DIR" "${varnix_main_options[@]}"
varnix_build "$VARNIX_BUILD_DIR"
varnix_report_cpu "the main tree's build"

(cd "$VARNIX_BUILD_DIR" && ctest --output-on-failure --no-tests=error --parallel "$VARNIX_JOBS" --timeout 600 -LE "wine|long|load|mutants")
varnix_report_cpu "the main tree's tests"

# The clock's fault check: the model of the hosts' program built once per deliberate fault of
# the clock; every fault must fail the model's seeds (tests/mutants/clock-mutants.sh).
(cd "$VARNIX_BUILD_DIR" && ctest --output-on-failure --no-tests=error -L mutants --timeout 1800)
varnix_report_cpu "the clock's fault check"

# The sanitizer trees only run tests: -O1 keeps their cold build (JUCE included) short
# while the checks see the same calls. None of them builds the user interface, the bundles
# or JUCE's plug-in hosting (VARNIX_BUILD_USER_INTERFACE is off there by default).
VARNIX_SANITIZER_FLAGS=(-DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG")

# The real-time check: processBlock run inside [[clang::nonblocking]] under clang's
# RealtimeSanitizer, which aborts on any allocation, lock or blocking call on the
# audio path. A project of its own (tests/realtime) that compiles only its test files
# with clang and links the libraries the main tree built: the sanitizer's interceptors
# catch calls made by code from either compiler.
VARNIX_RTSAN_DIR="${VARNIX_RTSAN_DIR:-$VARNIX_ROOT/build-rtsan}"
# A tree configured from another source folder (earlier the whole project) cannot be reused.
if [ -f "$VARNIX_RTSAN_DIR/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$VARNIX_ROOT/tests/realtime" "$VARNIX_RTSAN_DIR/CMakeCache.txt"; then
    rm -rf "$VARNIX_RTSAN_DIR"
fi
cmake -S "$VARNIX_ROOT/tests/realtime" -B "$VARNIX_RTSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DVARNIX_LIBRARY_TREE="$VARNIX_BUILD_DIR" "${VARNIX_SANITIZER_FLAGS[@]}"
varnix_build "$VARNIX_RTSAN_DIR"
varnix_report_cpu "the RealtimeSanitizer tree's build"
# A report names functions only with a symbolizer; any LLVM version's will do.
symbolizer="$(ls /usr/bin/llvm-symbolizer-* 2>/dev/null | tail -n 1 || true)"
RTSAN_OPTIONS="${RTSAN_OPTIONS:-${symbolizer:+external_symbolizer_path=$symbolizer}}" \
    "$VARNIX_RTSAN_DIR/varnix_realtime_tests"
varnix_report_cpu "the RealtimeSanitizer tree's tests"

# The data-race check: everything, JUCE included, built with ThreadSanitizer, running
# the processor's tests (among them edits of the state tree on the message thread while
# another thread plays and loads patterns the way the audio thread does) and the link
# tests (the processor and a Max device over OSC on 127.0.0.1, so the link's receive
# thread is checked too) and the export tests (the MIDI file export and the thru switches
# on the message thread while blocks play). The crash handler test is left out: the
# sanitizer keeps the signal handlers for itself.
VARNIX_TSAN_DIR="${VARNIX_TSAN_DIR:-$VARNIX_ROOT/build-tsan}"
varnix_configure "$VARNIX_TSAN_DIR" -DVARNIX_WITH_THREAD_SANITIZER=ON -DVARNIX_BUILD_BENCH=OFF "${VARNIX_SANITIZER_FLAGS[@]}"
varnix_build "$VARNIX_TSAN_DIR" --target varnix_processor_tests varnix_link_tests varnix_export_tests
varnix_report_cpu "the ThreadSanitizer tree's build"
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" \
    "$VARNIX_TSAN_DIR/tests/varnix_processor_tests" --gtest_filter='-StartupTest.StartUpInstallsTheCrashHandlerThatLogsACrash'
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" "$VARNIX_TSAN_DIR/tests/varnix_link_tests"
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" "$VARNIX_TSAN_DIR/tests/varnix_export_tests"
varnix_report_cpu "the ThreadSanitizer tree's tests"

# What comes from outside: everything, JUCE included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer at -O1, running the host chunk, the Max device's link, the
# databases and the MIDI input (routing, thru, floods). Any report fails the run.
# This tree also compiles JUCE's assertions (its debug mode): a failed jassert, a leaked JUCE
# object or a message-thread check logs its file and line and aborts the program, and
# the sanitizer prints where (handle_abort).
VARNIX_ASAN_DIR="${VARNIX_ASAN_DIR:-$VARNIX_ROOT/build-asan}"
varnix_configure "$VARNIX_ASAN_DIR" -DVARNIX_WITH_ADDRESS_SANITIZER=ON -DVARNIX_WITH_JUCE_ASSERTIONS=ON \
    -DVARNIX_BUILD_BENCH=OFF "${VARNIX_SANITIZER_FLAGS[@]}"
varnix_asan_tests=(varnix_standalone_tests varnix_maxlink_tests varnix_link_tests varnix_storage_tests
                   varnix_sanitized_midi_tests)
varnix_build "$VARNIX_ASAN_DIR" --target "${varnix_asan_tests[@]}"
varnix_report_cpu "the AddressSanitizer tree's build"
for program in "${varnix_asan_tests[@]}"; do
    ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_stack_use_after_return=1:handle_abort=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}" \
        "$VARNIX_ASAN_DIR/tests/$program"
done
varnix_report_cpu "the AddressSanitizer tree's tests"

# The Windows tree (VARNIX_PLATFORMS without "windows" leaves it out): the libraries from
# Debian's source packages, the bundles, the installer and the Windows test programs,
# cross-built with MinGW-w64, then its tests run under Wine in the tree's own prefix
# (build-windows/wine-prefix, made on first use). Each test program is one ctest test,
# since every Wine process start costs seconds. They all run on one virtual display: the
# user-interface suites need it, and under Wine a message posted from another thread reaches
# the framework's message thread only when Wine has an X display.
if varnix_wants_platform windows; then
    varnix_configure_windows "$VARNIX_WINDOWS_BUILD_DIR"
    varnix_build "$VARNIX_WINDOWS_BUILD_DIR"
    varnix_report_cpu "the Windows tree's build"
    (cd "$VARNIX_WINDOWS_BUILD_DIR" &&
     "$VARNIX_ROOT/tests/gui/run-under-xvfb.sh" ctest --output-on-failure --no-tests=error --parallel "$VARNIX_JOBS" --timeout 900)
    varnix_report_cpu "the Windows tree's tests"
fi

# The Windows tree's host on both Windows bundles and its installer, under Wine, beside the
# Linux bundles in the Linux host (tests/windows).
if varnix_wants_platform windows && varnix_wants_platform linux; then
    (cd "$VARNIX_BUILD_DIR" && ctest --output-on-failure --no-tests=error -L wine --timeout 900)
    varnix_report_cpu "the Wine tests of the Windows host, bundles and installer"
fi

#!/usr/bin/env bash
# clock-mutants.sh: proves that the model of the hosts and Ardour's recorded timelines see every
# rule of the host clock.
#
#   tests/mutants/clock-mutants.sh [program] [gtest filter]     (run in the build folder)
#
# Builds the model's test program (default varnix_host_model_clock_tests, filter HostModel.*)
# once per deliberate fault of the clock (engine/HostPlayHeadClock.cpp and its parts,
# engine/HostTimeline.cpp, engine/HostBlockKind.cpp, engine/HostGridPlayer.cpp): a copy of the
# one source file the fault's edit changes, compiled with the program's own compile command and
# linked in place of that file's object with its own link command. Where the model's seeds pass
# the fault, the replay of Ardour's recordings (varnix_ardour_replay_tests, which links the clock
# from the engine's library) is built the same way, the fault's object linked before the library,
# and run. Each fault must fail the model where the clock as it is passes (its seeds stop at the
# first that fails), or fail a recording the clock as it is plays within its targets. Prints the
# faults neither saw and fails if there is any.
# VARNIX_MUTANT_SEEDS ("first:count", default 1:2000) are the model's seeds it runs;
# VARNIX_MUTANTS=name,name runs only those faults; VARNIX_MUTANT_REPLAY names the replay's
# program (default varnix_ardour_replay_tests; empty: the model alone).
set -uo pipefail

program="${1:-varnix_host_model_clock_tests}"
filter="${2:-HostModel.*}"
seeds="${VARNIX_MUTANT_SEEDS:-1:2000}"
replay="${VARNIX_MUTANT_REPLAY-varnix_ardour_replay_tests}"
replay_filter="ArdourReplay.*:ArdourReplayFastPath.*"
own="${VARNIX_MUTANT_OWN-varnix_standalone_tests}"
own_filter="HostClock*:HostPlayHeadClock*:HostTimeline*"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The clock's source files; each fault's edit changes exactly one of them.
clock_files=(HostPlayHeadClock HostTimeline HostBlockKind HostGridPlayer)

# How a program ($1) links, and how it compiles one of the clock's files ($2) into the objects
# of its folder ($3: the program's own, or the library it takes the clock from), and the object.
link_of()
{
    grep -E -- "-o [^ ]*$1( |$)" <<< "$(ninja -t commands "$1")" | tail -n 1
}
compile_of()
{
    grep -F "$3" <<< "$(ninja -t commands "$1")" | grep -F "engine/$2.cpp" | grep -F -- ' -c ' | tail -n 1
}
object_of()
{
    sed -n "s/.* -o \([^ ]*$2\.cpp\.o\).*/\1/p" <<< "$(compile_of "$1" "$2" "$3")"
}
ninja -t commands "$program" > /dev/null 2>&1 || { echo "error: no ninja target $program here" >&2; exit 2; }
link="$(link_of "$program")"
if [ -z "$link" ]; then
    echo "error: cannot find how $program links" >&2
    exit 2
fi
for file in "${clock_files[@]}"; do
    if [ -z "$(compile_of "$program" "$file" "$program.dir")" ] || [ -z "$(object_of "$program" "$file" "$program.dir")" ]; then
        echo "error: cannot find how $program compiles engine/$file.cpp" >&2
        exit 2
    fi
done
binary="$(sed -E -n "s@.*-o ([^ ]*$program)( .*|$)@\1@p" <<< "$link")"
ninja "$program" >/dev/null || { echo "error: $program does not build" >&2; exit 2; }

# The replay takes the clock from the engine's library: the fault's object, compiled as the
# library compiles the file, goes on its link line before the libraries, so the library's own
# object of that file is not linked.
if [ -n "$replay" ]; then
    if ! ninja -t commands "$replay" > /dev/null 2>&1; then
        echo "note: no ninja target $replay here; the model alone judges the faults"
        replay=""
    fi
fi
if [ -n "$replay" ]; then
    replay_link="$(link_of "$replay")"
    replay_binary="$(sed -E -n "s@.*-o ([^ ]*$replay)( .*|$)@\1@p" <<< "$replay_link")"
    for file in "${clock_files[@]}"; do
        if [ -z "$(compile_of "$replay" "$file" varnix_engine.dir)" ] || [ -z "$(object_of "$replay" "$file" varnix_engine.dir)" ]; then
            echo "error: cannot find how $replay compiles engine/$file.cpp" >&2
            exit 2
        fi
    done
    if [ -z "$replay_link" ] || [ -z "$replay_binary" ]; then
        echo "error: cannot find how $replay links" >&2
        exit 2
    fi
    ninja "$replay" >/dev/null || { echo "error: $replay does not build" >&2; exit 2; }
fi

# The clock's own tests (each written for a rule) take it from the engine's library too.
if [ -n "$own" ]; then
    if ! ninja -t commands "$own" > /dev/null 2>&1; then
        echo "note: no ninja target $own here; its tests judge no fault"
        own=""
    else
        own_link="$(link_of "$own")"
        own_binary="$(sed -E -n "s@.*-o ([^ ]*$own)( .*|$)@\1@p" <<< "$own_link")"
        if [ -z "$own_link" ] || [ -z "$own_binary" ]; then
            echo "error: cannot find how $own links" >&2
            exit 2
        fi
        ninja "$own" >/dev/null || { echo "error: $own does not build" >&2; exit 2; }
    fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name|what|sed script on the clock's source
mutants=(
    "window-halved|the jump window ahead halved|s@return jumpDistance + 3.0 \\* drift;@return 0.5 * (jumpDistance + 3.0 * drift);@"
    "window-doubled|the jump window ahead doubled|s@return jumpDistance + 3.0 \\* drift;@return 2.0 * (jumpDistance + 3.0 * drift);@"
    "window-fixed|the jump window not growing with the count|s@    const double drift = std::min (std::abs (blockCount), maxDrift);@    const double drift = 0.0;@"
    "window-back-at-the-count|a host back by the whole count (a one-beat loop in blocks one loop long) taken as a slow host|s@std::min (jumpDistance + 0.75 \\* drift, 0.875 \\* drift)@jumpDistance + 0.75 * drift@"
    "window-capped-at-a-bar|the jump window's drift capped at a bar of count|s@std::min (std::abs (blockCount), maxDrift)@std::min (std::abs (blockCount), 4.0)@"
    "window-back-wide|a host back by as much as the count ran ahead taken as playing on|s@return std::max (jumpDistance, std::min (jumpDistance + 0.75 \\* drift, 0.875 \\* drift));@return jumpDistance + 3.0 * drift;@"
    "window-at-twice|the jump window only as wide as a host at half or twice its tempo needs|s@std::min (jumpDistance + 0.75 \\* drift, 0.875 \\* drift)@jumpDistance + 0.5 * drift@;s@return jumpDistance + 3.0 \\* drift;@return jumpDistance + drift;@"
    "move-at-twice|a host moving at more than twice or less than half its tempo taken as moving in every block|s@if (stray > 3.0 \\* ran + 0.5 \\* rateDrift || -stray > 0.75 \\* ran + 0.5 \\* rateDrift)@if (std::abs (stray) > 1.5 * ran + 0.5 * rateDrift)@"
    "move-without-positions-a-rate|a move after a block without a position taken for a rate|s@    if (!gaveNoneBefore || std::abs (stray)@    if (true || std::abs (stray)@"
    "move-without-positions-no-ramp|after a block without a position, a stray a ramp through that block makes taken as a move|s@<= std::max (rateDrift, 2.0 \\* hostTick) + std::abs (blockCount))@<= std::max (rateDrift, 2.0 * hostTick))@"
    "beat-change-a-move|a position where the beat changed, after a block without one, taken as a move|s@    return past > 4.0 \\* std::abs (blockCount) \\&\\& 1.0 - past > 1.0 / ticksPerBeat;@    return true;@"
    "no-repeated-start|a host giving its start position again taken as a jump|s@if (positionGiven \&\& std::abs (stray) >= jumpWindow (stray < 0.0) \&\& !repeatsTheStart())@if (positionGiven \&\& (std::abs (stray) >= jumpWindow (stray < 0.0) || repeatsTheStart()))@"
    "wrap-late|a wrap one sample late|s@wrapSample = (int) toEnd;@wrapSample = (int) toEnd + 1;@"
    "release-late|a waiting start released 1/100 beat late|s@if (position < releasePosition - beatRounding)@if (position < releasePosition - beatRounding + 0.01)@"
    "on-beat-coarse|the on-beat tolerance at 1/100 beat|s@<= HostGridPlayer::positionTolerance ? nearest@<= 0.01 ? nearest@"
    "no-wait-at-end|a grid point near a block's end played in that block|s@const double wait = host.getCountLead();@const double wait = 0.0;@"
    "wait-fixed-for-every-host|a grid point within 1/512 beat of a block's end waiting for the next block whatever the host|s@if (blockEnd \&\& host.getHostTick() > 0.0 \&\& !host.isLoopGiven())@if (blockEnd)@;s@const double wait = host.getCountLead();@const double wait = 1.0 / 512.0;@"
    "wait-with-loop-points|a grid point near a block's end waiting where the host gives its loop points|s@if (blockEnd \&\& host.getHostTick() > 0.0 \&\& !host.isLoopGiven())@if (blockEnd \&\& host.getHostTick() > 0.0)@"
    "no-play-before-a-break|a step waiting at a block's end lost at a stop or a bypass|s@    const double reached = tailEnd - std::min (0.5 \* tick, tailLead);@    const double reached = -1.0e300;@"
    "band-never-narrows|a step within the host's whole tick of a block's end waiting, however closely its positions have shown where it is inside its tick|s@^        narrowBand (stray);\$@        ;@"
    "band-half-tick|a host's positions taken to be rounded to the nearest tick, never up or down|s@std::max (bandLow - widen, stray - hostTick), high = std::min (bandHigh + widen, stray + hostTick)@std::max (bandLow - widen, stray - 0.5 * hostTick), high = std::min (bandHigh + widen, stray + 0.5 * hostTick)@"
    "band-never-widens|where inside its tick the host is kept from positions however far the host has drifted from its tempo since|s@    const double widen = std::isfinite (most) ? most \* (double) (samplesPlayed - bandLast) : 0.0;@    const double widen = 0.0;@"
    "band-drift-from-its-first|how fast the host may drift from its tempo bounded from the band's first position alone|s@^        bound (p, low, high);\$@        (void) p;@"
    "band-drift-bound-forgotten|how fast the host may drift from its tempo bounded anew at each position, not kept over the band's life|s@    if (std::max (low, driftLow) <= std::min (high, driftHigh))@    if (false)@"
    "band-empty-kept|a position outside where the host may be inside its tick (a move) taken into the band, not starting it anew|s@    if (!(low <= high))@    if (false)@"
    "band-over-a-rate|where the host is inside its tick told while the count runs at a rate measured from its positions|s@^        bandTick = 0.0;\$@        ;@"
    "no-wait-edge|a step on a block's tail's first sample, before where the wait begins, waiting with the tail|s@^        playWaitEdge (tail, base, output);\$@@"
    "ticks-near-zero-only|a host's grid of ticks seen only within a million beats of zero|s@    if (!(std::abs (ticks - whole) < tickNoise \* ticksPerBeat))@    if (!(std::abs (givenPosition) < 1.0e6 \&\& std::abs (ticks - whole) < tickNoise * ticksPerBeat))@"
    "stop-forgets-waiting-start|a start waiting at a block's end forgotten by a stop before it plays|s@^        if (!hostPlaying)\$@        if (false)@"
    "tick-grid-after-three|a host's grid of ticks seen only from its third position on|s@    else if (positionsOnTicks == 2 \&\& finestTick < coarsestTick)@    else if (false)@"
    "rate-of-one-block|a rate taken from one block's advance|s@hostRate = follow \&\& usable ? rateNow : 0.0;@hostRate = sinceLast > 0.0 ? advance / sinceLast : 0.0;@"
    "no-rate|the host's rate never followed|s@hostRate = follow \&\& usable ? rateNow : 0.0;@hostRate = 0.0;@"
    "rate-in-scatter|a rate measured within the scatter of the host's positions followed|s@>= 2.0 \* std::max ({ noise, rateFrom.tick, now.tick }) \&\& bothHalves@>= 2.0 * std::max (rateFrom.tick, now.tick) \&\& bothHalves@"
    "scatter-of-any-age|the strays of the last positions taken as a rate's noise whatever their age, also those before the rate's oldest position|s@    strays\[0\] = strays\[1\];@    strays[0] = { std::min (strays[0].low, strays[1].low), std::max (strays[0].high, strays[1].high) };@"
    "scatter-of-the-newest|the scatter of the rate's older positions forgotten as its positions move on (a wobble there read as a rate)|s@    strays\[1\] = strays\[2\];@    strays[1] = {};@"
    "still-start-measured|a host that gave its start position again measured from the block it stood still in|s@ || tempoChanged || repeatedStart);@ || tempoChanged);@"
    "rate-kept-however-old|a rate kept over moves however old the positions it was measured over|s@moved \&\& hostRate > 0.0 \&\& now.sample - rateSince < (std::int64_t) (rateSpan \* sampleRate)@moved \&\& hostRate > 0.0@"
    "rate-kept-within-a-move|a rate kept over a move as large as half the rate's drift from the tempo over its span (a wobble's first strays one way read as a rate)|s@ > 2.0 \* std::abs (stray);@ >= 0.0;@"
    "rate-one-half|a rate followed where only one half of its span moved away from the tempo|s@ \&\& bothHalves@@"
    "rate-ticks-now|a rate's positions judged by the host's tick now, not the tick it showed as it gave each (a rounding made finer taken as a rate)|s@rateFrom\.tick@hostTick@g;s@rateMid\.tick@hostTick@g"
    "start-wraps|a start on a loop's end taken as a wrap|s@(start \&\& blockPosition >= loopEnd - beatRounding)@false@"
    "no-pending-wrap|a wrap at a block's first sample not seen|s@return BlockKind::pendingWrap;@return BlockKind::playingOn;@"
    "no-jump|a jump played on|s@return BlockKind::jump;@return BlockKind::playingOn;@"
    "no-beats-passed|the beats a host ran on past not gone through|s@if (position - playedTo > 0.97)@if (false)@"
    "start-from-host|a start the host already passed played from the host's position|s@const bool pastTheBeat = position > releasePosition + beatRounding;@const bool pastTheBeat = false;@"
    "start-past-beats-not-passed|a start the host already passed by more than a beat played on without the beats between|s@                passBeats (releasePosition, position, output, s);@                ;@"
    "no-short-block-wait|a step or a start on a short block's first sample played there where the host rounds|s@if (tailStart <= (double) from)@if (false)@"
    "no-bend|a rate that changes (a ramp) counted on as if it did not|s@rateBend = hostRate > 0.0 \&\& bends ? bend : 0.0;@rateBend = 0.0;@"
    "bend-unbounded|a bend followed beyond an eighth of the rate|s@std::clamp (rateBend \* since, -0.125 \* hostRate, 0.125 \* hostRate)@rateBend * since@"
    "no-curve|a curve told by the tempo at a run's start and the host's first position a while on never tried on the next|s@        curvePending = true;@        curvePending = false;@"
    "curve-followed-at-once|a curve told by the tempo at a run's start and one position followed before the next position shows it foretold it|s@        curvePending = true;@        curvePending = true; { hostRate = anchorTempo + 2.0 * drift / samples; rateBend = 2.0 * drift / (samples * samples); rateSince = now.sample; }@"
    "curve-unconfirmed|a curve told by the tempo at a run's start and one position taken as foretelling whatever the next position|s@rateForetold = 2.0 \* curveMiss < tempoMiss;@rateForetold = true;@"
    "curve-unbent|a curve told by the tempo at a run's start and one position tried on the next unbent|s@curveBend = 2.0 \* drift / (samples \* samples);@curveBend = 0.0;@"
    "bend-in-wobble|a bend within the wobble of the host's positions followed|s@abs (bow) >= std::max ({ 0.25 \* rateDrift, 2.0 \* wobble, 2.0 \* std::max ({ rateFrom.tick, rateMid.tick, now.tick }) })@abs (bow) >= 0.0@"
    "ramp-not-at-once|a ramp told by a position a beat on, where the beat changes, not followed until the rate is measured|s@            followRamp (anchorTempo, last, now);@            ;@"
    "ramp-at-start-unconfirmed|a ramp told by a run's first position a beat on, in short cycles, not followed until the next position confirms it|s@if (onBeatChange \&\& anchorTempo > 0.0 \&\& !curvePending@if (onBeatChange \&\& last.sample != rateFrom.sample \&\& anchorTempo > 0.0 \&\& !curvePending@"
    "ramp-start-on-the-beat|a ramp that began between two of the host's positions taken to begin at the first of them|s@        rampStartUnknown = firstFit && rateSlope != 0.0;@        rampStartUnknown = false;@"
    "ramp-from-tempo|a ramp followed on from the tempo given at each of the host's positions, not from the rate it had reached|s@            followRamp (hostRateAt (last.position), last, now);@            followRamp (anchorTempo, last, now);@"
    "ramp-unbent|a ramp followed at the rate of the host's last position, unbent|s@return std::clamp (hostRate + rateSlope \* (position - slopeFrom),@return std::clamp (hostRate + 0.0 * (position - slopeFrom),@"
    "ramp-any-cycle|a ramp followed at once from positions a host gives in long cycles|s@longestSinceGiven < shortCycle \&\& @@"
    "ramp-after-long-cycles|a position off the tempo after long cycles without positions followed as a ramp where only the last cycle was short|s@longestSinceGiven = std::max (positionGiven ? 0 : longestSinceGiven, numSamples);@longestSinceGiven = numSamples;@"
    "ramp-any-span|a ramp followed at once from positions less than a beat at 240 BPM apart|s@ \&\& sinceLast >= (double) rateStepSamples;@;@"
    "no-wait-rounded-ahead|a short block the host rounded onto a step played, not waited|s@if (!std::isfinite (before) || beat != wholeBeatOf (playedTo))@if (!(before >= playedTo) || beat != wholeBeatOf (playedTo))@"
    "loop-end-unseen|a host still on its loop's end after the wrap taken as a second wrap or a jump|s@    if (stillAtLoopEnd)@    if (false)@"
    "loop-end-held-unseen|a host held on its loop's end through a second short block after the wrap taken as a jump|s@wrapSample >= 0 || (heldAtLoopEnd \&\& lastLoopGiven)@wrapSample >= 0@"
    "loop-end-anywhere|a host a loop ahead of the count taken as on its loop's end wherever it is|s@ \&\& std::abs (givenPosition - lastLoopEnd) <= rounding@@"
    "rate-broken-by-gaps|a block without a position breaking the measure of the host's rate|s@return; // the host runs on as it said@{ anchored = false; return; } //@"
)

run_model()
{
    VARNIX_HOST_MODEL_SEEDS="$seeds" "$1" --gtest_filter="$filter" > "$2" 2>&1
}

# A fault's program stops each test's seeds at the first that fails (one is enough to catch
# it) where the clock as it is passes them all.
run_mutant()
{
    if [ "$baseline_status" -eq 0 ]; then
        VARNIX_HOST_MODEL_FAIL_FAST=1 run_model "$@"
    else
        run_model "$@"
    fi
}

# The failed seeds' count a run reports (0 when it passed).
failed_seeds()
{
    local count
    count="$(sed -n 's/^\([0-9][0-9]*\) of [0-9][0-9]* seeds failed.*/\1/p' "$1" | head -n 1)"
    echo "${count:-0}"
}

# The recordings a replay fails, one a line (each failure it tells begins with the file's name).
failed_recordings()
{
    sed -n 's/^\([A-Za-z0-9_.-]*\.txt\.gz\): .*/\1/p' "$1" | sort -u
}

# The clock as it is: what every fault must do worse than.
run_model "./$binary" "$work/baseline.txt"
baseline_status=$?
baseline_failed="$(failed_seeds "$work/baseline.txt")"
if [ "$baseline_status" -ne 0 ] && [ "$baseline_failed" -eq 0 ]; then
    cat "$work/baseline.txt" >&2
    echo "error: the model's program does not run" >&2
    exit 2
fi
if [ "$baseline_status" -ne 0 ]; then
    echo "note: the clock as it is fails $baseline_failed seeds of $seeds; a fault counts as caught where it fails more"
fi
if [ -n "$replay" ]; then
    "./$replay_binary" --gtest_filter="$replay_filter" > "$work/replay-baseline.txt" 2>&1
    replay_status=$?
    failed_recordings "$work/replay-baseline.txt" > "$work/replay-baseline-failed.txt"
    if [ "$replay_status" -ne 0 ] && [ ! -s "$work/replay-baseline-failed.txt" ]; then
        cat "$work/replay-baseline.txt" >&2
        echo "error: the replay's program does not run" >&2
        exit 2
    fi
    if [ "$replay_status" -ne 0 ]; then
        echo "note: the clock as it is fails $(wc -l < "$work/replay-baseline-failed.txt") recordings; a fault counts as caught where it fails another"
    fi
fi

if [ -n "$own" ] && ! "./$own_binary" --gtest_filter="$own_filter" > "$work/own-baseline.txt" 2>&1; then
    echo "note: the clock as it is fails its own tests; they judge no fault"
    own=""
fi

# Builds a program with a fault's changed copy of one clock file: build NAME SOURCE FILE PROGRAM
# FOLDER LINK OUT (FOLDER: whose objects the program's own compile command makes).
build_mutant()
{
    local name="$1" source="$2" file="$3" target="$4" folder="$5" linked="$6" out="$7"
    local clock="$root/engine/$file.cpp"
    local compile object mutant_compile mutant_link
    compile="$(compile_of "$target" "$file" "$folder")"
    object="$(object_of "$target" "$file" "$folder")"
    mutant_compile="${compile//$clock/$source}"
    mutant_compile="${mutant_compile//$object/$out.o}"
    if [ "$folder" = "$target.dir" ]; then
        mutant_link="${linked//$object/$out.o}"
    else
        # Before the first library on the line: the fault's object defines what the library's would.
        mutant_link="$(sed -E "s@ -o ([^ ]*$target)( |$)@ $out.o -o \1\2@" <<< "$linked")"
    fi
    mutant_link="$(sed -E "s@-o [^ ]*$target( |$)@-o $out\1@" <<< "$mutant_link")"
    (eval "$mutant_compile" && eval "$mutant_link") > "$out.build.txt" 2>&1
}

# The tests a run failed, on one line.
failed_tests()
{
    sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_.]*\) (.*/\1/p' "$1" | paste -sd ' '
}

# Builds the fault into a program that takes the clock from the engine's library and runs its
# tests: run_in PROGRAM SUFFIX LINK FILTER (the fault's name, source and file from the loop).
# Its status is the run's; what it printed is in $work/$name-SUFFIX.txt.
run_in()
{
    local target="$1" suffix="$2" linked="$3" tests="$4"
    if ! build_mutant "$name" "$source" "${changed[0]}" "$target" varnix_engine.dir "$linked" "$work/$name-$suffix"; then
        cat "$work/$name-$suffix.build.txt" >&2
        echo "error: the fault \"$what\" ($name) does not build into $target" >&2
        exit 2
    fi
    # (The clock as it is runs them in seconds: a fault that keeps them ten minutes hangs.)
    timeout 600 "$work/$name-$suffix" --gtest_filter="$tests" > "$work/$name-$suffix.txt" 2>&1
    local status=$?
    rm -f "$work/$name-$suffix" "$work/$name-$suffix.o"
    return $status
}

survivors=()
for mutant in "${mutants[@]}"; do
    IFS='|' read -r name what script <<< "$mutant"
    if [ -n "${VARNIX_MUTANTS:-}" ] && [[ ",$VARNIX_MUTANTS," != *",$name,"* ]]; then
        continue
    fi
    source="$work/$name.cpp"
    changed=()
    for file in "${clock_files[@]}"; do
        sed -e "$script" "$root/engine/$file.cpp" > "$source"
        cmp -s "$root/engine/$file.cpp" "$source" || changed+=("$file")
    done
    if [ ${#changed[@]} -ne 1 ]; then
        echo "error: the fault \"$what\" ($name) changes ${#changed[@]} of the clock's source files (${changed[*]}), not one" >&2
        exit 2
    fi
    sed -e "$script" "$root/engine/${changed[0]}.cpp" > "$source"
    if ! build_mutant "$name" "$source" "${changed[0]}" "$program" "$program.dir" "$link" "$work/$name"; then
        cat "$work/$name.build.txt" >&2
        echo "error: the fault \"$what\" ($name) does not build" >&2
        exit 2
    fi
    run_mutant "$work/$name" "$work/$name.txt"
    status=$?
    failed="$(failed_seeds "$work/$name.txt")"
    if [ "$status" -ne 0 ] && { [ "$baseline_status" -eq 0 ] || [ "$failed" -gt "$baseline_failed" ]; }; then
        tests="$(failed_tests "$work/$name.txt")"
        if [ "$baseline_status" -ne 0 ]; then
            echo "caught:  $what ($name): $failed seeds fail; $tests"
        else
            seed="$(sed -n 's/^[a-z -]*clock, seed \([0-9]*\) .*/\1/p' "$work/$name.txt" | head -n 1)"
            echo "caught:  $what ($name): $tests${seed:+ (first at seed $seed)}"
        fi
        continue
    fi
    # The model passes it: Ardour's recordings, then the clock's own tests.
    if [ -n "$replay" ]; then
        run_in "$replay" replay "$replay_link" "$replay_filter"
        replay_fault_status=$?
        replay_failed="$(failed_recordings "$work/$name-replay.txt" | comm -23 - "$work/replay-baseline-failed.txt")"
        if [ -n "$replay_failed" ]; then
            echo "caught:  $what ($name): $(failed_tests "$work/$name-replay.txt") (recordings: $(paste -sd ' ' <<< "$replay_failed"))"
            continue
        fi
        if [ "$replay_fault_status" -ne 0 ] && ! grep -q '^\[  FAILED  \]' "$work/$name-replay.txt"; then
            echo "caught:  $what ($name): $replay stopped before it told a recording (exit $replay_fault_status)"
            continue
        fi
    fi
    if [ -n "$own" ]; then
        run_in "$own" own "$own_link" "$own_filter"
        own_fault_status=$?
        if [ "$own_fault_status" -ne 0 ]; then
            tests="$(failed_tests "$work/$name-own.txt")"
            echo "caught:  $what ($name): ${tests:-$own stopped (exit $own_fault_status)} (the clock's own tests)"
            continue
        fi
    fi
    echo "MISSED:  $what ($name)"
    survivors+=("$name")
done

if [ ${#survivors[@]} -gt 0 ]; then
    echo "${#survivors[@]} fault(s) of the clock neither the model, the recordings nor its own tests see: ${survivors[*]}"
    exit 1
fi
echo "every fault of the clock is caught"

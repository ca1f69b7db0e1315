#pragma once

// An LV2 host tells a plug-in where its transport is with a time:Position object. Its
// time:beat, time:barBeat and time:beatsPerMinute count the beats time:beatUnit names: a host
// in 6/8 or 7/8 that counts eighths (beatUnit 8) gives twice as many beats as quarter notes,
// and a tempo of 240 where a quarter-note host gives 120. The plug-in's play head counts
// quarter notes (a position in quarter notes, a tempo in quarter notes a minute), so the
// patched LV2 client (patches/juce-7.0.5/juce_LV2_Client.cpp.patch) reads every position
// here, and the tests read recorded positions through the same function.

#include <optional>

namespace varnix
{
/** The numbers of a time:Position, each as the host gave it, or none where it gave none (or
    gave one that is no number). */
struct Lv2PositionAtoms
{
    std::optional<double> bar;            // time:bar, the bars since the time origin
    std::optional<double> barBeat;        // time:barBeat, the beat in that bar
    std::optional<double> beat;           // time:beat, the beats since the time origin
    std::optional<double> beatUnit;       // time:beatUnit, the note value of a beat (4 quarter, 8 eighth)
    std::optional<double> beatsPerBar;    // time:beatsPerBar
    std::optional<double> beatsPerMinute; // time:beatsPerMinute
};

/** The host's position in the play head's units. */
struct Lv2PositionInQuarters
{
    std::optional<double> ppqPosition; // quarter notes since the time origin
    std::optional<double> bpm;         // quarter notes a minute
};

/** Reads a host's time:Position in quarter notes. A beat is 4 / beatUnit quarter notes (one
    where the host names no unit, or one outside 1 to 256). time:beat and time:beatsPerMinute
    are read in the host's beats. A host that gives no time:beat (Ardour 7) gives the position
    as time:bar, time:barBeat and time:beatsPerBar: the bars and barBeat's whole beats count
    its beats; barBeat's fraction counts quarter notes, as Ardour 7.3 gives it (in 7/8 its
    barBeat runs ..., 0.4906, 1.0016, ..., 6.4984: the fraction of an eighth reaches 0.5), and
    in a meter of quarter notes both readings are one; a position by the bar that is not
    finite is none. time:beat and the tempo pass as given (a NaN stays a NaN: the clock checks
    every value). Real-time safe: no allocation, no lock. */
Lv2PositionInQuarters readLv2Position (const Lv2PositionAtoms& atoms) noexcept;
} // namespace varnix

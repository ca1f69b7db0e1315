#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** One named entry of the built-in scale or chord table: semitone offsets from the root. */
struct NamedIntervalSet
{
    /** An empty entry (no name, no intervals, id 1): what an inserting lookup of an absent id yields. */
    NamedIntervalSet() = default;

    NamedIntervalSet (int entryId, juce::String entryName, std::vector<int> entryIntervals);

    /** The 12-bit scale mask of the entry: the OR of 2^interval over its intervals
        (intervals outside 0..11 cannot be pitch classes and are left out). */
    int getMask() const noexcept;

    juce::String name;
    std::vector<int> intervals; // ascending, each 0..11, the first is 0
    int id = 1;
};

/** An ordered map from id to entry; indexing an absent id inserts an empty entry. */
using IntervalSetTable = std::map<int, NamedIntervalSet>;

/** The 24 built-in scales (ids 1..24) and the 33 built-in chords (ids 1..33).
    Process-wide; both are filled together, scales first, the first time either is
    used, and are then only read (and only on the message thread). Not for use from
    static initialisers of other files. */
extern IntervalSetTable& ScaleTable;
extern IntervalSetTable& ChordTable;

/** Number of set bits among bits 0..11 of a scale mask (higher bits are ignored). */
int countScaleNotes (int mask) noexcept;

/** Semitone above the root (0..11) of the degree-th set bit of a scale mask, counted
    from 0 and from bit 0 upward. A degree beyond the last set bit gives the highest
    set bit; an empty mask or a negative degree gives 0. Safe on the audio thread. */
int scaleDegreeToSemitone (int mask, int degree) noexcept;

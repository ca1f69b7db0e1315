/*
 * Holds the built-in scales and chords and does the arithmetic on 12-bit note masks, in which bit
 * n stands for the semitone n above the root. The constant rows are turned into NamedIntervalSet
 * entries once, in a single static object, and the two public references are bound to its tables.
 * getMask turns an entry's interval list into a mask; countScaleNotes and scaleDegreeToSemitone
 * read such masks.
 */
#include "engine/ScaleTable.h"

#include <initializer_list>

NamedIntervalSet::NamedIntervalSet (int entryId, juce::String entryName, std::vector<int> entryIntervals)
    : name (std::move (entryName)), intervals (std::move (entryIntervals)), id (entryId)
{
}

// Intervals outside 0..11 are skipped, and a repeated one sets the same bit again without effect.
// The major chord 0, 4, 7 gives 1 + 16 + 128 = 145.
int NamedIntervalSet::getMask() const noexcept
{
    int mask = 0;

    for (auto interval : intervals)
        if (interval >= 0 && interval < 12)
            mask |= 1 << interval;

    return mask;
}

namespace
{
// An initializer_list only refers to its numbers and does not own them, so rows are meant for
// constants that live as long as the program. fillTable copies the numbers into a vector.
struct TableRow
{
    int id;
    const char* name;
    std::initializer_list<int> intervals;
};

// Names and intervals are stored data: presets and the editor refer to entries by id,
// and the chord intervals are kept exactly as shipped even where they differ from the
// textbook chord of the same name.
// clang-format off
const TableRow scaleRows[] = {
    { 1, "chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { 2, "major", { 0, 2, 4, 5, 7, 9, 11 } },
    { 3, "natural minor", { 0, 2, 3, 5, 7, 8, 10 } },
    { 4, "harmonic minor", { 0, 2, 3, 5, 7, 8, 11 } },
    { 5, "melodic minor", { 0, 2, 3, 5, 7, 9, 11 } },
    { 6, "locrian", { 0, 1, 3, 5, 6, 8, 10 } },
    { 7, "dorian", { 0, 2, 3, 5, 7, 9, 10 } },
    { 8, "phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
    { 9, "lydian", { 0, 2, 4, 6, 7, 9, 11 } },
    { 10, "mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
    { 11, "whole tone", { 0, 2, 4, 6, 8, 10 } },
    { 12, "pentatonic major", { 0, 2, 4, 7, 9 } },
    { 13, "pentatonic minor", { 0, 3, 5, 7, 10 } },
    { 14, "pentatonic major blues", { 0, 2, 3, 4, 7, 9 } },
    { 15, "pentatonic minor blues", { 0, 3, 5, 6, 7, 10 } },
    { 16, "diminished whole-half", { 0, 2, 3, 5, 6, 8, 9, 11 } },
    { 17, "diminished half-whole", { 0, 1, 3, 4, 6, 7, 9, 10 } },
    { 18, "hungarian minor", { 0, 2, 3, 6, 7, 8, 11 } },
    { 19, "phrygian dominant", { 0, 1, 4, 5, 7, 8, 10 } },
    { 20, "lydian dominant", { 0, 2, 4, 6, 7, 9, 10 } },
    { 21, "yo", { 0, 2, 5, 7, 9 } },
    { 22, "insen", { 0, 1, 5, 7, 10 } },
    { 23, "bebop dominant", { 0, 2, 4, 5, 7, 9, 10, 11 } },
    { 24, "bebop major", { 0, 2, 4, 5, 7, 8, 9, 11 } },
};

// Extensions are folded into one octave, a ninth being stored as 2 and not 14, since getMask would
// drop anything from 12 up.
const TableRow chordRows[] = {
    { 1, "major", { 0, 4, 7 } },
    { 2, "minor", { 0, 3, 7 } },
    { 3, "augmented", { 0, 4, 8 } },
    { 4, "diminished", { 0, 3, 6 } },
    { 5, "7th", { 0, 4, 7, 10 } },
    { 6, "minor 7th", { 0, 3, 7, 10 } },
    { 7, "minor 7th flat 5", { 0, 3, 6, 10 } },
    { 8, "diminished 7th", { 0, 3, 6, 9 } },
    { 9, "major 7th", { 0, 4, 7, 11 } },
    { 10, "minor major 7th", { 0, 3, 7, 11 } },
    { 11, "9th", { 0, 2, 4, 7, 10 } },
    { 12, "minor 9th", { 0, 2, 3, 7, 10 } },
    { 13, "minor 7th flat 9th", { 0, 1, 3, 7, 10 } },
    { 14, "major 9th", { 0, 2, 4, 7, 11 } },
    { 15, "added 9th", { 0, 2, 4, 7 } },
    { 16, "minor added 9th", { 0, 2, 3, 7 } },
    { 17, "diminished half-whole", { 0, 3, 4, 7, 10 } },
    { 18, "7#9", { 0, 1, 3, 6, 10 } },
    { 19, "suspended 2", { 0, 2, 7 } },
    { 20, "suspended 4", { 0, 5, 7 } },
    { 21, "power", { 0, 7 } },
    { 22, "6th", { 0, 4, 7, 9 } },
    { 23, "minor 6th", { 0, 3, 7, 8 } },
    { 24, "6/9", { 0, 2, 4, 7, 9 } },
    { 25, "11th", { 0, 4, 5, 7, 10 } },
    { 26, "sharp 11th", { 0, 4, 6, 7, 10 } },
    { 27, "minor sharp 11th", { 0, 3, 6, 7, 10 } },
    { 28, "bebop major", { 0, 4, 7, 9, 10 } },
    { 29, "minor 13th", { 0, 3, 7, 8, 10 } },
    { 30, "major 13th", { 0, 4, 7, 9, 11 } },
    { 31, "augmented 7th", { 0, 4, 8, 10 } },
    { 32, "petrushka", { 0, 1, 4, 6, 7, 10 } },
    { 33, "farben", { 0, 4, 8, 9, 11 } },
};
// clang-format on

template <size_t numRows> void fillTable (IntervalSetTable& table, const TableRow (&rows)[numRows])
{
    for (const auto& row : rows)
        table.emplace (row.id, NamedIntervalSet (row.id, row.name, std::vector<int> (row.intervals)));
}

struct BuiltInTables
{
    BuiltInTables()
    {
        fillTable (scales, scaleRows);
        fillTable (chords, chordRows);
    }

    IntervalSetTable scales;
    IntervalSetTable chords;
};

// The local static is built on the first call, so both references below are bound to the same
// finished object, whichever asks first.
BuiltInTables& getBuiltInTables()
{
    static BuiltInTables tables;
    return tables;
}
} // namespace

IntervalSetTable& ScaleTable = getBuiltInTables().scales;
IntervalSetTable& ChordTable = getBuiltInTables().chords;

// Looks at the lowest 12 bits only. The major scale, mask 2741, counts 7; an empty mask counts 0.
int countScaleNotes (int mask) noexcept
{
    int count = 0;

    for (int bit = 0; bit < 12; ++bit)
        if ((mask & (1 << bit)) != 0)
            ++count;

    return count;
}

// Walks the set bits from the root upwards until it has passed degree of them. In the major scale,
// degree 2 meets bits 0, 2 and 4 and returns 4.
int scaleDegreeToSemitone (int mask, int degree) noexcept
{
    if (degree < 0)
        return 0;

    int count = -1;
    int result = 0;

    for (int bit = 0; bit < 12; ++bit)
    {
        if ((mask & (1 << bit)) == 0)
            continue;

        ++count;
        // Remembers the last set bit seen, so a degree past the end yields the highest note of the
        // scale: mask 145 with degree 5 gives 7. An empty mask leaves the initial 0.
        result = bit;

        if (count >= degree)
            break;
    }

    return result;
}

// The orderings of the keyboard's note tables: the same result as a stable insertion
// sort for any table, at a cost that does not depend on how the entries lie.

#include "engine/KeyboardStateSort.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace
{
// The ordering the tables were built with before: stable, up to 128 x 127 / 2 moves.
template <typename Less> NoteTable insertionSorted (NoteTable table, Less less)
{
    for (size_t i = 1; i < table.size(); ++i)
    {
        const auto entry = table[i];
        auto j = i;
        while (j > 0 && less (entry, table[j - 1]))
        {
            table[j] = table[j - 1];
            --j;
        }
        table[j] = entry;
    }
    return table;
}

bool sameEntries (const NoteTable& a, const NoteTable& b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.note != y.note || x.velocity != y.velocity || x.channel != y.channel ||
            x.samplePosition != y.samplePosition || x.order != y.order || x.octaveGroup != y.octaveGroup ||
            x.noteKey != y.noteKey || x.orderKey != y.orderKey || x.usedInCycle != y.usedInCycle ||
            x.filteredNote != y.filteredNote || x.latched != y.latched)
            return false;
    }
    return true;
}

/** A table as the keyboard holds them: occupied entries with note = index, empty entries
    in between, and (for `anyValues`) keys of any size, equal keys and corrupt entries.
    Every entry carries its index in samplePosition, so a lost tie order shows. */
NoteTable randomTable (juce::Random& random, int occupiedPercent, bool anyValues)
{
    NoteTable table;

    for (int i = 0; i < noteTableSize; ++i)
    {
        auto& e = table[static_cast<size_t> (i)];
        e.samplePosition = i;

        if (random.nextInt (100) >= occupiedPercent)
            continue;

        e.note = i;
        e.velocity = 1 + random.nextInt (127);
        e.order = 1 + random.nextInt (anyValues ? 300000 : 200);
        e.noteKey = e.note - 128;
        e.orderKey = e.order - 100000;
        e.filteredNote = i;

        if (anyValues && random.nextInt (8) == 0)
        {
            e.note = random.nextInt();
            e.noteKey = random.nextInt();
            e.order = random.nextInt (4) == 0 ? 7 : random.nextInt();
            e.orderKey = random.nextInt (4) == 0 ? std::numeric_limits<int>::min() : random.nextInt();
        }
    }

    return table;
}
} // namespace

TEST (KeyboardStateSort, EveryOrderingEqualsTheStableInsertionSort)
{
    juce::Random random (128);

    struct Ordering
    {
        const char* name;
        bool (*less) (const HeldNote&, const HeldNote&);
        std::int64_t (*key) (const HeldNote&);
    };

    const Ordering orderings[] = {
        { "ascending note key", [] (const HeldNote& a, const HeldNote& b) { return a.noteKey < b.noteKey; },
          [] (const HeldNote& e) { return noteorder::byNoteKey (e); } },
        { "descending note", [] (const HeldNote& a, const HeldNote& b) { return a.note > b.note; },
          [] (const HeldNote& e) { return noteorder::byDescendingNote (e); } },
        { "most recent first", [] (const HeldNote& a, const HeldNote& b) { return a.order > b.order; },
          [] (const HeldNote& e) { return noteorder::byMostRecent (e); } },
        { "play order", [] (const HeldNote& a, const HeldNote& b) { return a.orderKey < b.orderKey; },
          [] (const HeldNote& e) { return noteorder::byOrderKey (e); } },
    };

    for (const auto& ordering : orderings)
    {
        for (int round = 0; round < 400; ++round)
        {
            const int occupiedPercents[] = { 0, 3, 25, 50, 90, 100 };
            const int occupied = occupiedPercents[round % 6];
            const auto table = randomTable (random, occupied, round % 3 == 2);
            const auto expected = insertionSorted (table, ordering.less);

            NoteTable copy;
            noteorder::sortedCopy (table, copy, ordering.key);
            EXPECT_TRUE (sameEntries (copy, expected)) << ordering.name << ", round " << round;

            auto inPlace = table;
            noteorder::sortInPlace (inPlace, ordering.key);
            EXPECT_TRUE (sameEntries (inPlace, expected)) << ordering.name << " in place, round " << round;
        }
    }
}

#pragma once

#include "engine/KeyboardState.h"

#include <array>
#include <cstdint>
#include <limits>

/*  Ordering the keyboard's note tables.

    The tables are rebuilt on every note event on the audio thread, and a host can deliver
    thousands of note events in one block. An insertion sort costs up to 128 x 127 / 2
    entry moves when the table is full (latch keeps released notes held), so the cost of
    one event grew with the number of notes held. These sorts cost the same for any table:
    one key read and one copy per entry, plus either one counting pass over the keys'
    span (note keys span at most 129 values) or seven merging passes over 128 indices
    (order keys). No allocation, no recursion: they run on the audio thread.

    Every sort here is stable, so the result equals that of any other stable sort with
    the same order (the insertion sort included): entries with equal keys keep their
    relative order, which the tables rely on for their empty entries.
*/
namespace varnix::noteorder
{
/** Keys spanning at most this many values are sorted by counting. */
constexpr std::int64_t maxCountingSpan = 256;

/** The permutation that orders `table` by ascending key(entry), stably: position i of the
    ordered table takes entry order[i]. */
template <typename Key>
void stableOrder (const NoteTable& table, Key&& key, std::array<std::uint8_t, noteTableSize>& order) noexcept
{
    constexpr int size = noteTableSize;
    std::array<std::int64_t, size> keys;
    auto lo = std::numeric_limits<std::int64_t>::max();
    auto hi = std::numeric_limits<std::int64_t>::min();

    for (int i = 0; i < size; ++i)
    {
        const auto k = static_cast<std::int64_t> (key (table[static_cast<size_t> (i)]));
        keys[static_cast<size_t> (i)] = k;
        lo = k < lo ? k : lo;
        hi = k > hi ? k : hi;
    }

    if (hi - lo < maxCountingSpan)
    {
        // Counting: the start of each key's run, then every entry to the end of its run.
        std::array<std::uint16_t, static_cast<size_t> (maxCountingSpan) + 1> start {};

        for (const auto k : keys)
            ++start[static_cast<size_t> (k - lo + 1)];

        for (size_t b = 1; b < start.size(); ++b)
            start[b] = static_cast<std::uint16_t> (start[b] + start[b - 1]);

        for (int i = 0; i < size; ++i)
            order[start[static_cast<size_t> (keys[static_cast<size_t> (i)] - lo)]++] = static_cast<std::uint8_t> (i);

        return;
    }

    // Bottom-up merge of runs of 1, 2, 4 ... indices; the left run wins ties.
    std::array<std::uint8_t, size> other;
    auto* from = &order;
    auto* to = &other;

    for (int i = 0; i < size; ++i)
        order[static_cast<size_t> (i)] = static_cast<std::uint8_t> (i);

    for (int width = 1; width < size; width *= 2)
    {
        for (int left = 0; left < size; left += 2 * width)
        {
            const int mid = left + width < size ? left + width : size;
            const int end = left + 2 * width < size ? left + 2 * width : size;
            int a = left, b = mid, out = left;

            // Without branches: which side wins is as good as random in a flood, and a
            // mispredicted branch per step would cost more than the step.
            while (a < mid && b < end)
            {
                const auto ia = (*from)[static_cast<size_t> (a)];
                const auto ib = (*from)[static_cast<size_t> (b)];
                const bool takeRight = keys[ib] < keys[ia];
                (*to)[static_cast<size_t> (out++)] = takeRight ? ib : ia;
                b += takeRight ? 1 : 0;
                a += takeRight ? 0 : 1;
            }

            while (a < mid)
                (*to)[static_cast<size_t> (out++)] = (*from)[static_cast<size_t> (a++)];
            while (b < end)
                (*to)[static_cast<size_t> (out++)] = (*from)[static_cast<size_t> (b++)];
        }

        auto* swap = from;
        from = to;
        to = swap;
    }

    if (from != &order)
        order = *from;
}

/** Writes `source` into `dest` ordered by ascending key(entry), stably. `source` and
    `dest` must be different tables. */
template <typename Key>
void sortedCopy (const NoteTable& source, NoteTable& dest, Key&& key) noexcept
{
    std::array<std::uint8_t, noteTableSize> order;
    stableOrder (source, key, order);

    for (size_t i = 0; i < dest.size(); ++i)
        dest[i] = source[order[i]];
}

/** Orders `table` by ascending key(entry), stably, in place: each entry is moved once
    along the cycles of the permutation, with one entry held aside per cycle. */
template <typename Key>
void sortInPlace (NoteTable& table, Key&& key) noexcept
{
    std::array<std::uint8_t, noteTableSize> order;
    stableOrder (table, key, order);

    std::array<bool, noteTableSize> placed {};

    for (size_t start = 0; start < table.size(); ++start)
    {
        if (placed[start] || order[start] == start)
            continue;

        const HeldNote first = table[start];
        size_t position = start;

        for (;;)
        {
            placed[position] = true;
            const size_t from = order[position];

            if (from == start)
            {
                table[position] = first;
                break;
            }

            table[position] = table[from];
            position = from;
        }
    }
}

// The orders the tables are kept in, as keys of an ascending sort. Negated in 64 bits, so
// no value of a corrupt entry can overflow.
inline std::int64_t byNoteKey (const HeldNote& e) noexcept { return e.noteKey; }
inline std::int64_t byDescendingNote (const HeldNote& e) noexcept { return -static_cast<std::int64_t> (e.note); }
inline std::int64_t byMostRecent (const HeldNote& e) noexcept { return -static_cast<std::int64_t> (e.order); }
inline std::int64_t byOrderKey (const HeldNote& e) noexcept { return e.orderKey; }
} // namespace varnix::noteorder

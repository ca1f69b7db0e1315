#pragma once

#include "engine/KeyboardState.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

/*  Ordering the keyboard's note tables.

    The tables are rebuilt on every note event on the audio thread, and a host can deliver
    thousands of note events in one block. An insertion sort costs up to 128 x 127 / 2
    entry moves when the table is full (latch keeps released notes held), so the cost of
    one event grew with the number of notes held. These sorts cost the same for any table:
    one key read and one move per entry, plus a counting pass over 128 indices per byte
    of the keys' span. No allocation, no recursion: they run on the audio thread.

    Every sort here is stable, so the result equals that of any other stable sort with
    the same order (the insertion sort included): entries with equal keys keep their
    relative order, which the tables rely on for their empty entries.
*/
namespace varnix::noteorder
{
/** The permutation that orders `table` by ascending key(entry), stably: position i of the
    ordered table takes entry order[i].

    The entries with the largest key (in the keyboard's tables: the empty ones) go last in
    table order; the others are ordered by a least-significant-digit radix sort on their
    distance from the smallest key, one byte per pass: one pass for note keys (they span
    at most 128 values), one to three for play-order keys. */
template <typename Key>
void stableOrder (const NoteTable& table, Key&& key, std::array<std::uint8_t, noteTableSize>& order) noexcept
{
    constexpr int size = noteTableSize;
    std::array<std::uint64_t, size> keys;
    auto hi = std::numeric_limits<std::int64_t>::min();

    for (int i = 0; i < size; ++i)
    {
        const auto k = static_cast<std::int64_t> (key (table[static_cast<size_t> (i)]));
        keys[static_cast<size_t> (i)] = static_cast<std::uint64_t> (k);
        hi = k > hi ? k : hi;
    }

    // The others, in table order, and the range of their keys.
    std::array<std::uint8_t, size> other;
    int count = 0;
    auto lo = hi;
    auto top = std::numeric_limits<std::int64_t>::min();

    for (int i = 0; i < size; ++i)
    {
        const auto k = static_cast<std::int64_t> (keys[static_cast<size_t> (i)]);
        if (k == hi)
            continue;
        order[static_cast<size_t> (count++)] = static_cast<std::uint8_t> (i);
        lo = k < lo ? k : lo;
        top = k > top ? k : top;
    }

    // Distances from the smallest key; two's complement arithmetic makes this exact for
    // any two 64-bit keys.
    const auto span = count > 0 ? static_cast<std::uint64_t> (top) - static_cast<std::uint64_t> (lo) : 0;
    auto* from = &order;
    auto* to = &other;

    for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += 8)
    {
        // Counting by one byte of the distance keeps the order of the previous passes
        // among equal bytes: that is what makes the whole sort stable.
        std::array<std::uint16_t, 257> start {};
        const auto digit = [&] (std::uint8_t index)
        { return static_cast<size_t> (((keys[index] - static_cast<std::uint64_t> (lo)) >> shift) & 0xff); };

        for (int i = 0; i < count; ++i)
            ++start[digit ((*from)[static_cast<size_t> (i)]) + 1];

        for (size_t b = 1; b < start.size(); ++b)
            start[b] = static_cast<std::uint16_t> (start[b] + start[b - 1]);

        for (int i = 0; i < count; ++i)
        {
            const auto index = (*from)[static_cast<size_t> (i)];
            (*to)[start[digit (index)]++] = index;
        }

        auto* swap = from;
        from = to;
        to = swap;
    }

    if (from != &order)
        std::copy (from->begin(), from->begin() + count, order.begin());

    for (int i = 0; i < size; ++i)
        if (static_cast<std::int64_t> (keys[static_cast<size_t> (i)]) == hi)
            order[static_cast<size_t> (count++)] = static_cast<std::uint8_t> (i);
}

/** Writes `source` into `dest` ordered by ascending key(entry), stably. `source` and
    `dest` must be different tables. */
template <typename Key> void sortedCopy (const NoteTable& source, NoteTable& dest, Key&& key) noexcept
{
    std::array<std::uint8_t, noteTableSize> order;
    stableOrder (source, key, order);

    for (size_t i = 0; i < dest.size(); ++i)
        dest[i] = source[order[i]];
}

/** Orders `table` by ascending key(entry), stably, in place: each entry is moved once
    along the cycles of the permutation, with one entry held aside per cycle. */
template <typename Key> void sortInPlace (NoteTable& table, Key&& key) noexcept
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
inline std::int64_t byNoteKey (const HeldNote& e) noexcept
{
    return e.noteKey;
}
inline std::int64_t byDescendingNote (const HeldNote& e) noexcept
{
    return -static_cast<std::int64_t> (e.note);
}
inline std::int64_t byMostRecent (const HeldNote& e) noexcept
{
    return -static_cast<std::int64_t> (e.order);
}
inline std::int64_t byOrderKey (const HeldNote& e) noexcept
{
    return e.orderKey;
}
} // namespace varnix::noteorder

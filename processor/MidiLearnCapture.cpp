#include "processor/MidiLearnCapture.h"

#include <algorithm>

namespace varnix
{
MidiLearnCapture::MidiLearnCapture() noexcept
{
    for (auto& item : items)
        item.store (0, std::memory_order_relaxed);
}

void MidiLearnCapture::startCapturing() noexcept
{
    clear();
    capturing.store (true);
}

void MidiLearnCapture::clear() noexcept
{
    advanceTakenTo (written.load (std::memory_order_acquire));
}

void MidiLearnCapture::advanceTakenTo (Position end) noexcept
{
    auto current = taken.load (std::memory_order_acquire);

    // Never backwards: another consumer may have taken further meanwhile.
    while (current < end && !taken.compare_exchange_weak (current, end, std::memory_order_acq_rel))
    {
    }
}

int MidiLearnCapture::getCount() const noexcept
{
    const auto end = written.load (std::memory_order_acquire);
    const auto first = std::max (taken.load (std::memory_order_acquire), oldestKept (end));
    return first < end ? static_cast<int> (end - first) : 0;
}

void MidiLearnCapture::add (std::int32_t number) noexcept
{
    const auto end = written.load (std::memory_order_relaxed); // only this thread writes it
    const auto first = std::max (taken.load (std::memory_order_acquire), oldestKept (end));

    for (auto p = first; p < end; ++p)
        if (items[p % capacity].load (std::memory_order_relaxed) == number)
            return;

    // Claim before writing the slot: a consumer that copied the slot's new value then sees
    // the claim and discards what it copied of the number that was pushed out.
    claimed.store (end + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    items[end % capacity].store (number, std::memory_order_relaxed);
    written.store (end + 1, std::memory_order_release);
}

MidiLearnCapture::Numbers MidiLearnCapture::takeAll() noexcept
{
    for (;;)
    {
        auto start = taken.load (std::memory_order_acquire);
        const auto end = written.load (std::memory_order_acquire);
        const auto first = std::max (start, oldestKept (end));

        std::array<std::int32_t, capacity> copied {};

        for (auto p = first; p < end; ++p)
            copied[static_cast<size_t> (p - first)] = items[p % capacity].load (std::memory_order_relaxed);

        // Slots below the newest claim minus the capacity may have been overwritten while
        // they were copied; those numbers count as pushed out.
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto valid = std::max (first, oldestKept (claimed.load (std::memory_order_relaxed)));

        Numbers result;

        for (auto p = valid; p < end; ++p)
            result.items[static_cast<size_t> (result.count++)] = copied[static_cast<size_t> (p - first)];

        // Another consumer took or emptied the capture meanwhile: its numbers are not ours.
        if (taken.compare_exchange_strong (start, std::max (start, end), std::memory_order_acq_rel))
            return result;
    }
}
} // namespace varnix

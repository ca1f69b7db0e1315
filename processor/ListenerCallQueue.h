#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace varnix
{
/** One listener call that a thread other than the message thread asked for: which
    list, and the arguments of its callback. */
struct ListenerCall
{
    enum class Kind : std::uint8_t
    {
        hostTransport,
        patternChanged,
        mappingInfoChanged,
        midiPing,
        noteLearned,
        controllerLearned
    };

    Kind kind = Kind::hostTransport;
    std::int32_t first = 0;
    std::int32_t second = 0;
};

/** Carries listener calls from the audio thread and the background thread to the
    message thread, which alone touches the listener lists.

    Any number of producers, one consumer (the message thread). Fixed size and
    lock-free (a bounded ring with a sequence number per slot), so the audio thread
    may post without allocating, locking or waiting. A full queue drops the call:
    the calls it carries are notifications that the next one supersedes. */
class ListenerCallQueue
{
public:
    static constexpr std::size_t capacity = 256; // a power of two

    ListenerCallQueue() noexcept
    {
        for (std::size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Any thread. False when the queue is full and the call was dropped. */
    bool push (const ListenerCall& call) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& slot = slots[position & (capacity - 1)];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t)sequence - (std::intptr_t)position;

            if (difference == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    slot.call = call;
                    slot.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** The consumer only. False when nothing is waiting. */
    bool pop (ListenerCall& call) noexcept
    {
        const auto position = readPosition.load (std::memory_order_relaxed);
        auto& slot = slots[position & (capacity - 1)];
        const auto sequence = slot.sequence.load (std::memory_order_acquire);

        if ((std::intptr_t)sequence - (std::intptr_t) (position + 1) < 0)
            return false;

        call = slot.call;
        slot.sequence.store (position + capacity, std::memory_order_release);
        readPosition.store (position + 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct Slot
    {
        std::atomic<std::size_t> sequence { 0 };
        ListenerCall call;
    };

    std::array<Slot, capacity> slots;
    std::atomic<std::size_t> writePosition { 0 };
    std::atomic<std::size_t> readPosition { 0 };
};
} // namespace varnix

#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace varnix
{
/** Hands whole copies of a value that one thread owns to one other thread, without a
    lock and without either side waiting: three copies, of which the writer fills one,
    the reader holds one, and the third is the latest published, swapped between them
    with one atomic exchange each.

    The writer (the audio thread for the keyboard) calls publish; the reader (the message
    thread) calls latest, which takes the newest published copy when there is one and
    otherwise keeps the one it holds. Neither ever sees a copy the other is still writing
    or reading. One writer and one reader; T's copy must not allocate where the writer
    runs on the audio thread. */
template <typename T>
class PublishedSnapshot
{
public:
    PublishedSnapshot() = default;

    /** Writer only: copies value into the writer's buffer and makes it the latest. */
    void publish (const T& value) noexcept
    {
        buffers[writeIndex] = value;
        const auto previous = middle.exchange (static_cast<std::uint8_t> (writeIndex | freshBit), std::memory_order_acq_rel);
        writeIndex = static_cast<std::uint8_t> (previous & indexMask);
    }

    /** Reader only: the latest published copy (a default T until the first publish). The
        reference stays valid and unchanged until this reader calls latest again. */
    const T& latest() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshBit) != 0)
        {
            const auto previous = middle.exchange (readIndex, std::memory_order_acq_rel);
            readIndex = static_cast<std::uint8_t> (previous & indexMask);
        }

        return buffers[readIndex];
    }

private:
    static constexpr std::uint8_t indexMask = 3;
    static constexpr std::uint8_t freshBit = 4;

    std::array<T, 3> buffers {};
    std::uint8_t writeIndex = 0; // writer only
    std::uint8_t readIndex = 1;  // reader only
    /** The third buffer's index, with freshBit while it holds a copy the reader has not taken. */
    std::atomic<std::uint8_t> middle { 2 };

    PublishedSnapshot (const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator= (const PublishedSnapshot&) = delete;
};
} // namespace varnix

#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace varnix
{
/** Note or controller numbers captured for MIDI learn, on their way from the audio thread
    to whoever hands them to the mapping dialog.

    The captured numbers form a lock-free, fixed-size FIFO that holds at most 128 numbers in
    arrival order: a number that is already waiting is not added again, and a new number
    arriving while 128 wait pushes the oldest out.

    Threads:
    - written by the audio thread only: add (the single producer);
    - read by the message thread: startCapturing, takeAll and getCount (the consumer side).
      The consumer side only ever moves its read position forward by compare-and-swap, so a
      second consuming thread (a background thread draining while the message thread starts a
      capture) never receives a number twice;
    - the capturing flag is written by the message thread and read by the audio thread.

    Overwriting the oldest entry while a consumer copies it is detected (the producer claims
    a position before it writes the slot, and the consumer re-reads the claim after copying),
    so a consumer never hands out a number from a slot that was overwritten under it. */
class MidiLearnCapture
{
public:
    static constexpr int capacity = 128;

    /** What a consumer takes out: the waiting numbers, oldest first. */
    struct Numbers
    {
        std::array<std::int32_t, capacity> items {};
        int count = 0;
    };

    MidiLearnCapture() noexcept;

    MidiLearnCapture (const MidiLearnCapture&) = delete;
    MidiLearnCapture& operator= (const MidiLearnCapture&) = delete;

    //==============================================================================
    // Message thread

    /** Empties the capture, then lets the audio thread add numbers. */
    void startCapturing() noexcept;
    void stopCapturing() noexcept { capturing.store (false); }

    /** Takes every waiting number out, oldest first. */
    Numbers takeAll() noexcept;

    /** Drops every waiting number. */
    void clear() noexcept;

    //==============================================================================
    // Any thread

    bool isCapturing() const noexcept { return capturing.load(); }

    /** Numbers waiting to be taken, 0..128. */
    int getCount() const noexcept;

    //==============================================================================
    // Audio thread

    /** Appends the number unless it is already waiting; with 128 waiting the oldest is
        dropped. Called whether or not capturing is on: the caller decides. */
    void add (std::int32_t number) noexcept;

private:
    using Position = std::uint64_t;

    static Position oldestKept (Position end) noexcept { return end > capacity ? end - capacity : 0; }
    void advanceTakenTo (Position end) noexcept;

    // Written by the message thread, read by the audio thread.
    std::atomic<bool> capturing { false };

    // The number with position p is in items[p % capacity]. Written by the audio thread,
    // read by the consuming thread.
    std::array<std::atomic<std::int32_t>, capacity> items;

    // Positions count every number ever added; 64 bits never wrap in practice.
    // claimed and written: audio thread writes, consumers read. taken: consumers write,
    // the audio thread reads (for the duplicate test).
    std::atomic<Position> claimed { 0 };
    std::atomic<Position> written { 0 };
    std::atomic<Position> taken { 0 };

    static_assert (std::atomic<Position>::is_always_lock_free, "the capture must stay lock-free");
    static_assert (std::atomic<std::int32_t>::is_always_lock_free, "the capture must stay lock-free");
};
} // namespace varnix

#pragma once

#include <atomic>
#include <cstdint>

namespace varnix
{
/** One engine cell: a 32-bit value (or a flag byte) that the message thread writes with a
    single atomic exchange and the audio thread reads with a plain (relaxed) load, never
    under a lock. There is no invariant across cells, so relaxed ordering is enough: the
    player tolerates any mix of old and new cells.

    Copying a cell copies its current value; records made of cells (a pattern, a step) can
    therefore be copied cell by cell into private copies (editor, MIDI export). */
template <typename T>
class Cell
{
public:
    constexpr Cell() noexcept : value (T {}) {}
    constexpr Cell (T initial) noexcept : value (initial) {}
    Cell (const Cell& other) noexcept : value (other.get()) {}

    Cell& operator= (const Cell& other) noexcept
    {
        set (other.get());
        return *this;
    }

    Cell& operator= (T newValue) noexcept
    {
        set (newValue);
        return *this;
    }

    operator T() const noexcept { return get(); }

    T get() const noexcept { return value.load (std::memory_order_relaxed); }

    /** One atomic exchange; returns the previous value. */
    T set (T newValue) noexcept { return value.exchange (newValue); }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "engine cells must be lock-free");
};

using IntCell = Cell<std::int32_t>;
using ByteCell = Cell<std::uint8_t>;
using FloatCell = Cell<float>;
} // namespace varnix

#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace platform::system
{
/** The crash log file's path in the system's own characters, kept ahead of any crash. Two
    buffers, so that naming the file again (every instance does) never changes the one a
    crash may be reading: the other is filled, then made current. Only platform/ uses it. */
template <typename Character, int capacity>
class CrashLogPath
{
public:
    /** Any thread; an empty or too long text names no file. */
    void set (const Character* text)
    {
        using Traits = std::char_traits<Character>;
        const std::lock_guard<std::mutex> lock (writerLock);
        const auto now = current.load();
        const auto length = Traits::length (text);

        if (now >= 0 && Traits::length (paths[now]) == length && Traits::compare (paths[now], text, length) == 0)
            return;

        if (length == 0 || length >= (std::size_t)capacity)
        {
            current = -1;
            return;
        }

        const int next = now == 0 ? 1 : 0;
        Traits::copy (paths[next], text, length + 1);
        current = next;
    }

    /** The path, or nullptr when none is named. No lock, no allocation. */
    const Character* get() const noexcept
    {
        const auto now = current.load();
        return now >= 0 ? paths[now] : nullptr;
    }

private:
    Character paths[2][capacity] {};
    std::atomic<int> current { -1 }; // -1: none named
    std::mutex writerLock;            // one writer at a time
};
} // namespace platform::system

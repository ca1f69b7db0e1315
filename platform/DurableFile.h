#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Writes out what the stream still buffers and asks the system to put the
    file's data on the disk (FlushFileBuffers on Windows, fsync on POSIX), so
    that a log line written just before a crash survives it.
    Returns false when the stream is not open or the flush failed. */
bool flushToDisk (juce::FileOutputStream& stream);
} // namespace platform

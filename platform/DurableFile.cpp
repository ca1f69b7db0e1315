#include "platform/DurableFile.h"

namespace platform
{
bool flushToDisk (juce::FileOutputStream& stream)
{
    if (stream.failedToOpen())
        return false;

    // JUCE's FileOutputStream::flush() ends in FlushFileBuffers on Windows
    // and fsync on POSIX; its status tells whether that worked.
    stream.flush();
    return stream.getStatus().wasOk();
}
} // namespace platform

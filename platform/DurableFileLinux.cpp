#include "platform/SystemCalls.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system
{
int createNewFile (const juce::File& file, int permissions)
{
    // O_EXCL refuses a name that exists, whoever made it.
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   static_cast<mode_t> (permissions));
}

std::int64_t writeFile (int descriptor, const void* data, std::size_t numBytes)
{
    return ::write (descriptor, data, numBytes);
}

bool syncFile (int descriptor)
{
    return ::fsync (descriptor) == 0;
}

bool closeFile (int descriptor)
{
    return ::close (descriptor) == 0;
}

void removeFile (const juce::File& file)
{
    ::unlink (file.getFullPathName().toRawUTF8());
}

bool makeFolder (const juce::File& folder, int permissions)
{
    return ::mkdir (folder.getFullPathName().toRawUTF8(), static_cast<mode_t> (permissions)) == 0;
}

void syncFolder (const juce::File& folder)
{
    // fsync of the folder, so that a rename in it survives a power cut.
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    ::fsync (descriptor);
    ::close (descriptor);
}
} // namespace platform::system

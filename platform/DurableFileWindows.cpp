#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace platform::system
{
int createNewFile (const juce::File& file, int permissions)
{
    // The C library's descriptor over CreateFileW (CREATE_NEW): a name that exists is
    // refused, whoever made it. Windows has no permission bits: a file made without any
    // write permission is marked read-only, every other one is writable.
    const int mode = (permissions & 0222) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    return ::_wopen (windows::widePath (file), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, mode);
}

std::int64_t writeFile (int descriptor, const void* data, std::size_t numBytes)
{
    return ::_write (descriptor, data, static_cast<unsigned int> (std::min<std::size_t> (numBytes, INT_MAX)));
}

bool syncFile (int descriptor)
{
    // What the C library still holds goes to the system with every _write; the system's
    // buffers go to the disk here.
    const auto handle = reinterpret_cast<HANDLE> (::_get_osfhandle (descriptor));
    if (handle == INVALID_HANDLE_VALUE)
    {
        errno = EBADF;
        return false;
    }

    return FlushFileBuffers (handle) != 0 || windows::failWithLastError();
}

bool closeFile (int descriptor)
{
    return ::_close (descriptor) == 0;
}

void removeFile (const juce::File& file)
{
    DeleteFileW (windows::widePath (file));
}

bool makeFolder (const juce::File& folder, int)
{
    return CreateDirectoryW (windows::widePath (folder), nullptr) != 0 || windows::failWithLastError();
}

void syncFolder (const juce::File&)
{
    // Nothing is done: Windows has no flush of a folder's entries of its own. NTFS journals
    // its metadata, so a rename that returned survives a crash or is undone whole; the
    // file's own bytes were flushed (FlushFileBuffers) before it was moved into place.
}
} // namespace platform::system

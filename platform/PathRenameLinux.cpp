/*
 * Renames, swaps and hard-links paths with one kernel call each, giving true on success and
 * otherwise leaving the reason in errno.
 */
#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
 #define RENAME_EXCHANGE (1 << 1)
#endif

namespace platform::system
{
namespace
{
    // Keeps one contract in all three branches: 0 on success, or -1 with errno set.
    int renameAt2 (const char* from, const char* to, unsigned int flags)
    {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
        return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, flags);
#elif defined(SYS_renameat2)
        return static_cast<int> (::syscall (SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
#else
        (void)from;
        (void)to;
        (void)flags;
        errno = ENOSYS;
        return -1;
#endif
    }
} // namespace

bool renamePath (const juce::File& from, const juce::File& to)
{
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool exchangePaths (const juce::File& first, const juce::File& second)
{
    // With this flag both paths must exist, and neither name is missing at any moment of the swap.
    return renameAt2 (first.getFullPathName().toRawUTF8(), second.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0;
}

bool linkPath (const juce::File& existing, const juce::File& newName)
{
    // Unlike renamePath, this fails when newName exists (EEXIST) rather than replacing it.
    return ::link (existing.getFullPathName().toRawUTF8(), newName.getFullPathName().toRawUTF8()) == 0;
}
} // namespace platform::system

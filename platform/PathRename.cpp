#include "platform/PathRename.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
 #define RENAME_EXCHANGE (1 << 1)
#endif

namespace platform
{
namespace
{
    std::mutex interceptorLock;
    std::shared_ptr<const PathMoveInterceptor> interceptorSlot; // guarded by interceptorLock

    /** 0, or the errno the test's interceptor wants the call to fail with. */
    int intercepted (PathMove move, const juce::File& from, const juce::File& to)
    {
        std::shared_ptr<const PathMoveInterceptor> interceptor;
        {
            const std::lock_guard<std::mutex> lock (interceptorLock);
            interceptor = interceptorSlot;
        }

        return interceptor != nullptr && *interceptor ? (*interceptor) (move, from, to) : 0;
    }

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
    if (const auto refused = intercepted (PathMove::rename, from, to); refused != 0)
    {
        errno = refused;
        return false;
    }

    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool exchangePaths (const juce::File& first, const juce::File& second)
{
    if (const auto refused = intercepted (PathMove::exchange, first, second); refused != 0)
    {
        errno = refused;
        return false;
    }

    return renameAt2 (first.getFullPathName().toRawUTF8(), second.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0;
}

void setPathMoveInterceptor (PathMoveInterceptor interceptor)
{
    auto shared = std::make_shared<const PathMoveInterceptor> (std::move (interceptor));
    const std::lock_guard<std::mutex> lock (interceptorLock);
    interceptorSlot = std::move (shared);
}

void clearPathMoveInterceptor()
{
    const std::lock_guard<std::mutex> lock (interceptorLock);
    interceptorSlot.reset();
}
} // namespace platform

/*
 * Passes renames, exchanges and hard links on to the system layer, after letting an interceptor
 * refuse the first two with an errno. A second slot holds the interceptor for single rename tries,
 * which refusedRenameTry consults. One mutex guards both slots and is not held while an
 * interceptor runs.
 */
#include "platform/PathRename.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{
    std::mutex interceptorLock;
    std::shared_ptr<const PathMoveInterceptor> interceptorSlot; // guarded by interceptorLock
    std::shared_ptr<const RenameTryInterceptor> tryInterceptorSlot; // guarded by interceptorLock

    /** 0, or the errno the test's interceptor wants the call to fail with. */
    int intercepted (PathMove move, const juce::File& from, const juce::File& to)
    {
        std::shared_ptr<const PathMoveInterceptor> interceptor;
        {
            const std::lock_guard<std::mutex> lock (interceptorLock);
            // The copied pointer keeps the interceptor alive once the lock is released. It can
            // therefore set or clear interceptors itself without locking this non-recursive mutex
            // twice.
            interceptor = interceptorSlot;
        }

        // An empty std::function counts as no interceptor, since calling one would throw.
        return interceptor != nullptr && *interceptor ? (*interceptor) (move, from, to) : 0;
    }
} // namespace

bool renamePath (const juce::File& from, const juce::File& to)
{
    if (const auto refused = intercepted (PathMove::rename, from, to); refused != 0)
    {
        // An interceptor that returns EXDEV, say, makes this call fail with errno EXDEV before the
        // system layer is reached.
        errno = refused;
        return false;
    }

    return system::renamePath (from, to);
}

bool exchangePaths (const juce::File& first, const juce::File& second)
{
    if (const auto refused = intercepted (PathMove::exchange, first, second); refused != 0)
    {
        errno = refused;
        return false;
    }

    return system::exchangePaths (first, second);
}

bool linkPath (const juce::File& existing, const juce::File& newName)
{
    return system::linkPath (existing, newName);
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
    // A call that copied the pointer earlier may still be running the interceptor after this
    // returns, so whatever it captured by reference must outlive that call.
    interceptorSlot.reset();
}

void setRenameTryInterceptor (RenameTryInterceptor interceptor)
{
    auto shared = std::make_shared<const RenameTryInterceptor> (std::move (interceptor));
    const std::lock_guard<std::mutex> lock (interceptorLock);
    tryInterceptorSlot = std::move (shared);
}

void clearRenameTryInterceptor()
{
    const std::lock_guard<std::mutex> lock (interceptorLock);
    tryInterceptorSlot.reset();
}

namespace system
{
    std::uint32_t refusedRenameTry (int tryNumber, const juce::File& from, const juce::File& to)
    {
        std::shared_ptr<const RenameTryInterceptor> interceptor;
        {
            const std::lock_guard<std::mutex> lock (interceptorLock);
            interceptor = tryInterceptorSlot;
        }
        // Unlike in intercepted(), a non-zero result goes back to the caller as it is, and errno
        // is not set here.
        return interceptor != nullptr && *interceptor ? (*interceptor) (tryNumber, from, to) : 0;
    }
} // namespace system
} // namespace platform

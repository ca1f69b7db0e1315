/*
 * Passes a request to drop waiting input to the system's form, or to a replacement function while
 * one is set.
 */
#include "platform/QueuedInput.h"

#include "platform/WindowSystemCalls.h"

namespace platform
{
namespace
{
    std::function<void()>& discardOverride() // message thread
    {
        static std::function<void()> discard;
        return discard;
    }
} // namespace

void discardQueuedInput()
{
    if (const auto& discard = discardOverride())
    {
        // The replacement stands in fully: the real queue is left as it is.
        discard();
        return;
    }
    system::discardQueuedInput();
}

void setQueuedInputDiscardOverride (std::function<void()> discard)
{
    discardOverride() = std::move (discard);
}

void clearQueuedInputDiscardOverride()
{
    discardOverride() = nullptr;
}
} // namespace platform

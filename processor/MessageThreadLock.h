#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace varnix
{
/** Keeps JUCE's message thread out while a call of the host runs on a thread of the host's.

    On Linux JUCE's VST3 wrapper runs the plug-in's message loop on a thread of its own
    until a host attaches its run loop, while the host builds the plug-in and opens its
    view on the host's thread. The wrapper takes the message manager's lock itself around
    the editor's creation and deletion, but not around the plug-in's construction, during
    which the message thread may already run the instance's timers (the processor starts
    them) and other instances' work on the process-wide objects. Held here, the host's
    thread counts as the message thread (JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED) and is alone
    with both.

    On the message thread itself (every host on Windows and macOS) nothing is waited for;
    without a message manager there is no message thread to keep out. */
class MessageThreadLock
{
public:
    MessageThreadLock()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace();
    }

    MessageThreadLock (const MessageThreadLock&) = delete;
    MessageThreadLock& operator= (const MessageThreadLock&) = delete;

private:
    std::optional<juce::MessageManagerLock> lock;
};
} // namespace varnix

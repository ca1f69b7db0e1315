/*
 * Holds one clipboard shared by all callers in the process: records, an automation track and a
 * text per type, behind static accessors that return references into a single store. Changing a
 * record through such a reference tells nobody; listeners hear only what goes through
 * callListeners, which the clearing methods call themselves.
 */
#include "editor/steps/Clipboard.h"

#include <algorithm>

namespace varnix
{
namespace
{
    // Records 0-7 are the group of type 2, 8-14 the types 3 to 9; record 15 has no type.
    constexpr int firstTypeRecord = Clipboard::groupSize;

    struct Store
    {
        Store() { automationTrack.stepCount = 0; }

        std::array<ClipboardSequecerData, Clipboard::numRecords> records;
        AutomationTrackData automationTrack;
        std::array<juce::String, Clipboard::numTypes> texts;
        std::vector<Clipboard::Listener*> listeners;
    };

    // Built on the first call, so it is ready whenever a caller first needs it.
    Store& store()
    {
        static Store instance;
        return instance;
    }

    // Listeners are called between the two steps: the record is already empty, but getText still
    // gives the old text.
    void clearType (int type)
    {
        Clipboard::getTypeRecord (type).clear();
        Clipboard::callListeners (type, Clipboard::getText (type));
        Clipboard::getText (type) = {};
    }
} // namespace

void ClipboardSequecerData::clear()
{
    values1.clear();
    values2.clear();
    values3.clear();
    number1 = 0;
    number2 = 2;
}

// Null and repeated registrations are ignored. The pointer is not owned, so a listener must remove
// itself before it is destroyed.
void Clipboard::addListener (Listener* listener)
{
    auto& listeners = store().listeners;
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void Clipboard::removeListener (Listener* listener)
{
    auto& listeners = store().listeners;
    const auto found = std::find (listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase (found);
}

void Clipboard::callListeners (int type, const juce::String& text)
{
    // A listener may leave (or make another leave) from inside its call: the walk goes over a
    // copy, and each listener is called only while it is still registered.
    const auto snapshot = store().listeners;
    const auto textCopy = text; // the caller's text may be cleared by a listener
    // Runs from the newest listener to the oldest; one added during the walk is not in the copy
    // and waits for the next call.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    {
        const auto& live = store().listeners;
        if (std::find (live.begin(), live.end(), *it) != live.end())
            (*it)->clipboardChanged (type, 1, textCopy);
    }
}

void Clipboard::clearGroup()
{
    for (int i = 0; i < groupSize; ++i)
        getGroupRecord (i).clear();

    callListeners (2, getText (2));
    getText (2) = {};
}

void Clipboard::clearAll()
{
    getAutomationTrack().stepCount = 0;
    // Unlike the other types, type 1 loses its text before its listeners are called.
    getText (1) = {};
    callListeners (1, getText (1));

    for (int type : { 9, 3, 4, 5, 6, 7, 8 })
        clearType (type);

    clearGroup();
}

ClipboardSequecerData& Clipboard::getRecord (int index)
{
    return store().records[(size_t) juce::jlimit (0, numRecords - 1, index)];
}

ClipboardSequecerData& Clipboard::getTypeRecord (int type)
{
    jassert (type >= 3 && type <= numTypes);
    // Type 3 maps to record 8 and type 9 to 8 + 9 - 3 = 14.
    return getRecord (firstTypeRecord + juce::jlimit (3, numTypes, type) - 3);
}

ClipboardSequecerData& Clipboard::getGroupRecord (int index)
{
    // Limited to the group first, so a bad index cannot reach a typed record.
    return getRecord (juce::jlimit (0, groupSize - 1, index));
}

AutomationTrackData& Clipboard::getAutomationTrack()
{
    return store().automationTrack;
}

juce::String& Clipboard::getText (int type)
{
    return store().texts[(size_t) (juce::jlimit (1, numTypes, type) - 1)];
}

int Clipboard::getNumListeners()
{
    return (int) store().listeners.size();
}
} // namespace varnix

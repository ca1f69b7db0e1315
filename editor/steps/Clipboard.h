#pragma once

#include "engine/SequencerConfig.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace varnix
{
/** One record of copied step data. Nothing in the product fills the clipboard yet: copies
    go through the copy popups and the processor's copy operations. The records exist so
    that clearing has a defined result and the listeners a defined protocol. */
class ClipboardSequecerData
{
public:
    /** Empties the first three arrays (their storage released), sets the first int to 0 and
        the second to 2. The other three arrays keep their contents. */
    virtual void clear();

    juce::Array<int> values1, values2, values3, values4, values5, values6;
    int number1 = 0;
    int number2 = 0;
};

/** The process-wide store of copied step and automation data, shared by every editor window
    of the process, with the listeners that are told when one of its nine types changes.

    Message thread only; no lock. A listener may remove itself or another listener from
    inside clipboardChanged: the running call skips none of the others and calls no removed
    listener afterwards. */
class Clipboard
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A type changed; clearing passes flag 1 and the type's text. */
        virtual void clipboardChanged (int type, int flag, const juce::String& text) = 0;
        /** The listener's name as a clipboard source. The clipboard never asks for it. */
        virtual juce::String getClipboardSourceName() = 0;
    };

    static constexpr int numTypes = 9;
    static constexpr int numRecords = 16;
    static constexpr int groupSize = 8;

    /** Appends a listener; null and a listener already in the list are ignored. */
    static void addListener (Listener* listener);
    /** Removes the first occurrence; an absent listener is ignored. */
    static void removeListener (Listener* listener);
    /** clipboardChanged (type, 1, text) on every listener, the one added last first. */
    static void callListeners (int type, const juce::String& text);

    /** Clears the group of eight records (type 2) and tells the listeners. */
    static void clearGroup();
    /** Clears every type, telling the listeners in the order 1, 9, 3, 4, 5, 6, 7, 8, 2.
        The editor calls it on Escape. */
    static void clearAll();

    // The store, readable for the components that build on it.
    static ClipboardSequecerData& getRecord (int index);
    /** The record of type 3 to 9; the group of type 2 is getGroupRecord. */
    static ClipboardSequecerData& getTypeRecord (int type);
    static ClipboardSequecerData& getGroupRecord (int index);
    static AutomationTrackData& getAutomationTrack();
    static juce::String& getText (int type);
    static int getNumListeners();

private:
    Clipboard() = delete;
};

/** The base of the components that listen to the clipboard. They register in their
    constructors and leave in their destructors: the clipboard does not notice a listener
    that is destroyed while still in its list. */
class ClipBoardBase : public Clipboard::Listener
{
public:
    ClipBoardBase() = default;
};
} // namespace varnix

// The pattern store's operations: store, load, clear, the modified test, the
// state-tree refresh after a load, and chaining to the next pattern at a
// pattern's end.
//
// Two kinds of caller share the cell work. On the message thread the operations
// run whole: gates, device sends and listener calls included. On the audio
// thread (pattern end, mapped pattern switch, host parameter) only the cell copies
// run, through the precomputed cell table, and atomic flags hand the rest to
// the drain loop of the processor's events on the message thread.

#include "processor/VarnixAudioProcessor.h"

#include "platform/Clock.h"
#include "state/AppSettings.h"
#include "state/StoredValues.h"

using namespace varnix;

namespace
{
/** Hands the keyboard, which the audio thread owns, the root note and scale mask of a
    load as the caller's thread allows. */
struct KeyboardHandOverTo : PatternBank::KeyboardFollower
{
    KeyboardHandOverTo (KeyboardState& k, bool audioThread) : keyboard (k), now (audioThread) {}

    void rootNoteApplied (int rootNote) noexcept override
    {
        if (now)
            keyboard.applySetting (KeyboardSetting::rootNote, rootNote);
        else
            keyboard.setRootNote (rootNote);
    }

    void scaleMaskApplied (int mask) noexcept override
    {
        if (now)
            keyboard.applySetting (KeyboardSetting::scaleMask, mask);
        else
            keyboard.setScaleMask (mask);
    }

    KeyboardState& keyboard;
    const bool now;
};

/** A host's own thread may neither rebuild the audio thread's tables nor post to the
    keyboard's queue, whose one producer is the message thread. */
struct NoKeyboardHandOver : PatternBank::KeyboardFollower
{
    void rootNoteApplied (int) noexcept override {}
    void scaleMaskApplied (int) noexcept override {}
};
} // namespace

//==============================================================================
// Cell work (any thread)

void VarnixAudioProcessor::storePatternCells (int block) noexcept
{
    if (!PatternStore::isBlock (block))
        return;

    if (PatternStore::isUserPattern (block))
        events.stamps.patternEditTime = 0;

    bank.storeCells (block);
}

bool VarnixAudioProcessor::applyBlockToEngine (int block, KeyboardHandOver keyboardHandOver) noexcept
{
    if (!PatternStore::isBlock (block))
        return false;

    if (keyboardHandOver == KeyboardHandOver::nextBlock)
    {
        NoKeyboardHandOver none;

        if (!bank.applyToEngine (block, none))
            return false;

        // The next block reads the engine's values instead.
        keyboardFromEngineRequested.store (true);
        return true;
    }

    KeyboardHandOverTo handOver (keyboard, keyboardHandOver == KeyboardHandOver::now);
    return bank.applyToEngine (block, handOver);
}

//==============================================================================
// Message thread

void VarnixAudioProcessor::storePattern (int pattern, bool sendToDevice)
{
    if (!PatternStore::isBlock (pattern))
        return;

    const bool isInternalBlock = pattern == PatternStore::editBlock || pattern == PatternStore::snapshotBlock;

    // The edit and snapshot blocks are always written, or a copy action or the
    // modified test without a ready device would lose the user's edits.
    if (!isInternalBlock && !edition->mayStoreUserPattern())
        return;

    storePatternCells (pattern);

    const bool announced = PatternStore::isUserPattern (pattern) && sendToDevice;

    if (announced)
        countFilledPatterns();

    edition->patternStored (pattern, announced);
}

void VarnixAudioProcessor::clearPattern (int pattern)
{
    const bool storedPatternGoes = PatternStore::isUserPattern (pattern) &&
                                   bank.getStoredValue (pattern, StateIds::patternNo) > 0.0f;
    bank.clearPattern (pattern);

    // The stand-alone edition's host keeps the stored patterns: one that goes is a change.
    if (storedPatternGoes)
        markHostStateChanged();
}

void VarnixAudioProcessor::markHostStateChanged() noexcept
{
    edition->hostStateChanged();
}

bool VarnixAudioProcessor::loadPattern (int pattern, bool storeModifiedFirst, int patternNumber)
{
    if (!PatternStore::isBlock (pattern))
        return events.requests.isRaised (Request::stateRefresh);

    const int target = edition->loadTarget (pattern, patternNumber);
    const int current = config.patternNumber.get();

    if (storeModifiedFirst && target != current && PatternStore::isUserPattern (current)
        && edition->storesBeforeLoad (pattern, current, PatternBank::Comparer::messageThread))
    {
        storePattern (current, false);
        countFilledPatterns();
        edition->storedBeforeLoad (current);
        callPatternChangedListeners (0, true);
    }

    applyBlockToEngine (pattern, KeyboardHandOver::queue);

    // Loading the edit or default block changes the values, not the pattern number.
    if (PatternStore::isUserPattern (target))
    {
        events.stamps.patternEditTime = 0;
        config.patternNumber.set (target);
        events.requests.raise (Request::followPatternInHost);
    }

    const bool previous = events.requests.raise (Request::stateRefresh);
    events.requests.raise (Request::stateRefreshFromLoad);
    return previous;
}

void VarnixAudioProcessor::loadDefaultPattern()
{
    loadPattern (PatternStore::defaultBlock, true);
}

bool VarnixAudioProcessor::isPatternModified (int pattern)
{
    return bank.isModified (pattern);
}

void VarnixAudioProcessor::refreshStateTree()
{
    state.refreshFromEngine();
}

//==============================================================================
// Audio thread

void VarnixAudioProcessor::loadPatternFromAudioThread (int pattern) noexcept
{
    loadPatternCells (pattern, KeyboardHandOver::now);
}

void VarnixAudioProcessor::loadPatternCells (int pattern, KeyboardHandOver keyboardHandOver) noexcept
{
    if (!PatternStore::isBlock (pattern))
        return;

    const int current = config.patternNumber.get();

    if (pattern != current && PatternStore::isUserPattern (current))
    {
        // The audio thread and a host's own thread compare with snapshots of their own,
        // never with the message thread's block 17.
        const auto comparer = keyboardHandOver == KeyboardHandOver::now ? PatternBank::Comparer::audioThread
                                                                         : PatternBank::Comparer::hostThread;

        if (edition->storesBeforeLoad (pattern, current, comparer))
        {
            storePatternCells (current);
            countFilledPatterns();
            // The device store, the filled list and the listeners follow on the message thread.
            events.patternsStoredOffMessageThread.fetch_or (1u << current);
            events.requests.raise (Request::finishPatternStores);
        }
    }

    // A host restore is writing the block on the message thread: the load is not made,
    // and the restore ends with a load of its own.
    if (!applyBlockToEngine (pattern, keyboardHandOver))
        return;

    if (PatternStore::isUserPattern (pattern))
    {
        events.stamps.patternEditTime = 0;
        config.patternNumber.set (pattern);
        events.requests.raise (Request::followPatternInHost);
    }

    events.requests.raise (Request::stateRefresh);
    events.requests.raise (Request::stateRefreshFromLoad);
}

void VarnixAudioProcessor::applyKeyboardFromEngineIfAsked() noexcept
{
    if (!keyboardFromEngineRequested.exchange (false))
        return;

    keyboard.applySetting (KeyboardSetting::rootNote, config.rootNote.get());
    keyboard.applySetting (KeyboardSetting::scaleMask, config.scaleNotes.get());
}

void VarnixAudioProcessor::advanceToNextPattern() noexcept
{
    const int target = bank.choosePatternAtEnd();

    // A target from outside (a "nextpattern" the device sent) that names no user
    // pattern is not loaded.
    if (PatternStore::isUserPattern (target))
        loadPatternFromAudioThread (target);
}

void VarnixAudioProcessor::patternEndTrampoline (void* processor)
{
    static_cast<VarnixAudioProcessor*> (processor)->advanceToNextPattern();
}

PatternEndCallback VarnixAudioProcessor::getPatternEndCallback() noexcept
{
    return { &VarnixAudioProcessor::patternEndTrampoline, this };
}

//==============================================================================
// Message thread follow-up of loads off the message thread

void VarnixAudioProcessor::finishPatternStores()
{
    const auto stored = events.patternsStoredOffMessageThread.exchange (0);

    if (stored == 0)
        return;

    edition->storedOffMessageThread (stored);
    callPatternChangedListeners (0, true);
}

// The pattern store's operations: store, load, clear, and chaining to the next
// pattern at a pattern's end.
//
// Two kinds of caller share the cell work. On the message thread the operations
// run whole: gates, device sends and listener calls included. On the audio
// thread (pattern end, mapped pattern switch, host parameter) only the cell copies
// run, through the precomputed cell table, and atomic flags hand the rest to
// the drain loop of the processor's events on the message thread.

#include "processor/PatternLoads.h"

#include "processor/ProcessorEdition.h"
#include "processor/ProcessorEvents.h"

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

void PatternLoads::storePatternCells (int block) noexcept
{
    if (!PatternStore::isBlock (block))
        return;

    if (PatternStore::isUserPattern (block))
        parts.events.stamps.patternEditTime = 0;

    parts.bank.storeCells (block);
}

bool PatternLoads::applyBlockToEngine (int block, KeyboardHandOver keyboardHandOver) noexcept
{
    if (!PatternStore::isBlock (block))
        return false;

    if (keyboardHandOver == KeyboardHandOver::nextBlock)
    {
        NoKeyboardHandOver none;

        if (!parts.bank.applyToEngine (block, none))
            return false;

        // The next block reads the engine's values instead.
        keyboardFromEngineRequested.store (true);
        return true;
    }

    KeyboardHandOverTo handOver (parts.keyboard, keyboardHandOver == KeyboardHandOver::now);
    return parts.bank.applyToEngine (block, handOver);
}

//==============================================================================
// Message thread

void PatternLoads::storePattern (int pattern, bool sendToDevice)
{
    if (!PatternStore::isBlock (pattern))
        return;

    const bool isInternalBlock = pattern == PatternStore::editBlock || pattern == PatternStore::snapshotBlock;

    // The edit and snapshot blocks are always written, or a copy action or the
    // modified test without a ready device would lose the user's edits.
    if (!isInternalBlock && !parts.edition.mayStoreUserPattern())
        return;

    storePatternCells (pattern);

    const bool announced = PatternStore::isUserPattern (pattern) && sendToDevice;

    if (announced)
        parts.bank.countFilledPatterns();

    parts.edition.patternStored (pattern, announced);
}

void PatternLoads::clearPattern (int pattern)
{
    const bool storedPatternGoes = PatternStore::isUserPattern (pattern) &&
                                   parts.bank.getStoredValue (pattern, StateIds::patternNo) > 0.0f;
    parts.bank.clearPattern (pattern);

    // The stand-alone edition's host keeps the stored patterns: one that goes is a change.
    if (storedPatternGoes)
        markHostStateChanged();
}

void PatternLoads::markHostStateChanged() noexcept
{
    parts.edition.hostStateChanged();
}

bool PatternLoads::loadPattern (int pattern, bool storeModifiedFirst, int patternNumber)
{
    if (!PatternStore::isBlock (pattern))
        return parts.events.requests.isRaised (Request::stateRefresh);

    const int target = parts.edition.loadTarget (pattern, patternNumber);
    const int current = parts.config.patternNumber.get();

    if (storeModifiedFirst && target != current && PatternStore::isUserPattern (current)
        && parts.edition.storesBeforeLoad (pattern, current, PatternBank::Comparer::messageThread))
    {
        storePattern (current, false);
        parts.bank.countFilledPatterns();
        parts.edition.storedBeforeLoad (current);
        parts.events.callPatternChangedListeners (0, true);
    }

    applyBlockToEngine (pattern, KeyboardHandOver::queue);

    // Loading the edit or default block changes the values, not the pattern number.
    if (PatternStore::isUserPattern (target))
    {
        parts.events.stamps.patternEditTime = 0;
        parts.config.patternNumber.set (target);
        parts.events.requests.raise (Request::followPatternInHost);
    }

    const bool previous = parts.events.requests.raise (Request::stateRefresh);
    parts.events.requests.raise (Request::stateRefreshFromLoad);
    return previous;
}

//==============================================================================
// Audio thread

void PatternLoads::loadPatternFromAudioThread (int pattern) noexcept
{
    loadPatternCells (pattern, KeyboardHandOver::now);
}

void PatternLoads::loadPatternFromHostThread (int pattern) noexcept
{
    loadPatternCells (pattern, KeyboardHandOver::nextBlock);
}

void PatternLoads::loadPatternCells (int pattern, KeyboardHandOver keyboardHandOver) noexcept
{
    if (!PatternStore::isBlock (pattern))
        return;

    const int current = parts.config.patternNumber.get();

    if (pattern != current && PatternStore::isUserPattern (current))
    {
        // The audio thread and a host's own thread compare with snapshots of their own,
        // never with the message thread's block 17.
        const auto comparer = keyboardHandOver == KeyboardHandOver::now ? PatternBank::Comparer::audioThread
                                                                         : PatternBank::Comparer::hostThread;

        if (parts.edition.storesBeforeLoad (pattern, current, comparer))
        {
            storePatternCells (current);
            parts.bank.countFilledPatterns();
            // The device store, the filled list and the listeners follow on the message thread.
            parts.events.patternsStoredOffMessageThread.fetch_or (1u << current);
            parts.events.requests.raise (Request::finishPatternStores);
        }
    }

    // A host restore is writing the block on another thread: the load is not made, and
    // the restore ends with a load of its own.
    applyLoadedPattern (pattern, keyboardHandOver);
}

bool PatternLoads::loadRestoredPatternFromHostThread (int pattern) noexcept
{
    if (!PatternStore::isBlock (pattern))
        return false;

    return applyLoadedPattern (pattern, KeyboardHandOver::nextBlock);
}

bool PatternLoads::applyLoadedPattern (int pattern, KeyboardHandOver keyboardHandOver) noexcept
{
    if (!applyBlockToEngine (pattern, keyboardHandOver))
        return false;

    if (PatternStore::isUserPattern (pattern))
    {
        parts.events.stamps.patternEditTime = 0;
        parts.config.patternNumber.set (pattern);
        parts.events.requests.raise (Request::followPatternInHost);
    }

    parts.events.requests.raise (Request::stateRefresh);
    parts.events.requests.raise (Request::stateRefreshFromLoad);
    return true;
}

void PatternLoads::applyKeyboardFromEngine() noexcept
{
    parts.keyboard.applySetting (KeyboardSetting::rootNote, parts.config.rootNote.get());
    parts.keyboard.applySetting (KeyboardSetting::scaleMask, parts.config.scaleNotes.get());
}

void PatternLoads::advanceToNextPattern() noexcept
{
    const int target = parts.bank.choosePatternAtEnd();

    // A target from outside (a "nextpattern" the device sent) that names no user
    // pattern is not loaded.
    if (PatternStore::isUserPattern (target))
        loadPatternFromAudioThread (target);
}

void PatternLoads::patternEndTrampoline (void* loads)
{
    static_cast<PatternLoads*> (loads)->advanceToNextPattern();
}

//==============================================================================
// Message thread follow-up of loads off the message thread

void PatternLoads::finishPatternStores()
{
    const auto stored = parts.events.patternsStoredOffMessageThread.exchange (0);

    if (stored == 0)
        return;

    parts.edition.storedOffMessageThread (stored);
    parts.events.callPatternChangedListeners (0, true);
}

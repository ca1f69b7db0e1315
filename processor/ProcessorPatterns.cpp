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
#include "processor/state/AppSettings.h"
#include "processor/state/EngineValueAccess.h"
#include "processor/state/StoredValues.h"

using namespace varnix;

namespace
{
// The block format version every stored pattern carries.
constexpr int blockFormatVersion = 1;

juce::var engineValueOf (SequencerConfig& config, const juce::Identifier& id)
{
    const auto ref = engineCellFor (config, recogniseIdentifier (id));

    if (ref.intCell != nullptr)
        return (int)ref.intCell->get();

    if (ref.byteCell != nullptr)
        return ref.byteCell->get() != 0;

    return {};
}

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
    // The engine already holds these values: this processor must not hear them again.
    auto set = [this] (const juce::Identifier& id, const juce::var& value)
    { stateTree.setPropertyExcludingListener (this, id, value, undoManager); };

    auto setFromEngine = [this, &set] (const juce::Identifier& id) { set (id, engineValueOf (config, id)); };

    set (StateIds::loadingPattern, 1);

    for (int step = 1; step <= stepCount; ++step)
    {
        set (familyMember (Family::stepChordClearPulse, step), 0);
        set (familyMember (Family::stepChordClearPulse, step), 1);
    }

    set (StateIds::version, blockFormatVersion);
    set (StateIds::patternNo, (int)config.patternNumber.get());

    static const juce::Identifier* const namedValues[] = {
        &StateIds::noteLength,
        &StateIds::noteLengthNumerator,
        &StateIds::noteLengthDenominator,
        &StateIds::stepLengthOn,
        &StateIds::stepLengthPitch,
        &StateIds::stepLengthOctave,
        &StateIds::stepLengthDuration,
        &StateIds::stepLengthVelocity,
        &StateIds::stepLengthSwing,
        &StateIds::stepLengthDivider,
        &StateIds::stepLengthNoteRepeat,
        &StateIds::stepLength,
        &StateIds::playModeOn,
        &StateIds::playModePitch,
        &StateIds::playModeOctave,
        &StateIds::playModeDuration,
        &StateIds::playModeVelocity,
        &StateIds::playModeSwing,
        &StateIds::playModeDivider,
        &StateIds::playModeNoteRepeat,
        &StateIds::resetModeOn,
        &StateIds::resetModePitch,
        &StateIds::resetModeOctave,
        &StateIds::resetModeDuration,
        &StateIds::resetModeVelocity,
        &StateIds::resetModeSwing,
        &StateIds::resetModeDivider,
        &StateIds::resetModeNoteRepeat,
        &StateIds::stepOnProbMode,
        &StateIds::noteRepeatMode,
        &StateIds::nextPattern,
        &StateIds::lock,
        &StateIds::scale,
        &StateIds::rootNote,
        &StateIds::scaleNotes,
        &StateIds::pitchRange,
        &StateIds::barCount,
        &StateIds::swingOn,
        &StateIds::swing,
        &StateIds::transpose,
        &StateIds::octaveRangeMin,
        &StateIds::octaveRangeMax,
        &StateIds::durationRangeMin,
        &StateIds::durationRangeMax,
        &StateIds::velocityRangeMin,
        &StateIds::velocityRangeMax,
        &StateIds::swingRangeMin,
        &StateIds::swingRangeMax,
        &StateIds::dividerRangeMin,
        &StateIds::dividerRangeMax,
        &StateIds::noteRepeatRangeMin,
        &StateIds::noteRepeatRangeMax,
        &StateIds::octaveOffset,
        &StateIds::swingResolution,
    };

    for (const auto* id : namedValues)
        setFromEngine (*id);

    for (int section = 1; section <= sectionCount; ++section)
        setFromEngine (familyMember (Family::sectionReserved, section));

    static const Family stepFamilies[] = {
        Family::stepOnMode, Family::stepOnProbability, Family::stepOnRandom, Family::stepOnLock, Family::stepScaleBound, Family::stepPitch,
        Family::stepPitchRandom, Family::stepPitchLock, Family::stepOctave, Family::stepOctaveRandom, Family::stepOctaveLock, Family::stepDuration,
        Family::stepDurationRandom, Family::stepDurationLock, Family::stepVelocity, Family::stepVelocityRandom, Family::stepVelocityLock, Family::stepSwing,
        Family::stepSwingRandom, Family::stepSwingLock, Family::stepDivider, Family::stepDividerRandom, Family::stepDividerLock, Family::stepNoteRepeat,
        Family::stepNoteRepeatRandom, Family::stepNoteRepeatLock, Family::stepRepeatTransposeMode, Family::stepRepeatTransposeStart, Family::stepRepeatTransposeOffset,
    };

    for (int step = 1; step <= stepCount; ++step)
    {
        for (const auto family : stepFamilies)
            setFromEngine (familyMember (family, step));

        for (int slot = 1; slot <= chordCellCount; ++slot)
            setFromEngine (familyMember (Family::stepChordSlot, step, slot));

        set (familyMember (Family::stepChordReloadPulse, step), 0);
        set (familyMember (Family::stepChordReloadPulse, step), 1);
    }

    static const Family trackFamilies[] = {
        Family::trackOn, Family::trackMinimum, Family::trackMaximum, Family::trackDefaultValue, Family::trackStepLength,
        Family::trackNoteLength, Family::trackNoteLengthNumerator, Family::trackNoteLengthDenominator, Family::trackResetMode,
    };

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        for (const auto family : trackFamilies)
            setFromEngine (familyMember (family, track));

        for (int step = 1; step <= stepCount; ++step)
        {
            setFromEngine (familyMember (Family::trackStepValue, track, step));
            setFromEngine (familyMember (Family::trackStepMode, track, step));
        }
    }

    set (StateIds::loadingPattern, 0);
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

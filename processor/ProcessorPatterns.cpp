// The pattern store's operations: store, load, clear, the modified test, the
// state-tree refresh after a load, and chaining to the next pattern at a
// pattern's end.
//
// Two kinds of caller share the cell work. On the message thread the operations
// run whole: gates, device sends and listener calls included. On the audio
// thread (pattern end, mapped pattern switch, host parameter) only the cell copies
// run, through the precomputed cell table, and atomic flags hand the rest to
// handlePendingAudioThreadEvents on the message thread.

#include "processor/VarnixAudioProcessor.h"

#include "engine/Random.h"
#include "platform/Clock.h"
#include "processor/state/AppSettings.h"
#include "processor/state/EngineValueAccess.h"
#include "processor/state/StoredValues.h"

using namespace varnix;

namespace
{
// Fixed by the stored block format.
constexpr int patternNumberCell = 0;
constexpr int versionCell = 1;
constexpr int firstComparedCell = 3; // "patternno", "version" and "layout" never count as a change

// The device slot of the edit copy.
constexpr int editCopySlot = 108;

// The block format version every stored pattern carries.
constexpr int blockFormatVersion = 1;

bool isCellLeftAlone (const CellInfo& info) noexcept
{
    // "version", "layout", "setscalenotes" and "setpitchrange" have no engine
    // field; their cells keep what their own writers left.
    return info.field == EngineField::none || info.field == EngineField::patternNumber;
}

bool isClearedLast (const CellInfo& info) noexcept
{
    return info.field == EngineField::scaleNotes || info.field == EngineField::pitchRange ||
           info.field == EngineField::swingResolution;
}

juce::var engineValueOf (SequencerConfig& config, const juce::Identifier& id)
{
    const auto ref = engineCellFor (config, recogniseIdentifier (id));

    if (ref.intCell != nullptr)
        return (int)ref.intCell->get();

    if (ref.byteCell != nullptr)
        return ref.byteCell->get() != 0;

    return {};
}
} // namespace

//==============================================================================
// Cell work (any thread)

void VarnixAudioProcessor::storePatternCells (int block) noexcept
{
    if (!PatternStore::isBlock (block))
        return;

    if (PatternStore::isUserPattern (block))
        patternEditTime = 0;

    const auto& table = PatternSlotTable::get();

    patternStore.set (block, patternNumberCell,
                      toStoredForm (table.cell (patternNumberCell).storedForm, (std::int32_t)block));
    patternStore.set (block, versionCell,
                      toStoredForm (table.cell (versionCell).storedForm, (std::int32_t)blockFormatVersion));

    for (int c = 0; c < PatternStore::numCells; ++c)
    {
        const auto& info = table.cell (c);

        if (isCellLeftAlone (info))
            continue;

        // The device parameter a track is mapped to is the device's to keep, not the pattern's.
        if (info.field == EngineField::trackOption)
            patternStore.set (block, c, 0.0f);
        else
            patternStore.set (block, c, getCellValue (config, c));
    }
}

void VarnixAudioProcessor::applyBlockToEngine (int block, KeyboardHandOver keyboardHandOver) noexcept
{
    if (!PatternStore::isBlock (block))
        return;

    const auto& table = PatternSlotTable::get();

    for (int c = 0; c < PatternStore::numCells; ++c)
    {
        const auto& info = table.cell (c);

        if (isCellLeftAlone (info) || info.field == EngineField::trackOption)
            continue;

        const auto field = setCellValue (config, c, patternStore.get (block, c));

        // The keyboard is owned by the audio thread: from there it takes the value
        // at once, from the message thread through its queue.
        if (field == EngineField::rootNote)
        {
            if (keyboardHandOver == KeyboardHandOver::now)
                keyboard.applySetting (KeyboardSetting::rootNote, config.rootNote.get());
            else if (keyboardHandOver == KeyboardHandOver::queue)
                keyboard.setRootNote (config.rootNote.get());
        }
        else if (field == EngineField::scaleNotes)
        {
            if (keyboardHandOver == KeyboardHandOver::now)
                keyboard.applySetting (KeyboardSetting::scaleMask, config.scaleNotes.get());
            else if (keyboardHandOver == KeyboardHandOver::queue)
                keyboard.setScaleMask (config.scaleNotes.get());
        }
    }

    // A host's own thread may neither rebuild the audio thread's tables nor post to
    // the queue, whose one producer is the message thread: the next block reads the
    // engine's values instead.
    if (keyboardHandOver == KeyboardHandOver::nextBlock)
        keyboardFromEngineRequested.store (true);

    // After every step cell: the con steps depend on the on values and the on length.
    config.setConSteps();
}

bool VarnixAudioProcessor::isPatternModifiedCells (int block) noexcept
{
    if (!PatternStore::isBlock (block))
        return false;

    storePatternCells (PatternStore::snapshotBlock);

    for (int c = firstComparedCell; c < PatternStore::numCells; ++c)
    {
        const float a = patternStore.get (block, c);
        const float b = patternStore.get (PatternStore::snapshotBlock, c);

        // A NaN on either side counts as a change.
        if (!(a == b))
            return true;
    }

    return false;
}

//==============================================================================
// Message thread

void VarnixAudioProcessor::storePattern (int pattern, bool sendToDevice)
{
    if (!PatternStore::isBlock (pattern))
        return;

    const bool isMaxForLive = edition == Edition::maxForLive;
    const bool isInternalBlock = pattern == PatternStore::editBlock || pattern == PatternStore::snapshotBlock;

    // The edit and snapshot blocks are always written, or a copy action or the
    // modified test without a ready device would lose the user's edits; what the
    // device keeps (the user patterns) waits for a ready device.
    if (isMaxForLive && !isInternalBlock && !isDeviceLinkReady())
        return;

    storePatternCells (pattern);

    if (!PatternStore::isUserPattern (pattern) || !sendToDevice)
    {
        if (!isMaxForLive && pattern != PatternStore::snapshotBlock)
            lastPatternStoreTime = platform::currentTimeMillis();
        return;
    }

    countFilledPatterns();

    if (isMaxForLive)
    {
        storePatternInDevice (pattern, false, 0);
        sendPatternControl();

        if (!getAppSettings().instantPatternSave.get())
            deletePatternInDevice (editCopySlot);
    }
    else
    {
        lastPatternStoreTime = platform::currentTimeMillis();
    }
}

bool VarnixAudioProcessor::loadPattern (int pattern, bool /*ignored*/, bool storeModifiedFirst,
                                        int patternNumber)
{
    if (!PatternStore::isBlock (pattern))
        return stateRefreshRequested.load();

    const bool isMaxForLive = edition == Edition::maxForLive;
    const int target = (isMaxForLive && patternNumber != 0) ? patternNumber : pattern;
    const int current = config.patternNumber.get();

    if (storeModifiedFirst && target != current && PatternStore::isUserPattern (current))
    {
        if (isMaxForLive)
        {
            // In this order: the modified test takes the snapshot either way.
            if (isPatternModified (current) && isDeviceLinkReady())
            {
                storePattern (current, false);
                countFilledPatterns();
                storePatternInDevice (current, false, 0);
                sendPatternControl();
                callPatternChangedListeners (0, true);
            }
        }
        else if (pattern > 0 && isPatternModified (current))
        {
            storePattern (current, false);
            countFilledPatterns();
            callPatternChangedListeners (0, true);
        }
    }

    applyBlockToEngine (pattern, KeyboardHandOver::queue);

    // Loading the edit or default block changes the values, not the pattern number.
    if (PatternStore::isUserPattern (target))
    {
        patternEditTime = 0;
        config.patternNumber.set (target);
    }

    const bool previous = stateRefreshRequested.exchange (true);
    stateRefreshFromLoad.exchange (true);
    return previous;
}

void VarnixAudioProcessor::loadDefaultPattern()
{
    loadPattern (PatternStore::defaultBlock, true, true, 0);
}

bool VarnixAudioProcessor::isPatternModified (int pattern)
{
    return isPatternModifiedCells (pattern);
}

void VarnixAudioProcessor::clearPattern (int pattern)
{
    if (!PatternStore::isBlock (pattern))
        return;

    const auto& table = PatternSlotTable::get();

    auto writeDefault = [this, pattern, &table] (int c)
    {
        const auto& info = table.cell (c);
        patternStore.set (pattern, c, toStoredForm (info.storedForm, getDefaultValue (info.identifier)));
    };

    patternStore.set (pattern, patternNumberCell, 0.0f);

    for (int c = 0; c < PatternStore::numCells; ++c)
    {
        const auto& info = table.cell (c);

        if (!isCellLeftAlone (info) && !isClearedLast (info))
            writeDefault (c);
    }

    for (int c = 0; c < PatternStore::numCells; ++c)
        if (isClearedLast (table.cell (c)))
            writeDefault (c);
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
        set (familyMember (Family::f2b, step), 0);
        set (familyMember (Family::f2b, step), 1);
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
        setFromEngine (familyMember (Family::f1a, section));

    static const Family stepFamilies[] = {
        Family::f1b, Family::f2i, Family::f1c, Family::f2m, Family::f2a, Family::f1d,
        Family::f1e, Family::f2n, Family::f1g, Family::f1h, Family::f2o, Family::f1i,
        Family::f1j, Family::f2p, Family::f1k, Family::f1l, Family::f2q, Family::f1m,
        Family::f1n, Family::f2r, Family::f1o, Family::f1p, Family::f2s, Family::f2g,
        Family::f2h, Family::f2t, Family::f2j, Family::f2k, Family::f2l,
    };

    for (int step = 1; step <= stepCount; ++step)
    {
        for (const auto family : stepFamilies)
            setFromEngine (familyMember (family, step));

        for (int slot = 1; slot <= chordCellCount; ++slot)
            setFromEngine (familyMember (Family::f1f, step, slot));

        set (familyMember (Family::f2c, step), 0);
        set (familyMember (Family::f2c, step), 1);
    }

    static const Family trackFamilies[] = {
        Family::f1q, Family::f1t, Family::f1u, Family::f1x, Family::f1v,
        Family::f1y, Family::f2d, Family::f2e, Family::f1z,
    };

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        for (const auto family : trackFamilies)
            setFromEngine (familyMember (family, track));

        for (int step = 1; step <= stepCount; ++step)
        {
            setFromEngine (familyMember (Family::f1r, track, step));
            setFromEngine (familyMember (Family::f1s, track, step));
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
        const bool storeFirst = edition == Edition::maxForLive
                                    ? isPatternModifiedCells (current) && isDeviceLinkReady()
                                    : pattern > 0 && isPatternModifiedCells (current);

        if (storeFirst)
        {
            storePatternCells (current);
            countFilledPatterns();
            // The device store, the filled list and the listeners follow on the message thread.
            patternsStoredOnAudioThread.fetch_or (1u << current);
        }
    }

    applyBlockToEngine (pattern, keyboardHandOver);

    if (PatternStore::isUserPattern (pattern))
    {
        patternEditTime = 0;
        config.patternNumber.set (pattern);
    }

    stateRefreshRequested.exchange (true);
    stateRefreshFromLoad.exchange (true);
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
    const int target = choosePatternAtEnd();

    // A target from outside (a "nextpattern" the device sent) that names no user
    // pattern is not loaded.
    if (PatternStore::isUserPattern (target))
        loadPatternFromAudioThread (target);
}

int VarnixAudioProcessor::choosePatternAtEnd() const noexcept
{
    const int next = config.nextPattern.get();
    const int current = config.patternNumber.get();

    if (filledPatternCount.load() < 2 || next == 99)
        return -1;

    if (next == 101)
        return drawRandomFilledPattern (current);

    if (next == 100)
    {
        for (int i = 1; i <= 17; ++i)
        {
            const int candidate = (current + i - 1) % 16 + 1;

            if (patternStore.isFilled (candidate))
                return candidate == current ? -1 : candidate;
        }

        return -1;
    }

    return next;
}

int VarnixAudioProcessor::drawRandomFilledPattern (int pattern) const noexcept
{
    const int count = filledPatternCount.load();

    // The message thread may change the store meanwhile, so the draws are bounded
    // like every other random loop of the audio thread.
    for (int attempt = 0; attempt < maxRandomRedraws; ++attempt)
    {
        const int found = findFilledPattern (randomInt (engineRandom(), count) + 1);

        if (found != pattern)
            return found;
    }

    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if (p != pattern && patternStore.isFilled (p))
            return p;

    return -1;
}

int VarnixAudioProcessor::findFilledPattern (int k) const noexcept
{
    int count = 0;

    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if (patternStore.isFilled (p) && ++count == k)
            return p;

    return -1;
}

int VarnixAudioProcessor::nextFilledPattern (int pattern) const noexcept
{
    if (filledPatternCount.load() <= 1)
        return pattern;

    for (int i = 1; i <= 17; ++i)
    {
        const int candidate = (pattern + i - 1) % 16 + 1;

        if (patternStore.isFilled (candidate))
            return candidate;
    }

    return pattern;
}

int VarnixAudioProcessor::randomFilledPattern (int pattern) const noexcept
{
    if (filledPatternCount.load() < 2)
        return pattern;

    return drawRandomFilledPattern (pattern);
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
// Message thread follow-up of audio-thread loads

void VarnixAudioProcessor::handlePendingAudioThreadEvents()
{
    deliverLearnSweepEnd();

    if (const auto stored = patternsStoredOnAudioThread.exchange (0); stored != 0)
    {
        if (edition == Edition::maxForLive)
        {
            for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
                if ((stored & (1u << p)) != 0)
                    storePatternInDevice (p, false, 0);

            sendPatternControl();
        }
        else
        {
            lastPatternStoreTime = platform::currentTimeMillis();
        }

        callPatternChangedListeners (0, true);
    }

    // An open editor's timer refreshes the tree itself, in its own order of work.
    // Without one, the tree still has to follow the engine, or a later write of a
    // value the tree holds from before the load would not reach the engine.
    if (!patternEditTracking.load() && stateRefreshRequested.exchange (false))
    {
        stateRefreshFromLoad = false;
        refreshStateTree();
    }
}

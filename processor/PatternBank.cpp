// The pattern bank's cell work: blocks to and from the engine, clearing, comparing,
// copying and choosing the next pattern at a pattern's end. Cells move in stored form,
// one atomic exchange each, like every other write to the store.

#include "processor/PatternBank.h"

#include "engine/Random.h"
#include "state/AppSettings.h"
#include "state/DefaultValues.h"
#include "state/EngineValueAccess.h"
#include "state/StoredValues.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace varnix
{
namespace
{
// Fixed by the stored block format.
constexpr int patternNumberCell = 0;
constexpr int versionCell = 1;
// "patternno", "version" and "layout" say which block it is, not what it holds.
constexpr int firstContentCell = 3;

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

bool isStepIndex (int step) noexcept
{
    return step >= 0 && step < stepCount;
}

bool isTrackIndex (int track) noexcept
{
    return track >= 0 && track < automationTrackCount;
}

/** Copies the cell of one identifier between blocks; identifiers without a cell
    copy nothing. */
void copyCell (PatternStore& store, const juce::Identifier& from, int fromBlock, const juce::Identifier& to,
               int toBlock) noexcept
{
    const int fromCell = slotOffsetFor (from);
    const int toCell = slotOffsetFor (to);

    if (fromCell >= 0 && toCell >= 0)
        store.set (toBlock, toCell, store.get (fromBlock, fromCell));
}

void appendSectionIdentifiers (std::vector<juce::Identifier>& ids, int section)
{
    auto add = [&ids] (std::initializer_list<const juce::Identifier*> named)
    {
        for (const auto* id : named)
            ids.push_back (*id);
    };

    auto addPerStep = [&ids] (std::initializer_list<Family> families, bool withChords)
    {
        for (int step = 1; step <= stepCount; ++step)
        {
            for (const auto family : families)
                ids.push_back (familyMember (family, step));

            if (withChords)
                for (int slot = 1; slot <= chordCellCount; ++slot)
                    ids.push_back (familyMember (Family::stepChordSlot, step, slot));
        }
    };

    switch (section)
    {
    case 1:
        add ({ &StateIds::stepLengthOn, &StateIds::playModeOn, &StateIds::resetModeOn,
               &StateIds::stepOnProbMode });
        addPerStep ({ Family::stepOnMode, Family::stepOnRandom, Family::stepOnLock, Family::stepOnProbability }, false);
        break;
    case 2:
        add ({ &StateIds::stepLengthPitch, &StateIds::playModePitch, &StateIds::resetModePitch });
        addPerStep ({ Family::stepPitch, Family::stepPitchRandom, Family::stepPitchLock }, true);
        break;
    case 3:
        add ({ &StateIds::stepLengthOctave, &StateIds::playModeOctave, &StateIds::resetModeOctave });
        addPerStep ({ Family::stepOctave, Family::stepOctaveRandom, Family::stepOctaveLock }, false);
        break;
    case 4:
        add ({ &StateIds::stepLengthDuration, &StateIds::playModeDuration, &StateIds::resetModeDuration });
        addPerStep ({ Family::stepDuration, Family::stepDurationRandom, Family::stepDurationLock }, false);
        break;
    case 5:
        add ({ &StateIds::stepLengthVelocity, &StateIds::playModeVelocity, &StateIds::resetModeVelocity });
        addPerStep ({ Family::stepVelocity, Family::stepVelocityRandom, Family::stepVelocityLock }, false);
        break;
    case 6:
        add ({ &StateIds::stepLengthSwing, &StateIds::playModeSwing, &StateIds::resetModeSwing });
        addPerStep ({ Family::stepSwing, Family::stepSwingRandom, Family::stepSwingLock }, false);
        break;
    case 7:
        add ({ &StateIds::stepLengthDivider, &StateIds::playModeDivider, &StateIds::resetModeDivider });
        addPerStep ({ Family::stepDivider, Family::stepDividerRandom, Family::stepDividerLock }, false);
        break;
    case 8:
        add ({ &StateIds::stepLengthNoteRepeat, &StateIds::playModeNoteRepeat, &StateIds::resetModeNoteRepeat,
               &StateIds::noteRepeatMode });
        addPerStep ({ Family::stepNoteRepeat, Family::stepNoteRepeatRandom, Family::stepNoteRepeatLock, Family::stepRepeatTransposeMode, Family::stepRepeatTransposeOffset, Family::stepRepeatTransposeStart }, false);
        break;
    default:
        break;
    }
}
} // namespace

//==============================================================================
float PatternBank::getStoredValue (int block, const juce::Identifier& id) const noexcept
{
    const int cell = slotOffsetFor (id);
    return cell >= 0 ? cells.get (block, cell) : 0.0f;
}

void PatternBank::setStoredValue (int block, const juce::Identifier& id, float value) noexcept
{
    const int cell = slotOffsetFor (id);

    if (cell >= 0)
        cells.set (block, cell, value);
}

//==============================================================================
void PatternBank::storeCells (int block) noexcept
{
    if (!PatternStore::isBlock (block))
        return;

    const auto& table = PatternSlotTable::get();

    cells.set (block, patternNumberCell, toStoredForm (table.cell (patternNumberCell).storedForm, (std::int32_t)block));
    cells.set (block, versionCell,
               toStoredForm (table.cell (versionCell).storedForm, (std::int32_t)blockFormatVersion));

    for (int c = 0; c < PatternStore::numCells; ++c)
    {
        const auto& info = table.cell (c);

        if (isCellLeftAlone (info))
            continue;

        // The device parameter a track is mapped to is the device's to keep, not the pattern's.
        if (info.field == EngineField::trackOption)
            cells.set (block, c, 0.0f);
        else
            cells.set (block, c, getCellValue (config, c));
    }
}

bool PatternBank::copyWholeBlock (int block, std::array<float, PatternStore::numCells>& copy) const noexcept
{
    auto& writes = wholeBlockWrites[(size_t)block];

    // The writer takes a moment; a load cannot wait for it, so a few tries and then no.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = writes.load (std::memory_order_acquire);

        if ((before & 1u) != 0)
            continue;

        for (int c = 0; c < PatternStore::numCells; ++c)
            copy[(size_t)c] = cells.get (block, c);

        std::atomic_thread_fence (std::memory_order_acquire);

        if (writes.load (std::memory_order_relaxed) == before)
            return true;
    }

    return false;
}

void PatternBank::writeBlock (int block, const float* values, int count) noexcept
{
    if (!PatternStore::isBlock (block) || values == nullptr)
        return;

    auto& writes = wholeBlockWrites[(size_t)block];
    writes.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (int c = 0; c < std::min (count, PatternStore::numCells); ++c)
        cells.set (block, c, values[c]);

    writes.fetch_add (1, std::memory_order_release);
}

bool PatternBank::applyToEngine (int block, KeyboardFollower& keyboard) noexcept
{
    if (!PatternStore::isBlock (block))
        return false;

    // 4 KB on the caller's stack: no allocation, and any thread may load at once.
    std::array<float, PatternStore::numCells> copy;

    if (!copyWholeBlock (block, copy))
        return false;

    const auto& table = PatternSlotTable::get();

    for (int c = 0; c < PatternStore::numCells; ++c)
    {
        const auto& info = table.cell (c);

        if (isCellLeftAlone (info) || info.field == EngineField::trackOption)
            continue;

        const auto field = setCellValue (config, c, copy[(size_t)c]);

        if (field == EngineField::rootNote)
            keyboard.rootNoteApplied (config.rootNote.get());
        else if (field == EngineField::scaleNotes)
            keyboard.scaleMaskApplied (config.scaleNotes.get());
    }

    // After every step cell: the con steps depend on the on values and the on length.
    config.setConSteps();
    return true;
}

void PatternBank::takeSnapshot (Snapshot& into) noexcept
{
    const auto& table = PatternSlotTable::get();

    for (int c = firstContentCell; c < PatternStore::numCells; ++c)
    {
        const auto& info = table.cell (c);

        if (isCellLeftAlone (info))
            into[(size_t)c] = cells.get (PatternStore::snapshotBlock, c);
        else if (info.field == EngineField::trackOption)
            into[(size_t)c] = 0.0f;
        else
            into[(size_t)c] = getCellValue (config, c);
    }
}

bool PatternBank::isModified (int block, Comparer comparer) noexcept
{
    if (!PatternStore::isBlock (block))
        return false;

    // The engine is compared with what loading the block made of it, cell by cell: a value
    // the load saturated, rounded or read as a flag (a NaN, an out-of-range or in-between
    // value a stored file or the Max device left) is what the engine holds unchanged, and no
    // edit. The cells a load leaves alone ("setscalenotes", "setpitchrange", the device's
    // track options) hold nothing the engine plays, so nothing in it can differ from them:
    // the snapshot has no value of its own there (its block keeps whatever was last written).
    // Counting them made a pattern holding -1 there modified for ever, stored on every
    // editor close and announced to the host as a change nobody made.
    const auto& table = PatternSlotTable::get();
    auto differs = [this, block, &table] (auto&& snapshotCell)
    {
        for (int c = firstContentCell; c < PatternStore::numCells; ++c)
        {
            const auto& info = table.cell (c);

            if (isCellLeftAlone (info) || info.field == EngineField::trackOption)
                continue;

            const float loaded = loadedCellValue (config, c, cells.get (block, c));
            const float now = snapshotCell (c);

            // The engine never holds a NaN; one in its snapshot counts as a change.
            if (!(loaded == now))
                return true;
        }

        return false;
    };

    if (comparer == Comparer::messageThread)
    {
        storeCells (PatternStore::snapshotBlock);
        return differs ([this] (int c) { return cells.get (PatternStore::snapshotBlock, c); });
    }

    auto& snapshot = comparer == Comparer::audioThread ? audioThreadSnapshot : hostThreadSnapshot;
    takeSnapshot (snapshot);
    return differs ([&snapshot] (int c) { return snapshot[(size_t)c]; });
}

void PatternBank::clearPattern (int block)
{
    if (!PatternStore::isBlock (block))
        return;

    const auto& table = PatternSlotTable::get();

    auto writeDefault = [this, block, &table] (int c)
    {
        const auto& info = table.cell (c);
        cells.set (block, c, toStoredForm (info.storedForm, getDefaultValue (info.identifier, getAppSettings(), config)));
    };

    cells.set (block, patternNumberCell, 0.0f);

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

bool PatternBank::isPatternEqual (int a, int b) const noexcept
{
    if (!PatternStore::isBlock (a) || !PatternStore::isBlock (b))
        return false;

    for (int c = firstContentCell; c < PatternStore::numCells; ++c)
    {
        const float x = cells.get (a, c);
        const float y = cells.get (b, c);

        // Unordered (a NaN on either side) counts as different.
        if (!(x == y))
            return false;
    }

    return true;
}

//==============================================================================
void PatternBank::copyStep (int pattern, int fromStep, int toStep)
{
    if (!PatternStore::isBlock (pattern) || !isStepIndex (fromStep) || !isStepIndex (toStep))
        return;

    // The lock flags ("2m" … "2t") stay with the target step.
    static const Family families[] = {
        Family::stepOnMode, Family::stepOnRandom, Family::stepOnProbability, Family::stepPitch, Family::stepPitchRandom, Family::stepScaleBound, Family::stepOctave,
        Family::stepOctaveRandom, Family::stepDuration, Family::stepDurationRandom, Family::stepVelocity, Family::stepVelocityRandom, Family::stepSwing, Family::stepSwingRandom,
        Family::stepDivider, Family::stepDividerRandom, Family::stepNoteRepeat, Family::stepNoteRepeatRandom, Family::stepRepeatTransposeMode, Family::stepRepeatTransposeStart, Family::stepRepeatTransposeOffset,
    };

    for (const auto family : families)
        copyCell (cells, familyMember (family, fromStep + 1), pattern,
                  familyMember (family, toStep + 1), pattern);

    for (int slot = 1; slot <= chordCellCount; ++slot)
        copyCell (cells, familyMember (Family::stepChordSlot, fromStep + 1, slot), pattern,
                  familyMember (Family::stepChordSlot, toStep + 1, slot), pattern);
}

void PatternBank::copyAutomationTrack (int fromPattern, int fromTrack, int toPattern, int toTrack)
{
    if (!PatternStore::isBlock (fromPattern) || !PatternStore::isBlock (toPattern) ||
        !isTrackIndex (fromTrack) || !isTrackIndex (toTrack))
        return;

    // The target settings ("automation-…", "2f") have no cell: they stay with the track.
    static const Family families[] = {
        Family::trackOn, Family::trackMinimum, Family::trackMaximum, Family::trackStepLength, Family::trackParameterId,
        Family::trackDefaultValue, Family::trackNoteLength, Family::trackResetMode, Family::trackNoteLengthNumerator, Family::trackNoteLengthDenominator,
    };

    for (const auto family : families)
        copyCell (cells, familyMember (family, fromTrack + 1), fromPattern,
                  familyMember (family, toTrack + 1), toPattern);

    for (int step = 1; step <= stepCount; ++step)
    {
        copyCell (cells, familyMember (Family::trackStepValue, fromTrack + 1, step), fromPattern,
                  familyMember (Family::trackStepValue, toTrack + 1, step), toPattern);
        copyCell (cells, familyMember (Family::trackStepMode, fromTrack + 1, step), fromPattern,
                  familyMember (Family::trackStepMode, toTrack + 1, step), toPattern);
    }

    // A user pattern that receives a track is filled from now on.
    setStoredValue (toPattern, StateIds::patternNo, varnix::toStoredValue (StateIds::patternNo, toPattern));
}

void PatternBank::copyPatternSection (int section, int fromPattern, int toPattern)
{
    if (!PatternStore::isBlock (fromPattern) || !PatternStore::isBlock (toPattern))
        return;

    std::vector<juce::Identifier> ids;

    if (section == 0)
        for (int s = 1; s <= sectionCount; ++s)
            appendSectionIdentifiers (ids, s);
    else
        appendSectionIdentifiers (ids, section);

    for (const auto& id : ids)
        copyCell (cells, id, fromPattern, id, toPattern);

    setStoredValue (toPattern, StateIds::patternNo, varnix::toStoredValue (StateIds::patternNo, toPattern));
}

bool PatternBank::isAutomationTrackEmpty (int track, int pattern) const
{
    if (!isTrackIndex (track) || !PatternStore::isBlock (pattern))
        return false;

    auto equalsDefault = [this, pattern] (const juce::Identifier& id)
    {
        const int cell = slotOffsetFor (id);
        // Exact comparison of the stored form; a NaN is never equal.
        return cells.get (pattern, cell) == cells.get (PatternStore::defaultBlock, cell);
    };

    for (int step = 1; step <= stepCount; ++step)
        if (!equalsDefault (familyMember (Family::trackStepValue, track + 1, step)) ||
            !equalsDefault (familyMember (Family::trackStepMode, track + 1, step)))
            return false;

    // "1w" is not compared.
    static const Family families[] = {
        Family::trackOn, Family::trackResetMode, Family::trackNoteLength, Family::trackNoteLengthNumerator, Family::trackNoteLengthDenominator,
        Family::trackStepLength, Family::trackMinimum, Family::trackMaximum, Family::trackDefaultValue,
    };

    for (const auto family : families)
        if (!equalsDefault (familyMember (family, track + 1)))
            return false;

    return true;
}

//==============================================================================
int PatternBank::choosePatternAtEnd() const noexcept
{
    const int next = config.nextPattern.get();
    const int current = config.patternNumber.get();

    if (filledPatternCount.load() < 2 || next == nextPatternStay)
        return -1;

    if (next == nextPatternRandom)
        return drawRandomFilledPattern (current);

    if (next == nextPatternInOrder)
    {
        for (int i = 1; i <= 17; ++i)
        {
            const int candidate = (current + i - 1) % 16 + 1;

            if (cells.isFilled (candidate))
                return candidate == current ? -1 : candidate;
        }

        return -1;
    }

    return next;
}

int PatternBank::drawRandomFilledPattern (int pattern) const noexcept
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
        if (p != pattern && cells.isFilled (p))
            return p;

    return -1;
}

int PatternBank::findFilledPattern (int k) const noexcept
{
    int count = 0;

    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if (cells.isFilled (p) && ++count == k)
            return p;

    return -1;
}

int PatternBank::nextFilledPattern (int pattern) const noexcept
{
    if (filledPatternCount.load() <= 1)
        return pattern;

    for (int i = 1; i <= 17; ++i)
    {
        const int candidate = (pattern + i - 1) % 16 + 1;

        if (cells.isFilled (candidate))
            return candidate;
    }

    return pattern;
}

int PatternBank::randomFilledPattern (int pattern) const noexcept
{
    if (filledPatternCount.load() < 2)
        return pattern;

    return drawRandomFilledPattern (pattern);
}
} // namespace varnix

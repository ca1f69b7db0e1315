// The editor's copy actions on the pattern store (step, section, automation track),
// the empty-track test and the re-reading of MIDI target parameter names. Message
// thread. Cells move in stored form, bit for bit, one atomic exchange each, like
// every other write to the store.

#include "processor/VarnixAudioProcessor.h"

#include "storage/Database.h"
#include "storage/DatabaseAccess.h"

#include <initializer_list>
#include <vector>

using namespace varnix;

namespace
{
// Callers count steps from 0, the identifiers from 1, hence the + 1 wherever a member is named:
// step 0 is member 1, and stepCount itself is already refused.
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
    // A negative offset means the identifier has no cell in a block.
    const int fromCell = slotOffsetFor (from);
    const int toCell = slotOffsetFor (to);

    // Both offsets are needed: for a missing source get would answer 0.0, and that zero would
    // overwrite a good target cell.
    if (fromCell >= 0 && toCell >= 0)
        store.set (toBlock, toCell, store.get (fromBlock, fromCell));
}

// Lists the settings of one section, 1 to 8, by appending to ids, so that calls for several
// sections add up. Any other number appends nothing. The per-step lists include the lock flags (2m
// for section 1 up to 2t for section 8), so a section copy carries them along, unlike copyStep.
void appendSectionIdentifiers (std::vector<juce::Identifier>& ids, int section)
{
    auto add = [&ids] (std::initializer_list<const juce::Identifier*> named)
    {
        for (const auto* id : named)
            ids.push_back (*id);
    };

    // The order of the list does not matter to the copy, since each identifier goes to the same
    // cell of another block.
    auto addPerStep = [&ids] (std::initializer_list<Family> families, bool withChords)
    {
        for (int step = 1; step <= stepCount; ++step)
        {
            for (const auto family : families)
                ids.push_back (familyMember (family, step));

            // A chord member takes a slot number besides the step, so it cannot go through the
            // families list; each step adds chordCellCount identifiers.
            if (withChords)
                for (int slot = 1; slot <= chordCellCount; ++slot)
                    ids.push_back (familyMember (Family::f1f, step, slot));
        }
    };

    switch (section)
    {
    case 1:
        add ({ &StateIds::stepLengthOn, &StateIds::playModeOn, &StateIds::resetModeOn,
               &StateIds::stepOnProbMode });
        addPerStep ({ Family::f1b, Family::f1c, Family::f2m, Family::f2i }, false);
        break;
    case 2:
        add ({ &StateIds::stepLengthPitch, &StateIds::playModePitch, &StateIds::resetModePitch });
        // Pitch is the one section that asks for the chord slots.
        addPerStep ({ Family::f1d, Family::f1e, Family::f2n }, true);
        break;
    case 3:
        add ({ &StateIds::stepLengthOctave, &StateIds::playModeOctave, &StateIds::resetModeOctave });
        addPerStep ({ Family::f1g, Family::f1h, Family::f2o }, false);
        break;
    case 4:
        add ({ &StateIds::stepLengthDuration, &StateIds::playModeDuration, &StateIds::resetModeDuration });
        addPerStep ({ Family::f1i, Family::f1j, Family::f2p }, false);
        break;
    case 5:
        add ({ &StateIds::stepLengthVelocity, &StateIds::playModeVelocity, &StateIds::resetModeVelocity });
        addPerStep ({ Family::f1k, Family::f1l, Family::f2q }, false);
        break;
    case 6:
        add ({ &StateIds::stepLengthSwing, &StateIds::playModeSwing, &StateIds::resetModeSwing });
        addPerStep ({ Family::f1m, Family::f1n, Family::f2r }, false);
        break;
    case 7:
        add ({ &StateIds::stepLengthDivider, &StateIds::playModeDivider, &StateIds::resetModeDivider });
        addPerStep ({ Family::f1o, Family::f1p, Family::f2s }, false);
        break;
    case 8:
        add ({ &StateIds::stepLengthNoteRepeat, &StateIds::playModeNoteRepeat, &StateIds::resetModeNoteRepeat,
               &StateIds::noteRepeatMode });
        addPerStep ({ Family::f2g, Family::f2h, Family::f2t, Family::f2j, Family::f2l, Family::f2k }, false);
        break;
    default:
        break;
    }
}
} // namespace

// Copies within one block, so the pattern number cell is left alone, unlike in the track and
// section copies. The cells move one by one: a load on the audio thread meanwhile can pick up a
// step that is only partly copied.
void VarnixAudioProcessor::copyStep (int pattern, int fromStep, int toStep)
{
    if (!PatternStore::isBlock (pattern) || !isStepIndex (fromStep) || !isStepIndex (toStep))
        return;

    // The lock flags ("2m" … "2t") stay with the target step.
    static const Family families[] = {
        Family::f1b, Family::f1c, Family::f2i, Family::f1d, Family::f1e, Family::f2a, Family::f1g,
        Family::f1h, Family::f1i, Family::f1j, Family::f1k, Family::f1l, Family::f1m, Family::f1n,
        Family::f1o, Family::f1p, Family::f2g, Family::f2h, Family::f2j, Family::f2k, Family::f2l,
    };

    for (const auto family : families)
        copyCell (patternStore, familyMember (family, fromStep + 1), pattern,
                  familyMember (family, toStep + 1), pattern);

    for (int slot = 1; slot <= chordCellCount; ++slot)
        copyCell (patternStore, familyMember (Family::f1f, fromStep + 1, slot), pattern,
                  familyMember (Family::f1f, toStep + 1, slot), pattern);
}

// Tracks count from 0 here and from 1 in the identifiers. The same pattern may be source and
// target, which copies one track over another within it.
void VarnixAudioProcessor::copyAutomationTrack (int fromPattern, int fromTrack, int toPattern, int toTrack)
{
    if (!PatternStore::isBlock (fromPattern) || !PatternStore::isBlock (toPattern) ||
        !isTrackIndex (fromTrack) || !isTrackIndex (toTrack))
        return;

    // The target settings ("automation-…", "2f") have no cell: they stay with the track.
    static const Family families[] = {
        Family::f1q, Family::f1t, Family::f1u, Family::f1v, Family::f1w,
        Family::f1x, Family::f1y, Family::f1z, Family::f2d, Family::f2e,
    };

    for (const auto family : families)
        copyCell (patternStore, familyMember (family, fromTrack + 1), fromPattern,
                  familyMember (family, toTrack + 1), toPattern);

    // These two families hold one cell per track and step; the track comes first in familyMember,
    // then the step. Swapping them would address another track's cells.
    for (int step = 1; step <= stepCount; ++step)
    {
        copyCell (patternStore, familyMember (Family::f1r, fromTrack + 1, step), fromPattern,
                  familyMember (Family::f1r, toTrack + 1, step), toPattern);
        copyCell (patternStore, familyMember (Family::f1s, fromTrack + 1, step), fromPattern,
                  familyMember (Family::f1s, toTrack + 1, step), toPattern);
    }

    // A user pattern that receives a track is filled from now on.
    setStoredValue (toPattern, StateIds::patternNo, toStoredValue (StateIds::patternNo, toPattern));
}

// Section 0 stands for all sections from 1 to sectionCount. The identifier list grows on the heap,
// so this must stay off the audio thread.
void VarnixAudioProcessor::copyPatternSection (int section, int fromPattern, int toPattern)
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
        copyCell (patternStore, id, fromPattern, id, toPattern);

    // The section lists leave out the pattern number, so the target gets its own here. Without it,
    // a section copied into empty pattern 5 would lie in the cells while isFilled (5) still
    // answered false.
    setStoredValue (toPattern, StateIds::patternNo, toStoredValue (StateIds::patternNo, toPattern));
}

// Empty means equal to the default block, not zero: a track whose cells were all 0.0 counts as
// used if the defaults differ. An index out of range also gives false, so false alone does not
// prove that the track holds data. The track comes first here, while copyAutomationTrack takes the
// pattern first.
bool VarnixAudioProcessor::isAutomationTrackEmpty (int track, int pattern) const
{
    if (!isTrackIndex (track) || !PatternStore::isBlock (pattern))
        return false;

    auto equalsDefault = [this, pattern] (const juce::Identifier& id)
    {
        // An identifier without a cell would compare as equal, because get answers 0.0 for both
        // blocks.
        const int cell = slotOffsetFor (id);
        // Exact comparison of the stored form; a NaN is never equal.
        return patternStore.get (pattern, cell) == patternStore.get (defaultBlock, cell);
    };

    for (int step = 1; step <= stepCount; ++step)
        if (!equalsDefault (familyMember (Family::f1r, track + 1, step)) ||
            !equalsDefault (familyMember (Family::f1s, track + 1, step)))
            return false;

    // "1w" is not compared.
    static const Family families[] = {
        Family::f1q, Family::f1z, Family::f1y, Family::f2d, Family::f2e,
        Family::f1v, Family::f1t, Family::f1u, Family::f1x,
    };

    for (const auto family : families)
        if (!equalsDefault (familyMember (family, track + 1)))
            return false;

    return true;
}

// Works on the state tree, not on the pattern store, and rewrites the names of those tracks alone
// that are in MIDI controller mode with a controller number above 0. Other tracks keep the name
// they have.
void VarnixAudioProcessor::refreshAutomationParameterNames (int targetDeviceId)
{
    constexpr int midiControllerMode = 1;

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        if ((int)stateTree.getProperty (familyMember (Family::automationMode, track)) != midiControllerMode)
            continue;

        const int controller = (int)stateTree.getProperty (familyMember (Family::automationMidiCc, track));

        if (controller <= 0)
            continue;

        juce::String name;

        // Without a device the name stays empty and is still written below, so a name from an
        // earlier device does not linger.
        if (targetDeviceId >= 1)
        {
            // The database accessor, not AudioProcessor::getParameterName; each lookup
            // takes databaseLock on its own connection.
            name = ::getParameterName (targetDeviceId, controller);

            // The marker reports a failed query and is no parameter name; it becomes an empty name
            // instead of reaching the state tree.
            if (name == Database::queryFailedMarker)
                name = {};
        }

        // An ordinary write: the processor's own listener hears it.
        stateTree.setProperty (familyMember (Family::automationMidiInfo, track), name, undoManager);
    }
}

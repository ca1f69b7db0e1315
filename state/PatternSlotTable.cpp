/*
 * Numbers the cells of a stored pattern by appending identifiers one after another, so a cell's
 * number is the count of identifiers added before it. The blocks follow the stored layout: a
 * step's values are spread over four ranges (from 34, 617, 827 and 930), a track's over two (from
 * 274 and 811). Named identifiers and family members pass through the same append helper and share
 * one running counter. Moving, inserting or removing one addition shifts the cells after it, and
 * blocks already stored would then load into the wrong fields.
 */
#include "state/PatternSlotTable.h"

namespace varnix
{
std::array<juce::Identifier, PatternBlock::numCells> buildCellNumbering()
{
    namespace ids = StateIds;

    // Entries start as null identifiers, so a cell that no addition reaches stays null.
    std::array<juce::Identifier, PatternBlock::numCells> cells;
    int next = 0;

    // Captures the counter by reference so that each block continues the numbering of the one
    // before: after the 26 named identifiers next is 26, which becomes the cell of "1a1".
    const auto add = [&cells, &next] (const juce::Identifier& id)
    {
        jassert (next < PatternBlock::numCells && !id.isNull());
        // Keeps the write in bounds where jassert is compiled out: one identifier too many is
        // dropped instead of landing past the end of the array.
        if (next < PatternBlock::numCells)
            cells[(size_t)next++] = id;
    };

    // 0..25
    for (auto* id : { &ids::patternNo,
                      &ids::version,
                      &ids::layout,
                      &ids::noteLength,
                      &ids::stepLength,
                      &ids::nextPattern,
                      &ids::lock,
                      &ids::scale,
                      &ids::scaleNotes,
                      &ids::swingOn,
                      &ids::swing,
                      &ids::transpose,
                      &ids::pitchRange,
                      &ids::octaveRangeMin,
                      &ids::octaveRangeMax,
                      &ids::durationRangeMin,
                      &ids::durationRangeMax,
                      &ids::velocityRangeMin,
                      &ids::velocityRangeMax,
                      &ids::swingRangeMin,
                      &ids::swingRangeMax,
                      &ids::dividerRangeMin,
                      &ids::dividerRangeMax,
                      &ids::swingResolution,
                      &ids::setScaleNotes,
                      &ids::setPitchRange })
        add (*id);

    // 26..33
    for (int section = 1; section <= 8; ++section)
        add (familyMember (Family::sectionReserved, section));

    // 34..273: chord slot 1 sits with the step values, slots 2..12 far behind
    for (int step = 1; step <= 16; ++step)
    {
        // The cell is 34 + 15 * (step - 1) + the place in this list, so the pitch of step 3 (place
        // 2) is 34 + 30 + 2 = 66.
        for (auto f :
             { Family::stepOnMode, Family::stepOnRandom, Family::stepPitch, Family::stepPitchRandom, Family::stepOctave, Family::stepOctaveRandom, Family::stepDuration,
               Family::stepDurationRandom, Family::stepVelocity, Family::stepVelocityRandom, Family::stepSwing, Family::stepSwingRandom, Family::stepDivider, Family::stepDividerRandom })
            add (familyMember (f, step));

        // Takes place 14 of the step's 15 cells: 48 for step 1 and 273 for step 16, just before
        // the first track cell.
        add (familyMember (Family::stepChordSlot, step, 1));
    }

    // 274..593
    for (int track = 1; track <= 8; ++track)
    {
        // These eight settings lead the track's 40 cells; track 2 starts at 274 + 40 = 314.
        for (auto f : { Family::trackOn, Family::trackStepLength, Family::trackMinimum, Family::trackMaximum, Family::trackDefaultValue, Family::trackParameterId,
                        Family::trackNoteLength, Family::trackResetMode })
            add (familyMember (f, track));

        // Value and mode alternate step by step: track 2, step 7 has its value at 314 + 8 + 12 =
        // 334 and its mode at 335.
        for (int step = 1; step <= 16; ++step)
        {
            add (familyMember (Family::trackStepValue, track, step));
            add (familyMember (Family::trackStepMode, track, step));
        }
    }

    // 594..616: the first seven sections only; the note-repeat section came later (923..925)
    for (auto* id : { &ids::rootNote,
                      &ids::stepLengthOn,
                      &ids::stepLengthPitch,
                      &ids::stepLengthOctave,
                      &ids::stepLengthDuration,
                      &ids::stepLengthVelocity,
                      &ids::stepLengthSwing,
                      &ids::stepLengthDivider,
                      &ids::resetModeOn,
                      &ids::resetModePitch,
                      &ids::resetModeOctave,
                      &ids::resetModeDuration,
                      &ids::resetModeVelocity,
                      &ids::resetModeSwing,
                      &ids::resetModeDivider,
                      &ids::playModeOn,
                      &ids::playModePitch,
                      &ids::playModeOctave,
                      &ids::playModeDuration,
                      &ids::playModeVelocity,
                      &ids::playModeSwing,
                      &ids::playModeDivider,
                      &ids::barCount })
        add (*id);

    // 617..808
    for (int step = 1; step <= 16; ++step)
    {
        // Starts at 2 because slot 1 already has its cell; adding it again would shift the rest.
        // Step 2, slot 5 lands at 617 + 12 + 3 = 632.
        for (int slot = 2; slot <= 12; ++slot)
            add (familyMember (Family::stepChordSlot, step, slot));

        // Fills the twelfth place of the step's group: 628 for step 1, 808 for step 16.
        add (familyMember (Family::stepScaleBound, step));
    }

    // 809..810
    add (ids::noteLengthNumerator);
    add (ids::noteLengthDenominator);

    // 811..826
    for (int track = 1; track <= 8; ++track)
    {
        // Numerator and denominator sit side by side per track: track 3 gets 811 + 4 = 815 and
        // 816.
        add (familyMember (Family::trackNoteLengthNumerator, track));
        add (familyMember (Family::trackNoteLengthDenominator, track));
    }

    // 827..922
    for (int step = 1; step <= 16; ++step)
        for (auto f : { Family::stepNoteRepeat, Family::stepNoteRepeatRandom, Family::stepRepeatTransposeMode, Family::stepRepeatTransposeStart, Family::stepRepeatTransposeOffset, Family::stepOnProbability })
            add (familyMember (f, step));

    // 923..929: step length, then play mode, then reset mode
    for (auto* id :
         { &ids::stepLengthNoteRepeat, &ids::playModeNoteRepeat, &ids::resetModeNoteRepeat,
           &ids::noteRepeatMode, &ids::stepOnProbMode, &ids::noteRepeatRangeMin, &ids::noteRepeatRangeMax })
        add (*id);

    // 930..1057
    for (int step = 1; step <= 16; ++step)
        for (auto f : { Family::stepOnLock, Family::stepPitchLock, Family::stepOctaveLock, Family::stepDurationLock, Family::stepVelocityLock, Family::stepSwingLock,
                        Family::stepDividerLock, Family::stepNoteRepeatLock })
            add (familyMember (f, step));

    // 1058
    add (ids::octaveOffset);

    // Catches a wrong total in debug builds, but not two identifiers swapped, which leave the
    // count unchanged.
    jassert (next == PatternBlock::numCells);
    return cells;
}
} // namespace varnix

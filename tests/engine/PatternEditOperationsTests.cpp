/*
 * Checks the operations that edit a whole pattern at once: resetting, randomising, rotating and
 * shifting step sections, copying chords, and changing automation tracks. A typical test fills a
 * configuration with numbers that reveal their step and section, snapshots it, runs one operation
 * on one section or track, and compares both the changed cells and those that must stay. Most
 * tests are tables of rows, with a trace naming the row that failed. Steps run from 1 to 16, while
 * record 0 is a scratch cell that is checked separately where it matters. Rules on locks, lengths
 * and ranges differ between operations, and the tables pin down those differences.
 */
#include "engine/PatternEditOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varnix;

namespace
{
// The two defaults differ from each other and from the other reset values, so a reset that mixed
// up duration and velocity would show.
constexpr int durationDefault = 80;
constexpr int velocityDefault = 64;

// Indexed by section number, so the order must follow the section constants, with on first. It is
// not the order in which the edit functions take their section flags.
const char* const sectionNames[] = { "on",       "pitch", "octave",  "duration",
                                     "velocity", "swing", "divider", "note repeat" };

/** The tool buttons' section arguments, by name, so that a call can be built for one section
    and passed in the buttons' order. */
struct Chosen
{
    bool pitch = false, octave = false, duration = false, velocity = false, swing = false, divider = false,
         on = false, noteRepeat = false;
};

// A section number that matches no case returns a choice with nothing selected, and an operation
// given that choice changes nothing.
Chosen only (int section)
{
    Chosen c;
    switch (section)
    {
        case sectionOn: c.on = true; break;
        case sectionPitch: c.pitch = true; break;
        case sectionOctave: c.octave = true; break;
        case sectionDuration: c.duration = true; break;
        case sectionVelocity: c.velocity = true; break;
        case sectionSwing: c.swing = true; break;
        case sectionDivider: c.divider = true; break;
        case sectionNoteRepeat: c.noteRepeat = true; break;
        default: break;
    }
    return c;
}

// The wrappers are the one place that turns named choices into a long run of bools. The compiler
// can't notice two swapped bools, so the order here must match the edit functions: pitch first,
// then on and note repeat last.
bool reset (SequencerConfig& config, bool includeRandomFlags, Chosen s)
{
    return PatternEdit::resetStepSections (config, durationDefault, velocityDefault, includeRandomFlags,
                                           s.pitch, s.octave, s.duration, s.velocity, s.swing, s.divider,
                                           s.on, s.noteRepeat);
}

bool randomize (SequencerConfig& config, bool randomFlagsOnly, Chosen s)
{
    return PatternEdit::randomizeStepSections (config, randomFlagsOnly, s.pitch, s.octave, s.duration,
                                               s.velocity, s.swing, s.divider, s.on, s.noteRepeat);
}

bool rotate (SequencerConfig& config, bool right, bool includeRandomFlags, Chosen s)
{
    if (right)
        return PatternEdit::rotateStepSectionsRight (config, includeRandomFlags, s.pitch, s.octave,
                                                     s.duration, s.velocity, s.swing, s.divider, s.on,
                                                     s.noteRepeat);
    return PatternEdit::rotateStepSectionsLeft (config, includeRandomFlags, s.pitch, s.octave, s.duration,
                                                s.velocity, s.swing, s.divider, s.on, s.noteRepeat);
}

// Shifting values has no flag for the on section, so the on member of the choice is dropped here
// and in the increase wrapper. Passing only (sectionOn) would select nothing.
bool decrease (SequencerConfig& config, int amount, Chosen s)
{
    return PatternEdit::decreaseStepSections (config, amount, s.pitch, s.octave, s.duration, s.velocity,
                                              s.swing, s.divider, s.noteRepeat);
}

bool increase (SequencerConfig& config, int amount, Chosen s)
{
    return PatternEdit::increaseStepSections (config, amount, s.pitch, s.octave, s.duration, s.velocity,
                                              s.swing, s.divider, s.noteRepeat);
}

/** Everything that belongs to one section, records 0..16: value, random flag, lock,
    probability cell, override, and the chord cells (pitch) or transposition (note repeat). */
std::vector<int> sectionCells (SequencerConfig& config, int section)
{
    // The configuration comes in as a non-const reference because the cell accessors hand out
    // writable references. Callers that hold a const snapshot have to copy it first.
    std::vector<int> cells;
    for (int step = 0; step < stepRecordCount; ++step)
    {
        auto& record = config.steps[step];
        cells.push_back (record.value (section));
        cells.push_back (record.randomFlag (section));
        cells.push_back (record.lockFlag (section));
        cells.push_back (config.probabilityTable (section)[step]);
        cells.push_back (record.overrideCell (section));
        // Chord cells belong to pitch and the transposition cells to note repeat. Attaching them
        // to those sections lets the check on the other sections notice when an operation on, say,
        // swing moves a chord.
        if (section == sectionPitch)
            for (const auto& chord : record.chord)
                cells.push_back (chord);
        if (section == sectionNoteRepeat)
        {
            cells.push_back (record.repeatTransposeDelay);
            cells.push_back (record.repeatTransposeStep);
            cells.push_back (record.repeatTransposeMode);
        }
    }
    return cells;
}

/** Every cell the edit operations may touch. */
std::vector<int> allCells (SequencerConfig& config)
{
    // Covers the step sections, the con list and the automation values and modes, record 0
    // included. Settings such as ranges, lengths and scale are not collected, so a change to them
    // would not show in a comparison of two of these lists.
    std::vector<int> cells;
    for (int section = 0; section < sectionCount; ++section)
    {
        const auto part = sectionCells (config, section);
        cells.insert (cells.end(), part.begin(), part.end());
    }
    for (const auto& cell : config.conSteps)
        cells.push_back (cell);
    for (auto& track : config.automationTracks)
    {
        for (int step = 0; step < stepRecordCount; ++step)
        {
            cells.push_back (track.values[step]);
            cells.push_back (track.stepModes[step]);
        }
    }
    return cells;
}

/** Gives every step distinct data in every section, so that a move shows where it went:
    step k of section s holds value 100 s + k, random flag k, lock 20 + k, probability
    300 + k, chord cells 1000 + 20 k + i, transposition k, k + 1, k + 2. */
void fillDistinct (SequencerConfig& config)
{
    for (int step = 0; step < stepRecordCount; ++step)
    {
        auto& record = config.steps[step];
        for (int section = 0; section < sectionCount; ++section)
        {
            // Steps go up to 16, so the hundreds name the section and the rest names the step: 304
            // is duration on step 4. The on section gets plain step numbers, which means step 2
            // holds 2, the con mode. Tests that need real on modes have to set them afterwards.
            record.value (section) = 100 * section + step;
            record.randomFlag (section) = (std::uint8_t) step;
            // Each lock is non-zero, so all steps count as locked after this fill. A test of an
            // operation that respects locks must clear them first.
            record.lockFlag (section) = (std::uint8_t) (20 + step);
            config.probabilityTable (section)[step] = 300 + step;
        }
        // The stride of 20 keeps the chord cells of neighbouring steps apart for up to 20 cells
        // per step. Step 3, cell 2 holds 1062.
        for (int i = 0; i < chordCellCount; ++i)
            record.chord[i] = 1000 + 20 * step + i;
        record.repeatTransposeDelay = step;
        record.repeatTransposeStep = step + 1;
        record.repeatTransposeMode = step + 2;
    }
}

void expectOtherSectionsUnchanged (SequencerConfig& config, const SequencerConfig& before, int section)
{
    // The accessors need a writable configuration, so the const snapshot is copied before it is
    // read.
    auto original = before;
    for (int other = 0; other < sectionCount; ++other)
    {
        if (other == section)
            continue;
        EXPECT_EQ (sectionCells (config, other), sectionCells (original, other))
            << "section " << sectionNames[other] << " was changed";
    }
}
} // namespace

// ---- reset ------------------------------------------------------------------------------

TEST (PatternEditReset, OnSectionToggles)
{
    struct Row
    {
        const char* name;
        std::vector<int> onModes; // steps 1..16 before the reset
        int resets;
        int expected;
    };
    // The section turns off only when all 16 steps hold exactly 1; otherwise every step becomes 1.
    // A single off step or a single con step, mode 2, is enough to make the reset switch
    // everything on.
    const Row rows[] = {
        { "all on", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 1, 0 },
        { "all on, reset twice", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 2, 1 },
        { "one step off", { 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 1, 1 },
        { "one con step", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2 }, 1, 1 },
        { "all off", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 1, 1 },
        { "all off, reset twice", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 2, 0 },
    };

    for (bool includeRandomFlags : { true, false })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (row.name) + (includeRandomFlags ? ", left button" : ", right button"));
            SequencerConfig config;
            for (int step = 1; step <= stepCount; ++step)
            {
                config.steps[step].onMode = row.onModes[(size_t) step - 1];
                // The steps start out locked and are still expected to change. Reset ignores locks
                // and clears them along the way.
                config.steps[step].onLock = 1;
            }
            // The second reset works on the result of the first. From all on, the first gives all
            // 0 and the second gives all 1 again.
            for (int i = 0; i < row.resets; ++i)
                EXPECT_TRUE (reset (config, includeRandomFlags, only (sectionOn)));

            for (int step = 1; step <= stepCount; ++step)
            {
                EXPECT_EQ (config.steps[step].onMode, row.expected) << "step " << step;
                EXPECT_EQ (config.steps[step].onLock, 0) << "step " << step;
            }
        }
    }
}

TEST (PatternEditReset, OnSectionRebuildsConSteps)
{
    SequencerConfig config;
    config.steps[3].onMode = 2;
    config.steps[9].onMode = 2;
    config.setConSteps();
    // Makes sure the list really was filled before the reset. Without this, the zeros checked
    // below could simply be the starting state.
    ASSERT_EQ (config.conSteps[0], 3);

    reset (config, true, only (sectionOn));

    // Not all steps were on, so the reset sets each mode to 1. No con step is left, and the
    // entries for steps 3 and 9 must disappear from the list too.
    for (int i = 0; i < stepCount; ++i)
        EXPECT_EQ (config.conSteps[i], 0) << "cell " << i;
}

TEST (PatternEditReset, ValuesLocksFlagsAndProbabilitiesPerSection)
{
    // Reset values: on toggles (all on before, so off), pitch 0, octave 0, duration and
    // velocity the settings' defaults, swing 0, divider 1, note repeat 0.
    const int resetValues[] = { 0, 0, 0, durationDefault, velocityDefault, 0, 1, 0 };

    for (bool includeRandomFlags : { true, false })
    {
        for (int section = 0; section < sectionCount; ++section)
        {
            SCOPED_TRACE (std::string (sectionNames[section])
                          + (includeRandomFlags ? ", left button" : ", right button"));
            SequencerConfig config;
            fillDistinct (config);
            // The fill left the step number in each on mode. Setting them all to 1 puts the toggle
            // in its all-on case, which is why the table above expects 0 for that section.
            for (int step = 1; step <= stepCount; ++step)
                config.steps[step].onMode = 1;
            // Taken after the on modes are set, so that this preparation isn't mistaken for a
            // change made by the reset.
            const SequencerConfig before (config);

            EXPECT_TRUE (reset (config, includeRandomFlags, only (section)));

            auto* probability = config.probabilityTable (section);
            for (int step = 1; step <= stepCount; ++step)
            {
                SCOPED_TRACE ("step " + std::to_string (step));
                auto& record = config.steps[step];
                EXPECT_EQ (record.value (section), resetValues[section]);
                EXPECT_EQ (record.lockFlag (section), 0);
                EXPECT_EQ (record.randomFlag (section), includeRandomFlags ? 0 : step);
                // The right button leaves random flags alone in each section, but probabilities
                // only in the on section. Step 4 then keeps 304 there, while a right-button reset
                // of pitch still brings its probability to 0.
                const bool keepsProbability = section == sectionOn && ! includeRandomFlags;
                EXPECT_EQ (probability[step], keepsProbability ? 300 + step : 0);

                for (int i = 0; i < chordCellCount; ++i)
                    EXPECT_EQ (record.chord[i], section == sectionPitch ? 0 : 1000 + 20 * step + i)
                        << "chord " << i;

                const bool noteRepeat = section == sectionNoteRepeat;
                // The neutral transposition is delay 0, step 1 and mode 1, not zeros throughout.
                EXPECT_EQ (record.repeatTransposeDelay, noteRepeat ? 0 : step);
                EXPECT_EQ (record.repeatTransposeStep, noteRepeat ? 1 : step + 1);
                EXPECT_EQ (record.repeatTransposeMode, noteRepeat ? 1 : step + 2);
            }

            // The scratch record is no step.
            SequencerConfig original (before);
            EXPECT_EQ (config.steps[0].value (section), original.steps[0].value (section));
            EXPECT_EQ (probability[0], original.probabilityTable (section)[0]);
            expectOtherSectionsUnchanged (config, before, section);
        }
    }
}

// ---- randomise --------------------------------------------------------------------------

namespace
{
/** Narrows a section's random range to the given single value (pitch: one pitch class of a
    full scale, so the degree equals the semitone). */
void forceDraw (SequencerConfig& config, int section, int value)
{
    switch (section)
    {
        // The pitch range is a bit mask with one bit per pitch class: value 5 sets 1 << 5, or 32,
        // and leaves 5 as the only possible draw. The other ranges become a single value by using
        // it as both ends. The on section falls through to the default because its draw has no
        // range to narrow.
        case sectionPitch: config.pitchRange = 1 << value; break;
        case sectionOctave: config.octaveRangeMin = value; config.octaveRangeMax = value; break;
        case sectionDuration: config.durationRangeMin = value; config.durationRangeMax = value; break;
        case sectionVelocity: config.velocityRangeMin = value; config.velocityRangeMax = value; break;
        case sectionSwing: config.swingRangeMin = value; config.swingRangeMax = value; break;
        case sectionDivider: config.dividerRangeMin = value; config.dividerRangeMax = value; break;
        case sectionNoteRepeat: config.noteRepeatRangeMin = value; config.noteRepeatRangeMax = value; break;
        default: break;
    }
}
} // namespace

TEST (PatternEditRandomize, LeftButtonDrawsValuesOnlyOnUnlockedStepsWithinLength)
{
    struct Row
    {
        int section;
        int initial;
        int lo, hi; // range of a fresh draw
    };
    // Each starting value lies outside its own draw range, so a step that was drawn can be told
    // from one that was left alone. The on row starts at 2 for the same reason, since a draw gives
    // only 0 or 1.
    const Row rows[] = {
        { sectionOn, 2, 0, 1 }, // the dice never makes a con step
        { sectionPitch, 0, 5, 5 },
        { sectionOctave, 0, -1, -1 },
        { sectionDuration, 0, 40, 40 },
        { sectionVelocity, 0, 100, 100 },
        { sectionSwing, 0, 50, 50 },
        { sectionDivider, 1, 3, 3 },
        { sectionNoteRepeat, 0, 4, 4 },
    };
    const int length = 6;
    // Steps 2 and 5 lie within the length of 6 and test the lock itself, while 9 is both locked
    // and beyond the length. That leaves 1, 3, 4 and 6 as the steps that must be drawn.
    const int lockedSteps[] = { 2, 5, 9 };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (sectionNames[row.section]);
        SequencerConfig config;
        forceDraw (config, row.section, row.lo);
        config.sectionStepLength[row.section] = length;
        for (int step = 1; step <= stepCount; ++step)
        {
            config.steps[step].value (row.section) = row.initial;
            // The flag 7 and the probability 3 are mere markers. The left button may touch
            // neither, not even on the steps whose value it draws.
            config.steps[step].randomFlag (row.section) = 7;
            config.probabilityTable (row.section)[step] = 3;
        }
        for (int step : lockedSteps)
            config.steps[step].lockFlag (row.section) = 1;
        const SequencerConfig before (config);

        EXPECT_TRUE (randomize (config, false, only (row.section)));

        for (int step = 1; step <= stepCount; ++step)
        {
            SCOPED_TRACE ("step " + std::to_string (step));
            const int value = config.steps[step].value (row.section);
            const bool locked = config.steps[step].lockFlag (row.section) != 0;
            if (step > length || locked)
            {
                EXPECT_EQ (value, row.initial);
            }
            else
            {
                EXPECT_GE (value, row.lo);
                EXPECT_LE (value, row.hi);
            }
            EXPECT_EQ (config.steps[step].randomFlag (row.section), 7);
            EXPECT_EQ (config.probabilityTable (row.section)[step], 3);
        }

        // The locked con steps 2 and 5 stay, and the con list is rebuilt from them
        // within the on section's length.
        if (row.section == sectionOn)
        {
            // Steps 7 to 16 also still hold mode 2, because the draw stopped at step 6. They stay
            // out of the list since they are past the section's length, so only 2 and 5 appear.
            EXPECT_EQ (config.conSteps[0], 2);
            EXPECT_EQ (config.conSteps[1], 5);
            EXPECT_EQ (config.conSteps[2], 0);
        }
        expectOtherSectionsUnchanged (config, before, row.section);
    }
}

TEST (PatternEditRandomize, LeftButtonTurnsStepsOnSeventyPercentOfTheTime)
{
    // The same configuration is drawn again and again, giving 300 * 16 = 4800 samples. This needs
    // all 16 steps to take part: a locked step or one past the on length would keep its starting
    // mode and shift the share.
    SequencerConfig config;
    int on = 0, total = 0;
    for (int round = 0; round < 300; ++round)
    {
        randomize (config, false, only (sectionOn));
        for (int step = 1; step <= stepCount; ++step, ++total)
        {
            const int value = config.steps[step].onMode;
            // Stops the test at once, because a mode of 2 would be added to the sum and distort
            // the share.
            ASSERT_TRUE (value == 0 || value == 1) << "step " << step << " got " << value;
            on += value;
        }
    }
    // 4800 draws: the share is within a few tenths of a percent of 70 (six standard deviations
    // are about 4 percent).
    EXPECT_NEAR ((double) on / total, 0.70, 0.04);
}

TEST (PatternEditRandomize, RightButtonDrawsFlagsOrOnProbabilitiesNeverValues)
{
    struct Row
    {
        const char* name;
        int section;
        int probabilityMode;
        bool drawsProbability; // else the random flag
        int lo, hi, multipleOf;
    };
    // The probability mode matters only for the on section. There, mode 2 draws percentages in
    // steps of 5 up to 95, mode 3 draws counts from 1 to 8, and other modes fall back to drawing
    // the random flag. Pitch draws its flag even in mode 2.
    const Row rows[] = {
        { "pitch", sectionPitch, 1, false, 0, 1, 1 },
        { "octave", sectionOctave, 1, false, 0, 1, 1 },
        { "duration", sectionDuration, 1, false, 0, 1, 1 },
        { "velocity", sectionVelocity, 1, false, 0, 1, 1 },
        { "swing", sectionSwing, 1, false, 0, 1, 1 },
        { "divider", sectionDivider, 1, false, 0, 1, 1 },
        { "note repeat", sectionNoteRepeat, 1, false, 0, 1, 1 },
        { "pitch in probability mode 2", sectionPitch, 2, false, 0, 1, 1 },
        { "on, random flag mode", sectionOn, 1, false, 0, 1, 1 },
        { "on, percentage mode", sectionOn, 2, true, 0, 95, 5 },
        { "on, fixed count mode", sectionOn, 3, true, 1, 8, 1 },
        { "on, unknown mode", sectionOn, 4, false, 0, 1, 1 },
    };
    const int length = 10;
    const int lockedSteps[] = { 1, 4 };
    const int untouched = 33; // neither a flag nor a multiple of 5, nor in 1..8

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SequencerConfig config;
        config.stepOnProbabilityMode = row.probabilityMode;
        config.sectionStepLength[row.section] = length;
        fillDistinct (config);
        for (int step = 1; step <= stepCount; ++step)
        {
            // The fill gave every step a non-zero lock. They are cleared here because otherwise
            // nothing would be drawn, and only steps 1 and 4 are locked again below.
            config.steps[step].lockFlag (row.section) = 0;
            config.steps[step].randomFlag (row.section) = untouched;
            config.probabilityTable (row.section)[step] = untouched;
        }
        for (int step : lockedSteps)
            config.steps[step].lockFlag (row.section) = 1;
        const SequencerConfig before (config);

        EXPECT_TRUE (randomize (config, true, only (row.section)));

        for (int step = 1; step <= stepCount; ++step)
        {
            SCOPED_TRACE ("step " + std::to_string (step));
            auto& record = config.steps[step];
            // The right button never alters a value, whether or not the step is locked or within
            // the length.
            EXPECT_EQ (record.value (row.section), 100 * row.section + step);

            const int probability = config.probabilityTable (row.section)[step];
            const int flag = record.randomFlag (row.section);
            // Exactly one of the two cells may be drawn, depending on the row. The other must
            // still hold the marker on all 16 steps, including those where a draw took place.
            const int drawn = row.drawsProbability ? probability : flag;
            const int other = row.drawsProbability ? flag : probability;
            EXPECT_EQ (other, untouched);

            if (step > length || record.lockFlag (row.section) != 0)
            {
                EXPECT_EQ (drawn, untouched);
            }
            else
            {
                EXPECT_GE (drawn, row.lo);
                EXPECT_LE (drawn, row.hi);
                // A row with multipleOf 1 accepts any number here, so the check has force only in
                // percentage mode, where 35 passes and 33 would not.
                EXPECT_EQ (drawn % row.multipleOf, 0);
            }
        }
        expectOtherSectionsUnchanged (config, before, row.section);
    }
}

// ---- rotate -----------------------------------------------------------------------------

TEST (PatternEditRotate, MovesSectionDataOverTheMasterLength)
{
    struct Row
    {
        const char* name;
        bool right;
        int masterLength;
        std::vector<int> origin; // for steps 1..16: the step whose data arrives there
    };
    // Only steps up to the master length move, and the step at the end wraps round. With length 4,
    // right sends step 4's data to step 1 and step 1's to step 2, while steps 5 to 16 stay put.
    // With length 1 the single step wraps onto itself.
    const Row rows[] = {
        { "right, length 4", true, 4, { 4, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "left, length 4", false, 4, { 2, 3, 4, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "right, length 1", true, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "left, length 1", false, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "right, length 16", true, 16, { 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
        { "left, length 16", false, 16, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1 } },
        { "right, length 2", true, 2, { 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        // Lengths from outside the valid range act as the nearest valid one.
        { "right, length 0", true, 0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "left, length 40", false, 40, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1 } },
    };

    for (const auto& row : rows)
    {
        for (bool includeRandomFlags : { true, false })
        {
            for (int section = 0; section < sectionCount; ++section)
            {
                SCOPED_TRACE (std::string (row.name) + ", " + sectionNames[section]
                              + (includeRandomFlags ? ", with random flags" : ", without random flags"));
                SequencerConfig config;
                fillDistinct (config);
                config.masterStepLength = row.masterLength;
                // The master length rules, not the section's own.
                config.sectionStepLength[section] = 3;
                // The section length of 3 differs from each master length in the table, so a
                // rotation that used it by mistake would put data on the wrong steps.
                const SequencerConfig before (config);

                EXPECT_TRUE (rotate (config, row.right, includeRandomFlags, only (section)));

                for (int step = 1; step <= stepCount; ++step)
                {
                    const int from = row.origin[(size_t) step - 1];
                    SCOPED_TRACE ("step " + std::to_string (step) + " from " + std::to_string (from));
                    const auto& record = config.steps[step];
                    EXPECT_EQ (record.value (section), 100 * section + from);
                    // Probabilities always travel with the value, random flags only when asked
                    // for, and locks never: a lock stays on its step while the data under it
                    // moves. The locks are non-zero here, so a locked step takes part like any
                    // other.
                    EXPECT_EQ (config.probabilityTable (section)[step], 300 + from);
                    EXPECT_EQ (record.randomFlag (section), includeRandomFlags ? from : step);
                    EXPECT_EQ (config.steps[step].lockFlag (section), 20 + step);

                    // Chord cells move only when pitch is rotated, and the transposition cells
                    // below only with note repeat. For other sections each step must still hold
                    // its own.
                    const int chordFrom = section == sectionPitch ? from : step;
                    for (int i = 0; i < chordCellCount; ++i)
                        EXPECT_EQ (record.chord[i], 1000 + 20 * chordFrom + i) << "chord " << i;

                    const int repeatFrom = section == sectionNoteRepeat ? from : step;
                    EXPECT_EQ (record.repeatTransposeDelay, repeatFrom);
                    EXPECT_EQ (record.repeatTransposeStep, repeatFrom + 1);
                    EXPECT_EQ (record.repeatTransposeMode, repeatFrom + 2);
                }
                expectOtherSectionsUnchanged (config, before, section);
            }
        }
    }
}

TEST (PatternEditRotate, OnSectionRebuildsConSteps)
{
    struct Row
    {
        bool right;
        int expectedConStep;
    };
    // The con step sits on step 4, the last of the master length. Rotating right wraps it to step
    // 1, and rotating left moves it to step 3.
    const Row rows[] = { { true, 1 }, { false, 3 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.right ? "right" : "left");
        SequencerConfig config;
        config.masterStepLength = 4;
        config.steps[4].onMode = 2;
        config.setConSteps();

        rotate (config, row.right, true, only (sectionOn));

        EXPECT_EQ (config.conSteps[0], row.expectedConStep);
        // The list must be rebuilt rather than added to: the entry for step 4 may not remain after
        // the new one.
        EXPECT_EQ (config.conSteps[1], 0);
    }
}

// ---- decrease and increase --------------------------------------------------------------

TEST (PatternEditStepValues, DecreaseStopsAtTheFloorAndLeavesValuesBelowIt)
{
    struct Row
    {
        int section;
        int initial;
        int amount;
        int expected;
    };
    // The floor is -2 for octave, 1 for divider and 0 for the rest. A value at or above it stops
    // there, so octave -1 minus 3 gives -2 rather than -4. A value already below, such as octave
    // -3 or divider 0, is left alone instead of being lifted.
    const Row rows[] = {
        { sectionOctave, -1, 3, -2 },      { sectionOctave, -2, 3, -2 },   { sectionOctave, -3, 3, -3 },
        { sectionOctave, 2, 1, 1 },        { sectionDivider, 2, 3, 1 },    { sectionDivider, 1, 3, 1 },
        { sectionDivider, 0, 3, 0 },       { sectionDivider, 4, 1, 3 },    { sectionPitch, 5, 3, 2 },
        { sectionPitch, 2, 3, 0 },         { sectionPitch, -1, 3, -1 },    { sectionDuration, 50, 3, 47 },
        { sectionDuration, 0, 3, 0 },      { sectionVelocity, 2, 10, 0 },  { sectionVelocity, 127, 10, 117 },
        { sectionSwing, 1, 5, 0 },         { sectionSwing, 75, 25, 50 },   { sectionNoteRepeat, 7, 3, 4 },
        { sectionNoteRepeat, 0, 1, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (sectionNames[row.section]) + " " + std::to_string (row.initial) + " - "
                      + std::to_string (row.amount));
        SequencerConfig config;
        fillDistinct (config);
        config.sectionStepLength[row.section] = 4; // every step takes part, whatever the length
        for (int step = 1; step <= stepCount; ++step)
            config.steps[step].value (row.section) = row.initial;
        const SequencerConfig before (config);

        // All 16 steps are expected to change although the fill locked them, so locks don't hold
        // back this operation. The same goes for increasing.
        EXPECT_TRUE (decrease (config, row.amount, only (row.section)));

        for (int step = 1; step <= stepCount; ++step)
            EXPECT_EQ (config.steps[step].value (row.section), row.expected) << "step " << step;
        expectOtherSectionsUnchanged (config, before, row.section);
    }
}

TEST (PatternEditStepValues, IncreaseStopsAtTheCeiling)
{
    // A scale is a mask of its semitones, and a pitch value is a degree within it. This one has
    // five notes, so the highest degree is 4, even though the highest semitone is 9.
    const int pentatonic = (1 << 0) | (1 << 2) | (1 << 4) | (1 << 7) | (1 << 9);
    struct Row
    {
        int section;
        int initial;
        int amount;
        int scaleNotes;
        int expected;
    };
    // The pitch ceiling is the number of scale notes less one: 4 for the pentatonic scale, 11 for
    // 4095 with its twelve bits set. Unlike the floor when decreasing, the ceiling also pulls in
    // values that start beyond it, so velocity 200 becomes 127. The lower limit plays no part
    // here: octave -5 plus 1 gives -4.
    const Row rows[] = {
        { sectionPitch, 3, 1, pentatonic, 4 },  { sectionPitch, 4, 1, pentatonic, 4 },
        { sectionPitch, 2, 10, pentatonic, 4 }, { sectionPitch, 0, 10, 4095, 10 },
        { sectionPitch, 5, 10, 4095, 11 },      { sectionOctave, 1, 3, 4095, 2 },
        { sectionOctave, -5, 1, 4095, -4 },     { sectionDuration, 95, 10, 4095, 100 },
        { sectionVelocity, 120, 10, 4095, 127 }, { sectionVelocity, 100, 10, 4095, 110 },
        { sectionVelocity, 200, 1, 4095, 127 },  { sectionSwing, 70, 10, 4095, 75 },
        { sectionDivider, 3, 3, 4095, 4 },      { sectionNoteRepeat, 6, 3, 4095, 7 },
        { sectionNoteRepeat, 2, 3, 4095, 5 },
        // An empty scale has no degree to move to: the pitches stay where they are.
        { sectionPitch, 3, 1, 0, 3 },           { sectionPitch, 0, 5, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (sectionNames[row.section]) + " " + std::to_string (row.initial) + " + "
                      + std::to_string (row.amount) + ", scale " + std::to_string (row.scaleNotes));
        SequencerConfig config;
        fillDistinct (config);
        config.scaleNotes = row.scaleNotes;
        config.sectionStepLength[row.section] = 4;
        for (int step = 1; step <= stepCount; ++step)
            config.steps[step].value (row.section) = row.initial;
        const SequencerConfig before (config);

        EXPECT_TRUE (increase (config, row.amount, only (row.section)));

        for (int step = 1; step <= stepCount; ++step)
            EXPECT_EQ (config.steps[step].value (row.section), row.expected) << "step " << step;
        expectOtherSectionsUnchanged (config, before, row.section);
    }
}

TEST (PatternEditStepValues, NoSectionChosenChangesNothing)
{
    SequencerConfig config;
    fillDistinct (config);
    // The fill puts mode 2 on step 2 without calling setConSteps, so an operation that rebuilt the
    // con list with no section chosen could show up as well.
    const auto before = allCells (config);
    const Chosen none;

    // The operations run one after another on the same configuration, and a single comparison at
    // the end covers all five.
    increase (config, 5, none);
    decrease (config, 5, none);
    rotate (config, true, true, none);
    randomize (config, false, none);
    reset (config, true, none);

    EXPECT_EQ (allCells (config), before);
}

// ---- chord copy -------------------------------------------------------------------------

TEST (PatternEditChords, CopyChordNotesBetweenValidStepsOnly)
{
    struct Row
    {
        int from, to;
        bool copied;
    };
    // Both step numbers must lie in 1 to 16. Record 0 exists in the array, yet it is refused as
    // source and as target. Copying a step onto itself succeeds and leaves it as it was.
    const Row rows[] = {
        { 3, 5, true },   { 16, 1, true },  { 1, 16, true },  { 7, 7, true },   { 0, 5, false },
        { 3, 0, false },  { 17, 5, false }, { 3, 17, false }, { -1, 2, false }, { 2, -4, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("from " + std::to_string (row.from) + " to " + std::to_string (row.to));
        SequencerConfig config;
        fillDistinct (config);
        const auto before = allCells (config);

        EXPECT_EQ (PatternEdit::copyChordNotes (config, row.from, row.to), row.copied);

        if (! row.copied)
        {
            // A refused copy must leave everything alone, not just the chord cells of the target.
            EXPECT_EQ (allCells (config), before);
            continue;
        }
        for (int step = 0; step < stepRecordCount; ++step)
        {
            // Only the target's chord changes. The source keeps its own, so this is a copy and not
            // a swap, and the target's lock from the fill doesn't prevent it.
            const int source = step == row.to ? row.from : step;
            for (int i = 0; i < chordCellCount; ++i)
                EXPECT_EQ (config.steps[step].chord[i], 1000 + 20 * source + i)
                    << "step " << step << " chord " << i;
        }
    }
}

// ---- automation tracks ------------------------------------------------------------------

namespace
{
constexpr int track = 5;

AutomationTrackData& prepareTrack (SequencerConfig& config, int minValue, int maxValue,
                                   const std::vector<int>& values)
{
    // The returned reference points into the caller's configuration, so tests read the result of
    // an operation through it without fetching the track again.
    auto& data = config.automationTracks[track];
    data.minValue = minValue;
    data.maxValue = maxValue;
    for (int step = 0; step < stepRecordCount; ++step)
    {
        // A short list repeats over all 17 cells, starting at cell 0: { 77, 33 } puts 77 on even
        // steps and 33 on odd ones. The test for an empty list has to come first, as the remainder
        // by its size would divide by zero.
        data.values[step] = values.empty() ? 0 : values[(size_t) step % values.size()];
        data.stepModes[step] = step % 3;
    }
    return data;
}

std::vector<int> valuesOf (const AutomationTrackData& data)
{
    // Leaves out cell 0, which is not a step. Tests that care about it check it on their own.
    std::vector<int> result;
    for (int step = 1; step <= stepCount; ++step)
        result.push_back (data.values[step]);
    return result;
}

std::vector<int> repeated (int value)
{
    return std::vector<int> ((size_t) stepCount, value);
}
} // namespace

TEST (PatternEditAutomation, ClampIntoTheRangeUnlessInverted)
{
    struct Row
    {
        int minValue, maxValue, value;
        bool done;
        int expected;
    };
    // An inverted range such as 100..20 is refused: the call returns false and the values stay,
    // even those outside both ends. A range of one value is valid and brings everything to it.
    const Row rows[] = {
        { 20, 100, 0, true, 20 },    { 20, 100, 50, true, 50 },  { 20, 100, 127, true, 100 },
        { 20, 100, 20, true, 20 },   { 20, 100, 100, true, 100 }, { 64, 64, 3, true, 64 },
        { 100, 20, 0, false, 0 },    { 100, 20, 127, false, 127 }, { 100, 20, 50, false, 50 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("range " + std::to_string (row.minValue) + ".." + std::to_string (row.maxValue) +
                      ", value " + std::to_string (row.value));
        SequencerConfig config;
        auto& data = prepareTrack (config, row.minValue, row.maxValue, { row.value });

        EXPECT_EQ (PatternEdit::clampAutomationValues (config, track), row.done);
        EXPECT_EQ (valuesOf (data), repeated (row.expected));
    }
}

TEST (PatternEditAutomation, DecreaseAndIncreaseStayInTheRange)
{
    struct Row
    {
        bool up;
        int minValue, maxValue, value, amount, expected;
    };
    // Each direction enforces only the limit it moves towards. Decreasing 10 within 20..100 gives
    // 20, because 9 is below the minimum, but increasing 5 gives 6, which is still below it.
    // Increasing 110 gives 100.
    const Row rows[] = {
        { false, 0, 127, 50, 10, 40 },   { false, 0, 127, 5, 10, 0 },   { false, 20, 100, 25, 10, 20 },
        { false, 20, 100, 10, 1, 20 },   { false, 20, 100, 100, 1, 99 }, { true, 0, 127, 50, 10, 60 },
        { true, 0, 127, 120, 10, 127 },  { true, 20, 100, 95, 10, 100 }, { true, 20, 100, 110, 1, 100 },
        { true, 20, 100, 5, 1, 6 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.up ? "increase " : "decrease ") + std::to_string (row.value) + " by "
                      + std::to_string (row.amount) + " in " + std::to_string (row.minValue) + ".."
                      + std::to_string (row.maxValue));
        SequencerConfig config;
        auto& data = prepareTrack (config, row.minValue, row.maxValue, { row.value });
        data.stepCount = 3; // every value takes part, whatever the step count

        const bool done = row.up ? PatternEdit::increaseAutomationValues (config, track, row.amount)
                                 : PatternEdit::decreaseAutomationValues (config, track, row.amount);

        EXPECT_TRUE (done);
        EXPECT_EQ (valuesOf (data), repeated (row.expected));
    }
}

TEST (PatternEditAutomation, ResetBringsZeroIntoTheRange)
{
    struct Row
    {
        int minValue, maxValue, defaultValue;
        bool includeStepModes;
        int expected;
    };
    // Reset aims for 0 and takes the nearest value in the range: 20 for 20..100, -5 for -10..-5.
    // The track's own default value has no influence, as 55 still gives 0. An inverted range is
    // not refused here, unlike when clamping, and gives the minimum.
    const Row rows[] = {
        { 20, 100, 0, true, 20 },  { 0, 127, 55, true, 0 },  { 0, 127, 55, false, 0 },
        { -10, -5, 3, true, -5 }, { -10, 5, 3, false, 0 },  { 10, 5, 0, true, 10 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("range " + std::to_string (row.minValue) + ".." + std::to_string (row.maxValue)
                      + (row.includeStepModes ? ", with step modes" : ", without step modes"));
        SequencerConfig config;
        auto& data = prepareTrack (config, row.minValue, row.maxValue, { 77, 33 });
        data.defaultValue = row.defaultValue;
        data.stepCount = 4;

        EXPECT_TRUE (PatternEdit::resetAutomationValues (config, track, row.includeStepModes));

        EXPECT_EQ (valuesOf (data), repeated (row.expected));
        // All 16 modes are cleared when asked for, although the track's step count is only 4.
        // Otherwise the pattern set by prepareTrack must survive.
        for (int step = 1; step <= stepCount; ++step)
            EXPECT_EQ (data.stepModes[step], row.includeStepModes ? 0 : step % 3) << "step " << step;
        EXPECT_EQ (data.values[0], 77);
        EXPECT_EQ (data.stepModes[0], 0);
    }
}

TEST (PatternEditAutomation, RandomizeDrawsWithinTheRange)
{
    struct Row
    {
        int minValue, maxValue, lo, hi;
    };
    // An inverted range doesn't fail but yields its minimum each time, so 100..20 gives only 100.
    // Both ends of a normal range can be drawn.
    const Row rows[] = {
        { 0, 127, 0, 127 }, { 20, 22, 20, 22 }, { 64, 64, 64, 64 }, { 100, 20, 100, 100 }, { -3, 2, -3, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("range " + std::to_string (row.minValue) + ".." + std::to_string (row.maxValue));
        SequencerConfig config;
        // The marker 999 lies outside all the ranges, so a step that was never drawn fails the
        // bounds below. That shows all 16 steps are drawn despite the step count of 2.
        auto& data = prepareTrack (config, row.minValue, row.maxValue, { 999 });
        data.stepCount = 2;
        std::vector<bool> seen ((size_t) (row.hi - row.lo + 1), false);

        for (int round = 0; round < 50; ++round)
        {
            EXPECT_TRUE (PatternEdit::randomizeAutomationValues (config, track));
            for (int step = 1; step <= stepCount; ++step)
            {
                const int value = data.values[step];
                // These two checks must abort the test rather than just record a failure, since
                // the value is used as an index into the vector right after. For the range -3..2,
                // value -3 marks entry 0 and value 2 marks entry 5.
                ASSERT_GE (value, row.lo) << "step " << step;
                ASSERT_LE (value, row.hi) << "step " << step;
                seen[(size_t) (value - row.lo)] = true;
            }
        }
        EXPECT_EQ (data.values[0], 999);
        // 800 draws: every value of a small range turns up.
        if (row.hi - row.lo >= 8)
            continue;
        // Wide ranges are skipped because 800 draws may well miss some of 128 values. With six
        // values and even odds, the chance of missing a given one is (5/6)^800, which is
        // practically nil.
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE (seen[i]) << "value " << row.lo + (int) i << " never drawn";
    }
}

TEST (PatternEditAutomation, RampsByType)
{
    struct Row
    {
        const char* name;
        // The member stepCount is the track's own length and is separate from the constant of the
        // same name, which stays 16 in the test body.
        int type, stepCount, minValue, maxValue;
        std::vector<int> expected; // values 1..n
    };
    // Types 1 and 2 spread the range evenly over n - 1 gaps: 0..127 over 5 steps gives 31.75, 63.5
    // and 95.25 in between, rounded to 32, 64 and 95. Exact halves go to the even neighbour, so
    // 2.5 becomes 2 and 3.5 becomes 4. Types 3 and 4 run one slope over half the steps, rounded
    // up, and mirror it: 8 and 7 steps both use a slope of 4 points, and 7 steps share the turning
    // point.
    const Row rows[] = {
        { "rising over 5, ties to even", 1, 5, 0, 127, { 0, 32, 64, 95, 127 } },
        { "rising over 5, offset", 1, 5, 20, 100, { 20, 40, 60, 80, 100 } },
        { "rising over 3, 2.5 to 2", 1, 3, 0, 5, { 0, 2, 5 } },
        { "rising over 3, 3.5 to 4", 1, 3, 0, 7, { 0, 4, 7 } },
        { "rising over 2", 1, 2, 10, 90, { 10, 90 } },
        { "rising, inverted range", 1, 3, 100, 20, { 100, 60, 20 } },
        { "falling over 5", 2, 5, 0, 127, { 127, 95, 64, 32, 0 } },
        { "falling over 5, offset", 2, 5, 20, 100, { 100, 80, 60, 40, 20 } },
        { "up and down over 8, peak twice", 3, 8, 0, 127, { 0, 42, 85, 127, 127, 85, 42, 0 } },
        { "up and down over 7, peak once", 3, 7, 0, 127, { 0, 42, 85, 127, 85, 42, 0 } },
        { "up and down over 5", 3, 5, 10, 50, { 10, 30, 50, 30, 10 } },
        { "up and down over 4", 3, 4, 0, 9, { 0, 9, 9, 0 } },
        { "up and down over 3", 3, 3, 0, 127, { 0, 127, 0 } },
        { "down and up over 8, floor twice", 4, 8, 0, 127, { 127, 85, 42, 0, 0, 42, 85, 127 } },
        { "down and up over 7, floor once", 4, 7, 0, 127, { 127, 85, 42, 0, 42, 85, 127 } },
        { "down and up over 6", 4, 6, 10, 50, { 50, 30, 10, 10, 30, 50 } },
        { "unknown type 0", 0, 6, 7, 90, { 7, 7, 7, 7, 7, 7 } },
        { "unknown type 5", 5, 3, 7, 90, { 7, 7, 7 } },
        // A ramp over a single point has no slope: the minimum, not a division by zero.
        { "rising over 1", 1, 1, 30, 90, { 30 } },
        { "falling over 1", 2, 1, 30, 90, { 30 } },
        { "up and down over 1", 3, 1, 30, 90, { 30 } },
        { "up and down over 2", 3, 2, 30, 90, { 30, 30 } },
        { "down and up over 1", 4, 1, 30, 90, { 30 } },
        { "down and up over 2", 4, 2, 30, 90, { 30, 30 } },
        // No steps: nothing is written.
        { "no steps", 1, 0, 0, 127, {} },
        { "negative step count", 3, -2, 0, 127, {} },
        // A step count beyond the track is taken as 16.
        { "rising over 20 steps", 1, 20, 0, 150,
          { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150 } },
    };
    const int untouched = 999;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SequencerConfig config;
        auto& data = prepareTrack (config, row.minValue, row.maxValue, { untouched });
        data.stepCount = row.stepCount;

        // Unlike the other automation edits tested here, a ramp follows the track's step count and
        // leaves the steps after it alone. It still returns true when there are no steps to write.
        EXPECT_TRUE (PatternEdit::applyRamp (config, track, row.type));

        auto expected = row.expected;
        // Pads the expected list to 16 with the marker, so the comparison also proves that nothing
        // was written past the ramp. For a row without steps, this expects the marker on every
        // step.
        expected.resize ((size_t) stepCount, untouched);
        EXPECT_EQ (valuesOf (data), expected);
        EXPECT_EQ (data.values[0], untouched);
    }
}

TEST (PatternEditAutomation, RotateAllSixteenStepsThroughCellZero)
{
    struct Row
    {
        bool right;
        bool includeStepModes;
        std::vector<int> origin; // for steps 1..16: the step whose value arrives there
    };
    // Entry 0 is for step 1. To the right, step 1 receives the value of step 16; to the left, step
    // 16 receives that of step 1.
    const std::vector<int> toTheRight { 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    const std::vector<int> toTheLeft { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1 };
    const Row rows[] = {
        { true, true, toTheRight },
        { true, false, toTheRight },
        { false, true, toTheLeft },
        { false, false, toTheLeft },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.right ? "right" : "left")
                      + (row.includeStepModes ? ", with step modes" : ", without step modes"));
        SequencerConfig config;
        auto& data = config.automationTracks[track];
        // The rotation covers all 16 steps regardless of this count of 4. This differs from step
        // sections, which rotate within the master length.
        data.stepCount = 4;
        for (int step = 0; step < stepRecordCount; ++step)
        {
            data.values[step] = 10 * step;
            // Modes get their own distinct numbers, so it shows whether they moved with the values
            // or stayed on their steps.
            data.stepModes[step] = 100 + step;
        }

        const bool done = row.right ? PatternEdit::rotateAutomationRight (config, track, row.includeStepModes)
                                    : PatternEdit::rotateAutomationLeft (config, track, row.includeStepModes);

        EXPECT_TRUE (done);
        for (int step = 1; step <= stepCount; ++step)
        {
            const int from = row.origin[(size_t) step - 1];
            EXPECT_EQ (data.values[step], 10 * from) << "step " << step;
            EXPECT_EQ (data.stepModes[step], 100 + (row.includeStepModes ? from : step)) << "step " << step;
        }
    }
}

TEST (PatternEditAutomation, OnlyTheChosenTrackChanges)
{
    SequencerConfig config;
    for (int t = 0; t < automationTrackCount; ++t)
    {
        for (int step = 0; step < stepRecordCount; ++step)
        {
            // Each cell's number depends on track and step, so a reset that reached another track
            // would nearly always alter something there.
            config.automationTracks[t].values[step] = 10 * t + step;
            config.automationTracks[t].stepModes[step] = step % 3;
        }
    }
    config.automationTracks[track].minValue = 40;
    config.automationTracks[track].maxValue = 60;

    // The expected state starts as a full copy and differs only in the chosen track's steps 1 to
    // 16, where 0 is raised to the minimum of 40. Cell 0 of that track keeps its 50.
    auto expected = config;
    for (int step = 1; step <= stepCount; ++step)
        expected.automationTracks[track].values[step] = 40;

    PatternEdit::resetAutomationValues (config, track, false);

    EXPECT_EQ (allCells (config), allCells (expected));
}

TEST (PatternEditAutomation, InvalidTrackNumbersWriteNothing)
{
    using Operation = bool (*) (SequencerConfig&, int);
    struct Row
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one fills
        // in the extra arguments, such as an amount of 5 or ramp type 1, so all operations can be
        // called in the same way.
        Operation operation;
    };
    const Row rows[] = {
        { "clamp", [] (SequencerConfig& c, int t) { return PatternEdit::clampAutomationValues (c, t); } },
        { "decrease",
          [] (SequencerConfig& c, int t) { return PatternEdit::decreaseAutomationValues (c, t, 5); } },
        { "increase",
          [] (SequencerConfig& c, int t) { return PatternEdit::increaseAutomationValues (c, t, 5); } },
        { "reset",
          [] (SequencerConfig& c, int t) { return PatternEdit::resetAutomationValues (c, t, true); } },
        { "randomize",
          [] (SequencerConfig& c, int t) { return PatternEdit::randomizeAutomationValues (c, t); } },
        { "ramp", [] (SequencerConfig& c, int t) { return PatternEdit::applyRamp (c, t, 1); } },
        { "rotate right",
          [] (SequencerConfig& c, int t) { return PatternEdit::rotateAutomationRight (c, t, true); } },
        { "rotate left",
          [] (SequencerConfig& c, int t) { return PatternEdit::rotateAutomationLeft (c, t, true); } },
    };

    for (const auto& row : rows)
    {
        // Track numbers start at 0, and 8 is already refused. The list tries the numbers just past
        // either end as well as distant ones.
        for (int invalidTrack : { -1, 8, 9, -100, 1000 })
        {
            SCOPED_TRACE (std::string (row.name) + ", track " + std::to_string (invalidTrack));
            SequencerConfig config;
            fillDistinct (config);
            for (auto& data : config.automationTracks)
            {
                // With the range 40..60 and values of 3 * step, steps 1 to 13 lie below the
                // minimum. An operation that fell back to a real track instead of refusing, even a
                // mere clamp, would change them.
                data.minValue = 40;
                data.maxValue = 60;
                for (int step = 0; step < stepRecordCount; ++step)
                    data.values[step] = 3 * step;
            }
            const auto before = allCells (config);

            EXPECT_FALSE (row.operation (config, invalidTrack));
            // The snapshot spans all tracks and step sections, so a write that landed in a
            // neighbouring track would be caught too.
            EXPECT_EQ (allCells (config), before);
        }
    }
}

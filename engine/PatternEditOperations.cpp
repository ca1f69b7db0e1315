/*
 * Bulk edits on one SequencerConfig: whole step sections or one automation track are reset,
 * randomized, rotated, shifted up or down, or overwritten with a ramp. The step tools turn their
 * bool arguments into a table indexed by section, then run the same loop over each chosen section,
 * reaching the cells through value, probabilityTable and randomFlag. The automation tools look the
 * track up first and return false before writing if the number is out of range. Steps and values
 * are numbered from 1, which leaves index 0 free as the holding place for rotations. Edits that
 * touch the on section finish with setConSteps.
 */
#include "engine/PatternEditOperations.h"

#include "engine/Random.h"
#include "engine/ScaleTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnix::PatternEdit
{
namespace
{
    using SectionChoice = std::array<bool, sectionCount>;

    // Translates the callers' argument order into section order, so the loops below can test a
    // section by its index. The eight bools are adjacent and of one type, so a swapped pair
    // compiles silently; keep this parameter list and every call in the same order. On is second
    // to last here, whatever its index.
    SectionChoice chooseSections (bool pitch, bool octave, bool duration, bool velocity, bool swing,
                                  bool divider, bool on, bool noteRepeat) noexcept
    {
        SectionChoice chosen {};
        chosen[sectionOn] = on;
        chosen[sectionPitch] = pitch;
        chosen[sectionOctave] = octave;
        chosen[sectionDuration] = duration;
        chosen[sectionVelocity] = velocity;
        chosen[sectionSwing] = swing;
        chosen[sectionDivider] = divider;
        chosen[sectionNoteRepeat] = noteRepeat;
        return chosen;
    }

    // Refuses 0 as well as numbers past the end, because record 0 is scratch space and not a
    // playable step.
    bool isStep (int step) noexcept { return step >= 1 && step <= stepCount; }

    // The one bounds check for automation tracks. The result points into config itself, so writes
    // through it take effect directly; nullptr is what the public functions turn into a false
    // return.
    AutomationTrackData* trackAt (SequencerConfig& config, int track) noexcept
    {
        if (track < 0 || track >= automationTrackCount)
            return nullptr;
        return &config.automationTracks[track];
    }

    // These three fields are not reached through value (section), so a note repeat reset has to
    // write them separately. A field added here belongs in moveSectionData too, or rotation would
    // leave it behind.
    void resetNoteRepeatTransposition (StepRecord& record) noexcept
    {
        record.repeatTransposeDelay = 0;
        record.repeatTransposeStep = 1;
        record.repeatTransposeMode = 1;
    }

    // Looks at all 16 steps, whatever the master length. Only mode 1 counts as on, so a single
    // step in any other mode makes the answer false and the on tool then turns everything on.
    bool allStepsOn (const SequencerConfig& config) noexcept
    {
        for (int step = 1; step <= stepCount; ++step)
            if (config.steps[step].onMode.get() != 1)
                return false;
        return true;
    }

    /** Moves what belongs to one section of a step to another record. Locks belong to the step
        number, not to its data, so they stay. */
    void moveSectionData (SequencerConfig& config, int section, int from, int to,
                          bool includeRandomFlags) noexcept
    {
        auto& source = config.steps[from];
        auto& target = config.steps[to];
        auto* probability = config.probabilityTable (section);

        target.value (section) = source.value (section);
        // The probability travels with the value in every rotation; only the random flag is
        // optional. Without includeRandomFlags the flags keep their step numbers while values and
        // probabilities pass beneath them.
        probability[to] = probability[from];

        if (includeRandomFlags)
            target.randomFlag (section) = source.randomFlag (section);

        // The chord cells count as part of the pitch section, so a chord stays with its root when
        // pitches rotate.
        if (section == sectionPitch)
            for (int i = 0; i < chordCellCount; ++i)
                target.chord[i] = source.chord[i];

        if (section == sectionNoteRepeat)
        {
            target.repeatTransposeDelay = source.repeatTransposeDelay;
            target.repeatTransposeStep = source.repeatTransposeStep;
            target.repeatTransposeMode = source.repeatTransposeMode;
        }
    }

    // The scratch record 0 holds the step that wraps around while the others shift.
    bool rotateStepSections (SequencerConfig& config, bool toTheRight, bool includeRandomFlags,
                             const SectionChoice& chosen) noexcept
    {
        // All chosen sections rotate over the master length, not over their own section step
        // length, and steps beyond it are not touched. With a length of 1 the step goes to record
        // 0 and comes back unchanged.
        const int length = config.masterLength();

        for (int section = 0; section < sectionCount; ++section)
        {
            if (! chosen[(size_t) section])
                continue;

            if (toTheRight)
            {
                moveSectionData (config, section, length, 0, includeRandomFlags);
                // Runs from the top down so that each record is read before it is overwritten;
                // counting up would spread step 1 over the whole row. With length 4, A B C D
                // becomes D A B C, D having waited in record 0.
                for (int k = length - 1; k >= 1; --k)
                    moveSectionData (config, section, k, k + 1, includeRandomFlags);
                moveSectionData (config, section, 0, 1, includeRandomFlags);
            }
            else
            {
                moveSectionData (config, section, 1, 0, includeRandomFlags);
                // The mirror case has to count up for the same reason: step k is overwritten only
                // after it has moved to k - 1. A B C D becomes B C D A.
                for (int k = 1; k <= length - 1; ++k)
                    moveSectionData (config, section, k + 1, k, includeRandomFlags);
                moveSectionData (config, section, 0, length, includeRandomFlags);
            }
        }

        // Done once after the loops, so that setConSteps works on the finished on row and not on a
        // half-shifted one.
        if (chosen[sectionOn])
            config.setConSteps();
        return true;
    }

    // Nearest integer with ties to even, independent of the thread's floating-point rounding
    // mode: a ramp of 127 over 5 steps must give 64 for 63.5 on every host.
    int nearestTiesToEven (float x) noexcept
    {
        const float lower = std::floor (x);
        const float fraction = x - lower;
        auto result = (int) lower;
        // For 63.5 the floor 63 is odd, so the tie goes up to 64; for 62.5 the floor 62 is even
        // and stays. Negative input follows the same rule because floor rounds downwards: -2.5
        // gives -3, which is odd, and so -2.
        if (fraction > 0.5f || (fraction == 0.5f && (result & 1) != 0))
            ++result;
        return result;
    }

    // Needs stepCount + 1 cells, since cell 0 holds the value that wraps around. As with the step
    // records, the loop direction makes sure that no cell is overwritten before it has been read.
    void rotateCells (IntCell* cells, bool toTheRight) noexcept
    {
        if (toTheRight)
        {
            cells[0] = cells[stepCount];
            for (int k = stepCount - 1; k >= 1; --k)
                cells[k + 1] = cells[k];
            cells[1] = cells[0];
        }
        else
        {
            cells[0] = cells[1];
            for (int k = 1; k <= stepCount - 1; ++k)
                cells[k] = cells[k + 1];
            cells[stepCount] = cells[0];
        }
    }

    bool rotateAutomation (SequencerConfig& config, int track, bool includeStepModes,
                           bool toTheRight) noexcept
    {
        auto* data = trackAt (config, track);
        if (data == nullptr)
            return false;

        rotateCells (data->values, toTheRight);
        // Values and step modes are rotated as two separate rows; without the flag the modes stay
        // at their positions and meet different values.
        if (includeStepModes)
            rotateCells (data->stepModes, toTheRight);
        return true;
    }
} // namespace

bool resetStepSections (SequencerConfig& config, int durationDefault, int velocityDefault,
                        bool includeRandomFlags, bool pitch, bool octave, bool duration, bool velocity,
                        bool swing, bool divider, bool on, bool noteRepeat) noexcept
{
    const auto chosen = chooseSections (pitch, octave, duration, velocity, swing, divider, on, noteRepeat);

    // The on tool toggles: decided once, before any step is written.
    const int onValue = allStepsOn (config) ? 0 : 1;
    // Indexed by section, so the order must match the section constants: on, pitch, octave,
    // duration, velocity, swing, divider, note repeat. The divider resets to 1, which is also its
    // floor in decreaseStepSections.
    const std::array<int, sectionCount> resetValues { onValue, 0, 0, durationDefault, velocityDefault,
                                                      0, 1, 0 };

    for (int section = 0; section < sectionCount; ++section)
    {
        if (! chosen[(size_t) section])
            continue;

        auto* probability = config.probabilityTable (section);

        // Covers all 16 steps, even those beyond the master length or the section's own step
        // length.
        for (int step = 1; step <= stepCount; ++step)
        {
            auto& record = config.steps[step];
            // The lock is not consulted here, unlike in randomizeStepSections: a locked step is
            // reset like the others and comes out unlocked.
            record.lockFlag (section) = 0;
            record.value (section) = resetValues[(size_t) section];

            // The on probability is what the right button keeps; the other sections' cells
            // are cleared either way.
            if (section != sectionOn || includeRandomFlags)
                probability[step] = 0;

            if (includeRandomFlags)
                record.randomFlag (section) = 0;

            if (section == sectionPitch)
                for (auto& cell : record.chord)
                    cell = 0;

            if (section == sectionNoteRepeat)
                resetNoteRepeatTransposition (record);
        }
    }

    if (on)
        config.setConSteps();
    return true;
}

bool randomizeStepSections (SequencerConfig& config, bool randomFlagsOnly, bool pitch, bool octave,
                            bool duration, bool velocity, bool swing, bool divider, bool on,
                            bool noteRepeat) noexcept
{
    const auto chosen = chooseSections (pitch, octave, duration, velocity, swing, divider, on, noteRepeat);

    for (int section = 0; section < sectionCount; ++section)
    {
        if (! chosen[(size_t) section])
            continue;

        // The section's own length limits the draw, capped at 16 so that the record index stays in
        // range. Steps beyond it keep their old contents; a length of 0 changes nothing.
        const int last = std::min (config.sectionStepLength[section].get(), stepCount);
        for (int step = 1; step <= last; ++step)
        {
            auto& record = config.steps[step];
            // A lock protects the random flag and the on probability as well as the value, because
            // the check comes before both kinds of draw.
            if (record.lockFlag (section).get() != 0)
                continue;

            if (! randomFlagsOnly)
            {
                // The dice never makes a con step: on with 70 percent, else off.
                if (section == sectionOn)
                    record.onMode = randomInt (engineRandom(), 100) < 70 ? 1 : 0;
                else
                    record.value (section) = config.randomValue (section);
            }
            else if (section == sectionOn && config.stepOnProbabilityMode.get() == 2)
            {
                // The integer division drops the remainder, so the result is a multiple of 5 from
                // 0 to 95: a draw of 73 gives 70, and 100 cannot occur.
                config.onProbability[step] = 5 * (randomInt (systemRandom(), 100) / 5);
            }
            else if (section == sectionOn && config.stepOnProbabilityMode.get() == 3)
            {
                // The draw is 0..7, so the stored number is 1..8 and never 0.
                config.onProbability[step] = 1 + randomInt (systemRandom(), 8);
            }
            else
            {
                record.randomFlag (section) = (std::uint8_t) SequencerConfig::randomCoin();
            }
        }
    }

    // With randomFlagsOnly no on mode has changed, so there is nothing for setConSteps to follow
    // up.
    if (on && ! randomFlagsOnly)
        config.setConSteps();
    return true;
}

bool rotateStepSectionsRight (SequencerConfig& config, bool includeRandomFlags, bool pitch, bool octave,
                              bool duration, bool velocity, bool swing, bool divider, bool on,
                              bool noteRepeat) noexcept
{
    const auto chosen = chooseSections (pitch, octave, duration, velocity, swing, divider, on, noteRepeat);
    return rotateStepSections (config, true, includeRandomFlags, chosen);
}

bool rotateStepSectionsLeft (SequencerConfig& config, bool includeRandomFlags, bool pitch, bool octave,
                             bool duration, bool velocity, bool swing, bool divider, bool on,
                             bool noteRepeat) noexcept
{
    const auto chosen = chooseSections (pitch, octave, duration, velocity, swing, divider, on, noteRepeat);
    return rotateStepSections (config, false, includeRandomFlags, chosen);
}

// Has no on argument: on modes are not a scale to move along, so chooseSections gets false for it
// and the loop starts at the pitch section. The first entry of the floors table only keeps the
// indexes aligned.
bool decreaseStepSections (SequencerConfig& config, int amount, bool pitch, bool octave, bool duration,
                           bool velocity, bool swing, bool divider, bool noteRepeat) noexcept
{
    const auto chosen = chooseSections (pitch, octave, duration, velocity, swing, divider, false, noteRepeat);
    const std::array<int, sectionCount> floors { 0, 0, -2, 0, 0, 0, 1, 0 };

    for (int section = sectionPitch; section < sectionCount; ++section)
    {
        if (! chosen[(size_t) section])
            continue;

        const int floor = floors[(size_t) section];
        for (int step = 1; step <= stepCount; ++step)
        {
            auto& cell = config.steps[step].value (section);
            const int value = cell.get();
            // A value already at or below the floor is left alone. Without this test std::max
            // would lift a lower value, for example a divider of 0 to 1, in a tool that is meant
            // to decrease.
            if (value > floor)
                cell = std::max (value - amount, floor);
        }
    }
    return true;
}

bool increaseStepSections (SequencerConfig& config, int amount, bool pitch, bool octave, bool duration,
                           bool velocity, bool swing, bool divider, bool noteRepeat) noexcept
{
    const auto chosen = chooseSections (pitch, octave, duration, velocity, swing, divider, false, noteRepeat);
    // Pitches are degrees counted from 0, so a scale of seven notes has 6 as its highest. A pitch
    // of 5 raised by 3 therefore stops at 6.
    const int lastDegree = countScaleNotes (config.scaleNotes.get()) - 1;
    const std::array<int, sectionCount> ceilings { 0, lastDegree, 2, 100, 127, 75, 4, 7 };

    for (int section = sectionPitch; section < sectionCount; ++section)
    {
        if (! chosen[(size_t) section])
            continue;

        // With no scale degree at all the ceiling would be -1 and every pitch would be
        // written to it; there is nothing to raise a pitch to, so the pitches stay.
        if (section == sectionPitch && lastDegree < 0)
            continue;

        const int ceiling = ceilings[(size_t) section];
        for (int step = 1; step <= stepCount; ++step)
        {
            auto& cell = config.steps[step].value (section);
            // There is no guard as in decreaseStepSections, so a value already above the ceiling
            // is brought down to it, for example a pitch left over from a scale with more notes.
            cell = std::min (cell.get() + amount, ceiling);
        }
    }
    return true;
}

// Copies the chord cells only; the pitch value, lock, probability and random flag of the target
// step stay. Both numbers are checked before the first write, so a refused call leaves no partial
// copy.
bool copyChordNotes (SequencerConfig& config, int fromStep, int toStep) noexcept
{
    if (! isStep (fromStep) || ! isStep (toStep))
        return false;

    const auto& source = config.steps[fromStep];
    auto& target = config.steps[toStep];
    for (int i = 0; i < chordCellCount; ++i)
        target.chord[i] = source.chord[i];
    return true;
}

bool clampAutomationValues (SequencerConfig& config, int track) noexcept
{
    auto* data = trackAt (config, track);
    if (data == nullptr)
        return false;

    const int lo = data->minValue.get();
    const int hi = data->maxValue.get();
    // std::clamp has undefined behaviour when the upper bound is below the lower one, so an
    // inverted range must be turned away before the loop.
    if (hi < lo)
        return false;

    for (int step = 1; step <= stepCount; ++step)
        data->values[step] = std::clamp (data->values[step].get(), lo, hi);
    return true;
}

bool decreaseAutomationValues (SequencerConfig& config, int track, int amount) noexcept
{
    auto* data = trackAt (config, track);
    if (data == nullptr)
        return false;

    const int lo = data->minValue.get();
    // Only the lower bound is applied: with a minimum of 0, 10 less 15 gives 0, while a value far
    // above the maximum may still be above it afterwards. A value below the minimum is raised to
    // it.
    for (int step = 1; step <= stepCount; ++step)
        data->values[step] = std::max (data->values[step].get() - amount, lo);
    return true;
}

bool increaseAutomationValues (SequencerConfig& config, int track, int amount) noexcept
{
    auto* data = trackAt (config, track);
    if (data == nullptr)
        return false;

    const int hi = data->maxValue.get();
    // The counterpart applies only the upper bound: with a maximum of 127, 120 plus 10 gives 127.
    for (int step = 1; step <= stepCount; ++step)
        data->values[step] = std::min (data->values[step].get() + amount, hi);
    return true;
}

bool resetAutomationValues (SequencerConfig& config, int track, bool includeStepModes) noexcept
{
    auto* data = trackAt (config, track);
    if (data == nullptr)
        return false;

    // Takes the point of the range nearest to zero: -64..63 gives 0, 20..100 gives 20 and -50..-10
    // gives -10.
    int value = 0;
    if (value < data->minValue.get())
        value = data->minValue.get();
    else if (value > data->maxValue.get())
        value = data->maxValue.get();

    for (int step = 1; step <= stepCount; ++step)
    {
        data->values[step] = value;
        if (includeStepModes)
            data->stepModes[step] = 0;
    }
    return true;
}

bool randomizeAutomationValues (SequencerConfig& config, int track) noexcept
{
    auto* data = trackAt (config, track);
    if (data == nullptr)
        return false;

    const int lo = data->minValue.get();
    // Both ends are included, so 0..127 gives a span of 128. For an inverted range std::max makes
    // the span 0, randomInt then returns 0 and every value becomes the minimum.
    const int span = std::max (lo, data->maxValue.get() + 1) - lo;
    for (int step = 1; step <= stepCount; ++step)
        data->values[step] = lo + randomInt (systemRandom(), span);
    return true;
}

bool applyRamp (SequencerConfig& config, int track, int type) noexcept
{
    auto* data = trackAt (config, track);
    if (data == nullptr)
        return false;

    // The track's own step count, capped to the 16 cells that exist. Values after n keep their
    // contents, and with n at 0 the loop writes nothing.
    const int n = std::min (data->stepCount.get(), stepCount);
    const int lo = data->minValue.get();
    const int span = data->maxValue.get() - lo;

    // Single precision, as the stored ramps were made. A ramp over a single point (one step for
    // types 1 and 2, one or two steps for types 3 and 4) has no slope: it stays at the minimum
    // instead of dividing by zero.
    auto ramp = [lo, span] (int divisor, int multiple)
    {
        if (divisor == 0)
            return lo;
        return lo + nearestTiesToEven ((float) span / (float) divisor * (float) multiple);
    };

    auto* values = data->values;
    // For n = 8 the peak index is 3 and for n = 7 it is also 3, but an odd n has a single middle
    // cell.
    const int peak = (n + 1) / 2 - 1; // ceil (n / 2) - 1: last index of the first half

    for (int i = 0; i < n; ++i)
    {
        switch (type)
        {
            // The divisor is the number of gaps, not of steps, so the last step lands exactly on
            // the maximum. With 0..127 and n = 5 the values are 0, 32, 64, 95, 127.
            case 1: values[i + 1] = ramp (n - 1, i); break;
            case 2: values[i + 1] = ramp (n - 1, n - 1 - i); break;
            // The second half reads cells that this same loop has already written, so i must count
            // upwards. With n = 8, i = 4 copies value 4 into value 5, and i = 7 copies value 1
            // into value 8.
            case 3:
            case 4:
                if (i <= peak)
                    values[i + 1] = type == 3 ? ramp (peak, i) : ramp (peak, peak - i);
                else
                    values[i + 1] = values[n - i]; // mirror of the first half; an even n repeats the peak
                break;
            default: values[i + 1] = lo; break;
        }
    }
    return true;
}

bool rotateAutomationRight (SequencerConfig& config, int track, bool includeStepModes) noexcept
{
    return rotateAutomation (config, track, includeStepModes, true);
}

bool rotateAutomationLeft (SequencerConfig& config, int track, bool includeStepModes) noexcept
{
    return rotateAutomation (config, track, includeStepModes, false);
}
} // namespace varnix::PatternEdit

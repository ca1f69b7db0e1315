/*
 * Holds the pattern's lookup rules and its random draws. A step section has a base value and an
 * override cell; drawRandomStepValue fills the override from the section's range, or resets it to
 * none, and effective() then picks between the two for the queries on steps. Section numbers are
 * mapped to cells by switches that fall back to the on section, so code that writes has to check
 * the section first. Draws for step sections use the engine generator, while chance tests and
 * random automation values use the system generator.
 */
#include "engine/SequencerConfig.h"

#include "engine/Random.h"
#include "engine/ScaleTable.h"

#include <algorithm>
#include <utility>

namespace varnix
{
int clampStep (int step) noexcept
{
    return std::clamp (step, 1, stepCount);
}

// ---- StepRecord ------------------------------------------------------------------------

IntCell& StepRecord::value (int section) noexcept
{
    // The switch is kept once, in the const overload. Casting the const away is sound because this
    // overload runs only on a non-const record.
    return const_cast<IntCell&> (static_cast<const StepRecord&> (*this).value (section));
}

const IntCell& StepRecord::value (int section) const noexcept
{
    switch (section)
    {
        case sectionPitch: return pitch;
        case sectionOctave: return octave;
        case sectionDuration: return duration;
        case sectionVelocity: return velocity;
        case sectionSwing: return swing;
        case sectionDivider: return divider;
        case sectionNoteRepeat: return noteRepeat;
        // Takes sectionOn and also a number outside the sections, so the result is always a real
        // cell, though for a bad number it is the on cell.
        default: return onMode;
    }
}

ByteCell& StepRecord::randomFlag (int section) noexcept
{
    return const_cast<ByteCell&> (static_cast<const StepRecord&> (*this).randomFlag (section));
}

const ByteCell& StepRecord::randomFlag (int section) const noexcept
{
    switch (section)
    {
        case sectionPitch: return pitchRandom;
        case sectionOctave: return octaveRandom;
        case sectionDuration: return durationRandom;
        case sectionVelocity: return velocityRandom;
        case sectionSwing: return swingRandom;
        case sectionDivider: return dividerRandom;
        case sectionNoteRepeat: return noteRepeatRandom;
        default: return onRandom;
    }
}

ByteCell& StepRecord::lockFlag (int section) noexcept
{
    switch (section)
    {
        case sectionPitch: return pitchLock;
        case sectionOctave: return octaveLock;
        case sectionDuration: return durationLock;
        case sectionVelocity: return velocityLock;
        case sectionSwing: return swingLock;
        case sectionDivider: return dividerLock;
        case sectionNoteRepeat: return noteRepeatLock;
        default: return onLock;
    }
}

IntCell& StepRecord::overrideCell (int section) noexcept
{
    return const_cast<IntCell&> (static_cast<const StepRecord&> (*this).overrideCell (section));
}

const IntCell& StepRecord::overrideCell (int section) const noexcept
{
    switch (section)
    {
        case sectionPitch: return pitchOverride;
        case sectionOctave: return octaveOverride;
        case sectionDuration: return durationOverride;
        case sectionVelocity: return velocityOverride;
        case sectionSwing: return swingOverride;
        case sectionDivider: return dividerOverride;
        case sectionNoteRepeat: return noteRepeatOverride;
        default: return onOverride;
    }
}

std::int32_t StepRecord::effective (int section) const noexcept
{
    // The override is loaded once, so the value tested is the value returned even if another
    // thread writes in between. A drawn 0 counts: velocity 90 with override 0 gives 0, with
    // override -1 it gives 90.
    const auto drawn = overrideCell (section).get();
    return isNoneValue (section, drawn) ? value (section).get() : drawn;
}

std::array<std::int32_t, chordCellCount> StepRecord::chordValues() const noexcept
{
    // Copies all twelve cells, including those behind the end of the list; the reader has to stop
    // at the first value <= 0.
    std::array<std::int32_t, chordCellCount> result {};
    for (int i = 0; i < chordCellCount; ++i)
        result[(size_t) i] = chord[i].get();
    return result;
}

std::int32_t noneValueOf (int section) noexcept
{
    return section == sectionOctave ? noOctaveOverride : noOverride;
}

bool isNoneValue (int section, std::int32_t overrideValue) noexcept
{
    // Octaves go below zero, so -1 cannot mean none there: -8 is still a drawn octave, -9 is none.
    return section == sectionOctave ? overrideValue < -8 : overrideValue < 0;
}

// ---- SequencerConfig -------------------------------------------------------------------

SequencerConfig::SequencerConfig (Edition editionToPlay) noexcept : SequencerConfig (EnginePolicy::forEdition (editionToPlay))
{
    // Set in the body because a delegating constructor cannot initialise members itself; built
    // from a policy alone, the configuration keeps the default edition.
    edition = editionToPlay;
}

SequencerConfig::SequencerConfig (const EnginePolicy& policyToFollow) noexcept
    : automationTargets { AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers),
                          AutomationTrackInfo (policyToFollow.automationTargetsControllers) },
      policy (policyToFollow)
{
    // Each record is constructed with index 0; this makes the index equal to the position in the
    // array, scratch record 0 included.
    for (int i = 0; i < stepRecordCount; ++i)
        steps[i].index = i;
}

IntCell* SequencerConfig::probabilityTable (int section) noexcept
{
    if (section <= sectionOn || section >= sectionCount)
        return onProbability;
    // The on section has its own table, so the rows here are shifted by one: pitch (1) uses row 0,
    // note repeat (7) uses row 6.
    return sectionProbability[section - 1];
}

StepRecord* SequencerConfig::findStep (int step) noexcept
{
    return isValidStep (step) ? &steps[step] : nullptr;
}

const StepRecord* SequencerConfig::findStep (int step) const noexcept
{
    return isValidStep (step) ? &steps[step] : nullptr;
}

int SequencerConfig::sectionLength (int section) const noexcept
{
    // The inner clamp keeps the array index valid, the outer one limits the stored length. Section
    // 9 therefore reads the length of note repeat.
    return clampStep (sectionStepLength[std::clamp (section, 0, sectionCount - 1)].get());
}

int SequencerConfig::masterLength() const noexcept
{
    return clampStep (masterStepLength.get());
}

int SequencerConfig::automationStepCount (int track) const noexcept
{
    return clampStep (automationTracks[std::clamp (track, 0, automationTrackCount - 1)].stepCount.get());
}

void SequencerConfig::setConSteps() noexcept
{
    // Cleared first so that entries of an earlier, longer list do not survive behind the new ones.
    // Con steps 3 and 7 give 3, 7, 0, 0 and so on.
    for (auto& cell : conSteps)
        cell = 0;

    const int length = std::min (sectionStepLength[sectionOn].get(), stepCount);
    int next = 0;
    for (int i = 1; i <= length; ++i)
        if (steps[i].effective (sectionOn) == 2)
            conSteps[next++] = i;
}

juce::Array<int> SequencerConfig::getMidiAutomationTracks() const
{
    juce::Array<int> result;
    for (int track = 0; track < automationTrackCount; ++track)
    {
        const auto& target = automationTargets[track];
        // Number 0 means that no target is chosen, so such a track is left out in either mode.
        const bool midiController = target.mode.get() == 1 && target.controller.get() > 0;
        const bool midiParameter = policy.deviceParameterTracksAreMidi && target.mode.get() == 0
                                   && target.parameterId.get() > 0;
        if (midiController || midiParameter)
            result.add (track);
    }
    return result;
}

int SequencerConfig::firstValueStep (int track) const noexcept
{
    if (track < 0 || track >= automationTrackCount)
        return -1;

    const auto& data = automationTracks[track];
    // Only the upper end is limited: with a step count of 0 or less the loop does not run and the
    // result is -1.
    const int last = std::min (data.stepCount.get(), stepCount);
    for (int step = 1; step <= last; ++step)
        if (data.stepModes[step].get() != 2)
            return step;
    return -1;
}

AutomationStepValue SequencerConfig::getAutomationStepValue (int track, int step, bool force) const noexcept
{
    if (track < 0 || track >= automationTrackCount)
        return { automationNothing, 0.0f };

    const auto& data = automationTracks[track];
    // Tested before the step number, so a disabled track gives its default for any step. With
    // force set, its steps are read as if it were enabled.
    if (data.enabled.get() == 0 && ! force)
        return { automationDefaultValue, (float) data.defaultValue.get() };

    if (! isValidStep (step))
        return { automationNothing, 0.0f };

    if (data.stepModes[step].get() == 1)
    {
        const int lo = data.minValue.get();
        // The + 1 makes the maximum reachable: 10..20 gives span 11. A maximum below the minimum
        // gives span 0, not a negative one.
        const int span = std::max (lo, data.maxValue.get() + 1) - lo;
        return { automationRandomValue, (float) (lo + randomInt (systemRandom(), span)) };
    }
    return { automationStepValue, (float) data.values[step].get() };
}

bool SequencerConfig::randomChance (int chance, int range) noexcept
{
    // There are range + 1 equally likely outcomes. With range 95, chance 0 never hits, 48 hits
    // half the time and 96 always hits.
    return randomInt (systemRandom(), range + 1) < chance;
}

int SequencerConfig::randomCoin() noexcept
{
    return randomInt (engineRandom(), 2);
}

namespace
{
    /** min + randomInt(max(min, max + 1) - min), drawn again while it hits the forbidden
        value. A range that holds only the forbidden value gives the fallback after a
        bounded number of draws (the product would loop without end there). */
    int drawInRange (int min, int max, int forbidden, int fallback) noexcept
    {
        const int span = std::max (min, max + 1) - min;
        for (int attempt = 0; attempt < maxRandomRedraws; ++attempt)
        {
            const int value = min + randomInt (engineRandom(), span);
            if (value != forbidden)
                return value;
        }
        return fallback;
    }
} // namespace

int SequencerConfig::randomPitch() const noexcept
{
    const int mask = scaleNotes.get();
    const int allowed = mask & pitchRange.get() & 0xfff;
    const int count = countScaleNotes (allowed);

    // No pitch class is both in the scale and in the range: the product draws again for
    // ever here; degree 0 (the root) is the defined fallback.
    if (count == 0)
        return 0;

    // The draw is made among the allowed notes, but the result is a degree of the whole scale, so
    // both are counted in one pass. Scale 2741 (bits 0, 2, 4, 5, 7, 9, 11) with range bits 4 and 7
    // has count 2; chosen 1 passes over bit 4 (degree 2) and returns degree 4 at bit 7.
    int chosen = randomInt (engineRandom(), count);
    int degree = -1;
    for (int bit = 0; bit < 12; ++bit)
    {
        if ((mask >> bit) & 1)
            ++degree;
        if ((allowed >> bit) & 1)
            if (chosen-- == 0)
                return degree;
    }
    return 0;
}

int SequencerConfig::randomOctave() const noexcept
{
    // The none value is the forbidden one because the result may be stored in the override cell,
    // where it would read as nothing drawn. Duration, velocity and note repeat do the same with
    // noOverride.
    return drawInRange (octaveRangeMin.get(), octaveRangeMax.get(), noOctaveOverride, 0);
}

int SequencerConfig::randomDuration() const noexcept
{
    return drawInRange (durationRangeMin.get(), durationRangeMax.get(), noOverride, 0);
}

int SequencerConfig::randomVelocity() const noexcept
{
    return drawInRange (velocityRangeMin.get(), velocityRangeMax.get(), noOverride, 0);
}

int SequencerConfig::randomNoteRepeat() const noexcept
{
    return drawInRange (noteRepeatRangeMin.get(), noteRepeatRangeMax.get(), noOverride, 0);
}

int SequencerConfig::randomDivider() const noexcept
{
    // Here 0 is what must not come out, so a range of 0..4 yields 1..4 and a range of only 0
    // yields 1.
    return drawInRange (dividerRangeMin.get(), dividerRangeMax.get(), 0, 1);
}

int SequencerConfig::randomSwing() const noexcept
{
    // A resolution the state can set to 0 would divide by zero: 1 (every percent) instead.
    const int resolution = std::max (1, swingResolution.get());
    // Draws in units of the resolution, so results are multiples of it: 0..75 at 25 gives a = 0, b
    // = 3, span 4 and thus 0, 25, 50 or 75. The division drops remainders, so a maximum of 60 ends
    // at 50.
    const int a = swingRangeMin.get() / resolution;
    const int b = swingRangeMax.get() / resolution;
    const int span = std::max (a, b + 1) - a;
    for (int attempt = 0; attempt < maxRandomRedraws; ++attempt)
    {
        const int value = resolution * (a + randomInt (engineRandom(), span));
        // Can only fail at resolution 1, as no larger resolution has -1 as a multiple.
        if (value != noOverride)
            return value;
    }
    return 0;
}

int SequencerConfig::randomValue (int section) const noexcept
{
    switch (section)
    {
        case sectionPitch: return randomPitch();
        case sectionOctave: return randomOctave();
        case sectionDuration: return randomDuration();
        case sectionVelocity: return randomVelocity();
        case sectionSwing: return randomSwing();
        case sectionDivider: return randomDivider();
        case sectionNoteRepeat: return randomNoteRepeat();
        // -1 never equals a draw of 0..2, so nothing is excluded.
        default: return drawOnValue (-1);
    }
}

int SequencerConfig::drawOnValue (int avoidOn) const noexcept
{
    for (int attempt = 0; attempt < maxRandomRedraws; ++attempt)
    {
        const int value = randomInt (engineRandom(), 3);
        if (value != avoidOn)
            return value;
    }
    // Reached when every draw hit avoidOn; the result still differs from it.
    return avoidOn == 0 ? 1 : 0;
}

int SequencerConfig::getStepSwing (int step, bool alternate) const noexcept
{
    // The pattern's swing replaces the swing of the steps altogether; the step number is then not
    // even looked at.
    if (swingOn.get() != 0)
        return alternate ? swing.get() : 0;
    const auto* record = findStep (step);
    return record != nullptr ? record->effective (sectionSwing) : 0;
}

bool SequencerConfig::isConStep (int step) const noexcept
{
    const auto* record = findStep (step);
    if (record == nullptr)
        return false;
    const int mode = stepOnProbabilityMode.get();
    // In these modes the stored on value decides and a drawn override is ignored, as in isStepOn;
    // the two must agree on what a con step is.
    if (mode == 2 || mode == 3)
        return record->onMode.get() == 2;
    return record->effective (sectionOn) == 2;
}

bool SequencerConfig::isStepOn (int step, const int* passCounts) const noexcept
{
    if (! isValidStep (step))
        return false;

    const int index = step;
    const auto& record = steps[index];
    const int mode = stepOnProbabilityMode.get();

    if (mode == 2 || mode == 3)
    {
        const int onMode = record.onMode.get();
        if (onMode == 2)
            return false;

        const bool on = onMode == 1;
        if (mode == 2)
        {
            // The percentage is the chance of inverting the step: at 24, an on step is silent and
            // an off step sounds in 24 of 96 cases. Each call draws anew, so asking twice about
            // the same pass can give two answers.
            const bool hit = randomChance (onProbability[index].get(), 95);
            return on ? ! hit : hit;
        }

        const int count = onProbability[index].get();
        const int passes = passCounts != nullptr ? passCounts[index] : 0;
        // Inverts the step once enough passes are counted: with count 4, passes 0 to 2 play as
        // stored and 3 is inverted. Counts of 0 and 1 change nothing, nor does a null passCounts.
        // The counter is only read here; advancing it is up to the caller.
        if (count > 1 && passes + 1 >= count)
            return ! on;
        return on;
    }

    return record.effective (sectionOn) == 1;
}

void SequencerConfig::drawRandomStepValue (int section, int step, int avoidOn) noexcept
{
    auto* record = findStep (step);
    // The section is checked here because the accessors below would turn a bad number into the on
    // section and overwrite its override.
    if (record == nullptr || section < 0 || section >= sectionCount)
        return;

    // Starting from none means that a cleared random flag also removes an older draw, which brings
    // the base value back. The cell is written once, with the final value.
    std::int32_t drawn = noneValueOf (section);
    if (record->randomFlag (section).get() != 0)
        drawn = section == sectionOn ? drawOnValue (avoidOn) : randomValue (section);
    record->overrideCell (section) = drawn;
}

void SequencerConfig::drawRandomStepValues (int pitchStep, int octaveStep, int durationStep, int velocityStep,
                                            int swingStep, int dividerStep, int onStep, int noteRepeatStep,
                                            int avoidOn) noexcept
{
    const std::pair<int, int> draws[] = {
        { sectionPitch, pitchStep },       { sectionOctave, octaveStep }, { sectionDuration, durationStep },
        { sectionVelocity, velocityStep }, { sectionSwing, swingStep },   { sectionDivider, dividerStep },
        { sectionOn, onStep },             { sectionNoteRepeat, noteRepeatStep },
    };

    for (const auto& [section, step] : draws)
        if (step >= 0)
            drawRandomStepValue (section, step, avoidOn);
}
} // namespace varnix

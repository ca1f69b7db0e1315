/*
 * Works out the default of a pattern value from its identifier. An exactly recognised identifier
 * is answered from the table of named values or that of families; other text falls back to the
 * family its beginning matches, and to 0 without one. Some defaults are constants, others are read
 * from the settings or the reported track parameters at the moment of the call, so the same
 * identifier can give a different answer later. Nothing is cached or written.
 */
#include "state/DefaultValues.h"

#include "engine/SequencerConfig.h"

#include <cmath>

namespace varnix
{
namespace
{
    // The settings returned here convert to int through AppSetting's operator, one relaxed read
    // each. The two ends of a range are asked for in separate calls, so a settings change in
    // between can pair an old minimum with a new maximum.
    int namedDefault (NamedId named, const AppSettings& s) noexcept
    {
        switch (named)
        {
        case NamedId::patternNo:
            return 0;
        case NamedId::version:
            return 1;
        case NamedId::layout:
            return 1;
        case NamedId::noteLength:
            return 5;
        case NamedId::noteLengthNumerator:
            return 1;
        case NamedId::noteLengthDenominator:
            return 1;
        case NamedId::stepLength:
        case NamedId::stepLengthOn:
        case NamedId::stepLengthPitch:
        case NamedId::stepLengthOctave:
        case NamedId::stepLengthDuration:
        case NamedId::stepLengthVelocity:
        case NamedId::stepLengthSwing:
        case NamedId::stepLengthDivider:
        case NamedId::stepLengthNoteRepeat:
            return 16;
        case NamedId::resetModeOn:
        case NamedId::resetModePitch:
        case NamedId::resetModeOctave:
        case NamedId::resetModeDuration:
        case NamedId::resetModeVelocity:
        case NamedId::resetModeSwing:
        case NamedId::resetModeDivider:
        case NamedId::resetModeNoteRepeat:
            return 0;
        case NamedId::playModeOn:
        case NamedId::playModePitch:
        case NamedId::playModeOctave:
        case NamedId::playModeDuration:
        case NamedId::playModeVelocity:
        case NamedId::playModeSwing:
        case NamedId::playModeDivider:
        case NamedId::playModeNoteRepeat:
            return 2;
        case NamedId::nextPattern:
            return 99;
        case NamedId::lock:
            return 0;
        case NamedId::scale:
            return 1;
        case NamedId::scaleNotes:
            return 4095;
        case NamedId::swingOn:
            return 0;
        case NamedId::swing:
            return 0;
        case NamedId::transpose:
            return 0;
        case NamedId::rootNote:
            return 24;
        case NamedId::barCount:
            return 1;
        case NamedId::pitchRange:
            return 4095;
        case NamedId::octaveRangeMin:
            return s.octaveRandomMin;
        case NamedId::octaveRangeMax:
            return s.octaveRandomMax;
        case NamedId::durationRangeMin:
            return s.durationRandomMin;
        case NamedId::durationRangeMax:
            return s.durationRandomMax;
        case NamedId::velocityRangeMin:
            return s.velocityRandomMin;
        case NamedId::velocityRangeMax:
            return s.velocityRandomMax;
        case NamedId::swingRangeMin:
            return s.swingRandomMin;
        case NamedId::swingRangeMax:
            return s.swingRandomMax;
        case NamedId::dividerRangeMin:
            return s.dividerRandomMin;
        case NamedId::dividerRangeMax:
            return s.dividerRandomMax;
        case NamedId::noteRepeatRangeMin:
            return 0;
        case NamedId::noteRepeatRangeMax:
            return s.noteRepeatRandomMax;
        case NamedId::swingResolution:
            return s.swingFaderInterval;
        case NamedId::octaveOffset:
            return 3;
        case NamedId::stepOnProbMode:
            return 1;
        case NamedId::noteRepeatMode:
            return 1;
        case NamedId::setScaleNotes:
            return -1;
        case NamedId::setPitchRange:
            return -1;
        default:
            return 0; // settings and editor state have no pattern default
        }
    }

    // The integer part of the reported parameter value; -1 until the device reported one.
    int trackDefault (int track, const TrackParameterValues& values) noexcept
    {
        // Track numbers start at 1 and come from identifier text, so 0 or a number above 8 can
        // arrive here; those give 0 instead of reading outside the array.
        if (track < 1 || track > (int)values.size())
            return 0;

        const float value = values[(size_t)(track - 1)];

        // Has to come before the limit below: NaN fails every comparison, so jlimit would let it
        // through, and converting it to int is undefined.
        if (std::isnan (value))
            return 0;

        // Drops the fraction towards zero, 63.9 to 63 and -0.5 to 0. The upper limit is the
        // largest float below 2^31; the largest int itself would round up to 2^31 as a float and
        // no longer fit the cast.
        return (int)juce::jlimit (-2147483648.0f, 2147483520.0f, std::trunc (value));
    }

    // The number matters to two families only, sectionReserved and trackDefaultValue; the others
    // give all their members the same default.
    juce::var familyDefault (Family family, int number, const AppSettings& s,
                             const TrackParameterValues& tracks)
    {
        switch (family)
        {
        case Family::sectionReserved:
            return number == 1 ? 2 : 1;
        case Family::stepOnMode:
            return 1;
        // The explicit get() is needed: returning the AppSetting itself would take two
        // user-defined conversions, to int and then to var, and C++ applies only one.
        case Family::stepDuration:
            return s.durationDefault.get();
        case Family::stepVelocity:
            return s.velocityDefault.get();
        case Family::stepDivider:
            return 1;
        // A bool and not 1, so that the var carries the boolean type.
        case Family::stepScaleBound:
            return true;
        case Family::stepRepeatTransposeMode:
            return 1;
        case Family::stepRepeatTransposeOffset:
            return 1;
        case Family::trackMaximum:
            return 127;
        case Family::trackDefaultValue:
            return trackDefault (number, tracks);
        case Family::trackStepLength:
            return 16;
        case Family::trackNoteLength:
            return 100;
        case Family::trackNoteLengthNumerator:
            return 1;
        case Family::trackNoteLengthDenominator:
            return 1;
        default:
            return 0;
        }
    }
} // namespace

juce::var getDefaultValue (const juce::Identifier& id, const AppSettings& settings,
                           const TrackParameterValues& trackParameterValues)
{
    const auto info = recogniseIdentifier (id);

    if (info.kind == IdentifierInfo::Kind::named)
        return namedDefault (info.named, settings);

    // Only the first number is passed on. The members of a two-number family therefore share a
    // default across their second number, as "1r3_1" and "1r3_7" do.
    if (info.kind == IdentifierInfo::Kind::familyMember)
        return familyDefault (info.family, info.index, settings, trackParameterValues);

    // Not an exact member: the family whose code the text begins with decides,
    // its number read as the identifier numbers are ("1x03" is track 3).
    const auto family = familyByPrefix (id);

    // Family::count stands for no match; it must be caught before familyInfo is asked about it.
    if (family == Family::count)
        return 0;

    // Only "1a1" itself is the first section: anything else in "1a" gets the common default.
    const auto number = family == Family::sectionReserved ? 0 : parseIdentifierIndex (id, familyInfo (family).code);
    // The number read from loose text may lie outside the tracks; trackDefault answers that with
    // 0. "1x03" passes 3 and so reads the third reported value.
    return familyDefault (family, number, settings, trackParameterValues);
}

// Reads all eight tracks on each call, whatever the identifier needs. A caller asking for many
// defaults can collect the values once and use the overload above, which also gives all its
// answers from the same readings.
juce::var getDefaultValue (const juce::Identifier& id, const AppSettings& settings,
                           const SequencerConfig& config)
{
    TrackParameterValues values {};

    // The loop length comes from TrackParameterValues, so automationTargets needs at least that
    // many elements.
    for (size_t t = 0; t < values.size(); ++t)
        values[t] = config.automationTargets[t].parameterValue.get();

    return getDefaultValue (id, settings, values);
}
} // namespace varnix

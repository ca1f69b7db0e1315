/*
 * Describes the pattern, instance and editor identifiers in two constant tables, one row per named
 * identifier and one per numbered family, and answers questions about them by direct indexing. A
 * row ties its identifier to a scope, a stored form and the engine field behind it, or to none
 * where there is no such field. A family's shape decides how many members it has and how its
 * indices map to the engine's, so both the count functions and engineAddressOf switch on it. The
 * functions keep no state and only read the tables, so calls need no lock and no particular order.
 */
#include "state/StateIdentifiers.h"

#include <juce_core/juce_core.h>

namespace varnix
{
namespace
{
    using F = StoredForm;
    using E = EngineField;
    using S = Scope;

    // Lookups use the enumerator's value as the row number, so the rows of familyTable must stand
    // in the order of Family; swapping two rows would give each family the other's prefix, form
    // and field. The array is sized by this count: a surplus row does not compile, while a missing
    // one can go unnoticed.
    constexpr int familyCount = (int)Family::count;
    // Sizes namedTable and bounds its lookups. The last column of a named row is the section index
    // 0..7 where the identifier stands for one section of a shared field (playModeOctave is
    // section 2 of sectionPlayMode), and -1 in the other rows.
    constexpr int namedCount = (int)NamedId::count;

    // Indexed by NamedId; a test checks that every row names its own enumerator's text.
    const NamedInfo namedTable[namedCount] = {
        { &StateIds::patternNo, S::pattern, F::hundredths, E::patternNumber, -1 },
        { &StateIds::version, S::pattern, F::thousandths, E::none, -1 },
        { &StateIds::layout, S::pattern, F::hundredths, E::none, -1 },
        { &StateIds::noteLength, S::pattern, F::hundredths, E::noteLength, -1 },
        { &StateIds::noteLengthNumerator, S::pattern, F::hundredths, E::noteLengthNumerator, -1 },
        { &StateIds::noteLengthDenominator, S::pattern, F::hundredths, E::noteLengthDenominator, -1 },
        { &StateIds::stepLength, S::pattern, F::sixteenths, E::masterStepLength, -1 },
        { &StateIds::stepLengthOn, S::pattern, F::sixteenths, E::sectionStepLength, 0 },
        { &StateIds::stepLengthPitch, S::pattern, F::sixteenths, E::sectionStepLength, 1 },
        { &StateIds::stepLengthOctave, S::pattern, F::sixteenths, E::sectionStepLength, 2 },
        { &StateIds::stepLengthDuration, S::pattern, F::sixteenths, E::sectionStepLength, 3 },
        { &StateIds::stepLengthVelocity, S::pattern, F::sixteenths, E::sectionStepLength, 4 },
        { &StateIds::stepLengthSwing, S::pattern, F::sixteenths, E::sectionStepLength, 5 },
        { &StateIds::stepLengthDivider, S::pattern, F::sixteenths, E::sectionStepLength, 6 },
        { &StateIds::stepLengthNoteRepeat, S::pattern, F::sixteenths, E::sectionStepLength, 7 },
        { &StateIds::resetModeOn, S::pattern, F::tenths, E::sectionResetMode, 0 },
        { &StateIds::resetModePitch, S::pattern, F::tenths, E::sectionResetMode, 1 },
        { &StateIds::resetModeOctave, S::pattern, F::tenths, E::sectionResetMode, 2 },
        { &StateIds::resetModeDuration, S::pattern, F::tenths, E::sectionResetMode, 3 },
        { &StateIds::resetModeVelocity, S::pattern, F::tenths, E::sectionResetMode, 4 },
        { &StateIds::resetModeSwing, S::pattern, F::tenths, E::sectionResetMode, 5 },
        { &StateIds::resetModeDivider, S::pattern, F::tenths, E::sectionResetMode, 6 },
        { &StateIds::resetModeNoteRepeat, S::pattern, F::tenths, E::sectionResetMode, 7 },
        { &StateIds::playModeOn, S::pattern, F::hundredths, E::sectionPlayMode, 0 },
        { &StateIds::playModePitch, S::pattern, F::hundredths, E::sectionPlayMode, 1 },
        { &StateIds::playModeOctave, S::pattern, F::hundredths, E::sectionPlayMode, 2 },
        { &StateIds::playModeDuration, S::pattern, F::hundredths, E::sectionPlayMode, 3 },
        { &StateIds::playModeVelocity, S::pattern, F::hundredths, E::sectionPlayMode, 4 },
        { &StateIds::playModeSwing, S::pattern, F::hundredths, E::sectionPlayMode, 5 },
        { &StateIds::playModeDivider, S::pattern, F::hundredths, E::sectionPlayMode, 6 },
        { &StateIds::playModeNoteRepeat, S::pattern, F::hundredths, E::sectionPlayMode, 7 },
        { &StateIds::nextPattern, S::pattern, F::hundredths, E::nextPattern, -1 },
        { &StateIds::lock, S::pattern, F::flag, E::lock, -1 },
        { &StateIds::scale, S::pattern, F::hundredths, E::scale, -1 },
        { &StateIds::scaleNotes, S::pattern, F::per4095, E::scaleNotes, -1 },
        { &StateIds::swingOn, S::pattern, F::flag, E::swingOn, -1 },
        { &StateIds::swing, S::pattern, F::hundredths, E::swing, -1 },
        { &StateIds::transpose, S::pattern, F::transpose, E::transpose, -1 },
        { &StateIds::rootNote, S::pattern, F::per127, E::rootNote, -1 },
        { &StateIds::barCount, S::pattern, F::hundredths, E::barCount, -1 },
        { &StateIds::pitchRange, S::pattern, F::per4095, E::pitchRange, -1 },
        { &StateIds::octaveRangeMin, S::pattern, F::octave, E::octaveRangeMin, -1 },
        { &StateIds::octaveRangeMax, S::pattern, F::octave, E::octaveRangeMax, -1 },
        { &StateIds::durationRangeMin, S::pattern, F::hundredths, E::durationRangeMin, -1 },
        { &StateIds::durationRangeMax, S::pattern, F::hundredths, E::durationRangeMax, -1 },
        { &StateIds::velocityRangeMin, S::pattern, F::per127, E::velocityRangeMin, -1 },
        { &StateIds::velocityRangeMax, S::pattern, F::per127, E::velocityRangeMax, -1 },
        { &StateIds::swingRangeMin, S::pattern, F::hundredths, E::swingRangeMin, -1 },
        { &StateIds::swingRangeMax, S::pattern, F::hundredths, E::swingRangeMax, -1 },
        { &StateIds::dividerRangeMin, S::pattern, F::tenths, E::dividerRangeMin, -1 },
        { &StateIds::dividerRangeMax, S::pattern, F::tenths, E::dividerRangeMax, -1 },
        { &StateIds::noteRepeatRangeMin, S::pattern, F::tenths, E::noteRepeatRangeMin, -1 },
        { &StateIds::noteRepeatRangeMax, S::pattern, F::tenths, E::noteRepeatRangeMax, -1 },
        { &StateIds::swingResolution, S::pattern, F::hundredths, E::swingResolution, -1 },
        { &StateIds::octaveOffset, S::pattern, F::tenths, E::octaveOffset, -1 },
        { &StateIds::stepOnProbMode, S::pattern, F::tenths, E::stepOnProbabilityMode, -1 },
        { &StateIds::noteRepeatMode, S::pattern, F::tenths, E::noteRepeatMode, -1 },
        // kept with the pattern but written raw by the device link, never converted
        { &StateIds::setScaleNotes, S::pattern, F::none, E::none, -1 },
        { &StateIds::setPitchRange, S::pattern, F::none, E::none, -1 },

        { &StateIds::hold, S::instance, F::none, E::none, -1 },
        { &StateIds::mute, S::instance, F::none, E::none, -1 },
        { &StateIds::muteNote, S::instance, F::none, E::none, -1 },
        { &StateIds::muteAutomation, S::instance, F::none, E::none, -1 },
        { &StateIds::changeMode, S::instance, F::none, E::none, -1 },
        { &StateIds::transportMode, S::instance, F::none, E::none, -1 },
        { &StateIds::latchMode, S::instance, F::none, E::none, -1 },
        { &StateIds::keyboardMode, S::instance, F::none, E::none, -1 },
        { &StateIds::keyboardScaleMode, S::instance, F::none, E::none, -1 },
        { &StateIds::quantisationMode, S::instance, F::none, E::none, -1 },
        { &StateIds::transposeMode, S::instance, F::none, E::none, -1 },
        { &StateIds::arpMode, S::instance, F::none, E::none, -1 },
        { &StateIds::arpRange, S::instance, F::none, E::none, -1 },
        { &StateIds::arpTransport, S::instance, F::none, E::none, -1 },
        { &StateIds::pitchbendUpRange, S::instance, F::none, E::none, -1 },
        { &StateIds::pitchbendDownRange, S::instance, F::none, E::none, -1 },
        { &StateIds::pitchbendMode, S::instance, F::none, E::none, -1 },
        { &StateIds::octaveRandomMode, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruChannel1, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruNotes, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruAftertouch, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruPitchbend, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruModwheel, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruCc, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruProgramChange, S::instance, F::none, E::none, -1 },
        { &StateIds::midiThruConsumed, S::instance, F::none, E::none, -1 },

        { &StateIds::previewStep, S::editor, F::none, E::none, -1 },
        { &StateIds::previewPitch, S::editor, F::none, E::none, -1 },
        { &StateIds::chordStep, S::editor, F::none, E::none, -1 },
        { &StateIds::setAllStepLength, S::editor, F::none, E::none, -1 },
        { &StateIds::tabMain, S::editor, F::none, E::none, -1 },
        { &StateIds::tabStep, S::editor, F::none, E::none, -1 },
        { &StateIds::highContrastMode, S::editor, F::none, E::none, -1 },
        { &StateIds::automationValueOption, S::editor, F::none, E::none, -1 },
        { &StateIds::durationDefault, S::editor, F::none, E::none, -1 },
        { &StateIds::velocityDefault, S::editor, F::none, E::none, -1 },
        { &StateIds::loadingPattern, S::editor, F::none, E::none, -1 },
    };

    using Sh = FamilyShape;

    // Indexed by Family.
    const FamilyInfo familyTable[familyCount] = {
        { "1a", Sh::section, S::pattern, true, F::hundredths, E::reservedSectionValue },

        { "1b", Sh::step, S::pattern, true, F::tenths, E::onMode },
        { "1c", Sh::step, S::pattern, true, F::flag, E::onRandom },
        { "2m", Sh::step, S::pattern, true, F::flag, E::onLock },
        { "1d", Sh::step, S::pattern, true, F::twelfths, E::pitch },
        { "1e", Sh::step, S::pattern, true, F::flag, E::pitchRandom },
        { "2n", Sh::step, S::pattern, true, F::flag, E::pitchLock },
        { "1g", Sh::step, S::pattern, true, F::octave, E::octave },
        { "1h", Sh::step, S::pattern, true, F::flag, E::octaveRandom },
        { "2o", Sh::step, S::pattern, true, F::flag, E::octaveLock },
        { "1i", Sh::step, S::pattern, true, F::hundredths, E::duration },
        { "1j", Sh::step, S::pattern, true, F::flag, E::durationRandom },
        { "2p", Sh::step, S::pattern, true, F::flag, E::durationLock },
        { "1k", Sh::step, S::pattern, true, F::per127, E::velocity },
        { "1l", Sh::step, S::pattern, true, F::flag, E::velocityRandom },
        { "2q", Sh::step, S::pattern, true, F::flag, E::velocityLock },
        { "1m", Sh::step, S::pattern, true, F::hundredths, E::stepSwing },
        { "1n", Sh::step, S::pattern, true, F::flag, E::swingRandom },
        { "2r", Sh::step, S::pattern, true, F::flag, E::swingLock },
        { "1o", Sh::step, S::pattern, true, F::tenths, E::divider },
        { "1p", Sh::step, S::pattern, true, F::flag, E::dividerRandom },
        { "2s", Sh::step, S::pattern, true, F::flag, E::dividerLock },
        { "2a", Sh::step, S::pattern, true, F::flag, E::scaleBound },
        { "2g", Sh::step, S::pattern, true, F::tenths, E::noteRepeat },
        { "2h", Sh::step, S::pattern, true, F::flag, E::noteRepeatRandom },
        { "2t", Sh::step, S::pattern, true, F::flag, E::noteRepeatLock },
        { "2j", Sh::step, S::pattern, true, F::tenths, E::repeatTransposeMode },
        { "2k", Sh::step, S::pattern, true, F::tenths, E::repeatTransposeDelay },
        { "2l", Sh::step, S::pattern, true, F::hundredths, E::repeatTransposeStep },
        { "2i", Sh::step, S::pattern, true, F::hundredths, E::onProbability },
        { "2b", Sh::step, S::editor, false, F::none, E::none },
        { "2c", Sh::step, S::editor, false, F::none, E::none },

        { "1q", Sh::track, S::pattern, true, F::flag, E::trackEnabled },
        { "1t", Sh::track, S::pattern, true, F::per127, E::trackMinValue },
        { "1u", Sh::track, S::pattern, true, F::per127, E::trackMaxValue },
        { "1x", Sh::track, S::pattern, true, F::per127, E::trackDefaultValue },
        { "1w", Sh::track, S::pattern, true, F::tenThousandths, E::trackOption },
        { "1v", Sh::track, S::pattern, true, F::sixteenths, E::trackStepCount },
        { "1y", Sh::track, S::pattern, true, F::hundredths, E::trackNoteLength },
        { "2d", Sh::track, S::pattern, true, F::hundredths, E::trackNoteLengthNumerator },
        { "2e", Sh::track, S::pattern, true, F::hundredths, E::trackNoteLengthDenominator },
        { "1z", Sh::track, S::pattern, true, F::tenths, E::trackResetMode },
        // The target settings convert (the device exchanges them in stored form) but own no cell.
        { "automation-mode", Sh::track, S::instance, false, F::tenths, E::none },
        { "automation-midi-cc", Sh::track, S::instance, false, F::per127, E::none },
        { "automation-midi-info", Sh::track, S::instance, false, F::none, E::none },
        { "automation-device-id", Sh::track, S::instance, false, F::none, E::none },
        { "automation-device-info", Sh::track, S::instance, false, F::none, E::none },
        { "2f", Sh::track, S::editor, false, F::none, E::none },

        { "1r", Sh::trackStep, S::pattern, true, F::per127, E::trackValue },
        { "1s", Sh::trackStep, S::pattern, true, F::tenths, E::trackStepMode },
        { "1f", Sh::stepSlot, S::pattern, true, F::chord, E::chord },
    };

    // How many values the first index of a family's identifiers takes, counted from 1: 8 for
    // sections and tracks, 16 for steps. A family with two indices has its second one counted by
    // secondCountOf.
    int firstCountOf (FamilyShape shape) noexcept
    {
        switch (shape)
        {
        case FamilyShape::section:
        case FamilyShape::track:
        // The track is the first index of such a member, as in "1r3_7", so tracks are counted here
        // and steps in secondCountOf.
        case FamilyShape::trackStep:
            return 8;
        case FamilyShape::step:
        // Here the step comes first: "1f5_2" is step 5, slot 2.
        case FamilyShape::stepSlot:
            return 16;
        }
        // The switch has no default, so a compiler that checks enum switches can point out a new
        // shape without a case. A value outside the enumerators gets 0, which leaves the family
        // without members.
        return 0;
    }

    // How many values the second index takes. Families with a single index give 1, not 0, so that
    // familySize can multiply both counts without a special case.
    int secondCountOf (FamilyShape shape) noexcept
    {
        switch (shape)
        {
        case FamilyShape::trackStep:
            return 16;
        case FamilyShape::stepSlot:
            return 12;
        case FamilyShape::section:
        case FamilyShape::step:
        case FamilyShape::track:
            return 1;
        }
        // An unknown shape may give 1 here because firstCountOf gives 0 for it, so the product is
        // still 0.
        return 1;
    }
} // namespace

//==============================================================================
bool isByteField (EngineField field) noexcept
{
    // Tells fields held in a flag byte from those held in an integer cell. The cases are exactly
    // the fields whose table rows use the flag form, so a new flag field needs both its row and a
    // case here; without the case it would be reported as an integer field.
    switch (field)
    {
    case E::lock:
    case E::swingOn:
    case E::onRandom:
    case E::onLock:
    case E::pitchRandom:
    case E::pitchLock:
    case E::octaveRandom:
    case E::octaveLock:
    case E::durationRandom:
    case E::durationLock:
    case E::velocityRandom:
    case E::velocityLock:
    case E::swingRandom:
    case E::swingLock:
    case E::dividerRandom:
    case E::dividerLock:
    case E::scaleBound:
    case E::noteRepeatRandom:
    case E::noteRepeatLock:
    case E::trackEnabled:
        return true;
    // E::none ends here too, so false alone does not mean that the field has an integer cell.
    default:
        return false;
    }
}

// Returns a reference into the constant table, so the row stays valid for the whole run of the
// program and need not be copied.
const NamedInfo& namedInfo (NamedId n) noexcept
{
    jassert ((int)n < namedCount);
    // Clamps where jassert is compiled out, so the index stays inside the table. NamedId::count
    // gives the last row, loadingPattern, which a caller cannot tell from a proper answer; pass
    // real enumerators only.
    return namedTable[juce::jlimit (0, namedCount - 1, (int)n)];
}

const FamilyInfo& familyInfo (Family f) noexcept
{
    jassert ((int)f < familyCount);
    // Clamped like namedInfo: Family::count gives the last row, "1f", whereas the count functions
    // below answer 0 for the same value.
    return familyTable[juce::jlimit (0, familyCount - 1, (int)f)];
}

// The highest first index of the family's members; indices run from 1 up to and including it.
int familyFirstCount (Family f) noexcept
{
    // Family::count is not a family and gives 0, so a loop from 1 to the result does nothing. The
    // test comes before the table access because that value would index one row past the end.
    return (int)f < familyCount ? firstCountOf (familyTable[(int)f].shape) : 0;
}

// The highest second index, also counted from 1. A result of 1 means that the identifier carries a
// single index, as with steps, sections and tracks.
int familySecondCount (Family f) noexcept
{
    return (int)f < familyCount ? secondCountOf (familyTable[(int)f].shape) : 0;
}

int familySize (Family f) noexcept
{
    // "1b" has 16 * 1 = 16 members, "1r" 8 * 16 = 128 and "1f" 16 * 12 = 192. For Family::count
    // both factors are 0.
    return familyFirstCount (f) * familySecondCount (f);
}

// Turns the numbering in identifiers, which starts at 1, into the engine's, where sections, tracks
// and chord slots start at 0 but steps stay at 1..16. An index or subIndex of -1 means that it
// does not apply. Index ranges are not checked here; engineCell gives no cell for an index outside
// them.
EngineAddress engineAddressOf (const IdentifierInfo& info) noexcept
{
    // A named identifier with a value beyond the table fails this test and then the next one too,
    // since its kind is not familyMember, and so ends with the default address.
    if (info.kind == IdentifierInfo::Kind::named && (int)info.named < namedCount)
    {
        const auto& named = namedTable[(int)info.named];
        // The section comes from the row, not from info: playModeOctave gives sectionPlayMode, 2,
        // -1, while swing gives index -1 because its field has no sections.
        return { named.field, named.section, -1 };
    }

    // Turns away the remaining kinds and family values beyond the table, so that the row access
    // below stays in bounds.
    if (info.kind != IdentifierInfo::Kind::familyMember || (int)info.family >= familyCount)
        return {};

    // The row's field can be none even though the switch still fills in an index: "2f4" gives
    // index 3 without a field. Callers have to look at the field before they use the indices.
    const auto& family = familyTable[(int)info.family];

    switch (family.shape)
    {
    case FamilyShape::section:
    case FamilyShape::track:
        // "1a1" becomes section 0 and "1q8" track 7.
        return { family.field, info.index - 1, -1 };
    case FamilyShape::step:
        // Steps keep their number because engine record 0 is the scratch record: "1d16" gives 16,
        // and subtracting 1 would send step 1 to that record.
        return { family.field, info.index, -1 };
    case FamilyShape::trackStep:
        // Only the track moves down by one: "1r3_7" gives track 2, step 7.
        return { family.field, info.index - 1, info.subIndex };
    case FamilyShape::stepSlot:
        // The other way round from trackStep: the step stays and the chord slot moves down by one,
        // so "1f5_2" gives step 5, slot 1.
        return { family.field, info.index, info.subIndex - 1 };
    }

    // Reached only by a shape value without a case above; the function then returns the default
    // address instead of running off its end.
    return {};
}

} // namespace varnix

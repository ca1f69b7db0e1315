/*
 * Checks which default getDefaultValue hands out for an identifier: a fixed number, a number
 * shared by a whole family, a value read from AppSettings, or the integer part of a track's
 * parameter value. Tables of identifier texts and expected numbers go through defaultOf, which
 * turns the text into a juce::Identifier, while the family tests build identifiers with
 * familyElement and familyMember. Each test builds its own settings, so only the constant
 * noReports is shared. A last sweep over PatternSlotTable ties the type of the result to the
 * family.
 */
#include "state/DefaultValues.h"
#include "state/PatternSlotTable.h"

#include "engine/SequencerConfig.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace
{
// One entry per track, with -1 standing for a track that has reported nothing yet. As the default
// argument of defaultOf it makes a trackDefaultValue member such as 1x5 come out as -1 when a test
// passes no track values.
const TrackParameterValues noReports { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

juce::var defaultOf (const char* text, const AppSettings& settings,
                     const TrackParameterValues& tracks = noReports)
{
    return getDefaultValue (juce::Identifier (text), settings, tracks);
}

struct Row
{
    const char* text;
    int expected;
};
} // namespace

TEST (DefaultValues, FixedDefaultsOfNamedValues)
{
    const AppSettings settings;

    const Row rows[] = {
        { "patternno", 0 },
        { "version", 1 },
        { "layout", 1 },
        { "notelength", 5 },
        { "notelengthnumerator", 1 },
        { "notelengthdenominator", 1 },
        { "steplength", 16 },
        { "steplengthon", 16 },
        { "steplengthnoterepeat", 16 },
        { "resetmodeon", 0 },
        { "resetmodenoterepeat", 0 },
        { "playmodeon", 2 },
        { "playmodedivider", 2 },
        { "playmodenoterepeat", 2 },
        { "nextpattern", 99 },
        { "lock", 0 },
        { "scale", 1 },
        { "scalenotes", 4095 },
        { "swingon", 0 },
        { "swing", 0 },
        { "transpose", 0 },
        { "rootnote", 24 },
        { "barcount", 1 },
        { "pitchrange", 4095 },
        { "noterepeatrangemin", 0 },
        { "octave-offset", 3 },
        { "stepon_prob_mode", 1 },
        { "noterepeat_mode", 1 },
        { "setscalenotes", -1 },
        { "setpitchrange", -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto value = defaultOf (row.text, settings);
        // The type is checked as well as the number because juce::var converts freely: a bool true
        // or a double 1.0 would also equal 1 after the cast to int.
        EXPECT_TRUE (value.isInt());
        EXPECT_EQ ((int)value, row.expected);
    }
}

TEST (DefaultValues, FamilyDefaults)
{
    const AppSettings settings;

    struct FamilyRow
    {
        Family family;
        int expected; // for every member
    };

    // Families whose default is not one fixed integer are left out here and have tests of their
    // own: the 1a members, stepScaleBound, stepDuration, stepVelocity and trackDefaultValue. A
    // track's note length defaults to 100, whereas notelength above defaults to 5.
    const FamilyRow rows[] = {
        { Family::stepOnMode, 1 }, { Family::stepOnRandom, 0 },  { Family::stepOnLock, 0 },   { Family::stepPitch, 0 },
        { Family::stepPitchRandom, 0 }, { Family::stepPitchLock, 0 },  { Family::stepOctave, 0 },   { Family::stepOctaveRandom, 0 },
        { Family::stepOctaveLock, 0 }, { Family::stepDurationRandom, 0 },  { Family::stepDurationLock, 0 },   { Family::stepVelocityRandom, 0 },
        { Family::stepVelocityLock, 0 }, { Family::stepSwing, 0 },  { Family::stepSwingRandom, 0 },   { Family::stepSwingLock, 0 },
        { Family::stepDivider, 1 }, { Family::stepDividerRandom, 0 },  { Family::stepDividerLock, 0 },   { Family::stepChordSlot, 0 },
        { Family::stepNoteRepeat, 0 }, { Family::stepNoteRepeatRandom, 0 },  { Family::stepNoteRepeatLock, 0 },   { Family::stepRepeatTransposeMode, 1 },
        { Family::stepRepeatTransposeStart, 0 }, { Family::stepRepeatTransposeOffset, 1 },  { Family::stepOnProbability, 0 },   { Family::trackOn, 0 },
        { Family::trackStepValue, 0 }, { Family::trackStepMode, 0 },  { Family::trackMinimum, 0 },   { Family::trackMaximum, 127 },
        { Family::trackParameterId, 0 }, { Family::trackStepLength, 16 }, { Family::trackNoteLength, 100 }, { Family::trackNoteLengthNumerator, 1 },
        { Family::trackNoteLengthDenominator, 1 }, { Family::trackResetMode, 0 },
    };

    for (const auto& row : rows)
    {
        // The element number runs from 0 over the whole family, so families whose members carry
        // two numbers, such as 1r1_1, are walked without a nested loop.
        for (int e = 0; e < familySize (row.family); ++e)
        {
            const auto& id = familyElement (row.family, e);
            SCOPED_TRACE (id.toString());
            const auto value = getDefaultValue (id, settings, noReports);
            EXPECT_TRUE (value.isInt());
            EXPECT_EQ ((int)value, row.expected);
        }
    }
}

TEST (DefaultValues, SectionReserveIsTwoOnlyForTheFirst)
{
    const AppSettings settings;
    const Row rows[] = { { "1a1", 2 }, { "1a2", 1 }, { "1a5", 1 }, { "1a8", 1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ ((int)defaultOf (row.text, settings), row.expected);
    }
}

TEST (DefaultValues, ScaleBoundIsTheBooleanTrue)
{
    const AppSettings settings;

    for (int s = 1; s <= 16; ++s)
    {
        const auto value = getDefaultValue (familyMember (Family::stepScaleBound, s), settings, noReports);
        // An integer 1 would satisfy the cast to bool below, so the type needs its own check.
        EXPECT_TRUE (value.isBool()) << s;
        EXPECT_TRUE ((bool)value) << s;
    }
}

TEST (DefaultValues, SettingsAreReadWhenTheDefaultIsTaken)
{
    AppSettings settings;
    // The two ends of each range differ, so reading the wrong end shows up. The values 80, 64, 110
    // and 25 also differ from the initial 100, 100, 127 and 1 tested at the end, so a setting that
    // is ignored shows up too.
    settings.durationDefault.set (80);
    settings.velocityDefault.set (64);
    settings.octaveRandomMin.set (-3);
    settings.octaveRandomMax.set (4);
    settings.durationRandomMin.set (10);
    settings.durationRandomMax.set (90);
    settings.velocityRandomMin.set (20);
    settings.velocityRandomMax.set (110);
    settings.swingRandomMin.set (5);
    settings.swingRandomMax.set (50);
    settings.dividerRandomMin.set (2);
    settings.dividerRandomMax.set (6);
    settings.noteRepeatRandomMin.set (3); // not a default of anything: the minimum stays 0
    settings.noteRepeatRandomMax.set (5);
    settings.swingFaderInterval.set (25);

    const Row rows[] = {
        { "octaverangemin", -3 },   { "octaverangemax", 4 },     { "durationrangemin", 10 },
        { "durationrangemax", 90 }, { "velocityrangemin", 20 },  { "velocityrangemax", 110 },
        { "swingrangemin", 5 },     { "swingrangemax", 50 },     { "dividerrangemin", 2 },
        { "dividerrangemax", 6 },   { "noterepeatrangemin", 0 }, { "noterepeatrangemax", 5 },
        { "swingresolution", 25 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ ((int)defaultOf (row.text, settings), row.expected);
    }

    for (int s = 1; s <= 16; ++s)
    {
        EXPECT_EQ ((int)getDefaultValue (familyMember (Family::stepDuration, s), settings, noReports), 80) << s;
        EXPECT_EQ ((int)getDefaultValue (familyMember (Family::stepVelocity, s), settings, noReports), 64) << s;
    }

    // The values before any start-up read the database.
    const AppSettings initial;
    // This second, untouched AppSettings is read after the first one was changed, so these lines
    // also show that set values belong to one object and not to shared state.
    EXPECT_EQ ((int)defaultOf ("1i3", initial), 100);
    EXPECT_EQ ((int)defaultOf ("1k3", initial), 100);
    EXPECT_EQ ((int)defaultOf ("velocityrangemax", initial), 127);
    EXPECT_EQ ((int)defaultOf ("swingresolution", initial), 1);
}

TEST (DefaultValues, TrackDefaultIsTheIntegerPartOfItsOwnTrackParameter)
{
    const AppSettings settings;
    // The fraction is cut off towards zero, neither rounded nor floored: 64.7 gives 64, 99.999
    // gives 99, and -2.5 gives -2 where flooring would give -3.
    const TrackParameterValues values { 0.0f, 64.7f, -1.0f, 127.0f, -2.5f, 99.999f, 3.0f, 0.4f };
    const int expected[] = { 0, 64, -1, 127, -2, 99, 3, 0 };

    for (int t = 1; t <= 8; ++t)
    {
        SCOPED_TRACE (t);
        // Track numbers in identifiers start at 1 and the arrays at 0, so track 2 reads entry 1.
        EXPECT_EQ ((int)getDefaultValue (familyMember (Family::trackDefaultValue, t), settings, values), expected[t - 1]);
    }

    // Before any report every track's default is -1.
    EXPECT_EQ ((int)defaultOf ("1x5", settings), -1);

    // From a configuration: its targets' parameter values.
    SequencerConfig config;
    // Target 6 belongs to track 7, so 1x7 gives 42. Target 0 is left untouched, and its -1 shows
    // that a fresh configuration starts out as if nothing had been reported.
    config.automationTargets[6].parameterValue = 42.9f;
    EXPECT_EQ ((int)getDefaultValue (juce::Identifier ("1x7"), settings, config), 42);
    EXPECT_EQ ((int)getDefaultValue (juce::Identifier ("1x1"), settings, config), -1);
}

TEST (DefaultValues, IdentifiersWithoutADefaultGiveZero)
{
    AppSettings settings;
    // A non-zero setting, so that the 0 expected for transport-mode below cannot be the setting's
    // own value.
    settings.transportMode.set (3);

    const char* const texts[] = { "hold", "mute", "changemode",       "transport-mode",      "tabmain",
                                  "2b3",  "2c1",  "automation-mode2", "automation-midi-cc1", "nonsense",
                                  "vt" };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        const auto value = defaultOf (text, settings);
        EXPECT_TRUE (value.isInt());
        EXPECT_EQ ((int)value, 0);
    }
}

TEST (DefaultValues, TextsBeginningWithAFamilyCodeTakeThatFamilysDefault)
{
    AppSettings settings;
    settings.durationDefault.set (70);
    // No entry is 0, so a 0 below means that no track was read.
    const TrackParameterValues values { 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f };

    // The number after the family code is not held against the family's size: 1i17 takes the
    // duration setting although steps end at 16.
    EXPECT_EQ ((int)defaultOf ("1i17", settings, values), 70);
    EXPECT_EQ ((int)defaultOf ("1v0", settings, values), 16);
    EXPECT_EQ ((int)defaultOf ("1a01", settings, values), 1) << "only the member 1a1 itself defaults to 2";
    // The number is parsed and not matched as text, so 03 means track 3, whose value is 30.
    EXPECT_EQ ((int)defaultOf ("1x03", settings, values), 30);
    EXPECT_EQ ((int)defaultOf ("1x9", settings, values), 0) << "no ninth track to read from";
    EXPECT_EQ ((int)defaultOf ("1x0", settings, values), 0);
    EXPECT_TRUE ((bool)defaultOf ("2a99", settings, values));
}

TEST (DefaultValues, EveryCellHasAnIntegerOrBooleanDefault)
{
    const AppSettings settings;

    for (const auto& [id, cell] : PatternSlotTable::get().entriesInKeyOrder())
    {
        const auto value = getDefaultValue (id, settings, noReports);
        EXPECT_TRUE (value.isInt() || value.isBool()) << id.toString();
        // This works in both directions: a boolean outside stepScaleBound fails, and so does an
        // integer inside it.
        EXPECT_EQ (value.isBool(), recogniseIdentifier (id).isMember (Family::stepScaleBound)) << id.toString();
    }
}

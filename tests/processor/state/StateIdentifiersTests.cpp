/*
 * Checks the vocabulary of identifier texts: single names, numbered families with one or two
 * indices, and the sixteen midi-thru channels. Two tables restate the expected texts, codes, sizes
 * and scopes, and the tests run through them, going from enum value to text by namedInfo,
 * familyMember and familyElement and back by recogniseIdentifier. The remaining tests cover the
 * limits of the families, near misses in spelling, the looser prefix helpers, uniqueness of the
 * texts and use from several threads. Numbers in the texts count from 1, while element numbers
 * within a family count from 0.
 */
#include "state/StateIdentifiers.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace varnix;

namespace
{
// One expected named identifier. The text is a literal rather than something read from the
// vocabulary, so a spelling changed in one place only makes the comparison fail.
struct NamedRow
{
    NamedId named;
    const char* text;
    Scope scope;
};

// The texts as the stored format and the device protocol spell them.
const NamedRow namedRows[] = {
    { NamedId::patternNo, "patternno", Scope::pattern },
    { NamedId::version, "version", Scope::pattern },
    { NamedId::layout, "layout", Scope::pattern },
    { NamedId::noteLength, "notelength", Scope::pattern },
    { NamedId::noteLengthNumerator, "notelengthnumerator", Scope::pattern },
    { NamedId::noteLengthDenominator, "notelengthdenominator", Scope::pattern },
    { NamedId::stepLength, "steplength", Scope::pattern },
    { NamedId::stepLengthOn, "steplengthon", Scope::pattern },
    { NamedId::stepLengthPitch, "steplengthpitch", Scope::pattern },
    { NamedId::stepLengthOctave, "steplengthoctave", Scope::pattern },
    { NamedId::stepLengthDuration, "steplengthduration", Scope::pattern },
    { NamedId::stepLengthVelocity, "steplengthvelocity", Scope::pattern },
    { NamedId::stepLengthSwing, "steplengthswing", Scope::pattern },
    { NamedId::stepLengthDivider, "steplengthdivider", Scope::pattern },
    { NamedId::stepLengthNoteRepeat, "steplengthnoterepeat", Scope::pattern },
    { NamedId::resetModeOn, "resetmodeon", Scope::pattern },
    { NamedId::resetModePitch, "resetmodepitch", Scope::pattern },
    { NamedId::resetModeOctave, "resetmodeoctave", Scope::pattern },
    { NamedId::resetModeDuration, "resetmodeduration", Scope::pattern },
    { NamedId::resetModeVelocity, "resetmodevelocity", Scope::pattern },
    { NamedId::resetModeSwing, "resetmodeswing", Scope::pattern },
    { NamedId::resetModeDivider, "resetmodedivider", Scope::pattern },
    { NamedId::resetModeNoteRepeat, "resetmodenoterepeat", Scope::pattern },
    { NamedId::playModeOn, "playmodeon", Scope::pattern },
    { NamedId::playModePitch, "playmodepitch", Scope::pattern },
    { NamedId::playModeOctave, "playmodeoctave", Scope::pattern },
    { NamedId::playModeDuration, "playmodeduration", Scope::pattern },
    { NamedId::playModeVelocity, "playmodevelocity", Scope::pattern },
    { NamedId::playModeSwing, "playmodeswing", Scope::pattern },
    { NamedId::playModeDivider, "playmodedivider", Scope::pattern },
    { NamedId::playModeNoteRepeat, "playmodenoterepeat", Scope::pattern },
    { NamedId::nextPattern, "nextpattern", Scope::pattern },
    { NamedId::lock, "lock", Scope::pattern },
    { NamedId::scale, "scale", Scope::pattern },
    { NamedId::scaleNotes, "scalenotes", Scope::pattern },
    { NamedId::swingOn, "swingon", Scope::pattern },
    { NamedId::swing, "swing", Scope::pattern },
    { NamedId::transpose, "transpose", Scope::pattern },
    { NamedId::rootNote, "rootnote", Scope::pattern },
    { NamedId::barCount, "barcount", Scope::pattern },
    { NamedId::pitchRange, "pitchrange", Scope::pattern },
    { NamedId::octaveRangeMin, "octaverangemin", Scope::pattern },
    { NamedId::octaveRangeMax, "octaverangemax", Scope::pattern },
    { NamedId::durationRangeMin, "durationrangemin", Scope::pattern },
    { NamedId::durationRangeMax, "durationrangemax", Scope::pattern },
    { NamedId::velocityRangeMin, "velocityrangemin", Scope::pattern },
    { NamedId::velocityRangeMax, "velocityrangemax", Scope::pattern },
    { NamedId::swingRangeMin, "swingrangemin", Scope::pattern },
    { NamedId::swingRangeMax, "swingrangemax", Scope::pattern },
    { NamedId::dividerRangeMin, "dividerrangemin", Scope::pattern },
    { NamedId::dividerRangeMax, "dividerrangemax", Scope::pattern },
    { NamedId::noteRepeatRangeMin, "noterepeatrangemin", Scope::pattern },
    { NamedId::noteRepeatRangeMax, "noterepeatrangemax", Scope::pattern },
    { NamedId::swingResolution, "swingresolution", Scope::pattern },
    { NamedId::octaveOffset, "octave-offset", Scope::pattern },
    { NamedId::stepOnProbMode, "stepon_prob_mode", Scope::pattern },
    { NamedId::noteRepeatMode, "noterepeat_mode", Scope::pattern },
    { NamedId::setScaleNotes, "setscalenotes", Scope::pattern },
    { NamedId::setPitchRange, "setpitchrange", Scope::pattern },
    { NamedId::hold, "hold", Scope::instance },
    { NamedId::mute, "mute", Scope::instance },
    { NamedId::muteNote, "mute_note", Scope::instance },
    { NamedId::muteAutomation, "mute_automation", Scope::instance },
    { NamedId::changeMode, "changemode", Scope::instance },
    { NamedId::transportMode, "transport-mode", Scope::instance },
    { NamedId::latchMode, "latch-mode", Scope::instance },
    { NamedId::keyboardMode, "keyboard-mode", Scope::instance },
    { NamedId::keyboardScaleMode, "keyboard-scale-mode", Scope::instance },
    { NamedId::quantisationMode, "quatisation-mode", Scope::instance },
    { NamedId::transposeMode, "transpose-mode", Scope::instance },
    { NamedId::arpMode, "arp-mode", Scope::instance },
    { NamedId::arpRange, "arp-range", Scope::instance },
    { NamedId::arpTransport, "arp-transport", Scope::instance },
    { NamedId::pitchbendUpRange, "pitchbend-up-range", Scope::instance },
    { NamedId::pitchbendDownRange, "pitchbend-down-range", Scope::instance },
    { NamedId::pitchbendMode, "pitchbend-mode", Scope::instance },
    { NamedId::octaveRandomMode, "octave-random-mode", Scope::instance },
    { NamedId::midiThruChannel, "midi-thru-channel1", Scope::instance },
    { NamedId::midiThruNotes, "midi-thru-notes", Scope::instance },
    { NamedId::midiThruAftertouch, "midi-thru-aftertouch", Scope::instance },
    { NamedId::midiThruPitchbend, "midi-thru-pitchbend", Scope::instance },
    { NamedId::midiThruModwheel, "midi-thru-modhweel", Scope::instance },
    { NamedId::midiThruCc, "midi-thru-cc", Scope::instance },
    { NamedId::midiThruProgramChange, "midi-thru-programchange", Scope::instance },
    { NamedId::midiThruConsumed, "midi-thru-consumed", Scope::instance },
    { NamedId::previewStep, "previewStep", Scope::editor },
    { NamedId::previewPitch, "previewPitch", Scope::editor },
    { NamedId::chordStep, "chordstep", Scope::editor },
    { NamedId::setAllStepLength, "setAllStepLength", Scope::editor },
    { NamedId::tabMain, "tabmain", Scope::editor },
    { NamedId::tabStep, "tabstep", Scope::editor },
    { NamedId::highContrastMode, "highcontrastmode", Scope::editor },
    { NamedId::automationValueOption, "automationvalueoption", Scope::editor },
    { NamedId::durationDefault, "durationdefault", Scope::editor },
    { NamedId::velocityDefault, "velocitydefault", Scope::editor },
    { NamedId::loadingPattern, "loadingpattern", Scope::editor },
};

// One expected family. first and second say how many values each index can take, counting from 1;
// second is 1 for a one-level family, whose texts have no underscore part. hasCell tells whether
// the members own a cell in the pattern block, which in these rows coincides with Scope::pattern.
struct FamilyRow
{
    Family family;
    const char* code;
    int first;
    int second;
    Scope scope;
    bool hasCell;
};

// The rows marked with a cell add up to 1000 members: 8 for 1a, 29 families of 16, 10 more of 8,
// and 128 + 128 + 192 for the two-level ones. With the 59 pattern-scoped names above, that gives
// the 1059 cells of a pattern block.
const FamilyRow familyRows[] = {
    { Family::sectionReserved, "1a", 8, 1, Scope::pattern, true },
    { Family::stepOnMode, "1b", 16, 1, Scope::pattern, true },
    { Family::stepOnRandom, "1c", 16, 1, Scope::pattern, true },
    { Family::stepOnLock, "2m", 16, 1, Scope::pattern, true },
    { Family::stepPitch, "1d", 16, 1, Scope::pattern, true },
    { Family::stepPitchRandom, "1e", 16, 1, Scope::pattern, true },
    { Family::stepPitchLock, "2n", 16, 1, Scope::pattern, true },
    { Family::stepOctave, "1g", 16, 1, Scope::pattern, true },
    { Family::stepOctaveRandom, "1h", 16, 1, Scope::pattern, true },
    { Family::stepOctaveLock, "2o", 16, 1, Scope::pattern, true },
    { Family::stepDuration, "1i", 16, 1, Scope::pattern, true },
    { Family::stepDurationRandom, "1j", 16, 1, Scope::pattern, true },
    { Family::stepDurationLock, "2p", 16, 1, Scope::pattern, true },
    { Family::stepVelocity, "1k", 16, 1, Scope::pattern, true },
    { Family::stepVelocityRandom, "1l", 16, 1, Scope::pattern, true },
    { Family::stepVelocityLock, "2q", 16, 1, Scope::pattern, true },
    { Family::stepSwing, "1m", 16, 1, Scope::pattern, true },
    { Family::stepSwingRandom, "1n", 16, 1, Scope::pattern, true },
    { Family::stepSwingLock, "2r", 16, 1, Scope::pattern, true },
    { Family::stepDivider, "1o", 16, 1, Scope::pattern, true },
    { Family::stepDividerRandom, "1p", 16, 1, Scope::pattern, true },
    { Family::stepDividerLock, "2s", 16, 1, Scope::pattern, true },
    { Family::stepScaleBound, "2a", 16, 1, Scope::pattern, true },
    { Family::stepNoteRepeat, "2g", 16, 1, Scope::pattern, true },
    { Family::stepNoteRepeatRandom, "2h", 16, 1, Scope::pattern, true },
    { Family::stepNoteRepeatLock, "2t", 16, 1, Scope::pattern, true },
    { Family::stepRepeatTransposeMode, "2j", 16, 1, Scope::pattern, true },
    { Family::stepRepeatTransposeStart, "2k", 16, 1, Scope::pattern, true },
    { Family::stepRepeatTransposeOffset, "2l", 16, 1, Scope::pattern, true },
    { Family::stepOnProbability, "2i", 16, 1, Scope::pattern, true },
    { Family::stepChordClearPulse, "2b", 16, 1, Scope::editor, false },
    { Family::stepChordReloadPulse, "2c", 16, 1, Scope::editor, false },
    { Family::trackOn, "1q", 8, 1, Scope::pattern, true },
    { Family::trackMinimum, "1t", 8, 1, Scope::pattern, true },
    { Family::trackMaximum, "1u", 8, 1, Scope::pattern, true },
    { Family::trackDefaultValue, "1x", 8, 1, Scope::pattern, true },
    { Family::trackParameterId, "1w", 8, 1, Scope::pattern, true },
    { Family::trackStepLength, "1v", 8, 1, Scope::pattern, true },
    { Family::trackNoteLength, "1y", 8, 1, Scope::pattern, true },
    { Family::trackNoteLengthNumerator, "2d", 8, 1, Scope::pattern, true },
    { Family::trackNoteLengthDenominator, "2e", 8, 1, Scope::pattern, true },
    { Family::trackResetMode, "1z", 8, 1, Scope::pattern, true },
    { Family::automationMode, "automation-mode", 8, 1, Scope::instance, false },
    { Family::automationMidiCc, "automation-midi-cc", 8, 1, Scope::instance, false },
    { Family::automationMidiInfo, "automation-midi-info", 8, 1, Scope::instance, false },
    { Family::automationDeviceId, "automation-device-id", 8, 1, Scope::instance, false },
    { Family::automationDeviceInfo, "automation-device-info", 8, 1, Scope::instance, false },
    { Family::trackEditorReserved, "2f", 8, 1, Scope::editor, false },
    { Family::trackStepValue, "1r", 8, 16, Scope::pattern, true },
    { Family::trackStepMode, "1s", 8, 16, Scope::pattern, true },
    { Family::stepChordSlot, "1f", 16, 12, Scope::pattern, true },
};
} // namespace

TEST (StateIdentifiers, NamedIdentifiersHaveTheirExactTexts)
{
    // A NamedId added without a row fails here instead of going untested. Only the number of rows
    // is compared, not which values they name.
    ASSERT_EQ (std::size (namedRows), (size_t)NamedId::count);

    // The midiThruChannel row stands for channel 1 alone; the other fifteen share its NamedId and
    // are covered by MidiThruChannelsCarryTheirChannel.
    for (const auto& row : namedRows)
    {
        SCOPED_TRACE (row.text);
        const auto& info = namedInfo (row.named);
        EXPECT_EQ (info.identifier->toString(), juce::String (row.text));
        EXPECT_EQ (info.scope, row.scope);

        const auto recognised = recogniseIdentifier (juce::Identifier (row.text));
        EXPECT_EQ (recognised.kind, IdentifierInfo::Kind::named);
        EXPECT_EQ (recognised.named, row.named);
    }
}

TEST (StateIdentifiers, FamiliesHaveTheirCodesSizesAndScopes)
{
    ASSERT_EQ (std::size (familyRows), (size_t)Family::count);

    for (const auto& row : familyRows)
    {
        SCOPED_TRACE (row.code);
        const auto& info = familyInfo (row.family);
        // STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses.
        EXPECT_STREQ (info.code, row.code);
        EXPECT_EQ (familyFirstCount (row.family), row.first);
        // One-level families report a second count of 1, not 0, so the size is a plain product in
        // both cases: 16 * 1 = 16 for 1b and 16 * 12 = 192 for 1f.
        EXPECT_EQ (familySecondCount (row.family), row.second);
        EXPECT_EQ (familySize (row.family), row.first * row.second);
        EXPECT_EQ (info.scope, row.scope);
        EXPECT_EQ (info.hasCell, row.hasCell);
    }
}

// Walks all members and checks that the routes to each one agree: the text composed here,
// familyMember, familyElement and recogniseIdentifier.
TEST (StateIdentifiers, EveryFamilyMemberIsCodeFollowedByItsNumbers)
{
    for (const auto& row : familyRows)
    {
        SCOPED_TRACE (row.code);

        for (int a = 1; a <= row.first; ++a)
        {
            for (int b = 1; b <= row.second; ++b)
            {
                const auto expected = juce::String (row.code) + juce::String (a) +
                                      (row.second > 1 ? "_" + juce::String (b) : juce::String());
                SCOPED_TRACE (expected);

                // The call must pass as many numbers as the family has levels; a single number for
                // a two-level family gives a null identifier.
                const auto& member =
                    row.second > 1 ? familyMember (row.family, a, b) : familyMember (row.family, a);
                EXPECT_EQ (member.toString(), expected);

                // The second number runs fastest. For 1r3_12 this gives (3 - 1) * 16 + 11 = 43,
                // the element that TwoLevelElementNumbers also expects.
                const int element = (a - 1) * row.second + (b - 1);
                EXPECT_EQ (familyElement (row.family, element), member);

                // Recognition reports the numbers as the text has them, from 1. The index stored
                // with a cell in PatternSlotTable differs: there, tracks and sections start at 0.
                const auto info = recogniseIdentifier (juce::Identifier (expected));
                EXPECT_EQ (info.kind, IdentifierInfo::Kind::familyMember);
                EXPECT_EQ (info.family, row.family);
                EXPECT_EQ (info.index, a);
                // 0 marks a missing second number; real ones start at 1, so the two cannot be
                // confused.
                EXPECT_EQ (info.subIndex, row.second > 1 ? b : 0);
            }
        }

        EXPECT_EQ (familyFirstMember (row.family), familyElement (row.family, 0));
    }
}

// Spells out element numbers as literals, with several at the step from one first number to the
// next. With twelve slots per step, element 11 is 1f1_12 and element 12 is 1f2_1; 49 = 4 * 12 + 1
// is 1f5_2.
TEST (StateIdentifiers, TwoLevelElementNumbers)
{
    struct Row
    {
        Family family;
        int element;
        const char* text;
    };

    const Row rows[] = {
        { Family::trackStepValue, 0, "1r1_1" },    { Family::trackStepValue, 127, "1r8_16" }, { Family::trackStepValue, 43, "1r3_12" },
        { Family::trackStepMode, 127, "1s8_16" }, { Family::trackStepMode, 16, "1s2_1" },   { Family::stepChordSlot, 191, "1f16_12" },
        { Family::stepChordSlot, 49, "1f5_2" },   { Family::stepChordSlot, 11, "1f1_12" },  { Family::stepChordSlot, 12, "1f2_1" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (familyElement (row.family, row.element).toString(), juce::String (row.text));
    }
}

// A number out of range gives a null identifier, not a clamped or newly composed one, so a caller
// can detect it with isNull().
TEST (StateIdentifiers, NumbersOutsideAFamilyAreNotMembers)
{
    struct Row
    {
        Family family;
        int first;
        int second; // 0: one-level
    };

    const Row rows[] = {
        { Family::stepOnMode, 0, 0 },  { Family::stepOnMode, 17, 0 }, { Family::stepOnMode, -1, 0 }, { Family::sectionReserved, 9, 0 },
        { Family::trackOn, 9, 0 },  { Family::trackStepValue, 9, 1 },  { Family::trackStepValue, 1, 17 }, { Family::trackStepValue, 0, 1 },
        { Family::stepChordSlot, 1, 13 }, { Family::stepChordSlot, 17, 1 }, { Family::stepChordSlot, 1, 0 },  { Family::trackStepValue, 1, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (familyInfo (row.family).code) + " " + juce::String (row.first) + " " +
                      juce::String (row.second));
        // A second of 0 selects the one-number call, also for the two rows that name a two-level
        // family with a valid first number.
        const auto& member = row.second == 0 ? familyMember (row.family, row.first)
                                             : familyMember (row.family, row.first, row.second);
        EXPECT_TRUE (member.isNull());
    }

    // Elements run from 0 to 16 * 12 - 1 = 191, so 192 is the first past the end, and -1 is the
    // one before the start.
    EXPECT_TRUE (familyElement (Family::stepChordSlot, 192).isNull());
    EXPECT_TRUE (familyElement (Family::trackStepValue, -1).isNull());
    EXPECT_TRUE (familyMember (Family::trackStepValue, 1).isNull()) << "a two-level family needs two numbers";
    EXPECT_TRUE (midiThruChannel (0).isNull());
    EXPECT_TRUE (midiThruChannel (17).isNull());
}

// Recognition is exact. A leading zero, trailing characters, a missing or extra number, different
// letter case or a number out of range each make a text unknown. The usual spellings
// quantisation-mode and midi-thru-modwheel are unknown too, because the vocabulary holds
// quatisation-mode and midi-thru-modhweel; respelling those constants would stop them matching
// texts written the present way.
TEST (StateIdentifiers, TextsOutsideTheVocabularyAreUnknown)
{
    const char* const texts[] = {
        "1b0",
        "1b17",
        "1b01",
        "1b1x",
        "1b",
        "1r0_1",
        "1r9_1",
        "1r1_17",
        "1r1",
        "1r1_1_1",
        "1f1_13",
        "1f17_1",
        "1f1_0",
        "1a9",
        "1q0",
        "2f9",
        "automation-mode9",
        "automation-mode0",
        "midi-thru-channel0",
        "midi-thru-channel17",
        // one character away from the stored texts
        "midi-thru-modwheel",
        "midi-thru-modhweeL",
        "midi-thru-modhweel ",
        "midi-thru-modhwee",
        "quantisation-mode",
        "quatisation-mod",
        "Quatisation-mode",
        "quatisation_mode",
        "quatisation-modes",
        "previewstep",
        "Hold",
        "steplengthOn",
        "vt",
    };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        const auto info = recogniseIdentifier (juce::Identifier (text));
        EXPECT_EQ (info.kind, IdentifierInfo::Kind::unknown);
        // An unknown text carries -1 as its cell because 0 is a real cell, that of patternno.
        EXPECT_EQ (info.cell, -1);
    }

    // A default-constructed Identifier is null and has no text; it must get the same answer as an
    // unknown word.
    EXPECT_EQ (recogniseIdentifier (juce::Identifier()).kind, IdentifierInfo::Kind::unknown);
}

// The sixteen channels share one NamedId and are told apart by index alone, so a check of the
// named value without the index cannot separate channel 1 from channel 16.
TEST (StateIdentifiers, MidiThruChannelsCarryTheirChannel)
{
    for (int c = 1; c <= 16; ++c)
    {
        const auto text = "midi-thru-channel" + juce::String (c);
        SCOPED_TRACE (text);
        EXPECT_EQ (midiThruChannel (c).toString(), text);

        const auto info = recogniseIdentifier (juce::Identifier (text));
        EXPECT_TRUE (info.isNamed (NamedId::midiThruChannel));
        EXPECT_EQ (info.index, c);
    }
}

// fillIdentifierArray writes count elements through a raw pointer and numbers them from 1, so the
// array must hold at least that many. With 18 elements and a count of 16, two stay untouched and
// show that the write stops in time.
TEST (StateIdentifiers, FillIdentifierArrayReplacesEveryElement)
{
    std::vector<juce::Identifier> array (18, juce::Identifier ("old"));
    fillIdentifierArray (array.data(), 16, "1b");

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (array[(size_t)i].toString(), "1b" + juce::String (i + 1)) << i;

    EXPECT_EQ (array[16].toString(), "old") << "only count elements are written";

    // The shorter second fill replaces the first 8 elements and leaves the rest of the earlier
    // one, so element 8 still reads 1b9.
    fillIdentifierArray (array.data(), 8, "1q");
    EXPECT_EQ (array[0].toString(), "1q1");
    EXPECT_EQ (array[7].toString(), "1q8");
    EXPECT_EQ (array[8].toString(), "1b9");

    // A second filling yields the very same pooled identifiers the vocabulary holds.
    EXPECT_EQ (array[0], familyMember (Family::trackOn, 1));
}

// The parser removes the prefix wherever it occurs, then reads an integer from the start of what
// remains: a space or sign may come first, and the first character after the digits ends it.
// 1r3_12 becomes 3_12 and yields 3, so the second number is dropped. Values too large for an int
// stop at its limits. Text without leading digits gives 0, so a result of 0 does not prove that a
// number was present.
TEST (StateIdentifiers, ParseIdentifierIndex)
{
    struct Row
    {
        const char* text;
        const char* prefix;
        int expected;
    };

    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int, and the minus sign applies only after the literal is read.
    const Row rows[] = {
        { "1x8", "1x", 8 },
        { "1x1", "1x", 1 },
        { "1b16", "1b", 16 },
        { "automation-mode3", "automation-mode", 3 },
        { "automation-midi-cc12", "automation-midi-cc", 12 },
        { "1x", "1x", 0 },
        { "1xab", "1x", 0 },
        { "1r3_12", "1r", 3 },
        { "1f16_12", "1f", 16 },
        { "1x1x7", "1x", 7 }, // every occurrence of the prefix goes
        { "1x 5", "1x", 5 },
        { "1x-3", "1x", -3 },
        { "1x+4z", "1x", 4 },
        { "1x99999999999", "1x", 2147483647 },
        { "1x-99999999999", "1x", -2147483647 - 1 },
        { "2a5", "1x", 2 }, // prefix absent: the whole text is read, up to the first non-digit
        { "7", "", 7 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.text) + " / " + row.prefix);
        EXPECT_EQ (parseIdentifierIndex (juce::Identifier (row.text), row.prefix), row.expected);
    }
}

// Only the start of the text is matched against the family codes. What follows is not checked, so
// 1b17 counts as stepOnMode here although recogniseIdentifier calls it unknown. Family::count
// means that no code matched: automationvalueoption shares its first letters with the automation
// codes but lacks their hyphen.
TEST (StateIdentifiers, FamilyByPrefix)
{
    struct Row
    {
        const char* text;
        Family expected;
    };

    const Row rows[] = {
        { "1b9", Family::stepOnMode },
        { "1b17", Family::stepOnMode },
        { "1bxyz", Family::stepOnMode },
        { "2t16", Family::stepNoteRepeatLock },
        { "1r8_16", Family::trackStepValue },
        { "1f3_4", Family::stepChordSlot },
        { "automation-mode7", Family::automationMode },
        { "automation-midi-cc2", Family::automationMidiCc },
        { "automation-midi-info2", Family::automationMidiInfo },
        { "automation-device-id3", Family::automationDeviceId },
        { "automation-device-info3", Family::automationDeviceInfo },
        { "automationvalueoption", Family::count },
        { "hold", Family::count },
        { "3a1", Family::count },
        { "1", Family::count },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (familyByPrefix (juce::Identifier (row.text)), row.expected);
    }
}

// Puts the whole vocabulary into one set while total counts the insertions. A set drops repeats,
// so a text reached by two routes leaves it smaller than total. Such a clash would give
// recogniseIdentifier two possible answers for one text.
TEST (StateIdentifiers, VocabularyTextsAreAllDistinct)
{
    std::set<juce::String> texts;
    int total = 0;

    for (const auto& row : namedRows)
    {
        // The next loop adds all sixteen channels, channel 1 among them; counting its row as well
        // would raise total without adding a text.
        if (row.named == NamedId::midiThruChannel)
            continue;

        texts.insert (row.text);
        ++total;
    }

    for (int c = 1; c <= 16; ++c, ++total)
        texts.insert (midiThruChannel (c).toString());

    for (const auto& row : familyRows)
        for (int e = 0; e < familySize (row.family); ++e, ++total)
            texts.insert (familyElement (row.family, e).toString());

    EXPECT_EQ ((int)texts.size(), total);
}

// Eight threads ask for the same member and the same lookup. The addresses must agree, which shows
// one shared set of identifiers rather than a copy per thread.
TEST (StateIdentifiers, ConcurrentFirstUseBuildsOneVocabulary)
{
    // Several instances may start at once; each must see the same complete tables.
    constexpr int threads = 8;
    // Both vectors get their full size before the threads start, so nothing reallocates and each
    // thread writes only its own element.
    std::vector<const juce::Identifier*> seen ((size_t)threads, nullptr);
    // -2 is neither a cell nor the -1 of an unknown text, so an element that was never written
    // would stand out.
    std::vector<int> cells ((size_t)threads, -2);
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [t, &seen, &cells]
            {
                seen[(size_t)t] = &familyMember (Family::trackStepMode, 8, 16);
                cells[(size_t)t] = recogniseIdentifier (juce::Identifier ("1s8_16")).cell;
            });

    // Joining first makes the writes of the threads visible to the comparisons below.
    for (auto& w : workers)
        w.join();

    for (int t = 0; t < threads; ++t)
    {
        EXPECT_EQ (seen[(size_t)t], seen[0]);
        // 1s8_16 is the last of the track cells: 282 + 40 * 7 + 2 * 15 + 1 = 593.
        EXPECT_EQ (cells[(size_t)t], 593);
    }
}

#pragma once

#include "state/StateIdentifierTables.h"

#include <cstdint>

/*  The vocabulary of the processor's state tree "vt".

    Every text here is part of the stored pattern format and of the Max device
    protocol, so the texts stand exactly as the device and old patterns know
    them, spelling included ("quatisation-mode", "midi-thru-modhweel").

    Identifiers are pooled strings compared by identity. The named ones are
    process-wide constants below; the per-step and per-track families are
    built once per process (see vocabulary()) and read by every instance and
    thread afterwards. What each identifier stores, and where its value lives
    in the engine, is in the tables of StateIdentifierTables.h.
*/
namespace varnix
{
namespace StateIds
{
    // Named pattern values (each owns a pattern block cell)
    inline const juce::Identifier patternNo { "patternno" };
    inline const juce::Identifier version { "version" };
    inline const juce::Identifier layout { "layout" };
    inline const juce::Identifier noteLength { "notelength" };
    inline const juce::Identifier noteLengthNumerator { "notelengthnumerator" };
    inline const juce::Identifier noteLengthDenominator { "notelengthdenominator" };
    inline const juce::Identifier stepLength { "steplength" };
    inline const juce::Identifier stepLengthOn { "steplengthon" };
    inline const juce::Identifier stepLengthPitch { "steplengthpitch" };
    inline const juce::Identifier stepLengthOctave { "steplengthoctave" };
    inline const juce::Identifier stepLengthDuration { "steplengthduration" };
    inline const juce::Identifier stepLengthVelocity { "steplengthvelocity" };
    inline const juce::Identifier stepLengthSwing { "steplengthswing" };
    inline const juce::Identifier stepLengthDivider { "steplengthdivider" };
    inline const juce::Identifier stepLengthNoteRepeat { "steplengthnoterepeat" };
    inline const juce::Identifier resetModeOn { "resetmodeon" };
    inline const juce::Identifier resetModePitch { "resetmodepitch" };
    inline const juce::Identifier resetModeOctave { "resetmodeoctave" };
    inline const juce::Identifier resetModeDuration { "resetmodeduration" };
    inline const juce::Identifier resetModeVelocity { "resetmodevelocity" };
    inline const juce::Identifier resetModeSwing { "resetmodeswing" };
    inline const juce::Identifier resetModeDivider { "resetmodedivider" };
    inline const juce::Identifier resetModeNoteRepeat { "resetmodenoterepeat" };
    inline const juce::Identifier playModeOn { "playmodeon" };
    inline const juce::Identifier playModePitch { "playmodepitch" };
    inline const juce::Identifier playModeOctave { "playmodeoctave" };
    inline const juce::Identifier playModeDuration { "playmodeduration" };
    inline const juce::Identifier playModeVelocity { "playmodevelocity" };
    inline const juce::Identifier playModeSwing { "playmodeswing" };
    inline const juce::Identifier playModeDivider { "playmodedivider" };
    inline const juce::Identifier playModeNoteRepeat { "playmodenoterepeat" };
    inline const juce::Identifier nextPattern { "nextpattern" };
    inline const juce::Identifier lock { "lock" };
    inline const juce::Identifier scale { "scale" };
    inline const juce::Identifier scaleNotes { "scalenotes" };
    inline const juce::Identifier swingOn { "swingon" };
    inline const juce::Identifier swing { "swing" };
    inline const juce::Identifier transpose { "transpose" };
    inline const juce::Identifier rootNote { "rootnote" };
    inline const juce::Identifier barCount { "barcount" };
    inline const juce::Identifier pitchRange { "pitchrange" };
    inline const juce::Identifier octaveRangeMin { "octaverangemin" };
    inline const juce::Identifier octaveRangeMax { "octaverangemax" };
    inline const juce::Identifier durationRangeMin { "durationrangemin" };
    inline const juce::Identifier durationRangeMax { "durationrangemax" };
    inline const juce::Identifier velocityRangeMin { "velocityrangemin" };
    inline const juce::Identifier velocityRangeMax { "velocityrangemax" };
    inline const juce::Identifier swingRangeMin { "swingrangemin" };
    inline const juce::Identifier swingRangeMax { "swingrangemax" };
    inline const juce::Identifier dividerRangeMin { "dividerrangemin" };
    inline const juce::Identifier dividerRangeMax { "dividerrangemax" };
    inline const juce::Identifier noteRepeatRangeMin { "noterepeatrangemin" };
    inline const juce::Identifier noteRepeatRangeMax { "noterepeatrangemax" };
    inline const juce::Identifier swingResolution { "swingresolution" };
    inline const juce::Identifier octaveOffset { "octave-offset" };
    inline const juce::Identifier stepOnProbMode { "stepon_prob_mode" };
    inline const juce::Identifier noteRepeatMode { "noterepeat_mode" };
    inline const juce::Identifier setScaleNotes { "setscalenotes" };
    inline const juce::Identifier setPitchRange { "setpitchrange" };

    // Named settings of the plug-in instance (no cell)
    inline const juce::Identifier hold { "hold" };
    inline const juce::Identifier mute { "mute" };
    inline const juce::Identifier muteNote { "mute_note" };
    inline const juce::Identifier muteAutomation { "mute_automation" };
    inline const juce::Identifier changeMode { "changemode" };
    inline const juce::Identifier transportMode { "transport-mode" };
    inline const juce::Identifier latchMode { "latch-mode" };
    inline const juce::Identifier keyboardMode { "keyboard-mode" };
    inline const juce::Identifier keyboardScaleMode { "keyboard-scale-mode" };
    inline const juce::Identifier quantisationMode { "quatisation-mode" }; // sic: the stored text
    inline const juce::Identifier transposeMode { "transpose-mode" };
    inline const juce::Identifier arpMode { "arp-mode" };
    inline const juce::Identifier arpRange { "arp-range" };
    inline const juce::Identifier arpTransport { "arp-transport" };
    inline const juce::Identifier pitchbendUpRange { "pitchbend-up-range" };
    inline const juce::Identifier pitchbendDownRange { "pitchbend-down-range" };
    inline const juce::Identifier pitchbendMode { "pitchbend-mode" };
    inline const juce::Identifier octaveRandomMode { "octave-random-mode" };
    inline const juce::Identifier midiThruChannel1 { "midi-thru-channel1" };
    inline const juce::Identifier midiThruChannel2 { "midi-thru-channel2" };
    inline const juce::Identifier midiThruChannel3 { "midi-thru-channel3" };
    inline const juce::Identifier midiThruChannel4 { "midi-thru-channel4" };
    inline const juce::Identifier midiThruChannel5 { "midi-thru-channel5" };
    inline const juce::Identifier midiThruChannel6 { "midi-thru-channel6" };
    inline const juce::Identifier midiThruChannel7 { "midi-thru-channel7" };
    inline const juce::Identifier midiThruChannel8 { "midi-thru-channel8" };
    inline const juce::Identifier midiThruChannel9 { "midi-thru-channel9" };
    inline const juce::Identifier midiThruChannel10 { "midi-thru-channel10" };
    inline const juce::Identifier midiThruChannel11 { "midi-thru-channel11" };
    inline const juce::Identifier midiThruChannel12 { "midi-thru-channel12" };
    inline const juce::Identifier midiThruChannel13 { "midi-thru-channel13" };
    inline const juce::Identifier midiThruChannel14 { "midi-thru-channel14" };
    inline const juce::Identifier midiThruChannel15 { "midi-thru-channel15" };
    inline const juce::Identifier midiThruChannel16 { "midi-thru-channel16" };
    inline const juce::Identifier midiThruNotes { "midi-thru-notes" };
    inline const juce::Identifier midiThruAftertouch { "midi-thru-aftertouch" };
    inline const juce::Identifier midiThruPitchbend { "midi-thru-pitchbend" };
    inline const juce::Identifier midiThruModwheel { "midi-thru-modhweel" }; // sic: the stored text
    inline const juce::Identifier midiThruCc { "midi-thru-cc" };
    inline const juce::Identifier midiThruProgramChange { "midi-thru-programchange" };
    inline const juce::Identifier midiThruConsumed { "midi-thru-consumed" };

    // Editor state (no cell)
    inline const juce::Identifier previewStep { "previewStep" };
    inline const juce::Identifier previewPitch { "previewPitch" };
    inline const juce::Identifier chordStep { "chordstep" };
    inline const juce::Identifier setAllStepLength { "setAllStepLength" };
    inline const juce::Identifier tabMain { "tabmain" };
    inline const juce::Identifier tabStep { "tabstep" };
    inline const juce::Identifier highContrastMode { "highcontrastmode" };
    inline const juce::Identifier automationValueOption { "automationvalueoption" };
    inline const juce::Identifier durationDefault { "durationdefault" };
    inline const juce::Identifier velocityDefault { "velocitydefault" };
    inline const juce::Identifier loadingPattern { "loadingpattern" };
} // namespace StateIds

/** Every named identifier, for switch-based dispatch. The order of the
    enumerators carries no meaning except that the section groups
    (stepLength*, resetMode*, playMode*) are in section order. */
enum class NamedId : std::uint8_t
{
    patternNo,
    version,
    layout,
    noteLength,
    noteLengthNumerator,
    noteLengthDenominator,
    stepLength,
    stepLengthOn,
    stepLengthPitch,
    stepLengthOctave,
    stepLengthDuration,
    stepLengthVelocity,
    stepLengthSwing,
    stepLengthDivider,
    stepLengthNoteRepeat,
    resetModeOn,
    resetModePitch,
    resetModeOctave,
    resetModeDuration,
    resetModeVelocity,
    resetModeSwing,
    resetModeDivider,
    resetModeNoteRepeat,
    playModeOn,
    playModePitch,
    playModeOctave,
    playModeDuration,
    playModeVelocity,
    playModeSwing,
    playModeDivider,
    playModeNoteRepeat,
    nextPattern,
    lock,
    scale,
    scaleNotes,
    swingOn,
    swing,
    transpose,
    rootNote,
    barCount,
    pitchRange,
    octaveRangeMin,
    octaveRangeMax,
    durationRangeMin,
    durationRangeMax,
    velocityRangeMin,
    velocityRangeMax,
    swingRangeMin,
    swingRangeMax,
    dividerRangeMin,
    dividerRangeMax,
    noteRepeatRangeMin,
    noteRepeatRangeMax,
    swingResolution,
    octaveOffset,
    stepOnProbMode,
    noteRepeatMode,
    setScaleNotes,
    setPitchRange,

    hold,
    mute,
    muteNote,
    muteAutomation,
    changeMode,
    transportMode,
    latchMode,
    keyboardMode,
    keyboardScaleMode,
    quantisationMode,
    transposeMode,
    arpMode,
    arpRange,
    arpTransport,
    pitchbendUpRange,
    pitchbendDownRange,
    pitchbendMode,
    octaveRandomMode,
    midiThruChannel, // sixteen texts, told apart by IdentifierInfo::index (channel 1..16)
    midiThruNotes,
    midiThruAftertouch,
    midiThruPitchbend,
    midiThruModwheel,
    midiThruCc,
    midiThruProgramChange,
    midiThruConsumed,

    previewStep,
    previewPitch,
    chordStep,
    setAllStepLength,
    tabMain,
    tabStep,
    highContrastMode,
    automationValueOption,
    durationDefault,
    velocityDefault,
    loadingPattern,

    count
};

/** The identifier families: a code followed by a step, section or track
    number (two-level families: two numbers joined by "_"). The codes as the state
    tree, the pattern blocks and the Max device spell them ("1k" for a step's velocity)
    are table data, in one place: familyInfo (family).code. */
enum class Family : std::uint8_t
{
    // per section 1..8
    sectionReserved,
    // per step 1..16
    stepOnMode,
    stepOnRandom,
    stepOnLock,
    stepPitch,
    stepPitchRandom,
    stepPitchLock,
    stepOctave,
    stepOctaveRandom,
    stepOctaveLock,
    stepDuration,
    stepDurationRandom,
    stepDurationLock,
    stepVelocity,
    stepVelocityRandom,
    stepVelocityLock,
    stepSwing,
    stepSwingRandom,
    stepSwingLock,
    stepDivider,
    stepDividerRandom,
    stepDividerLock,
    stepScaleBound,
    stepNoteRepeat,
    stepNoteRepeatRandom,
    stepNoteRepeatLock,
    stepRepeatTransposeMode,
    stepRepeatTransposeStart,
    stepRepeatTransposeOffset,
    stepOnProbability,
    stepChordClearPulse,
    stepChordReloadPulse,
    // per track 1..8
    trackOn,
    trackMinimum,
    trackMaximum,
    trackDefaultValue,
    trackParameterId,
    trackStepLength,
    trackNoteLength,
    trackNoteLengthNumerator,
    trackNoteLengthDenominator,
    trackResetMode,
    automationMode,
    automationMidiCc,
    automationMidiInfo,
    automationDeviceId,
    automationDeviceInfo,
    trackEditorReserved,
    // two-level: track 1..8 _ step 1..16
    trackStepValue,
    trackStepMode,
    // two-level: step 1..16 _ chord slot 1..12
    stepChordSlot,

    count
};

/** A family member. Out-of-range numbers give a null identifier, so a caller
    cannot address a member the vocabulary does not have. */
const juce::Identifier& familyMember (Family, int number) noexcept;
const juce::Identifier& familyMember (Family, int first, int second) noexcept;
/** Element i (0-based) of the family array: (first-1)*secondCount + (second-1). */
const juce::Identifier& familyElement (Family, int element) noexcept;
/** The member that names the whole family ("1b1", "1r1_1"). */
const juce::Identifier& familyFirstMember (Family) noexcept;

/** The sixteen "midi-thru-channel" texts; null identifier out of 1..16. */
const juce::Identifier& midiThruChannel (int channel) noexcept;

/** Fills element i with code followed by the decimal i + 1 (no leading zeros),
    replacing what the element held before. */
void fillIdentifierArray (juce::Identifier* array, int count, const juce::String& code);

/** The number left when every occurrence of prefix is removed from the
    identifier's text, read like atoi: leading blanks, optional sign, the
    digits up to the first other character; 0 without digits. Values beyond
    the int range saturate instead of overflowing. */
int parseIdentifierIndex (const juce::Identifier& id, const juce::String& prefix);

/** What an identifier of the state tree is. */
struct IdentifierInfo
{
    enum class Kind : std::uint8_t
    {
        unknown,
        named,
        familyMember
    };

    Kind kind = Kind::unknown;
    NamedId named = NamedId::count; // kind named
    Family family = Family::count;  // kind familyMember
    int index = 0;    // member: first number of the text (1-based); midiThruChannel: channel; other named: -1
    int subIndex = 0; // two-level member: second number as in the text (1-based), else 0
    int cell = -1;    // pattern block cell, -1 without one

    bool isNamed (NamedId n) const noexcept { return kind == Kind::named && named == n; }
    bool isMember (Family f) const noexcept { return kind == Kind::familyMember && family == f; }
};

/** Recognises an identifier of the vocabulary. Only the exact texts the
    vocabulary defines are recognised: "1b0", "1b17", "1b01" or a text that
    differs from "quatisation-mode" by one character are unknown, so a stray
    property can never address an engine entry outside its array.
    Lock-free and allocation-free once the vocabulary exists. */
IdentifierInfo recogniseIdentifier (const juce::Identifier&) noexcept;

/** The family whose code the identifier's text begins with, or Family::count.
    This is the looser test the stored-value conversion and the defaults use
    for texts that are not the first member ("1b9" converts like "1b1"). */
Family familyByPrefix (const juce::Identifier&) noexcept;

/** Builds the process-wide families and the slot table if no instance has
    done so yet. Thread-safe; every later call returns at once. Call it on the
    message thread before an audio thread may use the tables. */
void buildVocabulary();
} // namespace varnix

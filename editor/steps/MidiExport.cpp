#include "editor/steps/MidiExport.h"

#include "platform/Clock.h"
#include "processor/ProcessorEdition.h"
#include "platform/SpecialFolders.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>

namespace varnix
{
namespace
{
    constexpr int exportStreamBufferBytes = 16384;

    // The beat lengths of the note length table in ticks: the table's single-precision
    // beats × 960, truncated.
    constexpr int stepTicksByIndex[] = { 0,   3840, 1920, 960,  480, 240, 120, 2880, 1440,
                                         720, 360,  180,  1280, 640, 320, 160, 80 };

    int clampToMidi (int value) noexcept
    {
        return std::clamp (value, 0, 127);
    }

    void addMessage (juce::MidiMessageSequence& sequence, int status, int data1, int data2, double tick)
    {
        sequence.addEvent (juce::MidiMessage (status, data1, data2, tick));
    }

    int noteOnStatus (int channel) noexcept
    {
        return 0x90 | std::clamp (channel - 1, 0, 15);
    }

    int noteOffStatus (int channel) noexcept
    {
        return 0x80 | std::clamp (channel - 1, 0, 15);
    }
} // namespace

SequencerConfig& copyPatternRecord (SequencerConfig& destination, const SequencerConfig& source)
{
    // Every member is a cell (copied whole by one atomic load) or a shared, reference-counted
    // text; the record's copy assignment takes them in record order.
    destination = source;
    return destination;
}

juce::String midiExportFileName (Edition edition, std::int64_t millisSince1970)
{
    const juce::String prefix = ProcessorEdition::factsOf (edition).midiExportFilePrefix;
    const auto hash = juce::MD5::fromUTF32 (juce::String (millisSince1970)).toHexString();
    return prefix + hash + ".mid";
}

//==============================================================================
MidiExportRenderer::MidiExportRenderer (SequencerConfig& snapshot, KeyboardState& keyboardCopy)
    : config (snapshot), keyboard (keyboardCopy),
      player (std::make_unique<SequencerPlayer> (snapshot, &keyboardCopy, PatternEndCallback {}))
{
}

MidiExportRenderer::~MidiExportRenderer() = default;

int MidiExportRenderer::getExportStepTicks() const noexcept
{
    const int index = config.noteLength;
    if (index == NoteLengthTable::customIndex)
    {
        const auto custom = reduceFraction (std::max (1, config.noteLengthNumerator.get()),
                                            std::max (1, config.noteLengthDenominator.get()));
        return (int)((float)custom.numerator / (float)custom.denominator * 960.0f * 4.0f);
    }

    if (index < 0 || index >= (int)std::size (stepTicksByIndex))
        return 0;
    return stepTicksByIndex[index];
}

std::int64_t MidiExportRenderer::getTotalTicks (int bars) const noexcept
{
    const std::int64_t total = (std::int64_t)getExportStepTicks() * config.masterStepLength.get() * bars;
    return total > 0 && bars > 0 ? total : 0;
}

const SoundingNote& MidiExportRenderer::outputRecord() const noexcept
{
    return player->repeatBase.active != 0 ? player->repeatBase : player->sounding;
}

void MidiExportRenderer::clearSoundingNote() noexcept
{
    player->sounding.reset();
    if (player->inRepeat == 0 && player->repeatBase.active != 0)
        player->repeatBase.reset();
}

void MidiExportRenderer::writeNoteOffs (const SoundingNote& record, juce::MidiMessageSequence& sequence,
                                        int midiChannel, double tick)
{
    const int status = noteOffStatus (midiChannel);
    addMessage (sequence, status, clampToMidi (record.transposeForRepeat (record.note)), 0, tick);
    for (const int chordNote : record.chordNotes)
    {
        if (chordNote < 0)
            break;
        addMessage (sequence, status, clampToMidi (record.transposeForRepeat (chordNote)), 0, tick);
    }
}

void MidiExportRenderer::writePendingNoteOff (NoteEvent& event, juce::MidiMessageSequence& sequence,
                                              int midiChannel, double tick)
{
    if (config.muteNotes.get() != 0 || event.consumed != 0)
        return;

    event.consumed = 1;
    // As the live player: a note-off finds nothing to end when no note sounds (a forced
    // release came first), and then writes nothing.
    const auto& record = outputRecord();
    if (record.active != 0)
        writeNoteOffs (record, sequence, midiChannel, tick);
    clearSoundingNote();
}

void MidiExportRenderer::writeNoteRelease (juce::MidiMessageSequence& sequence, int midiChannel, double tick)
{
    if (config.muteNotes.get() != 0)
        return;

    if (player->pendingNoteOff.consumed == 0)
    {
        writePendingNoteOff (player->pendingNoteOff, sequence, midiChannel, tick);
        return;
    }

    const auto& record = outputRecord();
    if (record.active == 0)
        return;

    writeNoteOffs (record, sequence, midiChannel, tick);
    clearSoundingNote();
}

void MidiExportRenderer::writePendingNoteOn (NoteEvent& event, juce::MidiMessageSequence& sequence,
                                             int midiChannel, double tick)
{
    if (config.muteNotes.get() != 0 || event.consumed != 0)
        return;

    event.consumed = 1;
    // A new note always ends the previous one first, at the same tick.
    writeNoteRelease (sequence, midiChannel, tick);

    auto& p = *player;
    auto& sounding = p.sounding;
    sounding.note = p.transposeByKeyboard (event.note, 0);
    sounding.scaleNotes = event.scaleNotes;
    sounding.scaleBound = event.scaleBound;
    sounding.root = event.root;
    sounding.velocity = event.velocity;
    sounding.duration = (float)event.duration;
    sounding.repeatCount = p.repeatIndex;
    sounding.chordNotes.fill (-1);

    if (keyboard.getKeyboardMode() == 4)
    {
        // Chord play: the held chord, each note moved like the step's note.
        const int count = std::min (keyboard.getHeldCount() - 1, chordCellCount);
        for (int u = 1; u <= count; ++u)
            sounding.chordNotes[(size_t)(u - 1)] = p.transposeByKeyboard (event.note, u);
    }
    else
    {
        for (int i = 0; i < chordCellCount; ++i)
        {
            const int cell = event.chord[(size_t)i];
            if (cell <= 0)
                break;
            sounding.chordNotes[(size_t)i] = offsetInScale (cell - 100, sounding.note, sounding.root,
                                                            sounding.scaleBound != 0, sounding.scaleNotes);
        }
    }

    if (p.repeatRemaining >= 1 && p.inRepeat == 0)
    {
        // The first note of a run: every repeat plays this note, transposed.
        p.repeatBase = sounding;
        p.repeatBase.active = 0;
        p.repeatBase.repeatCount = 0;
        p.repeatBase.repeatTransposeMode = p.repeatTransposeMode;
        p.repeatBase.repeatTransposeStep = p.repeatTransposeStep;
    }
    else if (p.inRepeat != 0)
    {
        p.repeatBase.active = 1;
        p.repeatBase.repeatCount = std::max (0, p.repeatIndex - p.repeatTransposeDelay);
    }

    sounding.active = 1;
    const auto& record = outputRecord();
    const int status = noteOnStatus (midiChannel);
    const int velocity = clampToMidi (sounding.velocity);
    addMessage (sequence, status, clampToMidi (record.transposeForRepeat (record.note)), velocity, tick);
    for (const int chordNote : record.chordNotes)
    {
        if (chordNote < 0)
            break;
        addMessage (sequence, status, clampToMidi (record.transposeForRepeat (chordNote)), velocity, tick);
    }
}

//==============================================================================
void MidiExportRenderer::startAutomationTrack (int track) noexcept
{
    auto& p = *player;
    p.resetAutomationTrack (track);
    p.automationPosition (track).current = 1;

    auto& clock = p.automationClocks[(size_t)track];
    clock.stepStart = p.stepPosition;
    clock.current.noteLength = p.getAutomationNoteLength (track);
    clock.current.con = 0;
    clock.current.lastMasterStep = 0;
    clock.current.barEndsAfter = 0;
    clock.updateStepTimes();
}

void MidiExportRenderer::renderAutomationTrack (int track, float phase, juce::MidiMessageSequence& sequence,
                                                double tick, bool wrappedNow, bool forceTrackValues)
{
    if (track < 0 || track >= automationTrackCount)
        return;

    auto& p = *player;
    auto& data = config.automationTracks[track];

    bool started = false;
    if (!running || (data.resetMode.get() == 1 && wrappedNow))
    {
        startAutomationTrack (track);
        started = true;
    }

    auto& clock = p.automationClocks[(size_t)track];
    clock.advance (phase, running);

    if (clock.due != 0)
    {
        // Automation tracks only move forward.
        auto& pos = p.automationPosition (track);
        const int length = config.automationStepCount (track);
        const int current = pos.current;
        pos.previous = current;
        pos.current = current + 1 > length ? 1 : current + 1;
        pos.passCount += 1;
        pos.wrapped = 0;
        if (pos.passCount > length)
        {
            pos.passCount = 1;
            pos.wrapped = 1;
        }
        if (pos.passOverride > 0)
        {
            pos.passCount = pos.passOverride;
            pos.passOverride = 0;
        }

        // The clock's own length, which substitutes the pattern's for an absent one: a zero
        // step would leave the clock due on every tick.
        if (running)
            clock.addStepOffset (clock.current.noteLength);
        clock.current.noteLength = p.getAutomationNoteLength (track);
        clock.current.con = 0;
        clock.current.lastMasterStep = 0;
        clock.current.barEndsAfter = 0;
        clock.updateStepTimes();
    }
    else if (!started)
    {
        return;
    }

    // Only a MIDI controller target has a controller number. A Live parameter (mode 0) is
    // reached through the Max device, never through a file: its id cut to seven bits would
    // drive an unrelated controller, so it writes nothing.
    const auto& target = config.automationTargets[track];
    if (target.mode.get() != 1)
        return;
    const int mode = 1;
    const int number = target.controller;
    if (number < 1)
        return;
    if (config.mute.get() != 0 || config.muteAutomation.get() != 0)
        return;

    const int step = p.automationPosition (track).current;
    if (!isValidStep (step) || data.stepModes[step].get() == 2)
        return;

    const auto stepValue = config.getAutomationStepValue (track, step, forceTrackValues);
    if (stepValue.kind == automationNothing || stepValue.value <= -1.0f)
        return;

    // The Max for Live edition writes a target's value only when it changes; the stand-alone
    // edition writes it at every step.
    if (config.getPolicy().skipsRepeatedAutomationValues &&
        p.getSentAutomationValue (mode, number) == stepValue.value)
        return;

    if (stepValue.kind == automationDefaultValue)
    {
        if (p.isTargetUsedByOtherTrack (mode, number, track))
            return;

        // A disabled first track owns its target: the later tracks' defaults stay silent.
        int firstMode = 0, firstNumber = 0;
        if (track > 0 && p.getAutomationTarget (0, firstMode, firstNumber) && firstMode == mode &&
            firstNumber == number && config.automationTracks[0].enabled.get() == 0)
            return;
    }

    const int value = (int)stepValue.value;
    addMessage (sequence, 0xb0, number & 0x7f, value & 0x7f, tick);
    p.storeSentAutomationValue (mode, number, stepValue.value);
    data.lastSentValue = value;
}

//==============================================================================
void MidiExportRenderer::advanceArpeggiatorWithSteps() noexcept
{
    if (keyboard.getKeyboardMode() == 3 && config.arpTransport.get() == 1)
        keyboard.nextArpNote();
}

std::unique_ptr<juce::MidiMessageSequence>
MidiExportRenderer::renderMidiSequence (int bars, bool includeNotes, const juce::Array<int>& tracks,
                                        const juce::String& trackName, bool forceTrackValues)
{
    constexpr int channel = 1;
    auto& p = *player;
    const auto total = getTotalTicks (bars);

    config.muteNotes = includeNotes ? 0 : 1;
    config.muteAutomation = tracks.isEmpty() ? 1 : 0;

    running = false;
    p.wasPlaying = 0;
    keyboard.resetArpPosition();

    p.resetPositions();
    p.startPlayback();
    advanceArpeggiatorWithSteps();

    auto sequence = std::make_unique<juce::MidiMessageSequence>();
    if (trackName.isNotEmpty())
        sequence->addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);

    if (p.advanceSections())
        p.noteClock.scheduleStepEvents (false);

    auto& noteClock = p.noteClock;
    for (std::int64_t t = 0; t < total; ++t)
    {
        const double tick = (double)t;
        const float phase = (float)(t % midiExportTicksPerQuarterNote) * (1.0f / 960.0f);

        noteClock.advance (phase, running);
        if (noteClock.noteOffReleased != 0)
        {
            p.pendingNoteOff = noteClock.releasedNoteOff;
            writePendingNoteOff (p.pendingNoteOff, *sequence, channel, tick);
        }

        bool wrappedNow = false;
        if (noteClock.due != 0)
        {
            advanceArpeggiatorWithSteps();
            p.swingAlternate ^= 1;
            // A silent step cannot be followed by a drawn con step.
            const int avoidOn = p.sounding.active != 0 ? -1 : 2;

            auto& bar = p.master();
            if (bar.passCount < bar.length)
            {
                p.moveToNextSteps();
            }
            else
            {
                // The master length is complete. Sections with reset mode 1 restart here;
                // reset mode 2 waits for a pattern change, which an export never has.
                p.barCounter = p.barCounter.get() + 1;
                p.moveToNextSteps();
                p.restartSections (avoidOn, false);
                wrappedNow = true;
            }

            if (running)
            {
                p.stepPosition = addFraction (p.stepPosition, noteClock.current.noteLength);
                noteClock.stepStart = p.stepPosition;
            }

            p.advanceSections();

            const int onStep = p.section (sectionOn).current;
            if (isValidStep (onStep) && config.isConStep (onStep) && bar.passCount != 1)
            {
                // A con step inside the bar keeps the previous step's note and decision.
                auto& block = noteClock.current;
                block.noteLength = p.getPatternNoteLength();
                block.con = 1;
                block.lastMasterStep = 0;
                block.barEndsAfter = bar.passCount == bar.length ? 1 : 0;
            }
            else
            {
                p.prepareNoteStep();
            }

            p.updateFixedProbabilityCounter();
            noteClock.scheduleStepEvents (false);

            const auto& block = noteClock.current;
            if (block.lastMasterStep != 0 || (block.con == 0 && block.on != 0))
                noteClock.advance (phase, running);
        }

        for (const int track : tracks)
            renderAutomationTrack (track, phase, *sequence, tick, wrappedNow, forceTrackValues);

        if (noteClock.noteOnReleased != 0)
        {
            p.pendingNoteOn = noteClock.releasedNoteOn;
            writePendingNoteOn (p.pendingNoteOn, *sequence, channel, tick);
        }

        running = true;
        p.wasPlaying = 1;
    }

    // A note still sounding ends at the last tick.
    writeNoteRelease (*sequence, channel, (double)total);

    sequence->updateMatchedPairs();
    sequence->addEvent (juce::MidiMessage::endOfTrack(), (double)total);
    return sequence;
}

//==============================================================================
juce::String writeMidiExportFile (SequencerConfig& snapshot, KeyboardState& keyboard, int bars,
                                  bool includeNotes, juce::Array<int> tracks, const juce::String& trackName,
                                  bool forceTrackValues)
{
    const auto name = midiExportFileName (snapshot.getEdition(), platform::currentTimeMillis());
    const auto file = juce::File (platform::getTemporaryFolder()).getChildFile (name);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (midiExportTicksPerQuarterNote);

    {
        MidiExportRenderer renderer (snapshot, keyboard);
        const auto sequence =
            renderer.renderMidiSequence (bars, includeNotes, tracks, trackName, forceTrackValues);
        midiFile.addTrack (*sequence);
    }

    // The stream appends to what it finds, so a file of the same name goes first. A link of
    // that name goes too, rather than letting the stream write through it to its target.
    if (file.exists() || file.isSymbolicLink())
        if (!file.deleteFile())
            return {};

    bool written = false;
    juce::int64 bytes = 0;
    {
        juce::FileOutputStream stream (file, exportStreamBufferBytes);
        if (stream.failedToOpen())
            return {};

        if (midiFile.writeTo (stream, 1))
        {
            stream.flush();
            written = !stream.getStatus().failed();
            bytes = stream.getPosition();
        }
    }

    // A write that failed part way (a full disk) leaves no cut-off file behind. The stream
    // reports a short write as no failure, so the file's size on the disk tells.
    if (!written || file.getSize() != bytes)
    {
        file.deleteFile();
        return {};
    }

    return file.getFullPathName();
}
} // namespace varnix

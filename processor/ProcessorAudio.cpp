// The audio-thread entry points: block processing, the transport clock of the Max
// for Live edition and the audition of steps and pitches.
//
// Everything here runs on the audio thread (prepareToPlay aside): no allocation,
// no lock, no listener call, no logging. The output buffers are sized for the worst
// case of a block before the first block runs.

#include "processor/VarnixAudioProcessor.h"

#include <algorithm>
#include <cmath>

using namespace varnix;

namespace
{
// What one block can put into the output at most. A tick of the player releases
// at most three note groups (a muted note, the note clock's note-off, and the note
// a new note replaces) and plays one, and sends a value per automation track, with
// room for a second. A group is a note and its chord.
constexpr int noteGroupEvents = 1 + chordCellCount;
constexpr int eventsPerTick = 4 * noteGroupEvents + 2 * automationTrackCount;
// Once per block: the end of an audition and the start of another, the learn
// sweep's message, and a stop or a restart of the clock (note-offs, the rest values
// of the automation tracks and all notes off), each of which can happen twice.
constexpr int eventsPerBlock = 2 * noteGroupEvents + 1 + 2 * (noteGroupEvents + 2 * automationTrackCount + 1);
// A MidiBuffer keeps a 32-bit sample position and a 16-bit size before the bytes.
constexpr int bytesPerEvent = 4 + 2 + 3;

constexpr std::uint8_t allNotesOff[3] = { 0xb0, 0x7b, 0x00 };

constexpr int latchOff = 1;
constexpr int transportSyncToHost = 1;
constexpr int transportNoteOn = 2;
constexpr int quantiseToBeat = 1;

constexpr std::uint8_t auditionVelocity = 100;
} // namespace

//==============================================================================
void VarnixAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;
    reserveMidiOutput (maximumBlockSize);

    edition->prepareToPlay (newSampleRate, maximumBlockSize);
}

void VarnixAudioProcessor::reserveMidiOutput (int maximumBlockSize)
{
    // MIDI thru (and in either edition the note-offs of notes that passed a bypass) adds up
    // to a block's capacity to what a block generates: room for it too, so that the audio
    // thread never grows a buffer.
    const int events = std::max (maximumBlockSize, 1) * eventsPerTick + eventsPerBlock;
    reservedMidiBytes = (events + MidiThruOutput::blockCapacity) * bytesPerEvent;

    midiOutput.ensureSize ((size_t)reservedMidiBytes);
    spareMidiOutput.ensureSize ((size_t)reservedMidiBytes);

    reservedMidiStorage[0] = midiOutput.data.getRawDataPointer();
    reservedMidiStorage[1] = spareMidiOutput.data.getRawDataPointer();
    thru.prepare ((size_t)reservedMidiBytes);
}

bool VarnixAudioProcessor::holdsReservedStorage (const juce::MidiBuffer& buffer) const noexcept
{
    const auto* storage = buffer.data.getRawDataPointer();
    return storage != nullptr && (storage == reservedMidiStorage[0] || storage == reservedMidiStorage[1]);
}

void VarnixAudioProcessor::prepareMidiOutput() noexcept
{
    midiOutput.clear();

    // Swapping with the host leaves midiOutput holding the storage the host handed
    // in, which may be too small for a block. Of the three storages in play the host
    // holds one; when it gave back its own, the spare has the reserved one we need.
    // The two reserved storages then go back and forth with the host, and the host's
    // own stays with the spare.
    if (!holdsReservedStorage (midiOutput) && holdsReservedStorage (spareMidiOutput))
    {
        spareMidiOutput.clear();
        midiOutput.swapWith (spareMidiOutput);
    }
}

void VarnixAudioProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // A bypass left the clock stopped, with the transport forgotten: this block starts it
    // as a transport start does.
    bypassed = false;

    edition->processBlock (audio, midi);
    // The export's copy of the keyboard comes from here, never from the tables themselves.
    publishKeyboardSnapshot();
}

void VarnixAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // The audio as the framework's own bypass leaves it; the host's MIDI passes as it came.
    juce::AudioProcessor::processBlockBypassed (audio, midi);

    const bool onMessageThread = isOnMessageManagerThread();

    if (onMessageThread)
        events.blockRunsOnMessageThread = true;

    // The message thread's keyboard settings keep being taken: their queue is bounded.
    keyboard.applyPendingChanges();
    applyKeyboardFromEngineIfAsked();

    if (!bypassed)
    {
        bypassed = true;
        endPlaybackForBypass (midi);
    }

    // The host's notes pass the plug-in by: each gets its note-off when the host sends it,
    // also once the plug-in plays again, whatever thru and a transport start let pass then.
    thru.notePassedBy (midi);
    edition->followHostWhileBypassed (audio.getNumSamples());

    publishKeyboardSnapshot();

    if (onMessageThread)
        events.blockRunsOnMessageThread = false;
}

void VarnixAudioProcessor::endPlaybackForBypass (juce::MidiBuffer& midi) noexcept
{
    prepareMidiOutput();

    // Nothing the plug-in started may sound on through the bypass: an audition, the
    // sequencer's notes, the thru notes. A standing audition request starts again once
    // the plug-in plays.
    player.stopPreview (midiOutput);
    edition->stopForBypass (midiOutput);

    // Read by the user interface and by the rest-value check of the state handler.
    transportPlaying = 0;
    player.running = 0;

    const int ownBytes = midiOutput.data.size();

    if (ownBytes == 0)
        return;

    // The host's events follow the note-offs, all of which are at sample 0, as they came
    // (any before sample 0 ahead of them): the buffer stays in time order. Within the
    // storage reserved for a block, which holds the most a host takes from one; what
    // would not fit is dropped from the end, as the VST3 wrapper drops it.
    const int room = holdsReservedStorage (midiOutput) ? reservedMidiBytes - ownBytes : 0;
    const auto* hostData = midi.data.getRawDataPointer();
    int beforeStart = 0, fitting = 0;

    for (const auto event : midi)
    {
        const int bytes = (int)(sizeof (std::int32_t) + sizeof (std::uint16_t)) + event.numBytes;

        if (fitting + bytes > room)
            break;

        fitting += bytes;

        if (event.samplePosition < 0)
            beforeStart = fitting;
    }

    if (fitting > 0)
    {
        midiOutput.data.addArray (hostData + beforeStart, fitting - beforeStart);

        if (beforeStart > 0)
        {
            midiOutput.data.insertArray (0, hostData, beforeStart);
        }
    }

    midi.swapWith (midiOutput);
}

void VarnixAudioProcessor::processBlockMaxForLive (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const bool onMessageThread = isOnMessageManagerThread();

    if (onMessageThread)
        events.blockRunsOnMessageThread = true;

    keyboard.applyPendingChanges();
    applyKeyboardFromEngineIfAsked();
    prepareMidiOutput();

    // Noted before the sweep, which may end the learn: incoming MIDI stays
    // undecoded for the whole block in which a track was being learned.
    const bool learning = learnSweep.isLearning();
    sendMidiPing (midiOutput);

    if (!learning)
        processMidiInput (midi);

    renderPreviewNotes (midiOutput);

    advanceClock (audio, midiOutput);

    // The note-offs of notes that passed the bypassed plug-in by, as the host sends them.
    if (thru.getSoundingCount() > 0)
    {
        thru.beginBlock();
        thru.writeInto (midi, midiOutput);
    }

    // Swapping hands the host exactly the generated MIDI without copying or
    // allocating; the incoming events end up in midiOutput and are cleared at the
    // start of the next block. The audio is left as it came in.
    midi.swapWith (midiOutput);

    if (onMessageThread)
        events.blockRunsOnMessageThread = false;
}

//==============================================================================
void VarnixAudioProcessor::advanceClock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (*hostBpm > 0.0)
                    bpm = *hostBpm;

    const double samplesPerBeat = 60.0 / bpm * sampleRate;
    const double beatsPerSample = samplesPerBeat > 0.0 ? 1.0 / samplesPerBeat : 0.0;

    const int numSamples = audio.getNumSamples();
    const float* phaseChannel = audio.getNumChannels() > 0 ? audio.getReadPointer (0) : nullptr;
    const float* flagChannel = audio.getNumChannels() > 1 ? audio.getReadPointer (1) : nullptr;

    const int transportMode = keyboard.getTransportMode();
    const int quantisationMode = config.quantisationMode.get();

    int ticks = 0;       // since the block started, or since the run last started anew in it
    int startSample = 0; // of the free-running clock in this block

    for (int i = 0; i < numSamples; ++i)
    {
        const float phase = phaseChannel != nullptr ? phaseChannel[i] : 0.0f;
        const float flag = flagChannel != nullptr ? flagChannel[i] : 0.0f;

        // The flag rises only at the start of a beat, so that a run always begins on
        // the beat whatever the sample the device's transport started on.
        const bool wasPlaying = playFlag != 0;

        if (!wasPlaying)
            playFlag = (flag == 1.0f && phase <= transportStartThreshold) ? 1 : 0;
        else if (flag != 1.0f)
            playFlag = 0;

        const bool playing = playFlag != 0;
        const bool startEdge = playing && !wasPlaying;
        transportPlaying = playFlag;
        keyboard.setTransportActive (playing);

        if (playing)
        {
            if (startEdge)
                phaseSample = 0.0f;

            previousPhaseSample = phaseSample;
            phaseSample = phase;
            phaseTracking = 1;
        }
        else if (phaseTracking != 0 || stopRequested != 0)
        {
            if (keyboard.getLatchMode() != latchOff)
                keyboard.releaseHeldNotes();

            phaseSample = 0.0f;
            previousPhaseSample = 0.0f;
            phaseTracking = 0;
        }

        clockRunning = (transportMode == transportNoteOn ? keyboard.getHeldCount() > 0 : playing) ? 1 : 0;

        if (clockRunning != 0)
        {
            player.running = 1;

            if (startEdge && transportMode != transportSyncToHost && quantisationMode == quantiseToBeat)
            {
                // A pattern started from the keys restarts on the host's beat. The stop
                // goes at this sample, after the notes the run has played in this block.
                freePhase = 0.0;
                clockWasRunning = 0;
                ticks = 0;
                midi.addEvent (allNotesOff, 3, i);
                player.tick (-1.0f, midi, i);
            }

            if (clockWasRunning == 0)
            {
                startSample = i;
                waitForWrap = 0;

                if (quantisationMode == quantiseToBeat && playing && phaseSample > transportStartThreshold &&
                    phaseSample < 1.0f)
                    waitForWrap = 1;
                else if (transportMode != transportSyncToHost && quantisationMode != quantiseToBeat)
                    startSample = std::max (i, firstNoteOnSample);
            }

            clockWasRunning = 1;

            if (transportMode == transportSyncToHost || (quantisationMode == quantiseToBeat && playing))
            {
                if (waitForWrap != 0)
                {
                    if (previousPhaseSample <= phaseSample)
                        continue;

                    waitForWrap = 0;
                }

                player.tick (phase, midi, i);
                ++ticks;
            }
            else if (i >= startSample)
            {
                const double freeRunning = std::fmod (ticks * beatsPerSample + freePhase, 1.0);
                player.tick ((float)freeRunning, midi, i);
                ++ticks;
            }
        }
        else if (clockWasRunning != 0)
        {
            // The stop goes at the sample where the clock stopped, after every note the
            // run played in this block, so that no note-on follows its note-off.
            freePhase = 0.0;
            clockWasRunning = 0;
            ticks = 0;
            player.running = 0;
            player.tick (-1.0f, midi, i);
            midi.addEvent (allNotesOff, 3, i);
        }
    }

    if (clockRunning != 0)
    {
        previousFreePhase = freePhase;
        freePhase = std::fmod (freePhase + ticks * beatsPerSample, 1.0);
    }
}

void VarnixAudioProcessor::stopMaxForLiveForBypass (juce::MidiBuffer& output) noexcept
{
    if (clockWasRunning != 0)
    {
        player.tick (-1.0f, output, 0);
        output.addEvent (allNotesOff, 3, 0);
    }

    // The held notes' note-offs pass the plug-in by.
    keyboard.releaseHeldNotes();
    keyboard.setTransportActive (false);

    // The play flag rises again only at the start of a beat, as at a transport start.
    playFlag = 0;
    phaseTracking = 0;
    phaseSample = 0.0f;
    previousPhaseSample = 0.0f;
    clockRunning = 0;
    clockWasRunning = 0;
    waitForWrap = 0;
    freePhase = 0.0;
    previousFreePhase = 0.0;
}

//==============================================================================
void VarnixAudioProcessor::renderPreviewNotes (juce::MidiBuffer& midi) noexcept
{
    const int step = config.previewStep.get();
    const int pitch = config.previewPitch.get();

    const bool stepAuditioned = player.previewStep > 0;
    const bool pitchAuditioned = player.previewNote >= 0;

    // A running audition of one kind holds a request of the other kind back until
    // it has ended: both share the one audition record, whose note-offs must match
    // the notes that were sent.
    if (step > 0 && !stepAuditioned && !pitchAuditioned)
    {
        player.startStepPreview (step, midi);
        return;
    }

    if (pitch >= 0 && !pitchAuditioned && !stepAuditioned)
    {
        // Released on the player's own channel, where its note was sent.
        if (player.sounding.active != 0)
            player.releaseNote (midi, player.channel, 0);

        auto& record = player.previewNoteRecord;
        record.reset();
        record.active = 1;
        record.velocity = auditionVelocity;
        record.duration = 100.0f;
        player.previewNote = pitch;

        // The record keeps the note number as sent, so the audition's note-off names
        // the same key even when root, octave and pitch leave the MIDI range.
        const int note = config.rootNote.get() + 12 * config.octaveOffset.get() + pitch;
        record.note = note & 0x7f;

        const std::uint8_t noteOn[3] = { 0x90, (std::uint8_t)record.note, auditionVelocity };
        midi.addEvent (noteOn, 3, 0);
        return;
    }

    if ((stepAuditioned && step <= 0) || (pitchAuditioned && pitch < 0))
        player.stopPreview (midi);
}

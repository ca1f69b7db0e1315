// The audio-thread entry points: the start and the end of a block around the edition's
// part of it, the host's bypass and the audition of steps and pitches.
//
// Everything here runs on the audio thread (prepareToPlay aside): no allocation,
// no lock, no listener call, no logging. The output buffers are sized for the worst
// case of a block before the first block runs.

#include "processor/VarnixAudioProcessor.h"

#include "processor/PreviewNotes.h"

#include <algorithm>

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
} // namespace

//==============================================================================
void VarnixAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;

    // MIDI thru (and in either edition the note-offs of notes that passed a bypass) adds up
    // to a block's capacity to what a block generates: room for it too, so that the audio
    // thread never grows a buffer. Growing may move the storage, which the swap with the
    // host tells apart by its address.
    const int events = std::max (maximumBlockSize, 1) * eventsPerTick + eventsPerBlock;
    midiOutput.reserve ((events + varnix::MidiThruOutput::blockCapacity) * bytesPerEvent);
    thru.prepare ((size_t)midiOutput.getReservedBytes());

    edition->prepareToPlay (newSampleRate, maximumBlockSize);
}

void VarnixAudioProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // A bypass left the clock stopped, with the transport forgotten: this block starts it
    // as a transport start does.
    bypassed = false;

    juce::ScopedNoDenormals noDenormals;

    const bool onMessageThread = isOnMessageManagerThread();

    if (onMessageThread)
        events.blockRunsOnMessageThread = true;

    keyboard.applyPendingChanges();
    patternLoads.applyKeyboardFromEngineIfAsked();
    midiOutput.prepare();

    auto& output = midiOutput.get();
    edition->processBlock (audio, midi, output);

    // Swapping hands the host exactly the generated MIDI without copying or allocating;
    // the incoming events end up in the output buffer and are cleared at the start of the
    // next block. The audio is left as it came in; an output channel that no input fills
    // (a host that gives a MIDI track no audio input hands over whatever its scratch memory
    // held) is silent, as the framework's own bypass leaves it.
    midi.swapWith (output);

    const int outputs = std::min (getTotalNumOutputChannels(), audio.getNumChannels());
    for (int channel = getTotalNumInputChannels(); channel < outputs; ++channel)
        audio.clear (channel, 0, audio.getNumSamples());

    if (onMessageThread)
        events.blockRunsOnMessageThread = false;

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
    patternLoads.applyKeyboardFromEngineIfAsked();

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
    midiOutput.prepare();
    auto& output = midiOutput.get();

    // Nothing the plug-in started may sound on through the bypass: an audition, the
    // sequencer's notes, the thru notes. A standing audition request starts again once
    // the plug-in plays.
    player.stopPreview (output);
    edition->stopForBypass (output);

    // Read by the user interface and by the rest-value check of the state handler.
    transportPlaying = 0;
    player.running = 0;

    const int ownBytes = output.data.size();

    if (ownBytes == 0)
        return;

    // The host's events follow the note-offs, all of which are at sample 0, as they came
    // (any before sample 0 ahead of them): the buffer stays in time order. Within the
    // storage reserved for a block, which holds the most a host takes from one; what
    // would not fit is dropped from the end, as the VST3 wrapper drops it.
    const int room = midiOutput.holdsReservedStorage (output) ? midiOutput.getReservedBytes() - ownBytes : 0;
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
        output.data.addArray (hostData + beforeStart, fitting - beforeStart);

        if (beforeStart > 0)
        {
            output.data.insertArray (0, hostData, beforeStart);
        }
    }

    midi.swapWith (output);
}

void VarnixAudioProcessor::renderPreviewNotes (juce::MidiBuffer& midi) noexcept
{
    varnix::renderPreviewNotes (config, player, midi);
}

// The Max for Live edition: its variation points, and its block, whose transport comes
// in as audio from the Max device.
//
// The block (processBlock, advanceClock and all they call) runs on the audio thread: no
// allocation, no lock, no listener call, no logging.

#include "editions/maxforlive/MaxForLiveEdition.h"

#include "processor/BlockMidiInput.h"
#include "processor/DeviceSession.h"
#include "processor/HostParameter.h"
#include "processor/LearnSweep.h"
#include "processor/MidiThruOutput.h"
#include "processor/PreviewNotes.h"
#include "state/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
namespace
{
// The device slot of the edit copy.
constexpr int editCopySlot = 108;

constexpr std::uint8_t allNotesOff[3] = { 0xb0, 0x7b, 0x00 };

constexpr int latchOff = 1;
constexpr int transportSyncToHost = 1;
constexpr int transportNoteOn = 2;
constexpr int quantiseToBeat = 1;
} // namespace

MaxForLiveEdition::MaxForLiveEdition (const Parts& processorParts)
    : parts (processorParts),
      hostOwner (parts.patterns),
      idleHost ({ parts.config, parts.bank, parts.state, parts.midiMapping, parts.events, parts.parameters }, hostOwner)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout MaxForLiveEdition::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (HostParameter::integer (juce::ParameterID { "deviceid", 0 }, "DeviceId", 0, 1000, 0));
    layout.add (HostParameter::integer (juce::ParameterID { "pattern", 0 }, "Pattern", 0, 100, 1));
    return layout;
}

void MaxForLiveEdition::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;
}

void MaxForLiveEdition::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                                      juce::MidiBuffer& output) noexcept
{
    // Noted before the sweep, which may end the learn: incoming MIDI stays
    // undecoded for the whole block in which a track was being learned.
    const bool learning = parts.learnSweep.isLearning();
    parts.learnSweep.render (output, sampleRate, blockSize);

    if (!learning)
        parts.midiInput.process (midi);

    renderPreviewNotes (parts.config, parts.player, output);

    advanceClock (audio, output);

    // The note-offs of notes that passed the bypassed plug-in by, as the host sends them.
    if (parts.thru.getSoundingCount() > 0)
    {
        parts.thru.beginBlock();
        parts.thru.writeInto (midi, output);
    }
}

//==============================================================================
void MaxForLiveEdition::advanceClock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    auto& keyboard = parts.keyboard;
    auto& player = parts.player;
    auto& transportPlaying = parts.transportPlaying;

    if (auto* playHead = parts.plugin.getPlayHead())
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
    const int quantisationMode = parts.config.quantisationMode.get();
    const int firstNoteOnSample = parts.midiInput.getFirstNoteOnSample();
    const bool stopRequested = parts.midiInput.wasStopRequested();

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
        else if (phaseTracking != 0 || stopRequested)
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

void MaxForLiveEdition::stopForBypass (juce::MidiBuffer& output) noexcept
{
    if (clockWasRunning != 0)
    {
        parts.player.tick (-1.0f, output, 0);
        output.addEvent (allNotesOff, 3, 0);
    }

    // The held notes' note-offs pass the plug-in by.
    parts.keyboard.releaseHeldNotes();
    parts.keyboard.setTransportActive (false);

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
void MaxForLiveEdition::addLearnPing (juce::MidiBuffer& midi, int track, int controller, int value) const noexcept
{
    // A note-off status whose channel carries the track: the Max device decodes it.
    // Data bytes stay within 7 bits whatever the track's range holds.
    const juce::uint8 event[3] = { (juce::uint8) (0x80 | std::min (track + 1, 15)), (juce::uint8) (controller & 0x7f),
                                   (juce::uint8) std::clamp (value, 0, 127) };
    midi.addEvent (event, 3, 0);
}

bool MaxForLiveEdition::mayStoreUserPattern() const noexcept
{
    // What the device keeps waits for a ready device.
    return parts.session.isDeviceLinkReady();
}

void MaxForLiveEdition::patternStored (int block, bool announced)
{
    if (!announced)
        return;

    parts.session.storePatternInDevice (block, false, 0);
    parts.session.sendPatternControl();

    if (!getAppSettings().instantPatternSave.get())
        parts.session.deletePatternInDevice (editCopySlot);
}

bool MaxForLiveEdition::storesBeforeLoad (int, int current, PatternBank::Comparer comparer) noexcept
{
    // In this order: the modified test takes the snapshot either way.
    return parts.bank.isModified (current, comparer) && parts.session.isDeviceLinkReady();
}

void MaxForLiveEdition::storedBeforeLoad (int current)
{
    parts.session.storePatternInDevice (current, false, 0);
    parts.session.sendPatternControl();
}

void MaxForLiveEdition::storedOffMessageThread (std::uint32_t patterns)
{
    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if ((patterns & (1u << p)) != 0)
            parts.session.storePatternInDevice (p, false, 0);

    parts.session.sendPatternControl();
}
} // namespace varnix

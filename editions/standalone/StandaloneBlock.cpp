// The block of the stand-alone edition "VarnixVST": it follows the host's play head
// instead of a transport signal on the audio inputs and routes the host's plain MIDI
// itself (mapped functions, MIDI thru). The host chunk and the host notice are the
// StandaloneHost's.
//
// The block (processBlock and all it calls) runs on the audio thread: no allocation, no
// lock, no listener call, no state tree.

#include "editions/standalone/StandaloneEdition.h"

#include "processor/LearnSweep.h"
#include "processor/MidiInputDecoding.h"
#include "processor/MidiLearnCapture.h"
#include "processor/MidiThruOutput.h"
#include "processor/PatternLoads.h"
#include "processor/PreviewNotes.h"
#include "processor/ProcessorEvents.h"
#include "processor/SequencerTransportMode.h"
#include "processor/StateBridge.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/SettingsKeys.h"

#include <algorithm>

namespace varnix
{
namespace
{
constexpr int latchModeOff = 1;
constexpr int allNotesOffControllerNumber = 123;
constexpr int allSoundOffControllerNumber = 120;
constexpr int modWheelController = 1;
constexpr int timeCodeClock = 2; // sequencer_transport_mode

// The seven thru kind flags, in the order of MidiThruFlags::kinds.
enum ThruKind
{
    thruNotes,
    thruAftertouch,
    thruPitchbend,
    thruModwheel,
    thruCc,
    thruProgramChange,
    thruConsumed
};

juce::MidiMessage toJuceMidiMessage (const ChannelMessage& m, int samplePosition) noexcept
{
    // Short messages live inside MidiMessage: constructing one does not allocate.
    if (m.numBytes() == 2)
        return juce::MidiMessage (m.status, m.data1, static_cast<double> (samplePosition));

    return juce::MidiMessage (m.status, m.data1, m.data2, static_cast<double> (samplePosition));
}
} // namespace

//==============================================================================
// Start-up and prepare

void StandaloneEdition::initialise()
{
    // Start-up has opened (and when needed created) the database by now; a database
    // that cannot be read gives no number, which selects the default clock.
    const int mode = parseSettingText (getSetting (SettingsKeys::sequencerTransportMode, "1"));
    sequencerTransportMode().store (mode == timeCodeClock ? timeCodeClock : 1);

    standaloneHost.start();

    // No device announces itself here, so nothing else would ask for the background
    // thread: it starts with the first editor's timer, as it does once a device has
    // answered. It follows the engine's pattern for the pattern slots and hands the
    // numbers MIDI learn captured to the mapping table; without a device it stores no
    // MIDI settings anywhere.
    parts.events.requests.raise (Request::startThreads);
}

void StandaloneEdition::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // The room for MIDI thru is reserved with the block's own (VarnixAudioProcessor::prepareToPlay).
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;

    // The host activates the plug-in: while it was not, keys may have been released and
    // pressed again without the plug-in seeing them.
    keysTaken = {};

    hostClock.prepare (newSampleRate, maximumBlockSize, sequencerTransportMode().load());
}

//==============================================================================
// Audio thread

void StandaloneEdition::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                                      juce::MidiBuffer& output) noexcept
{
    // Before the MIDI input: the routing drops the note-offs of the block in which the
    // host starts.
    hostClock.readHostPosition (parts.plugin.getPlayHead());

    // A block in which a track is being learned decodes no MIDI, and must not act on
    // what an earlier block found.
    firstNoteOnSample = 0;
    stopRequested = 0;
    parts.thru.beginBlock();

    // Noted before the sweep, which may end the learn: incoming MIDI stays undecoded
    // for the whole block in which a track was being learned.
    const bool learning = parts.learnSweep.isLearning();
    parts.learnSweep.render (output, sampleRate, blockSize);

    if (!learning)
        routeMidiInput (midi);

    renderPreviewNotes (parts.config, parts.player, output);

    HostPlayHeadClock::BlockEvents blockEvents;
    blockEvents.firstNoteOffset = firstNoteOnSample;
    blockEvents.stopRequestSeen = stopRequested != 0;
    blockEvents.quantisationMode = parts.config.quantisationMode.get();
    hostClock.advance (audio.getNumSamples(), output, blockEvents);

    // Read by the user interface and by the rest-value check of the state handler.
    parts.transportPlaying = hostClock.isHostPlaying() ? 1 : 0;
    parts.player.running = hostClock.isSequencerRunning() ? 1 : 0;

    // Thru last, in the room the block's own events leave; the note-offs of sounding
    // thru notes pass even in a block whose input was not decoded.
    parts.thru.writeInto (midi, output);
}

void StandaloneEdition::stopForBypass (juce::MidiBuffer& output) noexcept
{
    hostClock.bypass (output);
    parts.thru.endSoundingNotes (output);
}

void StandaloneEdition::followHostWhileBypassed (int numSamples) noexcept
{
    hostClock.readHostPosition (parts.plugin.getPlayHead());
    hostClock.followBypassedBlock (numSamples);
}

void StandaloneEdition::routeMidiInput (const juce::MidiBuffer& midiInput) noexcept
{
    firstNoteOnSample = 0;
    stopRequested = 0;

    // Most blocks bring no MIDI: nothing to route.
    if (midiInput.data.isEmpty())
        return;

    const bool hostStarted = hostClock.hostStartedInThisBlock();

    auto& config = parts.config;
    auto& keyboard = parts.keyboard;
    auto& midiMapping = parts.midiMapping;
    auto& learnedNotes = parts.learnedNotes;
    auto& learnedControllers = parts.learnedControllers;
    auto& thru = parts.thru;

    auto applyFunction = [this, &config, &keyboard] (std::int32_t functionId)
    {
        if (const int pattern = functionIdToPattern (functionId); pattern >= 1)
        {
            // The editor's pattern slots hold events.stamps.patternSwitchBusy while they load a pattern
            // or wait for the answer to "Save Changes?": a switch now would load under them.
            if (pattern != config.patternNumber.get() && config.hold.get() == 0 && !parts.events.stamps.patternSwitchBusy.load())
                parts.patterns.loadPatternFromAudioThread (pattern);
        }
        else if (functionId == MappingFunction::releaseLatchedNotes && keyboard.getLatchMode() != latchModeOff)
        {
            keyboard.releaseHeldNotes();
        }
    };

    int index = -1;

    for (const auto event : midiInput)
    {
        ++index;
        ChannelMessage m;

        // System messages mean nothing to the keyboard and never pass through; building
        // a MidiMessage of a long one would allocate.
        if (!readChannelMessage (event.data, event.numBytes, m))
            continue;

        const int s = event.samplePosition;
        const int kind = m.kind();
        const bool noteOff = kind == 0x80 || (kind == 0x90 && m.data2 == 0);

        // A key the plug-in took is its own until its note-off. The note-off of a key it
        // never took (pressed while the host had deactivated the plug-in, the note-on gone
        // by it to what follows) passes through whatever the thru settings say, so that
        // the note ends behind the plug-in too.
        bool noteOffNeverTaken = false;

        if (m.isNoteMessage())
        {
            const int key = keyOf (m);
            if (noteOff)
                noteOffNeverTaken = !hasKey (keysTaken, key) && !thru.isSounding (m.channel(), m.data1);
            putKey (keysTaken, key, !noteOff);
        }

        // The note-offs of a host start belong to notes played before it: they reach
        // neither the keyboard nor, unless they end a thru note that went out or their key
        // was never the plug-in's, the output.
        if (hostStarted && noteOff)
        {
            if (noteOffNeverTaken)
                thru.mark (index, MidiThruOutput::passes);

            continue;
        }

        bool mapped = false;
        bool toKeyboard = true;

        if (m.isNoteMessage())
        {
            const auto function = midiMapping.getNoteFunction (m.data1);
            mapped = function != MappingFunction::none;

            if (m.isNoteOnWithVelocity() && learnedNotes.isCapturing())
            {
                learnedNotes.add (m.data1);
                toKeyboard = false;
            }
            else if (m.isNoteOnWithVelocity() && mapped)
            {
                applyFunction (function);
                toKeyboard = false;
            }
        }
        else if (m.isController())
        {
            const auto function = midiMapping.getControllerFunction (m.data1);
            mapped = function != MappingFunction::none;

            if (learnedControllers.isCapturing())
            {
                learnedControllers.add (m.data1);
                toKeyboard = false;
            }
            else if (m.data1 != 0 && m.data2 > 0 && mapped)
            {
                applyFunction (function);
                toKeyboard = false;
            }
        }

        if (toKeyboard)
        {
            keyboard.handleMidiMessage (toJuceMidiMessage (m, s), s);

            if (firstNoteOnSample == 0 && m.isNoteOnWithVelocity())
                firstNoteOnSample = s;
        }

        // The stop controllers reach the host whatever the thru settings say.
        std::uint8_t marks = 0;

        if (m.isController() && (m.data1 == allNotesOffControllerNumber || m.data1 == allSoundOffControllerNumber))
        {
            marks |= MidiThruOutput::stopCopy;
            stopRequested = 1;
        }

        const auto& settings = parts.state.getMidiThru();
        const auto& kinds = settings.kinds;
        const bool consumedPasses = !mapped || kinds[thruConsumed] != 0;
        bool passes = false;

        if (m.isNoteMessage())
            passes = kinds[thruNotes] != 0 && consumedPasses;
        else if (kind == 0xa0 || kind == 0xd0)
            passes = kinds[thruAftertouch] != 0;
        else if (kind == 0xe0)
            passes = kinds[thruPitchbend] != 0;
        else if (kind == 0xc0)
            passes = kinds[thruProgramChange] != 0;
        else if (m.isController() && m.data1 == modWheelController)
            passes = kinds[thruModwheel] != 0;
        else if (m.isController() && m.data1 >= 2)
            passes = kinds[thruCc] != 0 && consumedPasses;

        // The channel flags pick which of the host's channels pass at all.
        if ((passes && settings.channels[m.channel() - 1] != 0) || noteOffNeverTaken)
            marks |= MidiThruOutput::passes;

        thru.mark (index, marks);
    }
}
} // namespace varnix

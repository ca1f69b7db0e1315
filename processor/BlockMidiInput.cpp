// The MIDI input of a block: the Max device's channel code, MIDI learn capture,
// notes and controllers mapped to remote functions, and the per-block facts the
// clock needs (first note-on, stop request).
//
// BlockMidiInput::process runs on the audio thread: no allocation, no lock, no listener
// call. A mapped pattern switch goes through loadPatternFromAudioThread, which does
// the cell work and leaves the rest to the message thread.

#include "processor/BlockMidiInput.h"

#include "processor/MidiInputDecoding.h"
#include "processor/MidiLearnCapture.h"
#include "processor/PatternLoads.h"
#include "processor/ProcessorEvents.h"

#include <algorithm>

using namespace varnix;

namespace varnix
{
ChannelMessage decodeDeviceChannelCode (const ChannelMessage& received) noexcept
{
    if (!received.isNoteMessage())
        return received;

    const auto note = static_cast<std::uint8_t> (received.data1 & 0x7f);
    const auto velocity = static_cast<std::uint8_t> (std::min<int> (received.data2, 0x7f));

    switch (received.channel())
    {
    case 4:
        if (received.isNoteOnWithVelocity())
            return { 0x90, note, velocity };

        return { 0x80, note, 0 };

    case 2:
        return { 0xb0, note, velocity };

    case 3:
        // The device has only seven bits to send: they become the high half of the bend.
        return { 0xe0, 0, velocity };

    default:
        return received;
    }
}
} // namespace varnix

namespace
{
constexpr int releaseLatchedNotesFunction = MappingFunction::releaseLatchedNotes;
constexpr int latchOff = 1;
constexpr int allNotesOffController = 123;
constexpr int allSoundOffController = 120;

bool isPatternSwitch (std::int32_t functionId) noexcept
{
    return functionIdToPattern (functionId) >= 1;
}

juce::MidiMessage toMidiMessage (const ChannelMessage& m, int samplePosition) noexcept
{
    // Short messages live inside MidiMessage: constructing one does not allocate.
    if (m.numBytes() == 2)
        return juce::MidiMessage (m.status, m.data1, static_cast<double> (samplePosition));

    return juce::MidiMessage (m.status, m.data1, m.data2, static_cast<double> (samplePosition));
}
} // namespace

/** Runs a mapped function on the audio thread. */
void BlockMidiInput::runMappedFunction (std::int32_t functionId) noexcept
{
    const int pattern = functionIdToPattern (functionId);

    if (pattern >= 1)
    {
        if (pattern != parts.config.patternNumber.get() && parts.config.hold.get() == 0)
            parts.patterns.loadPatternFromAudioThread (pattern);

        return;
    }

    if (functionId == releaseLatchedNotesFunction && parts.keyboard.getLatchMode() != latchOff)
        parts.keyboard.releaseHeldNotes();

    // Transport functions are stored and exchanged, but nothing acts on them.
}

/** The editor's pattern slots hold events.stamps.patternSwitchBusy while they load a pattern or wait for
    their save question; a mapped switch then would load under them. The Max for Live edition
    holds mapped switches back for notes and controllers alike. */
bool BlockMidiInput::isMappedSwitchBlocked (std::int32_t functionId) const noexcept
{
    return useDeviceChannelCode && isPatternSwitch (functionId) && parts.events.stamps.patternSwitchBusy.load();
}

void BlockMidiInput::process (const juce::MidiBuffer& midiInput) noexcept
{
    stopRequested = 0;
    firstNoteOnSample = 0;

    auto& learnedNotes = parts.learnedNotes;
    auto& learnedControllers = parts.learnedControllers;
    auto& midiMapping = parts.midiMapping;

    for (const auto event : midiInput)
    {
        ChannelMessage m;

        // System messages (SysEx above all) mean nothing to any stage below.
        if (!readChannelMessage (event.data, event.numBytes, m))
            continue;

        if (useDeviceChannelCode)
            m = decodeDeviceChannelCode (m);

        const int s = event.samplePosition;
        bool consumed = false;

        if (m.isNoteMessage())
        {
            if (m.isNoteOnWithVelocity())
            {
                if (learnedNotes.isCapturing())
                {
                    learnedNotes.add (m.data1);
                    consumed = true;
                }
                else
                {
                    const auto function = midiMapping.getNoteFunction (m.data1);

                    if (function != MappingFunction::none)
                    {
                        consumed = true;

                        if (!isMappedSwitchBlocked (function))
                            runMappedFunction (function);
                    }
                }
            }
            // A note-off is never consumed: the keyboard input finds nothing to release
            // for a mapped note.
        }
        else if (m.isController())
        {
            const int controller = m.data1;
            const int value = m.data2;

            if (learnedControllers.isCapturing())
            {
                learnedControllers.add (controller);
                consumed = true;
            }
            else if (controller != 0 && value != 0)
            {
                const auto function = midiMapping.getControllerFunction (controller);

                if (function != MappingFunction::none)
                {
                    consumed = true;

                    if (!isMappedSwitchBlocked (function))
                        runMappedFunction (function);
                }
            }
        }

        if (m.isController() && (m.data1 == allNotesOffController || m.data1 == allSoundOffController))
            stopRequested = 1;

        if (!consumed)
        {
            parts.keyboard.handleMidiMessage (toMidiMessage (m, s), s);

            if (firstNoteOnSample == 0 && m.isNoteOnWithVelocity())
                firstNoteOnSample = s;
        }
    }
}

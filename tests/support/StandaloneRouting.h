#pragma once

#include "processor/VarnixAudioProcessor.h"

namespace varnix::test
{
/** The stand-alone edition's routing of a host's MIDI and the thru it adds, as a block
    runs them, without the rest of the block (the clock, the sequencer's own events). */
struct StandaloneRouting
{
    /** Routes input (keyboard, mapped functions, learned numbers) and adds its thru to
        output, which holds the block's own events. */
    static void route (VarnixAudioProcessor& processor, const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
    {
        processor.thru.beginBlock();
        processor.routeMidiInput (input);
        processor.thru.writeInto (input, output);
    }
};

inline void routeStandaloneMidi (VarnixAudioProcessor& processor, const juce::MidiBuffer& input,
                                 juce::MidiBuffer& output) noexcept
{
    StandaloneRouting::route (processor, input, output);
}
} // namespace varnix::test

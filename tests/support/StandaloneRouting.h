#pragma once

#include "editions/standalone/StandaloneEdition.h"
#include "processor/VarnixAudioProcessor.h"

namespace varnix::test
{
/** The stand-alone edition's routing of a host's MIDI and the thru it adds, as a block
    runs them, without the rest of the block (the clock, the sequencer's own events):
    StandaloneEdition::routeHostMidi of the given processor's edition. */
inline void routeStandaloneMidi (VarnixAudioProcessor& processor, const juce::MidiBuffer& input,
                                 juce::MidiBuffer& output) noexcept
{
    jassert (processor.getEdition() == Edition::standalone);
    static_cast<StandaloneEdition&> (processor.getProcessorEdition()).routeHostMidi (input, output);
}
} // namespace varnix::test

#pragma once

#include "processor/VarnixAudioProcessor.h"

namespace varnix::test
{
/** Runs one block of the Max for Live edition with the device's transport signal on its
    input (channel 1 the play flag, channel 0 the beat phase at a beat's start), so that
    the engine's play flag follows it as on the audio thread. */
inline void setMaxTransport (VarnixAudioProcessor& processor, bool playing)
{
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    if (playing)
        juce::FloatVectorOperations::fill (audio.getWritePointer (1), 1.0f, 64);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
}
} // namespace varnix::test

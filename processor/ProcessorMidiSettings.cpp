// The MIDI play and MIDI thru settings of an instance, from the state tree into the
// engine, once at start-up after the tree has been seeded from the global settings.
// Later changes reach the engine through valueTreePropertyChanged.

#include "processor/VarnixAudioProcessor.h"

using namespace varnix;

void VarnixAudioProcessor::applyMidiModeSettings()
{
    auto valueOf = [this] (const juce::Identifier& id) { return (int)stateTree.getProperty (id); };

    config.quantisationMode.set (valueOf (StateIds::quantisationMode));
    config.arpTransport.set (valueOf (StateIds::arpTransport));

    // The keyboard belongs to the audio thread: each setter posts its value, and the
    // keyboard applies them in this order, each with its own side effect (releasing
    // latched notes, re-sorting, rebuilding the arpeggio, re-bending) and only when
    // the value differs from the one in force.
    keyboard.setLatchMode (valueOf (StateIds::latchMode));
    keyboard.setTransportMode (valueOf (StateIds::transportMode));
    keyboard.setKeyboardMode (valueOf (StateIds::keyboardMode));
    keyboard.setKeyboardScaleMode (valueOf (StateIds::keyboardScaleMode));
    keyboard.setTransposeMode (valueOf (StateIds::transposeMode));
    keyboard.setArpMode (valueOf (StateIds::arpMode));
    keyboard.setArpRange (valueOf (StateIds::arpRange));
    keyboard.setOctaveRandomMode (valueOf (StateIds::octaveRandomMode));
    keyboard.setPitchBendMode (valueOf (StateIds::pitchbendMode));
    keyboard.setPitchBendUpRange (valueOf (StateIds::pitchbendUpRange));
    keyboard.setPitchBendDownRange (valueOf (StateIds::pitchbendDownRange));
}

void VarnixAudioProcessor::applyMidiThruChannels()
{
    for (int channel = 1; channel <= 16; ++channel)
        midiThru.channels[channel - 1] = (int)stateTree.getProperty (midiThruChannel (channel)) != 0 ? 1 : 0;

    const juce::Identifier* const kinds[7] = {
        &StateIds::midiThruNotes,    &StateIds::midiThruAftertouch, &StateIds::midiThruPitchbend,
        &StateIds::midiThruModwheel, &StateIds::midiThruCc,         &StateIds::midiThruProgramChange,
        &StateIds::midiThruConsumed,
    };

    for (int kind = 0; kind < 7; ++kind)
        midiThru.kinds[kind] = (bool)stateTree.getProperty (*kinds[kind]) ? 1 : 0;
}

#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VarnixAudioProcessor;

namespace varnix::automationaccess
{
// What the automation rows ask of the processor beyond the state tree, kept in one place so
// that the rows read as the behaviour they implement.

/** Removes the Live-parameter target of track 1..8: through the Max device in the Max for
    Live edition (which tells the device and clears the target), directly in the stand-alone
    edition, which has no device. */
void deleteMapping (VarnixAudioProcessor&, int track);

/** The destination mode of track 1..8 as its row reads it: "automation-mode" (MIDI when
    absent); always MIDI where the edition has no Live mapping. */
int readDestinationMode (VarnixAudioProcessor&, int track);

/** While the player runs, track 1..8 keeps only the target of its destination mode: a Live
    parameter target goes unless the mode is Live, a MIDI controller (with its info text)
    unless it is MIDI. Nothing happens while the player stands. True when a Live parameter
    target was deleted. */
bool dropTargetsOutsideMode (VarnixAudioProcessor&, int track, int destinationMode);

/** The parameter picker of a MIDI target device: the device's named parameters with the
    current one selected; the chosen parameter number goes into result when it closes. */
std::unique_ptr<juce::Component> makeParameterPickerContent (Theme&, SkinDrawables&, juce::LookAndFeel&, int* result,
                                                             int deviceId, int currentParameter);
} // namespace varnix::automationaccess

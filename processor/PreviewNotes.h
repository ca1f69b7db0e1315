#pragma once

#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix
{
/** The audition of a step or a pitch the editor asks for: turns the requests into notes
    at sample 0 of midi, and ends them when the requests go. Audio thread, once per block. */
void renderPreviewNotes (const SequencerConfig& config, SequencerPlayer& player, juce::MidiBuffer& midi) noexcept;
} // namespace varnix

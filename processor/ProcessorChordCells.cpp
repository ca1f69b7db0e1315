// The chord editor's direct access to the engine's chord cells. Its copy and next-chord
// actions move whole chords between steps in the engine and let the editor's timer bring
// the state tree along afterwards (markEngineChanged), instead of writing 12 properties
// per target step through the state listener. Message thread; the audio thread reads the
// cells without a lock, so each is written with one atomic exchange.

#include "processor/VarnixAudioProcessor.h"

using namespace varnix;

std::array<std::int32_t, chordCellCount> VarnixAudioProcessor::getChordCells (int step) const noexcept
{
    if (step < 1 || step > stepCount)
        return {};

    return config.steps[step].chordValues();
}

void VarnixAudioProcessor::exchangeChordCells (int step,
                                               const std::array<std::int32_t, chordCellCount>& cells) noexcept
{
    if (step < 1 || step > stepCount)
        return;

    auto& record = config.steps[step];

    for (int i = 0; i < chordCellCount; ++i)
        record.chord[i].set (cells[(size_t)i]);
}

/*
 * Gives the step columns a snapshot of the player's positions, and copies steps by storing the
 * current pattern, editing the stored block and loading it back.
 */
#include "editor/steps/StepProcessorAccess.h"

#include "processor/VarnixAudioProcessor.h"

namespace varnix::stepaccess
{
bool isPlayerRunning (VarnixAudioProcessor& processor) noexcept
{
    return processor.getPlayer().running.get() != 0;
}

// The values are read one after another, so a snapshot may mix positions from just before and just
// after a step change.
PlayPositions readPlayPositions (VarnixAudioProcessor& processor) noexcept
{
    auto& player = processor.getPlayer();
    PlayPositions p;
    p.master = player.master().current.get();
    for (int s = 0; s < 8; ++s)
    {
        p.section[(size_t)s] = player.section (s).current.get();
        p.held[(size_t)s] = player.section (s).heldStep.get();
    }
    return p;
}

int getCurrentPattern (VarnixAudioProcessor& processor) noexcept
{
    return processor.copyCurrentPattern().patternNumber.get();
}

void copyStepsOfCurrentPattern (VarnixAudioProcessor& processor, const std::vector<std::pair<int, int>>& fromTo)
{
    const auto pattern = getCurrentPattern (processor);
    processor.storePattern (pattern, true);

    // A pattern still marked modified after the store was not taken by its slot, so the edit block
    // is used instead.
    const auto stored = !processor.isPatternModified (pattern);
    const auto block = stored ? pattern : (int)varnix::PatternStore::editBlock;
    if (!stored)
        processor.storePattern (block, false);

    // Step 16 becomes index 15; a pair with a number outside 1..16 is skipped.
    for (const auto& [from, to] : fromTo)
        if (from >= 1 && from <= 16 && to >= 1 && to <= 16)
            processor.copyStep (block, from - 1, to - 1);

    processor.loadPattern (block, false, stored ? 0 : pattern);
}

void requestEditorRefresh (VarnixAudioProcessor& processor) noexcept
{
    processor.raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
    processor.raiseRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
}
} // namespace varnix::stepaccess

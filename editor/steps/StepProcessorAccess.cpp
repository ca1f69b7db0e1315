#include "editor/steps/StepProcessorAccess.h"

#include "processor/VarnixAudioProcessor.h"

namespace varnix::stepaccess
{
bool isPlayerRunning (VarnixAudioProcessor& processor) noexcept
{
    return processor.player.running.get() != 0;
}

PlayPositions readPlayPositions (VarnixAudioProcessor& processor) noexcept
{
    auto& player = processor.player;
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

void reloadPattern (VarnixAudioProcessor& processor, int pattern)
{
    processor.loadPattern (pattern, false, false, 0);
}

void requestEditorRefresh (VarnixAudioProcessor& processor) noexcept
{
    processor.stateRefreshRequested.store (true);
    processor.stateRefreshFromLoad.store (true);
}
} // namespace varnix::stepaccess

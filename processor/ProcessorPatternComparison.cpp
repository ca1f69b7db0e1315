// Clearing again the patterns nobody filled
// once the global defaults have changed.

#include "processor/VarnixAudioProcessor.h"

#include "state/AppSettings.h"

using namespace varnix;

void VarnixAudioProcessor::clearUnusedPatterns()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Compared with the default block as it stands, which still holds the defaults
    // these patterns were cleared with.
    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if (!isPatternFilled (p) && isPatternEqual (p, defaultBlock))
            clearPattern (p);

    // The default block follows the new defaults too; otherwise every later
    // comparison with it (isPatternEmpty, the next clean-up) would see the old ones.
    clearPattern (defaultBlock);

    const auto& settings = getAppSettings();
    state.getTree().setProperty (StateIds::durationDefault, settings.durationDefault.get(), state.getUndoManager());
    state.getTree().setProperty (StateIds::velocityDefault, settings.velocityDefault.get(), state.getUndoManager());
    state.getTree().setProperty (StateIds::automationValueOption, settings.automationValueOption.get(),
                                  state.getUndoManager());
}

#include "editor/automation/AutomationRowAccess.h"

#include "editor/automation/AutomationEditionFacts.h"
#include "processor/VarnixAudioProcessor.h"

namespace varnix::automationaccess
{
void deleteMapping (VarnixAudioProcessor& processor, int track)
{
    if (AutomationEditionFacts::of (processor.getEdition()).hasLiveMapping)
        processor.getDeviceSession().deleteMapping (track);
    else
        processor.resetAutomationTrack (track);
}

std::unique_ptr<juce::Component> makeParameterPickerContent (Theme&, SkinDrawables&, juce::LookAndFeel&, int*, int,
                                                             int)
{
    // The MIDI target parameter list is not part of this build yet.
    return nullptr;
}
} // namespace varnix::automationaccess

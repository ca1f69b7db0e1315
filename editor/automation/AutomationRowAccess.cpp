#include "editor/automation/AutomationRowAccess.h"

#include "editor/automation/AutomationEditionFacts.h"
#include "editor/automation/MidiTargetPickers.h"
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

std::unique_ptr<juce::Component> makeParameterPickerContent (Theme& theme, SkinDrawables& skin,
                                                             juce::LookAndFeel& lookAndFeel, int* result, int deviceId,
                                                             int currentParameter)
{
    return std::make_unique<PopupContentMidiParameters> (theme, skin, lookAndFeel, result, deviceId,
                                                         currentParameter);
}
} // namespace varnix::automationaccess

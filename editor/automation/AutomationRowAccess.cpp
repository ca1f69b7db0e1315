/*
 * Reads and clears the automation target of one track for its row. What differs between the
 * editions hangs on hasLiveMapping, and dropTargetsOutsideMode uses deleteMapping for the Live
 * side, so both follow the same edition rule.
 */
#include "editor/automation/AutomationRowAccess.h"

#include "editor/automation/AutomationEditionFacts.h"
#include "editor/automation/MidiTargetPickers.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/StateIdentifiers.h"

namespace varnix::automationaccess
{
void deleteMapping (VarnixAudioProcessor& processor, int track)
{
    if (AutomationEditionFacts::of (processor.getEdition()).hasLiveMapping)
        processor.getDeviceSession().deleteMapping (track);
    else
        processor.resetAutomationTrack (track);
}

int readDestinationMode (VarnixAudioProcessor& processor, int track)
{
    constexpr int midi = 1;
    if (!AutomationEditionFacts::of (processor.getEdition()).hasLiveMapping)
        return midi;
    const auto* value = processor.getStateTree().getPropertyPointer (familyMember (Family::automationMode, track));
    return value == nullptr ? midi : (int)*value;
}

// The two targets are tested separately, so a mode that is neither 0 nor 1 drops both. Clearing
// only a MIDI controller still returns false.
bool dropTargetsOutsideMode (VarnixAudioProcessor& processor, int track, int destinationMode)
{
    constexpr int live = 0, midi = 1;
    if (processor.getPlayer().running.get() == 0)
        return false;

    // Tracks count from 1 and the array from 0, so track 8 reads index 7; callers must keep to
    // 1..8.
    const auto& target = processor.getSequencerConfig().automationTargets[track - 1];
    bool deleted = false;
    if (destinationMode != live && target.parameterId.get() > 0)
    {
        deleteMapping (processor, track);
        deleted = true;
    }
    if (destinationMode != midi && target.controller.get() > 0)
    {
        auto& state = processor.getStateTree();
        // A controller of 0 means no target, in line with the test above, so a second call finds
        // nothing left to clear.
        state.setProperty (familyMember (Family::automationMidiCc, track), 0, processor.getUndoManager());
        state.setProperty (familyMember (Family::automationMidiInfo, track), juce::String(),
                           processor.getUndoManager());
    }
    return deleted;
}

std::unique_ptr<juce::Component> makeParameterPickerContent (Theme& theme, SkinDrawables& skin,
                                                             juce::LookAndFeel& lookAndFeel, int* result, int deviceId,
                                                             int currentParameter)
{
    return std::make_unique<PopupContentMidiParameters> (theme, skin, lookAndFeel, result, deviceId,
                                                         currentParameter);
}
} // namespace varnix::automationaccess

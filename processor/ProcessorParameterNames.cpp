// Re-reading the MIDI target parameter names of the automation tracks in MIDI
// controller mode. Message thread.

#include "processor/VarnixAudioProcessor.h"

#include "storage/Database.h"
#include "storage/DatabaseAccess.h"

using namespace varnix;

void VarnixAudioProcessor::refreshAutomationParameterNames (int targetDeviceId)
{
    constexpr int midiControllerMode = 1;

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        if ((int)state.getTree().getProperty (familyMember (Family::automationMode, track)) != midiControllerMode)
            continue;

        const int controller = (int)state.getTree().getProperty (familyMember (Family::automationMidiCc, track));

        if (controller <= 0)
            continue;

        juce::String name;

        if (targetDeviceId >= 1)
        {
            // The database accessor, not AudioProcessor::getParameterName; each lookup
            // takes databaseLock on its own connection.
            name = ::getParameterName (targetDeviceId, controller);

            if (name == Database::queryFailedMarker)
                name = {};
        }

        // An ordinary write: the processor's own listener hears it.
        state.getTree().setProperty (familyMember (Family::automationMidiInfo, track), name, state.getUndoManager());
    }
}

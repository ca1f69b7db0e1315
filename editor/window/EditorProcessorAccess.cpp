/*
 * Gives the editor window its view of the processor's edit stamps and request flags, each function
 * forwarding to a single processor call or cell. The functions named take consume what they read,
 * so the caller that gets a request or stamp has to act on it; those named get or is leave the
 * value in place. Nothing is kept here between calls.
 */
#include "editor/window/EditorProcessorAccess.h"

#include "processor/VarnixAudioProcessor.h"

namespace varnix::editoraccess
{
void setEditorOpen (VarnixAudioProcessor& p, bool open) noexcept
{
    p.getEditStamps().patternEditTracking.store (open);
}

void markEditorShown (VarnixAudioProcessor& p) noexcept
{
    p.markEditorShown();
}

bool wasEditorShown (VarnixAudioProcessor& p) noexcept
{
    return p.wasEditorShown();
}

bool takeWorkerStartRequest (VarnixAudioProcessor& p) noexcept
{
    return p.takeRequest (VarnixAudioProcessor::Request::startThreads);
}

bool takeStateRefreshRequest (VarnixAudioProcessor& p) noexcept
{
    return p.takeRequest (VarnixAudioProcessor::Request::stateRefresh);
}

bool takeStateRefreshFromLoad (VarnixAudioProcessor& p) noexcept
{
    return p.takeRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
}

bool takeEngineChanged (VarnixAudioProcessor& p) noexcept
{
    return p.takeEngineChanged();
}

std::int64_t getPatternEditTime (VarnixAudioProcessor& p) noexcept
{
    // A plain load, so uiTimerCallback can test the stamp and runAutomaticStore can read it again
    // in the same tick.
    return p.getEditStamps().patternEditTime.load();
}

std::int64_t takePatternEditTime (VarnixAudioProcessor& p) noexcept
{
    // Reading and clearing are one atomic step: an edit stamped just afterwards keeps its stamp
    // for the next poll, where a separate load and store could wipe it.
    return p.getEditStamps().patternEditTime.exchange (0);
}

bool takeHostNoticeOlderThan (VarnixAudioProcessor& p, std::int64_t now, std::int64_t minimumAge) noexcept
{
    return p.getStandaloneHost().takeHostNoticeOlderThan (now, minimumAge);
}

std::int64_t takeMidiModeEditTime (VarnixAudioProcessor& p) noexcept
{
    return p.getEditStamps().midiModeEditTime.exchange (0);
}

std::int64_t takeMidiThruEditTime (VarnixAudioProcessor& p) noexcept
{
    return p.getEditStamps().midiThruEditTime.exchange (0);
}

std::int64_t takeMidiMappingEditTime (VarnixAudioProcessor& p) noexcept
{
    return p.getEditStamps().midiMappingEditTime.exchange (0);
}

bool isTransportRunning (VarnixAudioProcessor& p) noexcept
{
    return p.isTransportPlaying();
}

int getCurrentPattern (VarnixAudioProcessor& p) noexcept
{
    return p.getCurrentPattern();
}

bool isStandaloneEdition (VarnixAudioProcessor& p) noexcept
{
    return p.getEditionFacts().keepsPatternsInHostProject;
}

int getDeviceId (VarnixAudioProcessor& p)
{
    // Looked up by parameter name and, unlike the other functions here, not declared noexcept.
    return p.getPatternParameter ("deviceid");
}
} // namespace varnix::editoraccess

/*
 * Turns a mouse drag on an export source into a MIDI file and an external drag of that file. A
 * press clears the two shared globals. The first drag event then sets the flag, asks the source
 * for its request, writes the file and passes its path to the installed performer or, without one,
 * to JUCE. The end of the drag clears the globals again, so the flag spans one press and its later
 * drag events are turned away.
 */
#include "editor/steps/MidiExportDrag.h"

#include "editor/steps/MidiExport.h"
#include "processor/VarnixAudioProcessor.h"

namespace varnix
{
bool exportDragActive = false;
juce::String exportDragPath;

namespace
{
    ExternalFileDragPerformer& dragPerformer()
    {
        // Starts as an empty function, which sends startMidiExportDrag to JUCE's own drag.
        static ExternalFileDragPerformer performer;
        return performer;
    }

    juce::String patternName (const SequencerConfig& snapshot)
    {
        return "Pattern " + juce::String (snapshot.patternNumber.get());
    }
} // namespace

void onExternalDragFinished()
{
    exportDragActive = false;
    // Forgets the path; the file on disk is not touched here.
    exportDragPath = {};
}

MidiExportRequest makeNotesExportRequest (const SequencerConfig& snapshot)
{
    return { true, {}, patternName (snapshot) + " (Notes)", false };
}

MidiExportRequest makeAllAutomationExportRequest (const SequencerConfig& snapshot)
{
    return { false, snapshot.getMidiAutomationTracks(), patternName (snapshot) + " (All Automation)", false };
}

MidiExportRequest makeTrackExportRequest (const SequencerConfig& snapshot, int track, int controllerNumber,
                                          const juce::String& parameterText)
{
    // Pattern 3, controller 74 and the text "Cutoff" give "Pattern 3 (#74 - Cutoff)"; an empty
    // text gives "Pattern 3 (#74)".
    auto name = patternName (snapshot) + " (#" + juce::String (controllerNumber);
    if (parameterText.isNotEmpty())
        name << " - " << parameterText;
    name << ")";

    juce::Array<int> tracks;
    tracks.add (track);
    return { false, tracks, name, true };
}

MidiExportRequest makePatternExportRequest (const SequencerConfig& snapshot)
{
    return { true, snapshot.getMidiAutomationTracks(), patternName (snapshot), false };
}

void setExternalFileDragPerformer (ExternalFileDragPerformer performer)
{
    dragPerformer() = std::move (performer);
}

bool startMidiExportDrag (const juce::MouseEvent& event, VarnixAudioProcessor& processor,
                          const std::function<MidiExportRequest (const SequencerConfig&)>& makeRequest)
{
    // The overload below tests the same again, but testing here spares the further drag events of
    // a press the two copies.
    if (event.mods.isRightButtonDown() || exportDragActive)
        return false;

    // Locals are enough: the file is completely written before the overload returns, and the drag
    // itself needs just the path.
    auto snapshot = processor.copyCurrentPattern();
    auto keyboard = processor.copyKeyboardState();
    return startMidiExportDrag (event, snapshot, keyboard, makeRequest);
}

bool startMidiExportDrag (const juce::MouseEvent& event, SequencerConfig& snapshot, KeyboardState& keyboard,
                          const std::function<MidiExportRequest (const SequencerConfig&)>& makeRequest)
{
    if (event.mods.isRightButtonDown() || exportDragActive)
        return false;

    exportDragActive = true;

    // The request is built before the write because the render overwrites the snapshot's mute
    // flags.
    const auto request = makeRequest (snapshot);
    const auto path = writeMidiExportFile (snapshot, keyboard, snapshot.barCount, request.includeNotes,
                                           request.tracks, request.trackName, request.forceTrackValues);

    // A failed write starts no drag; the flag stays set until the next press on a source.
    if (path.isEmpty() || !juce::File (path).existsAsFile())
        return false;

    exportDragPath = path;
    const juce::StringArray files (exportDragPath);
    if (auto& performer = dragPerformer())
        return performer (files, false, nullptr, [] { onExternalDragFinished(); });

    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr,
                                                                       [] { onExternalDragFinished(); });
}

void handleMidiExportSourceMouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        onExternalDragFinished();
}
} // namespace varnix

#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VarnixAudioProcessor;

namespace varnix
{
/** The drag state the editor's four export drag sources share (message thread only): set
    from the first mouse-drag event of a press that begins an export until the drag ends.
    While it is set, further drag events and the other sources start no export. */
extern bool exportDragActive;
/** The file being dragged; empty when none. */
extern juce::String exportDragPath;

/** Frees the next export: called by the framework when the external drag ends, and by each
    drag source on a mouse-down with any button but the right one, so that a new press
    starts an export even after a failed one. */
void onExternalDragFinished();

/** What a drag source asks of the export. */
struct MidiExportRequest
{
    bool includeNotes = true;
    juce::Array<int> tracks;
    juce::String trackName;
    bool forceTrackValues = false;
};

/** The four drag sources' requests, made from the snapshot. */
MidiExportRequest makeNotesExportRequest (const SequencerConfig& snapshot);         // master row
MidiExportRequest makeAllAutomationExportRequest (const SequencerConfig& snapshot); // automation header
/** An automation row: its own track, named by the row's controller number and, when not
    empty, its parameter text. */
MidiExportRequest makeTrackExportRequest (const SequencerConfig& snapshot, int track, int controllerNumber,
                                          const juce::String& parameterText);
MidiExportRequest makePatternExportRequest (const SequencerConfig& snapshot); // editor's pattern control

/** Hands files to the desktop as an external drag (copy only when canMoveFiles is false);
    calls finished when the drag ends. Returns whether a drag started. */
using ExternalFileDragPerformer =
    std::function<bool (const juce::StringArray& files, bool canMoveFiles, juce::Component* sourceComponent,
                        std::function<void()> finished)>;

/** Replaces the framework's external drag (tests: no desktop needed); an empty function
    restores it. */
void setExternalFileDragPerformer (ExternalFileDragPerformer performer);

/** A drag source's mouse-drag handler. With any button but the right one and while no
    export runs: sets exportDragActive, copies the processor's pattern and keyboard state,
    writes the file and, when it names an existing file, starts the external drag with
    onExternalDragFinished as its completion. makeRequest builds the source's request from
    the snapshot. Returns whether a drag was started. */
bool startMidiExportDrag (
    const juce::MouseEvent& event, VarnixAudioProcessor& processor,
    const std::function<MidiExportRequest (const SequencerConfig& snapshot)>& makeRequest);

/** The same from copies already taken (snapshot and keyboard are changed by the export). */
bool startMidiExportDrag (
    const juce::MouseEvent& event, SequencerConfig& snapshot, KeyboardState& keyboard,
    const std::function<MidiExportRequest (const SequencerConfig& snapshot)>& makeRequest);

/** A drag source's mouse-down handler: any button but the right one frees the next export. */
void handleMidiExportSourceMouseDown (const juce::MouseEvent& event);
} // namespace varnix

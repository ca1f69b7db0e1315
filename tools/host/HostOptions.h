#pragma once

#include <juce_core/juce_core.h>

#include "tools/HostSteps.h"

#include <optional>
#include <vector>

namespace host
{
/** One MIDI event to feed into the plug-in, at an absolute sample position. */
struct MidiInputEvent
{
    juce::int64 sample = 0;
    std::vector<juce::uint8> bytes;
};

/** One parameter change, applied at the start of the block that begins at
    its sample (blocks are split there). */
struct ParameterChange
{
    juce::String parameter; // index, name, JUCE parameter id or "vst:<number>"
    double value = 0.0;
    juce::String valueText; // as given, handed to the plug-in for plain values
    bool normalised = false;
    juce::int64 sample = 0;
};

/** A state handed back to the plug-in during the run, as a host does when the user
    loads a project or a preset: at the start of the block that begins at its sample. */
struct StateRestore
{
    juce::File file;
    juce::int64 sample = 0;
};

/** A left click on the screen (the X server's pointer, as a user's mouse does), made
    at the start of the block that begins at its sample. */
struct ScreenClick
{
    juce::int64 sample = 0;
    int x = 0, y = 0;
};

/** Keys pressed and released as a user types them (the X server's test extension, or the
    system's input queue), at the start of the block that begins at its sample: key names
    held together joined by '+' ("Return", "Escape", "3", "shift+3"). */
struct ScreenKey
{
    juce::int64 sample = 0;
    juce::String keys;
};

struct HostOptions
{
    juce::File bundle;

    bool showHelp = false;
    bool printInfo = false;
    bool printFactory = false;
    bool printValues = false;
    /** The plug-in's buses as it starts, not all enabled: JUCE's LV2 hosting then connects
        the ports of a disabled bus to nothing. */
    bool defaultBuses = false;

    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::int64 numSamples = 0;

    // Play head.
    bool usePlayHead = true;
    double tempo = 120.0;
    bool playing = true;
    juce::int64 stopSample = -1; // the host stops here (a block starts here); -1: never
    juce::int64 startSample = 0; // a playing transport starts here (a block starts here)
    double startPosition = 0.0;  // quarter notes at sample 0
    // Jumps of the playing transport: at the sample (a block starts there) it moves on by
    // the samples (back when negative), as a locate while playing or a host's dropout does.
    std::vector<std::pair<juce::int64, juce::int64>> jumps;
    std::optional<std::pair<double, double>> loop;
    // The loop's points go to the plug-in with the position (VST3's cycle); without them the
    // plug-in sees only the position wrap (--loop-without-points).
    bool loopPoints = true;
    // Tempo changes: from the sample on (a block starts there) the host gives this tempo; one
    // that is no finite positive number is given as it is, the position moving on at the last
    // tempo that was (--tempo-at).
    std::vector<std::pair<juce::int64, double>> tempoChanges;
    // Each block's reported position (all but the first) off the timeline by up to this many
    // samples either way, drawn from the seed (--wobble).
    juce::int64 wobbleSamples = 0;
    juce::uint64 wobbleSeed = 1;
    // Spans in which the host has deactivated the plug-in (from, until; blocks start at both):
    // it calls the plug-in no more and passes its MIDI by (--deactivate).
    std::vector<std::pair<juce::int64, juce::int64>> deactivations;
    // Instead of the transport options: the host's reports block by block, one or more
    // timelines, each played by a new instance (--timeline; tools/HostTimeline.h).
    juce::File timelineFile;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;

    // The Max device's transport signal on the audio input.
    bool transportSignal = false;
    juce::int64 transportStartSample = 0;
    juce::int64 transportStopSample = -1; // -1: never

    std::vector<MidiInputEvent> midiInput;
    std::vector<ParameterChange> parameterChanges;
    std::vector<StateRestore> stateRestores;

    juce::File stateIn, stateOut, midiOutFile;

    // The editor.
    bool openEditor = false;
    juce::File editorPng;
    int editorWidth = 0, editorHeight = 0;
    double editorScale = 0.0;
    int editorWaitMs = 1000;
    // Open while the host plays: from the block that starts at editorFrom until the
    // block that starts at editorUntil (--editor-during); -1: not during the run.
    juce::int64 editorFrom = -1, editorUntil = -1;
    // Test aid for what an editor leaves behind: the span repeats this many times, each
    // opening a span's length after the last closing (--editor-cycles).
    int editorCycles = 1;

    // Test aids for a plug-in's timers, which run on wall-clock time.
    bool realtime = false;   // no block starts before its time; messages run meanwhile
    bool watchState = false; // the state is read between messages; each change is reported
    std::vector<ScreenClick> clicks;
    std::vector<ScreenKey> keys;
    std::vector<ScreenClick> pixels; // screen pixels read (--pixel), in the same form as clicks
    // A user's steps in the shown editor (--step, tools/HostSteps.h), taken in turn once the
    // editor has painted, each once the one before it is done; the editor stays open
    // afterSteps samples after the last (--after-steps), however late that is, and the run
    // goes on after it as long as it would have after the editor's closing. A wait gives up
    // after waitLimitMs (--wait-limit).
    std::vector<hoststeps::Step> steps;
    juce::int64 afterSteps = 0;
    int waitLimitMs = 30000;

    // A host that builds plug-ins on a worker thread: at the block that starts here a second
    // instance is built through the VST3 factory on a thread while the message thread waits
    // (--instance-on-thread); -1: never.
    juce::int64 instanceOnThreadSample = -1;

    // A host that builds several plug-ins at the same moment on several threads and destroys
    // them (--parallel-instances): rounds of parallelThreads instances, taken in turn from the
    // bundle and the --parallel-with bundles; destroyed on the message thread or each on the
    // thread that built it (--parallel-destroy message|own). 0 rounds: not done.
    int parallelRounds = 0;
    int parallelThreads = 8;
    bool parallelDestroyOnOwnThreads = false;
    juce::Array<juce::File> parallelWith;
};

/** Parses the command line (without the program name). On failure returns
    nothing and fills error. Files named in --midi-in-file are read here. */
std::optional<HostOptions> parseCommandLine (const juce::StringArray& args, juce::String& error);

/** Parses "S:BYTES", e.g. "0:90 3C 64". */
std::optional<MidiInputEvent> parseMidiEventText (const juce::String& text, juce::String& error);

/** Reads MIDI input from a Standard MIDI File (.mid/.midi: times converted with
    the file's own tempo map) or a text file of "SAMPLE BYTES..." lines. */
bool readMidiInputFile (const juce::File& file, double sampleRate, std::vector<MidiInputEvent>& events,
                        juce::String& error);

juce::String getHelpText();
} // namespace host

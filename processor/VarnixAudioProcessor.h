#pragma once

#include "engine/Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/** The plug-in object a VST3 host creates: one instance is one sequencer.

    Both plug-ins, "Varnix" (Max for Live edition) and "VarnixVST" (stand-alone
    edition), are this class; the edition given at construction selects the
    places where they differ. */
class VarnixAudioProcessor : public juce::AudioProcessor
{
public:
    using Edition = varnix::Edition;

    explicit VarnixAudioProcessor (Edition editionToUse);
    ~VarnixAudioProcessor() override;

    Edition getEdition() const noexcept { return edition; }

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::ValueTree& getStateTree() noexcept { return stateTree; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    //==============================================================================
    // Request flags and edit stamps. They connect the message thread, the link
    // and the editor's timer without a lock, so every access is atomic.

    /** A pattern load or edit changed many values; the editor's timer clears it
        and refreshes the state tree. */
    std::atomic<bool> stateRefreshRequested { false };
    /** Raised together with stateRefreshRequested by a pattern load. */
    std::atomic<bool> stateRefreshFromLoad { false };
    /** Last edit of the current pattern, ms since 1970; 0 = none. */
    std::atomic<std::int64_t> patternEditTime { 0 };
    /** The device asked for the editor; the editor's timer starts the worker threads. */
    std::atomic<bool> startThreadsRequested { false };
    /** Last unsaved edits of the MIDI play settings, MIDI thru and MIDI mapping, ms; 0 = none. */
    std::atomic<std::int64_t> midiModeEditTime { 0 };
    std::atomic<std::int64_t> midiThruEditTime { 0 };
    std::atomic<std::int64_t> midiMappingEditTime { 0 };
    /** True while an editor is open: only then are pattern edits time-stamped. */
    std::atomic<bool> patternEditTracking { false };
    /** True while the editor's pattern slots load a pattern or wait for a save
        question: the host parameter "pattern" and mapped switches are ignored. */
    std::atomic<bool> patternSwitchBusy { false };

    /** The host parameters ("deviceid" and "pattern", or in the stand-alone
        edition "pattern" and "internal"). */
    juce::AudioProcessorValueTreeState parameters;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (Edition edition);

    const Edition edition;

    /** The instance's state tree: one property per state identifier. Message thread only. */
    juce::ValueTree stateTree { "vt" };

    /** MIDI thru selection: seven kind flags (notes, aftertouch, pitchbend,
        modwheel, cc, programchange, consumed), then channels 1..16. */
    struct MidiThruFlags
    {
        std::uint8_t kinds[7] {};
        std::uint8_t channels[16] {};
    };
    MidiThruFlags midiThru;

    // Link to the Max device; written on the message thread, read by the link's senders.
    std::atomic<int> deviceId { 0 };
    std::atomic<int> oscSendPort { 0 };
    std::atomic<int> oscReceivePort { 0 };
    std::atomic<bool> oscConnected { false };
    std::atomic<int> mappingTrack { 0 };
    bool deviceValuesLoaded = false;
    int deviceVersion = 0;

    int filledPatternCount = 0;
    int announcedPattern = 0;
    bool startupComplete = false;

    // Pattern-store blocks with a fixed role; they never change.
    const int editBlock = 0;
    const int snapshotBlock = 17;
    const int defaultBlock = 18;

    // Automation learn sweep and MIDI learn.
    int pingTrack = -1;
    int pingController = 0;
    int pingValue = 0;
    int pingSampleCount = 0;
    bool pingDirection = false;
    int pingInterval = 0;
    int pingMin = 0;
    int pingMax = 127;
    int learnTrack = -1;
    std::int64_t learnStartTime = 0;

    // Set by prepareToPlay, read on the audio thread.
    int blockSize = 0;
    double sampleRate = 0.0;
    float transportStartThreshold = 0.01f;
    double bpm = 120.0;

    /** The block's MIDI output. Storage is reserved before the first block and
        swapped with the host's buffer at the end of processBlock, so the audio
        thread never allocates for it. */
    juce::MidiBuffer midiOutput;

    /** Passed to every write of the state tree; always none, so no change is undoable. */
    juce::UndoManager* undoManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnixAudioProcessor)
};

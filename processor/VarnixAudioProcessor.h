#pragma once

#include "editions/standalone/HostPlayHeadClock.h"
#include "engine/Edition.h"
#include "engine/KeyboardState.h"
#include "engine/MidiMapping.h"
#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"
#include "processor/DeviceLink.h"
#include "processor/MidiLearnCapture.h"
#include "processor/PatternStore.h"
#include "processor/ListenerCallQueue.h"
#include "processor/TrackInfo.h"
#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "storage/HostKind.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"

// Header-only: the typed events of the Max device, without the link library.
#include "maxlink/LinkMessageHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace varnix
{
class BackgroundThread;
}

/** The plug-in object a VST3 host creates: one instance is one sequencer.

    Both plug-ins, "Varnix" (Max for Live edition) and "VarnixVST" (stand-alone
    edition), are this class; the edition given at construction selects the
    places where they differ. */
class VarnixAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public juce::ValueTree::Listener,
                             public varnix::LinkMessageHandler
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

    /** Makes the editor window for createEditor. The user interface is a library of its
        own above this one, so each plug-in's entry point hands its factory in; without
        one (the processor tests) the processor has no editor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (VarnixAudioProcessor&);
    void setEditorFactory (EditorFactory factory) noexcept { editorFactory = factory; }

    /** Set by the first paint of any editor of this instance and never cleared: from
        then on a closing editor stores what is still unsaved. Message thread. */
    std::atomic<bool> editorShown { false };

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

    /** Copies of the current pattern and of the keyboard input for offline work on them
        (the MIDI file export). Message thread; taken cell by cell without a lock while the
        audio thread keeps playing the originals. */
    varnix::SequencerConfig copyCurrentPattern() const { return config; }
    varnix::KeyboardState copyKeyboardState() const { return keyboard; }

    /** The twelve chord cells of a step (1..16) as the engine holds them; all 0 for any
        other step number. Message thread. */
    std::array<std::int32_t, varnix::chordCellCount> getChordCells (int step) const noexcept;
    /** Writes the twelve chord cells of a step (1..16) behind the state tree's back, one
        atomic exchange per cell, as the chord editor's copy and next-chord actions do;
        other step numbers are ignored. Message thread; follow it with markEngineChanged. */
    void exchangeChordCells (int step, const std::array<std::int32_t, varnix::chordCellCount>& cells) noexcept;
    /** Raised by user-interface code after it wrote engine cells directly. The editor's UI
        timer takes it, rewrites the state tree from the engine and marks the pattern edited. */
    void markEngineChanged() noexcept { engineChanged.store (1); }
    /** Clears the engine-changed byte; true when it was set. */
    bool takeEngineChanged() noexcept { return engineChanged.exchange (0) != 0; }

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

    //==============================================================================
    // Engine, pattern store and state-tree handling
    // (ProcessorState.cpp, ProcessorPatterns.cpp, ProcessorDeviceLink.cpp)

    /** The current pattern in engine form. Written one atomic cell at a time by the
        message thread (state listener, pattern loads) and by pattern loads on the
        audio thread; read by the player without a lock. */
    varnix::SequencerConfig config;
    /** Keyboard and arpeggiator input; message-thread setters post to the audio thread. */
    varnix::KeyboardState keyboard;
    varnix::MidiMappingTable midiMapping;
    /** Blocks 0 edit, 1..16 user patterns, 17 snapshot, 18 default pattern. */
    varnix::PatternStore patternStore;

    /** Names the identifier families, builds the slot table, registers the state
        listener, seeds the state tree (pattern defaults through the listener, the
        instance settings around it) and registers the parameter listeners. */
    void buildSlotTable();

    /** Turns one state-tree change into engine writes and their side effects. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** "pattern" loads a pattern; "deviceid" sets the device id and the link ports. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // ---- value access ----
    static float toStoredValue (const juce::Identifier& id, const juce::var& value) noexcept;
    static juce::var fromStoredValue (const juce::Identifier& id, float stored);
    /** The stored form of the engine's value; families are named by their first member. */
    float getValueFor (const juce::Identifier& id, int index, int subIndex) const noexcept;
    /** Writes the engine value; "rootnote" and "scalenotes" also reach the keyboard. */
    void setValueFor (const juce::Identifier& id, float stored, int index, int subIndex) noexcept;
    /** The default of a pattern value under the current global settings. */
    juce::var getDefaultValue (const juce::Identifier& id) const;

    // ---- state and pattern-store accessors ----
    juce::var getStateProperty (const juce::Identifier& id) const;
    bool isLoadingPattern() const;
    float getStoredValue (int block, const juce::Identifier& id) const noexcept;
    void setStoredValue (int block, const juce::Identifier& id, float value) noexcept;
    bool isPatternFilled (int pattern) const noexcept;
    /** Counts the filled user patterns into filledPatternCount; also safe on the audio thread. */
    void countFilledPatterns() noexcept;
    int getFilledPatternCount() const noexcept { return filledPatternCount.load(); }
    void setStoredValueInAllPatterns (const juce::Identifier& id, float value, bool alsoFilled,
                                      int exceptPattern);

    // ---- pattern store: message thread ----
    void storePattern (int pattern, bool sendToDevice);
    /** Returns the previous state of stateRefreshRequested. The second argument is not read. */
    bool loadPattern (int pattern, bool ignored, bool storeModifiedFirst, int patternNumber);
    void loadDefaultPattern();
    bool isPatternModified (int pattern);
    void clearPattern (int pattern);
    /** Writes the engine's values into the state tree without notifying this processor. */
    void refreshStateTree();

    // ---- pattern chaining ----
    /** The player's pattern-end callback. Audio thread: cell work and flags only. */
    void advanceToNextPattern() noexcept;
    /** loadPattern (pattern, true, true, 0) as the audio thread may run it: cell copies
        and flags; the device sends and listener calls it implies are left to
        handlePendingAudioThreadEvents on the message thread. For the mapped MIDI
        pattern switch and chaining; the host parameter "pattern" off the message
        thread does the same cell work, but may be on a host's own thread. */
    void loadPatternFromAudioThread (int pattern) noexcept;
    int findFilledPattern (int k) const noexcept;
    int nextFilledPattern (int pattern) const noexcept;
    int randomFilledPattern (int pattern) const noexcept;
    /** The pattern-end callback in the player's form, bound to this processor. */
    varnix::PatternEndCallback getPatternEndCallback() noexcept;

    /** Message thread: finishes what pattern loads on the audio thread left behind
        (device stores of auto-saved patterns, the filled-pattern list, listener
        calls). A timer of the processor calls it; tests call it directly. */
    void handlePendingAudioThreadEvents();

    // ---- edit stamps ----
    void markPatternEdited() noexcept;
    void markMidiModeEdited() noexcept;
    void markMidiThruEdited() noexcept;

    // ---- link gates and sends (Max for Live edition; the stand-alone edition sends nothing) ----
    bool isLinkConnected() const noexcept;
    bool isDeviceLinkReady() const noexcept;
    bool canSendToDevice() const noexcept;
    void sendLinkMessage (const juce::String& category, const juce::String& command);
    void sendLinkMessage (const juce::String& category, const juce::String& command, int value);
    void sendStorePreset (const juce::String& name, int index, float value);
    void sendStorePreset (const juce::String& name, int index, const juce::String& text);
    void sendStorePreset (const juce::String& name, int index, int value, int base);
    void sendAutomationMode (int track0, int mode);
    void storePatternInDevice (int pattern, bool skipStore, int slot);
    void deletePatternInDevice (int pattern);
    void sendPatternControl();

    // ---- test hooks ----
    void setDeviceLinkForTesting (std::unique_ptr<varnix::DeviceLink> link);
    void setLinkStateForTesting (bool connected, int version, int id, bool valuesLoaded) noexcept;
    void setHostKindForTesting (HostKind kind) noexcept { hostKind.store ((int)kind); }
    bool getMidiThruKindForTesting (int kind) const noexcept;
    bool getMidiThruChannelForTesting (int channel) const noexcept;

    //==============================================================================
    // MIDI input decoding and MIDI learn capture (ProcessorMidiInput.cpp)

    /** Audio thread, once per block, called by processBlock unless an automation track is
        being learned: turns the host's MIDI input into keyboard input, mapped functions
        (pattern switch, release of latched notes) and learned numbers, and sets the block's
        firstNoteOnSample and stopRequested. Writes no MIDI output. Never allocates or locks;
        a mapped pattern switch does only cell work and raises flags. */
    void processMidiInput (const juce::MidiBuffer& midiInput) noexcept;

    /** Message thread: while a capture is on and holds numbers, hands them to the callback,
        oldest first, and empties it; notes first, then controllers. A capture that is off keeps
        its numbers until the next start empties it. */
    void drainLearnedNumbers (const std::function<void (int note)>& noteLearned,
                              const std::function<void (int controller)>& controllerLearned);

    /** Numbers captured for the mapping dialog's MIDI learn. The dialog starts and stops a
        capture on the message thread; processMidiInput adds to it on the audio thread;
        drainLearnedNumbers takes the numbers out on the message thread. */
    varnix::MidiLearnCapture learnedNotes;
    varnix::MidiLearnCapture learnedControllers;

    /** Per block, audio thread only: reset and written by processMidiInput, read by the
        clock afterwards in the same block. The sample position of the first note-on (velocity
        above 0) that reached the keyboard input; 0 also when there was none. */
    int firstNoteOnSample = 0;
    /** 1 when a controller 123 or 120 arrived in this block, mapped or learned or not. */
    std::uint8_t stopRequested = 0;

    //==============================================================================
    // Block processing, transport clock and audition (ProcessorAudio.cpp)

    /** The step player. Only the audio thread runs it (tests stand in for it); the
        pattern-end callback chains to the next pattern. */
    varnix::SequencerPlayer player { config, &keyboard, getPatternEndCallback() };

    /** Audio thread: follows the transport the Max device feeds in as audio (channel 0
        the beat-phase ramp, channel 1 the play flag) and ticks the player once per
        sample while the clock runs. */
    void advanceClock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;

    /** Audio thread, once per block: turns the editor's audition requests in config
        into notes at sample 0. */
    void renderPreviewNotes (juce::MidiBuffer& midi) noexcept;

    /** The clock's play flag; written by the audio thread, read by the user interface. */
    varnix::ByteCell transportPlaying;

    //==============================================================================
    // Listener interfaces and track information (ProcessorListeners.cpp)
    //
    // The lists are touched on the message thread only. A call made on any other
    // thread (the audio thread, the background thread) is queued without a lock and
    // reaches the listeners on the message thread; there the lists behave as
    // juce::ListenerList: a listener is held once, the most recently added is called
    // first, and one removed during a call is not called afterwards.

    struct HostTansportListener
    {
        virtual ~HostTansportListener() = default;
        virtual void hostTransportChanged (bool running) = 0;
    };

    struct PatternChangedListener
    {
        virtual ~PatternChangedListener() = default;
        virtual void patternChanged (int pattern, bool force) = 0;
    };

    struct MappingInfoChangedListener
    {
        virtual ~MappingInfoChangedListener() = default;
        virtual void mappingInfoChanged (int track) = 0;
    };

    struct MidiPingListener
    {
        virtual ~MidiPingListener() = default;
        /** -1: the learn sweep ended. */
        virtual void midiPingChanged (int track) = 0;
    };

    struct MappingListener
    {
        virtual ~MappingListener() = default;
        virtual void noteLearned (int /*note*/) {}
        virtual void controllerLearned (int /*controller*/, int /*value*/) {}
    };

    void addHostTransportListener (HostTansportListener* listener);
    void removeHostTransportListener (HostTansportListener* listener);
    void callHostTransportListeners (bool running);

    void addPatternChangedListener (PatternChangedListener* listener);
    void removePatternChangedListener (PatternChangedListener* listener);
    void callPatternChangedListeners (int pattern, bool force);

    void addMappingInfoChangedListener (MappingInfoChangedListener* listener);
    void removeMappingInfoChangedListener (MappingInfoChangedListener* listener);
    void callMappingInfoChangedListeners (int track);

    /** Listeners remove themselves from midiPingListeners directly. */
    void addMidiPingListener (MidiPingListener* listener);
    void callMidiPingListeners (int track);

    /** Listeners add themselves to mappingListeners and remove themselves directly;
        these calls hand learned numbers to them from any thread. */
    void callNoteLearnedListeners (int note);
    void callControllerLearnedListeners (int controller, int value);

    /** Message thread: makes the calls other threads queued, in the order queued. A
        timer of the processor calls it; tests call it directly. */
    void deliverPendingListenerCalls();

    juce::ListenerList<HostTansportListener> hostTransportListeners;
    juce::ListenerList<PatternChangedListener> patternChangedListeners;
    juce::ListenerList<MappingInfoChangedListener> mappingInfoChangedListeners;
    juce::ListenerList<MidiPingListener> midiPingListeners;
    juce::ListenerList<MappingListener> mappingListeners;

    /** The host track's name and colour from the Max device. Message thread only. */
    varnix::TrackInfo& getTrackInfo() noexcept { return *trackInfo; }

    /** The theme and the skin images that start-up built; every editor and widget of
        this instance shares them. Message thread only. */
    varnix::Theme& getTheme() noexcept { return *theme; }
    varnix::SkinDrawables& getSkinDrawables() noexcept { return *skinDrawables; }
    /** The shared look-and-feel objects that start-up built; every editor of this
        instance draws with them. Message thread only. */
    varnix::LookAndFeelBase& getLookAndFeelBase() noexcept { return *lookAndFeelBase; }
    varnix::LookAndFeelUIFader& getLookAndFeelFader() noexcept { return *lookAndFeelFader; }
    varnix::LookAndFeelUIPoti& getLookAndFeelPoti() noexcept { return *lookAndFeelPoti; }
    varnix::LookAndFeelUIPotiPure& getLookAndFeelPotiPure() noexcept { return *lookAndFeelPotiPure; }

    /** The current value of an integer host parameter ("pattern", "deviceid"); 0 when
        there is no parameter with that ID. */
    int getPatternParameter (const juce::String& parameterId) const;

    //==============================================================================
    // Start-up, MIDI settings, copy operations and the learn sweep
    // (ProcessorStartup.cpp, ProcessorMidiSettings.cpp, ProcessorCopyOperations.cpp,
    // ProcessorLearnSweep.cpp)

    /** The start-up work that touches files, the database and process-wide values:
        identity, crash handler, data folders, the database step, the slot table, the
        MIDI settings and the cleared pattern blocks. Called once, at the end of the
        constructor, on the constructing thread. */
    void initialiseApplication();

    /** Copies the thirteen MIDI play values from the state tree into the engine. */
    void applyMidiModeSettings();
    /** Copies the MIDI thru channels and kinds from the state tree into midiThru. */
    void applyMidiThruChannels();

    // Message thread. Blocks 0..18, steps 0..15, tracks 0..7; other numbers are ignored.
    // The cells are copied bit for bit.
    void copyStep (int pattern, int fromStep, int toStep);
    void copyAutomationTrack (int fromPattern, int fromTrack, int toPattern, int toTrack);
    /** section 1..8 in section order, 0 all eight; any other section copies nothing
        but still marks toPattern filled. */
    void copyPatternSection (int section, int fromPattern, int toPattern);
    /** True when the track of the block equals the same track of the default block;
        false for numbers outside the store. */
    bool isAutomationTrackEmpty (int track, int pattern) const;
    /** Rewrites "automation-midi-info" of every track in MIDI-controller mode with the
        name the database has for its controller on that MIDI target device. */
    void refreshAutomationParameterNames (int targetDeviceId);

    /** Message thread: starts the learn sweep of track 0..7 now, or stops it (-1).
        Other values are ignored. */
    void setLearnTrack (int track);
    int getLearnTrack() const noexcept { return learnTrack.load(); }

    /** Audio thread, once per block: while a track is being learned, sends its
        bouncing controller value at sample 0 now and then; ends the sweep after
        20000 ms. Never allocates or locks; the end reaches the MIDI ping listeners
        through handlePendingAudioThreadEvents. */
    void sendMidiPing (juce::MidiBuffer& midi) noexcept;

    //==============================================================================
    // Max for Live link: connection, the device's messages, sends to the device,
    // device-stored MIDI settings, pattern comparison and the background thread
    // (ProcessorLinkMessages.cpp, ProcessorLinkSends.cpp, ProcessorLinkMidiSettings.cpp,
    // ProcessorPatternComparison.cpp, BackgroundThread.cpp).
    //
    // Everything here runs on the message thread unless it says otherwise. The
    // background thread and the audio thread only raise requests, which linkFollowUp
    // carries out on the message thread.

    /** Takes the link to the Max device (the Max for Live plug-in hands it an
        OscDeviceLink whose messages come to this processor); nullptr gives the link
        that sends nothing. */
    void setDeviceLink (std::unique_ptr<varnix::DeviceLink> link);

    /** (Re)connects both directions on oscSendPort and oscReceivePort; the new oscConnected. */
    bool connectOscLink();
    void disconnectOscLink();
    /** The pattern the edit block is an edit copy of (its "layout" is 2), else 0. */
    int getEditCopyPattern() const noexcept;

    // ---- sends (gates as the device protocol sets them) ----
    void requestStoredParams();
    void sendInitAutomationMode();
    void sendLoadPresetData();
    void sendToggleTransport();
    /** The answer to "enableeditor". */
    void sendLoaded();
    /** Track 1..8; other numbers are ignored. */
    void startMapping (int track);
    void deleteMapping (int track);
    /** The deferred save of an edited pattern. */
    void autoStorePattern();

    // ---- MIDI settings kept in the device ----
    void storeMidiMapping();
    void storeMidiThru();
    void storeMidiMode();
    void sendMidiThruParameter (bool force);
    /** The seven thru kinds of the state tree, in the device's order, 0/1 each. */
    std::array<int, 7> getMidiThruValues() const;
    /** The thirteen MIDI play values of the state tree, in the device's order. */
    std::array<int, 13> getMidiModeValues() const;
    /** One record text per mapped function 2..21, ascending. */
    juce::StringArray getMappingRecords();

    // ---- pattern comparison ----
    /** Cells 3..1058 equal as floats; a NaN anywhere counts as different. False for
        numbers outside the store. */
    bool isPatternEqual (int a, int b) const noexcept;
    bool isPatternEmpty (int a) const noexcept;
    void clearUnusedPatterns();

    // ---- background thread ----
    /** Creates and starts the background thread unless it exists. */
    void startWorkerThreads();
    bool isBackgroundThreadRunning() const noexcept;

    /** Message thread: carries out what the audio thread (a "deviceid" change) and the
        background thread requested. linkFollowUp calls it; tests may call it directly. */
    void handleLinkRequests();

    // ---- the device's messages (LinkMessageHandler) ----
    void paramsReceived (const varnix::PatternParamsMessage&) override;
    void patternChangeModeReceived (int value) override;
    void midiModeReceived (const varnix::MidiModeMessage&) override;
    void midiThruReceived (const varnix::MidiThruMessage&) override;
    void midiMappingReceived (const juce::StringArray& records) override;
    void muteNotesReceived (bool on) override;
    void muteAutomationReceived (bool on) override;
    void midiCcReceived (int track0, int controller) override;
    void midiInfoReceived (int track0, const juce::String& text) override;
    void automationModeReceived (int track0, int mode) override;
    void paramInitValueReceived (int track0, float storedValue) override;
    void automationDeviceIdReceived (int track0, int deviceId) override;
    void automationDeviceInfoReceived (int track0, const juce::String& text) override;
    void trackInfoReceived (const varnix::TrackInfoMessage&) override;
    void enableEditorReceived() override;
    void parameterIdReceived (int parameterId) override;
    void parameterInfoReceived (const varnix::ParameterInfoMessage&) override;
    void setHoldReceived (bool on) override;
    void setMuteReceived (bool on) override;
    void setPatternReceived (int requestedPattern) override;
    void maxVersionReceived (int version) override;

    bool isDeviceValuesLoaded() const noexcept { return deviceValuesLoaded.load(); }
    int getDeviceVersion() const noexcept { return deviceVersion.load(); }
    int getMappingTrack() const noexcept { return mappingTrack.load(); }

    //==============================================================================
    // Stand-alone edition "VarnixVST" (ProcessorStandalone.cpp): the clock that follows
    // the host's play head, MIDI routing with MIDI thru, the host chunk, the host notice
    // through "internal" and the automation-track reset. The Max for Live edition never
    // calls any of it.

    /** Audio thread: the whole block of the stand-alone edition; processBlock hands over to
        it. Never allocates, locks or calls listeners. */
    void processBlockStandalone (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;

    /** From prepareToPlay, after the output buffers are reserved: room for MIDI thru, and the
        clock takes the sample rate and the clock that sequencer_transport_mode selects. */
    void prepareStandalone (double newSampleRate, int maximumBlockSize);

    /** Audio thread: the stand-alone routing of the host's MIDI: mapped functions, learn
        capture, keyboard input, the stop controllers and MIDI thru into output. Sets the
        block's firstNoteOnSample and stopRequested like the Max for Live decoding. */
    void processMidiInput (const juce::MidiBuffer& midiInput, juce::MidiBuffer& output) noexcept;

    /** Message thread: touches "internal" so that the host marks its project as changed. */
    void notifyHostOfStateChange();

    /** Message thread: removes the Live-parameter target of automation track 1..8. */
    void resetAutomationTrack (int track);

    /** Milliseconds since the running automation learn started; 0 when none runs. */
    int getLearnElapsedMillis() const noexcept;

    /** Message thread, the automation row's learn button: starts the learn sweep of track
        0..7 unless it already runs, and tells the MIDI ping listeners. */
    void startAutomationLearn (int track);
    /** Message thread: ends the learn of this track (or of any, for a negative track) and
        tells the MIDI ping listeners; a stop for another track does nothing. */
    void stopAutomationLearn (int track);

    /** Message thread: restores a chunk the host handed over on another thread. The
        processor's own async update calls it; tests may call it directly. */
    void applyPendingStateChunk();

    /** The process-wide value of sequencer_transport_mode (1 sample rate, 2 time code):
        read by every stand-alone start-up, replaced by the settings dialog after it has
        written the setting, taken by prepareToPlay. */
    static std::atomic<int>& sequencerTransportMode() noexcept;

    /** Audio thread only (and prepareToPlay, while the host keeps processing stopped). */
    varnix::HostPlayHeadClock hostClock { player, keyboard };

    /** Set while notifyHostOfStateChange touches "internal": a host that echoes
        parameters back then must not switch patterns through "pattern". */
    std::atomic<bool> hostNoticeBusy { false };
    /** Wall-clock ms of the last store into any block but the snapshot; 0 = nothing to
        announce. storePattern writes it; the editor's timer clears it with an exchange
        and calls notifyHostOfStateChange once it is 500 ms old. */
    std::atomic<std::int64_t>& hostNoticeStamp { lastPatternStoreTime };

private:
    /** Set by the user interface after direct engine writes (chord copies); see markEngineChanged. */
    std::atomic<std::uint8_t> engineChanged { 0 };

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
    // Read by the link gates, which a pattern load on the audio thread asks too.
    std::atomic<bool> deviceValuesLoaded { false };
    std::atomic<int> deviceVersion { 0 };

    // Written on the message thread, read by pattern chaining on the audio thread.
    std::atomic<int> filledPatternCount { 0 };
    /** The pattern the background thread last announced; 0 makes it announce again.
        Written by the background thread and the "setpattern" handler. */
    std::atomic<int> announcedPattern { 0 };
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
    // Written by the message thread (setLearnTrack) and by the sweep's end on the audio
    // thread, read by sendMidiPing; the start time is written before the track.
    std::atomic<int> learnTrack { -1 };
    std::atomic<std::int64_t> learnStartTime { 0 };
    /** Raised by sendMidiPing when a sweep ends; handlePendingAudioThreadEvents tells
        the MIDI ping listeners on the message thread. */
    std::atomic<bool> learnSweepEnded { false };
    /** Message thread: the MIDI ping listeners hear -1 when a sweep has ended. */
    void deliverLearnSweepEnd();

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

    //==============================================================================
    // Block processing, transport clock and listener hand-over (private part)

    /** Sizes both output buffers for the worst case of one block of this size. */
    void reserveMidiOutput (int maximumBlockSize);
    /** Audio thread: clears midiOutput and makes sure it is one of the reserved buffers. */
    void prepareMidiOutput() noexcept;
    /** Whether a listener call may be made now: on the message thread and not from
        inside processBlock. */
    bool canCallListenersNow() const noexcept;
    /** The thread JUCE runs timers and messages on. Unlike
        MessageManager::existsAndIsCurrentThread it takes no lock, so the audio thread
        may ask. */
    static bool isOnMessageManagerThread() noexcept
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr
               && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
    }
    void queueListenerCall (varnix::ListenerCall::Kind kind, int first, int second) noexcept;

    /** Reserved like midiOutput; takes midiOutput's place when the storage the host
        handed back is not one of the reserved ones. Audio thread only. */
    juce::MidiBuffer spareMidiOutput;
    /** Bytes each output buffer holds at least; set by prepareToPlay. */
    int reservedMidiBytes = 0;
    /** The storage of the two buffers prepareToPlay reserved; compared, never used. */
    const juce::uint8* reservedMidiStorage[2] {};
    bool holdsReservedStorage (const juce::MidiBuffer& buffer) const noexcept;

    // Transport clock. Audio thread only, except where a field says otherwise.
    std::uint8_t playFlag = 0;
    std::uint8_t phaseTracking = 0; // the play flag was set since the last stop
    float phaseSample = 0.0f;
    float previousPhaseSample = 0.0f;
    std::uint8_t clockRunning = 0;
    std::uint8_t clockWasRunning = 0;
    std::uint8_t waitForWrap = 0;
    // Beats of the free-running clock, kept below 1: only the fraction is ever used,
    // and a growing float would lose the per-sample step within minutes.
    double freePhase = 0.0;
    double previousFreePhase = 0.0;
    /** True while processBlock runs on the message thread (some hosts render offline
        there): listener calls made then are queued like any audio-thread call.
        Written and read on the message thread only. */
    bool blockRunsOnMessageThread = false;

    std::unique_ptr<varnix::TrackInfo> trackInfo { std::make_unique<varnix::TrackInfo>() };
    EditorFactory editorFactory = nullptr;

    // Built by start-up; the skin images go before the theme they were drawn from.
    std::unique_ptr<varnix::Theme> theme;
    std::unique_ptr<varnix::SkinDrawables> skinDrawables;
    // Drawn from the two above, so declared after them: they go first.
    std::unique_ptr<varnix::LookAndFeelBase> lookAndFeelBase;
    std::unique_ptr<varnix::LookAndFeelUIFader> lookAndFeelFader;
    std::unique_ptr<varnix::LookAndFeelUIPoti> lookAndFeelPoti;
    std::unique_ptr<varnix::LookAndFeelUIPotiPure> lookAndFeelPotiPure;
    /** Written by any thread, read by the message thread. */
    varnix::ListenerCallQueue pendingListenerCalls;

    /** Delivers the queued listener calls on the message thread. Declared after the
        lists, so it stops before they go. */
    struct ListenerCallDelivery : private juce::Timer
    {
        explicit ListenerCallDelivery (VarnixAudioProcessor& p) : processor (p) {}
        ~ListenerCallDelivery() override { stopTimer(); }
        void start() { startTimer (20); }
        void timerCallback() override { processor.deliverPendingListenerCalls(); }
        VarnixAudioProcessor& processor;
    };
    ListenerCallDelivery listenerCallDelivery { *this };

    //==============================================================================
    // Engine, pattern store and state-tree handling (private part)

    /** The state path's share of shutdown: the listeners start-up registered go again. */
    void shutdownEngineState();
    void handleNamedProperty (const varnix::IdentifierInfo& info, const juce::var& value);
    void handleFamilyProperty (const varnix::IdentifierInfo& info, const juce::var& value);
    void propagateMasterStepLength (int previousLength, const juce::var& value);
    void handlePartialMute (bool notes, const juce::var& value);
    void checkRestOutput (int track, int previousRestOutput) noexcept;
    int restOutputOf (int track) const noexcept;
    bool isSequencerPlaying() const noexcept;
    HostKind getHostKind() const noexcept { return (HostKind)hostKind.load(); }

    /** The cell work of storePattern: no gate, no sends; safe on the audio thread. */
    void storePatternCells (int block) noexcept;
    /** How a load gives the keyboard, which the audio thread owns, the loaded root note
        and scale mask: through its queue (message thread), at once (audio thread), or
        at the start of the next block (a host's own thread, which may touch neither). */
    enum class KeyboardHandOver
    {
        queue,
        now,
        nextBlock
    };
    /** Block to engine through the flat cell table; safe on the audio thread. */
    void applyBlockToEngine (int block, KeyboardHandOver keyboardHandOver) noexcept;
    /** loadPatternFromAudioThread's work, with the keyboard handed over as asked. */
    void loadPatternCells (int pattern, KeyboardHandOver keyboardHandOver) noexcept;
    /** Audio thread, at the start of a block: the keyboard takes the engine's root note
        and scale mask when a load on a host's thread asked for it. */
    void applyKeyboardFromEngineIfAsked() noexcept;
    /** Raised by a load on a host's own thread, taken by the next block. */
    std::atomic<bool> keyboardFromEngineRequested { false };
    /** Snapshot into block 17, then compare cells 3..1058; safe on the audio thread. */
    bool isPatternModifiedCells (int block) noexcept;
    int drawRandomFilledPattern (int pattern) const noexcept;
    /** The pattern advanceToNextPattern moves to, or -1 to stay. */
    int choosePatternAtEnd() const noexcept;
    static void patternEndTrampoline (void* processor);

    /** The thread that built the processor. Not JUCE's message thread under the Linux
        VST3 wrapper, so it decides nothing about the tree, listeners or pattern loads;
        only "deviceid" still connects on it (see parameterChanged). */
    bool isOnConstructionThread() const noexcept { return juce::Thread::getCurrentThreadId() == constructionThreadId; }
    juce::Thread::ThreadID constructionThreadId = nullptr;

    /** Sends of the Max device go through here; the default sends nothing. */
    std::unique_ptr<varnix::DeviceLink> deviceLink;
    /** HostKind of the process, taken once at construction (tests may replace it). */
    std::atomic<int> hostKind { (int)HostKind::other };
    /** Bit p: pattern p was stored by a load on the audio thread and still has to
        reach the device. Set by the audio thread, taken by the message thread. */
    std::atomic<std::uint32_t> patternsStoredOnAudioThread { 0 };
    /** Stand-alone edition: wall-clock ms of the last store of a pattern. */
    std::atomic<std::int64_t> lastPatternStoreTime { 0 };

    /** Calls handlePendingAudioThreadEvents on the message thread. Declared last, so
        it stops before anything it reaches is destroyed. */
    struct AudioThreadFollowUp : private juce::Timer
    {
        explicit AudioThreadFollowUp (VarnixAudioProcessor& p) : processor (p) {}
        ~AudioThreadFollowUp() override { stopTimer(); }
        void start() { startTimer (50); }
        void timerCallback() override { processor.handlePendingAudioThreadEvents(); }
        VarnixAudioProcessor& processor;
    };
    AudioThreadFollowUp audioThreadFollowUp { *this };

    //==============================================================================
    // Stand-alone edition (private part, ProcessorStandalone.cpp)

    /** Constructor, after start-up: reads sequencer_transport_mode and starts the mirror. */
    void initialiseStandalone();
    /** The host chunk of the instance; a pending restore is returned as it came. */
    void writeStateChunk (juce::MemoryBlock& destination);
    /** Any thread: restores now on the message thread, else hands the chunk over to it. */
    void readStateChunk (const void* data, int sizeInBytes);
    /** Message thread: the chunk reader, then the count and the load of its pattern. */
    void restoreFromChunk (const void* data, int sizeInBytes);
    bool isChunkProperty (const juce::Identifier& id) const noexcept;
    /** What the state tree gets for a setting the chunk lacks. */
    juce::var chunkFallbackFor (const juce::Identifier& id) const;

    /** Thru events a block may add on top of the generated MIDI; the output buffers are
        reserved for them, and beyond them thru is dropped rather than grow a buffer on the
        audio thread. */
    static constexpr int maxThruEventsPerBlock = 1024;

    /** Copies of the state-tree properties the chunk carries, for a host that asks for the
        state off the message thread, where the tree itself must not be read. Written by the
        message thread (a listener of the tree), read under the lock by any thread. */
    struct ChunkPropertyMirror : private juce::ValueTree::Listener
    {
        explicit ChunkPropertyMirror (VarnixAudioProcessor& p) : processor (p) {}
        ~ChunkPropertyMirror() override { stop(); }
        void start();
        void stop();
        /** A flat tree with the mirrored properties. */
        juce::ValueTree copy() const;

    private:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;

        VarnixAudioProcessor& processor;
        juce::ValueTree observed;
        juce::CriticalSection lock;
        juce::NamedValueSet values;
    };
    ChunkPropertyMirror chunkPropertyMirror { *this };

    /** Where the state tree may be written: the message thread, or any thread when the
        process has no message manager. */
    static bool isOnStateThread() noexcept;

    /** A chunk handed over off the message thread, waiting for applyPendingStateChunk. */
    juce::CriticalSection pendingStateLock;
    juce::MemoryBlock pendingStateChunk;
    bool stateChunkPending = false;
    /** Counts the chunks handed over, so that reading one never drops a newer one. */
    int pendingStateSerial = 0;
    /** Signalled by the message thread once it has read a handed-over chunk. */
    juce::WaitableEvent stateChunkApplied;
    /** How long setStateInformation off the message thread waits for it to read the chunk. */
    static constexpr int stateHandOverWaitMillis = 1000;

    /** Runs applyPendingStateChunk on the message thread; cancelled when the processor goes. */
    struct StateRestoreUpdate : private juce::AsyncUpdater
    {
        explicit StateRestoreUpdate (VarnixAudioProcessor& p) : processor (p) {}
        ~StateRestoreUpdate() override { cancelPendingUpdate(); }
        void request() { triggerAsyncUpdate(); }
        void handleAsyncUpdate() override { processor.applyPendingStateChunk(); }
        VarnixAudioProcessor& processor;
    };
    StateRestoreUpdate stateRestoreUpdate { *this };

    //==============================================================================
    // Max for Live link (private part)

    friend class varnix::BackgroundThread;

    /** The ports are set; connects and sends the two start-up messages. */
    void connectToDevice();
    /** Destructor: stops the background thread and closes the link before any member goes. */
    void shutdownLink();
    /** Writes a state property for the device without running this processor's handler. */
    void setStateFromDevice (const juce::Identifier& id, const juce::var& value);
    bool acceptsDeviceMessages() const noexcept { return edition == Edition::maxForLive; }

    std::unique_ptr<varnix::BackgroundThread> backgroundThread; // message thread only

    // Requests to the message thread, raised without a lock or an allocation.
    /** A "deviceid" change arrived off the message thread (audio or host thread). */
    std::atomic<bool> linkConnectRequested { false };
    /** Background thread: the engine moved to this pattern; 0 = nothing to announce. */
    std::atomic<int> patternToAnnounce { 0 };
    /** Background thread: a learn capture holds numbers for the mapping listeners. */
    std::atomic<bool> learnedNumbersWaiting { false };
    /** Background thread: a set's edit stamp expired and was cleared; store it now. */
    std::atomic<bool> midiModeStoreRequested { false };
    std::atomic<bool> midiThruStoreRequested { false };
    std::atomic<bool> midiMappingStoreRequested { false };

    /** Calls handleLinkRequests on the message thread. Declared last: it stops first. */
    struct LinkFollowUp : private juce::Timer
    {
        explicit LinkFollowUp (VarnixAudioProcessor& p) : processor (p) {}
        ~LinkFollowUp() override { stopTimer(); }
        void start() { startTimer (20); }
        void stop() { stopTimer(); }
        void timerCallback() override { processor.handleLinkRequests(); }
        VarnixAudioProcessor& processor;
    };
    LinkFollowUp linkFollowUp { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnixAudioProcessor)
};

#pragma once

#include "engine/Edition.h"
#include "engine/HostPlayHeadClock.h"
#include "engine/KeyboardState.h"
#include "engine/MidiMapping.h"
#include "engine/PublishedSnapshot.h"
#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"
#include "processor/DeviceSession.h"
#include "processor/LearnSweep.h"
#include "processor/MidiLearnCapture.h"
#include "processor/MidiThruOutput.h"
#include "processor/PatternBank.h"
#include "processor/ProcessorEdition.h"
#include "processor/ProcessorEvents.h"
#include "processor/StandaloneHost.h"
#include "processor/StateBridge.h"
#include "processor/TrackInfo.h"
#include "processor/UserInterfaceResources.h"
#include "storage/HostKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace varnix
{
class MaxForLiveEdition;
class StandaloneEdition;
}

/** The plug-in object a VST3 host creates: one instance is one sequencer.

    Both plug-ins, "Varnix" (Max for Live edition) and "VarnixVST" (stand-alone
    edition), are this class; the edition given at construction selects the
    places where they differ. */
class VarnixAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Edition = varnix::Edition;

    /** Builds a whole instance on the calling thread, which need not be JUCE's message
        thread and holds no lock of it: a host may build the plug-in on a thread of its own
        while its message thread waits for that thread. Everything the instance's timers
        read is in place before the last step starts them. deviceLink is the link to the
        Max device (the "Varnix" plug-in hands in its OSC link); nullptr gives the link
        that sends nothing. */
    explicit VarnixAudioProcessor (Edition editionToUse, std::unique_ptr<varnix::DeviceLink> deviceLink = nullptr);
    ~VarnixAudioProcessor() override;

    Edition getEdition() const noexcept { return edition->getEdition(); }
    /** What the user interface asks of this instance's edition. */
    const varnix::ProcessorEdition::Facts& getEditionFacts() const noexcept { return edition->getFacts(); }

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass (VST3 "Bypass", LV2 enabled off). Its first block ends every note
        the plug-in left sounding; after that the host's MIDI passes untouched, and the
        first block played again starts as at a transport start. Audio thread. */
    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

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
    /** Makes the theme, skin images and look-and-feels the first time an editor asks for
        them (see getUserInterfaceResources); handed in with the editor factory. */
    void setUserInterfaceFactory (varnix::UserInterfaceFactory factory) noexcept { userInterfaceFactory = factory; }

    /** Set by the first paint of any editor of this instance and never cleared: from
        then on a closing editor stores what is still unsaved. Message thread. */
    void markEditorShown() noexcept { editorShown.store (true); }
    bool wasEditorShown() const noexcept { return editorShown.load(); }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // The state tree (message thread only)

    juce::ValueTree& getStateTree() noexcept { return state.getTree(); }
    juce::UndoManager* getUndoManager() const noexcept { return state.getUndoManager(); }
    /** Writes a property that the engine does not hear (the tree's other listeners do). */
    void setStatePropertyQuietly (const juce::Identifier& id, const juce::var& value);
    /** A copy of a property of the state tree; void when the tree lacks it. */
    juce::var getStateProperty (const juce::Identifier& id) const;
    /** True while a pattern load or a refresh writes the tree ("loadingpattern" is 1). */
    bool isLoadingPattern() const;
    /** Writes the engine's values into the state tree without notifying this processor. */
    void refreshStateTree();

    /** A copy of the current pattern for offline work on it (the MIDI file export).
        Message thread; taken cell by cell without a lock while the audio thread keeps
        playing the original. */
    varnix::SequencerConfig copyCurrentPattern() const { return config; }
    /** A copy of the keyboard input as the audio thread, which owns it, last published it:
        the keyboard as it was at the end of the last block (start-up publishes the first).
        Message thread only: the tables are never read while the audio thread writes them. */
    varnix::KeyboardState copyKeyboardState() const { return keyboardSnapshot.latest(); }
    /** Audio thread, at the end of every block (tests stand in for it): publishes a copy of
        the keyboard for copyKeyboardState when anything in it changed since the last copy;
        otherwise the last copy is still the keyboard as it is. Copies into storage made at
        construction: no allocation, no lock, no waiting. */
    void publishKeyboardSnapshot() noexcept
    {
        if (keyboard.takeChanged())
            keyboardSnapshot.publish (keyboard);
    }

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

    /** The host parameters ("deviceid" and "pattern", or in the stand-alone edition
        "pattern" and "internal"). */
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    /** The current value of an integer host parameter ("pattern", "deviceid"); 0 when
        there is no parameter with that ID. */
    int getPatternParameter (const juce::String& parameterId) const;
    /** "pattern" loads a pattern; "deviceid" sets the device id and the link ports. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // The engine. Its cells are written one atomic exchange at a time on the message
    // thread and by pattern loads on the audio thread, and read by the player without
    // a lock; the user interface copies them for the MIDI file export.

    varnix::SequencerConfig& getSequencerConfig() noexcept { return config; }
    const varnix::SequencerConfig& getSequencerConfig() const noexcept { return config; }
    /** Owned by the audio thread; message-thread setters post to it. */
    varnix::KeyboardState& getKeyboardState() noexcept { return keyboard; }
    varnix::MidiMappingTable& getMidiMappingTable() noexcept { return midiMapping; }
    /** Run by the audio thread only (tests stand in for it). */
    varnix::SequencerPlayer& getPlayer() noexcept { return player; }

    // ---- value access ----
    static float toStoredValue (const juce::Identifier& id, const juce::var& value) noexcept;
    static juce::var fromStoredValue (const juce::Identifier& id, float stored);
    /** The stored form of the engine's value; families are named by their first member. */
    float getValueFor (const juce::Identifier& id, int index, int subIndex) const noexcept;
    /** Writes the engine value; "rootnote" and "scalenotes" also reach the keyboard. */
    void setValueFor (const juce::Identifier& id, float stored, int index, int subIndex) noexcept;
    /** The default of a pattern value under the current global settings. */
    juce::var getDefaultValue (const juce::Identifier& id) const;

    //==============================================================================
    // Patterns (message thread unless said otherwise)

    /** Blocks 0 edit, 1..16 user patterns, 17 snapshot, 18 default pattern. The user
        interface reads cells directly and writes single cells (atomic exchanges). */
    varnix::PatternStore& getPatternStore() noexcept { return bank.store(); }
    /** The store's cell work: copies, comparisons, chaining choices. */
    varnix::PatternBank& getPatternBank() noexcept { return bank; }

    static constexpr int editBlock = varnix::PatternStore::editBlock;
    static constexpr int defaultBlock = varnix::PatternStore::defaultBlock;

    /** The number of the loaded pattern; 0 until the first load. */
    int getCurrentPattern() const noexcept { return config.patternNumber.get(); }

    float getStoredValue (int block, const juce::Identifier& id) const noexcept { return bank.getStoredValue (block, id); }
    void setStoredValue (int block, const juce::Identifier& id, float value) noexcept { bank.setStoredValue (block, id, value); }
    bool isPatternFilled (int pattern) const noexcept { return bank.isPatternFilled (pattern); }
    /** Counts the filled user patterns; also safe on the audio thread. */
    void countFilledPatterns() noexcept { bank.countFilledPatterns(); }
    int getFilledPatternCount() const noexcept { return bank.getFilledPatternCount(); }
    /** Writes into every user pattern; the filled ones (but exceptPattern) also reach the
        device when alsoFilled. */
    void setStoredValueInAllPatterns (const juce::Identifier& id, float value, bool alsoFilled, int exceptPattern);

    void storePattern (int pattern, bool sendToDevice);
    /** Applies the block to the engine; patternNumber, when not 0, is the number the
        loaded state takes instead. Returns whether a state refresh was already asked for. */
    bool loadPattern (int pattern, bool storeModifiedFirst = false, int patternNumber = 0);
    void loadDefaultPattern();
    bool isPatternModified (int pattern);
    /** Empties a block; a stored user pattern that goes is a change the host hears of. */
    void clearPattern (int pattern);
    /** Message thread or any thread: what the stand-alone edition's host keeps in its
        project changed outside a store and outside the state tree (a stored cell, the
        mapping table); its host marks the project as changed, as after a store. The Max
        edition's host keeps none of it: nothing happens there. */
    void markHostStateChanged() noexcept;
    bool isPatternEqual (int a, int b) const noexcept { return bank.isPatternEqual (a, b); }
    bool isPatternEmpty (int a) const noexcept { return bank.isPatternEmpty (a); }
    void clearUnusedPatterns();
    /** The deferred save of an edited pattern. */
    void autoStorePattern();

    // Blocks 0..18, steps 0..15, tracks 0..7; other numbers are ignored.
    void copyStep (int pattern, int fromStep, int toStep) { bank.copyStep (pattern, fromStep, toStep); }
    void copyAutomationTrack (int fromPattern, int fromTrack, int toPattern, int toTrack)
    {
        bank.copyAutomationTrack (fromPattern, fromTrack, toPattern, toTrack);
    }
    void copyPatternSection (int section, int fromPattern, int toPattern)
    {
        bank.copyPatternSection (section, fromPattern, toPattern);
    }
    bool isAutomationTrackEmpty (int track, int pattern) const { return bank.isAutomationTrackEmpty (track, pattern); }
    /** Rewrites "automation-midi-info" of every track in MIDI-controller mode with the
        name the database has for its controller on that MIDI target device. */
    void refreshAutomationParameterNames (int targetDeviceId);

    //==============================================================================
    // Events: listener lists, requests to the message thread, edit stamps

    using HostTansportListener = varnix::ProcessorEvents::HostTansportListener;
    using PatternChangedListener = varnix::ProcessorEvents::PatternChangedListener;
    using MappingInfoChangedListener = varnix::ProcessorEvents::MappingInfoChangedListener;
    using MidiPingListener = varnix::ProcessorEvents::MidiPingListener;
    using MappingListener = varnix::ProcessorEvents::MappingListener;
    using Request = varnix::Request;

    void addHostTransportListener (HostTansportListener* l) { events.addHostTransportListener (l); }
    void removeHostTransportListener (HostTansportListener* l) { events.removeHostTransportListener (l); }
    void callHostTransportListeners (bool running) { events.callHostTransportListeners (running); }
    void addPatternChangedListener (PatternChangedListener* l) { events.addPatternChangedListener (l); }
    void removePatternChangedListener (PatternChangedListener* l) { events.removePatternChangedListener (l); }
    void callPatternChangedListeners (int pattern, bool force) { events.callPatternChangedListeners (pattern, force); }
    void addMappingInfoChangedListener (MappingInfoChangedListener* l) { events.addMappingInfoChangedListener (l); }
    void removeMappingInfoChangedListener (MappingInfoChangedListener* l) { events.removeMappingInfoChangedListener (l); }
    void callMappingInfoChangedListeners (int track) { events.callMappingInfoChangedListeners (track); }
    void addMidiPingListener (MidiPingListener* l) { events.addMidiPingListener (l); }
    void removeMidiPingListener (MidiPingListener* l) { events.removeMidiPingListener (l); }
    void callMidiPingListeners (int track) { events.callMidiPingListeners (track); }
    void addMappingListener (MappingListener* l) { events.addMappingListener (l); }
    void removeMappingListener (MappingListener* l) { events.removeMappingListener (l); }
    void callNoteLearnedListeners (int note) { events.callNoteLearnedListeners (note); }
    void callControllerLearnedListeners (int controller, int value)
    {
        events.callControllerLearnedListeners (controller, value);
    }

    /** Any thread: asks the message thread for something (see Request). */
    bool raiseRequest (Request r) noexcept { return events.requests.raise (r); }
    /** Clears a request; true when it was raised. The editor's timer takes its own. */
    bool takeRequest (Request r) noexcept { return events.requests.take (r); }
    bool isRequestRaised (Request r) const noexcept { return events.requests.isRaised (r); }
    /** Message thread: the one drain loop of the requests and the queued listener calls.
        A timer of the processor calls it; tests call it directly. */
    void drainRequests() { events.drain(); }

    /** Edit stamps and the editor's holds, shared with the background and audio threads. */
    varnix::EditStamps& getEditStamps() noexcept { return events.stamps; }
    void markPatternEdited() noexcept;
    void markMidiModeEdited() noexcept;
    void markMidiThruEdited() noexcept;

    /** The host track's name and colour from the Max device. Message thread only. */
    varnix::TrackInfo& getTrackInfo() noexcept { return *trackInfo; }
    /** The theme, skin images and look-and-feels every editor of this instance draws
        with, made by the user-interface factory on the first call (the first editor that
        opens) and kept until the instance goes. Message thread only; throws
        std::logic_error when no factory was handed in. */
    varnix::UserInterfaceResources& getUserInterfaceResources();
    /** Whether getUserInterfaceResources made them yet: never for an instance whose editor
        never opened. */
    bool hasUserInterfaceResources() const noexcept { return ui != nullptr; }

    /** Parts of getUserInterfaceResources (made on first use). Message thread only. */
    varnix::Theme& getTheme() { return getUserInterfaceResources().getTheme(); }
    varnix::SkinDrawables& getSkinDrawables() { return getUserInterfaceResources().getSkinDrawables(); }
    varnix::LookAndFeelBase& getLookAndFeelBase() { return getUserInterfaceResources().getLookAndFeelBase(); }
    varnix::LookAndFeelUIFader& getLookAndFeelFader() { return getUserInterfaceResources().getLookAndFeelFader(); }
    varnix::LookAndFeelUIPoti& getLookAndFeelPoti() { return getUserInterfaceResources().getLookAndFeelPoti(); }
    varnix::LookAndFeelUIPotiPure& getLookAndFeelPotiPure() { return getUserInterfaceResources().getLookAndFeelPotiPure(); }
    varnix::LookAndFeelUIEditLabel& getLookAndFeelEditLabel() { return getUserInterfaceResources().getLookAndFeelEditLabel(); }
    varnix::LookAndFeelUIChordButton& getLookAndFeelChordButton() { return getUserInterfaceResources().getLookAndFeelChordButton(); }

    //==============================================================================
    // Audio thread entry points (processBlock calls them; tests drive them directly)

    /** Once per block, unless an automation track is being learned: turns the host's
        MIDI input into keyboard input, mapped functions and learned numbers, and sets
        the block's first note-on sample and stop request. Never allocates or locks. */
    void processMidiInput (const juce::MidiBuffer& midiInput) noexcept;
    /** The sample position of the block's first note-on that reached the keyboard. */
    int getFirstNoteOnSample() const noexcept { return firstNoteOnSample; }
    /** A controller 123 or 120 arrived in this block. */
    bool wasStopRequested() const noexcept { return stopRequested != 0; }
    /** Before a block, from a host that gives its MIDI output in bytes (LV2): the bytes it
        holds for the block's MIDI events; what the block adds thru stays within them. */
    void setHostMidiOutputBytes (int bytes) noexcept { thru.setHostOutputBytes (bytes); }

    /** The player's pattern-end callback: cell work and requests only. */
    void advanceToNextPattern() noexcept;
    /** loadPattern (pattern, true) as the audio thread may run it: cell copies and
        requests; the device sends and listener calls it implies follow on the message
        thread. For the mapped MIDI pattern switch and chaining. */
    void loadPatternFromAudioThread (int pattern) noexcept;
    int findFilledPattern (int k) const noexcept { return bank.findFilledPattern (k); }
    int nextFilledPattern (int pattern) const noexcept { return bank.nextFilledPattern (pattern); }
    int randomFilledPattern (int pattern) const noexcept { return bank.randomFilledPattern (pattern); }
    /** The pattern-end callback in the player's form, bound to this processor. */
    varnix::PatternEndCallback getPatternEndCallback() noexcept;

    /** Follows the transport the Max device feeds in as audio and ticks the player. */
    void advanceClock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    /** Turns the editor's audition requests into notes at sample 0. */
    void renderPreviewNotes (juce::MidiBuffer& midi) noexcept;
    /** While a track is being learned, sends its bouncing controller value; ends the
        sweep after 20000 ms. */
    void sendMidiPing (juce::MidiBuffer& midi) noexcept { learnSweep.render (midi, sampleRate, blockSize); }
    /** The clock's play flag; written by the audio thread, read by the user interface. */
    bool isTransportPlaying() const noexcept { return transportPlaying.get() != 0; }

    //==============================================================================
    // MIDI learn and the automation learn sweep (message thread)

    /** Numbers captured for the mapping dialog's MIDI learn: started and stopped on the
        message thread, filled on the audio thread, emptied by drainLearnedNumbers. */
    varnix::MidiLearnCapture& getLearnedNotes() noexcept { return learnedNotes; }
    varnix::MidiLearnCapture& getLearnedControllers() noexcept { return learnedControllers; }
    /** While a capture is on and holds numbers, hands them to the callback, oldest
        first, and empties it; notes first, then controllers. */
    void drainLearnedNumbers (const std::function<void (int note)>& noteLearned,
                              const std::function<void (int controller)>& controllerLearned);

    /** Starts the learn sweep of track 0..7 now, or stops it (-1). Others are ignored. */
    void setLearnTrack (int track) { learnSweep.setTrack (track); }
    int getLearnTrack() const noexcept { return learnSweep.getTrack(); }
    /** Milliseconds since the running automation learn started; 0 when none runs. */
    int getLearnElapsedMillis() const noexcept { return learnSweep.getElapsedMillis(); }
    /** The automation row's learn button: starts the sweep of track 0..7 unless it runs,
        and tells the MIDI ping listeners. */
    void startAutomationLearn (int track) { learnSweep.start (track); }
    /** Ends the learn of this track (or of any, for a negative track). */
    void stopAutomationLearn (int track) { learnSweep.stop (track); }

    //==============================================================================
    // The session with the Max device: link, gates, sends, the device's messages and
    // the background thread. The stand-alone edition's session has no device: its
    // gates stay shut and it sends nothing.

    varnix::DeviceSession& getDeviceSession() noexcept { return session; }
    const varnix::DeviceSession& getDeviceSession() const noexcept { return session; }
    /** The seven thru kinds of the state tree, in the device's order, 0/1 each. */
    std::array<int, 7> getMidiThruValues() const;
    /** The thirteen MIDI play values of the state tree, in the device's order. */
    std::array<int, 13> getMidiModeValues() const;

    //==============================================================================
    // Stand-alone edition "VarnixVST": the host chunk, its hand-over and the host
    // notice are the StandaloneHost's; the automation-track reset (message thread).

    varnix::StandaloneHost& getStandaloneHost() noexcept { return standaloneHost; }
    /** Removes the Live-parameter target of automation track 1..8. */
    void resetAutomationTrack (int track);
    /** The process-wide value of sequencer_transport_mode (1 sample rate, 2 time code). */
    static std::atomic<int>& sequencerTransportMode() noexcept;

    //==============================================================================
    // Start-up (constructor)

    /** The start-up work that touches files, the database and process-wide values.
        Called once, by the constructor, on the constructing thread (any thread: every
        process-wide value it writes is guarded, the database by databaseLock). */
    void initialiseApplication();

    //==============================================================================
    // Test access: stand-ins for the outside world.

    void setHostKindForTesting (HostKind kind) noexcept { session.setHostKind (kind); }
    /** The kind of host this process runs in, as the link gates see it (the editor's host
        check asks it too). */
    HostKind getProcessHostKind() const noexcept { return session.getHostKind(); }
    bool getMidiThruKindForTesting (int kind) const noexcept;
    bool getMidiThruChannelForTesting (int channel) const noexcept;
    /** Thru notes whose note-on went out and whose note-off has not yet. */
    int getThruSoundingCountForTesting() const noexcept { return thru.getSoundingCount(); }
    int getNumListenersForTesting() const noexcept { return events.getNumListeners(); }

private:
    /** See markEditorShown. */
    std::atomic<bool> editorShown { false };
    /** Set by the user interface after direct engine writes (chord copies); see markEngineChanged. */
    std::atomic<std::uint8_t> engineChanged { 0 };

    /** What differs between the editions; chosen at construction, never replaced. */
    const std::unique_ptr<varnix::ProcessorEdition> edition;
    friend class varnix::MaxForLiveEdition;
    friend class varnix::StandaloneEdition;

    /** The host parameters. */
    juce::AudioProcessorValueTreeState parameters;

    /** The current pattern in engine form (see getSequencerConfig). */
    varnix::SequencerConfig config;
    varnix::KeyboardState keyboard;
    /** The keyboard as the audio thread last published it (see copyKeyboardState). */
    mutable varnix::PublishedSnapshot<varnix::KeyboardState> keyboardSnapshot;
    varnix::MidiMappingTable midiMapping;
    varnix::PatternBank bank { config };

    /** What a state change causes beyond the engine: device sends, stamps, listeners. */
    struct StateOutlet final : varnix::StateBridge::Outlet
    {
        explicit StateOutlet (VarnixAudioProcessor& p) noexcept : processor (p) {}
        void sendDeviceValue (const juce::String& command, int value) override;
        void storeDevicePreset (const juce::String& name, int index, int value, int base) override;
        void storeDevicePreset (const juce::String& name, int index, const juce::String& text) override;
        void sendAutomationMode (int track, int mode) override;
        void midiModeEdited() override;
        void midiThruEdited() override;
        void patternEdited() override;
        void mappingInfoChanged (int track) override;
        bool isSequencerPlaying() const noexcept override;
        VarnixAudioProcessor& processor;
    };
    StateOutlet stateOutlet { *this };
    /** The instance's state tree and its way into the engine. Message thread only. */
    varnix::StateBridge state { config, keyboard, stateOutlet };

    /** Listener lists, requests to the message thread and edit stamps. Declared before
        everything its drain loop reaches is gone, stopped first in the destructor. */
    varnix::ProcessorEvents events { [this] (Request r) { handleRequest (r); } };
    /** The drain loop's handler: carries out one request on the message thread. */
    void handleRequest (Request r);

    /** Names the identifier families, builds the slot table, registers the state
        listener, seeds the state tree and registers the parameter listeners. */
    void buildSlotTable();

    varnix::MidiLearnCapture learnedNotes;
    varnix::MidiLearnCapture learnedControllers;

    // Per block, audio thread only: reset and written by processMidiInput, read by the
    // clock afterwards in the same block.
    int firstNoteOnSample = 0;
    std::uint8_t stopRequested = 0;

    /** The step player; only the audio thread runs it. */
    varnix::SequencerPlayer player { config, &keyboard, getPatternEndCallback() };
    /** The clock's play flag; written by the audio thread, read by the user interface. */
    varnix::ByteCell transportPlaying;


    /** The automation learn sweep (LearnSweep.*). */
    varnix::LearnSweep learnSweep { config, player.automationLearnActive, events, *edition };

    // Set by prepareToPlay, read on the audio thread.
    int blockSize = 0;
    double sampleRate = 0.0;
    float transportStartThreshold = 0.01f;
    double bpm = 120.0;

    /** The block's MIDI output. Storage is reserved before the first block and
        swapped with the host's buffer at the end of processBlock, so the audio
        thread never allocates for it. */
    juce::MidiBuffer midiOutput;

    /** Audio thread: the block of the Max for Live edition, whose transport comes in as audio. */
    void processBlockMaxForLive (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    /** Sizes both output buffers for the worst case of one block of this size. */
    void reserveMidiOutput (int maximumBlockSize);
    /** Audio thread: clears midiOutput and makes sure it is one of the reserved buffers. */
    void prepareMidiOutput() noexcept;
    static bool isOnMessageManagerThread() noexcept { return varnix::ProcessorEvents::isOnMessageManagerThread(); }

    /** Set by the first bypassed block, cleared by the next played one. Audio thread only. */
    bool bypassed = false;
    /** Audio thread, the first bypassed block: the note-offs of everything sounding into
        midiOutput, then the host's events after them, handed to the host in midi. */
    void endPlaybackForBypass (juce::MidiBuffer& midi) noexcept;
    /** The Max for Live edition's part of it: the clock stops as at a transport stop and
        starts again only at a beat's start. */
    void stopMaxForLiveForBypass (juce::MidiBuffer& output) noexcept;

    /** Reserved like midiOutput; takes midiOutput's place when the storage the host
        handed back is not one of the reserved ones. Audio thread only. */
    juce::MidiBuffer spareMidiOutput;
    /** Bytes each output buffer holds at least; set by prepareToPlay. */
    int reservedMidiBytes = 0;
    /** The storage of the two buffers prepareToPlay reserved; compared, never used. */
    const juce::uint8* reservedMidiStorage[2] {};
    bool holdsReservedStorage (const juce::MidiBuffer& buffer) const noexcept;

    // Transport clock. Audio thread only.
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

    std::unique_ptr<varnix::TrackInfo> trackInfo { std::make_unique<varnix::TrackInfo>() };
    EditorFactory editorFactory = nullptr;
    varnix::UserInterfaceFactory userInterfaceFactory = nullptr;
    /** The theme, skin images and look-and-feels; made when the first editor opens. */
    std::unique_ptr<varnix::UserInterfaceResources> ui;

    //==============================================================================
    // State tree handling (private part)

    /** The state path's share of shutdown: the listeners start-up registered go again. */
    void shutdownEngineState();
    bool isSequencerPlaying() const noexcept;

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
    /** False when the block could not be applied (a host restore writes it). */
    bool applyBlockToEngine (int block, KeyboardHandOver keyboardHandOver) noexcept;
    /** loadPatternFromAudioThread's work, with the keyboard handed over as asked. */
    void loadPatternCells (int pattern, KeyboardHandOver keyboardHandOver) noexcept;
    /** Audio thread, at the start of a block: the keyboard takes the engine's root note
        and scale mask when a load on a host's thread asked for it. */
    void applyKeyboardFromEngineIfAsked() noexcept;
    /** Raised by a load on a host's own thread, taken by the next block (audio thread). */
    std::atomic<bool> keyboardFromEngineRequested { false };
    static void patternEndTrampoline (void* processor);

    /** Message thread, from the drain loop: what loads off the message thread left
        behind (device stores of auto-saved patterns, the filled-pattern list, listener
        calls). */
    void finishPatternStores();

    /** The thread that built the processor. Not JUCE's message thread under the Linux
        VST3 wrapper, so it decides nothing about the tree, listeners or pattern loads;
        only "deviceid" still connects on it (see parameterChanged). */
    bool isOnConstructionThread() const noexcept { return juce::Thread::getCurrentThreadId() == constructionThreadId; }
    juce::Thread::ThreadID constructionThreadId = nullptr;
    // A use of the process's crash hook, taken by start-up and given back by the destructor.
    bool usesCrashHandler = false;


    //==============================================================================
    // Stand-alone edition (private part, ProcessorStandalone.cpp)

    /** Constructor, after start-up: reads sequencer_transport_mode and starts the mirror. */
    void initialiseStandalone();
    /** Audio thread: the whole block of the stand-alone edition. */
    void processBlockStandalone (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    /** Audio thread, the first bypassed block: the clock stops, the thru notes sounding end. */
    void stopStandaloneForBypass (juce::MidiBuffer& output) noexcept;
    /** Audio thread, every bypassed block: the clock follows the host's transport on. */
    void followHostWhileBypassed (int numSamples) noexcept;
    /** From prepareToPlay: the clock takes the sample rate. */
    void prepareStandalone (double newSampleRate, int maximumBlockSize);

    /** The stand-alone routing without the thru's output: keyboard, mapped functions,
        learned numbers, and the marks of what passes thru. */
    void routeMidiInput (const juce::MidiBuffer& midiInput) noexcept;

    /** The MIDI thru of the block, the thru notes sounding; audio thread only, after
        prepareToPlay. A block carries at most MidiThruOutput::blockCapacity events out;
        its own events come first, thru has what they leave. In either edition it also
        keeps the notes that passed the bypassed plug-in by, whose note-offs pass later. */
    varnix::MidiThruOutput thru;

    /** Audio thread only (and prepareToPlay, while the host keeps processing stopped). */
    varnix::HostPlayHeadClock hostClock { player, keyboard };


    //==============================================================================
    // The device session (DeviceSession.*)

    /** What the session asks of the processor. */
    struct SessionOwner final : varnix::DeviceSession::Owner
    {
        explicit SessionOwner (VarnixAudioProcessor& p) noexcept : processor (p) {}
        bool loadPattern (int pattern, bool storeModifiedFirst, int patternNumber) override
        {
            return processor.loadPattern (pattern, storeModifiedFirst, patternNumber);
        }
        int getHostPatternParameter() const override { return processor.getPatternParameter ("pattern"); }
        void deviceAnswered() noexcept override { processor.player.linkReady.set (1); }
        VarnixAudioProcessor& processor;
    };
    SessionOwner sessionOwner { *this };

    /** What the stand-alone edition's host side asks of the processor. */
    struct HostOwner final : varnix::StandaloneHost::Owner
    {
        explicit HostOwner (VarnixAudioProcessor& p) noexcept : processor (p) {}
        void storePattern (int pattern) override { processor.storePattern (pattern, false); }
        void loadPattern (int pattern) override { processor.loadPattern (pattern); }
        VarnixAudioProcessor& processor;
    };
    HostOwner hostOwner { *this };
    /** The host chunk, its hand-over and the host notice (stand-alone edition). */
    varnix::StandaloneHost standaloneHost { { config, bank, state, midiMapping, events, parameters }, hostOwner };
    /** Declared after every part its background thread watches, so it stops first. Built
        by the constructor, which hands it the device link. */
    varnix::DeviceSession session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnixAudioProcessor)
};

#pragma once

#include "engine/Edition.h"
#include "engine/KeyboardState.h"
#include "engine/MidiMapping.h"
#include "engine/PublishedSnapshot.h"
#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"
#include "processor/BlockMidiInput.h"
#include "processor/BlockMidiOutput.h"
#include "processor/DeviceSession.h"
#include "processor/LearnSweep.h"
#include "processor/MidiPluginBase.h"
#include "processor/MidiLearnCapture.h"
#include "processor/MidiThruOutput.h"
#include "processor/PatternBank.h"
#include "processor/PatternLoads.h"
#include "processor/ProcessorEdition.h"
#include "processor/ProcessorEvents.h"
#include "processor/ProcessorWiring.h"
#include "processor/StandaloneHost.h"
#include "processor/StateBridge.h"
#include "processor/TrackInfo.h"
#include "processor/UserInterfaceResources.h"
#include "storage/HostKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

/** The plug-in object a VST3 host creates: one instance is one sequencer.

    Both plug-ins, "Varnix" (Max for Live edition) and "VarnixVST" (stand-alone
    edition), are this class. It keeps what both share (the engine, the parameters, the
    requests, the state's entry) and hands each block to the edition given at
    construction, which owns its clock and the parts only it uses (ProcessorEdition). */
class VarnixAudioProcessor : public varnix::MidiPluginBase,
                             public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Edition = varnix::Edition;

    /** Builds a whole instance on the calling thread (any thread; see the .cpp). deviceLink:
        the link to the Max device; nullptr gives the link that sends nothing. */
    explicit VarnixAudioProcessor (Edition editionToUse, std::unique_ptr<varnix::DeviceLink> deviceLink = nullptr);
    ~VarnixAudioProcessor() override;

    Edition getEdition() const noexcept { return edition->getEdition(); }
    /** The edition's side of this instance, with the parts only that edition uses. */
    varnix::ProcessorEdition& getProcessorEdition() noexcept { return *edition; }
    /** What the user interface asks of this instance's edition. */
    const varnix::ProcessorEdition::Facts& getEditionFacts() const noexcept { return edition->getFacts(); }

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: its first block ends every note the plug-in left sounding, then
        the host's MIDI passes; the next played block starts as at a transport start. */
    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** The user interface's factories, handed in by each plug-in's entry point; without
        an editor factory (the processor tests) there is no editor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (VarnixAudioProcessor&);
    void setEditorFactory (EditorFactory factory) noexcept { editorFactory = factory; }
    void setUserInterfaceFactory (varnix::UserInterfaceFactory factory) noexcept { userInterfaceFactory = factory; }

    /** Set by the first paint of an editor, never cleared: a closing editor then stores. */
    void markEditorShown() noexcept { editorShown.store (true); }
    bool wasEditorShown() const noexcept { return editorShown.load(); }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //====== The state tree (message thread only)

    juce::ValueTree& getStateTree() noexcept { return state.getTree(); }
    juce::UndoManager* getUndoManager() const noexcept { return state.getUndoManager(); }
    /** Writes a property that the engine does not hear (the tree's other listeners do). */
    void setStatePropertyQuietly (const juce::Identifier& id, const juce::var& value);
    /** A copy of a property of the state tree; void when the tree lacks it. */
    juce::var getStateProperty (const juce::Identifier& id) const;
    /** True while a pattern load or a refresh writes the tree ("loadingpattern" is 1). */
    bool isLoadingPattern() const;
    /** Writes the engine's values into the state tree without notifying this processor. */
    void refreshStateTree() { state.refreshFromEngine(); }

    /** A copy of the current pattern (the MIDI file export); message thread, no lock. */
    varnix::SequencerConfig copyCurrentPattern() const { return config; }
    /** The keyboard as the audio thread last published it. Message thread only. */
    varnix::KeyboardState copyKeyboardState() const { return keyboardSnapshot.latest(); }
    /** Audio thread, end of every block: publishes the keyboard if it changed (no allocation). */
    void publishKeyboardSnapshot() noexcept
    {
        if (keyboard.takeChanged())
            keyboardSnapshot.publish (keyboard);
    }

    /** The twelve chord cells of a step (1..16); all 0 for other step numbers. */
    std::array<std::int32_t, varnix::chordCellCount> getChordCells (int step) const noexcept;
    /** Writes them behind the state tree's back, one atomic exchange per cell (the chord
        editor's copies); other steps are ignored. Message thread; then markEngineChanged. */
    void exchangeChordCells (int step, const std::array<std::int32_t, varnix::chordCellCount>& cells) noexcept;
    /** Raised after direct engine writes; the editor's timer rewrites the tree from it. */
    void markEngineChanged() noexcept { engineChanged.store (1); }
    bool takeEngineChanged() noexcept { return engineChanged.exchange (0) != 0; }

    /** The host parameters ("deviceid" and "pattern", or "pattern" and "internal"). */
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    /** The current value of an integer host parameter; 0 when there is none with that ID. */
    int getPatternParameter (const juce::String& parameterId) const;
    /** "pattern" loads a pattern; "deviceid" sets the device id and the link ports. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //====== The engine: cells written by single atomic exchanges, read by the player without a lock

    varnix::SequencerConfig& getSequencerConfig() noexcept { return config; }
    const varnix::SequencerConfig& getSequencerConfig() const noexcept { return config; }
    /** Owned by the audio thread; message-thread setters post to it. */
    varnix::KeyboardState& getKeyboardState() noexcept { return keyboard; }
    varnix::MidiMappingTable& getMidiMappingTable() noexcept { return midiMapping; }
    /** Run by the audio thread only (tests stand in for it). */
    varnix::SequencerPlayer& getPlayer() noexcept { return player; }

    static float toStoredValue (const juce::Identifier& id, const juce::var& value) noexcept;
    static juce::var fromStoredValue (const juce::Identifier& id, float stored);
    /** The stored form of the engine's value; families are named by their first member. */
    float getValueFor (const juce::Identifier& id, int index, int subIndex) const noexcept;
    /** Writes the engine value; "rootnote" and "scalenotes" also reach the keyboard. */
    void setValueFor (const juce::Identifier& id, float stored, int index, int subIndex) noexcept;
    /** The default of a pattern value under the current global settings. */
    juce::var getDefaultValue (const juce::Identifier& id) const;

    //====== Patterns (message thread unless said otherwise)

    /** Blocks 0 edit, 1..16 user patterns, 17 snapshot, 18 default pattern. */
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
    /** Writes into every user pattern; filled ones (but exceptPattern) reach the device when alsoFilled. */
    void setStoredValueInAllPatterns (const juce::Identifier& id, float value, bool alsoFilled, int exceptPattern);

    // Stores and loads (PatternLoads).
    void storePattern (int pattern, bool sendToDevice) { patternLoads.storePattern (pattern, sendToDevice); }
    bool loadPattern (int pattern, bool storeModifiedFirst = false, int patternNumber = 0)
    {
        return patternLoads.loadPattern (pattern, storeModifiedFirst, patternNumber);
    }
    void loadDefaultPattern() { loadPattern (defaultBlock, true); }
    bool isPatternModified (int pattern) { return bank.isModified (pattern); }
    void clearPattern (int pattern) { patternLoads.clearPattern (pattern); }
    /** Any thread: what the host keeps changed outside a store and the state tree. */
    void markHostStateChanged() noexcept { patternLoads.markHostStateChanged(); }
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
    /** Rewrites every MIDI-controller track's "automation-midi-info" from the database. */
    void refreshAutomationParameterNames (int targetDeviceId);

    //====== Events: listener lists, requests to the message thread, edit stamps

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
    void callControllerLearnedListeners (int controller, int value) { events.callControllerLearnedListeners (controller, value); }

    /** Any thread: asks the message thread for something (see Request). */
    bool raiseRequest (Request r) noexcept { return events.requests.raise (r); }
    /** Clears a request; true when it was raised. The editor's timer takes its own. */
    bool takeRequest (Request r) noexcept { return events.requests.take (r); }
    bool isRequestRaised (Request r) const noexcept { return events.requests.isRaised (r); }
    /** Message thread: the one drain loop of the requests and queued listener calls. */
    void drainRequests() { events.drain(); }

    /** Edit stamps and the editor's holds, shared with the background and audio threads. */
    varnix::EditStamps& getEditStamps() noexcept { return events.stamps; }
    void markPatternEdited() noexcept;
    void markMidiModeEdited() noexcept;
    void markMidiThruEdited() noexcept;

    /** The host track's name and colour from the Max device. Message thread only. */
    varnix::TrackInfo& getTrackInfo() noexcept { return *trackInfo; }
    /** What every editor of this instance draws with, made when the first editor opens.
        Message thread only; throws std::logic_error without a factory. */
    varnix::UserInterfaceResources& getUserInterfaceResources();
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

    //====== Audio thread entry points (the editions' blocks run them; tests drive them directly)

    /** The MIDI input of a block as the Max for Live edition takes it (BlockMidiInput). */
    void processMidiInput (const juce::MidiBuffer& midi) noexcept { blockMidiInput.process (midi); }
    int getFirstNoteOnSample() const noexcept { return blockMidiInput.getFirstNoteOnSample(); }
    bool wasStopRequested() const noexcept { return blockMidiInput.wasStopRequested(); }
    /** Before a block (LV2): the bytes the host holds for MIDI; thru stays within them. */
    void setHostMidiOutputBytes (int bytes) noexcept { thru.setHostOutputBytes (bytes); }

    /** The player's pattern-end callback: cell work and requests only. */
    void advanceToNextPattern() noexcept { patternLoads.advanceToNextPattern(); }
    /** loadPattern (pattern, true) as the audio thread may run it: cells and requests. */
    void loadPatternFromAudioThread (int pattern) noexcept { patternLoads.loadPatternFromAudioThread (pattern); }
    int findFilledPattern (int k) const noexcept { return bank.findFilledPattern (k); }
    int nextFilledPattern (int pattern) const noexcept { return bank.nextFilledPattern (pattern); }
    int randomFilledPattern (int pattern) const noexcept { return bank.randomFilledPattern (pattern); }
    /** The pattern-end callback in the player's form. */
    varnix::PatternEndCallback getPatternEndCallback() noexcept { return patternLoads.getPatternEndCallback(); }

    /** Turns the editor's audition requests into notes at sample 0 (PreviewNotes). */
    void renderPreviewNotes (juce::MidiBuffer& midi) noexcept;
    /** The automation learn sweep's message of the block (LearnSweep). */
    void sendMidiPing (juce::MidiBuffer& midi) noexcept { learnSweep.render (midi, sampleRate, blockSize); }
    /** The clock's play flag; written by the audio thread, read by the user interface. */
    bool isTransportPlaying() const noexcept { return transportPlaying.get() != 0; }

    //====== MIDI learn and the automation learn sweep (message thread)

    /** The numbers the mapping dialog's MIDI learn captures on the audio thread. */
    varnix::MidiLearnCapture& getLearnedNotes() noexcept { return learnedNotes; }
    varnix::MidiLearnCapture& getLearnedControllers() noexcept { return learnedControllers; }
    /** Hands a running capture's numbers to the callbacks, oldest first, and empties it. */
    void drainLearnedNumbers (const std::function<void (int note)>& noteLearned,
                              const std::function<void (int controller)>& controllerLearned);

    /** Starts the learn sweep of track 0..7 now, or stops it (-1). Others are ignored. */
    void setLearnTrack (int track) { learnSweep.setTrack (track); }
    int getLearnTrack() const noexcept { return learnSweep.getTrack(); }
    /** Milliseconds since the running automation learn started; 0 when none runs. */
    int getLearnElapsedMillis() const noexcept { return learnSweep.getElapsedMillis(); }
    void startAutomationLearn (int track) { learnSweep.start (track); }
    void stopAutomationLearn (int track) { learnSweep.stop (track); }

    //====== The session with the Max device (without one in the stand-alone edition).

    varnix::DeviceSession& getDeviceSession() noexcept { return session; }
    const varnix::DeviceSession& getDeviceSession() const noexcept { return session; }
    std::array<int, 7> getMidiThruValues() const;
    std::array<int, 13> getMidiModeValues() const;

    //====== Stand-alone edition "VarnixVST" (message thread)

    /** The edition's host part (host chunk, hand-over, host notice). */
    varnix::StandaloneHost& getStandaloneHost() noexcept { return edition->getStandaloneHost(); }
    /** Removes the Live-parameter target of automation track 1..8. */
    void resetAutomationTrack (int track);
    /** The process-wide value of sequencer_transport_mode (1 sample rate, 2 time code). */
    static std::atomic<int>& sequencerTransportMode() noexcept;

    /** Start-up work on files, the database and process-wide values (constructor only). */
    void initialiseApplication();

    // Test access: stand-ins for the outside world.
    void setHostKindForTesting (HostKind kind) noexcept { session.setHostKind (kind); }
    HostKind getProcessHostKind() const noexcept { return session.getHostKind(); }
    bool getMidiThruKindForTesting (int kind) const noexcept;
    bool getMidiThruChannelForTesting (int channel) const noexcept;
    int getThruSoundingCountForTesting() const noexcept { return thru.getSoundingCount(); }
    int getNumListenersForTesting() const noexcept { return events.getNumListeners(); }

private:
    std::atomic<bool> editorShown { false };
    std::atomic<std::uint8_t> engineChanged { 0 };
    juce::AudioProcessorValueTreeState parameters;
    varnix::SequencerConfig config;
    varnix::KeyboardState keyboard;
    mutable varnix::PublishedSnapshot<varnix::KeyboardState> keyboardSnapshot;
    varnix::MidiMappingTable midiMapping;
    varnix::PatternBank bank { config };
    /** The state tree and its way into the engine (message thread only). */
    varnix::ProcessorStateOutlet stateOutlet { session, events, transportPlaying, player };
    varnix::StateBridge state { config, keyboard, stateOutlet };

    /** Listeners, requests and edit stamps; stopped first in the destructor. */
    varnix::ProcessorEvents events { [this] (Request r) { handleRequest (r); } };
    void handleRequest (Request r);
    void buildSlotTable();
    void shutdownEngineState();
    varnix::MidiLearnCapture learnedNotes;
    varnix::MidiLearnCapture learnedControllers;
    varnix::SequencerPlayer player { config, &keyboard, varnix::PatternLoads::endCallbackOf (patternLoads) };
    varnix::ByteCell transportPlaying;
    // Set by prepareToPlay, read on the audio thread.
    int blockSize = 0;
    double sampleRate = 0.0;
    varnix::BlockMidiOutput midiOutput;
    /** MIDI thru, and in either edition the notes that passed a bypass by. Audio thread. */
    varnix::MidiThruOutput thru;
    bool bypassed = false;
    /** Audio thread, first bypassed block: note-offs of all sounding, then the host's events. */
    void endPlaybackForBypass (juce::MidiBuffer& midi) noexcept;
    static bool isOnMessageManagerThread() noexcept { return varnix::ProcessorEvents::isOnMessageManagerThread(); }

    std::unique_ptr<varnix::TrackInfo> trackInfo { std::make_unique<varnix::TrackInfo>() };
    EditorFactory editorFactory = nullptr;
    varnix::UserInterfaceFactory userInterfaceFactory = nullptr;
    std::unique_ptr<varnix::UserInterfaceResources> ui;

    /** The thread that built the processor (not JUCE's message thread under the Linux VST3
        wrapper): only "deviceid" still connects on it (see parameterChanged). */
    bool isOnConstructionThread() const noexcept { return juce::Thread::getCurrentThreadId() == constructionThreadId; }
    juce::Thread::ThreadID constructionThreadId = nullptr;
    // A use of the process's crash hook, taken by start-up and given back by the destructor.
    bool usesCrashHandler = false;

    /** The edition, with the parts only it uses; declared after the parts it works with. */
    const std::unique_ptr<varnix::ProcessorEdition> edition;
    /** Stores and loads of the current pattern; the edition says where a store goes. */
    varnix::PatternLoads patternLoads { { config, keyboard, bank, events, *edition } };
    varnix::BlockMidiInput blockMidiInput;
    varnix::LearnSweep learnSweep { config, player.automationLearnActive, events, *edition };
    varnix::ProcessorSessionOwner sessionOwner { patternLoads, parameters, player };
    /** Declared after every part its background thread watches, so it stops first. */
    varnix::DeviceSession session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnixAudioProcessor)
};

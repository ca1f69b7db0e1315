#pragma once

#include "engine/MidiMapping.h"
#include "engine/SequencerConfig.h"
#include "processor/PatternBank.h"
#include "processor/ProcessorEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace varnix
{
class StateBridge;

/** The host's side of the stand-alone edition "VarnixVST" outside the audio thread: the
    instance's state as the host chunk, its hand-over when the host calls on a thread of
    its own, the host parameters following a restore, and the notice that makes the host
    mark its project as changed (its parameter "internal").

    The state tree is written on the message thread only. writeChunk and readChunk run on
    whichever thread the host calls them on: off the message thread the chunk properties
    are read from a mirror, and a restore puts the pattern blocks and the restored pattern
    into the engine at once (cell work) and hands the rest over to the message thread. The
    Max for Live edition keeps its state in the Max device and never starts this part. */
class StandaloneHost
{
public:
    /** What the part asks of the processor that owns it. Message thread, but
        storePattern, which writeChunk also runs on a host's own thread. */
    struct Owner
    {
        virtual ~Owner() = default;
        virtual void storePattern (int pattern) = 0;
        virtual void loadPattern (int pattern) = 0;
        /** A host's own thread: the restored pattern into the engine, cells only, without
            storing the current one first; false when its block could not be applied. */
        virtual bool loadRestoredPatternFromHostThread (int pattern) noexcept = 0;
    };

    struct Parts
    {
        SequencerConfig& config;
        PatternBank& bank;
        StateBridge& state;
        MidiMappingTable& midiMapping;
        ProcessorEvents& events;
        juce::AudioProcessorValueTreeState& parameters;
    };

    StandaloneHost (Parts parts, Owner& owner);
    ~StandaloneHost();

    /** Start-up, message thread: the mirror of the chunk properties starts. */
    void start();
    /** The mirror stops listening to the tree (destruction). */
    void stop();

    /** The host chunk of the instance; a pending restore is returned as it came. */
    void writeChunk (juce::MemoryBlock& destination);
    /** Any thread: restores now on the message thread. Elsewhere the pattern blocks and
        the restored pattern go into the engine at once, so that the next block plays them,
        and the rest of the chunk (the state tree's settings, the mappings, the host
        parameters) is handed over to the message thread. */
    void readChunk (const void* data, int sizeInBytes);
    /** Message thread: the rest of a chunk the host handed over on another thread. */
    void applyPendingChunk();

    /** Message thread: touches "internal" so that the host marks its project as changed. */
    void notifyHostOfStateChange();
    /** How old a stamp is before its notice goes to the host. */
    static constexpr std::int64_t hostNoticeDelayMs = 500;
    /** Any thread: clears the stamp when it is at least minimumAge old at now; true if it did. */
    bool takeHostNoticeOlderThan (std::int64_t now, std::int64_t minimumAge) noexcept;
    /** Message thread, as an editor closes: a notice still waiting for its stamp to age (the
        store of an edit at the close) is given now, before the user can save the project,
        not half a second later or at the next opening of an editor, when the host may have
        saved the change meanwhile and would take the late notice for a new one. */
    void announcePendingNoticeAtEditorClose();
    /** True while notifyHostOfStateChange touches "internal", or while a restore moves
        the host parameters (or a load moves "pattern" under an LV2 host): their echo into
        parameterChanged then asks for nothing. */
    bool isHostNoticeBusy() const noexcept { return hostNoticeBusy.load(); }
    bool areParametersFollowingRestore() const noexcept { return parametersFollowingRestore.load(); }
    /** Message thread, after a load moved the engine to another pattern: under an LV2 host
        the host parameter "pattern" names the pattern that plays, as after a restore. The
        LV2 client tells the host the new value (patch:Set); the processor's own echo loads
        nothing. Under a VST3 host nothing happens: the host would take the change for an
        edit of its project. */
    void showPlayingPatternInHostParameter();
    /** Wall-clock ms of the last change of what the chunk carries: a store into any block
        but the snapshot, an edit of a setting of the instance, a changed mapping, a stored
        cell written or a stored pattern cleared; 0 = nothing to announce. An open editor's
        timer clears it with takeHostNoticeOlderThan and calls notifyHostOfStateChange once it
        is 500 ms old; an editor's close does so at once. Any thread. */
    std::atomic<std::int64_t>& hostNoticeStamp() noexcept { return lastStateChangeTime; }
    /** Any thread: something the chunk carries changed outside the state tree (the mapping
        table, a stored pattern); the host hears of it as of a store. The tree's settings
        stamp by themselves, unless a chunk being read writes them. */
    void markStateChanged() noexcept;
    /** Any thread: a pattern store changed what the chunk carries. As markStateChanged,
        unless writeChunk made the store on this thread: the chunk being written holds it,
        and a notice would mark the host's project changed right after it saved. */
    void markPatternStored() noexcept;

    /** Whether the chunk carries a property of the state tree. */
    static bool isChunkProperty (const juce::Identifier& id) noexcept;

private:
    /** Where the pattern blocks of a chunk the message thread reads come from. */
    enum class PatternCells
    {
        fromChunk,      ///< read from the chunk here, then its pattern is loaded
        restoredAlready ///< the host's thread put them and its pattern into the engine
    };
    /** Message thread: the chunk reader, then the count and the load of its pattern. */
    void restoreFromChunk (const void* data, int sizeInBytes, PatternCells patternCells);
    /** A host's own thread, holding pendingStateLock: the chunk's pattern blocks into the
        bank and its pattern into the engine, cell work only. */
    void restorePatternCellsFromChunk (const void* data, int sizeInBytes);
    /** Message thread, after a restore: the host parameters read what was restored. */
    void showRestoredStateInHostParameters();
    /** What the state tree gets for a setting the chunk lacks. */
    juce::var chunkFallbackFor (const juce::Identifier& id) const;
    /** Where the state tree may be written: the message thread, or any thread when the
        process has no message manager. */
    static bool isOnStateThread() noexcept;

    Parts parts;
    Owner& owner;

    std::atomic<bool> hostNoticeBusy { false };
    std::atomic<bool> parametersFollowingRestore { false };
    std::atomic<std::int64_t> lastStateChangeTime { 0 };

    /** The thread of a writeChunk while it stores the current pattern; nullptr otherwise. */
    std::atomic<juce::Thread::ThreadID> chunkStoreThread { nullptr };
    /** Set on the message thread while a chunk is read: what it writes is the state the
        host already has, no change to announce. */
    bool restoringChunk = false;

    /** Copies of the state-tree properties the chunk carries, for a host that asks for the
        state off the message thread, where the tree itself must not be read. Written by the
        message thread (a listener of the tree), read under the lock by any thread. */
    struct ChunkPropertyMirror : private juce::ValueTree::Listener
    {
        explicit ChunkPropertyMirror (StandaloneHost& h) : host (h) {}
        ~ChunkPropertyMirror() override { stop(); }
        void start (juce::ValueTree tree);
        void stop();
        /** A flat tree with the mirrored properties. */
        juce::ValueTree copy() const;

    private:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;

        StandaloneHost& host;
        juce::ValueTree observed;
        juce::CriticalSection lock;
        juce::NamedValueSet values;
    };
    ChunkPropertyMirror chunkPropertyMirror { *this };

    /** A chunk handed over off the message thread, waiting for applyPendingChunk. The lock
        also keeps the pattern blocks' writers apart: a restore on a host's thread writes
        them while holding it, the message thread takes it for each block it writes. The
        audio thread never takes it. */
    juce::CriticalSection pendingStateLock;
    juce::MemoryBlock pendingStateChunk;
    bool stateChunkPending = false;
    /** Counts the chunks handed over, so that reading one never drops a newer one. */
    int pendingStateSerial = 0;
    /** Signalled by the message thread once it has read a handed-over chunk. */
    juce::WaitableEvent stateChunkApplied;
    /** How long readChunk off the message thread waits for it to read the chunk. */
    static constexpr int stateHandOverWaitMillis = 1000;

    /** Runs applyPendingChunk on the message thread; cancelled when the part goes. */
    struct StateRestoreUpdate : private juce::AsyncUpdater
    {
        explicit StateRestoreUpdate (StandaloneHost& h) : host (h) {}
        ~StateRestoreUpdate() override { cancelPendingUpdate(); }
        void request() { triggerAsyncUpdate(); }
        void handleAsyncUpdate() override { host.applyPendingChunk(); }
        StandaloneHost& host;
    };
    StateRestoreUpdate stateRestoreUpdate { *this };

    JUCE_DECLARE_NON_COPYABLE (StandaloneHost)
};
} // namespace varnix

#pragma once

#include "engine/Edition.h"
#include "engine/KeyboardState.h"
#include "engine/MidiMapping.h"
#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"
#include "processor/PatternBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace varnix
{
class BlockMidiInput;
class DeviceSession;
class LearnSweep;
class MidiLearnCapture;
class MidiThruOutput;
class PatternLoads;
class ProcessorEvents;
class StandaloneHost;
class StateBridge;

/** What differs between the two plug-ins on the processor's side: one implementation
    per edition, chosen when the processor is built ("Varnix", the Max for Live
    edition, in editions/maxforlive; "VarnixVST", the stand-alone edition, in
    editions/standalone). Each owns its audio-thread state and the parts only it uses;
    the processor keeps what both share and hands each block to its edition. The
    engine's differences are given to the engine itself.

    The variation points: the name and host parameters, the block (transport clock and
    MIDI routing), the state kept in the host, the Max device (link gates, its messages,
    the settings stored in it) and where a stored pattern goes. */
class ProcessorEdition
{
public:
    /** What the user interface asks of an edition. Fixed per edition, and answerable
        from the edition value alone: the editor's pure functions take that value. */
    struct Facts
    {
        /** The stand-alone edition keeps its patterns in the host's project (and lays out
            its editor for a host without a Max device). */
        bool keepsPatternsInHostProject;
        /** The editor covers itself with the unsupported-host notice outside Live or
            without a device id. */
        bool needsHostCheck;
        /** Any mouse button frees the next MIDI export (else only the left one). */
        bool exportFreedByAnyButton;
        /** The help texts count transposition in semi-tones (else in half-notes). */
        bool helpTextsSaySemitones;
        /** What the name of an exported MIDI file starts with. */
        const char* midiExportFilePrefix;
    };

    /** The processor's shared parts an edition works with. Every one of them is built
        before the edition's first call and outlives the edition. */
    struct Parts
    {
        /** The plug-in: its play head and the format it runs in. */
        juce::AudioProcessor& plugin;
        juce::AudioProcessorValueTreeState& parameters;
        SequencerConfig& config;
        KeyboardState& keyboard;
        MidiMappingTable& midiMapping;
        PatternBank& bank;
        StateBridge& state;
        ProcessorEvents& events;
        SequencerPlayer& player;
        /** The clock's play flag, read by the user interface. */
        ByteCell& transportPlaying;
        LearnSweep& learnSweep;
        /** The numbers MIDI learn captures for the mapping dialog. */
        MidiLearnCapture& learnedNotes;
        MidiLearnCapture& learnedControllers;
        /** The MIDI input decoding and mapped functions of the block. */
        BlockMidiInput& midiInput;
        /** MIDI thru, and the notes that passed the bypassed plug-in by (prepared with the
            block's output, whose room it shares). */
        MidiThruOutput& thru;
        /** The session with the Max device (without a device in the stand-alone edition). */
        DeviceSession& session;
        PatternLoads& patterns;
    };

    static const Facts& factsOf (Edition edition) noexcept;
    const Facts& getFacts() const noexcept { return factsOf (getEdition()); }

    virtual ~ProcessorEdition() = default;

    static std::unique_ptr<ProcessorEdition> create (Edition edition, const Parts& parts);
    /** The host parameters; the order of creation is the host's parameter index. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (Edition edition);

    virtual Edition getEdition() const noexcept = 0;
    virtual juce::String getName() const = 0;

    /** End of construction, after start-up (message thread). */
    virtual void initialise() = 0;
    virtual void prepareToPlay (double sampleRate, int maximumBlockSize) = 0;
    /** Audio thread, between the processor's start of a block (keyboard settings taken,
        output cleared) and its hand-over of output to the host: the clock, the MIDI
        routing and everything the block adds to output. Never allocates, locks or calls
        listeners. */
    virtual void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                               juce::MidiBuffer& output) noexcept = 0;
    /** Audio thread, the first block the host bypasses: the clock stops (its note-offs into
        output at sample 0) so that the next played block starts as at a transport start. */
    virtual void stopForBypass (juce::MidiBuffer& output) noexcept = 0;
    /** Audio thread, every block the host bypasses, after stopForBypass: the transport goes
        on behind the bypass. */
    virtual void followHostWhileBypassed (int numSamples) noexcept = 0;
    virtual void getStateInformation (juce::MemoryBlock& destination) = 0;
    virtual void setStateInformation (const void* data, int sizeInBytes) = 0;

    /** True when a Max device is at the other end. Asked once, when the processor builds
        its device session: the session's gates, sends and message handlers follow it. */
    virtual bool talksToDevice() const noexcept = 0;
    /** The MIDI input carries the Max device's channel code (audio thread). */
    virtual bool decodesDeviceChannelCode() const noexcept = 0;

    /** The learn sweep's message for a track (0-based), at sample 0. Audio thread. */
    virtual void addLearnPing (juce::MidiBuffer& midi, int track, int controller, int value) const noexcept = 0;

    // ---- where stored patterns go ----
    /** Whether a user pattern (1..16) may be stored now. */
    virtual bool mayStoreUserPattern() const noexcept = 0;
    /** After storePattern wrote the block; announced when a user pattern was stored with
        its sends (the filled count is already up to date). Message thread. */
    virtual void patternStored (int block, bool announced) = 0;
    /** The number a load gives the state: patternNumber when the edition honours it. */
    virtual int loadTarget (int pattern, int patternNumber) const noexcept = 0;
    /** Whether loading `pattern` stores the modified current pattern first. Any thread:
        cell work only; the modified test takes its snapshot where the comparer's is. */
    virtual bool storesBeforeLoad (int pattern, int current, PatternBank::Comparer comparer) noexcept = 0;
    /** Message thread: current was stored before a load. */
    virtual void storedBeforeLoad (int current) = 0;
    /** Message thread: patterns (bit p) stored by loads off the message thread. */
    virtual void storedOffMessageThread (std::uint32_t patterns) = 0;

    /** Any thread: what the host keeps in its project changed outside a store and outside
        the state tree (a stored cell, the mapping table). */
    virtual void hostStateChanged() noexcept = 0;

    // ---- the host's side (the stand-alone edition's host part; nothing in the other) ----
    /** The part that keeps the state in the host's project (never started where the host
        keeps none). */
    virtual StandaloneHost& getStandaloneHost() noexcept = 0;
    /** While the host is told of a store or a restore: its echo of "pattern" loads nothing. */
    virtual bool ignoresPatternParameterEcho() const noexcept { return false; }
    /** Message thread, after a load: the host parameter "pattern" shows what plays. */
    virtual void followPatternInHost() {}
};
} // namespace varnix

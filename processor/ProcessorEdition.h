#pragma once

#include "engine/Edition.h"
#include "processor/PatternBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

class VarnixAudioProcessor;

namespace varnix
{
/** What differs between the two plug-ins on the processor's side: one implementation
    per edition, chosen when the processor is built ("Varnix", the Max for Live
    edition, in MaxForLiveEdition.cpp; "VarnixVST", the stand-alone edition, in
    StandaloneEdition.cpp). The engine's differences are given to the engine itself.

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

    static const Facts& factsOf (Edition edition) noexcept;
    const Facts& getFacts() const noexcept { return factsOf (getEdition()); }

    virtual ~ProcessorEdition() = default;

    static std::unique_ptr<ProcessorEdition> create (Edition edition, VarnixAudioProcessor& processor);
    /** The host parameters; the order of creation is the host's parameter index. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (Edition edition);

    virtual Edition getEdition() const noexcept = 0;
    virtual juce::String getName() const = 0;

    /** End of construction, after start-up (message thread). */
    virtual void initialise() = 0;
    virtual void prepareToPlay (double sampleRate, int maximumBlockSize) = 0;
    /** Audio thread: the whole block. Never allocates, locks or calls listeners. */
    virtual void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept = 0;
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
};
} // namespace varnix

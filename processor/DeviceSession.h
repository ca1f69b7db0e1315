#pragma once

#include "engine/MidiMapping.h"
#include "engine/SequencerConfig.h"
#include "processor/PatternBank.h"
#include "processor/ProcessorEvents.h"
#include "storage/HostKind.h"

// Header-only: what the processor hands to the Max device and the device's typed events,
// without the link library.
#include "maxlink/DeviceLink.h"
#include "maxlink/LinkMessageHandler.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace varnix
{
class BackgroundThread;
class KeyboardState;
class MidiLearnCapture;
class StateBridge;
class TrackInfo;

/** The session with the Max device of the "Varnix" edition: the link, the gates every
    send passes, the sends, the device's messages and the background thread that hands
    expired edits and pattern changes over to the message thread.

    An instance of the stand-alone edition has a session too, built without a device at
    the other end: its gates stay shut, it sends nothing and ignores every message, so
    no caller asks which edition runs.

    Message thread, unless said otherwise. The gates and the link state are atomics: a
    pattern load on the audio thread asks the gates too. */
class DeviceSession final : public LinkMessageHandler
{
public:
    /** What the session asks of the processor that owns it. Message thread. */
    struct Owner
    {
        virtual ~Owner() = default;
        /** The processor's loadPattern. */
        virtual bool loadPattern (int pattern, bool storeModifiedFirst, int patternNumber) = 0;
        /** The current value of the host parameter "pattern". */
        virtual int getHostPatternParameter() const = 0;
        /** The device answered "enableeditor": the stopped player sends automation
            values from now on. */
        virtual void deviceAnswered() noexcept = 0;
    };

    /** The parts of the processor the session reads and writes. */
    struct Parts
    {
        SequencerConfig& config;
        KeyboardState& keyboard;
        PatternBank& bank;
        StateBridge& state;
        MidiMappingTable& midiMapping;
        ProcessorEvents& events;
        TrackInfo& trackInfo;
        const MidiLearnCapture& learnedNotes;
        const MidiLearnCapture& learnedControllers;
    };

    /** withDevice: a Max device is at the other end (the "Varnix" edition). The session
        takes the link to it (nullptr: the link that sends nothing) and becomes the
        handler of its messages. */
    DeviceSession (bool withDevice, Parts parts, Owner& owner, std::unique_ptr<DeviceLink> link = nullptr);
    ~DeviceSession() override;

    /** True when a Max device is at the other end; fixed at construction. */
    bool hasDevice() const noexcept { return withDevice; }

    //==============================================================================
    // Connection

    /** Replaces the link to the Max device and becomes the handler of its messages;
        nullptr gives the link that sends nothing. Message thread. */
    void setDeviceLink (std::unique_ptr<DeviceLink> link);
    bool connectOscLink();
    void disconnectOscLink();
    /** The host parameter "deviceid" moved: sets the id and the ports, and connects now
        when connectHere, else asks the message thread to. Any thread. */
    void deviceIdChanged (float newValue, bool connectHere);
    /** The ports are set; connects and sends the two start-up messages. */
    void connectToDevice();
    /** Stops the background thread and closes the link: no message of the device may
        reach a processor that is being destroyed. */
    void shutdown();

    //==============================================================================
    // Gates. Any thread.

    bool isLinkConnected() const noexcept;
    bool isDeviceLinkReady() const noexcept;
    bool canSendToDevice() const noexcept;
    bool isDeviceValuesLoaded() const noexcept { return deviceValuesLoaded.load(); }
    int getDeviceVersion() const noexcept { return deviceVersion.load(); }
    int getMappingTrack() const noexcept { return mappingTrack.load(); }
    /** The pattern the edit block is an edit copy of (its "layout" is 2), else 0. */
    int getEditCopyPattern() const noexcept;
    /** The kind of host this process runs in, as the gates see it. */
    HostKind getHostKind() const noexcept { return (HostKind)hostKind.load(); }
    /** Start-up takes the process's host kind once; tests may replace it. */
    void setHostKind (HostKind kind) noexcept { hostKind.store ((int)kind); }

    //==============================================================================
    // Sends

    void sendLinkMessage (const juce::String& category, const juce::String& command);
    void sendLinkMessage (const juce::String& category, const juce::String& command, int value);
    void sendStorePreset (const juce::String& name, int index, float value);
    void sendStorePreset (const juce::String& name, int index, const juce::String& text);
    void sendStorePreset (const juce::String& name, int index, int value, int base);
    void sendAutomationMode (int track0, int mode);
    void storePatternInDevice (int pattern, bool skipStore, int slot);
    void deletePatternInDevice (int pattern);
    void sendPatternControl();
    void requestStoredParams();
    void sendInitAutomationMode();
    void sendLoadPresetData();
    void sendToggleTransport();
    /** The answer to "enableeditor". */
    void sendLoaded();
    /** Track 1..8, or 0 for none (the mapping ended); other numbers are ignored. */
    void startMapping (int track);
    void deleteMapping (int track);
    /** Writes into every user pattern; the filled ones (but exceptPattern) also reach the
        device when alsoFilled. */
    void setStoredValueInAllPatterns (const juce::Identifier& id, float value, bool alsoFilled, int exceptPattern);

    // The MIDI settings the device keeps for the Live set.
    void storeMidiMapping();
    void storeMidiThru();
    void storeMidiMode();
    void sendMidiThruParameter (bool force);
    /** One record text per mapped function 2..21, ascending. */
    juce::StringArray getMappingRecords();
    /** A MIDI play value or a thru kind was edited: the device stores the set once the
        edits rest. Any thread; nothing waits for the stamp without a device. */
    void midiModeEdited() noexcept;
    void midiThruEdited() noexcept;

    /** Message thread, from the drain loop: the engine moved on to `pattern`; the device
        hears of it unless it chose that pattern itself through the host parameter. */
    void announcePattern (int pattern);
    /** From the drain loop: one of the session's requests (connectLink, storeMidiMode,
        storeMidiThru, storeMidiMapping). */
    void handleRequest (Request request);

    //==============================================================================
    // Background thread

    /** Creates and starts the background thread unless it exists. */
    void startWorkerThreads();
    bool isBackgroundThreadRunning() const noexcept;
    /** Rounds the background thread has run to their end (0 without one). */
    std::uint32_t getBackgroundRoundsCompleted() const noexcept;

    //==============================================================================
    // The device's messages (LinkMessageHandler)

    void paramsReceived (const PatternParamsMessage&) override;
    void patternChangeModeReceived (int value) override;
    void midiModeReceived (const MidiModeMessage&) override;
    void midiThruReceived (const MidiThruMessage&) override;
    void midiMappingReceived (const juce::StringArray& records) override;
    void muteNotesReceived (bool on) override;
    void muteAutomationReceived (bool on) override;
    void midiCcReceived (int track0, int controller) override;
    void midiInfoReceived (int track0, const juce::String& text) override;
    void automationModeReceived (int track0, int mode) override;
    void paramInitValueReceived (int track0, float storedValue) override;
    void automationDeviceIdReceived (int track0, int deviceId) override;
    void automationDeviceInfoReceived (int track0, const juce::String& text) override;
    void trackInfoReceived (const TrackInfoMessage&) override;
    void enableEditorReceived() override;
    void parameterIdReceived (int parameterId) override;
    void parameterInfoReceived (const ParameterInfoMessage&) override;
    void setHoldReceived (bool on) override;
    void setMuteReceived (bool on) override;
    void setPatternReceived (int requestedPattern) override;
    void maxVersionReceived (int version) override;

    //==============================================================================
    // Test access: stand-ins for the outside world.

    void setDeviceLinkForTesting (std::unique_ptr<DeviceLink> link);
    void setLinkStateForTesting (bool connected, int version, int id, bool valuesLoaded) noexcept;

private:
    /** Writes a state property for the device without running the engine's handler. */
    void setStateFromDevice (const juce::Identifier& id, const juce::var& value);

    const bool withDevice;
    Parts parts;
    Owner& owner;

    std::unique_ptr<DeviceLink> deviceLink { std::make_unique<DeviceLink>() };

    // Written on the message thread, read by the gates on any thread.
    std::atomic<int> deviceId { 0 };
    std::atomic<int> oscSendPort { 0 };
    std::atomic<int> oscReceivePort { 0 };
    std::atomic<bool> oscConnected { false };
    std::atomic<int> mappingTrack { 0 };
    std::atomic<bool> deviceValuesLoaded { false };
    std::atomic<int> deviceVersion { 0 };
    /** HostKind of the process, taken once at construction (tests may replace it). */
    std::atomic<int> hostKind { (int)HostKind::other };

    /** The pattern the background thread last announced; 0 makes it announce again.
        Written by the background thread and the "setpattern" handler. */
    std::atomic<int> announcedPattern { 0 };

    std::unique_ptr<BackgroundThread> backgroundThread;

    JUCE_DECLARE_NON_COPYABLE (DeviceSession)
};
} // namespace varnix

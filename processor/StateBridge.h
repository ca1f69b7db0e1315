#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerConfig.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>

namespace varnix
{
struct IdentifierInfo;

/** MIDI thru selection: seven kind flags (notes, aftertouch, pitchbend, modwheel, cc,
    programchange, consumed), then channels 1..16, 0/1 each. Written on the message
    thread, read by the stand-alone edition's MIDI routing on the audio thread: engine
    cells, so each flag is one atomic byte. */
struct MidiThruFlags
{
    ByteCell kinds[7] {};
    ByteCell channels[16] {};
};

/** The instance's state tree and the way between it and the engine.

    Every change of a property of the tree becomes atomic writes into the engine's
    cells (SequencerConfig) or a posted change of the keyboard (KeyboardState); a pattern
    load goes the other way, refreshFromEngine writing the engine's values back into the
    tree without hearing them again. What a change means beyond the engine (a message
    for the Max device, an edit stamp, a listener call) goes to the Outlet.

    Message thread only: the tree, its listeners and the Outlet's calls. */
class StateBridge : private juce::ValueTree::Listener
{
public:
    /** What a state change causes outside the engine. Message thread. */
    struct Outlet
    {
        virtual ~Outlet() = default;
        /** "values" command value to the Max device ("hold", "mute"). */
        virtual void sendDeviceValue (const juce::String& command, int value) = 0;
        /** A global or per-track preset the Max device keeps. */
        virtual void storeDevicePreset (const juce::String& name, int index, int value, int base) = 0;
        virtual void storeDevicePreset (const juce::String& name, int index, const juce::String& text) = 0;
        /** The mode of an automation track (0-based), for the Max device. */
        virtual void sendAutomationMode (int track, int mode) = 0;
        /** A MIDI play value or a MIDI thru selection was edited. */
        virtual void midiModeEdited() = 0;
        virtual void midiThruEdited() = 0;
        /** Any change after start-up counts as an edit of the pattern. */
        virtual void patternEdited() = 0;
        /** The target of an automation track (0-based) changed. */
        virtual void mappingInfoChanged (int track) = 0;
        /** Whether the player runs now (a stopped one sends changed rest values). */
        virtual bool isSequencerPlaying() const noexcept = 0;
    };

    StateBridge (SequencerConfig& config, KeyboardState& keyboard, Outlet& outlet);
    ~StateBridge() override;

    /** Start-up: names the identifier families, builds the slot table, listens to the
        tree, seeds it with the pattern defaults (which reach the engine) and with the
        instance settings from the global settings (which do not yet). */
    void seed();
    /** Start-up, after seed: the MIDI play and MIDI thru settings of the tree go into
        the engine at once. */
    void applyMidiSettings();
    /** End of start-up: from now on every change counts as a pattern edit. */
    void startTrackingEdits() noexcept { started = true; }
    bool hasStarted() const noexcept { return started; }
    /** The tree is no longer heard (destruction). */
    void stopListening();

    juce::ValueTree& getTree() noexcept { return tree; }
    const juce::ValueTree& getTree() const noexcept { return tree; }
    /** Passed to every write of the tree; always none, so no change is undoable. */
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    /** A copy of a property; void when the tree lacks it. */
    juce::var getProperty (const juce::Identifier& id) const;
    /** True while a pattern load or a refresh writes the tree ("loadingpattern" is 1). */
    bool isLoadingPattern() const;
    /** Writes a property the engine does not hear (other listeners of the tree do): for
        values the engine already holds. */
    void setQuietly (const juce::Identifier& id, const juce::var& value);
    /** Writes the engine's values into the tree without hearing them again. */
    void refreshFromEngine();

    /** The default of a pattern value under the current global settings. */
    juce::var getDefaultValue (const juce::Identifier& id) const;
    /** Writes a stored value into its engine cell; "rootnote" and "scalenotes" also reach
        the keyboard. */
    void setEngineValue (const juce::Identifier& id, float stored, int index, int subIndex) noexcept;

    /** The MIDI thru selection as the engine holds it. */
    const MidiThruFlags& getMidiThru() const noexcept { return midiThru; }
    /** The Max device's thru kinds (0..6) reach the engine without a state change. */
    void setMidiThruKind (int kind, bool on) noexcept;
    /** The seven thru kinds of the tree, in the device's order, 0/1 each. */
    std::array<int, 7> getMidiThruValues() const;
    /** The thirteen MIDI play values of the tree, in the device's order. */
    std::array<int, 13> getMidiModeValues() const;

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void handleNamedProperty (const IdentifierInfo& info, const juce::var& value);
    void handleFamilyProperty (const IdentifierInfo& info, const juce::var& value);
    void propagateMasterStepLength (int previousLength, const juce::var& value);
    void handlePartialMute (bool notes, const juce::var& value);
    void checkRestOutput (int track, int previousRestOutput) noexcept;
    int restOutputOf (int track) const noexcept;

    SequencerConfig& config;
    KeyboardState& keyboard;
    Outlet& outlet;

    juce::ValueTree tree { "vt" };
    juce::UndoManager* undoManager = nullptr;
    MidiThruFlags midiThru;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (StateBridge)
};
} // namespace varnix

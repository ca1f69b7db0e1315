#pragma once

#include "theme/Theme.h"
#include "widgets/Attachments.h"
#include "widgets/ControlMixins.h"

namespace varnix
{
/** Where an automation track's values go: 0 "Live" (a host parameter mapped through the
    Max device), 1 "Midi" (a MIDI controller), 2 "CV". A click toggles Live and Midi; CV
    only ever comes from the state tree. The stand-alone edition's switch is built with the
    list of values it may take ({ 1 } there): it starts at the first and a click moves on
    through the list, so a single value never changes. Message thread only. */
class UIAutomationMode : public juce::Button, public UIStateManager, public StatusBarInfo
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void automationModeChanged (int value) = 0;
    };

    static constexpr int live = 0, midi = 1, cv = 2;

    /** allowedValues empty: the Live/Midi switch of the Max for Live edition. */
    UIAutomationMode (const juce::String& name, Theme& theme, juce::Array<int> allowedValues = {});
    ~UIAutomationMode() override;

    /** Always tells the listeners (last added first), then repaints. */
    void setValue (int newValue);
    int getValue() const noexcept { return value; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The caption and the background colour the switch draws for a value: any value
        other than Midi and CV draws as Live. */
    static juce::String captionFor (int value);
    juce::Colour getBackgroundColour (bool active) const noexcept;
    juce::Colour getCaptionColour() const noexcept { return captionColour; }

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    void clicked() override;

private:
    static int row (int value) noexcept { return value == midi ? 1 : value == cv ? 2 : 0; }

    Theme& theme;
    int value = live;
    const juce::Array<int> allowed;
    juce::ListenerList<Listener> listeners;
    // Rows: Live, Midi, CV; columns: active, not active.
    juce::Colour background[3][2];
    juce::Colour captionColour;

    JUCE_DECLARE_NON_COPYABLE (UIAutomationMode)
};

/** Binds a destination switch to the track's "automation-mode" property (int, the
    switch's coding) in both directions. */
class AutomationModeAttachment : public Attachment, public UIAutomationMode::Listener
{
public:
    AutomationModeAttachment (juce::ValueTree& state, UIAutomationMode& modeSwitch, const juce::Identifier& property,
                              juce::UndoManager* undoManager);
    ~AutomationModeAttachment() override;

    void setWidgetValue (const juce::var& value) override;
    void automationModeChanged (int value) override;

private:
    juce::Component::SafePointer<UIAutomationMode> control;
    bool updating = false;
};
} // namespace varnix

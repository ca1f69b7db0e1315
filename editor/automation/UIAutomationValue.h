#pragma once

#include "editor/steps/StepWidgets.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/UIButton.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"
#include "widgets/UIValueLabel.h"

#include <functional>
#include <memory>

namespace varnix
{
/** The value mode of one automation step: 0 on (the step sends its value), 1 randomize
    (a random value between the track's minimum and maximum), 2 off (the step plays
    without a value); the same coding as the state tree's "1s" properties and the engine.
    Drawn as one of six skin images. It switches on the mouse press, so that the owner can
    start a drag of the new value from the same press. */
class UIAutomationValueSwitch : public UIButton
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void automationValueSwitchChanged (int value) = 0;
    };

    static constexpr int on = 0, randomize = 1, off = 2;

    /** drawingArea: the unscaled size at which the images are fetched (18 x 18). */
    UIAutomationValueSwitch (const juce::String& name, Theme& theme, SkinDrawables& skin,
                             juce::Rectangle<int> drawingArea);
    ~UIAutomationValueSwitch() override;

    /** Always tells the listeners (last added first), then onValueChange, then repaints. */
    void setValue (int newValue);
    int getValue() const noexcept { return value; }

    /** Adds once; null is ignored. Safe to remove while being called. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** After the listeners, on every change of the value. */
    std::function<void()> onValueChange;

    /** The value a click gives: mouseMode is the global setting onoff_mouse_mode (2: the
        left button toggles on/randomize, the right on/off; anything else cycles on,
        randomize, off with the right button going back to on). A value outside 0..2
        stays in cycle mode. */
    static int nextValue (int value, int mouseMode, bool rightButton) noexcept;

    /** The skin image for a value and look; empty for a value outside 0..2. */
    static juce::String imageNameFor (int value, bool active);

    juce::var getDragValue() override { return value; }
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    using UIButton::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    int value = on;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (UIAutomationValueSwitch)
};

/** Binds a value-mode switch to its step's "1s" property (int) in both directions. */
class AutomationValueSwitchAttachment : public Attachment, public UIAutomationValueSwitch::Listener
{
public:
    AutomationValueSwitchAttachment (juce::ValueTree& state, const juce::Identifier& property,
                                     UIAutomationValueSwitch& valueSwitch, juce::UndoManager* undoManager);
    ~AutomationValueSwitchAttachment() override;

    void setWidgetValue (const juce::var& value) override;
    void automationValueSwitchChanged (int value) override;

private:
    juce::Component::SafePointer<UIAutomationValueSwitch> control;
    bool updating = false;
};

//==============================================================================
/** One step of an automation track: its play lamp, its value (0..127, the "1r" property)
    as a pot or as a fader with a number label, and its value-mode switch (the "1s"
    property). The value control takes edits only while the step's mode is on and the cell
    is active.

    Values travel between the steps of one track: a mode dragged from a switch lands on
    another step of the same track, and a right-button drag on the value control gives the
    value to all sixteen steps through onLaneValueChanged (the row's lane function). A value
    the cell receives that way is marked as applied, so that it starts no broadcast itself.

    The cell places its children itself (updateLayout). Message thread only. */
class UIAutomationValue : public juce::Component,
                          public UIStateManager,
                          public NoResizeHandler,
                          public UIAutomationValueSwitch::Listener,
                          public juce::Slider::Listener,
                          public juce::DragAndDropTarget
{
public:
    static constexpr int pots = 1, faders = 2;
    /** The value types the controls carry in their tags (IntTag); the track of a control
        is its cell's. */
    static constexpr int stepValueType = 1, valueModeType = 2;

    /** displayMode: the global setting automation_value_option, 1 pots or 2 faders; any
        other value (a damaged setting) shows the faders, the built-in default. */
    UIAutomationValue (const juce::String& name, int track, int step, VarnixAudioProcessor& processor, Theme& theme,
                       SkinDrawables& skin, LookAndFeelUIPoti& potLookAndFeel, LookAndFeelUIFader& faderLookAndFeel,
                       StatusBarHandler* statusBarHandler, int displayMode);
    ~UIAutomationValue() override;

    /** Shows the pot (1) or the fader with its label (2), listens to the shown control only
        and binds it, alone, to the step's value property. */
    void setDisplayMode (int mode);
    int getDisplayMode() const noexcept { return displayMode; }

    /** Pot and fader get UI state 1 exactly when isValueEditable. */
    void refreshValueEditability();
    /** The cell is active and the step's mode property reads 0 (a missing one reads 0). */
    bool isValueEditable() const;

    /** A value given from outside (a drop, the lane broadcast): type 1 sets the shown
        value control with a synchronous notification, type 2 the mode switch; others
        nothing. No broadcast starts from it. */
    void applyDroppedValue (int type, int value);
    /** Calls onLaneValueChanged (step, type, value), unless the cell is applying a value
        or nobody listens. */
    void notifyLaneValue (int type, int value);

    /** Places the children at the theme's UI scale; the row calls it after a scale change. */
    void updateLayout();

    /** (step, value type, value): set by the row; may be empty. */
    std::function<void (int, int, int)> onLaneValueChanged;

    int getTrack() const noexcept { return track; }
    int getStep() const noexcept { return step; }
    bool isApplying() const noexcept { return applying; }

    UIStepIndicator& getLamp() const noexcept { return *lamp; }
    UIPoti& getPot() const noexcept { return *pot; }
    UIFader& getFader() const noexcept { return *fader; }
    UIValueLabel& getValueLabel() const noexcept { return *valueLabel; }
    UIAutomationValueSwitch& getValueSwitch() const noexcept { return *valueSwitch; }
    /** The control the display mode shows: the fader in mode 2, else the pot. */
    juce::Slider& getShownControl() const noexcept;
    /** The slider the value attachment is bound to; null before the first mode. */
    juce::Slider* getBoundControl() const noexcept { return boundControl; }

    /** The track of the cell a dragged control belongs to; 0 for any other component. */
    static int trackOfSource (const juce::Component* source);

    /** The unscaled rectangle of a child in a display mode. */
    static juce::Rectangle<int> layoutFor (const juce::Component& child, const UIAutomationValue& cell, int mode);

    //==============================================================================
    void parentHierarchyChanged() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    void sliderValueChanged (juce::Slider*) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;
    void applyUIStateToChildren (juce::Component& parent, bool enable) override;

    void automationValueSwitchChanged (int) override {}

private:
    void startModeDrag();

    const int track, step;
    VarnixAudioProcessor& processor;
    juce::ValueTree& state;
    Theme& theme;
    StatusBarHandler* statusBarHandler;
    int displayMode = faders;
    bool applying = false;
    juce::DragAndDropContainer* dragContainer = nullptr;

    const juce::Identifier valueId, modeId;

    std::unique_ptr<UIStepIndicator> lamp;
    std::unique_ptr<UIPoti> pot;
    std::unique_ptr<UIValueLabel> valueLabel;
    std::unique_ptr<UIFader> fader;
    std::unique_ptr<UIAutomationValueSwitch> valueSwitch;

    std::unique_ptr<SliderAttachment> valueAttachment;
    juce::Slider* boundControl = nullptr;
    std::unique_ptr<AutomationValueSwitchAttachment> switchAttachment;

    JUCE_DECLARE_NON_COPYABLE (UIAutomationValue)
};
} // namespace varnix

#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/Attachments.h"
#include "widgets/ControlMixins.h"
#include "widgets/UIButton.h"

#include <functional>

namespace varnix
{
/** A lamp that shows whether a lane's play position is on this step. Only painted, never
    clicked: its owner writes lit, atSecondPosition and muted and repaints it when one of
    them changed. */
class UIStepIndicator : public juce::Component, public UIStateManager
{
public:
    UIStepIndicator (const juce::String& name, const juce::Colour& litColour, const juce::Colour& offColour,
                     const juce::Colour& disabledColour, const juce::Colour& litGradientColour,
                     const juce::Colour& secondColour, const juce::Colour& secondPositionColour,
                     const juce::Colour& mutedOffColour, const juce::Colour& mutedLitColour);
    ~UIStepIndicator() override;

    void paint (juce::Graphics&) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    bool lit = false;
    bool drawsGradient = false;
    bool drawsSecondColour = false;
    bool atSecondPosition = false;
    bool muted = false;

    const juce::Colour litColour, litGradientColour, offColour, disabledColour, secondColour, secondPositionColour,
        mutedOffColour, mutedLitColour;

    /** The colour the lamp's body is filled with now (before the second-position cover);
        transparent when it paints nothing. */
    juce::Colour getBodyColour() const;

    JUCE_DECLARE_NON_COPYABLE (UIStepIndicator)
};

/** When a section or an automation track goes back to its first step: 0 never, 1 at each
    bar, 2 at each pattern change. Drawn as one of six skin images. */
class UIResetMode : public UIButton
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void resetModeChanged (int value) = 0;
    };

    UIResetMode (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::Rectangle<int> imageArea);

    int getValue() const noexcept { return value; }
    /** Always tells the listeners, also when the value does not change. */
    void setValue (int newValue);
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** The skin image for the current value and look. */
    juce::String getImageName() const;

    void paintButton (juce::Graphics&, bool, bool) override;

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    int value = 0;
    juce::ListenerList<Listener> listeners;
    juce::Rectangle<int> imageArea;
};

/** A step's mode: 1 "on", 2 "con" (tied to the step before), anything else "off", drawn as
    a coloured box with its text. Left and right clicks step through the modes by the
    global setting onoff_mouse_mode. */
class UIStepMode : public UIButton
{
public:
    struct StepModeListener
    {
        virtual ~StepModeListener() = default;
        virtual void stepModeChanged (int value) = 0;
    };

    UIStepMode (const juce::String& name, Theme& theme, SkinDrawables& skin);

    std::function<void()> onValueChange;

    int getValue() const noexcept { return value; }
    /** Does nothing when the value does not change. */
    void setValue (int newValue);
    void addListener (StepModeListener* l) { listeners.add (l); }
    void removeListener (StepModeListener* l) { listeners.remove (l); }

    /** The value a click gives under a mouse mode (1 or 2) with the left or right button. */
    static int nextValue (int value, int mouseMode, bool rightButton) noexcept;

    static juce::String textFor (int value);
    juce::Colour getFillColour (bool active) const;
    juce::Colour getBorderColour (bool active) const;
    juce::Colour getTextColour (bool active) const;

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::var getDragValue() override { return value; }

protected:
    using UIButton::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    int value = 1;
    juce::ListenerList<StepModeListener> listeners;
    // Rows: on, con, off; columns: active, inactive.
    juce::Colour fill[3][2], border[3][2], text[3][2];
};

/** The note-repeat transposition of a step: 1 off, 2 up, 3 down; six skin images. */
class UITransposeMode : public UIButton
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void transposeModeChanged (int value) = 0;
    };

    UITransposeMode (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::Rectangle<int> imageArea);

    std::function<void()> onValueChange;

    int getValue() const noexcept { return value; }
    /** Always tells the listeners and onValueChange, also when the value does not change. */
    void setValue (int newValue);
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    juce::String getImageName() const;

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::var getDragValue() override { return value; }

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    int value = 1;
    juce::ListenerList<Listener> listeners;
    juce::Rectangle<int> imageArea;
};

/** After how many repeated notes the note-repeat transposition starts: 0 to maximum, shown
    as "0", "+1", "+2". */
class UITransposeStart : public UIButton
{
public:
    struct TransposeStartListener
    {
        virtual ~TransposeStartListener() = default;
        virtual void transposeStartChanged (int value) = 0;
    };

    UITransposeStart (const juce::String& name, Theme& theme, SkinDrawables& skin, int maximum);

    std::function<void()> onValueChange;

    int getValue() const noexcept { return value; }
    /** Does nothing when the value does not change. */
    void setValue (int newValue);
    void addListener (TransposeStartListener* l) { listeners.add (l); }
    void removeListener (TransposeStartListener* l) { listeners.remove (l); }

    /** The fill and border of the values 1 and above, from two theme keys. */
    void setAccentColours (const juce::String& enabledKey, const juce::String& disabledKey);

    static juce::String textFor (int value);
    juce::Colour getFillColour (bool active) const;
    juce::Colour getBorderColour (bool active) const;
    juce::Colour getTextColour (bool active) const;

    void paintButton (juce::Graphics&, bool, bool) override;

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    int value = 0;
    int maximum = 2;
    juce::ListenerList<TransposeStartListener> listeners;
    // Rows: zero, counting; columns: active, inactive.
    juce::Colour fill[2][2], border[2][2], text[2][2];
};

//==============================================================================
/** Binds one of the int-valued step buttons to an int property of the state tree. */
template <typename Widget, typename ListenerType>
class IntButtonAttachment : public Attachment, public ListenerType
{
public:
    IntButtonAttachment (juce::ValueTree& stateToUse, Widget& widget, const juce::Identifier& propertyToUse,
                         juce::UndoManager* undoManagerToUse)
        : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&widget)
    {
        cachedValue = juce::var (widget.getValue());
        sendInitialUpdate();
        widget.addListener (this);
    }

    ~IntButtonAttachment() override
    {
        stopListeningToState();
        if (control != nullptr)
            control->removeListener (this);
    }

    void setWidgetValue (const juce::var& newValue) override
    {
        const juce::ScopedLock sl (lock);
        if (control == nullptr)
            return;

        const juce::ScopedValueSetter<bool> guard (updating, true);
        control->setValue ((int)newValue);
    }

protected:
    void widgetChanged (int newValue)
    {
        const juce::ScopedLock sl (lock);
        if (!updating)
            setStateValue (juce::var (newValue));
    }

private:
    juce::Component::SafePointer<Widget> control;
    bool updating = false;
};

class ResetModeAttachment : public IntButtonAttachment<UIResetMode, UIResetMode::Listener>
{
public:
    using IntButtonAttachment::IntButtonAttachment;
    void resetModeChanged (int v) override { widgetChanged (v); }
};

class StepModeAttachment : public IntButtonAttachment<UIStepMode, UIStepMode::StepModeListener>
{
public:
    using IntButtonAttachment::IntButtonAttachment;
    void stepModeChanged (int v) override { widgetChanged (v); }
};

class TransposeModeAttachment : public IntButtonAttachment<UITransposeMode, UITransposeMode::Listener>
{
public:
    using IntButtonAttachment::IntButtonAttachment;
    void transposeModeChanged (int v) override { widgetChanged (v); }
};

class TransposeStartAttachment
    : public IntButtonAttachment<UITransposeStart, UITransposeStart::TransposeStartListener>
{
public:
    using IntButtonAttachment::IntButtonAttachment;
    void transposeStartChanged (int v) override { widgetChanged (v); }
};
} // namespace varnix

#pragma once

#include "widgets/Attachments.h"
#include "widgets/UIButton.h"

#include <functional>

namespace varnix
{
/** The one template of the buttons that hold a whole number their clicks step through (a
    mode, a count) and paint from it. Each kind names its own listener interface, with its
    one operation (notify) that is told the value; subclasses choose the next value on a
    click and the picture of each value.

    tellsUnchangedValue: whether a value equal to the one held is told again (true) or
    ignored (false). */
template <typename ListenerType, void (ListenerType::*notify) (int)>
class UIValueButton : public UIButton
{
public:
    UIValueButton (const juce::String& name, Theme& theme, SkinDrawables& skin, int initialValue,
                   bool tellsUnchangedValueToUse)
        : UIButton (name, theme, skin), value (initialValue), tellsUnchangedValue (tellsUnchangedValueToUse)
    {
    }

    /** Called after the listeners for every value told. */
    std::function<void()> onValueChange;

    int getValue() const noexcept { return value; }

    /** Stores the value, tells the listeners (the one added last first; one removed during
        the call is skipped), then onValueChange, and repaints. */
    void setValue (int newValue)
    {
        if (newValue == value && !tellsUnchangedValue)
            return;

        value = newValue;
        listeners.call ([newValue] (ListenerType& l) { (l.*notify) (newValue); });
        if (onValueChange)
            onValueChange();
        repaint();
    }

    void addListener (ListenerType* l) { listeners.add (l); }
    void removeListener (ListenerType* l) { listeners.remove (l); }

protected:
    int value;

private:
    const bool tellsUnchangedValue;
    juce::ListenerList<ListenerType> listeners;
};

//==============================================================================
/** Binds a value button to an int property of the state tree. Each kind's attachment
    derives from it and hands its listener operation to widgetChanged. */
template <typename Widget, typename ListenerType>
class ValueButtonAttachment : public Attachment, public ListenerType
{
public:
    ValueButtonAttachment (juce::ValueTree& stateToUse, Widget& widget, const juce::Identifier& propertyToUse,
                           juce::UndoManager* undoManagerToUse)
        : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&widget)
    {
        cachedValue = juce::var (widget.getValue());
        sendInitialUpdate();
        widget.addListener (this);
    }

    ~ValueButtonAttachment() override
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
} // namespace varnix

/*
 * Draws a small captioned switch for an automation track's destination and ties it to one property
 * of the state tree. A click only picks the next value; setValue() then stores it, tells the
 * listeners and repaints. The attachment is one of those listeners and writes the value to the
 * state, while state changes come back to the switch through setWidgetValue(). Its updating flag
 * keeps the second path from feeding the first.
 */
#include "editor/automation/UIAutomationMode.h"

#include "widgets/KeyboardFocus.h"

namespace varnix
{
UIAutomationMode::UIAutomationMode (const juce::String& name, Theme& themeToUse, juce::Array<int> allowedValues)
    : juce::Button (name), theme (themeToUse), allowed (std::move (allowedValues))
{
    keepKeysOffButton (*this);
    // The rows must keep the order of row(): Live, Midi, CV. Midi takes accent 3 and CV accent 2,
    // so the accent numbers do not follow the row index.
    const char* keys[3][2] = { { "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED" },
                               { "ACCENTCOLOR_3_ENABLED", "ACCENTCOLOR_3_DISABLED_COLORED" },
                               { "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED_COLORED" } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            background[r][c] = theme.getColour (keys[r][c]);
    captionColour = theme.getColour ("fontcolor-main-inverted-enabled");

    if (!allowed.isEmpty())
        value = allowed.getFirst();
}

UIAutomationMode::~UIAutomationMode() = default;

void UIAutomationMode::setValue (int newValue)
{
    // A value the list lacks (a pattern stored by the other edition) shows the first.
    if (!allowed.isEmpty() && !allowed.contains (newValue))
        newValue = allowed.getFirst();
    // Stored before the listeners run, so one that calls getValue() sees the new value. An
    // unchanged value is announced as well.
    value = newValue;
    listeners.call ([newValue] (Listener& l) { l.automationModeChanged (newValue); });
    repaint();
}

void UIAutomationMode::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void UIAutomationMode::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

juce::String UIAutomationMode::captionFor (int v)
{
    return v == midi ? "Midi" : v == cv ? "CV" : "Live";
}

juce::Colour UIAutomationMode::getBackgroundColour (bool active) const noexcept
{
    return background[row (value)][active ? 0 : 1];
}

void UIAutomationMode::clicked()
{
    if (allowed.isEmpty())
    {
        // CV also goes to Live here, since only Live leads to Midi.
        setValue (value == live ? midi : live);
        return;
    }

    // Wraps at the end: with { 0, 1, 2 } and value 2, (2 + 1) % 3 gives index 0. A single entry
    // does nothing, not even a notification.
    if (allowed.size() > 1)
        setValue (allowed[(allowed.indexOf (value) + 1) % allowed.size()]);
}

void UIAutomationMode::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UIAutomationMode::isUIStateActive() const
{
    // The framework's enabled state already includes the parents'.
    return uiState != 0 && isEnabled();
}

void UIAutomationMode::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    sendStatusBarInfo();
}

void UIAutomationMode::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    clearStatusBarInfo();
}

void UIAutomationMode::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    g.setFont (theme.getFont ("THEME_FONT_STEP_SCALE"));
    g.setColour (getBackgroundColour (isUIStateActive()));
    g.fillRoundedRectangle (bounds.toFloat(), 1.0f * theme.getScale());
    g.setColour (captionColour);
    g.drawText (captionFor (value), bounds, juce::Justification::centred, false);
}

//==============================================================================
AutomationModeAttachment::AutomationModeAttachment (juce::ValueTree& stateToUse, UIAutomationMode& modeSwitch,
                                                    const juce::Identifier& propertyToUse,
                                                    juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&modeSwitch)
{
    cachedValue = juce::var (modeSwitch.getValue());
    sendInitialUpdate();
    // Added after the initial update, so what that update sets on the switch is not reported back
    // here as an edit.
    modeSwitch.addListener (this);
}

AutomationModeAttachment::~AutomationModeAttachment()
{
    // Done here rather than left to the base class, because setWidgetValue() can no longer be
    // reached once this destructor has finished.
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void AutomationModeAttachment::setWidgetValue (const juce::var& newValue)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    // setValue() calls automationModeChanged() before it returns, and the flag stops the write
    // there. A state value of 0 that a { 1 } list shows as 1 is therefore not overwritten. The
    // nested lock is on the same thread, which a juce::CriticalSection allows.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    control->setValue ((int)newValue);
}

void AutomationModeAttachment::automationModeChanged (int newValue)
{
    const juce::ScopedLock sl (lock);
    if (!updating)
        setStateValue (juce::var (newValue));
}
} // namespace varnix

/*
 * Keeps a control and a property of a state tree in step, with a shared base for the tree's side
 * and a thin subclass per kind of control. An edit goes from the control's listener call through
 * setStateValue() into the tree; a tree change goes through valueTreePropertyChanged() to
 * setWidgetValue(), directly on the message thread or by handleAsyncUpdate() from others. The
 * updating flag breaks the circle between the two. The order is fixed: show the stored value, then
 * listen to the control; at the end leave the tree first, then the control.
 */
#include "widgets/Attachments.h"

namespace varnix
{
namespace
{
    // Attachments live on the message thread, so one counter serves them all; nested
    // updates (a control whose change moves another bound control) count up and down.
    int attachmentsShowingInitialValue = 0;
}

bool Attachment::isShowingInitialValue() noexcept
{
    return attachmentsShowingInitialValue > 0;
}

// Only registers with the tree. Showing the stored value is left to the subclass constructors,
// because it ends in setWidgetValue(), which is pure virtual while the base is being built.
Attachment::Attachment (juce::ValueTree& stateToUse, const juce::Identifier& propertyToUse,
                        juce::UndoManager* undoManagerToUse)
    : state (stateToUse), property (propertyToUse), undoManager (undoManagerToUse)
{
    state.addListener (this);
}

Attachment::~Attachment()
{
    stopListeningToState();
    // The AsyncUpdater base cancels an update still pending: it never runs.
}

void Attachment::stopListeningToState()
{
    // Subclass destructors come here first and the base destructor again, so the flag makes the
    // second call do nothing. The early call matters: a tree change after the subclass part is
    // gone would reach a setWidgetValue() that no longer exists.
    if (listeningToState)
    {
        state.removeListener (this);
        listeningToState = false;
    }
}

void Attachment::setStateValue (const juce::var& value)
{
    // Only properties the processor created by its state refresh are written: a control
    // bound to anything else stays unbound in this direction.
    if (!state.isValid() || !state.hasProperty (property))
        return;

    // var equality compares numbers across int, double and bool: a stored 1 equals a
    // written true or 1.0, and then nothing is written and no listener runs.
    if (state.getProperty (property) == value)
        return;

    state.setProperty (property, value, undoManager);
}

void Attachment::sendInitialUpdate()
{
    if (state.isValid() && state.hasProperty (property))
    {
        // Raised only around this call, so that listeners of the control that run inside it see
        // isShowingInitialValue() as true. A tree without the property leaves the control as it
        // is.
        ++attachmentsShowingInitialValue;
        valueTreePropertyChanged (state, property);
        --attachmentsShowingInitialValue;
    }
}

void Attachment::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed)
{
    if (changed != property)
        return;

    {
        const juce::ScopedLock sl (lock);
        cachedValue = tree.getProperty (property);
    }

    // Controls are touched on the message thread only: a change made anywhere else waits
    // for the asynchronous update.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // An update still waiting from another thread's change would only show cachedValue again,
        // which this call is about to show.
        cancelPendingUpdate();
        juce::var value;
        {
            const juce::ScopedLock sl (lock);
            value = cachedValue;
        }
        setWidgetValue (value);
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void Attachment::handleAsyncUpdate()
{
    juce::var value;
    {
        const juce::ScopedLock sl (lock);
        value = cachedValue;
    }
    setWidgetValue (value);
}

//==============================================================================
ButtonAttachment::ButtonAttachment (juce::ValueTree& stateToUse, juce::Button& button,
                                    const juce::Identifier& propertyToUse,
                                    juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&button)
{
    cachedValue = button.getToggleState();
    // The stored value goes to the button before this attachment listens to it, so the first
    // update makes no buttonClicked() call here.
    sendInitialUpdate();
    button.addListener (this);
}

ButtonAttachment::~ButtonAttachment()
{
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void ButtonAttachment::buttonClicked (juce::Button*)
{
    if (updating || control == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    setStateValue (juce::var (control->getToggleState()));
}

void ButtonAttachment::setWidgetValue (const juce::var& value)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    // setToggleState() with a synchronous notification calls buttonClicked() before it returns,
    // while updating is still true. An asynchronous one would arrive after the flag is restored
    // and be taken for the user's click.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    control->setToggleState ((bool)value, juce::sendNotificationSync);
}

//==============================================================================
SliderAttachment::SliderAttachment (juce::ValueTree& stateToUse, juce::Slider& slider,
                                    const juce::Identifier& propertyToUse,
                                    juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&slider)
{
    cachedValue = slider.getValue();
    sendInitialUpdate();
    slider.addListener (this);
}

SliderAttachment::~SliderAttachment()
{
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void SliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (updating || control == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    setStateValue (juce::var (control->getValue()));
}

void SliderAttachment::setWidgetValue (const juce::var& value)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    // The slider fits the value into its range: 1.5 on a slider from 0 to 1 shows 1, and as
    // updating blocks the echo, the tree keeps 1.5.
    control->setValue ((double)value, juce::sendNotificationSync);
}

//==============================================================================
ComboBoxAttachment::ComboBoxAttachment (juce::ValueTree& stateToUse, juce::ComboBox& comboBox,
                                        const juce::Identifier& propertyToUse,
                                        juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&comboBox)
{
    cachedValue = comboBox.getSelectedId();
    sendInitialUpdate();
    comboBox.addListener (this);
}

ComboBoxAttachment::~ComboBoxAttachment()
{
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void ComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (updating || control == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    setStateValue (juce::var (control->getSelectedId()));
}

void ComboBoxAttachment::setWidgetValue (const juce::var& value)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    // While this is set isShowingStateChange() is true, so other listeners of the box can tell a
    // tree change from the user's choice during their synchronous call.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    // An id that no item has shows no selection.
    control->setSelectedId ((int)value, notification);
}

//==============================================================================
LabelAttachment::LabelAttachment (juce::ValueTree& stateToUse, juce::Label& label,
                                  const juce::Identifier& propertyToUse, juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&label)
{
    cachedValue = label.getText();
    sendInitialUpdate();
    label.addListener (this);
}

LabelAttachment::~LabelAttachment()
{
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void LabelAttachment::labelTextChanged (juce::Label*)
{
    if (updating || control == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    setStateValue (juce::var (control->getText()));
}

void LabelAttachment::setWidgetValue (const juce::var& value)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    // setText() also closes an editor open on the label, so a tree change during typing drops what
    // was typed.
    control->setText (value.toString(), notification);
}
} // namespace varnix

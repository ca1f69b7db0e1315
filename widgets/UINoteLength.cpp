/*
 * Edits a note length kept in a ValueTree. A combo box offers fixed lengths by id, and two number
 * fields laid over its text appear only for the Custom entry. The combo box is tied to the tree by
 * the attachment, the fields write to it through labelTextChanged, and changes of the tree from
 * elsewhere, such as an undo, come back through valueTreePropertyChanged. currentLength and
 * previousLength hold the last two lengths, so that a change to Custom can start from the fraction
 * of the length before it.
 */
#include "widgets/UINoteLength.h"

namespace varnix
{
UINoteLength::UINoteLength (const juce::String& componentName, Theme& themeToUse, juce::LookAndFeel& lookAndFeel,
                            juce::ValueTree& stateToEdit, juce::UndoManager* undoManagerToUse,
                            const juce::Identifier& length, const juce::Identifier& numerator,
                            const juce::Identifier& denominator, juce::Rectangle<int> comboLayoutBounds,
                            bool offerSequenceLength)
    : juce::Component (componentName),
      theme (&themeToUse),
      state (stateToEdit),
      undoManager (undoManagerToUse),
      lengthProperty (length),
      numeratorProperty (numerator),
      denominatorProperty (denominator),
      currentLength ((int)state.getProperty (length, 0))
{
    comboBox = std::make_unique<UIComboBox> ("uiNoteLength");
    addAndMakeVisible (*comboBox);
    comboBox->setLayoutBounds (comboLayoutBounds);
    comboBox->setLookAndFeel (&lookAndFeel);
    comboBox->clear (juce::dontSendNotification);

    if (offerSequenceLength)
    {
        comboBox->addItem ("seq.", sequenceId);
        comboBox->addSeparator();
    }
    const char* plain[] = { "whole", "1/2", "1/4", "1/8", "1/16", "1/32" };
    const char* dotted[] = { "1/2d", "1/4d", "1/8d", "1/16d", "1/32d" };
    const char* triplet[] = { "1/2t", "1/4t", "1/8t", "1/16t", "1/32t" };
    // Ids run on through the three groups, and separators take none: plain 1 to 6, dotted 7 to 11,
    // triplet 12 to 16. The table in wholeNoteFraction has the same order, and the tree stores
    // these ids, so a new entry in the middle would change the meaning of stored lengths.
    int id = 1;
    for (auto* text : plain)
        comboBox->addItem (text, id++);
    comboBox->addSeparator();
    for (auto* text : dotted)
        comboBox->addItem (text, id++);
    comboBox->addSeparator();
    for (auto* text : triplet)
        comboBox->addItem (text, id++);
    comboBox->addSeparator();
    comboBox->addItem ("Custom", customId);

    // These point at the members, not at the constructor's arguments, so the property reference
    // captured by onTextChange below stays valid as long as the component.
    const juce::Identifier* properties[] = { &numeratorProperty, &denominatorProperty };
    const char* helpTexts[] = { "click to enter the note length numerator.",
                                "click to enter the note length denominator." };
    for (int i = 0; i < 2; ++i)
    {
        auto& label = i == 0 ? numeratorLabel : denominatorLabel;
        const auto& property = *properties[i];
        label = std::make_unique<UIEditLabel> ("uiNumerator", theme, "THEME_FONT_DEFAULT");
        addAndMakeVisible (*label);
        label->setLookAndFeel (&lookAndFeel);
        label->setInputRestrictions (2, "0123456789");
        label->setWholeNumberField();
        label->setEditable (true, true, false);
        label->setFont (theme->getFont ("THEME_FONT_DEFAULT"));
        label->setJustificationType (juce::Justification::centred);
        // Filled before onTextChange is assigned, so showing the stored value does not write it
        // back. A missing property gives an empty text, which later reads as 0.
        label->setText (state.getProperty (property).toString(), juce::sendNotification);
        auto* raw = label.get();
        label->onTextChange = [this, raw, &property] { labelTextChanged (*raw, property); };
        label->setStatusBarText (helpTexts[i]);
        // Lets wheel moves over the field arrive in this component's mouseWheelMove.
        label->addMouseListener (this, false);
    }

    comboBox->addListener (this);
    // If an item gets selected while the attachment is being built, the member is still null, and
    // comboBoxChanged ignores the call.
    attachment = std::make_unique<ComboBoxAttachment> (state, *comboBox, lengthProperty, undoManager);

    // Listening before the custom fields are checked: a 1 written there for an empty field
    // then shows in the field at once.
    state.addListener (this);
    updateCustomFields();
    resized();
}

UINoteLength::~UINoteLength()
{
    state.removeListener (this);
    comboBox->removeListener (this);
    numeratorLabel->removeMouseListener (this);
    denominatorLabel->removeMouseListener (this);
    // The attachment was given the combo box, so it goes before it.
    attachment.reset();
    denominatorLabel.reset();
    numeratorLabel.reset();
    comboBox.reset();
    statusText = {};
}

void UINoteLength::setLabelColours (const UIEditLabel::ColourKeys& keys)
{
    numeratorLabel->setColours (keys);
    denominatorLabel->setColours (keys);
}

void UINoteLength::labelTextChanged (UIEditLabel& label, const juce::Identifier& property)
{
    // An empty field or a text without a leading number reads as 0 and so becomes the minimum;
    // "07" becomes 7 and is shown that way.
    int value = label.getText().getIntValue();
    if (value == 0)
        value = minimumValue;
    if (value >= 100)
        value = maximumValue;
    // A negative number cannot be typed (digits only) but may come from the tree.
    value = juce::jmax (minimumValue, value);

    // Sent without notification, as this method is itself the handler for text changes.
    label.setText (juce::String (value), juce::dontSendNotification);
    // Unlike an attachment this write creates the property when it is missing.
    state.setPropertyExcludingListener (this, property, value, undoManager);
}

void UINoteLength::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in the tree's children, which may use the same
    // property names.
    if (tree != state)
        return;

    if (property == lengthProperty)
    {
        // Must come before updateCustomFields, which decides by currentLength. Going from 1/8 to
        // Custom leaves previousLength at 4 and currentLength at customId.
        previousLength = std::exchange (currentLength, (int)tree.getProperty (property));
        updateCustomFields();
    }
    else if (property == numeratorProperty)
    {
        // The value came from the tree, so no notification: it would send the text through
        // labelTextChanged and into the tree again.
        numeratorLabel->setText (tree.getProperty (property).toString(), juce::dontSendNotification);
    }
    else if (property == denominatorProperty)
    {
        denominatorLabel->setText (tree.getProperty (property).toString(), juce::dontSendNotification);
    }
}

// Gives the length as a fraction of a whole note: id 7, "1/2d", is 1/2 * 3/2 = 3/4, and id 12,
// "1/2t", is 1/2 * 2/3 = 1/3. An id outside the table gives 0/0, which callers must check for.
std::pair<int, int> UINoteLength::wholeNoteFraction (int lengthId) noexcept
{
    // Plain, dotted (3/2 of the plain one) and triplet (2/3 of it) lengths, by id.
    static constexpr std::pair<int, int> fractions[] = {
        { 1, 1 }, { 1, 2 },  { 1, 4 },  { 1, 8 },  { 1, 16 }, { 1, 32 }, { 3, 4 },  { 3, 8 },
        { 3, 16 }, { 3, 32 }, { 3, 64 }, { 1, 3 }, { 1, 6 }, { 1, 12 }, { 1, 24 }, { 1, 48 },
    };
    if (lengthId < 1 || lengthId > (int)std::size (fractions))
        return { 0, 0 };
    return fractions[lengthId - 1];
}

void UINoteLength::comboBoxChanged (juce::ComboBox*)
{
    // Custom may also get selected because the tree changed, for instance on loading or undo; the
    // fraction stored there must then not be overwritten.
    if (attachment == nullptr || attachment->isShowingStateChange() || comboBox->getSelectedId() != customId)
        return;

    // "Custom" starts from the length the pattern plays, not from a whole note: whichever
    // of this listener and the attachment hears the choice first, the length before it is
    // the one to start from.
    const auto from = currentLength == customId ? previousLength : currentLength;
    const auto [numerator, denominator] = wholeNoteFraction (from);
    // The earlier length has no fraction of its own, so the stored numerator and denominator stay
    // as they are.
    if (numerator == 0)
        return;

    // Written to the tree only; the fields follow through valueTreePropertyChanged.
    state.setProperty (numeratorProperty, numerator, undoManager);
    state.setProperty (denominatorProperty, denominator, undoManager);
}

void UINoteLength::updateCustomFields()
{
    if (currentLength != customId)
    {
        numeratorLabel->setVisible (false);
        denominatorLabel->setVisible (false);
        return;
    }

    // A custom fraction never has a 0 part: it would stop the track's clock.
    if (numeratorLabel->getText().getIntValue() == 0)
        state.setProperty (numeratorProperty, minimumValue, undoManager);
    if (denominatorLabel->getText().getIntValue() == 0)
        state.setProperty (denominatorProperty, minimumValue, undoManager);

    numeratorLabel->setVisible (true);
    denominatorLabel->setVisible (true);
}

void UINoteLength::mouseEnter (const juce::MouseEvent& event)
{
    // Events from the two fields arrive here as well, since this component listens to them; they
    // must not set or clear this component's own status text.
    if (event.eventComponent == this)
        sendStatusBarInfo();
}

void UINoteLength::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        clearStatusBarInfo();
}

void UINoteLength::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto* label = event.eventComponent == numeratorLabel.get()     ? numeratorLabel.get()
                  : event.eventComponent == denominatorLabel.get() ? denominatorLabel.get()
                                                                   : nullptr;
    if (label == nullptr || wheel.deltaY == 0.0f)
        return;

    // With Ctrl a step is 10: from 8, up gives 18, while down would give -2 and stops at the
    // minimum.
    const int step = event.mods.isCtrlDown() ? 10 : 1;
    int value = label->getText().getIntValue();
    value = wheel.deltaY < 0.0f ? juce::jmax (minimumValue, value - step) : juce::jmin (maximumValue, value + step);
    // The notification runs labelTextChanged, which is what stores the new value in the tree.
    label->setText (juce::String (value), juce::sendNotificationSync);
}

void UINoteLength::resized()
{
    const int w = getWidth(), h = getHeight();
    const int s = (int)theme->getScale();
    comboBox->setBounds (0, 0, w, h);
    // The fields cover the combo box's text and leave its right end for the arrow.
    const int b = (int)((float)(w - h) * 0.5f + (float)s);
    numeratorLabel->setBounds (0, 0, b, h);
    denominatorLabel->setBounds (b - s, 0, b, h);
}

void UINoteLength::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    applyUIStateToChildren (*this, true);
    repaint();
}

bool UINoteLength::isUIStateActive() const
{
    // A disabled component is inactive whatever state was set, and the set state counts again once
    // it is enabled.
    return uiState != 0 && isEnabled();
}

void UINoteLength::setStatusBarInfo (const juce::String& text, StatusBarHandler* handler)
{
    StatusBarInfo::setStatusBarInfo (text, handler);
    comboBox->setStatusBarInfo (text, handler);
    // The fields keep their own help texts and take over only the handler, while the combo box
    // shares the component's text.
    numeratorLabel->setStatusBarInfo (numeratorLabel->getStatusBarText(), handler);
    denominatorLabel->setStatusBarInfo (denominatorLabel->getStatusBarText(), handler);
}
} // namespace varnix

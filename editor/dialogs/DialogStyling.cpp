#include "editor/dialogs/DialogStyling.h"

namespace varnix
{
void setupFilterTextEditor (juce::Component& dialog, UITextBox& box, Theme& theme,
                            juce::Rectangle<int> bounds, const juce::String& hint)
{
    box.setWantsKeyboardFocus (true);
    // A filter often has the focus (some take it as their dialog opens): Escape goes on to the
    // dialog, which closes with it (or ends a running learn first).
    box.setEscapeAndReturnKeysConsumed (false);
    box.setColour (juce::TextEditor::backgroundColourId, theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    box.setColour (juce::TextEditor::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    box.setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    box.setColour (juce::TextEditor::textColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    box.setColour (juce::TextEditor::highlightColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    box.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    box.setColour (juce::CaretComponent::caretColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    box.setBounds (bounds);
    box.setJustification (juce::Justification::topLeft);
    box.setInputRestrictions (25);
    box.setPopupMenuEnabled (false);
    box.setSelectAllWhenFocused (true);
    box.setTextToShowWhenEmpty (hint, theme.getColour ("fontcolor-light-light-enabled"));
    dialog.addAndMakeVisible (box);
}

void SavedNotice::show()
{
    shown = true;
    if (dialog != nullptr)
        dialog->repaint();

    // The notice lives as long as its dialog: the safe pointer tells whether both are still there.
    juce::Timer::callAfterDelay (showMs,
                                 [this, owner = dialog]
                                 {
                                     if (owner == nullptr)
                                         return;
                                     shown = false;
                                     owner->repaint();
                                 });
}
} // namespace varnix

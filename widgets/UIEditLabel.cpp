#include "widgets/UIEditLabel.h"

namespace varnix
{
namespace
{
    // Slot numbers; the comments name the framework colour each one feeds.
    enum Slot
    {
        background = 0, // 1 inactive
        backgroundEditing = 2,
        outline = 4,
        outlineEditing = 6,
        text = 8,
        textContrast = 10,
        textEditing = 11,
        selectedText = 13,
        selection = 15,
        caret = 17,
    };
} // namespace

const UIEditLabel::ColourKeys& UIEditLabel::getDefaultColourKeys()
{
    static const ColourKeys keys {
        "backcolor-main",                     // 0 background
        "backcolor-main",                     // 1 background, inactive
        "backcolor-main",                     // 2 background when editing
        "backcolor-main",                     // 3 background when editing, inactive
        "THEME_COLOR_TRANSPARENT",            // 4 outline
        "THEME_COLOR_TRANSPARENT",            // 5 outline, inactive
        "THEME_CONTROL_BORDERCOLOR_ENABLED",  // 6 outline when editing
        "THEME_CONTROL_BORDERCOLOR_DISABLED", // 7 outline when editing, inactive
        "TEXTCOLOR_ENABLED",                  // 8 text
        "TEXTCOLOR_DISABLED",                 // 9 text, inactive
        "TEXTCOLOR_CONTRAST",                 // 10 text while highlighted
        "TEXTCOLOR_ENABLED",                  // 11 text when editing
        "TEXTCOLOR_DISABLED",                 // 12 text when editing, inactive
        "fontcolor-main-inverted-enabled",    // 13 selected text
        "fontcolor-main-inverted-enabled",    // 14 selected text, inactive
        "TEXTCOLOR_ENABLED",                  // 15 selection highlight
        "TEXTCOLOR_DISABLED",                 // 16 selection highlight, inactive
        "ACCENTCOLOR_2_ENABLED",              // 17 caret
        "ACCENTCOLOR_2_DISABLED_COLORED",     // 18 caret, inactive
    };
    return keys;
}

const std::array<int, UIEditLabel::numColourSlots>& UIEditLabel::getArgumentSlots()
{
    static const std::array<int, numColourSlots> slots { 0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 4, 5, 6, 7, 15, 16, 17, 18 };
    return slots;
}

UIEditLabel::UIEditLabel (const juce::String& componentName, Theme* themeToUse, const juce::String& fontKeyToUse)
    : juce::Label (componentName), theme (themeToUse), fontKey (fontKeyToUse), colourKeys (getDefaultColourKeys())
{
    for (size_t slot = 0; slot < colours.size(); ++slot)
        colours[slot] = theme->getColour (colourKeys[slot]);
    updateColours();
}

UIEditLabel::~UIEditLabel()
{
    statusText = {};
}

void UIEditLabel::setInputRestrictions (int maximumLength, const juce::String& allowed)
{
    maxLength = maximumLength;
    allowedCharacters = allowed;
}

void UIEditLabel::setWholeNumberField (bool signedNumber)
{
    wholeNumberField = true;
    signedWholeNumber = signedNumber;
}

bool UIEditLabel::isWholeNumber (const juce::String& text, bool signedNumber)
{
    auto digits = text.trim();
    if (signedNumber && (digits.startsWithChar ('+') || digits.startsWithChar ('-')))
        digits = digits.substring (1);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

void UIEditLabel::endEdit (EditEnd how)
{
    auto* editor = getCurrentTextEditor();
    if (editor == nullptr)
        return;

    const bool keepsOldText = how == EditEnd::escapeKey
                              || (how == EditEnd::focusLeaves && doesLossOfFocusDiscardChanges())
                              || (wholeNumberField && !isWholeNumber (editor->getText(), signedWholeNumber));
    // The framework's own endings: the old text back without a notice, or the typed text
    // taken and announced.
    if (keepsOldText)
        juce::Label::textEditorEscapeKeyPressed (*editor);
    else
        juce::Label::textEditorReturnKeyPressed (*editor);
}

void UIEditLabel::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // The framework comes here for Return, and for the focus leaving the field (a click
    // elsewhere, Tab) once it has checked that the field does not discard on focus loss.
    endEdit (EditEnd::returnKey);
}

void UIEditLabel::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    endEdit (EditEnd::escapeKey);
}

void UIEditLabel::setColours (const ColourKeys& keys)
{
    const auto& slots = getArgumentSlots();
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const auto slot = (size_t)slots[i];
        colours[slot] = theme->getColour (keys[i].isNotEmpty() ? keys[i] : colourKeys[slot]);
    }
    updateColours();
}

void UIEditLabel::updateColours()
{
    const int inactive = isUIStateActive() ? 0 : 1;
    auto slotColour = [this, inactive] (int slot) { return colours[(size_t)(slot + inactive)]; };

    setColour (juce::Label::backgroundColourId, slotColour (background));
    setColour (juce::Label::outlineColourId, slotColour (outline));
    setColour (juce::Label::backgroundWhenEditingColourId, slotColour (backgroundEditing));
    setColour (juce::TextEditor::highlightedTextColourId, slotColour (selectedText));
    setColour (juce::Label::textColourId, highlighted ? colours[textContrast] : slotColour (text));
    setColour (juce::Label::textWhenEditingColourId, slotColour (textEditing));
    setColour (juce::Label::outlineWhenEditingColourId, slotColour (outlineEditing));
    setColour (juce::TextEditor::highlightColourId, slotColour (selection));
    setColour (juce::CaretComponent::caretColourId, slotColour (caret));
}

void UIEditLabel::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    updateColours();
    repaint();
}

void UIEditLabel::mouseEnter (const juce::MouseEvent& event)
{
    juce::Label::mouseEnter (event);
    sendStatusBarInfo();
}

void UIEditLabel::mouseExit (const juce::MouseEvent& event)
{
    juce::Label::mouseExit (event);
    clearStatusBarInfo();
}

void UIEditLabel::enablementChanged()
{
    updateColours();
    repaint();
}

void UIEditLabel::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    updateColours();
    repaint();
}

bool UIEditLabel::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}

void UIEditLabel::editorShown (juce::TextEditor* editor)
{
    // Replaces the framework's notification on purpose: nobody else hears of the editor.
    if (editor == nullptr)
        return;

    editor->setInputRestrictions (maxLength, allowedCharacters);
    // The open field shows its text where the closed one drew it: the framework's editor
    // would be left-aligned, in the font the label was given when it was built (before
    // the window's scale was known).
    editor->setJustification (getJustificationType());
    editor->applyFontToAllText (theme->getFont (fontKey));
    editor->setIndents (0, 0);
    editor->setBorder (getBorderSize());
}

//==============================================================================
LookAndFeelUIEditLabel::LookAndFeelUIEditLabel (SkinDrawables* skinToUse, Theme* themeToUse)
    : LookAndFeelBase (skinToUse, themeToUse)
{
}

void LookAndFeelUIEditLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        auto* editLabel = dynamic_cast<UIEditLabel*> (&label);
        const auto font = theme->getFont (editLabel != nullptr ? editLabel->getFontKey() : juce::String ("THEME_FONT_DEFAULT"));

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int)((float)textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
}

void LookAndFeelUIEditLabel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)height), theme->getScale());
    }
}

juce::CaretComponent* LookAndFeelUIEditLabel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new CustomCaret (keyFocusOwner, theme);
}

LookAndFeelUIEditLabel::CustomCaret::CustomCaret (juce::Component* keyFocusOwner, Theme* themeToUse)
    : juce::CaretComponent (keyFocusOwner), theme (themeToUse), caretWidth (juce::roundToInt ((float)baseWidth * themeToUse->getScale()))
{
    theme->addListener (this);
}

LookAndFeelUIEditLabel::CustomCaret::~CustomCaret()
{
    theme->removeListener (this);
}

void LookAndFeelUIEditLabel::CustomCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // The framework caret restarts its 380 ms blink and decides visibility; only the
    // width is ours.
    juce::CaretComponent::setCaretPosition (characterArea);
    setBounds (characterArea.withWidth (juce::jmax (0, caretWidth)));
}

void LookAndFeelUIEditLabel::CustomCaret::themeScaleChanged (const float& newScale)
{
    caretWidth = juce::roundToInt ((float)baseWidth * newScale);
}
} // namespace varnix

#pragma once

#include "theme/Theme.h"
#include "widgets/ControlMixins.h"
#include "widgets/LookAndFeelBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace varnix
{
/** The themed editable text field: a label whose nineteen colours (normal, while editing,
    selection and caret, for the active and the inactive UI state) come from theme keys,
    with an optional input restriction for the editor it opens. */
class UIEditLabel : public juce::Label, public UIStateManager, public StatusBarInfo
{
public:
    static constexpr int numColourSlots = 19;
    using ColourKeys = std::array<juce::String, numColourSlots>;

    UIEditLabel (const juce::String& componentName, Theme* theme, const juce::String& fontKey);
    ~UIEditLabel() override;

    /** Applied each time the editor opens; 0 and empty: no limit. */
    void setInputRestrictions (int maxLength, const juce::String& allowedCharacters);

    /** Makes the field one for a whole number: an edit that ends holding no number (nothing,
        blanks, a sign alone) keeps the text the field had, however it ends (endEdit). With
        signed, one leading + or - may come before the digits. */
    void setWholeNumberField (bool signedNumber = false);
    bool isWholeNumberField() const noexcept { return wholeNumberField; }
    /** True for digits, with one leading sign where signed, blanks around them ignored. */
    static bool isWholeNumber (const juce::String& text, bool signedNumber);

    /** How an edit ends. */
    enum class EditEnd
    {
        /** Return. */
        returnKey,
        /** The focus leaves the field, or the field goes while it is open: a click elsewhere,
            Tab, the dialog or the window closed by the musician or by the host, the plug-in
            unloaded. */
        focusLeaves,
        /** Escape. */
        escapeKey,
    };

    /** Ends the edit in progress; nothing when none is. The one place that decides what an
        ended edit leaves, whichever way it ends: Escape keeps the text the field had, as
        does the focus leaving a field that discards on focus loss, and a whole-number field
        left with no number in it; any other text is taken and the owner hears of it
        (textWasEdited, onTextChange), where it is clamped as the owner clamps it. The
        framework's Return, focus-loss and click-elsewhere handling, and releaseFocusWithin
        (a dialog or the window going), all come here. */
    void endEdit (EditEnd how);

    /** Nineteen theme keys in the order of slots 0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 4, 5,
        6, 7, 15, 16, 17, 18. A non-empty key is read into its slot; an empty one reads the
        slot's default key again. The stored default keys do not change. */
    void setColours (const ColourKeys& keysInArgumentOrder);
    /** Sets the label's framework colours from the slots for the current UI state. */
    void updateColours();
    /** Draws the text in the contrast colour (slot 10) in both UI states. */
    void setHighlighted (bool shouldBeHighlighted);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    const juce::String& getFontKey() const noexcept { return fontKey; }
    juce::Colour getSlotColour (int slot) const { return colours[(size_t)slot]; }
    int getMaxLength() const noexcept { return maxLength; }
    const juce::String& getAllowedCharacters() const noexcept { return allowedCharacters; }

    /** The slots, in the order setColours takes them. */
    static const std::array<int, numColourSlots>& getArgumentSlots();
    static const ColourKeys& getDefaultColourKeys();

protected:
    void editorShown (juce::TextEditor* editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;

    Theme* theme;
    juce::String fontKey;
    int maxLength = 0;
    juce::String allowedCharacters;
    bool highlighted = false;
    bool wholeNumberField = false, signedWholeNumber = false;
    std::array<juce::Colour, numColourSlots> colours;
    ColourKeys colourKeys;

private:
    JUCE_DECLARE_NON_COPYABLE (UIEditLabel)
};

/** Draws edit labels and their editors, and gives them a caret whose width follows the UI
    scale. One of the processor's shared look-and-feel objects. */
class LookAndFeelUIEditLabel : public LookAndFeelBase
{
public:
    LookAndFeelUIEditLabel (SkinDrawables* skin, Theme* theme);

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** A caret 2 design pixels wide at the current scale, rounded to the nearest integer
        (halves to the even neighbour), blinking with a half period of 380 ms. */
    class CustomCaret : public juce::CaretComponent, public Theme::Listener
    {
    public:
        CustomCaret (juce::Component* keyFocusOwner, Theme* theme);
        ~CustomCaret() override;

        void setCaretPosition (const juce::Rectangle<int>& characterArea) override;
        void themeScaleChanged (const float& newScale) override;

        int getCaretWidth() const noexcept { return caretWidth; }

    private:
        Theme* theme;
        int baseWidth = 2;
        int caretWidth;
    };
};
} // namespace varnix

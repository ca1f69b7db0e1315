#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** The base look of the user interface: scroll bars, table headers, plain labels and
    popup menus in theme colours and fonts, sized in design pixels times the UI scale.

    The processor builds one of each shared look-and-feel at start-up and owns it;
    every editor of that processor draws with the same objects, so the last scale an
    editor set applies to all of them. Colours are read once, at construction, from the
    theme keys of its style; the scroll bar thumb's at every paint. */
class LookAndFeelBase : public juce::LookAndFeel_V4
{
public:
    /** The theme keys the colours are read from and the few drawing choices that go with
        them. The defaults are the plug-ins'; a program with a theme table of its own (the
        installer) names its own keys and choices. An empty key reads as no colour. */
    struct Style
    {
        const char* border = "THEME_CONTROL_BORDERCOLOR_ENABLED";
        const char* borderDisabled = "THEME_CONTROL_BORDERCOLOR_DISABLED";
        const char* comboText = "combobox-fontcolor-enabled";
        const char* comboTextDisabled = "combobox-fontcolor-disabled";
        const char* popupSeparator = "THEME_CONTROL_BORDERCOLOR_ENABLED";
        const char* popupText = "COMBOBOX_POPUP_FONTCOLOR";
        const char* popupInactiveText = "COMBOBOX_POPUP_FONTCOLOR";
        const char* popupHighlightedText = "COMBOBOX_POPUP_FONTCOLOR_SELECTED";
        const char* popupTickedText = "COMBOBOX_POPUP_FONTCOLOR_AKTIV";
        const char* popupTickedHighlightedText = "COMBOBOX_POPUP_FONTCOLOR_AKTIV";
        const char* popupSectionText = "COMBOBOX_POPUP_FONTCOLOR";
        const char* popupBackground = "COMBOBOX_POPUP_BACKCOLOR";
        const char* popupHighlight = "COMBOBOX_POPUP_BACKCOLOR_SELECTED";
        const char* popupBorder = "COMBOBOX_POPUP_BORDERCOLOR";
        const char* labelDisabledText = "fontcolor-main-disabled";
        const char* labelInvertedText = "COMBOBOX_POPUP_FONTCOLOR";
        const char* labelInvertedDisabledText = "fontcolor-main-inverted-disabled";
        /** Empty: the scroll bar's own thumb colour (ScrollBar::thumbColourId). */
        const char* scrollbarThumb = "fontcolor-main-enabled";

        /** A ticked popup item shows a dot in its icon area (else its text colour alone). */
        bool popupTickMark = false;
        /** A label draws in its own font (else in the theme's default font). */
        bool labelsInOwnFont = false;
        /** In pixels; 0: ten design pixels at the theme's scale. */
        int scrollbarWidth = 0;
        /** The thumb's corner radius in pixels; 0 draws a plain rectangle. */
        float scrollbarThumbCorner = 0.0f;
        /** Under the mouse, the share of the thumb's distance to white that is kept
            (0.8 lightens it by a fifth); 1 shows no change. */
        float scrollbarThumbOverFactor = 1.0f;
    };

    LookAndFeelBase (SkinDrawables* skin, Theme* theme);
    LookAndFeelBase (SkinDrawables* skin, Theme* theme, const Style& style);
    ~LookAndFeelBase() override;

    /** A UI scale change: sizes and the main font follow it. The editor calls this for
        every look-and-feel it draws with (see applyUIScale). */
    void setUIScale (float newScale);
    float getUIScale() const noexcept { return scale; }

    const juce::Font& getMainFont() const noexcept { return mainFont; }
    float getBaseFontSize() const noexcept { return baseFontSize; }

    // Scroll bar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // Popup menu
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    // Combo box (LookAndFeelBaseComboBox.cpp): drawn for UIComboBoxes only.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Label
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Table header
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    /** The working area of a popup item's text: the item area less the scaled border and
        the side insets (public for the geometry tests). */
    juce::Rectangle<int> getPopupItemTextArea (juce::Rectangle<int> area) const;
    /** Where a separator line of the item area is filled. */
    juce::Rectangle<int> getPopupSeparatorLine (juce::Rectangle<int> area) const;

protected:
    juce::Font mainFont;
    float baseFontSize = 14.0f;
    float scale = 1.0f;
    Theme* theme = nullptr;
    SkinDrawables* skin = nullptr;
    Style style;

    juce::Colour borderColour;
    juce::Colour borderDisabledColour;
    juce::Colour comboTextColour;
    juce::Colour comboTextDisabledColour;
    juce::Colour popupSeparatorColour;
    juce::Colour popupTextColour;
    juce::Colour popupInactiveTextColour;
    juce::Colour popupHighlightedTextColour;
    juce::Colour popupTickedTextColour;
    juce::Colour popupTickedHighlightedTextColour;
    juce::Colour popupSectionTextColour;
    juce::Colour popupBackgroundColour;
    juce::Colour popupHighlightColour;
    juce::Colour popupBorderColour;
    juce::Colour labelDisabledTextColour;
    juce::Colour labelInvertedDisabledTextColour;
    juce::Colour labelInvertedTextColour;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelBase)
};
} // namespace varnix

#pragma once

#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace varnix::installer
{
/** Renders an SVG document into a cleared ARGB image of the size, the drawing
    stretched to fill it. An image of that size stays clear when the text is no SVG. */
juce::Image createImageFromSvg (const juce::String& svgText, float width, float height);

/** The installer's look and feel: labels, the combo box, popup menus and scroll
    bars drawn from the installer's theme; every text editor and scroll bar of the
    window gets the theme's control colours. (The plug-ins' look and feel of the
    same name is another class.)

    The colours and fonts a drawing operation uses are read from the theme at its
    first call and kept: the installer's theme never changes while it runs. */
class LookAndFeelBase : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeelBase (varnix::Theme& theme);

    // Scroll bar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // Popup menu
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;

    // Combo box
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Label
    void drawLabel (juce::Graphics&, juce::Label&) override;

    const juce::Image& getArrowImageEnabled() const noexcept { return arrowImageEnabled; }
    const juce::Image& getArrowImageDisabled() const noexcept { return arrowImageDisabled; }
    const juce::Image& getArrowImagePressed() const noexcept { return arrowImagePressed; }

    /** The arrow's SVG document in the fill colour (six hex digits). */
    static juce::String arrowSvg (const juce::String& fillColour);

private:
    struct ComboColours
    {
        juce::Colour darkText, lightText, pressedFill, normalFill, outline;
    };
    struct MenuItemStyle
    {
        juce::Colour separator, highlightFill, highlightText, text, inactiveText;
        juce::Font font;
    };
    struct MenuHeaderStyle
    {
        juce::Colour text;
        juce::Font font;
    };
    struct NothingSelectedStyle
    {
        juce::Colour text;
        juce::Font font;
    };

    varnix::Theme& theme;
    float uiScale = 1.0f;
    juce::Image arrowImageEnabled, arrowImageDisabled, arrowImagePressed;

    std::optional<ComboColours> comboColours;
    std::optional<juce::Colour> menuBackground;
    std::optional<MenuItemStyle> menuItemStyle;
    std::optional<MenuHeaderStyle> menuHeaderStyle;
    std::optional<NothingSelectedStyle> nothingSelectedStyle;
};
} // namespace varnix::installer

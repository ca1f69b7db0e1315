/*
 * Draws and cycles the small controls of a step: lamps, image buttons for reset and transposition,
 * and coloured text boxes for the step mode and the transpose start. A click works out the
 * successor of the held value and hands it to setValue. Painting then picks an image or a colour
 * row from the value, and the enabled or disabled look from the active state. The box buttons
 * resolve their theme colours ahead of painting and look up only the font while drawing. Lamps
 * take no clicks: their owner sets the public flags and repaints them.
 */
#include "editor/steps/StepWidgets.h"

#include "state/AppSettings.h"

namespace varnix
{
namespace
{
    bool areWidgetAndParentsEnabled (const juce::Component& c)
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
            if (!p->isEnabled())
                return false;
        return true;
    }

    /** The skin image at its own pixel size, centred in the button, not resized. */
    void drawCentredImage (juce::Graphics& g, juce::Component& button, SkinDrawables& skin,
                           const juce::String& name, juce::Rectangle<int> imageArea)
    {
        if (g.isClipEmpty())
            return;

        // Only the size of the area reaches the skin; its position is dropped because the
        // transform below does the centring.
        const auto& image = skin.getImage (name, { 0, 0, imageArea.getWidth(), imageArea.getHeight() });
        if (!image.isValid())
            return;

        // With doNotResize the transform is a pure shift: a 20 pixel wide image in a 26 pixel wide
        // button moves right by 3, and a larger image overhangs evenly on both sides.
        const juce::RectanglePlacement placement (juce::RectanglePlacement::centred |
                                                  juce::RectanglePlacement::doNotResize);
        g.drawImageTransformed (image, placement.getTransformToFit (image.getBounds().toFloat(),
                                                                    button.getLocalBounds().toFloat()));
    }

    /** A box button: fill, an outline where the border differs from the fill, centred text. */
    void drawBox (juce::Graphics& g, juce::Component& button, Theme& theme, const juce::String& fontKey,
                  juce::Colour fill, juce::Colour border, bool outlined, juce::Colour textColour,
                  const juce::String& text)
    {
        const auto bounds = button.getLocalBounds().toFloat();
        g.setFont (theme.getFont (fontKey));
        g.setColour (fill);
        g.fillRoundedRectangle (bounds, 0.0f);

        if (outlined)
        {
            g.setColour (border);
            g.drawRect (bounds, theme.getScale());
        }

        g.setColour (textColour);
        g.drawText (text, button.getLocalBounds(), juce::Justification::centred, false);
    }
} // namespace

//==============================================================================
UIStepIndicator::UIStepIndicator (const juce::String& name, const juce::Colour& lit_,
                                  const juce::Colour& off_, const juce::Colour& disabled_,
                                  const juce::Colour& litGradient_, const juce::Colour& second_,
                                  const juce::Colour& secondPosition_, const juce::Colour& mutedOff_,
                                  const juce::Colour& mutedLit_)
    : juce::Component (name), litColour (lit_), litGradientColour (litGradient_), offColour (off_),
      disabledColour (disabled_), secondColour (second_), secondPositionColour (secondPosition_),
      mutedOffColour (mutedOff_), mutedLitColour (mutedLit_)
{
    // Equal lit colours mean a flat fill, and a second colour whose ARGB value is 0 switches the
    // cover off.
    drawsGradient = litGradientColour != litColour;
    drawsSecondColour = secondColour.getARGB() != 0;
    // Never a mouse target: clicks go to the column around it.
    setInterceptsMouseClicks (false, false);
}

UIStepIndicator::~UIStepIndicator() = default;

void UIStepIndicator::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UIStepIndicator::isUIStateActive() const
{
    return uiState != 0 && areWidgetAndParentsEnabled (*this);
}

// Muting wins over everything, then comes the dark look, then the lit colour. A lamp at its second
// position counts as lit even when lit is false. For a gradient lamp the result is the colour at
// the top.
juce::Colour UIStepIndicator::getBodyColour() const
{
    if (muted)
        return lit ? mutedLitColour : mutedOffColour;
    if (!lit && !atSecondPosition)
        return isUIStateActive() ? offColour : disabledColour;
    return litColour;
}

void UIStepIndicator::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (muted || (!lit && !atSecondPosition))
    {
        const auto colour = getBodyColour();
        if (colour.getAlpha() != 0)
            g.fillAll (colour);
        return;
    }

    if (drawsGradient)
    {
        g.setGradientFill (
            juce::ColourGradient (litColour, 0.0f, 0.0f, litGradientColour, 0.0f, bounds.getHeight(), false));
        g.fillRect (bounds);
    }
    else
    {
        g.fillAll (litColour);
    }

    // Drawn last, over the lit body: a translucent colour tints it and an opaque one hides it. The
    // position only chooses between the two colours.
    if (drawsSecondColour)
        g.fillAll (atSecondPosition ? secondPositionColour : secondColour);
}

//==============================================================================
UIResetMode::UIResetMode (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                          juce::Rectangle<int> area)
    : UIValueButton (name, themeToUse, skinToUse, 0, true), imageArea (area)
{
}

void UIResetMode::clicked()
{
    // Runs 0, 1, 2 and back to 0; a held value outside that range also goes to 0 at the next
    // click.
    setValue (value == 0 ? 1 : value == 1 ? 2 : 0);
}

juce::String UIResetMode::getImageName() const
{
    const auto active = isUIStateActive();
    switch (value)
    {
    case 1:
        return active ? "BUTTON_RETRIGGER_SEQ_ENABLED" : "BUTTON_RETRIGGER_SEQ_DISABLED";
    case 2:
        return active ? "BUTTON_RETRIGGER_PTR_ENABLED" : "BUTTON_RETRIGGER_PTR_DISABLED";
    default:
        return active ? "BUTTON_RETRIGGER_OFF_ENABLED" : "BUTTON_RETRIGGER_OFF_DISABLED";
    }
}

void UIResetMode::paintButton (juce::Graphics& g, bool, bool)
{
    drawCentredImage (g, *this, *skin, getImageName(), imageArea);
}

//==============================================================================
UIStepMode::UIStepMode (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : UIValueButton (name, themeToUse, skinToUse, 1, false)
{
    auto& t = themeToUse;
    // The rows of the three tables must match stepModeRow, and the columns the active, inactive
    // order used when painting. The off row pairs a transparent fill with a separate border
    // colour, which is what gives it an outline.
    const char* fills[3][2] = { { "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED" },
                                { "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED" },
                                { "THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT" } };
    const char* borders[3][2] = { { "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED" },
                                  { "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED" },
                                  { "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                    "THEME_CONTROL_BORDERCOLOR_DISABLED" } };
    const char* texts[3][2] = { { "fontcolor-main-inverted-enabled", "fontcolor-main-inverted-disabled" },
                                { "fontcolor-main-inverted-enabled", "fontcolor-main-inverted-disabled" },
                                { "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED" } };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
        {
            fill[row][col] = t.getColour (fills[row][col]);
            border[row][col] = t.getColour (borders[row][col]);
            text[row][col] = t.getColour (texts[row][col]);
        }
}

namespace
{
    // Maps every integer to a row from 0 to 2, so the colour tables are never indexed out of
    // range: 1 gives 0, 2 gives 1, and 0 or 7 gives 2.
    int stepModeRow (int value) noexcept
    {
        return value == 1 ? 0 : value == 2 ? 1 : 2;
    }
} // namespace

juce::String UIStepMode::textFor (int value)
{
    return value == 1 ? "on" : value == 2 ? "con" : "off";
}

juce::Colour UIStepMode::getFillColour (bool active) const
{
    return fill[stepModeRow (value)][active ? 0 : 1];
}

juce::Colour UIStepMode::getBorderColour (bool active) const
{
    return border[stepModeRow (value)][active ? 0 : 1];
}

juce::Colour UIStepMode::getTextColour (bool active) const
{
    return text[stepModeRow (value)][active ? 0 : 1];
}

// Mouse mode 2 gives each button its own toggle: left between on and off, right between con and
// off, so from con (2) a left click gives 1 and from on (1) a right click gives 2. In any other
// mode left runs 0, 1, 2, 0 and right toggles on and off, with con going to on.
int UIStepMode::nextValue (int value, int mouseMode, bool rightButton) noexcept
{
    if (mouseMode == 2)
    {
        if (rightButton)
            return value == 2 ? 0 : 2;
        return value == 1 ? 0 : 1;
    }

    if (rightButton)
        return value == 1 ? 0 : 1;
    return value == 1 ? 2 : value == 2 ? 0 : 1;
}

void UIStepMode::clicked (const juce::ModifierKeys& modifiers)
{
    // Read at every click: the settings dialog may have changed it since.
    setValue (nextValue (value, getAppSettings().onOffMouseMode.get(), modifiers.isRightButtonDown()));
}

void UIStepMode::paintButton (juce::Graphics& g, bool, bool)
{
    const auto active = isUIStateActive();
    const auto row = stepModeRow (value);
    // Whether to outline is decided from the active colours alone, so the box keeps its outline,
    // or its lack of one, when it turns inactive.
    drawBox (g, *this, *theme, "THEME_FONT_DEFAULT", fill[row][active ? 0 : 1], border[row][active ? 0 : 1],
             border[row][0] != fill[row][0], text[row][active ? 0 : 1], textFor (value));
}

//==============================================================================
UITransposeMode::UITransposeMode (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                  juce::Rectangle<int> area)
    : UIValueButton (name, themeToUse, skinToUse, 1, true), imageArea (area)
{
}

void UITransposeMode::clicked()
{
    // Runs 1, 2, 3 and back to 1; 0 or any other value also leads to 1, the off state.
    setValue (value == 1 ? 2 : value == 2 ? 3 : 1);
}

juce::String UITransposeMode::getImageName() const
{
    const auto active = isUIStateActive();
    switch (value)
    {
    case 2:
        return active ? "BUTTON_TRANSPOSE_UP_ENABLED" : "BUTTON_TRANSPOSE_UP_DISABLED";
    case 3:
        return active ? "BUTTON_TRANSPOSE_DOWN_ENABLED" : "BUTTON_TRANSPOSE_DOWN_DISABLED";
    default:
        return active ? "BUTTON_TRANSPOSE_OFF_ENABLED" : "BUTTON_TRANSPOSE_OFF_DISABLED";
    }
}

void UITransposeMode::paintButton (juce::Graphics& g, bool, bool)
{
    drawCentredImage (g, *this, *skin, getImageName(), imageArea);
}

//==============================================================================
UITransposeStart::UITransposeStart (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                    int maximumValue)
    : UIValueButton (name, themeToUse, skinToUse, 0, false), maximum (maximumValue)
{
    auto& t = themeToUse;
    // Row 0 is the look of zero, a transparent box with its own border colour. Row 1 gets equal
    // fill and border colours, which makes paintButton leave the outline out.
    fill[0][0] = fill[0][1] = t.getColour ("THEME_COLOR_TRANSPARENT");
    border[0][0] = t.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
    border[0][1] = t.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED");
    text[0][0] = t.getColour ("TEXTCOLOR_ENABLED");
    text[0][1] = t.getColour ("TEXTCOLOR_DISABLED");
    fill[1][0] = border[1][0] = t.getColour ("ACCENTCOLOR_8_ENABLED");
    fill[1][1] = border[1][1] = t.getColour ("ACCENTCOLOR_8_DISABLED");
    text[1][0] = t.getColour ("fontcolor-main-inverted-enabled");
    text[1][1] = t.getColour ("fontcolor-main-inverted-disabled");
}

void UITransposeStart::setAccentColours (const juce::String& enabledKey, const juce::String& disabledKey)
{
    // Fill and border are set together to keep them equal, so the box stays without an outline.
    // The text colours stay as they were, and no repaint is requested here.
    fill[1][0] = border[1][0] = theme->getColour (enabledKey);
    fill[1][1] = border[1][1] = theme->getColour (disabledKey);
}

juce::String UITransposeStart::textFor (int value)
{
    // Negative values read as 0 here and use row 0 for their colours, so text and box agree.
    return value <= 0 ? juce::String ("0") : "+" + juce::String (value);
}

juce::Colour UITransposeStart::getFillColour (bool active) const
{
    return fill[value <= 0 ? 0 : 1][active ? 0 : 1];
}

juce::Colour UITransposeStart::getBorderColour (bool active) const
{
    return border[value <= 0 ? 0 : 1][active ? 0 : 1];
}

juce::Colour UITransposeStart::getTextColour (bool active) const
{
    return text[value <= 0 ? 0 : 1][active ? 0 : 1];
}

void UITransposeStart::clicked()
{
    // With maximum 2 the clicks run 0, 1, 2, 0; a value already above the maximum falls back to 0.
    setValue (value + 1 > maximum ? 0 : value + 1);
}

void UITransposeStart::paintButton (juce::Graphics& g, bool, bool)
{
    const auto active = isUIStateActive();
    const auto row = value <= 0 ? 0 : 1;
    drawBox (g, *this, *theme, "THEME_FONT_SMALL", fill[row][active ? 0 : 1], border[row][active ? 0 : 1],
             border[row][0] != fill[row][0], text[row][active ? 0 : 1], textFor (value));
}
} // namespace varnix

/*
 * Forms the caption column beside the steps, with upright captions, a mute button, a pitch
 * keyboard and one ruler per remaining lane. The constructor builds the children and reads their
 * starting values from the state tree; after that valueTreePropertyChanged passes changes on to
 * them. The octave ruler stays visible, while the other rulers share one place and the selected
 * tab decides which of them is shown, along with its caption and colour. Key previews and the mute
 * go back to the tree without undo.
 */
#include "editor/steps/UIStepCaptionBar.h"

#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    // Indexed by ruler number. The entries from durationRuler onwards must also follow the tab
    // order, because showTabRuler works out the tab from the index.
    const char* const rulerIds[UIStepCaptionBar::rulerCount] = { "uiScaleOctave",   "uiScaleDuration",
                                                                 "uiScaleVelocity", "uiScaleSwing",
                                                                 "uiScaleDivider",  "uiScaleNoteRepeat" };
} // namespace

// Gives bounds at scale 1, which resized scales with the theme. The tab rulers get the same
// rectangle, as only one of them is visible at a time. An unknown id gives an empty rectangle.
juce::Rectangle<int> UIStepCaptionBar::layoutOf (const juce::String& id)
{
    if (id == "uiMuteNote")
        return { 22, 8, 15, 15 };
    if (id == "uiScalePitch")
        return { 5, 91, 32, 214 };
    if (id == "uiScaleOctave")
        return { 18, 402, 19, 66 };
    for (int r = durationRuler; r < rulerCount; ++r)
        if (id == rulerIds[r])
            return { 18, 531, 19, 130 };
    return {};
}

// Positions are percentages of the ruler's length, and the texts are what is drawn there.
std::vector<std::pair<int, juce::String>> UIStepCaptionBar::labelsOf (int ruler)
{
    switch (ruler)
    {
    case octaveRuler:
        return { { 0, "-2" }, { 25, "-" }, { 50, "0" }, { 75, "-" }, { 100, "+2" } };
    case durationRuler:
        return { { 0, "0" }, { 25, "-" }, { 50, "--" }, { 75, "-" }, { 100, "100" } };
    case velocityRuler:
        return { { 0, "0" }, { 25, "-" }, { 50, "--" }, { 75, "-" }, { 100, "127" } };
    // The swing fader runs from 0 to 75, so 25 lies a third of the way along, at 33, and 50 at 66.
    case swingRuler:
        return {
            { 0, "0" }, { 17, "-" }, { 33, "25" }, { 50, "-" }, { 66, "50" }, { 84, "-" }, { 100, "75" }
        };
    // Four values have three gaps between them, hence the steps of about 33.
    case dividerRuler:
        return { { 0, "1" }, { 33, "2" }, { 66, "3" }, { 100, "4" } };
    case noteRepeatRuler:
    {
        // Eight values spread evenly: the positions are 100/7 steps summed in single
        // precision and rounded, 0, 14, 29, 43, 57, 71, 86, 100.
        std::vector<std::pair<int, juce::String>> labels;
        float position = 0.0f;
        const float step = 100.0f / 7.0f;
        for (int i = 0; i <= 7; ++i)
        {
            labels.emplace_back (juce::roundToInt (position), juce::String (i));
            position += step;
        }
        return labels;
    }
    default:
        return {};
    }
}

// Every child has to exist before resized and showTabRuler are called, since both use them without
// checking. The listener is added last, so no change can arrive while the column is half built.
UIStepCaptionBar::UIStepCaptionBar (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                    juce::ValueTree& stateToUse, StatusBarHandler* handler)
    : theme (themeToUse), skin (skinToUse), state (stateToUse), statusBarHandler (handler)
{
    setName (name);
    setComponentID (name);

    pitchColour = theme.getColour ("accentcolor-pitch-enabled");
    octaveColour = theme.getColour ("accentcolor-octave-enabled");
    durationColour = theme.getColour ("accentcolor-duration-enabled");
    velocityColour = theme.getColour ("accentcolor-velocity-enabled");
    swingColour = theme.getColour ("accentcolor-swing-enabled");
    dividerColour = theme.getColour ("accentcolor-divider-enabled");
    noteRepeatColour = pitchColour;
    backgroundColour = theme.getColour ("backcolor-main");

    // The listener reports later changes only, so the current tab is read here once.
    selectedTab = (int)state.getProperty (StateIds::tabStep);

    muteButton = std::make_unique<UIBorderButton> ("uiMuteNote", theme, skin, "THEME_FONT_DEFAULT", true);
    muteButton->setComponentID ("uiMuteNote");
    muteButton->setTexts ("m", "m");
    muteButton->setTextColourKeys ("fontcolor-main-inverted-enabled", "fontcolor-main-inverted-enabled",
                                   "fontcolor-main-inverted-disabled", "fontcolor-main-inverted-disabled");
    muteButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_DISABLED",
                                     "THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_MUTE_ACCENTCOLOR_ENABLED",
                                     "THEME_MUTE_ACCENTCOLOR_ENABLED");
    muteButton->setBackgroundColourKeys ("THEME_CONTROL_BORDERCOLOR_DISABLED",
                                         "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                         "THEME_MUTE_ACCENTCOLOR_ENABLED", "THEME_MUTE_ACCENTCOLOR_ENABLED");
    muteButton->setStatusBarInfo ("mute/unmute the note sequencer", statusBarHandler);
    addAndMakeVisible (*muteButton);

    // The mute is no pattern edit: nothing goes into an undo history.
    muteAttachment = std::make_unique<ButtonAttachment> (state, *muteButton, StateIds::muteNote, nullptr);

    keyboard = std::make_unique<UIStepScalePitch> ("uiScalePitch", theme, skin);
    keyboard->setComponentID ("uiScalePitch");
    keyboard->setTranspose ((int)state.getProperty (StateIds::transpose));
    keyboard->setRootNote ((int)state.getProperty (StateIds::rootNote));
    keyboard->setScaleNotes ((int)state.getProperty (StateIds::scaleNotes));
    // The previewed key travels through the tree; -1 stands for no key.
    keyboard->onPreviewStart = [this] (int key) { state.setProperty (StateIds::previewPitch, key, nullptr); };
    keyboard->onPreviewStop = [this] { state.setProperty (StateIds::previewPitch, -1, nullptr); };
    addAndMakeVisible (*keyboard);

    for (int r = 0; r < rulerCount; ++r)
    {
        auto& ruler = rulers[(size_t)r];
        ruler = std::make_unique<UIStepScale> (rulerIds[r], theme);
        ruler->setComponentID (rulerIds[r]);
        ruler->setColourKeys ("FONTCOLOR_STEP_SCALE_ENABLED", "FONTCOLOR_STEP_SCALE_DISABLED",
                              "FONTCOLOR_STEP_SCALE_CONTRAST");
        for (const auto& [position, text] : labelsOf (r))
            ruler->setLabel (position, text);
        // Added hidden: the octave ruler is switched on after the loop, and showTabRuler picks one
        // of the rest.
        addChildComponent (*ruler);
    }
    rulers[octaveRuler]->setVisible (true);

    resized();
    showTabRuler();
    state.addListener (this);
}

UIStepCaptionBar::~UIStepCaptionBar()
{
    // Removed first, so that no property change reaches children that are already gone.
    state.removeListener (this);
    // The attachment was given a reference to the button and so has to go before it.
    muteAttachment.reset();
    muteButton.reset();
    for (auto& ruler : rulers)
        ruler.reset();
    keyboard.reset();
}

void UIStepCaptionBar::resized()
{
    muteButton->setBounds (theme.scaleRectangle (layoutOf ("uiMuteNote")));
    keyboard->setBounds (theme.scaleRectangle (layoutOf ("uiScalePitch")));
    for (int r = 0; r < rulerCount; ++r)
        rulers[(size_t)r]->setBounds (theme.scaleRectangle (layoutOf (rulerIds[r])));
}

// Tab 0 belongs to durationRuler, tab 1 to the ruler after it, and so on. A tab number outside the
// range hides all of these rulers, which fits the empty caption from getTabCaption.
void UIStepCaptionBar::showTabRuler()
{
    for (int r = durationRuler; r < rulerCount; ++r)
        rulers[(size_t)r]->setVisible (r - durationRuler == selectedTab);
}

juce::String UIStepCaptionBar::getTabCaption() const
{
    switch (selectedTab)
    {
    case 0:
        return "duration";
    case 1:
        return "velocity";
    case 2:
        return "swing";
    case 3:
        return "divider";
    case 4:
        return "note-repeat";
    default:
        return {};
    }
}

// Follows the same tab order as getTabCaption. The colour for an unknown tab is never drawn,
// because paint skips an empty caption.
juce::Colour UIStepCaptionBar::getTabCaptionColour() const
{
    switch (selectedTab)
    {
    case 0:
        return durationColour;
    case 1:
        return velocityColour;
    case 2:
        return swingColour;
    case 3:
        return dividerColour;
    case 4:
        return noteRepeatColour;
    default:
        return {};
    }
}

// Lays the text out flat at the anchor and then turns it. The point x, y becomes the bottom left
// corner: a box 31 wide anchored at y 190 covers 159 to 190, and its height extends to the right
// of x.
void UIStepCaptionBar::drawRotatedCaption (juce::Graphics& g, const juce::String& text, juce::Colour colour,
                                           float x, float y) const
{
    // The text is measured with the font already set on the graphics context, so the caller has to
    // choose it first. The extra unit of width leaves room for rounding.
    const auto font = g.getCurrentFont();
    const auto box = juce::Rectangle<float> (x, y, font.getStringWidthFloat (text) + 1.0f, font.getHeight());

    // A quarter turn counter-clockwise about the anchor: the text reads upwards from it.
    juce::Graphics::ScopedSaveState saved (g);
    // The saved state above takes the turn back when the method ends; without it the next caption
    // would be rotated on top of this one.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, x, y));
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centred, true);
}

void UIStepCaptionBar::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    g.fillAll (backgroundColour);
    g.setFont (theme.getFont ("THEME_FONT_STEPCAPTION"));

    drawRotatedCaption (g, "pitch", pitchColour, 5.0f * s, 190.0f * s);
    drawRotatedCaption (g, "octave", octaveColour, 5.0f * s, 454.0f * s);

    const auto caption = getTabCaption();
    if (caption.isNotEmpty())
        drawRotatedCaption (g, caption, getTabCaptionColour(), 5.0f * s, 610.0f * s);
}

void UIStepCaptionBar::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes in child trees are reported here as well and are ignored.
    if (tree != state)
        return;

    const auto value = tree.getProperty (property);

    if (property == StateIds::tabStep)
    {
        // Stored before the calls below, as the ruler choice and the painted caption both read it.
        selectedTab = (int)value;
        showTabRuler();
        repaint();
    }
    else if (property == StateIds::transpose)
        keyboard->setTranspose ((int)value);
    else if (property == StateIds::rootNote)
        keyboard->setRootNote ((int)value);
    else if (property == StateIds::scaleNotes)
        keyboard->setScaleNotes ((int)value);
    else if (property == StateIds::highContrastMode)
    {
        keyboard->setHighContrast ((bool)value);
        // Hidden rulers are told too, so the right contrast is in place when their tab is
        // selected.
        for (auto& ruler : rulers)
            ruler->setHighContrast ((bool)value);
    }
}
} // namespace varnix

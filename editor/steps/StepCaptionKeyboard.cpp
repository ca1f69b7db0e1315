#include "editor/steps/StepCaptionKeyboard.h"

#include "engine/ScaleTable.h"

namespace varnix
{
const juce::StringArray& stepNoteNames()
{
    static const juce::StringArray names { "c", "c", "d", "d", "e", "f", "f", "g", "g", "a", "a", "b" };
    return names;
}

bool isBlackPitchClass (int pc) noexcept
{
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

namespace
{
    int wrapPitchClass (int value) noexcept
    {
        return ((value % 12) + 12) % 12;
    }

    bool isParentChainEnabled (const juce::Component& c)
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
            if (!p->isEnabled())
                return false;
        return true;
    }

    /** The ink bounds of a text drawn from the origin on its baseline. */
    juce::Rectangle<float> inkOf (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path.getBounds();
    }

    /** A key's name, centred as every caption text is; a black key's name with a raised
        "#" after it, the two centred together. The sharp's ink keeps one design pixel (at
        least one pixel) from the key's top and right edges and two from the name at every
        scale, so that the small font of scale 1.0 is neither squeezed into the corner nor
        cut off there. */
    void drawKeyName (juce::Graphics& g, Theme& theme, int pitchClass, juce::Rectangle<float> area,
                      juce::Colour colour, float scale)
    {
        const auto& nameFont = theme.getFont ("THEME_FONT_SCALEKEY");
        const auto& name = stepNoteNames()[pitchClass];
        g.setColour (colour);
        g.setFont (nameFont);

        if (!isBlackPitchClass (pitchClass))
        {
            g.drawText (name, area, juce::Justification::centred, true);
            return;
        }

        // Below the theme's size at scale 1.0 (8 pixels) a "#" is a smudge of a few pixels:
        // the sharp keeps that size at smaller scales.
        constexpr float smallestSharpHeight = 8.0f;
        auto sharpFont = theme.getFont ("THEME_FONT_SCALEKEY_SHARP");
        if (sharpFont.getHeight() < smallestSharpHeight)
            sharpFont = sharpFont.withHeight (smallestSharpHeight);
        const auto nameInk = inkOf (nameFont, name);
        const auto sharpInk = inkOf (sharpFont, "#");
        // From the key's edges one design pixel, from the name two (antialiased ink of one
        // pixel apart still reads as touching at scale 1.0).
        const auto gap = juce::jmax (1.0f, scale);
        const auto nameGap = 2.0f * gap;

        // The name's baseline where a centred text has it, so that black and white keys'
        // names stand on one line.
        const auto baseline =
            area.getY() + (area.getHeight() - nameFont.getHeight()) * 0.5f + nameFont.getAscent();

        const auto groupWidth = nameInk.getWidth() + nameGap + sharpInk.getWidth();
        auto nameLeft = area.getCentreX() - groupWidth * 0.5f;
        // The sharp's right edge stays a gap inside the key.
        nameLeft =
            juce::jmin (nameLeft, area.getRight() - gap - sharpInk.getWidth() - nameGap - nameInk.getWidth());
        nameLeft = juce::jmax (nameLeft, area.getX());
        const auto sharpLeft = nameLeft + nameInk.getWidth() + nameGap;

        // Raised: the sharp's middle at the top of the name's ink, but a gap below the key's top.
        const auto nameTop = baseline + nameInk.getY();
        const auto sharpTop = juce::jmax (area.getY() + gap, nameTop - sharpInk.getHeight() * 0.5f);

        g.saveState();
        g.reduceClipRegion (area.toNearestIntEdges());
        g.drawSingleLineText (name, juce::roundToInt (nameLeft - nameInk.getX()),
                              juce::roundToInt (baseline));
        g.setFont (sharpFont);
        // Whole pixels towards the inside of the key, never onto its edges.
        g.drawSingleLineText ("#", (int)std::floor (sharpLeft - sharpInk.getX()),
                              (int)std::ceil (sharpTop - sharpInk.getY()));
        g.restoreState();
    }
} // namespace

//==============================================================================
UIStepScalePitch::UIStepScalePitch (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : juce::Component (name), theme (&themeToUse), skin (&skinToUse)
{
    for (int bit = 0; bit < 12; ++bit)
    {
        auto* button = playButtons.add (
            new UIImageButton (juce::String (bit), themeToUse, skinToUse, { 0, 0, 16, 16 }, false,
                               juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid |
                                   juce::RectanglePlacement::doNotResize));
        button->setImages ("BUTTON_PLAY_OFF_BG", "BUTTON_PLAY_OFF_BG", "BUTTON_PLAY_ON_BG",
                           "BUTTON_PLAY_ON_BG");
        button->setTag (0);
        addChildComponent (button);
        button->addMouseListener (this, false);
    }

    whiteBack = juce::Colour::fromString (theme->getColourText ("step-scale-white-backcolor-enabled"));
    blackBack = juce::Colour::fromString (theme->getColourText ("step-scale-black-backcolor-enabled"));
    whiteText = juce::Colour::fromString (theme->getColourText ("step-scale-white-fontcolor-enabled"));
    blackText = juce::Colour::fromString (theme->getColourText ("step-scale-black-fontcolor-enabled"));
    contrastColour = juce::Colour::fromString (theme->getColourText ("fontcolor-main-contrast"));
}

UIStepScalePitch::~UIStepScalePitch()
{
    // A keyboard that goes while its play button is held must not leave the note sounding.
    stopHeldPreview();
    for (auto* button : playButtons)
        button->removeMouseListener (this);
}

void UIStepScalePitch::setTranspose (int value)
{
    transpose = value;
    invalidateKeyLayout();
    repaint();
}

void UIStepScalePitch::setRootNote (int value)
{
    rootNote = value;
    invalidateKeyLayout();
    repaint();
}

void UIStepScalePitch::setScaleNotes (int mask)
{
    scaleNotes = mask;
    invalidateKeyLayout();
    repaint();
}

void UIStepScalePitch::setHighContrast (bool on)
{
    highContrast = on;
    repaint();
}

void UIStepScalePitch::invalidateKeyLayout()
{
    for (auto* button : playButtons)
        button->setTag (0);
    layoutPending = true;
}

void UIStepScalePitch::resized()
{
    // The rows move: a held audition would end on a key that is no longer under the mouse.
    stopHeldPreview();
    invalidateKeyLayout();
}

void UIStepScalePitch::visibilityChanged()
{
    if (!isVisible())
        stopHeldPreview();
}

void UIStepScalePitch::stopHeldPreview()
{
    if (!previewHeld)
        return;

    previewHeld = false;
    if (onPreviewStop)
        onPreviewStop();
}

std::map<int, juce::Rectangle<float>> UIStepScalePitch::getKeyRectangles() const
{
    std::map<int, juce::Rectangle<float>> keys;
    const auto s = theme->getScale();
    const int n = countScaleNotes (scaleNotes);
    if (n <= 0)
        return keys;

    // One note has no span to share out: it sits alone at the top.
    const float step = n > 1 ? (float)(keyboardHeight - keyHeight) * s / (float)(n - 1) : 0.0f;
    float y = 0.0f;
    for (int bit = 11; bit >= 0; --bit)
    {
        if ((scaleNotes & (1 << bit)) == 0)
            continue;
        keys[bit] = { (float)getWidth() - 16.0f * s, y, (float)keyWidth * s, (float)keyHeight * s };
        y += step;
    }
    return keys;
}

void UIStepScalePitch::paint (juce::Graphics& g)
{
    const auto s = theme->getScale();

    for (const auto& [bit, key] : getKeyRectangles())
    {
        const int pc = wrapPitchClass (transpose + 12 + rootNote + bit);

        if (layoutPending)
        {
            const int top = juce::roundToInt (key.getY());
            const int bottom = juce::roundToInt (key.getY() + (float)keyHeight * s);
            auto* button = playButtons[bit];
            button->setBounds (0, top, getWidth(), bottom - top);
            button->setTag (1);
        }

        if (isBlackPitchClass (pc))
        {
            g.setColour (blackBack);
            g.fillRoundedRectangle (key, cornerSize * s);
            drawKeyName (g, *theme, pc, key, highContrast ? contrastColour : blackText, s);
        }
        else
        {
            g.setColour (highContrast ? contrastColour : whiteBack);
            g.fillRoundedRectangle (key, cornerSize * s);
            drawKeyName (g, *theme, pc, key, whiteText, s);
        }
    }

    layoutPending = false;
}

int UIStepScalePitch::findKeyAtScreenPosition (juce::Point<int> position) const
{
    for (int bit = 0; bit < 12; ++bit)
    {
        auto* button = playButtons[bit];
        if (button->tag == 1 && button->getScreenBounds().contains (position))
            return bit;
    }
    return -1;
}

void UIStepScalePitch::updateHoveredKey()
{
    // A parent that hides (another tab of the editor) takes the mouse-up away from the held
    // button: the timer then ends the audition.
    if (previewHeld && !isShowing())
        stopHeldPreview();

    int key = -1;

    if (isMouseOver (true))
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto globalScale = desktop.getGlobalScaleFactor();
        for (auto& source : desktop.getMouseSources())
        {
            auto position = source.getScreenPosition();
            if (globalScale != 1.0f)
                position /= globalScale;
            const auto found = findKeyAtScreenPosition (position.roundToInt());
            if (found >= 0)
                key = found;
        }
    }

    showHoveredKey (key);
}

void UIStepScalePitch::showHoveredKey (int key)
{
    if (key == hoveredKey)
        return;

    if (hoveredKey >= 0)
        playButtons[hoveredKey]->setVisible (false);
    if (key >= 0)
        playButtons[key]->setVisible (true);
    hoveredKey = key;
}

void UIStepScalePitch::mouseDown (const juce::MouseEvent& e)
{
    auto* button = dynamic_cast<UIImageButton*> (e.eventComponent);
    if (button == nullptr || !playButtons.contains (button) || button->tag != 1)
        return;

    // A second press (another finger, another button) while one is held ends the first.
    stopHeldPreview();
    previewHeld = true;
    if (onPreviewStart)
        onPreviewStart (button->getName().getIntValue());
}

void UIStepScalePitch::mouseUp (const juce::MouseEvent& e)
{
    auto* button = dynamic_cast<UIImageButton*> (e.eventComponent);
    if (button == nullptr || !playButtons.contains (button))
        return;

    // Not the shown mark: a scale change while the button is held clears the marks, and the
    // release must still end the audition that the press started.
    stopHeldPreview();
}

//==============================================================================
UIStepPitchValue::UIStepPitchValue (const juce::String& name, Theme& themeToUse)
    : juce::Component (name), theme (&themeToUse)
{
    auto colour = [this] (const char* key) { return juce::Colour::fromString (theme->getColourText (key)); };
    whiteBack = colour ("step-scale-white-backcolor-enabled");
    blackBack = colour ("step-scale-black-backcolor-enabled");
    whiteBackDisabled = colour ("step-scale-white-backcolor-disabled");
    blackBackDisabled = colour ("step-scale-black-backcolor-disabled");
    whiteText = colour ("step-scale-white-fontcolor-enabled");
    blackText = colour ("step-scale-black-fontcolor-enabled");
    whiteTextDisabled = colour ("step-scale-white-fontcolor-disabled");
    blackTextDisabled = colour ("step-scale-black-fontcolor-disabled");
    contrastColour = colour ("fontcolor-main-contrast");
    setInterceptsMouseClicks (false, false);
}

void UIStepPitchValue::setTranspose (int value)
{
    transpose = value;
    update();
}

void UIStepPitchValue::setRootNote (int value)
{
    rootNote = value;
    update();
}

void UIStepPitchValue::setScaleNotes (int mask)
{
    scaleNotes = mask;
    update();
}

void UIStepPitchValue::setPitch (int degree)
{
    pitch = degree;
    update();
}

void UIStepPitchValue::setHighContrast (bool on)
{
    highContrast = on;
    repaint();
}

void UIStepPitchValue::update()
{
    pitchClass = wrapPitchClass (scaleDegreeToSemitone (scaleNotes, pitch) + rootNote + transpose);
    repaint();
}

juce::Colour UIStepPitchValue::getBackgroundColour() const
{
    const auto enabled = isParentChainEnabled (*this);
    if (isBlackPitchClass (pitchClass))
        return enabled ? blackBack : blackBackDisabled;
    return enabled ? (highContrast ? contrastColour : whiteBack) : whiteBackDisabled;
}

juce::Colour UIStepPitchValue::getTextColour() const
{
    const auto enabled = isParentChainEnabled (*this);
    if (isBlackPitchClass (pitchClass))
        return enabled ? (highContrast ? contrastColour : blackText) : blackTextDisabled;
    return enabled ? whiteText : whiteTextDisabled;
}

void UIStepPitchValue::paint (juce::Graphics& g)
{
    g.fillAll (getBackgroundColour());
    drawKeyName (g, *theme, pitchClass, getLocalBounds().toFloat(), getTextColour(), theme->getScale());
}

//==============================================================================
UIStepScale::UIStepScale (const juce::String& name, Theme& themeToUse)
    : juce::Component (name), theme (&themeToUse)
{
    setInterceptsMouseClicks (false, false);
}

void UIStepScale::setColourKeys (const juce::String& enabledKey, const juce::String& disabledKey,
                                 const juce::String& contrastKey)
{
    enabledColour = theme->getColour (enabledKey);
    disabledColour = theme->getColour (disabledKey);
    contrastColour = theme->getColour (contrastKey);
}

void UIStepScale::setLabel (int position, const juce::String& text)
{
    labels[position] = text;
}

void UIStepScale::setHighContrast (bool on)
{
    highContrast = on;
    render();
    repaint();
}

void UIStepScale::resized()
{
    render();
}

juce::Colour UIStepScale::getDrawColour() const
{
    if (highContrast)
        return contrastColour;
    return isParentChainEnabled (*this) ? enabledColour : disabledColour;
}

float UIStepScale::centreOf (int position) const
{
    const auto fh = theme->getFont ("THEME_FONT_STEP_SCALE").getHeightInPoints();
    const auto usable = (float)getHeight() - fh;
    return usable - (float)position * usable / 100.0f + fh / 2.0f;
}

void UIStepScale::render()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto s = theme->getScale();
    const auto& font = theme->getFont ("THEME_FONT_STEP_SCALE");
    const auto width = (float)getWidth();
    const auto height = (float)getHeight();

    image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::Graphics g (image);
    g.setColour (getDrawColour());
    g.setFont (font);

    for (const auto& [position, text] : labels)
    {
        const auto yc = centreOf (position);
        if (text == "--")
            g.fillRect (juce::Rectangle<float> (width - 6.0f * s, yc - 1.0f * s, 6.0f * s, 2.0f * s));
        else if (text == "-")
            g.fillRect (juce::Rectangle<float> (width - 4.0f * s, yc - 0.5f * s, 4.0f * s, 1.0f * s));
        else
            g.drawText (text, juce::Rectangle<float> (0.0f, yc - height / 2.0f, width, height),
                        juce::Justification::centredRight, false);
    }
}

void UIStepScale::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}
} // namespace varnix

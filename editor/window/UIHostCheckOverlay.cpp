/*
 * Decides whether an editor has to be blocked in its present host, and draws the notice that
 * blocks it. cover() attaches the component and sizes it; later parentSizeChanged() takes over the
 * editor's size, and resized() rebuilds the fonts for the current scale. paint() uses the same box
 * and heading height that the public getters return.
 */
#include "editor/window/UIHostCheckOverlay.h"

#include "processor/ProcessorEdition.h"

namespace varnix
{
bool needsHostCheckOverlay (Edition edition, HostKind hostKind, int deviceId) noexcept
{
    if (!ProcessorEdition::factsOf (edition).needsHostCheck)
        return false;

    // Both conditions must hold: live with id 3 gives no overlay, but live with id 0 does, and so
    // does another host with id 3.
    return !(hostKind == HostKind::live && deviceId > 0);
}

UIHostCheckOverlay::UIHostCheckOverlay (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : juce::Component (name), theme (themeToUse), skin (skinToUse)
{
    veilColour = theme.getColour ("fontcolor-main-inverted-disabled").withAlpha ((juce::uint8)0xB2);
    boxColour = theme.getColour ("backcolor-main");
    headingColour = theme.getColour ("ACCENTCOLOR_1_ENABLED");
    textColour = theme.getColour ("ACCENTCOLOR_1_ENABLED");
    shadowColour = juce::Colour (0xFF000000);
}

UIHostCheckOverlay::~UIHostCheckOverlay()
{
    // Passing false also counts an overlay lying beneath another modal component, so its modal
    // state ends in that case too.
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void UIHostCheckOverlay::cover (juce::Component& editor)
{
    editor.addAndMakeVisible (this);
    setAlwaysOnTop (true);
    setBounds (editor.getLocalBounds());
    toFront (false);
    enterModalState (false, nullptr, false);
}

void UIHostCheckOverlay::parentSizeChanged()
{
    // The editor's scaler knows only the children it recorded when it was built, and the
    // overlay comes later: it follows the editor itself, so a larger window stays covered.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void UIHostCheckOverlay::resized()
{
    const auto s = theme.getScale();
    headingFont = theme.getMainFont().withHeight ((float)headingSize * s);
    textFont = theme.getMainFont().withHeight ((float)textSize * s);
}

// At scale 1 an editor of 1000 x 800 gives a box of 700 x 140 at (150, 330); with a height of 660
// or less the box height is 0, never negative.
juce::Rectangle<int> UIHostCheckOverlay::getBoxBounds() const noexcept
{
    const auto s = theme.getScale();
    const auto x = (int)(150.0f * s);
    const auto y = (int)(330.0f * s);
    return { x, y, juce::jmax (0, getWidth() - 2 * x), juce::jmax (0, getHeight() - 2 * y) };
}

int UIHostCheckOverlay::getHeadingHeight() const noexcept
{
    // A box 140 high gives 56 to the heading and leaves 84 for the explanation.
    const auto h = getBoxBounds().getHeight();
    return juce::jmin (h, (int)((float)h / 2.5f));
}

void UIHostCheckOverlay::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    g.fillAll (veilColour);

    const auto box = getBoxBounds();
    juce::Path path;
    path.addRoundedRectangle (box.toFloat(), 0.0f);

    juce::DropShadow (shadowColour, (int)(16.0f * s), { (int)s, (int)(2.0f * s) }).drawForPath (g, path);
    g.setColour (boxColour);
    g.fillPath (path);

    const auto hh = getHeadingHeight();
    g.setFont (headingFont);
    g.setColour (headingColour);
    g.drawText (heading, box.getX(), box.getY(), box.getWidth(), hh, juce::Justification::centredBottom,
                false);

    g.setFont (textFont);
    g.setColour (textColour);
    g.drawFittedText (explanation, box.getX(), box.getY() + hh, box.getWidth(), box.getHeight() - hh,
                      juce::Justification::centred, 2, 1.0f);
}
} // namespace varnix

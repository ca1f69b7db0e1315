#include "widgets/UIDialog.h"

#include "widgets/UIMessageBox.h"

namespace varnix
{
UIDialog::UIDialog (const juce::String& componentName, Theme& themeToUse, SkinDrawables& skinToUse, void* ownerToKeep,
                    std::function<void()> close)
    : juce::Component (componentName),
      theme (&themeToUse),
      skin (&skinToUse),
      owner (ownerToKeep),
      closeCallback (std::move (close)),
      backColour (themeToUse.getColour ("THEME_BACKCOLOR_DIALOG")),
      backColour2 (themeToUse.getColour ("THEME_BACKCOLOR_DIALOG2")),
      borderColour (themeToUse.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"))
{
    hasGradient = backColour != backColour2;
    hasBorder = backColour != borderColour;
}

UIDialog::~UIDialog()
{
    closeCallback = nullptr;
}

void UIDialog::closeDialog()
{
    if (canClose() && closeCallback)
        closeCallback();
}

bool UIDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (auto* p = getParentComponent(); p != nullptr && UIMessageBox::findOpenOn (*p) != nullptr)
        return false;

    closeDialog(); // may delete this dialog: nothing follows
    return true;
}

juce::Rectangle<int> UIDialog::getDialogBounds()
{
    const float scale = getScale();
    return { getDialogX(), getDialogY(), (int)((float)getDialogWidth() * scale), (int)((float)getDialogHeight() * scale) };
}

int UIDialog::getDialogX()
{
    return (int)(100.0f * getScale());
}

int UIDialog::getDialogY()
{
    return (int)(100.0f * getScale());
}

void UIDialog::paint (juce::Graphics& g)
{
    const auto box = getDialogBounds();
    const float s = getScale();

    juce::Path path;
    path.addRoundedRectangle (box.toFloat(), getCornerSize() * s);

    if (hasDropShadow())
        juce::DropShadow (shadowColour, (int)(3.0f * s), { 0, (int)(2.0f * s) }).drawForPath (g, path);

    if (hasGradient)
        g.setGradientFill (juce::ColourGradient::vertical (backColour, (float)box.getY(), backColour2, (float)box.getBottom()));
    else
        g.setColour (backColour);
    g.fillPath (path);

    if (hasBorder)
    {
        // A stroke centred half a line inside the box edge: the border covers exactly the
        // box's outermost s pixels, crisp at every scale.
        juce::Path border;
        border.addRectangle ((float)box.getX() + s / 2.0f, (float)box.getY() + s / 2.0f,
                             juce::jmax ((float)box.getWidth() - s, 0.0f), juce::jmax ((float)box.getHeight() - s, 0.0f));
        g.setColour (borderColour);
        g.strokePath (border, juce::PathStrokeType (s));
    }
}

void UIDialog::mouseDown (const juce::MouseEvent& event)
{
    // Only the left button counts: a right click (a context menu elsewhere, or a slip)
    // never closes a dialog with unsaved input.
    if (! event.mods.isLeftButtonDown() || event.mods.isRightButtonDown())
        return;

    if (closesOnAnyClick())
    {
        closeDialog();
        return;
    }

    if (! closesOnClickOutside())
        return;

    const juce::Point<int> position ((int)event.position.x, (int)event.position.y);
    if (getDialogBounds().contains (position))
        return;

    // closeDialog may delete this dialog: nothing follows it.
    closeDialog();
}
} // namespace varnix

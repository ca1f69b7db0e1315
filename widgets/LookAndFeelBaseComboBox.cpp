// The combo-box operations of LookAndFeelBase, shared by every look-and-feel derived from it.

#include "widgets/LookAndFeelBase.h"
#include "widgets/UIComboBox.h"

namespace varnix
{
namespace
{
    /** These look-and-feels are meant for UIComboBoxes only (the colours and the image size
        live on the box); another box is drawn as if it were active, never dereferenced. */
    bool isActive (juce::ComboBox& box)
    {
        auto* themed = dynamic_cast<UIComboBox*> (&box);
        jassert (themed != nullptr);
        return themed != nullptr ? themed->isUIStateActive() : box.isEnabled();
    }
} // namespace

void LookAndFeelBase::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    auto* themed = dynamic_cast<UIComboBox*> (&box);
    if (themed == nullptr)
        return;

    const int side = juce::jmin (width, height);
    const juce::Rectangle<int> buttonArea (width - side, 0, side, height);
    const bool active = themed->isUIStateActive();

    box.setColour (juce::ComboBox::textColourId, active ? comboTextColour : comboTextDisabledColour);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float)width, (float)height);
    g.setColour (active ? themed->backgroundColour : themed->backgroundDisabledColour);
    g.fillRect (area);
    g.setColour (active ? borderColour : borderDisabledColour);
    g.drawRect (area, scale);

    const int imageSide = themed->getLayoutBounds().getHeight();
    const auto& image = skin->getImage (active ? "DROPDOWN20_BUTTON_ENABLED" : "DROPDOWN20_BUTTON_DISABLED",
                                        { 0, 0, imageSide, imageSide });
    if (image.isValid())
        g.drawImage (image, buttonArea.toFloat(), juce::RectanglePlacement::stretchToFit);
}

void LookAndFeelBase::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int inset = (int)(2.0f * scale);
    // The text ends where the drop-down square begins.
    label.setBounds (inset, inset, juce::jmax (0, box.getWidth() - box.getHeight() - 2 * inset),
                     juce::jmax (0, box.getHeight() - 2 * inset));
    label.setFont (theme->getFont ("THEME_FONT_DEFAULT"));

    const bool active = isActive (box);
    label.setColour (juce::Label::textColourId, active ? comboTextColour : comboTextDisabledColour);
}

void LookAndFeelBase::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    const bool active = isActive (box);
    g.setColour (active ? comboTextColour : comboTextDisabledColour);
    g.setFont (mainFont);

    const auto textArea = label.getBorderSize().subtractedFrom (label.getBounds());
    g.drawFittedText (box.getTextWhenNothingSelected(), textArea, label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}
} // namespace varnix

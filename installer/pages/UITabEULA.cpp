#include "installer/pages/UITabEULA.h"

#include "InstallerArtwork.h"

namespace varnix::installer
{
juce::String UITabEULA::agreementText()
{
    return juce::String::fromUTF8 (InstallerArtwork::License_txt, InstallerArtwork::License_txtSize);
}

UITabEULA::UITabEULA (const juce::String& name, varnix::Theme& themeToUse, InstallInfo* installInfo,
                      const juce::String& pageTitle)
    : UITab (name, themeToUse, installInfo, pageTitle)
{
    addAndMakeVisible (licenseText);
    licenseText.setBounds (12, 50, 576, 298);
    licenseText.setMultiLine (true, true);
    licenseText.setScrollbarsShown (true);
    // Shown, scrolled and copied, never typed into.
    licenseText.setReadOnly (true);
    licenseText.setCaretVisible (false);
    licenseText.setWantsKeyboardFocus (false);

    auto font = theme.getFont ("THEME_FONT_DEFAULT_CAPTION");
    font.setHeight (14.0f);
    licenseText.setFont (font);
    licenseText.setText (agreementText(), true);

    // Shown one scroll step down from the top.
    for (auto* child : licenseText.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            viewport->setViewPosition (
                0, viewport->getViewPositionY() + (int)viewport->getVerticalScrollBar().getSingleStepSize());
}
} // namespace varnix::installer

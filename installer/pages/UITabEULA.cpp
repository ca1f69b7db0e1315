#include "installer/pages/UITabEULA.h"

#include "installer/pages/WholeLines.h"

#include "InstallerArtwork.h"

namespace varnix::installer
{
juce::String UITabEULA::agreementText()
{
    return juce::String::fromUTF8 (InstallerArtwork::License_txt, InstallerArtwork::License_txtSize);
}

UITabEULA::UITabEULA (const juce::String& name, varnix::Theme& themeToUse, InstallInfo* installInfo,
                      const juce::String& pageTitle)
    : UIInstallerTab (name, themeToUse, installInfo, pageTitle)
{
    addAndMakeVisible (licenseText);
    licenseText.setBounds (12, 50, 576, boxHeight);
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

    // Shown from its first line, the box as high as whole lines of it fill: the first line
    // is never cut at the top edge, the last one shown never at the bottom.
    fitToWholeLines (licenseText, boxHeight);
}
} // namespace varnix::installer

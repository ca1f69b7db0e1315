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
    : UIInstallerTab (name, themeToUse, installInfo, pageTitle)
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
    // Shown one scroll step down from the top. The editor places its view after the
    // text's own notices have gone round, so the step follows them.
    juce::Component::SafePointer<juce::TextEditor> editor (&licenseText);
    juce::MessageManager::callAsync (
        [editor]
        {
            if (editor == nullptr)
                return;

            for (auto* child : editor->getChildren())
                if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                    viewport->getVerticalScrollBar().moveScrollbarInSteps (1, juce::sendNotificationSync);
        });
}
} // namespace varnix::installer

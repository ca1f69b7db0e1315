#include "installer/pages/UITabFinish.h"

#include "installer/pages/WholeLines.h"

namespace varnix::installer
{
UITabFinish::UITabFinish (const juce::String& name, varnix::Theme& themeToUse, InstallInfo* installInfo,
                          const juce::String& pageTitle)
    : UIInstallerTab (name, themeToUse, installInfo, pageTitle),
      successColour (themeToUse.getColour ("THEME_FONTCOLOR_WRITEACCESS")),
      failureColour (themeToUse.getColour ("THEME_FONTCOLOR_NOWRITEACCESS"))
{
    message.setBounds (12, 70, 576, 22);
    message.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
    message.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (message);

    installMessage.setBounds (12, messageTop, 576, 120);
    auto font = theme.getFont ("THEME_FONT_DEFAULT_CAPTION");
    font.setHeight (14.0f);
    installMessage.setFont (font);
    installMessage.setMultiLine (true, true);
    installMessage.setScrollbarsShown (true);
    installMessage.setReadOnly (true);
    installMessage.setCaretVisible (false);
    installMessage.setWantsKeyboardFocus (false);
    addChildComponent (installMessage);
}

void UITabFinish::refreshContent()
{
    // What the job did otherwise than asked (a work folder it had to replace, a link it left
    // where it stood, the account whose folders it used) follows the outcome's own text.
    juce::StringArray lines;
    if (info->installed)
    {
        message.setColour (juce::Label::textColourId, successColour);
        message.setText (successText, juce::dontSendNotification);
        if (info->oldPluginHeld)
            lines.add (juce::String (restartHostText) +
                       (info->oldPluginKeptByLinks ? juce::String() : " " + juce::String (previousVersionRemovedText)));
    }
    else
    {
        message.setColour (juce::Label::textColourId, failureColour);
        message.setText (failureText, juce::dontSendNotification);
        lines.add (info->errorText);
    }
    lines.addArray (info->notices);

    if (lines.isEmpty())
    {
        installMessage.setVisible (false);
        installMessage.clear();
    }
    else
    {
        installMessage.setText (lines.joinIntoString ("\n\n"), false);
        // As high as its text, down to the page's bottom edge at most, and then whole
        // lines with a scroll bar: no line is cut at the box's edge.
        fitToWholeLines (installMessage, messageBottom - messageTop);
        installMessage.setVisible (true);
    }

    UIInstallerTab::refreshContent();
}
} // namespace varnix::installer

/*
 * Lets the user see where the plug-in, the Live User Library and the data go, and change the
 * library folder. The fields are filled from the shared InstallInfo; the check methods read them
 * back, write paths and validity flags into the same object, show or hide the messages and, for
 * the two folders, notify the listeners. canContinue then only reads those flags. The data
 * location check also compares versions and asks before an older one replaces a newer one.
 */
#include "installer/pages/UITabOptions.h"

#include "installer/window/QuitRequest.h"
#include "platform/InstallLocations.h"
#include "platform/QuestionBox.h"

namespace varnix::installer
{
namespace
{
    constexpr int areaX = 12, areaY = 50, areaWidth = 576, areaHeight = 298;
} // namespace

// Stacks the rows from top to bottom, each starting where the one before ended. An intro strip of
// 60 puts the plug-in caption at y 110, the library caption at 180 and the data caption at 250.
OptionsLayout OptionsLayout::forIntroHeight (int introStripHeight)
{
    OptionsLayout rows;
    int y = areaY;
    int left = areaHeight;

    const auto strip = [&] (int height)
    {
        // A row gets no more than what is left, so nothing passes the area's bottom edge. The rows
        // and gaps below the intro need 184 of the 298 pixels: an intro strip up to 114 leaves
        // them whole, while one of 120 cuts the last row from 22 to 16.
        const auto taken = std::max (0, std::min (height, left));
        const juce::Rectangle<int> row (areaX, y, areaWidth, taken);
        y += taken;
        left -= taken;
        return row;
    };

    rows.intro = strip (std::min (introStripHeight, areaHeight));
    rows.pluginCaption = strip (22);
    rows.pluginRow = strip (22);
    rows.pluginInfo = strip (18);
    // The returned row is dropped: the call only moves y down by a gap of 8.
    strip (8);
    rows.maxCaption = strip (22);
    rows.maxRow = strip (22);
    rows.maxInfo = strip (18);
    strip (8);
    rows.dataCaption = strip (22);
    rows.dataRow = strip (22);
    return rows;
}

bool UITabOptions::isOlder (const InstallVersion& newVersion, const InstallVersion& installed)
{
    const auto key = [] (const InstallVersion& v) { return std::make_tuple (v.major, v.minor, v.patch, v.build); };
    return key (newVersion) < key (installed);
}

// The InstallInfo must not be null and must already hold its paths, location and versions, since
// they are read right here.
UITabOptions::UITabOptions (const juce::String& name, varnix::Theme& themeToUse, InstallInfo* installInfo,
                            const juce::String& pageTitle)
    : UIInstallerTab (name, themeToUse, installInfo, pageTitle),
      maxPathChooser ("uiMaxPathChooser", themeToUse, "THEME_FONT_DEFAULT")
{
    juce::AttributedString intro;
    intro.append (introText, theme.getFont ("THEME_FONT_DEFAULT_CAPTION"),
                  theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
    intro.setJustification (juce::Justification::topLeft);
    intro.setWordWrap (juce::AttributedString::byWord);
    // Laid out once, at the width paint() draws it with; its height decides where all the rows
    // below go.
    introLayout.createLayout (intro, (float)areaWidth);

    // The extra 20 pixels are the space between the intro text and the first caption.
    layout = OptionsLayout::forIntroHeight ((int)(introLayout.getHeight() + 20.0f));

    setUpCaption (captionPlugin, "VST3 Folder (leave as is to make sure Varnix can find/load its editor):",
                  layout.pluginCaption);
    setUpPathField (pluginPath, info->vst3Path, layout.pluginRow.withWidth (520));
    setUpMessage (pluginInfo, layout.pluginInfo);

    setUpCaption (captionMax, "Path to your Live User Library:", layout.maxCaption);
    setUpPathField (maxPath, info->userLibraryPath, layout.maxRow.withWidth (520));
    setUpMessage (maxInfo, layout.maxInfo);

    // The path field ends at x 532, which leaves 5 pixels before this button.
    maxPathChooser.setBounds (layout.maxRow.withX (537).withWidth (24));
    maxPathChooser.setBorderWidth (1.0f);
    maxPathChooser.setText ("...");
    maxPathChooser.useWizardColours();
    maxPathChooser.onClick = [this] { chooseUserLibraryPath(); };
    addAndMakeVisible (maxPathChooser);

    setUpCaption (captionData, "Data Location:", layout.dataCaption);
    dataLocation.setBounds (layout.dataRow.withWidth (80));
    dataLocation.addItem ("Common", commonLocation);
    dataLocation.addItem ("User", userLocation);
    // The notification is asynchronous, so it arrives after onChange is set below and the
    // constructor is done. checkDataLocation can therefore run a second time, which
    // overwriteQuestionOpen keeps from opening a second question.
    dataLocation.setSelectedId (info->location, juce::sendNotificationAsync);
    dataLocation.onChange = [this] { checkDataLocation(); };
    addAndMakeVisible (dataLocation);
    // Only the per-user location is installed to: the choice is shown, not offered.
    dataLocation.setEnabled (false);
    setUpPathField (dataPath, info->dataPath, layout.dataRow.withX (102).withWidth (460));

    // The checks read the text fields, so they come after the fields are filled. They set the
    // flags and messages the page starts with; their notifications reach nobody yet, as no
    // listener can have been added during construction.
    checkVst3Path();
    checkUserLibraryPath();
    checkDataLocation();
}

void UITabOptions::setUpCaption (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
{
    label.setColour (juce::Label::textColourId, theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
    label.setFont (theme.getFont ("THEME_FONT_DEFAULT_CAPTION"));
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBounds (bounds);
    addAndMakeVisible (label);
}

void UITabOptions::setUpMessage (juce::Label& label, juce::Rectangle<int> bounds)
{
    // The label has no text yet; the check methods fill it when a path is not valid and hide it
    // otherwise.
    label.setColour (juce::Label::textColourId, theme.getColour ("THEME_FONTCOLOR_NOWRITEACCESS"));
    label.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
    label.setJustificationType (juce::Justification::bottomLeft);
    label.setBounds (bounds);
    addAndMakeVisible (label);
}

void UITabOptions::setUpPathField (juce::TextEditor& field, const juce::String& text, juce::Rectangle<int> bounds)
{
    field.setMultiLine (false);
    // The paths are shown as the defaults and the folder chooser leave them, never typed.
    field.setReadOnly (true);
    field.setCaretVisible (false);
    field.setWantsKeyboardFocus (false);
    field.setColour (juce::TextEditor::backgroundColourId, theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    field.setColour (juce::TextEditor::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    field.setColour (juce::TextEditor::textColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    field.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
    field.setText (text, true);
    field.setBounds (bounds);
    addAndMakeVisible (field);
}

void UITabOptions::paint (juce::Graphics& g)
{
    UIInstallerTab::paint (g);
    const auto height = std::min ((int)introLayout.getHeight(), areaHeight);
    introLayout.draw (g, juce::Rectangle<int> (areaX, areaY, areaWidth, height).toFloat());
}

bool UITabOptions::canContinue()
{
    return info->vst3PathValid && info->userLibraryPathValid;
}

void UITabOptions::checkVst3Path()
{
    // The path is stored even when it is not valid; only the flag tells the two cases apart.
    info->vst3Path = pluginPath.getText();
    info->vst3PathValid = isValidVst3Path (info->vst3Path);

    if (info->vst3PathValid)
    {
        pluginInfo.setVisible (false);
    }
    else
    {
        pluginInfo.setText (noValidVst3Text, juce::dontSendNotification);
        pluginInfo.setVisible (true);
    }

    // Sent for either result, so that listeners ask canContinue again when a path turns good as
    // well as when it turns bad.
    notifyStateChanged();
}

void UITabOptions::checkUserLibraryPath()
{
    // What is stored is the library root found from the field's text, not the text itself; the
    // field is left as it is.
    const auto root = findUserLibraryRoot (maxPath.getText());
    info->userLibraryPath = root;
    info->userLibraryPathValid = root.isNotEmpty() && isValidUserLibraryPath (root);

    if (info->userLibraryPathValid)
    {
        maxInfo.setVisible (false);
    }
    else
    {
        // An empty root means no library was found, so the user is asked to choose one; a root
        // that was found but fails the test gets the other text.
        maxInfo.setText (info->userLibraryPath.isNotEmpty() ? invalidUserLibraryText : chooseUserLibraryText,
                         juce::dontSendNotification);
        maxInfo.setVisible (true);
    }

    notifyStateChanged();
}

void UITabOptions::chooseUserLibraryPath()
{
    // juce::File expects an absolute path, so the documents folder is tested first and the home
    // folder stands in when it does not qualify.
    auto documents = juce::File::isAbsolutePath (platform::getDocumentsFolder())
                         ? juce::File (platform::getDocumentsFolder())
                         : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    openFolderChooser (maxPath.getText(), maxPath, "Live User Library Path", documents.getChildFile ("Ableton"),
                       [this] { checkUserLibraryPath(); });
}

void UITabOptions::openFolderChooser (const juce::String& currentText, juce::TextEditor& field,
                                      const juce::String& chooserTitle, const juce::File& defaultFolder,
                                      std::function<void()> followUp)
{
    // The absolute path test has to come before a juce::File is made from the text. An empty field
    // or a folder that has gone falls back to the default folder.
    const bool startAtCurrent = currentText.isNotEmpty() && juce::File::isAbsolutePath (currentText) &&
                                juce::File (currentText).exists();
    const auto startFolder = startAtCurrent ? juce::File (currentText) : defaultFolder;

    // The answer can come after the page is gone. The field passed in belongs to the page, so a
    // null pointer here also means that followUp, which holds the page's this pointer, must not
    // run.
    juce::Component::SafePointer<juce::TextEditor> target (&field);

    // The new chooser replaces (and so closes) an earlier one.
    folderChooser.reset();
    folderChooser = platform::chooseFolder (chooserTitle, startFolder,
                                            [target, followUp = std::move (followUp)] (const juce::File& chosen)
                                            {
                                                if (target == nullptr)
                                                    return;

                                                // Without an existing folder the field keeps its
                                                // text, but the follow-up still runs.
                                                if (chosen != juce::File() && chosen.exists())
                                                    target->setText (findUserLibraryRoot (chosen.getFullPathName()),
                                                                     true);

                                                // Setting the field does not update the InstallInfo
                                                // by itself; the follow-up check carries the new
                                                // text there.
                                                if (followUp)
                                                    followUp();
                                            });
}

void UITabOptions::checkDataLocation()
{
    info->dataPath = dataPath.getText();
    // The version to compare with depends on the location selected, so this runs again when the
    // selection changes.
    info->currentVersion =
        dataLocation.getSelectedId() == commonLocation ? info->commonInstalledVersion : info->userInstalledVersion;

    if (info->currentVersion.isEmpty() || !isOlder (info->newVersion, info->currentVersion))
    {
        info->overwriteConfirmed = true;
        return;
    }

    // After a "Yes" the user is not asked again; nor while the question is open.
    if (info->overwriteConfirmed || overwriteQuestionOpen)
        return;

    platform::Question question;
    question.title = "Overwrite Newer Version?";
    question.message = "The Version you want to install is older than the existing one.\n\nCurrent Version:\t" +
                       versionToDisplayString (info->currentVersion) +
                       "\nNew Version:\t" + versionToDisplayString (info->newVersion) +
                       "\n\nDo you want to overwrite the existing version, anyway?";

    // Set before asking, so that a check running while the question is open returns above.
    overwriteQuestionOpen = true;
    // The page may be deleted before the answer comes; the pointer then turns null and its members
    // are left alone.
    juce::Component::SafePointer<UITabOptions> page (this);
    platform::askQuestion (question,
                           [page] (bool yes)
                           {
                               if (page != nullptr)
                               {
                                   page->overwriteQuestionOpen = false;
                                   page->info->overwriteConfirmed = yes;
                               }

                               // A "No" ends the installer, and does so even when the page no
                               // longer exists.
                               if (!yes)
                                   requestApplicationQuit();
                           });
}
} // namespace varnix::installer

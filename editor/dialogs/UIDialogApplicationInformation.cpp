/*
 * Builds the version caption and two buttons, then runs an online version check on request. A
 * click on the check button sets checkRunning and the wait cursor, and starts the background
 * check. Its result comes back through a guarded pointer to onCheckEnded, which lifts the wait
 * state, turns the result into an Outcome and shows that in a message box. The box belongs to the
 * dialog and is deleted from its own result callback, so each answer handler ends with
 * discardBox(). Layout rectangles are kept unscaled and pass through the theme's scaling when they
 * are applied.
 */
#include "editor/dialogs/UIDialogApplicationInformation.h"

#include "platform/ShellOpen.h"
#include "storage/AppIdentity.h"
#include "storage/UpdateCheck.h"
#include "storage/VersionText.h"

namespace varnix
{
namespace
{
    // All outcomes share this icon, the error included; the outcomes differ in title, text and
    // button type.
    constexpr int questionIcon = 4;
    constexpr int okButton = 0, yesNoButtons = 2;
    constexpr int boxWidth = 300;
} // namespace

UIDialogApplicationInformation::UIDialogApplicationInformation (const juce::String& componentName, Theme& themeToUse,
                                                                SkinDrawables& skinToUse, MessageBoxContext& owner,
                                                                std::function<void()> close,
                                                                StatusBarHandler& statusHandler, int maxDeviceVersion)
    : UIDialog (componentName, themeToUse, skinToUse, &owner, std::move (close)),
      messageBoxOwner (owner),
      statusBarHandler (statusHandler),
      standalone (getEdition() == Edition::standalone)
{
    // Must come before the controls: each of them takes its rectangle from the table filled here.
    // The table in turn depends on standalone, which the initialiser list has already set.
    buildLayout();

    versionCaption = std::make_unique<UICaption> ("uiVersion", *theme, composeVersionLine (standalone, maxDeviceVersion),
                                                  juce::Justification::topRight, "THEME_FONT_DEFAULT_CAPTION",
                                                  "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED",
                                                  "TEXTCOLOR_CONTRAST");
    addAndMakeVisible (*versionCaption);
    versionCaption->setBounds (theme->scaleRectangle (layout.get ("BOUNDS_VERSION")));

    closeButton = std::make_unique<UIBorderButton> ("uiClose", *theme, *skin, "THEME_FONT_DEFAULT", true);
    styleButton (*closeButton, "close", layout.get ("BOUNDS_CLOSE"));
    closeButton->onClick = [this] { closeDialog(); }; // may delete this dialog: nothing follows

    checkButton = std::make_unique<UIBorderButton> ("uiCheckForUpdate", *theme, *skin, "THEME_FONT_DEFAULT", true);
    styleButton (*checkButton, "check for available update", layout.get ("BOUNDS_CHECK_UPDATE"));
    // Has to follow styleButton(), which sets its own text colours and would overwrite these.
    checkButton->setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED",
                                    "ACCENTCOLOR_1_DISABLED");
    checkButton->setStatusBarInfo ("check online for available update.", &statusBarHandler);
    checkButton->onClick = [this] { runUpdateCheck(); };

    placeChildren();
    repaint();
}

UIDialogApplicationInformation::~UIDialogApplicationInformation()
{
    // A check still running goes on without the dialog; its outcome finds it gone.
    if (checkRunning)
        juce::MouseCursor::hideWaitCursor();
    // The box's callbacks capture this, so the box goes while the dialog's members still exist.
    messageBox.reset();
}

juce::String UIDialogApplicationInformation::composeVersionLine (bool standaloneEdition, int maxDeviceVersion)
{
    if (standaloneEdition)
        return formatVersionText (true, " build ");
    return "ui: " + formatVersionText (true, " build ") + "  // max: " +
           (maxDeviceVersion == 0 ? juce::String ("???") : juce::String (maxDeviceVersion));
}

// Fills the table with unscaled rectangles. The edition decides the caption's place: for a dialog
// width of 1000 it starts at x 930 in the stand-alone edition and at 900 otherwise.
void UIDialogApplicationInformation::buildLayout()
{
    const auto versionX = getDialogWidth() - (standalone ? 70 : 100);
    layout.set ("BOUNDS_VERSION", versionX, 116, standalone ? 150 : 180, 18);
    layout.set ("BOUNDS_CHECK_UPDATE", 456, 660, 180, 22);
    layout.set ("BOUNDS_CLOSE", 902, 660, 70, 22);
}

// Gives both buttons their common look. The empty second text and the colour keys are defaults
// that the caller may replace afterwards.
void UIDialogApplicationInformation::styleButton (UIBorderButton& button, const juce::String& caption,
                                                  juce::Rectangle<int> area)
{
    addAndMakeVisible (button);
    button.setBorderWidth (1.0f);
    button.setTexts (caption, {});
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                "THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED_COLORED");
    button.setBounds (theme->scaleRectangle (area));
}

// Expects all three children to exist, since it dereferences them unchecked. The constructor
// therefore calls it last, and resized() relies on the same condition.
void UIDialogApplicationInformation::placeChildren()
{
    versionCaption->setBounds (theme->scaleRectangle (layout.get ("BOUNDS_VERSION")));
    checkButton->setBounds (theme->scaleRectangle (layout.get ("BOUNDS_CHECK_UPDATE")));
    closeButton->setBounds (theme->scaleRectangle (layout.get ("BOUNDS_CLOSE")));
}

void UIDialogApplicationInformation::paint (juce::Graphics& g)
{
    UIDialog::paint (g);
}

void UIDialogApplicationInformation::resized()
{
    placeChildren();
}

//==============================================================================
UIDialogApplicationInformation::Outcome
UIDialogApplicationInformation::describeOutcome (const VersionNumber& available, const VersionNumber& own,
                                                 const juce::String& errorText, bool standaloneEdition)
{
    if (available.major <= 0 && available.minor <= 0 && available.patch <= 0 && available.build <= 0)
        return { "error",
                 "an error occurred while checking for an available update:\n\n" + errorText +
                     "\n\nmake sure you are connected to the internet. if the problem persists, please contact "
                     "morvelquintas support.",
                 okButton, false };

    // The one outcome that asks a question: offersDownload makes showBox() connect the handler
    // that opens the download address.
    if (available.isNewerThan (own))
        return { "update available",
                 "a new version of Varnix is available.\n\ncurrent version:\t" + own.toDisplayString() +
                     "\nnew version:\t" + available.toDisplayString() + "\n\ndownload it?",
                 yesNoButtons, true };

    // Reached for an equal version and for an own version that is ahead of the available one.
    return { "no update available", standaloneEdition ? "varnix is up to date." : "Varnix is up to date.", okButton,
             false };
}

void UIDialogApplicationInformation::runUpdateCheck()
{
    if (checkRunning)
        return;

    // Set before the check starts, so that a second click returns above and onCheckEnded() finds
    // the flag to clear.
    checkRunning = true;
    showWaitState (true);
    // The callback holds a SafePointer instead of this, because the dialog can be closed while the
    // check runs. The pointer then becomes null and the result is dropped.
    BackgroundUpdateCheck::start (
        [dialog = juce::Component::SafePointer<UIDialogApplicationInformation> (this)] (
            const BackgroundUpdateCheck::Result& result)
        {
            if (dialog != nullptr)
                dialog->onCheckEnded (result);
        });
}

void UIDialogApplicationInformation::onCheckEnded (const BackgroundUpdateCheck::Result& result)
{
    // The check has set availableVersion and, with a version, the download address.
    updateDownloadAddress = getUpdateDownloadAddress();
    // Cleared before the box appears, so the destructor no longer touches the wait cursor if the
    // dialog is closed with the box open.
    checkRunning = false;
    showWaitState (false);
    showBox (describeOutcome (result.version, ownVersion(), result.errorText, standalone));
}

void UIDialogApplicationInformation::showWaitState (bool waiting)
{
    // The dialog covers the editor: the wait cursor shows over all of it until the outcome,
    // also after the mouse has moved.
    const auto cursor = waiting ? juce::MouseCursor::WaitCursor : juce::MouseCursor::NormalCursor;
    setMouseCursor (cursor);
    // A child component has a cursor setting of its own, so setting the dialog's cursor alone
    // would not be enough over the buttons.
    for (auto* child : getChildren())
        child->setMouseCursor (cursor);
    if (waiting)
        juce::MouseCursor::showWaitCursor();
    else
        juce::MouseCursor::hideWaitCursor();
}

void UIDialogApplicationInformation::showBox (const Outcome& outcome)
{
    // Without an owner component the box is shown inside the dialog itself.
    auto* parent = messageBoxOwner.parent != nullptr ? messageBoxOwner.parent : static_cast<juce::Component*> (this);
    // Deletes a box that is still open before the new one is built, so that two never exist at
    // once.
    messageBox.reset();
    messageBox = std::make_unique<UIMessageBox> (parent, *theme, *skin, outcome.text, outcome.title, questionIcon,
                                                 outcome.type, boxWidth);
    messageBox->setAlwaysOnTop (true);
    // The handlers are connected before show(), so an answer cannot arrive without one. Capturing
    // this is sound because the dialog owns the box.
    if (outcome.offersDownload)
        messageBox->onResult = [this] (int result) { onUpdateAnswer (result); };
    else
        messageBox->onResult = [this] (int result) { onMessageBoxClosed (result); };
    messageBox->show();
}

void UIDialogApplicationInformation::onUpdateAnswer (int result)
{
    // The address was stored by onCheckEnded(). A "yes" without an address just closes the box.
    if (result == UIMessageBox::resultYes && updateDownloadAddress.isNotEmpty())
        platform::openWebAddress (updateDownloadAddress);
    // Last step on purpose: it destroys the box whose callback is still running.
    discardBox();
}

// The result is ignored because these boxes leave nothing to decide.
void UIDialogApplicationInformation::onMessageBoxClosed (int)
{
    discardBox();
}

void UIDialogApplicationInformation::discardBox()
{
    // The box touches nothing of itself after its result callback: it may go now.
    messageBox.reset();
}
} // namespace varnix

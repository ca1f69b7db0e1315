// The editor window's questions: what a closed global settings dialog leaves to it (the
// render-mode switch and the scale notice), the one-time prompts of its first paint, the
// pattern-initialisation question and the quick-start guide.

#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/VarnixAudioProcessorEditor.h"

#include "editor/dialogs/BackgroundUpdateCheck.h"
#include "editor/dialogs/UIDialogSettings.h"
#include "platform/DurableFile.h"
#include "platform/ShellOpen.h"
#include "state/AppSettings.h"
#include "storage/DatabaseAccess.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"
#include "storage/UpdateCheck.h"
#include "storage/VersionNumber.h"

namespace varnix
{
namespace
{
    constexpr int informationIcon = 1;
    constexpr int questionIcon = 4;
    constexpr int okButton = 0, yesNoButtons = 2;
    constexpr int openGLRendering = 2;

    constexpr const char* maxForLiveGuide = "Varnix4Live_Quickstart_Guide_en.pdf";
    constexpr const char* standaloneGuide = "Varnix_Quickstart_Guide_en.pdf";

    /** Runs the work on an open product database under databaseLock; false, without
        calling it, when the file cannot be opened. */
    template <typename Work>
    bool withDatabase (Work&& work)
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (Environment::getDatabaseFile());
        if (!database.isOpen())
            return false;
        work (database);
        return true;
    }

    /** Writes the rows in one transaction; true only once it is committed. */
    bool writeSettingsTogether (Database& database, std::initializer_list<std::pair<const char*, juce::String>> rows)
    {
        Database::TransactionGuard transaction (database);
        if (!transaction.isActive())
            return false;
        for (const auto& [key, value] : rows)
            if (!DatabaseVarnix::writeSetting (key, value, database))
                return false; // the guard rolls back
        return transaction.commit();
    }
} // namespace

//==============================================================================
void VarnixAudioProcessorEditor::showMessageBox (const juce::String& title, const juce::String& text, int icon,
                                                 int type, int width, std::function<void (int)> onAnswer)
{
    currentMessageBox.reset();
    currentMessageBox = std::make_unique<UIMessageBox> (messageBoxContext->parent, *messageBoxContext->theme,
                                                        *messageBoxContext->skin, text, title, icon, type, width);
    currentMessageBox->setAlwaysOnTop (true);
    // The box allows being deleted from inside its own callback and touches nothing of
    // itself afterwards. The callback goes with it, so what it needs is taken out first;
    // the answer may then open the next box.
    currentMessageBox->onResult = [this, answer = std::move (onAnswer)] (int result)
    {
        auto callback = answer;
        currentMessageBox.reset();
        if (callback)
            callback (result);
    };
    currentMessageBox->show();
}

//==============================================================================
// The global settings dialog's consequences

void VarnixAudioProcessorEditor::applySettingsDialogResults (bool renderModeChanged, int renderMode,
                                                            bool globalScaleChanged)
{
    if (renderModeChanged && renderMode != openGLRendering)
    {
        detachOpenGL();
        // The rendering is switched either way; only a stored mode becomes the process's.
        if (setSetting (SettingsKeys::guiRenderMode, juce::String (renderMode)))
            getAppSettings().guiRenderMode.set (renderMode);
        return;
    }

    if (renderModeChanged)
    {
        attachOpenGL();
        showMessageBox ("gui render mode changed",
                        "open-gl was enabled.\n\nIs the UI rendering correctly and do you want to keep it on?",
                        informationIcon, yesNoButtons, 300,
                        [this] (int result) { onKeepOpenGLAnswer (result, openGLRendering); });
        return;
    }

    if (globalScaleChanged)
        showMessageBox ("global ui scale factor changed",
                        "the global ui scale factor has been changed. please reopen varnix's plugin window to apply "
                        "the new setting.",
                        informationIcon, okButton, 300, nullptr);
}

void VarnixAudioProcessorEditor::onKeepOpenGLAnswer (int result, int mode)
{
    if (result != UIMessageBox::resultYes)
    {
        // Nothing is stored: "show_opengl_reset_message" stays "1", so the next window
        // says that the rendering went back to software.
        detachOpenGL();
        return;
    }

    bool stored = false;
    withDatabase ([&] (Database& database)
                  {
                      stored = writeSettingsTogether (database, { { SettingsKeys::guiRenderMode, juce::String (mode) },
                                                                  { SettingsKeys::showOpenGLResetMessage, "0" } });
                  });
    if (stored)
    {
        getAppSettings().guiRenderMode.set (mode);
        getAppSettings().showOpenGLResetMessage.set (false);
    }
}

//==============================================================================
// First paint

void VarnixAudioProcessorEditor::runFirstPaintPrompts()
{
    if (editoraccess::isStandaloneEdition (processor))
    {
        notifyOpenGLReverted();
        promptReleaseInfo();
        promptCheckForUpdate();
        startAutomaticUpdateCheck();
        promptUpdateAvailable();
        return;
    }

    // The Max for Live edition asks only where it belongs: in Live, linked to its device.
    if (needsHostCheckOverlay (processor.getEdition(), processor.getProcessHostKind(),
                               editoraccess::getDeviceId (processor)))
        return;

    notifyOpenGLReverted();
    promptReleaseInfo();
    promptAutomationCompensation();
    promptCheckForUpdate();
    startAutomaticUpdateCheck();
    promptUpdateAvailable();
}

void VarnixAudioProcessorEditor::notifyOpenGLReverted()
{
    if (isMessageBoxOpen() || !getAppSettings().showOpenGLResetMessage.get())
        return;

    showMessageBox ("important: open-gl render mode",
                    "since keeping open-gl as new render mode wasn't confirmed, rendering was reverted back to "
                    "software mode.\n\nif problems occurred after turning on open-gl, this machine may not be able "
                    "to render varnix's gui in open-gl.\n\n",
                    informationIcon, okButton, 450,
                    [] (int)
                    {
                        withDatabase ([] (Database& database)
                                      {
                                          getAppSettings().showOpenGLResetMessage.set (false);
                                          DatabaseVarnix::writeSetting (SettingsKeys::showOpenGLResetMessage, "0",
                                                                        database);
                                      });
                    });
}

void VarnixAudioProcessorEditor::promptReleaseInfo()
{
    pendingReleaseInfo = {};
}

void VarnixAudioProcessorEditor::promptAutomationCompensation()
{
    if (isMessageBoxOpen() || processor.getSequencerConfig().automationCompensation.get() != 0)
        return;

    bool ask = false;
    withDatabase ([&ask] (Database& database)
                  {
                      const VersionNumber asked (
                          DatabaseVarnix::readSetting (SettingsKeys::automationCompensationVersion, database));
                      if (asked == ownVersion())
                          return;
                      // Once per plug-in version, whatever the answer.
                      DatabaseVarnix::writeSetting (SettingsKeys::automationCompensationVersion,
                                                    ownVersion().toString(), database);
                      ask = true;
                  });
    if (!ask)
        return;

    showMessageBox ("automation compensation",
                    "you haven't set up automation compensation in global settings, yet. automation compensation "
                    "ensures that all modulations run smoothly and tightly.\n\nthe value that should be entered there "
                    "is the buffer size (samples) of your audio driver / live audio settings.\n\n\ndo you want to "
                    "setup automation compensation, now?",
                    informationIcon, yesNoButtons, 500,
                    [this] (int result)
                    {
                        if (result == UIMessageBox::resultYes)
                            showGlobalSettingsDialog();
                    });
}

void VarnixAudioProcessorEditor::promptCheckForUpdate()
{
    if (isMessageBoxOpen() || getAppSettings().checkForUpdate.get())
        return;

    bool ask = false;
    withDatabase ([&ask] (Database& database)
                  {
                      ask = DatabaseVarnix::readSetting (SettingsKeys::askedForCheckForUpdate, database).getIntValue() > 0;
                  });
    if (!ask)
        return;

    showMessageBox ("check for update?", "do you want Varnix to automatically check for available updates?",
                    informationIcon, yesNoButtons, 300,
                    [] (int result)
                    {
                        const auto yes = result == UIMessageBox::resultYes;
                        bool stored = false;
                        withDatabase ([&] (Database& database)
                                      {
                                          stored = writeSettingsTogether (
                                              database, { { SettingsKeys::askedForCheckForUpdate, "0" },
                                                          { SettingsKeys::checkForUpdate, yes ? "1" : "0" } });
                                      });
                        if (stored)
                            getAppSettings().checkForUpdate.set (yes);
                    });
}

void VarnixAudioProcessorEditor::startAutomaticUpdateCheck()
{
    if (!getAppSettings().checkForUpdate.get())
        return;

    // Once per process: a window opened after the check has ended announces what it found
    // (promptUpdateAvailable, right after this at the first paint) without asking the
    // server again.
    BackgroundUpdateCheck::startAutomatic (
        [editor = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)] (
            const BackgroundUpdateCheck::Result& result)
        {
            // Without a version (no network, no answer in time) there is nothing to say.
            if (editor != nullptr && result.version.isVersion())
                editor->promptUpdateAvailable();
        });
}

void VarnixAudioProcessorEditor::promptUpdateAvailable()
{
    const auto available = availableVersion.get();
    if (!isUpdateAvailable() || available == announcedVersion.get())
    {
        updateAnnouncementWaiting = false;
        return;
    }

    // A box the user is answering is not covered by another one; the announcement comes
    // when it has gone (announceUpdateOnceBoxesHaveGone), whichever box it was and whenever
    // the version was found.
    if (isMessageBoxOpen())
    {
        updateAnnouncementWaiting = true;
        return;
    }
    updateAnnouncementWaiting = false;

    bool stored = false;
    withDatabase ([&] (Database& database)
                  { stored = DatabaseVarnix::writeSetting (SettingsKeys::updateVersion, available.toString(), database); });
    if (!stored)
        return;

    // Announced from here on, for every window of the process, as the stored version says
    // for the next process: a second window never asks about it too, answered or not.
    announcedVersion.set (available);

    showMessageBox ("update information",
                    "a new version of Varnix is available.\n\ncurrent version:\t" + ownVersion().toDisplayString() +
                        "\nnew version:\t" + available.toDisplayString() + "\n\ndownload it?",
                    informationIcon, yesNoButtons, 300,
                    [] (int result)
                    {
                        if (result != UIMessageBox::resultYes)
                            return;
                        auto address = getUpdateDownloadAddress();
                        platform::openWebAddress (address.isNotEmpty() ? address : getDownloadPageAddress());
                    });
}

void VarnixAudioProcessorEditor::childrenChanged()
{
    // Every message box put on the window, its own or one of its parts', is followed until
    // it leaves, hides or goes, so that a waiting update announcement comes after it. (The
    // window hears of a child leaving only while it is showing; the box itself always
    // says so.) A window that is closing follows nothing.
    if (closing)
        return;

    for (auto* child : getChildren())
        if (dynamic_cast<UIMessageBox*> (child) != nullptr)
            child->addComponentListener (this);
}

void VarnixAudioProcessorEditor::componentParentHierarchyChanged (juce::Component& component)
{
    if (component.getParentComponent() == this)
        return;
    component.removeComponentListener (this);
    announceUpdateOnceBoxesHaveGone();
}

void VarnixAudioProcessorEditor::componentVisibilityChanged (juce::Component&)
{
    announceUpdateOnceBoxesHaveGone();
}

void VarnixAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    announceUpdateOnceBoxesHaveGone();
}

void VarnixAudioProcessorEditor::announceUpdateOnceBoxesHaveGone()
{
    if (!updateAnnouncementWaiting || isMessageBoxOpen())
        return;

    // Not from here: a box goes from inside its own answer handling, which may still open
    // the next box. The announcement comes after it, if it still has to.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)]
                                     {
                                         if (editor != nullptr && editor->updateAnnouncementWaiting)
                                             editor->promptUpdateAvailable();
                                     });
}

//==============================================================================
// Pattern initialisation

void VarnixAudioProcessorEditor::confirmInitializePattern()
{
    showMessageBox ("initialze pattern",
                    "initialize the current pattern?\n\nimportant:\nall data of the current pattern will be reset to "
                    "their default value. the process cannot be rolled back.",
                    questionIcon, yesNoButtons, 450,
                    [this] (int result)
                    {
                        if (result != UIMessageBox::resultYes)
                            return;
                        processor.loadPattern (VarnixAudioProcessor::defaultBlock, true, 0);
                        processor.markPatternEdited();
                    });
    // It cannot be rolled back: Return keeps the pattern, only a click on "Yes" resets it.
    if (currentMessageBox != nullptr)
        currentMessageBox->setCancelAsDefault();
}

//==============================================================================
// Quick-start guide

juce::File VarnixAudioProcessorEditor::getUserManualFile() const
{
    const auto folder = Environment::helpFolder();
    if (folder.isEmpty())
        return {};
    return juce::File (folder).getChildFile (editoraccess::isStandaloneEdition (processor) ? standaloneGuide
                                                                                          : maxForLiveGuide);
}

void VarnixAudioProcessorEditor::openUserManual()
{
    const auto guide = getUserManualFile();
    if (guide != juce::File() && guide.existsAsFile())
    {
        platform::openDocument (guide);
        return;
    }

    showMessageBox ("user manual not found",
                    "Varnix's user manual couldn't be found.\n\nwould you like to search for it in the file system now?",
                    questionIcon, yesNoButtons, 450,
                    [this] (int result)
                    {
                        if (result == UIMessageBox::resultYes)
                            chooseUserManual();
                    });
}

void VarnixAudioProcessorEditor::chooseUserManual()
{
    const auto desktop = platform::getDesktopFolder();
    platform::FileChooserRequest request { "choose Varnix's user manual...",
                                           desktop.isNotEmpty() ? juce::File (desktop) : juce::File(), "*.pdf" };
    userManualChooser.reset();
    userManualChooser = platform::chooseFileToOpen (
        request, [safe = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)] (const juce::Array<juce::File>& files)
        {
            if (safe != nullptr)
                safe->onUserManualChosen (files);
        });
}

void VarnixAudioProcessorEditor::onUserManualChosen (const juce::Array<juce::File>& chosen)
{
    if (chosen.isEmpty())
        return;

    const auto source = chosen.getFirst();
    const auto target = getUserManualFile();
    if (target == juce::File())
        return;

    // The new guide is copied beside the old one and renamed over it only once complete
    // and on the disk: a failed copy keeps the guide that was there.
    if (source != juce::File() && source != target && source.existsAsFile())
        platform::replaceFileWithCopyDurably (target, source);

    if (target.existsAsFile())
        platform::openDocument (target);
}
} // namespace varnix

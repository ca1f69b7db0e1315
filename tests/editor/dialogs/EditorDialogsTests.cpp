// What the editor does around its dialogs: the settings dialog's consequences once it is
// closed, the one-time prompts of the first paint, the pattern initialisation and the
// quick-start guide.

#include "editor/dialogs/GlobalDialogTestSupport.h"

#include "editor/dialogs/BackgroundUpdateCheck.h"
#include "editor/dialogs/UIDialogSettings.h"
#include "editor/dialogs/UITabSettings.h"
#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/EditorResources.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "maxlink/DeviceLink.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/FileChooserSeam.h"
#include "platform/ShellOpen.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/LocalHttpServer.h"
#include "storage/SettingsKeys.h"
#include "storage/UpdateCheck.h"
#include "storage/VersionNumber.h"

using namespace varnix;
using varnix::test::GlobalDialogTest;

namespace
{
class EditorDialogsTest : public GlobalDialogTest
{
protected:
    EditorDialogsTest()
    {
        // Each test is a process of its own for the automatic update check.
        BackgroundUpdateCheck::forgetAutomaticCheckForTesting();
        platform::setShellOpenOverride ([this] (const juce::String& target)
                                        {
                                            opened.add (target);
                                            return true;
                                        });
    }

    ~EditorDialogsTest() override
    {
        editor.reset();
        varnix::test::pumpMessages();
        // An automatic update check still running would hand its result to the next test.
        EXPECT_TRUE (updateCheckEnded());
        BackgroundUpdateCheck::forgetAutomaticCheckForTesting();
        setUpdateAddress ({});
        setUpdateDownloadAddress ({});
        platform::clearShellOpenOverride();
        platform::clearFileChooserOverride();
        platform::clearDesktopFolderOverride();
        availableVersion.set ({});
        announcedVersion.set ({});
    }

    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    /** Paints the editor once, as its first showing does, and runs what that posts. */
    void firstPaint()
    {
        varnix::test::renderComponent (*editor, 0.25f);
        ASSERT_TRUE (varnix::test::pumpMessages());
    }

    /** Live with the Max device linked: where the Max for Live edition asks its questions. */
    void linkDevice (int id = 7)
    {
        processor->setHostKindForTesting (HostKind::live);
        processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<DeviceLink>());
        auto* parameter = processor->getParameterState().getParameter ("deviceid");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float)id));
        ASSERT_TRUE (varnix::test::pumpMessages());
    }

    UIMessageBox* box() const { return editor->getCurrentMessageBox(); }

    /** Runs the message loop until the process's update check has handed out its result. */
    [[nodiscard]] static bool updateCheckEnded()
    {
        return varnix::test::pumpMessagesUntil ([] { return !BackgroundUpdateCheck::isRunning(); }, 10000);
    }

    /** An instance of the edition with the automatic update check on, asking the test's
        server, which gives the reply. */
    void startCheckingAgainst (storagetest::LocalHttpServer& server, storagetest::LocalHttpServer::Reply reply,
                               Edition edition = Edition::standalone)
    {
        ASSERT_TRUE (server.isRunning());
        server.setReply ("/version.info", std::move (reply));
        setUpdateAddress (server.addressOf ("/version.info"));
        start (edition);
        // In the database too: an instance started later reads the settings again.
        ASSERT_TRUE (setSetting (SettingsKeys::checkForUpdate, "1"));
        getAppSettings().checkForUpdate.set (true);
    }

    void answer (int buttonIndex)
    {
        ASSERT_NE (box(), nullptr);
        varnix::test::pressBoxButton (*box(), buttonIndex);
    }

    UIDialogSettings& openSettings()
    {
        editor->showGlobalSettingsDialog();
        auto* dialog = dynamic_cast<UIDialogSettings*> (editor->getCurrentDialog());
        EXPECT_NE (dialog, nullptr);
        EXPECT_TRUE (varnix::test::pumpMessages());
        return *dialog;
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
    juce::StringArray opened;
};

//==============================================================================
// The settings dialog's consequences

struct ClosedSettingsRow
{
    const char* name;
    int startMode;
    int chosenMode;
    bool changeScale;
    bool databaseOk;
    bool expectAttached;
    const char* expectTitle; // nullptr: no box
    int expectStoredMode;    // the process-wide render mode afterwards
};

class ClosedSettings : public EditorDialogsTest, public ::testing::WithParamInterface<ClosedSettingsRow>
{
};

TEST_P (ClosedSettings, TheWindowActsOnWhatTheDialogLeft)
{
    const auto row = GetParam();
    start();
    ASSERT_TRUE (setSetting (SettingsKeys::guiRenderMode, juce::String (row.startMode)));
    getAppSettings().guiRenderMode.set (row.startMode);
    auto& e = openEditor();
    ASSERT_EQ (e.isOpenGLAttached(), row.startMode == 2);

    auto& dialog = openSettings();
    dialog.findComboBox ("uiRenderMode")->setSelectedId (row.chosenMode, juce::sendNotificationSync);
    if (row.changeScale)
        dialog.findComboBox ("uiGlobalScaleFactor")->setSelectedId (80, juce::sendNotificationSync);

    if (row.databaseOk)
    {
        dialog.getCloseButton()->onClick();
    }
    else
    {
        // The save fails (and says so); a click outside then closes the dialog with the
        // flags of that attempt.
        const juce::File file (databasePath());
        const auto moved = file.getSiblingFile ("moved-away.db");
        ASSERT_TRUE (file.moveFileTo (moved));
        ASSERT_TRUE (file.createDirectory());
        dialog.getCloseButton()->onClick();
        ASSERT_TRUE (e.isDialogOpen());
        varnix::test::pressBoxButton (*dialog.getMessageBox(), 0);
        varnix::test::sendMouseDown (dialog, { 10.0f, 10.0f });
        ASSERT_TRUE (file.deleteRecursively());
        ASSERT_TRUE (moved.moveFileTo (file));
    }

    EXPECT_FALSE (e.isDialogOpen());
    EXPECT_EQ (e.isOpenGLAttached(), row.expectAttached);
    if (row.expectTitle == nullptr)
    {
        EXPECT_EQ (box(), nullptr);
    }
    else
    {
        ASSERT_NE (box(), nullptr);
        EXPECT_EQ (box()->getTitle(), row.expectTitle);
    }
    EXPECT_EQ (getAppSettings().guiRenderMode.get(), row.expectStoredMode);
    EXPECT_EQ (getSetting (SettingsKeys::guiRenderMode, "1"), juce::String (row.expectStoredMode));
}

INSTANTIATE_TEST_SUITE_P (
    TruthTable, ClosedSettings,
    ::testing::Values (
        ClosedSettingsRow { "opengl_chosen", 1, 2, false, true, true, "gui render mode changed", 1 },
        ClosedSettingsRow { "opengl_and_scale", 1, 2, true, true, true, "gui render mode changed", 1 },
        ClosedSettingsRow { "software_chosen", 2, 1, false, true, false, nullptr, 1 },
        ClosedSettingsRow { "software_and_scale", 2, 1, true, true, false, nullptr, 1 },
        ClosedSettingsRow { "software_without_database", 2, 1, false, false, false, nullptr, 2 },
        ClosedSettingsRow { "opengl_without_database", 1, 2, false, false, true, "gui render mode changed", 1 },
        ClosedSettingsRow { "scale_only", 1, 1, true, true, false, "global ui scale factor changed", 1 },
        ClosedSettingsRow { "nothing_changed", 1, 1, false, true, false, nullptr, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorDialogsTest, KeepingOpenGLStoresItAsConfirmed)
{
    start();
    auto& e = openEditor();
    auto& dialog = openSettings();
    dialog.findComboBox ("uiRenderMode")->setSelectedId (2, juce::sendNotificationSync);
    dialog.getCloseButton()->onClick();
    ASSERT_EQ (getSetting (SettingsKeys::showOpenGLResetMessage, {}), "1");

    answer (0); // Yes
    EXPECT_TRUE (e.isOpenGLAttached());
    EXPECT_EQ (box(), nullptr);
    EXPECT_EQ (getSetting (SettingsKeys::guiRenderMode, {}), "2");
    EXPECT_EQ (getSetting (SettingsKeys::showOpenGLResetMessage, {}), "0");
    EXPECT_EQ (getAppSettings().guiRenderMode.get(), 2);
    EXPECT_FALSE (getAppSettings().showOpenGLResetMessage.get());
}

TEST_F (EditorDialogsTest, NotKeepingOpenGLMakesTheNextWindowSayItWasRevertedOnce)
{
    start (Edition::standalone);
    openEditor();
    auto& dialog = openSettings();
    dialog.findComboBox ("uiRenderMode")->setSelectedId (2, juce::sendNotificationSync);
    dialog.getCloseButton()->onClick();
    answer (1); // No
    EXPECT_FALSE (editor->isOpenGLAttached());
    EXPECT_EQ (getSetting (SettingsKeys::showOpenGLResetMessage, {}), "1");
    EXPECT_EQ (getAppSettings().guiRenderMode.get(), 1);

    // The next window, in software rendering, says so once.
    openEditor();
    EXPECT_FALSE (editor->isOpenGLAttached());
    firstPaint();
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "important: open-gl render mode");
    EXPECT_EQ (box()->getType(), 0);
    answer (0);
    EXPECT_EQ (getSetting (SettingsKeys::showOpenGLResetMessage, {}), "0");
    EXPECT_FALSE (getAppSettings().showOpenGLResetMessage.get());

    openEditor();
    firstPaint();
    if (box() != nullptr)
    {
        EXPECT_NE (box()->getTitle(), "important: open-gl render mode");
    }
}

//==============================================================================
// First-paint prompts

struct PromptRow
{
    const char* name;
    bool resetPending;
    int compensation;
    const char* compensationVersion; // stored automation_compensation_version
    bool checkForUpdate;
    const char* askedForCheck;
    const char* available;           // available version, empty for none
    const char* announced;
    const char* expectTitle;         // nullptr: no box
};

class FirstPaintPrompts : public EditorDialogsTest, public ::testing::WithParamInterface<PromptRow>
{
};

TEST_P (FirstPaintPrompts, OneBoxPerOpeningByTheStoredState)
{
    const auto row = GetParam();
    start();
    ASSERT_TRUE (setSetting (SettingsKeys::automationCompensationVersion, row.compensationVersion));
    ASSERT_TRUE (setSetting (SettingsKeys::askedForCheckForUpdate, row.askedForCheck));
    getAppSettings().showOpenGLResetMessage.set (row.resetPending);
    getAppSettings().checkForUpdate.set (row.checkForUpdate);
    processor->getSequencerConfig().automationCompensation.set (row.compensation);
    availableVersion.set (VersionNumber (juce::String (row.available)));
    announcedVersion.set (VersionNumber (juce::String (row.announced)));
    linkDevice();

    openEditor();
    firstPaint();
    // With the automatic check on, the first paint has started one; it reaches no server
    // here and, once it has given up, changes nothing of what the window shows.
    EXPECT_EQ (BackgroundUpdateCheck::isRunning(), row.checkForUpdate);
    ASSERT_TRUE (updateCheckEnded());

    if (row.expectTitle == nullptr)
    {
        EXPECT_EQ (box(), nullptr);
        return;
    }
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), row.expectTitle);
    // Exactly one box: the parent holds no other.
    int boxes = 0;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<UIMessageBox*> (child) != nullptr)
            ++boxes;
    EXPECT_EQ (boxes, 1);
}

INSTANTIATE_TEST_SUITE_P (
    StoredStates, FirstPaintPrompts,
    ::testing::Values (
        PromptRow { "nothing_to_ask", false, 256, "1.5.11", true, "0", "", "", nullptr },
        PromptRow { "opengl_reverted_first", true, 0, "1.5.10", false, "1", "1.6.0", "", "important: open-gl render mode" },
        PromptRow { "compensation_unset_older_version", false, 0, "1.5.10", false, "1", "1.6.0", "",
                    "automation compensation" },
        PromptRow { "compensation_asked_this_version", false, 0, "1.5.11", false, "1", "", "", "check for update?" },
        PromptRow { "compensation_set", false, 128, "1.5.10", true, "1", "", "", nullptr },
        PromptRow { "check_not_asked_again", false, 128, "1.5.11", false, "0", "", "", nullptr },
        PromptRow { "update_new", false, 128, "1.5.11", true, "0", "1.6.0", "1.5.12", "update information" },
        PromptRow { "update_already_announced", false, 128, "1.5.11", true, "0", "1.6.0", "1.6.0", nullptr },
        PromptRow { "update_older", false, 128, "1.5.11", true, "0", "1.5.10", "", nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorDialogsTest, NoPromptsOutsideLiveOrWithoutADevice)
{
    start();
    getAppSettings().showOpenGLResetMessage.set (true);
    openEditor();
    firstPaint();
    EXPECT_EQ (box(), nullptr);
    // The release information stays for the destructor to keep.
    getAppSettings().showOpenGLResetMessage.set (false);
}

TEST_F (EditorDialogsTest, TheCompensationQuestionComesOncePerVersion)
{
    start();
    ASSERT_TRUE (setSetting (SettingsKeys::automationCompensationVersion, "1.5.10"));
    ASSERT_TRUE (setSetting (SettingsKeys::askedForCheckForUpdate, "0"));
    linkDevice();
    openEditor();
    firstPaint();
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "automation compensation");
    // Stored before any answer.
    EXPECT_EQ (getSetting (SettingsKeys::automationCompensationVersion, {}), "1.5.11");

    answer (0); // Yes opens the global settings
    EXPECT_NE (dynamic_cast<UIDialogSettings*> (editor->getCurrentDialog()), nullptr);

    openEditor();
    firstPaint();
    EXPECT_EQ (box(), nullptr);
}

TEST_F (EditorDialogsTest, TheUpdateCheckQuestionStoresTheAnswer)
{
    start();
    ASSERT_TRUE (setSetting (SettingsKeys::askedForCheckForUpdate, "1"));
    processor->getSequencerConfig().automationCompensation.set (64);
    linkDevice();

    openEditor();
    firstPaint();
    ASSERT_NE (box(), nullptr);
    ASSERT_EQ (box()->getTitle(), "check for update?");
    answer (1); // No
    EXPECT_EQ (getSetting (SettingsKeys::checkForUpdate, {}), "0");
    EXPECT_EQ (getSetting (SettingsKeys::askedForCheckForUpdate, {}), "0");
    EXPECT_FALSE (getAppSettings().checkForUpdate.get());

    ASSERT_TRUE (setSetting (SettingsKeys::askedForCheckForUpdate, "1"));
    openEditor();
    firstPaint();
    answer (0); // Yes
    EXPECT_EQ (getSetting (SettingsKeys::checkForUpdate, {}), "1");
    EXPECT_TRUE (getAppSettings().checkForUpdate.get());
}

TEST_F (EditorDialogsTest, AnAnnouncedUpdateIsStoredAndOffersTheDownload)
{
    start (Edition::standalone);
    ASSERT_TRUE (setSetting (SettingsKeys::askedForCheckForUpdate, "0"));
    availableVersion.set (VersionNumber ("1.7.0"));
    openEditor();
    firstPaint();
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "update information");
    EXPECT_EQ (box()->getText(), "a new version of Varnix is available.\n\ncurrent version:\t1.5.11\nnew version:\t"
                                 "1.7.0\n\ndownload it?");
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "1.7.0");
    answer (0);
    EXPECT_EQ (opened.size(), 1);
    EXPECT_EQ (announcedVersion.get(), VersionNumber ("1.7.0"));

    openEditor();
    firstPaint();
    EXPECT_EQ (box(), nullptr);
}

TEST_F (EditorDialogsTest, TheAutomaticCheckAnnouncesANewerVersionOnce)
{
    storagetest::LocalHttpServer server;
    startCheckingAgainst (server, { 200, "1.7.0\nnotes\n" });

    openEditor();
    firstPaint();
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([this] { return box() != nullptr; }, 30000));
    EXPECT_EQ (box()->getTitle(), "update information");
    EXPECT_EQ (box()->getText(), "a new version of Varnix is available.\n\ncurrent version:\t1.5.11\nnew version:\t"
                                 "1.7.0\n\ndownload it?");
    EXPECT_EQ (server.requestedPaths(), juce::StringArray ("/version.info"));
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "1.7.0");
    EXPECT_EQ (availableVersion.get(), VersionNumber ("1.7.0"));
    answer (1); // No
    EXPECT_TRUE (opened.isEmpty());

    // The process has had its check: the next window asks no server and has nothing to
    // announce.
    openEditor();
    firstPaint();
    EXPECT_FALSE (BackgroundUpdateCheck::isRunning());
    EXPECT_TRUE (BackgroundUpdateCheck::hasAutomaticCheckEnded());
    EXPECT_EQ (server.requestedPaths().size(), 1);
    EXPECT_EQ (box(), nullptr);
}

//==============================================================================
// The automatic check's result while a message box covers the window

/** The message box the window shows when the automatic check ends. */
enum class CoveringBox
{
    openGLRevertNotice,     // the first paint's notice (stand-alone edition)
    compensationQuestion,   // the first paint's question (Max for Live edition)
    initialiseQuestion,     // the window's own question, asked after the first paint
    boxOfAPartOfTheWindow,  // a box that a part of the window opened on it, and deletes
};

struct CoveredRow
{
    const char* name;
    CoveringBox covering;
    const char* coveringTitle;
    int answerButton; // the button that closes it without opening anything else
};

class UpdateFoundUnderABox : public EditorDialogsTest, public ::testing::WithParamInterface<CoveredRow>
{
protected:
    int boxesOnTheWindow() const
    {
        int boxes = 0;
        for (auto* child : editor->getChildren())
            if (dynamic_cast<UIMessageBox*> (child) != nullptr && child->isVisible())
                ++boxes;
        return boxes;
    }
};

/** The update server's answer "1.7.0", held back until the test lets it go: the check
    cannot end before the test is ready for it. */
storagetest::LocalHttpServer::Reply heldVersion()
{
    storagetest::LocalHttpServer::Reply reply { 200, "1.7.0\n" };
    reply.held = true;
    return reply;
}

TEST_P (UpdateFoundUnderABox, IsAnnouncedOnceTheBoxHasGone)
{
    const auto row = GetParam();
    storagetest::LocalHttpServer server;
    const auto maxForLive = row.covering == CoveringBox::compensationQuestion;
    startCheckingAgainst (server, heldVersion(), maxForLive ? Edition::maxForLive : Edition::standalone);
    getAppSettings().showOpenGLResetMessage.set (row.covering == CoveringBox::openGLRevertNotice);
    if (maxForLive)
    {
        ASSERT_TRUE (setSetting (SettingsKeys::automationCompensationVersion, "1.5.10"));
        linkDevice();
    }

    openEditor();
    firstPaint();
    ASSERT_TRUE (BackgroundUpdateCheck::isRunning());

    std::unique_ptr<UIMessageBox> partsBox;
    if (row.covering == CoveringBox::initialiseQuestion)
        editor->confirmInitializePattern();
    if (row.covering == CoveringBox::boxOfAPartOfTheWindow)
    {
        partsBox = std::make_unique<UIMessageBox> (editor.get(), processor->getTheme(), processor->getSkinDrawables(),
                                                   "a question of a part", "part", 4, 2, 300);
        partsBox->show();
    }
    ASSERT_TRUE (editor->isMessageBoxOpen());

    // The check ends while the box is open: the box stays as it is, the version waits.
    server.release();
    ASSERT_TRUE (updateCheckEnded());
    ASSERT_EQ (availableVersion.get(), VersionNumber ("1.7.0"));
    EXPECT_TRUE (editor->isUpdateAnnouncementWaiting());
    EXPECT_EQ (boxesOnTheWindow(), 1);
    if (row.coveringTitle != nullptr)
    {
        ASSERT_NE (box(), nullptr);
        EXPECT_EQ (box()->getTitle(), row.coveringTitle);
    }
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "");

    // The box goes: the announcement comes, once.
    if (partsBox != nullptr)
        partsBox.reset();
    else
        answer (row.answerButton);
    ASSERT_TRUE (varnix::test::pumpMessages());
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "update information");
    EXPECT_EQ (boxesOnTheWindow(), 1);
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "1.7.0");
    EXPECT_FALSE (editor->isUpdateAnnouncementWaiting());
    varnix::test::renderAndSave (*editor, 0.5f, juce::String ("UpdateAnnouncedAfter_") + row.name);

    answer (1); // No
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_EQ (box(), nullptr);
    EXPECT_EQ (boxesOnTheWindow(), 0);
    EXPECT_EQ (server.requestedPaths().size(), 1);
    EXPECT_TRUE (opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Boxes, UpdateFoundUnderABox,
    ::testing::Values (
        CoveredRow { "opengl_revert_notice", CoveringBox::openGLRevertNotice, "important: open-gl render mode", 0 },
        CoveredRow { "compensation_question", CoveringBox::compensationQuestion, "automation compensation", 1 },
        CoveredRow { "initialise_question", CoveringBox::initialiseQuestion, "initialze pattern", 1 },
        CoveredRow { "box_of_a_part", CoveringBox::boxOfAPartOfTheWindow, nullptr, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorDialogsTest, ALaterWindowAsksNoServerAndAnnouncesWhatTheCheckFoundOnce)
{
    storagetest::LocalHttpServer server;
    startCheckingAgainst (server, heldVersion());

    // The first window starts the check and is closed while its question covers it, so it
    // never announces what the check finds.
    openEditor();
    firstPaint();
    ASSERT_TRUE (BackgroundUpdateCheck::isRunning());
    editor->confirmInitializePattern();
    server.release();
    ASSERT_TRUE (updateCheckEnded());
    EXPECT_TRUE (editor->isUpdateAnnouncementWaiting());
    editor.reset();
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "");

    // The next window announces it without asking the server again.
    openEditor();
    firstPaint();
    EXPECT_FALSE (BackgroundUpdateCheck::isRunning());
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "update information");
    EXPECT_TRUE (box()->getText().contains ("new version:\t1.7.0\n"));
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "1.7.0");
    // Closed with the question open: the version counts as announced all the same.
    editor.reset();
    ASSERT_TRUE (varnix::test::pumpMessages());

    // And the one after that has nothing to say.
    openEditor();
    firstPaint();
    EXPECT_FALSE (BackgroundUpdateCheck::isRunning());
    EXPECT_EQ (box(), nullptr);
    EXPECT_EQ (server.requestedPaths(), juce::StringArray ("/version.info"));
}

TEST_F (EditorDialogsTest, TwoWindowsOfTwoInstancesShareOneCheckAndOneAnnouncement)
{
    storagetest::LocalHttpServer server;
    startCheckingAgainst (server, heldVersion());

    auto secondProcessor = std::make_unique<VarnixAudioProcessor> (Edition::standalone);
    attachUserInterface (*secondProcessor);
    secondProcessor->refreshStateTree();

    // The first window is busy with a question when the result comes; the second joins
    // the running check.
    openEditor();
    firstPaint();
    ASSERT_TRUE (BackgroundUpdateCheck::isRunning());
    editor->confirmInitializePattern();
    std::unique_ptr<VarnixAudioProcessorEditor> second (
        dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*secondProcessor)));
    varnix::test::renderComponent (*second, 0.25f);
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_EQ (second->getCurrentMessageBox(), nullptr);

    server.release();
    ASSERT_TRUE (updateCheckEnded());
    EXPECT_EQ (server.requestedPaths().size(), 1);
    // The free window announces; the busy one then has nothing left to say.
    ASSERT_NE (second->getCurrentMessageBox(), nullptr);
    EXPECT_EQ (second->getCurrentMessageBox()->getTitle(), "update information");
    EXPECT_EQ (box()->getTitle(), "initialze pattern");
    answer (1);
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_EQ (box(), nullptr);
    EXPECT_FALSE (editor->isUpdateAnnouncementWaiting());

    varnix::test::pressBoxButton (*second->getCurrentMessageBox(), 1);
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_EQ (second->getCurrentMessageBox(), nullptr);
    EXPECT_EQ (box(), nullptr);

    second.reset();
    secondProcessor.reset();
}

TEST_F (EditorDialogsTest, TheAutomaticCheckWaitsForNothingAndOutlivesItsWindowSafely)
{
    // The answer is held back and the steady counter stands still: nothing can end the
    // check until the test lets the answer go, so a window whose closing waited for it
    // could never close.
    storagetest::LocalHttpServer server;
    startCheckingAgainst (server, heldVersion());
    platform::ScopedSteadyTimeOverride clock;

    openEditor();
    firstPaint();
    EXPECT_TRUE (BackgroundUpdateCheck::isRunning());
    EXPECT_EQ (box(), nullptr);

    editor.reset();
    EXPECT_TRUE (BackgroundUpdateCheck::isRunning());

    // The result arrives with no window to ask: it is kept, and nothing is announced yet.
    server.release();
    ASSERT_TRUE (updateCheckEnded());
    EXPECT_EQ (availableVersion.get(), VersionNumber ("1.7.0"));
    EXPECT_EQ (getSetting (SettingsKeys::updateVersion, {}), "");
}

TEST_F (EditorDialogsTest, TheFirstPaintClearsTheReleaseInformation)
{
    start (Edition::standalone);
    ASSERT_TRUE (setSetting (SettingsKeys::releaseInfo, "notes"));
    getAppSettings().showOpenGLResetMessage.set (true);
    openEditor();
    EXPECT_EQ (editor->getPendingReleaseInfo(), "notes");
    firstPaint();
    EXPECT_TRUE (editor->getPendingReleaseInfo().isEmpty());
    ASSERT_NE (box(), nullptr);
    answer (0);
}

//==============================================================================
// Pattern initialisation

TEST_F (EditorDialogsTest, YesInitialisesTheCurrentPatternNoChangesNothing)
{
    start();
    openEditor();
    state().setProperty (StateIds::velocityRangeMin, 33, nullptr);
    ASSERT_TRUE (varnix::test::pumpMessages());
    const auto edited = (int)state().getProperty (StateIds::velocityRangeMin);
    ASSERT_EQ (edited, 33);
    editoraccess::takePatternEditTime (*processor);

    editor->confirmInitializePattern();
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "initialze pattern");
    EXPECT_EQ (box()->getIcon(), 4);
    answer (1); // No
    editor->uiTimerCallback();
    EXPECT_EQ ((int)state().getProperty (StateIds::velocityRangeMin), 33);
    EXPECT_EQ (editoraccess::getPatternEditTime (*processor), 0);

    editor->confirmInitializePattern();
    answer (0); // Yes
    EXPECT_EQ (box(), nullptr);
    processor->refreshStateTree();
    EXPECT_NE ((int)state().getProperty (StateIds::velocityRangeMin), 33);
    EXPECT_GT (editoraccess::getPatternEditTime (*processor), 0);
}

//==============================================================================
// Quick-start guide

class UserManualTest : public EditorDialogsTest
{
protected:
    juce::File guide() { return editor->getUserManualFile(); }

    juce::File makePdf (const juce::String& name, const juce::String& content)
    {
        auto file = dataRoot.getChildFile ("desktop").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** Answers the next chooser with the files (nothing when empty). */
    void chooseNext (juce::Array<juce::File> files)
    {
        platform::setFileChooserOverride ([this, files] (const platform::FileChooserRequest& request,
                                                         platform::FileChooserCallback callback)
                                          {
                                              lastRequest = request;
                                              callback (files);
                                          });
    }

    platform::FileChooserRequest lastRequest;
};

TEST_F (UserManualTest, TheGuideOfTheEditionIsLookedForInTheHelpFolder)
{
    start();
    openEditor();
    EXPECT_EQ (guide().getFileName(), "Varnix4Live_Quickstart_Guide_en.pdf");
    EXPECT_EQ (guide().getParentDirectory().getFullPathName(), Environment::helpFolder());

    editor.reset();
    processor.reset();
    start (Edition::standalone);
    openEditor();
    EXPECT_EQ (guide().getFileName(), "Varnix_Quickstart_Guide_en.pdf");
}

TEST_F (UserManualTest, AnInstalledGuideOpens)
{
    start();
    openEditor();
    ASSERT_TRUE (guide().replaceWithText ("%PDF-1.4 guide"));
    editor->openUserManual();
    EXPECT_EQ (box(), nullptr);
    EXPECT_EQ (opened, juce::StringArray (guide().getFullPathName()));
}

TEST_F (UserManualTest, AMissingGuideAsksAndAChosenOneIsCopiedAndOpened)
{
    start();
    openEditor();
    platform::setDesktopFolderOverride (dataRoot.getChildFile ("desktop").getFullPathName());
    const auto chosen = makePdf ("my guide.pdf", "%PDF-1.4 chosen");
    chooseNext ({ chosen });

    editor->openUserManual();
    ASSERT_NE (box(), nullptr);
    EXPECT_EQ (box()->getTitle(), "user manual not found");
    answer (0); // Yes: choose

    EXPECT_EQ (lastRequest.title, "choose Varnix's user manual...");
    EXPECT_EQ (lastRequest.filePatterns, "*.pdf");
    EXPECT_EQ (lastRequest.startLocation, dataRoot.getChildFile ("desktop"));
    EXPECT_EQ (guide().loadFileAsString(), "%PDF-1.4 chosen");
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (opened, juce::StringArray (guide().getFullPathName()));
}

TEST_F (UserManualTest, NoOpensNothingAndACancelledChooserChangesNothing)
{
    start();
    openEditor();
    editor->openUserManual();
    answer (1); // No
    EXPECT_TRUE (opened.isEmpty());

    chooseNext ({});
    editor->chooseUserManual();
    EXPECT_FALSE (guide().exists());
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (UserManualTest, ChoosingTheInstalledGuideItselfOpensItWithoutCopying)
{
    start();
    openEditor();
    ASSERT_TRUE (guide().replaceWithText ("%PDF-1.4 installed"));
    const platform::ScopedWriteFailure noWrites (0); // a copy onto itself would fail and be seen
    chooseNext ({ guide() });
    editor->chooseUserManual();
    EXPECT_EQ (guide().loadFileAsString(), "%PDF-1.4 installed");
    EXPECT_EQ (opened, juce::StringArray (guide().getFullPathName()));
}

TEST_F (UserManualTest, AFailedCopyKeepsTheOldGuide)
{
    start();
    openEditor();
    ASSERT_TRUE (guide().replaceWithText ("%PDF-1.4 old"));
    const auto chosen = makePdf ("new.pdf", "%PDF-1.4 new and longer than the first bytes");
    // The disk fills up after a few bytes of the copy.
    const platform::ScopedWriteFailure fullDisk (6);
    chooseNext ({ chosen });

    editor->chooseUserManual();

    EXPECT_EQ (guide().loadFileAsString(), "%PDF-1.4 old");
    // Nothing half-copied is left beside it.
    EXPECT_EQ (guide().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (opened, juce::StringArray (guide().getFullPathName()));
}

TEST_F (UserManualTest, TheChooserAnswerAfterTheWindowIsGoneDoesNothing)
{
    start();
    openEditor();
    platform::FileChooserCallback later;
    platform::setFileChooserOverride ([&later] (const platform::FileChooserRequest&, platform::FileChooserCallback callback)
                                      { later = std::move (callback); });
    editor->chooseUserManual();
    ASSERT_TRUE (later != nullptr);
    editor.reset();
    later ({ makePdf ("late.pdf", "%PDF late") });
    EXPECT_TRUE (opened.isEmpty());
}

//==============================================================================
// The settings page in the editor

TEST_F (EditorDialogsTest, TheEditorsSettingsPageIsThePatternSettingsTab)
{
    start();
    linkDevice(); // in Live with its device: no unsupported-host overlay over the picture
    auto& e = openEditor();
    auto* page = dynamic_cast<UITabSettings*> (e.getSettingsPage());
    ASSERT_NE (page, nullptr);
    e.showMainTab (2);
    EXPECT_TRUE (page->isShowing() || page->isVisible());
    varnix::test::renderAndSave (e, 1.0f, "EditorWithSettingsTab");

    e.showGlobalSettingsDialog();
    varnix::test::renderAndSave (e, 1.0f, "EditorWithGlobalSettingsDialog");
}
} // namespace

/*
 * Drives the application information dialog through its public buttons and checks what it shows,
 * what it stores and what it opens. An update check starts with a click, fetches a version file
 * from a loopback server the test controls, and finishes while the test pumps the message loop,
 * ending in a message box on the shared parent. The fixture owns the dialog, the server and the
 * list of opened links, and its destructor undoes the process-wide update addresses, shell
 * override and stored version. A test must therefore set the reply and the address before it
 * clicks. Tests about deadlines also replace the steady clock, so time passes only when they
 * advance it.
 */
#include "editor/dialogs/GlobalDialogTestSupport.h"

#include "editor/dialogs/BackgroundUpdateCheck.h"
#include "editor/dialogs/UIDialogApplicationInformation.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "platform/Clock.h"
#include "platform/EnvironmentVariables.h"
#include "platform/ShellOpen.h"
#include "storage/LocalHttpServer.h"
#include "storage/UpdateCheck.h"
#include "storage/VersionText.h"

#include <atomic>
#include <cstdlib>

using namespace varnix;
using varnix::test::GlobalDialogTest;

namespace
{
// Used both to register replies and to build the address the check fetches, so the two cannot
// drift apart.
constexpr const char* versionPath = "/varnix/version.info";

// The box text is this start, then the reason, then the end. When there is no reason the two parts
// meet directly, which leaves four line breaks in a row.
const juce::String errorStart ("an error occurred while checking for an available update:\n\n");
const juce::String errorEnd ("\n\nmake sure you are connected to the internet. if the problem persists, please "
                             "contact morvelquintas support.");

/** Answers the first request with a header and a part of the body, then says nothing more
    until it is destroyed: an update server that stalls in the middle of the file. */
class StallingServer : private juce::Thread
{
public:
    StallingServer() : juce::Thread ("StallingServer")
    {
        // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
        // thread starts only once the listener exists, because it waits on that listener straight
        // away.
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~StallingServer() override
    {
        // The order matters: the exit flag, the event and the closed listener release the thread
        // from wherever it blocks, and only then is it joined. Without them the thread could sit
        // in its endless wait until the ten seconds of stopThread ran out.
        signalThreadShouldExit();
        release.signal();
        listener.close();
        stopThread (10000);
    }

    juce::String address() const
    {
        // The port is known only after binding, so the address is put together on demand.
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + versionPath;
    }

private:
    void run() override
    {
        // Blocks until a client connects. Closing the listener in the destructor ends the wait
        // with null, which is the way out when no request ever came.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            return;
        char buffer[1024];
        std::string request;
        // The request may arrive in pieces, so the search runs over all the text collected so far.
        // A blank line split between two reads is still found.
        while (request.find ("\r\n\r\n") == std::string::npos && !threadShouldExit())
        {
            // Anything but 1 means a timeout or a socket error. The five seconds are shorter than
            // the destructor's ten, so a quiet client cannot keep the thread past the join.
            if (client->waitUntilReady (true, 5000) != 1)
                return;
            const auto got = client->read (buffer, sizeof (buffer), false);
            if (got <= 0)
                return;
            request.append (buffer, (size_t)got);
        }
        // The header announces 400 bytes but the body holds 6, so the client still expects 394
        // more and cannot take the file as complete.
        const std::string part = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 400\r\n\r\n1.9.0\n";
        client->write (part.data(), (int)part.size());
        // Set only after the write, so a test that sees it knows the version line has been handed
        // to the socket.
        partSent = true;
        // Keeps the client socket alive. Returning here would destroy it and close the connection,
        // and the client would see a broken answer instead of a stalled one.
        release.wait (-1);
    }

    // The thread uses these members, and they are destroyed before the Thread base class, so the
    // destructor has to end the thread itself.
    juce::StreamingSocket listener;
    juce::WaitableEvent release;

public:
    // Written by the server thread and polled by the test's message thread, hence atomic.
    std::atomic<bool> partSent { false };
};

// Returns a loopback port with no listener, or -1 when none could be bound. It binds port 0 to
// learn a free number and then gives it up, so a connection there finds no server.
int closedPort()
{
    juce::StreamingSocket socket;
    if (!socket.createListener (0, "127.0.0.1"))
        return -1;
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}

class InformationDialogTest : public GlobalDialogTest
{
protected:
    InformationDialogTest()
    {
        // Keeps loopback requests from going to a proxy set up in the machine's environment, which
        // could not reach the test's own server.
        platform::setEnvironmentVariable ("no_proxy", "127.0.0.1,localhost");
        // Records the target and reports success, so no browser opens during a test. The lambda
        // holds this, so the destructor has to remove it before the fixture is gone.
        platform::setShellOpenOverride ([this] (const juce::String& target)
                                        {
                                            opened.add (target);
                                            return true;
                                        });
    }

    ~InformationDialogTest() override
    {
        // The dialog goes first, so a check that is still running has no dialog to open a box on.
        // The wait comes before the resets because a late result would otherwise fill
        // availableVersion again after it was cleared. The server is a member and still answers
        // during the wait.
        dialog.reset();
        // A check still running would hand its result to the next test.
        EXPECT_TRUE (varnix::test::pumpMessagesUntil ([] { return !BackgroundUpdateCheck::isRunning(); }, 10000));
        platform::clearShellOpenOverride();
        setUpdateAddress ({});
        setUpdateDownloadAddress ({});
        availableVersion.set ({});
    }

    UIDialogApplicationInformation& openDialog (int deviceVersion = 0, float scale = 1.0f)
    {
        // Starts the default edition only if the test has not called start() itself, which is how
        // a test picks another edition.
        if (processor == nullptr)
            start();
        // Set after start(), which puts the scale back to 1. The parent grows with it: at 1.5 the
        // 1092 by 800 area becomes 1638 by 1200.
        processor->getTheme().setScale (scale);
        holder.setSize ((int)(1092 * scale), (int)(800 * scale));
        // A second call replaces the dialog, so a reference returned by an earlier call must not
        // be used afterwards.
        dialog = std::make_unique<UIDialogApplicationInformation> (
            "dialogApplicationInformation", processor->getTheme(), processor->getSkinDrawables(), *context,
            countingClose(), statusBar, deviceVersion);
        holder.addAndMakeVisible (*dialog);
        dialog->setBounds (holder.getLocalBounds());
        return *dialog;
    }

    /** Clicks "check for available update" and runs the message loop until the outcome is
        shown; false when none came in time. */
    [[nodiscard]] bool checkAndWait (UIDialogApplicationInformation& d, int timeoutMs = 30000)
    {
        d.getCheckButton()->onClick();
        // The condition is already true while an earlier box is open. Close that box before
        // calling this again, or it returns without waiting for the new check.
        return varnix::test::pumpMessagesUntil ([&d] { return d.getMessageBox() != nullptr; }, timeoutMs);
    }

    std::unique_ptr<UIDialogApplicationInformation> dialog;
    storagetest::LocalHttpServer server;
    juce::StringArray opened;
};

//==============================================================================
TEST_F (InformationDialogTest, TheVersionLineNamesTheDeviceVersionOrQuestionMarks)
{
    start();
    const auto own = formatVersionText (true, " build ");
    // A device version of 0 stands for unknown and gives the question marks; 12 is printed as it
    // is. With true as the first argument, composeVersionLine leaves out both the "ui: " prefix
    // and the device part, even though 12 is passed.
    EXPECT_EQ (openDialog (0).getVersionCaption()->getText(), "ui: " + own + "  // max: ???");
    EXPECT_EQ (openDialog (12).getVersionCaption()->getText(), "ui: " + own + "  // max: 12");
    EXPECT_EQ (UIDialogApplicationInformation::composeVersionLine (true, 12), own);
}

struct LayoutCase
{
    VarnixAudioProcessor::Edition edition;
    float scale;
};

class InformationLayout : public InformationDialogTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (InformationLayout, ChildrenSitAtTheirScaledRectangles)
{
    const auto [edition, scale] = GetParam();
    start (edition);
    auto& d = openDialog (7, scale);
    const auto standalone = edition == VarnixAudioProcessor::Edition::standalone;
    // Works out the expected bounds from the unscaled ones, rounding outwards to whole pixels. At
    // 1.5 the check button's 456, 660, 180, 22 becomes 684, 990, 270, 33.
    auto scaled = [scale] (juce::Rectangle<int> r)
    { return r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer(); };

    // The caption's left edge and width depend on the edition, but its right edge stays at 972
    // (822 + 150 or 792 + 180), in line with the close button (902 + 70).
    EXPECT_EQ (d.getVersionCaption()->getBounds(),
               scaled (standalone ? juce::Rectangle<int> (822, 116, 150, 18) : juce::Rectangle<int> (792, 116, 180, 18)));
    EXPECT_EQ (d.getCheckButton()->getBounds(), scaled ({ 456, 660, 180, 22 }));
    EXPECT_EQ (d.getCloseButton()->getBounds(), scaled ({ 902, 660, 70, 22 }));
    EXPECT_EQ (d.getCheckButton()->getName(), "uiCheckForUpdate");
    EXPECT_EQ (d.getCheckButton()->getCaption(), "check for available update");
    EXPECT_EQ (d.getCheckButton()->getStatusBarText(), "check online for available update.");
    EXPECT_EQ (d.getCloseButton()->getCaption(), "close");
    EXPECT_EQ (d.getVersionCaption()->getText().startsWith ("ui: "), !standalone);

    // The dot in the scale is replaced to keep it out of the image name: 1.5 in the standalone
    // edition gives InformationDialog_VarnixVST_1_50.
    varnix::test::renderAndSave (holder, 1.0f,
                                 juce::String ("InformationDialog_") + (standalone ? "VarnixVST_" : "Varnix_") +
                                     juce::String (scale, 2).replace (".", "_"));
}

INSTANTIATE_TEST_SUITE_P (BothEditions, InformationLayout,
                          ::testing::Values (LayoutCase { VarnixAudioProcessor::Edition::maxForLive, 1.0f },
                                             LayoutCase { VarnixAudioProcessor::Edition::maxForLive, 1.5f },
                                             LayoutCase { VarnixAudioProcessor::Edition::standalone, 1.0f },
                                             LayoutCase { VarnixAudioProcessor::Edition::standalone, 1.5f }));

//==============================================================================
// The check against our own server

struct ServedVersion
{
    const char* served;
    const char* title;
};

class InformationUpdateCheck : public InformationDialogTest, public ::testing::WithParamInterface<ServedVersion>
{
};

TEST_P (InformationUpdateCheck, TheServedVersionDecidesTheBox)
{
    const auto row = GetParam();
    ASSERT_TRUE (server.isRunning());
    auto& d = openDialog();
    // The version is the first line; the notes after it must not disturb the comparison.
    server.setReply (versionPath, { 200, std::string (row.served) + "\nrelease notes\n" });
    setUpdateAddress (server.addressOf (versionPath));

    ASSERT_TRUE (checkAndWait (d));

    auto* box = d.getMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTitle(), row.title);
    EXPECT_EQ (shownMessageBox(), box);
    EXPECT_EQ (box->getIcon(), 4);
    EXPECT_EQ (availableVersion.get(), VersionNumber (row.served));
    if (juce::String (row.title) == "update available")
    {
        // Type 2 is the box that asks, with Yes at index 0 and No at index 1; type 0 below only
        // informs.
        EXPECT_EQ (box->getType(), 2);
        EXPECT_TRUE (box->getText().contains ("new version:\t" + VersionNumber (row.served).toDisplayString()));
        EXPECT_TRUE (box->getText().contains ("current version:\t1.5.11\n"));
    }
    else
    {
        EXPECT_EQ (box->getType(), 0);
        EXPECT_EQ (box->getText(), "Varnix is up to date.");
    }
}

INSTANTIATE_TEST_SUITE_P (Versions, InformationUpdateCheck,
                          ::testing::Values (ServedVersion { "1.5.11", "no update available" },
                                             ServedVersion { "1.5.12", "update available" },
                                             ServedVersion { "1.6.0", "update available" },
                                             ServedVersion { "1.5.11.1", "update available" },
                                             ServedVersion { "1.5.10.9", "no update available" },
                                             ServedVersion { "1.5.11b", "no update available" },
                                             ServedVersion { "2.0.0b", "update available" }));

TEST_F (InformationDialogTest, ABetaIsShownAsSuch)
{
    // Calls the text builder directly, without server or dialog. The last argument changes the
    // spelling of the product name: "Varnix" with false, "varnix" with true.
    const auto outcome = UIDialogApplicationInformation::describeOutcome (VersionNumber ("1.6.0b"), ownVersion(), {},
                                                                          false);
    EXPECT_EQ (outcome.title, "update available");
    EXPECT_EQ (outcome.text, "a new version of Varnix is available.\n\ncurrent version:\t1.5.11\nnew version:\t"
                             "1.6.0 (Beta)\n\ndownload it?");
    EXPECT_EQ (UIDialogApplicationInformation::describeOutcome (ownVersion(), ownVersion(), {}, true).text,
               "varnix is up to date.");
}

struct FailedCheck
{
    const char* name;
    int status; // 0: no server at all
    const char* error;
};

class InformationFailedCheck : public InformationDialogTest, public ::testing::WithParamInterface<FailedCheck>
{
};

TEST_P (InformationFailedCheck, ADownloadThatFailsSaysWhy)
{
    const auto row = GetParam();
    auto& d = openDialog();
    if (row.status == 0)
    {
        setUpdateAddress ("http://127.0.0.1:" + juce::String (closedPort()) + versionPath);
    }
    else
    {
        // The body would be a newer version if it were read, so the empty availableVersion at the
        // end shows that the status alone rejects the answer.
        server.setReply (versionPath, { row.status, "1.9.0\n" });
        setUpdateAddress (server.addressOf (versionPath));
    }

    ASSERT_TRUE (checkAndWait (d));

    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    EXPECT_EQ (d.getMessageBox()->getText(), errorStart + row.error + errorEnd);
    EXPECT_EQ (d.getMessageBox()->getType(), 0);
    EXPECT_FALSE (availableVersion.get().isVersion());
}

// GoogleTest accepts only letters, digits and underscores in these generated names, and they must
// be unique within the suite.
INSTANTIATE_TEST_SUITE_P (
    Failures, InformationFailedCheck,
    ::testing::Values (FailedCheck { "not_found", 404, "version information not found." },
                       FailedCheck { "server_error", 500, "version information not available." },
                       FailedCheck { "no_server", 0, "update server not available (no internet connection?!)" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (InformationDialogTest, ATimeOutShowsTheErrorAndNeverReadsTheHalfFile)
{
    if (!storagetest::LocalHttpServer::clientCanStopAStalledRequest())
        GTEST_SKIP() << storagetest::LocalHttpServer::stalledRequestUnderWine;
    StallingServer stalling;
    auto& d = openDialog();
    setUpdateAddress (stalling.address());

    // The server has sent a version line but not the rest of what it announced; then the
    // check's five seconds pass.
    platform::ScopedSteadyTimeOverride clock;
    d.getCheckButton()->onClick();
    // Time may move only after the partial answer is out; otherwise the deadline could pass before
    // the server had sent anything, and the half file would not be tested.
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&stalling] { return stalling.partSent.load(); }));
    EXPECT_EQ (d.getMessageBox(), nullptr);
    clock.advance (updateCheckTimeoutMs);
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&d] { return d.getMessageBox() != nullptr; }));

    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    // A timeout carries no reason, so nothing stands between the two parts. The 1.9.0 already sent
    // must not count as a version either.
    EXPECT_EQ (d.getMessageBox()->getText(), errorStart + errorEnd);
    EXPECT_FALSE (availableVersion.get().isVersion());
}

TEST_F (InformationDialogTest, AServerThatNeverAnswersLeavesTheMessageThreadFreeUntilTheDeadline)
{
    if (!storagetest::LocalHttpServer::clientCanStopAStalledRequest())
        GTEST_SKIP() << storagetest::LocalHttpServer::stalledRequestUnderWine;
    storagetest::LocalHttpServer::Reply silent;
    silent.silent = true;
    server.setReply (versionPath, silent);
    setUpdateAddress (server.addressOf (versionPath));
    auto& d = openDialog();

    // The steady counter stands still: the check can end only when the test moves it on.
    // The click returns with the check running, so it waits for no server.
    platform::ScopedSteadyTimeOverride clock;
    d.getCheckButton()->onClick();
    EXPECT_TRUE (d.isCheckRunning());
    EXPECT_EQ (d.getMessageBox(), nullptr);
    // The close button is checked separately because the wait cursor has to show over the child as
    // well as over the dialog.
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::WaitCursor));
    EXPECT_EQ (d.getCloseButton()->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::WaitCursor));

    // While the check waits for the server, the message loop goes on.
    auto ran = std::make_shared<bool> (false);
    // The flag is shared with the callback, so it stays valid even if the test stops early and the
    // message runs later.
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([ran] { return *ran; }));
    // Waits until the request has reached the server, so the deadline below is tested against a
    // server that was asked and kept quiet.
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([this] { return server.requestedPaths().size() == 1; }));
    EXPECT_TRUE (d.isCheckRunning());

    // Another click while it runs starts nothing more.
    d.getCheckButton()->onClick();

    // Just short of the five seconds the check still waits; at them it gives up.
    clock.advance (updateCheckTimeoutMs - 1);
    // Gives the check a chance to react to the time one millisecond short of the limit. The last
    // millisecond below completes it exactly.
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_TRUE (d.isCheckRunning());
    clock.advance (1);
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&d] { return d.getMessageBox() != nullptr; }));
    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    EXPECT_EQ (d.getMessageBox()->getText(), errorStart + errorEnd);
    EXPECT_FALSE (d.isCheckRunning());
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // Still one request, which shows that the second click started nothing.
    EXPECT_EQ (server.requestedPaths().size(), 1);
}

struct HostileAnswer
{
    const char* name;
    storagetest::LocalHttpServer::Reply reply;
    const char* error;
};

class InformationHostileAnswer : public InformationDialogTest, public ::testing::WithParamInterface<HostileAnswer>
{
};

TEST_P (InformationHostileAnswer, EndsInTheErrorBox)
{
    const auto& row = GetParam();
    // The parameter is const and shared, so the header is added to a copy.
    auto reply = row.reply;
    // The target is the path being asked for, so following the redirect leads back to the same
    // redirect.
    if (juce::String (row.name) == "redirect_loop")
        reply.extraHeaders = std::string ("Location: ") + versionPath + "\r\n";
    server.setReply (versionPath, reply);
    setUpdateAddress (server.addressOf (versionPath));
    auto& d = openDialog();

    ASSERT_TRUE (checkAndWait (d));

    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    EXPECT_EQ (d.getMessageBox()->getText(), errorStart + row.error + errorEnd);
    EXPECT_FALSE (availableVersion.get().isVersion());
}

// The ten-megabyte answer begins with a valid version line, yet it must be refused as a whole. The
// junk needs its explicit length of 12, because it starts with a null byte and would otherwise
// become an empty string. In the 100 KB row the first line is 102,400 nines, and the valid version
// on the second line must not be used in its place. Unreadable first lines give the error box
// without a reason.
INSTANTIATE_TEST_SUITE_P (
    Answers, InformationHostileAnswer,
    ::testing::Values (
        HostileAnswer { "ten_megabytes", { 200, "1.6.2\n" + std::string (10 << 20, 'x') },
                        "version information not available." },
        HostileAnswer { "binary_junk", { 200, std::string ("\x00\xff\x13\x89\x00\x01junk\x7f\x80", 12) }, "" },
        HostileAnswer { "first_line_of_100_kb", { 200, std::string (100 * 1024, '9') + "\n1.6.2\n" }, "" },
        HostileAnswer { "redirect_loop", { 302, "moved\n" }, "version information not available." }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (InformationDialogTest, ClosingTheDialogDuringACheckWaitsForNothing)
{
    // The answer is held back and the steady counter stands still: nothing can end the
    // check until the test lets the answer go, so a close that waited for it would never
    // return.
    storagetest::LocalHttpServer::Reply held { 200, "1.6.0\n" };
    // The server keeps this reply back until release() is called, so the test decides when the
    // check can end.
    held.held = true;
    server.setReply (versionPath, held);
    setUpdateAddress (server.addressOf (versionPath));
    platform::ScopedSteadyTimeOverride clock;
    auto& d = openDialog();
    d.getCheckButton()->onClick();
    ASSERT_TRUE (d.isCheckRunning());

    // The click only reports the wish to close, which countingClose counts. Destroying the dialog
    // is the owner's part, done here by the reset.
    d.getCloseButton()->onClick();
    dialog.reset();
    EXPECT_TRUE (BackgroundUpdateCheck::isRunning());

    // The check ends without the dialog: its result stays with the process, and no box
    // opens on the editor.
    server.release();
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([] { return !BackgroundUpdateCheck::isRunning(); }, 30000));
    // The result is kept although nobody was left to show it, while the parent stays without a
    // box.
    EXPECT_EQ (availableVersion.get(), VersionNumber ("1.6.0"));
    EXPECT_EQ (shownMessageBox(), nullptr);
    EXPECT_EQ (closeCount, 1);
}

TEST_F (InformationDialogTest, YesOpensTheDownloadPageNoOpensNothingAndBothCloseTheBox)
{
    auto& d = openDialog();
    server.setReply (versionPath, { 200, "1.7.0\n" });
    setUpdateAddress (server.addressOf (versionPath));

    ASSERT_TRUE (checkAndWait (d));
    ASSERT_NE (d.getMessageBox(), nullptr);
    varnix::test::renderAndSave (holder, 1.0f, "InformationDialog_UpdateAvailable");
    // The button destroys or detaches the box, so it is looked up again through the dialog and no
    // pointer to it is kept.
    varnix::test::pressBoxButton (*d.getMessageBox(), 1); // No
    EXPECT_EQ (d.getMessageBox(), nullptr);
    EXPECT_EQ (shownMessageBox(), nullptr);
    EXPECT_TRUE (opened.isEmpty());

    // Each click checks again.
    ASSERT_TRUE (checkAndWait (d));
    ASSERT_NE (d.getMessageBox(), nullptr);
    varnix::test::pressBoxButton (*d.getMessageBox(), 0); // Yes
    EXPECT_EQ (d.getMessageBox(), nullptr);
    EXPECT_EQ (opened, juce::StringArray (getDownloadPageAddress()));
    // Two clicks, two requests: the first result is not reused. Answering the box leaves the
    // dialog itself open, so the close count stays 0.
    EXPECT_EQ (server.requestedPaths().size(), 2);
    EXPECT_EQ (closeCount, 0);
}

TEST_F (InformationDialogTest, ClosingTheDialogRemovesAnOpenBox)
{
    auto& d = openDialog();
    server.setReply (versionPath, { 200, "1.5.11\n" });
    setUpdateAddress (server.addressOf (versionPath));
    ASSERT_TRUE (checkAndWait (d));
    ASSERT_NE (shownMessageBox(), nullptr);

    d.getCloseButton()->onClick();
    EXPECT_EQ (closeCount, 1);
    dialog.reset();
    // The box is a child of the parent, not of the dialog, so it does not vanish by itself with
    // the dialog; the dialog has to take it away.
    EXPECT_EQ (shownMessageBox(), nullptr);
}

TEST_F (InformationDialogTest, AClickOutsideClosesARightClickDoesNot)
{
    auto& d = openDialog();
    // The dialog covers the whole parent, so "outside" means outside its panel: 20, 20 is outside
    // and 400, 300 inside. A right click outside and a left click inside must both leave it open;
    // only the left click outside closes it.
    varnix::test::sendMouseDown (d, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    varnix::test::sendMouseDown (d, { 400.0f, 300.0f });
    EXPECT_EQ (closeCount, 0);
    varnix::test::sendMouseDown (d, { 20.0f, 20.0f });
    EXPECT_EQ (closeCount, 1);
}

//==============================================================================
// Opened from the editor

TEST_F (InformationDialogTest, TheEditorOpensOneDialogAtATime)
{
    start();
    // The editor refers to the processor and is owned here, so it is destroyed before the fixture
    // releases the processor.
    std::unique_ptr<VarnixAudioProcessorEditor> editor (
        dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));

    editor->showApplicationInformationDialog();
    auto* first = editor->getCurrentDialog();
    ASSERT_NE (dynamic_cast<UIDialogApplicationInformation*> (first), nullptr);
    EXPECT_EQ (first->getName(), "dialogApplicationInformation");
    EXPECT_EQ (first->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (editor->isDialogOpen());

    // A second request, of either dialog, is ignored while one is open.
    editor->showGlobalSettingsDialog();
    // Asks for the dialog already open, so the unchanged pointer shows that it was not rebuilt
    // either.
    editor->showApplicationInformationDialog();
    EXPECT_EQ (editor->getCurrentDialog(), first);

    auto* info = dynamic_cast<UIDialogApplicationInformation*> (first);
    // The close click empties the editor's current dialog, so first and info are not used after
    // this.
    info->getCloseButton()->onClick();
    EXPECT_FALSE (editor->isDialogOpen());
    EXPECT_EQ (editor->getCurrentDialog(), nullptr);

    editor->showGlobalSettingsDialog();
    EXPECT_EQ (editor->getCurrentDialog()->getName(), "dialogGlobalSettings");
    // Destroys the editor with a dialog still open. The pump afterwards runs the messages left in
    // the queue, which must cope with the editor being gone.
    editor.reset();
    EXPECT_TRUE (varnix::test::pumpMessages());
}
} // namespace

/*
 * Walks the installer's wizard through its pages and checks which buttons, texts and focus each
 * state shows and which requests may quit it. The question box, the folder chooser, the quit
 * handler and, through InstallActions, the install itself are replaced by fakes that share the
 * fixture's fields: a test sets answerYes, installSucceeds or duringRun beforehand and reads
 * asked, runs, stores and quitRequests afterwards. Some tests call the wizard directly; others
 * open the real window, send it keys, clicks and close requests through the window system and pump
 * messages until the effect arrives. One test runs the real engine on the temporary root.
 */
#include "gui/GuiTestSupport.h"
#include "installer/InstallerTestSupport.h"
#include "installer/InstallerXInput.h"

#include "installer/pages/UITabFinish.h"
#include "installer/pages/UITabOptions.h"
#include "installer/window/MainComponent.h"
#include "installer/window/MainWindow.h"
#include "installer/window/QuitRequest.h"
#include "platform/FolderChooser.h"
#include "platform/QuestionBox.h"

#include <ostream>
#include <tuple>

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
// The fakes hold `this`, so a wizard or window must not outlive the test that made it.
// InstallRootTest's destructor removes the overrides and the quit handler set here.
class InstallerWindowTest : public InstallRootTest
{
protected:
    InstallerWindowTest()
    {
        // Answers within the call, with the value answerYes has at that moment, so a test sees the
        // result of a question as soon as the click returns.
        platform::setQuestionAskerOverride (
            [this] (const platform::Question& question, platform::QuestionAnswered onAnswer)
            {
                asked.push_back (question);
                onAnswer (answerYes);
            });
        // The counter sits behind quitUnlessInstalling, so quit requests that this rule holds back
        // are not counted.
        setQuitRequestHandler ([this] { quitUnlessInstalling ([this] { ++quitRequests; }); });
        platform::setFolderChooserOverride (
            [this] (const juce::String&, const juce::File&, platform::FolderChosen answer)
            {
                // Nothing is chosen yet: the answer is kept, and chooseUserLibrary calls it later,
                // as a user takes time to pick.
                pendingChoice = std::move (answer);
                return std::make_unique<platform::FolderChooserSession>();
            });
    }

    /** The wizard with a fake engine: installs succeed or fail as the test says. */
    std::unique_ptr<MainComponent> makeWizard() { return std::make_unique<MainComponent> (makeActions()); }

    // The fake run tells the wizard its outcome by the return value and, after a failure, by
    // errorText. duringRun is called before installSucceeds is read, in the middle of the click on
    // Install, so a test can act there as if the job were at work.
    InstallActions makeActions()
    {
        InstallActions actions;
        actions.run = [this] (InstallInfo& info)
        {
            ++runs;
            if (duringRun)
                duringRun();
            if (!installSucceeds)
                info.errorText = "Couldn't create data-path:\n/x\n\nReason:\nFile exists";
            return installSucceeds;
        };
        actions.storePaths = [this] (InstallInfo&) { ++stores; };
        return actions;
    }

    // A new field has to go into tied() and the output operator too, and into buttonsOf at the
    // same position, since that fills the struct by order.
    struct Buttons
    {
        bool backVisible, backEnabled;
        bool nextVisible, nextEnabled;
        juce::String next;
        juce::String cancel;

        auto tied() const { return std::tie (backVisible, backEnabled, nextVisible, nextEnabled, next, cancel); }
        bool operator== (const Buttons& other) const { return tied() == other.tied(); }
        /** Names each state in a failure message. */
        friend std::ostream& operator<< (std::ostream& out, const Buttons& b)
        {
            return out << "back " << (b.backVisible ? "shown" : "hidden") << (b.backEnabled ? " enabled" : " disabled")
                       << ", next " << (b.nextVisible ? "shown" : "hidden") << (b.nextEnabled ? " enabled" : " disabled")
                       << " \"" << b.next << "\", cancel \"" << b.cancel << "\"";
        }
    };

    static Buttons buttonsOf (MainComponent& wizard)
    {
        return { wizard.getBackButton().isVisible(), wizard.getBackButton().isEnabled(),
                 wizard.getNextButton().isVisible(), wizard.getNextButton().isEnabled(),
                 wizard.getNextButton().getText(),   wizard.getCancelButton().getText() };
    }

    // Cancel must be shown and usable in every state checked here; only its text changes, so its
    // flags are no part of Buttons.
    static void expectButtons (MainComponent& wizard, const Buttons& expected)
    {
        EXPECT_EQ (buttonsOf (wizard), expected);
        EXPECT_TRUE (wizard.getCancelButton().isVisible());
        EXPECT_TRUE (wizard.getCancelButton().isEnabled());
    }

    UITabOptions& optionsPage (MainComponent& wizard)
    {
        return *dynamic_cast<UITabOptions*> (wizard.getContainer().getTab (1));
    }

    void chooseUserLibrary (MainComponent& wizard)
    {
        // The folder picked is Presets inside the library, not the library itself. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        const auto presets = makeUserLibrary().getChildFile ("Presets");
        ASSERT_TRUE (presets.createDirectory().wasOk());
        optionsPage (wizard).chooseUserLibraryPath();
        ASSERT_TRUE (pendingChoice != nullptr);
        pendingChoice (presets);
    }

    // Calls the wizard's handler directly, past the button, so a click on a disabled button gets
    // through as well. That way a test can see that the wizard itself refuses it.
    void click (MainComponent& wizard, InstallerButton& button) { wizard.buttonClicked (&button); }

    std::vector<platform::Question> asked;
    bool answerYes = false;
    int quitRequests = 0;
    platform::FolderChosen pendingChoice;
    bool installSucceeds = true;
    int runs = 0, stores = 0;
    // The lambdas put here refer to local variables of a test, so a test with further runs has to
    // clear it after use.
    std::function<void()> duringRun;
};
} // namespace

TEST_F (InstallerWindowTest, WizardIsBuiltAsTheWindowShowsIt)
{
    auto wizard = makeWizard();
    EXPECT_EQ (wizard->getWidth(), 600);
    EXPECT_EQ (wizard->getHeight(), 480);
    // The buttons end 8 pixels above the lower edge (452 + 20 + 8 = 480). Back ends at 400, 8
    // before Next, and Cancel ends at 592, 8 before the right edge.
    EXPECT_EQ (wizard->getBackButton().getBounds(), juce::Rectangle<int> (320, 452, 80, 20));
    EXPECT_EQ (wizard->getNextButton().getBounds(), juce::Rectangle<int> (408, 452, 80, 20));
    EXPECT_EQ (wizard->getCancelButton().getBounds(), juce::Rectangle<int> (512, 452, 80, 20));
    EXPECT_EQ (wizard->getLinkButton().getBounds(), juce::Rectangle<int> (8, 452, 150, 20));
    EXPECT_EQ (wizard->getLinkButton().getName(), "uiLinkButton");
    // The container fills rows 84 to 443, so the dividers read below, at 83 and 445, lie just
    // outside it.
    EXPECT_EQ (wizard->getContainer().getBounds(), juce::Rectangle<int> (0, 84, 600, 360));
    EXPECT_EQ (wizard->getContainer().getNumTabs(), 3);
    EXPECT_EQ (wizard->getContainer().getCurrentTabIndex(), 0);
    EXPECT_EQ (wizard->getContainer().getTab (0)->getTitle(), "End User License Agreement");
    EXPECT_EQ (wizard->getContainer().getTab (1)->getTitle(), "Installation options");
    EXPECT_EQ (wizard->getContainer().getTab (2)->getTitle(), "Finish");
    EXPECT_TRUE (wizard->getContainer().getTab (1)->startsInstall);
    EXPECT_TRUE (wizard->getContainer().getTab (2)->isLastPage);

    EXPECT_EQ (wizard->getCurrentVersionText(), "N/A");
    EXPECT_EQ (wizard->getNewVersionText(), "1.5.11");

    const auto image = varnix::test::renderAndSave (*wizard, 1.0f, "installer_window_agreement");
    EXPECT_EQ (image.getPixelAt (300, 2).getARGB(), 0xFF262626u);   // header band
    EXPECT_EQ (image.getPixelAt (300, 83).getARGB(), 0xFF8F8F8Fu);  // its divider
    EXPECT_EQ (image.getPixelAt (300, 445).getARGB(), 0xFF8F8F8Fu); // the footer's divider
    EXPECT_EQ (image.getPixelAt (300, 470).getARGB(), 0xFF262626u); // footer band
    EXPECT_EQ (image.getPixelAt (257, 16).getARGB(), 0xFFA6A6A6u);  // the "Installer" badge
    EXPECT_EQ (image.getPixelAt (5, 200).getARGB(), 0xFF303030u);   // page container
}

TEST_F (InstallerWindowTest, ButtonsFollowThePageAndTheOutcome)
{
    auto wizard = makeWizard();

    // The traces pile up until the test ends: a failure prints all those set so far, and the one
    // set last names the state.
    SCOPED_TRACE ("agreement");
    expectButtons (*wizard, { true, false, true, true, "Next", "Cancel" });

    click (*wizard, wizard->getNextButton());
    SCOPED_TRACE ("options, no User Library yet");
    expectButtons (*wizard, { true, true, true, false, "Install", "Cancel" });

    // Install stays disabled until a User Library is chosen; then the page reports it.
    click (*wizard, wizard->getNextButton());
    // The click reached the wizard although the button is disabled, and it started nothing.
    EXPECT_EQ (runs, 0);
    chooseUserLibrary (*wizard);
    SCOPED_TRACE ("options, both paths valid");
    expectButtons (*wizard, { true, true, true, true, "Install", "Cancel" });

    installSucceeds = false;
    click (*wizard, wizard->getNextButton());
    SCOPED_TRACE ("result after a failure");
    EXPECT_EQ (runs, 1);
    // A failed run stores no paths; after the retry below, runs is at 2 and stores at 1.
    EXPECT_EQ (stores, 0);
    EXPECT_EQ (wizard->getContainer().getCurrentTabIndex(), 2);
    // Back stays open after a failure so that the user can change the options and try again; Next
    // has no further page to lead to.
    expectButtons (*wizard, { true, true, true, false, "Next", "Cancel" });

    click (*wizard, wizard->getBackButton());
    EXPECT_EQ (wizard->getContainer().getCurrentTabIndex(), 1);
    installSucceeds = true;
    click (*wizard, wizard->getNextButton());
    SCOPED_TRACE ("result after a success");
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (stores, 1);
    // After a success there is no way back: both buttons are hidden, and the Cancel button reads
    // Finish. The hidden Next keeps its text, which the comparison includes.
    expectButtons (*wizard, { false, false, false, false, "Next", "Finish" });
    auto& finish = *dynamic_cast<UITabFinish*> (wizard->getContainer().getCurrentTab());
    EXPECT_FALSE (finish.installMessage.isVisible()); // the earlier failure's box is hidden again
    EXPECT_EQ (finish.installMessage.getText(), "");
    varnix::test::renderAndSave (*wizard, 1.0f, "installer_window_finished");

    // Finish quits without a question.
    click (*wizard, wizard->getCancelButton());
    EXPECT_EQ (quitRequests, 1);
    EXPECT_TRUE (asked.empty());
}

TEST_F (InstallerWindowTest, FailureShowsTheRedErrorTextWithBackEnabled)
{
    auto wizard = makeWizard();
    click (*wizard, wizard->getNextButton());
    chooseUserLibrary (*wizard);
    varnix::test::renderAndSave (*wizard, 1.0f, "installer_window_options");

    installSucceeds = false;
    click (*wizard, wizard->getNextButton());

    auto& finish = *dynamic_cast<UITabFinish*> (wizard->getContainer().getCurrentTab());
    EXPECT_EQ (finish.message.getText(), UITabFinish::failureText);
    EXPECT_EQ (finish.message.findColour (juce::Label::textColourId).getARGB(), 0xFFFF5252u);
    EXPECT_TRUE (finish.installMessage.isVisible());
    // The box must show the engine's text word for word, with its line breaks.
    EXPECT_EQ (finish.installMessage.getText(), wizard->getInstallInfo().errorText);
    EXPECT_TRUE (wizard->getBackButton().isEnabled());
    EXPECT_FALSE (wizard->getNextButton().isEnabled());
    varnix::test::renderAndSave (*wizard, 1.0f, "installer_window_failed");

    // Cancel still asks.
    click (*wizard, wizard->getCancelButton());
    EXPECT_EQ (asked.size(), 1u);
}

TEST_F (InstallerWindowTest, CancelAsksAndOnlyYesQuits)
{
    auto wizard = makeWizard();

    answerYes = false;
    click (*wizard, wizard->getCancelButton());
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "VarnixInstaller");
    EXPECT_EQ (asked[0].message, "Exit setup without installation?");
    EXPECT_EQ (asked[0].yesText, "Yes");
    EXPECT_EQ (asked[0].noText, "No");
    // After "No" nothing may have moved: no quit, the same page, the same buttons.
    EXPECT_EQ (quitRequests, 0);
    EXPECT_EQ (wizard->getContainer().getCurrentTabIndex(), 0);
    expectButtons (*wizard, { true, false, true, true, "Next", "Cancel" });

    answerYes = true;
    click (*wizard, wizard->getCancelButton());
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_EQ (quitRequests, 1);
}

TEST_F (InstallerWindowTest, QuitAndCancelAreIgnoredWhileInstalling)
{
    auto wizard = makeWizard();
    click (*wizard, wizard->getNextButton());
    chooseUserLibrary (*wizard);

    // With "No", a question asked here would leave quitRequests at 0; "Yes" makes it show in both
    // counters.
    answerYes = true;
    duringRun = [&]
    {
        const ScopedInstalling installing; // as the real job sets it
        // Two ways are tried: the button, whose way out leads through the question, and the
        // application's quit request, which goes to the fixture's handler.
        click (*wizard, wizard->getCancelButton());
        requestApplicationQuit();
    };
    click (*wizard, wizard->getNextButton());

    // One run shows that duringRun was called, so the zeros below don't come from requests that
    // were never made.
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (asked.empty());
    EXPECT_EQ (quitRequests, 0);

    // Afterwards the rule lets the request through.
    requestApplicationQuit();
    EXPECT_EQ (quitRequests, 1);
}

TEST_F (InstallerWindowTest, TheSystemsCloseRequestAsksTheQuitQuestionOnEveryPageAsCancelDoes)
{
    auto wizard = makeWizard();
    struct Way
    {
        const char* name;
        std::function<void()> request;
    };
    // The lambdas refer to the variable `wizard`, not to the object it holds, so they follow when
    // a new wizard is put into it further down. The log-off gets two callbacks: one that counts a
    // quit and one that makes a close request.
    const Way ways[] = {
        { "Cancel", [&] { click (*wizard, wizard->getCancelButton()); } },
        { "the close box or Alt+F4", [&] { wizard->closeRequested(); } },
        { "a log-off", [&] { answerQuitRequest ([&] { ++quitRequests; }, [&] { wizard->closeRequested(); }); } },
    };
    // Each way on the page: the question where nothing is installed (answered "No": the page
    // stays), quitting at once once it is.
    const auto everyWayOnThePage = [&] (const char* page, bool installed)
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (page) + ", " + way.name);
            // The counters run on over the whole test, so each way is measured by the difference
            // it makes: the three pages before the successful install take `asked` from 0 to 3, 6
            // and 9, with quitRequests still 0.
            const auto questions = asked.size();
            const auto quits = quitRequests;
            const auto tab = wizard->getContainer().getCurrentTabIndex();
            way.request();
            EXPECT_EQ (asked.size(), questions + (installed ? 0u : 1u));
            if (!installed)
            {
                EXPECT_EQ (asked.back().message, "Exit setup without installation?");
            }
            EXPECT_EQ (quitRequests, quits + (installed ? 1 : 0));
            EXPECT_EQ (wizard->getContainer().getCurrentTabIndex(), tab);
        }
    };

    answerYes = false;
    everyWayOnThePage ("the agreement", false);
    click (*wizard, wizard->getNextButton());
    chooseUserLibrary (*wizard);
    everyWayOnThePage ("the options", false);

    installSucceeds = false;
    click (*wizard, wizard->getNextButton());
    ASSERT_EQ (wizard->getContainer().getCurrentTabIndex(), 2);
    everyWayOnThePage ("the failed result", false);

    // While the installation runs, no way quits or asks.
    click (*wizard, wizard->getBackButton());
    installSucceeds = true;
    answerYes = true;
    duringRun = [&]
    {
        const ScopedInstalling installing; // as the real job sets it
        for (const auto& way : ways)
            way.request();
    };
    // Here 9, three questions on each of three pages. answerYes is now true, so a question
    // answered during the run could show up as a quit too.
    const auto questions = asked.size();
    click (*wizard, wizard->getNextButton());
    duringRun = nullptr;
    EXPECT_EQ (asked.size(), questions);
    EXPECT_EQ (quitRequests, 0);
    ASSERT_TRUE (wizard->isFinished());
    everyWayOnThePage ("the result after the installation", true);

    // "Yes" quits, whichever way asked.
    auto fresh = makeWizard();
    // The finished wizard quits without asking, so the check of "Yes" needs one that has installed
    // nothing. The assignment destroys the old one.
    wizard = std::move (fresh);
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        const auto quits = quitRequests;
        way.request();
        EXPECT_EQ (quitRequests, quits + 1);
    }
}

TEST_F (InstallerWindowTest, TheWindowsCloseBoxAndAltF4AskTheQuitQuestionWhereverTheFocusIs)
{
    VARNIX_REQUIRE_DISPLAY();
    MainWindow window ("VarnixInstaller");
    EXPECT_EQ (window.getMainComponent().getWidth(), 600);
    EXPECT_FALSE (window.isResizable());
    EXPECT_TRUE (window.isVisible());
    answerYes = false;

    window.userTriedToCloseWindow(); // the close box, and Windows' WM_CLOSE
    EXPECT_EQ (asked.size(), 1u);

    // Alt+F4 with the focus on the agreement's text box, and on nothing.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    juce::TextEditor* agreementText = nullptr;
    // A std::function, because the lambda has to call itself. It goes depth first and keeps the
    // first text editor it meets.
    std::function<void (juce::Component&)> find = [&] (juce::Component& component)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&component); editor != nullptr && agreementText == nullptr)
            agreementText = editor;
        for (auto* child : component.getChildren())
            find (*child);
    };
    find (window.getMainComponent());
    ASSERT_NE (agreementText, nullptr);
    // grabKeyboardFocus gives a component the focus only if it wants it.
    agreementText->setWantsKeyboardFocus (true);
    agreementText->grabKeyboardFocus();
    const juce::KeyPress altF4 (juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0);
    // The peer handles the key as one that came from the window system: it offers it to the
    // focused component, then to the parents in turn. The result is true when one of them used it.
    EXPECT_TRUE (peer->handleKeyPress (altF4));
    EXPECT_EQ (asked.size(), 2u);
    juce::Component::unfocusAllComponents();
    // With nothing focused, the peer starts at the window itself.
    EXPECT_TRUE (peer->handleKeyPress (altF4));
    EXPECT_EQ (asked.size(), 3u);
    EXPECT_EQ (quitRequests, 0);
    for (const auto& question : asked)
        EXPECT_EQ (question.message, "Exit setup without installation?");
}

namespace
{
/** The window's handle in the window system. */
std::uintptr_t nativeWindowOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    // 0 when the component is in no window on the desktop; the tests stop on that before they use
    // the handle.
    return peer != nullptr ? reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()) : 0;
}

bool hasTheFocus (juce::Component& component)
{
    return juce::Component::getCurrentlyFocusedComponent() == &component;
}
} // namespace

TEST_F (InstallerWindowTest, EveryPageGivesItsDefaultButtonTheFocusAndAltF4ReachesTheWindowWithoutAClick)
{
    VARNIX_REQUIRE_DISPLAY();
    answerYes = false;
    MainWindow window ("VarnixInstaller", makeActions());
    auto& wizard = window.getMainComponent();
    const auto handle = nativeWindowOf (window);
    ASSERT_NE (handle, 0u);
    // The keyboard's focus comes to the window as a window manager gives it to a window it
    // maps; nothing in it is clicked.
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return giveWindowTheFocus (handle); }));

    // Alt+F4 through the X server, as the keyboard sends it.
    const auto altF4 = [&] (int questions, int quits)
    {
        // The arguments are totals since the test began, not increments: the calls below go (1,
        // 0), (2, 0), (3, 0) and, after the success, (3, 1).
        pressKeysOnScreen ({ "Alt_L", "F4" });
        return varnix::test::pumpMessagesUntil ([&]
                                                { return (int) asked.size() == questions && quitRequests == quits; },
                                                10000);
    };
    // Keys come back from the X server as messages, so a page they lead to has to be waited for,
    // not read at once.
    const auto showsPage = [&] (int index)
    { return varnix::test::pumpMessagesUntil ([&] { return wizard.getContainer().getCurrentTabIndex() == index; }); };

    // The agreement, just shown: Next.
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return hasTheFocus (wizard.getNextButton()); }))
        << "the agreement's Next has not the focus";
    EXPECT_TRUE (altF4 (1, 0)) << "Alt+F4 asked nothing on the agreement just shown";

    // Return presses the focused Next; the options, both paths valid, give Install the focus.
    chooseUserLibrary (wizard);
    // The library was chosen while the agreement was still shown, so that Install is enabled from
    // the moment its page opens and can take the focus.
    pressKeysOnScreen ({ "Return" });
    ASSERT_TRUE (showsPage (1));
    // No messages are pumped between the page check and this one, so the focus has to come
    // together with the page change.
    EXPECT_TRUE (hasTheFocus (wizard.getNextButton()));
    EXPECT_EQ (wizard.getNextButton().getText(), "Install");
    EXPECT_TRUE (altF4 (2, 0)) << "Alt+F4 asked nothing right after Next";

    // Return installs; after a failure the result page gives Cancel the focus (Next is disabled).
    installSucceeds = false;
    pressKeysOnScreen ({ "Return" });
    ASSERT_TRUE (showsPage (2));
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (hasTheFocus (wizard.getCancelButton()));
    EXPECT_TRUE (altF4 (3, 0)) << "Alt+F4 asked nothing after a failure";

    // Back (clicked), and Install again: after a success Finish has the focus, and Alt+F4
    // quits without a question.
    click (wizard, wizard.getBackButton());
    ASSERT_TRUE (showsPage (1));
    EXPECT_TRUE (hasTheFocus (wizard.getNextButton()));
    installSucceeds = true;
    pressKeysOnScreen ({ "Return" });
    ASSERT_TRUE (showsPage (2));
    ASSERT_TRUE (wizard.isFinished());
    EXPECT_TRUE (hasTheFocus (wizard.getCancelButton()));
    EXPECT_EQ (wizard.getCancelButton().getText(), "Finish");
    EXPECT_TRUE (altF4 (3, 1)) << "Alt+F4 did not quit the finished installer";
    for (const auto& question : asked)
        EXPECT_EQ (question.message, "Exit setup without installation?");
}

TEST_F (InstallerWindowTest, ACloseRequestDuringAnInstallLeavesTheResultPageShownAndALaterOneIsAnsweredAsBefore)
{
    VARNIX_REQUIRE_DISPLAY();
    answerYes = false;
    for (const bool succeeds : { true, false })
    {
        SCOPED_TRACE (succeeds ? "a successful install" : "a failed install");
        asked.clear();
        // The first round ends with one quit and the second with one question, so each starts from
        // zero with a window of its own.
        quitRequests = 0;
        installSucceeds = succeeds;
        MainWindow window ("VarnixInstaller", makeActions());
        auto& wizard = window.getMainComponent();
        const auto handle = nativeWindowOf (window);
        ASSERT_NE (handle, 0u);
        ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return giveWindowTheFocus (handle); }));
        ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return hasTheFocus (wizard.getNextButton()); }));
        click (wizard, wizard.getNextButton());
        chooseUserLibrary (wizard);

        // While the job keeps the message thread busy, as the real one does: the close box
        // (the window manager's close request), Cancel clicked, Alt+F4. The window system
        // queues them for the window.
        duringRun = [&]
        {
            // The guard ends with this lambda, while the three requests still wait in the window
            // system's queue. They are thus made during the install but reach the window after the
            // job's work, when quitUnlessInstalling alone would no longer hold them back.
            const ScopedInstalling installing;
            requestWindowClose (handle);
            clickOnScreen (wizard.getCancelButton().getScreenBounds().getCentre());
            pressKeysOnScreen ({ "Alt_L", "F4" });
        };
        click (wizard, wizard.getNextButton()); // Install
        duringRun = nullptr;

        // The pointer then goes to the maker's link: once the window has seen it there, it has
        // seen everything that came before.
        movePointerOnScreen (wizard.getLinkButton().getScreenBounds().getCentre());
        // To show that nothing happened, the test needs a point at which the earlier events have
        // been handled; a fixed pause could end too soon.
        ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return wizard.getLinkButton().isMouseOver(); }));
        EXPECT_EQ (quitRequests, 0) << "a close request made during the install quit the installer";
        EXPECT_TRUE (asked.empty()) << "a close request made during the install asked the quit question";
        EXPECT_EQ (wizard.getContainer().getCurrentTabIndex(), 2);
        EXPECT_EQ (wizard.isFinished(), succeeds);

        // A close request once the result is shown: the quit after a success, the question after
        // a failure.
        requestWindowClose (handle);
        // Waits for either effect, so that the wrong one fails in the checks below instead of in a
        // timeout.
        ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return quitRequests + (int) asked.size() > 0; }));
        EXPECT_EQ (quitRequests, succeeds ? 1 : 0);
        EXPECT_EQ (asked.size(), succeeds ? 0u : 1u);
    }
}

TEST_F (InstallerWindowTest, RealInstallThroughThePagesIntoTheStandInRoot)
{
    // The real engine behind the wizard, with the test payload.
    MainComponent wizard;
    // The wizard was made without actions, so installSucceeds, runs and stores play no part here;
    // the folder chooser is still the fake one.
    wizard.buttonClicked (&wizard.getNextButton());
    chooseUserLibrary (wizard);
    wizard.buttonClicked (&wizard.getNextButton());

    ASSERT_TRUE (wizard.getInstallInfo().installed) << wizard.getInstallInfo().errorText;
    // The text comes from the bundle in testPayloadBytes, so it shows the whole way from the
    // archive through the engine to the VST3 folder.
    EXPECT_EQ (readText (vst3Folder.getChildFile ("Varnix.vst3/Contents/x86_64-linux/Varnix.so")), "new plug-in");
    EXPECT_TRUE (wizard.isFinished());
    varnix::test::renderAndSave (wizard, 1.0f, "installer_window_installed");
}

TEST_F (InstallerWindowTest, EveryWordTheUserReadsIsSpeltRight)
{
    auto wizard = makeWizard();
    juce::StringArray texts;
    for (int i = 0; i < wizard->getContainer().getNumTabs(); ++i)
        texts.add (wizard->getContainer().getTab (i)->getTitle());
    texts.add (UITabOptions::introText);
    texts.add (UITabFinish::successText);
    texts.add (UITabFinish::failureText);
    texts.add (UITabFinish::restartHostText);

    // The three titles were added first, in page order, so index 1 is the options page.
    EXPECT_EQ (texts[1], "Installation options");
    EXPECT_TRUE (juce::String (UITabOptions::introText).endsWith ("Please choose the corresponding paths if they haven't "
                                                                  "already been correctly assigned."));
    EXPECT_EQ (juce::String (UITabFinish::successText), "VARNIX was successfully installed on this computer!");
    for (const auto& text : texts)
    {
        EXPECT_FALSE (text.contains ("  ")) << text;
        // Matched as parts of the text, with upper and lower case told apart; the right spelling
        // "haven't" does not contain "havn't".
        for (const auto* misspelt : { "Installationoptions", "correspondings", "havn't", "Agrement" })
            EXPECT_FALSE (text.contains (misspelt)) << text;
    }
}

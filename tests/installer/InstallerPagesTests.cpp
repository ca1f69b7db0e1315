/*
 * Tests the installer's button and its agreement, options and finish pages by building the real
 * components, without the installer's window, and reading back their text, bounds and rendered
 * pixels. Scoped fakes stand in for the folder chooser, the question box and the quit handler:
 * they record what a page asks for and give the answer the test picked. A page and its test share
 * one InstallInfo, so a test changes that data, runs the page's check or refresh, and compares
 * both sides. Fakes and overrides have to be in place before the page is made, because the page
 * can already use them while it is constructed. The free functions further down rebuild where
 * lines of text are drawn, to check that none is cut at several scales.
 */
#include "gui/GuiTestSupport.h"
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallJobSupport.h"
#include "installer/pages/InstallerButton.h"
#include "installer/pages/UITabEULA.h"
#include "installer/pages/UITabFinish.h"
#include "installer/pages/UITabOptions.h"
#include "installer/theme/InstallerTheme.h"
#include "installer/theme/InstallerLookAndFeel.h"
#include "installer/window/QuitRequest.h"
#include "platform/EnvironmentVariables.h"
#include "platform/FolderChooser.h"
#include "platform/InstallLocations.h"
#include "platform/QuestionBox.h"
#include "platform/SpecialFolders.h"

#include <cmath>

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
/** A folder chooser that keeps the request and answers when the test says so. */
struct FakeChooser
{
    struct Request
    {
        juce::String title;
        juce::File startFolder;
        platform::FolderChosen answer;
    };
    std::vector<Request> requests;

    FakeChooser()
    {
        // The callback captures this, so the chooser must stay where it is until its destructor
        // clears the override. It hands back an empty session, so the page holds a real session
        // object while the test decides when to answer.
        platform::setFolderChooserOverride (
            [this] (const juce::String& title, const juce::File& start, platform::FolderChosen answer)
            {
                requests.push_back ({ title, start, std::move (answer) });
                return std::make_unique<platform::FolderChooserSession>();
            });
    }
    ~FakeChooser() { platform::clearFolderChooserOverride(); }

    // Answers the latest request and leaves it in the list, so a test can still read its title and
    // start folder. An empty juce::File stands for a cancelled dialog. The assertion returns from
    // this helper only: the calling test is marked as failed but goes on.
    void answer (const juce::File& chosen)
    {
        ASSERT_FALSE (requests.empty());
        requests.back().answer (chosen);
    }
};

/** Answers every question with the next answer and counts them. */
struct FakeAsker
{
    std::vector<platform::Question> asked;
    // Set this before the page is made, since the options page asks its question during
    // construction.
    bool answer = false;

    FakeAsker()
    {
        // The answer is given inside the asking call, with no message loop between. By the time
        // makePage returns, the page has therefore already acted on it.
        platform::setQuestionAskerOverride (
            [this] (const platform::Question& question, platform::QuestionAnswered onAnswer)
            {
                asked.push_back (question);
                onAnswer (answer);
            });
    }
    ~FakeAsker() { platform::clearQuestionAskerOverride(); }
};

// Takes over the quit request handler for its lifetime, so that a page asking to quit raises a
// number instead of ending the test program.
struct QuitCounter
{
    int requests = 0;
    QuitCounter()
    {
        // The request goes through quitUnlessInstalling, and the count rises only when that
        // function runs the callback it is given.
        setQuitRequestHandler ([this] { quitUnlessInstalling ([this] { ++requests; }); });
    }
    ~QuitCounter() { setQuitRequestHandler (nullptr); }
};

// Counts the state changes a page announces. It has to be removed from the page before it goes out
// of scope if the page lives longer.
struct StateListener : UIInstallerTab::Listener
{
    int notices = 0;
    void tabStateChanged (UIInstallerTab&) override { ++notices; }
};

// Pages made here share the fixture's theme and look and feel. Both are members, so they outlive
// the pages, which are locals of the test bodies; a look and feel must not be destroyed while a
// component still uses it.
class InstallerPageTest : public InstallRootTest
{
protected:
    // TextEditor gives no access to its viewport, so it is looked up among the editor's direct
    // children. The result is null when there is none.
    static juce::Viewport* viewportOf (const juce::TextEditor& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* found = dynamic_cast<juce::Viewport*> (child))
                return found;
        return nullptr;
    }

    /** A page on the installer's look and feel, as the window shows it. */
    template <typename Page>
    std::unique_ptr<Page> makePage (InstallInfo& info)
    {
        // The page gets the address of info, not a copy of the caller's object, so info must be
        // declared before the page and later changes to it reach the page.
        auto page = std::make_unique<Page> ("page", theme, &info, "Title");
        page->setLookAndFeel (&lookAndFeel);
        // The bounds expected in the tests follow from this size: margins of 12 leave a width of
        // 600 - 24 = 576, and the content area from y = 50 ends at 360 - 12 = 348, which makes it
        // 298 high.
        page->setBounds (0, 0, 600, 360);
        return page;
    }

    /** The theme is filled before the look is made from it, as the window does. */
    static varnix::Theme& loaded (varnix::Theme& theme)
    {
        loadInstallerTheme (theme);
        return theme;
    }

    // Must stay declared before lookAndFeel. Members are initialised in declaration order, and the
    // look's initialiser fills this theme through loaded() before it reads it.
    varnix::Theme theme;
    InstallerLookAndFeel lookAndFeel { loaded (theme) };
};
} // namespace

//==============================================================================
TEST (InstallerButton, StateIndexRules)
{
    struct Row
    {
        bool enabled, toggles, on, down, over;
        InstallerButton::StateIndex expected;
    };
    // The first row is disabled while pressed and hovered, so disabled comes before the rest.
    // Without toggling, pressed comes before hovered. With toggling, "on" alone gives the down
    // state and a press is ignored: on = false, down = true, over = true yields the over state.
    const Row rows[] = {
        { false, false, false, true, true, InstallerButton::disabledState },
        { true, false, false, true, true, InstallerButton::downState },
        { true, false, false, false, true, InstallerButton::overState },
        { true, false, false, false, false, InstallerButton::normalState },
        { true, true, true, false, false, InstallerButton::downState },
        { true, true, false, true, true, InstallerButton::overState }, // a toggling button held down while off
        { true, true, false, true, false, InstallerButton::normalState },
        { true, false, true, false, false, InstallerButton::normalState }, // "on" means nothing without toggling
    };
    // A failure prints the row's five flags one after the other, which tells which row it was.
    for (const auto& row : rows)
        EXPECT_EQ (InstallerButton::stateIndexFor (row.enabled, row.toggles, row.on, row.down, row.over), row.expected)
            << row.enabled << row.toggles << row.on << row.down << row.over;
}

TEST (InstallerButton, PaintsBorderFillAndCaptionOfItsState)
{
    varnix::Theme theme;
    loadInstallerTheme (theme);
    InstallerButton button ("uiNext", theme, "THEME_FONT_BUTTON");
    button.setBackColours ("THEME_BACKCOLOR_MAIN", "THEME_BACKCOLOR_MAIN", "THEME_COMBOBOX_BACKCOLOR_ENABLED",
                           "THEME_BACKCOLOR_BUTTON_OVER");
    // Only the second colour differs from the others. The edge pixel changing from A6A6A6 to
    // 676767 once the button is disabled therefore shows that the disabled state takes the second
    // entry.
    button.setBorderColours ("THEME_COMBOBOX_BACKCOLOR_ENABLED", "THEME_COMBOBOX_BACKCOLOR_DISABLED",
                             "THEME_COMBOBOX_BACKCOLOR_ENABLED", "THEME_COMBOBOX_BACKCOLOR_ENABLED");
    button.setFontColours ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED",
                           "THEME_FONTCOLOR_MAIN_DARK_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");
    button.setText ("Next");
    button.setBounds (0, 0, 80, 20);

    // The 80 x 20 button is probed at x = 0 halfway down, which hits the border, and at (3, 3),
    // which lies inside the border where the plain fill is expected.
    auto image = varnix::test::renderAndSave (button, 1.0f, "installer_button_normal");
    EXPECT_EQ (image.getPixelAt (0, 10).getARGB(), 0xFFA6A6A6u); // border
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xFF303030u);  // fill

    button.setEnabled (false);
    image = varnix::test::renderComponent (button);
    EXPECT_EQ (image.getPixelAt (0, 10).getARGB(), 0xFF676767u);

    // Without a border the fill still keeps one pixel off the edge.
    button.setEnabled (true);
    // With no border the outermost column must be fully transparent and the fill must start at x =
    // 1, so the button's filled area does not grow when its border goes.
    button.setBorderWidth (0.0f);
    image = varnix::test::renderComponent (button);
    EXPECT_EQ (image.getPixelAt (0, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, 10).getARGB(), 0xFF303030u);
}

//==============================================================================
TEST_F (InstallerPageTest, AgreementIsShownReadOnlyFromItsFirstLineInWholeLines)
{
    InstallInfo info;
    auto page = makePage<UITabEULA> (info);
    auto& text = page->getLicenseText();

    EXPECT_TRUE (page->canContinue());
    EXPECT_EQ (text.getName(), "uiLicenseText");
    EXPECT_TRUE (text.isReadOnly());
    EXPECT_FALSE (text.getWantsKeyboardFocus());
    EXPECT_TRUE (text.isMultiLine());
    // Carriage returns are dropped on both sides, so the comparison is about the wording and not
    // about which line ends the editor or the source text uses.
    EXPECT_EQ (text.getText().removeCharacters ("\r"), UITabEULA::agreementText().removeCharacters ("\r"));
    // The comparison above would also pass if both texts were empty. The known heading and the
    // minimum length make sure that a real agreement is there.
    EXPECT_TRUE (text.getText().startsWith ("VARNIX END USER LICENSE AGREEMENT"));
    EXPECT_GT (text.getText().length(), 3000);

    // Below the title, no higher than the page leaves it, and as high as whole lines of
    // 14 pixels fill with the border (1) and the indent above the first line (4).
    EXPECT_EQ (text.getBounds().withHeight (298), juce::Rectangle<int> (12, 50, 576, 298));
    EXPECT_LE (text.getBottom(), 50 + 298);
    // Takes off the two border pixels and the top indent and expects a multiple of 14. With an
    // indent of 4, the 298 pixels leave 292, which hold 20 whole lines or 280 pixels, so the box
    // is 286 high. A remainder would show a cut line at the bottom.
    EXPECT_EQ ((text.getHeight() - 2 - text.getTopIndent()) % 14, 0) << text.getHeight();
    // Less than one line may be given up to the rounding, so a box that is a whole number of lines
    // but needlessly low fails too.
    EXPECT_GT (text.getHeight(), 298 - 14);

    // Shown from its very top, also once the editor's own notices have gone round: the
    // agreement's first line is whole.
    auto* viewport = viewportOf (text);
    ASSERT_NE (viewport, nullptr);
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_EQ (viewport->getViewPositionY(), 0);
    EXPECT_TRUE (viewport->getVerticalScrollBar().isVisible()) << "the agreement is longer than its box";
    // Takes the bounds of the first ten characters, in the editor's coordinates. Their top must
    // not lie above the viewport's top, or the first line would be cut even with a view position
    // of 0.
    const auto firstLine = text.getTextBounds ({ 0, 10 }).getBounds();
    EXPECT_GE (firstLine.getY(), viewport->getY()) << firstLine.toString();
    varnix::test::renderAndSave (*page, 1.0f, "installer_page_agreement");
}

// Checks the options page's vertical layout as plain rectangles, with no page made: the strips
// follow the intro while there is room, and after that the lowest ones lose height first.
TEST_F (InstallerPageTest, OptionsStripsForIntroHeights)
{
    struct Row
    {
        int intro;
        int dataCaptionY, dataCaptionHeight, dataRowHeight;
    };
    // The path blocks for the plug-in and the library take 70 pixels each and the data caption and
    // row take 22 + 22, together 184, so an intro of up to 298 - 184 = 114 fits. With 140 the data
    // caption starts at 50 + 140 + 140 = 330, which leaves 348 - 330 = 18 pixels for it and none
    // for its row.
    const Row rows[] = {
        { 60, 50 + 60 + 140, 22, 22 },
        { 114, 50 + 114 + 140, 22, 22 }, // the fixed strips take 184: exactly fits
        { 140, 50 + 140 + 140, 18, 0 },  // squeezed from the bottom
        { 400, 348, 0, 0 },              // the intro takes the whole area
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.intro);
        const auto layout = OptionsLayout::forIntroHeight (row.intro);
        // An intro higher than the content area is cut to 298, as in the 400 row. The strips after
        // it then collapse at y = 348.
        EXPECT_EQ (layout.intro, juce::Rectangle<int> (12, 50, 576, std::min (row.intro, 298)));
        // The upper strips are compared only where everything fits. The squeezed rows are judged
        // by the data strips at the bottom, which are the ones expected to shrink.
        if (row.intro <= 114)
        {
            EXPECT_EQ (layout.pluginCaption.getY(), 50 + row.intro);
            EXPECT_EQ (layout.pluginRow.getY(), 50 + row.intro + 22);
            EXPECT_EQ (layout.pluginInfo.getHeight(), 18);
            EXPECT_EQ (layout.maxCaption.getY(), 50 + row.intro + 70);
            EXPECT_EQ (layout.maxRow.getY(), 50 + row.intro + 92);
        }
        EXPECT_EQ (layout.dataCaption.getY(), row.dataCaptionY);
        EXPECT_EQ (layout.dataCaption.getHeight(), row.dataCaptionHeight);
        EXPECT_EQ (layout.dataRow.getHeight(), row.dataRowHeight);
        EXPECT_LE (layout.dataRow.getBottom(), 348);
    }
}

// Checks a fresh options page that has a plug-in folder and a data folder but no user library:
// where the rows stand, what they show, and that the missing library alone holds the user back.
TEST_F (InstallerPageTest, OptionsPageShowsTheDefaultsInItsRows)
{
    auto info = readyToInstall();
    // Takes the library out of the otherwise complete info before the page is made, so the page
    // starts with the one gap that the expectations below are about.
    info.userLibraryPath = {};
    auto page = makePage<UITabOptions> (info);

    // The strip's height depends on how the intro wraps in the theme's font, so it is read from
    // the page and the rows are expected relative to it.
    const auto strip = page->getIntroStripHeight();
    EXPECT_GT (strip, 20);
    EXPECT_LE (strip, 114); // the intro is two or three lines: every row keeps its height
    // Below the intro the captions and rows keep the offsets of OptionsLayout: the plug-in row at
    // 22, the library row at 70 + 22 = 92, the data row at 140 + 22 = 162.
    EXPECT_EQ (page->captionPlugin.getBounds(), juce::Rectangle<int> (12, 50 + strip, 576, 22));
    EXPECT_EQ (page->pluginPath.getBounds(), juce::Rectangle<int> (12, 50 + strip + 22, 520, 22));
    EXPECT_EQ (page->maxPath.getBounds(), juce::Rectangle<int> (12, 50 + strip + 92, 520, 22));
    EXPECT_EQ (page->maxPathChooser.getBounds(), juce::Rectangle<int> (537, 50 + strip + 92, 24, 22));
    EXPECT_EQ (page->dataLocation.getBounds(), juce::Rectangle<int> (12, 50 + strip + 162, 80, 22));
    EXPECT_EQ (page->dataPath.getBounds(), juce::Rectangle<int> (102, 50 + strip + 162, 460, 22));

    EXPECT_EQ (page->pluginPath.getText(), vst3Folder.getFullPathName());
    EXPECT_EQ (page->dataPath.getText(), info.dataPath);
    EXPECT_TRUE (page->pluginPath.isReadOnly());
    EXPECT_FALSE (page->maxPath.getWantsKeyboardFocus());
    // An info line is shown only for the path that fails its check: the plug-in folder passes and
    // stays silent, while the empty library path shows its prompt and blocks the page.
    EXPECT_FALSE (page->pluginInfo.isVisible());
    EXPECT_TRUE (page->maxInfo.isVisible());
    EXPECT_EQ (page->maxInfo.getText(), UITabOptions::chooseUserLibraryText);
    EXPECT_FALSE (page->canContinue());
    EXPECT_FALSE (page->dataLocation.isEnabled());
    EXPECT_EQ (page->dataLocation.getText(), "User");
    EXPECT_EQ (page->maxPathChooser.getText(), "...");
}

// Runs the library check on typed paths and compares what it stores, whether the page lets the
// user go on, and which message shows. It ends with the same kind of check for the VST3 field.
TEST_F (InstallerPageTest, UserLibraryTextGivesRootValidityAndMessage)
{
    const auto library = makeUserLibrary();
    // A folder inside the library, to show that the check climbs from it to the library's own
    // folder.
    const auto presets = library.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    // A library whose folder name is in lower case must be recognised as well.
    const auto lower = makeUserLibrary ("lower/user library");
    const auto elsewhere = root.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());

    struct Row
    {
        juce::String text, root;
        bool valid;
        juce::String message;
    };
    // A valid path stores the library's folder, which for Presets is its parent. An invalid one is
    // stored as typed, with the valid flag false. An empty field asks the user to choose, while a
    // filled but wrong one is called invalid.
    const std::vector<Row> rows = {
        { "", "", false, UITabOptions::chooseUserLibraryText },
        { library.getFullPathName(), library.getFullPathName(), true, "" },
        { presets.getFullPathName(), library.getFullPathName(), true, "" },
        { lower.getFullPathName(), lower.getFullPathName(), true, "" },
        { elsewhere.getFullPathName(), elsewhere.getFullPathName(), false, UITabOptions::invalidUserLibraryText },
        { root.getChildFile ("missing/User Library").getFullPathName(),
          root.getChildFile ("missing/User Library").getFullPathName(), false, UITabOptions::invalidUserLibraryText },
    };

    InstallInfo info;
    initInstallDefaults (info);
    auto page = makePage<UITabOptions> (info);

    // The rows run on one page and one info, so each result also has to replace the one before it:
    // the first valid row must hide the message left by the empty one, and the rows after the
    // valid ones must bring a message back.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // The false suppresses the editor's change notice, so the result below comes from the
        // explicit check call and not from a listener.
        page->maxPath.setText (row.text, false);
        page->checkUserLibraryPath();
        EXPECT_EQ (info.userLibraryPath, row.root);
        EXPECT_EQ (info.userLibraryPathValid, row.valid);
        EXPECT_EQ (page->canContinue(), row.valid);
        EXPECT_EQ (page->maxInfo.isVisible(), !row.valid);
        if (!row.valid)
        {
            EXPECT_EQ (page->maxInfo.getText(), row.message);
        }
        EXPECT_EQ (page->maxPath.getText(), row.text); // the check leaves the field as it is
    }

    // The VST3 check from the field's text.
    page->pluginPath.setText (root.getChildFile ("Plugins").getFullPathName(), false);
    page->checkVst3Path();
    EXPECT_FALSE (info.vst3PathValid);
    EXPECT_TRUE (page->pluginInfo.isVisible());
    EXPECT_EQ (page->pluginInfo.getText(), "No valid VST3 path!");
}

TEST_F (InstallerPageTest, OptionsPageShowsTheFoldersOfTheUserAtTheDesktop)
{
    // The installer runs elevated, perhaps as another account than the user at the desktop:
    // the per-user folders are that user's (played here, since a test cannot sign another
    // user in), and the page shows them.
    const platform::ScopedEnvironmentVariable noRoot (platform::dataRootVariable);
    // The overrides for application data and Documents are lifted first, so that the folders come
    // from the desktop owner set below.
    platform::clearUserApplicationDataOverride();
    platform::clearDocumentsFolderOverride();
    // The user name holds a letter outside ASCII, which is why it goes through CharPointer_UTF8: a
    // juce::String made from a plain char pointer expects ASCII. The path must arrive in the info
    // and on the page unchanged.
    const auto desktopUser = root.getChildFile ("Users").getChildFile (juce::CharPointer_UTF8 ("Zo\xc3\xab"));
    platform::setDesktopOwnerFoldersOverride ({ desktopUser.getChildFile ("AppData/Roaming").getFullPathName(),
                                                desktopUser.getChildFile ("Documents").getFullPathName() });
    // Has to come before initInstallDefaults, which takes the data path from the per-user folders
    // in force when it is called.
    platform::setPerUserFoldersOf (platform::FolderUser::desktopOwner);

    FakeChooser chooser;
    InstallInfo info;
    initInstallDefaults (info);
    auto page = makePage<UITabOptions> (info);

    const auto expected = desktopUser.getChildFile ("AppData/Roaming/Morvelquintas/Varnix").getFullPathName();
    EXPECT_EQ (info.dataPath, expected);
    EXPECT_EQ (page->dataPath.getText(), expected);
    // triggerClick only posts the click, so messages must run before the chooser has a request.
    page->maxPathChooser.triggerClick();
    EXPECT_TRUE (varnix::test::pumpMessagesUntil ([&] { return !chooser.requests.empty(); }));
    // A plain if instead of ASSERT: an assertion that leaves the test here would skip the two
    // resets at the end, and later tests in the process would run with this user's folders.
    if (!chooser.requests.empty())
    {
        EXPECT_EQ (chooser.requests.back().startFolder, desktopUser.getChildFile ("Documents/Ableton"));
    }
    chooser.answer ({});

    // The chosen folder user and the override apply to the whole process, not to this fixture's
    // object, so they are put back by hand.
    platform::setPerUserFoldersOf (platform::FolderUser::thisProcess);
    platform::clearDesktopOwnerFoldersOverride();
}

// Follows the library chooser through three rounds: a folder inside the library, a cancelled
// dialog and a path that does not exist. One state notice is expected after each, even when the
// field keeps its text.
TEST_F (InstallerPageTest, ChoosingAFolderInsideTheUserLibraryPutsTheLibraryInTheField)
{
    FakeChooser chooser;
    const auto library = makeUserLibrary();
    const auto presets = library.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());

    InstallInfo info;
    initInstallDefaults (info);
    auto page = makePage<UITabOptions> (info);
    StateListener listener;
    page->addListener (&listener);

    page->maxPathChooser.triggerClick();
    ASSERT_TRUE (varnix::test::pumpMessagesUntil ([&] { return !chooser.requests.empty(); }));
    EXPECT_EQ (chooser.requests.back().title, "Live User Library Path");
    EXPECT_EQ (chooser.requests.back().startFolder, documents.getChildFile ("Ableton")); // nothing chosen yet

    // Presets is what the user picked, but the field gets the library above it. The check on typed
    // text is different: it leaves the field as it is and stores the library in the info only.
    chooser.answer (presets);
    EXPECT_EQ (page->maxPath.getText(), library.getFullPathName());
    EXPECT_EQ (info.userLibraryPath, library.getFullPathName());
    EXPECT_TRUE (info.userLibraryPathValid);
    EXPECT_EQ (listener.notices, 1);

    // The next chooser starts at the field's folder; a cancelled one leaves the field
    // and still runs the check.
    page->chooseUserLibraryPath();
    EXPECT_EQ (chooser.requests.back().startFolder, library);
    chooser.answer ({});
    EXPECT_EQ (page->maxPath.getText(), library.getFullPathName());
    EXPECT_EQ (listener.notices, 2);

    // A path that does not exist is not taken either.
    page->chooseUserLibraryPath();
    chooser.answer (root.getChildFile ("gone/User Library"));
    EXPECT_EQ (page->maxPath.getText(), library.getFullPathName());
    EXPECT_EQ (listener.notices, 3);

    // The listener was declared after the page and is destroyed before it, so the page must let go
    // of its address first.
    page->removeListener (&listener);
    varnix::test::renderAndSave (*page, 1.0f, "installer_page_options_chosen");
}

// Covers the version comparison on its own first, then the question that the options page asks
// because of it, and what "Yes" and "No" lead to.
TEST_F (InstallerPageTest, OverwriteQuestionOnlyForAnOlderNewVersion)
{
    struct Row
    {
        const char* installed;
        bool older;
    };
    const Row rows[] = {
        { "1.5.11.3", true }, { "1.5.11", false }, { "1.5.11b", false }, { "1.6.0", true },
        { "1.5.10", false },  { "", false },       { "2.0.0b", true },
    };
    const auto newVersion = parseVersion ("1.5.11");
    for (const auto& row : rows)
        EXPECT_EQ (UITabOptions::isOlder (newVersion, parseVersion (row.installed)), row.older) << row.installed;

    for (const bool yes : { true, false })
    {
        SCOPED_TRACE (yes ? "Yes" : "No");
        FakeAsker asker;
        asker.answer = yes;
        QuitCounter quit;

        InstallInfo info;
        initInstallDefaults (info);
        // Set after initInstallDefaults and before the page is made, so the page finds a newer
        // installed version as soon as it runs its first check.
        info.userInstalledVersion = parseVersion ("1.5.11.3");
        info.overwriteConfirmed = false;
        auto page = makePage<UITabOptions> (info);

        // No messages have run yet: the question comes from the page's construction, and the fake
        // has already answered it.
        ASSERT_EQ (asker.asked.size(), 1u);
        EXPECT_EQ (asker.asked[0].title, "Overwrite Newer Version?");
        EXPECT_EQ (asker.asked[0].message, "The Version you want to install is older than the existing one.\n\n"
                                           "Current Version:\t1.5.11.3\nNew Version:\t1.5.11\n\n"
                                           "Do you want to overwrite the existing version, anyway?");
        EXPECT_EQ (info.overwriteConfirmed, yes);
        // "No" leaves the overwrite unconfirmed and asks to quit once. This is read before the
        // messages run below, ahead of the second question.
        EXPECT_EQ (quit.requests, yes ? 0 : 1);

        // The combo box's own notice runs the check again.
        ASSERT_TRUE (varnix::test::pumpMessages());
        EXPECT_EQ (asker.asked.size(), yes ? 1u : 2u); // after "Yes" nobody is asked again
    }

    // An installed beta with the new numbers is not older: no question.
    FakeAsker asker;
    InstallInfo info;
    initInstallDefaults (info);
    info.userInstalledVersion = parseVersion ("1.5.11b");
    info.overwriteConfirmed = false;
    auto page = makePage<UITabOptions> (info);
    ASSERT_TRUE (varnix::test::pumpMessages());
    EXPECT_TRUE (asker.asked.empty());
    // The flag started as false and the fake would have answered false, so true can only come from
    // the page itself: where the new version is not older, the overwrite counts as confirmed
    // without asking.
    EXPECT_TRUE (info.overwriteConfirmed);
}

// Takes one finish page from no result to a failure and then to a success, with the refresh in
// between, to check that nothing of the earlier outcome stays on it.
TEST_F (InstallerPageTest, FinishPageShowsTheOutcome)
{
    InstallInfo info;
    auto page = makePage<UITabFinish> (info);
    EXPECT_TRUE (page->canContinue());
    EXPECT_FALSE (page->installMessage.isVisible());

    // The page already exists. It reads the shared info again in refreshContent, so changes to the
    // outcome show only after that call.
    info.installed = false;
    info.errorText = "Couldn't copy new file:\n/x/Varnix.vst3\n\nReason:\nAccess denied.";
    page->refreshContent();
    EXPECT_EQ (page->message.getText(), "VARNIX couldn't be installed due to the following error:");
    EXPECT_EQ (page->message.findColour (juce::Label::textColourId).getARGB(), 0xFFFF5252u);
    EXPECT_TRUE (page->installMessage.isVisible());
    EXPECT_EQ (page->installMessage.getText(), info.errorText);

    // The error text is left in the info on purpose: after a success it must not show, and the
    // message box goes away empty.
    info.installed = true;
    page->refreshContent();
    EXPECT_EQ (page->message.getText(), "VARNIX was successfully installed on this computer!");
    EXPECT_EQ (page->message.findColour (juce::Label::textColourId).getARGB(), 0xFF52FF67u);
    EXPECT_FALSE (page->installMessage.isVisible());
    EXPECT_EQ (page->installMessage.getText(), "");
}

// Checks how the message box is put together: the text belonging to the outcome comes first, then
// the job's notices, with a blank line between them.
TEST_F (InstallerPageTest, FinishPageShowsWhatTheJobDidOtherwiseThanAskedAfterTheOutcome)
{
    InstallInfo info;
    info.installed = true;
    info.notices.add ("The installer's work folder was open to other users: it was made again.");
    auto page = makePage<UITabFinish> (info);
    page->refreshContent();
    EXPECT_EQ (page->message.getText(), UITabFinish::successText);
    EXPECT_TRUE (page->installMessage.isVisible());
    EXPECT_EQ (page->installMessage.getText(), info.notices[0]);

    // A held plug-in adds two sentences of the page's own, joined by a space, ahead of the notice
    // that was there before.
    info.oldPluginHeld = true;
    page->refreshContent();
    EXPECT_EQ (page->installMessage.getText(), juce::String (UITabFinish::restartHostText) + " " +
                                                   UITabFinish::previousVersionRemovedText + "\n\n" + info.notices[0]);

    // oldPluginHeld is still true here. After a failure the restart sentences must give way to the
    // error text, since there is no new version to restart the host for.
    info.installed = false;
    info.errorText = "Couldn't copy new file:\n/x/Varnix.vst3";
    page->refreshContent();
    EXPECT_EQ (page->message.getText(), UITabFinish::failureText);
    EXPECT_EQ (page->installMessage.getText(), info.errorText + "\n\n" + info.notices[0]);

    // A job with nothing to add shows only its outcome.
    info.notices.clear();
    page->refreshContent();
    EXPECT_EQ (page->installMessage.getText(), info.errorText);
}

TEST_F (InstallerPageTest, TheFinishPageGivesThePreviousVersionOneRemovalTime)
{
    // What the page says after an upgrade whose old bundle stays: a host holds its library,
    // links in it keep its folder, or both. Each time the user reads when it goes, it is one
    // time: at the system's restart (or the next installation), or, where links keep the
    // folder, at the next installation once they are removed, never both.
    struct Row
    {
        const char* name;
        bool held, links;
    };
    const Row rows[] = { { "held by a host", true, false },
                         { "kept by a link", false, true },
                         { "held by a host and kept by a link", true, true } };
    // Serves only as text for the notice. The folder is not created, and no link is made in it.
    const auto setAside = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("Installing/.Varnix.vst3.replaced-0123456789abcdef");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        InstallInfo info;
        info.installed = true;
        info.oldPluginHeld = row.held;
        info.oldPluginKeptByLinks = row.links;
        // The notice is made by the job's own text function, so the count below covers the wording
        // of both sources together: the page's sentences and the job's notice.
        if (row.links)
        {
            platform::LeftEntries left;
            left.links = true;
            // Tells the notice that a host holds files as well. The text can then account for it,
            // and the same fact reaches the page through oldPluginHeld.
            left.held = row.held;
            left.linkEntries.add (setAside.getChildFile ("Contents/Resources/linked"));
            info.notices.add (varnix::installer::detail::setAsideLeftText (setAside, left));
        }
        auto page = makePage<UITabFinish> (info);
        page->refreshContent();
        const auto text = page->installMessage.getText();

        // Counts the places where the phrase starts, searching on from one character after the
        // last hit. indexOf returns a negative number when nothing is left, which ends the loop.
        const auto count = [&text] (const char* phrase)
        {
            int found = 0;
            for (int at = text.indexOf (phrase); at >= 0; at = text.indexOf (at + 1, phrase))
                ++found;
            return found;
        };
        // For the row with both causes, a removal time from the page beside the one in the notice
        // would make this 2. The expected counts of the three phrases are 1, 1, 1 for a host
        // alone, 1, 0, 0 for a link alone and 1, 0, 1 for both.
        EXPECT_EQ (count ("next installation"), 1) << text;
        EXPECT_EQ (count ("Windows restarts"), row.held && !row.links ? 1 : 0) << text;
        EXPECT_EQ (count ("restart it"), row.held ? 1 : 0) << text;
    }
}

TEST_F (InstallerPageTest, AJapaneseUserFolderNameShowsOnTheOptionsPageAtEachScale)
{
    // What the page shows for a Windows user named in Japanese: the name in the User Library
    // path. The theme's face has no kanji; the name is drawn with a system face that has them.
    const juce::String name (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));
    auto info = readyToInstall();
    // Only shown as text: the path need not exist, since this test is about drawing the name and
    // not about the library check.
    info.userLibraryPath = "C:\\users\\" + name + "\\Documents\\Ableton\\User Library";
    auto page = makePage<UITabOptions> (info);
    ASSERT_EQ (page->maxPath.getText(), info.userLibraryPath);

    const int start = page->maxPath.getText().indexOf (name);
    // The text bounds are relative to the editor. Adding the editor's position turns them into
    // page coordinates, which the rendered image of the page uses.
    const auto nameArea = page->maxPath.getTextBounds ({ start, start + name.length() }).getBounds()
                          + page->maxPath.getPosition();
    // Three kanji, each about as wide as the face is high.
    const auto height = page->maxPath.getFont().getHeight();
    // Leaves a fifth of tolerance on the width: at a font height of 15 the three characters must
    // take more than 36 pixels.
    EXPECT_GT ((float) nameArea.getWidth(), 3.0f * height * 0.8f) << nameArea.toString();

    const auto background = theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED");
    for (const float scale : { 1.0f, 1.5f })
    {
        const auto image = varnix::test::renderAndSave (
            *page, scale, "installer_options_japanese_user_" + juce::String (juce::roundToInt (scale * 10)));
        // The area is scaled like the image and widened to whole pixels, so the loops cover every
        // pixel the name can touch at 1.5 as well.
        const auto area = nameArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        // Counts pixels whose brightness differs from the field's background by more than 0.3, so
        // faint edge smoothing does not count. More than a twelfth of the area has to be ink: for
        // 45 x 15 pixels that is more than 56.
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.3f)
                    ++ink;
        // Strokes cover a good part of every kanji's square; a blank name has none.
        EXPECT_GT (ink, area.getWidth() * area.getHeight() / 12) << "scale " << scale << " area " << area.toString();
    }
}

// The install succeeded although a host still has the old plug-in loaded: the page keeps its
// success message and colour and adds the request to restart.
TEST_F (InstallerPageTest, FinishPageAsksToRestartTheHostThatHoldsTheOldPlugIn)
{
    InstallInfo info;
    info.installed = true;
    info.oldPluginHeld = true;
    auto page = makePage<UITabFinish> (info);
    page->refreshContent();
    EXPECT_EQ (page->message.getText(), "VARNIX was successfully installed on this computer!");
    EXPECT_EQ (page->message.findColour (juce::Label::textColourId).getARGB(), 0xFF52FF67u);
    EXPECT_TRUE (page->installMessage.isVisible());
    EXPECT_TRUE (page->installMessage.getText().contains ("restart it to use the new version")) << page->installMessage.getText();

    // The next install, with no host holding it, says nothing more.
    info.oldPluginHeld = false;
    page->refreshContent();
    EXPECT_FALSE (page->installMessage.isVisible());
}

//==============================================================================
namespace
{
/** One line of text a page shows and the box it is drawn in, in page coordinates: the
    line's box (its font's ascent to descent) and, where the text is drawn as glyphs the
    test can lay out the same way, the outlines' own bounds (a fallback typeface's glyphs
    included). */
struct ShownLine
{
    juce::String what;
    // Lines taken from the intro and the editors carry the same rectangle as line and ink, because
    // their glyph outlines are not rebuilt here. The ink is empty where the glyphs have no
    // outlines.
    juce::Rectangle<float> line, ink, box;
};

// Measures the drawn shapes and not the font's line box, so a glyph that reaches above or below
// the font's stated height is noticed.
juce::Rectangle<float> inkOf (const juce::GlyphArrangement& glyphs)
{
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

/** The title as UIInstallerTab::paint draws it, every label as the look and feel draws it,
    the options page's intro as it lays it out, and every line of every text editor that
    shows within the editor's view. */
std::vector<ShownLine> shownLines (UIInstallerTab& page, varnix::Theme& theme)
{
    std::vector<ShownLine> lines;

    {
        juce::GlyphArrangement title;
        const juce::Rectangle<float> box (12.0f, 12.0f, 576.0f, 20.0f);
        // Laid out at the origin first and moved into the box by justifyGlyphs. A title wider than
        // 576 is cut at that width without an ellipsis.
        title.addCurtailedLineOfText (theme.getFont ("THEME_FONT_TABTITLE"), page.getTitle(), 0.0f, 0.0f, box.getWidth(), false);
        title.justifyGlyphs (0, title.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                             juce::Justification::centred);
        // The arguments 0 and -1 take all glyphs from the first on, and true counts white space,
        // which gives the full line box. The outlines are measured separately.
        lines.push_back ({ "title", title.getBoundingBox (0, -1, true), inkOf (title), box });
    }

    if (auto* options = dynamic_cast<UITabOptions*> (&page))
    {
        const auto& intro = options->getIntroLayout();
        // The height is cut to whole pixels and to at most 298. An intro of 53.6 gets a box of 53,
        // so a last line that reaches below the whole pixels counts as cut.
        const auto box = options->getLayout().intro.toFloat().withHeight (std::min (298.0f, (float) (int) intro.getHeight()));
        for (int i = 0; i < intro.getNumLines(); ++i)
        {
            const auto line = intro.getLine (i).getLineBounds().translated (box.getX(), box.getY());
            lines.push_back ({ "intro line " + juce::String (i), line, line, box });
        }
    }

    for (auto* child : page.getChildren())
    {
        if (!child->isVisible())
            continue;

        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
        {
            // The text is laid out inside the label's border, but the box it is held against is
            // the whole label: glyphs may reach into the border, not past it.
            const auto area = label->getBorderSize().subtractedFrom (label->getBounds()).toFloat();
            const auto font = label->getLookAndFeel().getLabelFont (*label);
            juce::GlyphArrangement glyphs;
            // The number of lines allowed is how many font heights fit the area, but at least one:
            // 44 pixels with a font of 15 allow two, and an area lower than the font still gets
            // its one line.
            glyphs.addFittedText (font, label->getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  label->getJustificationType(),
                                  juce::jmax (1, (int) (area.getHeight() / font.getHeight())),
                                  label->getMinimumHorizontalScale());
            lines.push_back ({ label->getName(), glyphs.getBoundingBox (0, -1, true), inkOf (glyphs),
                               label->getBounds().toFloat() });
        }

        if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && !editor->isEmpty())
        {
            // The fixture's viewportOf is protected and out of reach for a free function, so the
            // search is repeated here.
            const juce::Viewport* viewport = nullptr;
            for (auto* inside : editor->getChildren())
                if (auto* found = dynamic_cast<juce::Viewport*> (inside))
                    viewport = found;
            if (viewport == nullptr)
                continue;
            // The visible area without the scroll bars, moved from the editor's coordinates to the
            // page's. A line lying under a scroll bar is thus outside its box.
            const auto view = juce::Rectangle<int> (viewport->getX(), viewport->getY(), viewport->getMaximumVisibleWidth(),
                                                    viewport->getMaximumVisibleHeight())
                                  .translated (editor->getX(), editor->getY())
                                  .toFloat();
            // A single-line field scrolls sideways: only its height counts.
            for (const auto& part : editor->getTextBounds ({ 0, editor->getTotalNumChars() }))
            {
                auto line = part.toFloat().translated ((float) editor->getX(), (float) editor->getY());
                if (!editor->isMultiLine())
                    line = line.withX (view.getX()).withWidth (juce::jmin (line.getWidth(), view.getWidth()));
                // A line partly in view is listed in full, so one cut at the edge fails later.
                // With a view from 50 to 330, a line from 322 to 336 is kept and found to stick
                // out, while one from 330 to 344 is scrolled away and left out.
                if (line.getBottom() > view.getY() && line.getY() < view.getBottom())
                    lines.push_back ({ editor->getName(), line, line, view });
            }
        }
    }
    return lines;
}

/** Every shown line whole inside its box at the scale (the page drawn at 96 dpi times
    it): nothing of it, line box or glyphs, outside the box. */
void expectEveryLineWhole (UIInstallerTab& page, varnix::Theme& theme, float scale, const juce::String& name)
{
    const auto transform = juce::AffineTransform::scale (scale);
    const auto lines = shownLines (page, theme);
    // Without this, a page that yielded no lines would pass, as the loop below would have nothing
    // to check.
    EXPECT_FALSE (lines.empty());
    for (const auto& shown : lines)
        for (const auto& [kind, part] : { std::pair<const char*, juce::Rectangle<float>> { "line", shown.line },
                                          { "glyphs", shown.ink } })
        {
            // Text without outlines, such as spaces, has nothing that could be cut. Its line box
            // is still checked in the other pass.
            if (part.isEmpty())
                continue;
            const auto drawn = part.transformedBy (transform);
            // The hundredth of a pixel takes up rounding in the float arithmetic, so a line
            // exactly as high as its box does not fail.
            const auto box = shown.box.transformedBy (transform).expanded (0.01f);
            EXPECT_TRUE (box.contains (drawn))
                << name << " at " << juce::roundToInt (96 * scale) << " dpi: " << shown.what << "'s " << kind << " "
                << drawn.toString() << " is cut by its box " << box.toString();
        }
    varnix::test::renderAndSave (page, scale, "installer_whole_lines_" + name + "_" + juce::String (juce::roundToInt (96 * scale)));
}
} // namespace

// Builds the pages with long and awkward texts and checks, at four scales, that no shown line is
// cut. It also checks that a scroll bar appears exactly where a text does not fit.
TEST_F (InstallerPageTest, EveryPageLineIsWholeAtEveryDpi)
{
    // A Japanese user's folders: their characters come from the system's fallback typeface.
    const juce::String user (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d"));
    auto info = readyToInstall();
    info.userLibraryPath = "C:\\users\\" + user + "\\Documents\\Ableton\\User Library";
    // Long on purpose, and with a folder path that has no spaces to break at, so that wrapping
    // inside the message box is put to the test.
    const auto linkNotice = "The previous version was replaced, but its folder stays at "
                            "C:\\ProgramData\\Morvelquintas\\Varnix\\Installing\\.Varnix.vst3.replaced-0123456789abcdef: "
                            "C:\\ProgramData\\Morvelquintas\\Varnix\\Installing\\.Varnix.vst3.replaced-0123456789abcdef"
                            "\\Contents\\Resources\\linked is a link to another place, which the installer neither "
                            "follows nor removes. No program has the previous version loaded, so nothing needs to be "
                            "restarted. Remove the link, and the next installation removes the folder.";
    const auto accountNotice = "The per-user folders used (application data, Documents) are those of the account " + user +
                               ", which runs the installer: those of the user at the desktop could not be read.";

    // Holds a way to make the page and not the page itself. The entries share one info that the
    // finish entries change, so each page must be made when its turn comes.
    struct Shown
    {
        const char* name;
        std::function<std::unique_ptr<UIInstallerTab>()> make;
    };
    const std::vector<Shown> pages = {
        { "agreement", [&] { return std::unique_ptr<UIInstallerTab> (makePage<UITabEULA> (info)); } },
        { "options", [&] { return std::unique_ptr<UIInstallerTab> (makePage<UITabOptions> (info)); } },
        { "finish_held", [&]
          {
              info.installed = true;
              info.oldPluginHeld = true;
              info.notices = { accountNotice };
              auto page = makePage<UITabFinish> (info);
              page->refreshContent();
              return std::unique_ptr<UIInstallerTab> (std::move (page));
          } },
        { "finish_link_failure", [&]
          {
              // These fields are set again because info still holds what the entry before left in
              // it. The long entry after this one relies on oldPluginHeld staying false.
              info.installed = false;
              info.oldPluginHeld = false;
              info.errorText = "Couldn't copy new file:\nC:\\Program Files\\Common Files\\VST3\\Varnix.vst3\n\nReason:\n" +
                               juce::String (linkNotice);
              info.notices = { linkNotice, accountNotice };
              auto page = makePage<UITabFinish> (info);
              page->refreshContent();
              return std::unique_ptr<UIInstallerTab> (std::move (page));
          } },
        { "finish_long", [&]
          {
              info.installed = false;
              info.errorText = "Couldn't copy new file:\nC:\\Program Files\\Common Files\\VST3\\Varnix.vst3";
              info.notices.clear();
              // Eight numbered copies of the long notice make more text than the page can hold,
              // which is the case that needs the scroll bar.
              for (int i = 0; i < 8; ++i)
                  info.notices.add (juce::String (linkNotice) + " (" + juce::String (i + 1) + ")");
              auto page = makePage<UITabFinish> (info);
              page->refreshContent();
              return std::unique_ptr<UIInstallerTab> (std::move (page));
          } },
    };

    for (const auto& shown : pages)
    {
        SCOPED_TRACE (shown.name);
        auto page = shown.make();
        // The editors' pending notices have to run first, since they can still change the scroll
        // position and the bars that the measuring reads.
        ASSERT_TRUE (varnix::test::pumpMessages());
        // Relative to 96 dpi these are 96, 120, 144 and 192 dpi. The page keeps its own layout,
        // and the scale is applied only to the drawing and the measured rectangles.
        for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
            expectEveryLineWhole (*page, theme, scale, shown.name);

        // A text box whose text fits the page shows no scroll bar; one with more shows whole lines.
        for (auto* child : page->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && editor->isVisible() &&
                                                                         editor->isMultiLine())
            {
                auto* viewport = viewportOf (*editor);
                ASSERT_NE (viewport, nullptr);
                // Compares the text's height with the visible part of the view. Equal heights
                // count as fitting, so a box exactly as high as its text must not show a bar.
                const bool fits = editor->getTextHeight() <= viewport->getMaximumVisibleHeight();
                EXPECT_EQ (viewport->getVerticalScrollBar().isVisible(), !fits) << editor->getName();
                EXPECT_LE (editor->getBottom(), 348) << editor->getName();
            }
    }

    // The two finish pages whose texts fit show them whole without a scroll bar; only the
    // long one scrolls.
    info.installed = false;
    // The short error text of the long entry is still set, so this page shows it followed by the
    // two notices.
    info.notices = { linkNotice, accountNotice };
    auto finish = makePage<UITabFinish> (info);
    finish->refreshContent();
    EXPECT_FALSE (viewportOf (finish->installMessage)->getVerticalScrollBar().isVisible());
    // The box must really have become high for this much text, while the missing scroll bar above
    // shows that the text fits it.
    EXPECT_GT (finish->installMessage.getHeight(), 120);
}

// A window scale remembered on a larger screen opens at the largest zoom step that fits the
// screen the editor opens on, so that no edge of the host's window lies off the screen; the
// fitted scale is only what that window shows: the musician's zoom stays stored until the
// musician chooses another.
#include "editor/dialogs/UIDialogSettings.h"
#include "editor/window/EditorInAWindow.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "editor/window/WindowSettings.h"
#include "gui/GuiTestSupport.h"
#include "platform/ScreenWorkArea.h"
#include "storage/DatabaseAccess.h"
#include "storage/SettingsKeys.h"

using namespace varnix;

namespace
{
struct ScreenRow
{
    const char* name;
    const char* storedBounds;
    const char* storedScale;
    juce::Rectangle<int> workArea;
    int width, height;
    float scale;
};

void PrintTo (const ScreenRow& row, std::ostream* os)
{
    *os << row.name;
}

class RememberedScale : public test::GuiProcessorTest, public ::testing::WithParamInterface<ScreenRow>
{
};

TEST_P (RememberedScale, ARememberedScaleOpensWithinTheScreen)
{
    const auto& row = GetParam();
    makeProcessor();
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, row.storedBounds));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, row.storedScale));
    platform::setScreenWorkAreaOverride (row.workArea);

    std::unique_ptr<VarnixAudioProcessorEditor> editor (
        dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), row.width);
    EXPECT_EQ (editor->getHeight(), row.height);
    EXPECT_FLOAT_EQ (editor->getCurrentScale(), row.scale);
    EXPECT_FLOAT_EQ (processor->getTheme().getScale(), row.scale);
    // With a host's frame around it, the window stays within the screen.
    EXPECT_LE (editor->getWidth() + 64, row.workArea.getWidth());
    EXPECT_LE (editor->getHeight() + 64, row.workArea.getHeight());
}

INSTANTIATE_TEST_SUITE_P (
    Screens, RememberedScale,
    ::testing::Values (
        ScreenRow { "175 % on a 1600 x 1200 screen", "0 0 1911 1400", "1.75", { 0, 0, 1600, 1200 }, 1365, 1000, 1.25f },
        ScreenRow { "175 % on a 2560 x 1600 screen", "0 0 1911 1400", "1.75", { 0, 0, 2560, 1600 }, 1911, 1400, 1.75f },
        ScreenRow { "200 % on a 1920 x 1080 screen less its panel", "0 0 2184 1600", "2", { 0, 40, 1920, 1040 }, 1092,
                    800, 1.0f },
        ScreenRow { "125 % on a 1024 x 768 screen", "0 0 1365 1000", "1.25", { 0, 0, 1024, 768 }, 819, 600, 0.75f },
        ScreenRow { "100 % on a 1600 x 1200 screen", "0 0 1092 800", "1", { 0, 0, 1600, 1200 }, 1092, 800, 1.0f }),
    [] (const ::testing::TestParamInfo<ScreenRow>& info) { return "row" + std::to_string (info.index); });

//==============================================================================
/** The musician's zoom through screens of several sizes: each step opens the editor on a
    screen, does what the musician does in it, closes it, and reads what the database (the
    real one, in the test's own data root) keeps. */
class MusiciansZoom : public test::GuiProcessorTest
{
protected:
    void SetUp() override { makeProcessor(); }
    void TearDown() override { platform::clearScreenWorkAreaOverride(); }

    std::unique_ptr<VarnixAudioProcessorEditor> openOn (juce::Rectangle<int> screen)
    {
        platform::setScreenWorkAreaOverride (screen);
        std::unique_ptr<VarnixAudioProcessorEditor> editor (
            dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        EXPECT_NE (editor, nullptr);
        return editor;
    }

    static UIDialogSettings* openSettings (VarnixAudioProcessorEditor& editor)
    {
        editor.showGlobalSettingsDialog();
        EXPECT_TRUE (test::pumpMessages());
        return dynamic_cast<UIDialogSettings*> (editor.getCurrentDialog());
    }

    /** The settings dialog's zoom button of that percentage, clicked. */
    static void chooseZoom (VarnixAudioProcessorEditor& editor, int percent)
    {
        auto* dialog = openSettings (editor);
        ASSERT_NE (dialog, nullptr);
        auto* button = dialog->getZoomButton ((percent - 75) / 25);
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        ASSERT_TRUE (test::pumpMessages());
    }

    /** The settings dialog opened and closed with its "close" button, no zoom touched. */
    static void openAndCloseSettings (VarnixAudioProcessorEditor& editor)
    {
        auto* dialog = openSettings (editor);
        ASSERT_NE (dialog, nullptr);
        dialog->getCloseButton()->triggerClick();
        ASSERT_TRUE (test::pumpMessages());
        ASSERT_EQ (editor.getCurrentDialog(), nullptr);
    }

    static float storedScale()
    {
        return readStoredWindowState().scale;
    }

    const juce::Rectangle<int> large { 0, 0, 1600, 1200 }, laptop { 0, 0, 1280, 800 }, huge { 0, 0, 2560, 1600 };
};

TEST_F (MusiciansZoom, AFittedScaleIsShownButTheChosenZoomStaysStored)
{
    // 175 % chosen on a 1600 x 1200 screen (the window then reaches past it: the musician's
    // choice).
    {
        auto editor = openOn (large);
        ASSERT_FLOAT_EQ (editor->getCurrentScale(), 1.0f);
        chooseZoom (*editor, 175);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.75f);
        EXPECT_FLOAT_EQ (storedScale(), 1.75f);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.75f);

    // Opened and closed on a 1280 x 800 screen without touching anything: it shows 75 %.
    {
        auto editor = openOn (laptop);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 0.75f);
        EXPECT_EQ (editor->getWidth(), 819);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.75f);
    EXPECT_EQ (readStoredWindowState().bounds.getWidth(), 1911);

    // On the 1600 x 1200 screen again: 125 %, the largest step that fits; the settings
    // dialog opened and closed without a zoom chosen.
    {
        auto editor = openOn (large);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
        openAndCloseSettings (*editor);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.75f);

    // And again at 125 %; on a screen large enough, the whole 175 %.
    {
        auto editor = openOn (large);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
        EXPECT_EQ (editor->getWidth(), 1365);
    }
    {
        auto editor = openOn (huge);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.75f);
        EXPECT_EQ (editor->getWidth(), 1911);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.75f);
}

TEST_F (MusiciansZoom, AZoomTheMusicianChoosesInAFittedWindowIsStored)
{
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 1911 1400"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.75"));

    // The zoom the window was fitted to, chosen by its button: now the musician's.
    {
        auto editor = openOn (large);
        ASSERT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
        chooseZoom (*editor, 125);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
        EXPECT_FLOAT_EQ (storedScale(), 1.25f);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.25f);

    // A smaller zoom than the fitted one, chosen on the laptop screen: kept too.
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 1911 1400"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.75"));
    {
        auto editor = openOn (large);
        chooseZoom (*editor, 100);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.0f);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.0f);
    EXPECT_EQ (readStoredWindowState().bounds.getWidth(), 1092);
}

TEST_F (MusiciansZoom, AHostSizingAFittedWindowChoosesNoZoom)
{
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 1911 1400"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.75"));
    {
        auto editor = openOn (laptop);
        ASSERT_FLOAT_EQ (editor->getCurrentScale(), 0.75f);
        // A host that gives the window a size of its own.
        editor->setSize (1092, 800);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.0f);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.75f);
}

TEST_F (MusiciansZoom, AWindowThatFitsStoresWhatItShowsAsBefore)
{
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 1365 1000"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.25"));
    {
        auto editor = openOn (large);
        ASSERT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
        // A host sizing the window of a remembered scale that fits.
        editor->setSize (1092, 800);
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.0f);
    }
    EXPECT_FLOAT_EQ (storedScale(), 1.0f);
}

/** The fitted window in a window on the X server, where the musician drags its corner. */
class MusiciansZoomInAWindow : public KeysWhereTheMusicianTypes
{
};

TEST_F (MusiciansZoomInAWindow, DraggingTheCornerOfAFittedWindowChoosesAZoom)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor (Edition::standalone);
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 1911 1400"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.75"));
    platform::setScreenWorkAreaOverride ({ 0, 0, 1280, 800 });
    auto& e = open();
    ASSERT_FLOAT_EQ (e.getCurrentScale(), 0.75f);

    juce::Component* corner = nullptr;
    for (auto* child : e.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            corner = child;
    ASSERT_NE (corner, nullptr);
    const auto from = at (*corner);
    window->mouseMove (from);
    window->mouseDown (from);
    window->mouseDrag (from + juce::Point<float> (100.0f, 75.0f));
    window->mouseUp (from + juce::Point<float> (100.0f, 75.0f));
    ASSERT_TRUE (test::pumpMessages());
    const auto dragged = e.getCurrentScale();
    EXPECT_GT (dragged, 0.8f);
    EXPECT_LT (dragged, 1.0f);

    close();
    // Stored with six significant digits.
    EXPECT_NEAR (readStoredWindowState().scale, dragged, 5e-6);
}

TEST (RememberedScaleRule, NoWorkAreaChangesNothing)
{
    StoredWindowState stored;
    stored.bounds = { 0, 0, 1911, 1400 };
    stored.scale = 1.75f;
    const auto fitted = fitStoredWindowState (stored, { 0, 0, 1092, 800 }, {});
    EXPECT_EQ (fitted.bounds, stored.bounds);
    EXPECT_FLOAT_EQ (fitted.scale, 1.75f);
}
} // namespace

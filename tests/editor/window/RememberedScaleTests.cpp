// A window scale remembered on a larger screen opens at the largest zoom step that fits the
// screen the editor opens on, so that no edge of the host's window lies off the screen.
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

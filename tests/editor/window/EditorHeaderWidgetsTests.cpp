// The pattern slots, the status bar, the track information and the unsupported-host
// overlay in their places in the editor window.

#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "maxlink/DeviceLink.h"
#include "state/AppSettings.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Owns the editor under test while the base fixture keeps the processor, so a test can close the
// editor and open another on the same processor.
class EditorHeaderWidgetsTest : public GuiProcessorTest
{
protected:
    ~EditorHeaderWidgetsTest() override
    {
        // The editor was created from the processor, so it goes first, while the processor is
        // still there. Pumping then lets messages left over from closing run out before the base
        // fixture is torn down.
        editor.reset();
        pumpMessages();
        // The application settings outlive the fixture, so the value goes back to false for the
        // next test.
        getAppSettings().instantPatternSave.set (false);
    }

    // The new editor is created before reset() deletes the old one. Tests that reopen therefore
    // reset the editor themselves first, so that two never exist on one processor.
    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    /** The Max device's "deviceid", without a real link. */
    void setDeviceId (int id)
    {
        processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<DeviceLink>());
        auto* parameter = processor->getParameterState().getParameter ("deviceid");
        // setValueNotifyingHost takes a value from 0 to 1, so the id is first converted through
        // the parameter's own range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float)id));
        pumpMessages();
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

TEST_F (EditorHeaderWidgetsTest, TheStandaloneEditorHasSlotsStatusBarAndTrackInfoInPlace)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    EXPECT_EQ (e.getHostCheckOverlay(), nullptr);

    auto* slots = e.getPatternControl();
    ASSERT_NE (slots, nullptr);
    EXPECT_EQ (slots->getName(), "uiPatternControl");
    EXPECT_EQ (slots->getParentComponent(), &e);
    EXPECT_EQ (slots->getBounds(), juce::Rectangle<int> (735, 4, 262, 69));
    EXPECT_TRUE (slots->getSlotButton (1).isVisible());

    auto* track = e.getTrackInfoWidget();
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->getName(), "uiTrackInfo");
    EXPECT_EQ (track->getPosition(), juce::Point<int> (240, 10));
    EXPECT_EQ (track->getWidth(), 60);

    auto* bar = dynamic_cast<UIStatusBar*> (e.getStatusBar());
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 800 - 24, 1092, 24));

    // A slot's help text reaches the editor's status bar.
    auto& slot = slots->getSlotButton (4);
    // The event goes straight to the slot, so no real window or pointer is needed; flushing the
    // bar's pending text spares the test a wait.
    slot.mouseEnter (makeMouseEvent (slot, { 3.0f, 3.0f }, {}));
    bar->flushPendingText();
    EXPECT_EQ (bar->getShownText(), "pattern slot 4.");

    // At 1.5 the control, its slots and the track field scale with the window.
    e.setSize (1638, 1200);
    // 1638 / 1092 and 1200 / 800 are both 1.5. 735 * 1.5 is 1102.5, no whole pixel, so the
    // expected rectangle comes from the layout's scaling helper instead of literals.
    EXPECT_EQ (slots->getBounds(), scaleLayoutRectangle ({ 735, 4, 262, 69 }, 1.5f));
    const auto unscaled = slots->getLayoutTable().get ("BOUNDS_PATTERN_NUMBER_9");
    EXPECT_NEAR (slots->getSlotButton (9).getX(), unscaled.getX() * 1.5f, 1.0f);
    EXPECT_NEAR (slots->getSlotButton (9).getWidth(), unscaled.getWidth() * 1.5f, 1.0f);
    EXPECT_EQ (track->getPosition(), juce::Point<int> (360, 15));
    EXPECT_EQ (track->getWidth(), 90);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 1200 - 36, 1638, 36));
}

TEST_F (EditorHeaderWidgetsTest, TheMaxEditionOutsideLiveIsCoveredAtEverySize)
{
    makeProcessor();
    auto& e = openEditor();
    auto* overlay = e.getHostCheckOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->getName().isEmpty());
    EXPECT_EQ (overlay->getBounds(), e.getLocalBounds());
    EXPECT_TRUE (overlay->isCurrentlyModal (false));
    // The box is centred in 1092 x 800: 150 + 792 + 150 across and 330 + 140 + 330 down.
    EXPECT_EQ (overlay->getBoxBounds(), juce::Rectangle<int> (150, 330, 792, 140));
    // Without its device the slots give way to the warning.
    EXPECT_FALSE (e.getPatternControl()->getSlotButton (1).isVisible());

    e.setSize (1638, 1200);
    EXPECT_EQ (overlay->getBounds(), e.getLocalBounds());
    e.setSize (819, 600);
    EXPECT_EQ (overlay->getBounds(), e.getLocalBounds());
    // At 0.75 the margins 112.5 and 247.5 are cut to 112 and 247, and the box takes what is left,
    // 595 x 106, not the 594 x 105 that scaling its size would give.
    EXPECT_EQ (overlay->getBoxBounds(), juce::Rectangle<int> (112, 247, 819 - 224, 600 - 494));
    renderAndSave (e, 1.0f, "editor_host_overlay_0.75");
}

TEST_F (EditorHeaderWidgetsTest, InLiveTheOverlayNeedsTheDeviceId)
{
    makeProcessor();
    processor->setHostKindForTesting (HostKind::live);
    // The host kind alone is not enough: no device id has been set yet, so the overlay still
    // appears.
    EXPECT_NE (openEditor().getHostCheckOverlay(), nullptr);
    editor.reset();

    setDeviceId (7);
    EXPECT_EQ (openEditor().getHostCheckOverlay(), nullptr);
    editor.reset();

    // Max itself, with a device id, is no supported host.
    processor->setHostKindForTesting (HostKind::max);
    EXPECT_NE (openEditor().getHostCheckOverlay(), nullptr);
}

TEST_F (EditorHeaderWidgetsTest, ClosingTheEditorDuringTheQuestionReleasesTheSwitchHold)
{
    makeProcessor (Edition::standalone);
    getAppSettings().instantPatternSave.set (false);
    processor->storePattern (3, true);
    processor->storePattern (5, true);
    processor->loadPattern (3);
    // Changes the loaded pattern 3 after it was stored. With instant saving off, the switch to
    // pattern 5 then has to ask first.
    state().setProperty ("swing", 40, nullptr);

    auto& e = openEditor();
    e.getPatternControl()->getSlotButton (5).triggerClick();
    // triggerClick only posts the click, so the question does not exist until the messages have
    // run.
    pumpMessages();
    auto* box = e.getPatternControl()->getSaveChangesBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &e);
    EXPECT_TRUE (processor->getEditStamps().patternSwitchBusy.load());
    renderAndSave (e, 1.0f, "editor_save_changes");

    editor.reset();
    // The question was never answered. Closing the editor must still drop the busy flag, and
    // pattern 3 stays the current one.
    EXPECT_FALSE (processor->getEditStamps().patternSwitchBusy.load());
    EXPECT_EQ (processor->getCurrentPattern(), 3);
}

TEST_F (EditorHeaderWidgetsTest, OverlayBlocksClicksOnTheEditorInAWindow)
{
    VARNIX_REQUIRE_DISPLAY();
    // The same click on the "automation" tab: taken by the stand-alone editor, veiled in the
    // Max for Live edition outside Live.
    for (auto edition : { Edition::standalone, Edition::maxForLive })
    {
        // The editor goes before the processor it was created from, and both are replaced so that
        // the second edition starts fresh.
        editor.reset();
        processor.reset();
        makeProcessor (edition);
        auto& e = openEditor();
        DesktopWindow window (e);
        const auto area = e.getMainTabControl()->getBounds().toFloat();
        // Starts from tab 0, so a 1 afterwards can only come from the click in the middle of the
        // tab control.
        state().setProperty ("tabmain", 0, nullptr);
        window.click ({ area.getX() + area.getWidth() * 0.5f, area.getCentreY() });
        pumpMessages();
        EXPECT_EQ ((int)state().getProperty ("tabmain"), edition == Edition::standalone ? 1 : 0);
    }
}
} // namespace

// The automation header: which of its controls show for the tracks' destinations, the reset
// of the MIDI target device, and the ruler's light following the master step.

#include "editor/automation/UIAutomationHeader.h"
#include "gui/GuiTestSupport.h"
#include "processor/state/StateIdentifiers.h"
#include "widgets/LookAndFeelBase.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
class AutomationHeaderTest : public GuiProcessorTest
{
protected:
    ~AutomationHeaderTest() override { header.reset(); }

    UIAutomationHeader& build()
    {
        makeProcessor();
        header = std::make_unique<UIAutomationHeader> ("uiAutomationHeader", processor->getTheme(),
                                                       processor->getSkinDrawables(), *processor,
                                                       processor->getLookAndFeelBase(), (MessageBoxContext*) nullptr,
                                                       (StatusBarHandler*) nullptr);
        header->setBounds (0, 0, 1092, 30);
        return *header;
    }

    void set (const juce::Identifier& id, const juce::var& value) { state().setProperty (id, value, nullptr); }

    std::unique_ptr<UIAutomationHeader> header;
};

TEST_F (AutomationHeaderTest, DeviceControlsAndExportShowByTheTracksDestinations)
{
    auto& h = build();
    for (int t = 1; t <= 8; ++t)
        set (familyMember (Family::automationMode, t), 0);
    ASSERT_TRUE (pumpMessages());

    struct Case
    {
        int mode3, cc3, device;
        bool selector, resetAndEdit, exportShown;
    };
    const Case cases[] = {
        { 0, 0, 0, false, false, false }, { 0, 0, 2, false, false, false }, { 1, 0, 0, true, false, false },
        { 1, 0, 2, true, true, false },   { 1, 74, 2, true, true, true },    { 1, 74, 0, true, false, true },
        { 2, 74, 2, false, false, false },
    };
    for (const auto& c : cases)
    {
        set (familyMember (Family::automationMode, 3), c.mode3);
        set (familyMember (Family::automationMidiCc, 3), c.cc3);
        set (familyMember (Family::automationDeviceId, 1), c.device);
        ASSERT_TRUE (pumpMessages());
        EXPECT_EQ (h.getDeviceSelector().isVisible(), c.selector) << c.mode3 << " " << c.cc3 << " " << c.device;
        EXPECT_EQ (h.getResetButton().isVisible(), c.resetAndEdit) << c.mode3 << " " << c.cc3 << " " << c.device;
        EXPECT_EQ (h.getEditButton().isVisible(), c.resetAndEdit) << c.mode3 << " " << c.cc3 << " " << c.device;
        EXPECT_EQ (h.getExportButton().isVisible(), c.exportShown) << c.mode3 << " " << c.cc3 << " " << c.device;
    }
}

TEST_F (AutomationHeaderTest, ResetClearsTheDeviceAndTheControllerNames)
{
    auto& h = build();
    set (familyMember (Family::automationMode, 2), 1);
    set (familyMember (Family::automationMidiCc, 2), 74);
    set (familyMember (Family::automationMidiInfo, 2), "cutoff");
    set (familyMember (Family::automationDeviceId, 1), 3);
    ASSERT_TRUE (pumpMessages());
    ASSERT_TRUE (h.getResetButton().isVisible());

    h.resetClicked();
    EXPECT_EQ ((int)state().getProperty (familyMember (Family::automationDeviceId, 1)), 0);
    EXPECT_EQ (state().getProperty (familyMember (Family::automationMidiInfo, 2)).toString(), "");
    EXPECT_FALSE (h.getResetButton().isVisible());
    int edited = -1;
    h.onEditDevice = [&edited] (int id) { edited = id; };
    h.getEditButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (edited, 0);
}

TEST_F (AutomationHeaderTest, TheRulerLightsTheMasterStepWhileTheTransportRuns)
{
    auto& h = build();
    EXPECT_FALSE (h.isTimerRunningForTesting());
    processor->getPlayer().running.set (1);
    processor->callHostTransportListeners (true);
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE (h.isTimerRunningForTesting());
    processor->getPlayer().master().current.set (5);
    h.sequencerTimerCallback();
    EXPECT_EQ (h.getPlayStep(), 5);
    const auto image = renderAndSave (h, 1.0f, "automation_header_playing");
    const auto x = 32 + 4 * 45 + 3;
    EXPECT_NE (image.getPixelAt (x, 2), image.getPixelAt (x + 45, 2)) << "the lit cell differs from its neighbour";

    processor->getPlayer().running.set (0);
    processor->callHostTransportListeners (false);
    ASSERT_TRUE (pumpMessages());
    EXPECT_FALSE (h.isTimerRunningForTesting());
    EXPECT_EQ (h.getPlayStep(), -1);
    processor->getPlayer().master().current.set (-1);
}
} // namespace

// The actions behind a step column's lock, all-lock and copy-step controls, checked on the
// state tree and the pattern store as the master row's neighbours rely on them.

#include "StepTestTab.h"
#include "state/AppSettings.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Sets step properties in the state tree, works a control with a simulated click, pumps the
// messages and reads the outcome back, from the tree for locks and from the processor's sequencer
// config for the step copy. A property name is a family followed by the step number, so "2q" and 6
// give "2q6"; the eight families here are the locks. The fixture's build() keeps a processor that
// a test has already prepared, which lets state be written before the columns exist.
const char* const lockFamilies[] = { "2m", "2n", "2o", "2p", "2q", "2r", "2s", "2t" };

class StepColumnActionTest : public GuiProcessorTest
{
protected:
    // The tab was built from the processor and the status bar, so it leaves the holder and is
    // destroyed while both still exist.
    ~StepColumnActionTest() override
    {
        if (tab != nullptr)
            holder.removeChildComponent (tab.get());
        tab.reset();
    }

    StepTestTab& build (Edition edition = Edition::maxForLive)
    {
        // An existing processor is kept and the edition argument then has no effect. Making a new
        // one here would discard the state a test wrote before calling build().
        if (processor == nullptr)
            makeProcessor (edition);
        tab = std::make_unique<StepTestTab> (*processor, &statusBar);
        holder.addAndMakeVisible (*tab);
        holder.setSize (tab->getWidth() + 40, tab->getHeight() + 40);
        tab->setTopLeftPosition (20, 20);
        return *tab;
    }

    void set (const juce::String& id, const juce::var& value)
    {
        state().setProperty (juce::Identifier (id), value, nullptr);
    }
    juce::var get (const juce::String& id) { return state().getProperty (juce::Identifier (id)); }

    TestDialogHolder holder;
    StatusBarHandler statusBar;
    std::unique_ptr<StepTestTab> tab;
};

TEST_F (StepColumnActionTest, AllLockTurnsSevenOnIntoAllOnThenAllOff)
{
    auto& t = build();
    // Family index 4 is "2q", so seven locks of step 6 start on and "2q6" starts off. A mixed
    // state must become all on first, not all off.
    for (int i = 0; i < 8; ++i)
        set (lockFamilies[i] + juce::String (6), i != 4);

    auto& allLock = t.column (6).getAllLockButton();
    allLock.triggerClick();
    pumpMessages();
    for (auto* family : lockFamilies)
        EXPECT_TRUE ((bool)get (family + juce::String (6))) << family;

    allLock.triggerClick();
    pumpMessages();
    for (auto* family : lockFamilies)
    {
        EXPECT_FALSE ((bool)get (family + juce::String (6))) << family;
        EXPECT_FALSE ((bool)get (family + juce::String (7))) << family; // other steps untouched
    }
}

TEST_F (StepColumnActionTest, ARightClickOnStepFivesSwingLockCopiesItToTheOtherFifteenOnly)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor();
    state().setProperty (juce::Identifier ("tabstep"), 2, nullptr);
    auto& t = build();
    for (int n = 1; n <= 16; ++n)
        for (auto* family : lockFamilies)
            set (family + juce::String (n), false);
    // Set after the loop that clears every lock, or it would be cleared too.
    set ("2q11", true); // a velocity lock elsewhere stays as it is

    DesktopWindow window (holder);
    auto& column = t.column (5);
    auto& lock = column.getLockButton (UIStep::swingSection);
    const auto at = holder.getLocalArea (&lock, lock.getLocalBounds()).toFloat().getCentre();
    // The lock is hidden until the mouse is over its lane, so the hover is updated by hand before
    // the click, which would otherwise miss it.
    window.mouseMove (at);
    column.updateMouseHover();
    ASSERT_TRUE (lock.isVisible());
    window.click (at, juce::ModifierKeys::rightButtonModifier);
    pumpMessages();

    for (int n = 1; n <= 16; ++n)
    {
        EXPECT_TRUE ((bool)get ("2r" + juce::String (n))) << n;
        for (auto* family : lockFamilies)
            if (juce::String (family) != "2r")
            {
                EXPECT_EQ ((bool)get (family + juce::String (n)), juce::String (family) == "2q" && n == 11)
                    << family << n;
            }
    }
}

TEST_F (StepColumnActionTest, StepCopyFromStepNineOntoStepThreeReloadsWithoutAnEdit)
{
    VARNIX_REQUIRE_DISPLAY();
    for (bool linkReady : { true, false })
    {
        SCOPED_TRACE (linkReady ? "device ready" : "device not ready");
        if (tab != nullptr)
            holder.removeChildComponent (tab.get());
        // The tab goes before the processor it refers to, and the processor is dropped so that
        // each round starts from fresh state.
        tab.reset();
        processor.reset();
        makeProcessor (Edition::maxForLive);
        processor->getDeviceSession().setLinkStateForTesting (true, linkReady ? 70 : 0, linkReady ? 3 : 0, linkReady);
        processor->loadPattern (2);
        auto& t = build();
        set ("1k9", 77);
        set ("1k3", 10);
        set ("1k12", 55); // an unsaved edit elsewhere
        // Zeroed after the three writes above, so a stamp found at the end can come only from the
        // copy.
        processor->getEditStamps().patternEditTime = 0;
        // As while an editor is open: its timer, not the drain loop, takes the refresh.
        processor->getEditStamps().patternEditTracking = true;
        // Taking both requests clears what the load and the setup raised; the checks at the end
        // then see what the copy itself raised.
        processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh);
        processor->takeRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);

        DesktopWindow window (holder);
        auto& caption = t.column (3).getNumberCaption();
        const auto at = holder.getLocalArea (&caption, caption.getLocalBounds()).toFloat().getCentre();
        window.mouseDown (at, juce::ModifierKeys::rightButtonModifier);
        window.mouseUp (at);
        pumpMessages();
        auto* box = t.column (3).getCopyPopup();
        ASSERT_NE (box, nullptr);
        auto& content = dynamic_cast<PopupContentCopyPattern&> (box->getContent());
        // "From" makes step 3 the target, and the click on number 9 then copies at once, with no
        // copy button pressed.
        content.getFromButton().triggerClick();
        pumpMessages();
        content.getNumberButton (9).triggerClick();
        pumpMessages();

        auto& config = processor->getSequencerConfig();
        EXPECT_EQ (config.steps[3].velocity.get(), 77);
        EXPECT_EQ (config.steps[9].velocity.get(), 77);
        EXPECT_EQ (config.steps[12].velocity.get(), 55);
        EXPECT_EQ (processor->getCurrentPattern(), 2);
        // The editor's timer refreshes the tree from the engine and marks no edit.
        EXPECT_TRUE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
        EXPECT_TRUE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));
        EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), 0);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return t.column (3).getCopyPopup() == nullptr; })) << "the popup did not close";
    }
}
} // namespace

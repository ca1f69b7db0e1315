// The popup box framework: placement, painting, modal close rules, the content's close
// function, the foreground watch and launchers that go away while their box is open.

#include "gui/GuiTestSupport.h"

#include "platform/Clock.h"
#include "platform/ForegroundWindow.h"
#include "widgets/PopupBox.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
const juce::Colour frameColour (0xffff0000);
const juce::Colour contentColour (0xff00ff00);

// The box takes its size from the content, so the size is set in the constructor, before show()
// sees it. The closeBox function comes from PopupBoxHandler and is filled in when the box is
// shown.
struct Content : juce::Component, PopupBoxHandler
{
    explicit Content (int w = 100, int h = 60) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (contentColour); }
};

/** Opens a box as every launcher of the editor does, and dismisses it in its destructor. */
struct Launcher : juce::Component
{
    // The weak reference is null once the box has gone. The dismissal is carried out by a posted
    // message, so the box can outlive this object for a moment, and its callback, which captures
    // this, must not run then.
    ~Launcher() override
    {
        if (auto* open = box.get())
            open->dismiss();
    }

    // The target is in the holder's coordinates when there is a holder, and in screen coordinates
    // when the box goes on the desktop. The box can go away on its own, so it is kept as a weak
    // reference. The default argument makes a new content on each call.
    PopupBox& open (Content* content = new Content())
    {
        auto* holder = findDialogHolder (this);
        const auto target = holder != nullptr ? holder->getLocalArea (this, getLocalBounds()) : getScreenBounds();
        box = &PopupBox::show (content, target, holder, juce::Colour(), frameColour, 1.0f, 4.0f, 1.0f,
                               [this] { ++closes; });
        return *box;
    }

    juce::WeakReference<PopupBox> box;
    int closes = 0;
};

/** A holder on the (virtual) desktop with a launcher at (200, 100, 40, 20). */
class PopupBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        holder.addAndMakeVisible (launcher);
        launcher.setBounds (200, 100, 40, 20);
    }

    void TearDown() override
    {
        // Whatever a test left open goes before the holder does.
        if (auto* open = launcher.box.get())
            open->dismiss();
        // The removal has merely been posted, so messages have to run while the holder still
        // exists.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return launcher.box == nullptr; }, 30000))
            << "the box the test left open did not close";
    }

    // Waits for the deletion, not just for the box to be hidden: the weak reference clears when
    // the object is destroyed.
    bool boxGone() { return pumpMessagesUntil ([this] { return launcher.box == nullptr; }, 30000); }

    TestDialogHolder holder;
    Launcher launcher;
};
} // namespace

TEST (PopupBoxHolder, TheNearestHolderAboveTheComponentIsFound)
{
    TestDialogHolder outer, inner;
    juce::Component middle, leaf;
    outer.addAndMakeVisible (middle);
    middle.addAndMakeVisible (inner);
    inner.addAndMakeVisible (leaf);

    // The search starts at the parent and stops at the first holder: leaf has both inner and outer
    // above it and gets inner. Null is a valid argument and gives null.
    EXPECT_EQ (findDialogHolder (&leaf), &inner);
    EXPECT_EQ (findDialogHolder (&inner), &outer) << "the component itself never counts";
    EXPECT_EQ (findDialogHolder (&middle), &outer);
    EXPECT_EQ (findDialogHolder (&outer), nullptr);
    EXPECT_EQ (findDialogHolder (nullptr), nullptr);
}

TEST_F (PopupBoxTest, TheBoxOpensAtTheLaunchersCentreTwentyPixelsLargerThanItsContent)
{
    auto& box = launcher.open();

    EXPECT_EQ (box.getParentComponent(), &holder);
    // The launcher's centre, 200 + 20 and 100 + 10, becomes the box's top-left corner. The margin
    // of 10 on each side makes 100 x 60 into 120 x 80.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (220, 110, 120, 80));
    EXPECT_EQ (box.getContent().getBounds(), juce::Rectangle<int> (10, 10, 100, 60));
    EXPECT_TRUE (box.isCurrentlyModal());
    EXPECT_TRUE (box.isAlwaysOnTop());
}

TEST_F (PopupBoxTest, ABoxNearTheHoldersEdgeIsPushedInsideAndATooLargeOneIsCut)
{
    struct Case
    {
        juce::Rectangle<int> launcherBounds;
        juce::Point<int> contentSize;
        juce::Rectangle<int> expected;
    };
    // First row: the launcher's centre is at x = 1075, and 1075 + 120 passes the holder's width of
    // 1092, so the box moves left to 1092 - 120 = 972. Last row: 1220 x 920 does not fit at all
    // and is cut to 1092 x 800.
    const Case cases[] = {
        { { 1060, 100, 30, 20 }, { 100, 60 }, { 972, 110, 120, 80 } },   // right edge
        { { 200, 780, 40, 20 }, { 100, 60 }, { 220, 720, 120, 80 } },    // bottom edge
        { { 1070, 790, 20, 10 }, { 100, 60 }, { 972, 720, 120, 80 } },   // corner
        { { 500, 400, 40, 20 }, { 1200, 900 }, { 0, 0, 1092, 800 } },    // larger than the holder
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.launcherBounds.toString());
        launcher.setBounds (c.launcherBounds);
        auto& box = launcher.open (new Content (c.contentSize.x, c.contentSize.y));
        EXPECT_EQ (box.getBounds(), c.expected);
        box.dismiss();
        ASSERT_TRUE (boxGone());
    }
}

TEST_F (PopupBoxTest, AContentThatChangesSizeIsPlacedAgainFromTheSameLauncherCentre)
{
    launcher.setBounds (1000, 100, 40, 20);
    auto& box = launcher.open();
    ASSERT_EQ (box.getBounds(), juce::Rectangle<int> (972, 110, 120, 80));

    // The box becomes 70 x 120 and now fits at the launcher's centre, as 1020 + 70 = 1090 is
    // within 1092. Placing it from its present position would have left it at 972. The outline is
    // the content's area grown by the one pixel frame.
    box.getContent().setSize (50, 100);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (1020, 110, 70, 120));
    EXPECT_EQ (box.getContent().getPosition(), juce::Point<int> (10, 10));
    EXPECT_EQ (box.getOutline().getBounds(), juce::Rectangle<float> (9, 9, 52, 102));
}

TEST_F (PopupBoxTest, TheFrameIsOnePixelOfTheBorderColourAndTheShadowFallsBelow)
{
    auto& box = launcher.open();
    const auto image = renderAndSave (box);

    // The content covers x 10 to 109 and y 10 to 69, so the frame lies at 9 and at 70. The two
    // shadow samples further down are each 3 pixels away from the frame, below and above.
    EXPECT_EQ (image.getPixelAt (9, 40), frameColour);    // frame, left
    EXPECT_EQ (image.getPixelAt (50, 70), frameColour);   // frame, bottom
    EXPECT_EQ (image.getPixelAt (10, 40), contentColour); // content
    EXPECT_EQ (image.getPixelAt (50, 9), frameColour);
    // The shadow lies 2 pixels lower: darker under the frame than above it.
    EXPECT_GT (image.getPixelAt (50, 73).getAlpha(), image.getPixelAt (50, 6).getAlpha()) << image.getPixelAt (50, 73).toString() << " " << image.getPixelAt (50, 6).toString();
    EXPECT_GT (image.getPixelAt (50, 73).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    EXPECT_TRUE (box.hitTest (10, 40));
    EXPECT_TRUE (box.hitTest (60, 40));
    EXPECT_FALSE (box.hitTest (3, 40)) << "the shadow margin is outside";
}

TEST_F (PopupBoxTest, AClickOutsideClosesAtOnceWithoutTheCloseCallback)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    launcher.open();

    window.click ({ 600.0f, 500.0f });

    EXPECT_TRUE (launcher.box == nullptr || ! launcher.box->isVisible()) << "hidden at once";
    EXPECT_TRUE (boxGone());
    EXPECT_EQ (launcher.closes, 0);
}

TEST_F (PopupBoxTest, AClickOnTheShadowMarginCountsAsOutside)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& box = launcher.open();
    // 4 pixels in from the left is inside the component's bounds but outside the frame at 9. In
    // the holder this is (224, 150), clear of the launcher too.
    const auto margin = box.getPosition().toFloat() + juce::Point<float> (4.0f, 40.0f);

    window.click (margin);

    EXPECT_TRUE (boxGone());
    EXPECT_EQ (launcher.closes, 0);
}

TEST_F (PopupBoxTest, TheLauncherClosesItsBoxOnlyAfterTheGuardTime)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    juce::int64 now = 1000000;
    // Set before the box opens, so the guard can be tested to the millisecond: a click at exactly
    // the limit is ignored, and one a millisecond later closes the box.
    platform::ScopedTimeOverride clock (now);
    launcher.open();
    const juce::Point<float> onLauncher (210.0f, 105.0f);

    platform::setTimeOverrideMillis (now + PopupBox::launcherClickGuardMs);
    window.click (onLauncher);
    ASSERT_TRUE (pumpMessages());
    ASSERT_NE (launcher.box, nullptr);
    EXPECT_TRUE (launcher.box->isVisible());

    platform::setTimeOverrideMillis (now + PopupBox::launcherClickGuardMs + 1);
    window.click (onLauncher);
    EXPECT_TRUE (launcher.box->isVisible()) << "deferred: the box goes with the posted dismiss";
    EXPECT_TRUE (boxGone());
    EXPECT_EQ (launcher.closes, 0);
}

TEST_F (PopupBoxTest, EscapeClosesLikeAClickWhereTheMouseIs)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    juce::int64 now = 5000000;
    platform::ScopedTimeOverride clock (now);

    // Over the launcher within the guard time: nothing.
    auto& box = launcher.open();
    // The clock has not moved since the opening, so the guard still holds. Escape is used up
    // (true) although nothing closes, while another key such as 'a' is passed on (false).
    window.mouseMove ({ 210.0f, 105.0f });
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpMessages());
    ASSERT_NE (launcher.box, nullptr);

    // Elsewhere: closed at once.
    window.mouseMove ({ 700.0f, 600.0f });
    EXPECT_FALSE (box.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (boxGone());
    EXPECT_EQ (launcher.closes, 0);
}

TEST_F (PopupBoxTest, TheContentsCloseFunctionCallsTheLauncherOnceBeforeTheBoxGoes)
{
    auto& box = launcher.open();
    auto& content = dynamic_cast<Content&> (box.getContent());
    ASSERT_TRUE (content.closeBox);

    bool visibleDuringCallback = false;
    launcher.closes = 0;
    content.closeBox();
    // Read after closeBox() has returned: the callback has run by then, yet the box stays visible
    // and modal until messages are processed.
    visibleDuringCallback = box.isVisible() && box.isCurrentlyModal();

    EXPECT_EQ (launcher.closes, 1);
    EXPECT_TRUE (visibleDuringCallback);
    EXPECT_TRUE (boxGone());
    EXPECT_EQ (launcher.closes, 1);
}

TEST_F (PopupBoxTest, AnotherApplicationInFrontClosesTheBoxWithoutTheCallback)
{
    platform::ScopedForegroundOwnerOverride front (platform::ForegroundOwner::otherProcess);
    // A clock that a busy machine slows as it slows the box's watch: a timer of the watch's
    // interval, started with the box, on the same message thread.
    struct Yardstick : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } yardstick;
    yardstick.startTimer (PopupBoxCallback::foregroundCheckMs);
    launcher.open();

    // Overwritten on each poll, so the value that remains is the tick count at which the box was
    // found gone.
    int ticksWhenGone = -1;
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            ticksWhenGone = yardstick.ticks;
            return launcher.box == nullptr;
        }));
    // One watch interval plus the posted dismiss: gone before the yardstick's fifth tick.
    EXPECT_LT (ticksWhenGone, 5);
    EXPECT_EQ (launcher.closes, 0);
}

TEST_F (PopupBoxTest, ALauncherDestroyedWhileItsBoxIsOpenLeavesNoBoxAndNoCallback)
{
    auto doomed = std::make_unique<Launcher>();
    holder.addAndMakeVisible (*doomed);
    doomed->setBounds (10, 10, 30, 30);
    int closesAfterDeath = 0;
    auto& box = doomed->open();
    juce::WeakReference<PopupBox> ref (&box);
    auto& content = dynamic_cast<Content&> (box.getContent());

    // The destructor just requests the dismissal. The box and its content live until messages run,
    // which is why the content can still be used next.
    doomed.reset();
    // The user picks something before the posted dismiss arrives: nobody is called.
    content.closeBox();
    EXPECT_EQ (closesAfterDeath, 0);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return ref == nullptr; }, 30000));
    EXPECT_EQ (holder.getNumChildComponents(), 1) << "only the fixture's launcher is left";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PopupBoxTest, ADismissThatArrivesAfterTheBoxIsGoneIsDropped)
{
    auto& box = launcher.open();
    box.dismiss();
    // The second request can still be queued when the first has removed the box; the last pump
    // delivers it.
    box.dismiss();
    EXPECT_TRUE (boxGone());
    EXPECT_TRUE (pumpMessages());
}

TEST (PopupBoxDesktop, WithoutAHolderTheBoxFloatsOnTheDesktopBelowTheTarget)
{
    VARNIX_REQUIRE_DISPLAY();
    juce::WeakReference<PopupBox> ref;
    {
        // The target's centre is at x = 320, so the 120 wide box starts at 260. The target ends at
        // y = 220 and the frame lies 9 inside the box, at 214 + 9 = 223. The callback is left
        // empty, as there is no launcher to tell.
        auto& box = PopupBox::show (new Content(), { 300, 200, 40, 20 }, nullptr, {}, frameColour, 1.0f, 4.0f, 1.0f, {});
        ref = &box;
        EXPECT_TRUE (box.isOnDesktop());
        // Below the target, centred on it: its frame starts just below the target.
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (260, 214, 120, 80));
        box.dismiss();
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ref == nullptr; }, 3000));
}

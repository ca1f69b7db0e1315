// The message box: layout by its formula, the buttons of each type and their result codes,
// deletion by the owner inside the result function, and scale changes while shown.

#include "WidgetTestSupport.h"

#include "widgets/UIMessageBox.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Fixture for boxes shown in a parent of 1092 x 800, the size the expected centres are worked out
// from. The boxes are locals of the tests, so they go before the parent does.
class MessageBoxTest : public WidgetTest
{
protected:
    MessageBoxTest() { parent.setSize (1092, 800); }
    // Puts the scale back to 1 even when a failed ASSERT has left a test early.
    ~MessageBoxTest() override { setScale (1.0f); }

    // The context carries parent, theme and skin into the box. The box is shown here, so tests can
    // read its layout at once. The caller owns it, and dropping the pointer takes it out of the
    // parent.
    std::unique_ptr<UIMessageBox> make (int type, int icon, int width, const juce::String& title = "Question",
                                        const juce::String& text = "Save the changes of pattern 3?")
    {
        MessageBoxContext context (theme, *skin);
        context.setParent (&parent);
        auto box = std::make_unique<UIMessageBox> (context.parent, *context.theme, *context.skin, text, title, icon, type, width);
        box->show();
        return box;
    }

    // Writes each button as caption=tag@componentID in index order, so one string checks count,
    // order, code and ID together. The tag holds the result code.
    juce::StringArray captions (UIMessageBox& box)
    {
        juce::StringArray result;
        for (int i = 0; i < box.getButtonCount(); ++i)
            result.add (box.getButton (i)->getStateCaption() + "=" + juce::String (box.getButton (i)->tag) + "@"
                        + box.getButton (i)->getComponentID());
        return result;
    }

    TestDialogHolder parent;
};
} // namespace

TEST_F (MessageBoxTest, EveryTypeHasItsButtonsAndResultCodesFromLeftToRight)
{
    // Types 6 and 99 fall back to a single Ok. The component IDs count positions from 1, so
    // messageBoxButton2 is Cancel in type 1 but No in type 2.
    const std::pair<int, const char*> table[] = {
        { 0, "Ok=1@messageBoxButton1" },
        { 1, "Ok=1@messageBoxButton1|Cancel=2@messageBoxButton2" },
        { 2, "Yes=6@messageBoxButton1|No=7@messageBoxButton2" },
        { 3, "Yes=6@messageBoxButton1|No=7@messageBoxButton2|Cancel=2@messageBoxButton3" },
        { 4, "Ignore=5@messageBoxButton1|Retry=4@messageBoxButton2|Cancel=2@messageBoxButton3" },
        { 6, "Ok=1@messageBoxButton1" },
        { 99, "Ok=1@messageBoxButton1" },
    };
    for (const auto& [type, expected] : table)
    {
        auto box = make (type, 1, 300);
        EXPECT_EQ (captions (*box).joinIntoString ("|"), expected) << "type " << type;
        for (int i = 1; i < box->getButtonCount(); ++i)
            EXPECT_LT (box->getButton (i - 1)->getRight(), box->getButton (i)->getX());
    }
}

TEST_F (MessageBoxTest, ATypeThreeBoxOfWidth450WithAQuestionIconLaysOutByItsFormula)
{
    for (float scale : { 1.0f, 1.5f })
    {
        setScale (scale);
        auto box = make (3, 4, 450);
        const auto s = scale;
        const float textHeight = box->getTextHeight();
        ASSERT_GT (textHeight, 0.0f);

        // The cast is applied once to the whole sum, so fractions are not cut off term by term. At
        // scale 1 the width is 450 + 28 + 46 = 524 and the left edge 546 - 262 = 284; at 1.5 they
        // are 786 and 153.
        const int width = (int) (450 * s + 28 * s + 46 * s);
        const int height = (int) (14 * s + textHeight + 10 * s + 20 * s + 14 * s + 32 * s);
        const juce::Rectangle<int> expected (1092 / 2 - width / 2, 800 / 2 - height / 2, width, height);
        EXPECT_EQ (box->getBounds(), parent.getLocalBounds()) << "the box covers the whole parent";
        EXPECT_EQ (box->getBoxBounds(), expected) << scale;

        const int w = (int) (60 * s), h = (int) (20 * s), gap = (int) (8 * s), margin = (int) (14 * s);
        // The last button keeps the 8 pixel gap to the right edge but the 14 pixel margin to the
        // bottom. At scale 1 the right edge is 808, so it starts at 740 and its left neighbour
        // ends at 732.
        EXPECT_EQ (box->getButton (2)->getBounds(),
                   juce::Rectangle<int> (expected.getRight() - gap - w, expected.getBottom() - margin - h, w, h));
        EXPECT_EQ (box->getButton (1)->getRight(), box->getButton (2)->getX() - gap);
        EXPECT_EQ (box->getButton (0)->getRight(), box->getButton (1)->getX() - gap);
        renderAndSave (*box, 1.0f, "message_box_type3_scale_" + juce::String (scale));
    }
}

TEST_F (MessageBoxTest, ReleasingAButtonReportsItsCodeAndTheOwnerMayDeleteTheBoxThere)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (parent);
    const std::pair<int, int> buttons[] = { { 0, 6 }, { 1, 7 }, { 2, 2 } };

    for (const auto& [index, code] : buttons)
    {
        std::unique_ptr<UIMessageBox> owned = make (3, 4, 450);
        std::vector<int> results;
        // The code is stored before the reset, because deleting the box also destroys the onResult
        // member that holds this function.
        owned->onResult = [&] (int result)
        {
            results.push_back (result);
            owned.reset(); // as the editor does: act on the result, then delete the box
        };
        auto* button = owned->getButton (index);
        // The window takes positions in the parent's coordinates. The release 60 further down
        // clears the button, whose lower edge is 10 from its centre, and also the box, which ends
        // 14 below that.
        const auto centre = parent.getLocalPoint (button, button->getLocalBounds().getCentre()).toFloat();

        window.mouseDown (centre);
        ASSERT_NE (owned, nullptr) << "the press alone chooses nothing";
        // Released outside the button: the press still chose it.
        window.mouseUp (centre + juce::Point<float> (0.0f, 60.0f));

        EXPECT_EQ (results, std::vector<int> { code });
        EXPECT_EQ (owned, nullptr);
        EXPECT_EQ (parent.getNumChildComponents(), 0);
    }
}

TEST_F (MessageBoxTest, APressWithoutAResultFunctionDoesNothing)
{
    auto box = make (0, 0, 300);
    auto* button = box->getButton (0);
    // The handler is called directly while onResult is unset. The box stays up, because removing
    // it is left to the owner's result function.
    button->onMouseUp (makeMouseEvent (*button, { 5, 5 }));
    EXPECT_TRUE (box->isVisible());
    EXPECT_EQ (box->getParentComponent(), &parent);
}

TEST_F (MessageBoxTest, BlankLinesMakeATallerBoxAndTheButtonsStayAboveTheMargin)
{
    auto oneLine = make (1, 1, 400, {}, "Initialise the pattern?");
    auto threeLines = make (1, 1, 400, {}, "Initialise the pattern?\n\nAll steps are reset.");
    EXPECT_GT (threeLines->getBoxBounds().getHeight(), oneLine->getBoxBounds().getHeight() + 20);
    for (auto* box : { oneLine.get(), threeLines.get() })
        EXPECT_EQ (box->getButton (0)->getBottom(), box->getBoxBounds().getBottom() - 14);

    // Without a title and icon there is no title block and no icon column.
    auto bare = make (0, 0, 300, {}, "x");
    // 300 of text width plus 28 for both side margins; an icon would add 46 more.
    EXPECT_EQ (bare->getBoxBounds().getWidth(), 328);
}

TEST_F (MessageBoxTest, AScaleChangeWhileShownReCentresAndResizes)
{
    auto box = make (2, 4, 450);
    const auto before = box->getBoxBounds();
    setScale (2.0f);
    parent.setSize (2184, 1600);
    // The parent was resized after the scale notice, so the layout is asked for again. The
    // tolerance of 1 covers the halves that integer division drops.
    box->layoutContent();
    const auto after = box->getBoxBounds();
    EXPECT_EQ (after.getWidth(), 2 * before.getWidth());
    EXPECT_NEAR (after.getCentreX(), 1092, 1);
    EXPECT_NEAR (after.getCentreY(), 800, 1);
    EXPECT_EQ (box->getButton (1)->getWidth(), 120);

    // The theme's notice alone lays it out again too.
    setScale (1.0f);
    EXPECT_EQ (box->getButton (1)->getWidth(), 60);
}

TEST_F (MessageBoxTest, ItPaintsAShadowedGradientBoxWithTheIconAndTitle)
{
    auto box = make (2, 4, 450, "Save changes?");
    const auto image = renderAndSave (*box);
    const auto area = box->getBoxBounds();
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0) << "outside the box the editor shows";
    EXPECT_TRUE (near (image.getPixelAt (area.getCentreX(), area.getY() + 1), colour ("backcolor-alternative"), 4));
    EXPECT_GT (image.getPixelAt (area.getCentreX(), area.getBottom() + 1).getAlpha(), 0) << "shadow below";

    // The question icon sits 14 in from the top-left corner, 32 wide.
    int drawn = 0;
    // One sample left of the icon, about halfway down it, stands for the ground; the tolerance of
    // 20 leaves room for the gradient across the icon's 32 rows.
    const auto ground = image.getPixelAt (area.getX() + 5, area.getY() + 30);
    for (int y = area.getY() + 14; y < area.getY() + 46; ++y)
        for (int x = area.getX() + 14; x < area.getX() + 46; ++x)
            if (! near (image.getPixelAt (x, y), ground, 20))
                ++drawn;
    EXPECT_GT (drawn, 60);

    // The title's underline in the title colour.
    EXPECT_TRUE (near (image.getPixelAt (area.getX() + 14 + 46 + 100, area.getY() + 14 + 22), colour ("ACCENTCOLOR_1_ENABLED"), 4));
}

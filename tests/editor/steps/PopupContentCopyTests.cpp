/*
 * Drives the copy popup without opening a window: it builds it on a shared vector of rows, clicks
 * list rows and header directly, then checks layout, images, enabled state and painted pixels. The
 * test keeps its own pointer to the rows, so a tick made by the popup can be read back from the
 * vector. Rows must be made before the popup that receives them. The last constructor argument
 * chooses multiple selection, with header box and button, or single selection, which has neither.
 */
#include "editor/steps/PopupContentCopy.h"
#include "gui/GuiTestSupport.h"
#include "theme/SkinImageBuilder.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
class PopupContentCopyTest : public ::testing::Test
{
protected:
    PopupContentCopyTest()
    {
        // The theme is loaded first because the skin images are built from it.
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
    }

    // Step numbers start at 1, so the default accentStep of 0 marks no row. Step n sits at index n
    // - 1.
    void makeRows (int count, int accentStep = 0)
    {
        // A new vector replaces the old one on each call, so rows given to an earlier popup are
        // not altered.
        rows = std::make_shared<std::vector<PopupListRow>>();

        for (int i = 1; i <= count; ++i)
            rows->push_back ({ i, "Step " + juce::String (i), false, i == accentStep });
    }

    /** Clicks a row as the list item does: the model ticks it, then reports the click. */
    static void clickRow (PopupContentCopy& content, int row)
    {
        // With no existing component passed in, the model creates one and the caller must delete
        // it.
        auto* item = content.getModel().refreshComponentForRow (row, false, nullptr);
        ASSERT_NE (item, nullptr);
        // Ownership is taken before the cast, so a failed assertion below still frees the item.
        std::unique_ptr<juce::Component> owned (item);
        auto* listItem = dynamic_cast<PopupListModel::ListItem*> (item);
        ASSERT_NE (listItem, nullptr);
        listItem->setSize (82, 22);
        const juce::Point<float> centre (40.0f, 11.0f);
        sendMouseUp (*listItem, centre, centre);
    }

    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
    std::shared_ptr<std::vector<PopupListRow>> rows;
};
} // namespace

TEST_F (PopupContentCopyTest, SizesFollowTheRowsAndTheMode)
{
    makeRows (0);
    PopupContentCopy empty (theme, *skin, rows, "copy to:", true);
    EXPECT_EQ (empty.getWidth(), 82);
    // With no rows only the 26 pixel title and the 28 pixel footer remain. An empty list counts as
    // unticked, not as all ticked.
    EXPECT_EQ (empty.getHeight(), 26 + 28);
    EXPECT_EQ (empty.getHeader()->getImageName(), "CHECKBOX_UNCHECKED_ENABLED");
    EXPECT_FALSE (empty.getActionButton()->isEnabled());
    // A margin of 4 on each side gives 82 - 8 = 74 wide and 28 - 8 = 20 high, starting at 26 + 4 =
    // 30.
    EXPECT_EQ (empty.getActionButton()->getBounds(), juce::Rectangle<int> (4, 30, 74, 20));

    makeRows (3);
    PopupContentCopy single (theme, *skin, rows, "copy from:", false);
    EXPECT_EQ (single.getHeight(), 3 * 22 + 26);
    EXPECT_EQ (single.getHeader(), nullptr);
    EXPECT_EQ (single.getActionButton(), nullptr);
    EXPECT_EQ (single.getListBox().getBounds(), juce::Rectangle<int> (0, 26, 82, 66));

    // Each measure scales by itself: 82 to 123, 22 to 33, 26 to 39 and 28 to 42, so the height is
    // 495 + 39 + 42 = 576.
    theme.setScale (1.5f);
    makeRows (15);
    PopupContentCopy scaled (theme, *skin, rows, "copy to:", true);
    EXPECT_EQ (scaled.getWidth(), 123);
    EXPECT_EQ (scaled.getHeight(), 15 * 33 + 39 + 42);
    EXPECT_EQ (scaled.getHeader()->getBounds(), juce::Rectangle<int> (0, 0, 33, 39));
    EXPECT_EQ (scaled.getListBox().getRowHeight(), 33);
    renderAndSave (scaled, 1.0f, "PopupContentCopy_1.5");
}

TEST_F (PopupContentCopyTest, HeaderTicksAllOrNoneAndTheCopyButtonFollows)
{
    makeRows (3);
    PopupContentCopy content (theme, *skin, rows, "copy to:", true);
    int closes = 0;
    content.closeBox = [&closes] { ++closes; };

    // One tick out of three gives the header its mixed image and is enough to enable the button.
    clickRow (content, 0);
    EXPECT_TRUE ((*rows)[0].checked);
    EXPECT_EQ (content.getHeader()->getImageName(), "CHECKBOX_CHECKED_ALT");
    EXPECT_TRUE (content.getActionButton()->isEnabled());

    clickRow (content, 1);
    clickRow (content, 2);
    EXPECT_EQ (content.getHeader()->getImageName(), "CHECKBOX_CHECKED");
    EXPECT_EQ (closes, 0); // ticking never closes in multiple selection

    const juce::Point<float> centre (11.0f, 13.0f);
    sendMouseUp (*content.getHeader(), centre, centre);
    EXPECT_FALSE ((*rows)[0].checked || (*rows)[1].checked || (*rows)[2].checked);
    EXPECT_FALSE (content.getActionButton()->isEnabled());
    EXPECT_EQ (content.getHeader()->getImageName(), "CHECKBOX_UNCHECKED_ENABLED");

    clickRow (content, 1);
    sendMouseUp (*content.getHeader(), centre, centre); // one unticked: all ticked
    EXPECT_TRUE ((*rows)[0].checked && (*rows)[1].checked && (*rows)[2].checked);

    // triggerClick only posts a message, so the count changes once the queue is pumped.
    content.getActionButton()->triggerClick();
    pumpMessages();
    EXPECT_EQ (closes, 1);
}

TEST_F (PopupContentCopyTest, SingleSelectionClosesOnTheClickedRowAlone)
{
    // The fourth row starts ticked, to show that clicking another row clears it.
    makeRows (4);
    (*rows)[3].checked = true;
    PopupContentCopy content (theme, *skin, rows, "copy from:", false);
    int closes = 0;
    content.closeBox = [&closes] { ++closes; };

    clickRow (content, 1);
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE ((*rows)[1].checked);
    EXPECT_FALSE ((*rows)[3].checked);
}

TEST_F (PopupContentCopyTest, PaintsTitleBarFooterAndAccentRows)
{
    makeRows (3, 2);
    PopupContentCopy content (theme, *skin, rows, "copy to:", true);
    const auto image = renderAndSave (content);

    EXPECT_EQ (image.getPixelAt (60, 2), theme.getColour ("backcolor-main"));
    EXPECT_EQ (image.getPixelAt (60, 25), theme.getColour ("backcolor-foundation")); // line under the title
    // The popup is 26 + 66 + 28 = 120 high, so this samples y 118, in the footer and left of the
    // button, which starts at x 4.
    EXPECT_EQ (image.getPixelAt (1, content.getHeight() - 2), theme.getColour ("backcolor-main"));

    // Row 2 (step 2) is drawn in the accent colour, row 1 in the text colour.
    auto hasColour = [&image] (juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    return true;
        return false;
    };

    const auto accent = theme.getColour ("ACCENTCOLOR_1_ENABLED");
    // The second row covers y 48 to 69. The area skips the first 26 pixels of the row and ends at
    // the popup's right edge, 82.
    EXPECT_TRUE (hasColour ({ 26, 26 + 22, 56, 22 }, accent));
    EXPECT_FALSE (hasColour ({ 26, 26, 56, 22 }, accent));
}

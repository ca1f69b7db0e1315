// The dialog base: geometry, painting and the close rules.

#include "gui/GuiTestSupport.h"

#include "theme/SkinImageBuilder.h"
#include "widgets/UIDialog.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
class DialogTest : public ::testing::Test
{
protected:
    DialogTest()
    {
        // The density is fixed while the theme loads. The tests count on a scale of 1 afterwards,
        // where the dialog measures 1092 by 800.
        ScopedMainDisplayDensity display (96.0);
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
    }

    std::unique_ptr<UIDialog> makeDialog()
    {
        auto dialog = std::make_unique<UIDialog> ("dialogTest", theme, *skin, nullptr, [this] { ++closes; });
        dialog->setBounds (0, 0, (int) (1092 * theme.getScale()), (int) (800 * theme.getScale()));
        return dialog;
    }

    void click (UIDialog& dialog, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Only the press is sent: the dialog decides about closing on mouse down and does not wait
        // for the release.
        sendMouseDown (dialog, at, mods);
    }

    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
    int closes = 0;
};

/** A dialog that only closes through its own buttons, and one that may refuse. */
struct SettingsLikeDialog : UIDialog
{
    using UIDialog::UIDialog;
    bool closesOnAnyClick() override { return false; }
    bool canClose() override { return allowClose; }
    bool allowClose = true;
};
} // namespace

TEST_F (DialogTest, TheDefaultBoxLeavesAHundredPixelMarginAndFollowsTheScale)
{
    auto dialog = makeDialog();
    // 100 pixels are taken off on every side: 1092 - 200 = 892 and 800 - 200 = 600.
    EXPECT_EQ (dialog->getDialogBounds(), juce::Rectangle<int> (100, 100, 892, 600));

    // The dialog keeps its 1092 by 800 bounds here, yet the box becomes 1784 wide. It is worked
    // out from fixed measures times the theme's current scale, not from the component's size. At
    // 1.25 the margin is 125 and the width 892 * 1.25 = 1115.
    theme.setScale (2.0f);
    EXPECT_EQ (dialog->getDialogBounds(), juce::Rectangle<int> (200, 200, 1784, 1200));
    theme.setScale (1.25f);
    EXPECT_EQ (dialog->getDialogBounds(), juce::Rectangle<int> (125, 125, 1115, 750));
}

TEST_F (DialogTest, ItPaintsAVerticalGradientABorderAndAShadowBelow)
{
    auto dialog = makeDialog();
    const auto image = renderAndSave (*dialog);
    const auto top = theme.getColour ("THEME_BACKCOLOR_DIALOG");
    const auto bottom = theme.getColour ("THEME_BACKCOLOR_DIALOG2");
    const auto border = theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED");

    // Gradient from the top colour at the box's top edge to the second at its bottom.
    const auto nearTop = image.getPixelAt (500, 102);
    const auto nearBottom = image.getPixelAt (500, 697);
    EXPECT_NEAR (nearTop.getRed(), top.getRed(), 2);
    EXPECT_NEAR (nearBottom.getRed(), bottom.getRed(), 2);
    EXPECT_GT (image.getPixelAt (500, 300).getRed(), image.getPixelAt (500, 600).getRed());

    // The border: the box's outermost pixel, crisp.
    EXPECT_EQ (image.getPixelAt (100, 400), border);
    // The last column is 100 + 892 - 1 = 991 and the last row 100 + 600 - 1 = 699.
    EXPECT_EQ (image.getPixelAt (991, 400), border);
    EXPECT_EQ (image.getPixelAt (500, 699), border);
    // The next pixel inwards must already differ, so the border is exactly one pixel wide.
    EXPECT_NE (image.getPixelAt (101, 400), border);
    // The shadow falls below the box, not above it.
    EXPECT_GT (image.getPixelAt (500, 701).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (500, 96).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0) << "outside the box the editor shows through";
}

TEST_F (DialogTest, EqualColoursGiveAFlatFillAndNoBorder)
{
    // A value starting with @ takes the colour of the key it names, so the second gradient colour
    // and the border both become equal to the first.
    theme.setValue ("THEME_BACKCOLOR_DIALOG2", "@THEME_BACKCOLOR_DIALOG");
    theme.setValue ("THEME_CONTROL_BORDERCOLOR_ENABLED", "@THEME_BACKCOLOR_DIALOG");
    auto dialog = makeDialog();
    const auto image = renderComponent (*dialog);
    const auto fill = theme.getColour ("THEME_BACKCOLOR_DIALOG");

    for (int y : { 101, 102, 400, 698 })
        EXPECT_EQ (image.getPixelAt (500, y), fill) << y;
    EXPECT_EQ (image.getPixelAt (100, 400), fill);
}

TEST_F (DialogTest, ByDefaultAnyLeftClickClosesAndARightClickNever)
{
    auto dialog = makeDialog();
    click (*dialog, { 500, 400 }, juce::ModifierKeys::rightButtonModifier);
    click (*dialog, { 10, 10 }, juce::ModifierKeys::rightButtonModifier);
    // With both buttons down the right one decides, and the dialog stays open.
    click (*dialog, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (closes, 0);

    click (*dialog, { 500, 400 });
    EXPECT_EQ (closes, 1);
}

TEST_F (DialogTest, ADialogThatKeepsItsClicksClosesOnlyOutsideItsBox)
{
    // The callback only counts and does not delete the dialog, so the same one can take all the
    // clicks below.
    SettingsLikeDialog dialog ("dialogSettings", theme, *skin, nullptr, [this] { ++closes; });
    dialog.setBounds (0, 0, 1092, 800);

    struct Case
    {
        juce::Point<float> at;
        // A running total, not the count for this one click: the two clicks outside the box bring
        // it to 1 and then 2.
        int closesAfter;
    };
    const Case cases[] = {
        { { 500, 400 }, 0 },  // inside
        { { 100, 100 }, 0 },  // the top-left edge belongs to the box
        { { 991.9f, 699.9f }, 0 }, // truncated to (991, 699): still inside
        { { 992, 400 }, 1 },  // the right edge is outside
        { { 50, 50 }, 2 },
    };
    for (const auto& c : cases)
    {
        click (dialog, c.at);
        EXPECT_EQ (closes, c.closesAfter) << c.at.toString();
    }

    click (dialog, { 50, 50 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (closes, 2);

    dialog.allowClose = false;
    // The same left click outside the box closed the dialog a moment ago, so only canClose can be
    // what stops it now.
    click (dialog, { 50, 50 });
    EXPECT_EQ (closes, 2) << "canClose refuses";
}

TEST_F (DialogTest, TheOwnerMayDeleteTheDialogInsideTheCloseCallback)
{
    // As the editor's dialog slot does: the close callback removes and deletes the dialog.
    std::unique_ptr<UIDialog> slot;
    // The dialog is destroyed while its own mouse handler is still running, so that handler must
    // not touch the dialog after it has called back.
    slot = std::make_unique<UIDialog> ("dialogTest", theme, *skin, nullptr, [&slot] { slot.reset(); });
    slot->setBounds (0, 0, 1092, 800);

    click (*slot, { 10, 10 });
    EXPECT_EQ (slot, nullptr);
}

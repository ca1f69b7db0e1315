// Start-up builds the shared look-and-feel objects from the instance's own theme and skin
// images; every editor of the instance draws with them.

#include "ProcessorTestSupport.h"

#include "theme/Theme.h"
#include "widgets/LookAndFeelUIChordButton.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
class ProcessorLookAndFeelTest : public ProcessorTest
{
};

// Gives the colour a popup menu's background is filled with, by drawing it into a small image and
// reading the pixel in the middle, away from any border at the edges.
juce::Colour popupGround (LookAndFeelBase& lookAndFeel)
{
    // The last argument clears the image to transparent, so a background that is not drawn reads
    // as transparent and not as leftover memory.
    juce::Image image (juce::Image::ARGB, 20, 10, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackground (g, 20, 10);
    return image.getPixelAt (10, 5);
}
} // namespace

TEST_F (ProcessorLookAndFeelTest, StartUpBuildsTheSharedLookAndFeelsFromItsTheme)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
    {
        auto& p = makeProcessor (edition);
        auto& theme = p.getTheme();

        // All four are reached through their common base, so one loop checks font size and scale
        // for each.
        for (auto* lookAndFeel :
             std::initializer_list<LookAndFeelBase*> { &p.getLookAndFeelBase(), &p.getLookAndFeelFader(),
                                                       &p.getLookAndFeelPoti(), &p.getLookAndFeelPotiPure() })
        {
            // Compared exactly, so the size has to be the theme's value unchanged.
            EXPECT_EQ (lookAndFeel->getBaseFontSize(), theme.getFloat ("fontsize-main"));
            EXPECT_EQ (lookAndFeel->getUIScale(), 1.0f);
        }

        EXPECT_EQ (popupGround (p.getLookAndFeelBase()), theme.getColour ("COMBOBOX_POPUP_BACKCOLOR"));
        EXPECT_EQ (popupGround (p.getLookAndFeelPoti()), theme.getColour ("COMBOBOX_POPUP_BACKCOLOR"));
        // The fader's popups use the disabled palette.
        EXPECT_EQ (popupGround (p.getLookAndFeelFader()),
                   theme.getColour ("COMBOBOX_POPUP_BACKCOLOR_DISABLED"));
    }
}

TEST_F (ProcessorLookAndFeelTest, EachInstanceHasItsOwn)
{
    auto& first = makeProcessor();
    // Built directly so that it lives alongside the first. With both alive, different addresses
    // mean different objects; after a destruction the memory could be used again.
    VarnixAudioProcessor second (Edition::maxForLive);
    EXPECT_NE (&first.getLookAndFeelBase(), &second.getLookAndFeelBase());
    EXPECT_NE (&first.getLookAndFeelPotiPure(), &second.getLookAndFeelPotiPure());
}

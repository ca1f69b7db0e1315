// A host that sizes the editor's window itself, without asking its size constraint: the
// whole design stays visible at the smaller of the two factors, the rest of the window
// shows the background. And captions measured at one scale hold their text at any other.
#include "editor/window/UIPatternControl.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "storage/DatabaseAccess.h"
#include "storage/SettingsKeys.h"

using namespace varnix;
using varnix::test::GuiProcessorTest;

namespace
{
class EditorFreeSize : public GuiProcessorTest
{
protected:
    ~EditorFreeSize() override { editor.reset(); }

    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    juce::Colour colour (const char* key) { return processor->getTheme().getColour (key).withAlpha (1.0f); }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

struct SizeCase
{
    int width, height;
    juce::Rectangle<int> content; // where the design is drawn
};

class EditorSizedFreely : public EditorFreeSize, public ::testing::WithParamInterface<SizeCase>
{
};

juce::Rectangle<int> boundsInEditor (juce::Component& component, juce::Component& editor)
{
    return editor.getLocalArea (component.getParentComponent(), component.getBounds());
}

TEST_P (EditorSizedFreely, ShowsTheWholeDesignAndTheBackgroundBeyondIt)
{
    const auto c = GetParam();
    // The stand-alone edition: the other one is veiled outside its host.
    makeProcessor (Edition::standalone);
    auto& e = openEditor();

    // Set as such a host does: straight, no constrainer asked.
    e.setSize (c.width, c.height);
    ASSERT_EQ (e.getWidth(), c.width);
    ASSERT_EQ (e.getHeight(), c.height);

    const auto s = juce::jmin ((float)c.width / 1092.0f, (float)c.height / 800.0f);
    EXPECT_FLOAT_EQ (e.getCurrentScale(), s);
    EXPECT_EQ (e.getContentBounds(), c.content);

    const auto image = test::renderAndSave (e, 1.0f,
                                            "editor-sized-" + juce::String (c.width) + "x" + juce::String (c.height));

    // All sixteen columns and the master row, whole, inside the content; the status bar
    // along its bottom edge.
    for (int n = 1; n <= 16; ++n)
    {
        auto* step = e.getStep (n);
        ASSERT_NE (step, nullptr);
        EXPECT_TRUE (c.content.contains (boundsInEditor (*step, e))) << "step " << n;
        EXPECT_GT (step->getHeight(), 0);
    }
    EXPECT_TRUE (c.content.contains (boundsInEditor (*e.getStepMaster(), e)));
    EXPECT_EQ (boundsInEditor (*e.getStepMaster(), e).getRight(), c.content.getRight());
    const auto statusBar = boundsInEditor (*e.getStatusBar(), e);
    EXPECT_EQ (statusBar.getBottom(), c.content.getBottom());
    EXPECT_EQ (statusBar.getWidth(), c.content.getWidth());

    // Every header control sits inside the content.
    for (auto* widget : e.getHeaderWidgets())
    {
        if (widget != nullptr && widget->isVisible() && widget->getParentComponent() == &e)
        {
            EXPECT_TRUE (c.content.contains (widget->getBounds())) << widget->getName();
        }
    }

    // The outline round the content, all four sides (a line thinner than a pixel at scales
    // below 1 is blended a little into the band under it).
    const auto outline = colour ("backcolor-foundation");
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 8 && std::abs (a.getGreen() - b.getGreen()) <= 8 &&
               std::abs (a.getBlue() - b.getBlue()) <= 8;
    };
    ASSERT_FALSE (near (outline, colour ("backcolor-main")));
    ASSERT_FALSE (near (outline, colour ("backcolor-alternative")));
    const auto mid = c.content.getCentre();
    EXPECT_TRUE (near (image.getPixelAt (0, mid.y), outline));
    EXPECT_TRUE (near (image.getPixelAt (c.content.getRight() - 1, mid.y), outline));
    EXPECT_TRUE (near (image.getPixelAt (mid.x, 0), outline));
    EXPECT_TRUE (near (image.getPixelAt (mid.x, c.content.getBottom() - 1), outline));

    // Beyond the content: the background, nothing of the design.
    const auto background = colour ("backcolor-main");
    if (c.content.getRight() < c.width)
    {
        for (int y : { 5, c.height / 2, c.height - 30 })
        {
            EXPECT_EQ (image.getPixelAt ((c.content.getRight() + c.width) / 2, y).withAlpha (1.0f), background)
                << y;
        }
    }
    if (c.content.getBottom() < c.height)
    {
        for (int x : { 5, c.width / 2, c.width - 30 })
        {
            EXPECT_EQ (image.getPixelAt (x, (c.content.getBottom() + c.height) / 2).withAlpha (1.0f), background)
                << x;
        }
    }
}

// 1400×1000 and 1400×800 by the height, 900×1000 by the width; 1365×1000 is the design
// ratio and fills the window edge to edge, as does 1000×733 (the ratio rounded).
INSTANTIATE_TEST_SUITE_P (Sizes, EditorSizedFreely,
                          ::testing::Values (SizeCase { 1400, 1000, { 0, 0, 1365, 1000 } },
                                             SizeCase { 1400, 800, { 0, 0, 1092, 800 } },
                                             SizeCase { 900, 1000, { 0, 0, 900, 659 } },
                                             SizeCase { 1365, 1000, { 0, 0, 1365, 1000 } },
                                             SizeCase { 1000, 733, { 0, 0, 1000, 733 } }));

TEST_F (EditorFreeSize, TheConstrainerStillKeepsTheDesignRatio)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    e.setBoundsConstrained ({ 0, 0, 1400, 1000 });
    EXPECT_NEAR ((double)e.getWidth() / (double)e.getHeight(), 1092.0 / 800.0, 0.002);
    EXPECT_EQ (e.getContentBounds(), e.getLocalBounds());
}

//==============================================================================
// Captions

struct CaptionCase
{
    const char* entry;
    const char* text; // as drawn
};

constexpr CaptionCase headerCaptions[] {
    { "BOUNDS_ROOTNOTE_CAPTION", "rootnote" },     { "BOUNDS_STEPLENGTH_CAPTION", "steps" },
    { "BOUNDS_SCALE_CAPTION", "scale" },           { "BOUNDS_NOTELENGTH_CAPTION", "notelength" },
    { "BOUNDS_BARCOUNT_CAPTION", "bar count" },    { "BOUNDS_SWING_CAPTION", "pattern swing" },
    { "BOUNDS_NEXT_PATTERN_CAPTION", "next ptrn" }, { "BOUNDS_CHANGEMODE_CAPTION", "change mode" },
};

class CaptionsAfterGrowing : public EditorFreeSize, public ::testing::WithParamInterface<bool>
{
};

TEST_P (CaptionsAfterGrowing, HoldTheirWholeTextAtTheNewScale)
{
    const bool reopened = GetParam();
    makeProcessor (Edition::standalone);
    // The remembered size: the smallest.
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 819 600"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "0.75"));
    openEditor();
    ASSERT_EQ (editor->getWidth(), 819);
    // A host opens the window a second time while the theme is still at that scale.
    if (reopened)
    {
        editor.reset();
        openEditor();
    }

    auto& e = *editor;
    e.setSize (1365, 1000);
    const auto s = e.getCurrentScale();
    ASSERT_FLOAT_EQ (s, 1.25f);
    auto& font = processor->getTheme().getFont ("THEME_FONT_DEFAULT_CAPTION");

    for (const auto& caption : headerCaptions)
    {
        const auto area = e.getLayoutTable().get (caption.entry).toFloat() * s;
        EXPECT_GE (area.getWidth(), font.getStringWidthFloat (caption.text)) << caption.text;
    }

    auto* pattern = dynamic_cast<UIPatternControl*> (e.findHeaderWidget ("uiPatternControl"));
    ASSERT_NE (pattern, nullptr);
    const auto area = pattern->getLayoutTable().get ("BOUNDS_PATTERN_CAPTION").toFloat() * s;
    EXPECT_GE (area.getWidth(), font.getStringWidthFloat ("pattern"));
    // And the caption is inside the control that draws it.
    EXPECT_LE (area.getRight(), (float)pattern->getWidth());

    test::renderAndSave (e, 1.0f, reopened ? "editor-captions-reopened-1365" : "editor-captions-grown-1365");
}

INSTANTIATE_TEST_SUITE_P (Openings, CaptionsAfterGrowing, ::testing::Bool());
} // namespace

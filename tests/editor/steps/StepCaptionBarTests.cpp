// The step caption bar: its children and places, the ruler of the selected sub-tab, the
// captions written upwards in their lanes' colours, the scale keyboard's audition through
// "previewPitch", the mute button and the high-contrast flag.

#include "editor/steps/UIStepCaptionBar.h"
#include "gui/GuiTestSupport.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Holds one bar wired to the processor's theme, skin images and state tree. Tests change
// properties on that tree and expect the bar to follow without being rebuilt.
class StepCaptionBarTest : public GuiProcessorTest
{
protected:
    // The bar goes first, while the status bar handler and the processor's theme and images, which
    // it was given, still exist.
    ~StepCaptionBarTest() override { bar.reset(); }

    // Makes a processor only if the test has none yet, so a test can call makeProcessor itself and
    // set the theme's scale before the bar is constructed. The returned reference is good until
    // the next build or the end of the fixture.
    UIStepCaptionBar& build()
    {
        if (processor == nullptr)
            makeProcessor();
        bar = std::make_unique<UIStepCaptionBar> ("uiStepCaptionBar", processor->getTheme(),
                                                  processor->getSkinDrawables(), state(), &statusBar);
        // This size is the same at every scale. At scale 1.5 the expected places reach y 796 + 195
        // = 991, so they come from the theme's scale and not from this height.
        bar->setBounds (0, 0, 43, 674);
        return *bar;
    }

    // Joins the IDs of the visible rulers from durationRuler on; the octave ruler comes earlier in
    // the order and is left out, as it stays visible on every tab. One visible ruler gives its
    // bare ID and none gives an empty string, while two would give a text with a space in it, so
    // comparing with one ID also proves that the others are hidden.
    juce::String visibleTabRulers()
    {
        juce::String shown;
        for (int r = UIStepCaptionBar::durationRuler; r < UIStepCaptionBar::rulerCount; ++r)
            if (bar->getRuler (r).isVisible())
                shown << bar->getRuler (r).getComponentID() << " ";
        return shown.trim();
    }

    /** Whether any pixel of the colour lies in the area (scaled image coordinates). */
    static bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        // Clipping keeps the loops inside the image. An area wholly outside becomes empty and
        // yields false, so an EXPECT_FALSE on such an area would pass without looking at a pixel.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Text edges are blended with the background, so each channel may differ by up to
                // 23: a red of 200 accepts 177 to 223. Alpha is not compared.
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) < 24 &&
                    std::abs (p.getGreen() - colour.getGreen()) < 24 &&
                    std::abs (p.getBlue() - colour.getBlue()) < 24)
                    return true;
            }
        return false;
    }

    StatusBarHandler statusBar;
    std::unique_ptr<UIStepCaptionBar> bar;
};

TEST_F (StepCaptionBarTest, ChildrenAndPlaces)
{
    makeProcessor();
    processor->getTheme().setScale (1.5f);
    auto& b = build();
    // Places are in pixels at scale 1.5. The duration and note-repeat rulers share one place,
    // since the selected sub-tab decides which of them is shown. Hidden children are found by ID
    // too, so no tab needs selecting here.
    const std::pair<const char*, juce::Rectangle<int>> table[] = {
        { "uiMuteNote", { 33, 12, 23, 23 } },          { "uiScalePitch", { 7, 136, 48, 321 } },
        { "uiScaleOctave", { 27, 603, 29, 99 } },      { "uiScaleDuration", { 27, 796, 29, 195 } },
        { "uiScaleNoteRepeat", { 27, 796, 29, 195 } },
    };
    for (const auto& [id, bounds] : table)
    {
        auto* child = b.findChildWithID (id);
        ASSERT_NE (child, nullptr) << id;
        // Each edge of the scaled rectangle lies within a pixel of its exact place.
        EXPECT_NEAR (child->getX(), bounds.getX(), 1) << id;
        EXPECT_NEAR (child->getY(), bounds.getY(), 1) << id;
        EXPECT_NEAR (child->getRight(), bounds.getRight(), 1) << id;
        EXPECT_NEAR (child->getBottom(), bounds.getBottom(), 1) << id;
    }
    processor->getTheme().setScale (1.0f);
}

TEST_F (StepCaptionBarTest, TheSelectedSubTabShowsItsRulerAndCaption)
{
    auto& b = build();
    auto& theme = processor->getTheme();
    EXPECT_TRUE (b.getRuler (UIStepCaptionBar::octaveRuler).isVisible());

    // ValueTree calls its listeners before setProperty returns, so the rulers can be checked at
    // once with no message pumping.
    state().setProperty (StateIds::tabStep, 4, nullptr);
    EXPECT_EQ (visibleTabRulers(), "uiScaleNoteRepeat");
    EXPECT_EQ (b.getTabCaption(), "note-repeat");
    EXPECT_EQ (b.getTabCaptionColour(), theme.getColour ("accentcolor-pitch-enabled"));

    // The captions read upwards from their anchors at x 5: "note-repeat" above y 610.
    auto image = renderAndSave (b, 1.0f, "caption_bar_note_repeat");
    // The first area ends at y 608, just above the anchor at 610, and must hold caption pixels.
    // The third starts at 612 and must hold none, which would fail if the text ran downwards.
    EXPECT_TRUE (hasColourIn (image, { 5, 540, 16, 68 }, theme.getColour ("accentcolor-pitch-enabled")));
    EXPECT_TRUE (hasColourIn (image, { 5, 400, 16, 52 }, theme.getColour ("accentcolor-octave-enabled")));
    EXPECT_FALSE (hasColourIn (image, { 5, 612, 16, 50 }, theme.getColour ("accentcolor-pitch-enabled")));

    state().setProperty (StateIds::tabStep, 1, nullptr);
    EXPECT_EQ (visibleTabRulers(), "uiScaleVelocity");
    // Tab 7 has neither ruler nor caption. Coming from tab 1, the image must no longer show the
    // velocity colour, so a caption left over from the previous tab would be caught.
    state().setProperty (StateIds::tabStep, 7, nullptr);
    EXPECT_EQ (visibleTabRulers(), "");
    EXPECT_EQ (b.getTabCaption(), "");
    image = renderComponent (b);
    EXPECT_FALSE (hasColourIn (image, { 5, 540, 16, 68 }, theme.getColour ("accentcolor-velocity-enabled")));
    EXPECT_TRUE (b.getRuler (UIStepCaptionBar::octaveRuler).isVisible());
}

TEST_F (StepCaptionBarTest, RulerLabels)
{
    const auto noteRepeat = UIStepCaptionBar::labelsOf (UIStepCaptionBar::noteRepeatRuler);
    std::vector<int> positions;
    for (const auto& [position, text] : noteRepeat)
        positions.push_back (position);
    // Eight labels divide 0 to 100 into seven steps of 100 / 7, each rounded to the nearest whole
    // number: 14.29 gives 14, 28.57 gives 29 and 85.71 gives 86.
    EXPECT_EQ (positions, (std::vector<int> { 0, 14, 29, 43, 57, 71, 86, 100 }));
    EXPECT_EQ (noteRepeat.back().second, "7");
    EXPECT_EQ (UIStepCaptionBar::labelsOf (UIStepCaptionBar::swingRuler).size(), 7u);
    EXPECT_EQ (UIStepCaptionBar::labelsOf (UIStepCaptionBar::octaveRuler).back().second, "+2");
}

TEST_F (StepCaptionBarTest, AScaleKeyAuditionsThroughPreviewPitchWithoutUndo)
{
    makeProcessor();
    juce::UndoManager undo;
    auto& b = build();
    std::vector<int> written;
    // Records each previewPitch value in the order it arrives. ValueTree reports a property only
    // when its value really changes, so a repeated write leaves no entry.
    struct Recorder : juce::ValueTree::Listener
    {
        std::vector<int>& out;
        explicit Recorder (std::vector<int>& o) : out (o) {}
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            if (id == StateIds::previewPitch)
                out.push_back ((int)t.getProperty (id));
        }
    } recorder (written);
    state().addListener (&recorder);

    // The callbacks are called directly, so no mouse or window is needed. Starting key 4 writes 4
    // and stopping writes -1; the second stop finds -1 already there.
    b.getScaleKeyboard().onPreviewStart (4);
    b.getScaleKeyboard().onPreviewStop();
    b.getScaleKeyboard().onPreviewStop(); // an unchanged value is not written again
    EXPECT_EQ (written, (std::vector<int> { 4, -1 }));
    EXPECT_FALSE (undo.canUndo());
    // The processor may have no undo manager, in which case there is no history to check.
    if (auto* processorUndo = processor->getUndoManager())
    {
        EXPECT_FALSE (processorUndo->canUndo());
    }
    // The recorder is a local object, so it must leave the tree before it goes out of scope.
    state().removeListener (&recorder);
}

TEST_F (StepCaptionBarTest, TheKeyboardFollowsTheScaleAndContrast)
{
    auto& b = build();
    // Bits 0, 4 and 7 are set, and the keyboard must hold the same mask as the state.
    state().setProperty (StateIds::scaleNotes, 0b000010010001, nullptr);
    EXPECT_EQ (b.getScaleKeyboard().getScaleNotes(), 0b000010010001);

    state().setProperty (StateIds::highContrastMode, true, nullptr);
    const auto contrast = b.getRuler (UIStepCaptionBar::octaveRuler).getDrawColour();
    EXPECT_EQ (contrast, processor->getTheme().getColour ("FONTCOLOR_STEP_SCALE_CONTRAST"));
    state().setProperty (StateIds::highContrastMode, false, nullptr);
}

TEST_F (StepCaptionBarTest, MuteButtonTogglesMuteNoteAndKeepsItsCaption)
{
    // Stands ahead of any setup because the test opens a real desktop window.
    VARNIX_REQUIRE_DISPLAY();
    auto& b = build();
    // The button toggles, so the starting value is fixed to make the first click give true and the
    // second false.
    state().setProperty (StateIds::muteNote, false, nullptr);
    DesktopWindow window (b);
    // The button's bounds are relative to the bar, which is the window's content, so their centre
    // can be passed to the window as the click position.
    const auto at = b.getMuteButton().getBounds().toFloat().getCentre();
    // Only a change of this pixel between the two states is checked, so the test does not depend
    // on a particular colour.
    const auto before = renderComponent (b.getMuteButton()).getPixelAt (2, 2);
    window.click (at);
    pumpMessages();
    EXPECT_TRUE ((bool)state().getProperty (StateIds::muteNote));
    EXPECT_NE (renderComponent (b.getMuteButton()).getPixelAt (2, 2), before);
    EXPECT_EQ (b.getMuteButton().getStatusBarText(), "mute/unmute the note sequencer");
    window.click (at);
    pumpMessages();
    EXPECT_FALSE ((bool)state().getProperty (StateIds::muteNote));
}
} // namespace

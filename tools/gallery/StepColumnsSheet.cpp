// The gallery pages of the step grid: sixteen columns as the note sequencer tab shows them.

#include "StepColumnsSheet.h"

#include "GalleryDataRoot.h"

#include "editor/steps/StepCaptionKeyboard.h"
#include "editor/steps/UIStep.h"
#include "editor/window/EditorResources.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/UIScale.h"
#include "widgets/UITab.h"

#include <cstdlib>

using namespace varnix;

namespace
{
// Unscaled width, 60 pixels at 1.5. The keyboard and both rulers end at x 37, inside it.
constexpr int captionWidth = 40;

/** The caption column left of the steps, as the caption bar lays it out: the scale keyboard
    and the octave ruler and the ruler of the shown sub-tab. */
struct CaptionStrip : juce::Component
{
    // Reads the state and the theme's scale once and listens to neither, so a strip has to be
    // built after the pattern is written and the scale is applied.
    CaptionStrip (Theme& theme, SkinDrawables& skin, juce::ValueTree& state)
        : keyboard ("uiScalePitch", theme, skin), octave ("uiScaleOctave", theme),
          lane ("uiScaleVelocity", theme)
    {
        keyboard.setRootNote ((int)state["rootnote"]);
        keyboard.setTranspose ((int)state["transpose"]);
        keyboard.setScaleNotes ((int)state["scalenotes"]);
        for (auto* ruler : { &octave, &lane })
            ruler->setColourKeys ("FONTCOLOR_STEP_SCALE_ENABLED", "FONTCOLOR_STEP_SCALE_DISABLED",
                                  "FONTCOLOR_STEP_SCALE_CONTRAST");
        // The positions run from 0 to 100 over the octaves -2 to +2, which makes 25 per octave:
        // octave 1 sits at (1 + 2) * 25 = 75, one of the two dashes.
        for (auto [p, t] : { std::pair<int, const char*> { 0, "-2" },
                             { 25, "-" },
                             { 50, "0" },
                             { 75, "-" },
                             { 100, "+2" } })
            octave.setLabel (p, t);
        // Only the end label depends on the sub-tab: 127 on sub-tab 1, which the busy pattern
        // selects, and 100 on the others. Both stand at position 100, because positions are shares
        // of the ruler and not values.
        const auto tab = (int)state["tabstep"];
        if (tab == 1)
            for (auto [p, t] : { std::pair<int, const char*> { 0, "0" },
                                 { 25, "-" },
                                 { 50, "--" },
                                 { 75, "-" },
                                 { 100, "127" } })
                lane.setLabel (p, t);
        else
            for (auto [p, t] : { std::pair<int, const char*> { 0, "0" },
                                 { 25, "-" },
                                 { 50, "--" },
                                 { 75, "-" },
                                 { 100, "100" } })
                lane.setLabel (p, t);
        addAndMakeVisible (keyboard);
        addAndMakeVisible (octave);
        addAndMakeVisible (lane);
        const auto s = theme.getScale();
        // The rectangles are in unscaled pixels and are converted here once. A scale change after
        // construction would leave the children where they are.
        keyboard.setBounds (theme.scaleRectangle ({ 5, 91, 32, 214 }));
        octave.setBounds (theme.scaleRectangle ({ 18, 402, 19, 66 }));
        lane.setBounds (theme.scaleRectangle ({ 18, 531, 19, 130 }));
        setSize ((int)std::ceil (captionWidth * s), (int)std::ceil (674 * s));
        background = theme.getColour ("backcolor-main");
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    UIStepScalePitch keyboard;
    UIStepScale octave, lane;
    juce::Colour background;
};

// Writes straight into the state tree, over the default pattern that drawGrid() has just loaded.
// The values vary from step to step so that the columns differ from one another.
void setBusyPattern (VarnixAudioProcessor& processor)
{
    auto& state = processor.getStateTree();
    // The null argument is the undo manager, so these writes leave no undo steps.
    auto set = [&state] (const juce::String& id, const juce::var& v)
    { state.setProperty (juce::Identifier (id), v, nullptr); };

    set ("scalenotes", 0b010110101101); // natural minor
    set ("rootnote", 21);
    // The lengths differ on purpose: 14, 12 and 10 of the sixteen steps put the end of the
    // sequence on a different column for each.
    set ("steplength", 12);
    set ("steplengthpitch", 14);
    set ("steplengthoctave", 12);
    set ("steplengthvelocity", 10);
    set ("stepon_prob_mode", 2);
    set ("tabstep", 1);
    set ("chordstep", 3);

    // The tables count from 0 and the steps from 1, hence the n - 1 below. Pitches stay within 0
    // to 6, matching the seven notes of the scale mask, and octaves use the ruler's full range of
    // -2 to 2.
    const int modes[] = { 1, 1, 2, 0, 1, 1, 1, 2, 1, 0, 1, 1, 1, 1, 1, 1 };
    const int pitches[] = { 0, 2, 4, 6, 3, 1, 5, 6, 0, 2, 4, 3, 1, 5, 6, 0 };
    const int octaves[] = { 0, 0, 1, -1, 0, 2, 0, -2, 1, 0, 0, -1, 0, 0, 0, 0 };
    const int velocities[] = { 127, 90, 64, 100, 30, 110, 75, 127, 50, 88, 99, 120, 10, 60, 80, 100 };
    for (int n = 1; n <= 16; ++n)
    {
        const juce::String step (n);
        set ("1b" + step, modes[n - 1]);
        set ("1d" + step, pitches[n - 1]);
        set ("1g" + step, octaves[n - 1]);
        set ("1k" + step, velocities[n - 1]);
        // Gives multiples of 5 between 5 and 95: step 6 gets 90, and step 7 wraps round, 105 % 100
        // = 5.
        set ("2i" + step, (n * 15) % 100 / 5 * 5);
    }
    set ("1e4", true);  // pitch diced
    set ("1l7", true);  // velocity diced
    set ("2n2", true);  // pitch locked
    set ("2o6", true);  // octave locked
    set ("2q9", true);  // velocity locked
    // The digit after "1f" is the step and the one after the underscore the slot. Step 3 is also
    // the "chordstep" set above, so the two have to change together.
    set ("1f3_1", 102); // a chord on step 3
    set ("1f3_2", 104);
}

juce::Image drawGrid (VarnixAudioProcessor& processor, bool busy, float scale)
{
    auto& theme = processor.getTheme();
    auto& skin = processor.getSkinDrawables();
    auto& state = processor.getStateTree();

    // One processor serves several pictures, so each starts by reloading the default pattern.
    // Otherwise the busy values would carry over into the next default picture.
    processor.loadDefaultPattern();
    processor.refreshStateTree();
    // Editor state is no pattern value: a fresh editor shows the first sub-tab and step 1's chord.
    state.setProperty ("tabstep", 0, nullptr);
    state.setProperty ("chordstep", 1, nullptr);
    if (busy)
        setBusyPattern (processor);

    // The tab does not own its children. It is declared before the columns and the strip, so these
    // are destroyed first and detach themselves from a parent that still exists.
    UITab tab ("uiTabSequencer", 1);
    std::vector<std::unique_ptr<UIStep>> columns;
    for (int n = 1; n <= 16; ++n)
    {
        columns.push_back (std::make_unique<UIStep> ("uiStep" + juce::String (n), n, processor, theme, skin,
                                                     processor.getLookAndFeelFader(),
                                                     processor.getLookAndFeelPoti(), nullptr));
        tab.addAndMakeVisible (*columns.back());
    }

    // The columns are built at 1.0 and rescale themselves, as in an editor whose scale changes.
    applyUIScale (scale, skin,
                  { &processor.getLookAndFeelBase(), &processor.getLookAndFeelFader(),
                    &processor.getLookAndFeelPoti(), &processor.getLookAndFeelPotiPure() },
                  theme, nullptr);
    CaptionStrip caption (theme, skin, state);
    tab.addAndMakeVisible (caption);
    // Rounding up gives whole pixels: at 1.5 a column is 83 wide, from 82.5, and the tab 60 + 16 *
    // 83 = 1388.
    const auto width = (int)std::ceil (55.0f * scale);
    const auto height = (int)std::ceil (674.0f * scale);
    for (int i = 0; i < 16; ++i)
        columns[(size_t)i]->setBounds (caption.getWidth() + i * width, 0, width, height);
    tab.setSize (caption.getWidth() + 16 * width, height);

    if (busy)
    {
        // The player on step 5 with a note repeat holding the pitch of step 4.
        auto& player = processor.getPlayer();
        // The player is not running, so its positions are set by hand, for the master and for the
        // eight sections.
        player.master().current.set (5);
        for (int s = 0; s < 8; ++s)
            player.section (s).current.set (5);
        player.section (1).heldStep.set (4);
        state.setProperty ("noterepeat_mode", 1, nullptr);
        // No timer fires while this function runs, so the callback is called directly to let the
        // columns take in the positions before they are painted.
        for (auto& column : columns)
            column->sequencerTimerCallback();
    }

    juce::Image image (juce::Image::ARGB, tab.getWidth(), tab.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (theme.getColour ("backcolor-main"));
        tab.paintEntireComponent (g, false);
    }

    // Resets the player for the next picture, with -1 for no current step and 0 for no held step.
    // After a default picture this changes nothing that drawGrid() set.
    for (int s = 0; s < 8; ++s)
    {
        processor.getPlayer().section (s).current.set (-1);
        processor.getPlayer().section (s).heldStep.set (0);
    }
    processor.getPlayer().master().current.set (-1);
    // The next call builds its columns before it applies a scale, so it relies on finding 1.0
    // here. The picture is already painted and is not affected.
    applyUIScale (1.0f, skin,
                  { &processor.getLookAndFeelBase(), &processor.getLookAndFeelFader(),
                    &processor.getLookAndFeelPoti(), &processor.getLookAndFeelPotiPure() },
                  theme, nullptr);
    return image;
}
} // namespace

std::vector<std::pair<juce::String, juce::Image>> stepColumnsSheets()
{
    const varnix::gallery::ScopedGalleryDataRoot dataRoot;

    std::vector<std::pair<juce::String, juce::Image>> sheets;
    {
        VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::maxForLive);
        attachUserInterface (processor);
        processor.refreshStateTree();
        // Gives four pictures, the default one before the busy one at each scale, with names such
        // as "step_columns_busy_scale_1.5.png".
        for (const float scale : { 1.0f, 1.5f })
            for (const bool busy : { false, true })
                sheets.emplace_back (juce::String ("step_columns_") + (busy ? "busy" : "default") +
                                         "_scale_" + juce::String (scale, 1) + ".png",
                                     drawGrid (processor, busy, scale));
    }

    return sheets;
}

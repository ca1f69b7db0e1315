// The gallery pages of the automation tab's parts.

#include "AutomationSheet.h"

#include "GalleryDataRoot.h"

#include "editor/automation/UIAutomationRow.h"
#include "editor/window/EditorResources.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/StateIdentifiers.h"
#include "widgets/UIScale.h"
#include "widgets/UITab.h"

using namespace varnix;

namespace
{
// The vectors own the child components, while the tab holds plain pointers to them. Members are
// destroyed before the base class, so the children leave the tab while it still exists.
struct Parts : UITab
{
    // The scale s must be the one last given to scaleTo(): some bounds below are multiplied by s,
    // others go through theme.scaleRectangle.
    Parts (VarnixAudioProcessor& p, float s) : UITab ("uiTabAutomation", 1), theme (p.getTheme())
    {
        auto& state = p.getStateTree();
        // The nullptr means no undo manager, so these changes can't be undone.
        auto set = [&state] (const juce::Identifier& id, const juce::var& v) { state.setProperty (id, v, nullptr); };

        // Track 1 as pots, track 2 as faders: steps 1..4 on, randomize, off, on (inactive).
        for (int mode : { UIAutomationValue::pots, UIAutomationValue::faders })
            for (int step = 1; step <= 4; ++step)
            {
                // The mode's value doubles as track number and, less one, as row: the second row
                // starts at 10 + 90 = 100 before scaling.
                const int track = mode;
                set (familyMember (Family::trackStepValue, track, step), step * 30);
                // Steps 1 to 4 get the modes 0, 1, 2 and 0. Track 1 keeps them in the processor's
                // state, so they show up again in the first automation row.
                set (familyMember (Family::trackStepMode, track, step), step == 4 ? 0 : step - 1);
                auto cell = std::make_unique<UIAutomationValue> (
                    "uiAutomationValue", track, step, p, theme, p.getSkinDrawables(), p.getLookAndFeelPoti(),
                    p.getLookAndFeelFader(), nullptr, mode);
                cell->getLamp().lit = step == 1;
                if (step == 4)
                    cell->setUIState (false);
                addAndMakeVisible (*cell);
                // The casts cut off fractions. At scale 1.5 the first cell starts at 15 and is 67
                // wide, and the second starts at 55 * 1.5 = 82.5, cut to 82, just where the first
                // ends.
                cell->setBounds ((int)((float)(10 + (step - 1) * 45) * s), (int)((float)(10 + (mode - 1) * 90) * s),
                                 (int)(45 * s), (int)(79 * s));
                // Comes after setBounds, so that the layout can go by the final size.
                cell->updateLayout();
                // The vector takes over the cell; without it the cell would be destroyed at the
                // end of this pass and vanish from the tab.
                cells.push_back (std::move (cell));
            }

        for (int value = 0; value < 3; ++value)
        {
            auto sw = std::make_unique<UIAutomationValueSwitch> ("uiValueSwitch", theme, p.getSkinDrawables(),
                                                                 juce::Rectangle<int> (0, 0, 18, 18));
            sw->setValue (value);
            addAndMakeVisible (*sw);
            sw->setBounds (theme.scaleRectangle ({ 210 + value * 30, 20, 18, 18 }));
            switches.push_back (std::move (sw));

            // The same three values for the destination switch, at x = 210, 246 and 282, which
            // leaves 8 units between neighbours.
            auto mode = std::make_unique<UIAutomationMode> ("uiAutomationMode", theme);
            mode->setValue (value);
            addAndMakeVisible (*mode);
            mode->setBounds (theme.scaleRectangle ({ 210 + value * 36, 60, 28, 14 }));
            modes.push_back (std::move (mode));
        }

        // A reference into the processor's configuration, indexed by track - 1: entries 2 and 3
        // belong to tracks 3 and 4. They are filled in before the UIMappingInfo components are
        // built.
        auto& targets = p.getSequencerConfig().automationTargets;
        targets[2].parameterId.set (5);
        targets[2].parameterTexts[0] = "Auto Filter";
        targets[2].parameterTexts[1] = "Frequency";
        targets[2].parameterTexts[2] = "2-Bass";
        // Track 4 differs from track 3 by its id 0 and an empty second text; the long third text
        // shows how the box deals with too little room.
        targets[3].parameterId.set (0);
        targets[3].parameterTexts[0] = "Reverb";
        targets[3].parameterTexts[1] = "";
        targets[3].parameterTexts[2] = "1-Pad with a long name";
        for (int track : { 3, 4 })
        {
            auto info = std::make_unique<UIMappingInfo> ("uiMappingInfo", track, theme, p);
            addAndMakeVisible (*info);
            info->setBounds (theme.scaleRectangle ({ 210, 90 + (track - 3) * 56, 131, 48 }));
            infos.push_back (std::move (info));
        }
        // Leaves a small border: the lowest part, track 4's information, ends at 146 + 48 = 194
        // and the rightmost at 210 + 131 = 341.
        setSize ((int)(360 * s), (int)(200 * s));
        background = theme.getColour ("backcolor-main");
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    Theme& theme;
    juce::Colour background;
    std::vector<std::unique_ptr<UIAutomationValue>> cells;
    std::vector<std::unique_ptr<UIAutomationValueSwitch>> switches;
    std::vector<std::unique_ptr<UIAutomationMode>> modes;
    std::vector<std::unique_ptr<UIMappingInfo>> infos;
};

// Paints a component and its children straight into a picture, with no window on a display. The
// component must have its size already, as the image takes its dimensions from it; the ground
// shows wherever the component paints nothing.
juce::Image draw (juce::Component& c, juce::Colour ground)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (ground);
    c.paintEntireComponent (g, false);
    return image;
}

// Passes the processor's skin, theme and look-and-feels in one call, so that they share one scale.
// It is called before the components are built, while none from an earlier pass is left.
void scaleTo (VarnixAudioProcessor& p, float scale)
{
    applyUIScale (scale, p.getSkinDrawables(),
                  { &p.getLookAndFeelBase(), &p.getLookAndFeelFader(), &p.getLookAndFeelPoti(),
                    &p.getLookAndFeelPotiPure(), &p.getLookAndFeelEditLabel() },
                  p.getTheme(), nullptr);
}
} // namespace

std::vector<std::pair<juce::String, juce::Image>> automationSheets()
{
    // Stands before the processor because locals are destroyed in reverse order: the folder is
    // there when the processor starts and goes after it.
    const varnix::gallery::ScopedGalleryDataRoot dataRoot;
    std::vector<std::pair<juce::String, juce::Image>> sheets;

    VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::maxForLive);
    attachUserInterface (processor);
    processor.refreshStateTree();
    auto& state = processor.getStateTree();
    auto set = [&state] (const juce::Identifier& id, const juce::var& v) { state.setProperty (id, v, nullptr); };

    // Both passes use the same processor, so the second starts with the state and mappings that
    // the first left behind and writes them again.
    for (const float scale : { 1.0f, 1.5f })
    {
        scaleTo (processor, scale);
        {
            // The inner block destroys the parts before the rows are set up, whose values for
            // steps 1 to 4 replace those of the parts.
            Parts parts (processor, scale);
            sheets.emplace_back ("automation_parts_scale_" + juce::String (scale, 1) + ".png",
                                 draw (parts, processor.getTheme().getColour ("backcolor-main")));
        }

        // Two rows: track 1 in Live mode with a mapping, track 2 in MIDI mode with a controller.
        set (familyMember (Family::automationMode, 1), 0);
        set (familyMember (Family::trackOn, 1), true);
        set (familyMember (Family::trackStepLength, 1), 12);
        // Entry 0 is track 1, counted from zero unlike the state's track numbers.
        processor.getSequencerConfig().automationTargets[0].parameterId.set (7);
        processor.getSequencerConfig().automationTargets[0].parameterTexts[0] = "Auto Filter";
        processor.getSequencerConfig().automationTargets[0].parameterTexts[1] = "Frequency";
        processor.getSequencerConfig().automationTargets[0].parameterTexts[2] = "2-Bass";
        set (familyMember (Family::automationMode, 2), 1);
        set (familyMember (Family::trackOn, 2), true);
        set (familyMember (Family::automationMidiCc, 2), 74);
        set (familyMember (Family::automationMidiInfo, 2), "cutoff");
        set (familyMember (Family::automationDeviceId, 1), 1);
        for (int s = 1; s <= 16; ++s)
        {
            // Track 1 rises from 7 to 112 and track 2 falls from 121 to 31, so a mixed-up row or
            // step is easy to see.
            set (familyMember (Family::trackStepValue, 1, s), s * 7);
            set (familyMember (Family::trackStepValue, 2, s), 127 - s * 6);
            // The test for 4 comes first: steps 4, 8, 12 and 16 get mode 2, steps 5, 10 and 15 get
            // mode 1, the rest 0. Track 1's modes are not touched here.
            set (familyMember (Family::trackStepMode, 2, s), s % 4 == 0 ? 2 : s % 5 == 0 ? 1 : 0);
        }

        UITab tab ("uiTabAutomation", 1);
        std::vector<std::unique_ptr<UIAutomationRow>> rows;
        for (int track : { 1, 2 })
        {
            rows.push_back (std::make_unique<UIAutomationRow> (
                "uiAutomationRow" + juce::String (track), track, processor, processor.getTheme(),
                processor.getSkinDrawables(), processor.getLookAndFeelPoti(), processor.getLookAndFeelFader(),
                processor.getLookAndFeelEditLabel(), nullptr, nullptr, nullptr));
            tab.addAndMakeVisible (*rows.back());
            // The row height is cut to whole pixels before it is multiplied: at 1.5 it is 118, so
            // the second row starts at 118 with no gap and the tab is 236 high.
            rows.back()->setBounds (0, (track - 1) * (int)(79 * scale), (int)(1092 * scale), (int)(79 * scale));
        }
        tab.setSize ((int)(1092 * scale), 2 * (int)(79 * scale));
        sheets.emplace_back ("automation_rows_scale_" + juce::String (scale, 1) + ".png",
                             draw (tab, processor.getTheme().getColour ("backcolor-main")));
        // The picture is finished by now; the rows go before the next pass changes the scale of
        // what they refer to.
        rows.clear();
    }
    scaleTo (processor, 1.0f);
    return sheets;
}

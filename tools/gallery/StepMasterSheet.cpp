// The gallery pages of the master row and the caption bar: the row with each section page,
// and the whole note sequencer page as the editor places it.

#include "StepMasterSheet.h"

#include "GalleryDataRoot.h"

#include "editor/steps/UIStep.h"
#include "editor/steps/UIStepCaptionBar.h"
#include "editor/steps/UIStepMaster.h"
#include "editor/window/EditorResources.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/UIScale.h"
#include "widgets/UITab.h"

#include <cstdlib>

using namespace varnix;

namespace
{
// Brings the skin, the look-and-feels and the theme to one scale. Both drawing functions return to
// 1.0 at their end, because drawStepPage() builds its columns before it applies its own scale.
void setSheetScale (VarnixAudioProcessor& processor, float scale)
{
    applyUIScale (scale, processor.getSkinDrawables(),
                  { &processor.getLookAndFeelBase(), &processor.getLookAndFeelFader(),
                    &processor.getLookAndFeelPoti(), &processor.getLookAndFeelPotiPure() },
                  processor.getTheme(), nullptr);
}

// Runs once, before both scales are drawn, so the pictures at 1.0 and 1.5 show the same values.
void setBusyMasterValues (VarnixAudioProcessor& processor)
{
    auto& state = processor.getStateTree();
    auto set = [&state] (const char* id, const juce::var& v)
    { state.setProperty (juce::Identifier (id), v, nullptr); };
    set ("steplength", 12);
    // The lengths range from 3 to 12 so that the sections can be told apart in the picture.
    set ("steplengthon", 12);
    set ("steplengthpitch", 7);
    set ("steplengthoctave", 5);
    set ("steplengthduration", 12);
    set ("steplengthvelocity", 10);
    set ("steplengthswing", 4);
    set ("steplengthdivider", 3);
    set ("steplengthnoterepeat", 8);
    set ("playmodepitch", 4);
    set ("playmodevelocity", 5);
    set ("playmodenoterepeat", 4);
    set ("resetmodeon", 1);
    set ("resetmodeoctave", 2);
    set ("resetmodeswing", 1);
    set ("stepon_prob_mode", 2);
    set ("noterepeat_mode", 2);
    set ("scalenotes", 0b010110101101);
    set ("rootnote", 21);
    for (int n = 1; n <= 16; ++n)
    {
        const juce::String step (n);
        // Runs through 0 to 6, matching the seven notes set in the scale mask: step 1 gets 3, step
        // 2 gets 6, and step 3 wraps to 9 % 7 = 2.
        state.setProperty (juce::Identifier ("1d" + step), (n * 3) % 7, nullptr);
        // Stays between 40 and 127, as the remainder is at most 87: step 1 gets 40 + 37 = 77, step
        // 3 gets 40 + 111 % 88 = 63.
        state.setProperty (juce::Identifier ("1k" + step), 40 + (n * 37) % 88, nullptr);
        // Steps 5, 10 and 15 get 0, the others 1.
        state.setProperty (juce::Identifier ("1b" + step), n % 5 == 0 ? 0 : 1, nullptr);
    }
}

// Takes the image size from the component, which therefore needs its bounds before the call. The
// background fills whatever the component leaves unpainted.
juce::Image renderSheet (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** The row five times side by side, one per sub-tab. */
juce::Image drawRowPages (VarnixAudioProcessor& processor, float scale)
{
    auto& theme = processor.getTheme();
    // Applied before the rows exist, so they are built at the final scale, unlike the columns in
    // drawStepPage().
    setSheetScale (processor, scale);
    const auto width = (int)std::ceil (169.0f * scale);
    const auto height = (int)std::ceil (674.0f * scale);
    const auto gap = (int)std::ceil (12.0f * scale);

    juce::Component sheet;
    // Five rows with four gaps between them and none at the edges: 5 * 169 + 4 * 12 = 893 at 1.0,
    // and 5 * 254 + 4 * 18 = 1342 at 1.5.
    sheet.setSize (5 * width + 4 * gap, height);
    std::vector<std::unique_ptr<UIStepMaster>> rows;
    for (int tab = 0; tab < 5; ++tab)
    {
        // Set before the row is built, because the row takes its page from this property. Once it
        // is removed as a listener, later passes cannot switch it to their page.
        processor.getStateTree().setProperty ("tabstep", tab, nullptr);
        rows.push_back (std::make_unique<UIStepMaster> ("uiStepMaster", theme, processor.getSkinDrawables(),
                                                        processor, processor.getLookAndFeelPoti(), nullptr));
        // Each row keeps its page: it stops following "tabstep".
        processor.getStateTree().removeListener (rows.back().get());
        rows.back()->setBounds (tab * (width + gap), 0, width, height);
        sheet.addAndMakeVisible (*rows.back());
    }

    auto image = renderSheet (sheet, theme.getColour ("backcolor-foundation"));
    // The rows go before the scale returns to 1.0, so they do not lay themselves out again for
    // nothing. The finished image does not need them.
    rows.clear();
    setSheetScale (processor, 1.0f);
    return image;
}

/** The note sequencer page: caption bar, sixteen columns and the master row. */
juce::Image drawStepPage (VarnixAudioProcessor& processor, float scale)
{
    auto& theme = processor.getTheme();
    auto& skin = processor.getSkinDrawables();
    auto& state = processor.getStateTree();
    // drawRowPages() leaves "tabstep" at 4, so the page sets its own sub-tab before it builds any
    // component.
    state.setProperty ("tabstep", 1, nullptr);

    UITab page ("uiTabSequencer", 1);
    std::vector<std::unique_ptr<UIStep>> columns;
    for (int n = 1; n <= 16; ++n)
    {
        columns.push_back (std::make_unique<UIStep> ("uiStep" + juce::String (n), n, processor, theme, skin,
                                                     processor.getLookAndFeelFader(),
                                                     processor.getLookAndFeelPoti(), nullptr));
        page.addAndMakeVisible (*columns.back());
    }
    // The columns already exist and follow the change of scale, while the caption bar and the
    // master row are built after it.
    setSheetScale (processor, scale);

    UIStepCaptionBar caption ("uiStepCaptionBar", theme, skin, state, nullptr);
    UIStepMaster master ("uiStepMaster", theme, skin, processor, processor.getLookAndFeelPoti(), nullptr);
    page.addAndMakeVisible (caption);
    page.addAndMakeVisible (master);

    const auto s = theme.getScale();
    const auto left = (int)theme.scaleValue (43);
    const auto width = (int)theme.scaleValue (55);
    const auto height = (int)std::ceil (674.0f * s);
    caption.setBounds (0, 0, left, height);
    for (int i = 0; i < 16; ++i)
        columns[(size_t)i]->setBounds (left + i * width, 0, width, height);
    // The master row takes what the columns leave, at 1.0 1092 - (43 + 16 * 55) = 169, the row
    // width used in drawRowPages(). Pixels lost when column widths are cut to whole numbers go to
    // this row, so no strip stays empty at the right edge.
    const auto masterX = left + 16 * width;
    page.setSize ((int)std::ceil (1092.0f * s), height);
    master.setBounds (masterX, 0, page.getWidth() - masterX, height);

    auto image = renderSheet (page, theme.getColour ("backcolor-main"));
    // The page does not own these components. Detaching them leaves their destruction to the local
    // variables and the vector.
    page.removeAllChildren();
    setSheetScale (processor, 1.0f);
    return image;
}
} // namespace

std::vector<std::pair<juce::String, juce::Image>> stepMasterSheets()
{
    const varnix::gallery::ScopedGalleryDataRoot dataRoot;

    std::vector<std::pair<juce::String, juce::Image>> sheets;
    {
        VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::maxForLive);
        attachUserInterface (processor);
        // The default pattern is loaded before the busy values are written, since loading it
        // afterwards would replace pattern values among them.
        processor.loadDefaultPattern();
        processor.refreshStateTree();
        setBusyMasterValues (processor);
        for (const float scale : { 1.0f, 1.5f })
        {
            const auto suffix = "_scale_" + juce::String (scale, 1) + ".png";
            sheets.emplace_back ("step_master_row_pages" + suffix, drawRowPages (processor, scale));
            sheets.emplace_back ("step_page" + suffix, drawStepPage (processor, scale));
        }
    }

    return sheets;
}

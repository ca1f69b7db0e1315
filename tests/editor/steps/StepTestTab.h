#pragma once

// The note sequencer tab as the editor builds it, for the step column tests: sixteen columns
// side by side in a tab page (the drag-and-drop container), with "apply to all steps"
// wired as the editor wires it, inside an editor-sized dialog holder.

#include "editor/steps/UIStep.h"
#include "gui/GuiTestSupport.h"
#include "state/StateIdentifiers.h"
#include "widgets/UITab.h"

#include <memory>
#include <vector>

namespace varnix::test
{
class StepTestTab : public UITab
{
public:
    StepTestTab (VarnixAudioProcessor& processor, StatusBarHandler* statusBar) : UITab ("uiTabSequencer", 1)
    {
        auto& theme = processor.getTheme();
        for (int step = 1; step <= 16; ++step)
        {
            auto column = std::make_unique<UIStep> (
                "uiStep" + juce::String (step), step, processor, theme, processor.getSkinDrawables(),
                processor.getLookAndFeelFader(), processor.getLookAndFeelPoti(), statusBar);
            column->onApplyToAllSteps = [this] (int from, StepValueType type, int value)
            {
                for (auto& other : columns)
                    if (other->getStepIndex() != from)
                        other->setValueByType (type, value);
            };
            addAndMakeVisible (*column);
            columns.push_back (std::move (column));
        }
        layOut (theme.getScale());
    }

    void layOut (float scale)
    {
        const auto width = (int)std::ceil (55.0f * scale);
        const auto height = (int)std::ceil (674.0f * scale);
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i]->setBounds ((int)i * width, 0, width, height);
        setSize (16 * width, height);
    }

    UIStep& column (int step) { return *columns[(size_t)(step - 1)]; }

    std::vector<std::unique_ptr<UIStep>> columns;
};

/** The point in the tab of a column's child's centre. */
inline juce::Point<float> centreInTab (StepTestTab& tab, juce::Component& child)
{
    return tab.getLocalArea (&child, child.getLocalBounds()).toFloat().getCentre();
}
} // namespace varnix::test

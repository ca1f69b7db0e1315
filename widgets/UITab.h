#pragma once

#include "widgets/ControlMixins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** The base of the editor's tab pages. It is the drag-and-drop container of the drags that
    start inside the page, and the catch-all target of the page: a value dragged onto a part
    that no control takes ends there quietly, without the framework's snap-back. */
class UITab : public juce::Component,
              public NoResizeHandler,
              public juce::DragAndDropContainer,
              public juce::DragAndDropTarget
{
public:
    UITab (const juce::String& componentName, int tabIdToUse) : juce::Component (componentName), tabId (tabIdToUse) {}

    void paint (juce::Graphics&) override {}

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return false; }

    int getTabId() const noexcept { return tabId; }

protected:
    int tabId;
};
} // namespace varnix

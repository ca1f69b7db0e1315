#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/ControlMixins.h"

#include <functional>

namespace varnix
{
/** The base of every themed button: the widget mixins, the theme and skin images to
    paint with, four mouse hooks for the owner and a flag that tells a click handler
    whether the click came from the right mouse button. Subclasses paint. */
class UIButton : public juce::Button,
                 public UIStateManager,
                 public IntTag,
                 public juce::DragAndDropTarget,
                 public StatusBarInfo,
                 public DragDropItem
{
public:
    UIButton (const juce::String& name, Theme& theme, SkinDrawables& skin);
    /** A button that paints from theme colours only and has no skin images to draw. */
    UIButton (const juce::String& name, Theme& theme);
    ~UIButton() override;

    /** Called after the framework's own handling, and only while the button still
        exists (a click handler may have deleted it). */
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onMouseUp;
    std::function<void (const juce::MouseEvent&)> onMouseDrag;

    /** True while the click being handled was made with the right mouse button; valid
        in listeners and onClick until the next click. */
    bool rightClicked = false;

    /** The size at which the skin image is fetched: the button's unscaled layout
        rectangle, placed at (0, 0). */
    void setDrawableBounds (juce::Rectangle<int> unscaledBounds);
    juce::Rectangle<int> getDrawableBounds() const noexcept { return drawableArea; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override {}

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    // A button never takes a drop: a value dragged over it goes on to the step column
    // or tab around it.
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return false; }

    juce::var getDragValue() override { return getToggleState(); }

protected:
    using juce::Button::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override;

    juce::Rectangle<int> drawableArea;
    Theme* theme = nullptr;
    /** The buttons of the mouse event being handled, while the framework handles it. */
    juce::ModifierKeys eventButtons;
    SkinDrawables* skin = nullptr;

    JUCE_DECLARE_NON_COPYABLE (UIButton)
};
} // namespace varnix

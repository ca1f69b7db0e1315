#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace varnix
{
/** A control's own UI state: the active or the inactive look, kept apart from the
    framework's enabled flag, so that a control can look switched off (a lane beyond
    the step length) and still take edits. */
class UIStateManager
{
public:
    virtual ~UIStateManager() = default;

    /** Implementations store the state first, then do their own work (repaint, linked
        components). */
    virtual void setUIState (bool state) = 0;
    /** True exactly when the state is set and the control and all its parents are
        enabled. */
    virtual bool isUIStateActive() const = 0;
    virtual bool getUIState() const { return uiState != 0; }

    /** Passes this object's state to the named direct children of the parent: a child
        with a UI state of its own takes the state, any other is enabled exactly when the
        state is set and enable is true. Unnamed children, deeper descendants and the
        parent itself are left alone. */
    virtual void applyUIStateToChildren (juce::Component& parent, bool enable);

protected:
    std::uint8_t uiState = 1;
};

/** The editor's one hand-over point for help texts: the status bar listens, every
    control of that editor sends through it. */
class StatusBarHandler
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void statusBarTextChanged (const juce::String& text) = 0;
        virtual void statusBarTextCleared() = 0;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Last added first; a listener removed during the call is skipped. */
    juce::ListenerList<Listener> listeners;
};

/** A help text shown in the status bar while the mouse is over the control. A control
    with no text, or no handler, sends nothing on entry and nothing on exit, so it never
    clears the text another control has shown. */
class StatusBarInfo
{
public:
    virtual void setStatusBarInfo (const juce::String& text, StatusBarHandler* handler);
    /** Returns whether the text is not empty, which is whether it will be sent. */
    virtual bool setStatusBarText (const juce::String& text);

    void sendStatusBarInfo();
    void clearStatusBarInfo();

    const juce::String& getStatusBarText() const noexcept { return statusText; }

protected:
    // Controls are deleted as controls, never through this base.
    ~StatusBarInfo() = default;

    StatusBarHandler* statusBarHandler = nullptr;
    bool hasStatusText = false;
    juce::String statusText;
};

/** The value-type code by which the step editor knows what a dragged control carries;
    0 for controls that carry none. Found with a dynamic cast from the component. */
class IntTag
{
public:
    void setTag (int newTag) noexcept { tag = newTag; }

    int tag = 0;
};

/** The value a control hands out when it is dragged onto another control. */
class DragDropItem
{
public:
    virtual juce::var getDragValue() = 0;

protected:
    ~DragDropItem() = default;
};

/** Marks a component that places itself (and its children) on a scale change: the
    component scaler and the editor skip it. */
class NoResizeHandler
{
};

/** A mouse listener on the whole desktop for its own lifetime; it reacts to nothing. */
class GlobalMouseListener : public juce::MouseListener
{
public:
    GlobalMouseListener();
    ~GlobalMouseListener() override;

    void mouseDown (const juce::MouseEvent&) override {}

    JUCE_DECLARE_NON_COPYABLE (GlobalMouseListener)
};

/** The component's bounds in the coordinates of the ancestor, which must be the
    component itself or on its parent chain (a null ancestor gives the position relative
    to the top of the hierarchy). */
juce::Rectangle<int> getBoundsInAncestor (const juce::Component& component, const juce::Component* ancestor);
} // namespace varnix

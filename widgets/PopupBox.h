#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnix
{
/** The mark of the component that popups open inside: the editor window. */
class DialogHolder
{
public:
    virtual ~DialogHolder() = default;
};

/** The nearest DialogHolder above the component, starting with its parent (never the
    component itself); null when there is none. */
juce::Component* findDialogHolder (juce::Component* component);

/** The mixin of popup contents: once shown in a box, closeBox closes it. A content calls it
    on the message thread after it has written its result into the launcher's record; the
    launcher's close callback then runs at once, before the box goes away. */
class PopupBoxHandler
{
public:
    virtual ~PopupBoxHandler() = default;

    std::function<void()> closeBox;
};

/** The floating frame every small chooser of the editor is shown in: the content, modal,
    inside a thin coloured outline with a drop shadow, kept inside its holder.

    It closes on a click outside its outline (at once, with no callback), on a click on the
    launching control once 200 ms have passed since it opened (deferred: the same click would
    otherwise open the box again), on Escape (as if the mouse were clicked where it is), when
    another application's window comes to the front, when its launcher dismisses it, and
    when the content calls closeBox (which runs the launcher's close callback).

    Launchers never own a box: they keep a juce::WeakReference<PopupBox> and call dismiss on
    it from their destructor. The box, the content and the close callback belong to a
    PopupBoxCallback that the framework's modal component manager owns and deletes once the
    modal state has ended. Message thread only. */
class PopupBox : public juce::Component, private juce::Timer
{
public:
    /** The one way to show a popup content. The content (heap-allocated) passes to the
        framework; targetArea is the launching control in the parent's coordinates (screen
        coordinates without a parent). onClose may be empty. */
    static PopupBox& show (juce::Component* content, juce::Rectangle<int> targetArea, juce::Component* parent,
                           juce::Colour backgroundColour, juce::Colour borderColour, float shadowSize, float arrowSize,
                           float outlineGap, std::function<void()> onClose);

    PopupBox (juce::Component& content, juce::Rectangle<int> targetArea, juce::Component* parent,
              juce::Colour backgroundColour, juce::Colour borderColour, float shadowSize, float arrowSize,
              float outlineGap);
    ~PopupBox() override;

    /** Closes the box through a posted call: safe from inside the box's or the content's own
        event handling, and from a launcher's destructor. Returns at once. */
    void dismiss();
    /** True once dismiss has been called: the box is on its way out, and a content's
        closeBox no longer calls the launcher back (the launcher may be gone already). */
    bool isDismissed() const noexcept { return dismissed; }

    static constexpr int dismissCommand = 0x4f83a04b;
    /** A click on the launcher closes the box only after this much time since it opened. */
    static constexpr juce::int64 launcherClickGuardMs = 200;

    void placeInParent (juce::Point<int> anchor, juce::Rectangle<int> area);
    void placeOnDesktop (juce::Rectangle<int> target, juce::Rectangle<int> area);
    void refreshOutline();

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component* child) override;
    void handleCommandMessage (int commandId) override;
    void inputAttemptWhenModal() override;

    juce::Component& getContent() const noexcept { return content; }
    juce::Rectangle<int> getTargetArea() const noexcept { return targetArea; }
    const juce::Path& getOutline() const noexcept { return outline; }
    int getBorderSpace() const noexcept { return (int)borderSpace; }

private:
    void timerCallback() override;
    void closeNow();

    juce::Component& content;
    juce::Component* parent;
    juce::Path outline;
    juce::Rectangle<int> availableArea, targetArea;
    juce::Image shadowImage;
    float arrowSize, outlineGap, shadowSize;
    float shadowRadius, shadowOffsetX, shadowOffsetY, borderSpace;
    juce::int64 creationTime = 0;
    juce::Colour backgroundColour, borderColour;
    bool dismissed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PopupBox)
    JUCE_DECLARE_NON_COPYABLE (PopupBox)
};

/** Owns a shown box, its content and the launcher's close callback from PopupBox::show until
    the modal state ends, and closes the box when another application comes to the front. */
class PopupBoxCallback : public juce::ModalComponentManager::Callback, private juce::Timer
{
public:
    PopupBoxCallback (juce::Component* content, juce::Rectangle<int> targetArea, juce::Component* parent,
                      juce::Colour backgroundColour, juce::Colour borderColour, float shadowSize, float arrowSize,
                      float outlineGap, std::function<void()> onClose);
    ~PopupBoxCallback() override;

    void modalStateFinished (int) override {}

    PopupBox& getBox() noexcept { return box; }

    static constexpr int foregroundCheckMs = 200;

private:
    void timerCallback() override;

    std::unique_ptr<juce::Component> content;
    PopupBox box;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE (PopupBoxCallback)
};
} // namespace varnix

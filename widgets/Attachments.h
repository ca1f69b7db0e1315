#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** Binds one control to one property of the processor's state tree, in both directions.

    Control to tree: an edit writes the property through the given undo manager (the
    processor's, which is null, so the write takes effect at once), but only when the tree
    already has the property and the value differs by juce::var equality (1 == true == 1.0).
    A missing property is never created.

    Tree to control: a change of the property made on the message thread shows on the
    control before setProperty returns; a change made on any other thread is delivered by
    an asynchronous update, several changes before delivery coalescing into one with the
    last value. Setting the control notifies its other listeners synchronously while this
    attachment ignores the echo.

    The tree is held by reference: the referenced object must outlive the attachment, which
    also follows it when the owner assigns another tree to it. The control is watched through
    a weak pointer, so control and attachment may be destroyed in either order (owners
    release attachments first); a control that is gone is simply not updated. */
class Attachment : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    Attachment (juce::ValueTree& state, const juce::Identifier& property, juce::UndoManager* undoManager);
    ~Attachment() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& changed) override;
    void handleAsyncUpdate() override;

    /** Sets the control from a tree value; message thread. */
    virtual void setWidgetValue (const juce::var& value) = 0;

    const juce::Identifier& getProperty() const noexcept { return property; }

    /** True while a new attachment shows the stored value on its control (message thread):
        the editor is being built. A control's own reaction to a change (a range pot pushing
        its partner, say) asks this, so that opening the editor never writes to the state. */
    static bool isShowingInitialValue() noexcept;

protected:
    /** Writes a control value into the tree by the rule above. */
    void setStateValue (const juce::var& value);

    /** Shows the stored value on the control when the tree has the property. */
    void sendInitialUpdate();

    /** Subclass destructors call it first, before they leave their control. */
    void stopListeningToState();

    juce::ValueTree& state;
    // A copy: an Identifier is a pointer into JUCE's string pool, so a copy costs nothing
    // and a temporary handed in by a caller cannot dangle.
    const juce::Identifier property;
    /** Guards cachedValue, which another thread's tree change replaces while the message
        thread's update reads it; re-entrant, so a write made under it comes back into
        setWidgetValue on the same thread. */
    juce::CriticalSection lock;
    juce::UndoManager* const undoManager;
    juce::var cachedValue;

private:
    bool listeningToState = true;

    JUCE_DECLARE_NON_COPYABLE (Attachment)
};

class ButtonAttachment : public Attachment, private juce::Button::Listener
{
public:
    ButtonAttachment (juce::ValueTree& state, juce::Button& button, const juce::Identifier& property,
                      juce::UndoManager* undoManager);
    ~ButtonAttachment() override;

    void setWidgetValue (const juce::var& value) override;

private:
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    juce::Component::SafePointer<juce::Button> control;
    bool updating = false;
};

class SliderAttachment : public Attachment, private juce::Slider::Listener
{
public:
    SliderAttachment (juce::ValueTree& state, juce::Slider& slider, const juce::Identifier& property,
                      juce::UndoManager* undoManager);
    ~SliderAttachment() override;

    void setWidgetValue (const juce::var& value) override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    juce::Component::SafePointer<juce::Slider> control;
    bool updating = false;
};

/** The value is the selected item id (0 when nothing is selected), never the item index. */
class ComboBoxAttachment : public Attachment, private juce::ComboBox::Listener
{
public:
    ComboBoxAttachment (juce::ValueTree& state, juce::ComboBox& comboBox, const juce::Identifier& property,
                        juce::UndoManager* undoManager);
    ~ComboBoxAttachment() override;

    void setWidgetValue (const juce::var& value) override;
    /** True while the box shows a change of the tree (not the user's choice). */
    bool isShowingStateChange() const noexcept { return updating; }

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::Component::SafePointer<juce::ComboBox> control;
    bool updating = false;
    const bool selectById = true;
    const juce::NotificationType notification = juce::sendNotificationSync;
};

class LabelAttachment : public Attachment, private juce::Label::Listener
{
public:
    LabelAttachment (juce::ValueTree& state, juce::Label& label, const juce::Identifier& property,
                     juce::UndoManager* undoManager);
    ~LabelAttachment() override;

    void setWidgetValue (const juce::var& value) override;

private:
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    juce::Component::SafePointer<juce::Label> control;
    bool updating = false;
    const juce::NotificationType notification = juce::sendNotificationSync;
};
} // namespace varnix

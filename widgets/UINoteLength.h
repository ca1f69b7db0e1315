#pragma once

#include "widgets/Attachments.h"
#include "widgets/ControlMixins.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIEditLabel.h"

#include <memory>

#include <utility>

namespace varnix
{
/** Selects a note length: fixed lengths from a whole to 1/32 (plain, dotted, triplet), an
    optional "seq." (the pattern's length, for automation tracks) and "Custom", which uncovers
    two number fields for a free fraction of 1 to 99 over 1 to 99. Edits three properties of
    the state tree: the length id and the custom numerator and denominator. */
class UINoteLength : public juce::Component,
                     public UIStateManager,
                     public StatusBarInfo,
                     public juce::ValueTree::Listener,
                     private juce::ComboBox::Listener
{
public:
    /** Item ids of the list; "seq." is offered only when asked for. */
    enum ItemId
    {
        customId = 17,
        sequenceId = 100,
    };

    UINoteLength (const juce::String& componentName, Theme& theme, juce::LookAndFeel& lookAndFeel,
                  juce::ValueTree& state, juce::UndoManager* undoManager, const juce::Identifier& lengthProperty,
                  const juce::Identifier& numeratorProperty, const juce::Identifier& denominatorProperty,
                  juce::Rectangle<int> comboLayoutBounds, bool offerSequenceLength);
    ~UINoteLength() override;

    /** Nineteen theme keys, given unchanged to both number fields (UIEditLabel::setColours). */
    void setLabelColours (const UIEditLabel::ColourKeys& keys);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;
    void setStatusBarInfo (const juce::String& text, StatusBarHandler* handler) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    UIComboBox& getComboBox() noexcept { return *comboBox; }
    UIEditLabel& getNumeratorLabel() noexcept { return *numeratorLabel; }
    UIEditLabel& getDenominatorLabel() noexcept { return *denominatorLabel; }
    int getCurrentLength() const noexcept { return currentLength; }

    static constexpr int minimumValue = 1;
    static constexpr int maximumValue = 99;

    /** The fraction of a whole note of a fixed length id (1 "whole" to 16 "1/32t"), reduced:
        what "Custom" starts from when it is chosen over that length. {0, 0} for other ids. */
    static std::pair<int, int> wholeNoteFraction (int lengthId) noexcept;

private:
    void labelTextChanged (UIEditLabel& label, const juce::Identifier& property);
    void updateCustomFields();
    /** The musician chose an item (not the tree's change shown in the box). */
    void comboBoxChanged (juce::ComboBox*) override;

    Theme* theme;
    juce::ValueTree& state;
    juce::UndoManager* undoManager;
    const juce::Identifier& lengthProperty;
    const juce::Identifier& numeratorProperty;
    const juce::Identifier& denominatorProperty;
    std::unique_ptr<UIComboBox> comboBox;
    std::unique_ptr<UIEditLabel> numeratorLabel;
    std::unique_ptr<UIEditLabel> denominatorLabel;
    std::unique_ptr<ComboBoxAttachment> attachment;
    int currentLength = 0;
    /** The length id before the tree's last change of it. */
    int previousLength = 0;

    JUCE_DECLARE_NON_COPYABLE (UINoteLength)
};
} // namespace varnix

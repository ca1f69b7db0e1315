#pragma once

#include "editor/dialogs/DialogStyling.h"

#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/LayoutTable.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIDialog.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIMessageBox.h"

#include <array>
#include <memory>

namespace varnix
{
/** Selects the item with that id, or the first item when none has it; nothing for an empty
    box. The change notice is asynchronous: the box's attachment then writes the id, so a
    fallback to the first item reaches the state tree. */
void selectItemOrFirst (UIComboBox& box, int id);

/** The "midi play" dialog: how incoming notes drive the sequencer (transport, latch, note-in
    mode with its scale transform, transpose and arpeggiator settings, pitch bend). Every
    control is bound to its state property; the dialog keeps no copy and shows only the rows
    the current modes use, resizing itself to them. "save as defaults" stores the 13 values as
    global settings, "load defaults" copies the process-wide defaults back. Message thread. */
class UIDialogKeyboardMode : public UIDialog,
                             public juce::ValueTree::Listener,
                             public juce::ComboBox::Listener,
                             public juce::Button::Listener,
                             public juce::Label::Listener
{
public:
    /** area: the dialog's unscaled x, y, width and height; the height is replaced by the
        layout. owner: the editor's message-box context (error boxes open over the editor). */
    UIDialogKeyboardMode (const juce::String& componentId, VarnixAudioProcessor& processor, Theme& theme,
                          SkinDrawables& skin, juce::LookAndFeel& comboBoxLookAndFeel,
                          juce::LookAndFeel& rangeLabelLookAndFeel, MessageBoxContext& owner,
                          std::function<void()> closeCallback, StatusBarHandler* statusBarHandler,
                          juce::Rectangle<int> area);
    ~UIDialogKeyboardMode() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool closesOnAnyClick() override { return false; }
    int getDialogX() override;
    int getDialogY() override;
    int getDialogWidth() override { return area.getWidth(); }
    int getDialogHeight() override { return area.getHeight(); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;

    /** Stores the 13 values as global settings in one transaction and, only once it is
        committed, as the process-wide defaults. On failure nothing is stored, the defaults
        stay, an error box shows and the result is false. */
    bool saveDefaults();
    /** Copies the 13 process-wide defaults into the state tree; touches no database. */
    void loadDefaults();
    /** Sets the visibility flags from the state, fills the layout table and fixes the height. */
    void buildLayoutTable();
    /** Shows or hides the dependent controls and places every control at the UI scale. */
    void placeControls();
    void fillPitchBendModes (int keyboardMode);
    void fillOctaveMovements();
    /** "keyboard-mode" as an integer. */
    int getKeyboardMode() const;

    /** The shared look of the action buttons (this dialog and the mapping manager). */
    static void styleActionButton (juce::Component& parent, UIBorderButton& button, const juce::String& caption);

    /** A range text as the labels show it after an edit: the integer it starts with, clamped
        to -24..24, with "+" before positive values ("+5", "0", "-12"). */
    static juce::String normaliseRangeText (const juce::String& text);

    //==============================================================================
    // Read access for the editor's tests and pictures.
    UIComboBox* getComboBox (const juce::String& componentId) const;
    UIEditLabel* getRangeLabel (bool up) const noexcept;
    UIBorderButton* getSaveButton() const noexcept { return saveButton.get(); }
    UIBorderButton* getLoadButton() const noexcept { return loadButton.get(); }
    const LayoutTable& getLayout() const noexcept { return layout; }
    bool isSavedShown() const noexcept { return savedNotice.isShown(); }
    bool isContrastOn() const noexcept { return contrast; }
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    /** The captions of the rows now shown, top to bottom. */
    juce::StringArray getShownCaptions() const;
    /** The caption rectangle of a shown control, as paint uses it. */
    juce::Rectangle<int> getCaptionBounds (const juce::Component& control);

    static constexpr int margin = 20, column = 150, gap = 8;

private:
    struct Row
    {
        UIComboBox* box = nullptr;
        UIEditLabel* label = nullptr;
        const char* caption;
        const bool* shown; // null: always shown
    };

    void styleComboBox (UIComboBox& box, juce::Rectangle<int> rectangle);
    void styleRangeLabel (UIEditLabel& label, juce::LookAndFeel& lookAndFeel, juce::Rectangle<int> rectangle);
    void setStatusTexts();
    void relayout();
    std::vector<Row> getRows() const;
    juce::Rectangle<int> scaled (juce::Rectangle<int> r) const;
    int readInt (const juce::Identifier& id) const;
    bool isRangeLabel (const juce::Component* c) const noexcept
    {
        return c != nullptr && (c == rangeUp.get() || c == rangeDown.get());
    }

    VarnixAudioProcessor& processor;
    StatusBarHandler* statusBarHandler;
    juce::LookAndFeel& comboLookAndFeel;
    MessageBoxContext& messageBoxContext;
    juce::Rectangle<int> area;
    LayoutTable layout;

    bool quantisationShown = false, scaleTransformShown = false, transposeShown = false, arpShown = false,
         octaveMovementShown = false, rangesShown = false;
    bool contrast = false;
    SavedNotice savedNotice { *this };

    juce::Colour captionColour, contrastColour, comboBackground, savedColour;

    std::unique_ptr<UIComboBox> transportMode, quantizeMode, latchMode, keyboardMode, keyboardScaleMode,
        transposeMode, arpMode, arpTransport, arpRange, pitchBendMode;
    /** A range label that also tells the dialog when its editor opens: the widget kit's
        edit label keeps that notice to itself. */
    struct RangeLabel : public UIEditLabel
    {
        using UIEditLabel::UIEditLabel;
        void editorShown (juce::TextEditor* editor) override;
        std::function<void (juce::TextEditor&)> onEditorShown;
    };

    std::unique_ptr<RangeLabel> rangeUp, rangeDown;
    std::unique_ptr<UIComboBox> octaveRandomMode;
    std::unique_ptr<UIBorderButton> saveButton, loadButton;
    std::unique_ptr<UIMessageBox> messageBox;

    // Declared after the controls: they go first.
    std::array<std::unique_ptr<ComboBoxAttachment>, 11> comboAttachments;
    std::array<std::unique_ptr<LabelAttachment>, 2> labelAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIDialogKeyboardMode)
};
} // namespace varnix

#pragma once

#include "editor/steps/PopupContentCopy.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/PopupBox.h"
#include "widgets/ScaleKeyboards.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace varnix
{
/** The editor of one step's chord: up to twelve further notes that sound with the step's
    own note, chosen on a six-octave keyboard around the step's note (the fixed root key).

    The chord lives in the step's twelve chord slot properties ("1f<step>_<slot>"), each
    100 + the signed count of available keys from the root (scale notes while "restrict to
    scale" is on, semitones otherwise); the keyboard is a view of them. Clicks, shifts and
    the reset button write the slots at once. Next chord and the copies move whole chords
    between steps in the engine's chord cells and raise the processor's engine-changed byte;
    the editor's UI timer then rewrites the state tree, whose reload pulses ("2b" clears,
    "2c" reloads) bring every chord editor along.

    Message thread only. The step column owns one per step and shows it only while its step
    is the chord step. */
class UIChordEditor : public juce::Component, public UIStateManager, public juce::ValueTree::Listener
{
public:
    UIChordEditor (const juce::String& name, VarnixAudioProcessor& processor, Theme& theme,
                   SkinDrawables& skin, StatusBarHandler* statusBarHandler, int step);
    ~UIChordEditor() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    int getStep() const noexcept { return step; }
    int getRootKey() const noexcept { return rootKey; }
    UIStepChordKeys& getChordKeys() noexcept { return *chordKeys; }
    juce::Button& getRestrictButton() noexcept { return *restrictButton; }
    juce::Button& getShiftUpButton() noexcept { return *shiftUpButton; }
    juce::Button& getShiftDownButton() noexcept { return *shiftDownButton; }
    juce::Button& getNextChordButton() noexcept { return *nextChordButton; }
    juce::Button& getResetButton() noexcept { return *resetButton; }
    juce::Button& getCopyToButton() noexcept { return *copyToButton; }
    juce::Button& getCopyFromButton() noexcept { return *copyFromButton; }
    /** The box of the open step list popup, or null. */
    PopupBox* getOpenPopup() const noexcept { return openPopup.get(); }
    /** The rows of the step list popup opened last (shared with it while it is shown). */
    std::vector<PopupListRow>& getCopyRows() noexcept { return *copyRows; }

    /** The chords of the pattern that next chord cycles through, from the engine's cells. */
    juce::StringArray collectPatternChords();
    void selectNextChord();
    void openCopyToPopup();
    void openCopyFromPopup();

    static constexpr int buttonSize = 18;
    /** Unscaled height the editor window gives the chord editor. */
    static constexpr int editorHeight = 52;

private:
    juce::Identifier slotId (int stepNumber, int slot) const;
    juce::Identifier stepId (const char* family) const;
    void writeChord();
    void loadChord (bool clearFirst);
    void updateRestriction();
    void updateRootKey();
    void updateCopyAvailability();
    void applyCopyAvailability();
    void layoutChildren();
    void resetChord();
    void copyChordTo (const std::vector<int>& targetSteps);
    void copyChordFrom (int sourceStep);
    juce::Rectangle<int> popupTargetArea (juce::Component& launcher, juce::Component* holder) const;
    void showPopup (PopupContentCopy* content, juce::Component& launcher, juce::Colour background,
                    std::function<void()> onClose);
    bool stepHasChord (int stepNumber) const;

    VarnixAudioProcessor& processor;
    juce::ValueTree& state;
    Theme* theme;
    SkinDrawables* skin;
    StatusBarHandler* statusBarHandler;
    const int step;
    // The step's own identifiers, made once: the editor hears every change of the tree.
    const juce::Identifier restrictId, reloadBeginId, reloadEndId, pitchId;
    std::array<juce::Identifier, chordCellCount> ownSlotIds;
    int pitch = 0;
    int rootNote = 24;
    int rootKey = 24;
    bool highContrast = false;
    int chordIndex = -1;
    juce::String lastChordText;

    juce::Colour foundationColour, fontEnabledColour, fontDisabledColour, fontContrastColour, backColour,
        backDisabledColour;

    // Each popup gets rows of its own, which it keeps while it is on its way out after the
    // editor has gone.
    std::shared_ptr<std::vector<PopupListRow>> copyRows = std::make_shared<std::vector<PopupListRow>>();
    /** Which steps (1..16) have a chord in the tree, for the copy-from and next-chord buttons. */
    std::array<bool, stepCount + 1> stepChords {};

    std::unique_ptr<UIStepChordKeys> chordKeys;
    std::unique_ptr<UIImageButton> resetButton;
    std::unique_ptr<UIBorderButton> restrictButton;
    std::unique_ptr<UIImageButton> shiftUpButton;
    std::unique_ptr<UIImageButton> shiftDownButton;
    std::unique_ptr<UIBorderButton> copyToButton;
    std::unique_ptr<UIBorderButton> copyFromButton;
    std::unique_ptr<UIImageButton> nextChordButton;
    juce::WeakReference<PopupBox> openPopup;
    std::unique_ptr<ButtonAttachment> restrictAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIChordEditor)
};
} // namespace varnix

#pragma once

#include "editor/steps/Clipboard.h"
#include "editor/steps/PlayModeSwitches.h"
#include "editor/steps/StepMasterTools.h"
#include "editor/steps/StepWidgets.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/CopyPopups.h"
#include "widgets/PopupBox.h"
#include "widgets/UICaption.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIPoti.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace varnix
{
/** The master row of the note sequencer tab: beside the sixteen step columns, for each of
    the eight step sections the controls that act on all sixteen steps at once (step
    length, play order, retrigger, dice, default, shifts, plus and minus, copy to other
    patterns), with the MIDI export drag source and the whole-pattern tools on top. On,
    pitch and octave are always shown; duration, velocity, swing, divider and note repeat
    each have a page of their own, of which only the selected sub-tab's shows.

    Built at the UI scale of the moment; the editor's ComponentScaler rescales the row's
    and the pages' children. Message thread only. */
class UIStepMaster : public juce::Component,
                     public NoResizeHandler,
                     public juce::ValueTree::Listener,
                     public juce::Slider::Listener,
                     public ClipBoardBase
{
public:
    using Section = mastertools::Section;
    static constexpr int sectionCount = mastertools::sectionCount;
    /** The whole-pattern tools of the top row act on this "section": all eight. */
    static constexpr int allSections = mastertools::sectionCount;

    enum Tool
    {
        dice,
        defaults,
        shiftLeft,
        shiftRight,
        plus,
        minus,
        toolCount
    };

    UIStepMaster (const juce::String& componentId, Theme& theme, SkinDrawables& skin,
                  VarnixAudioProcessor& processor, LookAndFeelUIPoti& lookAndFeel,
                  StatusBarHandler* statusBarHandler);
    ~UIStepMaster() override;

    juce::Component* getSectionPage (int index) const;
    void showSectionPage (int index);
    int getStepTab() const;
    void applyMasterStepLength (int n);
    void setAllResetModes (const juce::var& value);
    void setAllPlayModes (const juce::var& value);
    int getSwingResolution() const;
    /** Stores the edited pattern and opens the pattern copy popup over the button; nothing
        while no pattern is being edited. */
    void openCopyPatternPopup (int sectionCode, const juce::String& caption, juce::Component& anchor,
                               int initialMode);

    /** Runs the engine operation of a dice, default or shift button. Replaced by tests to
        see exactly what a button asks of the engine; empty runs it on the processor. */
    std::function<void (const mastertools::SectionOperation&)> sectionOperationPerformer;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    void clipboardChanged (int, int, const juce::String&) override {}
    juce::String getClipboardSourceName() override;

    //==============================================================================
    // For the editor's tests and the gallery.

    UIImageButton& getExportButton() const noexcept { return *exportButton; }
    UIImageButton& getCopyAllButton() const noexcept { return *copyAllButton; }
    /** The top row's whole-pattern tool (dice, defaults, shiftLeft, shiftRight). */
    UIImageButton& getAllTool (int tool) const noexcept { return *allTools[(size_t)tool]; }
    /** A section's tool; null for plus and minus of the on section. */
    UIImageButton* getTool (int section, int tool) const noexcept;
    UIImageButton& getCopyButton (int section) const noexcept { return *sections[(size_t)section].copy; }
    UIPoti& getStepLengthPot (int section) const noexcept { return *sections[(size_t)section].pot; }
    UIPlayMode& getPlayModeButton (int section) const noexcept { return *sections[(size_t)section].playMode; }
    UIResetMode& getResetModeButton (int section) const noexcept
    {
        return *sections[(size_t)section].resetMode;
    }
    UIStepOnProbMode& getProbModeButton() const noexcept { return *probMode; }
    UICaption& getNoteRepeatStepModeCaption() const noexcept { return *stepModeCaption; }
    UIComboBox& getNoteRepeatStepModeBox() const noexcept { return *stepModeBox; }
    PopupBox* getCopyPopup() const noexcept { return copyPopup.get(); }
    PatternCopySelection& getCopySelection() noexcept { return copySelection; }

    static const juce::Identifier& stepLengthProperty (int section);
    static const juce::Identifier& playModeProperty (int section);
    static const juce::Identifier& resetModeProperty (int section);
    /** The page a section's controls sit on: -1 for on, pitch and octave (the row). */
    static int pageOf (int section) noexcept { return section >= 3 ? section - 3 : -1; }

    static juce::String playModeHelpText (Theme&);
    static juce::String resetModeHelpText (Theme&);

private:
    struct SectionControls
    {
        std::array<std::unique_ptr<UIImageButton>, toolCount> tools;
        std::unique_ptr<UIImageButton> copy;
        std::unique_ptr<UIPoti> pot;
        std::unique_ptr<UIPlayMode> playMode;
        std::unique_ptr<UIResetMode> resetMode;
    };

    int S (int n) const noexcept;
    std::unique_ptr<UIImageButton> makeToolButton (const juce::String& id, const juce::String& stem);
    void createSection (int section);
    void createAttachments();
    void setHelpTexts();
    void connectToolActions();
    void runTool (int tool, int section, bool rightButton);
    juce::Component& parentOf (int section);
    static void place (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds);

    Theme& theme;
    SkinDrawables& skin;
    VarnixAudioProcessor& processor;
    juce::ValueTree& state;
    LookAndFeelUIPoti& lookAndFeel;
    StatusBarHandler* statusBarHandler;
    juce::Colour foundationColour;

    // Design measures and their scaled forms, fixed at construction.
    int buttonSize = 18;
    int scaledButton = 18;
    int xl = 0, xm = 0, x0 = 0, x1 = 0, x2 = 0, x3 = 0, rowStep = 0;

    // Declared before the controls: destroyed after them.
    std::array<std::unique_ptr<juce::Component>, 5> pages;

    std::unique_ptr<UIImageButton> exportButton;
    std::unique_ptr<UIImageButton> copyAllButton;
    std::array<std::unique_ptr<UIImageButton>, 4> allTools;
    std::array<SectionControls, sectionCount> sections;
    std::unique_ptr<UIStepOnProbMode> probMode;
    std::unique_ptr<UICaption> stepModeCaption;
    std::unique_ptr<UIComboBox> stepModeBox;

    // Declared after the controls: destroyed before them.
    std::unique_ptr<StepProbModeAttachment> probModeAttachment;
    std::unique_ptr<ComboBoxAttachment> stepModeAttachment;
    std::array<std::unique_ptr<SliderAttachment>, sectionCount> potAttachments;
    std::array<std::unique_ptr<ResetModeAttachment>, sectionCount> resetModeAttachments;
    std::array<std::unique_ptr<PlayModeAttachment>, sectionCount> playModeAttachments;

    PatternCopySelection copySelection;
    juce::WeakReference<PopupBox> copyPopup;

    JUCE_DECLARE_NON_COPYABLE (UIStepMaster)
};
} // namespace varnix

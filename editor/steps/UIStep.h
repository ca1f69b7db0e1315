#pragma once

#include "editor/steps/StepCaptionKeyboard.h"
#include "editor/steps/StepValueType.h"
#include "editor/steps/StepWidgets.h"
#include "editor/steps/UIChordEditor.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/ComponentScaler.h"
#include "widgets/CopyPopups.h"
#include "widgets/PopupBox.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UICaption.h"
#include "widgets/UIFader.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIPoti.h"
#include "widgets/UIValueLabel.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace varnix
{
/** One step of the note sequencer: a column of the controls of one step for the eight
    sections (on, pitch, octave, duration, velocity, swing, divider, note repeat), each bound
    to a per-step property of the processor's state tree, with the play-position lamps, the
    step number, the preview and lock-all buttons, the pitch name, the chord selector and
    the note-repeat transposition. The five lower sections share one area; only the one of
    the selected sub-tab ("tabstep") shows.

    The column places its children itself at every UI scale (UIStepLayout.cpp); what it
    does as the state and the player change is in UIStepBehaviour.cpp. Message thread only. */
class UIStep : public juce::Component,
               public SequencerTimer,
               public VarnixAudioProcessor::HostTansportListener,
               public NoResizeHandler,
               public UIStateManager,
               public juce::Button::Listener,
               public juce::Slider::Listener,
               public juce::DragAndDropTarget,
               public juce::ValueTree::Listener,
               public juce::AsyncUpdater
{
public:
    /** The sections in their fixed order. */
    enum Section
    {
        onSection,
        pitchSection,
        octaveSection,
        durationSection,
        velocitySection,
        swingSection,
        dividerSection,
        noteRepeatSection,
        sectionCount
    };

    UIStep (const juce::String& name, int stepIndex, VarnixAudioProcessor& processor, Theme& theme,
            SkinDrawables& skin, LookAndFeelUIFader& faderLookAndFeel, LookAndFeelUIPoti& potLookAndFeel,
            StatusBarHandler* statusBarHandler);
    ~UIStep() override;

    /** Called with (step, type, value) when a fader of this step is moved with the right
        mouse button; the editor gives the value to the other fifteen columns. */
    std::function<void (int, StepValueType, int)> onApplyToAllSteps;

    /** Gives a value to the control of this column that carries the type; the control's
        attachment writes the state tree. Types without a control are ignored. */
    void setValueByType (StepValueType type, int value);
    /** The editor's UI timer calls it on every tick. */
    void updateMouseHover();
    /** Not a child of the column: the editor places the chord editor of the chord step. */
    UIChordEditor& getChordEditor() noexcept { return *chordEditor; }

    int getStepIndex() const noexcept { return stepIndex; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void sequencerTimerCallback() override;
    void hostTransportChanged (bool running) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;
    void applyUIStateToChildren (juce::Component& parent, bool enable) override;

    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return false; }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    // Read by the editor's tests and the gallery.

    /** Every control with a tag, by its StepValueType; null for types without one. */
    juce::Component* getControlForType (int type) const;
    /** The layout rectangle of a key, unscaled. */
    juce::Rectangle<int> getLayoutRectangle (const juce::String& key) const;
    bool isSectionActive (int section) const;
    /** The copy-step popup's box while it is open. */
    PopupBox* getCopyPopup() const noexcept { return copyPopup.get(); }
    bool isTimerRunningForTesting() const noexcept { return SequencerTimer::isTimerRunning(); }

    /** The editor tells the column whether its page is shown: the lamps' timer runs only
        then, and the lamps catch up at once when the page comes back. */
    void setPageShown (bool shown);
    bool isPageShown() const noexcept { return pageShown; }
    UIStepIndicator& getLamp (int section) const noexcept { return *lanes[(size_t)section].lamp; }
    UIStepIndicator& getNumberLamp() const noexcept { return *numberIndicator; }
    UICaption& getNumberCaption() const noexcept { return *numberCaption; }
    UIImageButton& getPreviewButton() const noexcept { return *playButton; }
    UIImageButton& getAllLockButton() const noexcept { return *allLockButton; }
    UIImageButton& getLockButton (int section) const noexcept { return *lanes[(size_t)section].lock; }
    UIImageButton& getRandomButton (int section) const noexcept { return *lanes[(size_t)section].random; }
    UIFader* getFader (int section) const noexcept { return lanes[(size_t)section].fader; }
    UIValueLabel* getValueLabel (int section) const noexcept { return lanes[(size_t)section].value; }
    UIStepMode& getStepModeButton() const noexcept { return *onMode; }
    UIPoti& getProbabilityPot() const noexcept { return *onProb; }
    UIStepPitchValue& getPitchCell() const noexcept { return *pitchValue; }
    UIBorderButton& getChordSelector() const noexcept { return *chordSelector; }
    UITransposeMode& getTransposeModeButton() const noexcept { return *transposeMode; }
    UITransposeStart& getTransposeStartButton() const noexcept { return *transposeStart; }
    UIPoti& getTransposeOffsetPot() const noexcept { return *transposeOffset; }
    juce::Component& getTabContainer (int tab) const noexcept { return *tabContainers[(size_t)tab]; }
    juce::Component& getLaneContainer (int section) const noexcept;
    int getSelectedTab() const noexcept { return selectedTab; }
    bool getHoverFlag (int which) const noexcept;
    const std::vector<std::unique_ptr<Attachment>>& getAttachments() const noexcept { return attachments; }

    /** The status-bar help texts of the stand-alone and the Max for Live edition differ in
        two places. */
    static juce::String transposeModeHelpText (bool standalone);
    static juce::String transposeOffsetHelpText (bool standalone);

private:
    struct Lane
    {
        UIStepIndicator* lamp = nullptr;
        UIFader* fader = nullptr;
        UIImageButton* random = nullptr;
        UIImageButton* lock = nullptr;
        UIValueLabel* value = nullptr;
        juce::Identifier lockId;
        int length = 16;
    };

    juce::Identifier stepId (const char* family) const;
    juce::var stateValue (const juce::Identifier& id) const;
    void fillLayoutTable();
    juce::Rectangle<int> scaled (const juce::String& key) const;

    // Construction helpers.
    std::unique_ptr<UIStepIndicator> makeLaneLamp (const juce::String& name, const juce::String& accentKey,
                                                   bool secondPosition);
    std::unique_ptr<UIFader> makeFader (const juce::String& name, const juce::String& thumbKey,
                                        UIValueLabel* label, const juce::String& layoutKey, double minimum,
                                        double maximum, int tag);
    std::unique_ptr<UIValueLabel> makeValueLabel (const juce::String& name, int formatMode,
                                                  const juce::String& layoutKey);
    std::unique_ptr<UIImageButton> makeRandomButton (const juce::String& name, const juce::String& layoutKey,
                                                     int tag);
    std::unique_ptr<UIImageButton> makeLockButton (const juce::String& name, const juce::String& layoutKey,
                                                   int tag);
    std::unique_ptr<UIPoti> makePot (const juce::String& name, const juce::String& fill,
                                     const juce::String& fillDisabled, const juce::String& gradient,
                                     const juce::String& gradientDisabled, const juce::String& layoutKey,
                                     int tag);
    void createWidgets();
    void readStateAtConstruction();
    void createAttachments();
    void registerChildBounds();
    void setHelpTexts();
    void connectButtonCallbacks();

    // Behaviour.
    int visibilityLength (int section) const noexcept;
    void updateMasterLength();
    void updateLane (int section);
    void updateAllLanes();
    void updateLockVisibility (int section);
    void updateStepModeControls();
    void updateProbabilityRange();
    void updateTransposeControls();
    void updateTransposeColours();
    void updateHeaderButtons();
    void updatePitchRange (int scaleMask);
    void updatePitchValue();
    void setSwingResolution (int resolution);
    void showTab (int tab);
    void updateChordSelectorLook();
    void updateMuteLook();
    void updateFaderLockFlags();
    void updateTimerState();
    void setPreviewStep (bool on);
    void notifyApplyToAllSteps (int tag, int value);
    void copyLockToAllSteps (int section);
    void toggleAllLocks();
    void chordSelectorClicked();
    void showCopyStepPopup();
    void copyStepPopupClosed();
    void startValueDrag (juce::Component& source);
    bool hasChord() const;
    /** Sets a lamp's states; repaints it only when one of them changed. */
    static void setLamp (UIStepIndicator& lamp, bool lit, bool second);
    void drawStepNumber (juce::Graphics&, juce::Rectangle<int> row, bool bright) const;
    void fillRow (juce::Graphics&, juce::Rectangle<int> row, bool active) const;

    VarnixAudioProcessor& processor;
    juce::ValueTree& state;
    Theme* theme;
    SkinDrawables* skin;
    LookAndFeelUIFader* faderLookAndFeel;
    LookAndFeelUIPoti* potLookAndFeel;
    StatusBarHandler* statusBarHandler;
    juce::DragAndDropContainer* dragContainer = nullptr;

    bool hoverHeader = false, hoverOnLane = false, hoverPitchLane = false, hoverOctaveLane = false,
         hoverTabLane = false;

    // Widgets, in the order they are created; destroyed in the reverse order, after the
    // attachments.
    std::unique_ptr<UIStepIndicator> numberIndicator;
    std::unique_ptr<UICaption> numberCaption;
    std::unique_ptr<UIImageButton> playButton;
    std::unique_ptr<UIImageButton> allLockButton;
    std::unique_ptr<juce::Component> onContainer, pitchContainer, octaveContainer;
    std::unique_ptr<UIStepIndicator> onIndicator;
    std::unique_ptr<UIStepMode> onMode;
    std::unique_ptr<UIImageButton> onLock;
    std::unique_ptr<UIImageButton> onRnd;
    std::unique_ptr<UIPoti> onProb;
    std::unique_ptr<UIStepIndicator> pitchIndicator;
    std::unique_ptr<UIFader> pitchFader;
    std::unique_ptr<UIImageButton> pitchRnd;
    std::unique_ptr<UIImageButton> pitchLock;
    std::unique_ptr<UIStepPitchValue> pitchValue;
    std::unique_ptr<UIBorderButton> chordSelector;
    std::unique_ptr<UIStepIndicator> octaveIndicator;
    std::unique_ptr<UIChordEditor> chordEditor;
    std::unique_ptr<UIValueLabel> octaveValue;
    std::unique_ptr<UIFader> octaveFader;
    std::unique_ptr<UIImageButton> octaveRnd;
    std::unique_ptr<UIImageButton> octaveLock;
    std::array<std::unique_ptr<juce::Component>, 5> tabContainers;
    // Per sub-tab section (duration, velocity, swing, divider, note repeat).
    std::array<std::unique_ptr<UIStepIndicator>, 5> tabIndicators;
    std::array<std::unique_ptr<UIValueLabel>, 5> tabValues;
    std::array<std::unique_ptr<UIFader>, 5> tabFaders;
    std::array<std::unique_ptr<UIImageButton>, 5> tabRnds;
    std::array<std::unique_ptr<UIImageButton>, 5> tabLocks;
    std::unique_ptr<UITransposeMode> transposeMode;
    std::unique_ptr<UITransposeStart> transposeStart;
    std::unique_ptr<UIPoti> transposeOffset;

    std::vector<std::unique_ptr<Attachment>> attachments;

    std::array<Lane, sectionCount> lanes;

    const int stepIndex;
    std::map<juce::Component*, juce::Rectangle<int>> childBounds;
    std::map<juce::String, juce::Rectangle<int>> layout;
    float registrationScale = 1.0f;
    float appliedScale = 1.0f;

    juce::Colour foundationColour, laneColour, laneGradientColour, laneDisabledColour, numberColour;

    bool swingOn = false;
    bool applyingValue = false;
    int probabilityMode = 1;
    int masterLength = 16;
    int buttonImageSize = 12;
    int selectedTab = 0;
    bool transportChanged = false;
    bool pageShown = true;
    /** The process-wide setting steplength_section_may_exceed_master, read at construction. */
    bool sectionsMayExceedMaster = true;

    juce::WeakReference<PopupBox> copyPopup;
    PatternCopySelection copySelection;

    JUCE_DECLARE_NON_COPYABLE (UIStep)
};
} // namespace varnix

#pragma once

#include "editor/automation/UIAutomationHeader.h"
#include "editor/automation/UIAutomationRow.h"
#include "editor/steps/UIChordEditor.h"
#include "editor/steps/UIStep.h"
#include "editor/steps/UIStepCaptionBar.h"
#include "editor/steps/UIStepMaster.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/UIHostCheckOverlay.h"
#include "editor/window/UIPatternControl.h"
#include "editor/window/UIStatusBar.h"
#include "editor/window/UITabBarStep.h"
#include "editor/window/UITabControl.h"
#include "editor/window/UITimer.h"
#include "editor/window/UITrackInfo.h"
#include "platform/FileChooserSeam.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/ComponentScaler.h"
#include "widgets/ControlMixins.h"
#include "widgets/LayoutTable.h"
#include "widgets/LookAndFeelBase.h"
#include "widgets/PopupBox.h"
#include "widgets/ScaleFactorHandler.h"
#include "widgets/ScaleKeyboards.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIDialog.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIFader.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UINoteLength.h"
#include "widgets/UIPoti.h"
#include "widgets/UITab.h"
#include "widgets/UITextButton.h"
#include "widgets/UIValueLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>
#include <vector>

namespace varnix
{
/** The plug-in's window: one per open host window, made by the processor's editor
    factory and deleted by the host on close. Everything that must outlive a window lives
    in the processor (state tree, pattern store, edit stamps) or in the settings database
    (window size and scale).

    It builds the header, the three tab pages with the sixteen step columns and the
    automation section, places them from its layout table at the UI scale that the window
    width gives, paints the bands, logos and captions around them and polls the engine's
    flags every 50 ms from its first paint on. Message thread only. */
class VarnixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::ValueTree::Listener,
                                   public SequencerTimer,
                                   public UITimer,
                                   public VarnixAudioProcessor::HostTansportListener,
                                   public juce::KeyListener,
                                   public ScaleFactorHandler,
                                   public juce::Button::Listener,
                                   public DialogHolder,
                                   public juce::AsyncUpdater,
                                   private juce::ComponentListener
{
public:
    /** The look-and-feels are the processor's shared ones (LookAndFeelUIEditLabel and
        LookAndFeelUIChordButton join them with the widgets that draw with them). */
    VarnixAudioProcessorEditor (VarnixAudioProcessor& processor, SkinDrawables& skin, Theme& theme,
                                LookAndFeelBase& lookAndFeelBase, LookAndFeelUIFader& lookAndFeelFader,
                                LookAndFeelUIPoti& lookAndFeelPoti,
                                LookAndFeelUIPotiPure& lookAndFeelPotiPure);
    ~VarnixAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** Follows the message boxes put on the window (announceUpdateOnceBoxesHaveGone). */
    void childrenChanged() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void uiTimerCallback() override;
    void sequencerTimerCallback() override;
    void hostTransportChanged (bool running) override;
    void handleAsyncUpdate() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;
    /** A click on a part of the window that takes no focus hands the focus to the window
        itself, never to a sibling control (ShortcutFocusTraverser). */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void buttonClicked (juce::Button* button) override;

    // The editor hears its own mouse events and those of "uiHelp", "uiStepLengthOn" and
    // "uiExport"; the event's component tells them apart.
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The settings dialog's window-size buttons: resizes to factor x the design size,
        stores the window state and tells the theme's listeners. Nothing happens when the
        factor is the current scale, unless the window shows a scale fitted to the screen:
        the musician's choice of that same zoom is then stored. */
    void scaleFactorChanged (float factor) override;

    //==============================================================================
    /** Applies a UI scale: skin images, the shared look-and-feel fonts, then the theme
        (fonts, the automation rows' step-column end, its listeners) when it differs. */
    void setScale (float scale);
    /** Stores the window's bounds and the current scale in the settings. */
    void saveWindowState();
    /** True when the window shows a scale fitted to a smaller screen than the remembered
        scale's and the musician has not chosen a zoom since it opened: what is stored is
        then the remembered scale, not the one shown. */
    bool showsFittedScaleOnly() const noexcept { return fittedToScreen && !zoomChosen; }
    /** The framework's corner resizer is being dragged: the musician sizes the window. */
    bool isResizedByItsCorner() const;

    /** Shows the page of the main tab (0 sequencer, 1 automation, 2 settings) and takes
        the other two off the editor; any other index hides all three. */
    void showMainTab (int tab);
    /** "tabmain" as an integer; 0 when absent. */
    int getMainTab() const;
    /** "chordstep" as an integer. */
    int getChordStep() const;
    /** Shows the chord editor of step 1..16 in the sequencer page, under the columns'
        chord band, and takes the one shown so far off; any other step shows none. */
    void showChordEditor (int step);
    /** Gives a value of one column (the right-button drag of a fader) to the other fifteen,
        each with its own reactions held back while it is set. */
    void applyValueToOtherSteps (int step, StepValueType type, int value);

    //==============================================================================
    // Header reactions to the state tree

    /** The swing fader and its value label are active while "swingon" is on. */
    void updateSwingOn();
    /** The scale keys offer and select exactly the notes of the scale "scale" (none for
        an id the scale table lacks); with notify the selection reaches "scalenotes". */
    void updateScale (bool notify);
    /** The scale keys select "scalenotes", without notification. */
    void updateScaleNotes();
    /** The scale keys move their root to "rootnote", keeping the selected intervals. */
    void updateRootNote();
    /** The "sequencer" and "automation" tabs are marked while notes or automation are muted. */
    void updateMuteIndicators();
    /** The release-latch button shows while the keyboard holds notes and no key is down
        (every held note is latched). */
    void updateReleaseLatchButton();
    /** The status-bar help texts of the header controls. */
    void setHeaderHelpTexts();

    //==============================================================================
    // Header actions

    /** "uiNextPattern" changed: a filled current pattern keeps the choice in its stored
        block, and the device gets the block, when it differs from what is stored. */
    void applyNextPatternToStore();
    /** The scale keys' selection goes to "scalenotes" once the window is built and while
        no pattern is being loaded. */
    void applyScaleKeysSelection (int mask);
    /** An automation row (0..7) starts its MIDI learn: Live targets only; the other rows'
        learns end. */
    void startMappingForRow (int row);
    /** An automation row (0..7) ends its MIDI learn: the device hears of it unless another
        row's start ended it. */
    void stopMappingForRow (int row);
    /** "release latch": forgets the held and latched notes unless latch is off. */
    void releaseLatchedNotes();

    // The dialogs and file actions behind header buttons; one dialog at a time.
    void showApplicationInformationDialog();
    void showMidiControllersDialog (int deviceId);
    void showMappingDialog();
    void showGlobalSettingsDialog();
    void confirmInitializePattern();
    void showMidiPlayDialog();
    void showMidiThruDialog();
    void openUserManual();
    void chooseUserManual();

    void attachOpenGL();
    void detachOpenGL();
    /** Attached to a component; the native context follows once that has a window. */
    bool isOpenGLAttached() const noexcept { return openGLContext.getTargetComponent() != nullptr; }

    /** The bar-counter display after a transport change: the 40 ms timer runs while the
        transport runs; stopped, the counter shows "1". */
    void updateTransportDisplay();

    //==============================================================================
    // Read access for the other parts of the window and for tests.
    float getCurrentScale() const noexcept { return currentScale; }
    float getSavedScale() const noexcept { return savedScale; }
    juce::Rectangle<int> getSavedBounds() const noexcept { return savedBounds; }
    juce::Rectangle<int> getDesignBounds() const noexcept { return designBounds; }
    /** Where the editor draws its content: from the top-left corner, the design size at the
        current scale. A host that sizes the window off the design ratio leaves a strip at
        the right or the bottom, which shows the background. */
    juce::Rectangle<int> getContentBounds() const noexcept;
    bool isLayoutReady() const noexcept { return layoutReady; }
    bool isFirstPaintPending() const noexcept { return firstPaintPending; }
    bool isHighContrastActive() const noexcept { return highContrastActive; }
    bool getLastTransportRunning() const noexcept { return lastTransportRunning; }
    LayoutTable& getLayoutTable() noexcept { return layout; }
    /** How many times a changed scale laid the window out again (the same width twice
        lays out nothing). */
    int getLayoutPassCount() const noexcept { return layoutPasses; }

    UITabControl* getMainTabControl() const noexcept { return mainTabs.get(); }
    UITabBarStep* getStepTabBar() const noexcept { return stepTabBar.get(); }
    ComponentScaler* getComponentScaler() const noexcept { return componentScaler.get(); }
    StatusBarHandler& getStatusBarHandler() noexcept { return *statusBarHandler; }
    UITab* getSequencerPage() const noexcept { return sequencerPage.get(); }
    /** Step column 1..16; null for other numbers. */
    UIStep* getStep (int number) const noexcept
    {
        return number >= 1 && number <= 16 ? steps[(size_t)(number - 1)].get() : nullptr;
    }
    UIChordEditor* getShownChordEditor() const noexcept { return shownChordEditor; }
    UIStepCaptionBar* getStepCaptionBar() const noexcept { return stepCaptionBar.get(); }
    UIStepMaster* getStepMaster() const noexcept { return stepMaster.get(); }
    UITab* getAutomationPage() const noexcept { return automationPage.get(); }
    /** The automation header; null until the automation page was first shown. */
    UIAutomationHeader* getAutomationHeader() const noexcept { return automationHeader.get(); }
    /** Automation row 1..8; null for other numbers and until the automation page was first
        shown. */
    UIAutomationRow* getAutomationRow (int number) const noexcept
    {
        return number >= 1 && number <= 8 ? automationRows[(size_t)(number - 1)].get() : nullptr;
    }
    UITab* getSettingsPage() const noexcept { return settingsPage.get(); }
    juce::Component* getStatusBar() const noexcept { return statusBar.get(); }
    UIPatternControl* getPatternControl() const noexcept { return patternControl.get(); }
    UITrackInfo* getTrackInfoWidget() const noexcept { return trackInfo.get(); }
    /** The 26 header widgets in the order they are built ("uiInit" among them, although
        it is never added to the window). */
    std::vector<juce::Component*> getHeaderWidgets() const;
    /** The header widget of that component name; null when there is none. */
    juce::Component* findHeaderWidget (const juce::String& name) const;
    /** The attachment of slot 1..10 ("hold" … "steplength"); null outside. */
    Attachment* getHeaderAttachment (int slot) const noexcept
    {
        return slot >= 1 && slot <= (int)headerAttachments.size()
                   ? headerAttachments[(size_t)(slot - 1)].get()
                   : nullptr;
    }
    UIScaleKeys* getScaleKeys() const noexcept { return scaleKeys.get(); }
    bool isReleaseLatchShown() const noexcept { return releaseLatchShown; }
    /** The unsupported-host overlay; null when the editor runs where it belongs. */
    UIHostCheckOverlay* getHostCheckOverlay() const noexcept { return hostCheckOverlay.get(); }
    MessageBoxContext& getMessageBoxContext() noexcept { return *messageBoxContext; }

    /** The Max for Live edition covers itself with the unsupported-host overlay unless it
        runs in Live with its device's id; the stand-alone edition never. */
    void checkHost();

    /** The editor's placements for its current scale and size. */
    EditorGeometry getGeometry() const;

    //==============================================================================
    // Keyboard shortcuts, high contrast and the render-mode switch (EditorKeys.cpp)

    /** Shows the high contrast while F2 is held or the sticky high contrast is on: the
        pattern slots' captions, "highcontrastmode" for every bound control, the window. */
    void applyHighContrast();
    /** Ctrl+Shift+R: switches between software and OpenGL rendering and, when the new mode
        could be stored, says so in a message box. */
    void toggleRenderMode();

    /** Set by the Space that toggled the Max device's transport, cleared 20 to 40 ms after
        Space is seen up: one toggle per physical press, shared by every window of the
        process. */
    static bool isSpaceKeyHeld() noexcept;
    /** Whether a 20 ms Space check of this window is waiting. */
    bool isSpaceCheckPending() const noexcept;
    /** Runs the waiting Space check now instead of in 20 ms (tests). */
    void runPendingSpaceCheck();

    /** The window's own message box (the render-mode notice); null when none is open. */
    UIMessageBox* getCurrentMessageBox() const noexcept { return currentMessageBox.get(); }
    /** A message box covers the window: its own, or one that a part of it opened on it. */
    bool isMessageBoxOpen() const;
    bool isDialogOpen() const noexcept { return dialogOpen; }
    /** Until the dialogs exist, tests open one this way. */
    void setDialogOpenForTesting (bool open) noexcept { dialogOpen = open; }

    /** Opens a dialog over the whole editor, which owns it from then on. Does nothing (and
        returns false, the dialog unmade) while another dialog is open. */
    bool openDialog (std::unique_ptr<UIDialog> dialog);
    /** The close callback every dialog of the editor gets (makeDialogCloseCallback): reads
        what the closed dialog leaves to the window, then takes it off the editor. The
        dialog object itself is deleted on the next message-loop turn, so a dialog may call
        its close callback from inside its own handlers. */
    void onDialogClosed();
    /** The callback to hand to a dialog's constructor; safe to call after the editor is gone. */
    std::function<void()> makeDialogCloseCallback();
    /** The open dialog, null when none. */
    UIDialog* getCurrentDialog() const noexcept { return currentDialog.get(); }

    //==============================================================================
    // What a closed settings dialog leaves to the window, the one-time prompts of the
    // first paint and the quick-start guide (EditorDialogs.cpp)

    /** The answer to "keep open-gl?": Yes stores OpenGL as confirmed, anything else
        switches back to software rendering and stores nothing. */
    void onKeepOpenGLAnswer (int result, int mode);
    /** The prompts of the first paint, in order; each shows nothing while another box is
        open, so one opening asks at most one question. */
    void runFirstPaintPrompts();
    void notifyOpenGLReverted();
    void promptReleaseInfo();
    void promptAutomationCompensation();
    void promptCheckForUpdate();
    /** With the automatic update check on: the process's one automatic update check
        (BackgroundUpdateCheck::startAutomatic), started by the first window that gets here
        and joined while it runs; a newer version it reads is announced by
        promptUpdateAvailable while this window exists. Once it has ended, a window only
        announces what it found. */
    void startAutomaticUpdateCheck();
    /** Announces a newer version than the one last announced, once per version in the
        whole process. While a message box covers the window the announcement waits and
        comes once the box has gone. */
    void promptUpdateAvailable();
    /** Whether an update announcement waits for a message box to go. */
    bool isUpdateAnnouncementWaiting() const noexcept { return updateAnnouncementWaiting; }
    /** The chooser's result: a chosen guide other than the installed one replaces it
        safely, then the guide opens when it is there. */
    void onUserManualChosen (const juce::Array<juce::File>& chosen);
    /** The quick-start guide of the edition in the help folder; a null file while the
        help folder is unknown. */
    juce::File getUserManualFile() const;
    const juce::String& getPendingReleaseInfo() const noexcept { return pendingReleaseInfo; }

private:
    // The message boxes on the window: one that leaves, hides or goes lets a waiting
    // update announcement come.
    void componentParentHierarchyChanged (juce::Component& component) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;
    void announceUpdateOnceBoxesHaveGone();

    /** The foundation-coloured frame of drawRect, drawn only when the clip reaches an edge. */
    void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float thickness);
    void buildLayoutTable();
    void placeTabPages();
    void placeSteps();
    void placeChordEditor();
    /** The automation header and the eight rows on the automation page, once: when the
        page is first shown. */
    void buildAutomationPage();
    /** Until the rows exist, their part of a transport start: a running player keeps only
        the target of each track's destination mode. */
    void dropAutomationTargetsOutsideMode();
    /** The eight automation rows in the automation page, with the window's callbacks. */
    void buildAutomationRows();
    void placeAutomationRows();
    void placeScaleKeysAndTrackInfo();
    void placeStatusBar();
    void buildHeaderWidgets();
    void createHeaderAttachments();
    /** The common set-up of the header's colour buttons: placed, sized from the layout
        rectangle, coloured from the accent (when one is given) and captioned. */
    void styleHeaderButton (UIBorderButton& button, juce::Rectangle<int> area, const juce::String& caption,
                            const juce::String& accentKey, const juce::String& accentDisabledKey,
                            const juce::String& onCaption);
    /** The swing fader's step follows "swingresolution". */
    void applySwingResolution (int interval);
    /** Writes without the processor hearing it: it would make every section's step count
        follow the next "steplength" change. */
    void setAllStepLengthQuietly (bool on);
    void placeStepTabBar();
    int getTabPageHeight() const;
    int getStepCaptionBarWidth() const;

    void runAutomaticStore (std::int64_t now);
    void runStandaloneAutomaticStore (std::int64_t now);
    /** Stand-alone edition, while an edit waits for its automatic store: a host that hides
        the window instead of deleting the editor has closed it all the same for the user;
        the edit is stored and the host told then, as a close does. */
    void storeIfHiddenByHost();
    void storeUnsavedOnClose();

    int readIntProperty (const juce::Identifier& id) const;

    //==============================================================================
    VarnixAudioProcessor& processor;
    SkinDrawables& skin;
    Theme& theme;
    LookAndFeelBase& lookAndFeelBase;
    LookAndFeelUIFader& lookAndFeelFader;
    LookAndFeelUIPoti& lookAndFeelPoti;
    LookAndFeelUIPotiPure& lookAndFeelPotiPure;
    // Shared by the processor like the others; the note-length fields draw with it.
    LookAndFeelUIEditLabel& lookAndFeelEditLabel;

    // Owned, destroyed in the reverse order of this list.
    std::unique_ptr<ComponentScaler> componentScaler;
    // MessageBoxContext: theme, skin images and this editor as the message boxes' parent.
    std::unique_ptr<MessageBoxContext> messageBoxContext;
    GlobalMouseListener globalMouseListener;
    juce::OpenGLContext openGLContext;
    std::unique_ptr<LookAndFeelUIPotiRootNote> rootNoteLookAndFeel;
    std::unique_ptr<StatusBarHandler> statusBarHandler;

    // Header widgets, in the order they are built (the pattern slot control, built
    // between the scale keys and the note length, follows them).
    std::unique_ptr<UITextButton> infoButton, helpButton, midiButton, mappingButton, settingsButton;
    std::unique_ptr<UIBorderButton> initButton, holdButton, muteButton;
    std::unique_ptr<UIPoti> rootNotePot, stepLengthPot;
    std::unique_ptr<UIComboBox> scaleBox;
    std::unique_ptr<UIScaleKeys> scaleKeys;
    std::unique_ptr<UINoteLength> noteLength;
    std::unique_ptr<UIComboBox> barCountBox;
    std::unique_ptr<UIBorderButton> barCounter;
    std::unique_ptr<UIImageButton> exportButton;
    std::unique_ptr<UIBorderButton> keyboardSettingsButton, releaseLatchButton, midiThruButton;
    std::unique_ptr<UITrackInfo> trackInfo;
    std::unique_ptr<UIComboBox> nextPatternBox, changeModeBox;
    std::unique_ptr<UIBorderButton> swingOnButton;
    std::unique_ptr<UIValueLabel> swingValue;
    std::unique_ptr<UIFader> swingFader;
    std::unique_ptr<UIPatternControl> patternControl;
    std::unique_ptr<UITabControl> mainTabs;
    std::unique_ptr<UITabBarStep> stepTabBar;
    // The automation page is a UITabAutomation.
    std::unique_ptr<UITab> sequencerPage, automationPage, settingsPage;
    std::array<std::unique_ptr<UIStep>, 16> steps;
    std::unique_ptr<UIStepCaptionBar> stepCaptionBar;
    std::unique_ptr<UIStepMaster> stepMaster;
    // The automation header and the eight automation rows, on the automation page.
    std::unique_ptr<UIAutomationHeader> automationHeader;
    std::array<std::unique_ptr<UIAutomationRow>, 8> automationRows;
    /** The open dialog (dialogOpen is set while it is), and one just closed that waits for
        the next message-loop turn to be deleted. */
    std::unique_ptr<UIDialog> currentDialog, closedDialog;
    bool dialogOpen = false;
    // The unsupported-host overlay.
    std::unique_ptr<UIHostCheckOverlay> hostCheckOverlay;
    std::unique_ptr<juce::Component> statusBar;
    // Hold, mute, swing on, scale, bar count, next pattern, change mode, swing, root
    // note, step length; declared last, so they go first.
    std::array<std::unique_ptr<Attachment>, 10> headerAttachments;

    LayoutTable layout;

    const juce::Rectangle<int> designBounds { 0, 0, editorDesignWidth, editorDesignHeight };
    float currentScale = 1.0f;
    float savedScale = 1.0f;
    juce::Rectangle<int> savedBounds { 0, 0, editorDesignWidth, editorDesignHeight };
    /** The window opened at a scale fitted to the screen, below the remembered one. */
    bool fittedToScreen = false;
    /** The musician chose a zoom in this window: a zoom button, or the window's corner. */
    bool zoomChosen = false;
    juce::String pendingReleaseInfo;

    bool layoutReady = false;
    bool highContrastActive = false;
    bool lastTransportRunning = false;
    bool hostTransportPending = false;
    bool learnSweepGuard = false;
    bool firstPaintPending = true;
    bool releaseLatchShown = false;
    // Set while an update announcement waits for a message box to go; cleared first thing
    // in the destructor, where boxes going must not bring it.
    bool updateAnnouncementWaiting = false;
    /** Set first thing in the destructor. */
    bool closing = false;
    /** Whether the window was last seen shown on screen (storeIfHiddenByHost). */
    bool seenShown = false;
    /** The chord editor on show; it belongs to its step column. */
    UIChordEditor* shownChordEditor = nullptr;
    int layoutPasses = 0;

    juce::Colour foundationColour, mainColour, alternativeColour, fontColour, contrastFontColour;

    //==============================================================================
    // Keyboard shortcuts (EditorKeys.cpp)

    /** The one-shot 20 ms step after Space: re-check whether Space is still down, or
        clear the held mark. A member, so that it dies with the window. */
    class SpaceCheckTimer : public juce::Timer
    {
    public:
        enum class Action
        {
            none,
            recheck,
            clearHeld
        };

        explicit SpaceCheckTimer (VarnixAudioProcessorEditor& e) : editor (e) {}
        /** A check still waiting when the window closes would never clear the held mark:
            it is cleared here instead. */
        ~SpaceCheckTimer() override;
        void schedule (Action next);
        void timerCallback() override;

        Action pending = Action::none;

    private:
        VarnixAudioProcessorEditor& editor;
    };

    bool selectChordStep (int step);
    bool handleKeyTail (const juce::KeyPress& key);
    /** Escape and Return answer the question shown on the window, Escape closes the open
        dialog; false when neither is there (the key goes on to the shortcuts). */
    bool answerQuestionOrCloseDialog (const juce::KeyPress& key);
    void showRenderModeNotice (int mode);

    SpaceCheckTimer spaceCheck { *this };
    /** Shows a question or notice as the window's one message box (replacing one that is
        open); the callback gets the result, after which the box is deleted. */
    void showMessageBox (const juce::String& title, const juce::String& text, int icon, int type, int width,
                         std::function<void (int)> onAnswer);
    /** The settings dialog's consequences once it has gone. */
    void applySettingsDialogResults (bool renderModeChanged, int renderMode, bool globalScaleChanged);
    /** The running chooser for the user manual; a new one replaces it. */
    std::unique_ptr<platform::FileChoice> userManualChooser;
    /** The window's open message box; showing another deletes it. Declared last, so it
        goes first, while the window it covers is still whole. */
    std::unique_ptr<UIMessageBox> currentMessageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnixAudioProcessorEditor)
};

/** The processor's editor factory: a new window on the processor's theme and skin. */
juce::AudioProcessorEditor* createVarnixEditor (VarnixAudioProcessor& processor);
} // namespace varnix

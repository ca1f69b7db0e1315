#include "editor/window/VarnixAudioProcessorEditor.h"

#include "editor/automation/AutomationRowAccess.h"
#include "editor/automation/UIAutomationHeader.h"
#include "editor/dialogs/UITabSettings.h"

#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/WindowSettings.h"
#include "platform/ScreenWorkArea.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "widgets/FocusRelease.h"

namespace varnix
{
namespace
{
    float globalScaleFactorFromSetting() noexcept
    {
        const auto percent = getAppSettings().globalScaleFactor.get();
        return percent <= 0 ? 1.0f : (float)percent / 100.0f;
    }
} // namespace

//==============================================================================
VarnixAudioProcessorEditor::VarnixAudioProcessorEditor (VarnixAudioProcessor& p, SkinDrawables& skinToUse,
                                                        Theme& themeToUse, LookAndFeelBase& base,
                                                        LookAndFeelUIFader& fader, LookAndFeelUIPoti& poti,
                                                        LookAndFeelUIPotiPure& potiPure)
    : juce::AudioProcessorEditor (p), processor (p), skin (skinToUse), theme (themeToUse),
      lookAndFeelBase (base), lookAndFeelFader (fader), lookAndFeelPoti (poti),
      lookAndFeelPotiPure (potiPure), lookAndFeelEditLabel (p.getLookAndFeelEditLabel()),
      componentScaler (std::make_unique<ComponentScaler>())
{
    // While an editor is open pattern edits are time-stamped for the automatic store.
    editoraccess::setEditorOpen (processor, true);

    // The attachments read the tree: it must hold the engine's values first.
    processor.refreshStateTree();

    // Only a changed factor touches the displays, so a host probing the editor without a
    // display at the default factor costs nothing here.
    juce::Desktop::getInstance().setGlobalScaleFactor (globalScaleFactorFromSetting());

    // A scale remembered on a larger screen opens at one that fits this one. The fitted
    // scale is only what this window shows: the remembered one stays stored until the
    // musician chooses a zoom (saveWindowState, scaleFactorChanged).
    const auto remembered = readStoredWindowState();
    const auto stored = fitStoredWindowState (remembered, designBounds, platform::getScreenWorkArea());
    fittedToScreen = stored.scale != remembered.scale;
    savedBounds = stored.bounds;
    savedScale = stored.scale;
    pendingReleaseInfo = stored.releaseInfo;

    statusBarHandler = std::make_unique<StatusBarHandler>();
    rootNoteLookAndFeel = std::make_unique<LookAndFeelUIPotiRootNote> (&skin, &theme);

    foundationColour = theme.getColour ("backcolor-foundation");
    mainColour = theme.getColour ("backcolor-main");
    alternativeColour = theme.getColour ("backcolor-alternative");
    fontColour = theme.getColour ("fontcolor-main-enabled");
    contrastFontColour = theme.getColour ("fontcolor-main-contrast");

    setLookAndFeel (&lookAndFeelBase);

    buildLayoutTable();

    setResizable (true, true);
    setSize (savedBounds.getWidth(), savedBounds.getHeight());
    getConstrainer()->setFixedAspectRatio ((double)designBounds.getWidth() /
                                           (double)designBounds.getHeight());
    setResizeLimits (editorMinimumWidth, editorMinimumHeight, editorMaximumWidth, editorMaximumHeight);
    // The grip is painted by the editor itself; the framework's corner resizer (remade by
    // every limits change) keeps its mouse handling but draws nothing over it.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            child->setAlpha (0.0f);

    setScale (savedScale);
    componentScaler->setScale (savedScale);
    messageBoxContext = std::make_unique<MessageBoxContext> (theme, skin);
    messageBoxContext->setParent (this);

    buildHeaderWidgets();

    sequencerPage = std::make_unique<UITab> ("uiTab", 0);
    automationPage = std::make_unique<UITabAutomation> ("uiTab", 1, theme);
    settingsPage = std::make_unique<UITabSettings> ("uiTab", 2, processor, theme, skin, lookAndFeelPoti,
                                                    *statusBarHandler);

    mainTabs = std::make_unique<UITabControl> ("uiTabButtonsMain", theme, skin, 108, 2, 2);
    addAndMakeVisible (*mainTabs);
    mainTabs->setBounds (theme.scaleRectangle (layout.get ("BOUNDS_TABS_MAIN")));
    {
        const auto caption = theme.getColour ("TEXTCOLOR_ENABLED").getARGB();
        const auto accent = theme.getColour ("ACCENTCOLOR_1_ENABLED").getARGB();
        const auto muted =
            theme.getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED").withMultipliedAlpha (0.3f).getARGB();
        for (auto [name, highlight] : { std::pair { "sequencer", muted }, std::pair { "automation", muted },
                                        std::pair { "settings", juce::Colours::transparentBlack.getARGB() } })
        {
            TabEntry entry;
            entry.name = name;
            entry.captionColour = caption;
            entry.accentColour = accent;
            entry.highlightColour = highlight;
            mainTabs->addTab (entry);
        }
    }
    mainTabs->buildTabs();
    mainTabs->onTabSelected = [this] (int index)
    { processor.getStateTree().setProperty (StateIds::tabMain, index, processor.getUndoManager()); };

    stepCaptionBar = std::make_unique<UIStepCaptionBar> ("uiStepCaptionBar", theme, skin,
                                                         processor.getStateTree(), statusBarHandler.get());
    sequencerPage->addAndMakeVisible (*stepCaptionBar);
    stepCaptionBar->setBounds (theme.scaleRectangle (layout.get ("BOUNDS_STEP_CAPTIONBAR")));

    stepMaster = std::make_unique<UIStepMaster> ("uiStepMaster", theme, skin, processor, lookAndFeelPoti,
                                                 statusBarHandler.get());
    sequencerPage->addAndMakeVisible (*stepMaster);
    // The row places itself; the scaler moves the controls on it and on its section pages
    // (duration, velocity, swing, divider, note repeat), which it lays out only once.
    componentScaler->addComponent (*stepMaster);
    for (int page = 0; page < 5; ++page)
        if (auto* sectionPage = stepMaster->getSectionPage (page))
            componentScaler->addComponent (*sectionPage);

    for (int n = 1; n <= 16; ++n)
    {
        auto& column = steps[(size_t)(n - 1)];
        column = std::make_unique<UIStep> ("uiStep" + juce::String (n), n, processor, theme, skin,
                                           lookAndFeelFader, lookAndFeelPotiPure, statusBarHandler.get());
        sequencerPage->addAndMakeVisible (*column);
        column->onApplyToAllSteps = [this] (int step, StepValueType type, int value)
        { applyValueToOtherSteps (step, type, value); };
    }

    stepTabBar = std::make_unique<UITabBarStep> ("uiTabBarStep", processor, theme, skin);
    sequencerPage->addAndMakeVisible (*stepTabBar);

    placeTabPages();
    placeSteps();
    placeStepTabBar();
    placeScaleKeysAndTrackInfo();
    placeChordEditor();

    // The automation header and the eight automation rows are built when the automation
    // page is first shown (buildAutomationPage): most windows never show it.

    statusBar = std::make_unique<UIStatusBar> ("uiStatusBar", theme, *statusBarHandler);
    addAndMakeVisible (*statusBar);
    placeStatusBar();

    componentScaler->addComponent (*this);
    // The slot buttons scale with the editor; the control placed them once.
    componentScaler->addComponent (*patternControl);
    for (auto* page : { sequencerPage.get(), automationPage.get(), settingsPage.get() })
        componentScaler->addComponent (*page);

    processor.getStateTree().addListener (this);

    // The scale keys follow the tree before the attachments set the controls.
    updateScale (false);
    updateRootNote();
    updateScaleNotes();
    createHeaderAttachments();

    theme.notifyScaleChanged();

    processor.addHostTransportListener (this);
    addKeyListener (this);
    // The host's window hands keys to the focused component: a click anywhere in the
    // window passes the focus up to here, so that the shortcuts answer.
    setWantsKeyboardFocus (true);

    // currentMessageBox starts empty here.
    updateSwingOn();
    // The unsupported-host check (Max for Live edition only).
    checkHost();

    const auto mainTab = getMainTab();
    mainTabs->selectTab (mainTab);
    showMainTab (mainTab);
    showChordEditor (getChordStep());
    setHeaderHelpTexts();
    updateMuteIndicators();
    updateReleaseLatchButton();
    applyHighContrast();

    if (getAppSettings().guiRenderMode.get() == 2)
        attachOpenGL();

    // What the automation rows do when they are built, while they are not.
    dropAutomationTargetsOutsideMode();

    lastTransportRunning = editoraccess::isTransportRunning (processor);
    editoraccess::takeStateRefreshRequest (processor);
    editoraccess::setEditorOpen (processor, true);
    layoutReady = true;
}

VarnixAudioProcessorEditor::~VarnixAudioProcessorEditor()
{
    // A host closes the window whatever the user is doing in it. A text being typed is
    // kept as a click elsewhere keeps it, and no focus stays inside what goes next.
    releaseFocusWithin (*this);
    // No waiting announcement, and no box followed any more: boxes that leave from here on
    // (the question and dialog below, those of the window's parts as the parts go) are not
    // followed again (childrenChanged) and find nothing to announce.
    closing = true;
    updateAnnouncementWaiting = false;
    for (auto* child : getChildren())
        child->removeComponentListener (this);

    // The question and the dialog go first, while the window they call back into is
    // whole; the dialog leaves the window before it is deleted, as a closed one does.
    currentMessageBox.reset();
    if (currentDialog != nullptr)
    {
        removeChildComponent (currentDialog.get());
        currentDialog.reset();
        dialogOpen = false;
    }
    closedDialog.reset();

    detachOpenGL();
    editoraccess::setEditorOpen (processor, false);

    removeKeyListener (this);
    processor.removeHostTransportListener (this);
    processor.getStateTree().removeListener (this);

    UITimer::stopTimer();
    SequencerTimer::stopTimer();
    cancelPendingUpdate();

    // The rows first, while the window they call back into is whole: a row that goes in
    // the middle of a Live mapping ends the device's mapping mode.
    for (auto& row : automationRows)
        row.reset();

    // A window that only showed a scale fitted to this screen leaves the remembered one.
    if (!showsFittedScaleOnly())
        saveWindowState();

    if (pendingReleaseInfo.isNotEmpty() && writeStoredReleaseInfo (pendingReleaseInfo))
        pendingReleaseInfo = {};

    componentScaler.reset();
    setLookAndFeel (nullptr);

    if (editoraccess::wasEditorShown (processor))
        storeUnsavedOnClose();

    // The notice of that store (or of any other the timer had not announced yet) goes to
    // the host now, not half a second later: the user may save the project at once, and a
    // notice after the save would mark the saved project changed. Now is also the last time
    // the VST3 wrapper on Linux can hand the touch to the host (its UI thread runs JUCE's
    // messages only while an editor is attached); left for the next editor, the notice would
    // mark a project saved meanwhile changed as that editor opens. An LV2 host reads the
    // notice from the plug-in's output in its next cycle.
    if (editoraccess::isStandaloneEdition (processor))
        processor.getStandaloneHost().announcePendingNoticeAtEditorClose();

    auto& state = processor.getStateTree();
    state.setProperty (StateIds::highContrastMode, false, processor.getUndoManager());
    // The processor must not see this one: it would make every section's step count
    // follow the next "steplength" change. Only a flag a pot press set is cleared: closing
    // adds nothing to the state.
    if (state.hasProperty (StateIds::setAllStepLength))
        processor.setStatePropertyQuietly (StateIds::setAllStepLength, false);

    // The members go in reverse order of declaration: the attachments first, the status
    // bar, the tab pages; the OpenGL context detaches again if it was still attached.
}

void VarnixAudioProcessorEditor::storeUnsavedOnClose()
{
    const auto pattern = editoraccess::getCurrentPattern (processor);
    // A pattern the slots do not show as selected (a cancelled switch) is not stored.
    const auto selectedSlot = patternControl != nullptr ? patternControl->getCurrentSlot() : pattern;

    if (pattern > 0 && pattern == selectedSlot && processor.isPatternModified (pattern))
        processor.storePattern (pattern, true);

    // The stand-alone edition keeps these settings in the host's project, not in a
    // device, so it has nothing more to store.
    if (editoraccess::isStandaloneEdition (processor))
        return;

    if (editoraccess::takeMidiModeEditTime (processor) > 0)
        processor.getDeviceSession().storeMidiMode();

    if (editoraccess::takeMidiThruEditTime (processor) > 0)
    {
        processor.getDeviceSession().storeMidiThru();
        processor.getDeviceSession().sendMidiThruParameter (false);
    }

    if (editoraccess::takeMidiMappingEditTime (processor) > 0)
        processor.getDeviceSession().storeMidiMapping();
}

//==============================================================================
// Tabs

int VarnixAudioProcessorEditor::readIntProperty (const juce::Identifier& id) const
{
    const auto value = processor.getStateTree().getProperty (id);
    return value.isVoid() ? 0 : (int)value;
}

int VarnixAudioProcessorEditor::getMainTab() const
{
    return readIntProperty (StateIds::tabMain);
}

int VarnixAudioProcessorEditor::getChordStep() const
{
    return readIntProperty (StateIds::chordStep);
}

void VarnixAudioProcessorEditor::showMainTab (int tab)
{
    for (auto* page : { sequencerPage.get(), automationPage.get(), settingsPage.get() })
    {
        if (page == nullptr)
            continue;

        if (page->getTabId() == tab)
        {
            if (page == automationPage.get())
                buildAutomationPage();
            page->setVisible (true);
            addAndMakeVisible (page);
            page->toFront (false);
        }
        else
        {
            page->setVisible (false);
            if (page->getParentComponent() == this)
                removeChildComponent (page);
        }
    }

    // Only the page on show keeps its play lamps and ruler running.
    for (auto& column : steps)
        if (column != nullptr)
            column->setPageShown (tab == 0);
    if (automationHeader != nullptr)
        automationHeader->setPageShown (tab == 1);
    for (auto& row : automationRows)
        if (row != nullptr)
            row->setPageShown (tab == 1);
}

void VarnixAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == StateIds::tabMain)
        showMainTab (getMainTab());
    else if (property == StateIds::chordStep)
        showChordEditor (getChordStep());
    else if (property == StateIds::swingResolution)
        applySwingResolution (readIntProperty (StateIds::swingResolution));
    else if (property == StateIds::swingOn)
        updateSwingOn();
    else if (property == StateIds::scale)
        updateScale (true);
    else if (property == StateIds::scaleNotes)
        updateScaleNotes();
    else if (property == StateIds::muteNote || property == StateIds::muteAutomation)
        updateMuteIndicators();
    else if (property == StateIds::rootNote)
        updateRootNote();
    else if (property == StateIds::transportMode || property == StateIds::latchMode)
        updateReleaseLatchButton();
}

//==============================================================================
// Buttons, OpenGL (the keyboard shortcuts are in EditorKeys.cpp)

void VarnixAudioProcessorEditor::attachOpenGL()
{
    if (isOpenGLAttached())
        return;

    auto* target = getTopLevelComponent();
    openGLContext.attachTo (target != nullptr ? *target : *this);
}

void VarnixAudioProcessorEditor::detachOpenGL()
{
    if (isOpenGLAttached())
        openGLContext.detach();
}

//==============================================================================
juce::AudioProcessorEditor* createVarnixEditor (VarnixAudioProcessor& processor)
{
    return new VarnixAudioProcessorEditor (
        processor, processor.getSkinDrawables(), processor.getTheme(), processor.getLookAndFeelBase(),
        processor.getLookAndFeelFader(), processor.getLookAndFeelPoti(), processor.getLookAndFeelPotiPure());
}
} // namespace varnix

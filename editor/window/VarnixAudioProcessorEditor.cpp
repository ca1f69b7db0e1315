#include "editor/window/VarnixAudioProcessorEditor.h"

#include "editor/automation/AutomationRowAccess.h"
#include "editor/automation/UIAutomationHeader.h"
#include "editor/dialogs/UITabSettings.h"

#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/WindowSettings.h"
#include "platform/Clock.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/HostKind.h"
#include "widgets/FocusRelease.h"
#include "widgets/LookAndFeelUIChordButton.h"

#include <cmath>

namespace varnix
{
namespace
{
    /** An edit is stored automatically once it is this old. */
    constexpr std::int64_t automaticStoreDelayMs = 5000;
    /** The stand-alone edition tells the host of a store once the store is this old. */
    constexpr std::int64_t hostNoticeDelayMs = 500;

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

    const auto stored = readStoredWindowState();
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

    saveWindowState();

    if (pendingReleaseInfo.isNotEmpty() && writeStoredReleaseInfo (pendingReleaseInfo))
        pendingReleaseInfo = {};

    componentScaler.reset();
    setLookAndFeel (nullptr);

    if (editoraccess::wasEditorShown (processor))
        storeUnsavedOnClose();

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
// Layout and scaling

void VarnixAudioProcessorEditor::buildLayoutTable()
{
    buildEditorLayoutTable (layout, theme, editoraccess::isStandaloneEdition (processor));
}

EditorGeometry VarnixAudioProcessorEditor::getGeometry() const
{
    const auto content = getContentBounds();
    return { theme.getScale(), content.getWidth(), content.getHeight(), getStepCaptionBarWidth() };
}

juce::Rectangle<int> VarnixAudioProcessorEditor::getContentBounds() const noexcept
{
    return editorContentBounds (currentScale, getWidth(), getHeight());
}

int VarnixAudioProcessorEditor::getTabPageHeight() const
{
    return editorTabPageHeight (theme.getScale());
}

int VarnixAudioProcessorEditor::getStepCaptionBarWidth() const
{
    // The caption bar's width once it exists (the scaler rounds it outward); its layout
    // entry until then.
    if (stepCaptionBar != nullptr)
        return stepCaptionBar->getWidth();
    return scaleLayoutRectangle (const_cast<LayoutTable&> (layout).get ("BOUNDS_STEP_CAPTIONBAR"),
                                 theme.getScale())
        .getWidth();
}

void VarnixAudioProcessorEditor::resized()
{
    // A host may size the window without asking the constrainer: the whole design stays
    // visible at the smaller factor, the rest shows the background (paint).
    const auto s = editorScaleForSize (getWidth(), getHeight());
    if (layoutReady && s != currentScale)
    {
        ++layoutPasses;
        setScale (s);
        // Moves every recorded component that does not place itself.
        componentScaler->rescale (s);

        placeTabPages();
        placeSteps();
        placeChordEditor();
        placeAutomationRows();
        placeStatusBar();
        placeScaleKeysAndTrackInfo();
    }

    // An open dialog covers the whole editor at any size; it lays itself out at the
    // scale just set.
    if (currentDialog != nullptr)
        currentDialog->setBounds (getLocalBounds());
}

void VarnixAudioProcessorEditor::setScale (float s)
{
    currentScale = s;

    if (skin.getScale() != s)
        skin.setScale (s);

    // The shared look-and-feels and the editor's own root-note pot's.
    for (auto* lookAndFeel : std::initializer_list<LookAndFeelBase*> {
             &lookAndFeelBase, &lookAndFeelPoti, &lookAndFeelPotiPure, &lookAndFeelFader,
             &processor.getLookAndFeelChordButton(), &lookAndFeelEditLabel, rootNoteLookAndFeel.get() })
        if (lookAndFeel != nullptr)
            lookAndFeel->setUIScale (s);

    if (theme.getScale() == s)
        return;

    // The automation rows read where their step columns end from the theme.
    theme.setValue ("stepColumnsEnd", juce::String (automationStepColumnsEnd (s)));
    // Re-heights the theme's fonts and tells its listeners.
    theme.setScale (s);
}

void VarnixAudioProcessorEditor::scaleFactorChanged (float factor)
{
    if (factor == currentScale)
        return;

    setBounds (getX(), getY(), (int)((float)designBounds.getWidth() * factor),
               (int)((float)designBounds.getHeight() * factor));
    saveWindowState();
    theme.notifyScaleChanged();
}

void VarnixAudioProcessorEditor::saveWindowState()
{
    // A failed write changes nothing the user could act on; the next close tries again.
    writeStoredWindowState (getBounds(), currentScale);
}

void VarnixAudioProcessorEditor::placeTabPages()
{
    const auto area = getGeometry().tabPage();
    for (auto* page : { sequencerPage.get(), automationPage.get(), settingsPage.get() })
        if (page != nullptr)
            page->setBounds (area);
}

void VarnixAudioProcessorEditor::placeSteps()
{
    const auto geometry = getGeometry();
    for (int n = 1; n <= 16; ++n)
        if (auto* column = getStep (n))
            column->setBounds (geometry.step (n));
    if (stepMaster != nullptr)
        stepMaster->setBounds (geometry.stepMaster());
}

void VarnixAudioProcessorEditor::placeChordEditor()
{
    if (shownChordEditor != nullptr)
        shownChordEditor->setBounds (getGeometry().chordEditor());
}

void VarnixAudioProcessorEditor::showChordEditor (int step)
{
    if (shownChordEditor != nullptr && shownChordEditor->getParentComponent() != nullptr)
        shownChordEditor->getParentComponent()->removeChildComponent (shownChordEditor);
    shownChordEditor = nullptr;

    // "chordstep" comes from the state tree: any other number shows none.
    auto* column = getStep (step);
    if (column == nullptr || sequencerPage == nullptr)
        return;

    shownChordEditor = &column->getChordEditor();
    shownChordEditor->setVisible (true);
    sequencerPage->addAndMakeVisible (shownChordEditor);
    placeChordEditor();
}

void VarnixAudioProcessorEditor::applyValueToOtherSteps (int step, StepValueType type, int value)
{
    for (int n = 1; n <= 16; ++n)
        if (n != step)
            if (auto* column = getStep (n))
                column->setValueByType (type, value);
}

void VarnixAudioProcessorEditor::placeStepTabBar()
{
    // Later resizes rescale it through the ComponentScaler.
    if (stepTabBar != nullptr)
        stepTabBar->setBounds (getGeometry().stepTabBar());
}

void VarnixAudioProcessorEditor::buildAutomationPage()
{
    if (automationHeader != nullptr || automationPage == nullptr)
        return;

    automationHeader = std::make_unique<UIAutomationHeader> ("uiAutomationHeader", theme, skin, processor,
                                                             lookAndFeelBase, *messageBoxContext,
                                                             statusBarHandler.get());
    automationPage->addAndMakeVisible (*automationHeader);
    automationHeader->onEditDevice = [this] (int deviceId) { showMidiControllersDialog (deviceId); };
    buildAutomationRows();
    placeAutomationRows();
}

void VarnixAudioProcessorEditor::dropAutomationTargetsOutsideMode()
{
    // The rows do this themselves once they exist.
    if (automationHeader != nullptr)
        return;
    for (int track = 1; track <= 8; ++track)
        automationaccess::dropTargetsOutsideMode (processor, track,
                                                  automationaccess::readDestinationMode (processor, track));
}

void VarnixAudioProcessorEditor::buildAutomationRows()
{
    for (int n = 1; n <= 8; ++n)
    {
        auto& row = automationRows[(size_t)(n - 1)];
        row = std::make_unique<UIAutomationRow> ("uiAutomationRow" + juce::String (n), n, processor, theme, skin,
                                                 lookAndFeelPoti, lookAndFeelFader, lookAndFeelEditLabel,
                                                 componentScaler.get(), statusBarHandler.get(),
                                                 messageBoxContext.get());
        row->onMappingStarted = [this] (int track0) { startMappingForRow (track0); };
        row->onMappingStopped = [this] (int track0) { stopMappingForRow (track0); };
        row->onEditDevice = [this] (int deviceId) { showMidiControllersDialog (deviceId); };
        automationPage->addAndMakeVisible (*row);
    }
}

void VarnixAudioProcessorEditor::placeAutomationRows()
{
    if (automationHeader != nullptr)
        automationHeader->setBounds (scaleLayoutRectangle (layout.get ("BOUNDS_AUTOMATION_HEADER"), theme.getScale()));

    const auto geometry = getGeometry();
    for (int n = 1; n <= 8; ++n)
        if (auto* row = getAutomationRow (n))
            row->setBounds (geometry.automationRow (n));
}

void VarnixAudioProcessorEditor::placeScaleKeysAndTrackInfo()
{
    // Both size themselves at the UI scale; only their top-left corner follows the table.
    if (scaleKeys != nullptr)
        scaleKeys->setTopLeftPosition (
            scaleLayoutRectangle (layout.get ("BOUNDS_SCALE_KEYS"), theme.getScale()).getPosition());
    if (trackInfo != nullptr)
        trackInfo->setTopLeftPosition (
            scaleLayoutRectangle (layout.get ("BOUNDS_TRACKINFO"), theme.getScale()).getPosition());
}

void VarnixAudioProcessorEditor::checkHost()
{
    if (!needsHostCheckOverlay (processor.getEdition(), processor.getProcessHostKind(),
                                editoraccess::getDeviceId (processor)))
        return;

    hostCheckOverlay.reset();
    // Unnamed, so the component scaler leaves it alone: it follows the editor's size itself.
    hostCheckOverlay = std::make_unique<UIHostCheckOverlay> (juce::String(), theme, skin);
    hostCheckOverlay->cover (*this);
}

void VarnixAudioProcessorEditor::placeStatusBar()
{
    if (statusBar != nullptr)
        statusBar->setBounds (getGeometry().statusBar());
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
// Painting

void VarnixAudioProcessorEditor::paint (juce::Graphics& g)
{
    editoraccess::markEditorShown (processor);

    if (firstPaintPending)
    {
        firstPaintPending = false;
        UITimer::startTimer (50);
        // The one-time prompts (OpenGL reverted, release information, automation
        // compensation, update check, update available): they add a box to the window,
        // which must not happen inside its paint, so they run right after it.
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)]
                                         {
                                             if (editor != nullptr)
                                                 editor->runFirstPaintPrompts();
                                         });
    }

    const auto s = theme.getScale();
    const auto content = getContentBounds();
    const auto width = content.getWidth();
    const auto headerHeight = (int)(105.0f * s);
    const auto footerHeight = (int)(24.0f * s);
    const auto bodyHeight = content.getHeight() - headerHeight - footerHeight;

    // Beyond the content (a window off the design ratio): the background.
    g.setColour (mainColour);
    g.fillRect (getLocalBounds());
    g.fillRect (0, 0, width, headerHeight);
    g.setColour (alternativeColour);
    g.fillRect (0, headerHeight, width, bodyHeight);
    g.setColour (mainColour);
    g.fillRect (0, headerHeight + bodyHeight, width, footerHeight);

    if (!g.getClipBounds().isEmpty())
    {
        for (auto [entry, imageName] : { std::pair { "BOUNDS_LOGO_NAME", "logo_name" },
                                         std::pair { "BOUNDS_LOGO_COMPANY", "logo_company" } })
        {
            const auto area = layout.get (entry);
            // A repaint elsewhere (a lamp, a value) leaves the logos as they are.
            if (!g.clipRegionIntersects ((area.toFloat() * s).getSmallestIntegerContainer()))
                continue;
            auto& image = skin.getImage (imageName, { 0, 0, area.getWidth(), area.getHeight() });
            if (!image.isValid())
                continue;
            g.drawImage (image, area.toFloat() * s, juce::RectanglePlacement::stretchToFit);
        }
    }

    const auto& captionFont = theme.getFont ("THEME_FONT_DEFAULT_CAPTION");
    g.setFont (captionFont);
    g.setColour (highContrastActive ? contrastFontColour : fontColour);
    // A caption's glyphs may reach past its box by up to a line: only a repaint that comes
    // nearer than that draws it again.
    const auto captionReach = (int)std::ceil (captionFont.getHeight());
    static constexpr std::pair<const char*, const char*> captions[] {
        { "BOUNDS_ROOTNOTE_CAPTION", "rootnote" },
        { "BOUNDS_STEPLENGTH_CAPTION", "steps" },
        { "BOUNDS_SCALE_CAPTION", "scale" },
        { "BOUNDS_NOTELENGTH_CAPTION", "notelength" },
        { "BOUNDS_BARCOUNT_CAPTION", "bar count" },
        { "BOUNDS_SWING_CAPTION", "pattern swing" },
        { "BOUNDS_NEXT_PATTERN_CAPTION", "next ptrn" },
        { "BOUNDS_CHANGEMODE_CAPTION", "change mode" },
    };
    for (const auto& [entry, text] : captions)
    {
        const auto area = layout.get (entry).toFloat() * s;
        if (g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (captionReach)))
            g.drawText (text, area, juce::Justification::topLeft, false);
    }

    // Resolved once per process, on the first paint of any editor.
    static const auto gripColour = theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
    g.setColour (gripColour);
    const auto side = 2.0f * s;
    const auto step = 3.0f * s;
    const auto x = (float)width - 4.0f * s - 2.0f * s;
    const auto y = (float)getHeight() - 4.0f * s - 2.0f * s;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4 - row; ++column)
            g.fillRect (x - (float)column * step, y - (float)row * step, side, side);

    drawOutline (g, juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)headerHeight), s);
}

void VarnixAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    drawOutline (g, getContentBounds().toFloat(), theme.getScale());
}

void VarnixAudioProcessorEditor::drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    // The four edges drawRect fills; most repaints (a lamp, a value) touch none of them.
    const juce::Rectangle<float> edges[] {
        area.withHeight (thickness), area.withTop (area.getBottom() - thickness),
        area.withWidth (thickness).reduced (0.0f, thickness),
        area.withLeft (area.getRight() - thickness).reduced (0.0f, thickness)
    };
    for (const auto& edge : edges)
        if (g.clipRegionIntersects (edge.getSmallestIntegerContainer()))
        {
            g.setColour (foundationColour);
            g.drawRect (area, thickness);
            return;
        }
}

//==============================================================================
// Polling

void VarnixAudioProcessorEditor::uiTimerCallback()
{
    if (editoraccess::takeWorkerStartRequest (processor))
        processor.getDeviceSession().startWorkerThreads();

    // An engine write behind the tree's back (the chord editor) is handled as a refresh
    // that came from an edit.
    const auto refresh = editoraccess::takeStateRefreshRequest (processor);
    const auto engineChanged = editoraccess::takeEngineChanged (processor);
    if (refresh || engineChanged)
    {
        processor.refreshStateTree();
        if (!(refresh && editoraccess::takeStateRefreshFromLoad (processor)))
            processor.markPatternEdited();
    }

    const auto running = editoraccess::isTransportRunning (processor);
    if (running != lastTransportRunning)
    {
        lastTransportRunning = running;
        processor.callHostTransportListeners (running);
    }

    if (editoraccess::getPatternEditTime (processor) > 0)
    {
        const auto now = platform::currentTimeMillis();
        if (editoraccess::isStandaloneEdition (processor))
            runStandaloneAutomaticStore (now);
        else
            runAutomaticStore (now);
    }

    updateReleaseLatchButton();

    if (editoraccess::isStandaloneEdition (processor) &&
        editoraccess::takeHostNoticeOlderThan (processor, platform::currentTimeMillis(), hostNoticeDelayMs))
        processor.getStandaloneHost().notifyHostOfStateChange();

    for (auto& column : steps)
        if (column != nullptr)
            column->updateMouseHover();
    if (stepCaptionBar != nullptr)
        stepCaptionBar->getScaleKeyboard().updateHoveredKey();
}

void VarnixAudioProcessorEditor::runAutomaticStore (std::int64_t now)
{
    const auto stamp = editoraccess::getPatternEditTime (processor);
    if (stamp > 0 && now - stamp > automaticStoreDelayMs)
        processor.autoStorePattern();
}

void VarnixAudioProcessorEditor::runStandaloneAutomaticStore (std::int64_t now)
{
    const auto stamp = editoraccess::getPatternEditTime (processor);
    if (stamp <= 0 || now - stamp <= automaticStoreDelayMs)
        return;

    editoraccess::takePatternEditTime (processor);
    const auto pattern = editoraccess::getCurrentPattern (processor);
    if (!processor.isPatternModified (pattern))
        return;

    if (getAppSettings().instantPatternSave.get())
    {
        processor.storePattern (pattern, false);
        processor.countFilledPatterns();
        processor.callPatternChangedListeners (0, true);
        return;
    }

    // The edit copy, kept in the project until the pattern itself is stored.
    constexpr int editBlock = 0;
    constexpr int editCopyLayout = 2;
    processor.storePattern (editBlock, false);
    processor.setStoredValue (editBlock, StateIds::patternNo,
                              VarnixAudioProcessor::toStoredValue (StateIds::patternNo, pattern));
    processor.setStoredValue (editBlock, StateIds::layout,
                              VarnixAudioProcessor::toStoredValue (StateIds::layout, editCopyLayout));
}

void VarnixAudioProcessorEditor::hostTransportChanged (bool)
{
    hostTransportPending = true;
    triggerAsyncUpdate();
}

void VarnixAudioProcessorEditor::handleAsyncUpdate()
{
    if (!hostTransportPending)
        return;

    hostTransportPending = false;
    updateTransportDisplay();
    dropAutomationTargetsOutsideMode();
}

void VarnixAudioProcessorEditor::updateTransportDisplay()
{
    if (editoraccess::isTransportRunning (processor))
    {
        SequencerTimer::startTimer (40);
    }
    else
    {
        SequencerTimer::stopTimer();
        // Both captions at once; the counter repaints itself.
        if (barCounter != nullptr)
            barCounter->setTexts ("1", {});
    }
    updateReleaseLatchButton();
}

void VarnixAudioProcessorEditor::sequencerTimerCallback()
{
    if (barCounter == nullptr)
        return;

    // Read without a lock while the audio thread counts: a stale bar shows one tick late.
    const auto bar = juce::String (processor.getPlayer().barCounter.get());
    // Only a new bar repaints the counter.
    if (bar != barCounter->getCaption() || barCounter->getOnCaption().isNotEmpty())
        barCounter->setTexts (bar, {});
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

// The editor window's layout and scaling: where the tab pages, the steps, the chord editor, the
// automation rows, the scale keys and the status bar go at the window's scale.

#include "editor/window/VarnixAudioProcessorEditor.h"

#include "editor/automation/AutomationRowAccess.h"
#include "editor/automation/UIAutomationHeader.h"
#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/WindowSettings.h"
#include "storage/HostKind.h"
#include "widgets/LookAndFeelUIChordButton.h"

namespace varnix
{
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
        // The musician dragging the window's corner chooses a zoom; a host sizing the
        // window does not.
        if (isResizedByItsCorner())
            zoomChosen = true;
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

bool VarnixAudioProcessorEditor::isResizedByItsCorner() const
{
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr && child->isMouseButtonDown())
            return true;
    return false;
}

void VarnixAudioProcessorEditor::scaleFactorChanged (float factor)
{
    if (factor == currentScale)
    {
        // The zoom this window was fitted to, now chosen: from here on it is the one kept.
        if (showsFittedScaleOnly())
        {
            zoomChosen = true;
            saveWindowState();
        }
        return;
    }

    zoomChosen = true;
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
} // namespace varnix

/*
 * Draws the sixteen step numbers of the automation section and runs the controls that act on all
 * its tracks: mute, target device, reset, edit and MIDI export. The state tree decides muting and
 * most of the visibility, while a timer polls the player for the step being played. Transport and
 * mapping notices just set flags and trigger an asynchronous update, which starts or stops the
 * timer and works out visibility. Construction keeps an order: controls and attachments, then the
 * first read of the state, then the listeners. The tab class draws a vertical line at the right
 * edge of the same step area.
 */
#include "editor/automation/UIAutomationHeader.h"

#include "editor/steps/MidiExportDrag.h"
#include "state/StateIdentifiers.h"

#include <cmath>

namespace varnix
{
namespace
{
    constexpr int trackCount = 8;
    constexpr int midiMode = 1;
    // readInt gives 0 for a property that was never set, so such a track counts as live.
    constexpr int liveMode = 0;
    constexpr int sequencerTimerIntervalMs = 40;

    /** The first track's device id is the one every automation row uses. */
    const juce::Identifier& deviceIdProperty()
    {
        return familyMember (Family::automationDeviceId, 1);
    }

    bool isTrackFamily (const juce::Identifier& property, Family family)
    {
        for (int track = 1; track <= trackCount; ++track)
            if (property == familyMember (family, track))
                return true;
        return false;
    }
} // namespace

//==============================================================================
UIAutomationHeader::UIAutomationHeader (const juce::String& componentName, Theme& themeToUse, SkinDrawables& skinToUse,
                                        VarnixAudioProcessor& processorToUse, juce::LookAndFeel& lookAndFeel,
                                        MessageBoxContext& context, StatusBarHandler* handler)
    : juce::Component (componentName),
      theme (themeToUse),
      skin (skinToUse),
      processor (processorToUse),
      messageBoxContext (context),
      statusBarHandler (handler)
{
    setComponentID (componentName);

    textEnabledColour = theme.getColour ("TEXTCOLOR_ENABLED");
    fontEnabledColour = theme.getColour ("fontcolor-main-enabled");
    playStepTextColour = theme.getColour ("THEME_ROOTNOTE_BACKCOLOR_WHITE");
    backgroundTopColour = theme.getColour ("backcolor-alternative");
    backgroundBottomColour = theme.getColour ("backcolor-alternative-gradient");
    foundationColour = theme.getColour ("backcolor-foundation");
    // An alpha of 51 out of 255 is 20 percent, and 102 is 40 percent: the muted play step is drawn
    // on top of the muted area, so it gets the stronger tint to stand out.
    playStepColour = theme.getColour ("ACCENTCOLOR_1_ENABLED").withAlpha ((juce::uint8)51);
    mutedAreaColour = theme.getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED").withAlpha ((juce::uint8)51);
    mutedPlayStepColour = theme.getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED").withAlpha ((juce::uint8)102);

    auto& state = processor.getStateTree();

    // Mute: "m" on both states, the mute accent while on.
    muteButton = std::make_unique<UIBorderButton> ("uiMute", theme, skin, "THEME_FONT_DEFAULT", true);
    muteButton->setComponentID ("uiMute");
    muteButton->setDrawableBounds ({ 0, 0, 15, 15 });
    muteButton->setTexts ("m", "m");
    muteButton->setTextColourKeys ("fontcolor-main-inverted-enabled", "fontcolor-main-inverted-enabled",
                                   "fontcolor-main-inverted-disabled", "fontcolor-main-inverted-disabled");
    muteButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                     "THEME_MUTE_ACCENTCOLOR_ENABLED", "THEME_MUTE_ACCENTCOLOR_ENABLED");
    muteButton->setBackgroundColourKeys ("THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                         "THEME_MUTE_ACCENTCOLOR_ENABLED", "THEME_MUTE_ACCENTCOLOR_ENABLED");
    addAndMakeVisible (*muteButton);
    // No undo manager is passed here, so muting through this button is not an undo step, unlike
    // the device id bound below.
    muteAttachment = std::make_unique<ButtonAttachment> (state, *muteButton, StateIds::muteAutomation, nullptr);

    deviceSelector = std::make_unique<UIAutomationDeviceId> ("uiAutomationId", theme, skin, processor, lookAndFeel);
    deviceSelector->setComponentID ("uiAutomationId");
    addChildComponent (*deviceSelector);
    deviceAttachment = std::make_unique<AutomationDeviceIdAttachment> (state, deviceIdProperty(), *deviceSelector,
                                                                       processor.getUndoManager());
    // Set after the attachment is made: its initial update may change the id, and
    // updateResetAndEditButtons would then use reset and edit buttons that do not exist yet.
    deviceSelector->onDeviceIdChange = [this] { updateResetAndEditButtons(); };
    deviceSelector->onDeviceChosen = [this] (int deviceId)
    {
        processor.refreshAutomationParameterNames (deviceId);
        // For a picked device onDeviceIdChange ran before the attachment wrote the tree, so the
        // buttons are checked again now that the id is there.
        updateResetAndEditButtons();
    };
    deviceSelector->onNoDevices = [this] { askToOpenDeviceEditor(); };

    // The export drag source has no component id: it is no control of the state tree.
    exportButton = std::make_unique<UIImageButton> ("", theme, skin, juce::Rectangle<int> (0, 0, 24, 20), false,
                                                    juce::RectanglePlacement::centred);
    exportButton->setImages ("BUTTON_EXPORT_ON_LARGE", "BUTTON_EXPORT_ON_LARGE", "BUTTON_EXPORT_ON_LARGE",
                             "BUTTON_EXPORT_ON_LARGE");
    exportButton->onMouseDown = [this] (const juce::MouseEvent& e) { onExportMouseDown (e); };
    exportButton->onMouseDrag = [this] (const juce::MouseEvent& e) { onExportMouseDrag (e); };
    addChildComponent (*exportButton);

    resetButton = std::make_unique<UIBorderButton> ("uiReset", theme, skin, "THEME_FONT_DEFAULT", false);
    styleTextButton (*resetButton, "reset", 38, "ACCENTCOLOR_3_ENABLED", "ACCENTCOLOR_3_DISABLED");
    resetButton->onClick = [this] { resetDevice(); };

    editButton = std::make_unique<UIBorderButton> ("uiEdit", theme, skin, "THEME_FONT_DEFAULT", false);
    styleTextButton (*editButton, "edit", 32, "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED");
    editButton->onClick = [this] { editDevice(); };

    // The children's places depend on the scale and not on the header's own size, so they can be
    // set before the header has one. This also gives stepAreaWidth its first value.
    resized();

    muteButton->setStatusBarInfo ("mute/unmute the whole automation section.", statusBarHandler);
    deviceSelector->getCaptionButton().setStatusBarInfo (
        "select the midi target device if parameters are configured for it (optional).", statusBarHandler);
    resetButton->setStatusBarInfo ("reset/unselect the current select midi target device.", statusBarHandler);
    editButton->setStatusBarInfo ("open the editor for midi targen devices to edit them.", statusBarHandler);
    exportButton->setStatusBarInfo ("drag & drop midi export for all occupied automation tracks. (drag & hold to "
                                    "grab the midi information and drop it onto your host.)",
                                    statusBarHandler);

    // The tree listener added below hears later changes, so the present mute state and visibility
    // are read once by hand.
    muted = readInt (StateIds::muteAutomation) != 0;
    updateVisibility();

    // The transport may already be running when the header is made, and no notice would come for
    // that.
    if (processor.getPlayer().running.get() != 0)
        SequencerTimer::startTimer (sequencerTimerIntervalMs);
    else
        playStep = -1;

    // Registered last, because a notice reaches into the buttons, which have to exist by then.
    state.addListener (this);
    processor.addHostTransportListener (this);
    processor.addMappingInfoChangedListener (this);
}

UIAutomationHeader::~UIAutomationHeader()
{
    // The sources of notices go first, then the timer and any update still waiting; the other way
    // round, a late notice could queue a new update.
    processor.getStateTree().removeListener (this);
    processor.removeHostTransportListener (this);
    processor.removeMappingInfoChangedListener (this);
    SequencerTimer::stopTimer();
    cancelPendingUpdate();

    deviceAttachment.reset();
    muteAttachment.reset();

    muteButton.reset();
    deviceSelector.reset();
    exportButton.reset();
    resetButton.reset();
    editButton.reset();
    messageBox.reset();
    onEditDevice = nullptr;
}

void UIAutomationHeader::styleTextButton (UIBorderButton& button, const juce::String& caption, int width,
                                          const juce::String& accentEnabled, const juce::String& accentDisabled)
{
    button.setComponentID (button.getName());
    button.setDrawableBounds ({ 0, 0, width, 20 });
    button.setTexts (caption, caption);
    button.setBorderWidth (1.0f);
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setTextColourKeys (accentEnabled, accentDisabled, accentEnabled, accentDisabled);
    addChildComponent (button);
}

//==============================================================================
void UIAutomationHeader::resized()
{
    const auto s = theme.getScale();
    const auto S = [s] (int n) { return (int)((float)n * s); };

    // Each cell is rounded down before the sixteen are added, as in getStepCellBounds. At scale 1
    // this is 35 + 16 * 45 = 755; at 1.5 it is 52 + 16 * 67 = 1124, whereas scaling the sum would
    // give 1132 and drift away from the cells.
    stepAreaWidth = S (35) + 16 * S (45);

    muteButton->setBounds (S (8), S (8), S (15), S (15));
    deviceSelector->setBounds (S (840), S (4), S (160), S (20));
    resetButton->setBounds (deviceSelector->getRight() + S (6), S (4), S (38), S (20));
    editButton->setBounds (resetButton->getRight() + S (6), S (4), S (32), S (20));
    exportButton->setBounds (stepAreaWidth + S (8), S (4), S (24), S (20));
}

// Steps count from 1. At scale 1, step 1 covers x 32 to 77 and step 16 covers 707 to 752. Painting
// and the timer both use these bounds, so the area repainted matches the area drawn.
juce::Rectangle<int> UIAutomationHeader::getStepCellBounds (int step) const
{
    const auto s = theme.getScale();
    const auto cellWidth = (int)(45.0f * s);
    return { (int)(32.0f * s) + (step - 1) * cellWidth, 0, cellWidth, getHeight() };
}

void UIAutomationHeader::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    const auto width = getWidth();
    const auto height = getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (backgroundTopColour, 0.0f, backgroundBottomColour,
                                                       (float)height));
    g.fillRect (getLocalBounds());

    // Laid down before the cells, so the play step's tint and the numbers come out on top.
    if (muted)
    {
        g.setColour (mutedAreaColour);
        g.fillRect (0, 0, juce::jmin (width, stepAreaWidth), height);
    }

    auto& font = theme.getFont ("THEME_FONT_HEADER");
    g.setFont (font);
    const auto lineHeight = (int)std::ceil (font.getHeight());
    const auto stepLength = getMasterStepLength();

    for (int step = 1; step <= 16; ++step)
    {
        const auto cell = getStepCellBounds (step);
        // The timer asks for single cells to be repainted, and the other numbers are skipped then.
        if (!g.clipRegionIntersects (cell))
            continue;

        if (step == playStep)
        {
            g.setColour (muted ? mutedPlayStepColour : playStepColour);
            g.fillRect (cell);
            g.setColour (playStepTextColour);
        }
        else
        {
            // With a master length of 12, numbers 1 to 12 get the first colour and 13 to 16 the
            // second.
            g.setColour (step <= stepLength ? textEnabledColour : fontEnabledColour);
        }

        g.drawText (juce::String (step), cell.getX(), (int)(9.0f * s), cell.getWidth(), lineHeight,
                    juce::Justification::centred, true);
    }

    // At a scale below 1 the cast gives 0, which would make the edge lines vanish.
    const auto line = juce::jmax (1, (int)s);
    g.setColour (foundationColour);
    g.fillRect (0, 0, line, height);
    g.fillRect (width - line, 0, line, height);
}

//==============================================================================
// Notifications

void UIAutomationHeader::hostTransportChanged (bool)
{
    // The state passed with the notice is ignored: handleAsyncUpdate reads whether the player runs
    // when it gets its turn, so several quick changes end in the latest state.
    transportChanged = true;
    triggerAsyncUpdate();
}

void UIAutomationHeader::mappingInfoChanged (int track)
{
    // A second track's notice may overwrite the first before the update runs. Nothing is lost, as
    // updateVisibility looks at all the tracks and the number just has to differ from -1.
    changedTrack = track;
    triggerAsyncUpdate();
}

void UIAutomationHeader::setPageShown (bool shown)
{
    if (shown == pageShown)
        return;
    pageShown = shown;
    if (!pageShown)
    {
        SequencerTimer::stopTimer();
    }
    else if (processor.getPlayer().running.get() != 0)
    {
        SequencerTimer::startTimer (sequencerTimerIntervalMs);
        // Run once by hand, so the step shown is current at once and not a timer interval later.
        sequencerTimerCallback();
    }
}

void UIAutomationHeader::sequencerTimerCallback()
{
    const auto step = processor.getPlayer().master().current.get();
    if (step != playStep)
    {
        // Only the two cells that change: the one left and the one lit.
        for (const auto changed : { playStep, step })
            if (changed >= 1 && changed <= 16)
                repaint (getStepCellBounds (changed));
        // -1 stands for no lit step, and the range test above leaves it out: going from -1 to 1
        // repaints just cell 1.
        playStep = step;
    }
}

void UIAutomationHeader::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == StateIds::stepLength)
    {
        repaint();
    }
    else if (property == StateIds::muteAutomation)
    {
        muted = readInt (StateIds::muteAutomation) != 0;
        repaint();
    }
    else if (property == deviceIdProperty() || isTrackFamily (property, Family::automationMode)
             || isTrackFamily (property, Family::automationMidiCc))
    {
        // Not every change of a track's target comes with a mapping-info notice (a tree
        // the processor does not hear, a device message): the tree decides at once. The
        // asynchronous update looks again once the processor has taken the change in.
        updateVisibility();
        changedTrack = 0;
        triggerAsyncUpdate();
    }
}

void UIAutomationHeader::handleAsyncUpdate()
{
    // The exchange clears the flag before the work, so a notice that comes in meanwhile is kept
    // for another update.
    if (transportChanged.exchange (false))
    {
        if (processor.getPlayer().running.get() != 0)
        {
            // While the page is hidden the timer stays off; setPageShown starts it when the page
            // comes back.
            if (pageShown)
                SequencerTimer::startTimer (sequencerTimerIntervalMs);
        }
        else
        {
            SequencerTimer::stopTimer();
            if (playStep != -1)
            {
                // With the timer stopped, nothing else would put out the last lit step.
                playStep = -1;
                repaint();
            }
        }
    }

    if (changedTrack.exchange (-1) != -1)
        updateVisibility();
}

//==============================================================================
// Visibility

int UIAutomationHeader::readInt (const juce::Identifier& id) const
{
    const auto value = processor.getStateTree().getProperty (id);
    return value.isVoid() ? 0 : (int)value;
}

int UIAutomationHeader::getMasterStepLength() const
{
    return processor.getSequencerConfig().masterStepLength.get();
}

bool UIAutomationHeader::isTrackInMidiMode (int track) const
{
    return readInt (familyMember (Family::automationMode, track)) == midiMode;
}

bool UIAutomationHeader::isTrackExportable (int track) const
{
    // The tracks that SequencerConfig::getMidiAutomationTracks gives the export, by the
    // tree's mode and controller; the stand-alone edition also exports a device-parameter
    // track with a parameter number, which only the engine keeps.
    const auto mode = readInt (familyMember (Family::automationMode, track));
    if (mode == midiMode)
        return readInt (familyMember (Family::automationMidiCc, track)) > 0;

    // Tracks count from 1 but automationTargets from 0, so track 1 is entry 0.
    const auto& config = processor.getSequencerConfig();
    return mode == liveMode && config.getPolicy().deviceParameterTracksAreMidi
           && config.automationTargets[track - 1].parameterId.get() > 0;
}

void UIAutomationHeader::updateVisibility()
{
    // The two answers can differ: if the one track in MIDI mode has controller 0 and no other
    // track is exportable, the device selector shows but the export button stays hidden.
    bool anyMidi = false, anyExportable = false;
    for (int track = 1; track <= trackCount; ++track)
    {
        anyMidi = anyMidi || isTrackInMidiMode (track);
        anyExportable = anyExportable || isTrackExportable (track);
    }

    deviceSelector->setVisible (anyMidi);
    updateResetAndEditButtons();
    exportButton->setVisible (anyExportable);
}

void UIAutomationHeader::updateResetAndEditButtons()
{
    // The tracks are scanned here again because the device callbacks call this without going
    // through updateVisibility.
    bool anyMidi = false;
    for (int track = 1; track <= trackCount && !anyMidi; ++track)
        anyMidi = isTrackInMidiMode (track);

    const auto shown = anyMidi && readInt (deviceIdProperty()) >= 1;
    resetButton->setVisible (shown);
    editButton->setVisible (shown);
}

//==============================================================================
// Actions

void UIAutomationHeader::resetDevice()
{
    // The selector is not set directly: the attachment carries the 0 to it. The next line takes
    // the id from the selector, so the tree has to be written first.
    processor.getStateTree().setProperty (deviceIdProperty(), 0, processor.getUndoManager());
    processor.refreshAutomationParameterNames (deviceSelector->getDeviceId());
}

void UIAutomationHeader::editDevice()
{
    if (onEditDevice)
        onEditDevice (deviceSelector->getDeviceId());
}

void UIAutomationHeader::askToOpenDeviceEditor()
{
    // Without a parent in the context, the box goes into the header's top-level component. The
    // theme and skin pointers are dereferenced below, so the context must supply both.
    auto* parent = messageBoxContext.parent != nullptr ? messageBoxContext.parent : getTopLevelComponent();

    // A question still open is replaced.
    messageBox.reset();
    messageBox = std::make_unique<UIMessageBox> (parent, *messageBoxContext.theme, *messageBoxContext.skin,
                                                 emptyDeviceListText, emptyDeviceListTitle, 4, 2, 300);

    juce::Component::SafePointer<UIAutomationHeader> self (this);
    messageBox->onResult = [self] (int answer)
    {
        if (self == nullptr)
            return;

        // The id 0 opens the editor without a device, since there was none to choose. The handler
        // may delete the header, which is why self is tested again afterwards.
        if (answer == UIMessageBox::resultYes && self->onEditDevice)
            self->onEditDevice (0);

        // Last: this runs inside the box's own answer, which touches nothing after it.
        if (self != nullptr)
            self->messageBox.reset();
    };
    messageBox->show();
}

void UIAutomationHeader::onExportMouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown() || processor.getEditionFacts().exportFreedByAnyButton)
        onExternalDragFinished();
}

void UIAutomationHeader::onExportMouseDrag (const juce::MouseEvent& event)
{
    startMidiExportDrag (event, processor, makeAllAutomationExportRequest);
}

//==============================================================================
UITabAutomation::UITabAutomation (const juce::String& componentName, int, Theme& themeToUse)
    : UITab (componentName, 1), theme (themeToUse), foundationColour (theme.getColour ("backcolor-foundation"))
{
}

// Painted after the children, so that the tab's contents cannot hide the line.
void UITabAutomation::paintOverChildren (juce::Graphics& g)
{
    const auto s = theme.getScale();
    // The same sum as stepAreaWidth in the header, with the same rounding, so both give the same
    // right edge: 755 at scale 1.
    const auto x = (int)(35.0f * s) + 16 * (int)(45.0f * s);
    g.setColour (foundationColour);
    g.fillRect ((float)x, 0.0f, s, (float)getHeight());
}
} // namespace varnix

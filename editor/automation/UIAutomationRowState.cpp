// The automation track row's derived states and listeners: what its controls show and allow
// as the state tree, the player, the mapping and the transport change.

#include "editor/automation/UIAutomationRow.h"

#include "editor/automation/AutomationRowAccess.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
//==============================================================================
// Derived states

bool UIAutomationRow::hasTarget() const noexcept
{
    // Reads the engine's own target, not the state tree or the row's destinationMode field. The
    // number that counts depends on the mode: the parameter id for Live, the controller for MIDI.
    // Zero or less means nothing is assigned, and a mode other than these two has no target.
    const auto& target = engineTarget();
    const int mode = target.mode.get();
    if (mode == live)
        return target.parameterId.get() > 0;
    if (mode == midi)
        return target.controller.get() > 0;
    return false;
}

int UIAutomationRow::readDestinationMode() const
{
    // Without Live mapping every track sends MIDI controllers, whatever a stored pattern says.
    if (!facts.hasLiveMapping)
        return midi;
    return readInt (modeId, midi);
}

bool UIAutomationRow::isTrackOn() const
{
    // From the tree, not from the on button: the tree's listeners hear a change before the
    // attachments that were added before them have set their controls.
    return readInt (onId) != 0;
}

// Steps count from 1 while cells counts from 0. With the track on and a length of 12, cells[0] to
// cells[11] become active and cells[12] to cells[15] inactive; with the track off all sixteen are
// inactive.
void UIAutomationRow::updateStepCellStates()
{
    const bool on = isTrackOn();
    const int length = readInt (lengthId, 16);
    for (int step = 1; step <= 16; ++step)
        cells[(size_t)(step - 1)]->setUIState (on && step <= length);
    repaint();
}

void UIAutomationRow::updateDefaultPotState()
{
    // The default value is what the engine sends while the track is off.
    defaultPot->setUIState (!isTrackOn() && hasTarget());
}

void UIAutomationRow::updateDeleteButton()
{
    deleteButton->setVisible (destinationMode == live && hasTarget());
}

void UIAutomationRow::updateExportButton()
{
    exportButton->setVisible (destinationMode == midi && hasTarget() && isTrackOn());
}

// In Live mode the button starts the choice of a parameter, so it shows even when none is
// assigned. In MIDI mode it pings the set controller, so it needs a controller number above 0.
void UIAutomationRow::updateMapButtonVisibility()
{
    if (destinationMode == live)
        mapButton->setVisible (true);
    else if (destinationMode == midi)
        mapButton->setVisible (controllerNumber() > 0);
    else
        mapButton->setVisible (false);
}

void UIAutomationRow::updateMapButtonText()
{
    mapButton->setTexts (destinationMode == midi ? "ping" : "map", {});
    mapButton->repaint();
}

// The info label grows over the save button's place while that button is hidden. With the label at
// x 100 and the button from 180 to 200, the label is 80 wide beside the button and 100 without it.
// The lower limit of 0 covers positions that would give a negative width.
void UIAutomationRow::updateSaveButton()
{
    const bool shown = destinationMode == midi && deviceId() > 0 && controllerNumber() > 0;
    ccSave->setVisible (shown);
    const int width = shown ? ccSave->getX() - ccInfoLabel->getX() : ccSave->getRight() - ccInfoLabel->getX();
    ccInfoLabel->setSize (juce::jmax (0, width), ccInfoLabel->getHeight());
}

void UIAutomationRow::updateParameterListButton()
{
    ccDialog->setVisible (destinationMode == midi && deviceId() > 0);
}

// The casts are needed because the two look and feel classes are different pointer types, which
// the conditional operator cannot join by itself.
void UIAutomationRow::updateNoteLengthLook()
{
    noteLength->getComboBox().setLookAndFeel (noteLength->isUIStateActive()
                                                  ? static_cast<juce::LookAndFeel*> (&potLookAndFeel)
                                                  : static_cast<juce::LookAndFeel*> (&faderLookAndFeel));
}

void UIAutomationRow::updateEditableState()
{
    // The destination cannot change under a running transport; mapping stays usable.
    modeSwitch->setEnabled (!isPlayerRunning());
}

void UIAutomationRow::setMapColours (const char* accentEnabled, const char* accentDisabled)
{
    mapButton->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT", accentEnabled,
                                        accentDisabled);
    mapButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                    accentEnabled, accentDisabled);
    mapButton->setTextColourKeys (accentEnabled, accentDisabled, "fontcolor-main-inverted-enabled",
                                  "fontcolor-main-inverted-disabled");
}

// Relies on destinationMode being up to date already. The controls of both modes are hidden first
// and then the current mode's are shown, so nothing of the previous mode stays visible; a mode
// that is neither leaves them hidden.
void UIAutomationRow::applyDestinationMode()
{
    if (facts.hasLiveMapping)
        stopMappingCountdown();

    for (auto* child : std::initializer_list<juce::Component*> { deleteButton.get(), mappingInfo.get(), ccLabel.get(),
                                                                  ccMinus.get(), ccPlus.get(), ccInfoLabel.get(),
                                                                  ccDialog.get() })
        child->setVisible (false);
    updateMapButtonVisibility();
    updateMapButtonText();

    if (destinationMode == midi)
    {
        for (auto* child : std::initializer_list<juce::Component*> { ccLabel.get(), ccMinus.get(), ccPlus.get(),
                                                                      ccInfoLabel.get() })
            child->setVisible (true);
        setMapColours ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED");
        mapButton->setStatusBarInfo ("sends controller change messages to the set control number. activate ping and "
                                     "the active midi learn on your target midi device.",
                                     statusBarHandler);
        updateParameterListButton();
    }
    else if (destinationMode == live)
    {
        deleteButton->setVisible (hasTarget());
        mappingInfo->setVisible (true);
        setMapColours ("ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED_COLORED");
        mapButton->setStatusBarInfo ("activates mapping mode (activate mapping and then choose the desired parameter "
                                     "in live by selecting it).",
                                     statusBarHandler);
    }

    // The export button belongs to MIDI mode: it follows at once, not only after the
    // processor's mapping notice.
    updateExportButton();

    // The buttons are placed only after the visibility of each has been settled above.
    if (destinationMode == live || destinationMode == midi)
        placeMappingButtons();
    repaint();
}

void UIAutomationRow::setUIState (bool newState)
{
    const std::uint8_t value = newState ? 1 : 0;
    if (value == uiState)
        return;

    // The children are updated before the note length look is chosen, because updateNoteLengthLook
    // reads the state of the noteLength control itself and not that of the row.
    uiState = value;
    applyUIStateToChildren (*this, true);
    updateNoteLengthLook();
    repaint();
}

bool UIAutomationRow::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}

// The general pass runs first so that the calls after it have the last word: the cells, the
// default pot, the copy button and the export button follow their own rules and not just the row's
// state.
void UIAutomationRow::applyUIStateToChildren (juce::Component& parent, bool enable)
{
    UIStateManager::applyUIStateToChildren (parent, enable);
    updateStepCellStates();
    updateDefaultPotState();
    // A track can be copied while it is off.
    copyButton->setUIState (true);
    updateExportButton();
}

void UIAutomationRow::setPageShown (bool shown)
{
    if (shown == pageShown)
        return;
    pageShown = shown;
    updateSequencerTimer();
    // Refreshes the lamps at once, so that a page that comes into view does not show old lamps
    // until the first timer tick.
    if (pageShown && SequencerTimer::isTimerRunning())
        sequencerTimerCallback();
}

// The timer runs only while the player runs, the track is on and the page is shown, so this must
// be called after a change to one of the three. A running timer is left alone because startTimer
// would begin its 40 ms interval again. Stopping it does not put out the lamps; clearPlayLamps
// does that.
void UIAutomationRow::updateSequencerTimer()
{
    if (isPlayerRunning() && isTrackOn() && pageShown)
    {
        if (!SequencerTimer::isTimerRunning())
            SequencerTimer::startTimer (40);
    }
    else
    {
        SequencerTimer::stopTimer();
    }
}

// A true result means that targets were dropped, so hasTarget may now answer differently and the
// delete button is worked out again.
void UIAutomationRow::updateTransportState()
{
    if (automationaccess::dropTargetsOutsideMode (processor, track, destinationMode))
        updateDeleteButton();

    updateSequencerTimer();
    updateEditableState();
}

void UIAutomationRow::clearPlayLamps()
{
    for (auto& cell : cells)
    {
        auto& lamp = cell->getLamp();
        if (lamp.lit)
        {
            lamp.lit = false;
            lamp.repaint();
        }
    }
}

// The player counts tracks from 0 and steps from 1. Position 5 lights the lamp of cells[4] and
// puts out the others; since all sixteen are compared, a step missed between two ticks leaves no
// lamp behind. A position below 1 leaves the lamps as they are.
void UIAutomationRow::sequencerTimerCallback()
{
    const int position = processor.getPlayer().automationPosition (track - 1).current.get();
    if (position < 1)
        return;

    // Only the lamps that change repaint.
    for (int step = 1; step <= 16; ++step)
    {
        auto& lamp = cells[(size_t)(step - 1)]->getLamp();
        const bool lit = step == position;
        if (lamp.lit != lit)
        {
            lamp.lit = lit;
            lamp.repaint();
        }
    }
}

void UIAutomationRow::applyValueOption()
{
    const auto option = getAppSettings().automationValueOption.get();
    for (auto& cell : cells)
        cell->setDisplayMode (option);
    // Comes after the loop because setDisplayMode may have bound each cell to its other control.
    applyValueRange();
}

//==============================================================================
// Listeners

void UIAutomationRow::mappingInfoChanged (int track0)
{
    // Only a notice for this row's track is kept: a load reports all eight tracks before one
    // update, and a later track's notice must not hide this one's.
    if (track0 + 1 != track)
        return;
    mappingInfoTrack.store (track0);
    triggerAsyncUpdate();
}

// The argument is ignored: the flag only says that something changed, and updateTransportState
// asks for the current state when it runs. Several notices before the update lead to one run.
void UIAutomationRow::hostTransportChanged (bool)
{
    transportChanged.store (true);
    triggerAsyncUpdate();
}

// Notices for other tracks are kept too, since a ping elsewhere must stop this row's countdown.
// Only the latest value matters, so a newer one may replace it.
void UIAutomationRow::midiPingChanged (int track0)
{
    pingState.store (track0);
    triggerAsyncUpdate();
}

// Runs on the message thread, where components may be touched. Each exchange takes a notice and
// clears it in one step, so one that arrives meanwhile is kept for the next run.
void UIAutomationRow::handleAsyncUpdate()
{
    if (transportChanged.exchange (false))
        updateTransportState();

    // The empty value -1 gives 0 here, which matches no row because tracks count from 1. For track
    // 3 the stored value is 2.
    if (mappingInfoTrack.exchange (-1) + 1 == track)
    {
        updateExportButton();
        updateDefaultPotState();
        updateDeleteButton();
        repaint();
    }

    // Here -2 means that no notice is waiting. A value of -1 is a real notice that matches no
    // track, so it stops the countdown.
    const int ping = pingState.exchange (-2);
    if (ping >= -1)
    {
        if (ping + 1 == track)
            startMappingCountdown();
        else
            stopMappingCountdown();
    }
}

void UIAutomationRow::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Called for every property of the tree: the common case (another property) must cost
    // no more than these comparisons of pooled identifiers.
    if (property == onId)
    {
        // setUIState returns early when the row already has this state, so the calls after it do
        // not rely on it having refreshed the buttons and the default pot.
        setUIState (isTrackOn());
        updateSequencerTimer();
        if (!isTrackOn())
            clearPlayLamps();
        updateExportButton();
        updateDefaultPotState();
        repaint();
    }
    else if (property == lengthId)
    {
        updateStepCellStates();
    }
    else if (property == parameterIdId)
    {
        updateDeleteButton();
        if (hasTarget())
            defaultPot->setValue ((double)engineTarget().parameterValue.get(), juce::sendNotificationAsync);
    }
    else if (property == modeId)
    {
        if (facts.hasLiveMapping)
            stopMappingCountdown();
        // The field must be renewed before the two calls below, because both read destinationMode
        // and not the tree.
        destinationMode = readDestinationMode();
        applyDestinationMode();
        updateSaveButton();
    }
    else if (property == ccId)
    {
        ccLabel->setText (juce::String (readInt (ccId)), juce::sendNotificationSync);
        updateMapButtonVisibility();
        updateSaveButton();
    }
    else if (property == ccInfoId)
    {
        ccInfoLabel->setText (state.getProperty (ccInfoId).toString(), juce::sendNotificationSync);
    }
    else if (property == StateIds::patternNo)
    {
        rampType = 0;
    }
    else if (property == StateIds::highContrastMode)
    {
        highContrast = (bool)state.getProperty (StateIds::highContrastMode, false);
        ccLabel->setHighlighted (highContrast);
        ccInfoLabel->setHighlighted (highContrast);
        repaint();
    }
    else if (property == StateIds::automationValueOption)
    {
        applyValueOption();
    }
    else if (property == familyMember (Family::automationDeviceId, 1))
    {
        updateParameterListButton();
        updateSaveButton();
    }
}
} // namespace varnix

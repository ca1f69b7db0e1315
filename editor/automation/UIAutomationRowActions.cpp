// What the controls of an automation row do: the learn countdown with Live mapping and the
// MIDI ping, the controller number and its description, the parameter picker, the track
// tools, the range pots, the lane function, the MIDI export and the two copy popups.

#include "editor/automation/UIAutomationRow.h"

#include "editor/automation/AutomationRowAccess.h"
#include "editor/steps/MidiExportDrag.h"
#include "editor/steps/StepMasterTools.h"
#include "engine/PatternEditOperations.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"

namespace varnix
{
// Binds each control to the method that carries out its action. It dereferences the child
// pointers, so the children must be built before it runs. The handlers capture this and are stored
// in controls the row itself owns.
void UIAutomationRow::connectActions()
{
    mapButton->onClick = [this] { mapButtonClicked(); };
    deleteButton->onClick = [this] { deleteMappingClicked(); };
    ccMinus->onClick = [this] { controllerStep (-1); };
    ccPlus->onClick = [this] { controllerStep (1); };
    ccLabel->onTextChange = [this] { controllerTextChanged(); };
    ccInfoLabel->onTextChange = [this]
    { state.setProperty (ccInfoId, ccInfoLabel->getText(), processor.getUndoManager()); };
    ccSave->onClick = [this] { saveParameterText(); };
    ccDialog->onClick = [this] { showParameterPicker(); };

    const std::pair<UIImageButton*, Tool> tools[] = { { plusButton.get(), plusTool },   { minusButton.get(), minusTool },
                                                      { diceButton.get(), diceTool },   { defaultButton.get(), defaultTool },
                                                      { leftButton.get(), leftTool },   { rightButton.get(), rightTool } };
    for (auto [button, tool] : tools)
    {
        // A structured binding cannot be captured by a lambda in C++17, so the tool goes through
        // an ordinary variable first.
        const auto chosen = tool;
        // Mouse up is used instead of onClick because the event carries the button: the right one
        // selects the tool's second variant.
        button->onMouseUp = [this, chosen] (const juce::MouseEvent& e)
        { applyTool (chosen, e.mods.isRightButtonDown()); };
    }

    minPot->onValueChange = [this] { rangeChanged (true); };
    maxPot->onValueChange = [this] { rangeChanged (false); };
    defaultPot->onMouseDown = [this] (const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown())
            showPatternValueCopy();
    };

    exportButton->onMouseDown = [] (const juce::MouseEvent& e) { handleMidiExportSourceMouseDown (e); };
    exportButton->onMouseDrag = [this] (const juce::MouseEvent& e)
    {
        const int track0 = track - 1;
        startMidiExportDrag (e, processor,
                             [track0] (const SequencerConfig& snapshot)
                             {
                                 // The export reads from the snapshot it is given, not from the
                                 // running configuration, and captures only the track index.
                                 const auto& target = snapshot.automationTargets[track0];
                                 return makeTrackExportRequest (snapshot, track0, target.controller.get(),
                                                                target.midiInfo.trim());
                             });
    };

    // Mode 1 copies this track to the chosen places, mode 2 copies the chosen tracks into this
    // one; applyAutomationCopy() acts on the number.
    copyButton->onClick = [this] { showAutomationCopy (copyButton->rightClicked ? 2 : 1); };

    // The cells take the track's range from the start, not only after its first change.
    applyValueRange();
}

// Needed after code has written engine cells directly: the state tree does not learn of such
// writes by itself, so the processor is asked to have it refreshed.
void UIAutomationRow::requestRefresh()
{
    processor.raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
}

//==============================================================================
// Learn countdown, Live mapping and MIDI ping

void UIAutomationRow::resumeMappingCountdown()
{
    // The processor counts tracks from 0, the row from 1. The countdown starts only on the row
    // whose track is being learned.
    if (processor.getLearnTrack() == track - 1)
        startMappingCountdown();
}

void UIAutomationRow::startMappingCountdown()
{
    // A second start must neither restart the time nor call onMappingStarted again.
    if (MappingTimer::isTimerRunning())
        return;

    startMappingTimer();
    // Live and MIDI count from 20, any other mode from 30. In an edition without Live mapping the
    // value is replaced below: with 7400 ms elapsed, integer division gives 7 and the caption
    // starts at "13s".
    int seconds = destinationMode == live || destinationMode == midi ? learnSeconds : otherModeCountdown;
    // Without Live mapping the countdown is the ping's own, which may have started earlier.
    if (!facts.hasLiveMapping)
        seconds = learnSeconds - processor.getLearnElapsedMillis() / 1000;
    mapButton->setTexts (juce::String (seconds) + "s", {});
    mapButton->repaint();
    // Set without notification, so that the changed look does not come back as a click and run
    // mapButtonClicked() again.
    if (!mapButton->getToggleState())
        mapButton->setToggleState (true, juce::dontSendNotification);

    if (onMappingStarted)
        onMappingStarted (track - 1);
}

void UIAutomationRow::mappingTimerCallback (std::int64_t elapsedMilliseconds)
{
    // This branch returns without testing for the end; the countdown stays up until
    // stopMappingCountdown() is called from elsewhere.
    if (!facts.hasLiveMapping)
    {
        // The ping ends itself after its 20 s and announces it; the caption only follows.
        const int remaining = learnSeconds - processor.getLearnElapsedMillis() / 1000;
        mapButton->setTexts (juce::String (remaining) + "s", {});
        mapButton->repaint();
        return;
    }

    const int total = destinationMode == live || destinationMode == midi ? learnSeconds : otherModeCountdown;
    // Whole seconds are cut off, not rounded: with a total of 20, 19999 ms still shows "1s", and
    // 20000 ms gives 0 and stops the countdown.
    const auto remaining = total - (int)(elapsedMilliseconds / 1000);
    if (remaining <= 0)
    {
        stopMappingCountdown();
        return;
    }
    mapButton->setTexts (juce::String (remaining) + "s", {});
    mapButton->repaint();
}

void UIAutomationRow::stopMappingCountdown()
{
    // Stopping an idle row does nothing, so onMappingStopped is called only for a countdown that
    // was running.
    if (!MappingTimer::isTimerRunning())
        return;

    // The timer stops first, so isCountingDown() is already false when the caption is worked out
    // and when onMappingStopped runs.
    MappingTimer::stopTimer();
    updateMapButtonText();
    if (mapButton->getToggleState())
        mapButton->setToggleState (false, juce::dontSendNotification);

    if (onMappingStopped)
        onMappingStopped (track - 1);
}

void UIAutomationRow::mapButtonClicked()
{
    const int track0 = track - 1;
    // The toggle state is read as the click left it: on asks for a start, off for a stop.
    const bool nowOn = mapButton->getToggleState();

    // Without Live mapping each destination mode takes the ping path. The countdown is not started
    // directly here, unlike in the Live branch below.
    if (!facts.hasLiveMapping || destinationMode == midi)
    {
        if (nowOn)
        {
            // Starts the sweep unless this track's runs already; every row hears the track.
            processor.startAutomationLearn (track0);
            return;
        }

        const int learning = processor.getLearnTrack();
        // Another track's ping goes on undisturbed.
        if (learning >= 0 && learning != track0)
            return;
        // Only the ping of this very track is stopped. When no track is learning there is nothing
        // to stop, and the listeners are told -1, meaning no track.
        if (learning == track0)
            processor.stopAutomationLearn (track0);
        else
            processor.callMidiPingListeners (-1);
        return;
    }

    // Live needs no ping, just the countdown. In CV mode neither branch applies and the click has
    // no effect.
    if (destinationMode == live)
    {
        if (nowOn)
            startMappingCountdown();
        else
            stopMappingCountdown();
    }
}

void UIAutomationRow::deleteMappingClicked()
{
    // This call takes the track counted from 1, while the processor's learn calls take it from 0.
    automationaccess::deleteMapping (processor, track);
    deleteButton->setToggleState (false, juce::dontSendNotification);
    updateDeleteButton();
}

//==============================================================================
// Controller number and description

void UIAutomationRow::controllerStep (int delta)
{
    const int current = controllerNumber();
    const int next = current + delta;
    // A step past either end is dropped rather than clamped, so plus at 127 writes nothing and
    // leaves no undo entry.
    if (next < 0 || next > 127)
        return;
    // The text change stores the number and looks up its description.
    ccLabel->setText (juce::String (next), juce::sendNotificationSync);
}

void UIAutomationRow::controllerTextChanged()
{
    // Text without a leading number reads as 0. Typing "200" gives 127, which differs from the
    // text, so the label is set to "127" and the second pass, finding both equal, stores it. "007"
    // is likewise rewritten to "7" before it is stored.
    const int typed = ccLabel->getText().getIntValue();
    const int value = juce::jlimit (0, 127, typed);
    const auto text = juce::String (value);
    if (ccLabel->getText() != text)
    {
        // Shown as stored; this comes back here with the clamped text.
        ccLabel->setText (text, juce::sendNotificationSync);
        return;
    }

    state.setProperty (ccId, value, processor.getUndoManager());
    refreshControllerDescription (deviceId(), value);
}

void UIAutomationRow::refreshControllerDescription (int device, int controller)
{
    // Without a device there is nothing to look up, and the description stays as it is.
    if (device == 0)
        return;

    // Controller 0 clears the description without asking the database; saveParameterText() in turn
    // stores no name for it.
    if (controller == 0)
    {
        state.setProperty (ccInfoId, juce::String(), processor.getUndoManager());
        return;
    }

    // The database binds both numbers; "~~~" means it could not be read.
    const auto name = getParameterName (device, controller);
    // After a failed read the previous description is kept, so the marker never reaches the state
    // tree.
    if (name != "~~~")
        state.setProperty (ccInfoId, name, processor.getUndoManager());
}

void UIAutomationRow::saveParameterText()
{
    const int controller = controllerNumber();
    const int device = deviceId();
    if (controller <= 0 || device <= 0)
        return;

    // The name is bound as a value, never pasted into the statement; a failure is not shown.
    setParameterName (device, controller, ccInfoLabel->getText().trim());
}

// Takes ownership of content at once, so that it is deleted on the early return too. Once the box
// is shown, ownership has passed on.
void UIAutomationRow::showPopup (juce::Component* content, juce::Component& anchor, std::function<void()> onClose)
{
    std::unique_ptr<juce::Component> owned (content);
    auto* holder = findDialogHolder (&anchor);
    if (holder == nullptr || owned == nullptr)
        return;

    const auto s = theme.getScale();
    // The anchor's bounds are converted to the holder's coordinates, since the box is placed
    // inside the holder.
    const auto target = holder->getLocalArea (&anchor, anchor.getLocalBounds());
    juce::Component::SafePointer<UIAutomationRow> self (this);
    auto& box = PopupBox::show (owned.release(), target, holder, juce::Colours::transparentBlack,
                                theme.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), s, 4.0f * s, s,
                                [self, onClose]
                                {
                                    // The callers' onClose lambdas capture a bare this. This check
                                    // keeps them from running when the row was deleted while the
                                    // popup was open.
                                    if (self != nullptr && onClose)
                                        onClose();
                                });
    openPopup = &box;
}

void UIAutomationRow::showParameterPicker()
{
    const int device = deviceId();
    if (device == 0)
        return;

    if (deviceHasParameters (device))
    {
        // -1 stands for no choice. It is reset on each opening, so that closing the picker without
        // a choice does not apply the previous one. The result is a member because the picker
        // writes it after this method has returned.
        parameterPickerResult = -1;
        std::unique_ptr<juce::Component> content;
        if (makeParameterPicker)
            content = makeParameterPicker (theme, skin, labelLookAndFeel, &parameterPickerResult, device,
                                           controllerNumber());
        if (content == nullptr)
            return;

        showPopup (content.release(), *ccDialog,
                   [this, device]
                   {
                       // 0 is a valid choice; only negative numbers mean that nothing was picked.
                       if (parameterPickerResult < 0)
                           return;
                       const int chosen = parameterPickerResult;
                       // The property listener shows it in "uiMidiCc".
                       state.setProperty (ccId, chosen, processor.getUndoManager());
                       // Uses the device captured at opening, the one whose list was shown, even
                       // if the track's device has changed since.
                       refreshControllerDescription (device, chosen);
                   });
        return;
    }

    if (messageBoxContext == nullptr || messageBoxContext->parent == nullptr)
        return;

    // The old box is destroyed before the new one is built; assignment alone would build the new
    // one first and have both alive for a moment.
    messageBox.reset();
    messageBox = std::make_unique<UIMessageBox> (
        messageBoxContext->parent, theme, skin,
        "the parameter list is empty for this device.\n\nopen the editor to enter some?", "parameter list empty", 4, 2,
        300);
    juce::Component::SafePointer<UIAutomationRow> self (this);
    messageBox->onResult = [self, device] (int result)
    {
        if (self == nullptr)
            return;
        // Only result 6 leads to the editor; any other result just drops the box. The handler is
        // supplied from outside and might delete the row, hence the second test of self below.
        if (result == 6 && self->onEditDevice)
            self->onEditDevice (device);
        // The box does nothing of itself after the callback.
        if (self != nullptr)
            self->messageBox.reset();
    };
    messageBox->show();
}

//==============================================================================
// Track tools, range and lane

int UIAutomationRow::getToolIncrement (bool right) const
{
    if (right)
        return 1;
    // The left button steps by about a tenth of the range, cut to a whole number: 0 to 127 gives
    // 10, and 20 to 84 gives 64 / 12.7 = 5.
    return (int)((maxPot->getValue() - minPot->getValue()) / 12.7);
}

// Every tool changes the engine's cells, not the state tree, so all cases leave the switch with
// break to reach the refresh request at the end.
void UIAutomationRow::applyTool (Tool tool, bool right)
{
    auto& config = processor.getSequencerConfig();
    auto& data = engineTrack();
    const int track0 = track - 1;

    switch (tool)
    {
        case plusTool: PatternEdit::increaseAutomationValues (config, track0, getToolIncrement (right)); break;
        case minusTool: PatternEdit::decreaseAutomationValues (config, track0, getToolIncrement (right)); break;
        case diceTool:
            if (right)
            {
                // Successive right clicks run through 1, 2, 3, 4 and back to 1. The default tool
                // sets the type to 0, so the next right click after it starts at 1 again.
                rampType = rampType % 4 + 1;
                PatternEdit::applyRamp (config, track0, rampType);
            }
            else
            {
                PatternEdit::randomizeAutomationValues (config, track0);
            }
            break;
        case defaultTool:
        {
            // The default value within the range; with an inverted range the minimum.
            const int lo = data.minValue.get();
            const int hi = data.maxValue.get();
            // The order of min and max matters. In a range of 10 to 100 a default of 5 gives 10.
            // With an inverted range of 90 to 30 and a default of 50, the inner min gives 30 and
            // the outer max 90, the minimum.
            const int value = juce::jmax (lo, juce::jmin (data.defaultValue.get(), hi));
            for (int step = 1; step <= 16; ++step)
            {
                // Step cells are indexed from 1 to 16. The left button also resets each step's
                // mode to 0, the right one changes the values alone.
                data.values[step] = value;
                if (!right)
                    data.stepModes[step] = 0;
            }
            rampType = 0;
            break;
        }
        case leftTool: PatternEdit::rotateAutomationLeft (config, track0, !right); break;
        case rightTool: PatternEdit::rotateAutomationRight (config, track0, !right); break;
    }

    requestRefresh();
}

void UIAutomationRow::rangeChanged (bool minimumMoved)
{
    // A pattern load writes both ends one after the other: no pushing between them; and a
    // pair shown as the row is built stays as it is stored (opening never writes).
    if (!processor.isLoadingPattern() && !Attachment::isShowingInitialValue())
    {
        // The moved end pushes the other one to keep a distance of 1: raising the minimum to 64
        // with the maximum at 60 moves the maximum to 65. At the edge there is no room: with the
        // minimum at 127, a maximum of 100 goes to 127, and its own change comes back here and
        // pulls the minimum down to 126.
        const auto lo = minPot->getValue();
        const auto hi = maxPot->getValue();
        if (minimumMoved && lo >= hi)
            maxPot->setValue (juce::jmin (127.0, lo + 1.0), juce::sendNotificationAsync);
        else if (!minimumMoved && hi <= lo)
            minPot->setValue (juce::jmax (0.0, hi - 1.0), juce::sendNotificationAsync);
    }
    // Runs even when the pushing is skipped, so the cells follow the pots during a pattern load as
    // well.
    applyValueRange();
}

void UIAutomationRow::applyValueRange()
{
    const auto lo = minPot->getValue();
    // While the pots are inverted the range shrinks to the single value lo, because a slider range
    // must not end below its start.
    const auto hi = juce::jmax (lo, maxPot->getValue());
    for (auto& cell : cells)
    {
        // A cell has both a pot and a fader and either may be the one shown, so both get the
        // range. The casts give the list one common pointer type.
        for (juce::Slider* control : { static_cast<juce::Slider*> (&cell->getPot()),
                                       static_cast<juce::Slider*> (&cell->getFader()) })
            control->setRange (lo, hi, 1.0);
        cell->getPot().setDoubleClickReturnValue (lo);
        cell->getFader().setDoubleClickReturnValue (lo);
        cell->getFader().updateValueDisplay();
        cell->getShownControl().repaint();
    }

    // The engine's values follow into the range; only a real change asks for a refresh, so
    // that a pattern load does not count as an edit.
    auto& data = engineTrack();
    // The engine's own limits are used here, not the pots', as the two pairs can differ while a
    // change is still on its way.
    const int engineLo = data.minValue.get();
    const int engineHi = data.maxValue.get();
    // Clamping needs ordered limits. Leaving an inverted pair alone also protects the values while
    // the two ends are being written one after the other.
    if (engineLo > engineHi)
        return;

    bool changed = false;
    for (int step = 1; step <= 16; ++step)
    {
        const int value = data.values[step].get();
        // With limits of 20 and 100, a stored 5 becomes 20 and a stored 110 becomes 100.
        const int clamped = juce::jlimit (engineLo, engineHi, value);
        if (clamped != value)
        {
            data.values[step] = clamped;
            changed = true;
        }
    }
    if (changed)
        requestRefresh();
}

void UIAutomationRow::applySetAllToCells (int step, int type, int value)
{
    // The source cell is left out, as it already holds what the others are given.
    for (auto& cell : cells)
        if (cell->getStep() != step)
            cell->applyDroppedValue (type, value);
}

//==============================================================================
// Copies

void UIAutomationRow::showAutomationCopy (int mode)
{
    const int current = mastertools::getEditedPattern (processor);
    // The store returns the block that now holds the edits: normally the pattern's own slot,
    // otherwise the edit block. A negative number means there is none to work on.
    const int block = mastertools::storeEditedPattern (processor);
    if (current == 0 || block < 0)
        return;

    automationCopySelection = {};
    automationCopySelection.mode = mode;
    // Lists each filled track as a pair of track and pattern, both from 1. The current pattern is
    // looked up in block, where its latest edits are.
    for (int p = 1; p <= 16; ++p)
        for (int t = 1; t <= 8; ++t)
            if (!processor.isAutomationTrackEmpty (t - 1, p == current ? block : p))
                automationCopySelection.cells.emplace_back (t, p);

    showPopup (new PopupContentCopyAutomation (theme, skin, current, track - 1, &automationCopySelection),
               *copyButton, [this] { applyAutomationCopy(); });
}

void UIAutomationRow::applyAutomationCopy()
{
    // Pattern and block are determined afresh, because the values from the popup's opening may no
    // longer hold when it closes.
    const int current = mastertools::getEditedPattern (processor);
    // Stored first; when the slot refuses the store, the edit block holds the edits and the
    // copy works on it, so no edit is lost and no stale slot reaches other patterns.
    const int block = mastertools::storeEditedPattern (processor);
    if (current == 0 || block < 0)
        return;

    const int track0 = track - 1;
    const auto& selection = automationCopySelection;
    // 0 when the edits are in the pattern's own slot. Otherwise the edit block is loaded under the
    // current number: with pattern 5 and a refused store, block differs from 5 and loadAs is 5.
    const int loadAs = block == current ? 0 : current;

    if (selection.mode == 1)
    {
        // Pairs outside 8 tracks and 16 patterns are skipped. A target in the current pattern is
        // written to block, so that the load below brings it into view.
        for (const auto& [t, p] : selection.cells)
            if (t >= 1 && t <= 8 && p >= 1 && p <= 16)
                processor.copyAutomationTrack (block, track0, p == current ? block : p, t - 1);
        // Copying out can fill patterns that were empty, so they are counted again and the
        // listeners told. Mode 2 writes only to block and needs neither.
        processor.countFilledPatterns();
        processor.loadPattern (block, false, loadAs);
        processor.callPatternChangedListeners (0, true);
    }
    else if (selection.mode == 2)
    {
        for (const auto& [t, p] : selection.cells)
            if (t >= 1 && t <= 8 && p >= 1 && p <= 16)
                processor.copyAutomationTrack (p == current ? block : p, t - 1, block, track0);
        processor.loadPattern (block, false, loadAs);
    }
    else
    {
        return;
    }

    processor.raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
    processor.raiseRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
}

void UIAutomationRow::showPatternValueCopy()
{
    const int current = mastertools::getEditedPattern (processor);
    const int block = mastertools::storeEditedPattern (processor);
    if (current == 0 || block < 0)
        return;

    patternCopySelection = {};
    patternCopySelection.mode = 1;
    patternCopySelection.numbers = mastertools::filledPatternsExcept (processor, current);
    // The property is kept in a member, which the close handler reads when the popup ends.
    patternCopyId = defaultId;

    showPopup (new PopupContentCopyPattern (theme, skin, "'autm. default'", current, &patternCopySelection, "pattern",
                                            false),
               *defaultPot, [this] { applyPatternValueCopy (patternCopyId); });
}

void UIAutomationRow::applyPatternValueCopy (const juce::Identifier& id)
{
    const int current = mastertools::getEditedPattern (processor);
    const int block = mastertools::storeEditedPattern (processor);
    if (current == 0 || block < 0)
        return;

    const auto& selection = patternCopySelection;
    if (selection.mode == 1)
    {
        // Read from block, so the value includes edits made just before. The targets are other
        // patterns, which is why this mode neither reloads nor refreshes.
        const auto value = processor.getStoredValue (block, id);
        for (auto target : selection.numbers)
            if (target >= 1 && target <= 16 && target != current)
                processor.setStoredValue (target, id, value);
    }
    else if (selection.mode == 2)
    {
        // All sources write to the same property of block, so with several chosen the last one in
        // the list remains.
        for (auto source : selection.numbers)
            if (source >= 1 && source <= 16 && source != current)
                processor.setStoredValue (block, id, processor.getStoredValue (source, id));
        // This mode changed the edited pattern itself, so it has to be loaded again before the
        // refresh requests can show the new value.
        processor.loadPattern (block, false, block == current ? 0 : current);
        processor.raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
        processor.raiseRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
    }
}
} // namespace varnix

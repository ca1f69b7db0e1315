/*
 * Keeps one step column's widgets in line with the state tree, the lane lengths, the mouse and the
 * running player. Changes arrive in valueTreePropertyChanged, which stores lengths and flags in
 * members and then calls the narrowest update that covers them; most of these end in updateLane,
 * where activity, visibility and lock display of one lane are settled. User actions go the other
 * way, as property writes on the tree or as calls to onApplyToAllSteps. The stored members must be
 * set before an update runs, because the updates read the members and not the changed property.
 * Lamps are driven apart from this by a timer that runs only while the player does and the page is
 * shown.
 */
#include "editor/steps/StepProcessorAccess.h"
#include "editor/steps/UIStep.h"
#include "engine/ScaleTable.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    // Walks from the component to the top of the hierarchy, so one disabled ancestor is enough to
    // make the step count as disabled.
    bool areStepAndParentsEnabled (const juce::Component& c)
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
            if (!p->isEnabled())
                return false;
        return true;
    }

    /** The step number a family member's identifier names: the text after the family code up
        to "_" ("1f12_3" gives 12); -1 when the identifier is not of the family. */
    int stepNumberOf (const juce::Identifier& id, const char* family)
    {
        const auto text = id.toString();
        if (!text.startsWith (family))
            return -1;
        const auto rest = text.substring ((int)std::strlen (family));
        // Without a "_" the whole rest is taken, so "1d7" gives 7 just as "1f7_3" does.
        const auto number = rest.upToFirstOccurrenceOf ("_", false, false);
        // The digit test turns away longer family codes and bare ones: "1d" leaves an empty number
        // and "1fx2" leaves "x2", and both give -1, which matches no step.
        if (number.isEmpty() || !number.containsOnly ("0123456789"))
            return -1;
        return number.getIntValue();
    }

    // Indexed by section number, so the order here has to follow the section order used for the
    // lanes. A family code followed by a step number forms the identifier of one lock.
    const char* const sectionLockFamilies[] = { "2m", "2n", "2o", "2p", "2q", "2r", "2s", "2t" };
} // namespace

//==============================================================================
// UI state and lane activity

void UIStep::setUIState (bool newState)
{
    // Must be stored before the children are updated, because the lanes work out their activity
    // from it through isUIStateActive. The children are passed true for either value; the off
    // state reaches the lane widgets by way of updateAllLanes.
    uiState = newState ? 1 : 0;
    applyUIStateToChildren (*this, true);
    repaint();
}

bool UIStep::isUIStateActive() const
{
    return uiState != 0 && areStepAndParentsEnabled (*this);
}

void UIStep::applyUIStateToChildren (juce::Component& parent, bool enable)
{
    UIStateManager::applyUIStateToChildren (parent, enable);
    // The pass above treats the children alike, so the lanes are worked out again afterwards to
    // put back their own rules, such as an inactive fader while its random button is on.
    updateAllLanes();
}

// Steps count from 1, so a lane of length 4 is active on step 4 and inactive on step 5. The swing
// lane has one more condition: it is inactive while swingOn is set.
bool UIStep::isSectionActive (int section) const
{
    if (!isUIStateActive() || lanes[(size_t)section].length < stepIndex)
        return false;
    return section != swingSection || !swingOn;
}

// With a master length of 8, a section of 12 gives 12 when exceeding is allowed, so steps 9 to 12
// stay visible for that section. A section of 4 still gives 8: the shorter lane goes inactive on
// steps 5 to 8 but is not hidden.
int UIStep::visibilityLength (int section) const noexcept
{
    // With the exceed setting on, a section longer than the master length keeps its steps
    // beyond the master length on show.
    return sectionsMayExceedMaster ? juce::jmax (masterLength, lanes[(size_t)section].length) : masterLength;
}

void UIStep::updateMasterLength()
{
    const auto shown = masterLength >= stepIndex;
    numberCaption->setVisible (shown);

    // When sections may exceed the master length, each lane has its own visible length, and
    // updateLane decides on its widgets. Only the caption depends on the master length alone.
    if (sectionsMayExceedMaster)
        return;

    onMode->setVisible (shown);
    onRnd->setVisible (shown);
    onIndicator->setVisible (shown);
    pitchFader->setVisible (shown);
    pitchRnd->setVisible (shown);
    pitchIndicator->setVisible (shown);
    pitchLock->setVisible (shown);
    chordSelector->setVisible (shown);
    // The on and pitch sections are handled by name above, so the loop starts at the octave. Locks
    // are shown here without regard to hover; the updateAllLanes call that follows a length change
    // narrows that down again.
    for (int s = octaveSection; s < sectionCount; ++s)
    {
        auto& lane = lanes[(size_t)s];
        lane.fader->setVisible (shown);
        lane.random->setVisible (shown);
        lane.lamp->setVisible (shown);
        lane.value->setVisible (shown);
        lane.lock->setVisible (shown);
    }
    transposeMode->setVisible (shown);
    transposeStart->setVisible (shown);
    transposeOffset->setVisible (shown);
}

// Brings one lane up to date in a fixed order: activity first, then visibility, then the helpers
// for special lanes, and the lock last. Later stages override what earlier ones set, so they
// cannot be swapped freely.
void UIStep::updateLane (int s)
{
    auto& lane = lanes[(size_t)s];
    const auto a = isSectionActive (s);

    // A lane may come without a fader; its random button and lamp are then handled in the switch
    // below.
    if (lane.fader != nullptr)
    {
        // A value that is diced at playback is shown inactive.
        lane.fader->setUIState (a && !lane.random->getToggleState());
        lane.random->setUIState (a);
        lane.lamp->setUIState (a);
    }

    // Lock visibility set in this switch is provisional, since updateLockVisibility at the end of
    // the method decides it for whichever lane was passed.
    switch (s)
    {
    case onSection:
        onRnd->setUIState (a);
        onIndicator->setUIState (a);
        onProb->setUIState (a);
        break;
    case pitchSection:
        pitchValue->setEnabled (a);
        chordSelector->setUIState (a);
        chordEditor->setUIState (a);
        break;
    case dividerSection:
        lane.lock->setUIState (a);
        break;
    case noteRepeatSection:
        lane.lock->setVisible (a);
        transposeMode->setUIState (a);
        break;
    default:
        lane.lock->setVisible (a);
        break;
    }

    // Without this setting the visibility follows the master length and is set in
    // updateMasterLength, so nothing needs doing here.
    if (sectionsMayExceedMaster)
    {
        const auto v = visibilityLength (s) >= stepIndex;
        switch (s)
        {
        case onSection:
            onMode->setVisible (v);
            onRnd->setVisible (v);
            onIndicator->setVisible (v);
            break;
        case pitchSection:
            pitchFader->setVisible (v);
            pitchRnd->setVisible (v);
            pitchValue->setVisible (v);
            pitchIndicator->setVisible (v);
            chordSelector->setVisible (v);
            break;
        default:
            lane.fader->setVisible (v);
            lane.random->setVisible (v);
            lane.lamp->setVisible (v);
            lane.value->setVisible (v);
            if (s == dividerSection)
                lane.lock->setVisible (v);
            if (s == noteRepeatSection)
                transposeMode->setVisible (v);
            break;
        }
    }

    if (s == noteRepeatSection)
        updateTransposeControls();
    // Has to come after the visibility block, which may have just shown onRnd; in probability
    // modes 2 and 3 that button must be hidden again.
    if (s == onSection)
        updateStepModeControls();

    // Runs last so that hover and toggle state have the final say over the lock.
    updateLockVisibility (s);
    repaint();
}

void UIStep::updateAllLanes()
{
    // The number lamp follows the master length alone, so it can be active while every lane of
    // this step is past its own length.
    numberIndicator->setUIState (masterLength >= stepIndex);
    for (int s = 0; s < sectionCount; ++s)
        updateLane (s);
}

// Shows a lock while the mouse is over its lane, or permanently once it is on, so that a locked
// lane can be recognised without hovering. It reads the hover flags, which updateMouseHover has to
// store first.
void UIStep::updateLockVisibility (int s)
{
    bool hovered = false;
    switch (s)
    {
    case onSection:
        hovered = hoverOnLane;
        break;
    case pitchSection:
        hovered = hoverPitchLane;
        break;
    case octaveSection:
        hovered = hoverOctaveLane;
        break;
    default:
        // The tabs share one hover flag, so the lane must also be the selected one: tab 0 is
        // durationSection, and tab 2 is the lane two places after it.
        hovered = hoverTabLane && selectedTab == s - durationSection;
        break;
    }

    auto& lock = *lanes[(size_t)s].lock;
    // A lock never shows on a lane whose widgets the lengths hide.
    const auto laneShown = visibilityLength (s) >= stepIndex;
    lock.setVisible (laneShown && isSectionActive (s) && (hovered || lock.getToggleState()));
}

// Chooses between the random button and the probability pot for the on lane. After a call the two
// are never both visible: modes 2 and 3 hide the button, and the other modes hide the pot.
void UIStep::updateStepModeControls()
{
    const auto visible = visibilityLength (onSection) >= stepIndex;
    const auto counting = probabilityMode == 2 || probabilityMode == 3;
    const auto mode = onMode->getValue();

    // A set random toggle makes the on/off control inactive, but not in modes 2 and 3, where the
    // button is hidden and its old toggle state must not count.
    onMode->setUIState (isUIStateActive() && lanes[onSection].length >= stepIndex &&
                        !(onRnd->getToggleState() && !counting));

    if (!visible || counting)
    {
        onRnd->setVisible (false);
        onProb->setVisible (visible && counting && mode != 2);
    }
    else
    {
        onRnd->setVisible (true);
        onProb->setVisible (false);
    }

    if (mode == 2)
    {
        onProb->setStatusBarText (
            "set the probability (%) for this step. when the step is set to 'on', the specified "
            "value determines the probability of 'off' being triggered - and vice versa if the "
            "step is set to 'off'.");
        onProb->setFillColours ("accentcolor-pitch-enabled", "accentcolor-pitch-disabled",
                                "ACCENTCOLOR_PITCH_GRADIENT_ENABLED", "ACCENTCOLOR_PITCH_GRADIENT_DISABLED");
    }
    else if (mode == 3)
    {
        onProb->setStatusBarText (
            "set after how many cycles on/off for this step will be triggered. if the step is "
            "set to 'on', the specified value determines after how many cycles 'off' will be "
            "triggered - and vice versa if the step is set to 'off'.");
        onProb->setFillColours ("accentcolor-swing-enabled", "accentcolor-swing-disabled",
                                "ACCENTCOLOR_SWING_GRADIENT_ENABLED", "ACCENTCOLOR_SWING_GRADIENT_DISABLED");
    }
}

// Gives the pot the range of the current probability mode: 0 to 95 in steps of 5 for mode 2, 1 to
// 8 in whole steps for mode 3. Other modes leave range and value as they are.
void UIStep::updateProbabilityRange()
{
    const auto loading = processor.isLoadingPattern();

    if (probabilityMode == 2)
    {
        onProb->setRange (0.0, 95.0, 5.0);
        // A value from the previous mode means nothing in the new range, so a change by the user
        // starts at the minimum. During loading this must not happen, as it would replace the
        // pattern's value.
        if (!loading)
            onProb->setValue (0.0, juce::sendNotification);
        onProb->valueTextMode = 0;
    }
    else if (probabilityMode == 3)
    {
        onProb->setRange (1.0, 8.0, 1.0);
        if (!loading)
            onProb->setValue (1.0, juce::sendNotification);
        onProb->valueTextMode = 1;
    }
    else
    {
        onProb->valueTextMode = 0;
    }

    // While a pattern loads the pot keeps the loaded value; a range that did not hold it
    // until now has clamped it, so the stored value is shown again.
    if (loading && (probabilityMode == 2 || probabilityMode == 3))
    {
        // For example, a stored 40 that arrives while the range is still 1 to 8 can only show as
        // 8; once the range reaches 95 the 40 fits. A void property means nothing is stored for
        // the step, and the pot is left alone. No notification is sent, because the value comes
        // from the tree already.
        const auto stored = stateValue (stepId ("2i"));
        if (!stored.isVoid())
            onProb->setValue ((double)stored, juce::dontSendNotification);
    }

    onProb->repaint();
}

// Mode 1 is off: start and offset are then inactive whatever the lane length. Otherwise they
// follow the note repeat lane, using the same length test as the other lanes.
void UIStep::updateTransposeControls()
{
    const auto mode = transposeMode->getValue();
    const auto off = mode == 1;
    const auto a = !off && isUIStateActive() && lanes[noteRepeatSection].length >= stepIndex;
    transposeStart->setUIState (a);
    transposeOffset->setUIState (a);

    // Only with this setting does the off mode hide the two controls. Without it they keep the
    // visibility given by updateMasterLength and are merely inactive.
    if (sectionsMayExceedMaster)
    {
        const auto v = !off && visibilityLength (noteRepeatSection) >= stepIndex;
        transposeStart->setVisible (v);
        transposeOffset->setVisible (v);
    }

    updateTransposeColours();
    repaint();
}

// Modes 2 and 3 have a colour set each. Any other mode keeps the colours last set.
void UIStep::updateTransposeColours()
{
    const auto mode = transposeMode->getValue();
    if (mode == 2)
    {
        transposeStart->setAccentColours ("ACCENTCOLOR_4_ENABLED", "ACCENTCOLOR_4_DISABLED");
        transposeOffset->setFillColours ("ACCENTCOLOR_4_ENABLED", "ACCENTCOLOR_4_DISABLED",
                                         "ACCENTCOLOR_4_ENABLED_GRADIENT", "ACCENTCOLOR_4_DISABLED_GRADIENT");
    }
    else if (mode == 3)
    {
        transposeStart->setAccentColours ("ACCENTCOLOR_6_ENABLED", "ACCENTCOLOR_6_DISABLED");
        transposeOffset->setFillColours ("ACCENTCOLOR_6_ENABLED", "ACCENTCOLOR_6_DISABLED",
                                         "ACCENTCOLOR_6_ENABLED_GRADIENT", "ACCENTCOLOR_6_DISABLED_GRADIENT");
    }
    transposeStart->repaint();
}

// Both buttons need the mouse over the caption and a step within the master length, so this is
// called after a change of either.
void UIStep::updateHeaderButtons()
{
    const auto shown = masterLength >= stepIndex && hoverHeader;
    playButton->setVisible (shown);
    allLockButton->setVisible (shown);
}

void UIStep::updatePitchRange (int mask)
{
    // A mask without notes has no usable range, so the fader keeps its previous one.
    if (mask <= 0)
        return;
    // The fader holds an index into the scale, not a semitone: a scale of 7 notes gives 0 to 6.
    pitchFader->setRange (0.0, (double)(countScaleNotes (mask) - 1), 1.0);
    pitchFader->repaint();
}

// Reads all four inputs from the tree again, so a change to any one of them can call this without
// knowing the others.
void UIStep::updatePitchValue()
{
    pitchValue->setTranspose ((int)stateValue (StateIds::transpose));
    pitchValue->setRootNote ((int)stateValue (StateIds::rootNote));
    pitchValue->setScaleNotes ((int)stateValue (StateIds::scaleNotes));
    pitchValue->setPitch ((int)stateValue (stepId ("1d")));
}

void UIStep::setSwingResolution (int resolution)
{
    // Resolution 25 leaves four positions, 0, 25, 50 and 75; any other resolution moves in single
    // units over the same span.
    tabFaders[2]->setRange (0.0, 75.0, resolution == 25 ? 25.0 : 1.0);
    tabFaders[2]->updateValueDisplay();
}

// A number outside 0 to 4 hides all five containers, and paint allows for that case. The repaint
// is needed because the bottom row's fill and step number depend on the selected lane.
void UIStep::showTab (int tab)
{
    selectedTab = tab;
    for (int i = 0; i < 5; ++i)
        tabContainers[(size_t)i]->setVisible (i == tab);
    repaint();
}

// A chord exists as soon as one of the twelve slots is above 0. Slot 3 of step 12 is looked up as
// "1f12_3".
bool UIStep::hasChord() const
{
    for (int slot = 1; slot <= 12; ++slot)
        if ((int)stateValue (juce::Identifier ("1f" + juce::String (stepIndex) + "_" + juce::String (slot))) >
            0)
            return true;
    return false;
}

// Tests all slots again instead of using the one that changed, since clearing one slot must not
// drop the chord look while another is still set.
void UIStep::updateChordSelectorLook()
{
    if (hasChord())
        chordSelector->setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED",
                                          "fontcolor-main-inverted-enabled",
                                          "fontcolor-main-inverted-enabled");
    else
        chordSelector->setTextColourKeys ("TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED",
                                          "fontcolor-main-inverted-enabled",
                                          "fontcolor-main-inverted-enabled");
    chordSelector->repaint();
}

void UIStep::updateMuteLook()
{
    numberIndicator->muted = (bool)stateValue (StateIds::muteNote);
    numberIndicator->repaint();
}

void UIStep::updateFaderLockFlags()
{
    // Starts at the pitch lane because the on lane may have no fader. Every lane from there on
    // must have its fader by the time this is called.
    for (int s = pitchSection; s < sectionCount; ++s)
        lanes[(size_t)s].fader->locked = (bool)stateValue (lanes[(size_t)s].lockId);
}

//==============================================================================
// Values across steps

void UIStep::setValueByType (StepValueType type, int value)
{
    // While this is set, notifyApplyToAllSteps stays silent, so a value received from elsewhere is
    // not sent out again. Faders and buttons notify synchronously for that reason: their callbacks
    // run before the flag is restored. The setter also restores it on the early return.
    const juce::ScopedValueSetter<bool> applying (applyingValue, true);
    auto* control = getControlForType ((int)type);
    if (control == nullptr)
        return;

    if (type == stepValueMode)
        onMode->setValue (value);
    else if (type == stepValueTransposeMode)
        transposeMode->setValue (value);
    else if (type == stepValueOnProbability)
        onProb->setValue ((double)value, juce::sendNotification);
    else if (auto* fader = dynamic_cast<UIFader*> (control))
        fader->setValue ((double)value, juce::sendNotificationSync);
    else if (auto* button = dynamic_cast<juce::Button*> (control))
        button->setToggleState (value != 0, juce::sendNotificationSync);
}

// A change made with the right button held is passed on for all steps, an ordinary one stays in
// this column. Faders whose tag is 0 are never passed on.
void UIStep::sliderValueChanged (juce::Slider* slider)
{
    auto* fader = dynamic_cast<UIFader*> (slider);
    if (fader != nullptr && fader->tag > 0 && fader->rightButtonDown)
        notifyApplyToAllSteps (fader->tag, (int)fader->getValue());
}

void UIStep::notifyApplyToAllSteps (int tag, int value)
{
    if (applyingValue || !onApplyToAllSteps)
        return;
    onApplyToAllSteps (stepIndex, (StepValueType)tag, value);
}

// Only a right click spreads the lock; a plain click leaves the other steps alone. Table entry 1
// and step 5, for instance, give the property "2n5". This step is skipped in the loop, and the
// writes go through the undo manager.
void UIStep::copyLockToAllSteps (int section)
{
    auto& lock = *lanes[(size_t)section].lock;
    if (!lock.rightClicked)
        return;

    const auto on = lock.getToggleState();
    for (int step = 1; step <= 16; ++step)
        if (step != stepIndex)
            state.setProperty (juce::Identifier (sectionLockFamilies[section] + juce::String (step)), on,
                               processor.getUndoManager());
}

// Mixed locks are first made equal: with three of eight on, a click turns all eight on, and only
// the next one turns them all off.
void UIStep::toggleAllLocks()
{
    bool allOn = true;
    for (auto& lane : lanes)
        allOn = allOn && (bool)stateValue (lane.lockId);

    // The target is fixed before the first write, because each write can call back into
    // valueTreePropertyChanged and change the lock flags in the tree.
    for (auto& lane : lanes)
        state.setProperty (lane.lockId, !allOn, processor.getUndoManager());
}

void UIStep::chordSelectorClicked()
{
    // Switching off writes nothing. When another step becomes chordStep, this toggle is cleared
    // with a notification, and a write from here could replace the new choice.
    if (chordSelector->getToggleState())
        state.setProperty (StateIds::chordStep, stepIndex, processor.getUndoManager());
}

// The value is applied as the drag enters, not on dropping, so one drag across several columns
// sets each of them on the way. The source's tag picks the control, and the drag description
// carries the value.
void UIStep::itemDragEnter (const SourceDetails& details)
{
    if (auto* tagged = dynamic_cast<IntTag*> (details.sourceComponent.get()))
        setValueByType ((StepValueType)tagged->tag, (int)details.description);
}

void UIStep::startValueDrag (juce::Component& source)
{
    if (dragContainer == nullptr)
        return;

    // A source that is not a DragDropItem leaves this void, which reads as 0 on the receiving
    // side.
    juce::var value;
    if (auto* item = dynamic_cast<DragDropItem*> (&source))
        value = item->getDragValue();
    dragContainer->startDragging (value, &source, juce::ScaledImage (juce::Image(), 1.0), false);
}

// The container can only be found once the step sits inside a hierarchy, hence the search here.
// The first one found is kept.
void UIStep::parentHierarchyChanged()
{
    if (dragContainer == nullptr)
        dragContainer = juce::DragAndDropContainer::findParentDragContainerFor (this);
}

//==============================================================================
// Mouse

void UIStep::setPreviewStep (bool on)
{
    // Steps count from 1, which leaves 0 free to mean that no step is being previewed.
    state.setProperty (StateIds::previewStep, on ? stepIndex : 0, processor.getUndoManager());
}

// Receives the events of child widgets too, so the component that was hit decides: the play button
// and the caption start the preview, and a tagged widget starts a value drag.
void UIStep::mouseDown (const juce::MouseEvent& e)
{
    auto* source = e.eventComponent;

    if (source == playButton.get())
    {
        setPreviewStep (true);
        return;
    }

    if (source == numberCaption.get())
    {
        if (!e.mods.isRightButtonDown())
        {
            // The play button is made a toggle only while the caption is held, so that it looks
            // pressed along with it; mouseUp undoes both settings.
            playButton->setClickingTogglesState (true);
            playButton->setToggleState (true, juce::sendNotification);
            setPreviewStep (true);
        }
        return;
    }

    if (source != nullptr && source != this && dynamic_cast<IntTag*> (source) != nullptr)
        startValueDrag (*source);
}

void UIStep::mouseUp (const juce::MouseEvent& e)
{
    auto* source = e.eventComponent;

    if (source == playButton.get())
    {
        setPreviewStep (false);
        return;
    }

    if (source == numberCaption.get())
    {
        // The right button started no preview on the way down, so there is none to end here and
        // the popup opens instead.
        if (e.mods.isRightButtonDown())
        {
            showCopyStepPopup();
        }
        else
        {
            playButton->setToggleState (false, juce::sendNotification);
            playButton->setClickingTogglesState (false);
            setPreviewStep (false);
        }
    }
}

//==============================================================================
// Hover

void UIStep::updateMouseHover()
{
    bool flags[5] = {};
    // The order must match the members array below and the tests on changed. The tab index is
    // limited to 0 to 4, so an invalid tab cannot read past the containers.
    juce::Component* areas[5] = { numberCaption.get(), onContainer.get(), pitchContainer.get(),
                                  octaveContainer.get(),
                                  tabContainers[(size_t)juce::jlimit (0, 4, selectedTab)].get() };

    auto& desktop = juce::Desktop::getInstance();
    const auto globalScale = desktop.getGlobalScaleFactor();
    bool found = false;
    for (auto& source : desktop.getMouseSources())
    {
        auto position = source.getScreenPosition();
        if (globalScale != 1.0f)
            position /= globalScale;

        for (int i = 0; i < 5; ++i)
            if (areas[i]->getScreenBounds().toFloat().contains (position))
            {
                flags[i] = true;
                found = true;
                break;
            }
        if (found)
            break;
    }

    // All flags are stored before any update is called, because updateHeaderButtons and
    // updateLockVisibility read these members.
    bool* members[5] = { &hoverHeader, &hoverOnLane, &hoverPitchLane, &hoverOctaveLane, &hoverTabLane };
    bool changed[5];
    for (int i = 0; i < 5; ++i)
    {
        changed[i] = *members[i] != flags[i];
        *members[i] = flags[i];
    }

    if (changed[0])
        updateHeaderButtons();
    if (changed[1])
        updateLockVisibility (onSection);
    if (changed[2])
        updateLockVisibility (pitchSection);
    if (changed[3])
        updateLockVisibility (octaveSection);
    // The flag does not say which tab is meant, so every tab lane is checked and
    // updateLockVisibility picks out the selected one.
    if (changed[4])
        for (int s = durationSection; s < sectionCount; ++s)
            updateLockVisibility (s);
}

//==============================================================================
// State tree

void UIStep::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // A tree listener also hears of changes in child trees, which do not concern the step.
    if (tree != state)
        return;

    const auto value = tree.getProperty (id);

    if (id == StateIds::stepOnProbMode)
    {
        probabilityMode = (int)value;
        updateProbabilityRange();
        updateStepModeControls();
        return;
    }
    if (id == StateIds::swingResolution)
        return setSwingResolution ((int)value);
    if (id == StateIds::durationDefault)
        return tabFaders[0]->setDoubleClickReturnValue ((double)value);
    if (id == StateIds::velocityDefault)
        return tabFaders[1]->setDoubleClickReturnValue ((double)value);

    // Indexed by section, so the order has to match the lanes.
    const juce::Identifier* lengths[] = { &StateIds::stepLengthOn,       &StateIds::stepLengthPitch,
                                          &StateIds::stepLengthOctave,   &StateIds::stepLengthDuration,
                                          &StateIds::stepLengthVelocity, &StateIds::stepLengthSwing,
                                          &StateIds::stepLengthDivider,  &StateIds::stepLengthNoteRepeat };
    for (int s = 0; s < sectionCount; ++s)
        if (id == *lengths[s])
        {
            lanes[(size_t)s].length = (int)value;
            updateLane (s);
            numberIndicator->setUIState (masterLength >= stepIndex);
            return;
        }

    if (id == StateIds::stepLength)
    {
        // The order matters: updateMasterLength reads the new length and shows whole groups of
        // widgets, then updateAllLanes takes back what hover, lock or mode should hide.
        masterLength = (int)value;
        updateMasterLength();
        updateAllLanes();
        updateHeaderButtons();
        return;
    }
    if (id == StateIds::chordStep)
        return chordSelector->setToggleState ((int)value == stepIndex, juce::sendNotification);
    if (id == StateIds::tabStep)
        return showTab ((int)stateValue (StateIds::tabStep));
    if (id == StateIds::scaleNotes)
    {
        // The range is set first, so the fader already fits the new scale when the value display
        // is refreshed.
        updatePitchRange ((int)value);
        updatePitchValue();
        return;
    }
    if (id == StateIds::transpose || id == StateIds::rootNote)
        return updatePitchValue();
    if (id == StateIds::swingOn)
    {
        // Stored first, since updateLane asks isSectionActive, which reads it.
        swingOn = (bool)value;
        updateLane (swingSection);
        return;
    }
    if (id == StateIds::highContrastMode)
    {
        for (auto& lane : lanes)
            if (lane.value != nullptr)
                lane.value->setHighlighted ((bool)value);
        pitchValue->setHighContrast ((bool)value);
        pitchValue->repaint();
        return;
    }
    if (id == StateIds::mute || id == StateIds::muteNote)
        return updateMuteLook();

    // The complete number is compared, so "1d12" is not mistaken for step 1.
    if (stepNumberOf (id, "1d") == stepIndex)
        return updatePitchValue();
    if (stepNumberOf (id, "1f") == stepIndex)
        return updateChordSelectorLook();

    for (int s = 0; s < sectionCount; ++s)
        if (id == lanes[(size_t)s].lockId)
        {
            if (lanes[(size_t)s].fader != nullptr)
                lanes[(size_t)s].fader->locked = (bool)value;
            updateLockVisibility (s);
            return;
        }
}

//==============================================================================
// Transport and lamps

void UIStep::hostTransportChanged (bool)
{
    // Only leaves a note and returns; the timer is started or stopped later in handleAsyncUpdate,
    // on the message thread. Several changes in quick succession may be handled as one, which does
    // no harm because the player is asked for its state then.
    transportChanged = true;
    triggerAsyncUpdate();
}

void UIStep::handleAsyncUpdate()
{
    if (transportChanged)
    {
        // Cleared before the work, so a change reported during the update sets it again and is not
        // lost.
        transportChanged = false;
        updateTimerState();
    }
}

void UIStep::setPageShown (bool shown)
{
    if (shown == pageShown)
        return;
    pageShown = shown;
    updateTimerState();
    // Refreshes the lamps at once instead of leaving outdated ones until the first tick.
    if (pageShown && SequencerTimer::isTimerRunning())
        sequencerTimerCallback();
}

// The timer runs only if the player is running and the page is shown. Its state is checked first,
// so a repeated call neither restarts a running timer nor does a second closing refresh.
void UIStep::updateTimerState()
{
    if (stepaccess::isPlayerRunning (processor) && pageShown)
    {
        if (!SequencerTimer::isTimerRunning())
            SequencerTimer::startTimer (40);
    }
    else if (SequencerTimer::isTimerRunning())
    {
        SequencerTimer::stopTimer();
        // One last look, so that the lamps show where the stopped player left them.
        sequencerTimerCallback();
    }
}

void UIStep::setLamp (UIStepIndicator& lamp, bool lit, bool second)
{
    if (lamp.lit == lit && lamp.atSecondPosition == second)
        return;
    lamp.lit = lit;
    lamp.atSecondPosition = second;
    lamp.repaint();
}

// Compares the player's positions with this step and updates the caption and lamps. Positions
// count from 1 like the steps, so 0 lights nothing.
void UIStep::sequencerTimerCallback()
{
    const auto p = stepaccess::readPlayPositions (processor);
    const auto n = stepIndex;

    // Only what changed is repainted: a lamp or the caption, never the whole column.
    const auto playing = p.master == n;
    if (numberCaption->getUIState() != playing)
        numberCaption->setUIState (playing);
    setLamp (*numberIndicator, playing, false);

    for (int s = 0; s < sectionCount; ++s)
    {
        const auto current = p.section[(size_t)s];
        if (s == pitchSection || s == octaveSection || s == noteRepeatSection)
        {
            // A held step takes the place of the current one. With 3 held, 5 current and
            // noteRepeatMode 1, step 3 lights its lamp and step 5 shows the second position. In
            // other modes step 5 shows nothing.
            const auto held = p.held[(size_t)s];
            const auto litStep = held > 0 ? held : current;
            // The mode is looked up in the tree only while a note repeat holds a step.
            const auto secondStep =
                (held > 0 && held != current && (int)stateValue (StateIds::noteRepeatMode) == 1) ? current : 0;
            setLamp (*lanes[(size_t)s].lamp, litStep == n, secondStep == n);
        }
        else
        {
            setLamp (*lanes[(size_t)s].lamp, current == n, false);
        }
    }
}

//==============================================================================
// Painting

void UIStep::fillRow (juce::Graphics& g, juce::Rectangle<int> row, bool active) const
{
    if (row.isEmpty())
        return;
    if (!active)
    {
        g.setColour (laneDisabledColour);
        g.fillRect (row);
        return;
    }
    g.setGradientFill (juce::ColourGradient (laneColour, 0.0f, (float)row.getY(), laneGradientColour, 0.0f,
                                             (float)row.getBottom(), false));
    g.fillRect (row);
}

// Puts the number at the top right of a row. At scale 1 and a width of 40 the box is 15 by 15 and
// starts at x 22, one pixel below the row's top, which leaves 3 pixels free on the right. The
// limits against width and row height keep it inside a small column.
void UIStep::drawStepNumber (juce::Graphics& g, juce::Rectangle<int> row, bool bright) const
{
    const auto s = theme->getScale();
    const auto w = getWidth();
    const auto boxWidth = juce::jmin (w, (int)(18.0f * s), (int)(15.0f * s));
    const auto x = w - juce::jmin (w, (int)(18.0f * s));
    const auto reach = juce::jmin (row.getHeight(), (int)(16.0f * s));
    const auto boxHeight = juce::jmin (row.getHeight(), (int)(16.0f * s), (int)(15.0f * s));
    const auto y = row.getY() + reach - boxHeight;

    g.setColour (numberColour.withAlpha (bright ? 0.3f : 0.2f));
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT_BOLDED"));
    g.drawText (juce::String (stepIndex), juce::Rectangle<int> (x, y, boxWidth, boxHeight),
                juce::Justification::topRight, false);
}

void UIStep::paint (juce::Graphics& g)
{
    const auto s = theme->getScale();
    const auto width = getWidth();
    const auto height = getHeight();
    int top = 0;

    // Hands out rows from top to bottom and moves top along. A row is cut to the height that is
    // left, so in a short column the later ones come out empty and fillRow skips them.
    auto nextRow = [&] (int unscaledHeight)
    {
        const auto h = juce::jmin ((int)((float)unscaledHeight * s), juce::jmax (0, height - top));
        juce::Rectangle<int> row (0, top, width, h);
        top += h;
        return row;
    };

    fillRow (g, nextRow (30), masterLength >= stepIndex);
    fillRow (g, nextRow (44), isSectionActive (onSection));
    fillRow (g, nextRow (257), isSectionActive (pitchSection));
    nextRow (52); // the chord editor's band

    const auto octaveRow = nextRow (97);
    fillRow (g, octaveRow, isSectionActive (octaveSection));
    if (visibilityLength (octaveSection) >= stepIndex)
        drawStepNumber (g, octaveRow, isSectionActive (octaveSection));

    nextRow (31);

    // The tab row takes whatever remains; at scale 1 it starts at 511, the sum of the rows above
    // it.
    const juce::Rectangle<int> tabRow (0, top, width, juce::jmax (0, height - top));
    const auto tabSection = durationSection + selectedTab;
    // An invalid tab is painted as inactive and without a number. The test comes first in both
    // conditions below, so the lanes are never read with a section outside their range.
    const auto validTab = selectedTab >= 0 && selectedTab <= 4;
    const auto tabActive = validTab && isSectionActive (tabSection);
    fillRow (g, tabRow, tabActive);
    if (validTab && visibilityLength (tabSection) >= stepIndex)
        drawStepNumber (g, tabRow, tabActive);
}

// Drawn over the children so that they cannot cover the separators. The lines end at 30 and 74,
// the bottoms of the header row and of the 44 high on row.
void UIStep::paintOverChildren (juce::Graphics& g)
{
    const auto s = theme->getScale();
    g.setColour (foundationColour);
    g.fillRect (juce::Rectangle<float> (0.0f, 30.0f * s - s, (float)getWidth(), s));
    g.fillRect (juce::Rectangle<float> (0.0f, 74.0f * s - s, (float)getWidth(), s));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, s, (float)getHeight()));
}

//==============================================================================
// Copy-step popup

void UIStep::showCopyStepPopup()
{
    // The popup works on this member through a pointer, so the choice of an earlier popup is
    // cleared before a new one opens.
    copySelection.mode = 1;
    copySelection.numbers.clear();

    auto* holder = findDialogHolder (numberCaption.get());
    if (holder == nullptr)
        return;

    const auto s = theme->getScale();
    auto* content = new PopupContentCopyPattern (*theme, *skin, "step " + juce::String (stepIndex), stepIndex,
                                                 &copySelection, "step", true);
    const auto target = holder->getLocalArea (numberCaption.get(), numberCaption->getLocalBounds());
    // The popup may still be open when the step is deleted; the callback then finds a null pointer
    // and does nothing.
    juce::Component::SafePointer<UIStep> self (this);
    auto& box = PopupBox::show (content, target, holder, juce::Colours::transparentBlack,
                                theme->getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), s, 4.0f * s, s,
                                [self]
                                {
                                    if (self != nullptr)
                                        self->copyStepPopupClosed();
                                });
    copyPopup = &box;
}

// Turns the selection into pairs of source and target. For step 3 with 5 and 6 chosen, mode 2
// gives (5, 3) and (6, 3), and any other mode gives (3, 5) and (3, 6).
void UIStep::copyStepPopupClosed()
{
    std::vector<std::pair<int, int>> fromTo;
    for (auto number : copySelection.numbers)
    {
        if (copySelection.mode == 2)
            fromTo.emplace_back (number, stepIndex);
        else
            fromTo.emplace_back (stepIndex, number);
    }

    stepaccess::copyStepsOfCurrentPattern (processor, fromTo);
    stepaccess::requestEditorRefresh (processor);
}
} // namespace varnix

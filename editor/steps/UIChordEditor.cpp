/*
 * Edits the chord of one step on a keyboard and keeps it matched with the state tree and the
 * engine. A key change is written to the tree's chord slots as 100 plus the note's count, with 0
 * for an empty slot. Changes from elsewhere arrive through valueTreePropertyChanged, where a begin
 * and an end property bracket a reload of the step's own slots. Copies and the next-chord cycle
 * work on the engine's chord cells through the processor. Root note, pitch and scale decide where
 * the keyboard's root lies and which keys are available.
 */
#include "editor/steps/UIChordEditor.h"

#include "engine/ScaleTable.h"
#include "engine/SequencerConfig.h"

namespace varnix
{
namespace
{
    const juce::Identifier rootNoteId { "rootnote" };
    const juce::Identifier scaleNotesId { "scalenotes" };
    const juce::Identifier stepLengthId { "steplength" };
    const juce::Identifier highContrastId { "highcontrastmode" };

    /** The chord slot identifiers "1f<step>_<slot>" of steps 1..16, made once per process:
        every editor looks them up on every change of the tree. */
    const juce::Identifier& chordSlotId (int step, int slot)
    {
        // A function-local static is built once, even if two threads arrive together. Row 0 stays
        // unused so that the step number indexes directly, while slots shift by one: step 3, slot
        // 2 is ids[3][1], named 1f3_2.
        static const auto table = []
        {
            std::array<std::array<juce::Identifier, chordCellCount>, stepCount + 1> ids;

            for (int t = 1; t <= stepCount; ++t)
                for (int i = 1; i <= chordCellCount; ++i)
                    ids[(size_t)t][(size_t)i - 1] =
                        juce::Identifier ("1f" + juce::String (t) + "_" + juce::String (i));

            return ids;
        }();

        return table[(size_t)step][(size_t)slot - 1];
    }

    /** The step number inside a chord slot name "1f<step>_<slot>", or 0 for any other name. */
    int chordSlotStep (const juce::Identifier& property)
    {
        const auto name = property.toString();

        if (!name.startsWith ("1f") || !name.containsChar ('_'))
            return 0;

        // For 1f12_3 this cuts out 12. The number is not limited to the real steps, so the caller
        // checks its range.
        return name.substring (2).upToFirstOccurrenceOf ("_", false, false).getIntValue();
    }

    /** The chord text of the next-chord cycle: cell 0, then the following cells while they
        hold a note. */
    juce::String chordText (const std::array<std::int32_t, chordCellCount>& cells)
    {
        juce::String text (cells[0]);

        // Stops at the first empty cell: 100, 104, 107, 0 becomes "100 104 107", and a note after
        // the gap is left out. The text serves to compare chords and is later split back into cell
        // values.
        for (size_t i = 1; i < cells.size() && cells[i] > 0; ++i)
            text << ' ' << juce::String (cells[i]);

        return text;
    }

    bool hasChord (const std::array<std::int32_t, chordCellCount>& cells)
    {
        for (auto cell : cells)
            if (cell > 0)
                return true;

        return false;
    }
} // namespace

// The step is limited to 1..stepCount before use. The stepId calls in this list read the member
// step, so step must be declared before those identifiers in the class: members are initialised in
// declaration order, not in the order written here.
UIChordEditor::UIChordEditor (const juce::String& name, VarnixAudioProcessor& processorToUse,
                              Theme& themeToUse, SkinDrawables& skinToUse, StatusBarHandler* handler,
                              int stepNumber)
    : juce::Component (name), processor (processorToUse), state (processorToUse.getStateTree()),
      theme (&themeToUse), skin (&skinToUse), statusBarHandler (handler),
      step (juce::jlimit (1, stepCount, stepNumber)), restrictId (stepId ("2a")),
      reloadBeginId (stepId ("2b")), reloadEndId (stepId ("2c")), pitchId (stepId ("1d"))
{
    for (int i = 0; i < chordCellCount; ++i)
        ownSlotIds[(size_t)i] = slotId (step, i + 1);

    foundationColour = theme->getColour ("backcolor-foundation");
    fontEnabledColour = theme->getColour ("fontcolor-main-enabled");
    fontDisabledColour = theme->getColour ("fontcolor-main-disabled");
    fontContrastColour = theme->getColour ("fontcolor-main-contrast");
    backColour = theme->getColour ("backcolor-main");
    backDisabledColour = theme->getColour ("backcolor-main-disabled");

    chordKeys = std::make_unique<UIStepChordKeys> ("uiChordKeys", *theme, *skin);
    chordKeys->onKeysChanged = [this] { writeChord(); };
    addAndMakeVisible (*chordKeys);

    restrictButton = std::make_unique<UIBorderButton> ("uiRestrict", *theme, *skin, "THEME_FONT_SMALL", true);
    restrictButton->setTexts ("restrict to scale", {});
    restrictButton->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                             "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED");
    restrictButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED",
                                         "THEME_CONTROL_BORDERCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED",
                                         "ACCENTCOLOR_1_DISABLED_COLORED");
    restrictButton->setTextColourKeys ("TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED",
                                       "fontcolor-main-inverted-enabled", "fontcolor-main-inverted-enabled");
    addAndMakeVisible (*restrictButton);

    auto makeImageButton = [this] (const char* buttonName, const char* image)
    {
        const juce::String base (image);
        auto button = std::make_unique<UIImageButton> (buttonName, *theme, *skin,
                                                       juce::Rectangle<int> (0, 0, buttonSize, buttonSize),
                                                       false, juce::RectanglePlacement::doNotResize);
        button->setImages (base + "_ENABLED", base + "_DISABLED", base + "_ENABLED_CLICKED",
                           base + "_DISABLED_CLICKED");
        addAndMakeVisible (*button);
        return button;
    };

    shiftUpButton = makeImageButton ("uiTransposeUp", "BUTTON_UP");
    shiftDownButton = makeImageButton ("uiTransposeDown", "BUTTON_DOWN");
    nextChordButton = makeImageButton ("uiNextChord", "BUTTON_RIGHT");
    resetButton = makeImageButton ("uiReset", "BUTTON_DEFAULT");

    copyToButton = std::make_unique<UIBorderButton> ("uiCopyTo", *theme, *skin, "THEME_FONT_DEFAULT", false);
    PopupContentCopy::styleCopyButton (*this, *copyToButton);
    copyToButton->setTexts ("to", {});

    copyFromButton =
        std::make_unique<UIBorderButton> ("uiCopyFrom", *theme, *skin, "THEME_FONT_DEFAULT", false);
    PopupContentCopy::styleCopyButton (*this, *copyFromButton);
    copyFromButton->setTexts ("from", {});

    shiftUpButton->onClick = [this] { chordKeys->invertChordUp(); };
    shiftDownButton->onClick = [this] { chordKeys->invertChordDown(); };
    nextChordButton->onClick = [this] { selectNextChord(); };
    resetButton->onClick = [this] { resetChord(); };
    copyToButton->onClick = [this] { openCopyToPopup(); };
    copyFromButton->onClick = [this] { openCopyFromPopup(); };

    restrictAttachment =
        std::make_unique<ButtonAttachment> (state, *restrictButton, restrictId, processor.getUndoManager());

    // updateRootKey takes root note and pitch from these members and not from the tree, so they
    // must be filled before it runs below.
    rootNote = (int)state.getProperty (rootNoteId, 24);
    pitch = (int)state.getProperty (pitchId, 0);
    highContrast = (bool)state.getProperty (highContrastId, false);

    // Mask and root are in place before the chord is read, so its counts are applied to a keyboard
    // that is already set up.
    updateRestriction();
    updateRootKey();
    loadChord (true);

    // setSize calls resized, which places the children, so all of them must exist by this point.
    setSize ((int)(1092.0f * theme->getScale()), (int)((float)editorHeight * theme->getScale()));
    layoutChildren();

    chordKeys->setStatusBarInfo ("select the desired chord notes (up to 12).", statusBarHandler);
    resetButton->setStatusBarInfo ("reset (unselect) all chord notes.", statusBarHandler);
    restrictButton->setStatusBarInfo ("restrict the selectable chord notes to the current scale notes.",
                                      statusBarHandler);
    shiftUpButton->setStatusBarInfo ("shift chord notes upwards.", statusBarHandler);
    shiftDownButton->setStatusBarInfo ("shift chord notes downwards.", statusBarHandler);
    nextChordButton->setStatusBarInfo ("cycle through available chords of this pattern.", statusBarHandler);
    copyToButton->setStatusBarInfo ("copy this chord to other steps.", statusBarHandler);
    copyFromButton->setStatusBarInfo ("copy the chord from another step to this one.", statusBarHandler);

    updateCopyAvailability();
    state.addListener (this);
}

UIChordEditor::~UIChordEditor()
{
    // The popup's close callback holds a bare this, so an open box is dismissed while the editor's
    // members are all still there.
    if (auto* box = openPopup.get())
        box->dismiss();

    state.removeListener (this);
    restrictAttachment.reset();
}

juce::Identifier UIChordEditor::slotId (int stepNumber, int slot) const
{
    return chordSlotId (stepNumber, slot);
}

juce::Identifier UIChordEditor::stepId (const char* family) const
{
    return juce::Identifier (juce::String (family) + juce::String (step));
}

//==============================================================================
void UIChordEditor::writeChord()
{
    const auto counts = chordKeys->getSelectedSteps();

    for (int i = 0; i < chordCellCount; ++i)
    {
        // Counts 0, 4 and 7 become 100, 104 and 107, and the slots left over are set to 0. The
        // offset keeps the root's count 0 apart from an empty slot; counts beyond the last slot
        // are dropped.
        const int value = i < (int)counts.size() ? 100 + counts[(size_t)i] : 0;
        // This editor is left out of the notification because its keyboard already shows the
        // chord; the editors of other steps hear it and update their copy buttons.
        state.setPropertyExcludingListener (this, ownSlotIds[(size_t)i], value, processor.getUndoManager());
    }
}

void UIChordEditor::loadChord (bool clearFirst)
{
    std::vector<int> counts;

    for (int i = 0; i < chordCellCount; ++i)
    {
        // The reverse of writeChord. Empty slots are skipped, so 100, 0, 107 loads as the counts 0
        // and 7.
        const int value = (int)state.getProperty (ownSlotIds[(size_t)i], 0);

        if (value > 0)
            counts.push_back (value - 100);
    }

    chordKeys->setSelectedSteps (counts, clearFirst);
}

void UIChordEditor::updateRootKey()
{
    // The selection is saved as counts and put back at the end, so the chord keeps its shape and
    // moves with the root.
    const auto counts = chordKeys->getSelectedSteps();

    if (rootNote != chordKeys->keyOffset)
    {
        chordKeys->keyOffset = rootNote;
        chordKeys->updateKeys (false);
        chordKeys->applyAvailableKeys();
        chordKeys->updateKeyEnablement();
    }

    // A missing scale counts as 4095, twelve set bits. With root note 24 and a degree lying 4
    // semitones up, the root key is 28; a negative sum becomes 0.
    const int mask = (int)state.getProperty (scaleNotesId, 4095);
    chordKeys->rootKey = juce::jmax (0, rootNote + scaleDegreeToSemitone (mask, pitch));
    // The keyboard keeps a root from stored data inside its keys (by whole octaves).
    rootKey = chordKeys->effectiveRootKey();
    chordKeys->rootKey = rootKey;

    if (chordKeys->octaveLabelBase != 1)
    {
        chordKeys->octaveLabelBase = 1;
        chordKeys->updateKeyEnablement();
    }

    chordKeys->updateKeys (false);
    chordKeys->updateKeyEnablement();
    chordKeys->setSelectedSteps (counts, true);
}

void UIChordEditor::updateRestriction()
{
    const auto counts = chordKeys->getSelectedSteps();
    const bool restricted = (bool)state.getProperty (restrictId, false);
    // The mask keeps the lowest twelve bits of the stored scale. Without the restriction it is
    // 4095 whatever the scale, so a scale change then leaves the available keys as they are.
    const int wanted = restricted ? ((int)state.getProperty (scaleNotesId, 4095) & 4095) : 4095;

    if (chordKeys->availableMask != wanted)
    {
        chordKeys->availableMask = wanted;
        chordKeys->applyAvailableKeys();
    }

    chordKeys->setSelectedSteps (counts, true);
}

bool UIChordEditor::stepHasChord (int stepNumber) const
{
    for (int slot = 1; slot <= chordCellCount; ++slot)
        if ((int)state.getProperty (slotId (stepNumber, slot), 0) > 0)
            return true;

    return false;
}

void UIChordEditor::updateCopyAvailability()
{
    for (int other = 1; other <= stepCount; ++other)
        stepChords[(size_t)other] = stepHasChord (other);

    applyCopyAvailability();
}

void UIChordEditor::applyCopyAvailability()
{
    bool otherChord = false;

    // The own step does not count: if it holds the only chord, there is nothing to fetch and both
    // buttons are disabled.
    for (int other = 1; other <= stepCount; ++other)
        otherChord = otherChord || (other != step && stepChords[(size_t)other]);

    copyFromButton->setEnabled (otherChord);
    nextChordButton->setEnabled (otherChord);
}

void UIChordEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != state)
        return;

    const auto value = tree.getProperty (property);

    if (property == reloadBeginId)
    {
        // Begin only empties the keyboard; the step's own slots are not read until the end
        // property turns 1.
        if ((int)value == 1)
            chordKeys->clearSilently();
    }
    else if (property == reloadEndId)
    {
        // Nothing is cleared here, because begin, or selectNextChord, has done it before. The
        // value 0 only rearms the trigger and loads no chord.
        if ((int)value == 1)
            loadChord (false);

        updateCopyAvailability();
    }
    else if (property == restrictId || property == scaleNotesId)
    {
        updateRestriction();
    }
    else if (property == pitchId)
    {
        pitch = (int)value;
        updateRootKey();
    }
    else if (property == rootNoteId)
    {
        rootNote = (int)value;
        updateRootKey();
    }
    else if (property == highContrastId)
    {
        highContrast = (bool)value;
        repaint();
    }
    else
    {
        // The step's own slots fall through without action: they are picked up together at the
        // reload end, not one by one.
        const int slotStep = chordSlotStep (property);

        // One slot of another step changed: only that step is read again, because a
        // refresh of the tree changes every slot of every step, each heard by 16 editors.
        if (slotStep >= 1 && slotStep <= stepCount && slotStep != step)
        {
            stepChords[(size_t)slotStep] = stepHasChord (slotStep);
            applyCopyAvailability();
        }
    }
}

//==============================================================================
void UIChordEditor::resetChord()
{
    chordKeys->clearSilently();
    chordKeys->notifyKeysChanged();
    updateCopyAvailability();
}

juce::StringArray UIChordEditor::collectPatternChords()
{
    // Chords are listed by ascending step, equal ones once. If steps 1 and 3 hold "100 104 107"
    // and step 5 holds "100 103", the list has two entries, and a different own chord becomes the
    // third.
    juce::StringArray list;
    juce::String ownText;

    for (int other = 1; other <= stepCount; ++other)
    {
        const auto cells = processor.getChordCells (other);

        if (other == step)
        {
            // An empty own step also forgets the remembered chord, so it does not come back into
            // the cycle.
            if (hasChord (cells))
                ownText = chordText (cells);
            else
                lastChordText.clear();

            continue;
        }

        if (hasChord (cells))
            list.addIfNotAlreadyThere (chordText (cells));
    }

    // The step's own chord joins the cycle last, as it was before the first replacement,
    // so that the musician can come back to it.
    if (ownText.isNotEmpty() && !list.contains (ownText))
        lastChordText = ownText;

    // Once a cycled chord has replaced the own one, the own text is already in the list and
    // lastChordText still keeps the earlier chord, which is added here again.
    if (lastChordText.isNotEmpty() && !list.contains (lastChordText))
        list.add (lastChordText);

    return list;
}

void UIChordEditor::selectNextChord()
{
    const auto list = collectPatternChords();

    if (list.isEmpty())
        return;

    // The index lives on between clicks, while the list is rebuilt each time and may have become
    // shorter; past the end it starts again at 0.
    if (++chordIndex >= list.size())
        chordIndex = 0;

    const auto tokens = juce::StringArray::fromTokens (list[chordIndex], " \t\r\n", {});

    chordKeys->clearSilently();
    chordKeys->notifyKeysChanged();

    // The engine's cells for this step are emptied before the new notes are written, so a shorter
    // chord leaves none of the longer one behind.
    processor.exchangeChordCells (step, {});
    processor.markEngineChanged();

    int slot = 1;

    for (const auto& token : tokens)
    {
        if (token.isEmpty())
            continue;

        if (slot > chordCellCount)
            break;

        // Tokens are already cell values such as 104, so no offset is added. The keyboard does not
        // follow yet, since the listener ignores the step's own slots.
        state.setProperty (ownSlotIds[(size_t)(slot++ - 1)], token.getIntValue(), processor.getUndoManager());
    }

    // A value tree reports only real changes, so 0 comes first: with the property already at 1,
    // setting 1 again would not lead to loadChord.
    state.setProperty (reloadEndId, 0, processor.getUndoManager());
    state.setProperty (reloadEndId, 1, processor.getUndoManager());
}

//==============================================================================
juce::Rectangle<int> UIChordEditor::popupTargetArea (juce::Component& launcher, juce::Component* holder) const
{
    // Without a holder the area is given in screen coordinates; otherwise it must be in the
    // holder's own coordinates.
    if (holder == nullptr)
        return launcher.getScreenBounds();

    if (&launcher == holder)
        return launcher.getLocalBounds();

    return holder->getLocalArea (launcher.getParentComponent(), launcher.getBounds());
}

void UIChordEditor::showPopup (PopupContentCopy* content, juce::Component& launcher, juce::Colour background,
                               std::function<void()> onClose)
{
    auto* holder = findDialogHolder (&launcher);
    const float s = theme->getScale();
    auto& box = PopupBox::show (content, popupTargetArea (launcher, holder), holder, background,
                                theme->getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), s, 4.0f * s, s,
                                std::move (onClose));
    openPopup = &box;
}

void UIChordEditor::openCopyToPopup()
{
    // Shared by the popup and its close callback, which reads the ticks from it.
    auto rows = std::make_shared<std::vector<PopupListRow>>();
    // Steps beyond the pattern's length are not offered: with length 8, the editor of step 3 lists
    // 1, 2 and 4 to 8. A missing length counts as stepCount.
    const int stepLength = juce::jlimit (1, stepCount, (int)state.getProperty (stepLengthId, stepCount));

    for (int i = 1; i <= stepLength; ++i)
        if (i != step)
            rows->push_back (
                { i, "Step " + juce::String (i), false, hasChord (processor.getChordCells (i)) });

    copyRows = rows;
    auto* content = new PopupContentCopy (*theme, *skin, rows, "copy to:", true);
    showPopup (content, *copyToButton, juce::Colours::transparentBlack,
               [this, rows]
               {
                   std::vector<int> targets;

                   for (const auto& row : *rows)
                       if (row.checked)
                           targets.push_back (row.id);

                   copyChordTo (targets);
               });
}

void UIChordEditor::openCopyFromPopup()
{
    auto rows = std::make_shared<std::vector<PopupListRow>>();
    const int stepLength = juce::jlimit (1, stepCount, (int)state.getProperty (stepLengthId, stepCount));

    for (int i = 1; i <= stepLength; ++i)
        if (i != step && hasChord (processor.getChordCells (i)))
            rows->push_back ({ i, "Step " + juce::String (i), false, true });

    copyRows = rows;
    // The list can be empty although the button is enabled: the button looks at every other step,
    // the list only at those within the length, such as 8 when the only other chord is on step 12.
    if (rows->empty())
        return;

    auto* content = new PopupContentCopy (*theme, *skin, rows, "copy from:", false);
    showPopup (content, *copyFromButton, juce::Colours::black,
               [this, rows]
               {
                   for (const auto& row : *rows)
                   {
                       if (row.checked)
                       {
                           copyChordFrom (row.id);
                           break;
                       }
                   }
               });
}

void UIChordEditor::copyChordTo (const std::vector<int>& targetSteps)
{
    const auto cells = processor.getChordCells (step);

    for (const int target : targetSteps)
    {
        if (target == step)
            continue;

        // All cells are replaced, so copying from a step without a chord empties the targets.
        processor.exchangeChordCells (target, cells);
        processor.markEngineChanged();
    }

    updateCopyAvailability();
}

void UIChordEditor::copyChordFrom (int sourceStep)
{
    if (sourceStep == step)
        return;

    processor.exchangeChordCells (step, processor.getChordCells (sourceStep));
    processor.markEngineChanged();
}

//==============================================================================
void UIChordEditor::layoutChildren()
{
    const float s = theme->getScale();
    auto scaled = [this] (int x, int y, int w, int h) { return theme->scaleRectangle ({ x, y, w, h }); };

    chordKeys->setTopLeftPosition ((int)(109.0f * s), (int)(5.0f * s));
    restrictButton->setBounds (scaled (10, 26, 82, 18));

    // The button columns hang on the keyboard's right edge, so the keyboard needs its final width
    // before this runs.
    const int t = (int)((float)chordKeys->getRight() + 6.0f * s);
    shiftUpButton->setBounds (scaled (0, 5, buttonSize, buttonSize).withX (t));
    shiftDownButton->setBounds (scaled (0, 27, buttonSize, buttonSize).withX (t));

    const int nextX = (int)((float)t + 22.0f * s);
    nextChordButton->setBounds (scaled (0, 5, buttonSize, buttonSize).withX (nextX));
    resetButton->setBounds (scaled (0, 27, buttonSize, buttonSize).withX (nextX));

    const int u = (int)((float)resetButton->getRight() + 14.0f * s);
    copyToButton->setBounds (scaled (0, 5, 36, buttonSize).withX (u));
    copyFromButton->setBounds (scaled (0, 27, 36, buttonSize).withX (u));
}

void UIChordEditor::resized()
{
    layoutChildren();
}

void UIChordEditor::paint (juce::Graphics& g)
{
    const bool active = isUIStateActive();
    const float s = theme->getScale();

    g.fillAll (active ? backColour : backDisabledColour);

    g.setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION"));
    g.setColour (highContrast ? fontContrastColour : (active ? fontEnabledColour : fontDisabledColour));
    // The caption runs up to the keyboard: in 70 pixels the step number of "chord editor 16"
    // would be cut off, and it is what tells the musician which step is being edited.
    g.drawText ("chord editor " + juce::String (step),
                juce::Rectangle<float> (10.0f * s, 6.0f * s, 97.0f * s, 12.0f * s),
                juce::Justification::centredLeft, false);

    const float w = (float)getWidth();
    const float h = (float)getHeight();
    // Lines along the top, bottom and left edges, one scaled pixel thick; the right edge has none.
    g.setColour (foundationColour);
    g.fillRect (0.0f, 0.0f, w, s);
    g.fillRect (0.0f, h - s, w, s);
    g.fillRect (0.0f, 0.0f, s, h);
}

void UIChordEditor::setUIState (bool newState)
{
    uiState = newState;
    applyUIStateToChildren (*this, true);
    repaint();
}

bool UIChordEditor::isUIStateActive() const
{
    // Both the flag and the component must allow it; isEnabled also covers disabled parents.
    return uiState && isEnabled();
}
} // namespace varnix

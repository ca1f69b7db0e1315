// The automation track row: its children, bindings, layout and painting. How it follows the
// state is in UIAutomationRowState.cpp, the actions behind its controls in UIAutomationRowActions.cpp.

#include "editor/automation/UIAutomationRow.h"

#include "editor/automation/AutomationRowAccess.h"
#include "editor/steps/MidiExportDrag.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    constexpr int placementNotResized = juce::RectanglePlacement::doNotResize;

    // Builds a button whose four images share one base name: "BUTTON_UP" needs BUTTON_UP_ENABLED,
    // BUTTON_UP_DISABLED, BUTTON_UP_ENABLED_CLICKED and BUTTON_UP_DISABLED_CLICKED in the skin.
    // The area is in design pixels, and the caller still has to add the button to the row.
    std::unique_ptr<UIImageButton> makeImageButton (const juce::String& name, Theme& theme, SkinDrawables& skin,
                                                    juce::Rectangle<int> area, const juce::String& image)
    {
        auto button = std::make_unique<UIImageButton> (name, theme, skin, area, false, placementNotResized);
        button->setImages (image + "_ENABLED", image + "_DISABLED", image + "_ENABLED_CLICKED",
                           image + "_DISABLED_CLICKED");
        button->setDrawableBounds (area);
        return button;
    }
} // namespace

// The track number is clamped first, so 0 becomes track 1, and the identifiers are built from the
// clamped member rather than the argument. Members initialise in declaration order, so track has
// to stay declared ahead of them. The body then creates the children, binds them, reads the state
// once and registers the listeners last.
UIAutomationRow::UIAutomationRow (const juce::String& name, int trackToUse, VarnixAudioProcessor& processorToUse,
                                  Theme& themeToUse, SkinDrawables& skinToUse, LookAndFeelUIPoti& potLook,
                                  LookAndFeelUIFader& faderLook, juce::LookAndFeel& labelLook,
                                  ComponentScaler* scalerToUse, StatusBarHandler* statusBarHandlerToUse,
                                  MessageBoxContext* messageBoxContextToUse)
    : juce::Component (name), track (juce::jlimit (1, automationTrackCount, trackToUse)), processor (processorToUse),
      state (processorToUse.getStateTree()), theme (themeToUse), skin (skinToUse), potLookAndFeel (potLook),
      faderLookAndFeel (faderLook), labelLookAndFeel (labelLook), scaler (scalerToUse),
      statusBarHandler (statusBarHandlerToUse), messageBoxContext (messageBoxContextToUse),
      facts (AutomationEditionFacts::of (processorToUse.getEdition())),
      onId (familyMember (Family::trackOn, track)), minId (familyMember (Family::trackMinimum, track)),
      maxId (familyMember (Family::trackMaximum, track)), lengthId (familyMember (Family::trackStepLength, track)),
      defaultId (familyMember (Family::trackDefaultValue, track)),
      resetId (familyMember (Family::trackResetMode, track)),
      parameterIdId (familyMember (Family::trackParameterId, track)),
      modeId (familyMember (Family::automationMode, track)), ccId (familyMember (Family::automationMidiCc, track)),
      ccInfoId (familyMember (Family::automationMidiInfo, track)),
      noteLengthId (familyMember (Family::trackNoteLength, track)),
      numeratorId (familyMember (Family::trackNoteLengthNumerator, track)),
      denominatorId (familyMember (Family::trackNoteLengthDenominator, track))
{
    makeParameterPicker = automationaccess::makeParameterPickerContent;

    textEnabled = theme.getColour ("fontcolor-main-enabled");
    textDisabled = theme.getColour ("fontcolor-main-disabled");
    textContrast = theme.getColour ("fontcolor-main-contrast");
    laneColour = theme.getColour ("backcolor-alternative");
    laneGradient = theme.getColour ("backcolor-alternative-gradient");
    laneDisabled = theme.getColour ("backcolor-alternative-disabled");
    foundation = theme.getColour ("backcolor-foundation");

    // The attachments take references to the controls, so the children have to exist before
    // createAttachments() runs.
    createChildren();
    createAttachments();
    connectActions();

    setUIState (isTrackOn());
    // Read before the row gets its size: the layout ends in placeMappingButtons(), which places
    // the buttons by this mode.
    destinationMode = readDestinationMode();
    highContrast = (bool)state.getProperty (StateIds::highContrastMode, false);
    ccLabel->setHighlighted (highContrast);
    ccInfoLabel->setHighlighted (highContrast);

    // The editor gives the row its bounds; until then it has its design size.
    setSize ((int)(1092 * theme.getScale()), (int)(79 * theme.getScale()));

    // JUCE calls resized() from setSize() only when the size really changes; this call lays the
    // row out in either case. It also sets cellsRight, which the painting and the placing of the
    // mapping buttons start from.
    resized();
    updateStepCellStates();
    updateDefaultPotState();
    updateEditableState();
    updateNoteLengthLook();
    updateDeleteButton();
    applyDestinationMode();
    setStatusTexts();
    updateSaveButton();
    resumeMappingCountdown();
    updateExportButton();
    updateTransportState();

    // Registered only now, so no notification can reach a row whose children are still null. The
    // state was read by hand above because nothing reported it until this point.
    Clipboard::addListener (this);
    processor.addHostTransportListener (this);
    processor.addMidiPingListener (this);
    processor.addMappingInfoChangedListener (this);
    state.addListener (this);
}

// Takes the row apart from the outside in: timers and popup, then the pending update and the
// registrations, then the attachments, and finally the look-and-feels. The child controls
// themselves live until the members are destroyed.
UIAutomationRow::~UIAutomationRow()
{
    // A Live mapping under way would leave the device in its mapping mode: end it.
    const bool wasCounting = MappingTimer::isTimerRunning();
    // The running state is saved above because isTimerRunning() would be false after this call.
    // The callback below takes a zero-based index, so track 3 reports 2.
    MappingTimer::stopTimer();
    if (wasCounting && destinationMode == live && facts.hasLiveMapping && onMappingStopped)
        onMappingStopped (track - 1);

    SequencerTimer::stopTimer();
    if (auto* box = openPopup.get())
        box->dismiss();

    // An update still queued would otherwise run on a row that is being dismantled.
    cancelPendingUpdate();
    state.removeListener (this);
    processor.removeHostTransportListener (this);
    processor.removeMappingInfoChangedListener (this);
    processor.removeMidiPingListener (this);
    Clipboard::removeListener (this);

    messageBox.reset();
    // The attachments are destroyed while the controls still exist, so they can remove themselves
    // from the controls they listen to.
    attachments.clear();

    // The look-and-feels were passed in by reference and are not owned here, so the controls let
    // go of them before the row ends. The pots are used without a null check because
    // createChildren() makes all four.
    for (auto* pot : { defaultPot.get(), minPot.get(), maxPot.get(), lengthPot.get() })
        pot->setLookAndFeel (nullptr);
    ccLabel->setLookAndFeel (nullptr);
    ccInfoLabel->setLookAndFeel (nullptr);
}

//==============================================================================
// Construction

void UIAutomationRow::createChildren()
{
    onButton = std::make_unique<UIBorderButton> ("uiOn", theme, skin, "THEME_FONT_DEFAULT", true);
    // The caption is the track number itself, 1-based as in the state identifiers.
    onButton->setTexts (juce::String (track), {});
    onButton->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT", "ACCENTCOLOR_1_ENABLED",
                                       "ACCENTCOLOR_1_DISABLED");
    onButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                   "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED");
    onButton->setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED", "fontcolor-main-inverted-enabled",
                                 "fontcolor-main-inverted-disabled");
    onButton->setBorderWidth (1.0f);
    addAndMakeVisible (*onButton);

    resetMode = std::make_unique<UIResetMode> ("uiResetMode", theme, skin, juce::Rectangle<int> (0, 0, 18, 18));
    addAndMakeVisible (*resetMode);

    // Shared recipe for the four pots: whole-number steps and a 36 by 36 design size. The value
    // passed in is both the start value and the one a double click returns to, for example 127 for
    // the maximum and 16 for the length. It is set without a notification, so building the row
    // does not look like an edit.
    auto makeRangePot = [this] (const juce::String& name, double minimum, double maximum, double value)
    {
        auto pot = std::make_unique<UIPoti> (
            name, &theme, "THEME_FILE_POTI32_ENABLED", "THEME_FILE_POTI36_DISABLED",
            "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_ENABLED", "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_DISABLED",
            "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_ENABLED",
            "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_DISABLED", 4, 5, 4, true, "THEME_FONT_DEFAULT");
        pot->setLookAndFeel (&potLookAndFeel);
        pot->setLayoutSize (36, 36);
        pot->setRange (minimum, maximum, 1.0);
        pot->setValue (value, juce::dontSendNotification);
        pot->setDoubleClickReturnEnabled (true);
        pot->setDoubleClickReturnValue (value);
        return pot;
    };

    // The range begins one step below 0, so "off" has a position of its own and 0 stays usable as
    // a real default value.
    defaultPot = makeRangePot ("uiDefault", -1.0, 127.0, -1.0);
    // -1 reads "off".
    defaultPot->valueTextMode = 2;
    addAndMakeVisible (*defaultPot);

    // Read once before the loop, so all sixteen cells are built with the same option.
    const auto valueOption = getAppSettings().automationValueOption.get();
    for (int step = 1; step <= 16; ++step)
    {
        // Steps count from 1 and the array from 0: step 16 of track 3 is in cells[15] and is named
        // "uiAutomationValue3_16".
        auto& cell = cells[(size_t)(step - 1)];
        cell = std::make_unique<UIAutomationValue> (
            "uiAutomationValue" + juce::String (track) + "_" + juce::String (step), track, step, processor, theme,
            skin, potLookAndFeel, faderLookAndFeel, statusBarHandler, valueOption);
        // Capturing this is sound because the row owns the cell. The cell reports its own step,
        // the lane type and the value, and the row carries them on to the cells in
        // applySetAllToCells().
        cell->onLaneValueChanged = [this] (int fromStep, int type, int value)
        { applySetAllToCells (fromStep, type, value); };
        addAndMakeVisible (*cell);
        if (scaler != nullptr)
            scaler->addComponent (*cell);
    }

    const juce::Rectangle<int> toolArea (0, 0, 18, 18);
    plusButton = makeImageButton ("uiPlus", theme, skin, toolArea, "BUTTON_UP");
    minusButton = makeImageButton ("uiMinus", theme, skin, toolArea, "BUTTON_DOWN");
    diceButton = makeImageButton ("uiRnd", theme, skin, toolArea, "BUTTON_RANDOMIZE");
    defaultButton = makeImageButton ("uiDef", theme, skin, toolArea, "BUTTON_DEFAULT");
    leftButton = makeImageButton ("uiLeft", theme, skin, toolArea, "BUTTON_LEFT");
    rightButton = makeImageButton ("uiRight", theme, skin, toolArea, "BUTTON_RIGHT");
    for (auto* button : { plusButton.get(), minusButton.get(), diceButton.get(), defaultButton.get(), leftButton.get(),
                          rightButton.get() })
        addAndMakeVisible (*button);

    // The ranges leave room at both ends: a minimum of 126 still allows a maximum of 127, and a
    // maximum of 1 still allows a minimum of 0.
    minPot = makeRangePot ("uiMin", 0.0, 126.0, 0.0);
    maxPot = makeRangePot ("uiMax", 1.0, 127.0, 127.0);
    lengthPot = makeRangePot ("uiLength", 1.0, 16.0, 16.0);
    addAndMakeVisible (*minPot);
    addAndMakeVisible (*maxPot);
    addAndMakeVisible (*lengthPot);

    mapButton = std::make_unique<UIBorderButton> ("uiMap", theme, skin, "THEME_FONT_DEFAULT", true);
    if (!facts.learnButtonsStacked)
        mapButton->setTexts ("map", {});
    mapButton->setBorderWidth (1.0f);
    addAndMakeVisible (*mapButton);

    deleteButton = std::make_unique<UIBorderButton> ("uiDeleteMapping", theme, skin, "THEME_FONT_DEFAULT", true);
    deleteButton->setTexts ("del", {});
    deleteButton->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                           "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    deleteButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                       "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    deleteButton->setTextColourKeys ("ACCENTCOLOR_RED_ENABLED", "ACCENTCOLOR_RED_DISABLED_COLORED",
                                     "ACCENTCOLOR_RED_ENABLED", "ACCENTCOLOR_RED_DISABLED_COLORED");
    deleteButton->setBorderWidth (1.0f);
    // addChildComponent() leaves the button hidden, unlike the children added with
    // addAndMakeVisible().
    addChildComponent (*deleteButton);

    exportButton = std::make_unique<UIImageButton> ("uiExport", theme, skin, juce::Rectangle<int> (0, 0, 22, 18), false,
                                                    placementNotResized);
    // One image serves all four states, so the picture does not change when the button is pressed
    // or disabled.
    exportButton->setImages ("BUTTON_EXPORT_ON", "BUTTON_EXPORT_ON", "BUTTON_EXPORT_ON", "BUTTON_EXPORT_ON");
    exportButton->setDrawableBounds ({ 0, 0, 22, 18 });
    addAndMakeVisible (*exportButton);

    copyButton = makeImageButton ("uiCopy", theme, skin, toolArea, "BUTTON_COPY");
    addAndMakeVisible (*copyButton);

    mappingInfo = std::make_unique<UIMappingInfo> ("uiMappingInfo", track, theme, processor);
    addAndMakeVisible (*mappingInfo);

    // Receives the state, the undo manager and its three property identifiers directly, which is
    // why createAttachments() has no entry for it.
    noteLength = std::make_unique<UINoteLength> ("uiNoteLength", theme, labelLookAndFeel, state,
                                                 processor.getUndoManager(), noteLengthId, numeratorId, denominatorId,
                                                 juce::Rectangle<int> (0, 0, 65, 18), true);
    noteLength->setLabelColours (
        { "backcolor-alternative", "backcolor-alternative-disabled", "backcolor-main", "backcolor-main-disabled",
          "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED",
          "ACCENTCOLOR_1_DISABLED_COLORED", "fontcolor-main-inverted-enabled", "fontcolor-main-inverted-enabled",
          "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
          "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED",
          "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED_COLORED" });
    addAndMakeVisible (*noteLength);

    modeSwitch = std::make_unique<UIAutomationMode> ("uiAutomationMode", theme, facts.destinationValues);
    // Without Live mapping there is nothing to choose, and the learn button sits where the
    // switch would be.
    addChildComponent (*modeSwitch);
    // Where there is no Live mapping the switch is hidden rather than left out, so the attachment,
    // the layout and the status text can use it without a null check.
    modeSwitch->setVisible (facts.hasLiveMapping);

    const juce::Rectangle<int> ccArea (0, 0, 20, 20);
    ccMinus = makeImageButton ("uiMidiCcMinus", theme, skin, ccArea, "BUTTON_LEFT20");
    ccPlus = makeImageButton ("uiMidiCcPlus", theme, skin, ccArea, "BUTTON_RIGHT20");
    // Not made with makeImageButton(), because the names of the save images do not follow the
    // pattern that helper builds.
    ccSave = std::make_unique<UIImageButton> ("uiMidiCcSave", theme, skin, ccArea, false, placementNotResized);
    ccSave->setImages ("button_save_normal", "button_save_normal_disabled", "button_save_selected",
                       "button_save_selected_disabled");
    ccSave->setDrawableBounds (ccArea);
    addAndMakeVisible (*ccMinus);
    addAndMakeVisible (*ccPlus);
    addAndMakeVisible (*ccSave);

    ccDialog = std::make_unique<UIBorderButton> ("uiMidiCcDialog", theme, skin, "THEME_FONT_DEFAULT", false);
    ccDialog->setTexts ("...", {});
    ccDialog->setBackgroundColourKeys ("backcolor-main", "backcolor-main", "THEME_CONTROL_BACKGROUND_ENABLED",
                                       "THEME_CONTROL_BACKGROUND_ENABLED");
    ccDialog->setTextColourKeys ("TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED", "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED");
    ccDialog->setBorderWidth (0.0f);
    addAndMakeVisible (*ccDialog);

    // The two labels below take their first texts from the engine's target data for this track,
    // not from the state tree.
    const auto& target = engineTarget();
    ccLabel = std::make_unique<UIEditLabel> ("uiMidiCc", &theme, "THEME_FONT_DEFAULT");
    // Following juce::Label, the flags mean that a single click starts editing, a double click
    // does not, and losing the focus keeps the typed text.
    ccLabel->setEditable (true, false, false);
    ccLabel->setJustificationType (juce::Justification::centred);
    ccLabel->setLookAndFeel (&labelLookAndFeel);
    // Digits only, so no minus sign can be typed, and three of them are enough for the highest
    // MIDI controller number, 127.
    ccLabel->setInputRestrictions (3, "0123456789");
    ccLabel->setWholeNumberField();
    ccLabel->setText (juce::String (target.controller.get()), juce::dontSendNotification);
    addAndMakeVisible (*ccLabel);

    ccInfoLabel = std::make_unique<UIEditLabel> ("uiMidiCcInfo", &theme, "THEME_FONT_DEFAULT");
    ccInfoLabel->setEditable (true, false, false);
    ccInfoLabel->setLookAndFeel (&labelLookAndFeel);
    ccInfoLabel->setInputRestrictions (20, {});
    ccInfoLabel->setText (target.midiInfo, juce::dontSendNotification);
    addAndMakeVisible (*ccInfoLabel);
}

// Binds seven controls to this track's properties, with the undo manager handed to each binding.
// The row owns the attachments in one list, so the destructor can drop them together. The
// controller number and its description have no entry here.
void UIAutomationRow::createAttachments()
{
    auto* undo = processor.getUndoManager();
    attachments.push_back (std::make_unique<ButtonAttachment> (state, *onButton, onId, undo));
    attachments.push_back (std::make_unique<SliderAttachment> (state, *minPot, minId, undo));
    attachments.push_back (std::make_unique<SliderAttachment> (state, *maxPot, maxId, undo));
    attachments.push_back (std::make_unique<SliderAttachment> (state, *lengthPot, lengthId, undo));
    attachments.push_back (std::make_unique<SliderAttachment> (state, *defaultPot, defaultId, undo));
    attachments.push_back (std::make_unique<ResetModeAttachment> (state, *resetMode, resetId, undo));
    attachments.push_back (std::make_unique<AutomationModeAttachment> (state, *modeSwitch, modeId, undo));
}

void UIAutomationRow::setStatusTexts()
{
    // Works for controls that derive from StatusBarInfo; each one gets its text together with the
    // row's status bar handler.
    auto help = [this] (StatusBarInfo& control, const juce::String& text)
    { control.setStatusBarInfo (text, statusBarHandler); };

    help (*exportButton, "drag & drop midi export for this automation track. (drag & hold to grab the midi "
                         "information and drop it onto your host.)");
    help (*onButton, "activates this automation track.");
    help (*deleteButton, "delete the current mapping.");
    help (*plusButton, "increase all automation values in this track.");
    help (*minusButton, "decrease all automation values in this track.");
    help (*diceButton, "dice all values in this automation track (use right click to cycle through value ramps).");
    help (*defaultButton,
          "set all values to default (use right mouse button to exclude the value mode [on/off/randomize]).");
    help (*leftButton, "left shift each value (use right mouse button to exclude the value mode [on/off/randomize]).");
    help (*rightButton,
          "right shift each value (use right mouse button to exclude the value mode [on/off/randomize]).");
    help (*ccPlus, "increase the current midi-cc number.");
    help (*ccMinus, "decrease the current midi-cc number.");
    help (*ccDialog,
          "show list of available parameters configured for the currently selected midi target device.");
    help (*minPot, "set the lower value of the value range.");
    help (*maxPot, "set the upper value of the value range.");
    help (*lengthPot, "set the step length for this automation track.");
    help (*defaultPot, "set the default value for this automation track (the default value is used, when the "
                       "automation lane is set to [off]).");
    help (*noteLength,
          "set the note length of this automation track [seq=always adapts the current pattern note length].");
    // The colour names come from the theme at the moment of the call, so this text keeps the old
    // names until setStatusTexts() runs again.
    help (*resetMode, "set the retrigger mode [grey=off, " + theme.getValue ("ACCENTCOLOR_1_TEXT") + "=on bar change, "
                          + theme.getValue ("ACCENTCOLOR_2_TEXT") + "=on pattern change].");
    help (*modeSwitch, "set the automation destination [live=ableton live parameter, midi=midi-cc].");
    help (*ccLabel, "click to enter the midi-cc number directly.");
    help (*ccInfoLabel, "click to enter a parameter description.");
    help (*ccSave, "saves the parameter text persistent to the current midi target device.");
    help (*copyButton,
          "copies this automation track to or from other automation tracks of the same or different patterns.");
}

//==============================================================================
// Reading

int UIAutomationRow::readInt (const juce::Identifier& id, int fallback) const
{
    // The fallback applies only when the property is absent. A stored 0 is returned as 0.
    const auto* value = state.getPropertyPointer (id);
    return value == nullptr ? fallback : (int)*value;
}

int UIAutomationRow::deviceId() const
{
    // The first track's device id is the MIDI target device of the whole automation section.
    return readInt (familyMember (Family::automationDeviceId, 1));
}

int UIAutomationRow::controllerNumber() const
{
    // Takes the number from what the label shows, not from the state or the engine. An empty label
    // reads as 0.
    return ccLabel->getText().getIntValue();
}

const AutomationTrackData& UIAutomationRow::engineTrack() const noexcept
{
    // The engine's array starts at 0, so track 1 is entry 0. The index stays in range because the
    // constructor clamps the track. The result refers to the engine's own data, not to a copy.
    return processor.getSequencerConfig().automationTracks[track - 1];
}

AutomationTrackData& UIAutomationRow::engineTrack() noexcept
{
    return processor.getSequencerConfig().automationTracks[track - 1];
}

const AutomationTrackInfo& UIAutomationRow::engineTarget() const noexcept
{
    return processor.getSequencerConfig().automationTargets[track - 1];
}

bool UIAutomationRow::isPlayerRunning() const noexcept
{
    return processor.getPlayer().running.get() != 0;
}

juce::Component* UIAutomationRow::findChild (const juce::String& id) const
{
    // Compares the component name, not the JUCE component ID, and looks at direct children only.
    // The first match wins, and null means there is none.
    for (auto* child : getChildren())
        if (child->getName() == id)
            return child;
    return nullptr;
}

UIImageButton& UIAutomationRow::getToolButton (Tool tool) const noexcept
{
    switch (tool)
    {
        case plusTool: return *plusButton;
        case minusTool: return *minusButton;
        case diceTool: return *diceButton;
        case defaultTool: return *defaultButton;
        case leftTool: return *leftButton;
        case rightTool: break;
    }
    // rightTool leaves the switch through its break and ends here, so the function returns a
    // button on every path.
    return *rightButton;
}

juce::String UIAutomationRow::getClipboardSourceName()
{
    // The track is zero-based in this name: track 3 with current pattern 5 gives
    // "automationrow_2_5". The name is built on each call, so it changes with the current pattern.
    return "automationrow_" + juce::String (track - 1) + "_" + juce::String (processor.getCurrentPattern());
}

//==============================================================================
// Layout and painting

juce::Rectangle<int> UIAutomationRow::area (int x, int y, int w, int h) const
{
    // x is already scaled (it depends on scaled origins); the rest is unscaled.
    const auto s = theme.getScale();
    // The results are truncated, not rounded: at scale 1.5, y 57 becomes 85 and a width of 18
    // becomes 27. Passing an already scaled y, width or height would scale it twice.
    return { x, (int)((float)y * s), (int)((float)w * s), (int)((float)h * s) };
}

void UIAutomationRow::resized()
{
    const auto s = theme.getScale();
    auto scaled = [s] (int v) { return (int)((float)v * s); };

    ccLabel->setFont (theme.getFont ("THEME_FONT_DEFAULT"));
    ccInfoLabel->setFont (theme.getFont ("THEME_FONT_DEFAULT"));

    // The cell width is truncated once and then multiplied, so the cells meet without gaps. At
    // scale 1.25 a cell is 56 wide and cellsRight is 43 + 16 * 56 = 939, not 35 + 720 scaled as a
    // whole. The header computes its step area with the same sum, so its ruler stays above the
    // columns.
    const int cellLeft = scaled (35), cellWidth = scaled (45);
    for (int i = 0; i < 16; ++i)
    {
        auto& cell = *cells[(size_t)i];
        cell.setBounds (cellLeft + i * cellWidth, 0, cellWidth, getHeight());
        // setBounds() calls the cell's resized() only when the size changes, so the cell is asked
        // to lay out its contents here in any case.
        cell.updateLayout();
    }

    cellsRight = cellLeft + 16 * cellWidth;
    // Three scaled origins serve the rest of the layout: c for the pots and tools right of the
    // cells, l for the left edge of the mapping area, and m for its right edge, six design pixels
    // inside the row.
    const int c = cellsRight + scaled (1);
    const int l = c + scaled (mappingAreaOffset);
    const int m = getWidth() - scaled (6);

    onButton->setBounds (area (scaled (5), 6, 22, 18));
    copyButton->setBounds (area (scaled (5), 34, 18, 18));
    resetMode->setBounds (area (scaled (5), 57, 18, 18));
    lengthPot->setBounds (area (c + scaled (10), 18, 36, 36));
    minPot->setBounds (area (c + scaled (56), 18, 36, 36));
    maxPot->setBounds (area (c + scaled (102), 18, 36, 36));
    defaultPot->setBounds (area (c + scaled (148), 18, 36, 36));
    diceButton->setBounds (area (c + scaled (6), 58, 18, 18));
    defaultButton->setBounds (area (c + scaled (26), 58, 18, 18));
    leftButton->setBounds (area (c + scaled (46), 58, 18, 18));
    rightButton->setBounds (area (c + scaled (66), 58, 18, 18));
    plusButton->setBounds (area (c + scaled (86), 58, 18, 18));
    minusButton->setBounds (area (c + scaled (106), 58, 18, 18));
    noteLength->setBounds (area (c + scaled (128), 58, 63, 18));

    // The mapping info and the controller fields overlap on purpose of space, both starting at l.
    // The jmax keeps the width from going negative in a very narrow row.
    mappingInfo->setBounds (l, scaled (28), juce::jmax (0, m - l), scaled (48));
    ccSave->setBounds (area (m - scaled (20), 56, 20, 20));
    // The field gives up 20 design pixels while the save button is visible, so the layout has to
    // run again after that button is shown or hidden.
    ccInfoLabel->setBounds (l, scaled (56), juce::jmax (0, ccSave->isVisible() ? m - l - scaled (20) : m - l),
                            scaled (20));
    ccMinus->setBounds (area (l, 18, 18, 20));
    // Each control starts two design pixels after the right edge of the one before it, so this
    // order matters. At scale 1 the label is at l + 20, plus at l + 54 and the dialog button at l
    // + 74.
    ccLabel->setBounds (area (ccMinus->getRight() + scaled (2), 18, 32, 20));
    ccPlus->setBounds (area (ccLabel->getRight() + scaled (2), 18, 18, 20));
    ccDialog->setBounds (area (ccPlus->getRight() + scaled (2), 18, 18, 20));
    modeSwitch->setBounds (area (getWidth() - scaled (40), 8, 28, 14));

    placeMappingButtons();
}

// Places the buttons whose position depends on the destination and the edition. It needs
// cellsRight, so resized() must have run, and its l must stay the same sum as there. In CV mode
// neither branch applies and the buttons keep their last bounds.
void UIAutomationRow::placeMappingButtons()
{
    const auto s = theme.getScale();
    auto scaled = [s] (int v) { return (int)((float)v * s); };
    const int l = cellsRight + scaled (1) + scaled (mappingAreaOffset);

    if (destinationMode == live)
    {
        mapButton->setBounds (area (l, 8, 42, 18));
        deleteButton->setBounds (area (mapButton->getX() + scaled (48), 8, 32, 18));
    }
    else if (destinationMode == midi)
    {
        if (facts.learnButtonsStacked)
        {
            mapButton->setBounds (area (l + scaled (98), 8, 32, 17));
            // The export button sits under the learn button with their right edges aligned: at
            // scale 1 the learn button ends at l + 130 and the export begins at l + 108. The y is
            // set afterwards because getBottom() is already scaled and area() would scale it
            // again.
            exportButton->setBounds (area (mapButton->getRight() - scaled (22), 0, 22, 18)
                                         .withY (mapButton->getBottom() + scaled (4)));
        }
        else
        {
            mapButton->setBounds (area (l + scaled (76), 32, 30, 17));
            // Beside the learn button, with the same y and height. Those are already scaled, so
            // this call does not go through area().
            exportButton->setBounds (mapButton->getRight() + scaled (4), mapButton->getY(), scaled (22),
                                     mapButton->getHeight());
        }
    }
}

void UIAutomationRow::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    const int h = getHeight();
    const bool active = isUIStateActive();
    // The gradient spans the full row height whatever rectangle is filled, so neighbouring lanes
    // blend without a visible seam.
    auto fillLane = [&] (juce::Rectangle<float> r, bool lit)
    {
        if (lit)
            g.setGradientFill (juce::ColourGradient (laneColour, 0.0f, 0.0f, laneGradient, 0.0f, (float)h, false));
        else
            g.setColour (laneDisabled);
        g.fillRect (r);
    };

    fillLane ({ 0.0f, 0.0f, 35.0f * s, (float)h }, active);

    const auto& data = engineTrack();
    // The step lanes follow the engine's data, while the strip on the left and the captions follow
    // the row's UI state.
    const bool on = data.enabled.get() != 0;
    const int length = data.stepCount.get();
    // The lanes start two design pixels before the cells and the last one is two wider: at scale
    // 1, 33 + 15 * 45 + 47 = 755, the same right edge as 35 + 16 * 45. With a length of 4, i runs
    // from 0 to 3 for the lit lanes.
    const float stepX = (float)(int)(33.0f * s);
    for (int i = 0; i < 16; ++i)
        fillLane ({ stepX + (float)i * 45.0f * s, 0.0f, (i == 15 ? 47.0f : 45.0f) * s, (float)h },
                  on && i + 1 <= length);

    const auto e = (float)cellsRight;
    const auto captionColour = highContrast ? textContrast : active ? textEnabled : textDisabled;
    auto& captionFont = theme.getFont ("THEME_FONT_DEFAULT_CAPTION");
    g.setFont (captionFont);
    const float captionY = (float)(int)(3.0f * s);
    g.setColour (captionColour);
    // The offsets and the width of 36 repeat those of the length, minimum and maximum pots in
    // resized(), so a pot and its caption have to be moved together.
    for (auto [offset, text] : { std::pair { 10, "len" }, std::pair { 56, "min" }, std::pair { 102, "max" } })
        g.drawText (text, juce::Rectangle<float> (e + (float)offset * s, captionY, 36.0f * s, captionFont.getHeight()),
                    juce::Justification::centred, false);

    if (destinationMode == midi)
    {
        // The 205 is a fixed offset and does not follow mappingAreaOffset, so a change there needs
        // a matching change in both captions.
        g.drawText ("#cc", juce::Rectangle<float> (e + 205.0f * s, 5.0f * s, 50.0f * s, 12.0f * s),
                    juce::Justification::centredLeft, false);
        g.drawText ("info", juce::Rectangle<float> (e + 205.0f * s, 42.0f * s, 50.0f * s, 12.0f * s),
                    juce::Justification::centredLeft, false);
    }

    // "def" is bright exactly when the default pot is usable: the track is off and has a target.
    g.setColour (highContrast ? textContrast : (!on && hasTarget()) ? textEnabled : textDisabled);
    // Drawn apart from the other three captions because its colour follows its own rule; 148 is
    // the offset of the default pot.
    g.drawText ("def", juce::Rectangle<float> (e + 148.0f * s, captionY, 36.0f * s, captionFont.getHeight()),
                juce::Justification::centred, false);

    g.setColour (foundation);
    // A line one design pixel high along the top edge sets the row off from what is above it.
    g.fillRect (0.0f, 0.0f, (float)getWidth(), s);

    // Marks the end of a shortened track just before the first unlit lane: with length 4 at scale
    // 1 the line is at 4 * 45 + 32 = 212 and that lane begins at 213. At length 16 no unlit lane
    // follows, so there is no line.
    if (on && length < 16)
        g.fillRect ((float)(length * (int)(45.0f * s) + (int)(32.0f * s)), 0.0f, s, (float)h);
}
} // namespace varnix

/*
 * Edits the play settings held in the processor's state tree through combo boxes and two range
 * labels. Attachments link the controls to the state, and the dialog listens to the tree: a change
 * to a setting that decides which rows are shown rebuilds the layout table, places the controls
 * and repaints the captions. Visibility flags, set in buildLayoutTable(), are shared by placement
 * and painting. Saving copies the state to the stored settings and then to the process-wide
 * defaults; loading writes those defaults back into the state, from where they reach the controls.
 */
#include "editor/dialogs/UIDialogKeyboardMode.h"

#include "editor/dialogs/DialogStyling.h"

#include "editor/dialogs/DefaultsStore.h"
#include "state/AppSettings.h"
#include "state/DecimalText.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

namespace varnix
{
namespace
{
    // Links the places where one play setting lives: the state property, the key of its stored row
    // and the process-wide default. Saving walks over these entries, so a setting needs all three
    // parts.
    struct PlaySetting
    {
        // An address instead of a copy, so the table does not depend on the identifier having been
        // constructed before it.
        const juce::Identifier* property;
        const char* key;
        // A pointer to member: it names a field of AppSettings and needs an instance, as in
        // saveDefaults(), to reach the value.
        AppSetting<int> AppSettings::*defaultValue;
    };

    // The 13 values in the order they are saved.
    const PlaySetting savedOrder[] = {
        { &StateIds::transportMode, "transport_mode", &AppSettings::transportMode },
        { &StateIds::latchMode, "latch_mode", &AppSettings::latchMode },
        { &StateIds::keyboardMode, "keyboard_mode", &AppSettings::keyboardMode },
        { &StateIds::keyboardScaleMode, "keyboard_scale_mode", &AppSettings::keyboardScaleMode },
        { &StateIds::quantisationMode, "quantization_mode", &AppSettings::quantizationMode },
        { &StateIds::transposeMode, "transpose_mode", &AppSettings::transposeMode },
        { &StateIds::arpMode, "arp_mode", &AppSettings::arpMode },
        { &StateIds::arpRange, "arp_range", &AppSettings::arpRange },
        { &StateIds::arpTransport, "arp_transport", &AppSettings::arpTransport },
        { &StateIds::octaveRandomMode, "octave_movement", &AppSettings::octaveMovement },
        { &StateIds::pitchbendMode, "pitchbend_mode", &AppSettings::pitchbendMode },
        { &StateIds::pitchbendUpRange, "pitchbend_up_range", &AppSettings::pitchbendUpRange },
        { &StateIds::pitchbendDownRange, "pitchbend_down_range", &AppSettings::pitchbendDownRange },
    };

    // The largest pitch bend range in semitones, in either direction. Typed text and the mouse
    // wheel are both limited by it, and the status texts spell out the same -24 to +24.
    constexpr int rangeLimit = 24;

    // Scales a rectangle and rounds its edges outwards, so that fractions never cut off a control.
    // With a scale of 1.25, x 10 and width 30 give the span 12.5 to 50, which becomes x 12 and
    // width 38.
    juce::Rectangle<int> enclosing (juce::Rectangle<int> r, float s)
    {
        return juce::Rectangle<float> ((float)r.getX() * s, (float)r.getY() * s, (float)r.getWidth() * s,
                                       (float)r.getHeight() * s)
            .getSmallestIntegerContainer();
    }

    // The order of the pairs is the order on screen; the number is the item id. The ids are
    // compared with values from the state, so items can be moved freely, but a changed id gives
    // saved settings another meaning.
    void addItems (UIComboBox& box, std::initializer_list<std::pair<const char*, int>> items)
    {
        for (const auto& item : items)
            box.addItem (item.first, item.second);
    }
} // namespace

//==============================================================================
void selectItemOrFirst (UIComboBox& box, int id)
{
    // With no items there is no first one to fall back on.
    if (box.getNumItems() == 0)
        return;

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        // Looks for the id, not the position, since several lists are not sorted by id.
        if (box.getItemId (i) == id)
        {
            box.setSelectedId (id, juce::sendNotificationAsync);
            return;
        }
    }

    // The wanted id is not in the list. For pitch bend modes with the ids 1, 3 and 2, asking for 4
    // therefore selects "off". The notification is asynchronous, so listeners run after the caller
    // has finished.
    box.setSelectedItemIndex (0, juce::sendNotificationAsync);
}

juce::String UIDialogKeyboardMode::normaliseRangeText (const juce::String& text)
{
    // The limit applies before the sign is added: a parsed 30 becomes "+24", -30 becomes "-24",
    // and 0 stays "0" without a sign.
    const int v = juce::jlimit (-rangeLimit, rangeLimit, parseDecimalPrefix (text));
    return v > 0 ? "+" + juce::String (v) : juce::String (v);
}

//==============================================================================
UIDialogKeyboardMode::UIDialogKeyboardMode (const juce::String& componentId, VarnixAudioProcessor& processorToUse,
                                            Theme& themeToUse, SkinDrawables& skinToUse,
                                            juce::LookAndFeel& comboBoxLookAndFeel,
                                            juce::LookAndFeel& rangeLabelLookAndFeel, MessageBoxContext& owner,
                                            std::function<void()> closeCallbackToUse,
                                            StatusBarHandler* statusBarHandlerToUse, juce::Rectangle<int> areaToUse)
    : UIDialog (componentId, themeToUse, skinToUse, &owner, std::move (closeCallbackToUse)),
      processor (processorToUse),
      statusBarHandler (statusBarHandlerToUse),
      comboLookAndFeel (comboBoxLookAndFeel),
      messageBoxContext (owner),
      area (areaToUse)
{
    // The popup colours replace the dialog colours; whether a gradient and a frame are
    // drawn stays as the base decided from its own colours.
    backColour = backColour2 = theme->getColour ("backcolor-popup");
    borderColour = theme->getColour ("THEME_BORDERCOLOR_POPUP");

    captionColour = theme->getColour ("fontcolor-main-enabled");
    contrastColour = theme->getColour ("fontcolor-main-contrast");
    comboBackground = theme->getColour ("backcolor-alternative");
    savedColour = theme->getColour ("ACCENTCOLOR_GREEN_ENABLED");
    // Kept as a copy for paint(); valueTreePropertyChanged() refreshes it when the property
    // changes.
    contrast = (bool)processor.getStateProperty (StateIds::highContrastMode);

    // Needed before the first makeBox() call, which reads its rectangle from the table. It also
    // sets the visibility flags that placeControls() uses further down.
    buildLayoutTable();

    // Creates an empty, styled box. Items must be added after this call, because styleComboBox()
    // clears the list.
    auto makeBox = [this] (const char* id, const char* key)
    {
        auto box = std::make_unique<UIComboBox> (id);
        styleComboBox (*box, layout.get (key));
        return box;
    };

    transportMode = makeBox ("uiTransportMode", "TransportMode");
    addItems (*transportMode, { { "sync to host", 1 }, { "note on", 2 } });
    // "off" is shown first but has id 2; "on (beat sync)" is 1.
    quantizeMode = makeBox ("uiQuantizeMode", "QuantizeMode");
    addItems (*quantizeMode, { { "off", 2 }, { "on (beat sync)", 1 } });
    latchMode = makeBox ("uiLatchMode", "LatchMode");
    addItems (*latchMode, { { "off", 1 }, { "on", 2 } });
    keyboardMode = makeBox ("uiKeyboardMode", "KeyboardMode");
    addItems (*keyboardMode, { { "off", 1 }, { "transpose", 2 }, { "arpeggiator", 3 }, { "chord play", 4 } });
    keyboardScaleMode = makeBox ("uiKeyboardScaleMode", "KeyboardScaleMode");
    addItems (*keyboardScaleMode, { { "chromatic", 1 }, { "ignore off-scale", 2 }, { "to nearest", 3 } });
    transposeMode = makeBox ("uiTransposeMode", "TransposeMode");
    addItems (*transposeMode, { { "highest", 1 }, { "latest", 2 } });
    arpMode = makeBox ("uiArpMode", "ArpMode");
    // "play order" has id 11 but stands before the random modes 8 to 10, so position and id differ
    // from there on.
    addItems (*arpMode, { { "up", 2 },
                          { "down", 3 },
                          { "up-down", 4 },
                          { "down-up", 5 },
                          { "pendulum up", 6 },
                          { "pendulum down", 7 },
                          { "play order", 11 },
                          { "random", 8 },
                          { "random skip", 9 },
                          { "random each", 10 } });
    arpTransport = makeBox ("uiArpTransport", "ArpTransport");
    addItems (*arpTransport, { { "per step", 1 }, { "per note", 2 } });
    arpRange = makeBox ("uiArpRange", "ArpRange");
    addItems (*arpRange, { { "1", 1 }, { "2", 2 }, { "3", 3 }, { "4", 4 } });
    pitchBendMode = makeBox ("uiPitchBendMode", "PitchBendMode");

    // This list depends on the keyboard mode, so it is filled from the current state instead of
    // from a fixed list.
    fillPitchBendModes (getKeyboardMode());

    rangeUp = std::make_unique<RangeLabel> ("uiPitchBendRangeUp", theme, "THEME_FONT_DEFAULT");
    styleRangeLabel (*rangeUp, rangeLabelLookAndFeel, layout.get ("PitchBendRangeUp"));
    rangeDown = std::make_unique<RangeLabel> ("uiPitchBendRangeDown", theme, "THEME_FONT_DEFAULT");
    styleRangeLabel (*rangeDown, rangeLabelLookAndFeel, layout.get ("PitchBendRangeDown"));

    octaveRandomMode = makeBox ("uiOctaveRandomMode", "OctaveRandomMode");
    fillOctaveMovements();

    saveButton = std::make_unique<UIBorderButton> ("uiSaveDefaults", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleActionButton (*this, *saveButton, "save as defaults");
    loadButton = std::make_unique<UIBorderButton> ("uiLoadDefaults", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleActionButton (*this, *loadButton, "load defaults");

    auto& tree = processor.getStateTree();
    auto* undo = processor.getUndoManager();
    // Set up once all lists are filled: a JUCE combo box can select an id only if it has an item
    // with that id.
    const std::pair<UIComboBox*, const juce::Identifier*> bound[11] = {
        { transportMode.get(), &StateIds::transportMode },
        { quantizeMode.get(), &StateIds::quantisationMode },
        { latchMode.get(), &StateIds::latchMode },
        { keyboardMode.get(), &StateIds::keyboardMode },
        { keyboardScaleMode.get(), &StateIds::keyboardScaleMode },
        { transposeMode.get(), &StateIds::transposeMode },
        { arpMode.get(), &StateIds::arpMode },
        { arpTransport.get(), &StateIds::arpTransport },
        { arpRange.get(), &StateIds::arpRange },
        { octaveRandomMode.get(), &StateIds::octaveRandomMode },
        { pitchBendMode.get(), &StateIds::pitchbendMode },
    };

    // The loop runs to the size of comboAttachments, so that array and the table above must keep
    // the same length when a box is added.
    for (size_t i = 0; i < comboAttachments.size(); ++i)
        comboAttachments[i] = std::make_unique<ComboBoxAttachment> (tree, *bound[i].first, *bound[i].second, undo);

    labelAttachments[0] = std::make_unique<LabelAttachment> (tree, *rangeUp, StateIds::pitchbendUpRange, undo);
    labelAttachments[1] = std::make_unique<LabelAttachment> (tree, *rangeDown, StateIds::pitchbendDownRange, undo);

    // Gives these two boxes a valid selection even if the state holds an id that their list lacks.
    // A stored pitch bend mode 4 with keyboard mode 2, for example, has no item and falls back to
    // "off".
    selectItemOrFirst (*octaveRandomMode, readInt (StateIds::octaveRandomMode));
    selectItemOrFirst (*pitchBendMode, readInt (StateIds::pitchbendMode));

    setStatusTexts();
    placeControls();

    // The listeners come last, so that tree changes during the setup do not reach the handlers
    // before every control they use exists.
    arpRange->addListener (this);
    for (auto* label : { rangeUp.get(), rangeDown.get() })
    {
        label->addListener (this);
        // Brings the label's own mouse events to mouseWheelMove() and mouseDown() of this dialog.
        // With false, events of components inside the label are not reported.
        label->addMouseListener (this, false);
        // The hook captures both this and the label, so the destructor empties it.
        label->onEditorShown = [this, label] (juce::TextEditor& editor) { editorShown (label, editor); };
    }
    saveButton->addListener (this);
    loadButton->addListener (this);
    processor.getStateTree().addListener (this);
}

UIDialogKeyboardMode::~UIDialogKeyboardMode()
{
    // The tree goes first: a property change during the teardown would otherwise run relayout() on
    // controls that are being taken apart.
    processor.getStateTree().removeListener (this);
    arpRange->removeListener (this);
    for (auto* label : { rangeUp.get(), rangeDown.get() })
    {
        label->onEditorShown = nullptr;
        label->removeListener (this);
        label->removeMouseListener (this);
    }
    saveButton->removeListener (this);
    loadButton->removeListener (this);

    // Attachments hold on to the controls and the tree, so they are released explicitly while both
    // still exist.
    for (auto& a : labelAttachments)
        a.reset();
    for (auto& a : comboAttachments)
        a.reset();

    messageBox.reset();
}

//==============================================================================
// Styling

void UIDialogKeyboardMode::styleComboBox (UIComboBox& box, juce::Rectangle<int> rectangle)
{
    // Stores the unscaled rectangle; the box gets its scaled bounds in placeControls().
    box.setLayoutBounds (rectangle);
    // JUCE does not take ownership of a look-and-feel, so the one passed to the constructor must
    // outlive the box.
    box.setLookAndFeel (&comboLookAndFeel);
    box.clear (juce::dontSendNotification);
    box.setColour (juce::ComboBox::backgroundColourId, comboBackground);
    box.backgroundColour = comboBackground;
    box.backgroundDisabledColour = comboBackground;
    addAndMakeVisible (box);
}

// Prepares one of the two range fields. Its text is checked in two stages: the input filter limits
// the characters while typing, and labelTextChanged() limits the value afterwards.
void UIDialogKeyboardMode::styleRangeLabel (UIEditLabel& label, juce::LookAndFeel& lookAndFeel,
                                            juce::Rectangle<int> rectangle)
{
    addAndMakeVisible (label);
    label.setLookAndFeel (&lookAndFeel);
    label.setBounds (enclosing (rectangle, getScale()));
    // Three characters are enough for a sign and two digits, such as "-24". The filter does not
    // check the range: "99" can be typed and becomes "+24" once the edit ends.
    label.setInputRestrictions (3, "+-0123456789");
    label.setWholeNumberField (true);
    // One click or a double click opens the editor. The last argument keeps the typed text when
    // the field loses the focus, instead of discarding it.
    label.setEditable (true, true, false);
    label.setFont (theme->getFont ("THEME_FONT_DEFAULT"));
    label.setJustificationType (juce::Justification::centred);
    // The keys are matched by position, so the order and number of entries matter.
    label.setColours ({ "backcolor-alternative", "backcolor-alternative", "backcolor-main", "backcolor-main",
                        "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED",
                        "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "fontcolor-main-inverted-enabled",
                        "fontcolor-main-inverted-enabled", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                        "THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                        "THEME_CONTROL_BORDERCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED",
                        "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED_COLORED" });
}

// Gives an action button its look and adds it to the given parent. Bounds are not set here;
// placeControls() does that.
void UIDialogKeyboardMode::styleActionButton (juce::Component& parent, UIBorderButton& button,
                                              const juce::String& caption)
{
    parent.addAndMakeVisible (button);
    button.setBorderWidth (1.0f);
    // The button triggers an action and must not stay switched on after a click.
    button.setClickingTogglesState (false);
    button.setTexts (caption, caption);
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED");
}

// Expects all controls to exist. The table uses their common StatusBarInfo base, so boxes, labels
// and buttons can share one loop.
void UIDialogKeyboardMode::setStatusTexts()
{
    const std::pair<StatusBarInfo*, const char*> texts[] = {
        { transportMode.get(),
          "[sync to host] = varnix's transport controlled by the host, [note on] = transport is active only during "
          "incoming notes, [latch] = transport gets triggered by the first incoming note." },
        { keyboardMode.get(),
          "[transpose] = incoming notes transpose varnix's notes, [arpeggiator] = arpeggiator mode, [chord] = "
          "varnix's main notes are played as chord." },
        { latchMode.get(), "activate the latch-mode for midi play. if set to 'on' varnix latches the last note or "
                           "accord, that has been send to it." },
        { keyboardScaleMode.get(),
          "[chromatic] = no transposition of incoming notes, [to nearest] = incoming off-scale notes are transposed to "
          "its nearest on-scale note, [ignore off-scale] = icoming off-scale notes are ignored." },
        { quantizeMode.get(), "[off] = no time based quantization (free run), [step aligned] = notes are quantized to "
                              "the host according to varnix's clock speed/note length." },
        { transposeMode.get(),
          "[latest] = on multiple incoming notes, notes are transposed to the one, that came in last, [highest] = on "
          "multiple incoming notes, notes are transposed to the highest one." },
        { arpMode.get(), "[random] = complete random order, [random skip] = random order, but avoiding identical "
                         "consecutive arp notes, [random each] = all arp notes are played once per cycle but in random "
                         "order." },
        { arpTransport.get(),
          "sets the note feed of the arpeggiator.[per step] = feed to the next arp note with each sequencer step, "
          "regardless of whether a note is played, [per note] = feed to the next arp note with each note played." },
        { arpRange.get(), "the octave range of the arpeggiator [from 1 to 4]" },
        { octaveRandomMode.get(),
          "[full range] = notes are spread out across the full octave range in one cycle, [spiral modes] = notes are "
          "playes within octaves first and spiral up/down octaves after finishing a cycle." },
        { pitchBendMode.get(),
          "[transpose chromatic] = transpose in chromatic semi tones independend of the current scale, [transpose "
          "scale] = transpose in semi tones according to current scale, [transpose chord] = chord transpose." },
        { rangeUp.get(), "pitch bend up range [from -24 to +24]" },
        { rangeDown.get(), "pitch bend down range [from -24 to +24]" },
        { saveButton.get(), "save the current settings as global defaults. the next time you load a fresh instance of "
                            "varnix, these values will be applied." },
        { loadButton.get(), "load the global default settings. (will overwrite the current settings)" },
    };

    for (const auto& t : texts)
        t.first->setStatusBarInfo (t.second, statusBarHandler);
}

//==============================================================================
// Item lists

void UIDialogKeyboardMode::fillPitchBendModes (int keyboardModeValue)
{
    // Clearing also drops the selection, so a caller that wants to keep it has to read it first
    // and select again afterwards.
    pitchBendMode->clear (juce::sendNotificationAsync);
    addItems (*pitchBendMode, { { "off", 1 }, { "transpose scale", 3 }, { "transpose chromatic", 2 } });

    // 3 is "arpeggiator" and 4 is "chord play"; in the other keyboard modes the chord item is left
    // out, and a selected id 4 has to be replaced.
    if (keyboardModeValue == 3 || keyboardModeValue == 4)
        pitchBendMode->addItem ("transpose chord", 4);
}

void UIDialogKeyboardMode::fillOctaveMovements()
{
    octaveRandomMode->clear (juce::sendNotificationAsync);
    addItems (*octaveRandomMode, { { "full range", 1 }, { "octave up spiral", 2 }, { "octave up-down spiral", 3 } });
}

// Reads from the state instead of from a control, so changes made by undo or by loading defaults
// count in the same way as a click.
int UIDialogKeyboardMode::readInt (const juce::Identifier& id) const
{
    return (int)integerOf (processor.getStateProperty (id));
}

int UIDialogKeyboardMode::getKeyboardMode() const
{
    return readInt (StateIds::keyboardMode);
}

//==============================================================================
// Layout

int UIDialogKeyboardMode::getDialogX()
{
    // Moves the unscaled position to screen scale and cuts off the fraction: x 15 at a scale of
    // 1.5 gives 22.
    return (int)((float)area.getX() * getScale());
}

int UIDialogKeyboardMode::getDialogY()
{
    return (int)((float)area.getY() * getScale());
}

// Derives the visibility flags from the state and then lays the rows out from top to bottom in
// unscaled units. It moves no control: placeControls() must follow for the result to show, as in
// relayout().
void UIDialogKeyboardMode::buildLayoutTable()
{
    // Transport mode 1 is "sync to host"; quantisation can be chosen in the other mode.
    quantisationShown = readInt (StateIds::transportMode) != 1;
    const int keyboard = getKeyboardMode();
    // Keyboard mode 1 is "off", 2 "transpose" and 3 "arpeggiator". The scale transform applies to
    // every mode but "off", while the next two flags each belong to a single mode.
    scaleTransformShown = keyboard != 1;
    transposeShown = keyboard == 2;
    arpShown = keyboard == 3;
    // With a range of one octave there are no octaves to move between, so the row needs the
    // arpeggiator and a range of at least 2.
    octaveMovementShown = arpShown && readInt (StateIds::arpRange) > 1;
    // Pitch bend mode 1 is "off", which has no use for ranges.
    rangesShown = readInt (StateIds::pitchbendMode) != 1;

    const int x = area.getX();
    const int c = x + column;
    int y = area.getY() + 20;

    // A hidden row keeps the y of the row before it and lies under it.
    auto row = [&] (const char* key, int width, bool grows)
    {
        // The step comes before the row is placed. With area y 0 and all optional rows hidden, the
        // transport row is at 20, latch at 50, keyboard at 80 and pitch bend at 110. A visible
        // quantisation row takes 50 and pushes the later ones down by 30.
        if (grows)
            y += 30;
        layout.set (key, c, y, width, 20);
    };

    row ("TransportMode", 120, false);
    row ("QuantizeMode", 120, quantisationShown);
    row ("LatchMode", 120, true);
    row ("KeyboardMode", 120, true);
    row ("KeyboardScaleMode", 120, scaleTransformShown);
    row ("TransposeMode", 120, transposeShown);
    row ("ArpMode", 120, arpShown);
    row ("ArpTransport", 120, arpShown);
    row ("ArpRange", 40, arpShown);
    row ("OctaveRandomMode", 140, octaveMovementShown);
    row ("PitchBendMode", 130, true);
    row ("PitchBendRangeUp", 30, rangesShown);
    row ("PitchBendRangeDown", 30, rangesShown);

    // y is now that of the last visible row, which ends at y + 20. The "saved!" notice fills y +
    // 28 to y + 48, just above the buttons at y + 50.
    layout.set ("SaveDefaults", x + 40, y + 50, 120, 20);
    layout.set ("LoadDefaults", x + 180, y + 50, 100, 20);
    layout.set ("Saved", x + 40, y + 28, 120, 20);

    // The dialog height follows the visible rows: with the last row at 110 the buttons end at 180,
    // and 20 units of margin give a height of 200. Only the height changes, so y can be read again
    // at the next rebuild.
    area.setHeight (layout.get ("LoadDefaults").getBottom() + 20 - area.getY());
}

// Applies the flags and the table to the controls. Both must be up to date, so it runs after
// buildLayoutTable() whenever the state has changed.
void UIDialogKeyboardMode::placeControls()
{
    // Hiding is essential, not just cosmetic: a hidden row has the same rectangle as the row
    // before it and would otherwise cover it and take its clicks.
    quantizeMode->setVisible (quantisationShown);
    transposeMode->setVisible (transposeShown);
    arpMode->setVisible (arpShown);
    arpTransport->setVisible (arpShown);
    arpRange->setVisible (arpShown);
    octaveRandomMode->setVisible (octaveMovementShown);
    rangeUp->setVisible (rangesShown);
    rangeDown->setVisible (rangesShown);
    keyboardScaleMode->setVisible (scaleTransformShown);

    const std::pair<juce::Component*, const char*> placed[] = {
        { transportMode.get(), "TransportMode" },
        { quantizeMode.get(), "QuantizeMode" },
        { latchMode.get(), "LatchMode" },
        { keyboardMode.get(), "KeyboardMode" },
        { keyboardScaleMode.get(), "KeyboardScaleMode" },
        { transposeMode.get(), "TransposeMode" },
        { arpMode.get(), "ArpMode" },
        { arpTransport.get(), "ArpTransport" },
        { arpRange.get(), "ArpRange" },
        { octaveRandomMode.get(), "OctaveRandomMode" },
        { pitchBendMode.get(), "PitchBendMode" },
        { rangeUp.get(), "PitchBendRangeUp" },
        { rangeDown.get(), "PitchBendRangeDown" },
        { saveButton.get(), "SaveDefaults" },
        { loadButton.get(), "LoadDefaults" },
    };

    // Hidden controls are placed as well, which does no harm and keeps the table complete.
    for (const auto& p : placed)
        p.first->setBounds (scaled (layout.get (p.second)));
}

void UIDialogKeyboardMode::resized()
{
    // The table is unscaled, so a new size needs no rebuild, just another pass of scaling.
    placeControls();
}

// The order matters: the table sets the flags and rectangles, placing uses them, and the repaint
// redraws captions and units, which are painted text and not components.
void UIDialogKeyboardMode::relayout()
{
    buildLayoutTable();
    placeControls();
    repaint();
}

juce::Rectangle<int> UIDialogKeyboardMode::scaled (juce::Rectangle<int> r) const
{
    return enclosing (r, getScale());
}

// Describes each row once for both paint() and getShownCaptions(), so the two agree on what is
// visible. A row has either a box or a label. The last entry points to the live visibility flag;
// null means that the row is always shown.
std::vector<UIDialogKeyboardMode::Row> UIDialogKeyboardMode::getRows() const
{
    return {
        { transportMode.get(), nullptr, "transport mode:", nullptr },
        { quantizeMode.get(), nullptr, "quantization mode:", &quantisationShown },
        { latchMode.get(), nullptr, "note latch:", nullptr },
        { keyboardMode.get(), nullptr, "note-in mode:", nullptr },
        { keyboardScaleMode.get(), nullptr, "note-in scale transform:", &scaleTransformShown },
        { transposeMode.get(), nullptr, "transpose mode:", &transposeShown },
        { arpMode.get(), nullptr, "arpeggiator mode:", &arpShown },
        { arpTransport.get(), nullptr, "arpeggiator feed:", &arpShown },
        { arpRange.get(), nullptr, "arpeggiator range:", &arpShown },
        { octaveRandomMode.get(), nullptr, "note octave movement:", &octaveMovementShown },
        { pitchBendMode.get(), nullptr, "pitch bend mode:", nullptr },
        { nullptr, rangeUp.get(), "pitch bend up range:", &rangesShown },
        { nullptr, rangeDown.get(), "pitch bend down range:", &rangesShown },
    };
}

juce::StringArray UIDialogKeyboardMode::getShownCaptions() const
{
    juce::StringArray captions;
    for (const auto& row : getRows())
        if (row.shown == nullptr || *row.shown)
            captions.add (row.caption);
    return captions;
}

// Takes the vertical position from the control's actual bounds, so a caption moves with its row.
// The width is fixed by the column constants and ends left of the controls, where the
// right-aligned text meets them.
juce::Rectangle<int> UIDialogKeyboardMode::getCaptionBounds (const juce::Component& control)
{
    const float s = getScale();
    const auto bounds = control.getBounds();
    return { getDialogBounds().getX() + (int)(20.0f * s), bounds.getY(), (int)((float)(column - gap - margin) * s),
             bounds.getHeight() };
}

//==============================================================================
// Paint

void UIDialogKeyboardMode::paint (juce::Graphics& g)
{
    // The base paints first, since the captions are drawn on top of it.
    UIDialog::paint (g);

    const float s = getScale();
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION"));
    g.setColour (contrast ? contrastColour : captionColour);

    for (const auto& row : getRows())
    {
        if (row.shown != nullptr && !*row.shown)
            continue;

        // The cast gives both branches the common type that the conditional operator needs. A row
        // without a box must have a label, which is dereferenced unchecked.
        const juce::Component& control = row.box != nullptr ? (juce::Component&)*row.box : *row.label;
        g.drawText (row.caption, getCaptionBounds (control), juce::Justification::centredRight, true);
    }

    // Places the unit text to the right of a control. At a scale of 1.5 and a right edge of 300 it
    // starts at 312 and is 90 wide.
    auto unitBounds = [s] (const juce::Component& control)
    {
        const auto b = control.getBounds();
        return juce::Rectangle<int> ((int)((float)b.getRight() + 8.0f * s), b.getY(), (int)(60.0f * s), b.getHeight());
    };

    if (arpShown)
    {
        // Judges by the text on display, so the word matches the number beside it.
        const bool one = parseDecimalPrefix (arpRange->getText()) == 1;
        g.drawText (one ? "octave" : "octaves", unitBounds (*arpRange), juce::Justification::centredLeft, true);
    }

    if (rangesShown)
    {
        for (auto* label : { rangeUp.get(), rangeDown.get() })
        {
            // The sign does not matter for the word: "-1" and "+1" read "semitone", while "0"
            // reads "semitones".
            const bool one = std::abs (parseDecimalPrefix (label->getText())) == 1;
            g.drawText (one ? "semitone" : "semitones", unitBounds (*label), juce::Justification::centredLeft, true);
        }
    }

    // Drawn after the captions because it changes the font and colour for the rest of the
    // painting.
    if (savedNotice.isShown())
    {
        g.setColour (savedColour);
        g.setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION").boldened());
        g.drawText ("saved!", scaled (layout.get ("Saved")), juce::Justification::centred, true);
    }
}

//==============================================================================
// Reactions

void UIDialogKeyboardMode::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The changed tree node is ignored; the value is read again through the processor. Contrast
    // affects just colours, so a repaint is enough.
    if (property == StateIds::highContrastMode)
    {
        contrast = (bool)processor.getStateProperty (StateIds::highContrastMode);
        repaint();
        return;
    }

    if (property == StateIds::keyboardMode)
    {
        // Must be read before the refill, which clears the selection. With id 4 remembered, a
        // change from "arpeggiator" to "chord play" keeps it, while a change to "transpose" drops
        // the chord item and selects "off".
        const int remembered = pitchBendMode->getSelectedId();
        fillPitchBendModes (getKeyboardMode());
        selectItemOrFirst (*pitchBendMode, remembered);
        relayout();
        return;
    }

    // Together with keyboardMode above, these are the properties that buildLayoutTable() reads. A
    // new visibility rule there needs its property here, or the rows will not follow it.
    if (property == StateIds::pitchbendMode || property == StateIds::arpRange || property == StateIds::transportMode)
        relayout();
}

void UIDialogKeyboardMode::comboBoxChanged (juce::ComboBox* box)
{
    // The range's unit is painted from the box text, so "octave" and "octaves" have to be redrawn
    // even if no row moves.
    if (box == arpRange.get())
        repaint();
}

// Brings a finished edit into its normal form. Typing "7" makes this set "+7", which calls the
// method again; that pass yields "+7" once more and the chain ends. Text that did not become
// stable after one pass would keep calling back, so normaliseRangeText() must return its own
// results unchanged.
void UIDialogKeyboardMode::labelTextChanged (juce::Label* label)
{
    if (!isRangeLabel (label))
        return;

    // Notifies only when the text changes: the attachment then stores the normalised text,
    // and the nested call finds nothing more to change.
    label->setText (normaliseRangeText (label->getText()), juce::sendNotification);
    repaint();
}

// Shows the plain number while editing, so "+7" opens as "7"; the sign returns in
// labelTextChanged(). The false keeps this replacement from being reported as a user's change.
void UIDialogKeyboardMode::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (isRangeLabel (label))
        editor.setText (juce::String (parseDecimalPrefix (label->getText())), false);
}

void UIDialogKeyboardMode::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Events arrive from the dialog itself as well as from the labels, so the source is checked
    // before the text is used.
    auto* label = dynamic_cast<juce::Label*> (event.eventComponent);
    if (!isRangeLabel (label))
        return;

    int v = parseDecimalPrefix (label->getText());
    // One event moves the value by one semitone, however large the wheel delta is.
    v = wheel.deltaY < 0.0f ? v - 1 : v + 1;
    // The text is set without a plus sign and completed by labelTextChanged(), which this
    // notification calls: one step up from "+7" sets "8", which becomes "+8". At "+24" a further
    // step up is held at 24.
    label->setText (juce::String (juce::jlimit (-rangeLimit, rangeLimit, v)), juce::sendNotification);
}

void UIDialogKeyboardMode::mouseDown (const juce::MouseEvent& event)
{
    // The range labels report their presses here as well: they never close the dialog.
    if (isRangeLabel (event.eventComponent))
        return;

    UIDialog::mouseDown (event);
}

void UIDialogKeyboardMode::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        // On failure saveDefaults() has already shown a message box, so the "saved!" notice must
        // not appear.
        if (!saveDefaults())
            return;

        savedNotice.show();
    }
    else if (button == loadButton.get())
    {
        loadDefaults();
    }
}

//==============================================================================
// Global defaults

bool UIDialogKeyboardMode::saveDefaults()
{
    // Rows for the storage and the plain numbers are collected in the order of savedOrder; the
    // index loop at the end relies on that.
    std::vector<SettingRow> rows;
    std::vector<int> values;

    for (const auto& setting : savedOrder)
    {
        // Taken from the state and not from the controls, so settings in hidden rows are saved
        // too.
        const int value = readInt (*setting.property);
        values.push_back (value);
        rows.push_back ({ setting.key, juce::String (value) });
    }

    const auto failure = storeSettingsAtomically (rows);

    // An empty text means success. On failure the method returns before the defaults are touched,
    // so they do not run ahead of what was stored.
    if (failure.isNotEmpty())
    {
        showSaveFailureBox (messageBox, messageBoxContext, *this, failure);
        return false;
    }

    // The process-wide defaults follow only what the database now holds.
    auto& settings = getAppSettings();
    // The entry's pointer to member selects the field of settings that belongs to value i.
    for (size_t i = 0; i < values.size(); ++i)
        (settings.*(savedOrder[i].defaultValue)).set (values[i]);

    return true;
}

void UIDialogKeyboardMode::loadDefaults()
{
    // Holds the same settings as savedOrder, so a new setting has to be added to both. The order
    // matters as well: keyboardMode comes before pitchbendMode, so its listener call has refilled
    // the pitch bend list, with "transpose chord" where it applies, before a stored mode 4 is
    // written.
    const std::pair<const juce::Identifier*, AppSetting<int> AppSettings::*> order[] = {
        { &StateIds::transportMode, &AppSettings::transportMode },
        { &StateIds::latchMode, &AppSettings::latchMode },
        { &StateIds::keyboardMode, &AppSettings::keyboardMode },
        { &StateIds::keyboardScaleMode, &AppSettings::keyboardScaleMode },
        { &StateIds::quantisationMode, &AppSettings::quantizationMode },
        { &StateIds::transposeMode, &AppSettings::transposeMode },
        { &StateIds::arpMode, &AppSettings::arpMode },
        { &StateIds::arpRange, &AppSettings::arpRange },
        { &StateIds::arpTransport, &AppSettings::arpTransport },
        { &StateIds::octaveRandomMode, &AppSettings::octaveMovement },
        { &StateIds::pitchbendMode, &AppSettings::pitchbendMode },
        { &StateIds::pitchbendUpRange, &AppSettings::pitchbendUpRange },
        { &StateIds::pitchbendDownRange, &AppSettings::pitchbendDownRange },
    };

    auto& settings = getAppSettings();
    // Writes to the state with the undo manager and leaves the controls to the listeners.
    // ValueTree calls those during setProperty(), so rows can appear or vanish while this loop is
    // still running.
    for (const auto& entry : order)
        processor.getStateTree().setProperty (*entry.first, (settings.*(entry.second)).get(),
                                              processor.getUndoManager());
}

void UIDialogKeyboardMode::RangeLabel::editorShown (juce::TextEditor* editor)
{
    // The base runs first, so that the text set by the hook is not overwritten by it.
    UIEditLabel::editorShown (editor);
    // The hook may be empty: it is assigned after the label is built and removed in the dialog's
    // destructor.
    if (editor != nullptr && onEditorShown)
        onEditorShown (*editor);
}

UIEditLabel* UIDialogKeyboardMode::getRangeLabel (bool up) const noexcept
{
    return up ? rangeUp.get() : rangeDown.get();
}

// Compares with the component name, which is the text given to makeBox(), such as "uiArpMode".
// Hidden boxes are found as well; the range labels are not searched, and an unknown name gives
// null.
UIComboBox* UIDialogKeyboardMode::getComboBox (const juce::String& componentId) const
{
    for (auto* box : { transportMode.get(), quantizeMode.get(), latchMode.get(), keyboardMode.get(),
                       keyboardScaleMode.get(), transposeMode.get(), arpMode.get(), arpTransport.get(), arpRange.get(),
                       octaveRandomMode.get(), pitchBendMode.get() })
        if (box->getName() == componentId)
            return box;
    return nullptr;
}
} // namespace varnix

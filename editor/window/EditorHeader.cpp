// The editor window's header: its widgets and their bindings to the state tree, the
// window's reactions to header properties, the help texts, and what the header buttons,
// the pots with the editor as mouse listener and the child callbacks do.

#include "editor/dialogs/UIDialogApplicationInformation.h"
#include "editor/dialogs/UIDialogKeyboardMode.h"
#include "editor/dialogs/UIDialogMapping.h"
#include "editor/dialogs/UIDialogMidiControllers.h"
#include "editor/dialogs/UIDialogMidiThru.h"
#include "editor/dialogs/UIDialogSettings.h"
#include "editor/steps/MidiExportDrag.h"
#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "engine/ScaleTable.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    // Row numbers run from 0 to 7 in the mapping functions below, while the state tree's
    // automation members and the device count the same rows from 1 to 8. The bound therefore
    // serves both as an exclusive limit and as the last one-based number.
    constexpr int automationRowCount = 8;
    // The top of the swing fader's range. buildHeaderWidgets and applySwingResolution both set
    // that range, so they have to share this value, or a changed step size would also move the end
    // of the fader.
    constexpr int swingMaximum = 75;
    /** The pot returns here on a double click: c3 in the pot's two-octave-and-more range. */
    constexpr double rootNoteDoubleClickValue = 24.0;
    // One value for three uses that must agree: the top of the step length pot's range, the value
    // the pot shows before it is bound, and the count that a double click writes into every
    // section.
    constexpr int maximumStepCount = 16;

    /** The look of the header's plain buttons (midi play, thru, initialise, and release
        latch while nothing is latched): no fill until pressed, the control border, the
        caption in the given colours (enabled, disabled; the same pressed). */
    void colourAsDialogButton (UIBorderButton& button, const char* textKey, const char* textDisabledKey)
    {
        // This touches colours alone, so it works on a button that has no place in the window as
        // well as on one that styleHeaderButton has already styled. In the second case it must run
        // afterwards, because styleHeaderButton writes the same three sets of keys.
        button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                        "THEME_CONTROL_BACKGROUND_ENABLED",
                                        "THEME_CONTROL_BACKGROUND_ENABLED");
        button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                    "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                    "THEME_CONTROL_BORDERCOLOR_DISABLED");
        button.setTextColourKeys (textKey, textDisabledKey, textKey, textDisabledKey);
    }
} // namespace

//==============================================================================
// Building

void VarnixAudioProcessorEditor::styleHeaderButton (UIBorderButton& button, juce::Rectangle<int> area,
                                                    const juce::String& caption,
                                                    const juce::String& accentKey,
                                                    const juce::String& accentDisabledKey,
                                                    const juce::String& onCaption)
{
    // Two rectangles are in play here: the drawable bounds receive the area in unscaled layout
    // units, while the component's own bounds are that area scaled by the theme. Passing the
    // scaled one to both would mix the two units.
    addAndMakeVisible (button);
    button.setDrawableBounds (area);
    button.setBounds (theme.scaleRectangle (area));

    // An empty accent key leaves all the button's colours as they are. Otherwise each set lists
    // the enabled and disabled key for the normal look, then the same pair for the pressed look,
    // which swaps the roles: the accent becomes the background and the caption takes the inverted
    // font colour.
    if (accentKey.isNotEmpty())
    {
        button.setBackgroundColourKeys ("fontcolor-main-inverted-enabled", "fontcolor-main-inverted-enabled",
                                        accentKey, accentDisabledKey);
        button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                    accentKey, accentDisabledKey);
        button.setTextColourKeys (accentKey, accentDisabledKey, "fontcolor-main-inverted-enabled",
                                  "fontcolor-main-inverted-disabled");
    }

    button.setBorderWidth (1.0f);
    button.setTexts (caption, onCaption);
}

// Creates the header's controls in one pass and gives them their ranges, items and callbacks, but
// no stored values: those arrive with createHeaderAttachments, which dereferences the widgets and
// so has to run later. The message box context and the status bar handler must exist before this
// call, since both are dereferenced for the pattern control. Values set here are sent without
// notification where the control would otherwise report a change.
void VarnixAudioProcessorEditor::buildHeaderWidgets()
{
    // Adds a widget to the window and gives it the scaled rectangle stored under the layout key.
    // Widgets that also need the unscaled rectangle get it separately, through setDrawableBounds
    // or setLayoutBounds.
    const auto place = [this] (juce::Component& widget, const char* layoutKey)
    {
        addAndMakeVisible (widget);
        widget.setBounds (theme.scaleRectangle (layout.get (layoutKey)));
    };

    // Builds a caption-less button from three images. It captures place by reference, which holds
    // because both lambdas live and die within this function. The returned pointer carries the
    // ownership; the window's child list merely refers to the button, so the caller has to keep
    // the result in a member.
    const auto makeIconButton = [this, &place] (const char* name, const char* layoutKey, const char* normal,
                                                const char* disabled, const char* down)
    {
        auto button = std::make_unique<UITextButton> (name, theme, skin, juce::String());
        place (*button, layoutKey);
        button->setDrawableBounds (layout.get (layoutKey));
        button->setImages (normal, disabled, down);
        button->setText ({});
        return button;
    };

    infoButton = makeIconButton ("uiInfo", "BOUNDS_INFO", "button_info_normal", "button_info_normal",
                                 "button_info_selected");
    infoButton->onClick = [this] { showApplicationInformationDialog(); };

    helpButton = makeIconButton ("uiHelp", "BOUNDS_HELP", "button_help_normal", "button_help_selected",
                                 "button_help_selected");
    // The help button has no onClick, because a click has to be told apart by mouse button:
    // mouseUp opens the manual for the left one and lets the user choose a manual for the right
    // one. The false limits the listener to the button itself, without its child components.
    helpButton->addMouseListener (this, false);

    midiButton = makeIconButton ("uiMidi", "BOUNDS_MIDI", "button_midi_normal", "button_midi_selected",
                                 "button_midi_selected");
    midiButton->onClick = [this] { showMidiControllersDialog (0); };

    mappingButton = makeIconButton ("uiMapping", "BOUNDS_MAPPING", "button_mapping_normal",
                                    "button_mapping_selected", "button_mapping_selected");
    mappingButton->onClick = [this] { showMappingDialog(); };

    settingsButton = makeIconButton ("uiSettingss", "BOUNDS_SETTINGS", "button_settings_normal",
                                     "button_settings_normal", "button_settings_selected");
    settingsButton->onClick = [this] { showGlobalSettingsDialog(); };

    // Built, coloured and wired, but never put into the window: the header has no place
    // for it.
    initButton = std::make_unique<UIBorderButton> ("uiInit", theme, skin, "THEME_FONT_DEFAULT", false);
    // Not being a child of the window does not keep this button out of getHeaderWidgets or
    // setHeaderHelpTexts, so code that walks those lists must not assume that every widget has a
    // parent.
    colourAsDialogButton (*initButton, "THEME_INIT_ACCENTCOLOR_ENABLED", "THEME_INIT_ACCENTCOLOR_DISABLED");
    initButton->onClick = [this] { confirmInitializePattern(); };

    holdButton = std::make_unique<UIBorderButton> ("uiHold", theme, skin, "THEME_FONT_DEFAULT", true);
    styleHeaderButton (*holdButton, layout.get ("BOUNDS_HOLD_BUTTON"), "hold",
                       "THEME_HOLD_ACCENTCOLOR_ENABLED", "THEME_HOLD_ACCENTCOLOR_DISABLED", {});

    muteButton = std::make_unique<UIBorderButton> ("uiMute", theme, skin, "THEME_FONT_DEFAULT", true);
    styleHeaderButton (*muteButton, layout.get ("BOUNDS_MUTE_BUTTON"), "mute",
                       "THEME_MUTE_ACCENTCOLOR_ENABLED", "THEME_MUTE_ACCENTCOLOR_DISABLED", {});

    rootNotePot = std::make_unique<UIPoti> (
        "uiRootNote", &theme, "THEME_FILE_POTI48_ENABLED", "THEME_FILE_POTI48_DISABLED",
        "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_ENABLED",
        "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_ENABLED",
        "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_ENABLED",
        "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_DISABLED", 4, 5, 4, false, "THEME_FONT_DEFAULT");
    place (*rootNotePot, "BOUNDS_ROOTNOTE_CONTROL");
    // The layout size is given in unscaled units, apart from the scaled bounds that place has just
    // set.
    rootNotePot->setLayoutSize (46, 46);
    // A component does not own its look and feel, so the window has to keep this object alive for
    // as long as the pot uses it, and has to have created it before this point.
    rootNotePot->setLookAndFeel (rootNoteLookAndFeel.get());
    // Whole steps from 0 to 48, that is four octaves of semitones, with the double-click value 24
    // exactly in the middle.
    rootNotePot->setRange (0.0, 48.0, 1.0);
    // What a control shows before its attachment gives it the stored value: set without a
    // notification, so that nothing (an attachment, an onChange) takes it for an edit and
    // writes it into the pattern. A deferred notification would arrive after the stored
    // value and write this one over it.
    rootNotePot->setValue (rootNoteDoubleClickValue, juce::dontSendNotification);
    rootNotePot->setDoubleClickReturnEnabled (true);
    rootNotePot->setDoubleClickReturnValue (rootNoteDoubleClickValue);

    stepLengthPot = std::make_unique<UIPoti> (
        "uiStepLengthOn", &theme, "THEME_FILE_POTI32_ENABLED", "THEME_FILE_POTI36_DISABLED",
        "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED_GRADIENT",
        "ACCENTCOLOR_1_DISABLED_GRADIENT", 4, 4, 3, true, "THEME_FONT_DEFAULT");
    place (*stepLengthPot, "BOUNDS_STEPLENGTH_CONTROL");
    stepLengthPot->setLayoutSize (36, 36);
    stepLengthPot->setLookAndFeel (&lookAndFeelPoti);
    // The range starts at 1, so the pot cannot ask for a pattern without steps; its top is the 16
    // that mouseDoubleClick writes.
    stepLengthPot->setRange (1.0, (double)maximumStepCount, 1.0);
    stepLengthPot->setValue ((double)maximumStepCount, juce::dontSendNotification);
    // Its double click sets every section's count (mouseDoubleClick), not the pot alone.
    stepLengthPot->setDoubleClickReturnEnabled (false);
    stepLengthPot->setDoubleClickReturnValue ((double)maximumStepCount);
    // The window listens to the pot for gestures the slider does not handle itself: mouseDown and
    // mouseUp bracket the right-button drag that synchronises the sections, mouseExit ends it too,
    // and mouseDoubleClick resets all counts.
    stepLengthPot->addMouseListener (this, false);

    scaleBox = std::make_unique<UIComboBox> ("uiScales");
    place (*scaleBox, "BOUNDS_SCALE_CONTROL");
    scaleBox->setLayoutBounds (layout.get ("BOUNDS_SCALE_CONTROL"));
    scaleBox->setLookAndFeel (&lookAndFeelBase);
    scaleBox->clear (juce::dontSendNotification);
    // The item ids are the scale table's own ids, the same ones updateScale looks up from the
    // stored "scale", so they must not be renumbered to suit the order of the list. An id without
    // an entry still gets an item, captioned with its number: if 7 were absent, the item would
    // read "7". Ids start at 1 because a combo box reserves 0 for no selection.
    for (int id = 1; id <= 24; ++id)
    {
        const auto entry = ScaleTable.find (id);
        scaleBox->addItem (entry != ScaleTable.end() ? entry->second.name : juce::String (id), id);
    }

    // Placed with the track information (placeScaleKeysAndTrackInfo): it sizes itself.
    scaleKeys = std::make_unique<UIScaleKeys> ("uiScaleKeys", theme, skin);
    addAndMakeVisible (*scaleKeys);
    scaleKeys->setRootKeyToggleable (false);
    // The way from the keys to the state: a changed selection goes to applyScaleKeysSelection,
    // which writes "scalenotes". The opposite way is updateScaleNotes, which puts the stored mask
    // back on the keys.
    scaleKeys->onSelectionChanged = [this] (int mask) { applyScaleKeysSelection (mask); };

    patternControl = std::make_unique<UIPatternControl> ("uiPatternControl", theme, skin, processor,
                                                         *messageBoxContext, *statusBarHandler);
    addAndMakeVisible (*patternControl);
    patternControl->setBounds (theme.scaleRectangle (layout.get ("BOUNDS_PATTERN")));
    // Registered with the component scaler with the editor's other children below.

    noteLength = std::make_unique<UINoteLength> (
        "uiNoteLengthEditor", theme, lookAndFeelEditLabel, processor.getStateTree(),
        processor.getUndoManager(), StateIds::noteLength, StateIds::noteLengthNumerator,
        StateIds::noteLengthDenominator, layout.get ("BOUNDS_NOTELENGTH_CONTROL"), false);
    // The control received the state tree, the undo manager and its three property ids in its
    // constructor, which is why createHeaderAttachments has no entry for it.
    place (*noteLength, "BOUNDS_NOTELENGTH_CONTROL");
    noteLength->setLabelColours (
        { "backcolor-main", "backcolor-main-disabled", "backcolor-main", "backcolor-main-disabled",
          "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED",
          "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "fontcolor-main-inverted-enabled",
          "fontcolor-main-inverted-enabled", "THEME_CONTROL_BORDERCOLOR_ENABLED",
          "THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_ENABLED",
          "THEME_CONTROL_BORDERCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED",
          "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED_COLORED" });

    barCountBox = std::make_unique<UIComboBox> ("uiBarCount");
    place (*barCountBox, "BOUNDS_BARCOUNT_CONTROL");
    barCountBox->setLayoutBounds (layout.get ("BOUNDS_BARCOUNT_CONTROL"));
    barCountBox->setLookAndFeel (&lookAndFeelBase);
    // Each item's id is the bar count itself, so the selected id can be used as the number without
    // a lookup.
    for (int bars = 1; bars <= 16; ++bars)
        barCountBox->addItem (juce::String (bars), bars);

    // A display only: the sequencer timer writes the bar into it.
    barCounter = std::make_unique<UIBorderButton> ("uiBarCounter", theme, skin, "THEME_FONT_DEFAULT", true);
    styleHeaderButton (*barCounter, layout.get ("BOUNDS_BARCOUNTER_CONTROL"), "1", "ACCENTCOLOR_1_ENABLED",
                       "ACCENTCOLOR_1_ENABLED", {});
    // Overrides two of the three colour sets that styleHeaderButton has just written, so it has to
    // follow that call. With the same key in all four places, the frame and background look alike
    // whether the counter is enabled, disabled or pressed; the caption keeps the accent colour of
    // the normal look.
    barCounter->setBorderColourKeys (
        "THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
        "THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    barCounter->setBackgroundColourKeys ("backcolor-alternative", "backcolor-alternative",
                                         "backcolor-alternative", "backcolor-alternative");
    // A disabled button ignores clicks, so the user cannot change what the counter shows.
    barCounter->setEnabled (false);

    exportButton =
        std::make_unique<UIImageButton> ("uiExport", theme, skin, juce::Rectangle<int> (0, 0, 24, 20), false,
                                         juce::RectanglePlacement::doNotResize);
    place (*exportButton, "BOUNDS_EXPORT");
    exportButton->setImages ("BUTTON_EXPORT_ON_LARGE", "BUTTON_EXPORT_ON_LARGE", "BUTTON_EXPORT_ON_LARGE",
                             "BUTTON_EXPORT_ON_LARGE");
    // The export is a drag, not a click, so the window listens to the raw mouse events: mouseDown
    // frees the next export and mouseDrag starts it.
    exportButton->addMouseListener (this, false);

    keyboardSettingsButton =
        std::make_unique<UIBorderButton> ("uiKeyboardSettings", theme, skin, "THEME_FONT_DEFAULT", false);
    styleHeaderButton (*keyboardSettingsButton, layout.get ("BOUNDS_KEYBOARD_SETTINGS"), "midi play",
                       "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED", {});
    // Replaces the accent look from styleHeaderButton with the plain one, while the position,
    // border width and caption set by that call stay.
    colourAsDialogButton (*keyboardSettingsButton, "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED");
    // Clicks on this button, the latch release and the thru button arrive in buttonClicked, which
    // tells them apart by their address.
    keyboardSettingsButton->addListener (this);

    // Shown only while notes are latched (updateReleaseLatchButton).
    releaseLatchButton =
        std::make_unique<UIBorderButton> ("uiStopTransport", theme, skin, "THEME_FONT_DEFAULT", false);
    styleHeaderButton (*releaseLatchButton, layout.get ("BOUNDS_STOP_TRANSPORT"), "release latch",
                       "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED", {});
    // This has to agree with the start value of releaseLatchShown: updateReleaseLatchButton leaves
    // the button alone as long as its result equals that flag, so a mismatch would last until the
    // latch state changes.
    releaseLatchButton->setVisible (false);
    releaseLatchButton->addListener (this);

    midiThruButton =
        std::make_unique<UIBorderButton> ("uiMidiThru", theme, skin, "THEME_FONT_DEFAULT", false);
    styleHeaderButton (*midiThruButton, layout.get ("BOUNDS_MIDI_THRU"), "thru", "ACCENTCOLOR_1_ENABLED",
                       "ACCENTCOLOR_1_ENABLED", {});
    colourAsDialogButton (*midiThruButton, "THEME_INIT_ACCENTCOLOR_ENABLED",
                          "THEME_INIT_ACCENTCOLOR_ENABLED");
    midiThruButton->addListener (this);

    // The stand-alone edition's wider field takes the small font.
    trackInfo = std::make_unique<UITrackInfo> (
        "uiTrackInfo", theme, processor.getTrackInfo(),
        editoraccess::isStandaloneEdition (processor) ? "THEME_FONT_SMALL" : "THEME_FONT_DEFAULT");
    place (*trackInfo, "BOUNDS_TRACKINFO");

    nextPatternBox = std::make_unique<UIComboBox> ("uiNextPattern");
    place (*nextPatternBox, "BOUNDS_NEXT_PATTERN_CONTROL");
    nextPatternBox->setLayoutBounds (layout.get ("BOUNDS_NEXT_PATTERN_CONTROL"));
    nextPatternBox->setLookAndFeel (&lookAndFeelBase);
    // The three special choices have ids above the pattern numbers 1 to 16, so one integer can
    // hold either kind: 5 means pattern 5, and 100 means the next filled one. These ids are what
    // applyNextPatternToStore converts and saves, so changing them would change the meaning of
    // saved patterns.
    nextPatternBox->addItem ("same", 99);
    nextPatternBox->addItem ("next", 100);
    nextPatternBox->addItem ("rnd", 101);
    for (int pattern = 1; pattern <= 16; ++pattern)
        nextPatternBox->addItem ("p " + juce::String (pattern), pattern);
    // Selected before onChange is assigned and without a notification, so that the default "same"
    // cannot reach applyNextPatternToStore as if the user had picked it.
    nextPatternBox->setSelectedId (99, juce::dontSendNotification);
    nextPatternBox->onChange = [this] { applyNextPatternToStore(); };

    changeModeBox = std::make_unique<UIComboBox> ("uiPatternChangeMode");
    place (*changeModeBox, "BOUNDS_CHANGEMODE_CONTROL");
    changeModeBox->setLayoutBounds (layout.get ("BOUNDS_CHANGEMODE_CONTROL"));
    changeModeBox->setLookAndFeel (&lookAndFeelBase);
    changeModeBox->addItem ("freerun", 1);
    changeModeBox->addItem ("retrigger", 2);

    swingOnButton = std::make_unique<UIBorderButton> ("uiSwingOn", theme, skin, "THEME_FONT_DEFAULT", true);
    styleHeaderButton (*swingOnButton, layout.get ("BOUNDS_SWING_ON"), "off", "ACCENTCOLOR_1_ENABLED",
                       "ACCENTCOLOR_1_DISABLED", "on");

    // Has to be built before the fader, which is handed this label's raw pointer in its
    // constructor. The label must also outlive the fader's use of it, so replacing one alone would
    // leave the other with a stale partner.
    swingValue = std::make_unique<UIValueLabel> ("uiSwingValue", &theme, &skin, 4, "THEME_FONT_DEFAULT");
    place (*swingValue, "BOUNDS_SWING_VALUE");
    swingValue->setLayoutBounds (layout.get ("BOUNDS_SWING_VALUE"));
    swingValue->setColours ("VALUE_MAIN_BACKCOLOR_ENABLED", "VALUE_MAIN_BACKCOLOR_DISABLED",
                            "VALUE_MAIN_FONTCOLOR_ENABLED", "VALUE_MAIN_FONTCOLOR_DISABLED",
                            "VALUE_MAIN_FONTCOLOR_CONTRAST");
    swingValue->setValue (0.0);

    swingFader =
        std::make_unique<UIFader> ("uiSwing", "slider_thumb_small_enabled", "slider_thumb_small_disabled",
                                   juce::Rectangle<int> (0, 0, 14, 20), 14, 1, swingValue.get());
    place (*swingFader, "BOUNDS_SWING_CONTROL");
    swingFader->setLayoutBounds (layout.get ("BOUNDS_SWING_CONTROL"));
    swingFader->setLookAndFeel (&lookAndFeelFader);
    swingFader->setTrackColours (theme.getColour ("THEME_FADER_TRACKCOLOR_VERTICAL_ENABLED"),
                                 theme.getColour ("THEME_FADER_TRACKCOLOR_VERTICAL_DISABLED"),
                                 theme.getColour ("THEME_FADER_TRACKCOLOR_VERTICAL_ENABLED"),
                                 theme.getColour ("THEME_FADER_TRACKCOLOR_VERTICAL_DISABLED"));
    // The step comes from the application settings and is held at 1 or more, as in
    // applySwingResolution, which sets the same range again when the interval changes. With a
    // stored 5 the fader stops at 0, 5, 10 and so on up to 75.
    swingFader->setRange (0.0, (double)swingMaximum,
                          (double)juce::jmax (1, getAppSettings().swingFaderInterval.get()));
    swingFader->setValue (0.0, juce::dontSendNotification);
    swingFader->enableDoubleClickReturn();
}

// Binds ten header controls to their properties in the state tree, with the undo manager passed
// along so that edits can be undone. It needs the widgets from buildHeaderWidgets and can be run
// again: each slot then gets a new attachment. The new one is constructed before the assignment
// deletes the old one, so for a moment both are bound to the same control.
void VarnixAudioProcessorEditor::createHeaderAttachments()
{
    auto& state = processor.getStateTree();
    auto* undo = processor.getUndoManager();
    auto slot = headerAttachments.begin();

    // Each replaces (and so deletes) what its slot held.
    *slot++ = std::make_unique<ButtonAttachment> (state, *holdButton, StateIds::hold, undo);
    *slot++ = std::make_unique<ButtonAttachment> (state, *muteButton, StateIds::mute, undo);
    *slot++ = std::make_unique<ButtonAttachment> (state, *swingOnButton, StateIds::swingOn, undo);
    *slot++ = std::make_unique<ComboBoxAttachment> (state, *scaleBox, StateIds::scale, undo);
    *slot++ = std::make_unique<ComboBoxAttachment> (state, *barCountBox, StateIds::barCount, undo);
    *slot++ = std::make_unique<ComboBoxAttachment> (state, *nextPatternBox, StateIds::nextPattern, undo);
    *slot++ = std::make_unique<ComboBoxAttachment> (state, *changeModeBox, StateIds::changeMode, undo);
    *slot++ = std::make_unique<SliderAttachment> (state, *swingFader, StateIds::swing, undo);
    *slot++ = std::make_unique<SliderAttachment> (state, *rootNotePot, StateIds::rootNote, undo);
    *slot++ = std::make_unique<SliderAttachment> (state, *stepLengthPot, StateIds::stepLength, undo);
    // The number of slots and the number of bindings have to match. The check is made in debug
    // builds alone and after the writes, so whoever adds a binding has to enlarge
    // headerAttachments as well; too few slots would let the last write run past the end.
    jassert (slot == headerAttachments.end());
}

// A fresh list of plain pointers on each call; the members keep the ownership. Before
// buildHeaderWidgets has run the entries are null, so callers have to test each one, as
// findHeaderWidget does. A new header widget must be added here too, or a lookup by name will not
// find it.
std::vector<juce::Component*> VarnixAudioProcessorEditor::getHeaderWidgets() const
{
    return { infoButton.get(),         helpButton.get(),     midiButton.get(),
             mappingButton.get(),      settingsButton.get(), initButton.get(),
             holdButton.get(),         muteButton.get(),     rootNotePot.get(),
             stepLengthPot.get(),      scaleBox.get(),       scaleKeys.get(),
             patternControl.get(),     noteLength.get(),     barCountBox.get(),
             barCounter.get(),         exportButton.get(),   keyboardSettingsButton.get(),
             releaseLatchButton.get(), midiThruButton.get(), trackInfo.get(),
             nextPatternBox.get(),     changeModeBox.get(),  swingOnButton.get(),
             swingValue.get(),         swingFader.get() };
}

// Compares the component names given at construction, in the list's order, and returns the first
// exact match. The names such as "uiSwing" thus act as keys: renaming a widget breaks its lookup
// without a compile error. The result is null for an unknown name, and the caller does not own the
// widget.
juce::Component* VarnixAudioProcessorEditor::findHeaderWidget (const juce::String& name) const
{
    for (auto* widget : getHeaderWidgets())
        if (widget != nullptr && widget->getName() == name)
            return widget;
    return nullptr;
}

//==============================================================================
// Reactions

void VarnixAudioProcessorEditor::applySwingResolution (int interval)
{
    // The settings can change while no header exists yet; there is then nothing to adjust, and
    // buildHeaderWidgets reads the stored interval itself.
    if (swingFader == nullptr)
        return;

    // A stored 0 (or less) would make the pattern swing continuous, or stop the framework
    // with a negative step: the finest step is 1.
    swingFader->setRange (0.0, (double)swingMaximum, (double)juce::jmax (1, interval));
    // The text beside the fader is refreshed explicitly, so that it agrees with the fader after
    // the change of step even if no value change was reported.
    swingFader->updateValueDisplay();
}

// Lets the swing fader and its value label follow the pattern swing's switch: any value but 0
// counts as on. The stored swing amount is not touched, so it is still there when the swing is
// switched on again.
void VarnixAudioProcessorEditor::updateSwingOn()
{
    if (swingFader == nullptr)
        return;

    const auto on = readIntProperty (StateIds::swingOn) != 0;
    swingFader->setUIState (on);
    if (swingValue != nullptr)
        swingValue->setEnabled (on);
}

// Turns the stored scale id into a mask of allowed notes and hands it to the keys. The lookup uses
// find rather than the index operator, which would insert an entry for an unknown id. The caller
// decides through notify whether the keys report the resulting selection.
void VarnixAudioProcessorEditor::updateScale (bool notify)
{
    if (scaleKeys == nullptr)
        return;

    // An id the table lacks counts as a scale without notes (and is not added to it).
    const auto entry = ScaleTable.find (readIntProperty (StateIds::scale));
    const auto mask = entry != ScaleTable.end() ? entry->second.getMask() : 0;

    // The mask is stored in the keys first and then applied, so the list of permitted notes is
    // already the new scale's while the selection is being worked out.
    scaleKeys->availableMask = mask;
    scaleKeys->applyAvailableKeys (mask, notify);
}

// Brings the stored selection to the keys, the counterpart of applyScaleKeysSelection. The keys
// are set from the tree here, so nothing needs to be written back.
void VarnixAudioProcessorEditor::updateScaleNotes()
{
    if (scaleKeys != nullptr)
        scaleKeys->setSelectedKeys (readIntProperty (StateIds::scaleNotes), false);
}

// Moves the keys to a new root while keeping the chosen intervals. With the root at 24 and the
// notes 0, 4 and 7 semitones above it selected, the selection stands for 24, 28 and 31; after a
// change to 26 the same mask stands for 26, 30 and 33.
void VarnixAudioProcessorEditor::updateRootNote()
{
    if (scaleKeys == nullptr)
        return;

    // The masks count from the root, so keeping the mask keeps the intervals.
    const auto selection = scaleKeys->getSelectedKeys();
    // The order matters: the selection was read before the root changed, the layout needs the new
    // root, and the mask is put back once the keys have been laid out.
    scaleKeys->rootKey = readIntProperty (StateIds::rootNote);
    scaleKeys->layoutKeys();
    scaleKeys->applyAvailableKeys (selection, false);
}

// Marks the sequencer and automation tabs while their output is muted, so that the mute can be
// seen from another tab. A tab that is not found is skipped.
void VarnixAudioProcessorEditor::updateMuteIndicators()
{
    if (mainTabs == nullptr)
        return;

    if (auto* tab = mainTabs->findTab ("sequencer"))
        tab->highlighted = readIntProperty (StateIds::muteNote) != 0;
    if (auto* tab = mainTabs->findTab ("automation"))
        tab->highlighted = readIntProperty (StateIds::muteAutomation) != 0;
    // Setting the highlighted flags draws nothing by itself, so one repaint after both makes the
    // change visible.
    mainTabs->repaint();
}

void VarnixAudioProcessorEditor::updateReleaseLatchButton()
{
    if (releaseLatchButton == nullptr)
        return;

    // Read without a lock while the audio thread counts; the next tick corrects a stale read.
    const auto& keyboard = processor.getKeyboardState();
    // Notes count as latched when some are still held although no key is down. Three latched notes
    // after all keys are released give 3 > 0 and 0 == 0, so the button appears; pressing a key
    // again makes the second test fail and hides it.
    const auto shown = keyboard.getHeldCount() > 0 && keyboard.getKeysDown() == 0;
    // This runs on every tick, so the colours and the repaint are limited to real changes of
    // state.
    if (shown == releaseLatchShown)
        return;

    releaseLatchShown = shown;
    auto& button = *releaseLatchButton;
    if (shown)
    {
        button.setBackgroundColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED",
                                        "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED");
        button.setTextColourKeys ("backcolor-main", "backcolor-main", "backcolor-main", "backcolor-main");
        button.setBorderColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED",
                                    "ACCENTCOLOR_1_ENABLED");
    }
    else
    {
        colourAsDialogButton (button, "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED");
    }

    // The visibility is set after the colours, so the button already has its filled look when it
    // appears.
    button.setVisible (shown);
    button.repaint();
}

// Gives each header control the text that the status bar shows for it. It has to run after
// buildHeaderWidgets, since controls that do not exist yet are skipped and get no text later on
// their own. The handler is passed as a plain pointer and stays owned by the window.
void VarnixAudioProcessorEditor::setHeaderHelpTexts()
{
    auto* handler = statusBarHandler.get();

    if (editoraccess::isStandaloneEdition (processor) && exportButton != nullptr)
        exportButton->setStatusBarInfo (
            "drag & drop midi export for the note sequencer & automation tracks. "
            "(drag & hold to grab the midi information and drop it onto your host.)",
            handler);

    // The table can mix different widget classes because each derives from StatusBarInfo. A null
    // widget pointer stays null when converted to that base, which is what makes the test in the
    // loop below work. The texts are string literals and live as long as the program, so the
    // pointers to them stay valid.
    const std::pair<StatusBarInfo*, const char*> texts[] {
        { initButton.get(), "initialize the current pattern." },
        { holdButton.get(),
          "hold the current pattern (this is useful if you want to change a pattern and do not "
          "want to be interrupted by an automatic pattern-change)." },
        { muteButton.get(), "mute the note and automation output." },
        { rootNotePot.get(), "set the root note of the current pattern." },
        { stepLengthPot.get(),
          "set the main step count for the current pattern (use the right mouse button to "
          "synchronize all section step counts)." },
        { noteLength.get(), "set the note length of the current pattern." },
        { scaleBox.get(), "choose one of the predefined scales to force varnix to play in key." },
        { swingOnButton.get(),
          "activate the pattern swing (an active pattern swing overwrites all step swing "
          "settings)." },
        { swingFader.get(), "set the percentage of the pattern swing." },
        { barCountBox.get(),
          "extend the pattern length by setting the number of sequence cycles (bar count)." },
        { barCounter.get(), "show the current bar position during active transport." },
        { nextPatternBox.get(),
          "set the pattern to switch to automatically after reaching the end of this pattern "
          "[same=no change, next=finds the next filled slot, rnd=selects a random filled "
          "pattern]." },
        { changeModeBox.get(),
          "pattern change mode [freerun=adopts the current step position, retrigger=starts "
          "the pattern from position 1]." },
        { scaleKeys.get(),
          "limit the number of available notes in this pattern as you like (but at least 2 notes "
          "must be activated)." },
        { trackInfo.get(), "shows the current track name and color from ableton live." },
        { helpButton.get(), "shows varnix's help file." },
        { infoButton.get(), "opens the application information dialog (version and update check)." },
        { settingsButton.get(), "opens the global settings dialog." },
        { midiButton.get(), "opens the midi modulation target devices & parameters dialog." },
        { mappingButton.get(), "opens the midi mapping dialog." },
        { keyboardSettingsButton.get(), "set up varnix's midi play mode." },
        { releaseLatchButton.get(), "release all currently latched notes." },
        { midiThruButton.get(), "set up midi thru for this instance of varnix." },
    };

    for (const auto& [control, text] : texts)
        if (control != nullptr)
            control->setStatusBarInfo (text, handler);
}

//==============================================================================
// Actions

void VarnixAudioProcessorEditor::setAllStepLengthQuietly (bool on)
{
    // The flag is meant to last for one gesture: mouseDown sets it, mouseUp and mouseExit clear
    // it. If it stayed set, an ordinary turn of the step length pot would go on changing the
    // counts of all sections.
    processor.setStatePropertyQuietly (StateIds::setAllStepLength, on);
}

// Handles the three buttons that registered the window as their listener; the others in this
// header use onClick or an attachment. The null test comes first because a null argument would
// otherwise compare equal to a button that has not been built.
void VarnixAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == keyboardSettingsButton.get())
        showMidiPlayDialog();
    else if (button == releaseLatchButton.get())
        releaseLatchedNotes();
    else if (button == midiThruButton.get())
        showMidiThruDialog();
}

void VarnixAudioProcessorEditor::releaseLatchedNotes()
{
    // The keyboard's tables belong to the audio thread: the release is posted and runs at
    // the start of its next block.
    auto& keyboard = processor.getKeyboardState();
    constexpr int latchOff = 1;
    // With the latch off there is nothing latched to let go, so no request is posted. The button
    // may still be visible for a moment after the click, until the audio thread has run the
    // release and the next tick has read the new counts.
    if (keyboard.getLatchMode() != latchOff)
        keyboard.requestReleaseHeldNotes();
}

// A second place where the synchronising flag falls, in case the pot's mouseUp does not arrive.
// Clearing a flag that is already clear changes nothing, so the sources need not know whether a
// drag was running.
void VarnixAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    const auto* source = e.eventComponent;
    if (source == this || source == helpButton.get() || source == stepLengthPot.get() ||
        source == exportButton.get())
        setAllStepLengthQuietly (false);
}

// Receives presses on the window itself as well as on the widgets it listens to, so eventComponent
// decides what was meant. The null tests beside the comparisons make sure that the widget really
// exists.
void VarnixAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == stepLengthPot.get() && stepLengthPot != nullptr)
    {
        // While set, the processor makes every section's count follow "steplength": a
        // right-button drag of the pot synchronises them all.
        if (e.mods.isRightButtonDown())
            setAllStepLengthQuietly (true);
    }
    else if (e.eventComponent == exportButton.get() && exportButton != nullptr)
    {
        // Any press but a right one (in the stand-alone edition any press) frees the next
        // export, also after a drag that produced no file.
        if (editoraccess::isStandaloneEdition (processor))
            onExternalDragFinished();
        else
            handleMidiExportSourceMouseDown (e);
    }
}

void VarnixAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == stepLengthPot.get() && stepLengthPot != nullptr)
    {
        // Done for any released button, not just the right one, so that the flag cannot outlast
        // the gesture.
        setAllStepLengthQuietly (false);
    }
    else if (e.eventComponent == helpButton.get() && helpButton != nullptr)
    {
        // A mouse-up's modifiers name the button that was released.
        if (e.mods.isRightButtonDown())
            chooseUserManual();
        else
            openUserManual();
    }
}

// This event comes repeatedly while the mouse moves, so startMidiExportDrag is called many times
// in one drag. Starting just one export is up to that function, together with the reset that
// mouseDown makes at the next press.
void VarnixAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != exportButton.get() || exportButton == nullptr)
        return;

    // Works on a copy of the pattern and keyboard: the offline render changes what it plays.
    startMidiExportDrag (e, processor, makePatternExportRequest);
}

// Sets the step count of all eight sections and the main count to 16. The pot's own double-click
// return is switched off for this purpose, as it would move the main count alone.
void VarnixAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent != stepLengthPot.get() || stepLengthPot == nullptr)
        return;

    auto& state = processor.getStateTree();
    auto* undo = processor.getUndoManager();
    // The list holds pointers, so the identifiers are not copied. The main "steplength" comes
    // last, after all the sections have their new value. For example, a section at 12 is set to 16
    // with an undo entry, while one already at 16 merely sends its change message and adds nothing
    // to undo.
    for (const auto* id :
         { &StateIds::stepLengthOn, &StateIds::stepLengthPitch, &StateIds::stepLengthOctave,
           &StateIds::stepLengthDuration, &StateIds::stepLengthVelocity, &StateIds::stepLengthSwing,
           &StateIds::stepLengthDivider, &StateIds::stepLengthNoteRepeat, &StateIds::stepLength })
    {
        // A count already at 16 is written all the same: the tree stays silent about an
        // unchanged value, so its listeners (the engine among them) are told explicitly.
        if (state.getProperty (*id) == juce::var (maximumStepCount))
            state.sendPropertyChangeMessage (*id);
        else
            state.setProperty (*id, maximumStepCount, undo);
    }
}

// Saves the choice of the following pattern straight into the current pattern's stored data, in
// addition to the attachment's write to the state tree. Each early return stands for a case with
// nothing to save: a load in progress, no user pattern, or a value that is already stored.
void VarnixAudioProcessorEditor::applyNextPatternToStore()
{
    // A load or refresh writing "nextpattern" moves the box through its attachment: that
    // is the stored value arriving, not a choice to store.
    if (nextPatternBox == nullptr || processor.isLoadingPattern())
        return;

    const auto chosen = nextPatternBox->getSelectedId();
    const auto pattern = editoraccess::getCurrentPattern (processor);

    // Only a loaded user pattern has a stored "nextpattern" of its own (the internal
    // blocks 0 and 17 are not the user's).
    if (pattern < 1 || pattern > 16 || processor.getStoredValue (pattern, StateIds::patternNo) <= 0.0f)
        return;

    // The stored form is a float with its own encoding per property, so it is converted back to an
    // item id before the comparison. With pattern 3 current and "p 5" chosen, chosen is 5; if the
    // store also yields 5, nothing is written and neither the host nor the device is bothered.
    const auto stored = (int)VarnixAudioProcessor::fromStoredValue (
        StateIds::nextPattern, processor.getStoredValue (pattern, StateIds::nextPattern));
    if (stored == chosen)
        return;

    // The store has to be updated before the host or the device is told below, because what they
    // save is the changed pattern.
    processor.setStoredValue (pattern, StateIds::nextPattern,
                              VarnixAudioProcessor::toStoredValue (StateIds::nextPattern, chosen));

    // The stand-alone edition keeps its patterns in the host's project: no device to
    // tell, but the host, which must save the changed pattern.
    if (editoraccess::isStandaloneEdition (processor))
        processor.markHostStateChanged();
    else
        processor.getDeviceSession().storePatternInDevice (pattern, false, 0);
}

void VarnixAudioProcessorEditor::applyScaleKeysSelection (int mask)
{
    // During construction and while a pattern load writes the tree the keys only follow it.
    if (!layoutReady || processor.isLoadingPattern())
        return;

    // Written with the undo manager, so a change of the selected notes can be undone like an edit
    // made through an attachment.
    processor.getStateTree().setProperty (StateIds::scaleNotes, mask, processor.getUndoManager());
}

// Starts the learning of a mapping target for one automation row, given from 0 to 7. Rows whose
// mode is not the live target are ignored. At most one row learns at a time, so the others are
// stopped afterwards.
void VarnixAudioProcessorEditor::startMappingForRow (int row)
{
    if (row < 0 || row >= automationRowCount)
        return;

    constexpr int liveTarget = 0;
    if (readIntProperty (familyMember (Family::automationMode, row + 1)) != liveTarget)
        return;

    // The device counts rows from 1, because 0 means that no row is being mapped. For row 2 it is
    // sent 3, and then rows 1, 2 and 4 to 8 are told to stop.
    processor.getDeviceSession().startMapping (row + 1);

    // The other rows' running learns end, with learnSweepGuard set so that their stop
    // callbacks do not tell the device that no track is mapped any more.
    const juce::ScopedValueSetter<bool> guard (learnSweepGuard, true);
    // The guard returns to its former value when the function ends, so it covers just this loop.
    // Without it, stopping a row that was still learning would reach stopMappingForRow, and its 0
    // would cancel the mapping started a moment ago.
    for (int n = 1; n <= automationRowCount; ++n)
        if (n != row + 1)
            if (auto* other = getAutomationRow (n))
                other->stopMappingCountdown();
}

// Tells the device that mapping has ended, by sending row 0. This applies to a row stopped on its
// own; during the sweep in startMappingForRow learnSweepGuard holds the message back, since
// another row has just taken over.
void VarnixAudioProcessorEditor::stopMappingForRow (int row)
{
    if (row < 0 || row >= automationRowCount)
        return;

    constexpr int liveTarget = 0;
    if (readIntProperty (familyMember (Family::automationMode, row + 1)) == liveTarget && !learnSweepGuard)
        processor.getDeviceSession().startMapping (0);
}

//==============================================================================
// The one dialog over the editor.

bool VarnixAudioProcessorEditor::openDialog (std::unique_ptr<UIDialog> dialog)
{
    // Takes over the dialog in either case: when one is already open, the refused dialog is
    // destroyed on return. The result tells the caller whether it was shown.
    if (dialogOpen || dialog == nullptr)
        return false;

    currentDialog = std::move (dialog);
    // The dialog component covers the whole editor, whatever the size of its visible panel, so it
    // lies over the header and the other controls while it is open.
    currentDialog->setBounds (getLocalBounds());
    addAndMakeVisible (*currentDialog);
    dialogOpen = true;
    return true;
}

// The callback given to every dialog opened here. The safe pointer becomes null when the editor is
// deleted, so a close that arrives later does nothing instead of calling into a destroyed window.
std::function<void()> VarnixAudioProcessorEditor::makeDialogCloseCallback()
{
    return [editor = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)]
    {
        if (editor != nullptr)
            editor->onDialogClosed();
    };
}

// Takes the dialog out of the window and then applies what it left behind. A second close for the
// same dialog finds currentDialog empty and returns.
void VarnixAudioProcessorEditor::onDialogClosed()
{
    if (currentDialog == nullptr)
        return;

    // What a closed dialog leaves to the window is read here, before it goes.
    bool renderModeChanged = false, globalScaleChanged = false;
    int renderMode = 0;
    // The cast yields null for every other kind of dialog; the flags then keep their false values
    // and the common call at the end reports that nothing changed.
    if (auto* settings = dynamic_cast<UIDialogSettings*> (currentDialog.get()))
    {
        renderModeChanged = settings->isRenderModeChanged();
        renderMode = settings->getSelectedRenderMode();
        globalScaleChanged = settings->isGlobalScaleChanged();
    }

    removeChildComponent (currentDialog.get());
    // Moving the dialog to closedDialog empties currentDialog without destroying anything, so the
    // window can open another dialog at once while the old one is still finishing its handler.
    closedDialog = std::move (currentDialog);
    dialogOpen = false;

    // The dialog may be inside one of its own handlers now: it goes on the next turn.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)]
                                     {
                                         if (editor != nullptr)
                                             editor->closedDialog.reset();
                                     });

    // Comes last, when the dialog is out of the window and dialogOpen is false again. The results
    // travel as local copies, so this step does not depend on the dialog any more.
    applySettingsDialogResults (renderModeChanged, renderMode, globalScaleChanged);
}

//==============================================================================
// Dialogs behind the header buttons. Each is the one place its button reaches; the
// pattern initialisation and the quick-start guide are in EditorDialogs.cpp.

void VarnixAudioProcessorEditor::showApplicationInformationDialog()
{
    // openDialog makes the same test, but by then the new dialog would have been constructed in
    // full, only to be thrown away. The early return here, and in the functions below, avoids that
    // work.
    if (dialogOpen)
        return;

    // The stand-alone edition has no device session to ask, so the dialog gets 0 as the device
    // version there.
    const auto deviceVersion = editoraccess::isStandaloneEdition (processor)
                                   ? 0
                                   : processor.getDeviceSession().getDeviceVersion();
    openDialog (std::make_unique<UIDialogApplicationInformation> ("dialogApplicationInformation", theme, skin,
                                                                  *messageBoxContext, makeDialogCloseCallback(),
                                                                  *statusBarHandler, deviceVersion));
}

void VarnixAudioProcessorEditor::showMidiControllersDialog (int deviceId)
{
    if (dialogOpen)
        return;

    openDialog (std::make_unique<UIDialogMidiControllers> ("dialogMidiController", processor, theme, skin,
                                                           lookAndFeelBase, *messageBoxContext,
                                                           makeDialogCloseCallback(), statusBarHandler.get(),
                                                           deviceId));
}

void VarnixAudioProcessorEditor::showMappingDialog()
{
    if (dialogOpen)
        return;

    openDialog (std::make_unique<UIDialogMapping> ("dialogMapping", processor, theme, skin, lookAndFeelBase,
                                                   *messageBoxContext, makeDialogCloseCallback(),
                                                   statusBarHandler.get()));
}

void VarnixAudioProcessorEditor::showGlobalSettingsDialog()
{
    if (dialogOpen)
        return;

    // Besides the processor this dialog receives the window itself. Its changes to the render mode
    // and the global scale are not applied from here: onDialogClosed reads them once the dialog
    // closes.
    openDialog (std::make_unique<UIDialogSettings> ("dialogGlobalSettings", processor, theme, skin, lookAndFeelPoti,
                                                    lookAndFeelEditLabel, *messageBoxContext,
                                                    makeDialogCloseCallback(), *this, *statusBarHandler));
}

void VarnixAudioProcessorEditor::showMidiPlayDialog()
{
    if (dialogOpen)
        return;

    // Below the "midi play" button; the dialog fixes its own height.
    const auto button = layout.get ("BOUNDS_KEYBOARD_SETTINGS");
    // The rectangle is in unscaled layout units, like the button's. With the button's left edge at
    // 500 and its bottom at 60, the panel starts at x 340 and y 62 and is 320 wide, so it is
    // centred on that left edge.
    openDialog (std::make_unique<UIDialogKeyboardMode> (
        "dialogKeyboardMode", processor, theme, skin, lookAndFeelPoti, lookAndFeelEditLabel, *messageBoxContext,
        makeDialogCloseCallback(), statusBarHandler.get(),
        juce::Rectangle<int> (button.getX() - 160, button.getBottom() + 2, 320, 370)));
}

void VarnixAudioProcessorEditor::showMidiThruDialog()
{
    if (dialogOpen)
        return;

    const auto button = layout.get ("BOUNDS_MIDI_THRU");
    // Placed like the midi play dialog, 2 units under its own button, but starting 90 units to the
    // left of it: a button at x 500 gives a panel from 410 to 710.
    openDialog (std::make_unique<UIDialogMidiThru> ("dialogMidiThru", processor, theme, skin, *messageBoxContext,
                                                    makeDialogCloseCallback(), statusBarHandler.get(),
                                                    juce::Rectangle<int> (button.getX() - 90, button.getBottom() + 2,
                                                                          300, 200)));
}
} // namespace varnix

/*
 * Builds and runs the dialog of midi thru switches from one table, kinds, whose index is shared by
 * the checkboxes, captions, attachments and saved values. The state tree holds the current flags:
 * attachments tie the checkboxes to it, while the load, all and none actions write to it directly.
 * Saving goes the other way, from the state tree to the stored settings and then to the
 * process-wide defaults. Layout is kept in unscaled units and is multiplied by the scale only when
 * controls are placed or text is drawn.
 */
#include "editor/dialogs/UIDialogMidiThru.h"

#include "editor/dialogs/DialogStyling.h"

#include "editor/dialogs/DefaultsStore.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

namespace varnix
{
namespace
{
    // One row ties together everything a kind needs, so a new kind is a new row plus a matching
    // numKinds. The property is kept as an address and read only when a dialog uses it, so filling
    // the table does not depend on the identifiers having been constructed first.
    struct ThruKind
    {
        const char* checkboxId;
        const char* caption;
        // Must equal the key buildLayoutTable sets. The first six are set from this field, but the
        // last is written there as the literal "consumed".
        const char* layoutKey;
        const juce::Identifier* property;
        const char* settingsKey;
        // Pointer to a member of AppSettings, applied to the live settings object as
        // settings.*(defaultValue), so save and load can loop over the kinds instead of naming
        // each setting.
        AppSetting<bool> AppSettings::*defaultValue;
        const char* help;
    };

    // In the order of the dialog, of the saved keys and of the device's list.
    const ThruKind kinds[UIDialogMidiThru::numKinds] = {
        { "uiNotes", "note on/off:", "notes", &StateIds::midiThruNotes, "midi_thru_notes", &AppSettings::midiThruNotes,
          "en-/disable midi thru for note on/off events" },
        { "uiAftertouch", "aftertouch:", "aftertouch", &StateIds::midiThruAftertouch, "midi_thru_aftertouch",
          &AppSettings::midiThruAftertouch, "en-/disable midi thru for aftertouch events" },
        { "uiPitchbend", "pitchbend:", "pitchbend", &StateIds::midiThruPitchbend, "midi_thru_pitchbend",
          &AppSettings::midiThruPitchbend, "en-/disable midi thru for pitchbend events" },
        { "uiModwheel", "modwheel:", "modwheel", &StateIds::midiThruModwheel, "midi_thru_modwheel",
          &AppSettings::midiThruModwheel, "en-/disable midi thru for modwheel events" },
        { "uiControllerChange", "controller change (#cc):", "controllerchange", &StateIds::midiThruCc, "midi_thru_cc",
          &AppSettings::midiThruCc, "en-/disable midi thru for controller change (#cc) events" },
        { "uiProgramChange", "program change:", "programchange", &StateIds::midiThruProgramChange,
          "midi_thru_programchange", &AppSettings::midiThruProgramChange,
          "en-/disable midi thru for program change events" },
        { "uiConsumed", "consumed by varnix:", "consumed", &StateIds::midiThruConsumed, "midi_thru_consumed",
          &AppSettings::midiThruConsumed,
          "en-/disable midi thru for midi notes or CCs which are assigned in the midi mapping manager to control "
          "varnix functions." },
    };

    // Index of the last row, and also the number of common kinds: loops that stop before it cover
    // 0 to 5. The row has to stay last, because isShown tests for numKinds - 1.
    constexpr int consumedKind = 6;
} // namespace

UIDialogMidiThru::UIDialogMidiThru (const juce::String& componentId, VarnixAudioProcessor& processorToUse,
                                    Theme& themeToUse, SkinDrawables& skinToUse, MessageBoxContext& owner,
                                    std::function<void()> closeCallbackToUse, StatusBarHandler* statusBarHandlerToUse,
                                    juce::Rectangle<int> areaToUse)
    : UIDialog (componentId, themeToUse, skinToUse, &owner, std::move (closeCallbackToUse)),
      processor (processorToUse),
      statusBarHandler (statusBarHandlerToUse),
      messageBoxContext (owner),
      area (areaToUse),
      withConsumed (processorToUse.getEdition() == Edition::standalone)
{
    backColour = backColour2 = theme->getColour ("backcolor-popup");
    borderColour = theme->getColour ("THEME_BORDERCOLOR_POPUP");

    textColour = theme->getColour ("fontcolor-main-enabled");
    contrastColour = theme->getColour ("fontcolor-main-contrast");
    savedColour = theme->getColour ("ACCENTCOLOR_GREEN_ENABLED");
    captionBackground = theme->getColour ("backcolor-popup");
    contrast = (bool)processor.getStateProperty (StateIds::highContrastMode);

    // Has to come before placeControls, which reads the rectangles, and it also replaces the
    // height of the area.
    buildLayoutTable();

    // All seven checkboxes are created, even when the consumed one is not shown, so that later
    // loops can dereference every slot. A hidden one is simply never added to the dialog.
    for (int k = 0; k < numKinds; ++k)
    {
        checkboxes[(size_t)k] = std::make_unique<UIImageButton> (kinds[k].checkboxId, *theme, *skin,
                                                                 juce::Rectangle<int> (0, 0, 18, 18), true,
                                                                 juce::RectanglePlacement::doNotResize);
        if (isShown (k))
            styleCheckbox (*checkboxes[(size_t)k]);
    }

    for (int k = 0; k < numKinds; ++k)
    {
        captions[(size_t)k] = std::make_unique<UIValueLabel> (juce::String (kinds[k].checkboxId) + "Caption", theme,
                                                              skin, 0, "THEME_FONT_DEFAULT_CAPTION");
        if (isShown (k))
            styleCaption (*captions[(size_t)k], kinds[k].caption);
    }

    saveButton = std::make_unique<UIBorderButton> ("uiSaveDefaults", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleActionButton (*saveButton, "save as defaults");
    loadButton = std::make_unique<UIBorderButton> ("uiLoadDefaults", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleActionButton (*loadButton, "load defaults");
    allButton = std::make_unique<UIBorderButton> ("uiSelectAllThru", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleActionButton (*allButton, "all");
    noneButton = std::make_unique<UIBorderButton> ("uiSelectNoneThru", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleActionButton (*noneButton, "none");

    // Needs the finished checkboxes. The hidden consumed checkbox is bound as well.
    for (int k = 0; k < numKinds; ++k)
        attachments[(size_t)k] = std::make_unique<ButtonAttachment> (
            processor.getStateTree(), *checkboxes[(size_t)k], *kinds[k].property, processor.getUndoManager());

    setStatusTexts();
    applyContrastMode();
    placeControls();

    // Registered last, so a property change can only arrive once the captions it restyles exist.
    processor.getStateTree().addListener (this);
}

UIDialogMidiThru::~UIDialogMidiThru()
{
    // Undoes the registrations before any member is destroyed, so neither the state tree nor a
    // child control can call into a half-destroyed dialog.
    processor.getStateTree().removeListener (this);

    for (auto& caption : captions)
        caption->removeMouseListener (this);
    for (auto* b : { saveButton.get(), loadButton.get(), allButton.get(), noneButton.get() })
        b->removeListener (this);

    // The attachments refer to the checkboxes, so they are released while those still exist.
    for (auto& a : attachments)
        a.reset();

    // A failure box was opened with a reference to this dialog, so it goes while the dialog is
    // still whole.
    messageBox.reset();
}

//==============================================================================
// Styling

void UIDialogMidiThru::styleCheckbox (UIImageButton& checkbox)
{
    addAndMakeVisible (checkbox);
    checkbox.setImages ("button-check-off", "button-check-off", "button-check-on", "button-check-on");
}

void UIDialogMidiThru::styleCaption (UIValueLabel& caption, const juce::String& text)
{
    caption.setColours ("backcolor-popup", "backcolor-popup", "fontcolor-main-enabled", "fontcolor-main-enabled",
                        "fontcolor-main-contrast");
    caption.setText (text);
    caption.setJustification (juce::Justification::centredRight);
    // Brings the caption's presses to mouseDown and mouseUp of the dialog; true includes events of
    // its nested children, which mouseDown then tells apart by eventComponent.
    caption.addMouseListener (this, true);
    addAndMakeVisible (caption);
}

void UIDialogMidiThru::styleActionButton (UIBorderButton& button, const juce::String& caption)
{
    button.setBorderWidth (1.0f);
    // These buttons trigger an action and keep no on/off state of their own.
    button.setClickingTogglesState (false);
    button.setTexts (caption, caption);
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED");
    button.addListener (this);
    addAndMakeVisible (button);
}

void UIDialogMidiThru::setStatusTexts()
{
    for (int k = 0; k < numKinds; ++k)
    {
        checkboxes[(size_t)k]->setStatusBarInfo (kinds[k].help, statusBarHandler);
        captions[(size_t)k]->setStatusBarInfo (kinds[k].help, statusBarHandler);
    }

    saveButton->setStatusBarInfo ("save the current settings as global defaults. the next time you load a fresh "
                                  "instance of varnix, these values will be applied.",
                                  statusBarHandler);
    loadButton->setStatusBarInfo ("load the global default settings. (will overwrite the current settings)",
                                  statusBarHandler);
    allButton->setStatusBarInfo ("enable midi thru for all midi messages.", statusBarHandler);
    noneButton->setStatusBarInfo ("disable midi thru for all 16 midi message.", statusBarHandler);
}

// Reaches the captions only. The heading picks its colour in paint, so a caller that changes
// contrast later must also repaint the dialog.
void UIDialogMidiThru::applyContrastMode()
{
    for (auto& caption : captions)
    {
        caption->setHighlighted (contrast);
        caption->repaint();
    }
}

//==============================================================================
// Layout

int UIDialogMidiThru::getDialogX()
{
    return (int)((float)area.getX() * getScale());
}

int UIDialogMidiThru::getDialogY()
{
    return (int)((float)area.getY() * getScale());
}

// Works in unscaled units relative to the area. The six common rows start at y + 66 and are 26
// apart, so the last is at y + 196. The buttons and the final height follow from the last row
// shown.
void UIDialogMidiThru::buildLayoutTable()
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int c = x + margin + column;

    layout.set ("HeadingDialog", x, y + 20, w, 20);

    int rowY = y + 66;
    for (int k = 0; k < consumedKind; ++k, rowY += 26)
        layout.set (kinds[k].layoutKey, c, rowY, 18, 18);

    // The loop leaves rowY one step past the sixth row, at y + 222; going back 26 gives y + 196.
    int lastRowY = rowY - 26;
    if (withConsumed)
    {
        // 36 instead of 26 sets the consumed row apart from the common ones, at y + 232.
        lastRowY += 36;
        layout.set ("consumed", c, lastRowY, 18, 18);
    }

    const int firstRowY = y + 66;
    layout.set ("selectallthru", c + 44, firstRowY + 10, 46, 18);
    layout.set ("selectnonethru", c + 44, firstRowY + 36, 46, 18);

    // Gives y + 248 without the consumed row and y + 284 with it. The 52 units leave space for the
    // "saved!" text, which sits 22 above the button.
    const int saveY = lastRowY + 52;
    layout.set ("SaveDefaults", x + 30, saveY, 110, 20);
    layout.set ("LoadDefaults", x + 30 + 110 + 20, saveY, 90, 20);
    layout.set ("Saved", x + 30, saveY - 22, 110, 20);

    // The height ends 20 below the load button: 248 + 20 + 20 = 288 for six rows, 324 for seven.
    area.setHeight (layout.get ("LoadDefaults").getBottom() + 20 - y);
}

// Rounds outwards, so a control never gets smaller than its scaled rectangle. At scale 1.25 an 18
// wide box at x 170 spans 212.5 to 235 and becomes 212 to 235, 23 wide.
juce::Rectangle<int> UIDialogMidiThru::scaled (juce::Rectangle<int> r) const
{
    const float s = getScale();
    return juce::Rectangle<float> ((float)r.getX() * s, (float)r.getY() * s, (float)r.getWidth() * s,
                                   (float)r.getHeight() * s)
        .getSmallestIntegerContainer();
}

void UIDialogMidiThru::placeControls()
{
    const float s = getScale();

    for (int k = 0; k < numKinds; ++k)
    {
        // Without the consumed row the layout holds no rectangle for that key.
        if (!isShown (k))
            continue;

        const auto box = scaled (layout.get (kinds[k].layoutKey));
        checkboxes[(size_t)k]->setBounds (box);

        // At scale 1 this is 150 - 20 - 8 = 122, so the caption starts 130 left of its box, 40
        // inside the dialog's left edge, and ends 8 before the box.
        const int width = (int)((float)(column - margin - gap) * s);
        captions[(size_t)k]->setBounds (box.getX() - width - gap, box.getY(), width, box.getHeight());
    }

    saveButton->setBounds (scaled (layout.get ("SaveDefaults")));
    loadButton->setBounds (scaled (layout.get ("LoadDefaults")));
    allButton->setBounds (scaled (layout.get ("selectallthru")));
    noneButton->setBounds (scaled (layout.get ("selectnonethru")));
}

void UIDialogMidiThru::resized()
{
    placeControls();
}

//==============================================================================
// Paint

void UIDialogMidiThru::paint (juce::Graphics& g)
{
    // The base paints first, so that the heading and the notice end up on top of it.
    UIDialog::paint (g);

    g.setFont (theme->getFont ("THEME_FONT_DIALOGHEADER"));
    g.setColour (contrast ? contrastColour : textColour);
    g.drawText ("midi thru settings", scaled (layout.get ("HeadingDialog")), juce::Justification::centred, true);

    if (savedNotice.isShown())
    {
        g.setColour (savedColour);
        g.setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION").boldened());
        g.drawText ("saved!", scaled (layout.get ("Saved")), juce::Justification::centred, true);
    }
}

//==============================================================================
// Mouse: a caption toggles its checkbox on release

void UIDialogMidiThru::mouseDown (const juce::MouseEvent& event)
{
    for (int k = 0; k < numKinds; ++k)
    {
        if (event.eventComponent == captions[(size_t)k].get())
        {
            pressedCaption = k;
            return;
        }
    }

    // Only the dialog's own presses reach the base: a press on another child (a checkbox
    // caption's nested part) is not a click outside the dialog.
    if (event.eventComponent == this)
        UIDialog::mouseDown (event);
}

void UIDialogMidiThru::mouseUp (const juce::MouseEvent& event)
{
    // Ignores a release without a caption press before it. The test for -1 must come first, as the
    // value is used as an index right after.
    if (pressedCaption < 0 || event.eventComponent != captions[(size_t)pressedCaption].get())
        return;

    auto* checkbox = checkboxes[(size_t)pressedCaption].get();
    pressedCaption = -1;
    // Goes through the checkbox's own click instead of setting the property here, so a caption and
    // its box take the same path to the state tree.
    checkbox->triggerClick();
}

//==============================================================================
// Actions

void UIDialogMidiThru::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        // The notice appears only after a successful save; on failure saveDefaults has already
        // opened the error box.
        if (!saveDefaults())
            return;

        savedNotice.show();
    }
    else if (button == loadButton.get())
    {
        loadDefaults();
    }
    else if (button == allButton.get())
    {
        setAllEventKinds (true);
    }
    else if (button == noneButton.get())
    {
        setAllEventKinds (false);
    }
}

bool UIDialogMidiThru::saveDefaults()
{
    std::vector<SettingRow> rows;
    std::array<int, numKinds> values {};

    for (int k = 0; k < numKinds; ++k)
    {
        // Each flag is read once and kept, so the stored row and the later default come from the
        // same value: 1 for notes gives the row "midi_thru_notes", "1" and the default true. The
        // consumed flag is included even where its checkbox is hidden.
        values[(size_t)k] = (int)integerOf (processor.getStateProperty (*kinds[k].property));
        rows.push_back ({ kinds[k].settingsKey, juce::String (values[(size_t)k]) });
    }

    const auto failure = storeSettingsAtomically (rows);

    // An empty text means success; any other is the message for the box. Returning here keeps the
    // process-wide defaults as they were.
    if (failure.isNotEmpty())
    {
        showSaveFailureBox (messageBox, messageBoxContext, *this, failure);
        return false;
    }

    auto& settings = getAppSettings();
    for (int k = 0; k < numKinds; ++k)
        (settings.*(kinds[k].defaultValue)).set (values[(size_t)k] != 0);

    return true;
}

// Writes to the state tree and not to the checkboxes, which follow through their attachments. The
// consumed flag is overwritten too, shown or not.
void UIDialogMidiThru::loadDefaults()
{
    auto& settings = getAppSettings();
    for (int k = 0; k < numKinds; ++k)
        processor.getStateTree().setProperty (*kinds[k].property, (settings.*(kinds[k].defaultValue)).get(),
                                              processor.getUndoManager());
}

// Stops before consumedKind, so the consumed flag keeps its value whichever button is used.
void UIDialogMidiThru::setAllEventKinds (bool on)
{
    for (int k = 0; k < consumedKind; ++k)
        processor.getStateTree().setProperty (*kinds[k].property, on, processor.getUndoManager());
}

void UIDialogMidiThru::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The kind flags arrive here as well, since they live in the same tree, but their checkboxes
    // are served by the attachments.
    if (property != StateIds::highContrastMode)
        return;

    contrast = (bool)processor.getStateProperty (StateIds::highContrastMode);
    applyContrastMode();
    repaint();
}

// Looks through the four action buttons only, so the id of a checkbox, like an unknown one, gives
// nullptr.
UIBorderButton* UIDialogMidiThru::getActionButton (const juce::String& componentId) const
{
    for (auto* b : { saveButton.get(), loadButton.get(), allButton.get(), noneButton.get() })
        if (b->getName() == componentId)
            return b;
    return nullptr;
}
} // namespace varnix

/*
 * Builds and runs a settings page for values shared by the whole process. Two function-local
 * tables drive much of it: one describes the pots, the other maps layout keys to unscaled bounds,
 * and controls are found again by component name. The constructor fills the layout table, builds
 * the controls and copies the current settings into them, in that order, because loading looks the
 * controls up. Closing stages the chosen values as rows, writes them in one database transaction
 * and only after a commit applies them to the running process; on failure the dialog stays open
 * with a message. A listener on the processor's state tree keeps the contrast mode current while
 * the dialog exists.
 */
#include "editor/dialogs/UIDialogSettings.h"

#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"

#include <cmath>

namespace varnix
{
namespace
{
    // The ids sit one above the flag they stand for: "no" is 1 and is stored as 0, "yes" is 2 and
    // is stored as 1. They start at 1 because a JUCE combo box uses id 0 for "nothing selected".
    constexpr int noId = 1, yesId = 2;
    // These values are also item ids: the render mode box is filled with the no/yes items, so
    // "yes" (2) is the same number as openGLRendering. Changing either pair of constants alone
    // would break that match.
    constexpr int softwareRendering = 1, openGLRendering = 2;
    constexpr int maximumCompensation = 2048;

    // The fourteen pots in the order they are built, loaded and stored.
    struct PotEntry
    {
        // The component name. findPot looks pots up by it, so the literals used for pairing, help
        // texts and swing ranges must be spelled exactly as in the table.
        const char* name;
        // Must be one of the keys that buildLayoutTable sets, since layoutControls asks for the
        // bounds of each pot by this key.
        const char* layoutKey;
        // In a min/max pair the min pot ends one step below the max pot's end, and the max pot
        // starts one step above the min pot's start. Octave, for example, has -2 to 1 and -1 to 2,
        // so whichever value one pot takes, the other still has room on the correct side.
        double minimum, maximum;
        const char* settingKey;
        // A pointer to the member of AppSettings that holds this value. It lets the same table row
        // serve loadSettings for reading and collectSettings for writing, without a branch per
        // pot.
        AppSetting<int> AppSettings::*value;
        // Used by resetToDefaults. For the paired pots it is the outer end of the range, so a
        // reset opens each randomization range fully.
        int factoryValue;
    };

    // The table is a function-local static, so it is built on first use and then shared by every
    // dialog in the process. Adding a pot means adding a row here, raising the array size, and
    // giving the row's layout key bounds in buildLayoutTable.
    const std::array<PotEntry, 14>& potEntries()
    {
        static const std::array<PotEntry, 14> entries { {
            { "octaveMinSettings", "BOUNDS_OCTAVE_MIN_SET", -2, 1, SettingsKeys::octaveRandomMin, &AppSettings::octaveRandomMin, -2 },
            { "octaveMaxSettings", "BOUNDS_OCTAVE_MAX_SET", -1, 2, SettingsKeys::octaveRandomMax, &AppSettings::octaveRandomMax, 2 },
            { "durationMinSettings", "BOUNDS_DURATION_MIN_SET", 0, 99, SettingsKeys::durationRandomMin, &AppSettings::durationRandomMin, 0 },
            { "durationMaxSettings", "BOUNDS_DURATION_MAX_SET", 1, 100, SettingsKeys::durationRandomMax, &AppSettings::durationRandomMax, 100 },
            { "durationDefault", "BOUNDS_DURATION_DEFAULT_SET", 0, 100, SettingsKeys::durationDefault, &AppSettings::durationDefault, 100 },
            { "velocityMinSettings", "BOUNDS_VELOCITY_MIN_SET", 0, 126, SettingsKeys::velocityRandomMin, &AppSettings::velocityRandomMin, 0 },
            { "velocityMaxSettings", "BOUNDS_VELOCITY_MAX_SET", 1, 127, SettingsKeys::velocityRandomMax, &AppSettings::velocityRandomMax, 127 },
            { "velocityDefault", "BOUNDS_VELOCITY_DEFAULT_SET", 0, 127, SettingsKeys::velocityDefault, &AppSettings::velocityDefault, 100 },
            { "swingMinSettings", "BOUNDS_SWING_MIN_SET", 0, 74, SettingsKeys::swingRandomMin, &AppSettings::swingRandomMin, 0 },
            { "swingMaxSettings", "BOUNDS_SWING_MAX_SET", 1, 75, SettingsKeys::swingRandomMax, &AppSettings::swingRandomMax, 75 },
            { "dividerMinSettings", "BOUNDS_DIVIDER_MIN_SET", 1, 3, SettingsKeys::dividerRandomMin, &AppSettings::dividerRandomMin, 1 },
            { "dividerMaxSettings", "BOUNDS_DIVIDER_MAX_SET", 2, 4, SettingsKeys::dividerRandomMax, &AppSettings::dividerRandomMax, 4 },
            { "noteRepeatMin", "BOUNDS_NOTEREPEAT_MIN_SET", 0, 6, SettingsKeys::noteRepeatRandomMin, &AppSettings::noteRepeatRandomMin, 0 },
            { "noteRepeatMax", "BOUNDS_NOTEREPEAT_MAX_SET", 1, 7, SettingsKeys::noteRepeatRandomMax, &AppSettings::noteRepeatRandomMax, 7 },
        } };
        return entries;
    }

    /** The number in the field's text (its digits; 0 without any), capped one above the
        largest allowed value so that longer texts cannot overflow. */
    int compensationValue (const juce::String& text)
    {
        // Characters other than digits are dropped before the number is read, so "-5" gives 5 and
        // an empty text gives 0. The cap keeps "too large" recognisable: "4096" comes back as
        // 2049, which callers can still tell from the allowed 2048.
        const auto value = text.retainCharacters ("0123456789").getLargeIntValue();
        return (int)juce::jmin (value, (juce::int64)maximumCompensation + 1);
    }
} // namespace

//==============================================================================
UIDialogSettings::UIDialogSettings (const juce::String& componentName, VarnixAudioProcessor& p, Theme& themeToUse,
                                    SkinDrawables& skinToUse, LookAndFeelUIPoti& potLookAndFeel,
                                    LookAndFeelUIEditLabel& editLabelLookAndFeel, MessageBoxContext& ownerContext,
                                    std::function<void()> close, ScaleFactorHandler& scaleHandler,
                                    StatusBarHandler& statusHandler)
    : UIDialog (componentName, themeToUse, skinToUse, &ownerContext, std::move (close)),
      processor (p),
      messageBoxOwner (ownerContext),
      scaleFactorHandler (scaleHandler),
      statusBarHandler (statusHandler),
      standalone (p.getEdition() == Edition::standalone)
{
    // The colours are looked up once here and kept for paint, which picks between the normal and
    // the contrast label colour by the highContrast flag.
    labelColour = theme->getColour ("fontcolor-main-enabled");
    labelContrastColour = theme->getColour ("fontcolor-main-contrast");
    headerColour = theme->getColour ("TEXTCOLOR_ENABLED");
    highContrast = (bool)processor.getStateTree().getProperty (StateIds::highContrastMode, false);

    buildLayoutTable();
    createControls (potLookAndFeel, editLabelLookAndFeel);

    // The interval box gets its stored value in loadSettings, so the swing ranges can be derived
    // from that box only afterwards.
    loadSettings();
    updateSwingRanges();
    setHelpTexts();
    if (compensation != nullptr)
        updateCompensationColours();

    // Registered last because valueTreePropertyChanged uses currentZoom without a null check; the
    // controls have to exist before a change can be reported.
    processor.getStateTree().addListener (this);
}

UIDialogSettings::~UIDialogSettings()
{
    // Detach first, so that no property change reaches a dialog whose controls are being taken
    // down.
    processor.getStateTree().removeListener (this);
    messageBox.reset();
    // The look-and-feel objects were passed in by reference and are not owned here. JUCE expects
    // components to let go of a look-and-feel before it is destroyed, so each control that was
    // given one is set back to none.
    for (auto& pot : pots)
        pot->setLookAndFeel (nullptr);
    for (auto& box : comboBoxes)
        box->setLookAndFeel (nullptr);
    if (compensation != nullptr)
        compensation->setLookAndFeel (nullptr);
}

//==============================================================================
void UIDialogSettings::buildLayoutTable()
{
    // All numbers are unscaled layout units; scaledLayout multiplies them by the current scale
    // when they are used. The keys are shared by layoutControls, which places the controls, and
    // paint, which puts each label on the row of its control, so moving an entry here moves both.
    layout.set ("BOUNDS_CURRENT_ZOOMFACTOR", 404, 164, 50, 20);
    layout.set ("BOUNDS_SELECT_ZOOM", 460, 164, 40, 20);
    layout.set ("BOUNDS_GLOBAL_SCALE_FACTOR", 404, standalone ? 200 : 204, 180, 20);
    layout.set ("BOUNDS_SWING_FADER_INTERVAL", 724, 270, 160, 20);
    layout.set ("BOUNDS_SHOW_INFO_TEXT", 724, 300, 60, 20);
    layout.set ("BOUNDS_INSTANT_PATTERN_SAVE", 724, 390, 60, 20);
    layout.set ("BOUNDS_RENDER_MODE", 724, 420, 60, 20);
    layout.set ("ONOFF_MOUSE_MODE", 724, 480, 160, 20);

    // The two editions show different rows, so some keys exist in one branch only and others get a
    // different y. The update check, for instance, is at 330 in the standalone edition and at 360
    // otherwise. Code that asks for an edition-specific key has to test the edition or the control
    // first.
    if (standalone)
    {
        layout.set ("BOUNDS_CHECK_FOR_UPDATE", 724, 330, 60, 20);
        layout.set ("BOUNDS_AUTOMATION_VALUE_OPTION", 724, 360, 80, 20);
        layout.set ("SEQUENCER_TRANSPORT_MODE", 724, 450, 140, 20);
    }
    else
    {
        layout.set ("BOUNDS_SHOW_TRACK_INFO", 724, 330, 60, 20);
        layout.set ("BOUNDS_CHECK_FOR_UPDATE", 724, 360, 60, 20);
        layout.set ("BOUNDS_AUTOMATION_VALUE_OPTION", 724, 450, 80, 20);
        layout.set ("BOUNDS_AUTOMATION_COMPENSATION", 724, 526, 50, 24);
    }

    // Pot rows: octave, duration, velocity, swing, divider, note repeat, then the two
    // initial values below them.
    const std::array<int, 8> rows = standalone ? std::array<int, 8> { 254, 302, 350, 398, 446, 494, 542, 590 }
                                               : std::array<int, 8> { 266, 312, 358, 404, 450, 496, 542, 588 };
    const std::array<const char*, 6> pairs { "OCTAVE", "DURATION", "VELOCITY", "SWING", "DIVIDER", "NOTEREPEAT" };
    // The first six rows belong to the pairs, in the order of the names: "VELOCITY" has index 2,
    // so in the standalone edition both its pots are at y 350, with min at x 400 and max at x 464.
    // The key is put together from the name and must match the layoutKey text in potEntries.
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        layout.set (juce::String ("BOUNDS_") + pairs[i] + "_MIN_SET", 400, rows[i], potiSize, potiSize);
        layout.set (juce::String ("BOUNDS_") + pairs[i] + "_MAX_SET", 464, rows[i], potiSize, potiSize);
    }
    layout.set ("BOUNDS_VELOCITY_DEFAULT_SET", 400, rows[6], potiSize, potiSize);
    layout.set ("BOUNDS_DURATION_DEFAULT_SET", 400, rows[7], potiSize, potiSize);

    layout.set ("BOUNDS_SAVE", 892, 660, 80, 20);
    layout.set ("BOUNDS_RESET_TO_DEFAULT", 120, 660, 116, 20);
    layout.set ("BOUNDS_INFO", 250, 670, 592, 30);
}

// Creates a box, makes it a child and hands ownership to comboBoxes. The returned reference stays
// valid when further boxes are added, because the vector holds unique pointers: growing it moves
// the pointers and leaves the boxes where they are. The name is what findComboBox searches for
// later.
UIComboBox& UIDialogSettings::addComboBox (const juce::String& name,
                                           const std::vector<std::pair<int, juce::String>>& items,
                                           LookAndFeelUIPoti& lookAndFeel)
{
    auto box = std::make_unique<UIComboBox> (name);
    addAndMakeVisible (*box);
    box->setLookAndFeel (&lookAndFeel);
    box->setLayoutSize (60, 20);
    // The pair holds the id first and the text second, while addItem takes them the other way
    // round. Ids must not be 0, which JUCE reserves for an empty selection.
    for (const auto& [id, text] : items)
        box->addItem (text, id);
    comboBoxes.push_back (std::move (box));
    return *comboBoxes.back();
}

// Gives the zoom, close and reset buttons their common look and adds them to the dialog. The
// caller keeps ownership, and can override single settings afterwards, as the reset button does
// with its text colours.
void UIDialogSettings::styleDialogButton (UIBorderButton& button, const juce::String& caption)
{
    addAndMakeVisible (button);
    // A plain push button: the look while pressed is its only "on" state.
    button.setClickingTogglesState (false);
    button.setBorderWidth (1.0f);
    button.setTexts (caption, {});
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED_COLORED");
}

// Builds the controls for the current edition and leaves out the ones it does not show, which is
// why lookups elsewhere tolerate a missing box. The pots must exist before the pairs are installed
// at the end, since installPairing receives references to them.
void UIDialogSettings::createControls (LookAndFeelUIPoti& potLookAndFeel,
                                       LookAndFeelUIEditLabel& editLabelLookAndFeel)
{
    currentZoom = std::make_unique<UIValueLabel> ("uiCurrentZoom", theme, skin, 4, "THEME_FONT_DEFAULT");
    addAndMakeVisible (*currentZoom);
    currentZoom->setColours ("backcolor-main", "backcolor-main", "VALUE_ALT_FONTCOLOR_ENABLED",
                             "VALUE_ALT_FONTCOLOR_DISABLED", "VALUE_ALT_FONTCOLOR_CONTRAST");
    currentZoom->setHighlighted (highContrast);
    currentZoom->setIntValue ((int)(getScale() * 100.0f));

    for (int i = 0; i < (int)zoomButtons.size(); ++i)
    {
        // The factor follows from the index in steps of 25 percent: button 0 is 75%, button 2 is
        // 75 + 50 = 125% and passes 1.25 to the handler.
        auto& button = zoomButtons[(size_t)i];
        button = std::make_unique<UIBorderButton> ("uiZoomOption" + juce::String (i), *theme, *skin,
                                                   "THEME_FONT_DEFAULT", true);
        const auto percent = 75 + 25 * i;
        styleDialogButton (*button, juce::String (percent) + "%");
        // The percentage is captured by value because the loop variable is gone when the button is
        // clicked. The button only reports the wish to the handler; the label with the current
        // zoom is refreshed in resized.
        button->onClick = [this, percent] { scaleFactorHandler.scaleFactorChanged ((float)percent / 100.0f); };
    }

    // The ids are the percentages themselves, so the stored setting can be selected directly as an
    // id. The selection of 100 is a starting value that loadSettings replaces.
    addComboBox ("uiGlobalScaleFactor",
                 { { 100, "100% (default)" }, { 90, "90%" }, { 80, "80%" }, { 70, "70%" }, { 60, "60%" }, { 50, "50%" } },
                 potLookAndFeel)
        .setSelectedId (100, juce::sendNotificationAsync);
    // The id doubles as the step width: 1 or 25. installPairing and updateSwingRanges calculate
    // with it directly, so an added item needs an id that is its real interval, and
    // updateSwingRanges would have to accept it too. The component name is used in this spelling
    // by every lookup.
    auto& swingInterval = addComboBox ("swingIncremet", { { 1, "1 (fine)" }, { 25, "25 (0%, 25%, 50%, 75%)" } },
                                       potLookAndFeel);
    swingInterval.setSelectedId (1, juce::sendNotificationAsync);
    // Keeps the swing pots' ranges and steps in line with the interval whenever the user picks
    // another one.
    swingInterval.onChange = [this] { updateSwingRanges(); };

    const std::vector<std::pair<int, juce::String>> yesNo { { noId, "no" }, { yesId, "yes" } };
    addComboBox ("uiShowInfoText", yesNo, potLookAndFeel);
    if (!standalone)
        addComboBox ("uiShowTrackInfo", yesNo, potLookAndFeel);
    addComboBox ("uiCheckForUpdate", yesNo, potLookAndFeel);
    addComboBox ("uiAutomationValueOption", { { 1, "pots" }, { 2, "faders" } }, potLookAndFeel);
    addComboBox ("uiInstantPatternSave", yesNo, potLookAndFeel);
    addComboBox ("uiRenderMode", yesNo, potLookAndFeel);
    if (standalone)
        addComboBox ("uiSequencerTransportMode", { { 1, "sample rate" }, { 2, "time code" } }, potLookAndFeel);
    addComboBox ("uiOnOffMouseMode", { { 1, "cycle on/con/off (default)" }, { 2, "left: on/off, right: con/off" } },
                 potLookAndFeel);

    // The field is created only outside the standalone edition. The pointer stays null otherwise,
    // so each method that uses it checks it first.
    if (!standalone)
    {
        compensation = std::make_unique<UIEditLabel> ("uiAutomationCompensation", theme, "THEME_FONT_HEADER");
        addAndMakeVisible (*compensation);
        compensation->setJustificationType (juce::Justification::centred);
        // Leaving the field keeps what was typed.
        compensation->setEditable (true, true, false);
        compensation->setLookAndFeel (&editLabelLookAndFeel);
        // Four digits still allow numbers up to 9999, so the upper limit of 2048 has to be
        // enforced separately in validateCompensation.
        compensation->setInputRestrictions (4, "0123456789");
        compensation->setWholeNumberField();
        compensation->onTextChange = [this] { validateCompensation(); };
    }

    for (const auto& entry : potEntries())
    {
        auto pot = std::make_unique<UIPoti> (
            entry.name, theme, "THEME_FILE_POTI32_ENABLED", "THEME_FILE_POTI32_ENABLED",
            "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_ENABLED", "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_ENABLED",
            "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_ENABLED",
            "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_DISABLED", 4, 4, 3, true, "THEME_FONT_DEFAULT");
        addAndMakeVisible (*pot);
        pot->setLookAndFeel (&potLookAndFeel);
        pot->setLayoutSize (potiSize, potiSize);
        // For the two swing pots this range is provisional; the block after the loop replaces it
        // with one that fits the interval.
        pot->setRange (entry.minimum, entry.maximum, 1.0);
        pots.push_back (std::move (pot));
    }
    {
        // The swing pots move in steps of the current process-wide interval until the box
        // says otherwise.
        const auto s = juce::jlimit (1, 25, getAppSettings().swingFaderInterval.get() == 25 ? 25 : 1);
        // Each range leaves one step for the partner: with an interval of 25 the min pot runs from
        // 0 to 50 and the max pot from 25 to 75.
        findPot ("swingMinSettings")->setRange (0.0, 75.0 - s, (double)s);
        findPot ("swingMaxSettings")->setRange ((double)s, 75.0, (double)s);
    }

    closeButton = std::make_unique<UIBorderButton> ("uiClose", *theme, *skin, "THEME_FONT_DEFAULT", true);
    styleDialogButton (*closeButton, "close");
    // Closing is also the save. If the values cannot be stored, the dialog stays open so that the
    // user's input is not lost.
    closeButton->onClick = [this]
    {
        if (saveSettings())
            closeDialog(); // may delete this dialog: nothing follows
    };

    resetButton = std::make_unique<UIBorderButton> ("uiResetToDefault", *theme, *skin, "THEME_FONT_DEFAULT", true);
    styleDialogButton (*resetButton, "reset to defaults");
    // Replaces the text colours that styleDialogButton has just set, so it has to come after that
    // call.
    resetButton->setTextColourKeys ("ACCENTCOLOR_RED_ENABLED", "ACCENTCOLOR_RED_DISABLED", "ACCENTCOLOR_RED_ENABLED",
                                    "ACCENTCOLOR_RED_DISABLED");
    // This changes the controls only. The reset values reach the database and the process when the
    // dialog is closed and saved.
    resetButton->onClick = [this] { resetToDefaults(); };

    infoText = std::make_unique<UICaption> ("uiInfoText", *theme, juce::String(), juce::Justification::centred,
                                            "THEME_FONT_HEADER", "TEXTCOLOR_ENABLED", "fontcolor-main-disabled",
                                            "TEXTCOLOR_CONTRAST");
    addAndMakeVisible (*infoText);
    infoText->setText ("settings from this area serve as default values for all instances of varnix");

    // The results of findPot are dereferenced without a check, so these names must match
    // potEntries. The note repeat pots carry no "Settings" suffix.
    installPairing (*findPot ("octaveMinSettings"), *findPot ("octaveMaxSettings"), false);
    installPairing (*findPot ("durationMinSettings"), *findPot ("durationMaxSettings"), false);
    installPairing (*findPot ("velocityMinSettings"), *findPot ("velocityMaxSettings"), false);
    installPairing (*findPot ("swingMinSettings"), *findPot ("swingMaxSettings"), true);
    installPairing (*findPot ("dividerMinSettings"), *findPot ("dividerMaxSettings"), false);
    installPairing (*findPot ("noteRepeatMin"), *findPot ("noteRepeatMax"), false);
}

// Keeps the two pots of a pair apart by pushing the partner one step away when a pot reaches or
// passes it. With max at 60, moving min to 70 sets max to 71; the max pot's rule then finds 71
// above 70 and does nothing, so the pushes end there. The handlers hold references to both pots,
// which therefore must live equally long; the dialog owns them all.
void UIDialogSettings::installPairing (UIPoti& minPot, UIPoti& maxPot, bool swing)
{
    // Each push is sent on asynchronously: the partner's own rule then runs in turn. The
    // ranges leave room for the partner, so a pair always ends with min < max.
    auto step = [this, swing] { return swing ? juce::jmax (1, selectedId ("swingIncremet")) : 1; };
    minPot.onValueChange = [&minPot, &maxPot, step]
    {
        if (minPot.getValue() >= maxPot.getValue())
            maxPot.setValue (minPot.getValue() + step(), juce::sendNotificationAsync);
    };
    maxPot.onValueChange = [&minPot, &maxPot, step]
    {
        // The mirror case: with min at 30, moving max down to 20 sets min to 19.
        if (maxPot.getValue() <= minPot.getValue())
            minPot.setValue (maxPot.getValue() - step(), juce::sendNotificationAsync);
    };
}

// Attaches the status bar texts by component name, so it must run after createControls. Some
// wordings differ between the editions, which is why several texts are chosen by the standalone
// flag.
void UIDialogSettings::setHelpTexts()
{
    auto* handler = &statusBarHandler;
    auto help = [this, handler] (const char* name, const juce::String& text)
    {
        // The cast goes from the component to its StatusBarInfo side. A name that has no control
        // in this edition, or whose control has no such side, is passed over silently, so a
        // misspelled name shows up only as a missing text.
        if (auto* info = dynamic_cast<StatusBarInfo*> (findControl (name)))
            info->setStatusBarInfo (text, handler);
    };

    if (standalone)
    {
        help ("uiGlobalScaleFactor",
              "set Varnix's global ui scale factor. try lower values if you're running display scale factor above "
              "100% in your operating system and Varnix's plugin window doesn't fit entirely on your screen.");
        help ("swingIncremet", "set the swing fader interval that is used as default value in each instance of Varnix.");
    }
    else
    {
        help ("uiGlobalScaleFactor",
              "set varnix's global ui scale factor. try lower values if you're running display scale factor above "
              "100% in your operating system and varnix's plugin window doesn't fit entirely on your screen.");
        help ("swingIncremet", "set the swing fader interval that is used as default value in each instanz of varnix.");
        help ("uiAutomationCompensation",
              "the automation has a latency in size of the buffer size of the audio driver. therefore enter at least "
              "the buffer size in samples to get a tight automation.");
    }

    const std::array<std::pair<const char*, const char*>, 14> potTexts { {
        { "octaveMinSettings", "set the global default min value for octave randomization." },
        { "octaveMaxSettings", "set the global default max value for octave randomization." },
        { "durationMinSettings", "set the global default min value for duration randomization." },
        { "durationMaxSettings", "set the global default max value for duration randomization." },
        { "velocityMinSettings", "set the global default min value for velocity randomization." },
        { "velocityMaxSettings", "set the global default max value for velocity randomization." },
        { "swingMinSettings", "set the global default min value for swing randomization." },
        { "swingMaxSettings", "set the global default max value for swing randomization." },
        { "dividerMinSettings", "set the global default min value for divider randomization." },
        { "dividerMaxSettings", "set the global default max value for divider randomization." },
        { "noteRepeatMin", "set the global default min value for note-repeat randomization." },
        { "noteRepeatMax", "set the global default max value for note-repeat randomization." },
        { "durationDefault", "set the global default value for duration." },
        { "velocityDefault", "set the global default value for velocity." },
    } };
    for (const auto& [name, text] : potTexts)
        help (name, text);

    help ("uiResetToDefault", standalone ? "reset all values on this page to factory defaults."
                                         : "reset all values on this page to factory defaults");
    help ("uiCheckForUpdate", standalone ? "set whether Varnix automatically checks for updates."
                                         : "set whether varnix automatically checks for updates.");
    help ("uiAutomationValueOption", "set the control type for automation values.");
    help ("uiInstantPatternSave", standalone ? "set whether patterns are saved immediately on each value change."
                                             : "set whether the current pattern get stored automatically when changes "
                                               "took place.");
    help ("uiShowInfoText", standalone ? "set whether tooltips are shown in Varnix's status bar."
                                       : "set whether tooltips are shown in varnix's status bar.");
    help ("uiRenderMode", "enable open-gl gui rendering. (should improve gui render performance on machines with "
                          "discrete graphic chips. can slow down render performance on onboard graphic chips.)");
    help ("uiOnOffMouseMode", "activate the alternative mouse mode for the note on/off/con toggle buttons.");
    if (standalone)
        help ("uiSequencerTransportMode", "use timecode transport when syncing your DAW as a slave to an external master.");
    for (auto& button : zoomButtons)
        button->setStatusBarInfo ("Set the ui zoom factor to this specific value", handler);
}

//==============================================================================
juce::Component* UIDialogSettings::findControl (const juce::String& name) const
{
    // Searches the direct children in order and returns the first match, so component names must
    // be unique within the dialog. The result is null when nothing matches.
    for (auto* child : getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// Null if there is no child of that name or if it is a control of another type.
UIPoti* UIDialogSettings::findPot (const juce::String& name) const
{
    return dynamic_cast<UIPoti*> (findControl (name));
}

UIComboBox* UIDialogSettings::findComboBox (const juce::String& name) const
{
    return dynamic_cast<UIComboBox*> (findControl (name));
}

UIBorderButton* UIDialogSettings::getZoomButton (int index) const
{
    // Any index outside the array gives null, so a caller can probe without knowing how many
    // buttons there are.
    return index >= 0 && index < (int)zoomButtons.size() ? zoomButtons[(size_t)index].get() : nullptr;
}

// 0 stands both for a box that does not exist in this edition and for one without a selection; the
// items themselves use ids from 1 upwards.
int UIDialogSettings::selectedId (const char* name) const
{
    const auto* box = findComboBox (name);
    return box != nullptr ? box->getSelectedId() : 0;
}

// A missing pot reads as 0, which is also a valid value for several pots, so callers cannot tell
// the two apart.
int UIDialogSettings::potValue (const char* name) const
{
    const auto* pot = findPot (name);
    // The fraction is dropped, toward zero.
    return pot != nullptr ? (int)pot->getValue() : 0;
}

int UIDialogSettings::getSelectedRenderMode() const
{
    return selectedId ("uiRenderMode");
}

//==============================================================================
void UIDialogSettings::loadSettings()
{
    // Copies the current values into the controls and notes each one in initialValues under its
    // settings key. collectSettings compares against these notes to find out whether the render
    // mode or the global scale was changed.
    auto& settings = getAppSettings();
    auto select = [this] (const char* name, const char* key, int value)
    {
        // Noted even if the box does not exist, and taken from the setting, not from what the box
        // ends up showing.
        initialValues[key] = value;
        if (auto* box = findComboBox (name))
            box->setSelectedId (value, juce::sendNotificationAsync);
    };
    auto selectFlag = [this] (const char* name, const char* key, bool value)
    {
        // The note holds the flag as 0 or 1, whereas the box works with the ids 1 and 2; compare
        // like with like when using it.
        initialValues[key] = value ? 1 : 0;
        if (auto* box = findComboBox (name))
            box->setSelectedId (value ? yesId : noId, juce::sendNotificationAsync);
    };

    select ("uiGlobalScaleFactor", SettingsKeys::globalScaleFactor, settings.globalScaleFactor.get());
    select ("swingIncremet", SettingsKeys::swingFaderInterval, settings.swingFaderInterval.get());
    selectFlag ("uiShowInfoText", SettingsKeys::showInfoText, settings.showInfoText.get());
    if (!standalone)
        selectFlag ("uiShowTrackInfo", SettingsKeys::showTrackInfo, settings.showTrackInfo.get());
    selectFlag ("uiCheckForUpdate", SettingsKeys::checkForUpdate, settings.checkForUpdate.get());
    selectFlag ("uiInstantPatternSave", SettingsKeys::instantPatternSave, settings.instantPatternSave.get());
    select ("uiRenderMode", SettingsKeys::guiRenderMode, settings.guiRenderMode.get());
    select ("uiOnOffMouseMode", SettingsKeys::onOffMouseMode, settings.onOffMouseMode.get());
    // The transport mode is held by the processor class as one value for the process, outside
    // AppSettings, so it is read from there and written back there in collectSettings.
    if (standalone)
        select ("uiSequencerTransportMode", SettingsKeys::sequencerTransportMode,
                VarnixAudioProcessor::sequencerTransportMode().load());
    select ("uiAutomationValueOption", SettingsKeys::automationValueOption, settings.automationValueOption.get());

    for (const auto& entry : potEntries())
    {
        // entry.value is a pointer to a member, so this picks the right setting of the settings
        // object for the row, for example velocityDefault.
        const auto value = (settings.*(entry.value)).get();
        initialValues[entry.settingKey] = value;
        // With notification: the pair's rule may move the partner afterwards.
        findPot (entry.name)->setValue ((double)value, juce::sendNotificationSync);
    }

    if (compensation != nullptr)
    {
        // This value comes from the processor's sequencer configuration and not from AppSettings;
        // the row staged for it in collectSettings writes back to the same place.
        const auto value = (int)processor.getSequencerConfig().automationCompensation.get();
        initialValues[SettingsKeys::automationCompensation] = value;
        // The synchronous notification lets validateCompensation check a loaded text by the same
        // rules as a typed one.
        compensation->setText (juce::String (value), juce::sendNotificationSync);
    }
}

// Turns the controls into rows of settings key, text for the database and a function that sets the
// live value. Nothing is written or applied here, but renderModeChanged and globalScaleChanged are
// updated as a side effect. The apply functions hold references to the settings and in one case to
// this dialog, so the rows must be used up while the dialog exists.
std::vector<UIDialogSettings::PendingSetting> UIDialogSettings::collectSettings()
{
    auto& settings = getAppSettings();
    std::vector<PendingSetting> rows;

    const auto renderMode = selectedId ("uiRenderMode");
    renderModeChanged = renderMode != initialValues[SettingsKeys::guiRenderMode];
    // Only a switch to OpenGL asks for the reset message: going from 1 to 2 adds this row, going
    // from 2 to 1 just sets the changed flag. The selected mode has no row of its own here;
    // getSelectedRenderMode hands it out.
    if (renderModeChanged && renderMode == openGLRendering)
        rows.push_back ({ SettingsKeys::showOpenGLResetMessage, "1",
                          [&settings] { settings.showOpenGLResetMessage.set (true); } });

    if (compensation != nullptr)
    {
        // Brings the marker value 2049 for "too large" back to 2048, so the stored number is in
        // range whatever the field's text is at this moment.
        const auto value = juce::jlimit (0, maximumCompensation, compensationValue (compensation->getText()));
        rows.push_back ({ SettingsKeys::automationCompensation, juce::String (value),
                          [this, value] { processor.getSequencerConfig().automationCompensation.set (value); } });
    }

    // The target is captured by reference and the id by value: the row keeps the number chosen
    // now, and writes it to the setting later, when apply is called.
    auto idRow = [&rows] (const char* key, int id, AppSetting<int>& target)
    { rows.push_back ({ key, juce::String (id), [&target, id] { target.set (id); } }); };
    auto flagRow = [&rows] (const char* key, int id, AppSetting<bool>& target)
    {
        // A box without a selection (id 0) stores -1 and reads as "yes", as the id
        // arithmetic gives; the boxes always hold a selection after loading.
        rows.push_back ({ key, juce::String (id - 1), [&target, id] { target.set (id != noId); } });
    };

    idRow (SettingsKeys::onOffMouseMode, selectedId ("uiOnOffMouseMode"), settings.onOffMouseMode);
    if (standalone)
    {
        const auto mode = selectedId ("uiSequencerTransportMode");
        rows.push_back ({ SettingsKeys::sequencerTransportMode, juce::String (mode),
                          [mode] { VarnixAudioProcessor::sequencerTransportMode().store (mode); } });
    }

    const auto scaleId = selectedId ("uiGlobalScaleFactor");
    // Compared with the value found when the dialog was loaded, so choosing another factor and
    // then returning to the first one counts as unchanged.
    globalScaleChanged = scaleId != initialValues[SettingsKeys::globalScaleFactor];
    idRow (SettingsKeys::globalScaleFactor, scaleId, settings.globalScaleFactor);
    idRow (SettingsKeys::swingFaderInterval, selectedId ("swingIncremet"), settings.swingFaderInterval);
    flagRow (SettingsKeys::showInfoText, selectedId ("uiShowInfoText"), settings.showInfoText);
    if (!standalone)
        flagRow (SettingsKeys::showTrackInfo, selectedId ("uiShowTrackInfo"), settings.showTrackInfo);
    flagRow (SettingsKeys::checkForUpdate, selectedId ("uiCheckForUpdate"), settings.checkForUpdate);
    idRow (SettingsKeys::automationValueOption, selectedId ("uiAutomationValueOption"), settings.automationValueOption);
    flagRow (SettingsKeys::instantPatternSave, selectedId ("uiInstantPatternSave"), settings.instantPatternSave);

    // The same table as for loading, so each pot is stored under the key and in the member it was
    // read from.
    for (const auto& entry : potEntries())
        idRow (entry.settingKey, potValue (entry.name), settings.*(entry.value));

    return rows;
}

// Returns true only when all rows were committed; the close button relies on this to decide
// whether the dialog may go.
bool UIDialogSettings::saveSettings()
{
    // Every value is staged first: the process-wide values and the processor change only
    // once the whole set is committed, so a failure leaves this process and the file as
    // they were.
    const auto rows = collectSettings();

    bool stored = false;
    {
        // The lock is held across the database work and the applying of the rows, so other code
        // taking it sees either none or all of this save.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (Environment::getDatabaseFile());
        if (database.isOpen())
        {
            Database::TransactionGuard transaction (database);
            // If no transaction could be started, stored stays false and the values are left
            // alone, as they are when the database does not open.
            if (transaction.isActive())
            {
                bool written = true;
                // The first failed write ends the loop. The rows written before it are undone
                // together with the transaction, so the file never keeps a part of the set.
                for (const auto& row : rows)
                    if (!DatabaseVarnix::writeSetting (row.key, row.value, database))
                    {
                        written = false;
                        break;
                    }
                // Leaving the guard uncommitted rolls the transaction back.
                stored = written && transaction.commit();
            }
        }

        // Reached after the guard has gone out of scope, so the transaction is finished before the
        // first live value changes.
        if (stored)
        {
            for (const auto& row : rows)
                row.apply();
            processor.clearUnusedPatterns();
        }
    }

    // Placed after the block so that the database lock is already released when the message is put
    // up.
    if (!stored)
        showSaveFailure();
    return stored;
}

// Shows the message over the owner's component if there is one, otherwise over the dialog itself.
// The box is held by this dialog, so it goes away with it.
void UIDialogSettings::showSaveFailure()
{
    constexpr int warningIcon = 2;
    constexpr int okButton = 0;
    constexpr int width = 300;

    auto* parent = messageBoxOwner.parent != nullptr ? messageBoxOwner.parent : static_cast<juce::Component*> (this);
    // An earlier box is removed before the new one is built. The assignment alone would do it the
    // other way round, and two boxes would exist for a moment.
    messageBox.reset();
    messageBox = std::make_unique<UIMessageBox> (
        parent, *theme, *skin,
        "the global settings couldn't be stored. nothing was changed.\n\nmake sure that varnix's data folder can be "
        "written to and try again.",
        "error", warningIcon, okButton, width);
    messageBox->setAlwaysOnTop (true);
    // The box touches nothing of itself after its result callback: it may go from there.
    messageBox->onResult = [this] (int) { messageBox.reset(); };
    // Shown last, so that the result handler is in place before the user can answer.
    messageBox->show();
}

// Puts defaults into the global scale box, the swing interval box and all pots, without storing
// anything. The defaults for the two boxes come from the database class as text and are converted
// to ids, while those for the pots come from potEntries.
void UIDialogSettings::resetToDefaults()
{
    auto defaultId = [] (const char* key)
    { return DatabaseVarnix::defaultValue (key, {}).getIntValue(); };

    if (auto* box = findComboBox ("uiGlobalScaleFactor"))
        box->setSelectedId (defaultId (SettingsKeys::globalScaleFactor), juce::sendNotificationAsync);
    if (auto* box = findComboBox ("swingIncremet"))
    {
        box->setSelectedId (defaultId (SettingsKeys::swingFaderInterval), juce::sendNotificationAsync);
        // Called directly because the box sends its own notification asynchronously. The pots set
        // below then already have the range and step of the default interval.
        updateSwingRanges();
    }

    // In each pair the min pot comes first and goes to the lowest value of its range, which lies
    // below anything the max pot can hold. The max pot then goes to its highest value. Neither
    // step can therefore make the pairing rule push the partner.
    for (const auto& entry : potEntries())
        findPot (entry.name)->setValue ((double)entry.factoryValue, juce::sendNotificationSync);
}

//==============================================================================
void UIDialogSettings::updateSwingRanges()
{
    // Same rule as in createControls: interval 1 gives 0 to 74 and 1 to 75, interval 25 gives 0 to
    // 50 and 25 to 75. Every other id, including 0 for no selection, counts as 1.
    const auto s = selectedId ("swingIncremet") == 25 ? 25 : 1;
    auto* minPot = findPot ("swingMinSettings");
    auto* maxPot = findPot ("swingMaxSettings");
    if (minPot == nullptr || maxPot == nullptr)
        return;
    minPot->setRange (0.0, 75.0 - s, (double)s);
    maxPot->setRange ((double)s, 75.0, (double)s);
    // Refreshes the displayed numbers, since a new range and step can change which values the pots
    // may hold.
    minPot->updateValueDisplay();
    maxPot->updateValueDisplay();
}

// Corrects the text after each change: "4096" becomes "2048" and an empty field becomes "0". The
// corrections are sent with a synchronous notification, so this method can be entered again from
// within setText; the corrected texts pass both tests, so it does not go further than that.
void UIDialogSettings::validateCompensation()
{
    if (compensation == nullptr)
        return;

    const auto text = compensation->getText();
    const auto value = compensationValue (text);
    if (value > maximumCompensation)
        compensation->setText (juce::String (maximumCompensation), juce::sendNotificationSync);
    else if (text.trim().isEmpty())
        compensation->setText ("0", juce::sendNotificationSync);

    // Done after any correction, so that the colours match the text that finally stands in the
    // field.
    updateCompensationColours();
}

void UIDialogSettings::updateCompensationColours()
{
    if (compensation == nullptr)
        return;

    // Judged by number and not by text, so "0", "000" and an empty field all get the red keys.
    const auto zero = compensationValue (compensation->getText()) == 0;
    UIEditLabel::ColourKeys keys;
    keys[0] = zero ? "ACCENTCOLOR_RED_DISABLED_COLORED" : "backcolor-main";
    keys[11] = zero ? "ACCENTCOLOR_RED_ENABLED" : "THEME_CONTROL_BORDERCOLOR_ENABLED";
    compensation->setColours (keys);
    compensation->repaint();
}

//==============================================================================
juce::Rectangle<int> UIDialogSettings::scaled (juce::Rectangle<int> area) const
{
    // The rectangle is rounded outwards, so a scaled control is never smaller than its exact size.
    // At scale 0.75 the area 404, 164, 50, 20 becomes 303, 123, 37.5, 15 and is returned as 303,
    // 123, 38, 15.
    const auto s = getScale();
    return area.toFloat().transformedBy (juce::AffineTransform::scale (s)).getSmallestIntegerContainer();
}

juce::Rectangle<int> UIDialogSettings::scaledLayout (const juce::String& key)
{
    return scaled (layout.get (key));
}

// Places every control from the layout table at the current scale. It expects the controls to
// exist, since the buttons, pots and labels are used without a check.
void UIDialogSettings::layoutControls()
{
    const std::array<std::pair<const char*, const char*>, 11> boxes { {
        { "uiGlobalScaleFactor", "BOUNDS_GLOBAL_SCALE_FACTOR" },
        { "swingIncremet", "BOUNDS_SWING_FADER_INTERVAL" },
        { "uiShowInfoText", "BOUNDS_SHOW_INFO_TEXT" },
        { "uiShowTrackInfo", "BOUNDS_SHOW_TRACK_INFO" },
        { "uiCheckForUpdate", "BOUNDS_CHECK_FOR_UPDATE" },
        { "uiAutomationValueOption", "BOUNDS_AUTOMATION_VALUE_OPTION" },
        { "uiInstantPatternSave", "BOUNDS_INSTANT_PATTERN_SAVE" },
        { "uiRenderMode", "BOUNDS_RENDER_MODE" },
        { "uiSequencerTransportMode", "SEQUENCER_TRANSPORT_MODE" },
        { "uiOnOffMouseMode", "ONOFF_MOUSE_MODE" },
        { "uiAutomationCompensation", "BOUNDS_AUTOMATION_COMPENSATION" },
    } };
    // The list covers both editions. A control that was not created is skipped before its key is
    // looked up, so keys that are set in only one edition do no harm here.
    for (const auto& [name, key] : boxes)
        if (auto* control = findControl (name))
            control->setBounds (scaledLayout (key));

    currentZoom->setBounds (scaledLayout ("BOUNDS_CURRENT_ZOOMFACTOR"));
    const auto zoomArea = layout.get ("BOUNDS_SELECT_ZOOM");
    // The buttons stand in a row with 46 units from one to the next: index 1 starts at 506, which
    // leaves a gap of 6 after a width of 40. Only the height is read from the table; x, y and
    // width are fixed here.
    for (int i = 0; i < (int)zoomButtons.size(); ++i)
        zoomButtons[(size_t)i]->setBounds (scaled ({ 460 + 46 * i, 164, 40, zoomArea.getHeight() }));

    for (const auto& entry : potEntries())
        findPot (entry.name)->setBounds (scaledLayout (entry.layoutKey));

    closeButton->setBounds (scaledLayout ("BOUNDS_SAVE"));
    resetButton->setBounds (scaledLayout ("BOUNDS_RESET_TO_DEFAULT"));
    infoText->setBounds (scaledLayout ("BOUNDS_INFO"));
}

// Besides placing the controls, this refreshes the displayed percentage, because the scale may
// have changed along with the size.
void UIDialogSettings::resized()
{
    layoutControls();
    currentZoom->setIntValue ((int)(getScale() * 100.0f));
}

void UIDialogSettings::paint (juce::Graphics& g)
{
    // The base class paints first so that the title and labels drawn below end up on top of it.
    UIDialog::paint (g);

    const auto s = getScale();
    const auto dialogX = getDialogX();
    const auto dialogY = getDialogY();

    g.setColour (headerColour);
    g.setFont (theme->getFont ("THEME_FONT_DIALOGHEADER"));
    g.drawText ("global settings", juce::Rectangle<int> (0, dialogY, getWidth(), (int)(50.0f * s)),
                juce::Justification::centred, false);

    g.setColour (highContrast ? labelContrastColour : labelColour);
    g.setFont (theme->getFont ("THEME_FONT_HEADER"));
    const auto labelWidth = juce::jmax (0, (int)(240.0f * s));
    const auto leftColumn = (int)(40.0f * s + (float)dialogX);
    const auto rightColumn = (int)(374.0f * s + (float)dialogX);

    // Takes the vertical position and height from the bounds of the control it belongs to and only
    // the column from the caller. Text is aligned to the right edge of the label column, so it
    // ends next to the controls whatever its length.
    auto label = [&] (const char* text, const char* key, int left)
    {
        const auto row = scaledLayout (key);
        g.drawText (text, juce::Rectangle<int> (left, row.getY(), labelWidth, row.getHeight()),
                    juce::Justification::centredRight, false);
    };

    label ("current zoom factor:", "BOUNDS_CURRENT_ZOOMFACTOR", leftColumn);
    label ("global ui scale factor:", "BOUNDS_GLOBAL_SCALE_FACTOR", leftColumn);
    label ("random. octave range:", "BOUNDS_OCTAVE_MIN_SET", leftColumn);
    label ("random. duration range:", "BOUNDS_DURATION_MIN_SET", leftColumn);
    label ("random. velocity range:", "BOUNDS_VELOCITY_MIN_SET", leftColumn);
    label ("random. swing range:", "BOUNDS_SWING_MIN_SET", leftColumn);
    label ("random. divider range:", "BOUNDS_DIVIDER_MIN_SET", leftColumn);
    label ("random. note-repeat range:", "BOUNDS_NOTEREPEAT_MIN_SET", leftColumn);
    label ("initial velocity value:", "BOUNDS_VELOCITY_DEFAULT_SET", leftColumn);
    label ("initial duration value:", "BOUNDS_DURATION_DEFAULT_SET", leftColumn);

    label ("default swing fader interval:", "BOUNDS_SWING_FADER_INTERVAL", rightColumn);
    label ("show info text (status bar):", "BOUNDS_SHOW_INFO_TEXT", rightColumn);
    // The key exists only outside the standalone edition, so the label has to be left out under
    // the same condition as its control.
    if (!standalone)
        label ("show track info (from live):", "BOUNDS_SHOW_TRACK_INFO", rightColumn);
    label ("autom. check for updates:", "BOUNDS_CHECK_FOR_UPDATE", rightColumn);
    label ("automatic pattern store: ", "BOUNDS_INSTANT_PATTERN_SAVE", rightColumn);
    label ("use open-gl rendering: ", "BOUNDS_RENDER_MODE", rightColumn);
    if (standalone)
        label ("transport mode: ", "SEQUENCER_TRANSPORT_MODE", rightColumn);
    label ("automation value option: ", "BOUNDS_AUTOMATION_VALUE_OPTION", rightColumn);
    label ("step on-off mouse mode: ", "ONOFF_MOUSE_MODE", rightColumn);

    if (!standalone)
    {
        label ("automation compensation: ", "BOUNDS_AUTOMATION_COMPENSATION", rightColumn);
        // The unit text shares the row of the field but starts 74 units right of the label column,
        // which leaves space for the field between the two.
        const auto row = scaledLayout ("BOUNDS_AUTOMATION_COMPENSATION");
        const auto unitWidth = (int)(60.0f * s) >= 1 ? (int)(60.0f * s) : 0;
        g.drawText ("(samples)",
                    juce::Rectangle<int> ((int)(74.0f * s + (float)rightColumn + (float)labelWidth), row.getY(),
                                          unitWidth, row.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    g.setFont (theme->getFont ("THEME_FONT_DEFAULT"));
    // The row height is cut to a whole number before it is doubled: at scale 1.3 the standalone
    // edition gets 46.8, then 46, then 92.
    const auto rowGap = standalone ? 2 * (int)(36.0f * s) : 2 * (int)(40.0f * s);
    // The headings are placed from the top of the dialog and not from the layout table. At scale 1
    // in the standalone edition that is 50 + 72 + 14 = 136 below dialogY. If the first pot row is
    // moved in buildLayoutTable, this sum has to be adjusted by hand.
    const auto headingTop = (int)((float)dialogY + (float)(int)(50.0f * s) + (float)rowGap + 14.0f * s);
    const auto headingWidth = (int)((float)potiSize * s);
    const auto headingHeight = (int)(26.0f * s);
    // The positions 400 and 464 repeat the x values of the min and max pots in buildLayoutTable
    // and must be changed together with them.
    g.drawText ("min", juce::Rectangle<int> ((int)(400.0f * s), headingTop, headingWidth, headingHeight),
                juce::Justification::centredTop, false);
    g.drawText ("max", juce::Rectangle<int> ((int)(464.0f * s), headingTop, headingWidth, headingHeight),
                juce::Justification::centredTop, false);
}

// JUCE also reports changes made in subtrees, so the tree passed in is ignored and the flag is
// read again from the processor's own state tree.
void UIDialogSettings::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != StateIds::highContrastMode)
        return;

    highContrast = (bool)processor.getStateTree().getProperty (StateIds::highContrastMode, false);
    currentZoom->setHighlighted (highContrast);
    currentZoom->repaint();
    // The whole dialog is redrawn because paint chooses the colour of all its labels from this
    // flag.
    repaint();
}
} // namespace varnix

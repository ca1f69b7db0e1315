// Every built-in entry of the skin: the slider thumbs painted from theme colours,
// the knob bitmaps and the vector icons, with the theme colours each icon's slot
// colours are replaced by. Entries that share one artwork file differ only in their
// replacements.

#include "theme/SkinImageSet.h"

#include "VarnixArtwork.h"

namespace varnix
{
namespace
{
// These constants may be set while the program starts, so getIconEntries must not be called from
// another source file's static initialiser: it could copy slot colours that are not set yet, and
// the list, which is built once, would keep them for the rest of the run.
const auto white = ArtworkColours::white;
const auto black = ArtworkColours::black;
const auto blue = ArtworkColours::blue;

// Theme keys are plain text here and nothing in these tables checks them. Theme::getColour gives
// transparent for a key the theme lacks, so a misspelt key raises no error and just fills its slot
// with nothing visible.
constexpr const char* borderEnabled = "THEME_CONTROL_BORDERCOLOR_ENABLED";
constexpr const char* borderDisabled = "THEME_CONTROL_BORDERCOLOR_DISABLED";
constexpr const char* controlBackground = "THEME_CONTROL_BACKGROUND_ENABLED";
constexpr const char* keyBlackBack = "THEME_SCALEKEYS_BLACK_BACKCOLOR_ENABLED";
constexpr const char* accent1 = "ACCENTCOLOR_1_ENABLED";

// Builds the icon list in one vector: the rows written out by hand first, then those whose names
// and files the loops put together from parts. Duplicate names are not detected, so a new row must
// not take a name that a loop also forms, such as BUTTON_LEFT_ENABLED.
std::vector<IconEntry> makeIconEntries()
{
    // Rows with equal data are kept apart because an icon is known by its name:
    // BUTTON_RETRIGGER_SEQ_DISABLED and BUTTON_RETRIGGER_PTR_DISABLED differ in nothing else. A
    // slot colour that a row leaves out gets no theme colour, and the message box rows leave out
    // all of them.
    std::vector<IconEntry> e = {
        { "FILE_BUTTON_DELETE_NORMAL", 18, 18, "delete.svg", { { white, "ACCENTCOLOR_3_ENABLED" } } },
        { "CHECKBOX_UNCHECKED_ENABLED", 16, 16, "checkbox_unchecked.svg", { { black, "TEXTCOLOR_ENABLED" } } },
        { "CHECKBOX_CHECKED", 16, 16, "checkbox_checked.svg", { { white, "TEXTCOLOR_ENABLED" } } },
        { "CHECKBOX_CHECKED_ALT", 16, 16, "checkbox_checked_alt.svg",
          { { black, "TEXTCOLOR_ENABLED" }, { white, borderEnabled } } },
        { "BUTTON_VALUERANDOMIZE_ENABLED", 18, 18, "dice_outline.svg", { { black, borderEnabled } } },
        { "BUTTON_VALUERANDOMIZE_ENABLED_SELECTED", 18, 18, "dice_filled.svg", { { white, keyBlackBack } } },
        { "BUTTON_VALUERANDOMIZE_DISABLED", 18, 18, "dice_outline.svg", { { black, borderDisabled } } },
        { "BUTTON_VALUERANDOMIZE_DISABLED_SELECTED", 18, 18, "dice_filled.svg", { { white, "orange-disabled" } } },
        { "BUTTON_STEPRANDOMIZE_OFF", 18, 18, "dice_outline.svg", { { black, borderEnabled } } },
        { "BUTTON_STEPRANDOMIZE_MODE1", 18, 18, "dice_filled.svg", { { white, "ACCENTCOLOR_4_ENABLED" } } },
        { "BUTTON_STEPRANDOMIZE_MODE2", 18, 18, "dice_filled.svg", { { white, "ACCENTCOLOR_6_ENABLED" } } },
        { "BUTTON_RETRIGGER_OFF_ENABLED", 18, 18, "retrigger_off.svg", { { black, borderEnabled } } },
        { "BUTTON_RETRIGGER_OFF_DISABLED", 18, 18, "retrigger_off.svg", { { black, borderDisabled } } },
        { "BUTTON_RETRIGGER_SEQ_ENABLED", 18, 18, "retrigger_on.svg", { { white, accent1 } } },
        { "BUTTON_RETRIGGER_SEQ_DISABLED", 18, 18, "retrigger_on.svg", { { white, borderDisabled } } },
        { "BUTTON_RETRIGGER_PTR_ENABLED", 18, 18, "retrigger_on.svg", { { white, "ACCENTCOLOR_2_ENABLED" } } },
        { "BUTTON_RETRIGGER_PTR_DISABLED", 18, 18, "retrigger_on.svg", { { white, borderDisabled } } },
        { "BUTTON_LOCK_OFF", 14, 14, "lock.svg", { { black, borderEnabled } } },
        { "BUTTON_LOCK_OFF_DISABLED", 14, 14, "lock.svg", { { black, "THEME_COLOR_TRANSPARENT" } } },
        { "BUTTON_LOCK_ON", 14, 14, "lock.svg", { { black, keyBlackBack } } },
        { "BUTTON_LOCK_ON_DISABLED", 14, 14, "lock.svg", { { black, "THEME_COLOR_TRANSPARENT" } } },
        { "BUTTON_PLAY_ON", 14, 14, "play.svg", { { black, keyBlackBack } } },
        { "BUTTON_PLAY_OFF", 14, 14, "play.svg", { { black, borderEnabled } } },
        { "BUTTON_PLAY_ON_BG", 16, 16, "play_bg.svg", { { black, keyBlackBack }, { blue, "backcolor-main" } } },
        { "BUTTON_PLAY_OFF_BG", 16, 16, "play_bg.svg", { { black, borderEnabled }, { blue, "backcolor-main" } } },
        { "button-check-on", 18, 18, "check_on.svg", { { white, accent1 } } },
        { "button-check-off", 18, 18, "check_off.svg", { { black, borderEnabled } } },
        { "BUTTON_EXPORT_ON", 22, 18, "export.svg", { { black, borderEnabled }, { white, accent1 } } },
        { "BUTTON_EXPORT_ON_LARGE", 24, 20, "export_large.svg", { { black, borderEnabled }, { white, accent1 } } },
        { "BUTTON_TRANSPOSE_OFF_ENABLED", 18, 18, "transpose_off.svg", { { black, borderEnabled } } },
        { "BUTTON_TRANSPOSE_OFF_DISABLED", 18, 18, "transpose_off.svg", { { black, borderDisabled } } },
        { "BUTTON_TRANSPOSE_UP_ENABLED", 18, 18, "transpose_up.svg", { { white, "ACCENTCOLOR_4_ENABLED" } } },
        { "BUTTON_TRANSPOSE_UP_DISABLED", 18, 18, "transpose_up.svg", { { white, borderDisabled } } },
        { "BUTTON_TRANSPOSE_DOWN_ENABLED", 18, 18, "transpose_down.svg", { { white, "ACCENTCOLOR_6_ENABLED" } } },
        { "BUTTON_TRANSPOSE_DOWN_DISABLED", 18, 18, "transpose_down.svg", { { white, borderDisabled } } },
        { "BUTTON_AUTOMATION_VALUE_OFF_ENABLED", 18, 18, "value_off.svg", { { black, borderEnabled } } },
        { "BUTTON_AUTOMATION_VALUE_OFF_DISABLED", 18, 18, "value_off.svg", { { black, borderDisabled } } },
        { "BUTTON_AUTOMATION_VALUE_ON_ENABLED", 18, 18, "value_on.svg",
          { { white, accent1 }, { black, borderEnabled } } },
        { "BUTTON_AUTOMATION_VALUE_ON_DISABLED", 18, 18, "value_on.svg",
          { { white, borderDisabled }, { black, borderDisabled } } },
        { "BUTTON_AUTOMATION_VALUE_RND_ENABLED", 18, 18, "dice_filled.svg", { { white, keyBlackBack } } },
        { "BUTTON_AUTOMATION_VALUE_RND_DISABLED", 18, 18, "dice_filled.svg", { { white, "orange-disabled" } } },
        { "DROPDOWN20_BUTTON_ENABLED", 20, 20, "dropdown.svg", { { white, borderEnabled } } },
        { "DROPDOWN20_BUTTON_DISABLED", 20, 20, "dropdown.svg", { { white, borderDisabled } } },
        { "logo_name", 76, 24, "logo_name.svg", { { white, accent1 }, { black, borderEnabled } } },
        { "logo_company", 119, 22, "logo_company.svg", { { white, borderEnabled } } },
        { "THEME_FILE_MESSEGABOX_INFORMATION", 32, 32, "messagebox_information.svg", {} },
        { "THEME_FILE_MESSEGABOX_QUESTION", 40, 40, "messagebox_question.svg", {} },
        { "THEME_FILE_MESSEGABOX_WARNING", 41, 40, "messagebox_warning.svg", {} },
        { "THEME_FILE_MESSEGABOX_CRITICAL", 40, 40, "messagebox_critical.svg", {} },
    };

    // Four-state image buttons: off and on, active and inactive.
    struct Family
    {
        // Start of the entry names; the state is appended, as in BUTTON_UP_ENABLED.
        const char* name;
        // Middle part of the artwork file names, as in button_up_enabled.svg. The loop also
        // compares it with "randomize" to pick the inactive drawing.
        const char* stem;
        // False leaves out the _DISABLED_CLICKED entry, so this list has no
        // BUTTON_PLUS_DISABLED_CLICKED and no BUTTON_MINUS_DISABLED_CLICKED.
        bool hasDisabledClicked;
    };

    // Seven families give four entries and two give three: 7 * 4 + 2 * 3 = 34 icons.
    const Family families[] = {
        { "BUTTON_UP", "up", true },           { "BUTTON_DOWN", "down", true },
        { "BUTTON_LEFT", "left", true },       { "BUTTON_RIGHT", "right", true },
        { "BUTTON_RANDOMIZE", "randomize", true }, { "BUTTON_DEFAULT", "default", true },
        { "BUTTON_COPY", "copy", true },       { "BUTTON_PLUS", "plus", false },
        { "BUTTON_MINUS", "minus", false },
    };

    // Names and file names may be assembled at run time because IconEntry owns them as
    // juce::String. IconReplacement holds a bare const char*, so the theme keys passed in must be
    // literals or the constants above; a pointer into a local string would dangle once this
    // function returns, while the list lives on.
    const auto add = [&] (const juce::String& name, int w, int h, const juce::String& file,
                          std::vector<IconReplacement> replacements)
    { e.push_back ({ name, w, h, file, std::move (replacements) }); };

    for (const auto& f : families)
    {
        // The joins below need a juce::String on one side, as two const char* cannot be added. For
        // BUTTON_COPY with the stem copy, BUTTON_COPY_ENABLED comes from button_copy_enabled.svg,
        // BUTTON_COPY_DISABLED from button_copy_disabled.svg, and both clicked entries from
        // button_copy_clicked.svg.
        const juce::String family (f.name), stem (f.stem);
        const auto enabled = "button_" + stem + "_enabled.svg";
        const auto clicked = "button_" + stem + "_clicked.svg";
        // The randomise family's inactive picture is the value randomise die.
        const auto disabled = stem == "randomize" ? juce::String ("dice_outline.svg") : "button_" + stem + "_disabled.svg";

        add (family + "_ENABLED", 18, 18, enabled, { { white, accent1 }, { black, borderEnabled } });
        // The clicked drawing gets a third replacement: its blue slot takes the control
        // background, while the two entries that are not pressed name no blue slot.
        add (family + "_ENABLED_CLICKED", 18, 18, clicked,
             { { white, accent1 }, { black, borderEnabled }, { blue, controlBackground } });
        // Black is the one slot replaced here. For the randomise family this makes the same
        // drawing, size and colour as BUTTON_VALUERANDOMIZE_DISABLED.
        add (family + "_DISABLED", 18, 18, disabled, { { black, borderDisabled } });

        // Uses the clicked drawing again, not the disabled one. White and black both take the
        // disabled border colour, so the accent is lost, while the blue slot keeps the same
        // background as in the enabled pressed state.
        if (f.hasDisabledClicked)
            add (family + "_DISABLED_CLICKED", 18, 18, clicked,
                 { { white, borderDisabled }, { black, borderDisabled }, { blue, controlBackground } });
    }

    // Arrow buttons of 20 x 20: one artwork per family, four entries.
    for (const juce::String family : { "BUTTON_LEFT20", "BUTTON_RIGHT20" })
    {
        // The second file is the fallback for any name but BUTTON_LEFT20, so a further family
        // added to the loop would get the right arrow unless this choice is extended as well.
        const auto file = family == "BUTTON_LEFT20" ? juce::String ("arrow20_left.svg") : juce::String ("arrow20_right.svg");
        // Two independent choices make the four entries: white takes the enabled or disabled text
        // colour, and black and blue together take the main background or, when clicked, the
        // control background. Black and blue must stay on the same key for the two slots to blend
        // into one surface.
        add (family + "_ENABLED", 20, 20, file,
             { { white, "TEXTCOLOR_ENABLED" }, { black, "backcolor-main" }, { blue, "backcolor-main" } });
        add (family + "_ENABLED_CLICKED", 20, 20, file,
             { { white, "TEXTCOLOR_ENABLED" }, { black, controlBackground }, { blue, controlBackground } });
        add (family + "_DISABLED", 20, 20, file,
             { { white, "TEXTCOLOR_DISABLED" }, { black, "backcolor-main" }, { blue, "backcolor-main" } });
        add (family + "_DISABLED_CLICKED", 20, 20, file,
             { { white, "TEXTCOLOR_DISABLED" }, { black, controlBackground }, { blue, controlBackground } });
    }

    // The editor's header buttons: white artwork only. Pointed at or pressed they light
    // up in the accent colour (the control background would vanish into the header).
    for (const juce::String button : { "info", "help", "settings", "midi", "mapping" })
    {
        // The button name is used in both the file and the entry names, so it has to match the
        // artwork's spelling: midi gives header_midi.svg, button_midi_normal and
        // button_midi_selected.
        const auto file = "header_" + button + ".svg";
        add ("button_" + button + "_normal", 18, 18, file, { { white, borderEnabled } });
        add ("button_" + button + "_selected", 18, 18, file, { { white, "ACCENTCOLOR_1_ENABLED" } });
    }

    // White tells enabled from disabled and blue tells normal from selected, which gives the four
    // combinations. The disabled suffix comes last in the name, after normal or selected.
    add ("button_save_normal", 18, 18, "save.svg", { { blue, "backcolor-main" }, { white, "TEXTCOLOR_ENABLED" } });
    add ("button_save_normal_disabled", 18, 18, "save.svg",
         { { blue, "backcolor-main" }, { white, "TEXTCOLOR_DISABLED" } });
    add ("button_save_selected", 18, 18, "save.svg", { { blue, controlBackground }, { white, "TEXTCOLOR_ENABLED" } });
    add ("button_save_selected_disabled", 18, 18, "save.svg",
         { { blue, controlBackground }, { white, "TEXTCOLOR_DISABLED" } });

    return e;
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. It holds theme keys, not colours, and therefore stays valid when theme values change.
const std::vector<ThumbEntry>& getThumbEntries()
{
    // Sizes are unscaled, in the order width, height, bar width, bar height, followed by the top,
    // bottom and bar colour keys. The small thumbs are upright: a 2 x 14 bar centred in 14 x 20
    // leaves 6 at each side and 3 above and below. The others lie flat: a 16 x 2 bar in 24 x 16
    // leaves 4 at each side and 7 above and below.
    static const std::vector<ThumbEntry> thumbs = {
        { "slider_thumb_small_enabled", 14, 20, 2, 14, "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_ENABLED_GRADIENT",
          "backcolor-main" },
        { "slider_thumb_small_disabled", 14, 20, 2, 14, "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_DISABLED_GRADIENT",
          "backcolor-main" },
        { "slider_thumb_pitch_enabled", 24, 16, 16, 2, "accentcolor-pitch-enabled",
          "ACCENTCOLOR_PITCH_GRADIENT_ENABLED", "backcolor-main" },
        { "slider_thumb_pitch_disabled", 24, 16, 16, 2, "accentcolor-pitch-disabled",
          "ACCENTCOLOR_PITCH_GRADIENT_DISABLED", "backcolor-main" },
        { "slider_thumb_octave_enabled", 24, 16, 16, 2, "accentcolor-octave-enabled",
          "ACCENTCOLOR_OCTAVE_GRADIENT_ENABLED", "backcolor-main" },
        { "slider_thumb_octave_disabled", 24, 16, 16, 2, "accentcolor-octave-disabled",
          "ACCENTCOLOR_OCTAVE_GRADIENT_DISABLED", "backcolor-main" },
        { "slider_thumb_duration_enabled", 24, 16, 16, 2, "accentcolor-duration-enabled",
          "ACCENTCOLOR_DURATION_GRADIENT_ENABLED", "backcolor-main" },
        { "slider_thumb_duration_disabled", 24, 16, 16, 2, "accentcolor-duration-disabled",
          "ACCENTCOLOR_DURATION_GRADIENT_DISABLED", "backcolor-main" },
        { "slider_thumb_velocity_enabled", 24, 16, 16, 2, "accentcolor-velocity-enabled",
          "ACCENTCOLOR_VELOCITY_GRADIENT_ENABLED", "backcolor-main" },
        { "slider_thumb_velocity_disabled", 24, 16, 16, 2, "accentcolor-velocity-disabled",
          "ACCENTCOLOR_VELOCITY_GRADIENT_DISABLED", "backcolor-main" },
        { "slider_thumb_swing_enabled", 24, 16, 16, 2, "accentcolor-swing-enabled",
          "ACCENTCOLOR_SWING_GRADIENT_ENABLED", "backcolor-main" },
        { "slider_thumb_swing_disabled", 24, 16, 16, 2, "accentcolor-swing-disabled",
          "ACCENTCOLOR_SWING_GRADIENT_DISABLED", "backcolor-main" },
        { "slider_thumb_divider_enabled", 24, 16, 16, 2, "accentcolor-divider-enabled",
          "ACCENTCOLOR_DIVIDER_GRADIENT_ENABLED", "backcolor-main" },
        { "slider_thumb_divider_disabled", 24, 16, 16, 2, "accentcolor-divider-disabled",
          "ACCENTCOLOR_DIVIDER_GRADIENT_DISABLED", "backcolor-main" },
        // The automation step's fader takes the divider's colours.
        { "SLIDER_THUMB_AUTOMATION_ENABLED", 18, 12, 12, 2, "accentcolor-divider-enabled",
          "ACCENTCOLOR_DIVIDER_GRADIENT_ENABLED", "backcolor-main" },
        { "SLIDER_THUMB_AUTOMATION_DISABLED", 18, 12, 12, 2, "accentcolor-divider-disabled",
          "ACCENTCOLOR_DIVIDER_GRADIENT_DISABLED", "backcolor-main" },
    };
    return thumbs;
}

// Files are found through the artwork stem, not through the entry name, so the two may differ.
// With five pixel factors, the six knobs need 6 * 5 = 30 embedded PNG files.
const std::vector<KnobEntry>& getKnobEntries()
{
    // The first knob is named for 32 but drawn at 36 pixels, like its disabled partner.
    static const std::vector<KnobEntry> knobs = {
        { "THEME_FILE_POTI32_ENABLED", 36, "poti36_enabled" },
        { "THEME_FILE_POTI36_DISABLED", 36, "poti36_disabled" },
        { "THEME_FILE_POTI40_ENABLED", 40, "poti40_enabled" },
        { "THEME_FILE_POTI40_DISABLED", 40, "poti40_disabled" },
        { "THEME_FILE_POTI48_ENABLED", 48, "poti48_enabled" },
        { "THEME_FILE_POTI48_DISABLED", 48, "poti48_disabled" },
    };
    return knobs;
}

// Entries stay in the order makeIconEntries adds them.
const std::vector<IconEntry>& getIconEntries()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together; the others wait for the finished list.
    static const std::vector<IconEntry> icons = makeIconEntries();
    return icons;
}

// The factor becomes a whole percentage: 1.5 gives 150 and so poti48_enabled_x150.png. Pass a
// value from knobPixelFactors; 1.25 would give a well-formed name ending in _x125.png, which is
// not among the factors the files exist in.
juce::String knobArtworkFile (const KnobEntry& knob, float pixelFactor)
{
    return juce::String (knob.artworkStem) + "_x" + juce::String (juce::roundToInt (pixelFactor * 100.0f)) + ".png";
}

// The bytes belong to the program itself and must not be freed by the caller. Their length comes
// from numBytes, as binary artwork such as PNG can contain zero bytes.
const char* getArtworkData (const juce::String& fileName, int& numBytes)
{
    // Set before the search so that a name that is not found leaves 0 together with the nullptr.
    numBytes = 0;

    // The two lists run in parallel: the index where the file name matches also gives the resource
    // name that getNamedResource expects, which is not the file name itself. The comparison is
    // exact, including case, and the first match wins.
    for (int i = 0; i < VarnixArtwork::namedResourceListSize; ++i)
        if (fileName == VarnixArtwork::originalFilenames[i])
            return VarnixArtwork::getNamedResource (VarnixArtwork::namedResourceList[i], numBytes);

    return nullptr;
}

// Returns names in the form getArtworkData compares against, so each can be passed straight to it.
juce::StringArray getArtworkFileNames()
{
    juce::StringArray files;

    for (int i = 0; i < VarnixArtwork::namedResourceListSize; ++i)
        files.add (VarnixArtwork::originalFilenames[i]);

    return files;
}
} // namespace varnix

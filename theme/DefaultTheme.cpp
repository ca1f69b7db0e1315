// The built-in "Default" theme: dark grey surfaces, light grey text, eight palette
// colours each with a darker gradient partner and disabled shades, Arial at 12.
// Families that follow a naming rule are generated; every other value is literal.
// Some keys are read by no component; they belong to the theme all the same.

#include "theme/Theme.h"

namespace varnix
{
namespace
{
// One key and its value, both as text. The pointers refer to string literals, which last as long
// as the program, so nothing here owns or frees memory and a whole table can be constexpr.
struct KeyValue
{
    // Other values refer to a key by this same text, so renaming a key means changing each
    // reference to it as well, including those that loadDefaultTheme() puts together from name
    // parts.
    const char* key;
    // Either a final value (hex digits, a size, true or false, plain text) or a reference: @ and
    // the name of another key. The target may be a reference in turn: TRACK_FONTCOLOR_DARK holds
    // @fontcolor-main-inverted-enabled, which holds @backcolor-main, which holds 262626.
    const char* value;
};

// The source of one colour family. loadDefaultTheme() turns each row into four or five keys: the
// name alone and the name with the suffixes -gradient, -disabled, -gradient-disabled and, where
// there is a muted shade, -disabled-colored. The two plain disabled shades have no field because
// they are the same for the whole palette.
struct PaletteColour
{
    // The stem of the family's keys and also the word by which accentColours picks the row. The
    // compiler does not check that the two spellings agree; a name found only in accentColours
    // would give references to keys that are never set here.
    const char* name;
    // Six hex digits without a leading mark, the same form that literalValues uses for its
    // colours.
    const char* colour;
    // The darker partner, stored under the name with -gradient. The accents pass it on as
    // _ENABLED_GRADIENT, and controls such as THEME_POTI_FILLCOLOR_BOTTOM_ENABLED take it from
    // there.
    const char* gradient;
    // Keeps a hint of the hue in the disabled state, where the plain -disabled shade is one grey
    // for all colours. For red that is 7E3C45 against 404040. A row with nullptr gets no
    // -disabled-colored key, so nothing may refer to one.
    const char* disabledColoured; // nullptr: the colour has no muted shade
};

// These eight rows give 38 keys: four for each colour and a fifth for the six that have a muted
// shade. Row order does not matter, since the accents find their colour by name. literalValues
// also refers to some families directly, for example @orange and @blue-disabled, so a renamed row
// has to be followed there too.
constexpr PaletteColour palette[] = {
    { "orange", "E88E44", "BD5500", "8B6749" }, { "red", "C92439", "870414", "7E3C45" },
    { "green", "33AB7D", "0D714B", "427260" },  { "blue", "2361E4", "00339F", "3C5589" },
    { "yellow", "F9C52B", "B78900", "927D3F" }, { "purple", "AD3CFF", "7500C9", "734694" },
    { "grey", "A6A6A6", "6B6B6B", nullptr },    { "white", "D9D9D9", "A6A6A6", nullptr },
};

// Accent n (1 to 8) stands for one palette colour.
constexpr const char* accentColours[] = { "yellow", "blue", "red", "green", "orange", "purple", "grey", "white" };

// Ties one section of a step to an accent number instead of a colour. Its keys refer to the
// accent's keys, which refer to the palette, so giving an accent another colour recolours the
// section without a change here.
struct StepSection
{
    // Used in the keys written with small letters and hyphens, such as accentcolor-pitch-enabled.
    // loadDefaultTheme() also compares it with "divider" to choose that section's muted shade.
    const char* lower;
    // The same word for the keys written in capitals, such as ACCENTCOLOR_PITCH_GRADIENT_ENABLED.
    // It is stored, not derived from the other spelling, so the two have to be kept in step by
    // hand.
    const char* upper;
    // Counts from 1, as the ACCENTCOLOR_n keys do. Accents 7 and 8 have no _DISABLED_COLORED key,
    // and the way round that is chosen by the section's name, not by this number: a section other
    // than the divider needs an accent from 1 to 6, or its -disabled-colored key would point at
    // nothing.
    int accent;
};

// By way of accentColours, pitch comes out green, octave red, duration blue, velocity yellow,
// swing purple and the divider grey. The first four colours are also named directly by the
// step-accentcolor-... entries in literalValues, which do not follow a change of number here.
constexpr StepSection stepSections[] = {
    { "pitch", "PITCH", 4 },       { "octave", "OCTAVE", 3 }, { "duration", "DURATION", 2 },
    { "velocity", "VELOCITY", 1 }, { "swing", "SWING", 6 },   { "divider", "DIVIDER", 7 },
};

// The values that follow no pattern, grouped by where they are used. A row may refer to a key
// further down: THEME_BORDERCOLOR_POPUP names THEME_CONTROL_BORDERCOLOR_DISABLED, which comes many
// rows later, so the target is not yet stored when such a row is handed to setValue(). References
// also lead into the generated families: COMBOBOX_POPUP_FONTCOLOR_AKTIV goes through
// combobox-fontcolor-enabled and ACCENTCOLOR_1_ENABLED to yellow, F9C52B. No key here is also a
// generated one. A new row must not close a circle of references.
constexpr KeyValue literalValues[] = {
    // Red and green function colours
    { "ACCENTCOLOR_RED_ENABLED", "@red" },
    { "ACCENTCOLOR_RED_DISABLED", "@red-disabled" },
    { "ACCENTCOLOR_RED_DISABLED_COLORED", "@red-disabled-colored" },
    { "ACCENTCOLOR_GREEN_ENABLED", "@green" },
    { "ACCENTCOLOR_GREEN_DISABLED", "@green-disabled" },
    { "ACCENTCOLOR_GREEN_DISABLED_COLORED", "@green-disabled-colored" },

    // Surfaces, borders and fixed colours
    { "THEME_COLOR_TRANSPARENT", "00000000" },
    { "THEME_COLOR_WHITE", "FFFFFF" },
    { "THEME_COLOR_BLACK", "000000" },
    { "backcolor-foundation", "0D0D0D" },
    { "backcolor-main", "262626" },
    { "backcolor-main-disabled", "@backcolor-alternative" },
    { "THEME_BACKCOLOR_MAIN_GRADIENT_DARK", "131313" },
    { "backcolor-alternative", "333333" },
    { "backcolor-alternative-gradient", "262626" },
    { "backcolor-alternative-disabled", "333333" },
    { "THEME_BACKCOLOR_DIALOG", "393A3A" },
    { "THEME_BACKCOLOR_DIALOG2", "222222" },
    { "backcolor-popup", "@backcolor-alternative" },
    { "backcolor-popup-alt", "@backcolor-main" },
    { "THEME_BORDERCOLOR_DIALOG", "374355" },
    { "THEME_BORDERCOLOR_POPUP", "@THEME_CONTROL_BORDERCOLOR_DISABLED" },
    { "THEME_BACKCOLOR_BUTTON_OVER", "4B4B4B" },

    // Text and font colours
    { "TEXTCOLOR_ENABLED", "A6A6A6" },
    { "TEXTCOLOR_DISABLED", "595959" },
    { "TEXTCOLOR_CONTRAST", "@fontcolor-main-contrast" },
    { "TRACK_FONTCOLOR_LIGHT", "D9D9D9" },
    { "TRACK_FONTCOLOR_DARK", "@fontcolor-main-inverted-enabled" },
    { "fontcolor-main-enabled", "808080" },
    { "fontcolor-light-light-enabled", "999999" },
    { "fontcolor-main-disabled", "595959" },
    { "fontcolor-main-contrast", "CCCCCC" },
    { "fontcolor-main-inverted-enabled", "@backcolor-main" },
    { "fontcolor-main-inverted-disabled", "@backcolor-alternative" },
    { "FONTCOLOR_STEP_SCALE_ENABLED", "@fontcolor-main-enabled" },
    { "FONTCOLOR_STEP_SCALE_DISABLED", "@fontcolor-main-disabled" },
    { "FONTCOLOR_STEP_SCALE_CONTRAST", "@fontcolor-main-contrast" },

    // Typeface, sizes and bold flags
    { "fontname", "Arial" },
    { "fontsize-main", "12" },
    { "fontsize-header", "14" },
    { "fontsize-dialogheader", "16" },
    { "fontsize-small", "11" },
    { "FONTSIZE_PROB_POTI", "9" },
    { "fontbold-main", "false" },
    { "fontsize-main-caption", "13" },
    { "fontbold-main-caption", "false" },
    { "fontbold-texteditor", "true" },

    // Controls
    { "THEME_POTI_FILLCOLOR_TOP_ENABLED", "@ACCENTCOLOR_1_ENABLED" },
    { "THEME_POTI_FILLCOLOR_TOP_DISABLED", "@ACCENTCOLOR_1_DISABLED_COLORED" },
    { "THEME_POTI_FILLCOLOR_BOTTOM_ENABLED", "@ACCENTCOLOR_1_ENABLED_GRADIENT" },
    { "THEME_POTI_FILLCOLOR_BOTTOM_DISABLED", "@ACCENTCOLOR_1_DISABLED_COLORED" },
    { "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_ENABLED", "@ACCENTCOLOR_1_ENABLED" },
    { "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_TOP_DISABLED", "@ACCENTCOLOR_1_DISABLED_COLORED" },
    { "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_ENABLED", "@ACCENTCOLOR_1_ENABLED_GRADIENT" },
    { "THEME_POTI_AUTOMATION_MASTER_FILLCOLOR_BOTTOM_DISABLED", "@ACCENTCOLOR_1_DISABLED_COLORED" },
    { "THEME_ROOTNOTE_BACKCOLOR_WHITE", "E5E5E5" },
    { "THEME_ROOTNOTE_BACKCOLOR_BLACK", "0D0D0D" },
    { "THEME_ROOTNOTE_FONTCOLOR_WHITE", "0D0D0D" },
    { "THEME_ROOTNOTE_FONTCOLOR_BLACK", "E5E5E5" },
    { "combobox-fontcolor-enabled", "@ACCENTCOLOR_1_ENABLED" },
    { "combobox-fontcolor-disabled", "@ACCENTCOLOR_1_DISABLED_COLORED" },
    { "combobox-backcolor-enabled", "@THEME_COLOR_TRANSPARENT" },
    { "combobox-backcolor-disabled", "@THEME_COLOR_TRANSPARENT" },
    { "COMBOBOX_POPUP_BACKCOLOR", "@backcolor-main" },
    { "COMBOBOX_POPUP_BACKCOLOR_DISABLED", "@backcolor-main-disabled" },
    { "COMBOBOX_POPUP_BACKCOLOR_SELECTED", "@THEME_CONTROL_BORDERCOLOR_ENABLED" },
    { "COMBOBOX_POPUP_BACKCOLOR_SELECTED_DISABLED", "@THEME_CONTROL_BORDERCOLOR_DISABLED" },
    { "COMBOBOX_POPUP_BORDERCOLOR", "@THEME_CONTROL_BORDERCOLOR_ENABLED" },
    { "COMBOBOX_POPUP_BORDERCOLOR_DISABLED", "@THEME_CONTROL_BORDERCOLOR_DISABLED" },
    { "COMBOBOX_POPUP_FONTCOLOR", "@TEXTCOLOR_ENABLED" },
    { "COMBOBOX_POPUP_FONTCOLOR_DISABLED", "@TEXTCOLOR_DISABLED" },
    { "COMBOBOX_POPUP_FONTCOLOR_AKTIV", "@combobox-fontcolor-enabled" },
    { "COMBOBOX_POPUP_FONTCOLOR_AKTIV_DISABLED", "@combobox-fontcolor-disabled" },
    { "COMBOBOX_POPUP_FONTCOLOR_SELECTED", "@TEXTCOLOR_ENABLED" },
    { "COMBOBOX_POPUP_FONTCOLOR_SELECTED_DISABLED", "@fontcolor-main-inverted-enabled" },
    { "fader-trackcolor-enabled", "0D0D0D" },
    { "fader-trackcolor-disabled", "262626" },
    { "THEME_FADER_TRACKCOLOR_GRADIENT_ENABLED", "1A1A1A" },
    { "THEME_FADER_TRACKCOLOR_GRADIENT_DISABLED", "262626" },
    { "THEME_FADER_TRACKCOLOR_VERTICAL_ENABLED", "131313" },
    { "THEME_FADER_TRACKCOLOR_VERTICAL_DISABLED", "1A1A1A" },
    { "THEME_CONTROL_BACKGROUND_ENABLED", "3E3E3E" },
    { "THEME_CONTROL_BORDERCOLOR_ENABLED", "666666" },
    { "THEME_CONTROL_BORDERCOLOR_DISABLED", "4D4D4D" },
    { "THEME_CONTROL_FONTCOLOR_ENABLED", "F2F2F2" },
    { "VALUE_MAIN_FONTCOLOR_ENABLED", "@TEXTCOLOR_ENABLED" },
    { "VALUE_MAIN_FONTCOLOR_DISABLED", "@TEXTCOLOR_DISABLED" },
    { "VALUE_MAIN_FONTCOLOR_CONTRAST", "@fontcolor-main-contrast" },
    { "VALUE_MAIN_BACKCOLOR_ENABLED", "@THEME_COLOR_TRANSPARENT" },
    { "VALUE_MAIN_BACKCOLOR_DISABLED", "@THEME_COLOR_TRANSPARENT" },
    { "VALUE_ALT_FONTCOLOR_ENABLED", "@TEXTCOLOR_ENABLED" },
    { "VALUE_ALT_FONTCOLOR_DISABLED", "@TEXTCOLOR_DISABLED" },
    { "VALUE_ALT_FONTCOLOR_CONTRAST", "@fontcolor-main-contrast" },
    { "VALUE_ALT_BACKCOLOR_ENABLED", "@THEME_COLOR_TRANSPARENT" },
    { "VALUE_ALT_BACKCOLOR_DISABLED", "@THEME_COLOR_TRANSPARENT" },
    { "VALUE_FONTSIZE", "@fontsize-main" },
    { "VALUE_FONTBOLD", "@fontbold-main" },

    // Header and pattern buttons
    { "THEME_LOCK_ACCENTCOLOR_ENABLED", "@blue" },
    { "THEME_LOCK_ACCENTCOLOR_DISABLED", "@blue-disabled" },
    { "THEME_HOLD_ACCENTCOLOR_ENABLED", "@yellow" },
    { "THEME_HOLD_ACCENTCOLOR_DISABLED", "@yellow-disabled" },
    { "THEME_MUTE_ACCENTCOLOR_ENABLED", "@red" },
    { "THEME_MUTE_ACCENTCOLOR_DISABLED", "@red-disabled" },
    { "THEME_INIT_ACCENTCOLOR_ENABLED", "@TEXTCOLOR_ENABLED" },
    { "THEME_INIT_ACCENTCOLOR_DISABLED", "@TEXTCOLOR_ENABLED" },
    { "THEME_PATTERN_EMPTY_ACCENTCOLOR_ENABLED", "808080" },
    { "THEME_PATTERN_EMPTY_ACCENTCOLOR_DISABLED", "8C8C8C" },
    { "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED", "@ACCENTCOLOR_1_ENABLED" },
    { "THEME_PATTERN_FILLED_ACCENTCOLOR_DISABLED", "@ACCENTCOLOR_1_ENABLED" },
    { "THEME_PATTERN_STORE_ACCENTCOLOR_ENABLED", "@ACCENTCOLOR_GREEN_ENABLED" },
    { "THEME_PATTERN_STORE_ACCENTCOLOR_DISABLED", "@ACCENTCOLOR_GREEN_DISABLED" },
    { "THEME_PATTERN_DELETE_ACCENTCOLOR_ENABLED", "@ACCENTCOLOR_RED_ENABLED" },
    { "THEME_PATTERN_DELETE_ACCENTCOLOR_DISABLED", "@ACCENTCOLOR_RED_DISABLED" },
    { "COLOR_FUNCTION_COPY_ENABLED", "@blue" },
    { "COLOR_FUNCTION_COPY_DISABLED", "@blue-disabled" },
    { "COLOR_FUNCTION_PASTE_ENABLED", "@yellow" },
    { "COLOR_FUNCTION_PASTE_DISABLED", "@yellow-disabled" },

    // Scale keys. The two black "visually disabled" keys end in a blank: the scale
    // key buttons ask for them that way.
    { "THEME_SCALEKEYS_WHITE_FONTCOLOR_ENABLED", "@fontcolor-main-inverted-enabled" },
    { "THEME_SCALEKEYS_WHITE_FONTCOLOR_DISABLED", "@fontcolor-main-inverted-disabled" },
    { "THEME_SCALEKEYS_WHITE_BACKCOLOR_ENABLED", "@THEME_COLOR_TRANSPARENT" },
    { "THEME_SCALEKEYS_WHITE_BACKCOLOR_DISABLED", "404040" },
    { "SCALEKEYS_WHITE_BACKCOLOR_ENABLED_VISUALLY_DISABLED", "@THEME_COLOR_TRANSPARENT" },
    { "SCALEKEYS_WHITE_BACKCOLOR_DISABLED_VISUALLY_DISABLED", "404040" },
    { "THEME_SCALEKEYS_BLACK_FONTCOLOR_ENABLED", "@fontcolor-main-enabled" },
    { "THEME_SCALEKEYS_BLACK_FONTCOLOR_DISABLED", "@fontcolor-main-disabled" },
    { "THEME_SCALEKEYS_BLACK_BACKCOLOR_ENABLED", "BFBFBF" },
    { "THEME_SCALEKEYS_BLACK_BACKCOLOR_DISABLED", "808080" },
    { "SCALEKEYS_BLACK_BACKCOLOR_ENABLED_VISUALLY_DISABLED ", "808080" },
    { "SCALEKEYS_BLACK_BACKCOLOR_DISABLED_VISUALLY_DISABLED ", "595959" },
    { "scalekeys-fontsize-sharp", "8" },
    { "scalekeys-fontbold-sharp", "false" },

    // Tables
    { "TABLE_BACKCOLOR", "1A1A1A" },
    { "TABLE_ROW_BACKCOLOR_NORMAL", "@backcolor-alternative" },
    { "TABLE_ROW_BACKCOLOR_NORMAL_ALT", "3A3A3A" },
    { "TABLE_ROW_BACKCOLOR_SELECTED", "BFBFBF" },
    { "TABLE_ROW_BACKCOLOR_HIGHLIGHT", "@fontcolor-main-disabled" },
    { "TABLE_HEADER_BACKCOLOR", "B2B2B2" },
    { "TABLE_HEADER_FONTCOLOR", "@fontcolor-main-inverted-enabled" },

    // Message boxes
    { "MESSAGEBOX_BACKCOLOR_DEFAULT", "@backcolor-alternative" },
    { "MESSAGEBOX_BACKCOLOR_DEFAULT_GRADIENT", "@backcolor-alternative-gradient" },
    { "MESSAGEBOX_BACKCOLOR_QUESTION", "@MESSAGEBOX_BACKCOLOR_DEFAULT_GRADIENT" },
    { "MESSAGEBOX_BACKCOLOR_WARNING", "635C1A" },
    { "MESSAGEBOX_BACKCOLOR_CRITICAL", "732020" },
    { "THEME_MESSAGEBOX_FONTCOLOR_DEFAULT", "@fontcolor-main-enabled" },
    { "THEME_MESSAGEBOX_FONTCOLOR_QUESTION", "@fontcolor-main-enabled" },
    { "THEME_MESSAGEBOX_FONTCOLOR_WARNING", "@fontcolor-main-enabled" },
    { "THEME_MESSAGEBOX_FONTCOLOR_CRITICAL", "@fontcolor-main-enabled" },

    // Tabs
    { "tab-fontcolor-normal", "@fontcolor-main-enabled" },
    { "tab-fontcolor-selected", "@fontcolor-main-inverted-enabled" },
    { "tab-fontsize", "14" },
    { "tab-fontbold", "@fontbold-main" },

    // Step column
    { "step-number-fontcolor-on", "@fontcolor-main-inverted-enabled" },
    { "step-number-fontcolor-off", "@fontcolor-main-enabled" },
    { "step-number-fontcolor-disabled", "@fontcolor-main-disabled" },
    { "step-number-fontsize", "@fontsize-header" },
    { "step-number-fontbold", "@fontbold-main" },
    { "step-number-color-on", "@orange" },
    { "step-number-color-off", "@backcolor-main" },
    { "step-number-color-disabled", "@backcolor-main" },
    { "step-caption-fontsize", "@fontsize-header" },
    { "step-caption-fontbold", "@fontbold-main-caption" },
    { "step-on-fontcolor-on-enabled", "@fontcolor-main-inverted-enabled" },
    { "step-on-fontcolor-on-disabled", "@fontcolor-main-inverted-disabled" },
    { "step-on-fontcolor-off-enabled", "@yellow" },
    { "step-on-fontcolor-off-disabled", "@yellow-disabled" },
    { "step-on-backcolor-on-enabled", "@yellow" },
    { "step-on-backcolor-on-disabled", "@yellow-disabled" },
    { "step-on-backcolor-off-enabled", "@backcolor-main" },
    { "step-on-backcolor-off-disabled", "@backcolor-alternative" },
    { "step-connect-fontcolor-on-enabled", "@backcolor-alternative" },
    { "step-connect-fontcolor-on-disabled", "@fontcolor-main-inverted-disabled" },
    { "step-connect-fontcolor-off-enabled", "@blue" },
    { "step-connect-fontcolor-off-disabled", "@blue-disabled" },
    { "step-connect-backcolor-on-enabled", "@blue" },
    { "step-connect-backcolor-on-disabled", "@blue-disabled" },
    { "step-connect-backcolor-off-enabled", "@backcolor-alternative" },
    { "step-connect-backcolor-off-disabled", "@backcolor-alternative" },
    { "step-scale-white-fontcolor-enabled", "@fontcolor-main-inverted-enabled" },
    { "step-scale-white-fontcolor-disabled", "292929" },
    { "step-scale-black-fontcolor-enabled", "@fontcolor-main-enabled" },
    { "step-scale-black-fontcolor-disabled", "@TEXTCOLOR_DISABLED" },
    { "step-scale-white-backcolor-enabled", "595959" },
    { "step-scale-white-backcolor-disabled", "404040" },
    { "step-scale-black-backcolor-enabled", "1A1A1A" },
    { "step-scale-black-backcolor-disabled", "292929" },
    { "THEME_FONTSIZE_STEP_SCALE", "10" },
    { "THEME_FONTBOLD_STEP_SCALE", "@fontbold-main" },
    { "THEME_FONTSIZE_STEP_SCALE_PITCH", "@fontsize-main" },
    { "THEME_FONTBOLD_STEP_SCALE_PITCH", "@fontbold-main" },
    { "THEME_FONTSIZE_STEP_SCALE_PITCH_SHARP", "6" },
    { "THEME_FONTBOLD_STEP_SCALE_PITCH_SHARP", "@scalekeys-fontbold-sharp" },
    { "step-chord-fontcolor-normal-enabled", "@fontcolor-main-enabled" },
    { "step-chord-fontcolor-normal-disabled", "@fontcolor-main-disabled" },
    { "step-chord-fontcolor-selected-enabled", "@fontcolor-main-inverted-enabled" },
    { "step-chord-fontcolor-selected-disabled", "@fontcolor-main-inverted-disabled" },
    { "step-chord-backcolor-normal-enabled", "1A1A1A" },
    { "step-chord-backcolor-normal-disabled", "2A2A2A" },
    { "step-chord-backcolor-selected-enabled", "989898" },
    { "step-chord-backcolor-selected-disabled", "676767" },
    { "step-chord-fontsize", "@fontsize-small" },
    { "step-chord-fontbold", "@fontbold-main" },
    { "step-randomize-fontcolor-normal-enabled", "@orange" },
    { "step-randomize-fontcolor-normal-disabled", "@orange-disabled" },
    { "step-randomize-fontcolor-selected-enabled", "@fontcolor-main-inverted-enabled" },
    { "step-randomize-fontcolor-selected-disabled", "@fontcolor-main-inverted-disabled" },
    { "step-randomize-fontsize", "@fontsize-main" },
    { "step-randomize-fontbold", "@fontbold-main" },
    { "step-button-fontcolor-normal", "@fontcolor-main-enabled" },
    { "step-butten-fontcolor-selected", "@fontcolor-main-inverted-enabled" },
    { "step-button-fontsize", "@fontsize-small" },
    { "step-button-fontbold", "@fontbold-main" },
    { "step-accentcolor-pitch", "@green" },
    { "step-accentcolor-octave", "@red" },
    { "step-accentcolor-duration", "@blue" },
    { "step-accentcolor-velocity", "@yellow" },

    // Automation rows
    { "automation-header-fontcolor", "@fontcolor-main-enabled" },
    { "automation-header-fontsize", "@fontsize-header" },
    { "automation-header-fontbold", "@fontbold-main" },
    { "automation-on-fontcolor-on", "@fontcolor-main-inverted-enabled" },
    { "automation-on-fontcolor-off", "@fontcolor-main-enabled" },
    { "automation-on-fontsize", "@fontsize-main" },
    { "automation-on-fontbold", "@fontbold-main" },
    { "THEME_AUTOMATION_ON_BACKCOLOR_ON", "@yellow" },
    { "THEME_AUTOMATION_ON_BACKCOLOR_OFF", "@backcolor-main" },
    { "THEME_AUTOMATION_ON_BORDERCOLOR_ON", "@yellow" },
    { "THEME_AUTOMATION_ON_BORDERCOLOR_OFF", "@combobox-backcolor-enabled" },
    { "automation-randomize-fontcolor-normal-enabled", "@orange" },
    { "automation-randomize-fontcolor-normal-disabled", "@orange-disabled" },
    { "automation-randomize-fontcolor-selected-enabled", "@fontcolor-main-inverted-enabled" },
    { "automation-randomize-fontcolor-selected-disabled", "@fontcolor-main-inverted-disabled" },
    { "automation-randomize-fontsize", "@fontsize-small" },
    { "automation-randomize-fontbold", "@fontbold-main" },
    { "THEME_AUTOMATION_MAPPING_FONTCOLOR_NORMAL_ENABLED", "@blue" },
    { "THEME_AUTOMATION_MAPPING_FONTCOLOR_NORMAL_DISABLED", "@THEME_CONTROL_BORDERCOLOR_DISABLED" },
    { "THEME_AUTOMATION_MAPPING_FONTCOLOR_SELECTED_ENABLED", "@fontcolor-main-inverted-enabled" },
    { "THEME_AUTOMATION_MAPPING_FONTCOLOR_SELECTED_DISABLED", "@fontcolor-main-inverted-enabled" },
    { "THEME_AUTOMATION_MAPPING_BACKCOLOR_NORMAL_ENABLED", "@backcolor-alternative" },
    { "THEME_AUTOMATION_MAPPING_BACKCOLOR_NORMAL_DISABLED", "@backcolor-alternative" },
    { "THEME_AUTOMATION_MAPPING_BACKCOLOR_SELECTED_ENABLED", "@blue" },
    { "THEME_AUTOMATION_MAPPING_BACKCOLOR_SELECTED_DISABLED", "@blue-disabled" },
    { "THEME_AUTOMATION_MAPPING_BORDERCOLOR_NORMAL_ENABLED", "@THEME_AUTOMATION_MAPPING_BACKCOLOR_SELECTED_ENABLED" },
    { "THEME_AUTOMATION_MAPPING_BORDERCOLOR_NORMAL_DISABLED", "@THEME_AUTOMATION_MAPPING_BACKCOLOR_SELECTED_DISABLED" },
    { "THEME_AUTOMATION_MAPPING_BORDERCOLOR_SELECTED_ENABLED", "@THEME_AUTOMATION_MAPPING_BACKCOLOR_SELECTED_ENABLED" },
    { "THEME_AUTOMATION_MAPPING_BORDERCOLOR_SELECTED_DISABLED",
      "@THEME_AUTOMATION_MAPPING_BACKCOLOR_SELECTED_DISABLED" },
    { "THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_ENABLED", "@green" },
    { "THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_DISABLED", "@green-disabled-colored" },
    { "THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_INVALID_ENABLED", "@red" },
    { "THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_INVALID_DISABLED", "@red-disabled-colored" },
    { "THEME_AUTOMATION_MAPPINGINFO_FONTSIZE", "@fontsize-small" },
    { "THEME_AUTOMATION_MAPPINGINFO_FONTBOLD", "@fontbold-main" },
    { "automation-button-fontcolor-normal", "@fontcolor-main-enabled" },
    { "automation-butten-fontcolor-selected", "@fontcolor-main-inverted-enabled" },
    { "automation-button-fontsize", "@fontsize-small" },
    { "automation-button-fontbold", "@fontbold-main" },
    { "AUTOMATION_INDICATOR_COLOR_ON", "A6A6A6" },
    { "AUTOMATION_INDICATOR_COLOR_ON_GRADIENT", "737373" },
    { "AUTOMATION_INDICATOR_COLOR_OFF", "262626" },
    { "AUTOMATION_INDICATOR_COLOR_DISABLED", "404040" },

    // Description of the theme
    { "desciption", "Default" },
    { "author-name", "Morvelquintas" },
    { "author-contact", "support@morvelquintas.example" },
    { "theme-version", "1.0" },
    { "theme-date", "2020-01-12" },
    { "theme-resolutions", "1.0;1.5;2.0" },
};
} // namespace

// Fills the theme in layers: palette colours first, then numbered accents that refer to them, then
// step sections that refer to the accents, then the literal values. The first three passes make
// 38, 45 and 30 keys. None of these keys is written by two passes, so no pass relies on replacing
// what an earlier one stored.
void Theme::loadDefaultTheme()
{
    // The mark as a string, ready to be put in front of a key name. charToString keeps it a
    // character, where a String made from a number would spell out its digits. literalValues has
    // the mark typed into its text as @, so a change of referenceMark would have to be made there
    // as well.
    const juce::String ref (juce::String::charToString (referenceMark));

    // For orange this stores orange = E88E44, orange-gradient = BD5500, orange-disabled and
    // orange-gradient-disabled = 404040, and orange-disabled-colored = 8B6749.
    for (const auto& c : palette)
    {
        // Made a juce::String so that + can append the suffixes; two plain character pointers
        // cannot be added. Each + gives a new string, so the stem stays the same for the next key.
        const juce::String name (c.name);
        setValue (name, c.colour);
        setValue (name + "-gradient", c.gradient);
        // One grey for every colour: by this shade a disabled red and a disabled blue look alike.
        // Where the hue should still show, values refer to -disabled-colored instead.
        setValue (name + "-disabled", "404040");
        // Equal to the -disabled shade, so a gradient between the two is a flat fill.
        setValue (name + "-gradient-disabled", "404040");

        // Skips grey and white, whose pointer is null. They end up without this key, and the limit
        // of 6 in the accent loop below relies on that.
        if (c.disabledColoured != nullptr)
            setValue (name + "-disabled-colored", c.disabledColoured);
    }

    // The limit is the length of accentColours written out as a number, so the two have to change
    // together. Only references are stored, apart from the _TEXT keys; the colours themselves stay
    // in the palette's keys.
    for (int n = 1; n <= 8; ++n)
    {
        // Accents count from 1 and the array from 0: accent 1 reads element 0, yellow, and accent
        // 8 reads element 7, white.
        const juce::String c (accentColours[n - 1]);
        const auto prefix = "ACCENTCOLOR_" + juce::String (n);
        // For n = 1 this is ACCENTCOLOR_1_ENABLED = @yellow, which leads to F9C52B.
        setValue (prefix + "_ENABLED", ref + c);
        setValue (prefix + "_DISABLED", ref + c + "-disabled");
        setValue (prefix + "_ENABLED_GRADIENT", ref + c + "-gradient");
        // The words change places between the two names: the accent key ends in DISABLED_GRADIENT,
        // the palette key in -gradient-disabled. The text after the mark has to follow the
        // palette's order.
        setValue (prefix + "_DISABLED_GRADIENT", ref + c + "-gradient-disabled");

        // Accents 7 and 8 are grey and white, which have no muted shade, so a reference from them
        // would have no target. This holds only while those two stay at the end of accentColours.
        if (n <= 6)
            setValue (prefix + "_DISABLED_COLORED", ref + c + "-disabled-colored");

        // Stored without the mark, so the value is the colour's name itself, "yellow" for accent
        // 1, and not a reference to the colour. Accent 8 gets no such key.
        if (n <= 7)
            setValue (prefix + "_TEXT", c);
    }

    // For pitch, accent 4, accentcolor-pitch-enabled becomes @ACCENTCOLOR_4_ENABLED, which leads
    // to @green and so to 33AB7D.
    for (const auto& s : stepSections)
    {
        const juce::String lower (s.lower), upper (s.upper);
        // Without the mark, since it is only the common start of the accent's key names; ref is
        // put in front where each value is made.
        const auto accent = "ACCENTCOLOR_" + juce::String (s.accent);
        setValue ("accentcolor-" + lower + "-enabled", ref + accent + "_ENABLED");
        setValue ("accentcolor-" + lower + "-disabled", ref + accent + "_DISABLED");
        // The divider's accent (grey) has no muted shade of its own.
        setValue ("accentcolor-" + lower + "-disabled-colored",
                  lower == "divider" ? ref + accent + "_DISABLED" : ref + accent + "_DISABLED_COLORED");
        // Here too the endings differ in order: the section's key has GRADIENT_ENABLED, the
        // accent's key ENABLED_GRADIENT. For pitch the value leads through @green-gradient to
        // 0D714B.
        setValue ("ACCENTCOLOR_" + upper + "_GRADIENT_ENABLED", ref + accent + "_ENABLED_GRADIENT");
        setValue ("ACCENTCOLOR_" + upper + "_GRADIENT_DISABLED", ref + accent + "_DISABLED_GRADIENT");
    }

    // Copied as they stand, with references still in their @ form; no target is looked up in this
    // loop.
    for (const auto& kv : literalValues)
        setValue (kv.key, kv.value);

    // Comes last, when the typeface, the sizes and the bold flags from literalValues have been
    // handed over, along with the keys that refer to them, such as step-number-fontsize with
    // @fontsize-header. A font value added to this method belongs above this call.
    buildFontTable();
}
} // namespace varnix

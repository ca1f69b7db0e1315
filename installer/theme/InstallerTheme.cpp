/*
 * Fills a theme with the installer's fixed values and names the keys from which the widget kit's
 * look takes its colours. Loading runs in two stages: first the text values go in, some of them
 * references to other keys, then fonts are built by reading sizes and bold flags back out. The
 * style holds key names rather than colours, so it can be made at any time, but the keys mean
 * something only in a theme that has been loaded.
 */
#include "installer/theme/InstallerTheme.h"

namespace varnix::installer
{
namespace
{
    // Both sides are text, whatever the value means; a size or flag becomes a number or bool when
    // it is read through getFloat or getBool.
    struct ThemeValue
    {
        const char* key;
        const char* value;
    };

    // In this order; "@" names another key.
    constexpr ThemeValue defaultTable[] = {
        { "THEME_DESCRIPTION", "Default" },
        { "THEME_AUTHOR_NAME", "Morvelquintas" },
        { "THEME_AUTHOR_CONTACT", "www.morvelquintas.com" },
        { "THEME_VERSION", "1.0" },
        { "THEME_DATE", "2020-01-12" },
        { "THEME_RESOLUTIONS", "1.0;1.5;2.0" },
        { "THEME_BACKCOLOR_FOUNDATION", "050505" },
        { "THEME_BACKCOLOR_MAIN", "303030" },
        { "THEME_BACKCOLOR_ALTERNATIVE", "262626" },
        { "THEME_BACKCOLOR_DIALOG", "393A3A" },
        { "THEME_BACKCOLOR_DIALOG2", "222222" },
        { "THEME_BACKCOLOR_BUTTON_OVER", "4B4B4B" },
        { "THEME_DIVIDERCOLOR", "8F8F8F" },
        { "THEME_BORDERCOLOR_DIALOG", "374355" },
        { "THEME_MESSAGEBOX_BACKCOLOR_DEFAULT", "404040" },
        { "THEME_MESSAGEBOX_BACKCOLOR_QUESTION", "@THEME_MESSAGEBOX_BACKCOLOR_DEFAULT" },
        { "THEME_MESSAGEBOX_BACKCOLOR_WARNING", "635C1A" },
        { "THEME_MESSAGEBOX_BACKCOLOR_CRITICAL", "732020" },
        { "THEME_MESSAGEBOX_FONTCOLOR_DEFAULT", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
        { "THEME_MESSAGEBOX_FONTCOLOR_QUESTION", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
        { "THEME_MESSAGEBOX_FONTCOLOR_WARNING", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
        { "THEME_MESSAGEBOX_FONTCOLOR_CRITICAL", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
        { "THEME_FONTNAME", "Arial" },
        { "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED", "A6A6A6" },
        { "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED", "676767" },
        { "THEME_FONTCOLOR_MAIN_DARK_ENABLED", "@THEME_BACKCOLOR_ALTERNATIVE" },
        { "THEME_FONTCOLOR_MAIN_DARK_DISABLED", "4D4D4D" },
        { "THEME_FONTCOLOR_WRITEACCESS", "52FF67" },
        { "THEME_FONTCOLOR_NOWRITEACCESS", "FF5252" },
        { "THEME_FONTSIZE_MAIN", "14" },
        { "THEME_FONTSIZE_HEADER", "14" },
        { "THEME_FONTSIZE_DIALOGHEADER", "18" },
        { "THEME_FONTSIZE_SMALL", "12" },
        { "THEME_FONTSIZE_BUTTON", "@THEME_FONTSIZE_MAIN" },
        { "THEME_FONTBOLD_MAIN", "true" },
        { "THEME_FONTSIZE_MAIN_CAPTION", "14" },
        { "THEME_FONTBOLD_MAIN_CAPTION", "false" },
        { "THEME_FONTBOLD_BUTTON", "true" },
        { "THEME_COMBOBOX_FONTCOLOR_ENABLED", "@THEME_FONTCOLOR_MAIN_DARK_ENABLED" },
        { "THEME_COMBOBOX_FONTCOLOR_DISABLED", "@THEME_FONTCOLOR_MAIN_DARK_DISABLED" },
        { "THEME_COMBOBOX_BACKCOLOR_ENABLED", "A6A6A6" },
        { "THEME_COMBOBOX_BACKCOLOR_DISABLED", "676767" },
        { "THEME_CONTROL_BACKGROUND_ENABLED", "404040" },
        { "THEME_CONTROL_BORDERCOLOR_ENABLED", "989898" },
        { "THEME_CONTROL_FONTCOLOR_ENABLED", "F2F2F2" },
        { "THEME_FONTCOLOR_TABTITLE", "E28515" },
        { "THEME_FONTSIZE_TABTITLE", "16" },
        { "THEME_FONTBOLD_TABTITLE", "false" },
        { "THEME_FONTCOLOR_LINK", "1E81E3" },
    };
} // namespace

void loadInstallerTheme (varnix::Theme& theme)
{
    // The main font fetched further down is described by these three keys, which the table sets to
    // Arial, 14 and true.
    theme.setFontKeys ({ "THEME_FONTNAME", "THEME_FONTSIZE_MAIN", "THEME_FONTBOLD_MAIN" });

    // Some references stand ahead of the key they name: the message box font colours point to
    // THEME_FONTCOLOR_MAIN_LIGHT_ENABLED, which is written later. Nothing may therefore be read
    // back until the whole table is in.
    for (const auto& entry : defaultTable)
        theme.setValue (entry.key, entry.value);

    // Sizes and bold flags are read now, through their references.
    const auto addFont = [&theme] (const char* key, const char* sizeKey, bool bold)
    {
        // The height is used twice, to make the font and as the size stored beside it. For the
        // button font the size key holds "@THEME_FONTSIZE_MAIN", which leads to 14.
        const auto height = theme.getFloat (sizeKey);
        theme.setFontEntry (key, theme.makeFont (height, bold), height);
    };

    theme.setFontEntry ("THEME_FONT_DEFAULT", theme.getMainFont(), theme.getMainFontSize());
    addFont ("THEME_FONT_DEFAULT_CAPTION", "THEME_FONTSIZE_MAIN_CAPTION", theme.getBool ("THEME_FONTBOLD_MAIN_CAPTION"));
    addFont ("THEME_FONT_SMALL", "THEME_FONTSIZE_SMALL", theme.getBool ("THEME_FONTBOLD_MAIN"));
    // The two header fonts share one size and differ only in weight. Their weight is fixed here,
    // as the table has no bold flag for headers, while the small and dialog header fonts follow
    // the main font's flag.
    addFont ("THEME_FONT_HEADER", "THEME_FONTSIZE_HEADER", false);
    addFont ("THEME_FONT_HEADER_BOLD", "THEME_FONTSIZE_HEADER", true);
    addFont ("THEME_FONT_DIALOGHEADER", "THEME_FONTSIZE_DIALOGHEADER", theme.getBool ("THEME_FONTBOLD_MAIN"));
    addFont ("THEME_FONT_BUTTON", "THEME_FONTSIZE_BUTTON", theme.getBool ("THEME_FONTBOLD_BUTTON"));
    addFont ("THEME_FONT_TABTITLE", "THEME_FONTSIZE_TABTITLE", theme.getBool ("THEME_FONTBOLD_TABTITLE"));
}

varnix::LookAndFeelBase::Style installerLookStyle()
{
    // These point to string literals, which live as long as the program, so the names stay valid
    // after the function returns.
    constexpr auto lightText = "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED";
    constexpr auto lightTextDisabled = "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED";
    constexpr auto darkText = "THEME_FONTCOLOR_MAIN_DARK_ENABLED";

    // The installer's colours by what each serves: its controls have one border colour,
    // light text on dark grounds, dark text on the light highlight.
    varnix::LookAndFeelBase::Style style;
    style.border = style.borderDisabled = "THEME_CONTROL_BORDERCOLOR_ENABLED";
    style.comboText = style.popupText = style.popupTickedText = lightText;
    style.comboTextDisabled = style.popupInactiveText = style.labelDisabledText = lightTextDisabled;
    style.popupSeparator = style.popupSectionText = lightTextDisabled;
    // Highlighted items need the dark text: the highlight fill and the normal popup text are both
    // A6A6A6 in the table, so light text would vanish on it. The dark key is itself a reference
    // and ends at 262626.
    style.popupHighlightedText = style.popupTickedHighlightedText = style.labelInvertedText = darkText;
    style.labelInvertedDisabledText = "THEME_FONTCOLOR_MAIN_DARK_DISABLED";
    style.popupBackground = "THEME_CONTROL_BACKGROUND_ENABLED";
    style.popupHighlight = "THEME_COMBOBOX_BACKCOLOR_ENABLED";
    // No frame around a menu; the scroll bar's thumb in the colour the installer's look
    // gives every bar.
    style.popupBorder = style.scrollbarThumb = "";

    style.popupTickMark = true;
    style.labelsInOwnFont = true;
    style.scrollbarWidth = 6;
    style.scrollbarThumbCorner = 2.0f;
    style.scrollbarThumbOverFactor = 0.8f; // a fifth toward white
    return style;
}
} // namespace varnix::installer

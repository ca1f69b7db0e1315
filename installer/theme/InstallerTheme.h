#pragma once

#include "theme/Theme.h"
#include "widgets/LookAndFeelBase.h"

namespace varnix::installer
{
/** Writes the installer's own "Default" table into the theme (colours, font sizes,
    the typeface "Arial"), points the theme's main font at the installer's keys and
    then builds the font table from those values. Called once, right after the theme
    is made. */
void loadInstallerTheme (varnix::Theme& theme);

/** The widget kit's look in the installer: the keys of the installer's table its colours
    come from, and the installer's drawing choices. */
varnix::LookAndFeelBase::Style installerLookStyle();
} // namespace varnix::installer

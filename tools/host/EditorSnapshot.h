#pragma once

#include "tools/host/HostOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{
/** Opens the plug-in's editor as a host does and closes it again. With a PNG file, size
    or scale given, the editor is shown in a window on the display (an X server: Xvfb
    will do), left to paint and then written as a PNG of what the screen shows. Without
    them no display is needed: the plug-in only builds its editor view and tears it down,
    as hosts do when they probe an editor. Prints an EDITOR record; false on failure
    (reported). */
bool runEditor (juce::AudioPluginInstance& instance, const HostOptions& options);

/** A bare X server without a window manager (Xvfb) lacks the window-manager atoms, and
    JUCE (the host's and the plug-in's copy alike) only looks them up if they exist: its
    windows then fail with BadAtom. Interns them when a display is set; call it before
    JUCE opens its connection. The atoms stay while the server runs without -reset. */
void prepareDisplayForWindows();
} // namespace host

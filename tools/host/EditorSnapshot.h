#pragma once

#include "tools/host/HostOptions.h"
#include "tools/host/Screen.h"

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

/** The two halves of runEditor, for an editor kept open while the host plays
    (--editor-during): openEditor builds (and with a PNG, size or scale, shows) the
    editor, gives it the wait to paint and prints the EDITOR record; closeEditor writes
    the PNG if asked, closes it and prints EDITOR_CLOSED. Null or false on failure
    (reported). */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance,
                                                       const HostOptions& options);
bool closeEditor (std::unique_ptr<juce::AudioProcessorEditor> editor, const HostOptions& options);

/** Runs the messages already waiting on the host's message thread (timers due,
    asynchronous updates), without waiting for more. */
void dispatchPendingMessages();
} // namespace host

#pragma once

// The window system's side of the platform's GUI services (ForegroundWindow, KeyState,
// FolderChooser), given by their FooLinux.cpp and FooWindows.cpp to the shared Foo.cpp,
// which applies the test overrides first. Only platform/ includes this header.

#include "platform/ForegroundWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform::system
{
ForegroundOwner foregroundWindowOwner (const std::vector<std::uintptr_t>& ourWindows);
/** Whether the window system reports the existing window out of sight (see isWindowHidden). */
bool isWindowHidden (std::uintptr_t nativeWindow);
/** See getEmbeddingBorder. */
bool getEmbeddingBorder (std::uintptr_t nativeWindow, int& width, int& height);
/** See fitTopLevelWindowToEmbedded. */
bool fitTopLevelWindowToEmbedded (std::uintptr_t nativeWindow, int width, int height, int borderWidth,
                                  int borderHeight, int onlyFromWidth, int onlyFromHeight);

/** Whether the key (a juce::KeyPress code) is down on the keyboard now. */
bool isKeyDown (int keyCode);

/** See platform::bringWindowToForeground (ForegroundWindow.h). */
bool bringWindowToForeground (std::uintptr_t nativeWindow);

/** See platform::discardQueuedInput (QueuedInput.h). */
void discardQueuedInput();

/** What the system does before its folder chooser opens at the start folder. */
void prepareFolderChooser (const juce::File& startFolder);
} // namespace platform::system

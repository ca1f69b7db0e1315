#pragma once

// What a user's devices and a window manager do to a window of this process on the test's
// X display, through a connection of the test's own (the X server's test extension for the
// pointer and the keys): for test files that keep the X headers out (their names collide
// with the framework's). Each call is synced: the X server has handled it on return, and
// the events it makes wait in the framework's connection.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <initializer_list>

namespace varnix::installer::test
{
/** The window manager's request to close the window (WM_PROTOCOLS, WM_DELETE_WINDOW), as
    its close box sends it. */
void requestWindowClose (std::uintptr_t window);

/** The keyboard's focus to the window, as a window manager gives it to a window it maps;
    false while the window is not viewable yet. */
bool giveWindowTheFocus (std::uintptr_t window);

/** The pointer to the screen point, then the first button down and up there. */
void clickOnScreen (juce::Point<int> screenPoint);

/** The pointer to the screen point. */
void movePointerOnScreen (juce::Point<int> screenPoint);

/** The keys (X key names: "Alt_L", "F4", "Return") pressed in order and released in reverse. */
void pressKeysOnScreen (std::initializer_list<const char*> keyNames);
} // namespace varnix::installer::test

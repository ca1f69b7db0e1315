#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace platform
{
/** Whether the key with this key code (juce::KeyPress codes, e.g. KeyPress::F2Key or
    KeyPress::spaceKey) is held down at this moment, asked of the window system rather
    than taken from the key event at hand: a held key keeps sending repeats, and what
    matters is whether it is still down once the repeats stop (GetAsyncKeyState on
    Windows; the framework's key state of its X11 windows elsewhere, false where no
    display is open). Message thread. */
bool isKeyPhysicallyDown (int keyCode);

/** Makes isKeyPhysicallyDown() report exactly these keys as held, every other key as
    up, until cleared. Synthetic key events press no physical key, so tests hold keys
    here. */
void setHeldKeysOverride (std::initializer_list<int> keyCodes);
void clearHeldKeysOverride();

/** Holds the given keys for the lifetime of the object (tests). */
struct ScopedHeldKeys
{
    ScopedHeldKeys (std::initializer_list<int> keyCodes) { setHeldKeysOverride (keyCodes); }
    ~ScopedHeldKeys() { clearHeldKeysOverride(); }
    ScopedHeldKeys (const ScopedHeldKeys&) = delete;
    ScopedHeldKeys& operator= (const ScopedHeldKeys&) = delete;
};
} // namespace platform

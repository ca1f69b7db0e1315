#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** The modifier keys (Shift, Ctrl, Alt) held on the keyboard at this moment, asked of
    the operating system rather than taken from the last mouse or key event: a fader
    edits with Shift held while the mouse merely moves, and a wheel step is fine with
    Ctrl held, events that carry no reliable modifier state of their own.
    Message thread. */
juce::ModifierKeys heldModifierKeys();

/** Makes heldModifierKeys() report the given keys until cleared. Synthetic mouse events
    cannot press a key, so tests set the held keys here. */
void setHeldModifierKeysOverride (juce::ModifierKeys keys);
void clearHeldModifierKeysOverride();

/** Holds the given keys for the lifetime of the object (tests). */
struct ScopedHeldModifierKeys
{
    explicit ScopedHeldModifierKeys (juce::ModifierKeys keys) { setHeldModifierKeysOverride (keys); }
    ~ScopedHeldModifierKeys() { clearHeldModifierKeysOverride(); }
    ScopedHeldModifierKeys (const ScopedHeldModifierKeys&) = delete;
    ScopedHeldModifierKeys& operator= (const ScopedHeldModifierKeys&) = delete;
};
} // namespace platform

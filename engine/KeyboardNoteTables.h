#pragma once

#include "engine/KeyboardState.h"

// What the keyboard's held-note code and its arpeggiator share. Private to their files.
namespace varnix
{
inline bool isNoteIndex (int note) noexcept { return note >= 0 && note < noteTableSize; }

constexpr int arpUp = 2, arpDown = 3, arpUpDown = 4, arpDownUp = 5, arpPendulumUp = 6, arpPendulumDown = 7,
              arpRandom = 8, arpRandomSkip = 9, arpRandomEach = 10, arpPlayOrder = 11;
} // namespace varnix

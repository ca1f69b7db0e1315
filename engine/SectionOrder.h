#pragma once

#include "engine/Cell.h"

#include <array>
#include <cstdint>

namespace varnix
{
/** Play modes of a step section. */
enum PlayMode
{
    playForward = 2,
    playBackward = 3,
    playRandom = 4,
    playRandomNoRepeat = 5 // random, never the previous step again
};

/** Position of one counter: the master (bar) counter, a step section or an automation
    track. Owned by the audio thread; `current` and `heldStep` are also read by the user
    interface's timers without a lock, hence cells. */
struct SectionPosition
{
    IntCell current { -1 }; // step now playing (-1 none); read by the user interface
    int previous = -1;
    int next = -1; // -1 = not chosen yet
    int first = 1;
    int length = 0;
    int passCount = 1;    // steps of the current cycle played, 1..length
    int passOverride = 0; // > 0: replaces passCount at the next move
    std::array<int, 17> passCounters {}; // per-step pass counters (on section, probability mode 3)
    IntCell heldStep;     // pitch, octave, note repeat: step held by a running note repeat
    std::uint8_t wrapped = 0; // the last move wrapped passCount to 1
};

/** The first step of a cycle by play mode; sets passCount to 1. fixedStep (unless -1) is
    the choice of the random modes; exclusions (nullptr = none) is a 0-ended step list. */
int firstSectionStep (int previous, int first, int length, int& passCount, int playMode, int fixedStep,
                      const IntCell* exclusions) noexcept;

/** The step after one with the given pass count; stores the new pass count (1 after a wrap
    or when restart is set) in passCountOut. */
int nextSectionStep (int previous, int passCount, int first, int length, int& passCountOut, int playMode,
                     int fixedStep, bool restart, const IntCell* exclusions) noexcept;
} // namespace varnix

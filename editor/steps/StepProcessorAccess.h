#pragma once

#include <array>
#include <utility>
#include <vector>

class VarnixAudioProcessor;

namespace varnix::stepaccess
{
// What the step columns read of the processor's engine that the audio thread writes: the
// player's positions for the lamps. Each value is one relaxed atomic read, never under a
// lock. Kept in one place so that the columns read as the behaviour they implement.

struct PlayPositions
{
    int master = -1;                    // the bar counter's step, -1 none
    std::array<int, 8> section {};      // each section's current step, -1 none
    std::array<int, 8> held {};         // pitch, octave, note repeat: step still held, 0 none
};

/** True while the step player runs (the transport plays). */
bool isPlayerRunning (VarnixAudioProcessor&) noexcept;

PlayPositions readPlayPositions (VarnixAudioProcessor&) noexcept;

/** The number of the loaded pattern. */
int getCurrentPattern (VarnixAudioProcessor&) noexcept;

/** Copies steps (numbers 1..16, as (from, to) pairs) of the current pattern, which is
    first stored into its slot, and loads the result, so that the engine and then the
    editor show it. When the slot cannot take the store (the Max for Live edition keeps
    user patterns only while its device is ready), the copy is made in the edit block and
    loaded under the pattern's number: the user's unsaved edits are never replaced by the
    slot's older content. */
void copyStepsOfCurrentPattern (VarnixAudioProcessor&, const std::vector<std::pair<int, int>>& fromTo);

/** Asks the editor's timer to rewrite the state tree from the engine, as a pattern load
    does (so the refresh counts as no edit). */
void requestEditorRefresh (VarnixAudioProcessor&) noexcept;
} // namespace varnix::stepaccess

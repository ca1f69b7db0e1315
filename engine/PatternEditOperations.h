#pragma once

#include "engine/SequencerConfig.h"

namespace varnix::PatternEdit
{
/*  The step editor's section tools and the automation rows' tools: each changes many cells of
    the current pattern at once. They run on the message thread while the player reads the same
    cells; every cell is written with one atomic exchange, so a half-done edit plays each step
    with its old or its new values.

    Each returns true when the processor should raise stateRefreshRequested afterwards: always
    after a call with valid numbers, except clampAutomationValues when the track's range is
    inverted. A step number outside 1..16 or a track number outside 0..7 writes nothing and
    returns false.

    The section arguments follow the tool buttons' order, not the section order:
    flag, pitch, octave, duration, velocity, swing, divider, on, note repeat.
*/

/** For every step 1..16 of each chosen section: lock and (except on) probability cleared, value
    set to its reset value; with includeRandomFlags also the random flag cleared (on: and the
    on probability). The on section toggles: all off when every step is on, else all on.
    durationDefault and velocityDefault are the process-wide settings duration_default and
    velocity_default. */
bool resetStepSections (SequencerConfig& config, int durationDefault, int velocityDefault,
                        bool includeRandomFlags, bool pitch, bool octave, bool duration, bool velocity,
                        bool swing, bool divider, bool on, bool noteRepeat) noexcept;

/** Unlocked steps up to each chosen section's step length get a fresh value; with
    randomFlagsOnly the values stay and the random flags (on: by probability mode, the on
    probability) get a fresh draw instead. */
bool randomizeStepSections (SequencerConfig& config, bool randomFlagsOnly, bool pitch, bool octave,
                            bool duration, bool velocity, bool swing, bool divider, bool on,
                            bool noteRepeat) noexcept;

/** Rotates the chosen sections of steps 1..master length one step, through the scratch record 0.
    Locks stay with their step numbers; random flags move only with includeRandomFlags. */
bool rotateStepSectionsRight (SequencerConfig& config, bool includeRandomFlags, bool pitch, bool octave,
                              bool duration, bool velocity, bool swing, bool divider, bool on,
                              bool noteRepeat) noexcept;
bool rotateStepSectionsLeft (SequencerConfig& config, bool includeRandomFlags, bool pitch, bool octave,
                             bool duration, bool velocity, bool swing, bool divider, bool on,
                             bool noteRepeat) noexcept;

/** Lowers every value above the section's floor by amount, not below the floor. */
bool decreaseStepSections (SequencerConfig& config, int amount, bool pitch, bool octave, bool duration,
                           bool velocity, bool swing, bool divider, bool noteRepeat) noexcept;

/** Raises every value by amount, not above the section's ceiling (pitch: the scale's last
    degree). */
bool increaseStepSections (SequencerConfig& config, int amount, bool pitch, bool octave, bool duration,
                           bool velocity, bool swing, bool divider, bool noteRepeat) noexcept;

/** Copies the 12 chord cells of one step (1..16) to another. */
bool copyChordNotes (SequencerConfig& config, int fromStep, int toStep) noexcept;

// ---- automation tracks (0..7); "every value" means values 1..16 -------------------------

/** Clamps every value into minValue..maxValue; does nothing (returns false) when maxValue is
    below minValue. */
bool clampAutomationValues (SequencerConfig& config, int track) noexcept;

bool decreaseAutomationValues (SequencerConfig& config, int track, int amount) noexcept;
bool increaseAutomationValues (SequencerConfig& config, int track, int amount) noexcept;

/** Every value := 0 brought into the track's range (defaultValue is not used); with
    includeStepModes every step mode := 0. */
bool resetAutomationValues (SequencerConfig& config, int track, bool includeStepModes) noexcept;

/** Every value := a system-generator draw in minValue..maxValue (minValue when the range is
    inverted). */
bool randomizeAutomationValues (SequencerConfig& config, int track) noexcept;

/** Writes values 1..stepCount as a ramp from minValue to maxValue: type 1 rising, 2 falling,
    3 up then down, 4 down then up, any other type flat at minValue. */
bool applyRamp (SequencerConfig& config, int track, int type) noexcept;

/** Rotates all 16 values (whatever the step count) through cell 0; the step modes too with
    includeStepModes. */
bool rotateAutomationRight (SequencerConfig& config, int track, bool includeStepModes) noexcept;
bool rotateAutomationLeft (SequencerConfig& config, int track, bool includeStepModes) noexcept;
} // namespace varnix::PatternEdit

#pragma once

// Patterns shared by the benchmarks: the step player's and the MIDI file export's.

#include "engine/SequencerConfig.h"

namespace varnix::bench
{
inline void setDefaultPattern (SequencerConfig& config)
{
    config.rootNote = 24;
    config.octaveOffset = 3;
    for (int i = 1; i <= stepCount; ++i)
    {
        config.steps[i].duration = 100;
        config.steps[i].velocity = 100;
    }
}

/** Everything at once: 6-note chords, four sub-notes, note repeats with transposition, a
    random draw on every section of every step, eight automation tracks whose value changes
    at every step. */
inline void setBusyPattern (SequencerConfig& config)
{
    setDefaultPattern (config);
    config.scaleNotes = 2741;
    config.dividerRangeMin = 4;
    config.dividerRangeMax = 4;
    config.durationRangeMin = 50;
    config.durationRangeMax = 100;
    config.velocityRangeMin = 60;
    config.velocityRangeMax = 120;
    config.noteRepeatRangeMin = 0;
    config.noteRepeatRangeMax = 3;
    config.octaveRangeMin = -1;
    config.octaveRangeMax = 1;

    for (int i = 1; i <= stepCount; ++i)
    {
        auto& step = config.steps[i];
        step.divider = 4;
        step.noteRepeat = 2;
        step.repeatTransposeMode = 2;
        for (int c = 0; c < 5; ++c)
            step.chord[c] = 102 + 2 * c;
        for (int s = 0; s < sectionCount; ++s)
            step.randomFlag (s) = 1;
    }

    for (int t = 0; t < automationTrackCount; ++t)
    {
        auto& data = config.automationTracks[t];
        data.enabled = 1;
        config.automationTargets[t].mode = 1;
        config.automationTargets[t].controller = t + 1;
        for (int s = 1; s <= stepCount; ++s)
            data.values[s] = (s * 8 + t) & 0x7f;
    }
}
} // namespace varnix::bench

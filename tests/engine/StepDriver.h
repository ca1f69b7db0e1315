#pragma once

#include "engine/SequencerPlayer.h"

#include <vector>

namespace varnix::test
{
/** Drives a SequencerPlayer's section order and note clock sample by sample the way the
    player's tick does (start, choose, schedule, advance, move at every due step, restart
    sections at bar ends), without MIDI output, pattern chaining or automation. Shared by
    the tests and the benchmark. */
class StepDriver
{
public:
    explicit StepDriver (SequencerConfig& config) : player (config) {}

    void tick (float phase, int sample)
    {
        auto& clock = player.noteClock;
        if (! wasPlaying)
        {
            player.resetPositions();
            player.startPlayback();
        }

        if (player.advanceSections (0))
            clock.scheduleStepEvents (false);
        clock.advance (phase, wasPlaying);
        record (sample);

        if (clock.due)
        {
            player.swingAlternate ^= 1;
            const auto& master = player.master();
            const bool barEnd = master.passCount >= master.length;

            player.moveToNextSteps();
            if (barEnd)
            {
                player.barCounter = player.barCounter + 1;
                const bool wrapped = player.getConfig().barCount.get() < player.barCounter.get();
                if (wrapped)
                    player.barCounter = 1;
                player.restartSections (2, wrapped);
            }

            if (wasPlaying)
            {
                player.stepPosition = addFraction (player.stepPosition, clock.current.noteLength);
                clock.stepStart = player.stepPosition;
            }

            player.advanceSections (0);
            player.prepareNoteStep();
            player.updateFixedProbabilityCounter();
            clock.scheduleStepEvents (false);
            if (clock.current.lastMasterStep != 0 || (clock.current.con == 0 && clock.current.on != 0))
            {
                clock.advance (phase, wasPlaying);
                record (sample);
            }
        }

        wasPlaying = true;
    }

    SequencerPlayer player;
    bool wasPlaying = false;
    int noteOns = 0;
    int noteOffs = 0;
    std::vector<int>* noteOnSamples = nullptr; // optional log (tests)
    std::vector<int>* noteOnNotes = nullptr;

private:
    void record (int sample)
    {
        const auto& clock = player.noteClock;
        noteOffs += clock.noteOffReleased;
        if (clock.noteOnReleased != 0)
        {
            ++noteOns;
            if (noteOnSamples != nullptr)
                noteOnSamples->push_back (sample);
            if (noteOnNotes != nullptr)
                noteOnNotes->push_back (clock.releasedNoteOn.note);
        }
    }
};
} // namespace varnix::test

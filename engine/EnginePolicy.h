#pragma once

#include "engine/Edition.h"

namespace varnix
{
/** The few places where the engine behaves differently in the two plug-ins, as named
    choices. A SequencerConfig is given one at construction and its players follow it. */
struct EnginePolicy
{
    /** A tick counts as stopped while the player's running flag is clear (the Max device
        reports its transport); otherwise only a phase of -1 stops. */
    bool followsRunningFlag = true;

    /** The automation clocks' head start is measured after automationCompensation ticks;
        otherwise on the first playing tick, which makes it 0. */
    bool compensatesAutomationLatency = true;

    /** A value equal to the last one sent to the same target is not sent again. */
    bool skipsRepeatedAutomationValues = true;

    /** A pattern change alone sends the automation tracks' current values (when
        automationCompensation is above 0). */
    bool sendsAutomationOnPatternChange = true;

    /** MIDI-controller automation goes out as a plain controller change on channel 1
        instead of the Max device's note-off form. */
    bool sendsPlainControllerChanges = false;

    /** Ending an audition also ends the first note of a note repeat that is not running. */
    bool auditionEndResetsRepeatNote = true;

    /** The clocks take a phase a little below the previous one (less than 0.025 beats) as
        the host's play head stepping back, not as a new beat. */
    bool ignoresSmallBackwardSteps = false;

    /** A new automation track aims at a MIDI controller (otherwise at a device parameter). */
    bool automationTargetsControllers = false;

    /** A track aimed at a device parameter is among the MIDI automation tracks too (the
        host, not a Max device, receives what it sends). */
    bool deviceParameterTracksAreMidi = false;

    static constexpr EnginePolicy forEdition (Edition edition) noexcept
    {
        if (edition == Edition::maxForLive)
            return {};

        EnginePolicy hostPlayHead;
        hostPlayHead.followsRunningFlag = false;
        hostPlayHead.compensatesAutomationLatency = false;
        hostPlayHead.skipsRepeatedAutomationValues = false;
        hostPlayHead.sendsAutomationOnPatternChange = false;
        hostPlayHead.sendsPlainControllerChanges = true;
        hostPlayHead.auditionEndResetsRepeatNote = false;
        hostPlayHead.ignoresSmallBackwardSteps = true;
        hostPlayHead.automationTargetsControllers = true;
        hostPlayHead.deviceParameterTracksAreMidi = true;
        return hostPlayHead;
    }
};
} // namespace varnix

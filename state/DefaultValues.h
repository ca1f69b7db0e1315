#pragma once

#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

#include <array>

namespace varnix
{
class SequencerConfig;

/** The device parameter value last reported for each automation track's
    target (AutomationTrackInfo::parameterValue), tracks 1..8 at 0..7. */
using TrackParameterValues = std::array<float, 8>;

/** The default of a pattern value, from which the default pattern is made and
    the state tree seeded. Values that follow a global setting read it from
    `settings` now. "2a" members give the boolean true, everything else an
    integer; an identifier without a default gives 0. */
juce::var getDefaultValue (const juce::Identifier& id, const AppSettings& settings,
                           const TrackParameterValues& trackParameterValues);

/** The same, reading the tracks' parameter values from a configuration. */
juce::var getDefaultValue (const juce::Identifier& id, const AppSettings& settings,
                           const SequencerConfig& config);
} // namespace varnix

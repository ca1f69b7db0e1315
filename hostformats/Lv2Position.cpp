/*
 * Brings a host's beat counts to quarter notes with one factor, preferring the absolute beat and
 * falling back on bar and beat in the bar only when the host gives none.
 */
#include "hostformats/Lv2Position.h"

#include <cmath>

namespace varnix
{
namespace
{
/** The quarter notes in one of the host's beats. */
double quartersPerBeat (const std::optional<double>& beatUnit) noexcept
{
    if (!beatUnit.has_value() || !std::isfinite (*beatUnit) || *beatUnit < 1.0 || *beatUnit > 256.0)
        return 1.0;
    return 4.0 / *beatUnit;
}

std::optional<double> finite (double value) noexcept
{
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace

Lv2PositionInQuarters readLv2Position (const Lv2PositionAtoms& atoms) noexcept
{
    const double quarters = quartersPerBeat (atoms.beatUnit);
    Lv2PositionInQuarters read;

    if (atoms.beat.has_value())
        read.ppqPosition = *atoms.beat * quarters;
    else if (atoms.bar.has_value() && atoms.barBeat.has_value() && atoms.beatsPerBar.has_value() &&
             std::isfinite (*atoms.barBeat) && *atoms.beatsPerBar > 0.0)
    {
        // Only whole beats are scaled. In 7/8 (factor 0.5), bar 2 with barBeat 3.25 gives (2 * 7 +
        // 3) * 0.5 + 0.25 = 8.75.
        const double wholeBeats = std::floor (*atoms.barBeat);
        read.ppqPosition =
            finite ((*atoms.bar * *atoms.beatsPerBar + wholeBeats) * quarters + (*atoms.barBeat - wholeBeats));
    }

    if (atoms.beatsPerMinute.has_value())
        read.bpm = *atoms.beatsPerMinute * quarters;

    return read;
}
} // namespace varnix

#include "engine/HostBlockKind.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
double BlockFacts::jumpWindow (bool back) const noexcept
{
    // A host may move at another rate than the tempo it gives (a quarter to four times it: a
    // tempo step it reports blocks late, a ramp it gives the first tempo of, beats counted in
    // eighths, a tempo per whole note up to per sixteenth): the count may have run three times
    // what it ran in the last block short of the host (at four times the tempo), or three
    // quarters of it past the host (at a quarter of the tempo); two bars at most. A stale tempo
    // is played late, never restarted. A host back by more has gone back (a loop's wrap it does
    // not tell of). (Blocks without a position before it do not count: a host that gives none
    // says it runs on at its tempo.) A host back by the whole count stood still, which no rate
    // does: behind, the window ends halfway between a quarter of the tempo and standing still
    // (a one-beat loop split at its end in blocks one loop long wraps), a step at least.
    const double drift = std::min (std::abs (blockCount), maxDrift);
    if (back)
        return std::max (jumpDistance, std::min (jumpDistance + 0.75 * drift, 0.875 * drift));
    return jumpDistance + 3.0 * drift;
}

bool BlockFacts::repeatsTheStart() const noexcept
{
    // A host that starts its transport may give its start position again in its second block.
    return blocksSinceStart == 1 && startPositionGiven && positionGiven && givenPosition == startGivenPosition;
}

BlockKind BlockFacts::classifyBlock() const noexcept
{
    if (!wasHostPlaying || !positionKnown)
        return BlockKind::start;

    // The last block ran from before the end of the loop it gave up to it: the host is back at
    // the loop's start at this block's first sample.
    const double window = jumpWindow (false);
    if (lastReachedLoopEnd && expectedPosition - lastLoopEnd < window
        && (!positionGiven || std::abs (givenPosition - (expectedPosition - (lastLoopEnd - lastLoopStart))) < window))
        return BlockKind::pendingWrap;

    const double stray = givenPosition - expectedPosition;
    if (positionGiven && std::abs (stray) >= jumpWindow (stray < 0.0) && !repeatsTheStart())
        return BlockKind::jump;

    return BlockKind::playingOn;
}
} // namespace varnix

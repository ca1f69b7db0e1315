/*
 * Chooses the step that opens a cycle and the step that follows, for forward, backward and random
 * play. Forward and backward order follow from the pass count, not from the previous step. No
 * state is kept here: the caller holds the step and the pass count and hands them in at the next
 * move.
 */
#include "engine/SectionOrder.h"

#include "engine/Random.h"

namespace varnix
{
namespace
{
    bool isRandomMode (int playMode) noexcept
    {
        return playMode == playRandom || playMode == playRandomNoRepeat;
    }

    int randomStep (int previous, int first, int length, int playMode, int fixedStep,
                    const IntCell* exclusions) noexcept
    {
        if (fixedStep != -1)
            return fixedStep;
        return randomInRange (first, length, playMode == playRandomNoRepeat ? previous : -1, exclusions);
    }
} // namespace

int firstSectionStep (int previous, int first, int length, int& passCount, int playMode, int fixedStep,
                      const IntCell* exclusions) noexcept
{
    passCount = 1;

    if (playMode == playBackward)
        return first + length - 1;
    if (isRandomMode (playMode))
        return randomStep (previous, first, length, playMode, fixedStep, exclusions);
    return 1;
}

int nextSectionStep (int previous, int passCount, int first, int length, int& passCountOut, int playMode,
                     int fixedStep, bool restart, const IntCell* exclusions) noexcept
{
    int count = passCount + 1;
    // A length shortened in mid-cycle wraps as well: pass count 12 with length 8 gives 13 > 8.
    const bool wrapped = count > length || restart;
    if (wrapped)
        count = 1;
    passCountOut = count;

    switch (playMode)
    {
        case playForward:
            return wrapped ? firstSectionStep (previous, first, length, passCountOut, playMode, fixedStep, exclusions)
                           : count;
        case playBackward:
            // With first 1 and length 8: step 8 on a wrap, 7 at count 2, 1 at count 8.
            return wrapped ? first + length - 1 : length - count + 1;
        case playRandom:
        case playRandomNoRepeat:
            return randomStep (previous, first, length, playMode, fixedStep, exclusions);
        default:
            return previous;
    }
}
} // namespace varnix

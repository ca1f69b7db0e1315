#pragma once

namespace varnix
{
/** What kind of block the host's play head gives, in this order:

    1. a start: the transport starts, a bypass ends, the host was prepared again;
    2. a pending wrap: the last block ran up to the end of the loop it gave, and the host is
       back at the loop's start;
    3. a jump: the position is ahead of where the count ran on to by jumpDistance (a step)
       plus three times what the count ran in the last block (the host at four times its
       tempo), or behind it by jumpDistance plus three quarters of that (the host at a quarter
       of its tempo), or more (maxDrift at most of the count);
    4. playing on: anything else (a host off its own tempo is followed, never restarted). */
enum class BlockKind
{
    start,
    pendingWrap,
    jump,
    playingOn
};

/** The facts a block's kind is told from: what the host gave for it (after the timeline's
    checks) and where the count left it. Plain values; classifyBlock answers. */
struct BlockFacts
{
    /** A move of the host's position by this much (a sixteenth), plus three times what the
        count ran in the last block (ahead) or three quarters of it (behind), maxDrift of it at
        most, or more is a jump. */
    static constexpr double jumpDistance = 0.25;
    static constexpr double maxDrift = 8.0; // beats

    bool wasHostPlaying = false;    // the host played in the last block the plug-in ran
    bool positionKnown = false;     // the count holds a position (expectedPosition)
    bool positionGiven = false;     // the host gave a position for this block ...
    double givenPosition = 0.0;     // ... this one
    double expectedPosition = 0.0;  // where the count ran on to: this block's first sample
    double blockCount = 0.0;        // beats the count ran in the last block
    bool lastReachedLoopEnd = false; // the last block ran from before its loop's end up to it
    double lastLoopStart = 0.0;     // the loop the last block gave
    double lastLoopEnd = 0.0;
    int blocksSinceStart = 0;       // blocks since the last start, jump or wrap (2: or more)
    bool startPositionGiven = false; // the host gave a position as its transport started ...
    double startGivenPosition = 0.0; // ... this one

    /** The kind of this block. */
    BlockKind classifyBlock() const noexcept;
    /** The host gives its start position again in the block after its start. */
    bool repeatsTheStart() const noexcept;
    /** How far from where the count ran on to the host's position is still this run: ahead,
        or (back) behind. */
    double jumpWindow (bool back) const noexcept;
};
} // namespace varnix

#pragma once

#include <juce_core/juce_core.h>

#include "engine/Cell.h"

#include <atomic>
#include <cstdint>

namespace varnix
{
/** The framework's linear congruential generator (same multiplier, increment and 48-bit
    state as juce::Random, so the same seed gives the same numbers), safe to share between
    threads: every instance's audio thread and the message thread draw from the one engine
    generator at once. The state is one atomic advanced by compare-exchange, so concurrent
    draws never tear it or hand out the same number twice; no lock, no allocation. */
class EngineRandom
{
public:
    explicit EngineRandom (std::int64_t initialSeed) noexcept : seed (initialSeed) {}

    /** The next 32 bits, as juce::Random::nextInt(). */
    int nextInt() noexcept;

    /** Uniform in 0..maxValue-1, as juce::Random::nextInt (maxValue); maxValue must be > 0. */
    int nextInt (int maxValue) noexcept;

    void setSeed (std::int64_t newSeed) noexcept { seed.store (newSeed, std::memory_order_relaxed); }

private:
    static std::int64_t advance (std::int64_t state) noexcept;

    std::atomic<std::int64_t> seed;
    static_assert (std::atomic<std::int64_t>::is_always_lock_free, "the engine generator must be lock-free");
};

/** The engine's own generator, process-wide, created on first use and seeded from the clock.
    It serves the section order, the on-mode draw, randomCoin and every value draw of a step.
    Random chances and automation step values use the framework's system generator instead
    (systemRandom()). */
EngineRandom& engineRandom() noexcept;

/** The framework's process-wide system generator. */
juce::Random& systemRandom() noexcept;

/** Uniform draw in 0..n-1 on the given generator; 0 when n <= 0 (the framework's own call
    is undefined there). */
int randomInt (juce::Random& generator, int n) noexcept;
int randomInt (EngineRandom& generator, int n) noexcept;

/** Number of entries of a step list (exclusions, con steps): up to 16 step numbers, ended
    by the first 0. */
constexpr int stepListSize = 16;

/** A step in min..max (engine generator) that differs from avoid and from every entry of
    exclusions (nullptr = none). When max is 1 the result is min.

    Every value may be excluded (a random on section whose steps are all con steps after a
    silent step): after a bounded number of draws the first allowed value of the range is
    taken, else min, so that the audio thread never loops without end. */
int randomInRange (int min, int max, int avoid, const IntCell* exclusions = nullptr) noexcept;

/** Draws allowed before a draw that keeps hitting a forbidden value falls back to a fixed
    choice. A draw from a range of two or more allowed values fails this often with a
    probability below 2^-32. */
constexpr int maxRandomRedraws = 32;
} // namespace varnix

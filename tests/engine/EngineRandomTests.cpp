/*
 * Compares EngineRandom with juce::Random, which serves as the reference for the numbers a seed
 * must give. Draws are compared one by one on a single thread, and as a whole when several threads
 * share one generator. The helper randomInt is checked for its bounds only.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace varnix;

TEST (EngineRandom, SameNumbersAsTheFrameworkGeneratorForTheSameSeed)
{
    // The seeds include negative values and ones wider than 32 bits, so a seed cut short on the
    // way in would show up.
    const juce::int64 seeds[] = { 0, 1, 42, -7, 0x123456789abcLL, (juce::int64) 0xffffffffffffffffULL };
    for (const auto seed : seeds)
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        juce::Random reference (seed);
        EngineRandom generator (seed);
        for (int i = 0; i < 1000; ++i)
        {
            // Odd draws use ranges from 1 to 97 and alternate with full-width draws. Both
            // generators have to advance by the same amount each time, otherwise later draws would
            // differ too.
            const int range = 1 + (i % 97);
            if (i % 2 == 0)
                ASSERT_EQ (generator.nextInt(), reference.nextInt()) << "draw " << i;
            else
                ASSERT_EQ (generator.nextInt (range), reference.nextInt (range)) << "draw " << i;
        }
    }
}

TEST (EngineRandom, ConcurrentDrawsTakeEachStateExactlyOnce)
{
    // Every draw advances the shared state by exactly one step, whichever thread makes it:
    // together the threads see exactly the numbers of one sequence, none twice, none lost.
    constexpr int threads = 4;
    constexpr int drawsPerThread = 20000;
    EngineRandom generator (12345);

    // Each thread writes to its own inner vector and the outer one is sized beforehand, so the
    // generator is the only thing they contend for.
    std::vector<std::vector<int>> drawn ((size_t) threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&generator, &drawn, t]
            {
                auto& mine = drawn[(size_t) t];
                mine.reserve (drawsPerThread);
                for (int i = 0; i < drawsPerThread; ++i)
                    mine.push_back (generator.nextInt());
            });
    for (auto& worker : workers)
        worker.join();

    std::vector<int> all;
    for (const auto& mine : drawn)
        all.insert (all.end(), mine.begin(), mine.end());

    juce::Random reference (12345);
    std::vector<int> expected;
    for (int i = 0; i < threads * drawsPerThread; ++i)
        expected.push_back (reference.nextInt());

    // The order in which threads take their draws is unknown, so both lists are sorted. A lost or
    // doubled state still leaves them unequal.
    std::sort (all.begin(), all.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (all, expected);
}

TEST (EngineRandom, RandomIntOfNothingIsZero)
{
    for (int n : { 0, -1, -100 })
        EXPECT_EQ (randomInt (engineRandom(), n), 0) << n;
    // No seed is set here, so single numbers cannot be predicted and only the range 0 to 2 is
    // checked.
    for (int i = 0; i < 200; ++i)
    {
        const int v = randomInt (engineRandom(), 3);
        EXPECT_GE (v, 0);
        EXPECT_LT (v, 3);
    }
}

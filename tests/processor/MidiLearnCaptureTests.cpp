/*
 * Exercises a small store of numbers that keeps each waiting number once, in order of arrival, and
 * holds at most 128 of them. The first tests run on one thread and cover repeats, overflow,
 * taking, clearing and starting or stopping a capture. The last one lets one thread add while
 * another takes, and checks that what arrives is still in order and free of repeats.
 */
#include "processor/MidiLearnCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace varnix;

namespace
{
// Both ends are included, so range (0, 127) holds 128 numbers, exactly the capacity.
std::vector<int> range (int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back (n);
    return numbers;
}

std::vector<int> concat (std::vector<int> a, const std::vector<int>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Only the first count entries of items are valid, so the copy stops there. Taking also empties
// the capture, so a second call returns nothing new.
std::vector<int> taken (MidiLearnCapture& capture)
{
    const auto numbers = capture.takeAll();
    return { numbers.items.begin(), numbers.items.begin() + numbers.count };
}

TEST (MidiLearnCapture, AddKeepsDistinctNumbersOldestFirstAndDropsTheOldestBeyond128)
{
    struct Row
    {
        const char* name;
        std::vector<int> added;
        std::vector<int> expected;
    };

    // A number counts as a repeat only while it is still waiting. After 0 to 128 the 0 has been
    // dropped, so adding it again drops 1 and leaves 2 to 128 followed by 0. Of 1 to 300, the
    // newest 128 begin at 300 - 128 + 1 = 173.
    const Row rows[] = {
        { "nothing added", {}, {} },
        { "one number", { 42 }, { 42 } },
        { "a repeated number is kept once", { 5, 5, 7, 5, 7 }, { 5, 7 } },
        { "arrival order, not number order", { 9, 3, 200, -4 }, { 9, 3, 200, -4 } },
        { "128 distinct numbers all kept", range (0, 127), range (0, 127) },
        { "the 129th distinct number drops the oldest", range (0, 128), range (1, 128) },
        { "a repeat at 128 drops nothing", concat (range (0, 127), { 0 }), range (0, 127) },
        { "a dropped number counts as new again", concat (range (0, 128), { 0 }),
          concat (range (2, 128), { 0 }) },
        { "300 distinct numbers keep the newest 128", range (1, 300), range (173, 300) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        MidiLearnCapture capture;

        for (const int n : row.added)
            capture.add (n);

        // Read before taken(), which empties the capture.
        EXPECT_EQ (capture.getCount(), (int)row.expected.size());
        EXPECT_EQ (taken (capture), row.expected);
        EXPECT_EQ (capture.getCount(), 0);
    }
}

TEST (MidiLearnCapture, TakingEmptiesSoTheSameNumberIsCapturedAgain)
{
    MidiLearnCapture capture;
    capture.add (60);
    capture.add (62);
    EXPECT_EQ (taken (capture), (std::vector<int> { 60, 62 }));

    capture.add (60);
    EXPECT_EQ (taken (capture), (std::vector<int> { 60 }));
    EXPECT_TRUE (taken (capture).empty());
}

TEST (MidiLearnCapture, StartingEmptiesAndStoppingKeepsTheNumbers)
{
    MidiLearnCapture capture;
    EXPECT_FALSE (capture.isCapturing());

    // Adding works while no capture runs: add does not look at the capturing state, so its caller
    // has to.
    capture.add (1);
    capture.add (2);
    capture.startCapturing();
    EXPECT_TRUE (capture.isCapturing());
    EXPECT_EQ (capture.getCount(), 0);

    capture.add (2);
    capture.add (3);
    capture.stopCapturing();
    EXPECT_FALSE (capture.isCapturing());
    EXPECT_EQ (taken (capture), (std::vector<int> { 2, 3 }));
}

TEST (MidiLearnCapture, ClearingDropsEveryWaitingNumber)
{
    MidiLearnCapture capture;
    // 141 numbers, so 0 to 12 have already been pushed out and the clear meets a store that has
    // overflowed.
    for (const int n : range (0, 140))
        capture.add (n);

    capture.clear();
    EXPECT_EQ (capture.getCount(), 0);

    capture.add (140); // was waiting before the clear: now new
    EXPECT_EQ (taken (capture), (std::vector<int> { 140 }));
}

// One thread adds ever larger numbers while another keeps taking them out. Whatever the
// interleaving, every number taken must be one that was added, in the order added, never
// twice, and the last one added must arrive.
TEST (MidiLearnCapture, AConcurrentConsumerSeesEachNumberOnceInOrder)
{
    constexpr int total = 200000;
    MidiLearnCapture capture;
    std::atomic<bool> producerDone { false };

    std::thread producer (
        [&]
        {
            for (int n = 1; n <= total; ++n)
                capture.add (n);

            // Set after the last add, so the consumer cannot stop looping while numbers are still
            // being added.
            producerDone = true;
        });

    std::vector<int> received;
    received.reserve (total);

    auto takeInto = [&]
    {
        const auto numbers = capture.takeAll();
        received.insert (received.end(), numbers.items.begin(), numbers.items.begin() + numbers.count);
    };

    while (!producerDone.load())
        takeInto();

    // Joined before any assertion, because an assertion that returns early with the thread still
    // joinable would end the program.
    producer.join();
    // Picks up what was added between the loop's last take and the end of the producer.
    takeInto();

    ASSERT_FALSE (received.empty());
    // Gaps are allowed, since a slow consumer loses the oldest numbers beyond 128, so the amount
    // received is not checked. The newest number is never the one dropped and must arrive.
    EXPECT_EQ (received.back(), total);

    for (size_t i = 0; i < received.size(); ++i)
    {
        ASSERT_GE (received[i], 1) << "at " << i;
        ASSERT_LE (received[i], total) << "at " << i;
        if (i > 0)
        {
            // The producer only counts upwards, so a strict rise rules out both repeats and
            // swapped order.
            ASSERT_LT (received[i - 1], received[i]) << "at " << i;
        }
    }
}
} // namespace

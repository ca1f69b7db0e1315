// The hand-over of whole copies from one thread to another (the keyboard from the audio
// thread to the export): the reader gets the newest copy, whole, and keeps it until it asks
// again.

#include "engine/PublishedSnapshot.h"

#include <gtest/gtest.h>

#include <thread>

using namespace varnix;

namespace
{
/** Every element carries the same number: a copy mixed from two publishes would not. */
struct Record
{
    int values[64] {};

    void fill (int n)
    {
        for (auto& v : values)
            v = n;
    }

    bool isWhole() const
    {
        for (const auto v : values)
            if (v != values[0])
                return false;
        return true;
    }
};
} // namespace

TEST (PublishedSnapshot, TheReaderGetsTheNewestPublishAndKeepsItUntilItAsksAgain)
{
    PublishedSnapshot<Record> snapshot;
    Record record;

    EXPECT_EQ (snapshot.latest().values[0], 0) << "a default record before the first publish";

    record.fill (1);
    snapshot.publish (record);
    const Record& held = snapshot.latest();
    EXPECT_EQ (held.values[0], 1);

    // Publishes meanwhile fill the other two copies, never the one the reader holds.
    for (int n = 2; n <= 5; ++n)
    {
        record.fill (n);
        snapshot.publish (record);
        EXPECT_EQ (held.values[0], 1);
        EXPECT_TRUE (held.isWhole());
    }

    EXPECT_EQ (snapshot.latest().values[0], 5) << "the newest of several publishes";
    EXPECT_EQ (snapshot.latest().values[0], 5) << "asking again without a publish keeps it";
}

TEST (PublishedSnapshot, AReaderOnAnotherThreadSeesWholeCopiesInOrder)
{
    PublishedSnapshot<Record> snapshot;
    constexpr int lastNumber = 20000;

    std::thread writer (
        [&]
        {
            Record record;
            for (int n = 1; n <= lastNumber; ++n)
            {
                record.fill (n);
                snapshot.publish (record);
            }
        });

    int previous = 0;
    int torn = 0;
    int backwards = 0;
    while (previous < lastNumber)
    {
        const auto& copy = snapshot.latest();
        torn += copy.isWhole() ? 0 : 1;
        backwards += copy.values[0] < previous ? 1 : 0;
        previous = copy.values[0];
    }
    writer.join();

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (snapshot.latest().values[0], lastNumber);
}

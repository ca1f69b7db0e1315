// An LV2 host's time:Position read in quarter notes: its beats and its tempo in the unit
// time:beatUnit names, a position by the bar alone as Ardour 7.3 gives it.

#include "hostformats/Lv2Position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace varnix;

TEST (Lv2Position, BeatsBarBeatsAndTheTempoAreReadInTheUnitTimeBeatUnitNames)
{
    struct Case
    {
        const char* what;
        std::optional<double> bar, barBeat, beat, beatUnit, beatsPerBar, bpm;
        std::optional<double> ppq, quarterBpm;
    };
    const std::optional<double> no;
    const Case cases[] = {
        { "quarter notes: as given", 2.0, 1.5, 9.5, 4.0, 4.0, 120.0, 9.5, 120.0 },
        { "no unit named: quarter notes", no, no, 9.5, no, no, 120.0, 9.5, 120.0 },
        { "eighths (6/8, 240 an eighth): half as many quarter notes", 1.0, 2.0, 8.0, 8.0, 6.0, 240.0, 4.0, 120.0 },
        { "sixteenths", no, no, 32.0, 16.0, no, 480.0, 8.0, 120.0 },
        { "half notes", no, no, 3.0, 2.0, no, 60.0, 6.0, 120.0 },
        { "a unit no meter has (0): quarter notes", no, no, 9.5, 0.0, no, 120.0, 9.5, 120.0 },
        { "a unit no meter has (300): quarter notes", no, no, 9.5, 300.0, no, 120.0, 9.5, 120.0 },
        { "time:beat wins over the bar", 7.0, 3.0, 9.5, 4.0, 4.0, 120.0, 9.5, 120.0 },
        // Ardour 7.3 gives no time:beat; in an eighth-note meter barBeat's fraction counts
        // quarter notes (its whole beats eighths): bar 1 of 7/8, barBeat 2.4906.
        { "by the bar in 7/8, the fraction in quarter notes", 1.0, 2.4906, no, 8.0, 7.0, 240.0,
          (7.0 + 2.0) * 0.5 + 0.4906, 120.0 },
        { "by the bar in 4/4", 3.0, 1.25, no, 4.0, 4.0, 90.0, 13.25, 90.0 },
        { "by the bar without beatsPerBar: no position", 3.0, 1.25, no, 4.0, no, 90.0, no, 90.0 },
        { "by the bar with beatsPerBar 0: no position", 3.0, 1.25, no, 4.0, 0.0, 90.0, no, 90.0 },
        { "no tempo given: none", no, no, 9.5, 8.0, no, no, 4.75, no },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = readLv2Position ({ c.bar, c.barBeat, c.beat, c.beatUnit, c.beatsPerBar, c.bpm });
        ASSERT_EQ (read.ppqPosition.has_value(), c.ppq.has_value());
        if (c.ppq.has_value())
            EXPECT_DOUBLE_EQ (*read.ppqPosition, *c.ppq);
        ASSERT_EQ (read.bpm.has_value(), c.quarterBpm.has_value());
        if (c.quarterBpm.has_value())
            EXPECT_DOUBLE_EQ (*read.bpm, *c.quarterBpm);
    }
}

// What is not a number passes on to the clock, which checks every value; a position by the bar
// that is not finite is none.
TEST (Lv2Position, ANonFiniteValueStaysOneOrIsNone)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    {
        const auto read = readLv2Position ({ std::nullopt, std::nullopt, notANumber, 8.0, std::nullopt, inf });
        ASSERT_TRUE (read.ppqPosition.has_value());
        EXPECT_TRUE (std::isnan (*read.ppqPosition));
        ASSERT_TRUE (read.bpm.has_value());
        EXPECT_TRUE (std::isinf (*read.bpm));
    }
    {
        const auto read = readLv2Position ({ inf, 1.0, std::nullopt, 4.0, 4.0, 120.0 });
        EXPECT_FALSE (read.ppqPosition.has_value());
    }
    {
        const auto read = readLv2Position ({ 1.0, notANumber, std::nullopt, 4.0, 4.0, 120.0 });
        EXPECT_FALSE (read.ppqPosition.has_value());
    }
    {
        const auto read = readLv2Position ({ std::nullopt, std::nullopt, 9.5, notANumber, std::nullopt, 120.0 });
        EXPECT_DOUBLE_EQ (read.ppqPosition.value_or (0.0), 9.5) << "a unit that is no number: quarter notes";
    }
}

// The stand-alone edition against hosts that do what hosts do with their timeline, through
// both bundles as hosts load them: VarnixVST.vst3 in the project's VST3 host and VarnixVST.lv2
// in the lilv host. The checks themselves are in HostTimeChecks.h (the Windows bundle runs
// them under Wine too).
#include "HostTimeChecks.h"

using namespace bundletest;

namespace
{
class VarnixHostTime : public ::testing::Test
{
protected:
    // A home of its own: an installed bundle never stands in for the built one.
    ScopedHomeInDataRoot dataRoot;
};

/** Each host is given a minute: one whose plug-in never returns from a block is ended then
    (status 124), where a run takes well under a second. */
const juce::StringArray timeLimit { "timeout", "60" };

HostResult vst3 (const juce::StringArray& options)
{
    juce::StringArray command (timeLimit);
    command.add (VARNIX_HOST_PATH);
    return runHostCommand (command, VARNIX_BUNDLE_VARNIXVST, options);
}

HostResult lv2 (const juce::StringArray& options)
{
    juce::StringArray command (timeLimit);
    command.add (VARNIX_LV2_HOST_PATH);
    return runHostCommand (command, VARNIX_BUNDLE_VARNIXVST_LV2, options);
}
} // namespace

TEST_F (VarnixHostTime, ALoopThatWrapsInsideABlockPlaysEverySixteenthOnTheGrid)
{
    hosttimetest::checkLoopsPlayEverySixteenthOnTheGrid (vst3);
}

TEST_F (VarnixHostTime, ALoopWithoutLoopPointsWrapsAsAJump)
{
    {
        SCOPED_TRACE ("LV2");
        hosttimetest::checkALoopWithoutPointsWrapsAsAJump (lv2, { "--loop", "0:4" });
    }
    {
        SCOPED_TRACE ("LV2, a position where the transport changes");
        hosttimetest::checkALoopWithoutPointsWrapsAsAJump (lv2, { "--loop", "0:4", "--position-at-changes" });
    }
    SCOPED_TRACE ("VST3 without loop points");
    hosttimetest::checkALoopWithoutPointsWrapsAsAJump (vst3, { "--loop", "0:4", "--loop-without-points" });
}

TEST_F (VarnixHostTime, APositionThatWobblesEveryBlockPlaysEverySixteenthWithinTheWobble)
{
    for (const auto wobble : { 64LL, 375LL })
        for (const int seed : { 1, 2, 3 })
        {
            {
                SCOPED_TRACE ("LV2");
                hosttimetest::checkAWobblingPositionPlaysEverySixteenthWithinTheWobble (lv2, wobble, seed);
            }
            SCOPED_TRACE ("VST3");
            hosttimetest::checkAWobblingPositionPlaysEverySixteenthWithinTheWobble (vst3, wobble, seed);
        }
}

TEST_F (VarnixHostTime, AStartAtBeatMinus120PlaysFromTheFirstBeatOn)
{
    {
        SCOPED_TRACE ("VST3");
        hosttimetest::checkAStartFarBeforeZeroPlaysFromTheFirstBeat (vst3, { "--position", "-120" });
    }
    SCOPED_TRACE ("LV2");
    hosttimetest::checkAStartFarBeforeZeroPlaysFromTheFirstBeat (lv2, { "--start-frame", "-2880000" });
}

TEST_F (VarnixHostTime, OneBlockAtARunawayTempoWritesFewEventsEndsAtOnceAndTheNotesComeBackOnTheGrid)
{
    struct Case
    {
        int blockSize;
        double tempoAfter;
        const char* text;
    };
    const Case cases[] = { { 512, 120.0, "120" }, { 2048, 100.0, "100" }, { 2048, 97.3, "97.3" }, { 2048, 188.0, "188" } };

    for (const auto& c : cases)
    {
        {
            SCOPED_TRACE ("VST3");
            hosttimetest::checkOneBlockAtARunawayTempo (vst3, c.blockSize, c.tempoAfter, c.text);
        }
        SCOPED_TRACE ("LV2");
        hosttimetest::checkOneBlockAtARunawayTempo (lv2, c.blockSize, c.tempoAfter, c.text);
    }
}

TEST_F (VarnixHostTime, ARampGivenWithItsFirstTempoPlaysEverySixteenthInOrderOnItsGrid)
{
    for (const auto& [blockSize, tolerance] : { std::pair<long long, double> { 8192, 1.0 / 32.0 }, { 1024, 1.0 / 100.0 } })
    {
        {
            SCOPED_TRACE ("VST3");
            hosttimetest::checkARampGivenWithItsFirstTempo (vst3, blockSize, tolerance);
        }
        SCOPED_TRACE ("LV2");
        hosttimetest::checkARampGivenWithItsFirstTempo (lv2, blockSize, tolerance);
    }
}

TEST_F (VarnixHostTime, ATempoStepReportedLateLosesNoSixteenth)
{
    for (const int blocksLate : { 1, 3 })
    {
        {
            SCOPED_TRACE ("VST3");
            hosttimetest::checkATempoStepReportedLate (vst3, blocksLate);
        }
        SCOPED_TRACE ("LV2");
        hosttimetest::checkATempoStepReportedLate (lv2, blocksLate);
    }
}

TEST_F (VarnixHostTime, AnLv2LoopSplitAtItsEndPlaysFourNotesAPassAndNoneJustBeforeTheWrap)
{
    for (const bool roundUp : { true, false })
        hosttimetest::checkALoopSplitAtItsEnd (lv2, roundUp);
}

// An LV2 host in a meter of eighths (6/8, 7/8) counts time:beat, time:barBeat and its tempo in
// eighths (time:beatUnit 8, a tempo of 240 for 120 quarter notes): the plug-in reads them in
// quarter notes and plays on the host's grid from the first note, whether the host gives
// time:beat or the position by the bar alone (Ardour's way), a position every block or only
// at the start (then the tempo alone carries the count).
TEST_F (VarnixHostTime, AnLv2HostCountingEighthsPlaysEverySixteenthOnTheGridFromTheFirstNote)
{
    constexpr long long samples = 96000;
    constexpr double tolerance = (double) hosttimetest::samplesPerBeat / 1920.0; // 1/1,920 beat
    for (const bool asBars : { false, true })
        for (const bool atChanges : { false, true })
            for (const int blockSize : { 64, 512, 1024 })
            {
                SCOPED_TRACE (juce::String (asBars ? "the position by the bar" : "time:beat") +
                              (atChanges ? ", a position at the start only" : ", a position every block") +
                              ", blocks of " + juce::String (blockSize));
                auto options = hosttimetest::commonOptions (blockSize, samples);
                options.addArray ({ "--beat-unit", "8" });
                if (asBars)
                    options.add ("--position-as-bars");
                if (atChanges)
                    options.add ("--position-at-changes");
                const auto result = lv2 (options);
                ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 4000);
                const auto notes = hosttimetest::noteOns (result);
                ASSERT_EQ (notes.size(), (size_t) (samples / hosttimetest::samplesPerSixteenth)) << hosttimetest::listed (notes);
                for (size_t k = 0; k < notes.size(); ++k)
                    EXPECT_LE (std::abs ((double) notes[k] - (double) k * hosttimetest::samplesPerSixteenth), tolerance)
                        << "sixteenth " << k << ": " << hosttimetest::listed (notes);
            }
}

// The host deactivates the plug-in for 10,000 samples (less than a beat, as a host's moment of
// reconfiguration may be; blocks of 8,192 at 120 BPM) while its transport rolls on, then
// activates it again: the plug-in starts anew there, as after a start of the transport. The
// pattern plays from the next whole beat (beat 2) on the host's grid: none of the steps the host
// passed meanwhile is played late, and nothing plays before that beat.
TEST_F (VarnixHostTime, AfterTheHostActivatesThePlugInAgainThePatternStartsAnewOnTheNextWholeBeat)
{
    constexpr long long samples = 96000;
    std::vector<long long> expected { 0, 6000, 12000, 18000 }; // before the deactivation at 20,000
    for (long long s = 2 * hosttimetest::samplesPerBeat; s < samples; s += hosttimetest::samplesPerSixteenth)
        expected.push_back (s);
    for (const bool isLv2 : { false, true })
    {
        SCOPED_TRACE (isLv2 ? "LV2" : "VST3");
        auto options = hosttimetest::commonOptions (8192, samples);
        options.addArray ({ "--deactivate", "20000:30000" });
        const auto result = isLv2 ? lv2 (options) : vst3 (options);
        ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 4000);
        EXPECT_EQ (hosttimetest::noteOns (result), expected) << hosttimetest::listed (hosttimetest::noteOns (result));
    }
}

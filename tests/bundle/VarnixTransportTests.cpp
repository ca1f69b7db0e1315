// Varnix.vst3 driven by the Max device's transport signal, through the headless
// host: the MIDI a host receives, at its sample positions. The pattern every
// instance starts with plays note 60 (0x3C, velocity 100) every sixteenth.
#include "HostRunner.h"

using namespace bundletest;

namespace
{
class VarnixTransport : public ::testing::Test
{
protected:
    ScopedDataRoot dataRoot;
};

struct TransportEvent
{
    long long sample = 0;
    std::string bytes;

    bool operator== (const TransportEvent& other) const { return sample == other.sample && bytes == other.bytes; }
};

std::ostream& operator<< (std::ostream& stream, const TransportEvent& event)
{
    return stream << event.sample << ":" << event.bytes;
}

std::vector<TransportEvent> transportEvents (const HostResult& result)
{
    std::vector<TransportEvent> events;

    for (auto& record : result.all ("MIDI_OUT"))
        events.push_back ({ std::stoll (record["sample"]), record["bytes"] });

    return events;
}

// 120 bpm at 48 kHz: 24000 samples a beat, 6000 a sixteenth, 384000 for four bars.
constexpr long long sixteenth = 6000;
constexpr long long fourBars = 64 * sixteenth;

/** Note 60 on every sixteenth from `first` for `count` notes, each ended by the next. */
std::vector<TransportEvent> sixteenths (long long first, int count)
{
    std::vector<TransportEvent> events;

    for (int k = 0; k < count; ++k)
    {
        const long long at = first + k * sixteenth;

        if (k > 0)
            events.push_back ({ at, "80 3C 00" });

        events.push_back ({ at, "90 3C 64" });
    }

    return events;
}
} // namespace

TEST_F (VarnixTransport, FourBarsOfTransportPlaySixtyFourSixteenthsThenStop)
{
    // The flag goes to 0 at 384000, the first sample of block 750.
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", juce::String (fourBars + 512),
                                                   "--sample-rate", "48000", "--block-size", "512", "--tempo",
                                                   "120", "--transport-stop-at", juce::String (fourBars) });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto expected = sixteenths (0, 64);
    expected.push_back ({ fourBars, "80 3C 00" });
    expected.push_back ({ fourBars, "B0 7B 00" });

    EXPECT_EQ (transportEvents (result), expected) << result.output;
}

TEST_F (VarnixTransport, TransportStartedMidBeatWaitsForTheNextBeat)
{
    struct Row
    {
        const char* name;
        long long startAt;
        long long firstNote;
    };

    const Row rows[] = {
        { "on the beat", 24000, 24000 },
        { "half a beat in", 36000, 48000 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto result =
            runHost (VARNIX_BUNDLE_VARNIX,
                     { "--samples", juce::String (row.firstNote + 3 * sixteenth + 1), "--sample-rate",
                       "48000", "--block-size", "480", "--transport-start-at", juce::String (row.startAt) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (transportEvents (result), sixteenths (row.firstNote, 4)) << result.output;
    }
}

TEST_F (VarnixTransport, StopInsideABlockComesAfterTheNotesOfThatBlock)
{
    // Block 11 (5632..6143) plays the second note at 6000 and stops at 6100.
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "8192", "--sample-rate", "48000",
                                                   "--block-size", "512", "--transport-stop-at", "6100" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto expected = sixteenths (0, 2);
    expected.push_back ({ 6100, "80 3C 00" });
    expected.push_back ({ 6100, "B0 7B 00" });
    EXPECT_EQ (transportEvents (result), expected) << result.output;
}

TEST_F (VarnixTransport, NothingPlaysWithoutTheTransportSignal)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "48000", "--sample-rate", "48000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.all ("MIDI_OUT").empty()) << result.output;
}

TEST_F (VarnixTransport, ABypassEndsTheNoteAndThePluginStartsOnTheBeatAgain)
{
    // The host bypasses the plug-in at 2 s (96,000, where the sixteenth's note of 90,000
    // sounds); then the device's transport stops at 3 s (144,000) and nothing sounds. In a
    // second run it is enabled again at 122,400 while the transport plays: the play flag rises
    // at the next beat (144,000), as at a transport start, and the notes come on the beat grid.
    const auto stopped = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "192000", "--sample-rate", "48000",
                                                          "--transport-stop-at", "144000", "--param-norm",
                                                          "Bypass=1@96000", "--midi-in", "100000:90 30 40",
                                                          "--midi-in", "110000:80 30 00" });
    ASSERT_EQ (stopped.exitCode, 0) << stopped.output;
    auto expected = sixteenths (0, 16);
    expected.push_back ({ 96000, "80 3C 00" });
    expected.push_back ({ 96000, "B0 7B 00" });
    // Bypassed, the host's notes pass as they came.
    expected.push_back ({ 100000, "90 30 40" });
    expected.push_back ({ 110000, "80 30 00" });
    EXPECT_EQ (transportEvents (stopped), expected) << stopped.output;

    const auto enabledAgain = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "192000", "--sample-rate", "48000",
                                                               "--transport", "--param-norm", "Bypass=1@96000",
                                                               "--param-norm", "Bypass=0@122400" });
    ASSERT_EQ (enabledAgain.exitCode, 0) << enabledAgain.output;
    expected = sixteenths (0, 16);
    expected.push_back ({ 96000, "80 3C 00" });
    expected.push_back ({ 96000, "B0 7B 00" });
    for (const auto& event : sixteenths (144000, 8))
        expected.push_back (event);
    EXPECT_EQ (transportEvents (enabledAgain), expected) << enabledAgain.output;
}

// The headless host's own behaviour, checked on the probe plug-in, which turns
// every input the host gives it into MIDI (see probe/ProbePlugin.cpp).
#include "HostRunner.h"

#include "tools/HostTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <set>

using namespace bundletest;

namespace
{
class HostTool : public ::testing::Test
{
protected:
    ScopedDataRoot dataRoot;

    juce::File file (const char* name) const { return dataRoot.getFolder().getChildFile (name); }
};

struct OutEvent
{
    std::string sample;
    std::string bytes;

    bool operator== (const OutEvent& other) const { return sample == other.sample && bytes == other.bytes; }
};

std::ostream& operator<< (std::ostream& stream, const OutEvent& event)
{
    return stream << event.sample << ":" << event.bytes;
}

/** The MIDI_OUT events whose bytes start with the given prefix, in output order. */
std::vector<OutEvent> outEvents (const HostResult& result, const std::string& prefix)
{
    std::vector<OutEvent> events;

    for (auto& record : result.all ("MIDI_OUT"))
        if (record["bytes"].rfind (prefix, 0) == 0)
            events.push_back ({ record["sample"], record["bytes"] });

    return events;
}
} // namespace

TEST_F (HostTool, MidiInputComesBackAtItsAbsoluteSamplePositions)
{
    auto result = runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--block-size", "256", "--samples", "2048",
                                                  "--midi-in", "1023:B0 07 7F", "--midi-in", "0:90 3C 64",
                                                  "--midi-in", "300:80 3C 00", "--midi-in", "2047:C0 05" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // VST3 has no controller events: JUCE's hosting hands a controller to the
    // plug-in as a change of its MIDI-controller parameter at the start of the
    // block (768 here), and the plug-in's wrapper turns it back into a CC there.
    std::vector<OutEvent> expected {
        { "0", "90 3C 64" }, { "300", "80 3C 00" }, { "768", "B0 07 7F" }, { "2047", "C0 05" }
    };
    auto events = result.all ("MIDI_OUT");
    ASSERT_EQ (events.size(), expected.size()) << result.output;

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ ((OutEvent { events[i]["sample"], events[i]["bytes"] }), expected[i]) << "row " << i;

    auto run = result.one ("RUN");
    EXPECT_EQ (run["blocks"], "8");
    EXPECT_EQ (run["midi_in"], "4");
    EXPECT_EQ (run["midi_out"], "4");
}

TEST_F (HostTool, MidiInputFromTextAndStandardMidiFiles)
{
    auto text = file ("in.txt");
    ASSERT_TRUE (text.replaceWithText ("# sample bytes\n512 90 40 50\n\n700 80 40 00  # note off\n"));

    // 480 ticks per quarter at the default 120 bpm: tick 480 is 0.5 s.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage (0x91, 0x30, 0x20), 480.0);
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (480);
    midiFile.addTrack (track);
    auto smf = file ("in.mid");
    {
        juce::FileOutputStream stream (smf);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (midiFile.writeTo (stream, 1));
    }

    auto result =
        runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "30000", "--midi-in-file",
                                        text.getFullPathName(), "--midi-in-file", smf.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::vector<OutEvent> expected { { "512", "90 40 50" }, { "700", "80 40 00" }, { "22050", "91 30 20" } };
    EXPECT_EQ (outEvents (result, "9"), std::vector<OutEvent> ({ expected[0], expected[2] }));
    EXPECT_EQ (outEvents (result, "8"), std::vector<OutEvent> ({ expected[1] }));
}

TEST_F (HostTool, TransportSignalFollowsTempoAndStopSample)
{
    // 120 bpm at 44100 Hz: 22050 samples per beat, so the ramp wraps at 22050 and 44100.
    auto result =
        runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "50000", "--tempo", "120",
                                        "--transport-start-at", "1000", "--transport-stop-at", "30000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    EXPECT_EQ (outEvents (result, "B1 14"),
               std::vector<OutEvent> ({ { "1000", "B1 14 7F" }, { "30000", "B1 14 00" } }));
    EXPECT_EQ (outEvents (result, "B1 15"),
               std::vector<OutEvent> ({ { "22050", "B1 15 01" }, { "44100", "B1 15 02" } }));
}

TEST_F (HostTool, TransportRampUsesFractionalSamplesPerBeat)
{
    // 130 bpm at 44100 Hz: 20353.85 samples per beat; the ramp wraps on the
    // first sample at or past each beat: 20354 and 40708.
    auto result = runHost (VARNIX_BUNDLE_PROBE,
                           { "--no-playhead", "--samples", "45000", "--tempo", "130", "--transport" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    EXPECT_EQ (outEvents (result, "B1 14"), std::vector<OutEvent> ({ { "0", "B1 14 7F" } }));
    EXPECT_EQ (outEvents (result, "B1 15"),
               std::vector<OutEvent> ({ { "20354", "B1 15 01" }, { "40708", "B1 15 02" } }));
}

TEST_F (HostTool, PlayHeadPositionTempoAndLoop)
{
    // 120 bpm at 48000 Hz: 24000 samples per beat; blocks of half a beat from quarter note 8.
    const juce::StringArray common { "--sample-rate", "48000",   "--block-size", "12000",      "--samples",
                                     "48000",         "--tempo", "120",          "--position", "8" };

    auto playing = runHost (VARNIX_BUNDLE_PROBE, common);
    ASSERT_EQ (playing.exitCode, 0) << playing.output;
    EXPECT_EQ (outEvents (playing, "B2 1E"), std::vector<OutEvent> ({ { "0", "B2 1E 08" },
                                                                      { "12000", "B2 1E 08" },
                                                                      { "24000", "B2 1E 09" },
                                                                      { "36000", "B2 1E 09" } }));
    EXPECT_EQ (outEvents (playing, "B2 1F").front().bytes, "B2 1F 7F");
    EXPECT_EQ (outEvents (playing, "B2 20").front().bytes, "B2 20 78");
    EXPECT_EQ (outEvents (playing, "B2 21").front().bytes, "B2 21 00");

    auto looped = common;
    looped.addArray ({ "--loop", "8:9" });
    auto looping = runHost (VARNIX_BUNDLE_PROBE, looped);
    ASSERT_EQ (looping.exitCode, 0) << looping.output;
    for (auto& event : outEvents (looping, "B2 1E"))
        EXPECT_EQ (event.bytes, "B2 1E 08") << "at " << event.sample;
    EXPECT_EQ (outEvents (looping, "B2 21").front().bytes, "B2 21 7F");

    auto stoppedArgs = common;
    stoppedArgs.add ("--stopped");
    auto stopped = runHost (VARNIX_BUNDLE_PROBE, stoppedArgs);
    ASSERT_EQ (stopped.exitCode, 0) << stopped.output;
    for (auto& event : outEvents (stopped, "B2 1E"))
        EXPECT_EQ (event.bytes, "B2 1E 08") << "at " << event.sample;
    EXPECT_EQ (outEvents (stopped, "B2 1F").front().bytes, "B2 1F 00");

    auto none = runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "48000" });
    ASSERT_EQ (none.exitCode, 0) << none.output;
    EXPECT_TRUE (outEvents (none, "B2").empty()) << none.output;
}

TEST_F (HostTool, TempoChangesStartABlockAtTheirSampleAndALoopGoesWithOrWithoutItsPoints)
{
    // 120 bpm at 48000 Hz, blocks of 12000 samples; 90 bpm from sample 30000 (inside the third
    // block, which ends there), 1e9 bpm for the block from 36000, 60 bpm from 48000 on.
    auto result = runHost (VARNIX_BUNDLE_PROBE, { "--sample-rate", "48000", "--block-size", "12000", "--samples", "72000",
                                                  "--tempo", "120", "--tempo-at", "30000:90", "--tempo-at", "36000:1e9",
                                                  "--tempo-at", "48000:60" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (outEvents (result, "B2 20"), std::vector<OutEvent> ({ { "0", "B2 20 78" },
                                                                     { "12000", "B2 20 78" },
                                                                     { "24000", "B2 20 78" },
                                                                     { "30000", "B2 20 5A" },
                                                                     { "36000", "B2 20 7F" },
                                                                     { "48000", "B2 20 3C" },
                                                                     { "60000", "B2 20 3C" } }));
    // The position: 1.25 beats at 30000, 1.25 + 6000 samples at 90 bpm = 1.4375 at 36000,
    // then 12000 samples at 1e9 bpm on top (4,166,666.67 beats), & 0x7f.
    const auto at48000 = 1.4375 + 12000.0 * 1.0e9 / (60.0 * 48000.0);
    const auto at60000 = at48000 + 0.25;
    EXPECT_EQ (outEvents (result, "B2 1E"),
               std::vector<OutEvent> ({ { "0", "B2 1E 00" },
                                        { "12000", "B2 1E 00" },
                                        { "24000", "B2 1E 01" },
                                        { "30000", "B2 1E 01" },
                                        { "36000", "B2 1E 01" },
                                        { "48000", juce::String::formatted ("B2 1E %02X", (int) std::floor (at48000) & 0x7f).toStdString() },
                                        { "60000", juce::String::formatted ("B2 1E %02X", (int) std::floor (at60000) & 0x7f).toStdString() } }));

    // A loop from quarter note 8 to 9: the position wraps, with the loop's points or without.
    for (const bool points : { true, false })
    {
        SCOPED_TRACE (points ? "with loop points" : "without loop points");
        juce::StringArray options { "--sample-rate", "48000", "--block-size", "5000", "--samples", "48000",
                                    "--tempo", "120", "--position", "8", "--loop", "8:9" };
        if (!points)
            options.add ("--loop-without-points");
        auto looping = runHost (VARNIX_BUNDLE_PROBE, options);
        ASSERT_EQ (looping.exitCode, 0) << looping.output;
        const auto positions = outEvents (looping, "B2 1E");
        // The loop's end is no block's start: the blocks stay 5000 samples long.
        ASSERT_EQ (positions.size(), 10u) << looping.output;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            EXPECT_EQ (positions[i].sample, std::to_string (5000 * i));
            EXPECT_EQ (positions[i].bytes, "B2 1E 08") << "at " << positions[i].sample;
        }
        // The plug-in reads the loop's points through the VST3 process context's cycle.
        EXPECT_EQ (outEvents (looping, "B2 21").front().bytes, points ? "B2 21 7F" : "B2 21 00");
        EXPECT_EQ (outEvents (looping, "B2 22").size(), points ? 10u : 0u);
        EXPECT_EQ (outEvents (looping, "B2 23").size(), points ? 10u : 0u);
        if (points)
        {
            EXPECT_EQ (outEvents (looping, "B2 22").front().bytes, "B2 22 20");
            EXPECT_EQ (outEvents (looping, "B2 23").front().bytes, "B2 23 24");
        }
    }
}

TEST_F (HostTool, ADeactivatedPluginIsNotCalledAndItsMidiGoesBy)
{
    // Blocks of 12000 samples; the host deactivates the plug-in from 20000 to 40000 (blocks
    // start at both). The probe reports the position with every block it is called for.
    auto result = runHost (VARNIX_BUNDLE_PROBE, { "--sample-rate", "48000", "--block-size", "12000", "--samples", "60000",
                                                  "--deactivate", "20000:40000", "--midi-in", "10000:90 3C 64",
                                                  "--midi-in", "30000:90 3D 64", "--midi-in", "45000:80 3D 00" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    std::vector<std::string> called;
    for (const auto& event : outEvents (result, "B2 1F"))
        called.push_back (event.sample);
    EXPECT_EQ (called, (std::vector<std::string> { "0", "12000", "40000", "52000" }));
    EXPECT_EQ (outEvents (result, "9"), std::vector<OutEvent> ({ { "10000", "90 3C 64" }, { "30000", "90 3D 64" } }));
    EXPECT_EQ (outEvents (result, "8"), std::vector<OutEvent> ({ { "45000", "80 3D 00" } }));
}

// The timeline both test hosts play (tools/HostTimeline.h).

TEST (HostTimeline, TempoChangesMoveTheBeatsFromTheirSampleAndAnUnusableTempoIsGivenAsItIs)
{
    hosttime::Transport transport; // 120 bpm at 48 kHz: 24000 samples a beat
    transport.tempoChanges = { { 24000, 60.0 },  { 48000, std::nan ("") }, { 72000, 240.0 },
                               { 96000, 1.0e9 }, { 96001, 120.0 },         { 120001, 0.0 } };
    transport.sortChanges();

    const auto at = [&] (long long sample) { return hosttime::positionAt (transport, sample); };
    EXPECT_DOUBLE_EQ (at (24000).beats, 1.0);
    EXPECT_EQ (at (24000).tempo, 60.0);
    EXPECT_DOUBLE_EQ (at (48000).beats, 1.5);
    EXPECT_TRUE (std::isnan (at (48000).tempo));
    // No number: the beats go on at 60 bpm.
    EXPECT_DOUBLE_EQ (at (72000).beats, 2.0);
    EXPECT_DOUBLE_EQ (at (84000).beats, 3.0);
    // One sample at 1e9 bpm, then 120 again; 0 bpm given, the beats going on at 120.
    const auto runaway = 1.0e9 / (60.0 * 48000.0);
    EXPECT_DOUBLE_EQ (at (96001).beats, 4.0 + runaway);
    EXPECT_DOUBLE_EQ (at (120001).beats, 5.0 + runaway);
    EXPECT_EQ (at (120001).tempo, 0.0);
    EXPECT_DOUBLE_EQ (at (144001).beats, 6.0 + runaway);
    EXPECT_EQ (at (144001).frame, 144001);
}

TEST (HostTimeline, AWobbleStaysWithinItsBoundsComesFromItsSeedAndLeavesTheTimelineAlone)
{
    hosttime::Transport transport;
    transport.wobbleSamples = 64;
    transport.wobbleSeed = 7;
    auto other = transport;
    other.wobbleSeed = 8;

    std::set<long long> seen;
    int differing = 0;
    EXPECT_EQ (hosttime::positionAt (transport, 0).wobble, 0);
    for (long long sample = 256; sample < 256 * 2000; sample += 256)
    {
        const auto position = hosttime::positionAt (transport, sample);
        EXPECT_LE (std::llabs (position.wobble), 64);
        EXPECT_EQ (position.frame, sample + position.wobble);
        EXPECT_NEAR (position.beats, (double) (sample + position.wobble) / 24000.0, 1e-9);
        EXPECT_EQ (hosttime::positionAt (transport, sample).wobble, position.wobble);
        differing += hosttime::positionAt (other, sample).wobble != position.wobble ? 1 : 0;
        seen.insert (position.wobble);
    }
    // Both ways, out to the bounds, and another seed another wobble.
    EXPECT_EQ (*seen.begin(), -64);
    EXPECT_EQ (*seen.rbegin(), 64);
    EXPECT_GT (differing, 1900);
}

TEST (HostTimeline, ALoopWrapsTheBeatsAndTheFramesBackByWholeLoopsAndJumpsAndAStopMoveTheTimeline)
{
    hosttime::Transport transport;
    transport.loop = std::make_pair (0.0, 1.0);
    const auto wrapped = hosttime::positionAt (transport, 3 * 24000 + 512);
    EXPECT_NEAR (wrapped.beats, 512.0 / 24000.0, 1e-12);
    EXPECT_EQ (wrapped.frame, 512);
    EXPECT_EQ (wrapped.loopsWrapped, 3);
    EXPECT_DOUBLE_EQ (hosttime::positionAt (transport, 23999).beats, 23999.0 / 24000.0);

    hosttime::Transport moving;
    moving.startBeats = -120.0;
    moving.startFrame = -2880000;
    moving.jumps = { { 10000, 5000 }, { 40000, -1000 } };
    moving.stopSample = 30000;
    moving.sortChanges();
    EXPECT_DOUBLE_EQ (hosttime::positionAt (moving, 9999).beats, -120.0 + 9999.0 / 24000.0);
    EXPECT_DOUBLE_EQ (hosttime::positionAt (moving, 10000).beats, -120.0 + 15000.0 / 24000.0);
    EXPECT_EQ (hosttime::positionAt (moving, 10000).frame, -2880000 + 15000);
    // Stopped, it stays where it stopped; a jump after the stop moves nothing.
    const auto stopped = hosttime::positionAt (moving, 50000);
    EXPECT_FALSE (stopped.playing);
    EXPECT_DOUBLE_EQ (stopped.beats, -120.0 + 35000.0 / 24000.0);
    EXPECT_TRUE (hosttime::positionAt (moving, 29999).playing);
}

TEST_F (HostTool, StopAtEndsABlockThereAndKeepsThePosition)
{
    // 120 bpm at 48000 Hz: 24000 samples per beat; the transport stops inside the second block.
    auto result =
        runHost (VARNIX_BUNDLE_PROBE, { "--sample-rate", "48000", "--block-size", "12000", "--samples",
                                        "60000", "--tempo", "120", "--stop-at", "30000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    EXPECT_EQ (outEvents (result, "B2 1F"), std::vector<OutEvent> ({ { "0", "B2 1F 7F" },
                                                                     { "12000", "B2 1F 7F" },
                                                                     { "24000", "B2 1F 7F" },
                                                                     { "30000", "B2 1F 00" },
                                                                     { "42000", "B2 1F 00" },
                                                                     { "54000", "B2 1F 00" } }));
    // The position stays at 1.25 quarter notes once stopped.
    for (auto& event : outEvents (result, "B2 1E"))
    {
        if (std::stoll (event.sample) >= 30000)
        {
            EXPECT_EQ (event.bytes, "B2 1E 01") << "at " << event.sample;
        }
    }
}

TEST_F (HostTool, ParameterChangesTakeEffectAtTheirSample)
{
    auto result = runHost (VARNIX_BUNDLE_PROBE,
                           { "--no-playhead", "--block-size", "512", "--samples", "2048", "--param",
                             "value=5@700", "--param-norm", "Value=1@1500", "--param", "0=64@1600" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // By string id, by name (normalised) and by index (plain).
    EXPECT_EQ (
        outEvents (result, "B3 28"),
        std::vector<OutEvent> ({ { "700", "B3 28 05" }, { "1500", "B3 28 7F" }, { "1600", "B3 28 40" } }));
    // Blocks start at 0, 512, 700 (split), 1212, 1500 (split) and 1600 (split).
    EXPECT_EQ (result.one ("RUN")["blocks"], "6");
}

TEST_F (HostTool, StateSavedByOneRunIsRestoredByTheNext)
{
    auto state = file ("probe.state");

    auto first = runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "512", "--param", "value=9@0",
                                                 "--state-out", state.getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    ASSERT_TRUE (state.existsAsFile());
    EXPECT_EQ (first.one ("STATE")["bytes"], std::to_string (state.getSize()));

    auto second = runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "512", "--values",
                                                  "--state-in", state.getFullPathName() });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    EXPECT_EQ (second.named ("VALUE", "Value")["text"], "9");
    EXPECT_EQ (outEvents (second, "B3 28"), std::vector<OutEvent> ({ { "0", "B3 28 09" } }));
}

TEST_F (HostTool, RestoresAStateDuringTheRunAsAHostLoadingAProjectDoes)
{
    auto state = file ("probe.state");
    auto first = runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "512", "--param", "value=9@0",
                                                 "--state-out", state.getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;

    auto second = runHost (VARNIX_BUNDLE_PROBE, { "--no-playhead", "--samples", "2048", "--param", "value=3@0",
                                                  "--restore", state.getFullPathName() + "@1000", "--values" });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    EXPECT_EQ (outEvents (second, "B3 28"), std::vector<OutEvent> ({ { "0", "B3 28 03" }, { "1000", "B3 28 09" } }));
    // Blocks start at 0, 512, 1000 (split), 1512 and 2024.
    EXPECT_EQ (second.one ("RUN")["blocks"], "5");
    EXPECT_EQ (second.lastNamed ("VALUE", "Value")["text"], "9");
    // The probe sets its parameter inside the restore, which the host does not take as an edit.
    EXPECT_TRUE (second.all ("PLUGIN_EDIT").empty()) << second.output;

    auto missing = runHost (VARNIX_BUNDLE_PROBE,
                            { "--samples", "512", "--restore", file ("none.state").getFullPathName() + "@0" });
    EXPECT_NE (missing.exitCode, 0);
}

TEST_F (HostTool, WritesTheMidiOutputAsAStandardMidiFile)
{
    auto smf = file ("out.mid");
    auto result =
        runHost (VARNIX_BUNDLE_PROBE,
                 { "--no-playhead", "--samples", "50000", "--tempo", "120", "--midi-in", "22050:90 3C 64",
                   "--midi-in", "33075:80 3C 00", "--midi-out-file", smf.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::FileInputStream stream (smf);
    juce::MidiFile midiFile;
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midiFile.readFrom (stream));
    EXPECT_EQ (midiFile.getTimeFormat(), 960);
    ASSERT_EQ (midiFile.getNumTracks(), 2);

    std::vector<std::pair<double, int>> notes; // tick, status
    for (auto* holder : *midiFile.getTrack (1))
        if (!holder->message.isMetaEvent())
            notes.emplace_back (holder->message.getTimeStamp(), (int)holder->message.getRawData()[0]);

    // One beat at 120 bpm is 22050 samples: 960 and 1440 ticks.
    EXPECT_EQ (notes, (std::vector<std::pair<double, int>> { { 960.0, 0x90 }, { 1440.0, 0x80 } }));

    juce::MidiMessageSequence tempoEvents;
    midiFile.findAllTempoEvents (tempoEvents);
    ASSERT_EQ (tempoEvents.getNumEvents(), 1);
    EXPECT_NEAR (tempoEvents.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5, 1e-9);
}

TEST_F (HostTool, ClicksOnTheScreenInRealTimeAtTheirSamples)
{
    // A virtual display of its own takes the clicks; the probe has no window to receive them.
    auto result = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_PROBE,
                                  { "--no-playhead", "--realtime", "--samples", "24000", "--click", "700:10,20",
                                    "--click", "22750:30,40" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto clicks = result.all ("CLICK");
    ASSERT_EQ (clicks.size(), 2u) << result.output;
    EXPECT_EQ (clicks[0]["sample"], "700");
    EXPECT_EQ (clicks[0]["x"] + "," + clicks[0]["y"], "10,20");
    EXPECT_EQ (clicks[1]["sample"], "22750");
    // A block starts at each click; 0.5 s of samples lie between them, which in real time
    // is 0.5 s on the clock, less at most the lateness the schedule keeps: a block up to one
    // block's time late leaves the schedule as it was (a later one moves it).
    EXPECT_EQ (result.one ("RUN")["blocks"], "49");
    const double blockMs = 512 * 1000.0 / 44100.0;
    EXPECT_GE (std::stod (clicks[1]["ms"]) - std::stod (clicks[0]["ms"]), 500.0 - blockMs - 0.1) << result.output;
    EXPECT_GE (std::stod (clicks[0]["done_ms"]), std::stod (clicks[0]["ms"]));
}

TEST_F (HostTool, TypesKeysAndReadsScreenPixelsAtTheirSamples)
{
    // Keys go to the X server as a keyboard makes them (the probe has no window to take them);
    // a bare virtual display shows its black root window.
    auto result = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_PROBE,
                                  { "--no-playhead", "--samples", "4096", "--key", "700:Return", "--key",
                                    "1500:shift+3", "--pixel", "1500:10,20" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto keys = result.all ("KEY");
    ASSERT_EQ (keys.size(), 2u) << result.output;
    EXPECT_EQ (keys[0]["sample"], "700");
    EXPECT_EQ (keys[0]["keys"], "Return");
    EXPECT_EQ (keys[1]["sample"], "1500");
    EXPECT_EQ (keys[1]["keys"], "shift+3");
    const auto pixel = result.one ("PIXEL");
    EXPECT_EQ (pixel["sample"], "1500");
    EXPECT_EQ (pixel["x"] + "," + pixel["y"], "10,20");
    EXPECT_EQ (pixel["rgb"], "000000");
    // A block starts at each: 0, 512, 700, 1212, 1500, then every 512 samples to 4096.
    EXPECT_EQ (result.one ("RUN")["blocks"], "10");

    for (const auto* key : { "5:", "x:Return", "Return" })
        EXPECT_EQ (runHost (VARNIX_BUNDLE_PROBE, { "--samples", "64", "--key", key }).exitCode, 1) << key;
    EXPECT_NE (runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_PROBE,
                               { "--samples", "64", "--key", "0:NoSuchKey" })
                   .exitCode,
               0);
}

TEST_F (HostTool, WatchesThePluginStateBetweenBlocks)
{
    auto result = runHost (VARNIX_BUNDLE_PROBE,
                           { "--no-playhead", "--watch-state", "--samples", "2048", "--param", "value=9@1000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Read before every block: the change made at the start of the block at 1000 is seen
    // before the next one, at 1512; reading alone changes nothing.
    const auto change = result.one ("STATE_CHANGED");
    EXPECT_EQ (change["sample"], "1512");
    EXPECT_GT (std::stoll (change["size"]), 0);
    EXPECT_LE (std::stod (change["unchanged_ms"]), std::stod (change["ms"]));
}

TEST_F (HostTool, ReportsUsageAndLoadErrorsByExitCode)
{
    EXPECT_EQ (runHost (VARNIX_BUNDLE_PROBE, { "--no-such-option" }).exitCode, 1);
    EXPECT_EQ (runHost (VARNIX_BUNDLE_PROBE, { "--midi-in", "x:90" }).exitCode, 1);
    for (const auto* click : { "5:1", "x:1,2", "5:-1,2", "5" })
        EXPECT_EQ (runHost (VARNIX_BUNDLE_PROBE, { "--samples", "64", "--click", click }).exitCode, 1) << click;
    EXPECT_EQ (runHost (VARNIX_BUNDLE_PROBE, { "--realtime" }).exitCode, 1);
    EXPECT_EQ (
        runHost (dataRoot.getFolder().getChildFile ("Missing.vst3").getFullPathName(), { "--info" }).exitCode,
        2);

    auto unknownParameter = runHost (VARNIX_BUNDLE_PROBE, { "--samples", "64", "--param", "nothing=1@0" });
    EXPECT_NE (unknownParameter.exitCode, 0);

    auto help = runHost (VARNIX_BUNDLE_PROBE, { "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_NE (help.output.find ("Usage: varnix_host"), std::string::npos);
}

// A host that crashes must fail the test that ran it: the status of a process ended by a
// signal is the signal's, never 0, and what it printed before is kept.
TEST (HostProcess, AProcessEndedByASignalReportsTheSignal)
{
    const auto crashed = runProcess ({ "/bin/sh", "-c", "echo RUN samples=1; kill -SEGV $$" });
    ASSERT_TRUE (crashed.started);
    EXPECT_EQ (crashed.exitCode, 128 + SIGSEGV);
    EXPECT_EQ (crashed.output, "RUN samples=1\n");

    const auto exited = runProcess ({ "/bin/sh", "-c", "exit 3" });
    EXPECT_EQ (exited.exitCode, 3);
}

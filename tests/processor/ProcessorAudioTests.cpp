// Block processing, the transport clock and the audition, through processBlock with
// the Max device's transport signal on the audio input. The default pattern plays
// note 60 (0x3C) every sixteenth: every 6000 samples at 120 bpm and 48 kHz.

#include "AudioRig.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
constexpr int note60 = 60;
constexpr int sixteenth = 6000; // samples at 120 bpm, 48 kHz
// 60 / 120 * 48000 samples.
constexpr int beat = 24000;

// Raw MIDI bytes in hex: note-on on channel 1, key 0x3C = 60, velocity 0x64 = 100.
const std::string noteOn60 = "90 3C 64";
const std::string noteOff60 = "80 3C 00";
// Controller 0x7B = 123 on channel 1.
const std::string allNotesOff = "B0 7B 00";

// Gives the transport flag as a function of the absolute sample position, so a change can fall
// inside a block.
auto playFrom (long long start)
{
    return [start] (long long n) { return n >= start; };
}

// The stop position itself is no longer playing.
auto playBetween (long long start, long long stop)
{
    return [start, stop] (long long n) { return n >= start && n < stop; };
}

/** Keyboard mode 2 transposes by the held key relative to root + 36 (60 in the
    default pattern), so holding 60 leaves the notes where they are. */
void holdKey60 (AudioRig& rig, long long from, long long until = -1)
{
    rig.addInput (from, 0x90, (juce::uint8)note60, 100);

    // Position 0 is a valid release, so a negative value stands for a key that stays down.
    if (until >= 0)
        rig.addInput (until, 0x80, (juce::uint8)note60, 0);
}

class ProcessorAudio : public AudioProcessorTest
{
};
} // namespace

//==============================================================================
TEST_F (ProcessorAudio, PlayFlagStartsOnlyAtTheStartOfABeat)
{
    struct Row
    {
        const char* name;
        long long flagRisesAt;
        long long firstNote;
    };

    // 300 / 24000 = 0.0125 is already too late for the beat in progress, whereas 0.0083 still
    // counts as its start. The later rises wait for sample 24000 as well, however close they are
    // to it.
    const Row rows[] = {
        { "at the ramp's start", 0, 0 },
        { "ramp below the threshold", 200, 200 }, // 200 / 24000 = 0.0083
        { "ramp just above the threshold", 300, beat },
        { "ramp at 0.5", beat / 2, beat },
        { "ramp about to wrap", beat - 10, beat },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor();
        // Blocks of 100 samples put the rises at 200 and 300 exactly on block starts.
        AudioRig rig (p, 100);
        rig.transport.flagAt = playFrom (row.flagRisesAt);
        rig.run (2 * beat);

        auto notes = rig.noteOnSamples (note60);
        // Has to stop the test here, as front() on an empty vector is undefined.
        ASSERT_FALSE (notes.empty()) << describe (rig.output);
        EXPECT_EQ (notes.front(), row.firstNote);
        EXPECT_EQ ((int)p.isTransportPlaying(), 1);
    }
}

TEST_F (ProcessorAudio, StopAtABlockStartSendsNoteOffsThenAllNotesOffAtItsFirstSample)
{
    auto& p = makeProcessor();
    AudioRig rig (p, 512);
    rig.transport.flagAt = playBetween (0, 6144); // 6144 = 12 blocks
    rig.run (8192);

    // The order at equal positions matters. At 6000 the old note ends before the same key starts
    // again, otherwise the note-off would silence the new note. At 6144 the sounding note gets its
    // own note-off before the general one.
    const std::vector<OutEvent> expected = {
        { 0, noteOn60 }, { 6000, noteOff60 }, { 6000, noteOn60 }, { 6144, noteOff60 }, { 6144, allNotesOff },
    };
    EXPECT_EQ (rig.output, expected) << describe (rig.output);
    EXPECT_EQ ((int)p.isTransportPlaying(), 0);
    EXPECT_EQ (p.getPlayer().running.get(), 0);
}

TEST_F (ProcessorAudio, StopInsideABlockGoesAfterTheNotesPlayedBeforeIt)
{
    // The flag drops at 6100, in the block 5632..6143 that also plays the note at
    // 6000: the stop's note-off must not come before that note-on.
    auto& p = makeProcessor();
    AudioRig rig (p, 512);
    rig.transport.flagAt = playBetween (0, 6100);
    rig.run (8192);

    // The stop keeps its place inside the block, 6100 - 5632 = 468 samples in, instead of moving
    // to the block's start.
    const std::vector<OutEvent> expected = {
        { 0, noteOn60 }, { 6000, noteOff60 }, { 6000, noteOn60 }, { 6100, noteOff60 }, { 6100, allNotesOff },
    };
    EXPECT_EQ (rig.output, expected) << describe (rig.output);
}

TEST_F (ProcessorAudio, TransportRestartsFromTheFirstStep)
{
    auto& p = makeProcessor();
    AudioRig rig (p, 512);
    // Plays, stops at 2 * beat; the flag comes back mid-beat and takes effect at the next beat.
    rig.transport.flagAt = [] (long long n) { return n < 2 * beat || n >= 2 * beat + 1000; };
    rig.run (4 * beat);

    auto notes = rig.noteOnSamples (note60);
    // The first run gives eight notes, 0 to 42000, so index 8 is the first note after the restart.
    // The flag returns at 49000 and the next beat is at 72000.
    ASSERT_GE (notes.size(), 9u) << describe (rig.output);
    EXPECT_EQ (notes[7], 7 * sixteenth);
    EXPECT_EQ (notes[8], 3 * beat) << describe (rig.output);
    EXPECT_EQ (rig.eventsFrom (2 * beat, 2 * beat + 1),
               (std::vector<OutEvent> { { 2 * beat, noteOff60 }, { 2 * beat, allNotesOff } }));
}

TEST_F (ProcessorAudio, FreeRunningClockTakesTheTempoOfThePlayHeadOr120)
{
    struct Row
    {
        const char* name;
        bool hasPlayHead;
        std::optional<double> bpm;
        long long spacing;
    };

    // A sixteenth lasts 60 / bpm * 48000 / 4 samples: 12000 at 60 bpm and 3000 at 240. Without a
    // tempo the clock runs at 120.
    const Row rows[] = {
        { "no play head", false, std::nullopt, 6000 },
        { "play head without a tempo", true, std::nullopt, 6000 },
        { "60 bpm", true, 60.0, 12000 },
        { "240 bpm", true, 240.0, 3000 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor();
        FakePlayHead playHead (row.bpm);

        if (row.hasPlayHead)
            p.setPlayHead (&playHead);

        // Transport mode 2 plays from the keys with no host transport: the clock is free-running.
        p.getKeyboardState().setTransportMode (2);
        AudioRig rig (p, 512);
        holdKey60 (rig, 0);
        // The fifth note starts at 4 * spacing, so the run has to reach one sample further.
        rig.run (4 * row.spacing + 1);

        auto notes = rig.noteOnSamples (note60);
        ASSERT_GE (notes.size(), 5u) << describe (rig.output);

        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ (notes[k], (long long)k * row.spacing) << "note " << k;

        // The play head lives for one round of the loop, so the processor must let go of its
        // pointer before then.
        p.setPlayHead (nullptr);
    }
}

TEST_F (ProcessorAudio, TransportModeTwoPlaysWhileAKeyIsHeld)
{
    struct Row
    {
        const char* name;
        int quantisationMode;
        long long firstNote;
    };

    // The key goes down at 1000, in the block 512..1023, and up at 20000, in the
    // block 19968..20479; there is no host transport.
    const Row rows[] = {
        { "not quantised: from the note-on's sample", 2, 1000 },
        { "quantised: from the start of the block", 1, 512 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor();
        p.getKeyboardState().setTransportMode (2);
        p.getSequencerConfig().quantisationMode.set (row.quantisationMode);
        AudioRig rig (p, 512);
        holdKey60 (rig, 1000, 20000);
        rig.run (30000);

        // The release takes effect at the start of its block, 19968, in both rows, even where the
        // start was exact to the sample. The fourth note, begun at 19000 or 18512, is cut short
        // there.
        const long long n = row.firstNote;
        const std::vector<OutEvent> expected = {
            { n, noteOn60 },
            { n + sixteenth, noteOff60 },
            { n + sixteenth, noteOn60 },
            { n + 2 * sixteenth, noteOff60 },
            { n + 2 * sixteenth, noteOn60 },
            { n + 3 * sixteenth, noteOff60 },
            { n + 3 * sixteenth, noteOn60 },
            { 19968, noteOff60 },
            { 19968, allNotesOff },
        };
        EXPECT_EQ (rig.output, expected) << describe (rig.output);
        EXPECT_EQ (p.getPlayer().running.get(), 0);
    }
}

TEST_F (ProcessorAudio, AllNotesOffOnTheInputReleasesLatchedKeysOnly)
{
    struct Row
    {
        const char* name;
        int latchMode;
        long long keyReleasedAt; // -1: held throughout
        std::vector<long long> notes;
        std::vector<OutEvent> afterTheSecondNote;
    };

    // Controller 123 arrives at 10000, in the block 9728..10239.
    const Row rows[] = {
        { "latched key: released, the pattern stops",
          2,
          2000,
          { 0, 6000 },
          { { 9728, noteOff60 }, { 9728, allNotesOff } } },
        { "key held, latch off: it stays down, the pattern plays on",
          1,
          -1,
          { 0, 6000, 12000, 18000 },
          { { 12000, noteOff60 }, { 12000, noteOn60 }, { 18000, noteOff60 }, { 18000, noteOn60 } } },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor();
        p.getKeyboardState().setTransportMode (2);
        p.getKeyboardState().setLatchMode (row.latchMode);
        AudioRig rig (p, 512);
        holdKey60 (rig, 0, row.keyReleasedAt);
        rig.addInput (10000, 0xb0, 123, 0);
        rig.run (20000);

        EXPECT_EQ (rig.noteOnSamples (note60), row.notes) << describe (rig.output);
        // Starting at 6001 leaves out the second note's start and the end of the first, both at
        // 6000.
        EXPECT_EQ (rig.eventsFrom (6001), row.afterTheSecondNote);
    }
}

TEST_F (ProcessorAudio, KeysPressedMidBeatWaitForTheWrapOnlyWithQuantisationModeOne)
{
    struct Row
    {
        const char* name;
        int quantisationMode;
        long long firstNote;
    };

    // The host transport plays from 0; the key goes down at 12000, in the block
    // 11776..12287 whose ramp starts at 0.49.
    const Row rows[] = {
        { "quantised: waits for the ramp to wrap", 1, beat },
        { "not quantised: starts at the note-on", 2, 12000 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor();
        p.getKeyboardState().setTransportMode (2);
        p.getSequencerConfig().quantisationMode.set (row.quantisationMode);
        AudioRig rig (p, 512);
        // A running host transport is what makes the quantised start wait for the beat. Without
        // one, as in the test with the held key, the same mode starts at the beginning of the
        // block.
        rig.transport.flagAt = playFrom (0);
        holdKey60 (rig, 12000);
        rig.run (2 * beat);

        auto notes = rig.noteOnSamples (note60);
        ASSERT_FALSE (notes.empty()) << describe (rig.output);
        EXPECT_EQ (notes.front(), row.firstNote) << describe (rig.output);
    }
}

TEST_F (ProcessorAudio, QuantisedPatternFromTheKeysRestartsWhenTheHostTransportStarts)
{
    auto& p = makeProcessor();
    p.getKeyboardState().setTransportMode (2);
    p.getSequencerConfig().quantisationMode.set (1);
    AudioRig rig (p, 512);
    holdKey60 (rig, 0);
    // The flag comes on at 30000 (ramp 0.25) and so takes effect at the next beat, 48000.
    rig.transport.flagAt = playFrom (30000);
    rig.run (3 * beat);

    // Here the general note-off comes before the sounding note's own, the other way round from a
    // stop. The new note must be last, or one of the two would end it at once.
    const std::vector<OutEvent> atTheEdge = { { 48000, allNotesOff },
                                              { 48000, noteOff60 },
                                              { 48000, noteOn60 } };
    EXPECT_EQ (rig.eventsFrom (48000, 48001), atTheEdge) << describe (rig.output);

    // The edge at 48000 is also where the free-running pattern would have played its ninth note (8
    // * 6000), so the note times alone do not show the restart; the all-notes-off above does.
    auto notes = rig.noteOnSamples (note60);
    ASSERT_GE (notes.size(), 10u);
    EXPECT_EQ (notes[7], 42000); // free-running before the edge
    EXPECT_EQ (notes[8], 48000);
    EXPECT_EQ (notes[9], 54000); // then on the host's ramp
}

TEST_F (ProcessorAudio, TheStandaloneEditionDoesNotFollowTheTransportSignal)
{
    auto& p = makeProcessor (VarnixAudioProcessor::Edition::standalone);
    AudioRig rig (p, 512);
    // The same signal starts a note at sample 0 in the other edition.
    rig.transport.flagAt = playFrom (0);
    rig.run (beat);

    EXPECT_TRUE (rig.output.empty()) << describe (rig.output);
}

//==============================================================================
// Audition

TEST_F (ProcessorAudio, PitchAuditionEndsTheSoundingNoteThenPlaysAndStopsInTheNextBlock)
{
    auto& p = makeProcessor();
    AudioRig rig (p, 512);
    rig.transport.flagAt = playFrom (0);
    rig.run (1024); // note 60 sounds from 0

    // The request is picked up at the start of the next block. Pitch 2 is added to the pattern's
    // base note, 60 + 2 = 62 = 0x3E.
    p.getSequencerConfig().previewPitch.set (2);
    rig.runBlock(); // 1024..1535
    EXPECT_EQ (rig.eventsFrom (1024), (std::vector<OutEvent> { { 1024, noteOff60 }, { 1024, "90 3E 64" } }));

    // The sequencer's own notes are dropped while the audition runs.
    rig.run (6000);
    EXPECT_EQ (rig.eventsFrom (1025), std::vector<OutEvent> {}) << describe (rig.output);

    p.getSequencerConfig().previewPitch.set (-1);
    // Taken before the block runs, because running it moves the position on.
    const auto withdrawnAt = rig.position;
    rig.runBlock();
    // Looks at one sample only, so notes the sequencer may play again later in the block do not
    // matter.
    EXPECT_EQ (rig.eventsFrom (withdrawnAt, withdrawnAt + 1),
               (std::vector<OutEvent> { { withdrawnAt, "80 3E 00" } }));
    EXPECT_EQ (p.getPlayer().previewNote, -1);
}

TEST_F (ProcessorAudio, AuditionNoteOffsMatchTheNotesSent)
{
    struct Row
    {
        const char* name;
        int rootNote, octaveOffset, pitch;
        const char* noteOn;
        const char* noteOff;
    };

    // The key is the root note plus 12 times the octave offset plus the pitch: 24 + 36 + 11 = 71 =
    // 0x47. The note-off has to carry the same wrapped key as the note-on, or the note would hang.
    const Row rows[] = {
        { "default pattern", 24, 3, 0, "90 3C 64", "80 3C 00" },
        { "pitch 11", 24, 3, 11, "90 47 64", "80 47 00" },
        // 120 + 36 + 5 = 161 leaves the MIDI range: the key sent is 161 & 0x7F = 33.
        { "above the MIDI range", 120, 3, 5, "90 21 64", "80 21 00" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor();
        p.getSequencerConfig().rootNote.set (row.rootNote);
        p.getSequencerConfig().octaveOffset.set (row.octaveOffset);
        AudioRig rig (p, 256);

        p.getSequencerConfig().previewPitch.set (row.pitch);
        // Four whole blocks of 256, so the withdrawal falls on sample 1024.
        rig.run (1024);
        p.getSequencerConfig().previewPitch.set (-1);
        rig.runBlock();

        EXPECT_EQ (rig.output, (std::vector<OutEvent> { { 0, row.noteOn }, { 1024, row.noteOff } }));
    }
}

TEST_F (ProcessorAudio, StepAuditionPlaysTheStepUntilWithdrawn)
{
    auto& p = makeProcessor();
    AudioRig rig (p, 256);

    // Steps count from 1 and 0 withdraws the request, unlike the pitch, where 0 is a valid value
    // and -1 withdraws.
    p.getSequencerConfig().previewStep.set (3);
    rig.runBlock();
    EXPECT_EQ (p.getPlayer().previewStep, 3);
    EXPECT_EQ (rig.output, (std::vector<OutEvent> { { 0, noteOn60 } }));

    // The held step is not played again in these blocks: the output still has a single note-on
    // when it ends at 256 + 1024 = 1280.
    rig.run (1024);
    p.getSequencerConfig().previewStep.set (0);
    rig.runBlock();

    EXPECT_EQ (rig.output, (std::vector<OutEvent> { { 0, noteOn60 }, { 1280, noteOff60 } }));
    EXPECT_EQ (p.getPlayer().previewStep, 0);
}

TEST_F (ProcessorAudio, AStepAndAPitchAuditionAreNotMixed)
{
    auto& p = makeProcessor();
    AudioRig rig (p, 256);

    p.getSequencerConfig().previewStep.set (1);
    rig.runBlock(); // 0: the step sounds
    // The step keeps the audition until it is withdrawn. The pitch request stays set meanwhile and
    // is not lost.
    p.getSequencerConfig().previewPitch.set (4);
    rig.run (512); // the pitch request waits while the step is held
    EXPECT_EQ (p.getPlayer().previewNote, -1);

    p.getSequencerConfig().previewStep.set (0);
    rig.runBlock(); // 768: the step ends
    rig.runBlock(); // 1024: now the pitch starts
    p.getSequencerConfig().previewPitch.set (-1);
    rig.runBlock(); // 1280: and ends

    // The block at 768 just ends the step. The waiting pitch starts one block later, at 1024, as
    // 60 + 4 = 64 = 0x40, so the two notes do not overlap.
    const std::vector<OutEvent> expected = {
        { 0, noteOn60 },
        { 768, noteOff60 },
        { 1024, "90 40 64" },
        { 1280, "80 40 00" },
    };
    EXPECT_EQ (rig.output, expected) << describe (rig.output);
}

//==============================================================================
TEST_F (ProcessorAudio, TheHostGetsOnlyTheGeneratedMidi)
{
    auto& p = makeProcessor();
    AudioRig rig (p, 512);
    // A note-on on channel 5 is neither the device's code nor mapped: the keyboard
    // takes it, and nothing of it goes back to the host.
    rig.addInput (10, 0x94, 64, 100);
    // The transport does not run and no audition is asked for, so nothing is generated and any
    // output would be the input coming back.
    rig.run (1024);

    EXPECT_TRUE (rig.output.empty()) << describe (rig.output);
}

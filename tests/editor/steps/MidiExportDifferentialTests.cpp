// The export against the live player, pattern by pattern: the file must hold what the live
// player plays at 960 samples a beat, message for message and in the same order within a
// tick, once the export's own rules are applied to the live player's copy (no latency
// offset, the mute switch holding back controllers only, only the listed tracks).

#include "editor/steps/MidiExport.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace varnix;

namespace
{
/** One channel message with its tick; automation in the file's form (B0, controller, value). */
struct Message
{
    int tick = 0;
    int status = 0, data1 = 0, data2 = 0;

    bool isController() const { return (status & 0xf0) == 0xb0; }
    bool isNote() const { return status == 0x80 || status == 0x90; }
    bool operator== (const Message& other) const
    {
        return tick == other.tick && status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

juce::String describe (const std::vector<Message>& messages)
{
    juce::String text;
    for (const auto& m : messages)
        text << "t=" << m.tick << " " << juce::String::toHexString (m.status) << " " << m.data1 << " " << m.data2
             << "\n";
    return text;
}

struct Case
{
    const char* name;
    Edition edition;
    int bars;
    bool includeNotes;
    std::vector<int> tracks;
    std::function<void (SequencerConfig&, KeyboardState&)> setUp;
};

/** The section order and the step value draws come from the engine generator, which both
    runs start from the same seed. The framework's system generator (random automation
    values, percentage chances) cannot be reseeded, so the table draws nothing from it. */
void seedGenerators()
{
    engineRandom().setSeed (0x2545f491);
}

/** The pattern the processor's defaults give: every step on, note 60, sixteenths. */
void defaultPattern (SequencerConfig& config)
{
    config.rootNote = 24;
    config.octaveOffset = 3;
    for (int i = 1; i <= stepCount; ++i)
    {
        config.steps[i].duration = 100;
        config.steps[i].velocity = 100;
    }
}

void aimTrack (SequencerConfig& config, int track, int controllerNumber, std::initializer_list<int> values)
{
    auto& data = config.automationTracks[track];
    config.automationTargets[track].mode = 1;
    config.automationTargets[track].controller = controllerNumber;
    data.enabled = 1;
    int step = 1;
    for (const int v : values)
        data.values[step++] = v;
}

void varySteps (SequencerConfig& config)
{
    config.scaleNotes = 2741; // major
    for (int i = 1; i <= stepCount; ++i)
    {
        auto& step = config.steps[i];
        step.pitch = (i * 3) % 7;
        step.octave = (i % 3) - 1;
        step.duration = 25 + (i * 13) % 76;
        step.velocity = 40 + (i * 7) % 80;
        step.divider = 1 + (i % 5 == 0 ? 2 : 0);
        step.swing = 10 * (i % 3);
        for (int c = 0; c < i % 4; ++c)
            step.chord[c] = 102 + c;
    }
}

/** The export of a case, as its channel messages in file order. */
std::vector<Message> exportOf (const SequencerConfig& pattern, const KeyboardState& keys, const Case& c)
{
    auto snapshot = pattern;
    auto keyboard = keys;
    juce::Array<int> tracks;
    for (const int t : c.tracks)
        tracks.add (t);

    seedGenerators();
    MidiExportRenderer renderer (snapshot, keyboard);
    const auto sequence = renderer.renderMidiSequence (c.bars, c.includeNotes, tracks, "x", false);

    std::vector<Message> messages;
    for (const auto* holder : *sequence)
    {
        const auto& m = holder->message;
        if (m.getRawDataSize() == 3 && ! m.isMetaEvent())
        {
            const auto* data = m.getRawData();
            messages.push_back ({ (int) m.getTimeStamp(), data[0], data[1], data[2] });
        }
    }
    return messages;
}

/** The live player over a copy that follows the export's rules, one tick per sample at 960
    samples a beat for the export's length, then stopped at its last tick (which ends a
    sounding note, as the export's last release does). Automation values come out in the
    file's form. */
std::vector<Message> liveOf (const SequencerConfig& pattern, const KeyboardState& keys, const Case& c, int totalTicks)
{
    auto config = pattern;
    auto keyboard = keys;

    // The export's rules, on the live player's copy.
    config.mute = 0;                                   // notes play whatever the mute switch says
    config.muteNotes = c.includeNotes ? 0 : 1;
    config.muteAutomation = c.tracks.empty() ? 1 : 0;
    config.automationCompensation = 0;                 // no latency offset
    for (int t = 0; t < automationTrackCount; ++t)     // only the listed tracks play
        if (std::find (c.tracks.begin(), c.tracks.end(), t) == c.tracks.end())
            config.automationTargets[t].mode = 2;
    keyboard.resetArpPosition();                       // the arpeggiator starts from its beginning

    seedGenerators();
    SequencerPlayer player (config, &keyboard);
    player.running = 1;
    juce::MidiBuffer buffer;
    for (int t = 0; t < totalTicks; ++t)
        player.tick ((float) (t % 960) * (1.0f / 960.0f), buffer, t);
    player.running = 0;
    player.tick (-1.0f, buffer, totalTicks);

    std::vector<Message> messages;
    for (const auto meta : buffer)
    {
        if (meta.numBytes != 3)
            continue;
        Message m { meta.samplePosition, meta.data[0], meta.data[1], meta.data[2] };
        // The Max for Live edition sends a controller value as a note-off on the track's
        // channel (2 and up); a file holds it as a controller change.
        if ((m.status & 0xf0) == 0x80 && m.status != 0x80)
            m.status = 0xb0;
        // The pattern's mute switch holds back the export's controller values.
        if (m.isController() && pattern.mute.get() != 0)
            continue;
        messages.push_back (m);
    }
    return messages;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "default pattern", Edition::maxForLive, 1, true, {}, [] (SequencerConfig&, KeyboardState&) {} },

        { "section lengths, play modes and reset modes over three bars", Edition::maxForLive, 3, true, {},
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.barCount = 3;
              config.masterStepLength = 12;
              config.noteLength = 4;
              const int lengths[] = { 16, 5, 3, 7, 4, 9, 6, 11 };
              const int modes[] = { 2, 3, 5, 2, 4, 2, 3, 2 };
              const int resets[] = { 0, 1, 2, 1, 0, 2, 1, 0 };
              for (int s = 0; s < sectionCount; ++s)
              {
                  config.sectionStepLength[s] = lengths[s];
                  config.sectionPlayMode[s] = modes[s];
                  config.sectionResetMode[s] = resets[s];
              }
          } },

        { "con steps, silent steps, swing and triplets", Edition::maxForLive, 2, true, {},
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.barCount = 2;
              config.noteLength = 14; // 1/3 beat
              config.swingOn = 1;
              config.swing = 30;
              for (const int s : { 4, 5, 11, 16 })
                  config.steps[s].onMode = 2;
              for (const int s : { 3, 9 })
                  config.steps[s].onMode = 0;
              config.steps[6].onRandom = 1;
              config.steps[12].onRandom = 1;
              config.setConSteps();
          } },

        { "note repeats transposed up and down, held and advancing", Edition::standalone, 2, true, {},
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.barCount = 2;
              config.noteRepeatMode = 2;
              config.sectionStepLength[sectionNoteRepeat] = 5;
              for (int i = 1; i <= stepCount; ++i)
              {
                  auto& step = config.steps[i];
                  step.noteRepeat = i % 4;
                  step.repeatTransposeMode = 1 + i % 3;
                  step.repeatTransposeStep = 1 + i % 2;
                  step.repeatTransposeDelay = i % 2;
              }
              config.steps[8].onMode = 2;
              config.setConSteps();
          } },

        { "random draws and fixed-count probability", Edition::maxForLive, 2, true, {},
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.barCount = 4; // fewer bars than the pattern's count
              config.stepOnProbabilityMode = 3;
              for (int i = 1; i <= stepCount; ++i)
              {
                  config.onProbability[i] = i % 4;
                  config.steps[i].pitchRandom = i % 2;
                  config.steps[i].velocityRandom = i % 3 == 0 ? 1 : 0;
                  config.steps[i].octaveRandom = i % 5 == 0 ? 1 : 0;
              }
              config.sectionPlayMode[sectionPitch] = 4;
              config.sectionPlayMode[sectionOn] = 5;
          } },

        { "automation tracks with reset modes, own lengths, value gaps and a disabled track", Edition::maxForLive, 3, true,
          { 0, 2, 5, 7 },
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.barCount = 3;
              config.masterStepLength = 10;
              config.automationCompensation = 6; // live latency that a file does not have
              aimTrack (config, 0, 7, { 10, 20, 30, 40, 50, 60, 70 });
              config.automationTracks[0].stepCount = 7;
              config.automationTracks[0].resetMode = 1;
              aimTrack (config, 2, 11, { 5, 5, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
              config.automationTracks[2].resetMode = 2;
              config.automationTracks[2].noteLength = 3; // a beat a step
              config.automationTracks[2].stepModes[4] = 2;
              aimTrack (config, 5, 74, { 1, 2, 3, 4, 5 });
              config.automationTracks[5].stepCount = 5;
              config.automationTracks[5].noteLength = 6; // eighth notes
              config.automationTracks[5].stepModes[3] = 2; // no value: the target keeps the last
              aimTrack (config, 7, 20, { 100, 101 });
              config.automationTracks[7].enabled = 0; // gives its default
              config.automationTracks[7].defaultValue = 64;
          } },

        { "automation alone in the stand-alone edition, every step written", Edition::standalone, 2, false,
          { 1, 3 },
          [] (SequencerConfig& config, KeyboardState&)
          {
              config.barCount = 2;
              config.noteLength = 3;
              config.masterStepLength = 6;
              aimTrack (config, 1, 1, { 3, 3, 3, 8, 8, 9 });
              config.automationTracks[1].stepCount = 6;
              config.automationTracks[1].resetMode = 1;
              aimTrack (config, 3, 64, { 0, 127, 0, 127 });
              config.automationTracks[3].stepCount = 4;
              config.automationTracks[3].noteLength = 17;
              config.automationTracks[3].noteLengthNumerator = 1;
              config.automationTracks[3].noteLengthDenominator = 12;
          } },

        { "the mute switch: notes written, controllers held back", Edition::maxForLive, 1, true, { 0 },
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.mute = 1;
              aimTrack (config, 0, 7, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
          } },

        { "the pattern's own mute-notes and mute-automation switches do not count", Edition::standalone, 1, true,
          { 0 },
          [] (SequencerConfig& config, KeyboardState&)
          {
              varySteps (config);
              config.muteNotes = 1;
              config.muteAutomation = 1;
              aimTrack (config, 0, 7, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
          } },

        { "arpeggiator stepping with the steps", Edition::maxForLive, 2, true, {},
          [] (SequencerConfig& config, KeyboardState& keyboard)
          {
              config.barCount = 2;
              config.arpTransport = 1;
              keyboard.setKeyboardMode (3);
              keyboard.setArpMode (4); // up and down
              keyboard.setArpRange (2);
              keyboard.applyPendingChanges();
              for (const int note : { 60, 64, 67 })
                  keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
          } },

        { "chord play: the step plays the held chord", Edition::standalone, 1, true, {},
          [] (SequencerConfig& config, KeyboardState& keyboard)
          {
              varySteps (config);
              keyboard.setKeyboardMode (4);
              keyboard.applyPendingChanges();
              for (const int note : { 62, 65, 69 })
                  keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
          } },
    };
    return table;
}
} // namespace

TEST (MidiExportAgainstLivePlayer, EveryPatternOfTheTableIsWrittenAsTheLivePlayerPlaysIt)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        SequencerConfig pattern (c.edition);
        KeyboardState keyboard;
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();
        defaultPattern (pattern);
        c.setUp (pattern, keyboard);

        MidiExportRenderer probe (pattern, keyboard);
        const auto total = (int) probe.getTotalTicks (c.bars);
        ASSERT_GT (total, 0);

        const auto exported = exportOf (pattern, keyboard, c);
        const auto live = liveOf (pattern, keyboard, c, total);

        // Nothing compares equal by being empty: every case writes what it asks for.
        const auto notes = std::count_if (live.begin(), live.end(), [] (const Message& m) { return m.isNote(); });
        const auto controllers =
            std::count_if (live.begin(), live.end(), [] (const Message& m) { return m.isController(); });
        EXPECT_EQ (notes > 0, c.includeNotes);
        EXPECT_EQ (controllers > 0, ! c.tracks.empty() && pattern.mute.get() == 0);

        EXPECT_EQ (describe (exported), describe (live));
    }
}

TEST (MidiExportAgainstLivePlayer, AnExportNeverWrapsTheBarCountSoResetMode2NeverRestartsASection)
{
    // A pitch section of three steps (60, 62, 64) under a master of sixteen and a pattern of
    // one bar, rendered for two bars. Bar 2 begins on pitch step 2 unless the section
    // restarts there. The live player wraps the one-bar pattern and restarts reset mode 2;
    // the export plays on through its bars and restarts reset mode 1 only.
    struct Row
    {
        int resetMode, exported, live;
    };
    const Row rows[] = { { 0, 62, 62 }, { 1, 60, 60 }, { 2, 62, 60 } };

    auto noteOnAt = [] (const std::vector<Message>& messages, int tick)
    {
        for (const auto& m : messages)
            if (m.tick == tick && m.status == 0x90)
                return m.data1;
        return -1;
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "reset mode " << row.resetMode);
        SequencerConfig pattern (Edition::maxForLive);
        defaultPattern (pattern);
        pattern.scaleNotes = 2741;
        for (int i = 1; i <= stepCount; ++i)
            pattern.steps[i].pitch = (i - 1) % 3;
        pattern.sectionStepLength[sectionPitch] = 3;
        pattern.sectionResetMode[sectionPitch] = row.resetMode;
        KeyboardState keyboard;
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();

        const Case c { "", Edition::maxForLive, 2, true, {}, nullptr };
        const auto exported = exportOf (pattern, keyboard, c);
        const auto live = liveOf (pattern, keyboard, c, 2 * 3840);
        EXPECT_EQ (noteOnAt (exported, 3840 - 240), 60); // the last step of bar 1: pitch step 1
        EXPECT_EQ (noteOnAt (exported, 3840), row.exported);
        EXPECT_EQ (noteOnAt (live, 3840), row.live);
    }
}

// The keyboard input under floods of note events: what it computes must not change
// while the cost per event is bounded. Each row plays a long random flood (note-ons,
// note-offs, pitch bend, setting changes, releases) and folds every observable table,
// count and arpeggiator position after every event into one digest. The expected
// digests were recorded from the implementation that rebuilt the tables with a plain
// insertion sort per event, so any difference in any table at any moment shows.

#include "engine/KeyboardState.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace varnix;

namespace
{
struct Digest
{
    std::uint64_t value = 1469598103934665603ull; // FNV-style, one word at a time

    void add (std::int64_t v) noexcept
    {
        value ^= (std::uint64_t)v;
        value *= 1099511628211ull;
        value ^= value >> 29;
    }

    void add (const HeldNote& e) noexcept
    {
        for (std::int64_t v :
             { (std::int64_t)e.note, (std::int64_t)e.velocity, (std::int64_t)e.channel,
               (std::int64_t)e.samplePosition, (std::int64_t)e.order, (std::int64_t)e.octaveGroup,
               (std::int64_t)e.noteKey, (std::int64_t)e.orderKey, (std::int64_t)e.usedInCycle,
               (std::int64_t)e.filteredNote, (std::int64_t)e.latched })
            add (v);
    }

    void add (const NoteTable& table) noexcept
    {
        for (const auto& entry : table)
            add (entry);
    }

    void add (const KeyboardState& k) noexcept
    {
        add (k.getHeldNotes());
        add (k.getSortedNotes());
        add (k.getPlayNotes());
        add (k.getBentNotes());
        add (&k.getPlayTable() == &k.getBentNotes() ? 1 : 0);
        for (int v : { k.getHeldCount(), k.getKeysDown(), k.getPlayCount(), k.getBendValue(), k.getLastNote(),
                       k.getLastOrder(), k.getPreviousNote(), k.getDirection(), k.getCurrentGroup() })
            add (v);
        for (int g = 0; g < arpGroupCount; ++g)
        {
            const auto& group = k.getGroup (g);
            for (int v : { group.first, group.last, group.count, group.played })
                add (v);
        }
    }
};

struct FloodRow
{
    const char* name;
    int keyboardMode, transposeMode, arpMode, arpRange, octaveRandomMode;
    int scaleMode, latchMode, transportMode, pitchBendMode;
    int notes;           // distinct notes the flood plays (spread over 0..127)
    int offsPerHundred;  // note-offs among the note events
    bool changeSettings; // now and then a random setting changes or the notes are released
    std::uint64_t expected;
};

/** Plays a flood of `events` events into a keyboard set up as the row says and returns the
    digest of its state after every event. Draws of the arpeggiator's random modes come
    from the process-wide generator, so the arpeggio is stepped only in the other modes. */
std::uint64_t playFlood (const FloodRow& row, int events)
{
    KeyboardState k;
    k.applySetting (KeyboardSetting::keyboardMode, row.keyboardMode);
    k.applySetting (KeyboardSetting::transposeMode, row.transposeMode);
    k.applySetting (KeyboardSetting::arpMode, row.arpMode);
    k.applySetting (KeyboardSetting::arpRange, row.arpRange);
    k.applySetting (KeyboardSetting::octaveRandomMode, row.octaveRandomMode);
    k.applySetting (KeyboardSetting::scaleMask, 2741); // C major
    k.applySetting (KeyboardSetting::rootNote, 62);
    k.applySetting (KeyboardSetting::keyboardScaleMode, row.scaleMode);
    k.applySetting (KeyboardSetting::latchMode, row.latchMode);
    k.applySetting (KeyboardSetting::transportMode, row.transportMode);
    k.applySetting (KeyboardSetting::pitchBendMode, row.pitchBendMode);
    k.setTransportActive (true);

    juce::Random random (0x5eed + row.keyboardMode * 1000 + row.arpMode * 10 + row.scaleMode);
    Digest digest;

    const auto randomArpMode = [] (int mode) { return mode >= 8 && mode <= 10; };

    for (int i = 0; i < events; ++i)
    {
        const int what = random.nextInt (1000);
        const int note = random.nextInt (row.notes) * (128 / row.notes) + (row.notes < 128 ? 1 : 0);

        if (row.changeSettings && what < 10)
        {
            const int setting = random.nextInt (12);
            switch (setting)
            {
            case 0:
                k.applySetting (KeyboardSetting::keyboardMode, 1 + random.nextInt (4));
                break;
            case 1:
                k.applySetting (KeyboardSetting::transposeMode, 1 + random.nextInt (2));
                break;
            case 2:
                k.applySetting (KeyboardSetting::arpMode, 1 + random.nextInt (11));
                break;
            case 3:
                k.applySetting (KeyboardSetting::arpRange, 1 + random.nextInt (4));
                break;
            case 4:
                k.applySetting (KeyboardSetting::octaveRandomMode, 1 + random.nextInt (3));
                break;
            case 5:
                k.applySetting (KeyboardSetting::keyboardScaleMode, 1 + random.nextInt (3));
                break;
            case 6:
                k.applySetting (KeyboardSetting::rootNote, 55 + random.nextInt (12));
                break;
            case 7:
                k.applySetting (KeyboardSetting::latchMode, 1 + random.nextInt (2));
                break;
            case 8:
                k.applySetting (KeyboardSetting::transportMode, 1 + random.nextInt (2));
                break;
            case 9:
                k.applySetting (KeyboardSetting::pitchBendMode, 1 + random.nextInt (4));
                break;
            case 10:
                k.setTransportActive (random.nextBool());
                break;
            default:
                k.releaseHeldNotes();
                break;
            }
        }
        else
        {
            // Drawn one by one: the order in which a call's arguments are evaluated is the
            // compiler's choice, and the digest must not depend on it.
            const int channel = 1 + random.nextInt (16);
            const int value = random.nextInt (16384);
            const int sample = random.nextInt (512);

            if (what < 40)
                k.handleMidiMessage (juce::MidiMessage::pitchWheel (channel, value), 0);
            else if (what < 40 + row.offsPerHundred * 9)
                k.handleMidiMessage (juce::MidiMessage::noteOff (channel, note), sample);
            else
                k.handleMidiMessage (
                    juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + value % 127)), sample);
        }

        if (random.nextInt (4) == 0 && !randomArpMode (k.getArpMode()))
            digest.add (k.nextArpNote());

        digest.add (k);
    }

    return digest.value;
}
} // namespace

TEST (KeyboardStateFlood, EveryTableAfterEveryEventIsWhatTheInsertionSortBuilt)
{
    // clang-format off
    const FloodRow rows[] = {
        // name                                  kbd tr arp rng oct scl lat trn pb notes offs change expected
        { "off",                                  1, 1,  1,  1,  1,  1,  2,  1,  3,  128,  0, false, 0x139f596bb74e0e74ull },
        { "transpose by highest, latch",          2, 1,  1,  1,  1,  1,  2,  1,  3,  128, 30, false, 0x487726449677b818ull },
        { "transpose by latest, latch",           2, 2,  1,  1,  1,  1,  2,  2,  3,  128, 30, false, 0xd12df9aad6acf824ull },
        { "transpose, ignore off-scale",          2, 2,  1,  1,  1,  2,  1,  1,  3,   32, 40, false, 0x86e7b50e41a841afull },
        { "arpeggio up, latch",                   3, 1,  2,  1,  1,  1,  2,  1,  3,  128, 30, false, 0x774309ab17dc2180ull },
        { "arpeggio down, 4 octaves spiral",      3, 1,  3,  4,  2,  1,  2,  1,  3,   32, 30, false, 0xa4523dfb2a0dc99ull },
        { "arpeggio up-down, 3 octaves",          3, 1,  4,  3,  3,  3,  2,  1,  3,   32, 30, false, 0xcc492ebe842cd73dull },
        { "arpeggio pendulum down, snap",         3, 1,  7,  2,  2,  3,  1,  1,  3,   16, 45, false, 0x63d5b55c82462a3ull },
        { "arpeggio random each, off-scale",      3, 1, 10,  4,  2,  2,  2,  2,  3,  128, 30, false, 0xe53e72a331e48ac3ull },
        { "arpeggio play order, chord bend",      3, 1, 11,  3,  3,  1,  2,  1,  4,  128, 20, false, 0xc0cc2d0deaeba069ull },
        { "chord play, chord bend",               4, 1,  2,  1,  1,  3,  2,  1,  4,  128, 30, false, 0x1b66c26e0658d6f0ull },
        { "chord play, few notes",                4, 2,  1,  1,  1,  1,  1,  1,  4,    8, 45, false, 0xf4f827cb3d840a6ull },
        { "everything changing",                  3, 1,  2,  2,  2,  1,  2,  1,  4,  128, 30, true,  0xac8fcfaddda70e9aull },
        { "everything changing, few notes",       2, 1,  5,  4,  3,  2,  2,  2,  4,   16, 45, true,  0xb41f816be506ff47ull },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        const auto digest = playFlood (row, 6000);
        EXPECT_EQ (digest, row.expected) << row.name << ": 0x" << std::hex << digest << "ull";
    }
}

// The MIDI file export and the MIDI thru switches, used on the message thread while a
// second thread plays blocks of the stand-alone edition the way the host's audio thread
// does: keys pressed and released (the keyboard's tables change), controllers, pitch bend
// and notes routed through thru. Built with VARNIX_WITH_THREAD_SANITIZER (test.sh runs it
// there), ThreadSanitizer reports any memory both threads touch without synchronisation;
// in every build the test checks that both sides worked at the same time and what the
// export's copy of the keyboard and the thru routing show once the blocks have stopped.

#include "../ProcessorTestSupport.h"

#include "editor/steps/MidiExport.h"
#include "platform/SpecialFolders.h"

#include <atomic>
#include <set>
#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
constexpr int blockSize = 256;
const juce::uint8 heldChord[] = { 60, 64, 67 };

const char* const thruKinds[] = { "midi-thru-notes", "midi-thru-aftertouch", "midi-thru-pitchbend",
                                  "midi-thru-modhweel", "midi-thru-cc", "midi-thru-programchange",
                                  "midi-thru-consumed" };

/** The block's input: the held chord pressed in the first block and kept, and a passing
    note, a controller and a pitch bend that change with the round. */
juce::MidiBuffer inputForRound (int round)
{
    juce::MidiBuffer midi;

    if (round == 0)
        for (const auto note : heldChord)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);

    const int passing = 70 + round % 12;
    midi.addEvent (juce::MidiMessage::noteOn (1, passing, (juce::uint8)90), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, round % 128), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + (round % 64) * 64), 30);
    midi.addEvent (juce::MidiMessage::noteOff (1, passing), 200);
    return midi;
}

class ExportWhilePlaying : public ProcessorTest
{
protected:
    ExportWhilePlaying() { tempFolder.createDirectory(); platform::setTemporaryFolderOverride (tempFolder.getFullPathName()); }

    ~ExportWhilePlaying() override
    {
        platform::clearTemporaryFolderOverride();
        tempFolder.deleteRecursively();
    }

    juce::File tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("varnix-export-thread-test-" + juce::Uuid().toString());
};

std::set<int> heldNotesOf (const KeyboardState& keyboard)
{
    std::set<int> notes;
    for (const auto& entry : keyboard.getHeldNotes())
        if (entry.isOccupied())
            notes.insert (entry.note);
    return notes;
}
} // namespace

TEST_F (ExportWhilePlaying, ExportsAndThruSwitchesWhileBlocksPlay)
{
    auto& p = makeProcessor (Edition::standalone);
    // The arpeggiator plays the held keys: the export renders from the keyboard's tables.
    set ("keyboard-mode", 3);
    for (int channel = 1; channel <= 16; ++channel)
        set (("midi-thru-channel" + juce::String (channel)).toRawUTF8(), 1);
    p.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::atomic<int> passedThru { 0 };

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            int round = 0;

            while (!stop.load())
            {
                audio.clear();
                auto midi = inputForRound (round++);
                p.processBlock (audio, midi);

                for (const auto metadata : midi)
                    if (metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() >= 70)
                        passedThru.fetch_add (1);

                rounds.fetch_add (1);
            }
        });

    // Both sides at work before the first export, so that they overlap.
    while (rounds.load() < 2)
        std::this_thread::yield();

    int exports = 0;
    for (int i = 0; i < 120; ++i)
    {
        set (thruKinds[i % 7], i % 2);
        set (("midi-thru-channel" + juce::String (1 + i % 16)).toRawUTF8(), i % 3 == 0 ? 0 : 1);
        set ("midi-thru-notes", i % 4 != 0);

        if (i % 10 == 0)
        {
            // What the export drag does: the pattern and the keyboard as the audio thread
            // publishes it, rendered into a file.
            auto snapshot = p.copyCurrentPattern();
            auto keyboard = p.copyKeyboardState();
            const auto path =
                writeMidiExportFile (snapshot, keyboard, 1, true, juce::Array<int> { 0 }, "while playing", false);
            ASSERT_TRUE (juce::File (path).existsAsFile()) << path;
            ++exports;
        }
    }

    const int roundsDuringEdits = rounds.load();
    stop = true;
    audioThread.join();

    EXPECT_EQ (exports, 12);
    EXPECT_GE (roundsDuringEdits, 2);
    EXPECT_GT (passedThru.load(), 0) << "notes thru was on in most rounds";

    // The export's copy is the keyboard of the last block: the chord still held, the passing
    // note released within its block.
    const auto keyboard = p.copyKeyboardState();
    EXPECT_EQ (heldNotesOf (keyboard), (std::set<int> { 60, 64, 67 }));
    EXPECT_EQ (keyboard.getKeyboardMode(), 3);

    // The routing follows the switches as they were left, in the next block.
    set ("midi-thru-consumed", 0);
    for (const bool notesThru : { false, true })
    {
        SCOPED_TRACE (notesThru ? "notes thru on" : "notes thru off");
        set ("midi-thru-notes", notesThru ? 1 : 0);
        set ("midi-thru-channel1", 1);

        juce::AudioBuffer<float> audio (2, blockSize);
        auto midi = inputForRound (1);
        p.processBlock (audio, midi);

        int notesOut = 0;
        for (const auto metadata : midi)
            notesOut += metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == 71 ? 1 : 0;
        EXPECT_EQ (notesOut, notesThru ? 1 : 0);
    }
}

TEST_F (ExportWhilePlaying, TheKeyboardCopyIsTheOneOfTheLastBlockNotOfTheLiveTables)
{
    auto& p = makeProcessor (Edition::standalone);
    p.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);

    // Start-up published the keyboard as start-up left it: nothing held.
    EXPECT_TRUE (heldNotesOf (p.copyKeyboardState()).empty());

    auto midi = inputForRound (0);
    p.processBlock (audio, midi);
    EXPECT_EQ (heldNotesOf (p.copyKeyboardState()), (std::set<int> { 60, 64, 67 }));

    // A key the audio thread's tables took after the last block is not in the copy until
    // the next block publishes it.
    p.getKeyboardState().handleMidiMessage (juce::MidiMessage::noteOn (1, 72, (juce::uint8)100), 0);
    EXPECT_EQ (heldNotesOf (p.copyKeyboardState()), (std::set<int> { 60, 64, 67 }));

    juce::MidiBuffer nothing;
    p.processBlock (audio, nothing);
    EXPECT_EQ (heldNotesOf (p.copyKeyboardState()), (std::set<int> { 60, 64, 67, 72 }));

    // A copy is the export's own: changing it leaves the next copy as published.
    auto copy = p.copyKeyboardState();
    copy.releaseHeldNotes();
    EXPECT_TRUE (heldNotesOf (copy).empty());
    EXPECT_EQ (heldNotesOf (p.copyKeyboardState()), (std::set<int> { 60, 64, 67, 72 }));
}

// The MIDI file export and the MIDI thru switches, used on the message thread while a
// second thread plays blocks of the stand-alone edition the way the host's audio thread
// does: keys pressed and released (the keyboard's tables change), controllers, pitch bend
// and notes routed through thru. Built with VARNIX_WITH_THREAD_SANITIZER (test.sh runs it
// there), ThreadSanitizer reports any memory both threads touch without synchronisation;
// in every build the test checks that both sides worked at the same time and what the
// export's copy of the keyboard and the thru routing show once the blocks have stopped.

#include "../AudioRig.h"
#include "../ProcessorTestSupport.h"

#include "editor/steps/MidiExport.h"
#include "platform/SpecialFolders.h"

#include <atomic>
#include <set>
#include <sstream>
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

namespace
{
void describeTable (std::ostringstream& out, const char* name, const NoteTable& table)
{
    out << name << ":";
    for (const auto& e : table)
        if (e.note != -1 || e.velocity != 0 || e.filteredNote != -1 || e.usedInCycle != 0 || e.latched != 0)
            out << " [" << e.note << " v" << e.velocity << " c" << e.channel << " s" << e.samplePosition << " o"
                << e.order << " g" << e.octaveGroup << " k" << e.noteKey << " ok" << e.orderKey << " u"
                << (int)e.usedInCycle << " f" << e.filteredNote << " l" << (int)e.latched << "]";
    out << "\n";
}

/** Everything a keyboard shows: the tables, the counts, the settings and the arpeggio's
    position. */
std::string describe (const KeyboardState& k)
{
    std::ostringstream out;
    describeTable (out, "held", k.getHeldNotes());
    describeTable (out, "sorted", k.getSortedNotes());
    describeTable (out, "play", k.getPlayNotes());
    describeTable (out, "bent", k.getBentNotes());
    out << "counts " << k.getHeldCount() << " " << k.getKeysDown() << " " << k.getPlayCount() << "\n"
        << "settings " << k.getKeyboardMode() << " " << k.getKeyboardScaleMode() << " " << k.getScaleMask() << " "
        << k.getRootNote() << " " << k.getTransposeMode() << " " << k.getLatchMode() << " " << k.getTransportMode()
        << " " << k.getArpMode() << " " << k.getArpRange() << " " << k.getOctaveRandomMode() << " "
        << k.getPitchBendMode() << " " << k.getBendUpRange() << " " << k.getBendDownRange() << "\n"
        << "bend " << k.getBendValue() << " " << k.getPitchBendSemitones() << "\n"
        << "arp " << k.getLastNote() << " " << k.getLastOrder() << " " << k.getPreviousNote() << " "
        << k.getDirection() << " " << k.getCurrentGroup();
    for (int g = 0; g < arpGroupCount; ++g)
    {
        const auto& group = k.getGroup (g);
        out << " (" << group.first << " " << group.last << " " << group.count << " " << group.played << ")";
    }
    out << "\ntransport " << k.isTransportActive() << "\n";
    return out.str();
}
} // namespace

// The copy is published only after blocks that changed the keyboard; whatever changed it
// (keys, pitch bend, settings posted by the message thread, the arpeggiator stepping on,
// the transport starting and stopping, a release of latched notes, a key the tables took
// between blocks), after every block the copy equals the keyboard as the block left it.
TEST_F (ExportWhilePlaying, AfterEveryBlockTheKeyboardCopyEqualsTheKeyboardTheBlockLeft)
{
    auto& p = makeProcessor (Edition::standalone);
    TransportPlayHead host; // stopped between given blocks
    p.setPlayHead (&host);
    p.prepareToPlay (48000.0, blockSize);
    set ("keyboard-mode", 3);
    set ("arp-mode", 2);

    juce::AudioBuffer<float> audio (2, blockSize);
    std::set<int> arpNotesSeen;
    int blocksThatChangedTheCopy = 0;
    std::string previousCopy = describe (p.copyKeyboardState());

    for (int round = 0; round < 400; ++round)
    {
        juce::MidiBuffer midi;
        auto noteOn = [&midi] (int note) { midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 5); };
        auto noteOff = [&midi] (int note) { midi.addEvent (juce::MidiMessage::noteOff (1, note), 7); };

        switch (round)
        {
        case 0: for (const int n : { 60, 64, 67 }) noteOn (n); break;
        case 30: midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 3); break;
        case 40: set ("pitchbend-mode", 4); break;
        case 50: midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 3); break;
        case 60: noteOff (64); break;
        case 80: set ("arp-mode", 4); set ("arp-range", 2); break;
        case 110: set ("latch-mode", 2); break;
        case 120: noteOff (60); noteOff (67); break;
        case 150: host.playing = false; break; // the stop releases the latched notes
        case 170: host.playing = true; noteOn (62); noteOn (65); break;
        case 200: set ("rootnote", 62); set ("scalenotes", 2741); break;
        case 230: set ("keyboard-mode", 4); noteOn (69); break;
        case 260: set ("keyboard-mode", 2); break;
        case 300: noteOff (62); noteOff (65); noteOff (69); break;
        case 310: set ("latch-mode", 1); break;
        case 340: host.playing = false; break; // only the transport flag changes
        case 370: host.playing = true; break;
        default: break;
        }

        if (round == 280)
            // A key the tables take between two blocks, as the other test does: in the copy
            // after the next block.
            p.getKeyboardState().handleMidiMessage (juce::MidiMessage::noteOn (1, 72, (juce::uint8)90), 0);

        audio.clear();
        host.sample = (long long)round * blockSize;
        p.processBlock (audio, midi);

        const auto live = describe (p.getKeyboardState());
        const auto copy = describe (p.copyKeyboardState());
        ASSERT_EQ (copy, live) << "after block " << round;

        blocksThatChangedTheCopy += copy != previousCopy ? 1 : 0;
        previousCopy = copy;
        if (p.getKeyboardState().getLastNote() >= 0)
            arpNotesSeen.insert (p.getKeyboardState().getLastNote());
    }

    p.setPlayHead (nullptr);

    // The script did change the keyboard in many ways, the arpeggiator stepped over notes.
    EXPECT_GE (blocksThatChangedTheCopy, 20);
    EXPECT_GE (arpNotesSeen.size(), 3u);
}

// A user whose temporary folder has a name outside ASCII (C:\Users\Zoë\AppData\Local\Temp):
// the export file is written there under its own name and reads back as the MIDI it holds.
TEST_F (ExportWhilePlaying, TheExportIsWrittenIntoATemporaryFolderOfAnyName)
{
    auto& p = makeProcessor (Edition::standalone);
    p.prepareToPlay (48000.0, blockSize);

    for (const char* name : { "Zo\xc3\xab", "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e",
                              "Zo\xc3\xab \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88" })
    {
        const auto userTemp = tempFolder.getChildFile (juce::String (juce::CharPointer_UTF8 (name))).getChildFile ("Temp");
        ASSERT_TRUE (userTemp.createDirectory().wasOk());
        platform::setTemporaryFolderOverride (userTemp.getFullPathName());

        auto snapshot = p.copyCurrentPattern();
        auto keyboard = p.copyKeyboardState();
        const juce::File written (writeMidiExportFile (snapshot, keyboard, 1, true, {}, "Pattern 1", false));

        EXPECT_EQ (written.getParentDirectory(), userTemp) << written.getFullPathName();
        ASSERT_TRUE (written.existsAsFile()) << written.getFullPathName();
        EXPECT_EQ (userTemp.getNumberOfChildFiles (juce::File::findFiles), 1);

        juce::FileInputStream in (written);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        ASSERT_EQ (midi.getNumTracks(), 1);
        int notes = 0;
        for (const auto* event : *midi.getTrack (0))
            notes += event->message.isNoteOn() ? 1 : 0;
        EXPECT_GT (notes, 0) << "the default pattern plays notes";
    }
}

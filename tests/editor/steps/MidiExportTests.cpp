/*
 * Tests the written export file: its name, layout, length, notes, controller values and behaviour
 * when the disk or folder refuses it. Most tests prepare a pattern and a keyboard state, write
 * them with writeMidiExportFile, read the file back through parseMidiFile and compare the events
 * as text. Expected notes come from the live player run over copies at one tick a sample, while
 * expected controller values are mostly worked out by hand. An export changes the pattern it is
 * given, so tests that run several exports either copy the pattern first or allow for what the
 * earlier run left in it.
 */
#include "MidiExportTestSupport.h"

#include "editor/steps/MidiExportDrag.h"

#if !JUCE_WINDOWS
 #include <sys/resource.h>
#endif

#include <csignal>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** The same pattern through the live player, one tick per sample (960 samples a beat),
    as note events: the reference for where the export puts notes. */
std::vector<FileEvent> playLive (SequencerConfig config, KeyboardState keyboard, int ticks)
{
    // Both arguments were taken by value, so the player moves through its own pattern and
    // keyboard, and the caller can export the same ones afterwards.
    SequencerPlayer player (config, &keyboard);
    player.running = 1;
    juce::MidiBuffer buffer;
    // The first argument is the position within the beat and falls back to 0 at t = 960, 1920 and
    // so on, while t itself keeps counting as the event's sample position. The run stops without a
    // final stop tick, so a note still sounding at the end has no release in the result.
    for (int t = 0; t < ticks; ++t)
        player.tick ((float)(t % 960) * (1.0f / 960.0f), buffer, t);

    std::vector<FileEvent> events;
    for (const auto meta : buffer)
    {
        const auto* data = meta.data;
        if (meta.numBytes == 3 && ((data[0] & 0xf0) == 0x80 || (data[0] & 0xf0) == 0x90))
            events.push_back ({ meta.samplePosition, { data[0], data[1], data[2] } });
    }
    return events;
}

// beforeTick is exclusive. Passing the pattern's length drops the releases the export writes on
// its very last tick, which playLive never reaches: for one bar its last tick is 3839. The default
// keeps anything below 1 << 30.
std::vector<FileEvent> notesOf (const std::vector<FileEvent>& events, int beforeTick = 1 << 30)
{
    std::vector<FileEvent> notes;
    for (const auto& e : events)
        if ((e.isNoteOn() || e.isNoteOff()) && e.tick < beforeTick)
            notes.push_back (e);
    return notes;
}

std::vector<FileEvent> controllersOf (const std::vector<FileEvent>& events)
{
    std::vector<FileEvent> controllers;
    for (const auto& e : events)
        if (e.isController())
            controllers.push_back (e);
    return controllers;
}

// A file that cannot be parsed is reported here without ending the test, and the empty list
// returned then goes on to the caller's own comparison. A file with more or fewer tracks than one
// also gives an empty list.
std::vector<FileEvent> readTrack (const juce::String& path)
{
    const auto parsed = parseMidiFile (juce::File (path));
    EXPECT_TRUE (parsed.has_value()) << path;
    if (!parsed || parsed->tracks.size() != 1)
        return {};
    return parsed->tracks[0];
}

/** Step s (1..16) of a sixteenth-note pattern begins at this tick. */
int stepTick (int step, int bar = 1)
{
    // A bar is 16 * 240 = 3840 ticks, so step 5 of bar 2 begins at 3840 + 960 = 4800. Steps and
    // bars both count from 1.
    return (bar - 1) * 3840 + (step - 1) * 240;
}

// Status b0 is a controller change on channel 1, the form in which the tests expect automation in
// the file.
FileEvent controller (int tick, int number, int value)
{
    return { tick, { 0xb0, number, value } };
}

juce::String describeControllers (const std::vector<FileEvent>& events)
{
    return describe (controllersOf (events));
}

/** A snapshot with one automation track aimed at a MIDI controller. */
void aimTrack (SequencerConfig& config, int track, int controllerNumber, bool enabled,
               std::initializer_list<int> values)
{
    auto& data = config.automationTracks[track];
    auto& target = config.automationTargets[track];
    target.mode = 1;
    target.controller = controllerNumber;
    data.enabled = enabled ? 1 : 0;
    // Values go into cells 1 upwards; cell 0 is not touched. Cells beyond the list keep what they
    // held, so an empty list only aims and switches the track.
    int step = 1;
    for (const int v : values)
        data.values[step++] = v;
}
} // namespace

//==============================================================================
TEST (MidiExportFileNameTest, CarriesTheEditionsPrefixAndTheMD5OfTheTime)
{
    // The time is a parameter, so these names can be checked without overriding the clock. The two
    // editions differ in the prefix, and time 0 is hashed like any other number.
    struct Case
    {
        Edition edition;
        std::int64_t millis;
        const char* expected;
    };
    // Hashes computed outside JUCE: MD5 of the decimal text as UTF-32LE.
    const Case cases[] = {
        { Edition::maxForLive, 1700000000000, "VarnixVST_fa53c502a41e158ef1b87bcec9ba1904.mid" },
        { Edition::standalone, 1700000000000, "Varnix_fa53c502a41e158ef1b87bcec9ba1904.mid" },
        { Edition::maxForLive, 0, "VarnixVST_9f30f3d1265389805615b2bfac36b1b6.mid" },
        { Edition::standalone, 1234567890123, "Varnix_276e19b3a4cf80aa60e569e2ab06e810.mid" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (midiExportFileName (c.edition, c.millis), c.expected);
}

TEST (MidiExportStepTicksTest, FollowTheTickTableAndTheCustomFraction)
{
    struct Case
    {
        int index, numerator, denominator, ticks;
    };
    // A whole note is 3840 ticks, and index 17 takes the custom fraction of it. Fractions of a
    // tick are cut off: 1/7 gives 548.57, so 548, and 1/99 gives 38. Numerators and denominators
    // below 1 count as 1, so 0/0 gives 3840 and -3/4 gives 960. Index 0 and the indices outside
    // the table, -1 and 18, give 0.
    const Case cases[] = {
        { 0, 1, 1, 0 },     { 1, 1, 1, 3840 },  { 2, 1, 1, 1920 },     { 3, 1, 1, 960 },  { 4, 1, 1, 480 },
        { 5, 1, 1, 240 },   { 6, 1, 1, 120 },   { 7, 1, 1, 2880 },     { 8, 1, 1, 1440 }, { 9, 1, 1, 720 },
        { 10, 1, 1, 360 },  { 11, 1, 1, 180 },  { 12, 1, 1, 1280 },    { 13, 1, 1, 640 }, { 14, 1, 1, 320 },
        { 15, 1, 1, 160 },  { 16, 1, 1, 80 },   { 17, 1, 16, 240 },    { 17, 1, 7, 548 }, { 17, 2, 32, 240 },
        { 17, 0, 0, 3840 }, { 17, -3, 4, 960 }, { 17, 99, 1, 380160 }, { 17, 1, 99, 38 }, { 18, 1, 1, 0 },
        { -1, 1, 1, 0 },
    };

    for (const auto& c : cases)
    {
        // A new pattern for each row, so that no custom fraction carries over into the next one.
        SequencerConfig config;
        KeyboardState keyboard;
        config.noteLength = c.index;
        config.noteLengthNumerator = c.numerator;
        config.noteLengthDenominator = c.denominator;
        MidiExportRenderer renderer (config, keyboard);
        EXPECT_EQ (renderer.getExportStepTicks(), c.ticks)
            << "index " << c.index << " custom " << c.numerator << "/" << c.denominator;
    }
}

//==============================================================================
TEST_F (MidiExportTest, TheDefaultPatternOfEachEditionBecomesAFileOfItsNotes)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
    {
        SCOPED_TRACE (edition == Edition::maxForLive ? "Max for Live edition" : "stand-alone edition");
        auto& p = makeProcessor (edition);

        const auto path = exportFromProcessor (true, {}, "Pattern 1 (Notes)");
        const auto prefix = edition == Edition::maxForLive ? "VarnixVST_" : "Varnix_";
        EXPECT_EQ (path,
                   tempFolder.getChildFile (prefix + juce::String (fixedHash) + ".mid").getFullPathName());

        const auto parsed = parseMidiFile (juce::File (path));
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parsed->format, 1);
        EXPECT_EQ (parsed->trackCount, 1);
        EXPECT_EQ (parsed->division, 960);
        const auto& events = parsed->tracks[0];

        // The name first, the end of track last at 16 sixteenths, no tempo or signature.
        ASSERT_GE (events.size(), 2u);
        EXPECT_TRUE (events.front().isMeta (0x03));
        // The text starts after ff and the type byte. The event holds ints, so they are narrowed
        // into a temporary char vector, which lives until the end of the whole expression, long
        // enough for the string to copy it.
        EXPECT_EQ (juce::String::fromUTF8 ((const char*)std::vector<char> (events.front().bytes.begin() + 2,
                                                                           events.front().bytes.end())
                                               .data(),
                                           (int)events.front().bytes.size() - 2),
                   "Pattern 1 (Notes)");
        EXPECT_EQ (events.front().tick, 0);
        EXPECT_TRUE (events.back().isMeta (0x2f));
        EXPECT_EQ (events.back().tick, 3840);
        for (const auto& e : events)
        {
            EXPECT_FALSE (e.isMeta (0x51) || e.isMeta (0x58) || e.isMeta (0x59)) << describe (e);
            if (e.isNoteOn() || e.isNoteOff())
            {
                EXPECT_EQ (e.bytes[0] & 0x0f, 0) << "channel 1: " << describe (e);
                if (e.isNoteOn())
                {
                    EXPECT_EQ (e.tick % 240, 0) << "a note starts on a step: " << describe (e);
                }
            }
        }

        // Where the live player plays them, and every note ended by the last tick.
        const auto notes = notesOf (events);
        ASSERT_FALSE (notes.empty());
        // Compares only below tick 3840, because the live run stops before the tick on which the
        // export ends its last note. The balance count below takes in that last release.
        EXPECT_EQ (describe (notesOf (notes, 3840)),
                   describe (playLive (p.copyCurrentPattern(), p.copyKeyboardState(), 3840)));
        // Adds one for a note-on and subtracts one for a note-off. Anything but 0 at the end means
        // a note left hanging or released twice.
        int sounding = 0;
        for (const auto& e : notes)
            sounding += e.isNoteOn() ? 1 : -1;
        EXPECT_EQ (sounding, 0);

        // JUCE reads the same events back.
        juce::MidiFile readBack;
        juce::FileInputStream stream { juce::File (path) };
        int format = 0;
        // The false keeps JUCE from adding note-offs of its own, which would make the event count
        // differ from the file's.
        ASSERT_TRUE (readBack.readFrom (stream, false, &format));
        EXPECT_EQ (format, 1);
        ASSERT_EQ (readBack.getNumTracks(), 1);
        std::vector<FileEvent> juceEvents;
        for (const auto* holder : *readBack.getTrack (0))
        {
            const auto& m = holder->message;
            FileEvent e { juce::roundToInt (m.getTimeStamp()), {} };
            for (int i = 0; i < m.getRawDataSize(); ++i)
                e.bytes.push_back (m.getRawData()[i]);
            if (m.isMetaEvent())
                e.bytes.erase (e.bytes.begin() + 2); // JUCE keeps the length byte of short meta events
            juceEvents.push_back (e);
        }
        // The notes are compared in full; the other events are covered by the total count.
        EXPECT_EQ (describe (notesOf (juceEvents)), describe (notes));
        EXPECT_EQ (juceEvents.size(), events.size());
    }
}

TEST_F (MidiExportTest, NotesWithoutTracksOrNothingAtAllAndZeroLengths)
{
    makeProcessor();
    {
        SCOPED_TRACE ("no notes, no tracks");
        // With nothing to write the file still lasts the full bar: the name stands at tick 0 and
        // the end of track at 3840. The hex bytes are the text "Pattern 1".
        const auto events = readTrack (exportFromProcessor (false, {}, "Pattern 1"));
        EXPECT_EQ (describe (events), "t=0 ff 03 50 61 74 74 65 72 6e 20 31\nt=3840 ff 2f");
    }
    {
        SCOPED_TRACE ("empty name");
        // An empty name gives no name event at all, rather than one of length zero.
        const auto events = readTrack (exportFromProcessor (false, {}, {}));
        EXPECT_EQ (describe (events), "t=3840 ff 2f");
    }

    struct Case
    {
        const char* name;
        int noteLength, masterLength, bars;
    };
    // Each case sets one factor of the length to zero, where the normal product would be 1 bar *
    // 16 steps * 240 ticks. Notes are asked for in each, yet the file must hold only the name and
    // an end of track at tick 0.
    const Case zeroCases[] = { { "note length index 0", 0, 16, 1 },
                               { "master step length 0", 5, 0, 1 },
                               { "no bars", 5, 16, 0 } };
    for (const auto& c : zeroCases)
    {
        SCOPED_TRACE (c.name);
        auto snapshot = processor->copyCurrentPattern();
        auto keyboard = processor->copyKeyboardState();
        snapshot.noteLength = c.noteLength;
        snapshot.masterStepLength = c.masterLength;
        const auto path = writeMidiExportFile (snapshot, keyboard, c.bars, true, {}, "Pattern 1", false);
        EXPECT_EQ (describe (readTrack (path)), "t=0 ff 03 50 61 74 74 65 72 6e 20 31\nt=0 ff 2f");
    }
}

TEST_F (MidiExportTest, ANonAsciiTrackNameIsWrittenAsUtf8WithItsByteLength)
{
    makeProcessor();
    const juce::String name (juce::CharPointer_UTF8 ("Pattern 1 (#7 - Lautst\xc3\xa4rke \xe2\x99\xaa)"));
    const auto events = readTrack (exportFromProcessor (false, {}, name));
    ASSERT_FALSE (events.empty());

    const auto* utf8 = name.toRawUTF8();
    const auto length = (int)name.getNumBytesAsUTF8();
    // The name has 29 characters, but one of them takes two bytes in UTF-8 and another takes
    // three, which makes 29 + 1 + 2 = 32 bytes. The two asserts make sure the name really
    // separates the two counts.
    ASSERT_EQ (name.length(), 29);
    ASSERT_EQ (length, 32);
    std::vector<int> expected { 0xff, 0x03 };
    // The cast makes a byte such as c3 count as 195; as a plain char it could be negative and
    // would not match the parsed byte.
    for (int i = 0; i < length; ++i)
        expected.push_back ((juce::uint8)utf8[i]);

    // The parser read the length byte as the meta length: it counted bytes, not characters.
    EXPECT_EQ (events.front().bytes, expected);
}

TEST_F (MidiExportTest, AFileOfTheSameNameIsReplaced)
{
    makeProcessor();
    const auto target = tempFolder.getChildFile ("VarnixVST_" + juce::String (fixedHash) + ".mid");
    // The old text is 650 bytes long. If the export were appended to it, the file would begin with
    // that text and parseMidiFile would refuse it at the header.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old contents ", 50)));

    const auto path = exportFromProcessor (true, {}, "Pattern 1 (Notes)");
    EXPECT_EQ (path, target.getFullPathName());
    const auto parsed = parseMidiFile (target);
    ASSERT_TRUE (parsed.has_value()) << "the new file was appended to the old one";
}

TEST_F (MidiExportTest, AFailedWriteReturnsNoPath)
{
    makeProcessor();
    {
        SCOPED_TRACE ("a folder of that name with something in it");
        const auto blocker = tempFolder.getChildFile ("VarnixVST_" + juce::String (fixedHash) + ".mid");
        // The folder takes the exact name the export will use, which the fixed clock makes
        // predictable. Because it has something in it, the export must give up and leave the
        // contents alone.
        ASSERT_TRUE (blocker.createDirectory());
        ASSERT_TRUE (blocker.getChildFile ("keep.txt").replaceWithText ("mine"));

        EXPECT_EQ (exportFromProcessor (true, {}, "Pattern 1 (Notes)"), juce::String());
        EXPECT_EQ (blocker.getChildFile ("keep.txt").loadFileAsString(), "mine");
        // Cleared away because the last block needs the same name for its empty folder.
        blocker.deleteRecursively();
    }
    {
        SCOPED_TRACE ("a temporary folder that cannot hold files");
        const auto plainFile = tempFolder.getChildFile ("not-a-folder");
        ASSERT_TRUE (plainFile.replaceWithText ("x"));
        platform::setTemporaryFolderOverride (plainFile.getFullPathName());

        EXPECT_EQ (exportFromProcessor (true, {}, "Pattern 1 (Notes)"), juce::String());
        // Restored because the next block expects its export in the test's own folder again.
        platform::setTemporaryFolderOverride (tempFolder.getFullPathName());
    }
    {
        SCOPED_TRACE ("an empty folder of that name goes");
        const auto emptyFolder = tempFolder.getChildFile ("VarnixVST_" + juce::String (fixedHash) + ".mid");
        ASSERT_TRUE (emptyFolder.createDirectory());
        // Unlike the folder with a file in it, an empty one is replaced: the same path must be a
        // regular file afterwards.
        EXPECT_EQ (exportFromProcessor (true, {}, "x"), emptyFolder.getFullPathName());
        EXPECT_TRUE (emptyFolder.existsAsFile());
    }
}

TEST_F (MidiExportTest, AWriteThatRunsOutOfRoomLeavesNoFile)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "plays a full disk with a per-process limit of a file's size (RLIMIT_FSIZE), which Windows "
                    "does not have";
#else
    // A full disk, as the process sees it: no file may grow past 64 bytes (writes beyond
    // fail with EFBIG instead of the signal, which is ignored meanwhile).
    makeProcessor();
    // The limit and the signal handler belong to the whole process, so both old values are kept
    // and put back for the tests that follow.
    struct rlimit saved {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &saved), 0);
    auto* const previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit, whereas
    // a lowered hard limit could not be raised again without privileges.
    limited.rlim_cur = 64;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);

    // The result is only stored here. The checks wait until the limit and the handler are
    // restored, so that a failing one cannot leave the test with the limit in force or have its
    // own output cut short.
    const auto path = exportFromProcessor (true, {}, "Pattern 1 (Notes)");

    ::setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (path, juce::String());
    EXPECT_EQ (tempFolder.getNumberOfChildFiles (juce::File::findFiles, "*.mid"), 0)
        << "the cut-off file stayed";

    // With room again, the export works.
    EXPECT_TRUE (juce::File (exportFromProcessor (true, {}, "Pattern 1 (Notes)")).getSize() > 64);
#endif
}

TEST_F (MidiExportTest, ALinkOfThatNameIsRemovedNotWrittenThrough)
{
    makeProcessor();
    const auto victim = tempFolder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("precious"));
    const auto link = tempFolder.getChildFile ("VarnixVST_" + juce::String (fixedHash) + ".mid");
    if (!victim.createSymbolicLink (link, true))
    {
        // Linux always makes one; Windows needs the right to (or developer mode), and Wine
        // has no symbolic links at all.
        ASSERT_TRUE (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows);
        GTEST_SKIP() << "this system made no symbolic link (Windows without the right to make one, or Wine, "
                        "which has none)";
    }

    // The returned path is the link's own, and the checks below tell the two outcomes apart:
    // writing through the link would leave it a link and change the victim, while replacing it
    // leaves a regular MIDI file and the victim's text as it was.
    EXPECT_EQ (exportFromProcessor (true, {}, "Pattern 1 (Notes)"), link.getFullPathName());
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "precious");
    EXPECT_TRUE (parseMidiFile (link).has_value());
}

//==============================================================================
// Automation

TEST_F (MidiExportTest, AutomationValuesAreWrittenOncePerChangeInTheMaxForLiveEditionAndAtEveryStepStandAlone)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
    {
        SCOPED_TRACE (edition == Edition::maxForLive ? "Max for Live edition" : "stand-alone edition");
        SequencerConfig snapshot (edition);
        KeyboardState keyboard;
        // The value changes at steps 4, 6 and 16. The Max for Live edition should therefore write
        // four events, at ticks 0, 720, 1200 and 3600, and the stand-alone edition sixteen.
        aimTrack (snapshot, 0, 7, true, { 10, 10, 10, 20, 20, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 127 });

        const auto path =
            writeMidiExportFile (snapshot, keyboard, 1, false, { 0 }, "Pattern 1 (All Automation)", false);
        const auto events = readTrack (path);

        std::vector<FileEvent> expected;
        const int values[] = { 10, 10, 10, 20, 20, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 127 };
        // The test for step 1 has to come before the comparison with the previous value, since
        // step 1 has none and the index would be -1.
        for (int step = 1; step <= 16; ++step)
            if (edition == Edition::standalone || step == 1 || values[step - 1] != values[step - 2])
                expected.push_back (controller (stepTick (step), 7, values[step - 1]));

        EXPECT_EQ (describeControllers (events), describe (expected));
        EXPECT_TRUE (notesOf (events).empty());
        // The export keeps the values it wrote in the snapshot, as the player does.
        EXPECT_EQ (snapshot.automationTracks[0].lastSentValue.get(), 127);
    }
}

TEST_F (MidiExportTest, TracksSharingAControllerAreDeduplicatedPerTarget)
{
    SequencerConfig snapshot (Edition::maxForLive);
    KeyboardState keyboard;
    // Both on controller 7: in step 1 the values differ, from step 2 on they agree.
    aimTrack (snapshot, 0, 7, true, { 10, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50 });
    // In step 1 the tracks write 10 and then 20. In step 2 the first track's 50 differs from the
    // 20 last written to controller 7 and goes out, and the second track's 50 then matches it. If
    // each track remembered only its own last value, the second 50 would be written as well.
    aimTrack (snapshot, 1, 7, true, { 20, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50 });

    const auto events = readTrack (writeMidiExportFile (snapshot, keyboard, 1, false, { 0, 1 }, "x", false));

    EXPECT_EQ (describeControllers (events),
               describe ({ controller (0, 7, 10), controller (0, 7, 20), controller (stepTick (2), 7, 50) }));
}

TEST_F (MidiExportTest, DisabledTracksGiveTheirDefaultUnlessForced)
{
    SequencerConfig snapshot (Edition::maxForLive);
    KeyboardState keyboard;
    aimTrack (snapshot, 2, 10, false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
    snapshot.automationTracks[2].defaultValue = 64;

    // A disabled track gives 64 at every step, and an unchanged value is written once in this
    // edition, so one event at tick 0 remains.
    const auto defaults = readTrack (writeMidiExportFile (snapshot, keyboard, 1, false, { 2 }, "x", false));
    EXPECT_EQ (describeControllers (defaults), describe ({ controller (0, 10, 64) }));

    // This export reuses the pattern the first one left behind, in which 64 was the last value
    // sent. The forced values begin with 1, so step 1 still counts as a change and all sixteen
    // steps are expected.
    const auto forced = readTrack (writeMidiExportFile (snapshot, keyboard, 1, false, { 2 }, "x", true));
    std::vector<FileEvent> expected;
    for (int step = 1; step <= 16; ++step)
        expected.push_back (controller (stepTick (step), 10, step));
    EXPECT_EQ (describeControllers (forced), describe (expected));
}

TEST_F (MidiExportTest, ALiveParameterTrackWritesNoControllerData)
{
    SequencerConfig snapshot (Edition::maxForLive);
    KeyboardState keyboard;
    // aimTrack sets the controller mode, so the mode has to be changed back to 0 after it. The
    // falling values would give an event at every step if the track were written at all.
    aimTrack (snapshot, 0, 0, true, { 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 5, 4, 3, 2, 1, 0 });
    snapshot.automationTargets[0].mode = 0;
    snapshot.automationTargets[0].parameterId = 300; // 300 & 0x7f would be controller 44

    // Forcing a track's values must not turn a live parameter into controller data either. In both
    // runs only the name "x" (78) and the end of track remain.
    for (const bool force : { false, true })
    {
        const auto events = readTrack (writeMidiExportFile (snapshot, keyboard, 1, false, { 0 }, "x", force));
        EXPECT_EQ (describe (events), "t=0 ff 03 78\nt=3840 ff 2f");
    }
}

TEST_F (MidiExportTest, TheMuteSwitchHoldsBackControllersButNotNotes)
{
    auto& p = makeProcessor();
    auto snapshot = p.copyCurrentPattern();
    auto keyboard = p.copyKeyboardState();
    aimTrack (snapshot, 0, 7, true, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
    // The pattern's own partial mutes do not matter either: the export sets them itself.
    snapshot.muteNotes = 1;
    snapshot.muteAutomation = 1;

    // Copies for the first run, because the export writes its last sent values into the pattern.
    // The muted run then starts from the same state, and the two note lists can be compared.
    auto unmuted = snapshot;
    auto keyboardCopy = keyboard;
    const auto plain = readTrack (writeMidiExportFile (unmuted, keyboardCopy, 1, true, { 0 }, "x", false));
    // Sixteen different values give sixteen events, which shows that the pattern's own
    // muteAutomation flag held nothing back.
    EXPECT_EQ (controllersOf (plain).size(), 16u);
    EXPECT_FALSE (notesOf (plain).empty());

    snapshot.mute = 1;
    const auto muted = readTrack (writeMidiExportFile (snapshot, keyboard, 1, true, { 0 }, "x", false));
    EXPECT_TRUE (controllersOf (muted).empty());
    EXPECT_EQ (describe (notesOf (muted)), describe (notesOf (plain)));
}

TEST_F (MidiExportTest, AnAutomationTrackWithResetMode1RestartsAtEachMasterWrapOnly)
{
    // The stand-alone edition writes a value at every step, changed or not, so valueAt finds an
    // event at each step it is asked about.
    SequencerConfig snapshot (Edition::standalone);
    KeyboardState keyboard;
    aimTrack (snapshot, 0, 7, true, { 1, 2, 3, 4, 5 });
    snapshot.automationTracks[0].stepCount = 5;

    auto valueAt = [] (const std::vector<FileEvent>& events, int tick)
    {
        // Returns the first controller value at exactly this tick, or -1 when there is none. The
        // -1 cannot be mistaken for a value, as those run from 0 to 127.
        for (const auto& e : controllersOf (events))
            if (e.tick == tick)
                return e.bytes[2];
        return -1;
    };

    auto free = snapshot;
    KeyboardState k1;
    const auto running = readTrack (writeMidiExportFile (free, k1, 2, false, { 0 }, "x", false));
    EXPECT_EQ (valueAt (running, stepTick (16)), 1); // 16 = 3 × 5 + 1
    // Without a reset the five values run on across the bar line: step 17 overall is (17 - 1) % 5
    // + 1 = 2.
    EXPECT_EQ (valueAt (running, stepTick (1, 2)), 2);

    snapshot.automationTracks[0].resetMode = 1;
    const auto reset = readTrack (writeMidiExportFile (snapshot, keyboard, 2, false, { 0 }, "x", false));
    // Step 6 shows the track's own wrap after five steps, (6 - 1) % 5 + 1 = 1, and step 16 is the
    // same as in the free run. Only bar 2 differs: it begins with 1 where the free run had 2.
    EXPECT_EQ (valueAt (reset, stepTick (6)), 1); // no restart inside the bar
    EXPECT_EQ (valueAt (reset, stepTick (16)), 1);
    EXPECT_EQ (valueAt (reset, stepTick (1, 2)), 1); // restarted at the wrap
    EXPECT_EQ (valueAt (reset, stepTick (2, 2)), 2);

    // The pattern has already been through the previous export, but its last sent value does not
    // matter here, since this edition writes every step anyway.
    snapshot.automationTracks[0].resetMode = 2;
    KeyboardState k2;
    const auto resetOnPatternChange =
        readTrack (writeMidiExportFile (snapshot, k2, 2, false, { 0 }, "x", false));
    EXPECT_EQ (valueAt (resetOnPatternChange, stepTick (1, 2)), 2); // never within one export
}

TEST_F (MidiExportTest, TheAllAutomationRequestListsTheControllerTracksOnly)
{
    SequencerConfig snapshot (Edition::maxForLive);
    aimTrack (snapshot, 1, 7, true, {});
    aimTrack (snapshot, 3, 0, true, {}); // no controller number
    aimTrack (snapshot, 6, 11, false, {});
    snapshot.automationTargets[4].mode = 0;
    snapshot.automationTargets[4].parameterId = 12;
    snapshot.patternNumber = 3;

    const auto request = makeAllAutomationExportRequest (snapshot);
    EXPECT_FALSE (request.includeNotes);
    // Track 6 is listed although it is disabled, since a disabled track still gives its default
    // value. Track 3 is left out for its controller number 0, and track 4 because its target is a
    // live parameter.
    EXPECT_EQ (request.tracks, juce::Array<int> ({ 1, 6 }));
    EXPECT_EQ (request.trackName, "Pattern 3 (All Automation)");
    EXPECT_FALSE (request.forceTrackValues);
}

//==============================================================================
// Notes

TEST_F (MidiExportTest, AKeyHeldForTranspositionMovesTheExportedNotes)
{
    auto& p = makeProcessor();
    auto keyboard = p.copyKeyboardState();
    keyboard.setKeyboardMode (2);
    // The new mode has to take effect before the key arrives and before the copy below is made, so
    // that both exports run in the same mode.
    keyboard.applyPendingChanges();

    auto snapshot = p.copyCurrentPattern();
    // Copied before any key is held, so the only difference between the two exports is the key
    // pressed later.
    auto plainKeyboard = keyboard;
    auto plainSnapshot = snapshot;
    const auto plain =
        notesOf (readTrack (writeMidiExportFile (plainSnapshot, plainKeyboard, 1, true, {}, "x", false)));
    ASSERT_FALSE (plain.empty());

    // Two semitones above the reference (root note + 36) transpose by two.
    const int reference = snapshot.rootNote.get() + 36;
    // With a root note of 24, for example, the reference is 60 and the key pressed is 62.
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, reference + 2, (juce::uint8)100), 0);
    ASSERT_EQ (keyboard.getHeldCount(), 1);
    const auto moved =
        notesOf (readTrack (writeMidiExportFile (snapshot, keyboard, 1, true, {}, "x", false)));

    // The loop indexes both lists by the same number, so they must have the same length first.
    // Equal ticks show that the key changes the pitch only, not the timing.
    ASSERT_EQ (moved.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
    {
        EXPECT_EQ (moved[i].tick, plain[i].tick);
        EXPECT_EQ (moved[i].bytes[1], plain[i].bytes[1] + 2) << describe (moved[i]);
    }
}

TEST_F (MidiExportTest, ANewNoteEndsThePreviousOneFirstAtTheSameTick)
{
    auto& p = makeProcessor();
    // Full-length notes: each note-off falls on the tick of the next note-on.
    for (int step = 1; step <= 16; ++step)
        p.getStateTree().setProperty (juce::Identifier ("1i" + juce::String (step)), 100, nullptr);

    const auto notes = notesOf (readTrack (exportFromProcessor (true, {}, "x")));
    ASSERT_FALSE (notes.empty());

    // Counts the ticks where a release is directly followed by a new note. It must end above 0,
    // otherwise the order check in the loop could pass without ever meeting two events on one
    // tick.
    int sharedTicks = 0;
    for (size_t i = 1; i < notes.size(); ++i)
    {
        // A release directly after a note-on at the same tick would be the wrong way round: for a
        // repeated pitch it would cut off the note that has just begun.
        if (notes[i].tick == notes[i - 1].tick && notes[i - 1].isNoteOn())
        {
            EXPECT_FALSE (notes[i].isNoteOff()) << "note-off after a note-on at " << notes[i].tick;
        }
        if (notes[i].tick == notes[i - 1].tick && notes[i - 1].isNoteOff() && notes[i].isNoteOn())
            ++sharedTicks;
    }
    EXPECT_GT (sharedTicks, 0) << describe (notes);
    // The last note ends at the end of the pattern.
    EXPECT_TRUE (notes.back().isNoteOff());
    // No further note-on ends the last note, so its release has to come from the end of the
    // export, at 16 * 240.
    EXPECT_EQ (notes.back().tick, 3840);
}

TEST_F (MidiExportTest, ABusyPatternIsWrittenWhereTheLivePlayerPlaysIt)
{
    // Chords, four sub-notes, transposed note repeats, swing, a con step, a silent step and
    // eight automation tracks changing at every step; no random draws, so that the live
    // player and the export make the same choices. The stand-alone player writes controllers
    // in the file's form, so both notes and controllers can be compared.
    SequencerConfig snapshot (Edition::standalone);
    snapshot.rootNote = 24;
    snapshot.octaveOffset = 3;
    snapshot.scaleNotes = 2741;
    snapshot.swingOn = 1;
    snapshot.swing = 20;
    for (int i = 1; i <= stepCount; ++i)
    {
        auto& step = snapshot.steps[i];
        // Durations run from 34 to 94 and velocities from 64 to 124, so the steps all differ and
        // the velocities stay within the MIDI range of 0 to 127.
        step.duration = 30 + 4 * i;
        step.velocity = 60 + 4 * i;
        step.pitch = i % 7;
        step.octave = (i % 3) - 1;
        step.divider = 1 + i % 4;
        step.noteRepeat = i % 3;
        step.repeatTransposeMode = 2;
        step.swing = 10 * (i % 4);
        for (int c = 0; c < i % 6; ++c)
            step.chord[c] = 102 + 2 * c;
    }
    snapshot.steps[7].onMode = 2;
    snapshot.steps[9].onMode = 0;
    // Called after the onMode values are set, in the same order as in the other con step patterns,
    // so that the con step table matches the steps being played.
    snapshot.setConSteps();
    // Track t has the value (8 * step + t) & 0x7f and the controller t + 1, which avoids number 0.
    // Track 7 runs 15, 23 and so on up to 127 and then 7, as (128 + 7) & 0x7f wraps. The values
    // change at every step, so each controller event can be traced to its track and step.
    for (int t = 0; t < automationTrackCount; ++t)
        aimTrack (snapshot, t, t + 1, true,
                  { (8 + t) & 0x7f, (16 + t) & 0x7f, (24 + t) & 0x7f, (32 + t) & 0x7f, (40 + t) & 0x7f,
                    (48 + t) & 0x7f, (56 + t) & 0x7f, (64 + t) & 0x7f, (72 + t) & 0x7f, (80 + t) & 0x7f,
                    (88 + t) & 0x7f, (96 + t) & 0x7f, (104 + t) & 0x7f, (112 + t) & 0x7f, (120 + t) & 0x7f,
                    (128 + t) & 0x7f });

    KeyboardState keyboard;
    keyboard.setKeyboardMode (1);
    keyboard.applyPendingChanges();

    // playLive returns notes only, so the controllers are collected by a second run below. Both
    // runs work on copies and draw nothing at random, so they play the same pattern.
    const auto live = playLive (snapshot, keyboard, 2 * 3840);
    std::vector<FileEvent> liveControllers;
    {
        // The player gets its own copies here too, because the untouched pattern and keyboard are
        // still needed for the export.
        auto config = snapshot;
        auto keys = keyboard;
        SequencerPlayer player (config, &keys);
        player.running = 1;
        juce::MidiBuffer buffer;
        for (int t = 0; t < 2 * 3840; ++t)
            player.tick ((float)(t % 960) * (1.0f / 960.0f), buffer, t);
        for (const auto meta : buffer)
            if ((meta.data[0] & 0xf0) == 0xb0)
                liveControllers.push_back (
                    { meta.samplePosition, { meta.data[0], meta.data[1], meta.data[2] } });
    }

    juce::Array<int> allTracks;
    for (int t = 0; t < automationTrackCount; ++t)
        allTracks.add (t);
    // Comes after both live runs because it works on the pattern and keyboard themselves and
    // changes them.
    const auto events =
        readTrack (writeMidiExportFile (snapshot, keyboard, 2, true, allTracks, "busy", false));

    // Guards the comparison below: two empty or nearly empty lists would match without showing
    // anything.
    ASSERT_GT (live.size(), 100u);
    // The limit of 7680 ticks leaves out the export's release on the last tick, since the live run
    // ends one tick earlier.
    EXPECT_EQ (describe (notesOf (events, 2 * 3840)), describe (live));
    EXPECT_EQ (describeControllers (events), describe (liveControllers));
}

TEST (CopyPatternRecordTest, CopiesEveryCellAndSharesTheTexts)
{
    SequencerConfig source (Edition::standalone);
    // The changed cells sit in different places of the record: a chord cell inside a step, the
    // last step, the plain arrays, an automation value, a target's text and a single setting. A
    // copy that misses one of these groups fails at its own line below.
    source.steps[4].chord[3] = 105;
    source.steps[16].velocity = 77;
    source.onProbability[2] = 3;
    source.conSteps[0] = 7;
    source.automationTracks[6].values[9] = 99;
    source.automationTargets[5].midiInfo = "Cutoff";
    source.arpTransport = 0;

    SequencerConfig destination;
    auto& result = copyPatternRecord (destination, source);

    // The function returns the destination itself and not a further copy, so a call can be used
    // directly as an expression.
    EXPECT_EQ (&result, &destination);
    // The edition is part of the record and is copied along with the cells.
    EXPECT_EQ (destination.getEdition(), Edition::standalone);
    EXPECT_EQ (destination.steps[4].chord[3].get(), 105);
    EXPECT_EQ (destination.steps[16].velocity.get(), 77);
    EXPECT_EQ (destination.onProbability[2].get(), 3);
    EXPECT_EQ (destination.conSteps[0].get(), 7);
    EXPECT_EQ (destination.automationTracks[6].values[9].get(), 99);
    EXPECT_EQ (destination.arpTransport.get(), 0);
    // Reference-counted: the copy shares the text rather than duplicating it.
    EXPECT_EQ (destination.automationTargets[5].midiInfo.getCharPointer().getAddress(),
               source.automationTargets[5].midiInfo.getCharPointer().getAddress());
}

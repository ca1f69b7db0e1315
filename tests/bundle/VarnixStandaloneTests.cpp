// What a VST3 host sees of VarnixVST.vst3 playing on its play head and keeping its
// state in the host's project, through the headless host.
#include "HostRunner.h"
#include "HostState.h"

#include "support/HostilePrivateStates.h"

using namespace bundletest;

namespace
{
class VarnixStandalone : public ::testing::Test
{
protected:
    ScopedDataRoot dataRoot;

    juce::File file (const char* name) const { return dataRoot.getFolder().getChildFile (name); }
};

/** Cell k of a pattern: a value the text form carries exactly, different per pattern. */
double cellValue (int pattern, int k)
{
    return (double)((k * 7 + pattern * 13) % 2048) / 2048.0;
}

std::vector<std::pair<std::string, std::string>> outEvents (const HostResult& result)
{
    std::vector<std::pair<std::string, std::string>> events;

    for (auto& record : result.all ("MIDI_OUT"))
        events.push_back ({ record["sample"], record["bytes"] });

    return events;
}
} // namespace

//==============================================================================
TEST_F (VarnixStandalone, StateSavedByTheHostRestoresIntoANewInstance)
{
    juce::XmlElement values ("plugin-values");
    values.setAttribute ("midi-thru-notes", 1);
    values.setAttribute ("latch-mode", 2);
    values.setAttribute ("patternno", 5);
    values.setAttribute ("parametercount", 1059);
    values.setAttribute ("automation-midi-cc2", 33);
    values.setAttribute ("automation-midi-info2", "Cutoff");
    values.setAttribute ("automation-mode6", 0);
    values.setAttribute ("automation-device-info4", "Synth");

    for (int pattern : { 3, 7 })
        for (int k = 0; k < 1059; ++k)
            values.setAttribute ("ptr:" + juce::String (pattern) + ":" + juce::String (k),
                                 cellValue (pattern, k));

    values.setAttribute ("mapping-count", "2");
    values.setAttribute ("mpf:1", "3;20;-1");
    values.setAttribute ("mpf:2", "9;-1;60");
    values.setAttribute ("patterns", "3,7");

    juce::MemoryBlock chunk = wrapXml (values);
    ASSERT_TRUE (writeHostState (file ("in.bin"), chunk));

    auto saved =
        runHost (VARNIX_BUNDLE_VARNIXVST, { "--state-in", file ("in.bin").getFullPathName(), "--samples",
                                            "512", "--state-out", file ("out.bin").getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    const auto out = readPluginValues (file ("out.bin"));
    ASSERT_NE (out, nullptr) << file ("out.bin").loadFileAsString();
    EXPECT_EQ (out->getTagName(), "plugin-values");

    EXPECT_EQ (out->getStringAttribute ("patterns"), "3,7");
    EXPECT_EQ (out->getStringAttribute ("patternno"), "5");
    EXPECT_EQ (out->getStringAttribute ("parametercount"), "1059");
    EXPECT_EQ (out->getStringAttribute ("mapping-count"), "2");
    EXPECT_EQ (out->getStringAttribute ("mpf:1"), "3;20;-1");
    EXPECT_EQ (out->getStringAttribute ("mpf:2"), "9;-1;60");
    EXPECT_EQ (out->getStringAttribute ("automation-midi-cc2"), "33");
    EXPECT_EQ (out->getStringAttribute ("automation-midi-info2"), "Cutoff");
    EXPECT_EQ (out->getStringAttribute ("automation-mode6"), "0");
    EXPECT_EQ (out->getStringAttribute ("automation-mode1"), "1");
    EXPECT_EQ (out->getStringAttribute ("automation-device-info4"), "Synth");
    EXPECT_EQ (out->getStringAttribute ("midi-thru-notes"), "1");
    EXPECT_EQ (out->getStringAttribute ("latch-mode"), "2");

    // Every cell comes back; cell 0 is the pattern's own number in stored form.
    for (int pattern : { 3, 7 })
    {
        const juce::String prefix = "ptr:" + juce::String (pattern) + ":";
        EXPECT_GT (out->getDoubleAttribute (prefix + "0"), 0.0);

        for (int k = 1; k < 1059; ++k)
            ASSERT_EQ (out->getDoubleAttribute (prefix + juce::String (k), -1.0), cellValue (pattern, k))
                << prefix << k;
    }

    EXPECT_FALSE (out->hasAttribute ("ptr:5:0")); // the current pattern was never stored

    // A new instance restored from what the host kept writes it back unchanged.
    auto again = runHost (VARNIX_BUNDLE_VARNIXVST, { "--state-in", file ("out.bin").getFullPathName(),
                                                     "--state-out", file ("again.bin").getFullPathName() });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    const auto second = readPluginValues (file ("again.bin"));
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isEquivalentTo (out.get(), false));
}

TEST_F (VarnixStandalone, AFreshInstanceSavesNoPatternAndRestoresFromThat)
{
    auto saved = runHost (VARNIX_BUNDLE_VARNIXVST, { "--state-out", file ("fresh.bin").getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    const auto out = readPluginValues (file ("fresh.bin"));
    ASSERT_NE (out, nullptr);
    EXPECT_TRUE (out->hasAttribute ("patterns"));
    EXPECT_EQ (out->getStringAttribute ("patterns"), "");
    EXPECT_EQ (out->getStringAttribute ("mapping-count"), "0");
    EXPECT_FALSE (out->hasAttribute ("ptr:1:0"));

    // This edition's tracks aim at MIDI controllers from the start, and the project says so:
    // a track restored from it sends its controller as it did when it was saved.
    for (int track = 1; track <= 8; ++track)
        EXPECT_EQ (out->getStringAttribute ("automation-mode" + juce::String (track)), "1") << track;

    // The chunk begins with the 41 instance settings, "hold" first and "changemode" last.
    EXPECT_EQ (out->getAttributeName (0), "hold");
    EXPECT_EQ (out->getAttributeName (40), "changemode");
    EXPECT_EQ (out->getAttributeName (41), "patternno");
}

TEST_F (VarnixStandalone, BytesThatAreNoChunkLeaveAPlayingInstance)
{
    const juce::MemoryBlock garbage ("VC2!\xff\xff\xff\x7f<plugin-values patterns=\"3", 40);
    ASSERT_TRUE (writeHostState (file ("bad.bin"), garbage));

    auto result = runHost (VARNIX_BUNDLE_VARNIXVST,
                           { "--state-in", file ("bad.bin").getFullPathName(), "--sample-rate", "48000",
                             "--samples", "12000", "--state-out", file ("after.bin").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = readPluginValues (file ("after.bin"));
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->getStringAttribute ("patterns"), "");
    EXPECT_EQ (out->getStringAttribute ("patternno"), "1");
}

TEST_F (VarnixStandalone, AfterARestoreTheHostReadsTheRestoredPatternWithoutAnEditOfTheProject)
{
    // The project: pattern 3 current.
    auto saved = runHost (VARNIX_BUNDLE_VARNIXVST, { "--samples", "512", "--param", "Pattern=3@0", "--state-out",
                                                     file ("project.bin").getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    const auto project = readPluginValues (file ("project.bin"));
    ASSERT_NE (project, nullptr);
    ASSERT_EQ (project->getStringAttribute ("patternno"), "3");

    // The user switches to pattern 7, then loads the project again.
    auto switchThenRestore = [this] (const char* samples, const juce::StringArray& more)
    {
        juce::StringArray args { "--samples", samples, "--param", "Pattern=7@0", "--param", "Internal=1@0",
                                 "--restore", file ("project.bin").getFullPathName() + "@1024" };
        args.addArray (more);
        return runHost (VARNIX_BUNDLE_VARNIXVST, args);
    };

    auto restored = switchThenRestore ("1536", { "--values", "--state-out", file ("restored.bin").getFullPathName() });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;

    EXPECT_EQ (readPluginValues (file ("restored.bin"))->getStringAttribute ("patternno"), "3");
    EXPECT_EQ (restored.lastNamed ("VALUE", "Pattern")["text"], "3");
    EXPECT_EQ (restored.lastNamed ("VALUE", "Internal")["text"], "Off");

    // Restoring is no edit: nothing the host would take as a change of its project.
    EXPECT_TRUE (restored.all ("PLUGIN_EDIT").empty()) << restored.output;
    EXPECT_TRUE (restored.all ("PLUGIN_GESTURE").empty()) << restored.output;
    EXPECT_TRUE (restored.all ("PLUGIN_DIRTY").empty()) << restored.output;

    // The plug-in's side of "Pattern" follows too: the host choosing pattern 7 again loads it.
    auto again = switchThenRestore ("2048", { "--param", "Pattern=7@1536", "--state-out",
                                              file ("again.bin").getFullPathName() });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_EQ (readPluginValues (file ("again.bin"))->getStringAttribute ("patternno"), "7");
}

namespace
{
/** A plug-in state followed by the private data trailer JUCE's VST3 wrapper appends to the
    states it saves: [int64 0][private data][int64 size]["JUCEPrivateData"], with a size
    field of the caller's choosing. */
juce::MemoryBlock withTrailer (const juce::MemoryBlock& pluginChunk, int privateBytes, juce::uint64 sizeField)
{
    juce::MemoryBlock block (pluginChunk);
    {
        juce::MemoryOutputStream out (block, true);
        out.writeInt64 (0);
        for (int i = 0; i < privateBytes; ++i)
            out.writeByte ((char)(i * 37));
        out.writeInt64 ((juce::int64)sizeField);
        out << "JUCEPrivateData";
    }
    return block;
}
} // namespace

TEST_F (VarnixStandalone, StateWhoseTrailerSizeLiesIsReadWithoutTheTrailer)
{
    juce::XmlElement values ("plugin-values");
    values.setAttribute ("latch-mode", 2);
    values.setAttribute ("patternno", 5);
    values.setAttribute ("ptr:3:1", 0.5);
    values.setAttribute ("patterns", "3");
    const auto chunk = wrapXml (values);
    const auto trailerBytes = (juce::uint64) (8 + 8 + 15);

    struct Row
    {
        const char* name;
        int privateBytes;
        juce::uint64 sizeField;
    };
    const auto blockSize = [&] (int privateBytes)
    { return chunk.getSize() + (juce::uint64)privateBytes + trailerBytes; };
    const Row rows[] = {
        { "the size it has", 12, 12 },
        { "one byte more than the block holds", 12, blockSize (12) - trailerBytes + 1 },
        { "the whole block", 12, blockSize (12) },
        { "private data far before the block", 0, ((juce::uint64)1 << 40) + ((juce::uint64)1 << 30) },
        { "the largest size (-1)", 12, ~(juce::uint64)0 },
        { "size -100", 12, (juce::uint64) (juce::int64) -100 },
        { "size 2000000000", 12, 2000000000 },
        { "size 10^19", 12, 10000000000000000000ull },
        // The wrapper would hand the plug-in a size 2 GB past the block's end.
        { "a size that wraps past the block's end", 0, blockSize (0) - trailerBytes - 0x7ffffff0u },
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (writeHostState (file ("lying.bin"), withTrailer (chunk, row.privateBytes, row.sizeField)));

        auto result = runHost (VARNIX_BUNDLE_VARNIXVST,
                               { "--state-in", file ("lying.bin").getFullPathName(), "--samples", "512",
                                 "--state-out", file ("after.bin").getFullPathName() });
        // A host that crashed printed no STATE record.
        if (result.all ("STATE").size() != 1 || result.exitCode != 0)
        {
            ADD_FAILURE() << row.name << ": the host did not run to its end";
            continue;
        }

        // Trailer or not, the plug-in reads its own chunk by the chunk's own length.
        const auto out = readPluginValues (file ("after.bin"));
        if (out == nullptr)
        {
            ADD_FAILURE() << row.name << ": no state saved";
            continue;
        }
        EXPECT_EQ (out->getStringAttribute ("latch-mode"), "2") << row.name;
        EXPECT_EQ (out->getStringAttribute ("patternno"), "5") << row.name;
        EXPECT_EQ (out->getStringAttribute ("patterns"), "3") << row.name;
        EXPECT_EQ (out->getDoubleAttribute ("ptr:3:1"), 0.5) << row.name;
    }

    // The Max for Live edition keeps no state of its own, but its wrapper reads the trailer
    // all the same.
    ASSERT_TRUE (writeHostState (file ("lying.bin"), withTrailer (chunk, 0, rows[3].sizeField)));
    auto maxEdition =
        runHost (VARNIX_BUNDLE_VARNIX, { "--state-in", file ("lying.bin").getFullPathName(), "--samples",
                                         "512", "--state-out", file ("after.bin").getFullPathName() });
    EXPECT_EQ (maxEdition.all ("STATE").size(), 1u) << maxEdition.output;
}

namespace
{
/** A plug-in state followed by the wrapper's trailer around the given private data. */
juce::MemoryBlock withPrivateState (const juce::MemoryBlock& pluginChunk, const juce::MemoryBlock& privateData)
{
    juce::MemoryBlock block (pluginChunk);
    juce::MemoryOutputStream out (block, true);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64)privateData.getSize());
    out << "JUCEPrivateData";
    out.flush();
    return block;
}
} // namespace

TEST_F (VarnixStandalone, AHostileFrameworkTrailerIsIgnoredAndTheNextGoodStatePlays)
{
    juce::XmlElement hostileValues ("plugin-values");
    hostileValues.setAttribute ("latch-mode", 2);
    hostileValues.setAttribute ("patternno", 5);
    hostileValues.setAttribute ("patterns", "");
    const auto hostileChunk = wrapXml (hostileValues);

    // The next project: another pattern number, saved as the wrapper saves it.
    juce::XmlElement goodValues ("plugin-values");
    goodValues.setAttribute ("patternno", 9);
    goodValues.setAttribute ("patterns", "");
    ASSERT_TRUE (writeHostState (file ("good.bin"), withPrivateState (wrapXml (goodValues), varnix::test::wrapperPrivateState (false))));

    struct Row
    {
        const char* name;
        juce::MemoryBlock privateData;
    };
    const Row rows[] = {
        { "children nested 100,000 deep", varnix::test::nestedChildren (100000) },
        { "var arrays nested 100,000 deep", varnix::test::nestedArrays (100000) },
        { "a property count of 7,946,753", varnix::test::withCounts (7946753, 0) },
        { "a property count of 2^31-1", varnix::test::withCounts (0x7fffffff, 0) },
        { "a child count of 2^31-1", varnix::test::withCounts (1, 0x7fffffff) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (writeHostState (file ("hostile.bin"), withPrivateState (hostileChunk, row.privateData)));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto result = runHost (VARNIX_BUNDLE_VARNIXVST,
                               { "--state-in", file ("hostile.bin").getFullPathName(), "--values", "--sample-rate",
                                 "48000", "--samples", "48000", "--restore", file ("good.bin").getFullPathName() + "@24000",
                                 "--state-out", file ("after.bin").getFullPathName() });
        std::cout << row.name << ": the host ran " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)
                  << " ms\n";

        // A host that crashed printed no STATE record.
        ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 2000);
        ASSERT_EQ (result.all ("STATE").size(), 1u);

        // The plug-in's own chunk was restored as usual (the first values are those after
        // the restore), and bypass stayed off: the wrapper hands the MIDI of a bypassed
        // plug-in through unchanged, so notes come out only when it plays.
        EXPECT_EQ (result.named ("VALUE", "Pattern")["text"], "5");
        int notesBefore = 0, notesAfter = 0;
        for (auto& event : result.all ("MIDI_OUT"))
            if (event["bytes"].rfind ("90 ", 0) == 0)
                ++(std::stoi (event["sample"]) < 24000 ? notesBefore : notesAfter);
        EXPECT_GT (notesBefore, 0);
        EXPECT_GT (notesAfter, 0);

        const auto out = readPluginValues (file ("after.bin"));
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (out->getStringAttribute ("patternno"), "9") << "the next good state was not restored";
    }
}

//==============================================================================
TEST_F (VarnixStandalone, PlaysSixteenthsOnTheHostsPlayHeadAndStopsWithAllNotesOff)
{
    // 120 bpm at 48 kHz: a sixteenth is 6000 samples. The host stops at sample 100000.
    auto result =
        runHost (VARNIX_BUNDLE_VARNIXVST, { "--sample-rate", "48000", "--tempo", "120", "--block-size", "512",
                                            "--samples", "110000", "--stop-at", "100000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto events = outEvents (result);
    std::vector<std::string> noteOns;
    for (auto& [sample, bytes] : events)
        if (bytes == "90 3C 64")
            noteOns.push_back (sample);

    ASSERT_GE (noteOns.size(), 16u) << result.output;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (noteOns[(size_t)k], std::to_string (k * 6000)) << "sixteenth " << k;

    // At the stop: the sounding note's note-off, then all notes off; nothing after.
    std::vector<std::pair<std::string, std::string>> fromStop;
    for (auto& event : events)
        if (std::stoll (event.first) >= 100000)
            fromStop.push_back (event);

    EXPECT_EQ (fromStop, (std::vector<std::pair<std::string, std::string>> { { "100000", "80 3C 00" },
                                                                             { "100000", "B0 7B 00" } }))
        << result.output;
}

TEST_F (VarnixStandalone, ControllerOneTwoThreeAlwaysReachesTheHost)
{
    // Controllers reach a VST3 plug-in as its MIDI-controller parameters; this edition
    // publishes them, and hands controller 123 on whatever the thru settings say.
    auto result = runHost (VARNIX_BUNDLE_VARNIXVST, { "--stopped", "--samples", "1024", "--midi-in",
                                                      "600:B0 7B 00", "--midi-in", "600:B0 07 40" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    int allNotesOff = 0, volume = 0;
    for (auto& [sample, bytes] : outEvents (result))
    {
        allNotesOff += bytes == "B0 7B 00" ? 1 : 0;
        volume += bytes == "B0 07 40" ? 1 : 0;
    }

    EXPECT_EQ (allNotesOff, 1) << result.output;
    EXPECT_EQ (volume, 0) << result.output; // "midi-thru-cc" is off in a new instance
}

TEST_F (VarnixStandalone, ShortNotesPlayedIntoAStartingTransportPassThruWithTheirNoteOffs)
{
    juce::XmlElement values ("plugin-values");
    values.setAttribute ("midi-thru-notes", 1);
    values.setAttribute ("patterns", "");
    ASSERT_TRUE (writeHostState (file ("thru.bin"), wrapXml (values)));

    // Four short notes inside the block in which the host starts, on channels 1 and 2, and
    // before them the note-off of a key pressed before the plug-in ran, which it never took:
    // that passes through too (the note-offs of the keys it took stay dropped at a start).
    for (const int start : { 0, 4800 })
    {
        SCOPED_TRACE ("the transport starts at sample " + juce::String (start));
        const auto at = [start] (int sample, const char* bytes)
        { return juce::String (start + sample) + ":" + bytes; };

        juce::StringArray args { "--state-in", file ("thru.bin").getFullPathName(), "--sample-rate", "48000",
                                 "--block-size", "480", "--samples", "12000" };
        if (start > 0)
        {
            args.add ("--start-at");
            args.add (juce::String (start));
        }
        for (const auto& event : { at (2, "80 3E 00"), at (10, "90 40 64"), at (20, "91 42 64"), at (30, "91 43 64"),
                                   at (50, "80 40 00"), at (60, "90 41 64"), at (70, "81 42 00"), at (90, "80 41 00"),
                                   at (100, "81 43 00") })
        {
            args.add ("--midi-in");
            args.add (event);
        }

        auto result = runHost (VARNIX_BUNDLE_VARNIXVST, args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        std::vector<std::pair<std::string, std::string>> thru;
        for (const auto& event : outEvents (result))
            if (event.second.size() == 8
                && juce::StringArray { "3E", "40", "41", "42", "43" }.contains (juce::String (event.second.substr (3, 2))))
                thru.push_back (event);

        const auto s = [start] (int sample) { return std::to_string (start + sample); };
        EXPECT_EQ (thru, (std::vector<std::pair<std::string, std::string>> {
                             { s (2), "80 3E 00" },  { s (10), "90 40 64" }, { s (20), "91 42 64" }, { s (30), "91 43 64" },
                             { s (50), "80 40 00" }, { s (60), "90 41 64" }, { s (70), "81 42 00" },
                             { s (90), "80 41 00" }, { s (100), "81 43 00" } }))
            << result.output;
    }
}

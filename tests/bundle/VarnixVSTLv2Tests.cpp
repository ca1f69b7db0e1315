// VarnixVST.lv2 against VarnixVST.vst3, both through the headless host on JUCE's own
// hosting of each format: for the same transport, MIDI and parameter changes the same
// MIDI comes out, the state one format saves restores in the other and in itself, and the
// editor opens.
#include "HostRunner.h"
#include "HostState.h"
#include "MusicianProject.h"

#include "processor/HostChunk.h"

#include <sqlite3.h>

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

#include <regex>
#include <sstream>

using namespace bundletest;

namespace
{
using MidiOut = std::vector<std::pair<std::string, std::string>>;

/** Where two event lists part, for a failure message. */
std::string firstDifference (const MidiOut& actual, const MidiOut& expected)
{
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;

    const auto at = [] (const MidiOut& events, size_t k)
    { return k < events.size() ? events[k].first + ":" + events[k].second : std::string ("(end)"); };
    return "event " + std::to_string (i) + ": " + at (actual, i) + " where the VST3 gave " + at (expected, i);
}

MidiOut midiOut (const HostResult& result)
{
    MidiOut events;

    for (auto& record : result.all ("MIDI_OUT"))
        events.push_back ({ record["sample"], record["bytes"] });

    return events;
}

enum class Format
{
    vst3,
    lv2
};

const char* bundleOf (Format format)
{
    return format == Format::vst3 ? VARNIX_BUNDLE_VARNIXVST : VARNIX_BUNDLE_VARNIXVST_LV2;
}

const char* nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

class VarnixLv2 : public ::testing::Test
{
protected:
    // A home of its own: an installed bundle never stands in for the built one.
    ScopedHomeInDataRoot dataRoot;

    juce::File file (const juce::String& name) const { return dataRoot.getFolder().getChildFile (name); }

    /** A state file for the format that carries the given chunk. */
    void writeState (Format format, const juce::File& target, const juce::MemoryBlock& chunk)
    {
        if (format == Format::vst3)
        {
            ASSERT_TRUE (writeHostState (target, chunk));
            return;
        }

        // An LV2 host's state is Turtle text around the chunk: the text of a state the host
        // saved for a fresh instance, with the chunk put in.
        const auto model = file ("lv2-model.ttl");
        if (!model.existsAsFile())
        {
            const auto saved = runHost (VARNIX_BUNDLE_VARNIXVST_LV2, { "--state-out", model.getFullPathName() });
            ASSERT_EQ (saved.exitCode, 0) << saved.output;
        }
        ASSERT_TRUE (writeLv2State (target, model, chunk));
    }

    /** The plug-in's own chunk in a state file the host saved for the format. */
    static juce::MemoryBlock readChunk (Format format, const juce::File& source)
    {
        return format == Format::vst3 ? withoutWrapperTrailer (readComponentState (source)) : readLv2Chunk (source);
    }

    juce::MemoryBlock musiciansProject (int currentPattern)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        return makeProject (currentPattern);
    }
};

/** The statements of one subject in a TTL file the build wrote: from its line to the " ." that
    ends them (the writer puts each subject's statements in one paragraph). */
std::string subjectText (const juce::String& ttl, const juce::String& subject)
{
    const auto start = ttl.indexOf ("\n" + subject + "\n");
    if (start < 0)
        return {};

    const auto end = ttl.indexOf (start + 1, " .\n");
    return ttl.substring (start + 1, end < 0 ? ttl.length() : end + 2).toStdString();
}

/** A parameter's scale points, as (label, value) in the order written. */
std::vector<std::pair<std::string, std::string>> scalePoints (const std::string& statements)
{
    static const std::regex point (R"re(\[\s*rdfs:label "([^"]*)" ;\s*rdf:value ([^ ;]+) ;\s*\])re");
    std::vector<std::pair<std::string, std::string>> points;

    for (std::sregex_iterator it (statements.begin(), statements.end(), point), end; it != end; ++it)
        points.push_back ({ (*it)[1], (*it)[2] });

    return points;
}

/** What lilv's lv2info prints about the built VarnixVST.lv2, found in its folder beside LV2's
    own definition bundles (which name the plug-in classes), as a host on this system finds it. */
FinishedProcess lv2info()
{
    const auto folder = juce::File (VARNIX_BUNDLE_VARNIXVST_LV2).getParentDirectory();
    return runProcess ({ "env", "LV2_PATH=" + folder.getFullPathName() + ":" + VARNIX_LV2_CORE_BUNDLES,
                         VARNIX_LV2INFO, "https://www.morvelquintas.example/plugins/VarnixVST" });
}

/** The value of each line of lv2info's output that starts (after its indent) with the label. */
std::vector<std::string> linesLabelled (const std::string& output, const std::string& label)
{
    std::vector<std::string> values;
    std::istringstream lines (output);

    for (std::string line; std::getline (lines, line);)
    {
        const auto text = juce::String (line).trimStart();
        if (text.startsWith (label))
            values.push_back (text.substring ((int) label.size()).trim().toStdString());
    }

    return values;
}

/** The lines lv2info prints under a heading that has its entries on lines of their own
    (the presets), up to the empty line that ends the list; trimmed. */
std::vector<std::string> entriesUnder (const std::string& output, const std::string& heading)
{
    std::vector<std::string> entries;
    std::istringstream lines (output);
    auto under = false;

    for (std::string line; std::getline (lines, line);)
    {
        const auto text = juce::String (line).trim();
        if (under && line.empty())
            break;
        if (under)
            entries.push_back (text.toStdString());
        under = under || text == juce::String (heading);
    }

    return entries;
}
} // namespace

//==============================================================================
TEST_F (VarnixLv2, TheBundleDeclaresThePluginAtItsLastingUri)
{
    const juce::File bundle (VARNIX_BUNDLE_VARNIXVST_LV2);
    for (const char* ttl : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        EXPECT_TRUE (bundle.getChildFile (ttl).existsAsFile()) << ttl;

    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.contains ("<https://www.morvelquintas.example/plugins/VarnixVST>\n\ta lv2:Plugin ;"))
        << manifest;
    EXPECT_TRUE (manifest.contains ("<https://www.morvelquintas.example/plugins/VarnixVST:UI>\n\ta ui:X11UI ;"))
        << manifest;
    EXPECT_FALSE (manifest.contains ("<VarnixVST>")) << manifest;

    auto result = runHost (VARNIX_BUNDLE_VARNIXVST_LV2, { "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto plugin = result.one ("PLUGIN");
    EXPECT_EQ (plugin["format"], "LV2");
    EXPECT_EQ (plugin["name"], "VarnixVST");
    EXPECT_EQ (plugin["file"], "https://www.morvelquintas.example/plugins/VarnixVST");
    EXPECT_EQ (result.one ("MIDI")["in"], "1");
    EXPECT_EQ (result.one ("MIDI")["out"], "1");
}

TEST_F (VarnixLv2, WritingTheTtlFilesTouchesNoFolderOfTheUsers)
{
    // The build runs JUCE's TTL writer on the library, which constructs the plug-in: it
    // opens its data folder and database in the build tree, whatever the environment of
    // whoever builds says. Here it runs on a copy of the library, with this test's folders
    // as the home and the data folder.
    const auto bundle = file ("copy/VarnixVST.lv2");
    ASSERT_TRUE (bundle.createDirectory());
    ASSERT_TRUE (juce::File (VARNIX_BUNDLE_VARNIXVST_LV2).getChildFile ("libVarnixVST.so")
                     .copyFileTo (bundle.getChildFile ("libVarnixVST.so")));
    const auto before = dataRoot.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size();

    const auto helper = bundletest::runProcess (
        juce::StringArray { VARNIX_LV2_HELPER, bundle.getChildFile ("libVarnixVST.so").getFullPathName() });
    ASSERT_TRUE (helper.started);
    ASSERT_EQ (helper.exitCode, 0) << helper.output;

    for (const char* ttl : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        EXPECT_TRUE (bundle.getChildFile (ttl).existsAsFile()) << ttl;
    EXPECT_TRUE (bundle.getChildFile ("manifest.ttl").loadFileAsString().contains (
        "<https://www.morvelquintas.example/plugins/VarnixVST>"));

    // Nothing but the three files appeared in the home and data folder it was given; the
    // plug-in's database is in the build tree's folder.
    EXPECT_EQ (dataRoot.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), before + 3);
    EXPECT_TRUE (juce::File (VARNIX_LV2_HELPER_FOLDER).getChildFile ("data").findChildFiles (
        juce::File::findFiles, true, "varnix.db").size() == 1);
}

TEST_F (VarnixLv2, HostParameterPatternIsTheOneTheVst3Has)
{
    const auto vst3 = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
    const auto lv2 = runHost (VARNIX_BUNDLE_VARNIXVST_LV2, { "--info" });
    ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
    ASSERT_EQ (lv2.exitCode, 0) << lv2.output;

    const auto expected = vst3.named ("PARAM", "Pattern");
    const auto actual = lv2.named ("PARAM", "Pattern");
    for (const char* field : { "defaultText", "minText", "maxText", "automatable", "steps", "discrete" })
        EXPECT_EQ (actual[field], expected[field]) << field << "\n" << lv2.output;
    EXPECT_EQ (actual["defaultText"], "1");
    EXPECT_EQ (actual["maxText"], "16");
    // Sixteen values, one by one, to a host of either format.
    EXPECT_EQ (actual["steps"], "16");
    EXPECT_EQ (actual["discrete"], "1");
}

TEST_F (VarnixLv2, HostsListAMidiPluginWithItsMakersAddressAndALabelledPreset)
{
    ASSERT_TRUE (juce::File (VARNIX_LV2INFO).existsAsFile()) << "lv2info (Debian's lilv-utils) is missing";
    ASSERT_TRUE (juce::File (VARNIX_LV2_CORE_BUNDLES).getChildFile ("core.lv2").isDirectory())
        << "LV2's definition bundles (Debian's lv2-dev) are missing";

    const auto info = lv2info();
    ASSERT_TRUE (info.started);
    ASSERT_EQ (info.exitCode, 0) << info.output;

    // The plug-in's class comes first; its editor's class follows among the UIs.
    const auto classes = linesLabelled (info.output, "Class:");
    ASSERT_FALSE (classes.empty()) << info.output;
    EXPECT_EQ (classes.front(), "MIDI Plugin") << info.output;
    EXPECT_EQ (linesLabelled (info.output, "Author Email:"),
               (std::vector<std::string> { "mailto:support@morvelquintas.example" }))
        << info.output;
    EXPECT_EQ (entriesUnder (info.output, "Presets:"), (std::vector<std::string> { "Program 1" })) << info.output;

    // What hosts stored stays: the URI (above) and every port's symbol, in its place.
    EXPECT_EQ (linesLabelled (info.output, "Symbol:"),
               (std::vector<std::string> { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out",
                                           "latency", "freeWheeling", "enabled" }))
        << info.output;
}

TEST_F (VarnixLv2, PatternIsDeclaredAnIntegerOneToSixteenAndInternalASwitch)
{
    const juce::File bundle (VARNIX_BUNDLE_VARNIXVST_LV2);
    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();

    // Hosts send and show plain values: the scale points are the patterns 1..16 themselves.
    const auto pattern = subjectText (dsp, "plug:pattern");
    ASSERT_FALSE (pattern.empty()) << dsp;
    for (const char* statement : { "\ta lv2:Parameter ;", "\trdfs:label \"Pattern\" ;", "\trdfs:range atom:Int ;",
                                   "\tlv2:default 1 ;", "\tlv2:minimum 1 ;", "\tlv2:maximum 16\t ;",
                                   "\tlv2:portProperty lv2:enumeration , lv2:integer ;" })
        EXPECT_NE (pattern.find (statement), std::string::npos) << statement << " in\n" << pattern;

    const auto points = scalePoints (pattern);
    ASSERT_EQ (points.size(), 16u) << pattern;
    for (size_t k = 0; k < points.size(); ++k)
    {
        EXPECT_EQ (points[k].first, std::to_string (k + 1));
        EXPECT_EQ (points[k].second, std::to_string (k + 1));
    }

    // "Internal" is a switch: a boolean range (an atom:Int of 0 or 1), its values 0 and 1.
    const auto internal = subjectText (dsp, "plug:internal");
    for (const char* statement : { "\trdfs:range atom:Bool ;", "\tlv2:default 0 ;", "\tlv2:minimum 0 ;",
                                   "\tlv2:maximum 1\t ;", "\tlv2:portProperty lv2:enumeration , lv2:toggled ;" })
        EXPECT_NE (internal.find (statement), std::string::npos) << statement << " in\n" << internal;
    EXPECT_EQ (internal.find ("lv2:integer"), std::string::npos) << internal;
    EXPECT_EQ (scalePoints (internal),
               (std::vector<std::pair<std::string, std::string>> { { "Off", "0" }, { "On", "1" } }))
        << internal;

    // The plug-in's own statements: a MIDI plug-in, its maker reachable by mail.
    const auto plugin = subjectText (dsp, "<https://www.morvelquintas.example/plugins/VarnixVST>");
    EXPECT_NE (plugin.find ("\ta lv2:MIDIPlugin ;"), std::string::npos) << plugin;
    EXPECT_EQ (plugin.find ("InstrumentPlugin"), std::string::npos) << plugin;
    EXPECT_NE (plugin.find ("\t\tfoaf:mbox <mailto:support@morvelquintas.example> ;"), std::string::npos) << plugin;

    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto preset = subjectText (manifest, "<https://www.morvelquintas.example/plugins/VarnixVST:preset1>");
    EXPECT_NE (preset.find ("\trdfs:label \"Program 1\" ;"), std::string::npos) << manifest;
}

TEST_F (VarnixLv2, TheSameTransportMidiAndParametersGiveTheSameMidiAsTheVst3)
{
    // The musician's sixteen patterns, played from pattern 2: they chain into one another.
    writeState (Format::vst3, file ("project.vst3state"), musiciansProject (2));
    writeState (Format::lv2, file ("project.lv2state"), musiciansProject (2));

    // Notes played in, to pass thru or to play the keyboard (controllers reach a VST3
    // plug-in at the start of its block but an LV2 plug-in at their sample: none here).
    const juce::StringArray notesIn { "--midi-in", "3000:90 30 64", "--midi-in", "9100:80 30 00",
                                      "--midi-in", "50000:91 45 50", "--midi-in", "50001:81 45 00" };

    struct Row
    {
        const char* name;
        bool restoreProject;
        juce::StringArray options;
        bool withNotesIn;
    };
    const Row rows[] = {
        { "a new instance, playing from sample 0 at 120 bpm / 48 kHz", false,
          { "--sample-rate", "48000", "--tempo", "120", "--samples", "100000", "--stop-at", "96000" }, false },
        { "the project, started half a beat in, 97 bpm, odd blocks", true,
          { "--sample-rate", "44100", "--tempo", "97", "--block-size", "333", "--samples", "400000",
            "--start-at", "13000", "--position", "0.5" }, true },
        { "the project in 3/4 with a pattern switch and a stop", true,
          { "--sample-rate", "48000", "--tempo", "132", "--time-signature", "3/4", "--samples", "500000",
            "--param", "Pattern=7@200000", "--stop-at", "450000" }, true },
        // An LV2 host sends plain values; a NaN (automation gone wrong) must leave the
        // pattern playing as the VST3 keeps it, not switch to the range's first pattern.
        { "the project with a pattern switch, then a NaN for the pattern", true,
          { "--sample-rate", "48000", "--tempo", "132", "--samples", "500000", "--param", "Pattern=7@100000",
            "--param-norm", "Pattern=nan@200000", "--param-norm", "Pattern=nan@300000" }, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::map<Format, MidiOut> played;
        std::map<Format, std::string> output;

        for (const auto format : { Format::vst3, Format::lv2 })
        {
            auto options = row.options;
            if (row.restoreProject)
                options.addArray ({ "--state-in",
                                    file (format == Format::vst3 ? "project.vst3state" : "project.lv2state")
                                        .getFullPathName() });
            if (row.withNotesIn)
                options.addArray (notesIn);

            const auto result = runHost (bundleOf (format), options);
            ASSERT_EQ (result.exitCode, 0) << nameOf (format) << "\n" << result.output;
            // Its last record shows it ran to the end.
            ASSERT_EQ (result.all ("RUN").size(), 1u) << nameOf (format) << "\n" << result.output;
            played[format] = midiOut (result);
            output[format] = result.output;
        }

        EXPECT_GT (played[Format::vst3].size(), 20u);
        EXPECT_TRUE (played[Format::lv2] == played[Format::vst3])
            << firstDifference (played[Format::lv2], played[Format::vst3]) << "\nLV2 run:\n" << output[Format::lv2];
    }
}

TEST_F (VarnixLv2, NotesComeOnTheirSamplesAt120BpmAnd48kHz)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIXVST_LV2,
                           { "--sample-rate", "48000", "--tempo", "120", "--block-size", "1024", "--samples", "48000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::vector<std::string> noteOns;
    for (auto& [sample, bytes] : midiOut (result))
        if (bytes == "90 3C 64")
            noteOns.push_back (sample);

    EXPECT_EQ (noteOns, (std::vector<std::string> { "0", "6000", "12000", "18000", "24000", "30000", "36000", "42000" }))
        << result.output;
}

TEST_F (VarnixLv2, StateSavedByEitherFormatRestoresInTheOtherAndInItself)
{
    const auto project = musiciansProject (5);

    // Each format restores the project and saves it: the same chunk comes out of both.
    std::map<Format, juce::MemoryBlock> saved;
    for (const auto format : { Format::vst3, Format::lv2 })
    {
        const auto in = file (juce::String ("in-") + nameOf (format));
        const auto out = file (juce::String ("saved-") + nameOf (format));
        writeState (format, in, project);
        const auto result = runHost (bundleOf (format), { "--state-in", in.getFullPathName(), "--samples", "512",
                                                          "--state-out", out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << nameOf (format) << "\n" << result.output;
        saved[format] = readChunk (format, out);
        ASSERT_GT (saved[format].getSize(), 1000u) << nameOf (format);
    }
    EXPECT_TRUE (saved[Format::lv2] == saved[Format::vst3]) << "the two formats save different chunks";

    const auto values = unwrapXml (saved[Format::vst3]);
    ASSERT_NE (values, nullptr);
    EXPECT_EQ (values->getStringAttribute ("patternno"), "5");
    EXPECT_EQ (values->getStringAttribute ("patterns"), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");

    // What one format saved, restored by either, is saved again unchanged and plays the same.
    MidiOut reference;
    for (const auto from : { Format::vst3, Format::lv2 })
        for (const auto into : { Format::vst3, Format::lv2 })
        {
            SCOPED_TRACE (juce::String ("saved by ") + nameOf (from) + ", restored by " + nameOf (into));
            const auto in = file ("cross-in");
            const auto out = file ("cross-out");
            writeState (into, in, saved[from]);

            const auto restored = runHost (bundleOf (into), { "--state-in", in.getFullPathName(), "--state-out",
                                                              out.getFullPathName() });
            ASSERT_EQ (restored.exitCode, 0) << restored.output;
            EXPECT_TRUE (readChunk (into, out) == saved[from]);

            // Four bars at 120 bpm: the patterns chain on from pattern 5.
            const auto played = runHost (bundleOf (into), { "--state-in", in.getFullPathName(), "--sample-rate",
                                                            "48000", "--samples", "384000" });
            ASSERT_EQ (played.exitCode, 0) << played.output;
            ASSERT_EQ (played.all ("RUN").size(), 1u) << played.output;
            const auto events = midiOut (played);
            if (reference.empty())
                reference = events;
            EXPECT_GT (events.size(), 20u);
            EXPECT_EQ (events, reference);
        }
}

TEST_F (VarnixLv2, TheEditorOpensAsTheLv2Ui)
{
    // An LV2 UI is a window of the display's (JUCE's LV2 hosting needs one even to make
    // it): it is shown on a virtual display while the host plays.
    const auto shown = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST_LV2,
                                       { "--samples", "96000", "--editor-during", "512:48128", "--editor-size",
                                         "1400x1025", "--editor-wait", "500" });
    ASSERT_EQ (shown.exitCode, 0) << shown.output;
    const auto editor = shown.one ("EDITOR");
    EXPECT_EQ (editor["width"], "1400");
    EXPECT_EQ (editor["height"], "1025");
    EXPECT_EQ (shown.all ("EDITOR_CLOSED").size(), 1u);
    EXPECT_GT (midiOut (shown).size(), 10u);
}

namespace
{
/** A new instance's state with the notes passing thru: the default pattern plays. */
juce::MemoryBlock notesThruProject()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    platform::setCrashHandlerDisabled (true);
    VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::standalone);
    processor.refreshStateTree();
    processor.getStateTree().setProperty (varnix::StateIds::midiThruNotes, 1, nullptr);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

/** Runs the lilv host (tools/lv2host) on the LV2 bundle. */
HostResult runLilvHost (const juce::StringArray& options)
{
    return runHostCommand ({ VARNIX_LV2_HOST_PATH }, VARNIX_BUNDLE_VARNIXVST_LV2, options);
}

/** The samples of the note-ons and note-offs of one channel's note, from MIDI_OUT records. */
std::pair<std::vector<long long>, std::vector<long long>> notesOf (const MidiOut& events, int channel, int note)
{
    const auto on = juce::String::formatted ("%02X %02X ", 0x90 + channel - 1, note).toStdString();
    const auto off = juce::String::formatted ("%02X %02X ", 0x80 + channel - 1, note).toStdString();
    std::vector<long long> ons, offs;
    for (const auto& [sample, bytes] : events)
    {
        if (bytes.rfind (on, 0) == 0 && bytes.substr (6) != "00")
            ons.push_back (std::stoll (sample));
        else if (bytes.rfind (off, 0) == 0 || (bytes.rfind (on, 0) == 0 && bytes.substr (6) == "00"))
            offs.push_back (std::stoll (sample));
    }
    return { ons, offs };
}

/** The notes still sounding after the events: "channel note" of each, where every note-on
    counts until a note-off of its key or a controller 123 or 120 of its channel. */
std::vector<std::string> hangingNotes (const MidiOut& events)
{
    std::map<std::string, bool> sounding;
    for (const auto& [sample, bytes] : events)
    {
        if (bytes.size() != 8)
            continue;
        const auto status = std::stoi (bytes.substr (0, 2), nullptr, 16);
        const auto data1 = std::stoi (bytes.substr (3, 2), nullptr, 16);
        const auto data2 = std::stoi (bytes.substr (6, 2), nullptr, 16);
        const auto channel = (status & 0x0f) + 1;
        const auto key = std::to_string (channel) + " " + std::to_string (data1);

        if ((status & 0xf0) == 0x90 && data2 > 0)
            sounding[key] = true;
        else if ((status & 0xf0) == 0x80 || (status & 0xf0) == 0x90)
            sounding[key] = false;
        else if ((status & 0xf0) == 0xb0 && (data1 == 123 || data1 == 120))
            for (auto& [k, on] : sounding)
                if (k.rfind (std::to_string (channel) + " ", 0) == 0)
                    on = false;
    }

    std::vector<std::string> hanging;
    for (const auto& [key, on] : sounding)
        if (on)
            hanging.push_back (key);
    return hanging;
}
} // namespace

//==============================================================================
// Hosts that connect what the LV2 standard lets them: an optional port to nothing, the MIDI
// output to a buffer of the size the bundle declares, or smaller.

TEST_F (VarnixLv2, AHostThatLeavesTheOptionalPortsUnconnectedPlaysTenSecondsAsUsual)
{
    // Ten seconds at 120 bpm and 48 kHz, the transport stopping near the end, notes played
    // in passing thru: the lilv host leaves
    // every optional port unconnected; JUCE's own LV2 hosting connects the ports of the
    // plug-in's buses, disabled by default, to nothing unless the host enables them.
    writeState (Format::lv2, file ("thru.lv2state"), notesThruProject());
    juce::StringArray common { "--state-in", file ("thru.lv2state").getFullPathName(), "--sample-rate", "48000",
                               "--tempo", "120", "--samples", "480000", "--stop-at", "470000",
                               "--block-size", "512" };
    for (int k = 0; k < 20; ++k)
    {
        const auto at = 1000 + k * 23000;
        const auto note = juce::String::toHexString (40 + k).toUpperCase();
        common.addArray ({ "--midi-in", juce::String (at) + ":91 " + note + " 50", "--midi-in",
                           juce::String (at + 4000) + ":81 " + note + " 00" });
    }

    const auto lilvHost = runLilvHost (common);
    auto defaultBusOptions = common;
    defaultBusOptions.add ("--default-buses");
    const auto juceDefaultBuses = runHost (VARNIX_BUNDLE_VARNIXVST_LV2, defaultBusOptions);
    const auto juceAllBuses = runHost (VARNIX_BUNDLE_VARNIXVST_LV2, common);

    ASSERT_EQ (lilvHost.exitCode, 0) << lilvHost.output;
    ASSERT_EQ (juceDefaultBuses.exitCode, 0) << juceDefaultBuses.output;
    ASSERT_EQ (juceAllBuses.exitCode, 0) << juceAllBuses.output;
    ASSERT_EQ (lilvHost.one ("RUN")["samples"], "480000");
    ASSERT_EQ (juceDefaultBuses.one ("RUN")["samples"], "480000");

    // The lilv host did leave ports unconnected: the audio ports among them.
    int unconnectedAudio = 0;
    for (const auto& port : lilvHost.all ("PORT"))
        if (port["connected"] == "0" && port["symbol"].rfind ("audio_", 0) == 0)
            ++unconnectedAudio;
    EXPECT_GT (unconnectedAudio, 0) << lilvHost.output;

    // Notes as usual: the default pattern's note 60 on every sixteenth, each ended, and the
    // notes played in passing thru; the same in every host.
    const auto played = midiOut (lilvHost);
    const auto [ons, offs] = notesOf (played, 1, 60);
    std::vector<long long> sixteenths;
    for (long long s = 0; s < 470000; s += 6000)
        sixteenths.push_back (s);
    EXPECT_EQ (ons, sixteenths);
    EXPECT_EQ (offs.size(), ons.size());
    EXPECT_EQ (notesOf (played, 2, 40).first, (std::vector<long long> { 1000 }));
    EXPECT_EQ (notesOf (played, 2, 59).second, (std::vector<long long> { 1000 + 19 * 23000 + 4000 }));
    EXPECT_TRUE (hangingNotes (played).empty());
    EXPECT_TRUE (midiOut (juceDefaultBuses) == played) << firstDifference (midiOut (juceDefaultBuses), played);
    EXPECT_TRUE (midiOut (juceAllBuses) == played) << firstDifference (midiOut (juceAllBuses), played);

    // A host that leaves even the MIDI ports unconnected (none may) crashes nothing either.
    const auto noMidiPorts = runLilvHost ({ "--samples", "48000", "--unconnect", "in", "--unconnect", "out" });
    ASSERT_EQ (noMidiPorts.exitCode, 0) << noMidiPorts.output;
    EXPECT_EQ (noMidiPorts.one ("RUN")["samples"], "48000");
    EXPECT_TRUE (noMidiPorts.all ("MIDI_OUT").empty());
}

TEST_F (VarnixLv2, AMidiOutputTooSmallForASequenceHeaderIsLeftAsTheHostGaveIt)
{
    // Notes pass thru and the default pattern plays, so blocks have events and parameter
    // messages to write. The host gives the room of its buffer less the 8-byte chunk header
    // it writes there; the client counts a sequence's 16-byte header within that room. Where
    // it does not fit, the buffer stays as given; from 24 bytes on every block is a
    // sequence, at 24 an empty one, and an event that does not fit whole is left out (the
    // lilv host checks that no event is cut short and nothing written past the buffer).
    writeState (Format::lv2, file ("thru.lv2state"), notesThruProject());

    for (const int bytes : { 8, 12, 15, 16, 20, 23, 24, 28, 32, 40, 56, 64 })
    {
        SCOPED_TRACE (std::to_string (bytes) + " bytes");
        const auto result =
            runLilvHost ({ "--state-in", file ("thru.lv2state").getFullPathName(), "--samples", "24000",
                           "--block-size", "512", "--output-bytes", juce::String (bytes), "--midi-in",
                           "1000:91 40 50", "--midi-in", "7000:81 40 00" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto run = result.one ("RUN");
        EXPECT_EQ (run["blocks"], "47");
        EXPECT_EQ (run["untouched"], bytes < 24 ? "47" : "0");
        if (bytes <= 24)
        {
            EXPECT_EQ (run["midi_out"], "0");
        }
    }

    // The same run in the room the bundle declares plays its notes: the blocks had events.
    const auto declared = runLilvHost ({ "--state-in", file ("thru.lv2state").getFullPathName(), "--samples",
                                         "24000", "--block-size", "512", "--midi-in", "1000:91 40 50",
                                         "--midi-in", "7000:81 40 00" });
    ASSERT_EQ (declared.exitCode, 0) << declared.output;
    EXPECT_EQ (declared.one ("RUN")["untouched"], "0");
    EXPECT_EQ (notesOf (midiOut (declared), 2, 0x40), (std::pair<std::vector<long long>, std::vector<long long>> {
                                                           { 1000 }, { 7000 } }));
    EXPECT_EQ (notesOf (midiOut (declared), 1, 60).first, (std::vector<long long> { 0, 6000, 12000, 18000 }));
}

TEST_F (VarnixLv2, AStateWhoseSizeFieldLiesIsRefusedAndTheInstancePlaysOnAsItWas)
{
    // The musician's project is restored, then a state whose text ("SIZE.DATA") lies about
    // its size: the host lives on, the instance plays the project as before, and the log
    // says why the state was refused.
    const auto project = musiciansProject (5);
    writeState (Format::lv2, file ("project.lv2state"), project);
    const auto data = project.toBase64Encoding().fromFirstOccurrenceOf (".", false, false);
    const auto size = (juce::int64) project.getSize();
    const auto tooLarge = (juce::int64) varnix::HostChunk::maxChunkBytes + 1;

    struct Row
    {
        const char* name;
        juce::String text;
    };
    const Row rows[] = {
        { "size -1", "-1." + data },
        { "size -100", "-100." + data },
        { "a 21-digit size", "123456789012345678901." + data },
        { "size 10^20", "100000000000000000000." + data },
        { "size 2000000000", "2000000000." + data },
        { "one byte more than the text holds", juce::String (size + 1) + "." + data },
        { "a size that is no number", "many." + data },
        { "no size field", data },
        { "a size past the largest chunk, with the text to match it",
          juce::String (tooLarge) + "." + juce::String::repeatedString ("A", (int) ((tooLarge * 8 + 5) / 6)) },
    };

    const auto play = [this] (const juce::StringArray& states)
    {
        juce::StringArray options { "--sample-rate", "48000", "--samples", "192000" };
        for (const auto& state : states)
            options.addArray ({ "--state-in", file (state).getFullPathName() });
        return runLilvHost (options);
    };

    const auto asRestored = play ({ "project.lv2state" });
    ASSERT_EQ (asRestored.exitCode, 0) << asRestored.output;
    const auto reference = midiOut (asRestored);
    ASSERT_GT (reference.size(), 20u);
    // Not what a new instance plays: a state read as an empty chunk would show.
    const auto fresh = play ({});
    ASSERT_EQ (fresh.exitCode, 0) << fresh.output;
    ASSERT_NE (midiOut (fresh), reference);

    const auto log = dataRoot.getFolder().getChildFile ("Morvelquintas/VarnixVST/log/varnix.log");
    int refused = 0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (writeLv2StateText (file ("lying.lv2state"), file ("lv2-model.ttl"), row.text));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = play ({ "project.lv2state", "lying.lv2state" });
        std::cout << row.name << ": the host ran " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)
                  << " ms\n";

        // A host that died printed no RUN record.
        ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 2000);
        ASSERT_EQ (result.all ("RUN").size(), 1u);
        EXPECT_TRUE (midiOut (result) == reference) << firstDifference (midiOut (result), reference);

        const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
        int count = 0;
        for (const auto& line : lines)
            count += line.contains ("state in the host's project") && line.contains ("was refused") ? 1 : 0;
        EXPECT_EQ (count, ++refused) << log.loadFileAsString();
    }
}

TEST_F (VarnixLv2, AThruFloodInTheMinimumOutputTheBundleDeclaresOrLessLeavesNoNoteHanging)
{
    // The flood comes in the block of a pattern note (sample 6000 of blocks of 512): notes on
    // fifteen channels, switched on twice each, then switched off, then all notes off on
    // five channels. The MIDI output is exactly the size the bundle declares, or holds
    // fewer than 2,048 events: what a block adds thru stays within it, the note-offs of
    // thru notes that went out follow, and the pattern's own notes all play.
    writeState (Format::lv2, file ("thru.lv2state"), notesThruProject());
    const auto minimum = runLilvHost ({ "--samples", "0" });
    ASSERT_EQ (minimum.exitCode, 0) << minimum.output;
    const auto declared = std::stoll (minimum.one ("OUTPUT")["minimum"]);
    // 2,048 events of 24 bytes besides the parameter messages and the sequence's header.
    EXPECT_GE (declared, 2048 * 24 + 64);
    EXPECT_EQ (minimum.one ("OUTPUT")["size"], std::to_string (declared));

    juce::StringArray flood;
    for (int round = 0; round < 2; ++round)
        for (int channel = 2; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                flood.addArray ({ "--midi-in", juce::String::formatted ("5800:%02X %02X 64", 0x90 + channel - 1, note) });
    for (int channel = 2; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            flood.addArray ({ "--midi-in", juce::String::formatted ("5900:%02X %02X 00", 0x80 + channel - 1, note) });
    for (int channel = 12; channel <= 16; ++channel)
        flood.addArray ({ "--midi-in", juce::String::formatted ("5950:%02X 7B 00", 0xb0 + channel - 1) });

    struct Row
    {
        const char* name;
        long long outputBytes;
    };
    const Row rows[] = { { "the declared minimum", declared },
                         { "room for 500 events", declared - (2048 - 500) * 24 },
                         { "room for 60 events", declared - (2048 - 60) * 24 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::StringArray options { "--state-in", file ("thru.lv2state").getFullPathName(), "--sample-rate", "48000",
                                    "--tempo", "120", "--samples", "48000", "--stop-at", "47000",
                                    "--block-size", "512", "--output-bytes",
                                    juce::String (row.outputBytes) };
        options.addArray (flood);
        const auto result = runLilvHost (options);
        ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 2000);
        ASSERT_EQ (result.all ("RUN").size(), 1u);

        const auto played = midiOut (result);
        const auto hanging = hangingNotes (played);
        EXPECT_TRUE (hanging.empty()) << hanging.size() << " hanging, the first " << hanging.front();

        // The pattern's note on every sixteenth, each ended, the one in the flood's block too.
        const auto [ons, offs] = notesOf (played, 1, 60);
        std::vector<long long> sixteenths;
        for (long long s = 0; s < 47000; s += 6000)
            sixteenths.push_back (s);
        EXPECT_EQ (ons, sixteenths);
        EXPECT_EQ (offs.size(), ons.size());

        // Thru took what room there was, and no more than the host's buffer holds in a block.
        std::map<long long, int> perBlock;
        int thruOns = 0;
        for (const auto& [sample, bytes] : played)
        {
            ++perBlock[std::stoll (sample) / 512];
            if (bytes[0] == '9' && bytes[1] != '0' && bytes.substr (6) != "00")
                ++thruOns;
        }
        const auto room = (row.outputBytes - (declared - 2048 * 24)) / 24;
        for (const auto& [block, count] : perBlock)
            EXPECT_LE (count, room) << "block " << block;
        EXPECT_GT (thruOns, room / 3);
    }
}

//==============================================================================
// The host's bypass: VST3's "Bypass", LV2's enabled port (JUCE's LV2 hosting shows it as a
// "Bypass" parameter; the lilv host sets the port itself).

namespace
{
/** How a host bypasses the plug-in at a sample and enables it again. */
struct BypassingHost
{
    const char* name;
    bool lilv; // else varnix_host
    Format format;
    juce::StringArray (*bypassAt) (long long sample);
    juce::StringArray (*enableAt) (long long sample);
};

juce::StringArray bypassParameterAt (long long sample)
{
    return { "--param-norm", "Bypass=1@" + juce::String (sample) };
}

juce::StringArray bypassParameterOffAt (long long sample)
{
    return { "--param-norm", "Bypass=0@" + juce::String (sample) };
}

juce::StringArray enabledPortOffAt (long long sample)
{
    return { "--control", "enabled=0@" + juce::String (sample) };
}

// LV2 takes any value above 0 for enabled, the smallest float too.
juce::StringArray enabledPortOnAt (long long sample)
{
    return { "--control", "enabled=1e-45@" + juce::String (sample) };
}

const BypassingHost bypassingHosts[] = {
    { "VST3, Bypass", false, Format::vst3, bypassParameterAt, bypassParameterOffAt },
    { "LV2 in JUCE's hosting, Bypass", false, Format::lv2, bypassParameterAt, bypassParameterOffAt },
    { "LV2 in the lilv host, the enabled port", true, Format::lv2, enabledPortOffAt, enabledPortOnAt },
};
} // namespace

TEST_F (VarnixLv2, ABypassAtTwoSecondsAndAStopAtThreeLeaveNoNoteSounding)
{
    // 48 kHz, 120 bpm: the default pattern's note on every sixteenth (6,000 samples), a note
    // on channel 2 played thru and held from 60,000 to 120,000. The host bypasses the
    // plug-in at 96,000, where both sound, and stops at 144,000; meanwhile its notes on
    // channel 3 pass as they came.
    for (const auto format : { Format::vst3, Format::lv2 })
        writeState (format, file (juce::String ("thru-") + nameOf (format)), notesThruProject());

    for (const auto& host : bypassingHosts)
    {
        SCOPED_TRACE (host.name);
        juce::StringArray options { "--state-in", file (juce::String ("thru-") + nameOf (host.format)).getFullPathName(),
                                    "--sample-rate", "48000", "--tempo", "120", "--samples", "192000",
                                    "--stop-at", "144000", "--midi-in", "60000:91 28 50", "--midi-in", "120000:81 28 00",
                                    "--midi-in", "100000:92 30 40", "--midi-in", "101000:A2 30 10",
                                    "--midi-in", "110000:82 30 00" };
        options.addArray (host.bypassAt (96000));
        const auto result = host.lilv ? runLilvHost (options) : runHost (bundleOf (host.format), options);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        ASSERT_EQ (result.all ("RUN").size(), 1u) << result.output;

        const auto played = midiOut (result);
        EXPECT_TRUE (hangingNotes (played).empty()) << result.output;

        // The pattern's note and the thru note end at the bypass, in its first block.
        const auto [patternOns, patternOffs] = notesOf (played, 1, 60);
        ASSERT_FALSE (patternOns.empty());
        EXPECT_EQ (patternOns.back(), 90000);
        EXPECT_EQ (patternOffs.back(), 96000);
        EXPECT_EQ (notesOf (played, 2, 40).second.front(), 96000);

        // Bypassed, the plug-in passes what the host sends as it came, and adds nothing.
        MidiOut fromBypass;
        for (const auto& event : played)
            if (std::stoll (event.first) > 96000)
                fromBypass.push_back (event);
        const MidiOut hostsOwn { { "100000", "92 30 40" }, { "101000", "A2 30 10" }, { "110000", "82 30 00" },
                                 { "120000", "81 28 00" } };
        EXPECT_EQ (fromBypass, hostsOwn) << result.output;
    }
}

TEST_F (VarnixLv2, AfterABypassTheNotesComeOnTheHostsGridAgain)
{
    // Bypassed at 96,000 and enabled again at 122,400, a fifth of a beat past a sixteenth,
    // while the transport plays on: the pattern starts again as at a transport start, on the
    // next beat (144,000), and its notes come on the sixteenths of the host's position.
    for (const auto& host : bypassingHosts)
    {
        SCOPED_TRACE (host.name);
        juce::StringArray options { "--sample-rate", "48000", "--tempo", "120", "--samples", "240000" };
        options.addArray (host.bypassAt (96000));
        options.addArray (host.enableAt (122400));
        const auto result = host.lilv ? runLilvHost (options) : runHost (bundleOf (host.format), options);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        std::vector<long long> expected;
        for (long long s = 0; s < 96000; s += 6000)
            expected.push_back (s);
        for (long long s = 144000; s < 240000; s += 6000)
            expected.push_back (s);
        EXPECT_EQ (notesOf (midiOut (result), 1, 60).first, expected) << result.output;
    }
}

TEST_F (VarnixLv2, AnEnabledPortAboveZeroPlaysHoweverSmall)
{
    // LV2 defines the enabled port as enabled above 0: the smallest float plays as 1 does,
    // and 0 and below bypass the plug-in. A NaN is no value: the port's default, enabled.
    const auto reference = runLilvHost ({ "--samples", "48000" });
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    ASSERT_EQ (notesOf (midiOut (reference), 1, 60).first.size(), 8u) << reference.output;

    for (const char* value : { "1e-45", "1.17549435e-38", "0.5", "1", "nan" })
    {
        const auto result = runLilvHost ({ "--samples", "48000", "--control", juce::String ("enabled=") + value + "@0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (midiOut (result), midiOut (reference)) << value;
    }

    for (const char* value : { "0", "-0", "-1" })
    {
        const auto result = runLilvHost ({ "--samples", "48000", "--control", juce::String ("enabled=") + value + "@0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (midiOut (result).empty()) << value << "\n" << result.output;
    }
}

//==============================================================================
// The plug-in's parameters as LV2 hosts read and set them (patch:Set, patch:Get), and what
// the plug-in tells the host of them, through the lilv host.

namespace
{
/** The value of each VALUE record (the last value the plug-in sent a host) by property. */
std::map<std::string, std::string> lastValues (const HostResult& result)
{
    std::map<std::string, std::string> values;
    for (auto& record : result.all ("VALUE"))
        values[record["property"]] = record["type"] + " " + record["value"];
    return values;
}

/** The PATCH_SET records of one property as "sample type value". */
std::vector<std::string> patchSetsOf (const HostResult& result, const std::string& property)
{
    std::vector<std::string> sets;
    for (auto& record : result.all ("PATCH_SET"))
        if (record["property"] == property)
            sets.push_back (record["sample"] + " " + record["type"] + " " + record["value"]);
    return sets;
}

/** The records of a kind at or after a sample. */
std::vector<std::string> recordsFrom (const HostResult& result, const std::string& kind, long long sample)
{
    std::vector<std::string> found;
    for (auto& record : result.all (kind))
        if (std::stoll (record["sample"]) >= sample)
            found.push_back (kind + " sample=" + record["sample"]);
    return found;
}

/** Runs the lilv host on the LV2 bundle under a virtual display, in real time. */
HostResult runLilvHostWithUi (const juce::StringArray& options)
{
    auto withUi = options;
    withUi.add ("--realtime");
    return runHostCommand ({ VARNIX_XVFB_RUNNER, VARNIX_LV2_HOST_PATH }, VARNIX_BUNDLE_VARNIXVST_LV2, withUi);
}

/** Answers the first start's update question in the data folder's database (a host has run
    the plug-in there once), so that the editor opens without it. */
void answerUpdateQuestion (const juce::File& dataRoot)
{
    const auto database = dataRoot.getChildFile ("Morvelquintas/VarnixVST/data/varnix.db");
    ASSERT_TRUE (database.existsAsFile());
    sqlite3* db = nullptr;
    ASSERT_EQ (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto done = sqlite3_exec (db, "INSERT OR REPLACE INTO Settings (Name, Value) "
                                        "VALUES ('asked_for_check_for_update', '0');",
                                    nullptr, nullptr, nullptr);
    sqlite3_close (db);
    ASSERT_EQ (done, SQLITE_OK);
}

// Points of the editor at its design size 1092 x 800, which the UI opens at in the lilv host's
// window at the screen's top left corner.
constexpr ScreenPoint lv2HoldButton { 232, 49 };   // "uiHold": an instance setting the host keeps
constexpr ScreenPoint lv2PatternSlot7 { 953, 32 }; // "uiPattern_7"
constexpr ScreenPoint lv2StepOneMode { 60, 164 };  // step 1's mode: an edit of the pattern
} // namespace

TEST_F (VarnixLv2, EveryParameterWritesItsValuesAsLiteralsOfItsRangesType)
{
    // What a host (and a checker of bundles) reads: the range's type and the type of each
    // literal, as lilv parses the TTL. An atom:Bool is an atom:Int that is 0 or 1.
    const auto result = runLilvHost ({ "--parameters", "--samples", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto parameters = result.all ("PARAMETER");
    ASSERT_EQ (parameters.size(), 2u) << result.output;

    const std::map<std::string, std::string> literalOfRange { { "Int", "int" }, { "Bool", "int" }, { "Float", "float" } };
    for (auto parameter : parameters)
    {
        SCOPED_TRACE (parameter["property"]);
        const auto expected = literalOfRange.find (parameter["range"]);
        ASSERT_NE (expected, literalOfRange.end()) << parameter["range"];
        for (const char* field : { "minimum_type", "maximum_type", "default_type" })
            EXPECT_EQ (parameter[field], expected->second) << field;
    }

    struct Row
    {
        const char* property;
        const char* label;
        const char* range;
        const char* minimum;
        const char* maximum;
        const char* fallback;
        const char* points;
        const char* properties;
    };
    const Row rows[] = { { "pattern", "Pattern", "Int", "1", "16", "1", "16", "enumeration,integer" },
                         { "internal", "Internal", "Bool", "0", "1", "0", "2", "enumeration,toggled" } };
    for (const auto& row : rows)
    {
        Record parameter;
        for (auto& candidate : parameters)
            if (candidate["property"] == row.property)
                parameter = candidate;
        EXPECT_EQ (parameter["label"], row.label);
        EXPECT_EQ (parameter["range"], row.range) << row.property;
        EXPECT_EQ (parameter["minimum"], row.minimum) << row.property;
        EXPECT_EQ (parameter["maximum"], row.maximum) << row.property;
        EXPECT_EQ (parameter["default"], row.fallback) << row.property;
        EXPECT_EQ (parameter["points"], row.points) << row.property;
        EXPECT_EQ (parameter["properties"], row.properties) << row.property;
    }

    // The plug-in states its licence and keeps its real-time claim; its UI names no
    // deprecated feature or interface.
    const juce::File bundle (VARNIX_BUNDLE_VARNIXVST_LV2);
    const auto plugin = subjectText (bundle.getChildFile ("dsp.ttl").loadFileAsString(),
                                     "<https://www.morvelquintas.example/plugins/VarnixVST>");
    EXPECT_NE (plugin.find ("\tdoap:license <http://opensource.org/licenses/GPL-3.0> ;"), std::string::npos) << plugin;
    EXPECT_NE (plugin.find ("lv2:hardRTCapable"), std::string::npos) << plugin;
    const auto ui = bundle.getChildFile ("ui.ttl").loadFileAsString();
    EXPECT_FALSE (ui.contains ("ui:resize")) << ui;
    EXPECT_FALSE (ui.contains ("makeSONameResident")) << ui;
    EXPECT_TRUE (ui.contains ("ui:parent")) << ui;
}

TEST_F (VarnixLv2, AHostReadsThePatternThatPlaysAfterARestoreAndWhenItAsks)
{
    // A project whose pattern 5 plays, the transport stopped (no chaining moves it on).
    writeState (Format::lv2, file ("pattern5.lv2state"), musiciansProject (5));
    const auto result = runLilvHost ({ "--state-in", file ("pattern5.lv2state").getFullPathName(), "--stop-at", "0",
                                       "--samples", "24000", "--patch-get", "12000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The restore moved "pattern" (and nothing else: "internal" stays as it was); the question
    // is answered with every parameter, each as the atom its range declares.
    EXPECT_EQ (patchSetsOf (result, "pattern"), (std::vector<std::string> { "0 Int 5", "12000 Int 5" })) << result.output;
    EXPECT_EQ (patchSetsOf (result, "internal"), (std::vector<std::string> { "12000 Bool 0" })) << result.output;
    EXPECT_EQ (lastValues (result),
               (std::map<std::string, std::string> { { "internal", "Bool 0" }, { "pattern", "Int 5" } }));
    EXPECT_TRUE (result.all ("STATE_NOTICE").empty()) << result.output;
}

TEST_F (VarnixLv2, AHostSetsParametersWithTheNumbersItDeclaresAndTheRestIsIgnored)
{
    // One host message at sample 1000, then the host asks for the values at 3000; the state
    // saved at the end names the pattern that plays. What the host set is never sent back.
    struct Row
    {
        const char* message;
        const char* pattern;
        const char* internal;
    };
    const Row rows[] = {
        { "pattern=7:int", "7", "0" },
        { "pattern=9:float", "9", "0" }, // a host that read the bundle's older TTL
        { "pattern=3:double", "3", "0" },
        { "pattern=4:long", "4", "0" },
        { "internal=1:bool", "1", "1" },
        { "pattern=6:string", "1", "0" },
        { "pattern=http://example.org/six:urid", "1", "0" },
        { "pattern=6:tuple", "1", "0" },
        { "pattern=6:none", "1", "0" },
        { "nothing=6:int", "1", "0" },
        { "https://example.org/plugins/Other:pattern=6:int", "1", "0" },
        { "pattern=nan:float", "1", "0" },
        { "pattern=40:int", "1", "0" }, // outside the range the bundle declares
        { "pattern=0:int", "1", "0" },
        { "pattern=16:int", "16", "0" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.message);
        const auto saved = file ("set.lv2state");
        const auto result = runLilvHost ({ "--stop-at", "0", "--samples", "4096", "--block-size", "256", "--patch-set",
                                           juce::String (row.message) + "@1000", "--patch-get", "3000",
                                           "--state-out", saved.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (patchSetsOf (result, "pattern"), (std::vector<std::string> { std::string ("3000 Int ") + row.pattern }))
            << result.output;
        EXPECT_EQ (patchSetsOf (result, "internal"),
                   (std::vector<std::string> { std::string ("3000 Bool ") + row.internal }))
            << result.output;

        const auto values = unwrapXml (readLv2Chunk (saved));
        ASSERT_NE (values, nullptr);
        EXPECT_EQ (values->getStringAttribute ("patternno"), row.pattern);
    }
}

TEST_F (VarnixLv2, TheEditorSwitchingThePatternTellsTheHost)
{
    writeState (Format::lv2, file ("pattern5.lv2state"), musiciansProject (5));
    answerUpdateQuestion (dataRoot.getFolder());
    const auto result = runLilvHostWithUi ({ "--state-in", file ("pattern5.lv2state").getFullPathName(), "--stop-at",
                                             "0", "--samples", "100800", "--ui", "4800:91200", "--click",
                                             clickAt (52800, lv2PatternSlot7), "--patch-get", "96000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_EQ (result.all ("CLICK").size(), 1u) << result.output;

    const auto sets = patchSetsOf (result, "pattern");
    // The click comes a second after the UI opened: time for its window to show on a busy machine.
    ASSERT_EQ (sets.size(), 3u) << result.output;
    EXPECT_EQ (sets.front(), "0 Int 5");
    const auto switched = std::stoll (sets[1].substr (0, sets[1].find (' ')));
    EXPECT_GE (switched, 52800);
    EXPECT_LT (switched, 96000);
    EXPECT_EQ (sets[1].substr (sets[1].find (' ')), " Int 7");
    EXPECT_EQ (sets.back(), "96000 Int 7");
    EXPECT_EQ (lastValues (result)["pattern"], "Int 7");
}

TEST_F (VarnixLv2, OpeningAndClosingTheEditorAfterASaveSendsNoMessageEitherWay)
{
    // The musician switches hold on in the editor (the host hears of the change), saves,
    // closes the editor, then opens and closes it twice more. Nothing goes from the UI to the
    // plug-in at any time, and after the save the plug-in sends no parameter value and no
    // notice of a changed state: the host's project stays as it was saved, and so does the
    // state.
    writeState (Format::lv2, file ("pattern5.lv2state"), musiciansProject (5));
    answerUpdateQuestion (dataRoot.getFolder());
    // The click once the editor has painted, the save once the switch's notice was heard; the
    // editor closes a second after it, and the later openings follow as far apart as given.
    const auto at = [] (ScreenPoint point) { return juce::String (point.x) + "," + juce::String (point.y); };
    const auto result = runLilvHostWithUi (
        { "--state-in", file ("pattern5.lv2state").getFullPathName(), "--stop-at", "0", "--samples", "225600",
          "--ui", "4800:9600", "--ui", "81600:129600", "--ui", "153600:201600",
          "--step", "pixel " + at (lv2HoldButton) + " as off", "--step", "click " + at (lv2HoldButton),
          "--step", "wait " + at (lv2HoldButton) + " not off", "--step", "wait-notice",
          "--step", "save-state " + file ("saved.lv2state").getFullPathName(), "--after-steps", "48000",
          "--state-out", file ("end.lv2state").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_EQ (result.all ("UI_OPEN").size(), 3u) << result.output;
    ASSERT_EQ (result.all ("UI_CLOSED").size(), 3u) << result.output;
    ASSERT_EQ (result.all ("STATE_SAVED").size(), 2u) << result.output;
    const long long saveAt = std::stoll (result.all ("STATE_SAVED").front()["sample"]);

    // The switch was heard before the save: the checks below would see a notice.
    EXPECT_FALSE (result.all ("STATE_NOTICE").empty()) << result.output;
    EXPECT_TRUE (recordsFrom (result, "STATE_NOTICE", saveAt).empty()) << result.output;

    EXPECT_TRUE (result.all ("UI_WRITE").empty()) << result.output;
    EXPECT_TRUE (recordsFrom (result, "PATCH_SET", saveAt).empty()) << result.output;

    const auto saved = readLv2Chunk (file ("saved.lv2state"));
    ASSERT_GT (saved.getSize(), 1000u);
    EXPECT_TRUE (readLv2Chunk (file ("end.lv2state")) == saved) << "the state changed after the save";
}

TEST_F (VarnixLv2, AnEditStoredAsTheEditorClosesIsHeardBeforeTheSaveThatFollows)
{
    // The musician edits a step and closes the editor a second later, before the edit's
    // automatic store: closing stores it. The host hears of that store as the editor closes,
    // so the save that follows holds it and leaves the project clean, even a save made a
    // tenth of a second after the close: opening and closing the editor twice after it sends
    // nothing. A notice that came later would mark the just-saved project changed.
    const long long closeAt = 120000;
    for (const long long saveAt : { closeAt + 4800, closeAt + 72000 })
    {
        SCOPED_TRACE (saveAt - closeAt);
        writeState (Format::lv2, file ("pattern5.lv2state"), musiciansProject (5));
        answerUpdateQuestion (dataRoot.getFolder());
        const auto result = runLilvHostWithUi (
            { "--state-in", file ("pattern5.lv2state").getFullPathName(), "--stop-at", "0", "--samples", "360000",
              "--ui", "4800:" + juce::String (closeAt), "--ui", "216000:264000", "--ui", "288000:336000",
              "--click", clickAt (72000, lv2StepOneMode),
              "--state-out", file ("saved.lv2state").getFullPathName() + "@" + juce::String (saveAt),
              "--state-out", file ("end.lv2state").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        ASSERT_EQ (result.all ("UI_OPEN").size(), 3u) << result.output;
        ASSERT_EQ (result.all ("UI_CLOSED").size(), 3u) << result.output;

        const auto noticesAfterClose = recordsFrom (result, "STATE_NOTICE", closeAt);
        const auto noticesAfterSave = recordsFrom (result, "STATE_NOTICE", saveAt);
        EXPECT_EQ (noticesAfterClose.size() - noticesAfterSave.size(), 1u) << result.output;
        EXPECT_TRUE (noticesAfterSave.empty()) << result.output;
        EXPECT_TRUE (recordsFrom (result, "PATCH_SET", saveAt).empty()) << result.output;
        EXPECT_TRUE (result.all ("UI_WRITE").empty()) << result.output;

        const auto saved = readLv2Chunk (file ("saved.lv2state"));
        ASSERT_GT (saved.getSize(), 1000u);
        EXPECT_FALSE (saved == readLv2Chunk (file ("pattern5.lv2state"))) << "the edit did not reach the state";
        EXPECT_TRUE (readLv2Chunk (file ("end.lv2state")) == saved) << "the state changed after the save";
    }
}

namespace
{
/** A pattern's cells as a stored file may hold them, whatever wrote them: the identifier's
    cell in every stored pattern gets the value. */
struct StoredCells
{
    const char* name;
    std::vector<std::pair<const char*, float>> cells;
};

/** The musician's project with the cells given in every stored pattern, stored by the
    stand-alone edition's own processor as it writes a host's project. */
juce::MemoryBlock projectHolding (int currentPattern, const StoredCells& stored)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto project = makeProject (currentPattern);
    VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::standalone);
    processor.setStateInformation (project.getData(), (int) project.getSize());
    for (int p = 1; p <= 16; ++p)
        for (const auto& [id, value] : stored.cells)
            processor.getPatternStore().set (p, varnix::slotOffsetFor (juce::Identifier (id)), value);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}
} // namespace

TEST_F (VarnixLv2, ClosingTheEditorChangesNothingTheHostStoresWhateverThePatternHolds)
{
    // A project whose patterns hold -1 in "setscalenotes" and "setpitchrange" (the default a
    // pattern the Max device kept has there), 0, or values a stored file may hold outside a
    // field's range or no number at all. The editor is opened and closed twice while the host
    // runs (its transport stopped: the project's patterns chain into each other as they play),
    // in both formats: nothing goes from the UI to the plug-in, the plug-in sends no
    // parameter value, gesture or notice of a changed state from the opening on, and the state
    // the host saves at the end is the one it saved before the first opening, byte for byte.
    // Before, closing the editor stored the pattern (its cells counted as an edit where they
    // differed from the engine, which holds nothing of them) and told the host: Ardour marked
    // the project modified at every close.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const StoredCells cases[] = {
        { "-1 in setscalenotes and setpitchrange", { { "setscalenotes", -1.0f }, { "setpitchrange", -1.0f } } },
        { "0 in setscalenotes and setpitchrange", { { "setscalenotes", 0.0f }, { "setpitchrange", 0.0f } } },
        { "values outside the fields' ranges, between two steps, no number",
          { { "setscalenotes", -1.0f }, { "setpitchrange", 7.5f }, { "velocityrangemax", 2.5f }, { "1i3", -3.0f },
            { "swing", 0.123457f }, { "1b2", nan }, { "1w1", 0.5f } } },
    };

    for (const auto& stored : cases)
    {
        SCOPED_TRACE (stored.name);
        for (const auto& cell : stored.cells)
            ASSERT_GE (varnix::slotOffsetFor (juce::Identifier (cell.first)), 0) << cell.first;
        const auto chunk = projectHolding (5, stored);
        ASSERT_GT (chunk.getSize(), 1000u);
        writeState (Format::lv2, file ("project.lv2state"), chunk);
        writeState (Format::vst3, file ("project.vst3state"), chunk);
        answerUpdateQuestion (dataRoot.getFolder());

        // LV2: the UI open from 0.1 s to 1.1 s and from 2 s to 3 s (each time once it painted).
        const auto lv2 = runLilvHostWithUi (
            { "--state-in", file ("project.lv2state").getFullPathName(), "--stop-at", "0", "--samples", "192000",
              "--ui", "4800:52800", "--ui", "96000:144000",
              "--state-out", file ("before.lv2state").getFullPathName() + "@4800",
              "--state-out", file ("after.lv2state").getFullPathName() });
        ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
        ASSERT_EQ (lv2.all ("UI_OPEN").size(), 2u) << lv2.output;
        ASSERT_EQ (lv2.all ("UI_CLOSED").size(), 2u) << lv2.output;
        EXPECT_TRUE (lv2.all ("UI_WRITE").empty()) << lv2.output;
        EXPECT_TRUE (lv2.all ("STATE_NOTICE").empty()) << lv2.output;
        EXPECT_TRUE (recordsFrom (lv2, "PATCH_SET", 4800).empty()) << lv2.output;
        const auto before = readLv2Chunk (file ("before.lv2state"));
        ASSERT_GT (before.getSize(), 1000u);
        EXPECT_TRUE (readLv2Chunk (file ("after.lv2state")) == before) << "the LV2 state changed";

        // VST3: the editor open twice for a second, a second apart; the state read as a host
        // saving its project reads it, all along.
        const auto vst3 = runHostThrough (
            { VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST,
            { "--state-in", file ("project.vst3state").getFullPathName(), "--stopped", "--realtime", "--samples", "220500",
              "--editor-during", "4410:48510", "--editor-cycles", "2", "--editor-size", "1092x800", "--watch-state",
              "--state-out", file ("after.vst3state").getFullPathName() });
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        ASSERT_EQ (vst3.all ("EDITOR_CLOSED").size(), 2u) << vst3.output;
        for (const auto* kind : { "PLUGIN_EDIT", "PLUGIN_GESTURE", "PLUGIN_DIRTY", "STATE_CHANGED" })
            EXPECT_TRUE (vst3.all (kind).empty()) << kind << "\n" << vst3.output;
        EXPECT_TRUE (withoutWrapperTrailer (readComponentState (file ("after.vst3state"))) == before)
            << "the VST3 state differs from the LV2 state before the editor opened";
    }
}

//==============================================================================
// The host's time, whatever the format and however often the host gives its position: after
// a jump, a locate or a bypass the notes come as from a host that started playing there.

namespace
{
/** How a host gives its transport: the project's VST3 host (a position every block), the lilv
    host with a position every block, or only where the transport changes (as jalv does); an
    LV2 position with time:beat, or by the bar alone (time:bar and time:barBeat, no time:beat),
    as some hosts send it. */
struct TimedHost
{
    const char* name;
    bool lilv;
    bool positionAtChanges;
    bool positionAsBars;
};

const TimedHost timedHosts[] = {
    { "VST3, a position every block", false, false, false },
    { "LV2 in the lilv host, a position every block", true, false, false },
    { "LV2 in the lilv host, a position where the transport changes", true, true, false },
    { "LV2 in the lilv host, a position by the bar every block", true, false, true },
    { "LV2 in the lilv host, a position by the bar where the transport changes", true, true, true },
};

constexpr long long samplesPerBeat = 24000; // 120 bpm at 48 kHz

/** A run at 120 bpm and 48 kHz of this many samples, the transport at frame startFrame at
    sample 0 and stopping 3,000 samples before the end, with further options. */
HostResult runTimed (const TimedHost& host, long long samples, long long startFrame, juce::StringArray options)
{
    options.addArray ({ "--sample-rate", "48000", "--tempo", "120", "--samples", juce::String (samples), "--stop-at",
                        juce::String (samples - 3000) });
    if (host.lilv)
    {
        options.addArray ({ "--start-frame", juce::String (startFrame) });
        if (host.positionAtChanges)
            options.add ("--position-at-changes");
        if (host.positionAsBars)
            options.add ("--position-as-bars");
        return runLilvHost (options);
    }
    options.addArray ({ "--position", juce::String ((double) startFrame / (double) samplesPerBeat, 17) });
    return runHost (VARNIX_BUNDLE_VARNIXVST, options);
}

std::vector<long long> from (const std::vector<long long>& samples, long long first, long long shift = 0)
{
    std::vector<long long> result;
    for (const auto s : samples)
        if (s >= first)
            result.push_back (s + shift);
    return result;
}
} // namespace

TEST_F (VarnixLv2, AfterAJumpOrABypassTheNotesComeAsFromAHostThatStartedThere)
{
    struct Event
    {
        const char* name;
        long long sample; // a block starts here
        long long frames; // the transport's jump there
        bool bypass;      // bypassed from 96,000 on, enabled again at the sample
    };
    const Event events[] = {
        { "a jump forward by a beat and a quarter", 120000, 30000, false },
        { "a jump back past two beats", 120000, -50000, false },
        // Less than a step: the host playing on, on its grid (no start).
        { "a jump of one block (a dropout) at block 280", 280 * 512, 512, false },
        { "a jump of two blocks at block 280", 280 * 512, 1024, false },
        { "a locate to a sample on no step", 120000, 150256 - 120000, false },
        { "a jump back onto a beat", 121000, -25000, false },
        { "a bypass, enabled again a fifth of a beat past a sixteenth", 122400, 0, true },
        { "a bypass, enabled again on a beat", 144000, 0, true },
    };
    constexpr long long length = 288000;

    for (const auto& host : timedHosts)
    {
        const auto plain = runTimed (host, length, 0, {});
        ASSERT_EQ (plain.exitCode, 0) << plain.output;
        const auto plainNotes = notesOf (midiOut (plain), 1, 60).first;
        ASSERT_EQ (plainNotes.size(), (size_t) (length / 6000)) << host.name << plain.output;

        for (const auto& event : events)
        {
            SCOPED_TRACE (std::string (host.name) + ", " + event.name);
            juce::StringArray options;
            if (event.bypass)
                options.addArray ({ host.lilv ? "--control" : "--param-norm", host.lilv ? "enabled=0@96000" : "Bypass=1@96000",
                                    host.lilv ? "--control" : "--param-norm",
                                    (host.lilv ? "enabled=1@" : "Bypass=0@") + juce::String (event.sample) });
            else
                options.addArray ({ "--jump", juce::String (event.sample) + ":" + juce::String (event.frames) });
            const auto result = runTimed (host, length, 0, options);
            ASSERT_EQ (result.exitCode, 0) << result.output;

            // The reference: a host that plays from the event's position at its sample 0.
            const auto target = event.sample + event.frames;
            const auto reference = runTimed (host, length - event.sample, target, {});
            ASSERT_EQ (reference.exitCode, 0) << reference.output;
            // A host that starts there: the notes on the host's sixteenths from its next beat
            // at the latest.
            const auto referenceNotes = notesOf (midiOut (reference), 1, 60).first;
            ASSERT_FALSE (referenceNotes.empty()) << reference.output;
            EXPECT_LE (referenceNotes.front(), (samplesPerBeat - target % samplesPerBeat) % samplesPerBeat)
                << "start at frame " << target;
            for (const auto s : referenceNotes)
                EXPECT_EQ ((s + target) % 6000, 0) << "start at frame " << target << ", note at " << s;

            const auto played = midiOut (result);
            const auto notes = notesOf (played, 1, 60).first;
            const auto before = event.bypass ? 96000 : event.sample;
            std::vector<long long> expected;
            for (const auto s : plainNotes)
                if (s < before)
                    expected.push_back (s);
            const bool playsOn = !event.bypass && std::abs (event.frames) < 6000;
            if (playsOn)
            {
                // A move of less than a step: the host's sixteenths from the event on; one it
                // skipped over plays at the event's sample.
                bool skipped = false;
                for (long long g = event.sample; g < event.sample + event.frames; ++g)
                    skipped = skipped || g % 6000 == 0;
                if (skipped)
                    expected.push_back (event.sample);
                for (long long s = event.sample; s <= plainNotes.back(); ++s) // as far as the run plays
                    if ((s + event.frames) % 6000 == 0)
                        expected.push_back (s);
            }
            else
            {
                for (const auto s : from (referenceNotes, 0, event.sample))
                    expected.push_back (s);
            }
            ASSERT_GT (expected.size(), 20u);
            EXPECT_EQ (notes, expected) << "notes " << notes.size() << " (last " << notes.back() << "), expected "
                                        << expected.size() << " (last " << expected.back() << ")\n" << result.output;
            EXPECT_TRUE (hangingNotes (played).empty()) << result.output;

            // On the host's grid: every note after the event on a sixteenth of the host's time
            // (but one a small move skipped over, at the event's sample).
            for (const auto s : from (notes, event.sample))
            {
                if (!(playsOn && s == event.sample))
                    EXPECT_EQ ((s + event.frames) % 6000, 0) << "note at " << s;
            }
        }
    }
}

TEST_F (VarnixLv2, ANotePressedWhileBypassedEndsWhenTheHostEndsIt)
{
    // Thru off (the default) passes none of the host's notes while the plug-in plays; the key
    // pressed while the plug-in is bypassed is released after it plays again, in the block in
    // which it plays again (which may count as a transport start) or later.
    struct Release
    {
        const char* name;
        long long enableAt;
        long long offAt;
    };
    const Release releases[] = {
        { "released later", 48000, 72000 },
        { "released in the block that plays again", 48000, 48100 },
        { "released at once as the plug-in plays again", 48000, 48000 },
    };
    struct Host
    {
        const char* name;
        bool lilv;
        const char* bundle;
    };
    const Host hosts[] = {
        { "VarnixVST.vst3", false, VARNIX_BUNDLE_VARNIXVST },
        { "Varnix.vst3", false, VARNIX_BUNDLE_VARNIX },
        { "VarnixVST.lv2 in the lilv host", true, VARNIX_BUNDLE_VARNIXVST_LV2 },
        { "VarnixVST.lv2 in the lilv host, a position where the transport changes", true, VARNIX_BUNDLE_VARNIXVST_LV2 },
    };

    for (const auto& host : hosts)
    {
        for (const auto& release : releases)
        {
            SCOPED_TRACE (std::string (host.name) + ", " + release.name);
            juce::StringArray options { "--sample-rate", "48000", "--tempo", "120", "--samples", "96000",
                                        "--stop-at", "90000", "--midi-in", "30000:90 40 64",
                                        "--midi-in", juce::String (release.offAt) + ":80 40 00" };
            if (host.lilv)
            {
                options.addArray ({ "--control", "enabled=0@24000", "--control",
                                    "enabled=1@" + juce::String (release.enableAt) });
                if (juce::String (host.name).contains ("changes"))
                    options.add ("--position-at-changes");
            }
            else
            {
                options.addArray ({ "--param-norm", "Bypass=1@24000", "--param-norm",
                                    "Bypass=0@" + juce::String (release.enableAt) });
            }
            const auto result = host.lilv ? runLilvHost (options) : runHost (host.bundle, options);
            ASSERT_EQ (result.exitCode, 0) << result.output;

            const auto played = midiOut (result);
            const auto [ons, offs] = notesOf (played, 1, 0x40);
            EXPECT_EQ (ons, std::vector<long long> { 30000 }) << result.output;
            EXPECT_EQ (offs, std::vector<long long> { release.offAt }) << result.output;
            EXPECT_TRUE (hangingNotes (played).empty()) << result.output;
        }
    }
}

TEST_F (VarnixLv2, ANoteOffThePlugInNeverSawTheNoteOnOfPassesThrough)
{
    // Thru off (the default). The host deactivates the plug-in from 24,000 to 48,000 (it runs
    // it no more and passes its MIDI on, as Ardour does); a key pressed meanwhile is released
    // after the plug-in is active again: its note-off passes through, so that the note ends
    // behind the plug-in. A key the plug-in took after that keeps its note-off, as thru says.
    struct Release
    {
        const char* name;
        long long offAt;
    };
    const Release releases[] = {
        { "released later", 72000 },
        { "released in the first block after the activation", 48100 },
        { "released as the plug-in is activated", 48000 },
    };
    struct Host
    {
        const char* name;
        bool lilv;
    };
    const Host hosts[] = { { "VarnixVST.vst3", false }, { "VarnixVST.lv2 in the lilv host", true } };

    for (const auto& host : hosts)
    {
        for (const auto& release : releases)
        {
            SCOPED_TRACE (std::string (host.name) + ", " + release.name);
            const juce::StringArray options { "--sample-rate", "48000", "--tempo", "120", "--samples", "96000",
                                              "--stop-at", "90000", "--deactivate", "24000:48000",
                                              "--midi-in", "30000:90 40 64",
                                              "--midi-in", juce::String (release.offAt) + ":80 40 00",
                                              "--midi-in", "50000:90 42 64", "--midi-in", "70000:80 42 00" };
            const auto result = host.lilv ? runLilvHost (options) : runHost (VARNIX_BUNDLE_VARNIXVST, options);
            ASSERT_EQ (result.exitCode, 0) << result.output;

            const auto played = midiOut (result);
            const auto [ons, offs] = notesOf (played, 1, 0x40);
            EXPECT_EQ (ons, std::vector<long long> { 30000 }) << result.output;
            EXPECT_EQ (offs, std::vector<long long> { release.offAt }) << result.output;
            const auto taken = notesOf (played, 1, 0x42);
            EXPECT_TRUE (taken.first.empty() && taken.second.empty()) << result.output;
            EXPECT_TRUE (hangingNotes (played).empty()) << result.output;
        }
    }
}

TEST_F (VarnixLv2, AValueWithoutRoomInTheOutputGoesOutWithTheNextBlockThatHasRoom)
{
    // A fresh instance, the host asking for every value at 1024 (blocks of 256), the output's
    // room (the chunk's size) cut down meanwhile: 40 bytes hold a sequence's header and no
    // patch:Set (72 bytes), 96 bytes one. A value goes out once, with the first block that
    // has room for it, and never before its block.
    struct Row
    {
        const char* name;
        juce::StringArray rooms;
        const char* internalAt;
        const char* patternAt;
    };
    const Row rows[] = {
        { "room for both", {}, "1024", "1024" },
        { "no room until 2048", { "--output-room", "40@0", "--output-room", "100000@2048" }, "2048", "2048" },
        { "room for one per block", { "--output-room", "96@0" }, "1024", "1280" },
        { "no room at all", { "--output-room", "40@0" }, nullptr, nullptr },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto options = juce::StringArray { "--stop-at", "0", "--samples", "4096", "--block-size", "256", "--patch-get", "1024" };
        options.addArray (row.rooms);
        const auto result = runLilvHost (options);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto expected = [] (const char* sample, const char* value)
        {
            return sample == nullptr ? std::vector<std::string>() : std::vector<std::string> { std::string (sample) + " " + value };
        };
        EXPECT_EQ (patchSetsOf (result, "internal"), expected (row.internalAt, "Bool 0")) << result.output;
        EXPECT_EQ (patchSetsOf (result, "pattern"), expected (row.patternAt, "Int 1")) << result.output;
    }
}

TEST_F (VarnixLv2, TheUiOffersNoDeprecatedInterface)
{
    // What a host (or a checker of bundles) finds when it asks the UI for its extension data:
    // the idle and options interfaces, and not ui:resize, which LV2 deprecates.
    void* library = dlopen ((juce::String (VARNIX_BUNDLE_VARNIXVST_LV2) + "/libVarnixVST.so").toRawUTF8(),
                            RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using DescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    const auto find = reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (find, nullptr);
    const auto* ui = find (0);
    ASSERT_NE (ui, nullptr);
    ASSERT_NE (ui->extension_data, nullptr);

    EXPECT_EQ (ui->extension_data (LV2_UI__resize), nullptr);
    EXPECT_NE (ui->extension_data (LV2_UI__idleInterface), nullptr);
    EXPECT_NE (ui->extension_data (LV2_OPTIONS__interface), nullptr);
    // The library stays loaded: JUCE's process-wide objects in it may outlive the call.
}

TEST_F (VarnixLv2, AnInstanceFreedOnAWorkerWhileAnotherHasItsWindowOpenNeedsNoIdleCall)
{
    // The host shows the UI of one instance, makes a second, and frees that on a worker
    // thread while its UI thread waits for the worker (as hosts free instances off their UI
    // thread). The UI thread runs no idle call while it waits, up to five seconds; only if the
    // free has not finished by then does it idle the window until it has. The free must not
    // have needed that.
    const auto result = runLilvHostWithUi ({ "--stop-at", "0", "--samples", "48000", "--ui", "4800:43200",
                                             "--free-on-worker", "24000" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The record comes once the free has finished.
    auto frees = result.all ("FREE_ON_WORKER");
    ASSERT_EQ (frees.size(), 1u) << result.output;
    EXPECT_EQ (frees[0]["ui_open"], "1") << result.output;
    EXPECT_EQ (frees[0]["idle_needed"], "0") << "the free waited for the UI's idle call, after "
                                             << frees[0]["waited_ms"] << " ms\n" << result.output;
    ASSERT_EQ (result.all ("UI_CLOSED").size(), 1u) << result.output;
}

// What a VST3 host sees of Varnix.vst3 and VarnixVST.vst3, through the
// headless host.
#include "HostRunner.h"

using namespace bundletest;

namespace
{
class VarnixBundle : public ::testing::Test
{
protected:
    ScopedDataRoot dataRoot;
};

int countParametersNamedLike (const HostResult& result, const std::string& prefix)
{
    int count = 0;

    for (auto& record : result.all ("PARAM"))
        if (record["name"].rfind (prefix, 0) == 0)
            ++count;

    return count;
}
} // namespace

//==============================================================================
TEST_F (VarnixBundle, MaxForLiveEditionIdentityBusesAndMidi)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto plugin = result.one ("PLUGIN");
    EXPECT_EQ (plugin["name"], "VARNIX");
    EXPECT_EQ (plugin["vendor"], "Morvelquintas");
    EXPECT_EQ (plugin["version"], "1.5.11");
    EXPECT_EQ (plugin["category"], "Instrument|Synth");
    EXPECT_EQ (plugin["format"], "VST3");

    auto buses = result.all ("BUS");
    ASSERT_EQ (buses.size(), 2u) << result.output;
    EXPECT_EQ (buses[0]["dir"], "in");
    EXPECT_EQ (buses[0]["name"], "Input");
    EXPECT_EQ (buses[0]["channels"], "2");
    EXPECT_EQ (buses[1]["dir"], "out");
    EXPECT_EQ (buses[1]["name"], "Output");
    EXPECT_EQ (buses[1]["channels"], "2");

    auto midi = result.one ("MIDI");
    EXPECT_EQ (midi["in"], "1");
    EXPECT_EQ (midi["out"], "1");
}

TEST_F (VarnixBundle, MaxForLiveEditionFactoryRecords)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--factory" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto exports = result.one ("EXPORTS");
    EXPECT_EQ (exports["GetPluginFactory"], "1");

    auto factory = result.one ("FACTORY");
    EXPECT_EQ (factory["vendor"], "Morvelquintas");
    EXPECT_EQ (factory["flags"], "16");

    auto classes = result.all ("CLASS");
    ASSERT_EQ (classes.size(), 2u) << result.output;

    struct Expected
    {
        const char* category;
        const char* cid;
    };
    const Expected expected[] = { { "Audio Module Class", "ABCDEF01-9182FAEB-4D616E75-56747A62" },
                                  { "Component Controller Class", "ABCDEF01-1234ABCD-4D616E75-56747A62" } };

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);
        EXPECT_EQ (classes[i]["category"], expected[i].category);
        EXPECT_EQ (classes[i]["cid"], expected[i].cid);
        EXPECT_EQ (classes[i]["name"], "VARNIX");
        EXPECT_EQ (classes[i]["flags"], "2");
        EXPECT_EQ (classes[i]["subcategories"], "Instrument|Synth");
        EXPECT_EQ (classes[i]["vendor"], "Morvelquintas");
        EXPECT_EQ (classes[i]["version"], "1.5.11");
        EXPECT_EQ (classes[i]["sdk"], "VST 3.7.2");
        EXPECT_EQ (classes[i]["cardinality"], "2147483647");
    }

    auto eventBuses = result.all ("EVENTBUS");
    ASSERT_EQ (eventBuses.size(), 2u) << result.output;
    EXPECT_EQ (eventBuses[0]["dir"], "in");
    EXPECT_EQ (eventBuses[0]["name"], "MIDI Input");
    EXPECT_EQ (eventBuses[1]["dir"], "out");
    EXPECT_EQ (eventBuses[1]["name"], "MIDI Output");
}

TEST_F (VarnixBundle, MaxForLiveEditionParameters)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto params = result.all ("PARAM");
    ASSERT_GE (params.size(), 2u) << result.output;

    // Index order is creation order; the VST3 id is the hash of the string id.
    EXPECT_EQ (params[0]["name"], "DeviceId");
    EXPECT_EQ (params[0]["vstid"], vstIdOf ("deviceid"));
    EXPECT_EQ (params[0]["minText"], "0");
    EXPECT_EQ (params[0]["maxText"], "1000");
    EXPECT_EQ (params[0]["defaultText"], "0");
    EXPECT_EQ (params[0]["default"], "0.000000");
    EXPECT_EQ (params[0]["automatable"], "1");

    EXPECT_EQ (params[1]["name"], "Pattern");
    EXPECT_EQ (params[1]["vstid"], vstIdOf ("pattern"));
    EXPECT_EQ (params[1]["minText"], "0");
    EXPECT_EQ (params[1]["maxText"], "100");
    EXPECT_EQ (params[1]["defaultText"], "1");
    EXPECT_EQ (params[1]["default"], "0.010000");
    // Continuous to the host, as the Max device has always set it (no step count).
    EXPECT_EQ (params[1]["discrete"], "0");

    // Besides the wrapper's own bypass, nothing else: no MIDI-controller parameters.
    EXPECT_EQ (params.size(), 3u) << result.output;
    EXPECT_EQ (result.named ("PARAM", "Bypass")["index"], "2");
    EXPECT_EQ (countParametersNamedLike (result, "MIDI CC"), 0);
}

TEST_F (VarnixBundle, MaxForLiveEditionTakesHostParameterValues)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "1024", "--block-size", "256", "--param",
                                                   "deviceid=7@0", "--param", "pattern=12@300", "--values" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto values = result.all ("VALUE");
    ASSERT_EQ (values.size(), 6u) << result.output; // before and after the run
    EXPECT_EQ (values[0]["text"], "0");
    EXPECT_EQ (values[1]["text"], "1");
    EXPECT_EQ (values[3]["name"], "DeviceId");
    EXPECT_EQ (values[3]["text"], "7");
    EXPECT_EQ (values[4]["name"], "Pattern");
    EXPECT_EQ (values[4]["text"], "12");
}

TEST_F (VarnixBundle, MaxForLiveEditionPassesNoIncomingMidiToTheHost)
{
    // The host receives only MIDI the plug-in generates, never its input. Without
    // the transport signal nothing is generated.
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "4096", "--midi-in", "0:90 3C 64", "--midi-in",
                                                   "1000:80 3C 00", "--midi-in", "3000:B0 07 64" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto run = result.one ("RUN");
    EXPECT_EQ (run["samples"], "4096");
    EXPECT_EQ (run["midi_in"], "3");
    EXPECT_EQ (run["midi_out"], "0");
    EXPECT_TRUE (result.all ("MIDI_OUT").empty()) << result.output;
}

TEST_F (VarnixBundle, MaxForLiveEditionHostStateRestoresNoParameterValues)
{
    // The Max device keeps this edition's state: what the host saves of the
    // plug-in carries none of it, so a restored instance keeps its defaults.
    auto state = dataRoot.getFolder().getChildFile ("varnix.state");
    auto saved =
        runHost (VARNIX_BUNDLE_VARNIX, { "--samples", "512", "--param", "deviceid=7@0", "--param",
                                         "pattern=5@0", "--values", "--state-out", state.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    ASSERT_EQ (saved.all ("VALUE").size(), 6u) << saved.output;
    EXPECT_EQ (saved.all ("VALUE")[3]["text"], "7");
    ASSERT_TRUE (state.existsAsFile());

    auto restored = runHost (VARNIX_BUNDLE_VARNIX, { "--state-in", state.getFullPathName(), "--values" });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    EXPECT_EQ (restored.named ("VALUE", "DeviceId")["text"], "0");
    EXPECT_EQ (restored.named ("VALUE", "Pattern")["text"], "1");
}

//==============================================================================
TEST_F (VarnixBundle, StandaloneEditionIdentityAndFactoryRecords)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIXVST, { "--factory", "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto plugin = result.one ("PLUGIN");
    EXPECT_EQ (plugin["name"], "VarnixVST");
    EXPECT_EQ (plugin["vendor"], "Morvelquintas");
    EXPECT_EQ (plugin["version"], "1.5.11");

    auto classes = result.all ("CLASS");
    ASSERT_EQ (classes.size(), 2u) << result.output;
    EXPECT_EQ (classes[0]["name"], "VarnixVST");
    EXPECT_EQ (classes[0]["cid"], "ABCDEF01-9182FAEB-4D616E75-50696F62");
    EXPECT_EQ (classes[1]["name"], "VarnixVST");
    EXPECT_EQ (classes[1]["cid"], "ABCDEF01-1234ABCD-4D616E75-50696F62");
    EXPECT_EQ (classes[0]["flags"], "2");
    EXPECT_EQ (classes[0]["subcategories"], "Instrument|Synth");

    auto buses = result.all ("BUS");
    ASSERT_EQ (buses.size(), 2u) << result.output;
    EXPECT_EQ (buses[0]["name"], "Input");
    EXPECT_EQ (buses[0]["channels"], "2");
    EXPECT_EQ (buses[1]["name"], "Output");
    EXPECT_EQ (buses[1]["channels"], "2");

    auto midi = result.one ("MIDI");
    EXPECT_EQ (midi["in"], "1");
    EXPECT_EQ (midi["out"], "1");
}

TEST_F (VarnixBundle, StandaloneEditionParameters)
{
    auto result = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto params = result.all ("PARAM");
    ASSERT_GE (params.size(), 3u) << result.output;

    EXPECT_EQ (params[0]["name"], "Internal");
    EXPECT_EQ (params[0]["vstid"], vstIdOf ("internal"));
    EXPECT_EQ (params[0]["steps"], "2");
    EXPECT_EQ (params[0]["defaultText"], "Off");
    EXPECT_EQ (params[0]["default"], "0.000000");

    EXPECT_EQ (params[1]["name"], "Pattern");
    EXPECT_EQ (params[1]["vstid"], vstIdOf ("pattern"));
    EXPECT_EQ (params[1]["minText"], "1");
    EXPECT_EQ (params[1]["maxText"], "16");
    EXPECT_EQ (params[1]["defaultText"], "1");
    EXPECT_EQ (params[1]["default"], "0.000000");
    // One step per pattern (a VST3 step count of 15), as "Internal" has its two.
    EXPECT_EQ (params[1]["steps"], "16");
    EXPECT_EQ (params[1]["discrete"], "1");
    EXPECT_EQ (params[0]["discrete"], "1");

    for (auto& param : params)
        EXPECT_NE (param["name"], "DeviceId");

    // This edition's wrapper publishes its MIDI-controller parameters:
    // 128 controllers, aftertouch and pitch bend on each of 16 channels.
    EXPECT_EQ (countParametersNamedLike (result, "MIDI CC"), 16 * 130);
}

//==============================================================================
TEST_F (VarnixBundle, AHostValueThatIsNoNumberLeavesEachParameterAtItsValueAndThePatternPlaying)
{
    // A damaged project or automation gone wrong: the host sends a parameter NaN or an
    // infinity, once before the first block (JUCE's wrapper then hands it to the parameter
    // from its controller and again from the audio thread's parameter changes) and once
    // while the pattern plays (from the audio thread). Each parameter of each edition was
    // given a value of its own first. The run is in real time, so that the plug-in's message
    // thread tells the host which value it kept before the host reads the values back.
    struct Edition
    {
        const char* bundle;
        juce::StringArray options; // the values given first and what makes the pattern play
        juce::StringArray parameters;
    };
    const Edition editions[] {
        { VARNIX_BUNDLE_VARNIX, { "--transport", "--param", "deviceid=9@0", "--param", "pattern=3@0" },
          { "deviceid", "pattern" } },
        { VARNIX_BUNDLE_VARNIXVST, { "--param", "pattern=3@0", "--param", "internal=1@0" }, { "internal", "pattern" } },
    };
    const juce::StringArray run { "--realtime", "--samples", "33075", "--values" };

    const auto values = [] (const HostResult& result)
    {
        // The values after the run: the plug-in's own parameters, before JUCE's bypass.
        std::map<std::string, std::string> texts;
        for (const auto& record : result.all ("VALUE"))
            if (record["name"] != "Bypass" && record["name"].rfind ("MIDI CC", 0) != 0)
                texts[record["name"]] = record["value"] + " " + record["text"];
        return texts;
    };
    const auto midiOut = [] (const HostResult& result)
    {
        std::vector<std::string> events;
        for (const auto& record : result.all ("MIDI_OUT"))
            events.push_back (record["sample"] + ": " + record["bytes"]);
        return events;
    };

    for (const auto& edition : editions)
    {
        auto options = edition.options;
        options.addArray (run);
        const auto reference = runHost (edition.bundle, options);
        ASSERT_EQ (reference.exitCode, 0) << reference.output;
        ASSERT_FALSE (midiOut (reference).empty()) << "the pattern plays:\n" << reference.output;
        const auto expected = values (reference);
        ASSERT_EQ (expected.size(), 2u) << reference.output;

        for (const auto& parameter : edition.parameters)
        {
            for (const char* bad : { "nan", "inf", "-inf" })
            {
                SCOPED_TRACE (juce::String (edition.bundle).fromLastOccurrenceOf ("/", false, false) + " " +
                              parameter + "=" + bad);
                auto withBadValue = options;
                withBadValue.addArray ({ "--param-norm", parameter + "=" + bad + "@0", "--param-norm",
                                         parameter + "=" + bad + "@11025" });
                const auto result = runHost (edition.bundle, withBadValue);
                ASSERT_EQ (result.exitCode, 0) << result.output;

                // Every parameter reads its last value back, as a number and as text...
                EXPECT_EQ (values (result), expected) << result.output;
                // ...and the pattern played on as it would have.
                EXPECT_EQ (midiOut (result), midiOut (reference)) << result.output;
                // The host was told the kept value without a gesture, which a host recording
                // automation would take for the user's edit. (JUCE's hosting reads all values
                // back for it, which its listeners hear as PLUGIN_EDIT lines.)
                EXPECT_EQ (result.all ("PLUGIN_GESTURE").size(), reference.all ("PLUGIN_GESTURE").size())
                    << result.output;
            }
        }
    }
}

TEST_F (VarnixBundle, AHostValueThatIsNoNumberLeavesTheWrappersBypassAndMidiControllerParametersAsTheyWere)
{
    // The VST3 wrapper's own parameters: "Bypass" of each edition, and the stand-alone
    // edition's "MIDI CC n|m" parameters, which turn a host's value into a controller. A NaN
    // or an infinity from the host, before the first block and while the pattern plays,
    // bypasses nothing, sends no controller and reads back as the value the parameter had.
    struct Case
    {
        const char* bundle;
        juce::StringArray options; // what makes the pattern play
        std::vector<std::string> parameters;
    };
    const Case cases[] {
        { VARNIX_BUNDLE_VARNIX, { "--transport", "--param", "deviceid=9@0", "--param", "pattern=3@0" }, { "Bypass" } },
        { VARNIX_BUNDLE_VARNIXVST, { "--param", "pattern=3@0" }, { "Bypass", "MIDI CC 0|1", "MIDI CC 15|7" } },
    };
    const juce::StringArray run { "--realtime", "--samples", "33075", "--values" };
    const auto midiOut = [] (const HostResult& result)
    {
        std::vector<std::string> events;
        for (const auto& record : result.all ("MIDI_OUT"))
            events.push_back (record["sample"] + ": " + record["bytes"]);
        return events;
    };

    for (const auto& c : cases)
    {
        auto options = c.options;
        options.addArray (run);
        const auto reference = runHost (c.bundle, options);
        ASSERT_EQ (reference.exitCode, 0) << reference.output;
        ASSERT_FALSE (midiOut (reference).empty()) << "the pattern plays:\n" << reference.output;

        for (const auto& parameter : c.parameters)
        {
            const auto before = reference.lastNamed ("VALUE", parameter);
            ASSERT_EQ (before["value"], "0.000000") << reference.output;

            for (const char* bad : { "nan", "inf", "-inf" })
            {
                SCOPED_TRACE (juce::String (c.bundle).fromLastOccurrenceOf ("/", false, false) + " " + parameter + "=" + bad);
                auto withBadValue = options;
                withBadValue.addArray ({ "--param-norm", parameter + "=" + bad + "@0", "--param-norm",
                                         parameter + "=" + bad + "@11025" });
                const auto result = runHost (c.bundle, withBadValue);
                ASSERT_EQ (result.exitCode, 0) << result.output;

                const auto after = result.lastNamed ("VALUE", parameter);
                EXPECT_EQ (after["value"], before["value"]) << result.output;
                EXPECT_EQ (after["text"], before["text"]) << result.output;
                // Not bypassed, no controller of its own: the pattern played as it would have.
                EXPECT_EQ (midiOut (result), midiOut (reference)) << result.output;
            }
        }
    }
}

TEST_F (VarnixBundle, RestoresAndValuesThatAreNoNumberReachTheHostOnItsThreadOncePerCause)
{
    // The host checks (its JUCE hosting is built with its assertions) that a plug-in calls
    // restartComponent on the host's message thread; it logs one made elsewhere as a
    // JUCE_ASSERTION record (juce_VST3PluginFormat.cpp, restartComponent). No editor
    // is open: on Linux JUCE's messages then run on a thread of the plug-in's own, which is
    // not the host's. The run is in real time, so that whatever the plug-in posts runs while
    // the host plays. Causes: the load (JUCE's hosting hands the controller its state), each
    // restore, and each value the plug-in refuses.
    const auto state = dataRoot.getFolder().getChildFile ("project.vst3state");
    const auto saved = runHost (VARNIX_BUNDLE_VARNIXVST, { "--param", "pattern=3@0", "--samples", "512",
                                                           "--state-out", state.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_TRUE (saved.all ("JUCE_ASSERTION").empty()) << saved.output;

    struct Row
    {
        const char* name;
        const char* bundle;
        juce::StringArray options;
        size_t causes;
    };
    juce::StringArray sweep;
    for (const char* parameter : { "pattern", "internal", "Bypass", "MIDI CC 0|1", "MIDI CC 15|7" })
        for (const char* bad : { "nan", "inf", "-inf" })
            for (const char* sample : { "0", "11025" })
                sweep.addArray ({ "--param-norm", juce::String (parameter) + "=" + bad + "@" + sample });
    juce::StringArray maxSweep;
    for (const char* parameter : { "deviceid", "pattern", "Bypass" })
        for (const char* bad : { "nan", "inf", "-inf" })
            maxSweep.addArray ({ "--param-norm", juce::String (parameter) + "=" + bad + "@11025" });

    const Row rows[] = {
        { "VarnixVST, a restore before the run and one while it plays", VARNIX_BUNDLE_VARNIXVST,
          { "--state-in", state.getFullPathName(), "--restore", state.getFullPathName() + "@11025" }, 3 },
        { "VarnixVST, every value that is no number, before the run and while it plays", VARNIX_BUNDLE_VARNIXVST,
          sweep, 1 + 30 },
        { "Varnix, every value that is no number while it plays", VARNIX_BUNDLE_VARNIX,
          maxSweep, 1 + 9 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto options = row.options;
        options.addArray ({ "--realtime", "--samples", "33075" });
        const auto result = runHost (row.bundle, options);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        ASSERT_EQ (result.all ("RUN").size(), 1u) << result.output;
        EXPECT_TRUE (result.all ("JUCE_ASSERTION").empty()) << result.output;

        const auto restarts = result.all ("PLUGIN_RESTART").size();
        EXPECT_GE (restarts, 1u) << result.output;
        EXPECT_LE (restarts, row.causes) << result.output;
    }
}

// The Windows bundles in the Windows build of the headless host, run under Wine, side by
// side with the Linux bundles in the Linux host: the same input gives the same MIDI, the
// same state bytes and the same parameters; the Windows editor opens, paints and closes.
// The whole program runs on a virtual display of its own (Wine's windows need one).
#include "bundle/HostRunner.h"
#include "windows/WineSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <set>

using namespace bundletest;
using winetest::windowsPath;

namespace
{
/** One bundle as built for each system, and what makes its default pattern play. */
struct Edition
{
    const char* name;
    const char* linuxBundle;
    const char* windowsBundle;
    /** The options of a run that plays: the Max device edition follows the transport signal
        on its input, the stand-alone edition the host's play head. */
    juce::StringArray playOptions;
    /** A change a user makes after the stop, so that the state is not the fresh one. */
    juce::StringArray editOptions;
};

// 120 bpm at 48 kHz, 512-sample blocks: a sixteenth is 6000 samples. The host stops at
// sample 100000 (the Max device's signal too), so the run ends with the notes' end.
const juce::StringArray commonPlayOptions { "--sample-rate", "48000", "--tempo", "120", "--block-size", "512",
                                            "--samples", "110000", "--stop-at", "100000" };

std::vector<Edition> editions()
{
    return {
        { "Varnix", VARNIX_BUNDLE_VARNIX, VARNIX_WINDOWS_BUNDLE_VARNIX,
          { "--transport-stop-at", "100000" }, { "--param", "Pattern=3@105000" } },
        { "VarnixVST", VARNIX_BUNDLE_VARNIXVST, VARNIX_WINDOWS_BUNDLE_VARNIXVST, {},
          { "--param", "Pattern=3@105000" } },
    };
}

std::vector<std::pair<std::string, std::string>> outEvents (const HostResult& result)
{
    std::vector<std::pair<std::string, std::string>> events;

    for (auto& record : result.all ("MIDI_OUT"))
        events.push_back ({ record["sample"], record["bytes"] });

    return events;
}

/** The records of a kind with the fields that are the plug-in's own (not where a file lies
    or how long something took). */
std::vector<std::map<std::string, std::string>> fieldsOf (const HostResult& result, const std::string& kind)
{
    std::vector<std::map<std::string, std::string>> all;

    for (auto& record : result.all (kind))
    {
        auto fields = record.fields;
        fields.erase ("file");
        all.push_back (fields);
    }

    return all;
}

class WindowsBundle : public ::testing::TestWithParam<Edition>
{
protected:
    WindowsBundle()
    {
        for (const auto* name : { "linux", "windows" })
            (void)folder.getChildFile (name).createDirectory();
    }

    ~WindowsBundle() override { (void)folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** The Linux host on the Linux bundle, with a data root of its own. */
    HostResult runLinux (const juce::StringArray& options) const
    {
        return runHostCommand ({ "env", "VARNIX_DATA_ROOT=" + file ("linux").getFullPathName(), VARNIX_HOST_PATH },
                               GetParam().linuxBundle, options);
    }

    /** The Windows host on the Windows bundle under Wine, with a data root of its own. */
    HostResult runWindows (const juce::StringArray& options) const
    {
        return runHostCommand (winetest::wineCommand (VARNIX_WINDOWS_HOST,
                                                      { "VARNIX_DATA_ROOT=" + windowsPath (file ("windows")) }),
                               windowsPath (juce::File (GetParam().windowsBundle)), options);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varnix-windows-bundle-" + juce::Uuid().toString());
};

std::string editionName (const ::testing::TestParamInfo<Edition>& info)
{
    return info.param.name;
}
} // namespace

//==============================================================================
// One run of each host: what a host sees, the default pattern played from the host's
// transport, a user's change, the state saved at the end.
TEST_P (WindowsBundle, PlaysTheSameMidiAndSavesTheSameStateAsOnLinux)
{
    const auto& edition = GetParam();
    juce::StringArray options { "--info", "--factory" };
    options.addArray (commonPlayOptions);
    options.addArray (edition.playOptions);
    options.addArray (edition.editOptions);

    auto linuxOptions = options, windowsOptions = options;
    linuxOptions.addArray ({ "--state-out", file ("linux.state").getFullPathName() });
    windowsOptions.addArray ({ "--state-out", windowsPath (file ("windows.state")) });

    const auto onLinux = runLinux (linuxOptions);
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.output;
    const auto onWindows = runWindows (windowsOptions);
    ASSERT_EQ (onWindows.exitCode, 0) << onWindows.output;

    // The Windows module contract, and the same factory, plug-in, buses and parameters.
    const auto exports = onWindows.one ("EXPORTS");
    EXPECT_EQ (exports["GetPluginFactory"], "1");
    EXPECT_EQ (exports["InitDll"], "1");
    EXPECT_EQ (exports["ExitDll"], "1");
    EXPECT_EQ (onWindows.one ("PLUGIN")["file"].rfind (".vst3"), onWindows.one ("PLUGIN")["file"].size() - 5);
    for (const auto* kind : { "FACTORY", "CLASS", "EVENTBUS", "PLUGIN", "BUS", "MIDI", "PROGRAMS", "PARAM" })
    {
        SCOPED_TRACE (kind);
        EXPECT_FALSE (onWindows.all (kind).empty()) << onWindows.output;
        EXPECT_EQ (fieldsOf (onWindows, kind), fieldsOf (onLinux, kind));
    }

    // Note 60 on every sixteenth from sample 0, each ended by the next; at the stop the
    // sounding note ends and all notes go off. The Windows bundle plays exactly that too.
    std::vector<std::pair<std::string, std::string>> expected;
    for (int k = 0; k * 6000 < 100000; ++k)
    {
        if (k > 0)
            expected.push_back ({ std::to_string (k * 6000), "80 3C 00" });
        expected.push_back ({ std::to_string (k * 6000), "90 3C 64" });
    }
    expected.push_back ({ "100000", "80 3C 00" });
    expected.push_back ({ "100000", "B0 7B 00" });

    EXPECT_EQ (outEvents (onLinux), expected) << onLinux.output;
    EXPECT_EQ (outEvents (onWindows), outEvents (onLinux)) << onWindows.output;
    EXPECT_EQ (onWindows.one ("RUN").fields, onLinux.one ("RUN").fields);

    // The state a host keeps in its project: byte for byte the Linux bundle's.
    juce::MemoryBlock linuxState, windowsState;
    ASSERT_TRUE (file ("linux.state").loadFileAsData (linuxState));
    ASSERT_TRUE (file ("windows.state").loadFileAsData (windowsState));
    EXPECT_GT (linuxState.getSize(), 0u);
    EXPECT_TRUE (windowsState == linuxState)
        << "Linux " << linuxState.getSize() << " bytes, Windows " << windowsState.getSize() << " bytes";
    EXPECT_EQ (onWindows.one ("STATE")["bytes"], onLinux.one ("STATE")["bytes"]);
}

// A project saved on Linux opens on Windows: the Windows bundle restores the Linux
// bundle's state, shows the same values, saves the same bytes again; meanwhile its editor
// opens on the display, paints at the design size as the Linux editor does, and closes.
TEST_P (WindowsBundle, RestoresTheLinuxStateAndOpensItsEditor)
{
    const auto& edition = GetParam();
    juce::StringArray saveOptions { "--samples", "110000" };
    saveOptions.addArray (edition.editOptions);
    saveOptions.addArray ({ "--state-out", file ("saved.state").getFullPathName() });
    const auto saved = runLinux (saveOptions);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    // Both editors shown at the design size, with time to paint on a loaded machine.
    const auto pictures = juce::File (VARNIX_WINDOWS_PICTURES);
    (void)pictures.createDirectory();
    const auto picture = pictures.getChildFile (juce::String (edition.name) + "-windows-1.0.png");
    const auto linuxPicture = pictures.getChildFile (juce::String (edition.name) + "-linux-1.0.png");
    (void)picture.deleteFile();
    (void)linuxPicture.deleteFile();

    const auto onLinux = runLinux ({ "--state-in", file ("saved.state").getFullPathName(), "--values",
                                     "--editor-scale", "1.0", "--editor-wait", "3000", "--editor-png",
                                     linuxPicture.getFullPathName(), "--state-out",
                                     file ("linux.state").getFullPathName() });
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.output;

    const auto onWindows = runWindows ({ "--state-in", windowsPath (file ("saved.state")), "--values",
                                         "--editor-scale", "1.0", "--editor-wait", "3000", "--editor-png",
                                         windowsPath (picture), "--state-out", windowsPath (file ("windows.state")) });
    ASSERT_EQ (onWindows.exitCode, 0) << onWindows.output;

    EXPECT_FALSE (onWindows.all ("VALUE").empty()) << onWindows.output;
    EXPECT_EQ (fieldsOf (onWindows, "VALUE"), fieldsOf (onLinux, "VALUE"));

    juce::MemoryBlock linuxState, windowsState;
    ASSERT_TRUE (file ("linux.state").loadFileAsData (linuxState));
    ASSERT_TRUE (file ("windows.state").loadFileAsData (windowsState));
    EXPECT_TRUE (windowsState == linuxState)
        << "Linux " << linuxState.getSize() << " bytes, Windows " << windowsState.getSize() << " bytes";

    // Shown at the design size, painted, closed.
    const auto editor = onWindows.one ("EDITOR");
    EXPECT_EQ (editor["width"], "1092");
    EXPECT_EQ (editor["height"], "800");
    EXPECT_EQ (onWindows.all ("EDITOR_CLOSED").size(), 1u) << onWindows.output;

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid()) << picture.getFullPathName();
    EXPECT_EQ (image.getWidth(), 1092);
    EXPECT_EQ (image.getHeight(), 800);

    // Painted: many colours, not a blank window.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u);

    // The Linux editor's picture, pixel for pixel but for the edges of the glyphs: the same
    // layout, fonts and sizes (JUCE draws the text without DirectWrite there).
    const auto linuxImage = juce::ImageFileFormat::loadFrom (linuxPicture);
    ASSERT_TRUE (linuxImage.isValid()) << linuxPicture.getFullPathName();
    ASSERT_EQ (linuxImage.getBounds(), image.getBounds());
    int differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != linuxImage.getPixelAt (x, y))
                ++differing;
    EXPECT_LT (differing, image.getWidth() * image.getHeight() / 20)
        << differing << " pixels differ: compare " << picture.getFullPathName() << " with "
        << linuxPicture.getFullPathName();
}

/** The DLL inside a Windows bundle. */
juce::File windowsModuleOf (const char* bundlePath)
{
    const juce::File bundle (bundlePath);
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
}

/** The crash host (windows/crashhost) on two DLLs, A and B, each edition with a data folder
    of its own name under the given root, running the given steps. */
HostResult runCrashHost (const juce::File& root, const juce::File& moduleA, const juce::File& logA,
                         const juce::File& moduleB, const juce::File& logB, const juce::String& steps)
{
    juce::StringArray options { windowsPath (moduleB), windowsPath (logA), windowsPath (logB) };
    options.addTokens (steps, " ", "");
    return runHostCommand (winetest::wineCommand (VARNIX_WINDOWS_CRASH_FILTER_HOST,
                                                  { "VARNIX_DATA_ROOT=" + windowsPath (root) }),
                           windowsPath (moduleA), options);
}

std::string filterAfter (const HostResult& result, const std::string& step)
{
    for (auto& record : result.all ("STEP"))
        if (record["name"] == step)
            return record["filter"];

    return "(not reported)";
}

// A host with crash reporting of its own (windows/crashhost) keeps it: the plug-in's filter
// logs the crash once and hands it on to the host's, and the host's filter is the process's
// again when the last instance goes and after the module is unloaded. A filter the host sets
// over the plug-in's keeps working through it, without a line of ours once no instance is
// left: the module then stays loaded. The framework's hidden window, made on a host thread
// that runs no messages while the instance goes and the module is unloaded, leaves nothing
// for the module's code to run once that thread runs its messages again.
TEST_P (WindowsBundle, AHostsOwnCrashFilterRunsAfterTheLogLineAndComesBackWhenTheModuleGoes)
{
    const auto module = windowsModuleOf (GetParam().windowsBundle);
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    const bool isVarnix = juce::String (GetParam().name) == "Varnix";
    const auto other = windowsModuleOf (isVarnix ? VARNIX_WINDOWS_BUNDLE_VARNIXVST : VARNIX_WINDOWS_BUNDLE_VARNIX);
    // Each edition has a data folder of its own name.
    const auto company = file ("windows").getChildFile ("Morvelquintas");
    const auto log = company.getChildFile (GetParam().name).getChildFile ("log/varnix.log");
    const auto otherLog = company.getChildFile (isVarnix ? "VarnixVST" : "Varnix").getChildFile ("log/varnix.log");

    auto run = [&] (const char* steps)
    {
        (void)log.deleteFile();
        return runCrashHost (file ("windows"), module, log, other, otherLog, steps);
    };

    {
        SCOPED_TRACE ("a fault with an instance");
        const auto result = run ("loadA makeA fault");
        EXPECT_EQ (filterAfter (result, "makeA"), "other") << result.output;
        ASSERT_EQ (result.exitCode, 42) << result.output;
        EXPECT_EQ (result.one ("HOST_FILTER")["code"], "0xC0000005");
        EXPECT_EQ (result.one ("HOST_FILTER")["lines_a"], "1");

        // One line, as the log has every line, with the exception's code.
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        ASSERT_EQ (lines.size(), 1) << log.loadFileAsString();
        EXPECT_TRUE (lines[0].matchesWildcard ("????-??-?? ??:??:??|*|++|unhandled exception 0xC0000005 at 0x* "
                                               "(ApplicationCrashHandler)",
                                               false))
            << lines[0];
        EXPECT_TRUE (log.loadFileAsString().endsWith ("\r\n"));
    }
    {
        SCOPED_TRACE ("the instance released, then the module unloaded");
        const auto result = run ("loadA makeA freeA unloadA");
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (filterAfter (result, "makeA"), "other") << result.output;
        EXPECT_EQ (filterAfter (result, "freeA"), "host") << result.output;
        EXPECT_EQ (filterAfter (result, "unloadA"), "host") << result.output;
        EXPECT_EQ (result.one ("MODULE")["is"], "gone");
        EXPECT_FALSE (log.loadFileAsString().contains ("ApplicationCrashHandler"));
    }
    {
        SCOPED_TRACE ("a filter of the host's over the plug-in's");
        const auto result = run ("loadA makeA over freeA unloadA fault");
        EXPECT_EQ (filterAfter (result, "freeA"), "other") << result.output;
        EXPECT_EQ (filterAfter (result, "unloadA"), "other") << result.output;
        EXPECT_EQ (result.one ("MODULE")["is"], "loaded");
        ASSERT_EQ (result.exitCode, 42) << result.output;
        EXPECT_EQ (result.all ("SECOND_FILTER").size(), 2u) << result.output;
        EXPECT_EQ (result.one ("HOST_FILTER")["calls"], "1");
        EXPECT_EQ (result.one ("HOST_FILTER")["lines_a"], "0");
    }
    // The plug-in's modules find each other's hook only in the process's own memory: what
    // another process could have made first (a named mapping, an environment a child
    // inherits) is never taken for it.
    for (const char* steps : { "plantName plantEnv loadA makeA fault", "plantOwn loadA makeA fault" })
    {
        SCOPED_TRACE (steps);
        const auto result = run (steps);
        ASSERT_EQ (result.exitCode, 42) << result.output;
        EXPECT_TRUE (result.all ("PLANTED").empty()) << result.output;
        EXPECT_EQ (result.one ("HOST_FILTER")["calls"], "1");
        EXPECT_EQ (result.one ("HOST_FILTER")["lines_a"], "1") << result.output;
    }
    {
        SCOPED_TRACE ("the hidden window's thread runs no messages while the module goes");
        const auto result = run ("windowA fault");
        EXPECT_EQ (result.one ("MODULE")["is"], "gone") << result.output;
        EXPECT_EQ (result.one ("WINDOW")["left"], "0") << result.output;
        EXPECT_EQ (filterAfter (result, "windowA"), "host") << result.output;
        // The fault after it is the host's own: its filter runs, nothing else.
        ASSERT_EQ (result.exitCode, 42) << result.output;
        EXPECT_EQ (result.all ("FAULT").size(), 1u) << result.output;
        EXPECT_EQ (result.one ("HOST_FILTER")["lines_a"], "0");
    }
}

// Both editions' DLLs in one process, instances made and freed and the modules unloaded in
// many orders, then a fault: the host's filter runs once, after one crash line of ours at
// most, written by the edition whose code faulted (or the first with an instance when the
// host's did), and it is the process's own again once no instance is left.
TEST (WindowsBundles, BothEditionsInOneProcessLeaveTheHostsFilterInEveryOrder)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("varnix-windows-crash-" + juce::Uuid().toString());
    const auto company = root.getChildFile ("Morvelquintas");
    const auto moduleA = windowsModuleOf (VARNIX_WINDOWS_BUNDLE_VARNIX);
    const auto moduleB = windowsModuleOf (VARNIX_WINDOWS_BUNDLE_VARNIXVST);
    const auto logA = company.getChildFile ("Varnix/log/varnix.log");
    const auto logB = company.getChildFile ("VarnixVST/log/varnix.log");

    const struct
    {
        const char* steps;
        int linesA, linesB;
        const char* filterAtEnd; // after the last step before the fault
    } cases[] {
        { "loadA loadB makeA makeB fault", 1, 0, "other" },
        { "loadA loadB makeA makeB faultB", 0, 1, "other" },
        { "loadA loadB makeA makeB freeA freeB unloadA unloadB fault", 0, 0, "host" },
        { "loadA loadB makeA makeB freeB freeA unloadB unloadA fault", 0, 0, "host" },
        { "loadB loadA makeB makeA freeA freeB unloadB unloadA fault", 0, 0, "host" },
        { "loadB loadA makeB makeA freeB freeA unloadA unloadB fault", 0, 0, "host" },
        { "loadA loadB makeA makeB freeA unloadA fault", 0, 1, "other" },
        { "loadA loadB makeA makeB freeB unloadB fault", 1, 0, "other" },
        // A parent's block named in the environment: the two share one of their own.
        { "plantEnv loadA loadB makeA makeB freeA unloadA fault", 0, 1, "other" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.steps);
        (void)root.deleteRecursively();
        const auto result = runCrashHost (root, moduleA, logA, moduleB, logB, c.steps);
        ASSERT_EQ (result.exitCode, 42) << result.output;
        ASSERT_EQ (result.all ("HOST_FILTER").size(), 1u) << result.output;
        const auto filter = result.one ("HOST_FILTER");
        EXPECT_EQ (filter["code"], "0xC0000005");
        EXPECT_EQ (filter["calls"], "1");
        EXPECT_EQ (filter["lines_a"], std::to_string (c.linesA)) << result.output;
        EXPECT_EQ (filter["lines_b"], std::to_string (c.linesB)) << result.output;
        const auto steps = result.all ("STEP");
        ASSERT_FALSE (steps.empty()) << result.output;
        EXPECT_EQ (steps.back()["filter"], c.filterAtEnd) << result.output;

        EXPECT_TRUE (result.all ("PLANTED").empty()) << result.output;

        for (auto& unloaded : result.all ("MODULE"))
            EXPECT_EQ (unloaded["is"], "gone") << result.output;
    }

    (void)root.deleteRecursively();
}

// A host that builds 8 instances at once, each on a thread of its own, and destroys them
// each on its thread, 20 rounds: every round ends, and the framework's hidden message
// window, made and destroyed as instances come and go on those threads, leaves nothing
// behind: the process has as many top-level windows after the rounds as before.
TEST_P (WindowsBundle, InstancesComingAndGoingOnEightThreadsLeaveNoWindowBehind)
{
    const auto result = runWindows ({ "--parallel-instances", "20", "--parallel-threads", "8", "--parallel-destroy", "own" });
    EXPECT_TRUE (result.all ("PARALLEL_HANG").empty()) << result.output;
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto done = result.one ("PARALLEL");
    EXPECT_EQ (done["rounds"], "20");
    EXPECT_EQ (done["failed"], "0") << result.output;
    EXPECT_NE (done["windows_before"], "-1");
    EXPECT_EQ (done["windows_after"], done["windows_before"]) << result.output;
    std::cout << "[ figures  ] " << GetParam().name << ": 20 rounds of 8, top-level windows before "
              << done["windows_before"] << ", after " << done["windows_after"] << ", slowest round "
              << done["slowest_ms"] << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (BothEditions, WindowsBundle, ::testing::ValuesIn (editions()), editionName);

// A host with crash handling of its own (tests/faulthost) loads the LV2 library and a VST3
// library of the other edition in one process, makes and frees instances in many orders,
// unloads and faults: its own handler runs, once, with the fault's own information, after
// one crash line of ours at most, written by the edition whose code faulted (or one with an
// instance when the host's code did), and none once every instance is gone. While no
// instance is alive the host's handler is the process's own: lilv's hosts unload the
// library then.
#include "HostRunner.h"

using namespace bundletest;

namespace
{
/** The one library of a bundle: Contents/x86_64-linux/<name>.so for VST3, <name>.so in the
    LV2 bundle's folder. */
juce::File libraryOf (const juce::File& bundle)
{
    const auto contents = bundle.getChildFile ("Contents");
    const auto folder = contents.isDirectory() ? contents : bundle;
    const auto found = folder.findChildFiles (juce::File::findFiles, contents.isDirectory(), "*.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

struct GuestCase
{
    const char* name;
    const char* steps;
    int lv2Lines;  // crash lines in the LV2 edition's log (VarnixVST)
    int vst3Lines; // in the VST3 edition's (Varnix)
    const char* handlerAtEnd; // the process's SIGSEGV handler after the last step before the fault
};

std::ostream& operator<< (std::ostream& stream, const GuestCase& c)
{
    return stream << c.name;
}

class GuestCrash : public ::testing::TestWithParam<GuestCase>
{
};
} // namespace

TEST_P (GuestCrash, TheHostsHandlerRunsOnceAfterOneCrashLineOfOursAtMost)
{
    const auto& c = GetParam();
    const ScopedDataRoot root;
    const auto lv2 = libraryOf (juce::File (VARNIX_BUNDLE_VARNIXVST_LV2));
    const auto vst3 = libraryOf (juce::File (VARNIX_BUNDLE_VARNIX));
    ASSERT_TRUE (lv2.existsAsFile() && vst3.existsAsFile());

    const auto company = root.getFolder().getChildFile ("Morvelquintas");
    const auto lv2Log = company.getChildFile ("VarnixVST/log/varnix.log");
    const auto vst3Log = company.getChildFile ("Varnix/log/varnix.log");

    juce::StringArray command { VARNIX_FAULT_HOST_PATH, lv2.getFullPathName(), vst3.getFullPathName(),
                                lv2Log.getFullPathName(), vst3Log.getFullPathName() };
    juce::StringArray steps;
    steps.addTokens (c.steps, " ", "");
    // The last step goes where a host program takes its bundle.
    command.addArray (steps, 0, steps.size() - 1);
    const auto result = runHostCommand (command, steps[steps.size() - 1], {});

    ASSERT_EQ (result.exitCode, 42) << result.output;
    ASSERT_EQ (result.all ("HOST_HANDLER").size(), 1u) << result.output;
    const auto handler = result.one ("HOST_HANDLER");
    EXPECT_EQ (handler["signal"], "11");
    EXPECT_EQ (handler["calls"], "1");
    EXPECT_EQ (handler["same_info"], "1") << result.output;
    EXPECT_EQ (handler["lines_a"], std::to_string (c.lv2Lines)) << result.output << lv2Log.loadFileAsString();
    EXPECT_EQ (handler["lines_b"], std::to_string (c.vst3Lines)) << result.output << vst3Log.loadFileAsString();

    // A forked child ends as it would without us: exit() with status 0, a fault through the
    // host's handler; its crash line is its own and leaves the parent's to the parent.
    for (auto& child : result.all ("CHILD"))
        EXPECT_EQ (child["status"], juce::String (c.steps).contains ("forkFault") ? "42" : "0") << result.output;

    const auto done = result.all ("STEP");
    ASSERT_FALSE (done.empty());
    EXPECT_EQ (done.back()["handler"], c.handlerAtEnd) << result.output;

    // The line, where there is one, names the signal and where it struck, on one line.
    for (const auto& log : { lv2Log, vst3Log })
    {
        if (log.existsAsFile())
        {
            EXPECT_TRUE (log.loadFileAsString().contains ("|++|signal 11 (SIGSEGV) at ")) << log.loadFileAsString();
        }
    }
}

// The LV2 library is loaded and instantiated first unless a case says otherwise, so its hook
// is the one installed while both have instances.
INSTANTIATE_TEST_SUITE_P (
    Orders, GuestCrash,
    ::testing::Values (
        GuestCase { "an LV2 instance alive", "loadL makeL fault", 1, 0, "other" },
        GuestCase { "a VST3 instance alive", "loadV makeV fault", 0, 1, "other" },
        GuestCase { "both alive, the host's code faults", "loadL loadV makeL makeV fault", 1, 0, "other" },
        GuestCase { "both alive, the VST3 library's code faults", "loadL loadV makeL makeV faultV", 0, 1, "other" },
        GuestCase { "the LV2 instance freed, the library unloaded", "loadL makeL freeL unloadL fault", 0, 0, "host" },
        GuestCase { "the VST3 instance freed, the library unloaded", "loadV makeV freeV unloadV fault", 0, 0, "host" },
        GuestCase { "made L V, freed L V, unloaded L V", "loadL loadV makeL makeV freeL freeV unloadL unloadV fault", 0, 0, "host" },
        GuestCase { "made L V, freed V L, unloaded V L", "loadL loadV makeL makeV freeV freeL unloadV unloadL fault", 0, 0, "host" },
        GuestCase { "made V L, freed V L, unloaded L V", "loadV loadL makeV makeL freeV freeL unloadL unloadV fault", 0, 0, "host" },
        GuestCase { "made V L, freed L V, unloaded V L", "loadV loadL makeV makeL freeL freeV unloadV unloadL fault", 0, 0, "host" },
        GuestCase { "freed and unloaded before the other's instance", "loadL makeL freeL unloadL loadV makeV freeV unloadV fault", 0, 0, "host" },
        GuestCase { "the first installer gone, the other alive", "loadL loadV makeL makeV freeL unloadL fault", 0, 1, "other" },
        GuestCase { "the second gone, the first alive", "loadL loadV makeL makeV freeV unloadV fault", 1, 0, "other" },
        GuestCase { "freed, made again, freed", "loadL loadV makeL makeV freeL freeV makeV makeL freeV freeL unloadL unloadV fault", 0, 0, "host" },
        // A child forked without exec has the parent's hook as a copy of its own: its end, or
        // its crash, changes nothing of the parent's.
        GuestCase { "a forked child ends, the instance alive", "loadL loadV makeL makeV forkExit fault", 1, 0, "other" },
        GuestCase { "a forked child ends, then every instance goes", "loadL loadV makeL makeV forkExit freeL freeV unloadL unloadV fault", 0, 0, "host" },
        GuestCase { "a forked child crashes, then the parent", "loadL makeL forkFault fault", 2, 0, "other" },
        GuestCase { "a forked child crashes, then every instance goes", "loadL makeL forkFault freeL unloadL fault", 1, 0, "host" }),
    [] (const auto& info) { return std::to_string (info.index); });

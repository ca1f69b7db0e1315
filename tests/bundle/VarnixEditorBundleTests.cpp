// Both bundles open their editor in a host: without a display (hosts probe editors that
// way) and shown on a virtual display, written as a picture through the headless host.
#include "HostRunner.h"

#include "storage/LocalHttpServer.h"

#include <juce_graphics/juce_graphics.h>

#include <sqlite3.h>

#include <cstdlib>
#include <iostream>

using namespace bundletest;

namespace
{
struct EditorCase
{
    const char* bundle;
    const char* name;
    double scale;
    int width, height;
};

std::ostream& operator<< (std::ostream& stream, const EditorCase& c)
{
    return stream << c.name << " at " << c.scale;
}

class VarnixEditorBundle : public ::testing::TestWithParam<EditorCase>
{
protected:
    ScopedDataRoot dataRoot;
};

TEST_P (VarnixEditorBundle, OpensWithoutADisplay)
{
    const auto c = GetParam();
    // No display at all: the editor is built and torn down as a host's probe does.
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    unsetenv ("DISPLAY");
    auto result = runHost (c.bundle, { "--editor" });
    if (display.isNotEmpty())
        setenv ("DISPLAY", display.toRawUTF8(), 1);

    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto editor = result.one ("EDITOR");
    EXPECT_EQ (editor["width"], "1092");
    EXPECT_EQ (editor["height"], "800");
    EXPECT_EQ (result.all ("EDITOR_CLOSED").size(), 1u);
}

TEST_P (VarnixEditorBundle, ShowsItsWindowAtTheScaleAndWritesIt)
{
    const auto c = GetParam();
    const auto png = dataRoot.getFolder().getChildFile (juce::String (c.name) + "-editor.png");
    auto result =
        runHostThrough ({ VARNIX_XVFB_RUNNER }, c.bundle,
                        { "--editor-scale", juce::String (c.scale), "--editor-png", png.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto record = result.one ("EDITOR_PNG");
    EXPECT_EQ (record["width"], std::to_string (c.width));
    EXPECT_EQ (record["height"], std::to_string (c.height));

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), c.width);

    // Keep a copy in the build tree for a person to look at.
    png.copyFileTo (juce::File::getCurrentWorkingDirectory().getChildFile (
        png.getFileName().replace ("-editor", "-editor-" + juce::String (c.scale))));

    // Header and footer bands share a colour, the body between them another; the
    // header's bottom outline sits at int(105 s) - 1.
    const auto s = (float)c.scale;
    const auto header = image.getPixelAt ((int)(700 * s), (int)(40 * s));
    const auto body = image.getPixelAt ((int)(600 * s), (int)(400 * s));
    const auto footer = image.getPixelAt ((int)(600 * s), c.height - (int)(10 * s));
    EXPECT_EQ (header, footer);
    EXPECT_NE (header, body);
    EXPECT_NE (image.getPixelAt ((int)(600 * s), (int)(105 * s) - 1), header);
    // The name logo is drawn into the top-left corner.
    bool logoDrawn = false;
    for (int x = (int)(12 * s); x < (int)(88 * s) && !logoDrawn; ++x)
        logoDrawn = image.getPixelAt (x, (int)(22 * s)) != header;
    EXPECT_TRUE (logoDrawn);

    // The headless host is not Live: the Max for Live edition lies under the unsupported-host
    // notice, whose box stands at (150, 330, W - 300, H - 660) design pixels in a veil.
    // The stand-alone edition shows its pattern slots, "store" outlined in green.
    const auto inBox = image.getPixelAt ((int)(160 * s), (int)(340 * s));
    const auto besideBox = image.getPixelAt ((int)(140 * s), (int)(340 * s));
    const auto storeEdge = image.getPixelAt ((int)(741 * s), (int)(34 * s));
    if (juce::String (c.name) == "Varnix")
    {
        EXPECT_EQ (inBox, image.getPixelAt ((int)(930 * s), (int)(460 * s)));
        EXPECT_NE (inBox, besideBox);
    }
    else
    {
        EXPECT_GT (storeEdge.getGreen(), storeEdge.getRed() + 40);
        EXPECT_GT (storeEdge.getGreen(), storeEdge.getBlue() + 20);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Editions, VarnixEditorBundle,
    ::testing::Values (EditorCase { VARNIX_BUNDLE_VARNIX, "Varnix", 1.0, 1092, 800 },
                       EditorCase { VARNIX_BUNDLE_VARNIX, "Varnix", 1.5, 1638, 1200 },
                       EditorCase { VARNIX_BUNDLE_VARNIXVST, "VarnixVST", 1.0, 1092, 800 },
                       EditorCase { VARNIX_BUNDLE_VARNIXVST, "VarnixVST", 1.5, 1638, 1200 }));

//==============================================================================
// A host that builds its plug-ins on a worker thread while its UI thread waits for that
// thread (a join, a future). With the first instance's editor shown, the host's UI thread
// is the plug-in's message thread (JUCE on Linux), so building the second instance must
// not wait for the message thread at any point.

TEST (VarnixInstanceOnThread, ASecondInstanceIsBuiltOnAHostThreadWhileTheEditorsMessageThreadWaits)
{
    for (const char* bundle : { VARNIX_BUNDLE_VARNIX, VARNIX_BUNDLE_VARNIXVST })
    {
        SCOPED_TRACE (bundle);
        ScopedDataRoot dataRoot;
        // The editor is shown from the start; a quarter second later, while the pattern
        // plays, the second instance is built (the host waits at most 10 s for it).
        const auto result = runHostThrough ({ VARNIX_XVFB_RUNNER }, bundle,
                                            { "--transport", "--samples", "33075", "--editor-during", "0:22050",
                                              "--editor-size", "1092x800", "--editor-wait", "300",
                                              "--instance-on-thread", "11025" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto built = result.one ("INSTANCE_ON_THREAD");
        EXPECT_EQ (built["finished"], "1") << result.output;
        EXPECT_EQ (built["created"], "1") << result.output;
        std::cout << "[ figures  ] " << juce::File (bundle).getFileName() << ": second instance built in "
                  << built["ms"] << " ms" << std::endl;

        // The first instance played on, its editor open.
        EXPECT_EQ (result.all ("EDITOR").size(), 1u);
        EXPECT_EQ (result.all ("EDITOR_CLOSED").size(), 1u);
        EXPECT_FALSE (result.all ("MIDI_OUT").empty()) << result.output;
    }
}

//==============================================================================
// A host that builds several instances at the same moment, each on a thread of its own,
// and destroys them again: on its message thread, or each on the thread that built it,
// all at once. The message thread runs its loop all the while. Every round must end:
// the framework's start-up count and its message manager are shared by all instances
// of a bundle, whatever thread they come and go on.
//
// VARNIX_PARALLEL_ROUNDS sets the rounds of each case (a longer run by hand: 100).

namespace
{
struct ParallelCase
{
    const char* name;
    std::vector<const char*> bundles;
};

int roundsPerCase()
{
    if (const char* text = std::getenv ("VARNIX_PARALLEL_ROUNDS"))
        return juce::jmax (1, juce::String (text).getIntValue());

    return 4;
}
} // namespace

TEST (VarnixParallelInstances, EightInstancesBuiltAtOnceOnEightThreadsAndDestroyedNeverHang)
{
    const ParallelCase cases[] {
        { "Varnix", { VARNIX_BUNDLE_VARNIX } },
        { "VarnixVST", { VARNIX_BUNDLE_VARNIXVST } },
        { "mixed", { VARNIX_BUNDLE_VARNIX, VARNIX_BUNDLE_VARNIXVST } },
    };
    const auto rounds = juce::String (roundsPerCase());

    for (const auto& c : cases)
        for (const char* destroy : { "message", "own" })
        {
            SCOPED_TRACE (juce::String (c.name) + ", destroyed on " + destroy);
            ScopedDataRoot dataRoot;
            juce::StringArray options { "--parallel-instances", rounds, "--parallel-destroy", destroy };

            for (size_t b = 1; b < c.bundles.size(); ++b)
                options.addArray ({ "--parallel-with", c.bundles[b] });

            const auto result = runHost (c.bundles.front(), options);
            EXPECT_TRUE (result.all ("PARALLEL_HANG").empty()) << result.output;
            ASSERT_EQ (result.exitCode, 0) << result.output;
            const auto done = result.one ("PARALLEL");
            EXPECT_EQ (done["rounds"], rounds.toStdString());
            EXPECT_EQ (done["threads"], "8");
            EXPECT_EQ (done["failed"], "0") << result.output;
            std::cout << "[ figures  ] " << c.name << ", destroyed on " << destroy << ": " << done["rounds"]
                      << " rounds, 0 hangs, slowest round " << done["slowest_ms"] << " ms" << std::endl;
        }
}

//==============================================================================
// The automatic update check against a server that never answers: the host closes the
// editor and unloads the plug-in while the check waits, which stops the check at once.

bool storeSettingInto (const juce::File& database, const char* name, const char* value)
{
    sqlite3* db = nullptr;
    bool done = sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    done = done && sqlite3_prepare_v2 (db, "INSERT OR REPLACE INTO Settings (Name, Value) VALUES (?, ?)", -1,
                                       &statement, nullptr) == SQLITE_OK;
    done = done && sqlite3_bind_text (statement, 1, name, -1, SQLITE_TRANSIENT) == SQLITE_OK;
    done = done && sqlite3_bind_text (statement, 2, value, -1, SQLITE_TRANSIENT) == SQLITE_OK;
    done = done && sqlite3_step (statement) == SQLITE_DONE;
    sqlite3_finalize (statement);
    sqlite3_close (db);
    return done;
}

TEST (VarnixEditorUpdateCheck, UnloadingThePluginDuringTheAutomaticCheckWaitsForNoServer)
{
    ScopedDataRoot dataRoot;
    storagetest::LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    storagetest::LocalHttpServer::Reply silent;
    silent.silent = true;
    const auto asked = dataRoot.getFolder().getChildFile ("server-asked");
    silent.arrivalMarker = asked;
    server.setReply ("/version.info", silent);
    setenv ("VARNIX_UPDATE_ADDRESS", server.addressOf ("/version.info").toRawUTF8(), 1);
    setenv ("no_proxy", "127.0.0.1,localhost", 1);

    const auto first = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    const auto database = dataRoot.getFolder().getChildFile ("Morvelquintas/VarnixVST/data/varnix.db");
    ASSERT_TRUE (storeSettingInto (database, "asked_for_check_for_update", "0"));
    ASSERT_TRUE (storeSettingInto (database, "check_for_update", "1"));

    // The editor is open until the server has been asked (its first paint starts the check),
    // then a tenth of a second more; the host plays a tenth of a second after that and ends.
    const auto result = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST,
                                        { "--realtime", "--samples", "8820", "--editor-during", "0:4410",
                                          "--editor-size", "1092x800", "--editor-wait", "0", "--step",
                                          "wait-file " + asked.getFullPathName(), "--after-steps", "4410" });
    const auto ended = juce::Time::getMillisecondCounterHiRes();
    unsetenv ("VARNIX_UPDATE_ADDRESS");

    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_EQ (server.requestedPaths(), juce::StringArray ("/version.info"));
    // The server never answered; the host was gone long before the check's five seconds,
    // which a host waiting for the check would have had to wait for (a busy machine's slow
    // close and exit stay well below).
    EXPECT_LT (ended - server.lastRequestTime(), 4200.0);
}
} // namespace

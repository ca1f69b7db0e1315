// The stand-alone edition's editor used as a musician uses it: shown by a host on a virtual X
// server, with a window manager (openbox: it frames the host's window, gives it the focus and
// minimises it) and without one (no window ever gets the focus), in the project's VST3 host
// and in its LV2 host on lilv with the plug-in's own UI. The pointer and the keys go through
// the X server's test extension (XTEST) as a mouse and a keyboard make them, in real time, so
// that the editor's timers run as in a host; what the plug-in plays is read from its MIDI
// output, what it shows from the screen.
#include "HostRunner.h"

#include <juce_graphics/juce_graphics.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace bundletest;

namespace
{
constexpr double sampleRate = 48000.0;

juce::int64 at (double seconds)
{
    return (juce::int64)std::llround (seconds * sampleRate);
}

// Points of the editor at its design size 1092 x 800 (a fresh data folder remembers no
// other), in the editor's own pixels.
constexpr ScreenPoint settingsIcon { 165, 19 };      // opens the global settings dialog
constexpr ScreenPoint informationIcon { 141, 19 };   // the information dialog
constexpr ScreenPoint controllersIcon { 189, 19 };   // the MIDI controllers dialog
constexpr ScreenPoint mappingIcon { 213, 19 };       // the mapping dialog
constexpr ScreenPoint thruButton { 284, 49 };        // the MIDI thru dialog
constexpr ScreenPoint midiPlayButton { 866, 88 };    // the MIDI play dialog
constexpr ScreenPoint noteLengthBox { 450, 88 };     // "notelength": 1/16
constexpr ScreenPoint customItem { 449, 367 };       // its list's last item, "Custom"
constexpr ScreenPoint numeratorField { 425, 88 };    // "Custom"'s numerator in its place
constexpr ScreenPoint step3OctaveValue { 195, 572 }; // the number under step 3's octave fader
constexpr ScreenPoint step1ChordButton { 69, 421 };  // lit for the chord editor's step
constexpr ScreenPoint step3ChordButton { 179, 421 };
constexpr ScreenPoint step1Mode { 60, 164 }; // step 1's on switch: an edit of the pattern
// The zoom buttons of the settings dialog (75 %, 100 %, 125 % ...), at scale 1.0.
ScreenPoint zoomButton (int percent)
{
    return { 478 + 46 * (percent - 75) / 25, 173 };
}

ScreenPoint scaled (ScreenPoint point, double scale)
{
    return { (int)std::lround (point.x * scale), (int)std::lround (point.y * scale) };
}

/** Where the musician plays: which host, with a window manager or without. */
enum class Host
{
    vst3,
    lv2,
    lv2UnderWindowManager,
};

struct ByHandHost
{
    const char* name;
    Host host;
};

std::ostream& operator<< (std::ostream& stream, const ByHandHost& host)
{
    return stream << host.name;
}

const ByHandHost everyHost[] = {
    { "the VST3 host without a window manager (the window never has the focus)", Host::vst3 },
    { "the LV2 host without a window manager (the window never has the focus)", Host::lv2 },
    { "the LV2 host under openbox (the window has the focus)", Host::lv2UnderWindowManager },
};

/** What the musician does in a session, in seconds from the start of the run; the editor is
    open from the start (the LV2 UI from 0.1 s) to a tenth of a second before the end. */
struct Session
{
    double seconds = 3.0;
    std::vector<std::pair<double, ScreenPoint>> clicks;
    std::vector<std::pair<double, juce::String>> keys;
    std::vector<std::pair<double, ScreenPoint>> pixels;
    bool stopped = false;      // the host's transport stands still: nothing but the dialogs moves
    juce::StringArray options; // further options of the host
};

struct SessionResult
{
    HostResult run;
    std::vector<juce::String> pixels; // "rrggbb", in the order of the session's pixels
};

SessionResult play (Host host, const Session& session)
{
    const auto end = at (session.seconds);
    juce::StringArray options { "--realtime", "--sample-rate", "48000", "--samples", juce::String (end) };
    const auto coordinates = [] (double time, ScreenPoint point)
    { return juce::String (at (time)) + ":" + juce::String (point.x) + "," + juce::String (point.y); };

    if (host == Host::vst3)
        options.addArray ({ "--editor-during", "0:" + juce::String (end - at (0.1)), "--editor-size",
                            "1092x800", "--editor-wait", "300" });
    else
        options.addArray ({ "--ui", juce::String (at (0.1)) + ":" + juce::String (end - at (0.1)) });

    for (const auto& [time, point] : session.clicks)
        options.addArray ({ "--click", coordinates (time, point) });
    for (const auto& [time, keys] : session.keys)
        options.addArray ({ "--key", juce::String (at (time)) + ":" + keys });
    for (const auto& [time, point] : session.pixels)
        options.addArray ({ "--pixel", coordinates (time, point) });
    if (session.stopped)
        options.addArray (host == Host::vst3 ? juce::StringArray { "--stopped" }
                                             : juce::StringArray { "--stop-at", "0" });
    options.addArray (session.options);

    SessionResult result;
    if (host == Host::vst3)
        result.run = runHostThrough ({ VARNIX_XVFB_RUNNER }, VARNIX_BUNDLE_VARNIXVST, options);
    else
    {
        juce::StringArray command { VARNIX_XVFB_RUNNER };
        if (host == Host::lv2UnderWindowManager)
            command.add (VARNIX_WINDOW_MANAGER_RUNNER);
        command.add (VARNIX_LV2_HOST_PATH);
        result.run = runHostCommand (command, VARNIX_BUNDLE_VARNIXVST_LV2, options);
    }

    for (const auto& pixel : result.run.all ("PIXEL"))
        result.pixels.push_back (pixel["rgb"]);
    EXPECT_EQ (result.pixels.size(), session.pixels.size()) << result.run.output;
    result.pixels.resize (session.pixels.size());
    return result;
}

/** The MIDI the plug-in played from a sample on: "sample bytes" lines. */
std::vector<std::string> midiFrom (const HostResult& result, juce::int64 first)
{
    std::vector<std::string> played;
    for (const auto& record : result.all ("MIDI_OUT"))
        if (std::stoll (record["sample"]) >= first)
            played.push_back (record["sample"] + " " + record["bytes"]);
    return played;
}

std::vector<juce::int64> noteOnsFrom (const HostResult& result, juce::int64 first)
{
    std::vector<juce::int64> samples;
    for (const auto& record : result.all ("MIDI_OUT"))
        if (record["bytes"].rfind ("90 ", 0) == 0 && record["bytes"].substr (6) != "00" &&
            std::stoll (record["sample"]) >= first)
            samples.push_back (std::stoll (record["sample"]));
    return samples;
}

/** A control drawn in its accent fill (a lit button), read beside its caption as the screen
    shows it. */
bool isLit (const juce::String& rgb)
{
    const auto colour = juce::Colour::fromString ("ff" + rgb);
    return colour.getBrightness() > 0.6f && colour.getSaturation() > 0.5f;
}

ScreenPoint besideCaption (ScreenPoint point)
{
    return { point.x - 7, point.y + 5 };
}

/** The data folder of a musician who has run the plug-in once and answered its first-start
    question (a fresh database asks "check for update?" at the first paint). */
template <typename Base> class MusiciansDataFolder : public Base
{
protected:
    ScopedDataRoot dataRoot;

    void SetUp() override
    {
        const auto first = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
        ASSERT_EQ (first.exitCode, 0) << first.output;
        setSetting ("asked_for_check_for_update", "0");
    }

    void setSetting (const char* name, const char* value)
    {
        const auto database = dataRoot.getFolder().getChildFile ("Morvelquintas/VarnixVST/data/varnix.db");
        ASSERT_TRUE (database.existsAsFile());
        sqlite3* db = nullptr;
        ASSERT_EQ (
            sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        const auto sql = juce::String ("INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('") + name +
                         "', '" + value + "');";
        const auto done = sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, nullptr);
        sqlite3_close (db);
        ASSERT_EQ (done, SQLITE_OK);
    }
};

class VarnixEditorByHand : public MusiciansDataFolder<::testing::TestWithParam<ByHandHost>>
{
};
} // namespace

TEST_P (VarnixEditorByHand, ReturnAfterAClickLeavesTheStepAlone)
{
    // The musician clicks step 3's octave value, then presses Return. The music must go on
    // as after the click alone: Return is no key of a step (it made step 3 "con", tied to
    // step 2, by the button that had taken the focus).
    Session clickOnly;
    clickOnly.seconds = 4.0;
    clickOnly.clicks = { { 1.0, step3OctaveValue } };
    auto clickAndReturn = clickOnly;
    clickAndReturn.keys = { { 1.5, "Return" } };

    const auto reference = play (GetParam().host, clickOnly);
    ASSERT_EQ (reference.run.exitCode, 0) << reference.run.output;
    const auto pressed = play (GetParam().host, clickAndReturn);
    ASSERT_EQ (pressed.run.exitCode, 0) << pressed.run.output;
    ASSERT_EQ (pressed.run.all ("KEY").size(), 1u) << pressed.run.output;

    // The default pattern plays sixteenths, 8 a second: 17 notes in the time compared.
    const auto after = at (1.8);
    const auto played = midiFrom (pressed.run, after);
    EXPECT_GE (noteOnsFrom (pressed.run, after).size(), 12u) << pressed.run.output;
    EXPECT_EQ (played, midiFrom (reference.run, after)) << pressed.run.output;
}

TEST_P (VarnixEditorByHand, TypedDigitsReachTheFieldWithoutTheWindowsFocus)
{
    // "Custom" note length from 1/16, a click into its numerator, "3" typed and Return: the
    // field takes the digit (the pattern plays 3/16 notes), wherever the window manager gave
    // the window the focus or not; the chord editor's step (which digits pick while no field
    // is edited) stays on step 1.
    Session session;
    session.seconds = 4.5;
    session.clicks = { { 0.8, noteLengthBox }, { 1.3, customItem }, { 1.8, numeratorField } };
    session.keys = { { 2.3, "3" }, { 2.6, "Return" } };
    session.pixels = { { 4.3, besideCaption (step1ChordButton) }, { 4.3, besideCaption (step3ChordButton) } };

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;
    ASSERT_EQ (result.run.all ("KEY").size(), 2u) << result.run.output;

    // A 3/16 note at 120 bpm and 48 kHz lasts 18,000 samples.
    const auto notes = noteOnsFrom (result.run, at (3.0));
    ASSERT_GE (notes.size(), 3u) << result.run.output;
    for (size_t n = 1; n < notes.size(); ++n)
        EXPECT_NEAR ((double)(notes[n] - notes[n - 1]), 18000.0, 1.0) << result.run.output;

    EXPECT_TRUE (isLit (result.pixels[0])) << "step 1's chord button: " << result.pixels[0];
    EXPECT_FALSE (isLit (result.pixels[1])) << "step 3's chord button: " << result.pixels[1];
}

namespace
{
/** A dialog, the button that opens it and a point of the dialog that shows whether it is open. */
struct Dialog
{
    const char* name;
    ScreenPoint opener;
    ScreenPoint inside;
};

/** The dialog opened by its button and closed with Escape, in a session of its own: the point
    shows the dialog while it is open and the editor again after Escape. */
void expectEscapeCloses (Host host, const Dialog& dialog)
{
    SCOPED_TRACE (dialog.name);
    // A second for the dialog to show, and one to go, on a busy machine.
    Session session;
    session.seconds = 3.3;
    session.stopped = true;
    session.clicks = { { 0.8, dialog.opener } };
    session.keys = { { 2.0, "Escape" } };
    session.pixels = { { 0.7, dialog.inside }, { 1.8, dialog.inside }, { 3.0, dialog.inside } };

    const auto result = play (host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;
    EXPECT_NE (result.pixels[1], result.pixels[0]) << "the dialog did not open";
    EXPECT_EQ (result.pixels[2], result.pixels[0]) << "the dialog is still open";
}
} // namespace

TEST_P (VarnixEditorByHand, EscapeClosesEveryDialog)
{
    // The information, settings, mapping, MIDI thru and MIDI play dialogs. (The MIDI
    // controllers dialog gives its device filter the keys as it opens, and the filter keeps
    // Escape from the dialog.)
    for (const auto& dialog :
         { Dialog { "information", informationIcon, { 400, 300 } },
           Dialog { "settings", settingsIcon, { 400, 300 } }, Dialog { "mapping", mappingIcon, { 400, 300 } },
           Dialog { "MIDI thru", thruButton, { 230, 150 } },
           Dialog { "MIDI play", midiPlayButton, { 700, 250 } } })
        expectEscapeCloses (GetParam().host, dialog);
}

TEST_P (VarnixEditorByHand, EscapeClosesTheMidiControllersDialog)
{
    // The dialog gives its device filter the keys as it opens; Escape must still close it
    // (the filter must pass Escape on, as the mapping dialog's filter does).
    expectEscapeCloses (GetParam().host, { "MIDI controllers", controllersIcon, { 400, 300 } });
}

INSTANTIATE_TEST_SUITE_P (Hosts, VarnixEditorByHand, ::testing::ValuesIn (everyHost));

//==============================================================================
// The LV2 host's window: sized by the editor's zoom, by a window manager, minimised.

namespace
{
/** The LV2 host's window sizes, in the order the host saw them ("WxH"). */
std::vector<std::string> windowSizes (const HostResult& result)
{
    std::vector<std::string> sizes;
    for (const auto& record : result.all ("WINDOW"))
    {
        const auto size = record["width"] + "x" + record["height"];
        if (sizes.empty() || sizes.back() != size)
            sizes.push_back (size);
    }
    return sizes;
}

struct Lv2Window
{
    const char* name;
    Host host;
    bool growOnly;
};

std::ostream& operator<< (std::ostream& stream, const Lv2Window& window)
{
    return stream << window.name;
}

class VarnixLv2Window : public MusiciansDataFolder<::testing::TestWithParam<ByHandHost>>
{
};

class VarnixLv2Zoom : public MusiciansDataFolder<::testing::TestWithParam<Lv2Window>>
{
};

class VarnixLv2Minimised : public MusiciansDataFolder<::testing::Test>
{
};
} // namespace

TEST_P (VarnixLv2Zoom, ZoomResizesTheLv2Window)
{
    // The settings dialog's zoom buttons: 125 %, 75 %, 100 %. The host's window follows each,
    // also a host whose window grows with the size the UI asks for but never shrinks
    // (jalv.gtk3's GTK window, through suil), where the zoom did nothing after the first.
    Session session;
    session.seconds = 4.0;
    session.clicks = { { 0.8, settingsIcon },
                       { 1.4, zoomButton (125) },
                       { 2.1, scaled (zoomButton (75), 1.25) },
                       { 2.8, scaled (zoomButton (100), 0.75) } };
    if (GetParam().growOnly)
        session.options.add ("--grow-only");

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;
    ASSERT_EQ (result.run.all ("CLICK").size(), 4u) << result.run.output;
    const std::vector<std::string> expected { "1092x800", "1365x1000", "819x600", "1092x800" };
    EXPECT_EQ (windowSizes (result.run), expected) << result.run.output;
}

INSTANTIATE_TEST_SUITE_P (
    Hosts, VarnixLv2Zoom,
    ::testing::Values (Lv2Window { "a host window that follows the UI", Host::lv2, false },
                       Lv2Window { "a host window that only grows (jalv.gtk3)", Host::lv2, true },
                       Lv2Window { "a host window that only grows, under openbox",
                                   Host::lv2UnderWindowManager, true }));

TEST_P (VarnixLv2Window, AnOddHostWindowShowsTheWholeEditor)
{
    // A window manager gives the host's window 1400 x 1000, another shape than the editor's
    // 1092 x 800: the editor shows its whole design at 1.25 (1365 x 1000), the rest of the
    // width its background, its status bar whole at the window's bottom: before, the editor
    // took 1400 x 1025 (1.28) and the status bar was cut to its top 5 pixels.
    Session session;
    session.seconds = 2.5;
    session.options.addArray ({ "--window-size", juce::String (at (1.0)) + ":1400x1000" });
    // The status bar is the bottom int(24 s) pixels (776 to 800 at 1.0, 970 to 1000 at 1.25);
    // the step columns' faders end a few pixels above it.
    session.pixels = { { 0.8, { 560, 760 } }, // step 10's fader at 1.0
                       { 0.8, { 560, 775 } }, // below it, above the status bar
                       { 2.2, { 700, 955 } }, // the same at 1.25
                       { 2.2, { 700, 968 } } };

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;
    ASSERT_NE (result.pixels[0], result.pixels[1]) << "the fader and the room below it look alike";
    EXPECT_EQ (result.pixels[2], result.pixels[0]) << "no fader where the whole design at 1.25 has it";
    EXPECT_EQ (result.pixels[3], result.pixels[1])
        << "the faders reach into the status bar's place: it is cut";
    EXPECT_EQ (windowSizes (result.run).back(), "1400x1000") << result.run.output;
}

TEST_F (VarnixLv2Minimised, AMinimisedWindowIsNotClosed)
{
    // With automatic pattern store off, the musician edits step 1 and minimises the host's
    // window half a second later, then shows it again two seconds after that, all before the
    // edit's automatic store (5 s). Minimising is not closing: the edit is not stored into its
    // slot and the host is not told of a change, as in the same session with the window left
    // open (the window manager unmaps an iconic window, which counted as a close).
    setSetting ("instant_pattern_save", "0");

    Session open;
    open.seconds = 4.5;
    open.clicks = { { 1.0, step1Mode } };
    auto minimised = open;
    minimised.options.addArray (
        { "--minimise", juce::String (at (1.5)), "--restore-window", juce::String (at (3.5)) });

    const auto left = play (Host::lv2UnderWindowManager, open);
    ASSERT_EQ (left.run.exitCode, 0) << left.run.output;
    const auto away = play (Host::lv2UnderWindowManager, minimised);
    ASSERT_EQ (away.run.exitCode, 0) << away.run.output;

    bool wasIconic = false;
    for (const auto& record : away.run.all ("WINDOW"))
        wasIconic = wasIconic || record["state"] == "iconic";
    ASSERT_TRUE (wasIconic) << "the window manager did not minimise the window:\n" << away.run.output;

    // What the host heard before the UI closed (the close stores the edit in both).
    const auto noticesBefore = [] (const HostResult& result, juce::int64 end)
    {
        std::vector<juce::int64> samples;
        for (const auto& record : result.all ("STATE_NOTICE"))
            if (std::stoll (record["sample"]) < end)
                samples.push_back (std::stoll (record["sample"]));
        return samples;
    };
    const auto closing = at (4.4);
    const auto heardOpen = noticesBefore (left.run, closing);
    const auto heardMinimised = noticesBefore (away.run, closing);
    EXPECT_EQ (heardMinimised.size(), heardOpen.size()) << away.run.output;
    for (const auto sample : heardMinimised)
        EXPECT_FALSE (sample >= at (1.5) && sample < at (3.5)) << "told while minimised, at " << sample;
}

// A window manager's size reaches the LV2 UI; the VST3 host sizes the editor itself.
INSTANTIATE_TEST_SUITE_P (Hosts, VarnixLv2Window, ::testing::Values (everyHost[1], everyHost[2]));

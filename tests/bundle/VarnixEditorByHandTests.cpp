// The stand-alone edition's editor used as a musician uses it: shown by a host on a virtual X
// server, with a window manager (openbox: it frames the host's window, gives it the focus and
// minimises it) and without one (no window ever gets the focus), in the project's VST3 host
// and in its LV2 host on lilv with the plug-in's own UI. The pointer and the keys go through
// the X server's test extension (XTEST) as a mouse and a keyboard make them, in real time, so
// that the editor's timers run as in a host; what the plug-in plays is read from its MIDI
// output, what it shows from the screen.
#include "HostRunner.h"
#include "MusiciansDataFolder.h"

#include <juce_graphics/juce_graphics.h>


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
constexpr ScreenPoint fieldOutline { 425, 82 };      // the outline of its open field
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

/** What the musician does in a session: steps taken in turn from the editor's first paint on,
    each once the one before is done (a click once the point shows what it should, a key once
    the field is open: the hosts wait for what the steps name, tools/HostSteps.h), so that a
    busy machine's slow paints only make the session longer. The editor stays open a while
    after the last step, and the run goes on a tenth of a second after it closes. */
struct Session
{
    std::vector<juce::String> steps;
    double secondsAfter = 0.3; // how long the editor stays open after the last step
    bool stopped = false;      // the host's transport stands still: nothing but the dialogs moves
    juce::StringArray options; // further options of the host
    double secondsAfterClose = 0.1; // how long the run goes on after the editor closed
};

juce::String at (ScreenPoint point)
{
    return juce::String (point.x) + "," + juce::String (point.y);
}

/** A musician's pause before the next step, in samples: a popup list takes no click in its
    first quarter second, and no musician clicks faster. */
juce::String pause (double seconds)
{
    return "pause " + juce::String (at (seconds));
}

struct SessionResult
{
    HostResult run;
    std::map<std::string, std::string> pixels; // "rrggbb" by the name a pixel step gave it
    std::vector<juce::int64> stepSamples;      // the sample at which each step was done

    std::string pixel (const std::string& name) const
    {
        const auto found = pixels.find (name);
        return found != pixels.end() ? found->second : "<no pixel " + name + ">";
    }
};

SessionResult play (Host host, const Session& session)
{
    // The editor opens at once (the LV2 UI at a tenth of a second) and stays open until the
    // steps are done and secondsAfter more.
    const auto opens = host == Host::vst3 ? (juce::int64)0 : at (0.1);
    const auto closes = opens + at (0.1);
    juce::StringArray options { "--realtime", "--sample-rate", "48000", "--samples",
                                juce::String (closes + at (session.secondsAfterClose)),
                                "--after-steps", juce::String (at (session.secondsAfter)) };
    if (host == Host::vst3)
        options.addArray ({ "--editor-during", juce::String (opens) + ":" + juce::String (closes), "--editor-size",
                            "1092x800", "--editor-wait", "0" });
    else
        options.addArray ({ "--ui", juce::String (opens) + ":" + juce::String (closes) });

    for (const auto& step : session.steps)
        options.addArray ({ "--step", step });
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

    // Which wait ran out, if one did.
    for (const auto& timeout : result.run.all ("WAIT_TIMEOUT"))
        ADD_FAILURE() << "waited in vain for \"" << timeout["step"] << "\" (" << timeout["waited_ms"] << " ms)"
                      << (timeout.has ("rgb") ? ", the point shows " + timeout["rgb"] : std::string())
                      << (timeout.has ("state") ? ", the window is " + timeout["state"] + " " + timeout["size"]
                                                : std::string());
    for (const auto& pixel : result.run.all ("PIXEL"))
        if (pixel.has ("name"))
            result.pixels[pixel["name"]] = pixel["rgb"];
    for (const auto& step : result.run.all ("STEP"))
        result.stepSamples.push_back (std::stoll (step["sample"]));
    EXPECT_EQ (result.stepSamples.size(), session.steps.size()) << result.run.output;
    result.stepSamples.resize (session.steps.size(), -1);
    return result;
}

/** The MIDI the plug-in played from a sample on, before another: "sample bytes" lines. */
std::vector<std::string> midiFrom (const HostResult& result, juce::int64 first, juce::int64 last)
{
    std::vector<std::string> played;
    for (const auto& record : result.all ("MIDI_OUT"))
        if (const auto sample = std::stoll (record["sample"]); sample >= first && sample < last)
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

class VarnixEditorByHand : public MusiciansDataFolder<::testing::TestWithParam<ByHandHost>>
{
};
} // namespace

TEST_P (VarnixEditorByHand, ReturnAfterAClickLeavesTheStepAlone)
{
    // The musician clicks step 3's octave value, then presses Return. The music must go on
    // as after the click alone: Return is no key of a step (it made step 3 "con", tied to
    // step 2, by the button that had taken the focus). Both sessions then type "3", which
    // makes step 3 the chord editor's: its chord button lights once the keys before it were
    // handled (the window takes its keys in order), so the music is compared from there on.
    const auto step3Chord = besideCaption (step3ChordButton);
    Session clickOnly;
    clickOnly.secondsAfter = 2.2;
    clickOnly.steps = { "pixel " + at (step3Chord) + " as unlit", "click " + at (step3OctaveValue), pause (0.3),
                        "key 3", "wait " + at (step3Chord) + " not unlit" };
    auto clickAndReturn = clickOnly;
    clickAndReturn.steps.insert (clickAndReturn.steps.begin() + 3, "key Return");

    const auto reference = play (GetParam().host, clickOnly);
    ASSERT_EQ (reference.run.exitCode, 0) << reference.run.output;
    const auto pressed = play (GetParam().host, clickAndReturn);
    ASSERT_EQ (pressed.run.exitCode, 0) << pressed.run.output;

    // The default pattern plays sixteenths, 8 a second: 17 notes in the time compared.
    const auto handled = std::max (reference.stepSamples.back(), pressed.stepSamples.back());
    const auto closed = std::min (reference.stepSamples.back(), pressed.stepSamples.back()) + at (2.2);
    const auto played = midiFrom (pressed.run, handled, closed);
    EXPECT_GE (noteOnsFrom (pressed.run, handled).size(), 12u) << pressed.run.output;
    EXPECT_EQ (played, midiFrom (reference.run, handled, closed)) << pressed.run.output;
}

namespace
{
/** "Custom" note length chosen from 1/16 and 3 typed into its numerator with Return, each
    click waiting for what it opens: the box's numerator shows where "1/16" was, framed as the
    box is; the open field is outlined. Its last step (12) sees the field closed again. */
std::vector<juce::String> customSetToThreeSixteenths()
{
    const ScreenPoint numeratorsFrame { 440, 88 }, boxFrame { 415, 88 };
    return { "pixel " + at (customItem) + " as nolist",
             "pixel " + at (boxFrame) + " as frame",
             "click " + at (noteLengthBox),
             "wait " + at (customItem) + " not nolist", // the list shows
             pause (0.3),
             "click " + at (customItem),
             "wait " + at (numeratorsFrame) + " is frame", // "Custom" shows its numerator
             "pixel " + at (fieldOutline) + " as shut",
             "click " + at (numeratorField),
             "wait " + at (fieldOutline) + " not shut", // the field is open
             "key 3",
             "key Return",
             "wait " + at (fieldOutline) + " is shut" };
}
} // namespace

TEST_P (VarnixEditorByHand, TypedDigitsReachTheFieldWithoutTheWindowsFocus)
{
    // "Custom" note length from 1/16, a click into its numerator, "3" typed and Return: the
    // field takes the digit (the pattern plays 3/16 notes), wherever the window manager gave
    // the window the focus or not; the chord editor's step (which digits pick while no field
    // is edited) stays on step 1.
    Session session;
    session.secondsAfter = 1.6;
    session.steps = customSetToThreeSixteenths();
    session.steps.push_back ("pixel " + at (besideCaption (step1ChordButton)) + " as step1");
    session.steps.push_back ("pixel " + at (besideCaption (step3ChordButton)) + " as step3");

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;

    // A 3/16 note at 120 bpm and 48 kHz lasts 18,000 samples; the note under way as the
    // field closed may have begun as a sixteenth.
    const auto notes = noteOnsFrom (result.run, result.stepSamples[12]);
    ASSERT_GE (notes.size(), 4u) << result.run.output;
    for (size_t n = 2; n < notes.size(); ++n)
        EXPECT_NEAR ((double)(notes[n] - notes[n - 1]), 18000.0, 1.0) << result.run.output;

    EXPECT_TRUE (isLit (result.pixel ("step1"))) << "step 1's chord button: " << result.pixel ("step1");
    EXPECT_FALSE (isLit (result.pixel ("step3"))) << "step 3's chord button: " << result.pixel ("step3");
}

TEST_P (VarnixEditorByHand, AnEmptiedNumeratorKeepsItsValueWhenTheHostClosesTheEditor)
{
    // "Custom" 3/16 as the musician sets it (3 typed into the numerator, Return), then the
    // numerator opened again and emptied (Ctrl+A, Delete), and the host closes the window in
    // the middle of that edit: the pattern plays 3/16 on, not the 1/16 an empty numerator
    // would leave.
    Session session;
    session.secondsAfter = 0.3;
    session.secondsAfterClose = 2.2;
    session.steps = customSetToThreeSixteenths(); // 3/16 taken at step 12
    session.steps.insert (session.steps.end(), { pause (1.6),
                                                 "click " + at (numeratorField),
                                                 "wait " + at (fieldOutline) + " not shut", // open again (step 15)
                                                 "key ctrl+a",
                                                 "key Delete" });

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;

    // A 3/16 note at 120 bpm and 48 kHz lasts 18,000 samples (a sixteenth 6,000). Between the
    // Return and the second click the pattern plays 3/16 ...
    const auto taken = noteOnsFrom (result.run, result.stepSamples[12]);
    std::vector<juce::int64> whileTaken;
    for (const auto sample : taken)
        if (sample < result.stepSamples[14])
            whileTaken.push_back (sample);
    ASSERT_GE (whileTaken.size(), 3u) << result.run.output;
    for (size_t n = 2; n < whileTaken.size(); ++n)
        EXPECT_NEAR ((double)(whileTaken[n] - whileTaken[n - 1]), 18000.0, 1.0) << result.run.output;

    // ... and after the window closed with the numerator empty, still.
    const auto closed = result.stepSamples.back() + at (session.secondsAfter);
    const auto after = noteOnsFrom (result.run, closed);
    ASSERT_GE (after.size(), 4u) << result.run.output;
    for (size_t n = 2; n < after.size(); ++n)
        EXPECT_NEAR ((double)(after[n] - after[n - 1]), 18000.0, 1.0) << result.run.output;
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
    shows the dialog once it is open and the editor again after Escape. */
void expectEscapeCloses (Host host, const Dialog& dialog)
{
    SCOPED_TRACE (dialog.name);
    Session session;
    session.stopped = true;
    session.secondsAfter = 0.1;
    session.steps = { "pixel " + at (dialog.inside) + " as editor", "click " + at (dialog.opener),
                      "wait " + at (dialog.inside) + " not editor", // the dialog shows
                      pause (0.3), "key Escape",
                      "wait " + at (dialog.inside) + " is editor" }; // and is gone

    const auto result = play (host, session);
    EXPECT_EQ (result.run.exitCode, 0) << result.run.output;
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
    // Each click waits for the button's face to show where it is clicked: a few pixels in
    // from its frame, at the scale the zoom before it gave.
    const auto face = [] (int percent, double scale)
    { return at (scaled ({ zoomButton (percent).x - 15, zoomButton (percent).y - 6 }, scale)); };
    Session session;
    session.stopped = true;
    session.steps = { "pixel 400,300 as editor", "click " + at (settingsIcon),
                      "wait 400,300 not editor", // the dialog shows
                      "pixel " + face (125, 1.0) + " as face", pause (0.3), "click " + at (zoomButton (125)),
                      "wait-window 1365x1000", "wait " + face (75, 1.25) + " is face",
                      "click " + at (scaled (zoomButton (75), 1.25)), "wait-window 819x600",
                      "wait " + face (100, 0.75) + " is face", "click " + at (scaled (zoomButton (100), 0.75)),
                      "wait-window 1092x800" };
    if (GetParam().growOnly)
        session.options.add ("--grow-only");

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;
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
    // The status bar is the bottom int(24 s) pixels (776 to 800 at 1.0, 970 to 1000 at 1.25);
    // the step columns' faders end a few pixels above it: step 10's fader at 1.0, below it,
    // and the same at 1.25, read once the fader shows there.
    Session session;
    session.steps = { "pixel 560,760 as fader", "pixel 560,775 as below", "window-size 1400x1000",
                      "wait-window 1400x1000", "wait 700,955 is fader", "pixel 700,968 as statusbar" };

    const auto result = play (GetParam().host, session);
    ASSERT_EQ (result.run.exitCode, 0) << result.run.output;
    ASSERT_NE (result.pixel ("fader"), result.pixel ("below")) << "the fader and the room below it look alike";
    EXPECT_EQ (result.pixel ("statusbar"), result.pixel ("below")) << "the faders reach into the status bar's place: it is cut";
    EXPECT_EQ (windowSizes (result.run).back(), "1400x1000") << result.run.output;
}

TEST_F (VarnixLv2Minimised, AMinimisedWindowIsNotClosed)
{
    // With automatic pattern store off, the musician edits step 1, minimises the host's window
    // a second later, and shows it again once the edit's automatic store (5 s after it) was heard:
    // the editor's timers ran while it was minimised. Minimising is not closing: the edit is
    // not stored into its slot and the host is told of the automatic store only, as in the
    // same session with the window left open (the window manager unmaps an iconic window,
    // which counted as a close: the edit was stored and the host told at once).
    setSetting ("instant_pattern_save", "0");

    Session open;
    open.steps = { "pixel " + at (step1Mode) + " as on", "click " + at (step1Mode),
                   "wait " + at (step1Mode) + " not on", // the edit shows
                   "pixel " + at (step1Mode) + " as edited",
                   "wait-notice" }; // the automatic store
    Session minimised;
    // The editor's timers must see the edit shown before the window goes (a window never seen
    // shown is a host that maps it late, no close): a musician's second.
    minimised.steps = { open.steps[0], open.steps[1], open.steps[2], open.steps[3], pause (1.0), "minimise",
                        "wait-window iconic", "wait-notice", "restore-window", "wait-window normal",
                        "wait " + at (step1Mode) + " is edited" }; // the editor shows again
    const auto left = play (Host::lv2UnderWindowManager, open);
    ASSERT_EQ (left.run.exitCode, 0) << left.run.output;
    const auto away = play (Host::lv2UnderWindowManager, minimised);
    ASSERT_EQ (away.run.exitCode, 0) << away.run.output;

    // What the host heard, to the end: the automatic store, and the edit stored into its slot
    // as the editor closed (a minimise taken for a close stored it then, and the close found
    // nothing left to store).
    const auto heard = [] (const HostResult& result)
    {
        std::vector<std::string> told;
        for (const auto& record : result.records)
            if (record.kind == "STATE_NOTICE" || record.kind == "PATCH_SET")
                told.push_back (record.kind + " " + (record.has ("property") ? record["property"] + " " + record["value"] : ""));
        return told;
    };
    EXPECT_EQ (heard (away.run), heard (left.run)) << away.run.output;
    // Told while minimised of the automatic store alone: one notice, heard after the
    // window manager said it was minimised.
    const auto iconic = away.stepSamples[6], restored = away.stepSamples[8];
    std::vector<juce::int64> whileMinimised;
    for (const auto& notice : away.run.all ("STATE_NOTICE"))
        if (const auto sample = std::stoll (notice["sample"]); sample <= restored)
            whileMinimised.push_back (sample);
    ASSERT_EQ (whileMinimised.size(), 1u) << away.run.output;
    EXPECT_GE (whileMinimised.front(), iconic);
}

// A window manager's size reaches the LV2 UI; the VST3 host sizes the editor itself.
INSTANTIATE_TEST_SUITE_P (Hosts, VarnixLv2Window, ::testing::Values (everyHost[1], everyHost[2]));

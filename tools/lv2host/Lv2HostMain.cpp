// varnix_lv2_host: a small LV2 host on lilv, LV2's own host library, for testing an LV2
// bundle the way hosts other than JUCE's do. It connects what the LV2 standard lets a host
// connect: every port marked lv2:connectionOptional to nothing (NULL), the MIDI ports to
// buffers of the size it is told (by default exactly the rsz:minimumSize the bundle
// declares). It plays a transport from sample 0 and the given MIDI in, and prints what
// comes out, in the records of varnix_host (tools/host):
//
//   PORT symbol=S connected=0|1        every port, once
//   OUTPUT size=N minimum=M            the MIDI output's buffer and the declared minimum
//   MIDI_OUT sample=N bytes=90 3C 64   every MIDI event the plug-in wrote, in order
//   RUN samples=N blocks=B midi_in=I midi_out=O untouched=U
//
// U counts the blocks whose MIDI output the plug-in left as the host gave it, which it may
// only where the room the host gave (the chunk's size) holds no sequence header.
//
// and what an LV2 host sees of the plug-in's parameters and its UI (see README.md):
//
//   PARAMETER property=P label=L range=Int minimum=1 minimum_type=int ...   (--parameters)
//   PATCH_SET sample=N property=P type=Int value=5     a patch:Set on the plug-in's output
//   STATE_NOTICE sample=N                              a state:StateChanged on its output
//   VALUE property=P type=Int value=5                  at the end: the last value of each
//   UI_OPEN sample=N / UI_CLOSED sample=N / UI_WRITE sample=N port=I protocol=P size=B kind=K
//   STATE_SAVED sample=N file=F
//   KEY sample=N keys=K done=1 / PIXEL sample=N x=X y=Y rgb=RRGGBB
//   WINDOW sample=N width=W height=H state=S           the host's window, whenever it changed
//                                                      (S: WM_STATE normal, iconic, withdrawn, none)
//   FREE_ON_WORKER sample=N ui_open=1 idle_needed=0 waited_ms=T   (--free-on-worker)
//
// Exit status: 0 a finished run, 1 bad usage, 2 the bundle or its plug-in cannot be
// loaded, 3 a state file that cannot be read or restored, 4 an output the plug-in wrote
// past its buffer or not as an atom sequence of whole events, 5 the UI cannot be shown, 6 a
// step or the UI's first paint waited longer than --wait-limit (WAIT_TIMEOUT).

#include "Lv2HostUi.h"
#include "Lv2HostWorkerFree.h"
#include "tools/HostSteps.h"
#include "tools/HostTimeline.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// run() keeps one of these in its status and leaves the block loop when it is no longer exitOk.
// main returns the value unchanged, so a calling script depends on the numbers.
enum Exit
{
    exitOk = 0,
    exitUsage = 1,
    exitLoad = 2,
    exitState = 3,
    exitOutput = 4,
    exitUi = 5,
    exitWait = 6
};

/** The steps' actions through the host's window and the UI in it. */
struct UiStepActions : hoststeps::StepActions
{
    // ui and heard refer to run()'s own variables, so this object must not outlive them. As a
    // reference, heard shows a waiting step the notices counted since it began to wait.
    lv2host::PluginUi& ui;
    const long long& heard;
    std::function<bool (const std::string&, long long)> save;

    UiStepActions (lv2host::PluginUi& u, const long long& n, std::function<bool (const std::string&, long long)> s)
        : ui (u), heard (n), save (std::move (s))
    {
    }

    bool saveState (const std::string& path, long long sample) override { return save (path, sample); }

    bool click (int x, int y) override { return ui.click (x, y); }
    bool key (const std::string& keys) override { return ui.key (keys); }
    bool pixel (int x, int y, unsigned long& rgb) override { return ui.pixel (x, y, rgb); }
    void minimise() override { ui.minimise(); }
    void restoreWindow() override { ui.restore(); }
    void setWindowSize (int width, int height) override { ui.setWindowSize (width, height); }
    std::string windowState() override { return ui.managerState(); }
    std::string windowSize() override
    {
        int width = 0, height = 0;
        // A window of 640 by 480 gives "640x480", the form the steps write sizes in. The text is
        // empty when the size cannot be read.
        return ui.windowSize (width, height) ? std::to_string (width) + "x" + std::to_string (height) : "";
    }
    long long notices() override { return heard; }
};

struct MidiIn
{
    // Counted from the start of the run, not of a block; run() subtracts the block's start to get
    // the event's frame.
    long long sample = 0;
    std::vector<std::uint8_t> bytes;
};

/** An input control port set to a value from a sample on (a block starts there). */
struct ControlChange
{
    std::string symbol;
    float value = 0.0f;
    long long sample = 0;
};

/** A patch:Set the host sends at a sample: the property (a parameter's name in the plug-in's
    namespace, "pattern", or a whole URI) and the value as an atom of the type named. */
struct PatchSetIn
{
    long long sample = 0;
    std::string property;
    std::string type; // float, double, int, long, bool, string, urid, tuple, none
    std::string value;
};

struct Click
{
    long long sample = 0;
    int x = 0, y = 0;
};

/** What the host does with its window or the keyboard at a sample (the options of the UI). */
struct WindowAction
{
    // The default matters: parseOptions sets kind for sizes, pixels, minimise and restore, but
    // leaves it as it is for --key.
    enum Kind
    {
        key,
        size,
        minimise,
        restore,
        pixel
    } kind = key;
    long long sample = 0;
    std::string keys;
    int x = 0, y = 0; // a size, or a pixel of the UI
};

// Filled by parseOptions and not changed by run(), which takes copies of the lists that the steps
// can move (uiSpans, statesOut). main makes a changed copy for each timeline. Sample positions
// count from the start of the run.
struct Options
{
    std::string bundle;
    double sampleRate = 48000.0;
    int blockSize = 512;
    long long numSamples = 48000;
    double tempo = 120.0;
    long long stopAt = -1;
    long long outputBytes = -1; // the declared minimum
    std::vector<std::string> statesIn; // restored in this order
    std::vector<MidiIn> midiIn;
    std::vector<std::string> unconnected; // symbols of further ports left unconnected
    std::vector<ControlChange> controls;   // in the order of their samples
    std::vector<PatchSetIn> patchSets;
    std::vector<long long> patchGets;
    bool listParameters = false;
    std::vector<std::pair<std::string, long long>> statesOut; // file, sample (-1: at the end)
    // In ascending order and without overlap, which parseOptions enforces: run() follows them with
    // a single index, openSpan. One may start where the one before ends.
    std::vector<std::pair<long long, long long>> uiSpans;    // shown from, closed at
    std::vector<Click> clicks;
    std::vector<WindowAction> windowActions;
    bool growOnly = false;
    bool realtime = false;
    // The sample is the second number here, unlike in jumps and tempoChanges, so blockStarts reads
    // room.second.
    std::vector<std::pair<long long, long long>> outputRooms; // bytes, from sample
    std::vector<long long> freesOnWorker;
    // The transport: its frame at sample 0, its jumps (sample, frames moved), whether
    // time:Position goes only where the transport changes, as jalv sends it, and whether it
    // gives the musical position by the bar alone (no time:beat), as some hosts do.
    long long startFrame = 0;
    // parseOptions sorts these by sample; run() walks them with an index that only moves forward.
    std::vector<std::pair<long long, long long>> jumps;
    bool positionAtChanges = false;
    bool positionAsBars = false;
    // The note time:beat and the tempo count (4: quarters; 8: eighths, as a host in 6/8 may).
    int beatUnit = 4;
    // Tempo changes (sample, BPM given as it is), a loop in beats (the position wraps at its
    // end, as a jump: LV2 carries no loop points), a wobble of every block's position (samples,
    // seed), and spans in which the plug-in is deactivated (from, until).
    std::vector<std::pair<long long, double>> tempoChanges;
    std::optional<std::pair<double, double>> loop;
    long long wobbleSamples = 0;
    std::uint64_t wobbleSeed = 1;
    std::vector<std::pair<long long, long long>> deactivations;
    // --timeline: the host's reports block by block (tools/HostTimeline.h); the one played.
    std::string timelineFile;
    // Not owned: main points it at an element of its own vector for the length of one run(). Null
    // means that the transport options are played instead.
    const hosttime::ScriptedTimeline* timeline = nullptr;
    // A user's steps in the UI (--step, tools/HostSteps.h): taken in turn from its first
    // paint on; the UI stays open afterSteps samples after the last (--after-steps) and the
    // run's end moves with it; a wait gives up after waitLimitMs (--wait-limit).
    std::vector<hoststeps::Step> steps;
    long long afterSteps = 0;
    long long waitLimitMs = 30000;
};

const char* usage = R"(varnix_lv2_host - a lilv host that leaves optional LV2 ports unconnected

Usage: varnix_lv2_host BUNDLE.lv2 [options]

  --samples N          samples to run (default 48000)
  --sample-rate R      default 48000
  --block-size N       default 512
  --tempo BPM          the transport's tempo, 4/4, playing from sample 0 (default 120)
  --stop-at N          the transport stops at sample N
  --output-bytes N     the MIDI output's buffer, 8 bytes or more (default: the
                       rsz:minimumSize declared)
  --state-in FILE      restore the state an LV2 host saved (Turtle, as lilv writes it);
                       repeatable: the states are restored in the order given
  --midi-in S:HEX      a MIDI event at sample S, e.g. 1000:90 3C 64 (repeatable)
  --unconnect SYMBOL   leave this port unconnected too, e.g. out (repeatable)
  --control SYM=V@S    set the input control port SYM to V from sample S on, e.g.
                       enabled=0@96000; connected even where it is optional (repeatable)
  --parameters         list the parameters the bundle declares (PARAMETER records)
  --patch-set P=V[:T]@S  send patch:Set of property P (e.g. pattern) with value V as an atom
                       of type T (float, double, int, long, bool, string, urid, tuple, none:
                       no value) at sample S (repeatable)
  --patch-get S        send patch:Get (every property) at sample S (repeatable)
  --state-out F[@S]    save the state (Turtle, as lilv writes it) at sample S, else at the end
                       (repeatable)
  --ui A:B             show the plug-in's UI (needs a display) from sample A, delete it at
                       sample B (repeatable: the UI is made anew each time)
  --click S:X,Y        a left click at screen pixel X,Y at sample S (the UI sits at 0,0)
  --key S:KEYS         keys pressed and released at sample S through XTEST: X key names
                       held together joined by '+', e.g. Return, Escape, 3, shift+3
  --window-size S:WxH  at sample S the host's window (and the UI's in it) gets that size,
                       as a window manager or the user gives it
  --minimise S         at sample S the host's window is minimised (iconic), as by the
                       user's minimise button; --restore-window S shows it again
  --grow-only          the host's window follows a size the UI asks for only where it
                       grows, as a GTK window (jalv.gtk3 through suil) does once shown
  --pixel S:X,Y        at sample S, the colour the screen shows at the UI's pixel X,Y
                       (PIXEL sample= x= y= rgb=RRGGBB); clicks, keys and pixels are in the
                       UI's own pixels, its origin on the screen added
  --realtime           no block starts before its time (the UI's timers run on wall time);
                       a block more than a block late moves the schedule on, and the UI's
                       first paint comes before anything is due (PAINTED)
  --step "STEP"        a user's step in the UI (repeatable, in the order given, each once the
                       one before is done, from the first UI's first paint on; needs
                       --realtime): click X,Y | key KEYS | pixel X,Y [as NAME] |
                       wait X,Y is|not NAME|RRGGBB | pause SAMPLES | minimise | restore-window |
                       window-size WxH | wait-window iconic|normal|withdrawn|WxH | wait-notice |
                       save-state PATH | wait-file PATH (tools/HostSteps.h); STEP lines report
                       each, WAIT_TIMEOUT a wait that ran out (the run ends)
  --after-steps N      the first UI stays open N samples after the last step, however late it
                       came; the later UIs, the states saved at a sample and the run's end
                       move on with its close
  --wait-limit MS      how long a step or the first paint waits (default 30000)
  --output-room N@S    from sample S on, give the MIDI output a room (chunk size) of at
                       most N bytes (repeatable)
  --free-on-worker S   at sample S, make another instance and free it on a worker thread
                       while this thread waits for the worker, the UI open or not
  --start-frame F      the transport's frame at sample 0 (default 0; may be negative)
  --jump S:N           at sample S the transport moves on by N frames (back when N < 0), as
                       a locate or a dropout does (repeatable)
  --position-at-changes  time:Position only in the first block, where the transport starts
                       or stops, after a jump, a loop's wrap or a tempo change, as jalv sends
                       it (default: every block)
  --beat-unit N        time:Position counts its beats and tempo in 1/N notes (time:beatUnit N,
                       4 bars of 4 quarters as 4 * N / 4 of them), as a host in 6/8 counting
                       eighths does (default 4)
  --position-as-bars   time:Position gives the musical position as time:bar and time:barBeat
                       (with beatUnit and beatsPerBar) and no time:beat, as Ardour sends it:
                       barBeat's whole beats in the --beat-unit's notes, its fraction in
                       quarter notes, the tempo in the --beat-unit's notes (as Ardour gives a
                       tempo set in them) (default: time:beat too)
  --tempo-at S:BPM     from sample S on the tempo is BPM, given as it is (1e9, 0, nan...);
                       the position moves on at the last finite tempo above 0 (repeatable)
  --loop A:B           loop in beats: the position wraps back to A once it reaches B, the
                       block that runs past B not split there; LV2 carries no loop points,
                       so the plug-in sees a jump
  --wobble N[:SEED]    every block's position but the first is off the host's timeline by a
                       whole number of frames drawn from SEED (default 1) within -N..N
  --timeline FILE      instead of the transport options and --samples: play the host's
                       reports block by block as the file lists them (one or more timelines,
                       each by a new instance; see tools/HostTimeline.h; loop points are
                       not given, LV2 carries none; a block without a position gets none
                       unless the transport starts or stops there, then one without its
                       musical part; position and tempo in the timeline's beat unit; its
                       deactivated blocks not run, as --deactivate; --state-in restored into
                       each instance); each begins with a TIMELINE line
  --deactivate A:B     deactivate the plug-in at sample A and activate it again at B: it
                       is not run between, and the host passes that span's MIDI input by
                       (printed as MIDI_OUT) (repeatable)
)";

// Takes the text only as a whole number. "12x" fails because end stops at the x, and an empty text
// because end does not move. errno is cleared first, since strtoll sets it on overflow but does
// not reset it. value is written even when the result is false.
bool parseNumber (const char* text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll (text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// Splits at the first colon: "1000:90 3C 64" gives sample 1000 and the bytes 0x90, 0x3C and 0x64.
bool parseMidi (const std::string& text, MidiIn& event)
{
    const auto colon = text.find (':');
    if (colon == std::string::npos || !parseNumber (text.substr (0, colon).c_str(), event.sample) || event.sample < 0)
        return false;

    std::istringstream hex (text.substr (colon + 1));
    std::string byte;
    while (hex >> byte)
    {
        char* end = nullptr;
        const auto value = std::strtoul (byte.c_str(), &end, 16);
        // Bytes must be separated by blanks: "903C64" reads as one number above 0xff and is
        // refused.
        if (end == byte.c_str() || *end != '\0' || value > 0xff)
            return false;
        event.bytes.push_back ((std::uint8_t)value);
    }

    // One to three bytes, so system exclusive messages cannot be given. The input buffer's room of
    // 32 bytes for an event relies on this limit.
    return !event.bytes.empty() && event.bytes.size() <= 3;
}

// Reads SYM=V with an optional @S. In "enabled=0@96000" the '=' is at 7 and the '@' at 9, so the
// symbol is "enabled", the value the one character between them, and the sample 96000.
bool parseControl (const std::string& text, ControlChange& change)
{
    const auto equals = text.find ('=');
    const auto at = text.rfind ('@');
    if (equals == std::string::npos || equals == 0)
        return false;

    change.symbol = text.substr (0, equals);
    // Without an '@' after the '=', the value runs to the end of the text and the change applies
    // from sample 0.
    const auto valueText = text.substr (equals + 1, at == std::string::npos || at < equals ? std::string::npos
                                                                                           : at - equals - 1);
    char* end = nullptr;
    // strtof reads "nan", "inf" and values below the smallest normal float as they are.
    change.value = std::strtof (valueText.c_str(), &end);
    // The whole value must be read: an empty one, or one with text behind the number, is refused.
    if (valueText.empty() || end == valueText.c_str() || *end != '\0')
        return false;

    change.sample = 0;
    return at == std::string::npos || at < equals || (parseNumber (text.substr (at + 1).c_str(), change.sample) && change.sample >= 0);
}

// Goes through the arguments once: switches without a value first, then options with a form of
// their own, and last those that take one whole number. The first argument it cannot read makes it
// return false, and main then prints the usage. The lists that run() walks with an index are
// sorted at the end.
bool parseOptions (int argc, char** argv, Options& options)
{
    // The bundle must come first; an option in its place, such as --help, leads to the usage text.
    if (argc < 2 || argv[1][0] == '-')
        return false;

    options.bundle = argv[1];

    for (int i = 2; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (name == "--parameters" || name == "--realtime")
        {
            (name == "--parameters" ? options.listParameters : options.realtime) = true;
            continue;
        }
        if (name == "--grow-only")
        {
            options.growOnly = true;
            continue;
        }
        if (name == "--position-at-changes" || name == "--position-as-bars")
        {
            (name == "--position-at-changes" ? options.positionAtChanges : options.positionAsBars) = true;
            continue;
        }
        // Every option from here on takes a value, so a name at the end of the line is bad usage.
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        long long number = 0;

        if (name == "--beat-unit")
        {
            if (!parseNumber (value, number) || number < 1 || number > 64)
                return false;
            options.beatUnit = (int)number;
            continue;
        }

        if (name == "--midi-in")
        {
            MidiIn event;
            if (!parseMidi (value, event))
                return false;
            options.midiIn.push_back (event);
        }
        else if (name == "--control")
        {
            ControlChange change;
            if (!parseControl (value, change))
                return false;
            options.controls.push_back (change);
        }
        else if (name == "--patch-set")
        {
            // P=V[:T]@S
            const std::string text = value;
            // In "pattern=5:int@24000" the '=' is at 7 and the last '@' at 13. The five characters
            // between them, "5:int", then split at the colon into value 5 and type int.
            const auto equals = text.find ('=');
            const auto at = text.rfind ('@');
            if (equals == std::string::npos || at == std::string::npos || at < equals ||
                !parseNumber (text.substr (at + 1).c_str(), number) || number < 0)
                return false;
            PatchSetIn set;
            set.sample = number;
            set.property = text.substr (0, equals);
            set.value = text.substr (equals + 1, at - equals - 1);
            set.type = "float";
            // The last colon separates the type. A value with colons of its own, such as a URI,
            // therefore needs its type written out, or its own tail would be taken for one. The
            // type's name is not checked here but when forgePatchSet writes the message.
            const auto colon = set.value.rfind (':');
            if (colon != std::string::npos)
            {
                set.type = set.value.substr (colon + 1);
                set.value = set.value.substr (0, colon);
            }
            options.patchSets.push_back (set);
        }
        else if (name == "--state-out")
        {
            const std::string text = value;
            const auto at = text.rfind ('@');
            // The last '@' is taken for the sample's, so a path that holds an '@' itself must be
            // followed by @S. Without any '@' the whole text is the path and -1 stands for the end
            // of the run.
            if (at != std::string::npos && (!parseNumber (text.substr (at + 1).c_str(), number) || number < 0))
                return false;
            options.statesOut.push_back ({ text.substr (0, at), at != std::string::npos ? number : -1 });
        }
        else if (name == "--ui" || name == "--click")
        {
            const std::string text = value;
            const auto colon = text.find (':');
            long long first = 0;
            if (colon == std::string::npos || !parseNumber (text.substr (0, colon).c_str(), first) || first < 0)
                return false;
            if (name == "--ui")
            {
                // A span must end after it starts and may not start before the one given last has
                // ended: 0:100 then 100:200 is accepted, 0:100 then 50:200 is not.
                if (!parseNumber (text.substr (colon + 1).c_str(), number) || number <= first ||
                    (!options.uiSpans.empty() && first < options.uiSpans.back().second))
                    return false;
                options.uiSpans.push_back ({ first, number });
            }
            else
            {
                Click click;
                click.sample = first;
                if (std::sscanf (text.c_str() + colon + 1, "%d,%d", &click.x, &click.y) != 2)
                    return false;
                options.clicks.push_back (click);
            }
        }
        else if (name == "--key" || name == "--window-size" || name == "--pixel")
        {
            const std::string text = value;
            const auto colon = text.find (':');
            WindowAction action;
            if (colon == std::string::npos || !parseNumber (text.substr (0, colon).c_str(), action.sample) ||
                action.sample < 0)
                return false;
            const auto rest = text.substr (colon + 1);
            if (name == "--key")
            {
                action.keys = rest;
                if (rest.empty())
                    return false;
            }
            else
            {
                action.kind = name == "--pixel" ? WindowAction::pixel : WindowAction::size;
                if (std::sscanf (rest.c_str(), name == "--pixel" ? "%d,%d" : "%dx%d", &action.x, &action.y) !=
                    2)
                    return false;
            }
            options.windowActions.push_back (action);
        }
        else if (name == "--minimise" || name == "--restore-window")
        {
            WindowAction action;
            action.kind = name == "--minimise" ? WindowAction::minimise : WindowAction::restore;
            if (!parseNumber (value, action.sample) || action.sample < 0)
                return false;
            options.windowActions.push_back (action);
        }
        else if (name == "--output-room")
        {
            const std::string text = value;
            const auto at = text.find ('@');
            long long from = 0;
            if (at == std::string::npos || !parseNumber (text.substr (0, at).c_str(), number) || number < 0 ||
                !parseNumber (text.substr (at + 1).c_str(), from) || from < 0)
                return false;
            options.outputRooms.push_back ({ number, from });
        }
        else if (name == "--jump")
        {
            const std::string text = value;
            const auto colon = text.find (':');
            long long frames = 0;
            if (colon == std::string::npos || !parseNumber (text.substr (0, colon).c_str(), number) || number < 0 ||
                !parseNumber (text.substr (colon + 1).c_str(), frames))
                return false;
            options.jumps.push_back ({ number, frames });
        }
        else if (name == "--tempo-at")
        {
            std::pair<long long, double> change;
            if (!hosttime::parseTempoChange (value, change))
                return false;
            options.tempoChanges.push_back (change);
        }
        else if (name == "--loop")
        {
            std::pair<double, double> loop;
            if (!hosttime::parseLoop (value, loop))
                return false;
            options.loop = loop;
        }
        else if (name == "--wobble")
        {
            if (!hosttime::parseWobble (value, options.wobbleSamples, options.wobbleSeed))
                return false;
        }
        else if (name == "--deactivate")
        {
            const std::string text = value;
            const auto colon = text.find (':');
            long long until = 0;
            // The end must lie after the start, so each span covers at least one sample.
            if (colon == std::string::npos || !parseNumber (text.substr (0, colon).c_str(), number) || number < 0 ||
                !parseNumber (text.substr (colon + 1).c_str(), until) || until <= number)
                return false;
            options.deactivations.push_back ({ number, until });
        }
        else if (name == "--timeline")
        {
            options.timelineFile = value;
        }
        else if (name == "--step")
        {
            hoststeps::Step step;
            std::string reason;
            // The reason is printed here, ahead of the usage text that follows for any refused
            // argument.
            if (!hoststeps::parseStep (value, step, reason))
            {
                std::cerr << "varnix_lv2_host: " << reason << "\n";
                return false;
            }
            options.steps.push_back (step);
        }
        else if (name == "--unconnect")
        {
            options.unconnected.push_back (value);
        }
        else if (name == "--state-in")
        {
            options.statesIn.push_back (value);
        }
        else if (name == "--tempo")
        {
            options.tempo = std::atof (value);
            // Written as a negation so that NaN, which atof can read, is refused along with 0 and
            // negative tempos. Text that is no number reads as 0 and is refused too.
            if (!(options.tempo > 0.0))
                return false;
        }
        else if (!parseNumber (value, number))
        {
            // What is left takes one whole number. A known name whose number is out of its range
            // matches none of the branches below and ends in the last one, just as an unknown name
            // does.
            return false;
        }
        else if (name == "--samples" && number >= 0)
            options.numSamples = number;
        else if (name == "--sample-rate" && number > 0)
            options.sampleRate = (double)number;
        else if (name == "--block-size" && number > 0 && number <= 1 << 16)
            options.blockSize = (int)number;
        else if (name == "--stop-at")
            options.stopAt = number;
        else if (name == "--start-frame")
            options.startFrame = number;
        else if (name == "--patch-get" && number >= 0)
            options.patchGets.push_back (number);
        else if (name == "--free-on-worker" && number >= 0)
            options.freesOnWorker.push_back (number);
        else if (name == "--output-bytes" && number >= (long long)sizeof (LV2_Atom) && number <= 1 << 26)
            options.outputBytes = number;
        else if (name == "--after-steps" && number >= 0)
            options.afterSteps = number;
        else if (name == "--wait-limit" && number > 0 && number <= 600000)
            options.waitLimitMs = number;
        else
            return false;
    }
    // run() starts the steps only after a UI's first paint, which it waits for only in real time,
    // and its loop goes on until the steps are finished. Without both options nothing would move
    // them on.
    if (!options.steps.empty() && (!options.realtime || options.uiSpans.empty() || options.timeline != nullptr))
    {
        std::cerr << "varnix_lv2_host: --step needs --realtime and --ui\n";
        return false;
    }

    // run() takes these events from the front and does not look back, so they must be in order.
    // The stable sort keeps events of the same sample as they were given: a note-off given before
    // a note-on stays before it.
    std::stable_sort (options.midiIn.begin(), options.midiIn.end(),
                      [] (const MidiIn& a, const MidiIn& b) { return a.sample < b.sample; });
    // Stable here too: of two changes of one port at the same sample, the one given last is
    // applied last and holds.
    std::stable_sort (options.controls.begin(), options.controls.end(),
                      [] (const ControlChange& a, const ControlChange& b) { return a.sample < b.sample; });
    std::stable_sort (options.jumps.begin(), options.jumps.end());
    return true;
}

/** The host's URID map: every URI gets the next number. */
class UridMap
{
public:
    // The C callbacks get this object back through the handle, and its address goes to the plug-in
    // and the UI with the two structures. It must stay in place for as long as either of them uses
    // the maps.
    UridMap()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle handle, const char* uri)
        { return static_cast<UridMap*> (handle)->idOf (uri); };
        unmap.handle = this;
        unmap.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
        { return static_cast<UridMap*> (handle)->uriOf (urid); };
    }

    // Returns the number a URI already has, or gives it the next. The first gets 1, which leaves 0
    // free, as LV2 keeps 0 for no URID. The third new URI is stored in uris[2] and gets 3.
    LV2_URID idOf (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.push_back (std::make_unique<std::string> (uri));
        return ids[uri] = (LV2_URID)uris.size();
    }

    // Null for 0 and for a number not given out yet; callers test for it before they use the text.
    const char* uriOf (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
    }

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};

private:
    std::map<std::string, LV2_URID> ids;
    // Each string is allocated on its own, so that the pointers uriOf has handed out stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<std::string>> uris;
};

/** A buffer of 8-byte words, as atoms need them aligned, and a word past its end. */
struct AtomBuffer
{
    // Rounds up to whole words and adds one: 100 bytes take 13 words, and the 14th makes 112
    // bytes. The guard then covers bytes 100 to 111, and it is at least 8 bytes long for any size.
    explicit AtomBuffer (size_t bytes) : words ((bytes + 7) / 8 + 1, 0), size (bytes) {}

    void* data() { return words.data(); }
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*> (words.data()); }
    size_t bytesWithGuard() const { return words.size() * sizeof (std::uint64_t); }
    LV2_Atom_Sequence* sequence() { return static_cast<LV2_Atom_Sequence*> (data()); }

    std::vector<std::uint64_t> words;
    // The size asked for, not rounded up: the plug-in may write this far and no further.
    size_t size;
};

/** What fills an output buffer and the bytes past it before each block. */
constexpr std::uint8_t unwritten = 0xa5;

bool allUnwritten (const std::uint8_t* bytes, size_t count)
{
    // An empty range counts as unwritten.
    return std::all_of (bytes, bytes + count, [] (std::uint8_t b) { return b == unwritten; });
}

std::string hexOf (const std::uint8_t* bytes, uint32_t size)
{
    std::string text;
    // Room for a blank, two digits and the terminating zero.
    char part[4];
    for (uint32_t i = 0; i < size; ++i)
    {
        std::snprintf (part, sizeof (part), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += part;
    }
    return text;
}

struct Lilv
{
    // Nodes must be freed before their world. run() declares its Lilv ahead of its Node objects,
    // and locals are destroyed in reverse order, so the world goes last.
    LilvWorld* world = lilv_world_new();
    ~Lilv() { lilv_world_free (world); }

    // The caller owns the node it gets; run() hands it to a Node, which frees it.
    LilvNode* uri (const char* text) { return lilv_new_uri (world, text); }
};

/** Frees a lilv node when it goes. */
struct Node
{
    LilvNode* node;
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    // Not copyable, because two owners would free the same lilv node twice.
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
};

/** Idles the UI just opened until it has painted (PAINTED), at most the wait limit
    (WAIT_TIMEOUT). */
bool waitForFirstPaint (lv2host::PluginUi& ui, long long position, double limitMs)
{
    // The steady clock keeps the wait right even when the system's time is set meanwhile.
    const auto started = std::chrono::steady_clock::now();
    const auto waited = [&]
    { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count(); };
    const auto readPixel = [&] (int x, int y, unsigned long& rgb) { return ui.pixel (x, y, rgb); };

    for (;;)
    {
        int width = 0, height = 0;
        // Tested before the limit, so a UI that has painted by now passes however long it took.
        // Until the window has a size there are no pixels to look at.
        if (ui.windowSize (width, height) && hoststeps::hasPainted (width, height, readPixel))
            break;
        if (waited() > limitMs)
        {
            std::cout << "WAIT_TIMEOUT step=\"the UI's first paint\" sample=" << position
                      << " waited_ms=" << (long long)waited() << "\n";
            return false;
        }
        // The UI works on this thread: unless it is idled here it cannot handle the messages that
        // make it paint.
        ui.idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    std::cout << "PAINTED sample=" << position << " waited_ms=" << (long long)waited() << "\n";
    return true;
}

/** The samples at which a block must start: every message, save, click and UI change. */
std::vector<long long> blockStarts (const Options& options)
{
    // run() compares these samples with the block's first one for equality, so an action whose
    // sample fell inside a block would be missed. Stops, jumps and control changes are not in the
    // list; the loop cuts its blocks at those itself. Doubles may stay in.
    std::vector<long long> starts;
    for (const auto& set : options.patchSets)
        starts.push_back (set.sample);
    starts.insert (starts.end(), options.patchGets.begin(), options.patchGets.end());
    for (const auto& click : options.clicks)
        starts.push_back (click.sample);
    for (const auto& action : options.windowActions)
        starts.push_back (action.sample);
    // A sample of -1, a save at the end of the run, is no block start.
    for (const auto& state : options.statesOut)
        if (state.second >= 0)
            starts.push_back (state.second);
    for (const auto& span : options.uiSpans)
    {
        starts.push_back (span.first);
        starts.push_back (span.second);
    }
    for (const auto& room : options.outputRooms)
        starts.push_back (room.second);
    for (const auto& change : options.tempoChanges)
        starts.push_back (change.first);
    for (const auto& span : options.deactivations)
    {
        starts.push_back (span.first);
        starts.push_back (span.second);
    }
    starts.insert (starts.end(), options.freesOnWorker.begin(), options.freesOnWorker.end());
    std::sort (starts.begin(), starts.end());
    return starts;
}

/** The part of a URI after the plug-in's own URI and its separator ("pattern"), else the URI. */
std::string propertyName (const std::string& uri, const std::string& pluginUri)
{
    // rfind with position 0 matches only at the beginning, so this asks whether the URI starts
    // with the plug-in's URI and a colon.
    return uri.rfind (pluginUri + ":", 0) == 0 ? uri.substr (pluginUri.size() + 1) : uri;
}

/** A literal's kind as Turtle wrote it: int, float, bool, string or uri. */
const char* literalKind (const LilvNode* node)
{
    if (node == nullptr)
        return "none";
    if (lilv_node_is_int (node))
        return "int";
    if (lilv_node_is_float (node))
        return "float";
    if (lilv_node_is_bool (node))
        return "bool";
    if (lilv_node_is_uri (node))
        return "uri";
    // A node that matches none of the kinds above is reported as a string too.
    return "string";
}

/** A value atom as text: its type's name (after the '#') and the value. */
std::pair<std::string, std::string> atomText (const LV2_Atom* atom, UridMap& urids)
{
    // A patch:Set without a value arrives here as null and is printed with the type none.
    if (atom == nullptr)
        return { "none", "" };
    const char* typeUri = urids.uriOf (atom->type);
    std::string type = typeUri != nullptr ? typeUri : "?";
    // What stands before the '#' is cut off: an atom of the type that ends in "#Int" with the
    // value 5 gives "Int" and "5".
    if (const auto hash = type.rfind ('#'); hash != std::string::npos)
        type = type.substr (hash + 1);
    const void* body = LV2_ATOM_BODY_CONST (atom);
    char text[64] = "";
    // The size is checked together with the type, so that no more is read than the atom's body
    // holds. An atom of another type or size keeps an empty text and is reported by its type
    // alone.
    if (atom->type == urids.idOf (LV2_ATOM__Int) && atom->size == 4)
        std::snprintf (text, sizeof (text), "%d", *static_cast<const std::int32_t*> (body));
    else if (atom->type == urids.idOf (LV2_ATOM__Bool) && atom->size == 4)
        std::snprintf (text, sizeof (text), "%d", *static_cast<const std::int32_t*> (body) != 0 ? 1 : 0);
    else if (atom->type == urids.idOf (LV2_ATOM__Float) && atom->size == 4)
        std::snprintf (text, sizeof (text), "%g", (double)*static_cast<const float*> (body));
    else if (atom->type == urids.idOf (LV2_ATOM__Double) && atom->size == 8)
        std::snprintf (text, sizeof (text), "%g", *static_cast<const double*> (body));
    else if (atom->type == urids.idOf (LV2_ATOM__Long) && atom->size == 8)
        std::snprintf (text, sizeof (text), "%lld", (long long)*static_cast<const std::int64_t*> (body));
    return { type, text };
}

/** Writes a patch:Set the options ask for into the forge's sequence, at frame 0. */
bool forgePatchSet (LV2_Atom_Forge& forge, UridMap& urids, const PatchSetIn& set, const std::string& pluginUri)
{
    // A property that holds "://" is taken as a whole URI; anything else is a name behind the
    // plug-in's own URI and a colon, the reverse of what propertyName does.
    const auto uri = set.property.find ("://") != std::string::npos ? set.property : pluginUri + ":" + set.property;
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, urids.idOf (uri.c_str()));

    const auto number = std::atof (set.value.c_str());
    // For the type none the key is left out as well, so that the message has a property and no
    // value at all.
    if (set.type != "none")
        lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__value));
    if (set.type == "float")
        lv2_atom_forge_float (&forge, (float)number);
    else if (set.type == "double")
        lv2_atom_forge_double (&forge, number);
    else if (set.type == "int")
        lv2_atom_forge_int (&forge, (std::int32_t)number);
    else if (set.type == "long")
        lv2_atom_forge_long (&forge, (std::int64_t)number);
    else if (set.type == "bool")
        lv2_atom_forge_bool (&forge, number != 0.0);
    else if (set.type == "string")
        lv2_atom_forge_string (&forge, set.value.c_str(), (uint32_t)set.value.size());
    else if (set.type == "urid")
        lv2_atom_forge_urid (&forge, urids.idOf (set.value.c_str()));
    else if (set.type == "tuple")
    {
        // The tuple holds a single float. Its frame is closed before the object's, since frames
        // nest.
        LV2_Atom_Forge_Frame tuple;
        lv2_atom_forge_tuple (&forge, &tuple);
        lv2_atom_forge_float (&forge, (float)number);
        lv2_atom_forge_pop (&forge, &tuple);
    }
    else if (set.type != "none")
        return false;
    // Closes the object. With an unknown type the function returns before this and leaves it open;
    // the caller then ends the run instead of passing the sequence on.
    lv2_atom_forge_pop (&forge, &frame);
    return true;
}

// Plays one instance from loading to freeing and returns the exit status. States are restored
// first, then the ports are connected and the plug-in activated. Each turn of the loop then fixes
// a block's end, does what the host has to do at its first sample, writes the input sequence, runs
// the plug-in and checks and prints its output. Everything happens on this thread except what
// freeInstanceOnWorker starts.
int run (const Options& options)
{
    // The window-manager atoms JUCE looks for exist before the plug-in opens its own
    // connection to the display.
    std::string uiReason;
    // Asked for only with --ui, so a run without a UI needs no display.
    if (!options.uiSpans.empty() && !lv2host::PluginUi::prepareDisplay (uiReason))
    {
        std::cerr << "varnix_lv2_host: " << uiReason << "\n";
        return exitUi;
    }

    Lilv lilv;
    UridMap urids;

    // The bundle alone, not the system's: a copy installed elsewhere must not stand in.
    char* absolute = realpath (options.bundle.c_str(), nullptr);
    // realpath gives null for a path that does not exist. The text then stays as given, no plug-in
    // is found under it and the run ends with exitLoad.
    std::string bundleUri = "file://" + std::string (absolute != nullptr ? absolute : options.bundle.c_str());
    std::free (absolute);
    // A bundle's URI ends in a slash, and the comparison with each plug-in's bundle URI below
    // needs the same form.
    if (bundleUri.back() != '/')
        bundleUri += '/';
    const Node bundleNode (lilv.uri (bundleUri.c_str()));
    lilv_world_load_bundle (lilv.world, bundleNode.node);

    const LilvPlugins* plugins = lilv_world_get_all_plugins (lilv.world);
    const LilvPlugin* plugin = nullptr;
    LILV_FOREACH (plugins, it, plugins)
    {
        const auto* candidate = lilv_plugins_get (plugins, it);
        // With several plug-ins in the bundle, the last one lilv lists is taken.
        if (lilv_node_equals (lilv_plugin_get_bundle_uri (candidate), bundleNode.node))
            plugin = candidate;
    }

    if (plugin == nullptr)
    {
        std::cerr << "varnix_lv2_host: no LV2 plug-in in " << options.bundle << "\n";
        return exitLoad;
    }

    const std::string pluginUri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));

    // The list is an addition: the run goes on after it with the samples asked for.
    if (options.listParameters)
    {
        // Every parameter the plug-in declares writable, as a host reads it from the bundle
        // (lilv reads the plug-in's own file once something of it is asked for).
        lilv_plugin_get_num_ports (plugin);
        const Node writable (lilv.uri (LV2_PATCH__writable));
        const Node range (lilv.uri ("http://www.w3.org/2000/01/rdf-schema#range"));
        const Node label (lilv.uri ("http://www.w3.org/2000/01/rdf-schema#label"));
        const Node minimum (lilv.uri (LV2_CORE__minimum));
        const Node maximum (lilv.uri (LV2_CORE__maximum));
        const Node fallback (lilv.uri (LV2_CORE__default));
        const Node scalePoint (lilv.uri (LV2_CORE__scalePoint));
        const Node portProperty (lilv.uri (LV2_CORE__portProperty));
        LilvNodes* parameters = lilv_world_find_nodes (lilv.world, lilv_plugin_get_uri (plugin), writable.node, nullptr);
        LILV_FOREACH (nodes, it, parameters)
        {
            const LilvNode* parameter = lilv_nodes_get (parameters, it);
            // lilv hands over a node, or null where the bundle says nothing, and the caller has to
            // free it; that is done after the record is printed.
            auto get = [&] (const Node& property) { return lilv_world_get (lilv.world, parameter, property.node, nullptr); };
            LilvNode* rangeNode = get (range);
            LilvNode* labelNode = get (label);
            LilvNode* minimumNode = get (minimum);
            LilvNode* maximumNode = get (maximum);
            LilvNode* defaultNode = get (fallback);
            LilvNodes* points = lilv_world_find_nodes (lilv.world, parameter, scalePoint.node, nullptr);
            LilvNodes* properties = lilv_world_find_nodes (lilv.world, parameter, portProperty.node, nullptr);
            std::string rangeName = rangeNode != nullptr ? lilv_node_as_uri (rangeNode) : "";
            if (const auto hash = rangeName.rfind ('#'); hash != std::string::npos)
                rangeName = rangeName.substr (hash + 1);
            std::string propertyNames;
            LILV_FOREACH (nodes, p, properties)
            {
                std::string name = lilv_node_as_uri (lilv_nodes_get (properties, p));
                // The part after the '#', joined by commas. Without a '#', rfind gives npos, and
                // adding 1 makes that 0, so the whole name is kept.
                propertyNames += (propertyNames.empty() ? "" : ",") + name.substr (name.rfind ('#') + 1);
            }
            auto asText = [] (const LilvNode* node) { return node != nullptr ? std::string (lilv_node_as_string (node)) : std::string(); };
            std::cout << "PARAMETER property=" << propertyName (lilv_node_as_uri (parameter), pluginUri) << " label=\""
                      << asText (labelNode) << "\" range=" << rangeName << " minimum=" << asText (minimumNode)
                      << " minimum_type=" << literalKind (minimumNode) << " maximum=" << asText (maximumNode)
                      << " maximum_type=" << literalKind (maximumNode) << " default=" << asText (defaultNode)
                      << " default_type=" << literalKind (defaultNode) << " points=" << lilv_nodes_size (points)
                      << " properties=" << (propertyNames.empty() ? "-" : propertyNames) << "\n";
            for (LilvNode* node : { rangeNode, labelNode, minimumNode, maximumNode, defaultNode })
                lilv_node_free (node);
            lilv_nodes_free (points);
            lilv_nodes_free (properties);
        }
        lilv_nodes_free (parameters);
    }

    const Node audioPort (lilv.uri (LV2_CORE__AudioPort));
    const Node controlPort (lilv.uri (LV2_CORE__ControlPort));
    const Node atomPort (lilv.uri (LV2_ATOM__AtomPort));
    const Node inputPort (lilv.uri (LV2_CORE__InputPort));
    const Node optional (lilv.uri (LV2_CORE__connectionOptional));
    const Node minimumSize (lilv.uri (LV2_RESIZE_PORT__minimumSize));

    // Features: the URID map, a bounded block length and the options that say it.
    const std::int32_t maxBlock = options.blockSize;
    const float sampleRate = (float)options.sampleRate;
    // The entries hold addresses of the two locals above, which must therefore live as long as the
    // instance. The entry with key 0 and a null value ends the array.
    LV2_Options_Option hostOptions[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock),
          urids.idOf (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t),
          urids.idOf (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (sampleRate),
          urids.idOf (LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, hostOptions };
    // Ends with a null pointer, as LV2 wants it. The same list serves the states and the second
    // instance made by --free-on-worker.
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, options.sampleRate, features);
    if (instance == nullptr)
    {
        std::cerr << "varnix_lv2_host: the plug-in cannot be instantiated\n";
        return exitLoad;
    }

    for (const auto& stateIn : options.statesIn)
    {
        std::ifstream file (stateIn);
        std::stringstream text;
        text << file.rdbuf();
        // A file that could not be opened gives null here, so it is reported in the same way as
        // one whose text lilv cannot parse.
        LilvState* state = file ? lilv_state_new_from_string (lilv.world, &urids.map, text.str().c_str()) : nullptr;
        if (state == nullptr)
        {
            std::cerr << "varnix_lv2_host: cannot read the state " << stateIn << "\n";
            lilv_instance_free (instance);
            return exitState;
        }
        // Without a callback for port values, lilv restores the plug-in's own properties alone;
        // control values kept in the file do not reach the host's ports.
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
        lilv_state_free (state);
    }

    // The ports: optional ones to nothing, controls to their defaults, the MIDI to buffers.
    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    // The plug-in gets the addresses of these elements, so the vector must keep its size from here
    // on. A control change is then just a write to its element.
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());
    // The plug-in holds pointers to the inner vectors' samples. They stay valid when the outer
    // vector grows, because moving a vector does not move its elements.
    std::vector<std::vector<float>> audio;

    // Room for the transport and every event of the run in one block.
    AtomBuffer input (4096 + 32 * options.midiIn.size() + 128 * (options.patchSets.size() + options.patchGets.size()));
    // Stays null when no atom output is connected. The loop then runs the plug-in and skips the
    // checks of its output.
    std::unique_ptr<AtomBuffer> output;
    long long declaredOutput = 0;
    std::map<std::string, uint32_t> controlIndices; // of the ports --control sets

    // The order of the cases decides. --unconnect wins over everything, and a port named by
    // --control comes before the test for optional ports, so it is connected even where the bundle
    // calls it optional.
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const char* symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        const bool isInput = lilv_port_is_a (plugin, port, inputPort.node);
        void* data = nullptr;
        const bool leftOut = std::find (options.unconnected.begin(), options.unconnected.end(), symbol) !=
                             options.unconnected.end();
        const bool setByOption = std::find_if (options.controls.begin(), options.controls.end(),
                                               [symbol] (const ControlChange& c) { return c.symbol == symbol; })
                                 != options.controls.end();

        if (leftOut)
        {
            data = nullptr;
        }
        else if (lilv_port_is_a (plugin, port, atomPort.node))
        {
            if (isInput)
            {
                data = input.data();
            }
            else
            {
                LilvNodes* sizes = lilv_port_get_value (plugin, port, minimumSize.node);
                if (sizes != nullptr && lilv_nodes_size (sizes) > 0)
                    declaredOutput = lilv_node_as_int (lilv_nodes_get_first (sizes));
                lilv_nodes_free (sizes);

                // A size given with --output-bytes is used as it is. Otherwise the declared one
                // is, but not less than 64 bytes: 4096 declared gives 4096, nothing declared gives
                // 64.
                const auto bytes = options.outputBytes > 0 ? options.outputBytes : std::max (declaredOutput, 64LL);
                output = std::make_unique<AtomBuffer> ((size_t)bytes);
                data = output->data();
            }
        }
        else if (setByOption && isInput && lilv_port_is_a (plugin, port, controlPort.node))
        {
            // lilv gives NaN for a default the bundle does not declare, and 0 takes its place.
            controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            data = &controls[index];
            controlIndices[symbol] = index;
        }
        else if (lilv_port_has_property (plugin, port, optional.node))
        {
            data = nullptr;
        }
        else if (lilv_port_is_a (plugin, port, audioPort.node))
        {
            // One buffer for each port, zeroed. The host writes no audio into it, so an audio
            // input starts as silence.
            audio.emplace_back ((size_t)options.blockSize, 0.0f);
            data = audio.back().data();
        }
        else if (lilv_port_is_a (plugin, port, controlPort.node))
        {
            controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            data = &controls[index];
        }

        // Called for a null address as well: LV2 has a host connect an unused optional port to
        // NULL rather than pass it over.
        lilv_instance_connect_port (instance, index, data);
        std::cout << "PORT symbol=" << symbol << " connected=" << (data != nullptr ? 1 : 0) << "\n";
    }

    if (output != nullptr)
        std::cout << "OUTPUT size=" << output->size << " minimum=" << declaredOutput << "\n";

    const LV2_URID midiEvent = urids.idOf (LV2_MIDI__MidiEvent);
    const LV2_URID chunk = urids.idOf (LV2_ATOM__Chunk);
    const LV2_URID sequenceType = urids.idOf (LV2_ATOM__Sequence);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.map);

    lv2host::PluginUi ui (plugin, instance, &urids.map, &urids.unmap);
    ui.setGrowOnly (options.growOnly);
    // The size and state printed last. They start as no real window is, so the first look at an
    // open window prints a WINDOW record.
    int shownWidth = 0, shownHeight = 0;
    std::string shownState;
    long long notices = 0; // state:StateChanged heard so far
    hoststeps::StepRunner steps;
    steps.steps = options.steps;
    steps.waitLimitMs = (double)options.waitLimitMs;
    // Lets the steps begin. It becomes true once a UI has painted in a real-time run.
    bool painted = false;
    // The UI's spans; with steps the one open stays so until they are done (and
    // --after-steps), and the run's end moves on with its close.
    auto uiSpans = options.uiSpans;
    // The span whose UI is open, or else the next to come. Only this one is closed, and the end of
    // the steps moves its end.
    size_t openSpan = 0;
    auto runEnd = options.numSamples;
    // A copy, since saves still to come move with the UI's close. Those marked -1 are left alone
    // by the loop and done after it.
    auto statesOut = options.statesOut;
    // Worked out once from the times given in the options. Spans and saves that the steps move
    // later are looked at separately when a block's end is chosen.
    const auto starts = blockStarts (options);
    // Kept until the plug-in is run next: a block passed while it is deactivated leaves them here.
    std::vector<std::vector<std::uint8_t>> fromUi; // atoms the UI wrote, for the next block
    // A later patch:Set of a property replaces the earlier one; the VALUE records at the end come
    // from here, in the order of the names.
    std::map<std::string, std::pair<std::string, std::string>> values; // property: type, value
    const LV2_URID patchSet = urids.idOf (LV2_PATCH__Set);
    const LV2_URID stateChanged = urids.idOf (LV2_STATE__StateChanged);
    const LV2_URID eventTransfer = urids.idOf (LV2_ATOM__eventTransfer);
    const LV2_URID objectType = urids.idOf (LV2_ATOM__Object);
    // ~0u stands for a plug-in without an atom input.
    uint32_t inputIndex = ~0u;
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        if (lilv_port_is_a (plugin, port, atomPort.node) && lilv_port_is_a (plugin, port, inputPort.node))
            inputIndex = index;
    }

    const auto saveState = [&] (const std::string& path, long long sample)
    {
        // The callback that should give port values returns null, so the state holds the plug-in's
        // own properties and no control values. That matches the restore above, which sets none.
        LilvState* state = lilv_state_new_from_instance (
            plugin, instance, &urids.map, nullptr, nullptr, nullptr, nullptr,
            [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; }, nullptr,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        char* text = state != nullptr ? lilv_state_to_string (lilv.world, &urids.map, &urids.unmap, state,
                                                              "urn:varnix:lv2host:state", nullptr)
                                      : nullptr;
        std::ofstream file (path);
        // The flush is part of the test, so that a full disk shows up here and not after
        // STATE_SAVED has been printed.
        const bool written = text != nullptr && (file << text) && file.flush();
        lilv_free (text);
        lilv_state_free (state);
        if (written)
            std::cout << "STATE_SAVED sample=" << sample << " file=\"" << path << "\"\n";
        return written;
    };
    UiStepActions stepActions (ui, notices, [&] (const std::string& path, long long sample)
                               { return saveState (path, sample); });

    // In real time sample 0 is due now; a block more than one block late moves the schedule
    // on instead of letting the blocks after it catch up, and so does the UI's first paint.
    auto scheduleStart = std::chrono::steady_clock::now();
    // Time from the start of the run in microseconds: at 48000 Hz, sample 48000 is due after
    // 1000000 and sample 512 after 10666.
    const auto sampleTime = [&] (long long sample)
    { return std::chrono::microseconds ((long long)((double)sample * 1.0e6 / options.sampleRate)); };
    const auto blockTime = sampleTime (options.blockSize);

    // After the states and the ports, and before the first run. From here on an early return has
    // to free the instance itself.
    lilv_instance_activate (instance);

    // The transport's timeline (tools/HostTimeline.h): frames from --start-frame, beats from
    // the same place at the first tempo.
    hosttime::Transport transport;
    transport.sampleRate = options.sampleRate;
    transport.tempo = options.tempo;
    transport.tempoChanges = options.tempoChanges;
    transport.startFrame = options.startFrame;
    // Quarter notes from the start frame at the first tempo: 48000 frames at 120 BPM and 48000 Hz
    // are 48000 * 120 / (60 * 48000) = 2 beats.
    transport.startBeats = (double)options.startFrame * options.tempo / (60.0 * options.sampleRate);
    transport.stopSample = options.stopAt;
    transport.jumps = options.jumps;
    transport.loop = options.loop;
    transport.wobbleSamples = options.wobbleSamples;
    transport.wobbleSeed = options.wobbleSeed;
    transport.sortChanges();

    long long position = 0, blocks = 0, midiIn = 0, midiOut = 0, untouched = 0;
    // Indices of the next event and the next control change. They only move forward, so both lists
    // must be sorted.
    size_t nextMidi = 0, nextControl = 0;
    int status = exitOk;
    size_t nextJump = 0;
    // The transport counts as stopped before the run, so a first block that plays is seen as a
    // start.
    bool wasPlaying = false, deactivated = false;
    double lastTempo = options.tempo;
    long long lastWraps = 0;

    // A scripted timeline bypasses through the enable port: a plug-in without one cannot play it.
    if (options.timeline != nullptr && controlIndices.count ("enabled") == 0)
    {
        // main adds a control change for "enabled" to every timeline, so the port has an entry
        // here whenever the plug-in has such an input control port and --unconnect does not name
        // it.
        std::cerr << "varnix_lv2_host: the timeline needs the plug-in's enabled port, which it lacks\n";
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        return exitLoad;
    }

    for (const auto& change : options.controls)
    {
        // The loop looks symbols up with operator[], which would give index 0 for an unknown one
        // and write to port 0. A symbol without a connected port therefore ends the run here.
        if (controlIndices.count (change.symbol) == 0)
        {
            std::cerr << "varnix_lv2_host: no input control port " << change.symbol << "\n";
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
            return exitUsage;
        }
    }

    size_t scriptedBlock = 0; // --timeline: the block to play next
    // A timeline ends with its last block. Otherwise the run goes on while samples are left or
    // steps are unfinished; both runEnd and the steps can change inside the loop.
    while ((options.timeline != nullptr ? scriptedBlock < options.timeline->blocks.size()
                                        : position < runEnd || !steps.finished()) &&
           status == exitOk)
    {
        while (nextControl < options.controls.size() && options.controls[nextControl].sample <= position)
        {
            const auto& change = options.controls[nextControl++];
            // Everything due by now is applied before the block runs. As blocks also end at the
            // next change, each takes effect at its own sample.
            controls[controlIndices[change.symbol]] = change.value;
        }

        // While a step waits the run goes on beyond its end, block by block.
        auto end = position + options.blockSize;
        // Past the run's end no cut is made here, or a block would have no samples left while a
        // step still waits.
        if (position < runEnd)
            end = std::min (end, runEnd);
        // Read from the moved spans, not from starts, which holds the original times. Only edges
        // beyond the position count, so a block cannot become empty.
        for (const auto& span : uiSpans)
            for (const auto edge : { span.first, span.second })
                if (edge > position)
                    end = std::min (end, edge);
        for (const auto& state : statesOut)
            if (state.second > position)
                end = std::min (end, state.second);
        if (options.stopAt > position)
            end = std::min (end, options.stopAt);
        // The changes due were taken above, so the next one lies beyond the position.
        if (nextControl < options.controls.size())
            end = std::min (end, options.controls[nextControl].sample);
        // upper_bound gives the first start after the position; those at the position are served
        // in this turn. At position 1000 with blocks of 512, a start at 1200 ends the block there
        // instead of at 1512.
        if (const auto next = std::upper_bound (starts.begin(), starts.end(), position); next != starts.end())
            end = std::min (end, *next);
        // Tells just that a position has to be sent. The moved position itself comes from the
        // transport, which has its own copy of the jumps.
        bool jumped = false;
        while (nextJump < options.jumps.size() && options.jumps[nextJump].first <= position)
        {
            ++nextJump;
            jumped = true;
        }
        if (nextJump < options.jumps.size())
            end = std::min (end, options.jumps[nextJump].first);

        // A scripted block is as long as the script says, its bypass the enable port's value.
        const hosttime::ScriptedBlock* scripted = options.timeline != nullptr ? &options.timeline->blocks[scriptedBlock++] : nullptr;
        if (scripted != nullptr)
        {
            // Replaces every cut made above.
            end = position + scripted->numSamples;
            controls[controlIndices.at ("enabled")] = scripted->bypassed ? 0.0f : 1.0f;
        }

        // What the host does before this block: wait for its time, save, show or close the
        // UI, click; the UI idles meanwhile.
        if (options.realtime)
        {
            const auto due = scheduleStart + sampleTime (position);
            while (std::chrono::steady_clock::now() < due)
            {
                // The UI's timers and events run while the host waits, so the waiting time is the
                // UI's, not lost.
                ui.idle();
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            // At 48000 Hz a block of 512 lasts about 10.7 ms. When a block is 25 ms late the whole
            // schedule moves on by 25 ms; 5 ms late is within a block, and the following waits
            // make up for it.
            if (const auto late = std::chrono::steady_clock::now() - due; late > blockTime)
                scheduleStart += std::chrono::duration_cast<std::chrono::steady_clock::duration> (late);
        }
        for (const auto& state : statesOut)
            if (state.second == position && !saveState (state.first, position))
                status = exitState;
        for (size_t index = 0; index < uiSpans.size(); ++index)
        {
            const auto& span = uiSpans[index];
            // Tests for at or after the end, not for the end exactly, because unfinished steps can
            // hold the UI open beyond it. Spans are taken in order, so a UI closed here can be
            // opened anew by the next span at the same sample.
            if (index == openSpan && position >= span.second && ui.isOpen() && steps.finished())
            {
                ui.close();
                std::cout << "UI_CLOSED sample=" << position << "\n";
                // After the last span the index stays on it, so that uiSpans[openSpan] stays
                // valid.
                openSpan = std::min (index + 1, uiSpans.size() - 1);
            }
            if (position == span.first && status == exitOk)
            {
                if (!ui.open (uiReason))
                {
                    std::cerr << "varnix_lv2_host: " << uiReason << "\n";
                    status = exitUi;
                    break;
                }
                openSpan = index;
                ui.idle();
                std::cout << "UI_OPEN sample=" << position << " width=" << ui.width() << " height=" << ui.height() << "\n";
                // In real time the UI's first paint comes before anything is due: a busy
                // machine's late paint holds no click back behind its time.
                if (options.realtime && !waitForFirstPaint (ui, position, (double)options.waitLimitMs))
                {
                    status = exitWait;
                    break;
                }
                // Without real time there was no wait for the paint, and the steps stay blocked.
                painted = options.realtime;
                // Makes this very sample due now. The time spent opening and painting would
                // otherwise count as lateness for the blocks that follow.
                scheduleStart = std::chrono::steady_clock::now() - sampleTime (position);
            }
        }
        if (status != exitOk)
            break;
        // The steps get one turn for each block, before the plug-in runs, so what they do reaches
        // the plug-in in this block at the earliest.
        if (painted && ui.isOpen() && !steps.finished())
        {
            const auto now = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
            const auto outcome = steps.advance (position, now, stepActions, std::cout);
            if (outcome == hoststeps::StepRunner::Outcome::failed)
            {
                // Closed here so that its UI_CLOSED record carries the sample at which the step
                // gave up; the break then leads to the common cleanup.
                ui.close();
                std::cout << "UI_CLOSED sample=" << position << "\n";
                status = exitWait;
                break;
            }
            if (outcome == hoststeps::StepRunner::Outcome::done)
            {
                // How far the close has to move. For a span up to 96000, steps done at 120000 and
                // 4800 samples after them, that is 120000 + 4800 - 96000 = 28800. Steps that are
                // done early give a negative number, and 0 keeps the times as they were.
                const auto moved = std::max (0LL, steps.doneAt() + options.afterSteps - uiSpans[openSpan].second);
                uiSpans[openSpan].second += moved;
                // Later spans move as a whole and so keep their length and their distance from
                // this one.
                for (auto later = openSpan + 1; later < uiSpans.size(); ++later)
                {
                    uiSpans[later].first += moved;
                    uiSpans[later].second += moved;
                }
                // Saves already made stay, and so do those marked -1, which are not above any
                // position.
                for (auto& state : statesOut)
                    if (state.second > position)
                        state.second += moved;
                runEnd += moved;
            }
        }
        // A failure sets the status without leaving the loop, so this block is still run and the
        // loop ends at its next test.
        for (const auto sample : options.freesOnWorker)
            if (sample == position && !lv2host::freeInstanceOnWorker (plugin, options.sampleRate, features, ui, position,
                                                                       5000, std::cout))
                status = exitLoad;
        for (const auto& click : options.clicks)
            if (click.sample == position)
                std::cout << "CLICK sample=" << position << " x=" << click.x << " y=" << click.y
                          << " done=" << (ui.click (click.x, click.y) ? 1 : 0) << "\n";
        for (const auto& action : options.windowActions)
        {
            if (action.sample != position)
                continue;
            if (action.kind == WindowAction::key)
                std::cout << "KEY sample=" << position << " keys=" << action.keys
                          << " done=" << (ui.key (action.keys) ? 1 : 0) << "\n";
            else if (action.kind == WindowAction::size)
                ui.setWindowSize (action.x, action.y);
            else if (action.kind == WindowAction::minimise)
                ui.minimise();
            else if (action.kind == WindowAction::restore)
                ui.restore();
            else
            {
                unsigned long rgb = 0;
                // Stays "none" when the pixel cannot be read. The eight characters hold six hex
                // digits and the terminating zero.
                char text[8] = "none";
                if (ui.pixel (action.x, action.y, rgb))
                    std::snprintf (text, sizeof (text), "%06lx", rgb);
                std::cout << "PIXEL sample=" << position << " x=" << action.x << " y=" << action.y
                          << " rgb=" << text << "\n";
            }
        }
        // The host's window as the window system has it, whenever it changed.
        if (int width = 0, height = 0; ui.isOpen() && ui.windowSize (width, height))
        {
            const auto state = ui.managerState();
            if (width != shownWidth || height != shownHeight || state != shownState)
            {
                shownWidth = width;
                shownHeight = height;
                shownState = state;
                std::cout << "WINDOW sample=" << position << " width=" << width << " height=" << height
                          << " state=" << state << "\n";
            }
        }
        // Comes after this block's clicks, keys and steps and before the messages are taken, so
        // that what the UI writes in answer can still go into this block's input.
        ui.idle();
        for (auto& message : ui.takeMessages())
        {
            std::string kind = message.protocol == 0 ? "float" : message.protocol == ~0u ? "touch" : "?";
            // The message starts with an atom's header; the size is tested before anything in it
            // is read. For an object the kind printed is the object's own type, such as patch:Set,
            // rather than just Object.
            if (message.protocol == eventTransfer && message.bytes.size() >= sizeof (LV2_Atom))
            {
                const auto* atom = reinterpret_cast<const LV2_Atom*> (message.bytes.data());
                const char* uri = urids.uriOf (atom->type);
                kind = uri != nullptr ? uri : "?";
                if (atom->type == objectType && message.bytes.size() >= sizeof (LV2_Atom_Object))
                    if (const char* otype = urids.uriOf (reinterpret_cast<const LV2_Atom_Object*> (atom)->body.otype))
                        kind = otype;
                // Only atoms meant for the plug-in's atom input are passed on. Messages with
                // another protocol are printed and go no further.
                if (message.port == inputIndex)
                    fromUi.push_back (message.bytes);
            }
            std::cout << "UI_WRITE sample=" << position << " port=" << message.port << " protocol=" << message.protocol
                      << " size=" << message.bytes.size() << " kind=" << kind << "\n";
        }
        const auto numSamples = (uint32_t)(end - position);
        auto transportNow = hosttime::positionAt (transport, position);
        // A timeline replaces what the transport worked out. A block without a position counts as
        // beat 0 and one without a tempo as NaN, but neither value is sent: the fields are left
        // out below.
        if (scripted != nullptr)
        {
            transportNow.playing = scripted->playing;
            transportNow.beats = scripted->ppq.value_or (0.0);
            transportNow.frame = position;
            transportNow.tempo = scripted->bpm.value_or (std::nan (""));
        }
        const bool playing = transportNow.playing;

        // Deactivated, the plug-in is not run: the host passes its MIDI by, as it came. The
        // first block after its activation again gets a position.
        const bool inactive = std::any_of (options.deactivations.begin(), options.deactivations.end(),
                                           [position] (const auto& span)
                                           { return span.first <= position && position < span.second; });
        // The change falls on a block's first sample, since blockStarts holds both edges of each
        // span. Activate and deactivate are thus called in turn, once for each change.
        if (inactive != deactivated)
        {
            deactivated = inactive;
            if (deactivated)
                lilv_instance_deactivate (instance);
            else
                lilv_instance_activate (instance);
            // Counted as a jump, so that the plug-in gets a position after the gap even with
            // --position-at-changes.
            jumped = jumped || !deactivated;
        }
        if (deactivated)
        {
            // The events keep their own samples and count as both received and sent, so that the
            // totals in the RUN record still agree.
            while (nextMidi < options.midiIn.size() && options.midiIn[nextMidi].sample < end)
            {
                const auto& event = options.midiIn[nextMidi++];
                std::cout << "MIDI_OUT sample=" << event.sample << " bytes=" << hexOf (event.bytes.data(), (uint32_t)event.bytes.size())
                          << "\n";
                ++midiIn;
                ++midiOut;
            }
            // The continue skips the rest of the turn: the remembered transport values stay as the
            // plug-in last saw them, and patch messages given for this sample are not sent.
            position = end;
            ++blocks;
            continue;
        }

        // The input: the transport at the block's first sample, then the MIDI of the block.
        lv2_atom_forge_set_buffer (&forge, static_cast<uint8_t*> (input.data()), input.size);
        // The sequence's frame stays open while everything for this block is written into it;
        // closing it further down completes its size. Frames are closed in the reverse order of
        // their opening.
        LV2_Atom_Forge_Frame sequenceFrame, objectFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        // Where the transport changes: a start or a stop, a jump, a tempo change, a loop's wrap.
        const bool tempoChanged = !(transportNow.tempo == lastTempo);
        const bool wrapped = transportNow.loopsWrapped != lastWraps;
        // A scripted block without a position gets none (an LV2 host between its messages),
        // unless the transport starts or stops there: then a position without its musical part.
        const bool musicalPosition = scripted == nullptr || scripted->ppq.has_value();
        // A scripted block sends what the script has, and otherwise only a start, a stop or the
        // first block. With the ordinary transport each block sends a position unless
        // --position-at-changes limits it to the first block and to changes.
        const bool sendPosition = scripted != nullptr ? scripted->ppq.has_value() || playing != wasPlaying || blocks == 0
                                                      : !options.positionAtChanges || blocks == 0 || playing != wasPlaying ||
                                                            jumped || tempoChanged || wrapped;
        // Kept even when nothing was sent, so a change is compared with the last block that ran,
        // not with the last position given.
        wasPlaying = playing;
        lastTempo = transportNow.tempo;
        lastWraps = transportNow.loopsWrapped;
        const long long transportFrame = transportNow.frame;
        if (sendPosition)
        {
            // Frame 0 and ahead of everything else: the events of a sequence must stand in order
            // of time.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &objectFrame, 0, urids.idOf (LV2_TIME__Position));
            // In the host's own beats (a scripted timeline's unit, else --beat-unit):
            // quarter notes times unit / 4.
            const int beatUnit = scripted != nullptr ? options.timeline->beatUnit : options.beatUnit;
            // With a beat unit of 8 this is 2, so 3.5 quarter notes become beat 7 and a bar has 8
            // beats instead of 4.
            const double unitsPerQuarter = beatUnit / 4.0;
            const double beat = transportNow.beats * unitsPerQuarter;
            lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, playing ? 1.0f : 0.0f);
            lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__frame));
            lv2_atom_forge_long (&forge, transportFrame);
            if (musicalPosition)
            {
                lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__bar));
                // A damaged position (a script's NaN or infinity) goes as time:beat as it is.
                const double perBar = 4.0 * unitsPerQuarter;
                // With 4 beats to the bar, beat 9.5 is bar 2 and 1.5 beats into it. The floor also
                // holds before zero: beat -1 is bar -1 with 3 beats in it. A value that is not
                // finite or is very large counts as bar 0, because the cast to a whole number
                // below could not hold it.
                const double bars = std::isfinite (beat) && std::fabs (beat) < 1.0e15 ? std::floor (beat / perBar) : 0.0;
                lv2_atom_forge_long (&forge, (long long)bars);
                lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__barBeat));
                const double inBar = beat - perBar * bars;
                // Given by the bar alone, as Ardour gives it: the fraction of the beat in
                // quarter notes.
                const double wholeBeats = std::floor (inBar);
                // With a beat unit of 8 and --position-as-bars, 5.5 eighths into the bar become 5
                // + 0.5 / 2 = 5.25: whole beats in eighths, the rest in quarter notes. With a beat
                // unit of 4 both forms are equal.
                lv2_atom_forge_float (&forge, (float)(options.positionAsBars && std::isfinite (inBar)
                                                          ? wholeBeats + (inBar - wholeBeats) / unitsPerQuarter
                                                          : inBar));
                if (!options.positionAsBars)
                {
                    lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beat));
                    lv2_atom_forge_double (&forge, beat);
                }
                lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatUnit));
                lv2_atom_forge_int (&forge, beatUnit);
                lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerBar));
                lv2_atom_forge_float (&forge, (float)perBar);
            }
            if (scripted == nullptr || scripted->bpm.has_value())
            {
                lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerMinute));
                // The tempo counts the same notes as the beats: 120 quarter notes a minute are
                // sent as 240 with a beat unit of 8.
                lv2_atom_forge_float (&forge, (float)(transportNow.tempo * unitsPerQuarter));
            }
            lv2_atom_forge_pop (&forge, &objectFrame);
        }

        // What the UI wrote to the plug-in, then the host's own messages, at the block's start.
        for (const auto& atom : fromUi)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            // The bytes the UI wrote include the atom's header, so they are written as they are,
            // behind a time of their own.
            lv2_atom_forge_write (&forge, atom.data(), (uint32_t)atom.size());
        }
        fromUi.clear();
        for (const auto get : options.patchGets)
            if (get == position)
            {
                // An empty object: with no property named, the request is for all of them.
                LV2_Atom_Forge_Frame getFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &getFrame, 0, urids.idOf (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &getFrame);
            }
        for (const auto& set : options.patchSets)
            if (set.sample == position && !forgePatchSet (forge, urids, set, pluginUri))
            {
                std::cerr << "varnix_lv2_host: no atom type " << set.type << "\n";
                lilv_instance_free (instance);
                return exitUsage;
            }

        // The event's time counts from the block's start: sample 1500 in a block from 1024 is
        // frame 476. With its time, header and padded body an event of three bytes takes 8 + 8 + 8
        // = 24 bytes, within the 32 the input buffer has for each.
        while (nextMidi < options.midiIn.size() && options.midiIn[nextMidi].sample < end)
        {
            const auto& event = options.midiIn[nextMidi++];
            lv2_atom_forge_frame_time (&forge, event.sample - position);
            lv2_atom_forge_atom (&forge, (uint32_t)event.bytes.size(), midiEvent);
            lv2_atom_forge_write (&forge, event.bytes.data(), (uint32_t)event.bytes.size());
            ++midiIn;
        }
        // Closes the sequence that was opened at the start of the block; it must be complete
        // before the plug-in runs.
        lv2_atom_forge_pop (&forge, &sequenceFrame);

        // The output: a chunk of the buffer's room, as the LV2 standard has a host give it,
        // its body and the bytes past the buffer marked unwritten.
        auto* out = output != nullptr ? output->sequence() : nullptr;
        // An atom's size does not count its own header of 8 bytes, so a buffer of 4096 offers
        // 4088.
        auto room = output != nullptr ? (uint32_t)(output->size - sizeof (LV2_Atom)) : 0u;
        const auto fullRoom = room;
        long long roomFrom = -1; // --output-room: the latest that applies
        // Of the entries that have begun, the one with the latest sample holds, and of two with
        // the same sample the one given last. The result cannot exceed the buffer's real room.
        for (const auto& [bytes, from] : options.outputRooms)
            if (from <= position && from >= roomFrom)
            {
                roomFrom = from;
                room = (uint32_t)std::min (bytes, (long long)fullRoom);
            }
        if (out != nullptr)
        {
            // Covers the guard and the header too, so the chunk's type and size must be written
            // after it. Done anew for each block, so that old output cannot pass for new.
            std::fill (output->bytes(), output->bytes() + output->bytesWithGuard(), unwritten);
            out->atom.type = chunk;
            out->atom.size = room;
        }

        lilv_instance_run (instance, numSamples);
        // The position now stands at the next block, so the records below count from blockStart
        // instead.
        position = end;
        ++blocks;

        if (out == nullptr)
            continue;

        // Looks at the bytes from the size asked for to the end of the last word: with a size of
        // 100, bytes 100 to 111. One changed byte is enough to end the run.
        if (!allUnwritten (output->bytes() + output->size, output->bytesWithGuard() - output->size))
        {
            std::cerr << "varnix_lv2_host: the plug-in wrote past the output's buffer of " << output->size << " bytes\n";
            status = exitOutput;
            break;
        }

        // Where the room holds no sequence header, the plug-in can write no sequence: the
        // buffer may stay as the host gave it, and then holds no event.
        if (room < sizeof (LV2_Atom_Sequence) && out->atom.type == chunk && out->atom.size == room &&
            allUnwritten (output->bytes() + sizeof (LV2_Atom), output->size - sizeof (LV2_Atom)))
        {
            // Counted for the RUN record. This applies only to a room below 16 bytes, the size of
            // a sequence's header; with more room an untouched chunk is an error below.
            ++untouched;
            continue;
        }

        // These tests come before any event is looked at, as the loop trusts the size. A body of 8
        // bytes, just the sequence's own fields, is the smallest allowed and means no events.
        if (out->atom.type != sequenceType || out->atom.size + sizeof (LV2_Atom) > output->size ||
            out->atom.size < sizeof (LV2_Atom_Sequence_Body))
        {
            std::cerr << "varnix_lv2_host: the output is no sequence within its buffer (type " << out->atom.type
                      << ", size " << out->atom.size << ")\n";
            status = exitOutput;
            break;
        }

        const auto blockStart = end - numSamples;
        // The atom's size counts from its body, so the end is measured from there and not from the
        // header.
        const auto* sequenceEnd = reinterpret_cast<const std::uint8_t*> (&out->body) + out->atom.size;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            // Each event whole within the sequence: its time, its atom's header and body.
            const auto* eventStart = reinterpret_cast<const std::uint8_t*> (event);
            // An event's time and header take 16 bytes. With 20 left, 4 remain for the body: 3
            // bytes fit, 8 do not. The first test also keeps the subtraction in the second from
            // wrapping below zero.
            if ((size_t)(sequenceEnd - eventStart) < sizeof (LV2_Atom_Event) ||
                (size_t)(sequenceEnd - eventStart) - sizeof (LV2_Atom_Event) < event->body.size)
            {
                std::cerr << "varnix_lv2_host: an event runs past the end of the sequence (at byte "
                          << (eventStart - output->bytes()) << " of " << output->size << ")\n";
                status = exitOutput;
                // Leaves the event loop only; the outer loop then ends because the status has
                // changed.
                break;
            }

            if (event->body.type == objectType)
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype == stateChanged)
                {
                    std::cout << "STATE_NOTICE sample=" << blockStart + event->time.frames << "\n";
                    // The steps see this count through the reference in stepActions, and take it
                    // up in a later block.
                    ++notices;
                }
                if (object->body.otype != patchSet)
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                // Both pointers stay null where the object lacks the key; the 0 ends the list of
                // keys.
                lv2_atom_object_get (object, urids.idOf (LV2_PATCH__property), &property, urids.idOf (LV2_PATCH__value),
                                     &value, 0);
                // A property that is missing, is no URID or has an unknown number is printed as
                // "?" instead of ending the run.
                const char* uri = property != nullptr && property->type == urids.idOf (LV2_ATOM__URID)
                                      ? urids.uriOf (reinterpret_cast<const LV2_Atom_URID*> (property)->body)
                                      : nullptr;
                const auto name = propertyName (uri != nullptr ? uri : "?", pluginUri);
                const auto [type, text] = atomText (value, urids);
                values[name] = { type, text };
                std::cout << "PATCH_SET sample=" << blockStart + event->time.frames << " property=" << name
                          << " type=" << type << " value=" << text << "\n";
                continue;
            }
            if (event->body.type != midiEvent)
                continue;
            const auto* bytes = static_cast<const std::uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
            std::cout << "MIDI_OUT sample=" << blockStart + event->time.frames
                      << " bytes=" << hexOf (bytes, event->body.size) << "\n";
            ++midiOut;
        }
    }

    // Saved while the instance still exists, and only after a run without an error. The options'
    // own list will do here, since entries marked -1 are not moved.
    for (const auto& state : options.statesOut)
        if (status == exitOk && state.second < 0 && !saveState (state.first, position))
            status = exitState;

    // The UI was given the instance, so it has to be closed before the instance is freed.
    if (ui.isOpen())
    {
        ui.close();
        std::cout << "UI_CLOSED sample=" << position << "\n";
    }

    for (const auto& [name, value] : values)
        std::cout << "VALUE property=" << name << " type=" << value.first << " value=" << value.second << "\n";

    // A run that ends inside a deactivated span has done this already, and LV2 wants the calls in
    // pairs.
    if (!deactivated)
        lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    // Printed for a finished run alone, so its absence shows a failure as well as the exit status
    // does.
    if (status == exitOk)
        std::cout << "RUN samples=" << position << " blocks=" << blocks << " midi_in=" << midiIn
                  << " midi_out=" << midiOut << " untouched=" << untouched << "\n";
    std::cout.flush();
    return status;
}
} // namespace

// Parses the options, then makes one run with the transport options, or one for each timeline in
// the file.
int main (int argc, char** argv)
{
    Options options;
    if (!parseOptions (argc, argv, options))
    {
        std::cerr << usage;
        return exitUsage;
    }

    if (options.timelineFile.empty())
        return run (options);

    // Each timeline by a new instance, its bypass through the plug-in's enable port.
    std::vector<hosttime::ScriptedTimeline> timelines;
    std::string error;
    // The file is read as a whole before the first run, so one that cannot be read plays nothing.
    if (!hosttime::readTimelines (options.timelineFile, timelines, error))
    {
        std::cerr << "varnix_lv2_host: " << error << "\n";
        return exitState;
    }
    for (size_t index = 0; index < timelines.size(); ++index)
    {
        // A fresh copy for each timeline, so that the controls and spans added below do not carry
        // over to the next.
        auto played = options;
        played.timeline = &timelines[index];
        played.sampleRate = timelines[index].sampleRate;
        played.blockSize = timelines[index].maxBlockSize;
        played.numSamples = 0;
        for (const auto& block : timelines[index].blocks)
            played.numSamples += block.numSamples;
        // This makes run() connect the enable port even where the bundle calls it optional, and
        // note its index. Each scripted block then sets the value itself.
        played.controls.push_back ({ "enabled", 1.0f, 0 });
        // Its deactivated blocks as spans in which the plug-in is deactivated.
        long long at = 0;
        for (const auto& block : timelines[index].blocks)
        {
            if (block.deactivated)
            {
                // Deactivated blocks that follow each other become one span: two of 256 samples at
                // 512 and 768 give 512 to 1024.
                if (!played.deactivations.empty() && played.deactivations.back().second == at)
                    played.deactivations.back().second = at + block.numSamples;
                else
                    played.deactivations.push_back ({ at, at + block.numSamples });
            }
            at += block.numSamples;
        }
        std::cout << "TIMELINE index=" << index << " seed=" << timelines[index].seed
                  << " blocks=" << timelines[index].blocks.size() << "\n";
        // The first timeline that fails ends the program with its status; those after it are not
        // played.
        if (const auto status = run (played); status != exitOk)
            return status;
    }
    return exitOk;
}

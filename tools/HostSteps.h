// A session of a user's steps in an editor that both test hosts run (varnix_host --step,
// varnix_lv2_host --step): each step is taken once the one before it is done, and a wait is
// done once the screen (or the window manager, or the plug-in) shows what it waits for. So a
// click on a list's item comes once the list shows, a key once the field is open, however
// long a busy machine takes to paint them; a wait that runs out of time says which it was.
//
// Steps, in the order given:
//   click X,Y                  a left click at the editor's pixel X,Y
//   key KEYS                   keys pressed and released ("Escape", "shift+3")
//   pixel X,Y [as NAME]        the colour shown at X,Y (a PIXEL line); NAME keeps it for waits
//   wait X,Y is|not NAME|RRGGBB   until X,Y shows (or no longer shows) a colour kept by a
//                              pixel step, or the colour given as six hex digits
//   pause N                    N samples of the run go by (what a musician takes to move the
//                              pointer: a popup list takes no click in its first 250 ms)
//   minimise, restore-window, window-size WxH         the host's window (LV2 host only)
//   wait-window iconic|normal|withdrawn|WxH            until the window system says so (LV2)
//   wait-notice                until the plug-in tells the host its state changed (LV2)
//   save-state PATH            the plug-in's state saved as the host saves its project (LV2)
//   wait-file PATH             until a file exists (another process's sign, such as a test's
//                              server having been asked)
// Header-only: both hosts build it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace hoststeps
{
struct Step
{
    enum class Kind
    {
        click,
        key,
        pixel,
        wait,
        pause,
        minimise,
        restoreWindow,
        windowSize,
        waitWindow,
        waitNotice,
        saveState,
        waitFile,
    };

    Kind kind = Kind::click;
    std::string text; // as given: what a report names
    int x = 0, y = 0; // a point, or a size
    std::string keys;
    std::string path; // save-state, wait-file
    std::string name;      // pixel: the name its colour is kept under
    bool until = true;     // wait: until the colour shows (is) or until it no longer shows (not)
    std::string reference; // wait: a kept name or RRGGBB; wait-window: the state or size
    long long samples = 0; // pause

    /** Whether only a host with a window of its own around the UI takes it. */
    bool needsHostWindow() const
    {
        return kind == Kind::minimise || kind == Kind::restoreWindow || kind == Kind::windowSize ||
               kind == Kind::waitWindow || kind == Kind::waitNotice || kind == Kind::saveState;
    }
};

inline bool parsePoint (const std::string& text, int& x, int& y, char separator = ',')
{
    char tail = 0;
    const std::string format = std::string ("%d") + separator + "%d%c";
    return std::sscanf (text.c_str(), format.c_str(), &x, &y, &tail) == 2 && x >= 0 && y >= 0 && x <= 16384 &&
           y <= 16384;
}

inline bool isColour (const std::string& text)
{
    return text.size() == 6 && text.find_first_not_of ("0123456789abcdefABCDEF") == std::string::npos;
}

/** Reads one step; false with a reason when it is none. */
inline bool parseStep (const std::string& text, Step& step, std::string& error)
{
    std::istringstream words (text);
    std::string verb;
    words >> verb;
    std::vector<std::string> rest;
    for (std::string word; words >> word;)
        rest.push_back (word);

    step = {};
    step.text = text;
    const auto bad = [&] (const char* expected)
    {
        error = "bad step \"" + text + "\" (expected " + expected + ")";
        return false;
    };

    if (verb == "click" || verb == "pixel")
    {
        step.kind = verb == "click" ? Step::Kind::click : Step::Kind::pixel;
        if (rest.empty() || !parsePoint (rest[0], step.x, step.y))
            return bad (verb == "click" ? "click X,Y" : "pixel X,Y [as NAME]");
        if (verb == "click" && rest.size() != 1)
            return bad ("click X,Y");
        if (verb == "pixel")
        {
            if (rest.size() == 3 && rest[1] == "as")
                step.name = rest[2];
            else if (rest.size() != 1)
                return bad ("pixel X,Y [as NAME]");
        }
        return true;
    }
    if (verb == "key")
    {
        step.kind = Step::Kind::key;
        if (rest.size() != 1)
            return bad ("key KEYS");
        step.keys = rest[0];
        return true;
    }
    if (verb == "wait")
    {
        step.kind = Step::Kind::wait;
        if (rest.size() != 3 || !parsePoint (rest[0], step.x, step.y) || (rest[1] != "is" && rest[1] != "not"))
            return bad ("wait X,Y is|not NAME|RRGGBB");
        step.until = rest[1] == "is";
        step.reference = rest[2];
        return true;
    }
    if (verb == "pause")
    {
        step.kind = Step::Kind::pause;
        char* end = nullptr;
        if (rest.size() != 1 || (step.samples = std::strtoll (rest[0].c_str(), &end, 10)) < 0 || *end != 0)
            return bad ("pause SAMPLES");
        return true;
    }
    if (verb == "minimise" || verb == "restore-window")
    {
        step.kind = verb == "minimise" ? Step::Kind::minimise : Step::Kind::restoreWindow;
        return rest.empty() || bad (verb.c_str());
    }
    if (verb == "window-size")
    {
        step.kind = Step::Kind::windowSize;
        if (rest.size() != 1 || !parsePoint (rest[0], step.x, step.y, 'x'))
            return bad ("window-size WxH");
        return true;
    }
    if (verb == "wait-window")
    {
        step.kind = Step::Kind::waitWindow;
        if (rest.size() != 1)
            return bad ("wait-window iconic|normal|withdrawn|WxH");
        step.reference = rest[0];
        return true;
    }
    if (verb == "save-state" || verb == "wait-file")
    {
        step.kind = verb == "save-state" ? Step::Kind::saveState : Step::Kind::waitFile;
        // The rest of the step is the path, blanks and all.
        const auto start = text.find_first_not_of (' ', text.find (verb) + verb.size());
        if (start == std::string::npos)
            return bad ((verb + " PATH").c_str());
        step.path = text.substr (start);
        return true;
    }
    if (verb == "wait-notice")
    {
        step.kind = Step::Kind::waitNotice;
        return rest.empty() || bad ("wait-notice");
    }
    return bad ("click, key, pixel, wait, pause, minimise, restore-window, window-size, wait-window, wait-notice, "
                "save-state or wait-file");
}

/** What a host does for the steps; a host without a window of its own takes no window steps. */
struct StepActions
{
    virtual ~StepActions() = default;
    virtual bool click (int x, int y) = 0;
    virtual bool key (const std::string& keys) = 0;
    /** The colour (0xRRGGBB) the screen shows at the editor's pixel (x, y). */
    virtual bool pixel (int x, int y, unsigned long& rgb) = 0;
    virtual void minimise() {}
    virtual void restoreWindow() {}
    virtual void setWindowSize (int, int) {}
    /** The window system's word on the host's window: its state and size. */
    virtual std::string windowState() { return "none"; }
    virtual std::string windowSize() { return ""; }
    /** How many times the plug-in told the host its state changed so far. */
    virtual long long notices() { return 0; }
    /** Saves the plug-in's state into a file, as the host saves its project. */
    virtual bool saveState (const std::string&, long long) { return false; }
};

inline std::string colourText (unsigned long rgb)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%06lx", rgb & 0xffffff);
    return text;
}

/** Takes the steps in turn between the host's blocks. */
class StepRunner
{
public:
    enum class Outcome
    {
        waiting, // a step waits: call again before the next block
        done,    // every step is done
        failed,  // a wait ran out of time or an action failed (reported)
    };

    std::vector<Step> steps;
    double waitLimitMs = 30000.0;

    bool empty() const noexcept { return steps.empty(); }
    bool finished() const noexcept { return next >= steps.size(); }
    /** The sample at which the last step was done (-1 before). */
    long long doneAt() const noexcept { return lastDone; }

    /** Takes every step that can be taken at this sample and wall time (milliseconds). */
    Outcome advance (long long sample, double nowMs, StepActions& actions, std::ostream& out)
    {
        while (next < steps.size())
        {
            const auto& step = steps[next];
            if (!begun)
            {
                begun = true;
                begunAtMs = nowMs;
                begunAtSample = sample;
                noticesBefore = actions.notices();
            }

            std::string detail;
            bool ok = true, isDone = true;

            switch (step.kind)
            {
                case Step::Kind::click:
                    ok = actions.click (step.x, step.y);
                    break;
                case Step::Kind::key:
                    ok = actions.key (step.keys);
                    break;
                case Step::Kind::pixel:
                {
                    unsigned long rgb = 0;
                    ok = actions.pixel (step.x, step.y, rgb);
                    if (ok)
                    {
                        if (!step.name.empty())
                            kept[step.name] = rgb & 0xffffff;
                        out << "PIXEL sample=" << sample << " x=" << step.x << " y=" << step.y
                            << " rgb=" << colourText (rgb) << (step.name.empty() ? "" : " name=" + step.name) << "\n";
                    }
                    break;
                }
                case Step::Kind::wait:
                {
                    unsigned long wanted = 0;
                    if (isColour (step.reference))
                        wanted = std::strtoul (step.reference.c_str(), nullptr, 16);
                    else if (const auto found = kept.find (step.reference); found != kept.end())
                        wanted = found->second;
                    else
                    {
                        out << "WAIT_TIMEOUT index=" << next << " step=\"" << step.text
                            << "\" reason=\"no colour kept as " << step.reference << "\"\n";
                        return Outcome::failed;
                    }
                    // A screen that cannot be read yet (the window not shown) is waited for.
                    unsigned long rgb = 0;
                    const auto read = actions.pixel (step.x, step.y, rgb);
                    isDone = read && (((rgb & 0xffffff) == wanted) == step.until);
                    detail = read ? " rgb=" + colourText (rgb) : " rgb=none";
                    break;
                }
                case Step::Kind::pause:
                    isDone = sample >= begunAtSample + step.samples;
                    break;
                case Step::Kind::minimise:
                    actions.minimise();
                    break;
                case Step::Kind::restoreWindow:
                    actions.restoreWindow();
                    break;
                case Step::Kind::windowSize:
                    actions.setWindowSize (step.x, step.y);
                    break;
                case Step::Kind::waitWindow:
                {
                    const auto state = actions.windowState(), size = actions.windowSize();
                    isDone = step.reference == state || step.reference == size;
                    detail = " state=" + state + " size=" + (size.empty() ? "-" : size);
                    break;
                }
                case Step::Kind::waitNotice:
                    isDone = actions.notices() > noticesBefore;
                    break;
                case Step::Kind::saveState:
                    ok = actions.saveState (step.path, sample);
                    break;
                case Step::Kind::waitFile:
                    if (FILE* file = std::fopen (step.path.c_str(), "rb"))
                        std::fclose (file);
                    else
                        isDone = false;
                    break;
            }

            if (!ok)
            {
                out << "STEP_FAILED index=" << next << " step=\"" << step.text << "\"\n";
                return Outcome::failed;
            }
            if (!isDone)
            {
                // A pause is no wait for the screen: it ends as the run goes on.
                if (step.kind != Step::Kind::pause && nowMs - begunAtMs > waitLimitMs)
                {
                    out << "WAIT_TIMEOUT index=" << next << " step=\"" << step.text << "\" sample=" << sample
                        << " waited_ms=" << (long long)(nowMs - begunAtMs) << detail << "\n";
                    return Outcome::failed;
                }
                return Outcome::waiting;
            }

            out << "STEP index=" << next << " sample=" << sample << " waited_ms=" << (long long)(nowMs - begunAtMs)
                << " step=\"" << step.text << "\"" << detail << "\n";
            lastDone = sample;
            begun = false;
            ++next;
        }
        return Outcome::done;
    }

private:
    size_t next = 0;
    bool begun = false;
    double begunAtMs = 0.0;
    long long begunAtSample = 0, noticesBefore = 0, lastDone = -1;
    std::map<std::string, unsigned long> kept;
};

/** Whether the editor shown at the screen's (left, top), width x height, has painted: the
    host's window is black until it does (the X server's root, the host's own fill), and no
    editor's whole face is. Five points: the centre and a quarter in from each corner. */
template <typename ReadPixel> bool hasPainted (int width, int height, ReadPixel&& readPixel)
{
    if (width <= 0 || height <= 0)
        return false;
    for (const auto& [fx, fy] : { std::pair { 2, 2 }, { 1, 1 }, { 3, 1 }, { 1, 3 }, { 3, 3 } })
    {
        unsigned long rgb = 0;
        if (readPixel (width * fx / 4, height * fy / 4, rgb) && (rgb & 0xffffff) != 0)
            return true;
    }
    return false;
}
} // namespace hoststeps

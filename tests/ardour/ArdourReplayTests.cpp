// Ardour 7.3's transport as it told an LV2 plug-in, cycle by cycle (tests/data/ardour,
// recorded by tools/ardour/record.sh), replayed through the stand-alone edition's
// processBlock: each cycle of the samples Ardour ran, its play head giving what Ardour gave in
// that cycle (a time:Position read as the LV2 client reads it, hostformats/Lv2Position.h;
// none in a cycle without one, as the client gives none), the pattern's sixteen steps each
// with a velocity of its own. Each note is measured against Ardour's own grid (where its tempo
// map puts every sixteenth): every sixteenth once, of its step, in order, and its error in
// samples and beats. A table per recording is printed.
//
// The targets: where Ardour is exact (plain play, locates, loops, a tempo step, meters in
// eighths), every note within its rounding (time:barBeat to the nearest 1/1,920 beat: half a
// tick, and the sample the note falls on); through a ramp Ardour gives with its first tempo,
// from the ramp's third beat every note within 1/100 beat; a quarter-note tempo in 7/8 (Ardour
// LV2 gives it as a tempo in eighths: positions at twice the tempo given), after the first
// second within 1/100 beat.
//
// ctest label "ardour-replay" (ctest -L ardour-replay runs it alone; ./test.sh with the rest).
// VARNIX_ARDOUR_REPLAY=<name> replays only the recordings whose file name holds it,
// VARNIX_ARDOUR_REPLAY_NOTES=1 prints every sixteenth instead of every beat, and
// VARNIX_ARDOUR_REPLAY_DATA=<folder> reads the recordings from another folder.

#include "editions/standalone/StandaloneEdition.h"
#include "hostformats/Lv2Position.h"
#include "processor/AudioRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace varnix;

namespace
{
// --- the recordings ----------------------------------------------------------------------

/** A time:Position as Ardour sent it (no time:beat: Ardour gives the position by the bar). */
struct Lv2Position
{
    int offset = 0;
    std::int64_t frame = 0;
    double speed = 0.0;
    double bar = 0.0;
    float barBeat = 0.0f;
    int beatUnit = 4;
    float beatsPerBar = 4.0f;
    float beatsPerMinute = 120.0f;
};

/** What a VST3 plug-in's play head gave (JUCE's wrapper reading Ardour's process context). */
struct Vst3Position
{
    bool playing = false, looping = false;
    std::optional<double> ppq, bpm, loopStart, loopEnd, timeInSamples, barStart;
    int numerator = 0, denominator = 0;
};

struct Cycle
{
    int samples = 0;
    bool rolling = false;
    std::int64_t transport = 0; // the transport sample at the cycle's first sample
    std::vector<Lv2Position> positions;
    std::optional<Vst3Position> vst3;
};

struct Tempo
{
    double quarter = 0.0, bpm = 120.0, endBpm = 120.0;
    int noteType = 4;
};

struct Recording
{
    std::string file, caseName, format;
    int cycleSize = 0;
    double sampleRate = 48000.0;
    std::vector<Tempo> tempos;
    int meterDivisions = 4, meterNoteValue = 4;
    std::optional<std::pair<double, double>> loop; // the loop range, quarter notes
    std::vector<Cycle> cycles;
    std::map<int, std::int64_t> grid; // sixteenth -> where Ardour's tempo map puts it
};

std::string gunzip (const juce::File& file)
{
    juce::FileInputStream raw (file);
    if (!raw.openedOk())
        return {};
    juce::GZIPDecompressorInputStream unzipped (&raw, false, juce::GZIPDecompressorInputStream::gzipFormat);
    return unzipped.readEntireStreamAsString().toStdString();
}

/** Reads a recording (the lines: tools/ardour/recording.py). */
Recording readRecording (const juce::File& file)
{
    Recording r;
    r.file = file.getFileName().toStdString();
    std::istringstream text (gunzip (file));
    std::string line;
    std::int64_t next = 0; // where the next rolling cycle starts
    std::int64_t stoppedAt = 0;
    Lv2Position last;
    std::size_t lastCycles = 0; // the first cycle of the last cycle line
    Vst3Position lastVst3;
    while (std::getline (text, line))
    {
        std::istringstream in (line);
        std::string kind;
        in >> kind;
        if (kind.empty() || kind[0] == '#')
            continue;
        if (kind == "case")
            in >> r.caseName;
        else if (kind == "format")
            in >> r.format;
        else if (kind == "cycle")
            in >> r.cycleSize;
        else if (kind == "rate")
            in >> r.sampleRate;
        else if (kind == "tempo")
        {
            Tempo t;
            in >> t.quarter >> t.bpm >> t.endBpm >> t.noteType;
            r.tempos.push_back (t);
        }
        else if (kind == "meter")
            in >> r.meterDivisions >> r.meterNoteValue;
        else if (kind == "loop")
        {
            double a = 0.0, b = 0.0;
            in >> a >> b;
            r.loop = std::make_pair (a, b);
        }
        else if (kind == "s" || kind == "r" || kind == "j")
        {
            Cycle c;
            in >> c.samples;
            c.rolling = kind != "s";
            int count = 1;
            if (kind == "j")
                in >> next;
            else
            {
                std::string times;
                if (in >> times && times[0] == 'x')
                    count = std::stoi (times.substr (1));
            }
            lastCycles = r.cycles.size();
            for (int i = 0; i < count; ++i)
            {
                c.transport = c.rolling ? next : stoppedAt;
                if (c.rolling)
                    next += c.samples;
                r.cycles.push_back (c);
            }
        }
        else if (kind == "P")
        {
            Lv2Position p;
            in >> p.offset >> p.frame >> p.speed >> p.bar >> p.barBeat >> p.beatUnit >> p.beatsPerBar >> p.beatsPerMinute;
            r.cycles.back().positions.push_back (p);
            last = p;
            if (p.speed == 0.0)
                stoppedAt = p.frame;
        }
        else if (kind == "p")
        {
            Lv2Position p = last;
            in >> p.bar >> p.barBeat;
            p.offset = 0;
            p.frame = r.cycles.back().transport;
            r.cycles.back().positions.push_back (p);
        }
        else if (kind == "V" || kind == "v")
        {
            // "-": not given; "t<n>": n of Ardour's ticks, n / 1920.0.
            const auto number = [&in]
            {
                std::string word;
                in >> word;
                if (word == "-")
                    return std::optional<double>();
                if (word[0] == 't')
                    return std::optional<double> (std::stod (word.substr (1)) / 1920.0);
                return std::optional<double> (std::stod (word));
            };
            if (kind == "v")
            {
                Vst3Position v = lastVst3;
                v.ppq = number();
                v.timeInSamples = (double) r.cycles.back().transport;
                r.cycles.back().vst3 = v;
                lastVst3 = v;
                continue;
            }
            Vst3Position v;
            v.playing = number().value_or (0.0) != 0.0;
            v.ppq = number();
            v.bpm = number();
            v.looping = number().value_or (0.0) != 0.0;
            v.loopStart = number();
            v.loopEnd = number();
            v.timeInSamples = number();
            v.barStart = number();
            std::string signature;
            in >> signature;
            std::sscanf (signature.c_str(), "%d/%d", &v.numerator, &v.denominator);
            for (auto i = lastCycles; i < r.cycles.size(); ++i)
                r.cycles[i].vst3 = v;
            lastVst3 = v;
        }
        else if (kind == "g")
        {
            int k = 0;
            std::int64_t sample = 0;
            in >> k >> sample;
            r.grid[k] = sample;
        }
        else
            ADD_FAILURE() << r.file << ": a line of no known kind: " << line;
    }
    return r;
}

/** The recordings' folder: tests/data/ardour, or VARNIX_ARDOUR_REPLAY_DATA (new recordings of
    tools/ardour/record.sh, tried before they replace the test data). */
juce::File dataFolder()
{
    const char* other = std::getenv ("VARNIX_ARDOUR_REPLAY_DATA");
    return juce::File (other != nullptr ? juce::String (other) : juce::String (VARNIX_ARDOUR_DATA));
}

std::vector<Recording> recordings()
{
    std::vector<Recording> all;
    const char* only = std::getenv ("VARNIX_ARDOUR_REPLAY");
    const auto files = dataFolder().findChildFiles (juce::File::findFiles, false, "*.txt.gz");
    for (const auto& f : files)
        if (only == nullptr || f.getFileName().contains (only))
            all.push_back (readRecording (f));
    std::sort (all.begin(), all.end(), [] (const Recording& a, const Recording& b)
               { return a.cycleSize != b.cycleSize ? a.cycleSize < b.cycleSize : a.caseName < b.caseName; });
    return all;
}

// --- the replay ----------------------------------------------------------------------------

/** What the LV2 client gives the plug-in for a cycle: the position read from the last
    time:Position of the cycle (the client reads them all before the block), none where the
    cycle carried none. A VST3 recording's cycle: what the wrapper's play head gave. */
class Lv2PlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (cycle != nullptr && cycle->vst3.has_value())
            return vst3Position (*cycle->vst3);
        if (cycle == nullptr || cycle->positions.empty())
            return {};
        const auto& p = cycle->positions.back();
        Lv2PositionAtoms atoms;
        atoms.bar = p.bar;
        atoms.barBeat = p.barBeat;
        atoms.beatUnit = p.beatUnit;
        atoms.beatsPerBar = p.beatsPerBar;
        atoms.beatsPerMinute = p.beatsPerMinute;
        const auto read = readLv2Position (atoms);
        PositionInfo info;
        info.setTimeSignature (TimeSignature { (int) p.beatsPerBar, p.beatUnit });
        if (read.bpm.has_value())
            info.setBpm (*read.bpm);
        if (read.ppqPosition.has_value())
            info.setPpqPosition (*read.ppqPosition);
        info.setIsPlaying (p.speed != 0.0);
        info.setBarCount ((std::int64_t) p.bar);
        info.setTimeInSamples (p.frame);
        info.setTimeInSeconds ((double) p.frame / sampleRate);
        return info;
    }

    /** A VST3 cycle's play head as JUCE's wrapper gave it. */
    static PositionInfo vst3Position (const Vst3Position& v)
    {
        PositionInfo info;
        info.setIsPlaying (v.playing);
        info.setIsLooping (v.looping);
        if (v.ppq)
            info.setPpqPosition (*v.ppq);
        if (v.bpm)
            info.setBpm (*v.bpm);
        if (v.loopStart && v.loopEnd)
            info.setLoopPoints (LoopPoints { *v.loopStart, *v.loopEnd });
        if (v.timeInSamples)
            info.setTimeInSamples ((std::int64_t) *v.timeInSamples);
        if (v.barStart)
            info.setPpqPositionOfLastBarStart (*v.barStart);
        if (v.numerator > 0 && v.denominator > 0)
            info.setTimeSignature (TimeSignature { v.numerator, v.denominator });
        return info;
    }

    const Cycle* cycle = nullptr;
    double sampleRate = 48000.0;
};

/** A note-on the plug-in played, on its own sample counter (every cycle's samples, from 0). */
struct Played
{
    std::int64_t sample = 0;
    int velocity = 0;
    bool whileStopped = false;
};

/** The pattern's velocities, step 1 first: each step's its own (as the Ardour trial's). */
int velocityOf (int step)
{
    return 40 + 5 * step;
}

/** A MIDI event the plug-in wrote, on its own sample counter. */
struct Written
{
    std::int64_t sample = 0;
    juce::MidiMessage message;
    bool whileStopped = false;
};

/** Every MIDI event the plug-in writes on the recording; shortcuts false: its clock takes none
    (HostPlayHeadClock::takeNoShortcuts). */
std::vector<Written> replayMidi (const Recording& r, bool shortcuts = true)
{
    VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::standalone);
    if (!shortcuts)
        static_cast<StandaloneEdition&> (processor.getProcessorEdition()).getHostClock().takeNoShortcuts();
    Lv2PlayHead playHead;
    playHead.sampleRate = r.sampleRate;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (r.sampleRate, r.cycleSize);
    auto& config = processor.getSequencerConfig();
    for (int i = 1; i <= stepCount; ++i)
        config.steps[i].velocity = velocityOf (i - 1);

    juce::AudioBuffer<float> audio (2, r.cycleSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    std::vector<Written> written;
    std::int64_t at = 0;
    for (const auto& c : r.cycles)
    {
        playHead.cycle = &c;
        audio.setSize (2, c.samples, false, false, true);
        audio.clear();
        midi.clear();
        processor.processBlock (audio, midi);
        for (const auto metadata : midi)
            written.push_back ({ at + metadata.samplePosition, metadata.getMessage(), !c.rolling });
        at += c.samples;
    }
    processor.setPlayHead (nullptr);
    return written;
}

/** The note-ons the plug-in plays on the recording. */
std::vector<Played> replay (const Recording& r)
{
    std::vector<Played> played;
    for (const auto& w : replayMidi (r))
        if (w.message.isNoteOn())
            played.push_back ({ w.sample, w.message.getVelocity(), w.whileStopped });
    return played;
}

// --- the measure ---------------------------------------------------------------------------

/** A sixteenth of Ardour's timeline that must play, and what played it. */
struct Sixteenth
{
    int run = 0;
    int k = 0;              // Ardour's sixteenth (k / 4 quarter notes)
    int step = 0;           // the pattern's step, 0 .. 15
    double at = 0.0;        // its sample on the plug-in's counter
    double samplesPerBeat = 0.0;
    std::optional<std::int64_t> played;
    bool wrongStep = false; // the note nearest it played another step
    double errorSamples() const { return played ? (double) *played - at : 0.0; }
    double errorBeats() const { return errorSamples() / samplesPerBeat; }
};

struct Measure
{
    std::vector<Sixteenth> sixteenths;
    std::vector<std::int64_t> extra; // notes that are no sixteenth's (twice, or where none is due)
    int stopped = 0;      // notes while Ardour's transport stood
};

/** The notes against Ardour's timeline, as a musician hears them: wherever the transport rolls
    on without a break (its cycles follow one another on the timeline), the pattern from step 1
    at the first whole beat at or after the run's start, one step a sixteenth, to the run's end.
    A note is a sixteenth's when it plays that sixteenth's step within half a sixteenth of it
    (nearest first); one of another step there is a wrong step. (The judge of the model of hosts
    may take this over: a timeline from data, judged with the host's own error.) */
Measure measure (const Recording& r, const std::vector<Played>& notes)
{
    Measure m;
    std::int64_t at = 0;
    std::int64_t runStart = 0, runEnd = -1, runAt = 0;
    int run = -1;
    auto spb = [&] (int k)
    {
        const auto a = r.grid.find (k), b = r.grid.find (k + 1);
        if (a != r.grid.end() && b != r.grid.end())
            return 4.0 * (double) (b->second - a->second);
        const auto p = r.grid.find (k - 1);
        return 4.0 * (double) (a->second - p->second);
    };
    auto closeRun = [&]
    {
        if (run < 0)
            return;
        int first = -1;
        for (const auto& [k, sample] : r.grid)
        {
            if (sample < runStart || sample >= runEnd)
                continue;
            if (first < 0 && k % 4 == 0)
                first = k;
            if (first >= 0)
                m.sixteenths.push_back ({ run, k, (k - first) % 16, (double) (runAt + sample - runStart), spb (k), {}, false });
        }
    };
    for (const auto& c : r.cycles)
    {
        if (c.rolling)
        {
            if (c.transport != runEnd)
            {
                closeRun();
                ++run;
                runStart = c.transport;
                runAt = at;
            }
            runEnd = c.transport + c.samples;
        }
        at += c.samples;
    }
    closeRun();

    std::vector<bool> used (notes.size(), false);
    auto near = [&] (std::size_t n, const Sixteenth& s) { return std::abs ((double) notes[n].sample - s.at) <= s.samplesPerBeat / 8.0; };
    // Notes of the sixteenth's own step first, then the others.
    for (const bool ownStep : { true, false })
        for (auto& s : m.sixteenths)
        {
            if (s.played)
                continue;
            std::optional<std::size_t> best;
            for (std::size_t n = 0; n < notes.size(); ++n)
                if (!used[n] && !notes[n].whileStopped && near (n, s) && (notes[n].velocity == velocityOf (s.step)) == ownStep &&
                    (!best || std::abs ((double) notes[n].sample - s.at) < std::abs ((double) notes[*best].sample - s.at)))
                    best = n;
            if (best)
            {
                used[*best] = true;
                s.played = notes[*best].sample;
                s.wrongStep = !ownStep;
            }
        }
    for (std::size_t n = 0; n < notes.size(); ++n)
    {
        m.stopped += notes[n].whileStopped ? 1 : 0;
        if (!used[n] && !notes[n].whileStopped)
            m.extra.push_back (notes[n].sample);
    }
    return m;
}

// --- the targets ---------------------------------------------------------------------------

/** A ramp's start and end in quarter notes, where the recording has one. */
std::optional<std::pair<double, double>> rampOf (const Recording& r)
{
    for (std::size_t i = 0; i + 1 < r.tempos.size(); ++i)
        if (r.tempos[i].bpm != r.tempos[i].endBpm)
            return std::make_pair (r.tempos[i].quarter, r.tempos[i + 1].quarter);
    return std::nullopt;
}

/** Whether Ardour's LV2 tempo is in another note value than its meter's beats: it sends the
    tempo in its own note value without naming it, and time:beatUnit names the meter's (a
    quarter-note tempo in 7/8 reads as a tempo in eighths, its positions moving at twice it).
    Its VST3 tempo is in quarter notes in every meter. */
bool tempoInAnotherNoteValue (const Recording& r)
{
    return r.format == "LV2" && !r.tempos.empty() && r.tempos.front().noteType != r.meterNoteValue;
}

/** How far a sixteenth's note may be from it (samples), or none where no target holds (the
    first two beats of a ramp Ardour gives with its first tempo, the first second of a tempo
    whose note value Ardour does not send), and why. */
std::optional<double> toleranceOf (const Recording& r, const Sixteenth& s, double firstSecondEnd, std::string& why)
{
    const double beat = s.k / 4.0;
    const double rounding = s.samplesPerBeat / 3840.0 + 1.0; // half of Ardour's tick, and the note's sample
    if (const auto ramp = rampOf (r))
    {
        if (beat >= ramp->first && beat < ramp->first + 2.0)
        {
            why = "ramp's first two beats";
            return std::nullopt;
        }
        if (beat >= ramp->first)
        {
            why = "1/100 beat";
            return s.samplesPerBeat / 100.0;
        }
    }
    // A tempo in another note value than the meter's (Ardour sends the tempo's own, not its
    // note value): the count learns the rate from the positions.
    if (tempoInAnotherNoteValue (r))
    {
        if (s.at < firstSecondEnd)
        {
            why = "first second, tempo in another note value";
            return std::nullopt;
        }
        why = "1/100 beat";
        return s.samplesPerBeat / 100.0;
    }
    why = "rounding";
    return rounding;
}

void printTable (const Recording& r, const Measure& m, const std::vector<std::optional<double>>& tolerances)
{
    const bool every = std::getenv ("VARNIX_ARDOUR_REPLAY_NOTES") != nullptr;
    std::printf ("\n%s (%s, cycles of %d)\n", r.file.c_str(), r.caseName.c_str(), r.cycleSize);
    std::printf ("  %-4s %-9s %-7s %10s %11s %9s  %s\n", "run", every ? "sixteenth" : "beat", "steps", "worst", "worst beat",
                 "allowed", "verdict");
    for (std::size_t i = 0; i < m.sixteenths.size();)
    {
        std::size_t j = i + 1;
        if (!every)
            while (j < m.sixteenths.size() && m.sixteenths[j].run == m.sixteenths[i].run && m.sixteenths[j].k / 4 == m.sixteenths[i].k / 4)
                ++j;
        double worst = 0.0, worstBeats = 0.0;
        std::optional<double> allowed;
        int missing = 0, wrong = 0, over = 0;
        std::string steps;
        for (std::size_t x = i; x < j; ++x)
        {
            const auto& s = m.sixteenths[x];
            steps += (steps.empty() ? "" : ",") + std::to_string (s.step + 1);
            if (!s.played)
                ++missing;
            wrong += s.wrongStep ? 1 : 0;
            if (s.played && std::abs (s.errorSamples()) >= std::abs (worst))
            {
                worst = s.errorSamples();
                worstBeats = s.errorBeats();
            }
            if (tolerances[x] && (!allowed || *tolerances[x] < *allowed))
                allowed = tolerances[x];
            if (s.played && tolerances[x] && std::abs (s.errorSamples()) > *tolerances[x])
                ++over;
        }
        std::string verdict = missing ? std::to_string (missing) + " missing" : "";
        if (wrong)
            verdict += (verdict.empty() ? "" : ", ") + std::to_string (wrong) + " wrong step";
        if (over)
            verdict += (verdict.empty() ? "" : ", ") + std::to_string (over) + " beyond";
        char allowedText[32] = "-";
        if (allowed)
            std::snprintf (allowedText, sizeof allowedText, "%.1f", *allowed);
        const auto firstStep = steps.substr (0, steps.find (','));
        const auto lastStep = steps.substr (steps.rfind (',') + 1);
        std::printf ("  %-4d %-9s %-7s %+10.1f %+11.5f %9s  %s\n", m.sixteenths[i].run,
                     std::to_string (every ? m.sixteenths[i].k : m.sixteenths[i].k / 4).c_str(),
                     (firstStep == lastStep ? firstStep : firstStep + "-" + lastStep).c_str(), worst, worstBeats, allowedText,
                     verdict.empty() ? "ok" : verdict.c_str());
        i = j;
    }
    std::printf ("  notes beyond the sixteenths: %zu", m.extra.size());
    for (std::size_t i = 0; i < m.extra.size() && i < 8; ++i)
        std::printf ("%s%lld", i == 0 ? " (at " : ", ", (long long) m.extra[i]);
    std::printf ("%s; while stopped: %d\n", m.extra.empty() ? "" : ")", m.stopped);
}
} // namespace

class ArdourReplay : public varnix::test::AudioProcessorTest
{
};

TEST_F (ArdourReplay, EverySixteenthOfArdoursTimelinePlaysOnceInOrderWithinItsTarget)
{
    const auto all = recordings();
    ASSERT_FALSE (all.empty()) << "no recordings in " << dataFolder().getFullPathName();
    std::vector<std::string> summary;
    for (const auto& r : all)
    {
        SCOPED_TRACE (r.file);
        ASSERT_FALSE (r.cycles.empty());
        ASSERT_GT (r.grid.size(), 16u);
        const auto notes = replay (r);
        const auto m = measure (r, notes);
        ASSERT_FALSE (m.sixteenths.empty());

        // The first second of play (on the plug-in's counter) from the first rolling cycle.
        double firstSecondEnd = 0.0;
        {
            std::int64_t at = 0;
            for (const auto& c : r.cycles)
            {
                if (c.rolling)
                {
                    firstSecondEnd = (double) at + r.sampleRate;
                    break;
                }
                at += c.samples;
            }
        }
        std::vector<std::optional<double>> tolerances;
        int missing = 0, wrong = 0, beyond = 0, judged = 0;
        double worstJudged = 0.0, worstJudgedSamples = 0.0;
        // Where Ardour's tempo is in a note value it does not name, no plug-in knows the rate
        // before its positions show it: there (the first second) a sixteenth may also be
        // missed or played by a note of another step.
        const auto excused = [&] (double sample) { return tempoInAnotherNoteValue (r) && sample < firstSecondEnd; };
        int extra = 0;
        for (const auto sample : m.extra)
            extra += excused ((double) sample) ? 0 : 1;
        for (const auto& s : m.sixteenths)
        {
            std::string why;
            tolerances.push_back (toleranceOf (r, s, firstSecondEnd, why));
            missing += s.played || excused (s.at) ? 0 : 1;
            wrong += s.wrongStep && !excused (s.at) ? 1 : 0;
            if (s.played && tolerances.back())
            {
                ++judged;
                if (std::abs (s.errorBeats()) > std::abs (worstJudged))
                {
                    worstJudged = s.errorBeats();
                    worstJudgedSamples = s.errorSamples();
                }
                if (std::abs (s.errorSamples()) > *tolerances.back() && ++beyond <= 3)
                {
                    ADD_FAILURE() << r.file << ": sixteenth " << s.k << " (beat " << s.k / 4.0 << ", step " << s.step + 1 << ", run "
                                  << s.run << ") " << s.errorSamples() << " samples (" << s.errorBeats()
                                  << " beat) off, allowed " << *tolerances.back() << " (" << why << ")";
                }
            }
        }
        printTable (r, m, tolerances);
        EXPECT_EQ (beyond, 0) << r.file << ": sixteenths beyond their target (the first three told above)";
        EXPECT_EQ (missing, 0) << r.file << ": sixteenths not played";
        EXPECT_EQ (wrong, 0) << r.file << ": sixteenths played by another step";
        EXPECT_EQ (extra, 0) << r.file << ": notes where no sixteenth is due, or twice";
        EXPECT_EQ (m.stopped, 0) << r.file << ": notes while the transport stood";
        char line[256];
        std::snprintf (line, sizeof line,
                       "%-34s %4zu sixteenths, %d missing, %d wrong step, %d extra, %d beyond its target, worst judged %+.0f samples %+.5f beat",
                       r.file.c_str(), m.sixteenths.size(), missing, wrong, extra, beyond, worstJudgedSamples, worstJudged);
        summary.push_back (line);
    }
    std::printf ("\n");
    for (const auto& line : summary)
        std::printf ("%s\n", line.c_str());
}

// The measure itself hears each fault a player can make on Ardour's timeline (a recording with
// a loop's wraps and one with locates): the notes of Ardour's own grid pass; a note 1/100 beat
// late, one missing, one twice, one of another step, one while stopped each fail.
TEST (ArdourReplayMeasure, HearsEveryFaultOfAPlayerOnArdoursGrid)
{
    for (const char* name : { "lv2-256-loop-beat.txt.gz", "lv2-1024-locates.txt.gz" })
    {
        SCOPED_TRACE (name);
        const auto r = readRecording (juce::File (VARNIX_ARDOUR_DATA).getChildFile (name));
        const auto truth = measure (r, {}).sixteenths;
        ASSERT_GT (truth.size(), 20u);
        std::vector<Played> exact;
        for (const auto& s : truth)
            exact.push_back ({ (std::int64_t) std::llround (s.at), velocityOf (s.step), false });

        struct Fault
        {
            const char* what;
            std::function<void (std::vector<Played>&)> make;
            std::function<bool (const Measure&)> heard;
        };
        const std::size_t x = truth.size() / 2;
        const auto late = (std::int64_t) std::ceil (truth[x].samplesPerBeat / 100.0);
        const Fault faults[] = {
            { "none", [] (std::vector<Played>&) {},
              [] (const Measure& m)
              {
                  return std::any_of (m.sixteenths.begin(), m.sixteenths.end(),
                                      [] (const Sixteenth& s) { return !s.played || s.wrongStep || std::abs (s.errorSamples()) > 0.5; }) ||
                         !m.extra.empty() || m.stopped > 0;
              } },
            { "a note 1/100 beat late", [&] (std::vector<Played>& n) { n[x].sample += late; },
              [&] (const Measure& m) { return std::abs (m.sixteenths[x].errorSamples() - (double) late) < 1.0; } },
            { "a note missing", [&] (std::vector<Played>& n) { n.erase (n.begin() + (long) x); },
              [&] (const Measure& m) { return !m.sixteenths[x].played; } },
            { "a note twice", [&] (std::vector<Played>& n) { n.push_back (n[x]); },
              [] (const Measure& m) { return m.extra.size() == 1; } },
            { "a note of another step", [&] (std::vector<Played>& n) { n[x].velocity = velocityOf ((truth[x].step + 5) % 16); },
              [&] (const Measure& m) { return m.sixteenths[x].wrongStep; } },
            { "a note while stopped", [&] (std::vector<Played>& n) { n.push_back ({ 5, velocityOf (0), true }); },
              [] (const Measure& m) { return m.stopped == 1; } },
        };
        for (const auto& f : faults)
        {
            auto notes = exact;
            f.make (notes);
            std::sort (notes.begin(), notes.end(), [] (const Played& a, const Played& b) { return a.sample < b.sample; });
            const auto m = measure (r, notes);
            ASSERT_EQ (m.sixteenths.size(), truth.size()) << f.what;
            const bool heard = f.heard (m);
            EXPECT_EQ (heard, std::string (f.what) != "none") << f.what;
        }
    }
}

// The clock's shortcuts (a block placed the short way where the host plays on as counted, runs
// of samples in which nothing is due handed to the player whole) play exactly what the clock
// plays without them, every block by the whole of its rules and a tick on every sample: the
// same MIDI events (notes, their samples and velocities, the note-offs, the controllers), on
// every recorded timeline of Ardour's.
class ArdourReplayFastPath : public varnix::test::AudioProcessorTest
{
};

TEST_F (ArdourReplayFastPath, EveryRecordedTimelinePlaysTheSameNotesOnTheFastPathAsOnTheSlow)
{
    const auto all = recordings();
    ASSERT_FALSE (all.empty()) << "no recordings in " << dataFolder().getFullPathName();
    int differing = 0;
    for (const auto& r : all)
    {
        const auto fast = replayMidi (r, true);
        const auto slow = replayMidi (r, false);
        std::size_t i = 0;
        while (i < fast.size() && i < slow.size() && fast[i].sample == slow[i].sample
               && fast[i].message.getRawDataSize() == slow[i].message.getRawDataSize()
               && std::equal (fast[i].message.getRawData(), fast[i].message.getRawData() + fast[i].message.getRawDataSize(),
                              slow[i].message.getRawData()))
            ++i;
        if (i == fast.size() && i == slow.size())
            continue;
        ++differing;
        const auto tell = [] (const std::vector<Written>& events, std::size_t k)
        {
            if (k >= events.size())
                return std::string ("nothing");
            return events[k].message.getDescription().toStdString() + " at sample " + std::to_string (events[k].sample);
        };
        ADD_FAILURE() << r.file << ": event " << i << " is " << tell (fast, i) << " on the fast path, " << tell (slow, i)
                      << " on the slow";
    }
    EXPECT_EQ (differing, 0) << differing << " of " << all.size() << " recordings play differently";
}

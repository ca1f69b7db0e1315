// The transport both test hosts play (tools/host, tools/lv2host): where the host's timeline
// is at a sample of the run, and what the host reports of it at the start of a block. Plain
// C++17, no framework: the lilv host includes it too.
//
// The timeline counts beats (quarter notes) and frames (the transport's samples). While the
// transport plays, the beats move on at the tempo that holds at each sample (the first tempo,
// then every --tempo-at change from its sample on); the frames move on one a sample. A jump
// moves both on at once (its samples at the tempo of its sample). A loop wraps the beats back
// by whole loop lengths once they reach the loop's end, and the frames with them. A wobble
// puts each reported position (every block's but the first's) off the timeline by a whole
// number of samples drawn from a seed, the timeline itself going on as it was.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hosttime
{
/** The transport options the hosts share. Samples are the run's samples (a block starts at
    each sample named here); beats are quarter notes. */
struct Transport
{
    double sampleRate = 48000.0;
    double tempo = 120.0;
    /** Tempo changes: from the sample on the host gives this tempo. A value that is no finite
        positive number is given as it is, while the beats go on at the last tempo that was. */
    std::vector<std::pair<long long, double>> tempoChanges;
    double startBeats = 0.0;
    long long startFrame = 0;
    long long startSample = 0; // the transport plays from here (a block starts here)
    long long stopSample = -1; // and stops here; -1: never
    /** Jumps: at the sample the transport moves on by the samples (back when negative). */
    std::vector<std::pair<long long, long long>> jumps;
    /** A loop in beats: once the beats reach its end they wrap back to its start. */
    std::optional<std::pair<double, double>> loop;
    long long wobbleSamples = 0;
    std::uint64_t wobbleSeed = 1;

    /** Call once the options are read: the changes in the order of their samples. */
    void sortChanges()
    {
        std::stable_sort (tempoChanges.begin(), tempoChanges.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
        std::stable_sort (jumps.begin(), jumps.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
    }
};

/** What the host reports at the start of a block. */
struct Position
{
    bool playing = false;
    double tempo = 120.0; // as given, whatever it is
    double beats = 0.0;   // reported: wrapped in a loop, wobbled
    long long frame = 0;  // reported: wrapped and wobbled with the beats
    long long wobble = 0; // the samples the report is off the timeline
    long long loopsWrapped = 0;
};

inline bool isUsableTempo (double bpm) { return std::isfinite (bpm) && bpm > 0.0; }

/** SplitMix64: the same numbers on every system and compiler. */
inline std::uint64_t mix (std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

/** The wobble of the block that starts at the sample: a whole number in [-limit, limit]. */
inline long long wobbleAt (std::uint64_t seed, long long sample, long long limit)
{
    if (limit <= 0 || sample <= 0)
        return 0;

    const auto r = mix (mix (seed) ^ (std::uint64_t)sample);
    return (long long)(r % (std::uint64_t)(2 * limit + 1)) - limit;
}

/** Where the transport is at the start of the block that starts at the sample. */
inline Position positionAt (const Transport& t, long long sample)
{
    Position p;
    const bool stopped = t.stopSample >= 0 && sample >= t.stopSample;
    p.playing = sample >= t.startSample && !stopped;

    // The samples the transport has played: none before its start, none after its stop.
    const long long playedUntil = std::max (t.startSample, stopped ? t.stopSample : sample);

    // The tempo given at the sample, and the beats played up to playedUntil at the tempos
    // that held, segment by segment.
    double given = t.tempo, moving = t.tempo;
    double beats = t.startBeats;
    long long frame = t.startFrame;
    long long at = t.startSample;
    size_t nextTempo = 0, nextJump = 0;

    for (;;)
    {
        while (nextTempo < t.tempoChanges.size() && t.tempoChanges[nextTempo].first <= at)
        {
            given = t.tempoChanges[nextTempo++].second;
            if (isUsableTempo (given))
                moving = given;
        }

        while (nextJump < t.jumps.size() && t.jumps[nextJump].first <= at)
        {
            // A jump moves the transport up to its stop, not after it.
            if ((t.stopSample < 0 || t.jumps[nextJump].first < t.stopSample) && t.jumps[nextJump].first <= sample)
            {
                const auto moved = t.jumps[nextJump].second;
                beats += (double)moved * moving / (60.0 * t.sampleRate);
                frame += moved;
            }
            ++nextJump;
        }

        if (at >= playedUntil)
            break;

        long long next = playedUntil;
        if (nextTempo < t.tempoChanges.size())
            next = std::min (next, t.tempoChanges[nextTempo].first);
        if (nextJump < t.jumps.size())
            next = std::min (next, t.jumps[nextJump].first);
        next = std::max (next, at + 1);

        beats += (double)(next - at) * moving / (60.0 * t.sampleRate);
        frame += next - at;
        at = next;
    }

    // Tempo changes after the stop still change what the host gives.
    while (nextTempo < t.tempoChanges.size() && t.tempoChanges[nextTempo].first <= sample)
        given = t.tempoChanges[nextTempo++].second;

    p.tempo = given;

    if (t.loop && t.startBeats < t.loop->second && beats >= t.loop->second)
    {
        const auto [loopStart, loopEnd] = *t.loop;
        const auto length = loopEnd - loopStart;
        const auto wraps = std::floor ((beats - loopStart) / length);
        beats -= wraps * length;
        p.loopsWrapped = (long long)wraps;
        // The frames go back by the loop's length at the tempo the beats move at.
        frame -= std::llround (wraps * length * 60.0 * t.sampleRate / moving);
    }

    p.beats = beats;
    p.frame = frame;

    if (p.playing && t.wobbleSamples > 0)
    {
        p.wobble = wobbleAt (t.wobbleSeed, sample, t.wobbleSamples);
        p.beats += (double)p.wobble * moving / (60.0 * t.sampleRate);
        p.frame += p.wobble;
    }

    return p;
}

/** The samples at which a block starts for the transport: its start and stop, every tempo
    change and jump. */
inline std::vector<long long> blockStarts (const Transport& t)
{
    std::vector<long long> starts;
    if (t.startSample > 0)
        starts.push_back (t.startSample);
    if (t.stopSample > 0)
        starts.push_back (t.stopSample);
    for (const auto& change : t.tempoChanges)
        starts.push_back (change.first);
    for (const auto& jump : t.jumps)
        starts.push_back (jump.first);
    std::sort (starts.begin(), starts.end());
    return starts;
}

namespace detail
{
    inline bool wholeNumber (const char* begin, const char* end, long long& value)
    {
        if (begin == end)
            return false;
        char* stop = nullptr;
        errno = 0;
        value = std::strtoll (begin, &stop, 10);
        return errno == 0 && stop == end;
    }

    inline bool number (const char* begin, const char* end, double& value)
    {
        if (begin == end)
            return false;
        char* stop = nullptr;
        value = std::strtod (begin, &stop);
        return stop == end;
    }
} // namespace detail

/** Reads "S:BPM" (a tempo from sample S on); the BPM as strtod reads it, so "1e9", "nan",
    "inf", "0" and "-5" come as they are. */
inline bool parseTempoChange (const char* text, std::pair<long long, double>& change)
{
    const char* colon = std::strchr (text, ':');
    return colon != nullptr && detail::wholeNumber (text, colon, change.first) && change.first >= 0
           && detail::number (colon + 1, text + std::strlen (text), change.second);
}

/** Reads "SAMPLES[:SEED]" (seed 1 when left out). */
inline bool parseWobble (const char* text, long long& samples, std::uint64_t& seed)
{
    const char* end = text + std::strlen (text);
    const char* colon = std::strchr (text, ':');
    long long seedValue = 1;
    if (!detail::wholeNumber (text, colon != nullptr ? colon : end, samples) || samples < 0)
        return false;
    if (colon != nullptr && (!detail::wholeNumber (colon + 1, end, seedValue) || seedValue < 0))
        return false;
    seed = (std::uint64_t)seedValue;
    return true;
}

/** Reads "START:END" in beats, END after START. */
inline bool parseLoop (const char* text, std::pair<double, double>& loop)
{
    const char* colon = std::strchr (text, ':');
    return colon != nullptr && detail::number (text, colon, loop.first)
           && detail::number (colon + 1, text + std::strlen (text), loop.second) && std::isfinite (loop.first)
           && std::isfinite (loop.second) && loop.second > loop.first;
}
// A host's reports scripted block by block (--timeline FILE): what a model of the hosts makes
// from a seed, played through a bundle as it is. The file holds one or more timelines:
//
//   timeline SEED SAMPLE_RATE MAX_BLOCK_SIZE [BEAT_UNIT]
//   SAMPLES BYPASSED PLAYING PPQ BPM LOOPING LOOP_START LOOP_END [DEACTIVATED]   (one line a block)
//
// BYPASSED, PLAYING, LOOPING and DEACTIVATED are 0 or 1; PPQ, BPM and the loop's points are
// numbers as strtod reads them ("nan", "inf" too) or "-" where the host gives none, always in
// quarter notes. BEAT_UNIT (4 when left out; 1 to 64) is the note value the host counts its
// beats in: an LV2 host sends its position and tempo in it (8: eighths, as in 6/8 or 7/8); a
// VST3 host's are quarter notes whatever its meter. A DEACTIVATED block is not processed: the
// host deactivates the plug-in for it (VST3: releaseResources) and activates (prepares) it
// again before the next block that is not. Each timeline is played by a new instance of the
// plug-in, its blocks' first samples counted from 0.

struct ScriptedBlock
{
    int numSamples = 0;
    bool bypassed = false;
    bool playing = false;
    std::optional<double> ppq, bpm;
    bool looping = false;
    std::optional<std::pair<double, double>> loopPoints;
    bool deactivated = false;
};

struct ScriptedTimeline
{
    std::uint64_t seed = 0;
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int beatUnit = 4;
    std::vector<ScriptedBlock> blocks;
};

inline bool readTimelines (const std::string& path, std::vector<ScriptedTimeline>& timelines, std::string& error)
{
    std::ifstream file (path);
    if (!file)
    {
        error = "cannot read " + path;
        return false;
    }

    const auto optionalNumber = [] (const std::string& text, std::optional<double>& value)
    {
        if (text == "-")
        {
            value.reset();
            return true;
        }
        double number = 0.0;
        if (!detail::number (text.c_str(), text.c_str() + text.size(), number))
            return false;
        value = number;
        return true;
    };

    std::string line;
    for (int lineNumber = 1; std::getline (file, line); ++lineNumber)
    {
        std::istringstream fields (line);
        std::string first;
        if (!(fields >> first))
            continue;

        const auto bad = [&]
        {
            error = path + ":" + std::to_string (lineNumber) + ": bad line: " + line;
            return false;
        };

        if (first == "timeline")
        {
            ScriptedTimeline timeline;
            long long seed = 0;
            if (!(fields >> seed >> timeline.sampleRate >> timeline.maxBlockSize) || timeline.sampleRate < 1000.0 ||
                timeline.maxBlockSize < 1 || timeline.maxBlockSize > 65536)
                return bad();
            timeline.seed = (std::uint64_t)seed;
            if (std::string unit; fields >> unit)
            {
                long long value = 0;
                if (!detail::wholeNumber (unit.c_str(), unit.c_str() + unit.size(), value) || value < 1 || value > 64)
                    return bad();
                timeline.beatUnit = (int)value;
            }
            timelines.push_back (timeline);
            continue;
        }

        if (timelines.empty())
            return bad();

        ScriptedBlock block;
        long long samples = 0;
        int bypassed = 0, playing = 0, looping = 0;
        std::string ppq, bpm, loopStart, loopEnd;
        if (!detail::wholeNumber (first.c_str(), first.c_str() + first.size(), samples) || samples < 0 ||
            samples > timelines.back().maxBlockSize || !(fields >> bypassed >> playing >> ppq >> bpm >> looping >> loopStart >> loopEnd))
            return bad();

        std::optional<double> start, end;
        if (!optionalNumber (ppq, block.ppq) || !optionalNumber (bpm, block.bpm) || !optionalNumber (loopStart, start) ||
            !optionalNumber (loopEnd, end) || start.has_value() != end.has_value())
            return bad();

        if (std::string deactivated; fields >> deactivated)
        {
            if (deactivated != "0" && deactivated != "1")
                return bad();
            block.deactivated = deactivated == "1";
        }
        block.numSamples = (int)samples;
        block.bypassed = bypassed != 0;
        block.playing = playing != 0;
        block.looping = looping != 0;
        if (start)
            block.loopPoints = std::make_pair (*start, *end);
        timelines.back().blocks.push_back (block);
    }

    if (timelines.empty())
    {
        error = path + ": no timeline";
        return false;
    }
    return true;
}
} // namespace hosttime

// The stand-alone clock and the step player, driven by the model of the hosts
// (support/HostModel.h): every seed's timeline must sound as a musician expects of the host's
// grid (every sixteenth once, of its step, within the host's own error; a break starts the
// pattern anew on a whole beat; nothing of a step the timeline did not reach). And the judge
// itself must hear each kind of fault a clock can make.

#include "engine/HostPlayHeadClock.h"

#include "engine/PlayerRig.h"
#include "support/HostClockSteps.h"
#include "support/HostModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace varnix;
namespace model = varnix::hostmodel;

namespace
{
/** The stand-alone edition's block around the clock, as StandaloneEdition and the processor's
    bypass run it: a player on the default pattern, its keyboard, the reserved output. */
struct ModelRig
{
    /** shortcuts false: the clock places every block by the whole of its rules and ticks every
        sample (HostPlayHeadClock::takeNoShortcuts). */
    ModelRig (const model::Timeline& timelineToPlay, int transportSetting, bool shortcuts = true)
        : timeline (timelineToPlay), config (Edition::standalone), player (config, &keyboard), clock (player, keyboard),
          transport (transportSetting)
    {
        if (!shortcuts)
            clock.takeNoShortcuts();
        test::setDefaultPattern (config);
        for (int i = 1; i <= stepCount; ++i)
            config.steps[i].velocity = timeline.velocities[(size_t) (i - 1)];
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();
        output.ensureSize (1 << 16);
        clock.prepare (timeline.sampleRate, timeline.maxBlockSize, transportSetting);
    }

    static juce::AudioPlayHead::PositionInfo positionOf (const model::HostBlock& block)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (block.isPlaying);
        if (block.ppq.has_value())
            info.setPpqPosition (*block.ppq);
        if (block.bpm.has_value())
            info.setBpm (*block.bpm);
        info.setIsLooping (block.isLooping);
        if (block.loopPoints.has_value())
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { block.loopPoints->start, block.loopPoints->end });
        return info;
    }

    void play (const model::HostBlock& block)
    {
        if (block.deactivated)
        {
            // The host does not call the plug-in; it prepares it again before it does.
            deactivated = true;
            return;
        }
        if (deactivated)
        {
            deactivated = false;
            bypassed = false;
            clock.prepare (timeline.sampleRate, timeline.maxBlockSize, transport);
        }
        output.clear();
        const juce::Optional<juce::AudioPlayHead::PositionInfo> position (positionOf (block));
        if (block.bypassed)
        {
            if (!bypassed)
                clock.bypass (output);
            bypassed = true;
            clock.readHostPosition (position);
            clock.followBypassedBlock (block.numSamples);
        }
        else
        {
            bypassed = false;
            clock.readHostPosition (position);
            clock.advance (block.numSamples, output, {});
        }

        const bool traced = traceFrom <= block.firstSample && block.firstSample < traceTo;
        if (traced)
            std::printf ("block %lld +%d %s%s ppq %.9f bpm %g%s | pos %.9f bpm %.6g\n", (long long) block.firstSample,
                         block.numSamples, block.isPlaying ? "playing" : "stopped", block.bypassed ? " bypassed" : "",
                         block.ppq.value_or (-1.0e99), block.bpm.value_or (-1.0), block.loopPoints ? " loop" : "",
                         clock.getHostPosition(), clock.getBeatsPerSample() * 60.0 * timeline.sampleRate);
        for (const auto metadata : output)
        {
            const auto* data = metadata.data;
            events.push_back ({ block.firstSample + metadata.samplePosition, data[0],
                                metadata.numBytes > 1 ? data[1] : 0, metadata.numBytes > 2 ? data[2] : 0 });
            if (traced)
                std::printf ("    %lld: %02x %d %d\n", (long long) events.back().sample, data[0], events.back().data1,
                             events.back().data2);
        }
    }

    const model::Timeline& timeline;
    SequencerConfig config;
    KeyboardState keyboard;
    SequencerPlayer player;
    HostPlayHeadClock clock;
    int transport = 1;
    bool deactivated = false;
    juce::MidiBuffer output;
    bool bypassed = false;
    std::vector<model::PlayedEvent> events;
    // VARNIX_HOST_MODEL_TRACE=from:to prints the blocks that start there and their events.
    std::int64_t traceFrom = traceBound (0), traceTo = traceBound (1);

    static std::int64_t traceBound (int which)
    {
        const char* text = std::getenv ("VARNIX_HOST_MODEL_TRACE");
        if (text == nullptr)
            return which == 0 ? 1 : 0;
        const std::string value (text);
        const auto colon = value.find (':');
        return std::atoll (which == 0 ? value.substr (0, colon).c_str() : value.substr (colon + 1).c_str());
    }
};

model::Verdict playTimeline (const model::Timeline& timeline, int transportSetting)
{
    ModelRig rig (timeline, transportSetting);
    for (const auto& e : timeline.expected)
        if (rig.traceFrom < rig.traceTo && rig.traceFrom <= e.sample + e.toleranceSamples && e.sample - e.toleranceSamples < rig.traceTo)
            std::printf ("expected step %d beat %.6f at %.1f ±%.1f (run %d)\n", e.step + 1, e.beat, e.sample,
                         e.toleranceSamples, e.run);
    for (const auto& block : timeline.blocks)
        rig.play (block);
    return model::judge (timeline, rig.events);
}

/** Failures counted by the families of host behaviour in the failing timelines and by the kind
    of fault heard, printed when a run fails (a family's count is of seeds holding it). */
struct FailureTable
{
    std::map<std::string, int> byFamily, byFault;
    int seeds = 0;

    void add (const model::Timeline& timeline, const model::Verdict& verdict)
    {
        for (const auto& f : timeline.families)
            ++byFamily[f];
        for (const auto& f : verdict.faultKinds)
            ++byFault[f];
    }

    std::string text() const
    {
        std::string out = "failing seeds by family held:";
        for (const auto& [name, count] : byFamily)
            out += " " + name + "=" + std::to_string (count);
        out += "\nfailures by fault heard:";
        for (const auto& [name, count] : byFault)
            out += " " + name + "=" + std::to_string (count);
        return out;
    }
};

/** Runs the seeds (VARNIX_HOST_MODEL_SEEDS picks others, VARNIX_HOST_MODEL_FAMILIES narrows
    the hosts, VARNIX_HOST_MODEL_FAIL_FAST stops at the first failure); the first five
    failures are told in full. */
void runSeeds (const std::vector<std::uint64_t>& seeds, const model::Options& options)
{
    int failures = 0, failedSeeds = 0;
    std::string failedList;
    FailureTable table;
    // How lenient the judge is: the expected notes whose window lets them come more than 1 ms or
    // 10 ms off their true sample (either way, and late), and those that may wait for the next
    // block besides.
    std::int64_t expectedNotes = 0, beyondOneMs = 0, beyondTenMs = 0, lateOneMs = 0, lateTenMs = 0, mayWait = 0;
    const auto narrowed = model::withFamiliesFromEnvironment (options);
    ASSERT_FALSE (seeds.empty()) << "no seed to run (VARNIX_HOST_MODEL_SEEDS)";
    for (const auto seed : seeds)
    {
        const auto timeline = model::makeTimeline (seed, narrowed);
        for (const auto& note : timeline.expected)
        {
            const double late = note.toleranceSamples * 1000.0 / timeline.sampleRate;
            const double allowed = std::max (late, note.earlySamples.value_or (0.0) * 1000.0 / timeline.sampleRate);
            ++expectedNotes;
            beyondOneMs += allowed > 1.0 ? 1 : 0;
            beyondTenMs += allowed > 10.0 ? 1 : 0;
            lateOneMs += late > 1.0 ? 1 : 0;
            lateTenMs += late > 10.0 ? 1 : 0;
            mayWait += note.waitSamples > 0.0 ? 1 : 0;
        }
        bool failed = false;
        for (const int setting : { 1, 2 })
        {
            const auto verdict = playTimeline (timeline, setting);
            if (!verdict)
            {
                if (!failed)
                    table.add (timeline, verdict);
                failed = true;
                if (++failures <= 5)
                    ADD_FAILURE() << (setting == 1 ? "sample-rate clock, " : "time-code clock, ") << verdict.failure;
            }
        }
        failedSeeds += failed ? 1 : 0;
        if (failed)
            failedList += (failedList.empty() ? "" : ",") + std::to_string (seed);
        if (failed && model::failFast())
            break;
    }
    if (expectedNotes > 0)
        std::printf ("%lld expected notes of %zu seeds: %.2f %% allowed more than 1 ms off, %.2f %% more than 10 ms "
                     "(late: %.2f %%, %.2f %%); %.2f %% may wait for the next block\n",
                     (long long) expectedNotes, seeds.size(), 100.0 * (double) beyondOneMs / (double) expectedNotes,
                     100.0 * (double) beyondTenMs / (double) expectedNotes, 100.0 * (double) lateOneMs / (double) expectedNotes,
                     100.0 * (double) lateTenMs / (double) expectedNotes, 100.0 * (double) mayWait / (double) expectedNotes);
    EXPECT_EQ (failedSeeds, 0) << failedSeeds << " of " << seeds.size() << " seeds failed: " << failedList << "\n"
                              << table.text();
}

// ---------------------------------------------------------------------------------------------
// The judge against players with one fault each. The reference player plays what the host's true
// timeline holds (the model's sixteenths, each of its step, on its sample, a short note); each
// faulty one changes one thing of it. Independent of the product's clock.

using Notes = std::vector<model::ExpectedNote>;

std::vector<model::PlayedEvent> playNotes (const model::Timeline& timeline, const Notes& notes)
{
    std::vector<model::PlayedEvent> events;
    for (const auto& n : notes)
    {
        const auto at = (std::int64_t) std::ceil (n.sample);
        events.push_back ({ at, 0x90, 60, timeline.velocities[(size_t) n.step] });
        events.push_back ({ at + 1, 0x80, 60, 0 });
    }
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return events;
}

/** The index of a sixteenth in the middle of a long run, where the host gives no excuse for
    its timing (its window less than 1/100 of a step), none: -1. */
int aNoteInMidRun (const Notes& notes)
{
    for (size_t i = 8; i + 8 < notes.size(); ++i)
        if (notes[i].run == notes[i - 8].run && notes[i].run == notes[i + 8].run && notes[i].step % 4 != 0
            && notes[i].toleranceSamples < (notes[i + 1].sample - notes[i].sample) / 100.0)
            return (int) i;
    return -1;
}

/** The index of the first note after a break that follows a run of at least four sixteenths. */
int aNoteAfterABreak (const Notes& notes)
{
    for (size_t i = 4; i < notes.size(); ++i)
        if (notes[i].run != notes[i - 1].run && notes[i - 1].run == notes[i - 4].run)
            return (int) i;
    return -1;
}

/** The samples of 1/512 beat at the host's grid there: a sixteenth's samples (to the next note of
    the run) over 128. */
double aFiveHundredTwelfthOfABeat (const Notes& notes, size_t i)
{
    return (notes[i + 1].sample - notes[i].sample) / 128.0;
}

/** The first sample of the block after the one a note falls in. */
std::int64_t nextBlockStart (const model::Timeline& timeline, double sample, size_t& block)
{
    block = 0;
    while (block < timeline.blocks.size() && (double) (timeline.blocks[block].firstSample + timeline.blocks[block].numSamples) <= sample)
        ++block;
    return block < timeline.blocks.size() ? timeline.blocks[block].firstSample + timeline.blocks[block].numSamples : -1;
}

struct Fault
{
    const char* what;
    std::function<bool (const model::Timeline&, Notes&)> apply; // false: the timeline has no place for it
};

const std::vector<Fault>& faults()
{
    static const std::vector<Fault> list {
        { "a note doubled",
          [] (const model::Timeline&, Notes& notes)
          {
              const int i = aNoteInMidRun (notes);
              if (i < 0)
                  return false;
              auto copy = notes[(size_t) i];
              copy.sample += 200.0;
              notes.push_back (copy);
              return true;
          } },
        { "a wrong step",
          [] (const model::Timeline&, Notes& notes)
          {
              const int i = aNoteInMidRun (notes);
              if (i < 0)
                  return false;
              notes[(size_t) i].step = (notes[(size_t) i].step + 1) % 16;
              return true;
          } },
        { "a restart at step 1 in mid-bar",
          [] (const model::Timeline&, Notes& notes)
          {
              const int i = aNoteInMidRun (notes);
              if (i < 0)
                  return false;
              const int base = notes[(size_t) i].step;
              for (size_t k = (size_t) i; k < notes.size() && notes[k].run == notes[(size_t) i].run; ++k)
                  notes[k].step = (notes[k].step - base + 16) % 16;
              return true;
          } },
        { "a note a 1/100 beat late",
          [] (const model::Timeline& timeline, Notes& notes)
          {
              const int i = aNoteInMidRun (notes);
              if (i < 0)
                  return false;
              // Late by a hundredth of a beat at the host's tempo here: the samples to the next sixteenth, / 25.
              const double toNext = notes[(size_t) i + 1].sample - notes[(size_t) i].sample;
              notes[(size_t) i].sample += std::max (toNext / 25.0, timeline.sampleRate * 0.0005);
              return true;
          } },
        { "a note a 1/100 beat late where the host's positions have moved at another rate than its tempo for a second",
          [] (const model::Timeline& timeline, Notes& notes)
          {
              // Its positions in every block of the last second and a half, at the same tempo,
              // moving steadily (both halves at the same rate) at less than 2/3 or more than 3/2 of it:
              // past the second after a change of the tempo given, where a plug-in may still keep
              // the rate before, a plug-in has measured the rate over a second.
              for (size_t i = 8; i + 8 < notes.size(); ++i)
              {
                  if (notes[i].run != notes[i - 8].run || notes[i].run != notes[i + 8].run)
                      continue;
                  size_t b = 0;
                  if (nextBlockStart (timeline, notes[i].sample, b) < 0)
                      continue;
                  const auto& own = timeline.blocks[b];
                  if (!own.ppq.has_value() || !own.bpm.has_value())
                      continue;
                  size_t first = b, middle = b;
                  bool steady = true;
                  for (size_t k = b + 1; k-- > 0;)
                  {
                      const auto& block = timeline.blocks[k];
                      if (!block.isPlaying || block.bypassed || block.deactivated || !block.ppq.has_value() || block.bpm != own.bpm)
                      {
                          steady = false;
                          break;
                      }
                      first = k;
                      if ((double) (own.firstSample - block.firstSample) <= 0.75 * timeline.sampleRate)
                          middle = k;
                      if ((double) (own.firstSample - block.firstSample) >= 1.5 * timeline.sampleRate)
                          break;
                  }
                  const auto& a = timeline.blocks[first];
                  const auto& m = timeline.blocks[middle];
                  if (!steady || (double) (own.firstSample - a.firstSample) < 1.5 * timeline.sampleRate || m.firstSample == a.firstSample
                      || m.firstSample == own.firstSample)
                      continue;
                  const double early = (*m.ppq - *a.ppq) / (double) (m.firstSample - a.firstSample);
                  const double late = (*own.ppq - *m.ppq) / (double) (own.firstSample - m.firstSample);
                  const double tempo = *own.bpm / 60.0 / timeline.sampleRate;
                  if (std::abs (late / early - 1.0) > 0.01 || (late < 1.5 * tempo && late > tempo / 1.5))
                      continue;
                  const double toNext = notes[i + 1].sample - notes[i].sample;
                  notes[i].sample += toNext / 25.0;
                  return true;
              }
              return false;
          } },
        { "a stray note of the step after, before a wrap",
          [] (const model::Timeline&, Notes& notes)
          {
              const int i = aNoteAfterABreak (notes);
              if (i < 0)
                  return false;
              auto stray = notes[(size_t) i - 1];
              stray.step = (stray.step + 1) % 16;
              stray.sample = notes[(size_t) i].sample - 3.0;
              notes.push_back (stray);
              return true;
          } },
        { "a sixteenth within 1/512 beat of a block's end waiting for the next block where the host gives exact positions",
          [] (const model::Timeline& timeline, Notes& notes)
          {
              // The host gives that block's position, and the judge grants no wait there: the
              // host shows no rounding.
              for (size_t i = 1; i + 1 < notes.size(); ++i)
              {
                  if (notes[i].run != notes[i + 1].run || notes[i].waitSamples > 0.0)
                      continue;
                  size_t b = 0;
                  const auto end = nextBlockStart (timeline, notes[i].sample, b);
                  const double late = (double) end - notes[i].sample;
                  if (end < 0 || b + 1 >= timeline.blocks.size() || !timeline.blocks[b].ppq.has_value()
                      || !timeline.blocks[b + 1].isPlaying || timeline.blocks[b + 1].bypassed || timeline.blocks[b + 1].deactivated
                      || late > aFiveHundredTwelfthOfABeat (notes, i) || late <= notes[i].toleranceSamples + 1.0)
                      continue;
                  notes[i].sample = (double) end;
                  return true;
              }
              return false;
          } },
        { "a step due just before a bypass, a stop or a deactivation lost",
          [] (const model::Timeline& timeline, Notes& notes)
          {
              for (size_t i = 1; i + 1 < notes.size(); ++i)
              {
                  if (notes[i].run == notes[i + 1].run)
                      continue;
                  size_t b = 0;
                  const auto end = nextBlockStart (timeline, notes[i].sample, b);
                  if (end < 0 || b + 1 >= timeline.blocks.size())
                      continue;
                  const auto& next = timeline.blocks[b + 1];
                  const bool isBreak = !next.isPlaying || next.bypassed || next.deactivated;
                  const double sixteenthSamples = notes[i].sample - notes[i - 1].sample;
                  // Within 1/512 beat, or 64 samples (a musician's bypass a step's attack after it).
                  const double just = std::max (sixteenthSamples / 128.0, 64.0);
                  if (isBreak && notes[i].run == notes[i - 1].run && (double) end - notes[i].sample <= just)
                  {
                      notes.erase (notes.begin() + (long) i);
                      return true;
                  }
              }
              return false;
          } },
        { "a loop's pass's first note 1/512 beat early where the host split its cycle at the loop's end it gave",
          [] (const model::Timeline& timeline, Notes& notes)
          {
              // A host that ends its cycle on the loop's end it gives and starts the next on the
              // loop's start (a whole beat): the pass's first note is on that block's first sample.
              // Early by 1/512 beat: a count that ran 1/512 beat ahead of the host to the loop's end.
              for (size_t i = 1; i + 1 < notes.size(); ++i)
              {
                  if (notes[i].run == notes[i - 1].run || notes[i].run != notes[i + 1].run)
                      continue;
                  size_t b = 0;
                  if (nextBlockStart (timeline, notes[i].sample, b) < 0 || b == 0)
                      continue;
                  const auto& own = timeline.blocks[b];
                  const auto& before = timeline.blocks[b - 1];
                  const bool split = (double) own.firstSample == notes[i].sample && own.ppq == notes[i].beat && before.isPlaying
                                     && !before.bypassed && before.loopPoints.has_value() && before.loopPoints->start == notes[i].beat;
                  const double early = aFiveHundredTwelfthOfABeat (notes, i);
                  if (!split || early <= notes[i].earlySamples.value_or (notes[i].toleranceSamples) + 1.0)
                      continue;
                  notes[i].sample -= early;
                  return true;
              }
              return false;
          } },
        { "a missing sixteenth",
          [] (const model::Timeline&, Notes& notes)
          {
              const int i = aNoteInMidRun (notes);
              if (i < 0)
                  return false;
              notes.erase (notes.begin() + i);
              return true;
          } },
    };
    return list;
}
} // namespace

// The judge passes the reference player on every kind of host, and fails each faulty player.
TEST (HostModel, TheJudgeHearsEveryFaultOfAToyClock)
{
    model::Options loopsOnly, ratesOnly;
    model::onlyFamilies (loopsOnly, "loops");
    model::onlyFamilies (ratesOnly, "rateRatios");
    std::map<std::string, int> applied;
    for (std::uint64_t seed = 1; seed <= 40; ++seed)
    {
        for (const auto& options : { model::Options {}, loopsOnly, ratesOnly })
        {
            const auto timeline = model::makeTimeline (seed, options);
            const auto reference = model::judge (timeline, playNotes (timeline, timeline.expected));
            EXPECT_TRUE (reference.passed) << "the reference player, " << reference.failure;
            for (const auto& fault : faults())
            {
                auto notes = timeline.expected;
                if (!fault.apply (timeline, notes))
                    continue;
                ++applied[fault.what];
                const auto verdict = model::judge (timeline, playNotes (timeline, notes));
                EXPECT_FALSE (verdict.passed) << fault.what << " passes, seed " << seed;
            }
        }
    }
    for (const auto& fault : faults())
        EXPECT_GE (applied[fault.what], 20) << fault.what << ": too few timelines had a place for it";
}

// A start, a locate and a wrap to a loop's start are breaks: the pattern's first note after one is
// step 1 on a whole beat; the sixteenths in a run follow the pattern's order.
TEST (HostModel, AfterEveryBreakTheFirstNoteIsStepOneOnAWholeBeat)
{
    for (std::uint64_t seed = 1; seed <= 200; ++seed)
    {
        const auto timeline = model::makeTimeline (seed);
        for (size_t i = 0; i < timeline.expected.size(); ++i)
        {
            const auto& e = timeline.expected[i];
            const bool first = i == 0 || timeline.expected[i - 1].run != e.run;
            if (first)
            {
                EXPECT_EQ (e.step, 0) << "seed " << seed << " sample " << e.sample;
                EXPECT_EQ (e.beat, std::floor (e.beat)) << "seed " << seed << " sample " << e.sample;
            }
            else
            {
                EXPECT_EQ (e.step, (timeline.expected[i - 1].step + 1) % 16) << "seed " << seed << " sample " << e.sample;
            }
        }
    }
}

// The seeds hold every family of hosts; a family chosen alone is all a timeline holds.
TEST (HostModel, EveryFamilyOfHostsComesInTheSeedsAndCanBeChosenAlone)
{
    std::map<std::string, int> seen;
    for (std::uint64_t seed = 1; seed <= 200; ++seed)
        for (const auto& family : model::makeTimeline (seed).families)
            ++seen[family];
    for (const auto& family : model::familyNames())
        EXPECT_GT (seen[family], 0) << family;

    for (const auto& family : model::familyNames())
    {
        if (family == "loopPoints")
            continue;
        model::Options options;
        ASSERT_TRUE (model::onlyFamilies (options, family));
        for (std::uint64_t seed = 1; seed <= 20; ++seed)
            for (const auto& held : model::makeTimeline (seed, options).families)
                EXPECT_TRUE (held == family || (family == "loops" && (held == "splitLoops" || held == "loopPoints"))
                             || (family == "startOnLoopEnd" && held == "loopPoints")
                             // ramps carry these
                             || ((family == "positionsOnDrift" || family == "largeBlocks" || family == "shortBlocks")
                                 && held == "staleRamps"))
                    << family << " alone holds " << held << ", seed " << seed;
    }
    model::Options none;
    EXPECT_FALSE (model::onlyFamilies (none, "loops,noSuchFamily"));
}

TEST (HostModel, EverySeedPlaysEverySixteenthOnce)
{
    runSeeds (model::seedsToRun (1, 2000), {});
}

// Seeds beyond the first 2,000 that caught a fault the first 2,000 did not: a ramp's bend read
// into positions that wobble or are rounded coarsely (2537, 2944); the step on a loop's end
// played in the short block before the wrap, where the host rounded up onto it (2305, 3268,
// 8015, 8439); a host that stayed on its loop's end for a few short blocks after the count
// wrapped taken as jumping there, and the loop started twice (2986, 12621, 19230); a host at half the tempo
// it gives, in blocks of more than a bar of count, taken as jumping back and restarted (2926);
// a host's grid of ticks seen only from its third position on: the step on a loop's end played
// before the wrap (27949); a bend kept after a move (33409); a rate's positions judged by the
// tick the host shows now, not the one it showed as it gave each: a rounding made finer taken
// as a rate (10123); a rate kept over moves however old the positions it was measured over: a
// wobble against short blocks' counts, each stray a move, kept a rate read from the wobble's
// first strays for seconds (1013045, 1078219); a wrap on a block's first sample the count fell
// a few samples short of, taken as a move, kept a rate read from coarsely rounded positions over
// it (1038041); a ramp's rate dropped for a block where two positions a short block apart, on
// Ardour's ticks, foretold it only within their rounding, the next long block then played at the
// stale tempo (1004375, 1006477, 1015335); a rate followed where only one half of its span moved
// away from the tempo: the last positions of a wobble and the rounded ones after it read as a
// rate (1009035, and 3537 now that no fixed drift is asked of the whole span); a bend within the
// wobble of the host's positions followed, through a stale ramp after a wobble (26702).
TEST (HostModel, TheSeedsThatCaughtAFaultBeyondTheFirstTwoThousandPlayEverySixteenthOnce)
{
    runSeeds ({ 2305, 2537, 2926, 2944, 2986, 3268, 3537, 8015, 8439, 10123, 12621, 19230, 26702, 27949, 33409, 600014,
                1004375, 1006477, 1009035, 1013045, 1015335, 1038041, 1078219 },
              {});
}

// Ramps the host gives the first tempo of where its positions drift from that tempo by only a
// few thousandths of a beat in half a second (a shallow ramp, x0.94 to x1.03 over 7 to 16 beats,
// or the first beats of a steeper one; positions every block, or only where the host's own count
// at that tempo is off by a thousandth of a beat; on Ardour's ticks or exact; blocks up to a third
// of a second): more than their rounding and scatter move them, less than 1/256 beat. A count
// kept at the tempo strays that far between two of the host's positions and plays a sixteenth a
// few samples beyond what the host's error allows; followed at the rate the positions show, it
// plays each within it.
TEST (HostModel, AShallowRampTheHostGivesTheFirstTempoOfIsFollowedWhereItsPositionsDriftBeyondTheirRoundingAndScatter)
{
    runSeeds ({ 1004197, 1010418, 1016182, 1016706, 1025140, 1028301, 1028914, 1031492, 1033462, 1080502, 1086576, 1098498,
                1098556 },
              {});
}

// The clock's shortcuts (a block placed the short way where the host plays on as counted, runs
// of samples in which nothing is due handed to the player whole) play exactly what the clock
// plays without them, every block by the whole of its rules and a tick on every sample: the
// same MIDI events (notes, their samples and velocities, the note-offs, the controllers), on
// every seed the suite runs, with both clocks.
TEST (HostModelFastPath, EverySeedPlaysTheSameNotesOnTheFastPathAsOnTheSlow)
{
    const auto seeds = model::seedsToRun (1, 2000);
    int differing = 0;
    std::string list;
    for (const auto seed : seeds)
    {
        const auto timeline = model::makeTimeline (seed);
        for (const int setting : { 1, 2 })
        {
            std::vector<model::PlayedEvent> played[2];
            for (const bool shortcuts : { true, false })
            {
                ModelRig rig (timeline, setting, shortcuts);
                for (const auto& block : timeline.blocks)
                    rig.play (block);
                played[shortcuts ? 0 : 1] = std::move (rig.events);
            }
            const auto& fast = played[0];
            const auto& slow = played[1];
            std::size_t i = 0;
            while (i < fast.size() && i < slow.size() && fast[i].sample == slow[i].sample && fast[i].status == slow[i].status
                   && fast[i].data1 == slow[i].data1 && fast[i].data2 == slow[i].data2)
                ++i;
            if (i == fast.size() && i == slow.size())
                continue;
            if (++differing <= 5)
            {
                const auto tell = [] (const std::vector<model::PlayedEvent>& events, std::size_t k)
                {
                    if (k >= events.size())
                        return std::string ("nothing");
                    char text[96];
                    std::snprintf (text, sizeof text, "%02x %d %d at sample %lld", events[k].status, events[k].data1,
                                   events[k].data2, (long long) events[k].sample);
                    return std::string (text);
                };
                ADD_FAILURE() << "seed " << seed << (setting == 1 ? ", sample-rate clock" : ", time-code clock")
                              << ": event " << i << " is " << tell (fast, i) << " on the fast path, " << tell (slow, i)
                              << " on the slow";
            }
            list += (list.empty() ? "" : ",") + std::to_string (seed) + (setting == 1 ? "s" : "t");
        }
    }
    EXPECT_EQ (differing, 0) << differing << " runs of " << seeds.size() << " seeds (s: sample-rate clock, t: time-code clock) "
                             << "play differently: " << list;
}

// A tool rather than a test: with VARNIX_HOST_MODEL_DIGEST=1 prints, per seed of
// VARNIX_HOST_MODEL_SEEDS, a digest of every MIDI event each clock plays ("seed sample-rate
// time-code"), so that two builds of the clock can be compared event for event.
TEST (HostModelDigest, PrintsADigestOfWhatEachSeedPlays)
{
    if (std::getenv ("VARNIX_HOST_MODEL_DIGEST") == nullptr)
        GTEST_SKIP() << "VARNIX_HOST_MODEL_DIGEST is not set";
    for (const auto seed : model::seedsToRun (1, 2000))
    {
        const auto timeline = model::makeTimeline (seed);
        std::uint64_t digest[2] {};
        for (const int setting : { 1, 2 })
        {
            ModelRig rig (timeline, setting);
            for (const auto& block : timeline.blocks)
                rig.play (block);
            std::uint64_t h = 14695981039346656037ull; // FNV-1a
            const auto mix = [&h] (std::uint64_t value)
            {
                for (int b = 0; b < 8; ++b)
                {
                    h ^= (value >> (8 * b)) & 0xff;
                    h *= 1099511628211ull;
                }
            };
            for (const auto& e : rig.events)
            {
                mix ((std::uint64_t) e.sample);
                mix ((std::uint64_t) (e.status << 16 | e.data1 << 8 | e.data2));
            }
            mix (rig.events.size());
            digest[setting - 1] = h;
        }
        std::printf ("%llu %016llx %016llx\n", (unsigned long long) seed, (unsigned long long) digest[0],
                     (unsigned long long) digest[1]);
    }
}

// The long run: ctest -L long (see tests/CMakeLists.txt).
TEST (HostModelLong, EverySeedOfAHundredThousandPlaysEverySixteenthOnce)
{
    if (std::getenv ("VARNIX_HOST_MODEL_LONG") == nullptr)
        GTEST_SKIP() << "the long run: set VARNIX_HOST_MODEL_LONG=1 (ctest -L long does)";
    runSeeds (model::seedsToRun (1000000, 100000), {});
}

namespace
{
/** A ramp a DAW draws (its tempo changing evenly with the beat from `from` at `startBeat` to
    `to` at `endBeat`), given as Ardour's LV2 side gives it in 64-sample cycles (or in cycles of
    `block` samples): the ramp's first tempo all through, and a position only in the cycle that
    crosses a whole beat (rounded to its ticks); stopped after `runBeats`. Each sixteenth is expected within 1/100 beat of its
    place on the ramp from `judgedFrom` on; between the ramp's start and there (its first two
    beats: no plug-in can tell the ramp from a move until the host's position a beat on) it need
    only come before the next one is due. */
model::Timeline rampGivenOnceABeat (double from, double to, double startBeat, double endBeat, double judgedFrom,
                                    double runBeats, int block = 64)
{
    constexpr double tick = 1.0 / 1920.0;
    model::Timeline timeline;
    timeline.sampleRate = 48000.0;
    timeline.maxBlockSize = block;
    timeline.velocities = model::patternVelocities();
    const auto bpmAt = [&] (double beat)
    { return from + (to - from) * std::clamp ((beat - startBeat) / (endBeat - startBeat), 0.0, 1.0); };

    // The truth, sample by sample: where each sixteenth falls.
    double position = 0.0;
    std::int64_t sample = 0;
    int nextSixteenth = 0;
    double lastWhole = -1.0;
    while (position < runBeats - 0.1)
    {
        model::HostBlock host;
        host.firstSample = sample;
        host.numSamples = block;
        host.isPlaying = true;
        if (sample == 0 || std::floor (position) > lastWhole)
        {
            host.ppq = std::round (position / tick) * tick;
            lastWhole = std::floor (position);
        }
        host.bpm = position < endBeat ? from : to;
        timeline.blocks.push_back (host);
        for (int i = 0; i < block; ++i, ++sample)
        {
            const double next = position + bpmAt (position) / 60.0 / timeline.sampleRate;
            while (nextSixteenth * 0.25 <= next - 1.0e-12 || (nextSixteenth == 0 && sample == 0))
            {
                const double beat = nextSixteenth * 0.25;
                model::ExpectedNote note;
                note.beat = beat;
                note.sample = beat <= position ? (double) sample : (double) sample + (beat - position) / (next - position);
                const double samplesPerBeat = 60.0 * timeline.sampleRate / bpmAt (beat);
                const bool rampsFirstBeats = beat > startBeat && beat < judgedFrom;
                note.toleranceSamples = rampsFirstBeats ? samplesPerBeat / 4.0 - 1.0 : samplesPerBeat / 100.0;
                note.step = nextSixteenth % 16;
                timeline.expected.push_back (note);
                ++nextSixteenth;
            }
            position = next;
        }
    }
    model::HostBlock stopped;
    stopped.firstSample = sample;
    stopped.numSamples = block;
    stopped.bpm = to;
    timeline.blocks.push_back (stopped);
    std::ostringstream story;
    story << "a ramp " << from << " -> " << to << " over beats " << startBeat << "-" << endBeat
          << ", positions once a beat, the first tempo given, blocks of " << block;
    timeline.story = story.str();
    return timeline;
}

void expectBothClocksPlay (const model::Timeline& timeline)
{
    for (const int transport : { 1, 2 })
    {
        const auto verdict = playTimeline (timeline, transport);
        EXPECT_TRUE (verdict.passed) << timeline.story << (transport == 2 ? ", time-code clock: " : ", sample-rate clock: ")
                                     << verdict.failure;
    }
}
} // namespace

// A ramp from the start of the run, up and down, then eight beats at its last tempo. In 64-sample
// cycles, from the ramp's third beat every sixteenth is on the curve (its tempo at the start and
// the host's position a beat on tell the ramp; the position two beats on comes after beat 2 is
// due). In 512-sample cycles a position off the tempo a while after the start may as well be a
// move (a host that gives its position only where its transport changes, after a dropout): from
// the host's position two beats on, which shows the curve foretold it, every sixteenth is on it.
TEST (HostModel, ARampGivenOnceABeatWithItsFirstTempoIsPlayedOnItsCurve)
{
    for (const auto& [from, to] : { std::pair { 120.0, 180.0 }, std::pair { 180.0, 120.0 } })
    {
        expectBothClocksPlay (rampGivenOnceABeat (from, to, 0.0, 16.0, 2.0, 24.0));
        expectBothClocksPlay (rampGivenOnceABeat (from, to, 0.0, 16.0, 2.25, 24.0, 512));
    }
}

// A ramp anywhere in a run (by x0.5 to x2 over 2 to 16 beats, starting on a beat or between
// two): every sixteenth is heard once, of its step, in order, from the ramp's third beat (the
// second whole beat after it starts) within 1/100 beat of its place on the ramp. Before the
// ramp the host plays at its tempo: within 1/100 beat too.
TEST (HostModel, ARampAnywhereInARunGivenOnceABeatWithItsFirstTempoIsPlayedWithin1_100BeatFromItsThirdBeat)
{
    struct Ramp
    {
        double from, to, startBeat, endBeat;
    };
    const Ramp ramps[] = {
        { 120.0, 60.0, 8.0, 16.0 },  // x0.5 over 8 beats
        { 120.0, 240.0, 8.0, 12.0 }, // x2 over 4 beats
        { 120.0, 180.0, 8.5, 14.5 }, // between two beats
        { 120.0, 240.0, 8.0, 10.0 }, // x2 over 2 beats
        { 160.0, 80.0, 8.0, 10.0 },  // x0.5 over 2 beats
        { 100.0, 200.0, 6.0, 22.0 }, // x2 over 16 beats
    };
    for (const auto& ramp : ramps)
        expectBothClocksPlay (rampGivenOnceABeat (ramp.from, ramp.to, ramp.startBeat, ramp.endBeat,
                                                  std::floor (ramp.startBeat) + 2.0, ramp.endBeat + 4.0));
    // A steep ramp from between two beats (x0.5 over 4 beats from 8.5): the host's first position
    // on it shows only that it began somewhere after beat 8; from its third beat (10.5) on.
    expectBothClocksPlay (rampGivenOnceABeat (120.0, 60.0, 8.5, 12.5, 10.5, 16.5));
}

// A host that gives its position only where its transport changes (jalv) and skips a block
// (a dropout: its transport one block on) a while after its start, once or twice, and gives
// no position otherwise: it moved, at its tempo. Every sixteenth after a dropout is heard on
// the host's grid, a block earlier on its sample counter for each, within 1/512 beat, for as
// long as it plays on (a move read as a ramp bends the count away for good).
TEST (HostModel, AHostThatGivesItsPositionOnlyWhereItsTransportChangesPlaysOnAtItsTempoAfterADropout)
{
    constexpr int block = 512, blocks = 750;
    constexpr double samplesPerBeat = 24000.0; // 120 BPM at 48 kHz
    for (const auto& dropoutBlocks : { std::vector<int> { 60 }, std::vector<int> { 280 }, std::vector<int> { 60, 120 } })
    {
        model::Timeline timeline;
        timeline.sampleRate = 48000.0;
        timeline.maxBlockSize = block;
        timeline.velocities = model::patternVelocities();
        // The host's sample at each of its blocks: a block further on after each dropout.
        const auto hostSampleAt = [&] (int b)
        {
            return (std::int64_t) (b + std::count_if (dropoutBlocks.begin(), dropoutBlocks.end(), [b] (int d) { return d <= b; })) * block;
        };
        for (int b = 0; b < blocks; ++b)
        {
            model::HostBlock host;
            host.firstSample = (std::int64_t) b * block;
            host.numSamples = block;
            host.isPlaying = true;
            host.bpm = 120.0;
            if (b == 0 || std::find (dropoutBlocks.begin(), dropoutBlocks.end(), b) != dropoutBlocks.end())
                host.ppq = (double) hostSampleAt (b) / samplesPerBeat;
            timeline.blocks.push_back (host);
        }
        model::HostBlock stopped;
        stopped.firstSample = (std::int64_t) blocks * block;
        stopped.numSamples = block;
        stopped.bpm = 120.0;
        timeline.blocks.push_back (stopped);

        for (int k = 0;; ++k)
        {
            const double hostSample = k * 0.25 * samplesPerBeat;
            int b = 0;
            while (b < blocks && (double) hostSampleAt (b + 1) <= hostSample)
                ++b;
            if (b >= blocks)
                break;
            ASSERT_LT (hostSample - (double) hostSampleAt (b), (double) block) << "a sixteenth in a dropout";
            const double sample = (double) b * block + (hostSample - (double) hostSampleAt (b));
            timeline.expected.push_back ({ k * 0.25, sample, samplesPerBeat / 512.0, 0.0, k % 16, 0 });
        }
        std::string at;
        for (const int d : dropoutBlocks)
            at += (at.empty() ? "" : " and ") + std::to_string (d);
        timeline.story = "positions at the start and at a dropout of one block at block " + at;

        for (const int transport : { 1, 2 })
        {
            const auto verdict = playTimeline (timeline, transport);
            EXPECT_TRUE (verdict.passed) << "dropouts at block " << at << (transport == 2 ? ", time-code clock: " : ", sample-rate clock: ")
                                         << verdict.failure;
        }
    }
}

// A loop without loop points whose every pass is one of the host's blocks: the host ends each
// cycle on the loop's end and starts the next on its start, so every block after the first
// pass starts exactly where the last one did, the whole loop behind the count. Each pass is
// heard whole, from step 1 on the loop's start, every sixteenth on its sample.
TEST (HostModel, ALoopWithoutPointsInBlocksOneLoopLongPlaysEveryPassWhole)
{
    struct Case
    {
        double sampleRate, loopBeats;
        int block; // one pass in samples
    };
    const Case cases[] = {
        { 22050.0, 1.0, 6464 },  // one beat at 204.67 BPM
        { 48000.0, 1.0, 8000 },  // one beat at 360 BPM
        { 44100.0, 0.5, 8192 },  // half a beat at 161.5 BPM
        { 48000.0, 0.25, 4096 }, // a sixteenth at 175.8 BPM
        { 22050.0, 2.0, 8192 },  // two beats at 323 BPM
    };
    for (const auto& c : cases)
    {
        const double bpm = c.loopBeats * c.sampleRate * 60.0 / c.block, rate = bpm / 60.0 / c.sampleRate;
        constexpr double loopStart = 30.0;
        constexpr int passes = 6;
        const int runIn = (int) std::lround (4.0 / c.loopBeats); // four beats from a whole beat
        model::Timeline timeline;
        timeline.sampleRate = c.sampleRate;
        timeline.maxBlockSize = c.block;
        timeline.velocities = model::patternVelocities();
        const auto play = [&] (double ppq)
        {
            model::HostBlock host;
            host.firstSample = (std::int64_t) timeline.blocks.size() * c.block;
            host.numSamples = c.block;
            host.isPlaying = true;
            host.ppq = ppq;
            host.bpm = bpm;
            timeline.blocks.push_back (host);
        };
        // The run-in up to the loop's start, and its first pass, the host playing on into it.
        const double runInStart = loopStart - runIn * c.loopBeats;
        for (int b = 0; b <= runIn; ++b)
            play (runInStart + b * c.loopBeats);
        for (int k = 0; runInStart + k * 0.25 < loopStart + c.loopBeats - 1.0e-9; ++k)
            timeline.expected.push_back ({ runInStart + k * 0.25, k * 0.25 / rate, 1.0, 0.0, k % 16, 1 });
        // The passes after it, each one block, each from the loop's start again.
        for (int pass = 1; pass < passes; ++pass)
        {
            const double passSample = (double) timeline.blocks.size() * c.block;
            play (loopStart);
            for (int k = 0; k * 0.25 < c.loopBeats - 1.0e-9; ++k)
                timeline.expected.push_back ({ loopStart + k * 0.25, passSample + k * 0.25 / rate, 1.0, 0.0, k % 16, 1 + pass });
        }
        model::HostBlock stopped;
        stopped.firstSample = (std::int64_t) timeline.blocks.size() * c.block;
        stopped.numSamples = c.block;
        stopped.bpm = bpm;
        timeline.blocks.push_back (stopped);
        std::ostringstream story;
        story << "a loop of " << c.loopBeats << " beats without points at " << bpm << " BPM and " << c.sampleRate
              << " Hz, in blocks one pass long";
        timeline.story = story.str();
        expectBothClocksPlay (timeline);
    }
}

// A host that gives its loop's end as a block's first sample wraps there, as far as a plug-in can
// tell; one that then plays on past the loop's end (its loop switched off, its points still
// given) is followed: from its next whole beat the pattern plays anew, step 1 first, on the
// host's beats. (What comes between the loop's end and that beat is not judged.)
TEST (HostModel, AHostThatPlaysOnPastItsLoopsEndIsFollowedFromItsNextBeat)
{
    constexpr int block = 240; // 3 beats of 120 BPM at 48 kHz are 300 blocks: one starts on the loop's end
    constexpr double rate = 120.0 / 60.0 / 48000.0, loopStart = 5.0, loopEnd = 8.0, end = 13.0;
    model::Timeline timeline;
    timeline.sampleRate = 48000.0;
    timeline.maxBlockSize = block;
    timeline.velocities = model::patternVelocities();
    std::int64_t sample = 0;
    for (double position = loopStart; position < end - 1.0e-9; position += block * rate, sample += block)
    {
        model::HostBlock host;
        host.firstSample = sample;
        host.numSamples = block;
        host.isPlaying = true;
        host.ppq = position;
        host.bpm = 120.0;
        host.isLooping = true;
        host.loopPoints = model::LoopPoints { loopStart, loopEnd };
        timeline.blocks.push_back (host);
    }
    model::HostBlock stopped;
    stopped.firstSample = sample;
    stopped.numSamples = block;
    stopped.bpm = 120.0;
    timeline.blocks.push_back (stopped);

    const auto sampleOf = [&] (double beat) { return (beat - loopStart) / rate; };
    for (int k = 0; loopStart + k * 0.25 < loopEnd; ++k)
        timeline.expected.push_back ({ loopStart + k * 0.25, sampleOf (loopStart + k * 0.25), 2.0, 0.0, k % 16, 0 });
    timeline.unjudged.push_back ({ (std::int64_t) sampleOf (loopEnd), (std::int64_t) sampleOf (loopEnd + 1.0) });
    for (int k = 0; loopEnd + 1.0 + k * 0.25 < end - 1.0e-9; ++k)
        timeline.expected.push_back ({ loopEnd + 1.0 + k * 0.25, sampleOf (loopEnd + 1.0 + k * 0.25), 2.0, 0.0, k % 16, 1 });
    timeline.story = "a loop 5:8 the host plays on past, its points still given";

    for (const int transport : { 1, 2 })
    {
        const auto verdict = playTimeline (timeline, transport);
        EXPECT_TRUE (verdict.passed) << (transport == 2 ? "time-code clock: " : "sample-rate clock: ") << verdict.failure;
    }
}

// A host that rounds its positions to Ardour's ticks (1/1,920 beat, 12.5 samples at 120 BPM and
// 48 kHz) and gives its loop points reaches the loop's end, as it rounds, a few samples before
// it truly does, and stays there through the short blocks it splits its cycle into (automation):
// one wrap a pass, every sixteenth of every pass once, step 1 on the loop's start. Loop 5:8,
// blocks of 240 samples, the cycle at the end split 5, 1, 2 and 2 samples before it (or 3, 1, 1, 1);
// three passes and a beat.
TEST (HostModel, AHostHeldOnItsLoopsEndThroughShortBlocksWrapsOncePerPass)
{
    constexpr double tick = 1.0 / 1920.0, rate = 120.0 / 60.0 / 48000.0, loopStart = 5.0, loopEnd = 8.0;
    constexpr int block = 240, passes = 3;
    constexpr std::int64_t passSamples = (std::int64_t) ((loopEnd - loopStart) / rate); // 72,000
    for (const std::vector<int>& split : { std::vector<int> { 5, 1, 2, 2 }, std::vector<int> { 3, 1, 1, 1 } })
    {
        model::Timeline timeline;
        timeline.sampleRate = 48000.0;
        timeline.maxBlockSize = block;
        timeline.velocities = model::patternVelocities();
        const auto add = [&timeline] (std::int64_t sample, int n)
        {
            model::HostBlock host;
            host.firstSample = sample;
            host.numSamples = n;
            host.isPlaying = true;
            const double truth = loopStart + (double) (sample % passSamples) * rate;
            host.ppq = std::round (truth / tick) * tick;
            host.bpm = 120.0;
            host.isLooping = true;
            host.loopPoints = model::LoopPoints { loopStart, loopEnd };
            timeline.blocks.push_back (host);
        };
        std::int64_t sample = 0;
        for (int pass = 0; pass < passes; ++pass)
        {
            const std::int64_t end = (pass + 1) * passSamples, splitFrom = end - split[0];
            for (; sample + block <= splitFrom; sample += block)
                add (sample, block);
            if (sample < splitFrom)
            {
                add (sample, (int) (splitFrom - sample));
                sample = splitFrom;
            }
            for (size_t i = 1; i < split.size(); ++i)
            {
                add (sample, split[i]);
                sample += split[i];
            }
            if (sample < end)
            {
                add (sample, (int) (end - sample));
                sample = end;
            }
        }
        // And the next pass's first beat, less half a block.
        for (; sample < passes * passSamples + 24000 - block / 2; sample += block / 2)
            add (sample, block / 2);
        model::HostBlock stopped;
        stopped.firstSample = sample;
        stopped.numSamples = block;
        stopped.bpm = 120.0;
        timeline.blocks.push_back (stopped);

        // Every sixteenth within the host's rounding (half a tick) and a sample, each pass a run.
        for (int pass = 0; pass <= passes; ++pass)
            for (int k = 0; loopStart + k * 0.25 < (pass < passes ? loopEnd : loopStart + 1.0); ++k)
                timeline.expected.push_back ({ loopStart + k * 0.25, (double) (pass * passSamples) + k * 0.25 / rate,
                                               0.5 * tick / rate + 1.0, 0.0, k % 16, pass });
        timeline.story = "a loop 5:8 with its points, positions rounded to ticks, the cycle at its end split";
        expectBothClocksPlay (timeline);
    }
}

// A host whose positions move at a quarter to four times the tempo it gives (a tempo given per
// whole note up to per sixteenth, positions in quarter notes), its position in every block, at
// several block sizes: once the host has played a second, every sixteenth from the next whole
// beat on is heard within 1/100 beat of its place, of its step (the pattern's step 1 on the
// first whole beat the host reached). (What comes before is not judged: no plug-in tells such a
// host from a move in its first blocks.) At 120 BPM and 48 kHz; a tempo of 720 given per
// sixteenth for 180 quarter notes a minute at 22,050 Hz in blocks of 8,192 samples, more than a
// bar of the tempo's count each (there from later on: see below); and starts off the beat in
// blocks so long that the count at the tempo given has not reached the first whole beat by the
// host's second position, which is more than a beat past it.
TEST (HostModel, PositionsAtAQuarterToFourTimesTheTempoGivenAreFollowedAfterTheFirstSecond)
{
    struct Row
    {
        double ratio;
        int block;
        double sampleRate, given, start;
    };
    std::vector<Row> rows;
    for (const double ratio : { 0.25, 0.4, 0.5, 2.0, 2.5, 3.0, 4.0 })
        for (const int block : { 256, 1024, 2048, 4096, 8192 })
            rows.push_back ({ ratio, block, 48000.0, 120.0, 0.0 });
    rows.push_back ({ 0.25, 8192, 22050.0, 720.0, 0.0 });
    for (const double ratio : { 2.5, 3.0, 4.0 })
    {
        rows.push_back ({ ratio, 8192, 22050.0, 120.0, 0.2 });  // 0.74 beat of count a block
        rows.push_back ({ ratio, 8192, 48000.0, 240.0, 16.25 }); // 0.68 beat of count a block
    }
    constexpr double seconds = 6.0;
    for (const auto& [ratio, block, sampleRate, given, start] : rows)
        {
            const double rate = ratio * given / 60.0 / sampleRate; // beats a sample, as the host moves
            model::Timeline timeline;
            timeline.sampleRate = sampleRate;
            timeline.maxBlockSize = block;
            timeline.velocities = model::patternVelocities();
            std::int64_t sample = 0;
            for (; (double) sample < seconds * sampleRate; sample += block)
            {
                model::HostBlock host;
                host.firstSample = sample;
                host.numSamples = block;
                host.isPlaying = true;
                host.ppq = start + (double) sample * rate;
                host.bpm = given;
                timeline.blocks.push_back (host);
            }
            model::HostBlock stopped;
            stopped.firstSample = sample;
            stopped.numSamples = block;
            stopped.bpm = given;
            timeline.blocks.push_back (stopped);

            // The first whole beat after a second, or after four blocks where they are longer (a
            // rate shows in positions half a second apart and a later one it foretold), and
            // beyond what a count at the tempo given ran ahead in the three blocks before (a
            // plug-in does not play again what it played ahead of the host).
            const double from = std::ceil (start + std::max (std::max (sampleRate, 4.0 * block) * rate,
                                                              3.0 * block * rate + block * given / 60.0 / sampleRate));
            const int firstStep = (int) std::ceil (start) * 4; // the sixteenths before the first whole beat
            timeline.unjudged.push_back ({ 0, (std::int64_t) std::floor ((from - 0.125 - start) / rate) });
            for (int k = (int) (4.0 * from); k * 0.25 < start + (double) (sample - 1) * rate; ++k)
                timeline.expected.push_back ({ k * 0.25, (k * 0.25 - start) / rate, 0.01 / rate, 0.0, (k - firstStep) % 16, 0 });
            timeline.story = "positions at " + std::to_string (ratio) + "x the tempo given (" + std::to_string (given) + "), blocks of "
                             + std::to_string (block) + " at " + std::to_string (sampleRate) + " Hz from " + std::to_string (start);

            for (const int transport : { 1, 2 })
            {
                const auto verdict = playTimeline (timeline, transport);
                EXPECT_TRUE (verdict.passed) << timeline.story << (transport == 2 ? ", time-code clock: " : ", sample-rate clock: ")
                                             << verdict.failure;
            }
        }
}

// A host that stands still through its start's first block (it gives its start position again
// in the second) has not scattered its positions: a rate a little off its tempo that its
// positions show after (a tempo it gives rounded, or a ramp's first tempo) is followed as it is
// from any other start. Blocks of 8,192 samples at 48 kHz, exact positions moving at 1.02 or
// 0.98 times the 120 BPM given (the count at the tempo is 0.0034 beat off by a block's end):
// from the first whole beat after two seconds every sixteenth within 1/512 beat of its place.
TEST (HostModel, AHostThatGivesItsStartPositionAgainIsFollowedAtTheRateItsPositionsShow)
{
    constexpr double sampleRate = 48000.0, given = 120.0, seconds = 6.0;
    constexpr int block = 8192, still = 526;
    for (const double ratio : { 1.02, 0.98 })
        for (const bool repeatedStart : { false, true })
        {
            const double rate = ratio * given / 60.0 / sampleRate;
            const std::int64_t moveFrom = repeatedStart ? still : 0; // the host moves from here on
            model::Timeline timeline;
            timeline.sampleRate = sampleRate;
            timeline.maxBlockSize = block;
            timeline.velocities = model::patternVelocities();
            std::int64_t sample = 0;
            for (int n = repeatedStart ? still : block; (double) sample < seconds * sampleRate; sample += n, n = block)
            {
                model::HostBlock host;
                host.firstSample = sample;
                host.numSamples = n;
                host.isPlaying = true;
                host.ppq = (double) std::max<std::int64_t> (0, sample - moveFrom) * rate;
                host.bpm = given;
                timeline.blocks.push_back (host);
            }
            model::HostBlock stopped;
            stopped.firstSample = sample;
            stopped.numSamples = block;
            stopped.bpm = given;
            timeline.blocks.push_back (stopped);

            const double from = std::ceil (2.0 * sampleRate * rate);
            timeline.unjudged.push_back ({ 0, moveFrom + (std::int64_t) std::floor ((from - 0.125) / rate) });
            for (int k = (int) (4.0 * from); k * 0.25 < (double) (sample - 1 - moveFrom) * rate; ++k)
                timeline.expected.push_back ({ k * 0.25, (double) moveFrom + k * 0.25 / rate, 1.0 / 512.0 / rate, 0.0, k % 16, 0 });
            timeline.story = "positions at " + std::to_string (ratio) + "x the tempo given"
                             + (repeatedStart ? ", the start position given again" : "");

            for (const int transport : { 1, 2 })
            {
                const auto verdict = playTimeline (timeline, transport);
                EXPECT_TRUE (verdict.passed) << timeline.story << (transport == 2 ? ", time-code clock: " : ", sample-rate clock: ")
                                             << verdict.failure;
            }
        }
}

// A host that stands still through its start's first block (it gives its start position again
// in the second) and whose exact positions then move at half or twice the tempo it gives: its run
// starts where it moved, so the rate its positions show is measured from there, not bent by the
// block it stood still in. 22,050 Hz, blocks of 4,096 samples after a first block of 22 to 78:
// from the first whole beat after the first second every sixteenth on its sample (an exact
// host's: one sample either way).
TEST (HostModel, AHostThatStoodStillInItsFirstBlockIsFollowedAtItsPositionsRateOnTheSample)
{
    constexpr double sampleRate = 22050.0, seconds = 6.0;
    constexpr int block = 4096;
    struct Row
    {
        double given; // BPM
        double ratio; // the positions' rate to the tempo given
        int still;    // samples the host stood still in its first block
    };
    const Row rows[] { { 112.8, 0.5, 42 }, { 119.95, 2.0, 22 }, { 103.649, 0.5, 78 }, { 51.8246, 2.0, 78 } };
    for (const auto& row : rows)
    {
        const double rate = row.ratio * row.given / 60.0 / sampleRate;
        model::Timeline timeline;
        timeline.sampleRate = sampleRate;
        timeline.maxBlockSize = block;
        timeline.velocities = model::patternVelocities();
        std::int64_t sample = 0;
        for (int n = row.still; (double) sample < seconds * sampleRate; sample += n, n = block)
        {
            model::HostBlock host;
            host.firstSample = sample;
            host.numSamples = n;
            host.isPlaying = true;
            host.ppq = (double) std::max<std::int64_t> (0, sample - row.still) * rate;
            host.bpm = row.given;
            timeline.blocks.push_back (host);
        }
        model::HostBlock stopped;
        stopped.firstSample = sample;
        stopped.numSamples = block;
        stopped.bpm = row.given;
        timeline.blocks.push_back (stopped);

        const double from = std::ceil (sampleRate * rate);
        timeline.unjudged.push_back ({ 0, row.still + (std::int64_t) std::floor ((from - 0.125) / rate) });
        for (int k = (int) (4.0 * from); k * 0.25 < (double) (sample - 1 - row.still) * rate; ++k)
            timeline.expected.push_back ({ k * 0.25, (double) row.still + k * 0.25 / rate, 1.0, 0.0, k % 16, 0 });
        timeline.story = "positions at " + std::to_string (row.ratio) + "x the " + std::to_string (row.given)
                         + " BPM given, still for " + std::to_string (row.still) + " samples";

        for (const int transport : { 1, 2 })
        {
            const auto verdict = playTimeline (timeline, transport);
            EXPECT_TRUE (verdict.passed) << timeline.story << (transport == 2 ? ", time-code clock: " : ", sample-rate clock: ")
                                         << verdict.failure;
        }
    }
}

// A step within a tick of a block's end, where the host rounds its positions to ticks and gives
// no loop points, waits for the next block; where the host stops there instead, it plays on the
// stopped block's first sample when the host reached it. Two hosts, 120 BPM at 48 kHz:
// - one rounding to Ardour's ticks (1/1,920 beat, 12.5 samples), starting at beat 2.5 to 2.9,
//   stopping 14 to 32 samples after beat 3 (more than a tick and a sample: the count, off by
//   half a tick, has it before its end), its stop position rounded as the others: the start's
//   step 1, waiting for beat 3, plays (the stop must not forget the start first);
// - one rounding to 1/960 beat (25 samples), in blocks of 1,001 to 1,017 samples (positions off
//   by up to half a tick either way), stopping 20 to 40 samples after beat 2.25, its stop
//   position where it stopped: its positions before have shown where inside its tick it is.
// Each note within half the host's tick and a sample, or on the stopped block's first sample.
TEST (HostModel, AStepDueJustBeforeAStopPlaysWhereTheHostRoundsItsPositions)
{
    constexpr double rate = 120.0 / 60.0 / 48000.0;
    struct Row
    {
        double start, rounding, due; // the host's first position, its ticks, the step's beat
        bool stopRounded;            // the position in the stopped block rounded as the others
        std::vector<int> gaps, blocks;
    };
    const Row rows[] {
        { 2.5, 1.0 / 1920.0, 3.0, true, { 14, 16, 24, 32 }, { 256, 1024 } },
        { 2.6, 1.0 / 1920.0, 3.0, true, { 14, 16, 24, 32 }, { 256, 1024 } },
        { 2.7, 1.0 / 1920.0, 3.0, true, { 14, 16, 24, 32 }, { 256, 1024 } },
        { 2.8, 1.0 / 1920.0, 3.0, true, { 14, 16, 24, 32 }, { 256, 1024 } },
        { 2.9, 1.0 / 1920.0, 3.0, true, { 14, 16, 24, 32 }, { 256, 1024 } },
        { 0.0, 1.0 / 960.0, 2.25, false, { 20, 26, 32, 40 }, { 1001, 1003, 1005, 1007, 1009, 1011, 1013, 1015, 1017 } },
    };
    for (const auto& row : rows)
        for (const int gap : row.gaps)
            for (const int block : row.blocks)
            {
                const auto at = [&row] (std::int64_t sample, bool rounded)
                {
                    const double truth = row.start + (double) sample * rate;
                    return rounded ? std::round (truth / row.rounding) * row.rounding : truth;
                };
                model::Timeline timeline;
                timeline.sampleRate = 48000.0;
                timeline.maxBlockSize = block;
                timeline.velocities = model::patternVelocities();
                const double dueSample = (row.due - row.start) / rate;
                const auto stop = (std::int64_t) std::ceil (dueSample) + gap;
                std::int64_t sample = 0;
                for (; sample < stop; sample += block)
                {
                    model::HostBlock host;
                    host.firstSample = sample;
                    host.numSamples = (int) std::min<std::int64_t> (block, stop - sample);
                    host.isPlaying = true;
                    host.ppq = at (sample, true);
                    host.bpm = 120.0;
                    timeline.blocks.push_back (host);
                }
                sample = stop;
                model::HostBlock stopped;
                stopped.firstSample = sample;
                stopped.numSamples = block;
                stopped.ppq = at (sample, row.stopRounded);
                stopped.bpm = 120.0;
                timeline.blocks.push_back (stopped);

                const double tolerance = 0.5 * row.rounding / rate + 1.0;
                for (int k = (int) std::ceil (row.start * 4.0 - 1.0e-9); k * 0.25 <= row.due; ++k)
                {
                    const bool first = k * 0.25 < std::ceil (row.start - 1.0e-9);
                    if (first)
                        continue; // a start plays from its first whole beat
                    const double beat = k * 0.25;
                    const int step = (int) std::lround ((beat - std::ceil (row.start - 1.0e-9)) * 4.0) % 16;
                    const double due = (beat - row.start) / rate;
                    timeline.expected.push_back ({ beat, due, tolerance, beat == row.due ? (double) stop - due : 0.0, step, 0 });
                }
                std::ostringstream story;
                story << "from " << row.start << ", ticks of 1/" << std::lround (1.0 / row.rounding) << " beat, blocks of " << block
                      << ", a stop " << gap << " samples after beat " << row.due
                      << (row.stopRounded ? ", its position rounded" : ", its position where it stopped");
                timeline.story = story.str();
                expectBothClocksPlay (timeline);
            }
}

// An LV2 host plays a loop without points: it splits its cycle at the loop's end (on the sample
// nearest it) and gives the loop's start in the next; its positions rounded up to Ardour's ticks
// (1/1,920 beat) put the count up to a tick ahead, which must not play the step after the loop's
// end before the wrap. The same near the start of the timeline and far out on it (a host that has
// counted for days: beat 1,408,708, past a million): every pass's sixteenths once, none extra.
// 120 BPM at 48 kHz, blocks of 256 samples, a loop of 2 beats, four passes and a beat.
TEST (HostModel, ALoopSplitAtItsEndWithoutPointsPlaysNoStrayNoteWhereverItIs)
{
    constexpr double tick = 1.0 / 1920.0, rate = 120.0 / 60.0 / 48000.0, loopBeats = 2.0;
    constexpr int block = 256, passes = 4;
    constexpr std::int64_t passSamples = 48000;
    for (const double loopStart : { 8.0, 1408708.0 })
    {
        model::Timeline timeline;
        timeline.sampleRate = 48000.0;
        timeline.maxBlockSize = block;
        timeline.velocities = model::patternVelocities();
        const std::int64_t total = passes * passSamples + 24000 - block / 2;
        for (std::int64_t sample = 0; sample < total;)
        {
            const std::int64_t passEnd = (sample / passSamples + 1) * passSamples;
            model::HostBlock host;
            host.firstSample = sample;
            host.numSamples = (int) std::min<std::int64_t> ({ (std::int64_t) block, passEnd - sample, total - sample });
            host.isPlaying = true;
            host.ppq = std::ceil ((loopStart + (double) (sample % passSamples) * rate) / tick - 1.0e-9) * tick;
            host.bpm = 120.0;
            timeline.blocks.push_back (host);
            sample += host.numSamples;
        }
        model::HostBlock stopped;
        stopped.firstSample = total;
        stopped.numSamples = block;
        stopped.bpm = 120.0;
        timeline.blocks.push_back (stopped);

        // Every sixteenth within the host's rounding (a tick, rounded up) and a sample; a step
        // within a tick of a cycle's end may wait for the next cycle's first sample.
        for (int pass = 0; pass <= passes; ++pass)
            for (int k = 0; k * 0.25 < (pass < passes ? loopBeats : 1.0); ++k)
            {
                const double due = (double) (pass * passSamples) + k * 0.25 / rate;
                const double cycleEnd = std::ceil ((due + 1.0) / block) * block;
                const double wait = cycleEnd - due < tick / rate + 2.0 ? cycleEnd - due : 0.0;
                timeline.expected.push_back ({ loopStart + k * 0.25, due, tick / rate + 1.0, wait, k % 16, pass });
            }
        std::ostringstream story;
        story << "a loop of 2 beats from beat " << std::fixed << std::setprecision (0) << loopStart
              << " without points, split at its end, positions rounded up to ticks";
        timeline.story = story.str();
        expectBothClocksPlay (timeline);
    }
}

// A host that rounds to 1/960 beat, at rates where its tick is no whole number of samples: a
// step more than a tick and half a sample before a block's end (a sample-counting host wraps on
// the sample nearest its loop's end, so no loop's end it does not tell of lies there) is in
// that block, also where it falls on the first sample of the block's last tick and a half, and
// plays on its sample (±1), not at the next block's. The block holding the step starts on the
// host's grid (its position exact) and ends less than a sample past that tick and a half.
TEST (HostModel, AStepMoreThanTheHostsTickAndHalfASampleBeforeABlocksEndPlaysOnItsSample)
{
    constexpr double tick = test::tickOf960;
    for (const auto& row : test::ticksNotWholeSamples)
    {
        const double rate = row.bpm / 60.0 / row.sampleRate;
        const double tickSamples = tick / rate;
        const double due = 0.25 / rate; // step 2
        const auto start = (std::int64_t) std::floor ((due - 1.0) / row.block) * row.block;
        const auto end = (std::int64_t) std::floor (due + tickSamples + 0.5) + 1;
        ASSERT_GT ((double) end - due, tickSamples + 0.5);
        model::Timeline timeline;
        timeline.sampleRate = row.sampleRate;
        timeline.maxBlockSize = row.block;
        timeline.velocities = model::patternVelocities();
        std::vector<std::int64_t> edges { 0, 37 };
        for (std::int64_t s = row.block; s <= start; s += row.block)
            edges.push_back (s);
        edges.push_back (end);
        edges.push_back (end + row.block);
        for (size_t i = 0; i + 1 < edges.size(); ++i)
        {
            if (edges[i + 1] <= edges[i])
                continue;
            model::HostBlock host;
            host.firstSample = edges[i];
            host.numSamples = (int) (edges[i + 1] - edges[i]);
            host.isPlaying = true;
            host.ppq = std::round ((double) edges[i] * rate / tick) * tick;
            host.bpm = row.bpm;
            timeline.blocks.push_back (host);
        }
        model::HostBlock stopped;
        stopped.firstSample = edges.back();
        stopped.numSamples = row.block;
        stopped.bpm = row.bpm;
        timeline.blocks.push_back (stopped);
        timeline.expected.push_back ({ 0.0, 0.0, 1.0, 0.0, 0, 0 });
        timeline.expected.push_back ({ 0.25, due, 1.0, 0.0, 1, 0 });
        std::ostringstream story;
        story << row.sampleRate << " Hz, " << row.bpm << " BPM, the step's block ending " << (double) end - due
              << " samples after it (a tick is " << tickSamples << ")";
        timeline.story = story.str();
        expectBothClocksPlay (timeline);
    }
}

// A ramp a DAW draws after a stop, given with its first tempo, a position in every block of
// 8,192 samples: from the ramp's third beat every sixteenth is heard within 1/100 beat of its
// place, of its step, whether the host's positions wobbled about its timeline before the stop
// or not (a start tells the host anew: what its positions did before it is no scatter of the
// ones after).
TEST (HostModel, ARampAfterAStopIsPlayedWithin1_100BeatFromItsThirdBeatWhateverTheHostsPositionsDidBeforeTheStop)
{
    struct Case
    {
        double wobble; // beats the positions before the stop are off the host's timeline, both ways
        double to;     // the ramp's last tempo
    };
    const Case cases[] = { { 0.0, 90.0 }, { 0.012, 90.0 }, { 0.006, 90.0 }, { 0.012, 160.0 } };
    constexpr double sampleRate = 48000.0, given = 120.0, start = 40.0, rampStart = 41.0, rampBeats = 8.0, runBeats = 14.0;
    for (const auto& c : cases)
    {
        model::Timeline timeline;
        timeline.sampleRate = sampleRate;
        timeline.maxBlockSize = 8192;
        timeline.velocities = model::patternVelocities();
        std::int64_t sample = 0;
        const auto add = [&] (int n, bool playing, std::optional<double> ppq)
        {
            model::HostBlock host;
            host.firstSample = sample;
            host.numSamples = n;
            host.isPlaying = playing;
            host.ppq = ppq;
            host.bpm = given;
            timeline.blocks.push_back (host);
            sample += n;
        };
        // Three seconds at the tempo given in blocks of 1,024 samples, the positions off by up
        // to the wobble, both ways; a stop.
        for (int b = 0; b < 140; ++b)
            add (1024, true, b * 1024 * given / 60.0 / sampleRate + c.wobble * std::sin (b * 2.4));
        add (512, false, 0.0);
        add (512, false, start);

        // From a whole beat: a beat at the tempo given, then the ramp; a position in every block.
        const auto bpmAt = [&] (double beat)
        { return given + (c.to - given) * std::clamp ((beat - rampStart) / rampBeats, 0.0, 1.0); };
        const double judgedFrom = rampStart + 2.0;
        const std::int64_t runStart = sample;
        double position = start;
        int sixteenth = 0;
        std::int64_t judgedFromSample = -1;
        while (position < start + runBeats)
        {
            const std::int64_t blockStart = sample;
            add (8192, true, position);
            for (std::int64_t s = blockStart; s < sample; ++s)
            {
                const double next = position + bpmAt (position) / 60.0 / sampleRate;
                if (judgedFromSample < 0 && next >= judgedFrom - 0.125)
                    judgedFromSample = s; // half a sixteenth before the first judged one
                for (double beat = start + sixteenth * 0.25; beat <= next - 1.0e-12 || (sixteenth == 0 && s == runStart);
                     beat = start + ++sixteenth * 0.25)
                {
                    if (beat < judgedFrom)
                        continue;
                    const double at = beat <= position ? (double) s : (double) s + (beat - position) / (next - position);
                    timeline.expected.push_back ({ beat, at, 0.01 * 60.0 * sampleRate / bpmAt (beat), 0.0, sixteenth % 16, 1 });
                }
                position = next;
            }
        }
        add (512, false, position);
        timeline.unjudged.push_back ({ 0, judgedFromSample });
        timeline.story = "positions off by up to " + std::to_string (c.wobble) + " beat, a stop, then a ramp " + std::to_string (given)
                         + " -> " + std::to_string (c.to) + " over beats 41-49, its first tempo given, a position every 8,192 samples";
        expectBothClocksPlay (timeline);
    }
}

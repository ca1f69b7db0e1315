// The keyboard input on a flood of note events: a host (or a hostile MIDI source) may
// deliver thousands of note-ons in one block, and every one of them runs on the audio
// thread. The figure to watch is the time per event in each keyboard mode, and how it
// changes with the number of notes held (latch on keeps released notes held, so a
// flood fills the whole note table).

#include "engine/KeyboardState.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace varnix;

namespace
{
constexpr int eventsPerBlock = 4096;

struct Event
{
    juce::MidiMessage message;
    int sample = 0;
};

/** Note-ons of random notes; with offsPerHundred > 0, that share of note-offs mixed in. */
std::vector<Event> makeFlood (int numDistinctNotes, int offsPerHundred)
{
    juce::Random random (4096);
    std::vector<Event> events;
    events.reserve (eventsPerBlock);

    for (int i = 0; i < eventsPerBlock; ++i)
    {
        const int note = random.nextInt (numDistinctNotes) * (128 / numDistinctNotes);
        const bool off = random.nextInt (100) < offsPerHundred;
        events.push_back (
            { off ? juce::MidiMessage::noteOff (1, note)
                  : juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))),
              i % 512 });
    }

    return events;
}

/** range(0): keyboard mode 1..4; range(1): how many distinct notes the flood plays
    (the most notes held at once); range(2): note-offs per hundred events. Latch is on
    and the transport runs, so released notes stay held. */
void KeyboardFlood (benchmark::State& state)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode ((int)state.range (0));
    keyboard.setArpMode (2);  // "up"
    keyboard.setArpRange (3); // octave copies, as a full arpeggio table has them
    keyboard.setOctaveRandomMode (2);
    keyboard.setLatchMode (2);
    keyboard.setTransportMode (1);
    keyboard.applyPendingChanges();
    keyboard.setTransportActive (true);

    const auto flood = makeFlood ((int)state.range (1), (int)state.range (2));

    for (auto _ : state)
    {
        for (const auto& event : flood)
            keyboard.handleMidiMessage (event.message, event.sample);

        benchmark::DoNotOptimize (keyboard.getHeldCount());
    }

    const auto events = (double)eventsPerBlock * (double)state.iterations();
    state.SetItemsProcessed ((int64_t)events);
    // Seconds per event, printed with its unit prefix (n = nanoseconds).
    state.counters["per_event"] =
        benchmark::Counter (events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["held"] = keyboard.getHeldCount();
}
} // namespace

BENCHMARK (KeyboardFlood)
    ->ArgNames ({ "mode", "notes", "offs" })
    ->ArgsProduct ({ { 1, 2, 3, 4 }, { 4, 32, 128 }, { 0 } })
    ->Args ({ 1, 128, 30 })
    ->Args ({ 2, 128, 30 })
    ->Args ({ 3, 128, 30 })
    ->Args ({ 4, 128, 30 })
    ->Unit (benchmark::kMillisecond);

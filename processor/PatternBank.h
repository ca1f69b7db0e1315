#pragma once

#include "engine/SequencerConfig.h"
#include "processor/PatternStore.h"
#include "state/StateIdentifiers.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace varnix
{
/** The processor's 19 pattern blocks and the cell work on them: store the engine into
    a block, apply a block to the engine, clear, compare, copy steps, sections and
    automation tracks, and choose the pattern that follows at a pattern's end.

    No gates, no device sends, no listener calls: the processor adds those around the
    cell work on the message thread. Every operation here is plain atomic cell work
    and may run on the audio thread, except those marked message thread.

    Block and step or track numbers from callers are checked here; numbers outside the
    store, the steps or the tracks are ignored. */
class PatternBank
{
public:
    /** The values of the state property "nextpattern" that name no pattern. */
    static constexpr int nextPatternStay = 99;
    static constexpr int nextPatternInOrder = 100;
    static constexpr int nextPatternRandom = 101;

    /** The engine the bank stores from and applies to; it outlives the bank. */
    explicit PatternBank (SequencerConfig& engine) : config (engine) {}

    PatternStore& store() noexcept { return cells; }
    const PatternStore& store() const noexcept { return cells; }

    // ---- single values ----
    float getStoredValue (int block, const juce::Identifier& id) const noexcept;
    void setStoredValue (int block, const juce::Identifier& id, float value) noexcept;
    bool isPatternFilled (int pattern) const noexcept { return cells.isFilled (pattern); }

    /** Counts the filled user patterns; any thread. */
    void countFilledPatterns() noexcept { filledPatternCount = cells.countFilled(); }
    int getFilledPatternCount() const noexcept { return filledPatternCount.load(); }

    // ---- block <-> engine ----
    /** The engine's values into the block, with its "patternno" and format version. */
    void storeCells (int block) noexcept;

    /** Told of the keyboard's values while a block is applied to the engine. */
    struct KeyboardFollower
    {
        virtual ~KeyboardFollower() = default;
        virtual void rootNoteApplied (int rootNote) noexcept = 0;
        virtual void scaleMaskApplied (int mask) noexcept = 0;
    };
    /** Every cell of the block into the engine, in cell order. False, and nothing
        applied, while the block is being written whole (writeBlock) on another thread:
        a load never sees such a block half written. */
    bool applyToEngine (int block, KeyboardFollower& keyboard) noexcept;

    /** The first `count` cells of a block at once (a host restore, on the message thread
        or on the host's own thread; one writer at a time, which the host's side keeps).
        A load on another thread sees the block as it was before or as it is after. */
    void writeBlock (int block, const float* values, int count) noexcept;

    /** The thread that asks whether a block is modified. Each takes its snapshot of the
        engine into a scratch of its own, so that two comparisons at once never read each
        other's half-written snapshot. */
    enum class Comparer
    {
        messageThread, ///< snapshot into block 17, which keeps the last one taken
        audioThread,   ///< a scratch of the bank's, reserved with it: no allocation
        hostThread     ///< a host's own thread (a parameter change or a state request)
    };

    /** A snapshot of the engine, compared with what loading cells 3..1058 of the block
        gives the engine: true only where the engine holds something else (an edit), never
        for a value the load saturated or rounded, nor for the cells a load leaves alone
        ("setscalenotes", "setpitchrange", the track options). */
    bool isModified (int block, Comparer comparer = Comparer::messageThread) noexcept;

    /** Message thread: every cell's default under the current global settings. */
    void clearPattern (int block);

    /** Cells 3..1058 equal as floats; a NaN anywhere counts as different. */
    bool isPatternEqual (int a, int b) const noexcept;
    bool isPatternEmpty (int a) const noexcept { return isPatternEqual (a, PatternStore::defaultBlock); }

    // ---- copies (message thread; the cells move bit for bit) ----
    void copyStep (int pattern, int fromStep, int toStep);
    void copyAutomationTrack (int fromPattern, int fromTrack, int toPattern, int toTrack);
    /** section 1..8 in section order, 0 all eight; any other section copies nothing
        but still marks toPattern filled. */
    void copyPatternSection (int section, int fromPattern, int toPattern);
    bool isAutomationTrackEmpty (int track, int pattern) const;

    /** Writes the value into every empty user pattern, and into the filled ones but
        exceptPattern when alsoFilled; calls onFilledWritten for each filled one written. */
    template <typename Callback>
    void setStoredValueInAllPatterns (const juce::Identifier& id, float value, bool alsoFilled, int exceptPattern,
                                      Callback&& onFilledWritten)
    {
        const int cell = slotOffsetFor (id);

        if (cell < 0)
            return;

        for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        {
            if (!cells.isFilled (p))
                cells.set (p, cell, value);

            if (alsoFilled && cells.isFilled (p) && p != exceptPattern)
            {
                cells.set (p, cell, value);
                onFilledWritten (p);
            }
        }
    }

    // ---- chaining (audio thread) ----
    /** The pattern a pattern's end moves to, or -1 to stay. */
    int choosePatternAtEnd() const noexcept;
    int findFilledPattern (int k) const noexcept;
    int nextFilledPattern (int pattern) const noexcept;
    int randomFilledPattern (int pattern) const noexcept;

private:
    using Snapshot = std::array<float, PatternStore::numCells>;

    int drawRandomFilledPattern (int pattern) const noexcept;
    /** The engine's values as storeCells would write them; the cells it leaves alone
        as block 17 holds them. */
    void takeSnapshot (Snapshot& into) noexcept;
    /** A consistent copy of a block, or false while writeBlock writes it. */
    bool copyWholeBlock (int block, std::array<float, PatternStore::numCells>& copy) const noexcept;

    SequencerConfig& config;
    PatternStore cells;
    /** Written on the message thread (and by loads on the audio thread), read by
        chaining on the audio thread. */
    std::atomic<int> filledPatternCount { 0 };
    /** Each written and read by its one thread only. */
    Snapshot audioThreadSnapshot {};
    Snapshot hostThreadSnapshot {};
    /** Per block: odd while writeBlock writes it, counted up before and after (one
        writer at a time; loads on any thread compare it around their copy). */
    std::array<std::atomic<std::uint32_t>, PatternStore::numBlocks> wholeBlockWrites {};
};
} // namespace varnix

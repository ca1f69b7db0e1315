#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"
#include "processor/PatternBank.h"

#include <atomic>
#include <cstdint>

namespace varnix
{
class ProcessorEdition;
class ProcessorEvents;

/** The pattern store's operations on the current pattern: store, load, clear, and
    chaining to the next pattern at a pattern's end. The processor owns it; the editions,
    the MIDI input, the device session and the host's side of the stand-alone edition ask
    it for loads and stores.

    Two kinds of caller share the cell work. On the message thread the operations run
    whole: the edition's gates, device sends and listener calls included. On the audio
    thread (pattern end, mapped pattern switch) and on a host's own thread (host
    parameter) only the cell copies run, and requests hand the rest to the message thread. */
class PatternLoads
{
public:
    struct Parts
    {
        SequencerConfig& config;
        KeyboardState& keyboard;
        PatternBank& bank;
        ProcessorEvents& events;
        /** Where stored patterns go and when a load stores first. */
        ProcessorEdition& edition;
    };

    explicit PatternLoads (Parts parts) noexcept : parts (parts) {}

    // ---- message thread ----
    void storePattern (int pattern, bool sendToDevice);
    /** Applies the block to the engine; patternNumber, when not 0, is the number the
        loaded state takes instead. Returns whether a state refresh was already asked for. */
    bool loadPattern (int pattern, bool storeModifiedFirst = false, int patternNumber = 0);
    /** Empties a block; a stored user pattern that goes is a change the host hears of. */
    void clearPattern (int pattern);
    /** Any thread: what the stand-alone edition's host keeps changed outside a store. */
    void markHostStateChanged() noexcept;
    /** From the drain loop: what loads off the message thread left behind (device stores
        of auto-saved patterns, the filled-pattern list, listener calls). */
    void finishPatternStores();

    // ---- audio thread ----
    /** loadPattern (pattern, true) as the audio thread may run it: cell copies and requests. */
    void loadPatternFromAudioThread (int pattern) noexcept;
    /** The player's pattern-end callback: cell work and requests only. */
    void advanceToNextPattern() noexcept;
    /** The pattern-end callback in the player's form, bound to this part. */
    PatternEndCallback getPatternEndCallback() noexcept { return endCallbackOf (*this); }
    /** The same for a part that may not be built yet (its owner's player is built first). */
    static PatternEndCallback endCallbackOf (PatternLoads& loads) noexcept { return { &patternEndTrampoline, &loads }; }
    /** At the start of a block: the keyboard takes the engine's root note and scale mask
        when a load on a host's thread asked for it. */
    void applyKeyboardFromEngineIfAsked() noexcept
    {
        if (keyboardFromEngineRequested.exchange (false))
            applyKeyboardFromEngine();
    }

    // ---- a host's own thread ----
    /** The cells of a load; the keyboard follows at the next block. */
    void loadPatternFromHostThread (int pattern) noexcept;
    /** The load that ends a host restore read on the host's own thread: the cells of the
        restored pattern without storing the current one first, which the restore replaces;
        the keyboard follows at the next block. False when the block could not be applied
        (a restore on another thread writes it). */
    bool loadRestoredPatternFromHostThread (int pattern) noexcept;

private:
    /** How a load gives the keyboard, which the audio thread owns, the loaded root note
        and scale mask: through its queue (message thread), at once (audio thread), or
        at the start of the next block (a host's own thread, which may touch neither). */
    enum class KeyboardHandOver
    {
        queue,
        now,
        nextBlock
    };

    /** The cell work of storePattern: no gate, no sends; safe on the audio thread. */
    void storePatternCells (int block) noexcept;
    /** Block to engine through the flat cell table; safe on the audio thread. False when
        the block could not be applied (a host restore writes it). */
    bool applyBlockToEngine (int block, KeyboardHandOver keyboardHandOver) noexcept;
    /** loadPatternFromAudioThread's work, with the keyboard handed over as asked. */
    void loadPatternCells (int pattern, KeyboardHandOver keyboardHandOver) noexcept;
    /** The block into the engine and the pattern number with the requests that follow a
        load; no store first. False, and nothing changed, when the block could not be applied. */
    bool applyLoadedPattern (int pattern, KeyboardHandOver keyboardHandOver) noexcept;
    static void patternEndTrampoline (void* loads);
    void applyKeyboardFromEngine() noexcept;

    Parts parts;
    /** Raised by a load on a host's own thread, taken by the next block (audio thread). */
    std::atomic<bool> keyboardFromEngineRequested { false };
};
} // namespace varnix

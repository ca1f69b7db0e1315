#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Cell.h"

#include <array>
#include <cstdint>

namespace varnix
{
/** One entry of a keyboard note table. Tables are indexed by note number while they are
    filled and sorted afterwards; the sort keys are negative for occupied entries and 0 for
    empty ones, so an ascending sort by either key puts the occupied entries first. */
struct HeldNote
{
    std::int32_t note = -1;          // MIDI note, -1 = empty entry
    std::int32_t velocity = 0;       // occupied when > 0
    std::int32_t channel = 0;        // 1..16
    std::int32_t samplePosition = 0; // of the note-on within its block
    std::int32_t order = 0;          // play-order number
    std::int32_t octaveGroup = 0;    // 0 played note, k copy k octaves away (arpeggio table)
    std::int32_t noteKey = 0;        // note - 128
    std::int32_t orderKey = 0;       // order - 100000
    std::uint8_t usedInCycle = 0;    // "random each" mark
    std::int32_t filteredNote = -1;  // after the keyboard scale filter, -1 = rejected
    std::uint8_t latched = 0;        // key released, note kept by the latch

    bool isOccupied() const noexcept { return velocity > 0; }
};

constexpr int noteTableSize = 128;
using NoteTable = std::array<HeldNote, noteTableSize>;

/** Index range of one octave group of the arpeggio table. An empty group has first 128,
    last 0. */
struct ArpGroup
{
    std::int32_t first = noteTableSize;
    std::int32_t last = 0;
    std::int32_t count = 0;
    std::int32_t played = 0; // notes drawn since the group became current (random modes)
};

constexpr int arpGroupCount = 4;

/** The settings of the keyboard input that the message thread changes. */
enum class KeyboardSetting : std::uint8_t
{
    keyboardMode,
    keyboardScaleMode,
    scaleMask,
    rootNote,
    transposeMode,
    latchMode,
    transportMode,
    arpMode,
    arpRange,
    octaveRandomMode,
    pitchBendMode,
    bendUpRange,
    bendDownRange,
    releaseHeldNotes, // not a value: forget held and latched notes
    numSettings
};

/** Fixed-size single-producer, single-consumer queue of setting changes from the message
    thread to the audio thread.

    Settings are last-value-wins, so nothing is lost when the queue runs full (the audio thread
    does not run at all while the host keeps the plug-in suspended): every posted value is also
    kept in a per-setting cell, and after an overflow the consumer, once the queue is drained,
    re-applies a lost release and then every setting ever posted with its latest value. A copy
    starts empty: pending changes belong to the original's audio thread. */
class KeyboardSettingQueue
{
public:
    struct Change
    {
        KeyboardSetting setting = KeyboardSetting::keyboardMode;
        std::int32_t value = 0;
    };

    static constexpr int capacity = 256;

    KeyboardSettingQueue() noexcept;
    KeyboardSettingQueue (const KeyboardSettingQueue&) noexcept : KeyboardSettingQueue() {}
    KeyboardSettingQueue& operator= (const KeyboardSettingQueue&) noexcept { return *this; }

    /** Message thread only (the single producer). */
    void post (KeyboardSetting setting, std::int32_t value) noexcept;

    /** Audio thread only: calls apply (setting, value) for every pending change in the order
        posted; after an overflow, then a lost release and every setting ever posted with its
        latest value. */
    template <typename ApplyFunction>
    void drain (ApplyFunction&& apply) noexcept
    {
        Change change;
        while (pop (change))
            apply (change.setting, change.value);

        if (! overflowed.exchange (false))
            return;

        if (releaseLost.exchange (false))
            apply (KeyboardSetting::releaseHeldNotes, 0);

        const auto posted = postedSettings.load (std::memory_order_acquire);
        for (int i = 0; i < static_cast<int> (KeyboardSetting::releaseHeldNotes); ++i)
            if ((posted & (1u << i)) != 0)
                apply (static_cast<KeyboardSetting> (i),
                       latest[static_cast<size_t> (i)].load (std::memory_order_acquire));
    }

private:
    bool pop (Change& change) noexcept;

    juce::AbstractFifo fifo { capacity };
    std::array<Change, capacity> changes {};
    std::array<std::atomic<std::int32_t>, static_cast<size_t> (KeyboardSetting::numSettings)> latest;
    std::atomic<std::uint32_t> postedSettings { 0 }; // a bit per setting whose latest cell holds a posted value
    std::atomic<bool> overflowed { false };
    std::atomic<bool> releaseLost { false };
};

/** Notes played into the plug-in, the MIDI play settings, the keyboard's scale filter, the
    pitch-bend state and the arpeggiator, with the note tables that the step player reads.

    Threads: the audio thread owns every table and runs every operation that changes them
    (handleMidiMessage, releaseHeldNotes, nextArpNote, applyPendingChanges, applySetting).
    The message thread never touches a table: its setters (setKeyboardMode … setTransportMode,
    requestReleaseHeldNotes) only post to settingChangesFromMessageThread, and the audio thread
    applies the posted changes at the start of its next block (applyPendingChanges). Tests and
    offline copies (no audio thread) call applyPendingChanges themselves to apply at once.
    The settings, heldCount and keysDown are cells: any thread may read them.

    Plain copies are allowed (the MIDI file export plays a private copy); a copy has no pending
    changes. */
class KeyboardState
{
public:
    KeyboardState();

    //==============================================================================
    // Audio thread

    /** Note-on, note-off and pitch bend change the state; everything else is ignored. */
    void handleMidiMessage (const juce::MidiMessage& message, int samplePosition) noexcept;

    /** Forgets all held and latched notes (nothing happens when no note counts as held). */
    void releaseHeldNotes() noexcept;

    /** Applies the changes the message thread posted, in the order posted. Called by the
        processor at the start of every block; the test hook for applying setters at once. */
    void applyPendingChanges() noexcept;

    /** Applies one setting at once, as the message-thread setter would after its post.
        For code that already runs on the audio thread (a pattern loaded there sets the root
        note and the scale mask). */
    void applySetting (KeyboardSetting setting, std::int32_t value) noexcept;

    /** The clock's play flag, written every sample. */
    void setTransportActive (bool isActive) noexcept
    {
        const std::uint8_t active = isActive ? 1 : 0;
        if (transportActive != active)
        {
            transportActive = active;
            markChanged();
        }
    }

    /** True when anything a copy would carry may have changed since the last call (a new
        keyboard counts as changed); clears the mark. Every operation above that changes
        a table, a count, a setting or the arpeggio position sets it. The processor's audio
        thread asks after each block, and publishes a copy for the export only then. */
    bool takeChanged() noexcept
    {
        const bool wasChanged = changed != 0;
        changed = 0;
        return wasChanged;
    }

    int getPitchBendSemitones() const noexcept;

    /** The table the player reads in keyboard modes 3 and 4: the chord-bent table while a
        chord bend is active, else playNotes. */
    const NoteTable& getPlayTable() const noexcept;

    /** Entry of the play table at the first index below playCount whose playNotes entry has
        this note; an empty entry when there is none. */
    HeldNote findPlayedNote (int note) const noexcept;

    /** The next arpeggio entry; an empty entry unless keyboard mode is 3 and a note is held. */
    HeldNote nextArpNote() noexcept;

    bool isInScale (int note) const noexcept;
    int snapToScale (int note) const noexcept;
    int stepsUpInScale (int note, int steps) const noexcept;
    int stepsDownInScale (int note, int steps) const noexcept;

    // Arpeggiator internals, public for the player, the MIDI export and tests.
    void buildArpNotes() noexcept;
    void updateBentNotes() noexcept;
    void resetArpPosition() noexcept;
    int findNextHigher (int note, int group) const noexcept;
    int findNextLower (int note, int group) const noexcept;
    int findNextLater (int order, int group) const noexcept;
    int getArpGroup() noexcept;
    int nextArpGroup() const noexcept;

    //==============================================================================
    // Message thread: post a change; it takes effect at the next applyPendingChanges.

    void setKeyboardMode (int v) noexcept { post (KeyboardSetting::keyboardMode, v); }
    void setKeyboardScaleMode (int v) noexcept { post (KeyboardSetting::keyboardScaleMode, v); }
    void setScaleMask (int v) noexcept { post (KeyboardSetting::scaleMask, v); }
    void setRootNote (int v) noexcept { post (KeyboardSetting::rootNote, v); }
    void setTransposeMode (int v) noexcept { post (KeyboardSetting::transposeMode, v); }
    void setLatchMode (int v) noexcept { post (KeyboardSetting::latchMode, v); }
    void setTransportMode (int v) noexcept { post (KeyboardSetting::transportMode, v); }
    void setArpMode (int v) noexcept { post (KeyboardSetting::arpMode, v); }
    void setArpRange (int v) noexcept { post (KeyboardSetting::arpRange, v); }
    void setOctaveRandomMode (int v) noexcept { post (KeyboardSetting::octaveRandomMode, v); }
    void setPitchBendMode (int v) noexcept { post (KeyboardSetting::pitchBendMode, v); }
    void setPitchBendUpRange (int v) noexcept { post (KeyboardSetting::bendUpRange, v); }
    void setPitchBendDownRange (int v) noexcept { post (KeyboardSetting::bendDownRange, v); }

    /** releaseHeldNotes from the message thread (latch button of the editor). */
    void requestReleaseHeldNotes() noexcept { post (KeyboardSetting::releaseHeldNotes, 0); }

    //==============================================================================
    // Any thread: settings and counts.

    int getKeyboardMode() const noexcept { return keyboardMode; }
    int getKeyboardScaleMode() const noexcept { return keyboardScaleMode; }
    int getScaleMask() const noexcept { return scaleMask; }
    int getRootNote() const noexcept { return rootNote; }
    int getTransposeMode() const noexcept { return transposeMode; }
    int getLatchMode() const noexcept { return latchMode; }
    int getTransportMode() const noexcept { return transportMode; }
    int getArpMode() const noexcept { return arpMode; }
    int getArpRange() const noexcept { return arpRange; }
    int getOctaveRandomMode() const noexcept { return octaveRandomMode; }
    int getPitchBendMode() const noexcept { return pitchBendMode; }
    int getBendUpRange() const noexcept { return bendUpRange; }
    int getBendDownRange() const noexcept { return bendDownRange; }

    /** Occupied entries of heldNotes that pass the scale filter. */
    int getHeldCount() const noexcept { return heldCount; }
    /** Occupied entries of heldNotes whose key is still down (not latched). */
    int getKeysDown() const noexcept { return keysDown; }

    //==============================================================================
    // Audio thread: tables and arpeggiator state.

    const NoteTable& getHeldNotes() const noexcept { return heldNotes; }
    const NoteTable& getSortedNotes() const noexcept { return sortedNotes; }
    const NoteTable& getPlayNotes() const noexcept { return playNotes; }
    const NoteTable& getBentNotes() const noexcept { return bentNotes; }
    int getPlayCount() const noexcept { return playCount; }
    int getBendValue() const noexcept { return bendValue; }
    int getLastNote() const noexcept { return lastNote; }
    int getLastOrder() const noexcept { return lastOrder; }
    int getPreviousNote() const noexcept { return previousNote; }
    int getDirection() const noexcept { return direction; }
    int getCurrentGroup() const noexcept { return currentGroup; }
    const ArpGroup& getGroup (int index) const noexcept;
    bool isTransportActive() const noexcept { return transportActive != 0; }

private:
    void post (KeyboardSetting setting, std::int32_t value) noexcept;
    void markChanged() noexcept { changed = 1; }

    int filterNote (int note) const noexcept;
    bool scaleAcceptsAll() const noexcept;
    void countHeldNotes() noexcept;
    void resetAfterRelease() noexcept;
    void updateHeldNotes() noexcept;
    void buildChordPlayNotes() noexcept;
    void sortHeldNotes() noexcept;
    void refilterHeldNotes() noexcept;
    void updateBendFromRange() noexcept;

    bool groupsInUse() const noexcept;
    int searchRange() const noexcept;
    int lastEntryOf (int group) const noexcept;
    void moveToNextArpGroup() noexcept;
    HeldNote take (int index) noexcept;
    HeldNote restart (bool upward) noexcept;
    HeldNote nextUpDown (bool upFirst, int previous, int last) noexcept;
    HeldNote nextPendulum (bool upFirst, int last) noexcept;
    HeldNote nextRandom (bool skipRepeat) noexcept;
    HeldNote nextRandomEach() noexcept;
    HeldNote nextPlayOrder() noexcept;

    NoteTable heldNotes;   // indexed by note number: held or latched notes
    NoteTable blankNotes;  // always empty: the source tables are cleared from
    NoteTable sortedNotes; // keyboard mode 2: held notes in transposition order
    NoteTable playNotes;   // arpeggio table (mode 3) or chord-play table (mode 4)
    NoteTable bentNotes;   // playNotes walked along the chord by pitch bend (bend mode 4)

    std::int32_t orderCounter = 0;
    IntCell heldCount { 0 }; // written by the audio thread, read by any thread
    IntCell keysDown { 0 };  // written by the audio thread, read by any thread
    std::int32_t playCount = 0;

    // Settings: written only by the audio thread (applying posted changes), read by any thread.
    IntCell transposeMode { 1 };
    IntCell arpMode { 1 };
    IntCell keyboardMode { 2 };
    IntCell keyboardScaleMode { 1 };
    IntCell pitchBendMode { 3 };
    IntCell arpRange { 1 };

    std::int32_t lastNote = -1;
    std::int32_t lastOrder = -1;
    std::int32_t direction = 1;
    std::int32_t currentGroup = 0;
    std::int32_t previousGroup = 0;
    std::int32_t previousNote = -1;
    std::int32_t previousOrder = -1;

    IntCell rootNote { 60 };
    IntCell scaleMask { 4095 };
    IntCell bendUpRange { 12 };
    IntCell bendDownRange { -12 };
    std::int32_t bendValue = 8192;
    IntCell octaveRandomMode { 1 };
    std::int32_t bendSemitones = 0;
    std::uint8_t transportActive = 0;
    IntCell transportMode { 1 };
    IntCell latchMode { 1 };

    std::array<ArpGroup, arpGroupCount> groups {};

    // Owned like the tables: see takeChanged.
    std::uint8_t changed = 1;

    // Written by the message thread (setters), read by the audio thread (applyPendingChanges).
    KeyboardSettingQueue settingChangesFromMessageThread;
};
} // namespace varnix

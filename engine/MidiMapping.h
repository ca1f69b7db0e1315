#pragma once

#include <juce_core/juce_core.h>

#include "engine/Cell.h"

#include <array>
#include <cstdint>
#include <map>

namespace varnix
{
/** Remote function ids of the mapping table. */
namespace MappingFunction
{
    constexpr std::int32_t none = 1;
    constexpr std::int32_t firstPatternSwitch = 2; // switch to pattern 1
    constexpr std::int32_t lastPatternSwitch = 17; // switch to pattern 16
    constexpr std::int32_t stopTransport = 18;
    constexpr std::int32_t startTransport = 19;
    constexpr std::int32_t toggleTransport = 20;
    constexpr std::int32_t releaseLatchedNotes = 21;
    constexpr std::int32_t first = 2; // the functions always present in the table
    constexpr std::int32_t last = 21;
} // namespace MappingFunction

/** One mapping: a function and the note and controller that trigger it (-1 = none). */
struct MappingRecord
{
    std::int32_t functionId = MappingFunction::none;
    std::int32_t note = -1;
    std::int32_t controller = -1;

    bool operator== (const MappingRecord& other) const noexcept
    {
        return functionId == other.functionId && note == other.note && controller == other.controller;
    }
    bool operator!= (const MappingRecord& other) const noexcept { return ! operator== (other); }
};

/** Reads the text form "functionId;controller;note" (the note comes last). Fewer than three
    parts, or an empty text, give the default record; each part is read as a leading decimal
    integer (no digits read as 0); parts after the third are ignored. */
MappingRecord parseMappingRecord (const juce::String& text);

/** The text form "functionId;controller;note", e.g. "5;-1;60". */
juce::String formatMappingRecord (const MappingRecord& record);

/** 1..16 for the pattern-switch functions 2..17, else 0. */
int functionIdToPattern (std::int32_t functionId) noexcept;

/** Notes and controllers mapped to remote functions, in three directions.

    Threads: every operation runs on the message thread, except getNoteFunction and
    getControllerFunction, which the audio thread calls while decoding MIDI input, and
    countMappedFunctions and getFunctionRecord, which a host's own thread calls while it
    writes the host chunk. The note and controller maps are fixed arrays of cells: a writer
    replaces one function id with one atomic exchange, so a lookup sees the value from just
    before or just after an edit. The function records are kept under a lock of their own,
    which the audio thread's lookups never take. */
class MidiMappingTable
{
public:
    static constexpr int mapSize = 128;

    MidiMappingTable();

    /** Every note and controller back to "none"; every function's note and controller -1. */
    void clear();

    /** Stores the record as its function's record (unless the function is "none"), then maps
        its controller and its note, where they are 0..127, to the record's function. */
    void addMapping (const MappingRecord& record);

    /** Maps the note (when 0..127) to the function; for a function other than "none" also
        releases the function's previous note and stores the new one in its record. */
    void setNoteMapping (int note, std::int32_t functionId);
    void setControllerMapping (int controller, std::int32_t functionId);

    /** Unmaps the note (when 0..127) and takes it out of the record of the function it had. */
    void clearNoteMapping (int note);
    void clearControllerMapping (int controller);

    /** Functions 2..21 with a note or a controller. */
    int countMappedFunctions() const;

    /** The record of a function; an id without one gets the default record first. */
    MappingRecord getFunctionRecord (std::int32_t functionId);

    /** Any thread (the audio thread's lookups): the function of a note or controller; "none"
        for numbers outside 0..127. */
    std::int32_t getNoteFunction (int note) const noexcept;
    std::int32_t getControllerFunction (int controller) const noexcept;

private:
    static bool isMapIndex (int number) noexcept { return number >= 0 && number < mapSize; }
    MappingRecord& recordOf (std::int32_t functionId);

    // Written by the message thread, read by the audio thread (MIDI input decoding).
    std::array<IntCell, mapSize> noteMap;
    std::array<IntCell, mapSize> controllerMap;

    // Under recordsLock: written by the message thread, read by it and by a host's thread.
    std::map<std::int32_t, MappingRecord> functionMap;
    mutable juce::CriticalSection recordsLock;
};
} // namespace varnix

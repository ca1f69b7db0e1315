/*
 * Converts MIDI mappings to and from text and holds a table that leads from notes and controllers
 * to remote functions and back. Edits change the lookup cells and the function records under
 * recordsLock, while the lookups by note or controller read one cell without the lock, so the
 * audio thread does not wait for an edit. A lookup can therefore fall between two cell writes of
 * one edit and see it half done.
 */
#include "engine/MidiMapping.h"

#include <algorithm>
#include <limits>

namespace varnix
{
namespace
{
    // A leading decimal integer: blanks skipped, optional sign, digits up to the first other
    // character, no digits = 0. Saturates instead of overflowing on absurdly long numbers.
    std::int32_t readLeadingInt (juce::String::CharPointerType p) noexcept
    {
        while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        bool negative = false;
        if (*p == '-' || *p == '+')
        {
            negative = *p == '-';
            ++p;
        }

        std::int64_t value = 0;
        // The limit is 2^31, the magnitude of the lowest 32-bit value. Clamping after each digit
        // keeps value * 10 well inside 64 bits; "99999999999" ends as 2147483647, and with a minus
        // sign as -2147483648.
        constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<std::int32_t>::max()) + 1;
        while (! p.isEmpty() && juce::CharacterFunctions::isDigit (*p))
        {
            value = std::min (limit, value * 10 + (*p - '0'));
            ++p;
        }

        if (negative)
            return static_cast<std::int32_t> (-value);
        return static_cast<std::int32_t> (std::min (value, limit - 1));
    }
} // namespace

MappingRecord parseMappingRecord (const juce::String& text)
{
    MappingRecord record;
    if (text.isEmpty())
        return record;

    // Split at every ";" (no quoting); only the first three parts are read.
    std::array<juce::String, 3> parts;
    int partCount = 0;
    for (int start = 0;;)
    {
        const int separator = text.indexOfChar (start, ';');
        parts[static_cast<size_t> (partCount)] = text.substring (start, separator < 0 ? text.length() : separator);
        ++partCount;
        // Stopping at three parts also keeps partCount a valid index into parts. A trailing
        // separator still yields a part: "5;-1;" has an empty third one, which reads as note 0,
        // not as -1.
        if (separator < 0 || partCount == 3)
            break;
        start = separator + 1;
    }

    if (partCount < 3)
        return record;

    // The controller comes before the note in the text, but after it in MappingRecord, so the
    // parts are assigned by name.
    record.functionId = readLeadingInt (parts[0].getCharPointer());
    record.controller = readLeadingInt (parts[1].getCharPointer());
    record.note = readLeadingInt (parts[2].getCharPointer());
    return record;
}

juce::String formatMappingRecord (const MappingRecord& record)
{
    return juce::String (record.functionId) + ";" + juce::String (record.controller) + ";"
           + juce::String (record.note);
}

int functionIdToPattern (std::int32_t functionId) noexcept
{
    // Function 2 gives pattern 1 and function 17 gives pattern 16; 0 is free to mean "no pattern
    // switch".
    if (functionId >= MappingFunction::firstPatternSwitch && functionId <= MappingFunction::lastPatternSwitch)
        return functionId - 1;
    return 0;
}

//==============================================================================
MidiMappingTable::MidiMappingTable()
{
    for (auto& cell : noteMap)
        cell = MappingFunction::none;
    for (auto& cell : controllerMap)
        cell = MappingFunction::none;
    for (auto id = MappingFunction::first; id <= MappingFunction::last; ++id)
        functionMap[id] = MappingRecord { id, -1, -1 };
}

// Inserts a default record when the id has none, so even a read through it can change the map.
// Outside the constructor it needs recordsLock, held for as long as the reference is used.
MappingRecord& MidiMappingTable::recordOf (std::int32_t functionId)
{
    return functionMap[functionId];
}

void MidiMappingTable::clear()
{
    const juce::ScopedLock sl (recordsLock);
    for (auto& cell : noteMap)
        cell = MappingFunction::none;
    for (auto& cell : controllerMap)
        cell = MappingFunction::none;
    for (auto id = MappingFunction::first; id <= MappingFunction::last; ++id)
    {
        auto& record = recordOf (id);
        record.note = -1;
        record.controller = -1;
    }
}

// Does not release what the function had before: adding function 5 with note 60 and then with note
// 62 leaves both notes mapped, and the record holds 62.
void MidiMappingTable::addMapping (const MappingRecord& record)
{
    const juce::ScopedLock sl (recordsLock);
    if (record.functionId != MappingFunction::none)
        recordOf (record.functionId) = record;

    if (isMapIndex (record.controller))
        controllerMap[static_cast<size_t> (record.controller)] = record.functionId;
    if (isMapIndex (record.note))
        noteMap[static_cast<size_t> (record.note)] = record.functionId;
}

void MidiMappingTable::setNoteMapping (int note, std::int32_t functionId)
{
    const juce::ScopedLock sl (recordsLock);
    if (isMapIndex (note))
        noteMap[static_cast<size_t> (note)] = functionId;

    if (functionId == MappingFunction::none)
        return;

    auto& record = recordOf (functionId);
    const int previous = record.note;
    // Moving function 5 from note 60 to 62 sets cell 62, then empties cell 60. Without the test
    // against note, mapping a function again to its own note would erase the cell just written.
    // The range test is needed because addMapping stores records with unchecked numbers.
    if (previous >= 0 && previous != note && isMapIndex (previous))
        noteMap[static_cast<size_t> (previous)] = MappingFunction::none;
    record.note = note;
}

void MidiMappingTable::setControllerMapping (int controller, std::int32_t functionId)
{
    const juce::ScopedLock sl (recordsLock);
    if (isMapIndex (controller))
        controllerMap[static_cast<size_t> (controller)] = functionId;

    if (functionId == MappingFunction::none)
        return;

    auto& record = recordOf (functionId);
    const int previous = record.controller;
    // Same order as for notes: the new controller is mapped before the old one is released, so a
    // lookup in between finds the function under both.
    if (previous >= 0 && previous != controller && isMapIndex (previous))
        controllerMap[static_cast<size_t> (previous)] = MappingFunction::none;
    record.controller = controller;
}

void MidiMappingTable::clearNoteMapping (int note)
{
    const juce::ScopedLock sl (recordsLock);
    if (! isMapIndex (note))
        return;

    // The function must be read before the cell is overwritten, since it is the key to the record
    // that has to forget the note.
    const auto f = noteMap[static_cast<size_t> (note)].get();
    noteMap[static_cast<size_t> (note)] = MappingFunction::none;
    if (f != MappingFunction::none)
        recordOf (f).note = -1;
}

void MidiMappingTable::clearControllerMapping (int controller)
{
    const juce::ScopedLock sl (recordsLock);
    if (! isMapIndex (controller))
        return;

    const auto f = controllerMap[static_cast<size_t> (controller)].get();
    controllerMap[static_cast<size_t> (controller)] = MappingFunction::none;
    if (f != MappingFunction::none)
        recordOf (f).controller = -1;
}

int MidiMappingTable::countMappedFunctions() const
{
    const juce::ScopedLock sl (recordsLock);
    int count = 0;
    for (auto id = MappingFunction::first; id <= MappingFunction::last; ++id)
    {
        // Uses find because recordOf could insert, which a const method may not do. A function
        // with both a note and a controller counts once.
        const auto found = functionMap.find (id);
        if (found != functionMap.end() && (found->second.note >= 0 || found->second.controller >= 0))
            ++count;
    }
    return count;
}

MappingRecord MidiMappingTable::getFunctionRecord (std::int32_t functionId)
{
    const juce::ScopedLock sl (recordsLock);
    // The copy is made before the lock is released, so the caller's record is unaffected by later
    // edits.
    return recordOf (functionId);
}

std::int32_t MidiMappingTable::getNoteFunction (int note) const noexcept
{
    return isMapIndex (note) ? noteMap[static_cast<size_t> (note)].get() : MappingFunction::none;
}

std::int32_t MidiMappingTable::getControllerFunction (int controller) const noexcept
{
    return isMapIndex (controller) ? controllerMap[static_cast<size_t> (controller)].get() : MappingFunction::none;
}
} // namespace varnix

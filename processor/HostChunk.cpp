// The host chunk's schema: which settings, automation targets, mappings and pattern cells
// it carries, in which order, and what the reader falls back to. The XML text itself is
// written and read in HostChunkXmlWriter.cpp and HostChunkXmlReader.cpp.

#include "processor/HostChunk.h"
#include "processor/HostChunkXmlReader.h"
#include "processor/HostChunkXmlWriter.h"

#include "state/PatternSlotTable.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace varnix
{
namespace HostChunk
{
    const juce::Identifier treeType { "plugin-values" };

    namespace
    {
        constexpr std::string_view patternNoName = "patternno";
        constexpr std::string_view parameterCountName = "parametercount";
        constexpr std::string_view mappingCountName = "mapping-count";
        constexpr std::string_view patternsName = "patterns";
        constexpr std::string_view mappingPrefix = "mpf:";

        constexpr int automationTrackCount = 8;

        //==============================================================================
        // The chunk's lists. The texts live in the state vocabulary; the chunk fixes only
        // which settings it carries and in which order, and the order is part of the format.

        // midiThruChannel stands for its sixteen channels, 1 to 16.
        constexpr NamedId settingsInWritingOrder[] = {
            NamedId::hold,
            NamedId::mute,
            NamedId::muteNote,
            NamedId::muteAutomation,
            NamedId::transportMode,
            NamedId::latchMode,
            NamedId::keyboardMode,
            NamedId::keyboardScaleMode,
            NamedId::quantisationMode,
            NamedId::transposeMode,
            NamedId::arpMode,
            NamedId::arpRange,
            NamedId::arpTransport,
            NamedId::pitchbendUpRange,
            NamedId::pitchbendDownRange,
            NamedId::pitchbendMode,
            NamedId::octaveRandomMode,
            NamedId::midiThruChannel,
            NamedId::midiThruNotes,
            NamedId::midiThruAftertouch,
            NamedId::midiThruPitchbend,
            NamedId::midiThruModwheel,
            NamedId::midiThruCc,
            NamedId::midiThruProgramChange,
            NamedId::midiThruConsumed,
            NamedId::changeMode,
        };

        // The reader applies "arp-transport" before "arp-range" and "changemode" right after
        // the other settings that follow a global setting.
        constexpr NamedId settingsInReadingOrder[] = {
            NamedId::hold,
            NamedId::mute,
            NamedId::muteNote,
            NamedId::muteAutomation,
            NamedId::transportMode,
            NamedId::latchMode,
            NamedId::keyboardMode,
            NamedId::keyboardScaleMode,
            NamedId::quantisationMode,
            NamedId::transposeMode,
            NamedId::arpMode,
            NamedId::arpTransport,
            NamedId::arpRange,
            NamedId::pitchbendUpRange,
            NamedId::pitchbendDownRange,
            NamedId::pitchbendMode,
            NamedId::octaveRandomMode,
            NamedId::changeMode,
            NamedId::midiThruChannel,
            NamedId::midiThruNotes,
            NamedId::midiThruAftertouch,
            NamedId::midiThruPitchbend,
            NamedId::midiThruModwheel,
            NamedId::midiThruCc,
            NamedId::midiThruProgramChange,
            NamedId::midiThruConsumed,
        };

        constexpr Family automationFamiliesInWritingOrder[] = {
            Family::automationMode, Family::automationMidiCc, Family::automationMidiInfo,
            Family::automationDeviceId, Family::automationDeviceInfo
        };

        constexpr Family automationFamiliesInReadingOrder[] = {
            Family::automationMode, Family::automationMidiCc, Family::automationMidiInfo,
            Family::automationDeviceInfo, Family::automationDeviceId
        };

        struct Setting
        {
            juce::Identifier id;
            NamedId named = NamedId::count;
        };

        using SettingList = std::array<Setting, 41>;

        template <size_t n> SettingList expand (const NamedId (&order)[n])
        {
            buildVocabulary();
            SettingList list;
            size_t next = 0;
            for (const auto named : order)
            {
                if (named == NamedId::midiThruChannel)
                {
                    for (int channel = 1; channel <= 16; ++channel)
                        list[next++] = { midiThruChannel (channel), named };
                }
                else
                {
                    list[next++] = { *namedInfo (named).identifier, named };
                }
            }
            jassert (next == list.size());
            return list;
        }

        const SettingList& writingOrder()
        {
            static const SettingList list = expand (settingsInWritingOrder);
            return list;
        }

        const SettingList& readingOrder()
        {
            static const SettingList list = expand (settingsInReadingOrder);
            return list;
        }

        std::array<juce::Identifier, 41> identifiersOf (const SettingList& list)
        {
            std::array<juce::Identifier, 41> ids;
            for (size_t i = 0; i < list.size(); ++i)
                ids[i] = list[i].id;
            return ids;
        }

        /** The value a cell text stands for, read as the framework reads a number from a
            text. Cells hold normalised values; a text that is no finite float (NaN,
            infinity, beyond the float range) reads as 0 like any other text that is not a
            number, so the engine never receives an infinite value. */
        float cellValueOf (std::string_view zeroTerminatedText)
        {
            const double d = juce::CharPointer_UTF8 (zeroTerminatedText.data()).getDoubleValue();
            if (!std::isfinite (d) || std::abs (d) > (double)std::numeric_limits<float>::max())
                return 0.0f;
            return (float)d;
        }

        juce::String textOf (std::string_view value)
        {
            // The reader let only well-formed UTF-8 into its values.
            return juce::String::fromUTF8 (value.data(), (int)value.size());
        }

        juce::var fallbackFor (const Setting& setting, const Target& target)
        {
            switch (setting.named)
            {
            case NamedId::hold:
            case NamedId::mute:
            case NamedId::muteNote:
            case NamedId::muteAutomation:
                return false;

            case NamedId::transportMode:
            case NamedId::latchMode:
            case NamedId::keyboardMode:
            case NamedId::arpRange:
            case NamedId::arpTransport:
            case NamedId::pitchbendMode:
            case NamedId::midiThruChannel:
                return 1;

            case NamedId::midiThruNotes:
            case NamedId::midiThruAftertouch:
            case NamedId::midiThruPitchbend:
            case NamedId::midiThruModwheel:
            case NamedId::midiThruCc:
            case NamedId::midiThruProgramChange:
            case NamedId::midiThruConsumed:
                return 0;

            default:
                // The rest follow global settings ("changemode": 1) through the processor.
                return target.defaultValueFor ? target.defaultValueFor (setting.id) : juce::var();
            }
        }

        juce::var automationFallback (Family family)
        {
            switch (family)
            {
            case Family::automationMode:
                return 1;
            case Family::automationMidiCc:
                return 0;
            default:
                return juce::String();
            }
        }

        void readMappings (const ChunkText& chunk, Target& target, ReadResult& result)
        {
            const auto* countText = chunk.find (mappingCountName);
            const int count = countText != nullptr ? leadingInteger (*countText) : -1;
            if (count < 0)
                return;

            target.mappings.clear();
            result.mappingsReplaced = true;

            // The table has 20 functions, and the writer numbers each mapped one once: a larger
            // count names entries no writer made.
            const int entries = std::min (count, maxMappedFunctions);
            for (int k = 1; k <= entries; ++k)
            {
                const auto name = std::string (mappingPrefix) + std::to_string (k);
                const auto* text = chunk.find (name);
                if (text == nullptr || text->empty())
                    continue;

                const auto record = parseMappingRecord (textOf (*text));
                const bool inRange = record.functionId >= MappingFunction::first &&
                                     record.functionId <= MappingFunction::last && record.note >= -1 &&
                                     record.note <= 127 && record.controller >= -1 &&
                                     record.controller <= 127;
                if (inRange)
                    target.mappings.addMapping (record);
            }
        }

        void readPatterns (const ChunkText& chunk, PatternCellAccess& patterns, ReadResult& result)
        {
            // The writer always writes 1059 cells; fewer restore the first cells only, more
            // would address cells of the next block.
            const auto* countText = chunk.find (parameterCountName);
            const int cellsToRead =
                juce::jlimit (0, cellCount, countText != nullptr ? leadingInteger (*countText) : cellCount);

            const auto* list = chunk.find (patternsName);
            if (list == nullptr || list->empty())
                return;

            // Every token of a pattern writes the same cells of its block, so the last token
            // naming a pattern decides what the block holds: only that one is read, which
            // bounds the work by the 16 patterns however long the list is. Only the user
            // patterns: blocks 0, 17 and 18 belong to the processor, and other numbers lie
            // outside the store.
            std::array<std::string_view, lastPattern + 1> lastToken {};
            std::vector<int> order;
            for (size_t start = 0; start <= list->size();)
            {
                auto comma = list->find (',', start);
                if (comma == std::string_view::npos)
                    comma = list->size();
                const auto token = list->substr (start, comma - start);
                start = comma + 1;

                const int pattern = leadingInteger (token);
                if (pattern < firstPattern || pattern > lastPattern)
                    continue;
                if (lastToken[(size_t)pattern].data() == nullptr)
                    order.push_back (pattern);
                lastToken[(size_t)pattern] = token;
            }

            const int patternNoCell = slotOffsetFor (StateIds::patternNo);
            const int octaveOffsetCell = slotOffsetFor (StateIds::octaveOffset);
            const float lowestOctave = toStoredValue (StateIds::octaveOffset, 2);

            // Each block is put together here and written whole: a pattern load on the
            // audio thread meanwhile must never pick up the placeholder octave or a mix of
            // old and new cells.
            std::vector<float> block ((size_t)cellCount);

            for (const int pattern : order)
            {
                const auto token = lastToken[(size_t)pattern];

                for (int cell = 0; cell < cellCount; ++cell)
                    block[(size_t)cell] = patterns.getCell (pattern, cell);

                // A chunk with fewer cells keeps this lowest octave, the last cell.
                block[(size_t)octaveOffsetCell] = lowestOctave;

                for (int cell = 0; cell < cellsToRead; ++cell)
                {
                    const auto* value = chunk.findCell (token, cell);
                    block[(size_t)cell] = value != nullptr ? cellValueOf (*value) : 0.0f;
                }

                block[(size_t)patternNoCell] = toStoredValue (StateIds::patternNo, pattern);
                patterns.setBlock (pattern, block.data(), cellCount);
                result.restoredPatterns.add (pattern);
            }
        }

        void readPatternToLoad (const ChunkText& chunk, ReadResult& result)
        {
            const auto* patternText = chunk.find (patternNoName);
            const int pattern = patternText != nullptr ? leadingInteger (*patternText) : 1;
            result.patternToLoad = (pattern >= firstPattern && pattern <= lastPattern) ? pattern : 1;
        }
    } // namespace

    const std::array<juce::Identifier, 41>& namedPropertiesInWritingOrder()
    {
        static const auto ids = identifiersOf (writingOrder());
        return ids;
    }

    const std::array<juce::Identifier, 41>& namedPropertiesInReadingOrder()
    {
        static const auto ids = identifiersOf (readingOrder());
        return ids;
    }

    void write (Source source, juce::MemoryBlock& destination)
    {
        buildVocabulary();

        TextWriter text;
        for (const auto& setting : writingOrder())
            text.attribute (setting.id, source.stateTree.getProperty (setting.id));

        text.attribute (juce::String (patternNoName.data()), juce::String (source.currentPattern));
        text.attribute (juce::String (parameterCountName.data()), juce::String (cellCount));

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            for (const auto family : automationFamiliesInWritingOrder)
            {
                const auto& id = familyMember (family, track);
                text.attribute (id, source.stateTree.getProperty (id));
            }
        }

        const int patternNoCell = slotOffsetFor (StateIds::patternNo);
        juce::StringArray filled;
        for (int pattern = firstPattern; pattern <= lastPattern; ++pattern)
        {
            if (!(source.patterns.getCell (pattern, patternNoCell) > 0.0f))
                continue;

            const auto namePrefix = std::string (cellPrefix) + std::to_string (pattern) + ":";
            for (int cell = 0; cell < cellCount; ++cell)
                text.cell (namePrefix, cell, source.patterns.getCell (pattern, cell));
            filled.add (juce::String (pattern));
        }

        const int mappedCount = source.mappings.countMappedFunctions();
        text.attribute (juce::String (mappingCountName.data()), juce::String (mappedCount));
        if (mappedCount > 0)
        {
            int k = 0;
            for (auto id = MappingFunction::first; id <= MappingFunction::last; ++id)
            {
                const auto record = source.mappings.getFunctionRecord (id);
                if (record.note >= 0 || record.controller >= 0)
                    text.attribute (juce::String (mappingPrefix.data()) + juce::String (++k),
                                    formatMappingRecord (record));
            }
        }

        text.attribute (juce::String (patternsName.data()), filled.joinIntoString (","));
        text.finish (destination);
    }

    juce::ValueTree createTree (Source source)
    {
        juce::MemoryBlock chunk;
        write (source, chunk);
        return parse (chunk.getData(), (int)chunk.getSize());
    }

    juce::ValueTree parse (const void* data, int sizeInBytes)
    {
        ChunkText chunk (ChunkText::Order::kept);
        if (!readChunk (data, sizeInBytes, chunk))
            return {};

        juce::ValueTree tree { juce::Identifier (
            juce::String (chunk.elementName.data(), chunk.elementName.size())) };
        for (const auto& [name, value] : chunk.inOrder)
            tree.setProperty (juce::String (name.data(), name.size()), textOf (value), nullptr);
        return tree;
    }

    /** Where every read begins: nothing is applied from an empty chunk; any other is applied,
        a refused one as an empty one (every lookup takes its fallback). */
    static bool beginRead (const void* data, int sizeInBytes, ChunkText& chunk, ReadResult& result)
    {
        if (sizeInBytes <= 0)
            return false;
        buildVocabulary();
        result.applied = true;
        readChunk (data, sizeInBytes, chunk);
        return true;
    }

    ReadResult read (const void* data, int sizeInBytes, Target target)
    {
        ReadResult result;
        ChunkText chunk (ChunkText::Order::dropped);
        if (!beginRead (data, sizeInBytes, chunk, result))
            return result;

        const auto valueOr = [&chunk] (const juce::Identifier& id, const juce::var& fallback)
        {
            const auto name = id.toString();
            const auto* value = chunk.find ({ name.toRawUTF8(), name.getNumBytesAsUTF8() });
            return value != nullptr ? juce::var (textOf (*value)) : fallback;
        };

        for (const auto& setting : readingOrder())
            target.stateTree.setProperty (setting.id, valueOr (setting.id, fallbackFor (setting, target)),
                                          target.undoManager);

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            for (const auto family : automationFamiliesInReadingOrder)
            {
                const auto& id = familyMember (family, track);
                target.stateTree.setProperty (id, valueOr (id, automationFallback (family)),
                                              target.undoManager);
            }
        }

        readMappings (chunk, target, result);
        readPatterns (chunk, target.patterns, result);
        readPatternToLoad (chunk, result);
        return result;
    }

    ReadResult readPatterns (const void* data, int sizeInBytes, PatternCellAccess& patterns)
    {
        ReadResult result;
        ChunkText chunk (ChunkText::Order::dropped);
        if (!beginRead (data, sizeInBytes, chunk, result))
            return result;

        readPatterns (chunk, patterns, result);
        readPatternToLoad (chunk, result);
        return result;
    }
} // namespace HostChunk
} // namespace varnix

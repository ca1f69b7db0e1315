/*
 * Turns an instance's state into the binary chunk a host stores, and back. Writing gathers named
 * settings, automation tracks, filled patterns and key mappings into one flat tree, whose XML goes
 * behind JUCE's eight-byte header. Reading checks that header, repairs the text and bounds its
 * nesting before the XML parser sees it, then indexes the attributes by name and applies them to
 * the target. Both directions share the property names and the cell count, so a change to one side
 * must be matched on the other. Bytes that can't be read count as a chunk without properties, not
 * as an error.
 */
#include "editions/standalone/HostChunk.h"

#include "processor/state/PatternSlotTable.h"
#include "processor/state/StoredValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace varnix
{
namespace HostChunk
{
    const juce::Identifier treeType { "plugin-values" };

    namespace
    {
        // Holds the current pattern's number. Reading hands it back as patternToLoad and does not
        // set it on the state tree.
        const juce::Identifier patternNoProperty { "patternno" };
        const juce::Identifier parameterCountProperty { "parametercount" };
        // An absent count and a count of 0 differ: the first leaves the target's mappings alone,
        // the second clears them.
        const juce::Identifier mappingCountProperty { "mapping-count" };
        const juce::Identifier patternsProperty { "patterns" };

        // Each family name gets a track number from 1 to 8 appended, as in "automation-mode3".
        const char* const automationModeFamily = "automation-mode";
        const char* const automationMidiCcFamily = "automation-midi-cc";
        const char* const automationMidiInfoFamily = "automation-midi-info";
        const char* const automationDeviceIdFamily = "automation-device-id";
        const char* const automationDeviceInfoFamily = "automation-device-info";

        constexpr int automationTrackCount = 8;
        // Has to equal the number JUCE's copyXmlToBinary puts in front of the text, since
        // parseElement unpacks that format by itself.
        constexpr std::uint32_t magicNumber = 0x21324356; // "VC2!"

        // A chunk tree is one element without children, but the framework's XML parser
        // descends recursively into nested elements: a hostile text nested some hundred
        // thousand levels deep would exhaust the stack. Such a text is no chunk.
        constexpr int maxElementDepth = 32;

        // Walks the text once without recursion, adding one for an opening tag and taking one off
        // for a closing tag. "<a><b/></a>" reaches depth 1 at "a", stays there for the
        // self-closing "b" and ends at 0.
        bool isSafeToParse (const juce::String& text)
        {
            int depth = 0;
            auto p = text.getCharPointer();
            while (!p.isEmpty())
            {
                if (*p != '<')
                {
                    ++p;
                    continue;
                }

                ++p;
                // With "<" as the last character this reads the terminating zero, which counts as
                // an opening tag; the inner loop then ends at once.
                const auto kind = *p;
                if (kind == '/')
                {
                    // Held at 0 so that stray closing tags can't build up credit for later opening
                    // ones: "</x></x><a>" ends at 1, not at -1.
                    depth = std::max (0, depth - 1);
                    continue;
                }
                // Declarations and comments open no element. The pointer stays on this character
                // and the outer loop looks for the next "<" from there.
                if (kind == '?' || kind == '!')
                    continue;

                // An opening tag: find its end outside quoted attribute values.
                juce::juce_wchar quote = 0;
                // The last character before the closing ">", where a "/" marks an element that
                // closes itself. Quoted characters pass through it too, but the closing quote then
                // replaces them, so a tag ending in x="a/"> still counts as an opening one.
                juce::juce_wchar previous = 0;
                while (!p.isEmpty())
                {
                    const auto c = *p;
                    // Inside quotes only the same quote character matters, so a ">" within an
                    // attribute value doesn't end the tag.
                    if (quote != 0)
                    {
                        if (c == quote)
                            quote = 0;
                    }
                    else if (c == '"' || c == '\'')
                    {
                        quote = c;
                    }
                    else if (c == '>')
                    {
                        break;
                    }
                    previous = c;
                    ++p;
                }

                // The order matters: a self-closing tag short-circuits the test and leaves the
                // depth as it was. Depth 32 still passes, the next level down is refused.
                if (previous != '/' && ++depth > maxElementDepth)
                    return false;
            }
            return true;
        }

        // The framework's UTF-8 reader trusts a lead byte's promise of continuation bytes and
        // steps over whatever follows, the terminating zero included. A chunk is the only text
        // here that comes from outside, so a lead byte whose continuation bytes are missing
        // becomes "?" before any parsing; a well-formed text passes unchanged.
        void replaceBrokenSequences (std::string& text)
        {
            // Replacement is byte for byte, so the length taken here holds for the whole loop.
            const size_t size = text.size();
            for (size_t i = 0; i < size; ++i)
            {
                // Plain char may be signed, and a lead byte would then be negative and pass for a
                // value below 0xc0.
                const auto lead = (std::uint8_t)text[i];
                if (lead < 0xc0)
                    continue;

                // Lead bytes 0xc0 to 0xdf promise one more byte, 0xe0 to 0xef two, and higher ones
                // three.
                const size_t continuationBytes = lead < 0xe0 ? 1 : (lead < 0xf0 ? 2 : 3);
                // The last promised byte must lie inside the text. In a text of 5 bytes, a lead at
                // index 3 that promises two would need index 5, so it is incomplete.
                bool complete = i + continuationBytes < size;
                for (size_t k = 1; complete && k <= continuationBytes; ++k)
                    complete = ((std::uint8_t)text[i + k] & 0xc0) == 0x80;

                // A complete sequence is stepped over whole. In a broken one only the lead byte
                // changes and the bytes after it are examined in their own right: E2 41 becomes
                // "?A".
                if (complete)
                    i += continuationBytes;
                else
                    text[i] = '?';
            }
        }

        // The value a cell text stands for. Cells hold normalised values; a text that is no
        // finite float (NaN, infinity, beyond the float range) reads as 0 like any other text
        // that is not a number, so the engine never receives an infinite value.
        float cellValueOf (const juce::var& value)
        {
            const double d = value;
            // Tested while still a double, because converting a value beyond the float range is
            // undefined. 1e38 passes, 1e39 reads as 0. NaN needs the separate finite test, as it
            // compares false with any limit.
            if (!std::isfinite (d) || std::abs (d) > (double)std::numeric_limits<float>::max())
                return 0.0f;
            return (float)d;
        }

        // The writer's counterpart: a cell that holds no finite value is written as 0, which is
        // what the reader would make of it anyway.
        double cellTextValue (float cell)
        {
            return std::isfinite (cell) ? (double)cell : 0.0;
        }

        /** The chunk tree's properties by name: a tree of a full instance has some 17000 of
            them, too many for the tree's own linear lookup once per cell. */
        class PropertyIndex
        {
        public:
            /** The properties the chunk's tree gets from its element, as ValueTree::fromXml
                sets them; an absent element gives none. */
            explicit PropertyIndex (const juce::XmlElement* element)
            {
                // The index then stays empty, so find returns null and getOr its fallback for
                // whatever name is asked. This is how an unreadable chunk turns into defaults.
                if (element == nullptr)
                    return;

                juce::NamedValueSet properties;
                properties.setFromXmlAttributes (*element);
                // Sized up front to avoid repeated rehashing: sixteen patterns of 1059 cells alone
                // make 16944 entries.
                byName.reserve ((size_t)properties.size());
                for (int i = 0; i < properties.size(); ++i)
                    byName.emplace (properties.getName (i).toString(), *properties.getVarPointerAt (i));
            }

            const juce::var* find (const juce::String& name) const
            {
                // The pointer leads into the map and stays valid as long as the index does, since
                // nothing is inserted after construction.
                const auto found = byName.find (name);
                return found != byName.end() ? &found->second : nullptr;
            }

            const juce::var* find (const juce::Identifier& name) const { return find (name.toString()); }

            juce::var getOr (const juce::Identifier& name, const juce::var& fallback) const
            {
                // The fallback stands in for an absent property only. One that is present but
                // empty comes back as empty text, which converts to the number 0.
                const auto* value = find (name);
                return value != nullptr ? *value : fallback;
            }

        private:
            std::unordered_map<juce::String, juce::var> byName;
        };

        // Gives the value for a named property the chunk lacks. The fixed lists come first, then
        // the channel prefix, and only what is left asks the target's callback; without a callback
        // the result is a void value.
        juce::var fallbackFor (const juce::Identifier& id, const Target& target)
        {
            static const juce::Identifier falseByDefault[] { "hold", "mute", "mute_note", "mute_automation" };
            static const juce::Identifier oneByDefault[] {
                "transport-mode", "latch-mode",    "keyboard-mode",
                "arp-range",      "arp-transport", "pitchbend-mode"
            };
            static const juce::Identifier zeroByDefault[] { "midi-thru-notes",     "midi-thru-aftertouch",
                                                            "midi-thru-pitchbend", "midi-thru-modhweel",
                                                            "midi-thru-cc",        "midi-thru-programchange",
                                                            "midi-thru-consumed" };

            for (const auto& candidate : falseByDefault)
                if (id == candidate)
                    return false;
            for (const auto& candidate : oneByDefault)
                if (id == candidate)
                    return 1;
            for (const auto& candidate : zeroByDefault)
                if (id == candidate)
                    return 0;
            // One prefix test covers all sixteen channel switches, "midi-thru-channel1" to
            // "midi-thru-channel16".
            if (id.toString().startsWith ("midi-thru-channel"))
                return 1;

            // The rest follow global settings ("changemode": 1) through the processor.
            return target.defaultValueFor ? target.defaultValueFor (id) : juce::var();
        }

        // Cell 12 of pattern 3 is stored as "ptr:3:12". The writer and the reader both build the
        // name here, so the format can't drift apart between them.
        juce::String cellPropertyName (const juce::String& patternText, int cell)
        {
            return "ptr:" + patternText + ":" + juce::String (cell);
        }

        void readMappings (const PropertyIndex& chunk, Target& target, ReadResult& result)
        {
            // The -1 stands for a chunk that says nothing about mappings; the target then keeps
            // those it has.
            const int count = chunk.getOr (mappingCountProperty, -1);
            if (count < 0)
                return;

            target.mappings.clear();
            // Set even if no entry below is accepted, because the old mappings are gone by then.
            result.mappingsReplaced = true;

            // The table has 20 functions, and the writer numbers each mapped one once: a larger
            // count names entries no writer made, and walking it could take forever.
            const int entries = std::min (count, maxMappedFunctions);
            // Entries are numbered from 1, as createTree numbers them. A missing or empty entry is
            // skipped and the walk goes on to the next number.
            for (int k = 1; k <= entries; ++k)
            {
                const auto* text = chunk.find ("mpf:" + juce::String (k));
                if (text == nullptr || text->toString().isEmpty())
                    continue;

                const auto record = parseMappingRecord (text->toString());
                // A note or controller of -1 means none is assigned; otherwise both are 7-bit MIDI
                // numbers. A record with one field out of range is dropped whole rather than
                // clamped.
                const bool inRange = record.functionId >= MappingFunction::first &&
                                     record.functionId <= MappingFunction::last && record.note >= -1 &&
                                     record.note <= 127 && record.controller >= -1 &&
                                     record.controller <= 127;
                if (inRange)
                    target.mappings.addMapping (record);
            }
        }

        void readPatterns (const PropertyIndex& chunk, Target& target, ReadResult& result)
        {
            // The writer always writes 1059 cells; fewer restore the first cells only, more
            // would address cells of the next block.
            const int cellsToRead =
                juce::jlimit (0, cellCount, (int)chunk.getOr (parameterCountProperty, cellCount));

            // Only patterns named in this list are touched. Without a list, the target's patterns
            // all stay as they are.
            const auto list = chunk.getOr (patternsProperty, juce::String()).toString();
            if (list.isEmpty())
                return;

            const int patternNoCell = slotOffsetFor (StateIds::patternNo);
            const int octaveOffsetCell = slotOffsetFor (StateIds::octaveOffset);
            const float lowestOctave = toStoredValue (StateIds::octaveOffset, 2);

            // Compares the text and not the number, since a token's cells are looked up under the
            // very text it was listed with.
            std::unordered_set<juce::String> tokensRead;
            for (const auto& token : juce::StringArray::fromTokens (list, ",", ""))
            {
                // Only the user patterns: blocks 0, 17 and 18 belong to the processor, and
                // other numbers lie outside the store.
                const int pattern = token.getIntValue();
                // Text that is no number converts to 0 and is dropped here as well.
                if (pattern < firstPattern || pattern > lastPattern)
                    continue;

                // A repeated token writes the same values again.
                if (!tokensRead.insert (token).second)
                    continue;

                // A chunk with fewer cells keeps this lowest octave, the last cell.
                target.patterns.setCell (pattern, octaveOffsetCell, lowestOctave);

                // Runs after the octave preset so that a full chunk overwrites it. With a count of
                // 1058, cells 0 to 1057 come from the chunk and cell 1058, the octave offset,
                // keeps the preset.
                for (int cell = 0; cell < cellsToRead; ++cell)
                {
                    // A cell missing within the count becomes 0 instead of keeping what the block
                    // held before.
                    const auto* value = chunk.find (cellPropertyName (token, cell));
                    target.patterns.setCell (pattern, cell, value != nullptr ? cellValueOf (*value) : 0.0f);
                }

                // Written last, so the block's number follows the list whatever the chunk's own
                // cell said. createTree later decides by this cell whether the block counts as
                // filled.
                target.patterns.setCell (pattern, patternNoCell,
                                         toStoredValue (StateIds::patternNo, pattern));
                result.restoredPatterns.add (pattern);
            }
        }
    } // namespace

    // Holds the same 41 names as the reading order below, with "arp-range", "arp-transport" and
    // "changemode" placed differently. A name added to one list belongs in the other too, with
    // both array sizes raised. The spellings are the stored ones: altering one would make existing
    // chunks fall back to the default for it.
    const std::array<juce::Identifier, 41>& namedPropertiesInWritingOrder()
    {
        static const std::array<juce::Identifier, 41> names {
            "hold",
            "mute",
            "mute_note",
            "mute_automation",
            "transport-mode",
            "latch-mode",
            "keyboard-mode",
            "keyboard-scale-mode",
            "quatisation-mode",
            "transpose-mode",
            "arp-mode",
            "arp-range",
            "arp-transport",
            "pitchbend-up-range",
            "pitchbend-down-range",
            "pitchbend-mode",
            "octave-random-mode",
            "midi-thru-channel1",
            "midi-thru-channel2",
            "midi-thru-channel3",
            "midi-thru-channel4",
            "midi-thru-channel5",
            "midi-thru-channel6",
            "midi-thru-channel7",
            "midi-thru-channel8",
            "midi-thru-channel9",
            "midi-thru-channel10",
            "midi-thru-channel11",
            "midi-thru-channel12",
            "midi-thru-channel13",
            "midi-thru-channel14",
            "midi-thru-channel15",
            "midi-thru-channel16",
            "midi-thru-notes",
            "midi-thru-aftertouch",
            "midi-thru-pitchbend",
            "midi-thru-modhweel",
            "midi-thru-cc",
            "midi-thru-programchange",
            "midi-thru-consumed",
            "changemode",
        };
        return names;
    }

    // The order in which read sets the properties, and so the order in which the state tree's
    // listeners hear of changes.
    const std::array<juce::Identifier, 41>& namedPropertiesInReadingOrder()
    {
        static const std::array<juce::Identifier, 41> names {
            "hold",
            "mute",
            "mute_note",
            "mute_automation",
            "transport-mode",
            "latch-mode",
            "keyboard-mode",
            "keyboard-scale-mode",
            "quatisation-mode",
            "transpose-mode",
            "arp-mode",
            "arp-transport",
            "arp-range",
            "pitchbend-up-range",
            "pitchbend-down-range",
            "pitchbend-mode",
            "octave-random-mode",
            "changemode",
            "midi-thru-channel1",
            "midi-thru-channel2",
            "midi-thru-channel3",
            "midi-thru-channel4",
            "midi-thru-channel5",
            "midi-thru-channel6",
            "midi-thru-channel7",
            "midi-thru-channel8",
            "midi-thru-channel9",
            "midi-thru-channel10",
            "midi-thru-channel11",
            "midi-thru-channel12",
            "midi-thru-channel13",
            "midi-thru-channel14",
            "midi-thru-channel15",
            "midi-thru-channel16",
            "midi-thru-notes",
            "midi-thru-aftertouch",
            "midi-thru-pitchbend",
            "midi-thru-modhweel",
            "midi-thru-cc",
            "midi-thru-programchange",
            "midi-thru-consumed",
        };
        return names;
    }

    juce::Identifier automationProperty (const char* family, int track)
    {
        return juce::String (family) + juce::String (track);
    }

    // Only reads from the source and builds a separate tree, hence no undo manager in the calls
    // below.
    juce::ValueTree createTree (Source source)
    {
        buildVocabulary();

        juce::ValueTree tree { treeType };
        for (const auto& id : namedPropertiesInWritingOrder())
            tree.setProperty (id, source.stateTree.getProperty (id), nullptr);

        tree.setProperty (patternNoProperty, source.currentPattern, nullptr);
        tree.setProperty (parameterCountProperty, cellCount, nullptr);

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            for (const auto* family :
                 { automationModeFamily, automationMidiCcFamily, automationMidiInfoFamily,
                   automationDeviceIdFamily, automationDeviceInfoFamily })
            {
                const auto id = automationProperty (family, track);
                tree.setProperty (id, source.stateTree.getProperty (id), nullptr);
            }
        }

        const int patternNoCell = slotOffsetFor (StateIds::patternNo);
        juce::StringArray filled;
        for (int pattern = firstPattern; pattern <= lastPattern; ++pattern)
        {
            // Written as a negated comparison so that a NaN in the cell also counts as an empty
            // block and is left out.
            if (!(source.patterns.getCell (pattern, patternNoCell) > 0.0f))
                continue;

            const juce::String patternText (pattern);
            // Writes zero cells as well, so a listed pattern is complete.
            for (int cell = 0; cell < cellCount; ++cell)
                tree.setProperty (cellPropertyName (patternText, cell),
                                  cellTextValue (source.patterns.getCell (pattern, cell)), nullptr);
            filled.add (patternText);
        }

        // The reader walks no further than this count, so it must agree with the test that picks
        // records below.
        const int mappedCount = source.mappings.countMappedFunctions();
        tree.setProperty (mappingCountProperty, juce::String (mappedCount), nullptr);
        if (mappedCount > 0)
        {
            // Numbers the entries written, not the functions: if only the third and the seventh
            // function are mapped, they become "mpf:1" and "mpf:2".
            int k = 0;
            for (auto id = MappingFunction::first; id <= MappingFunction::last; ++id)
            {
                const auto record = source.mappings.getFunctionRecord (id);
                if (record.note >= 0 || record.controller >= 0)
                    tree.setProperty ("mpf:" + juce::String (++k), formatMappingRecord (record), nullptr);
            }
        }

        // Stays empty when no pattern is filled; reading such a chunk leaves the target's patterns
        // untouched.
        tree.setProperty (patternsProperty, filled.joinIntoString (","), nullptr);
        return tree;
    }

    void write (Source source, juce::MemoryBlock& destination)
    {
        // Clears what the block held, so it stays empty if no XML can be made from the tree.
        destination.reset();
        if (const auto xml = createTree (source).createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    namespace
    {
        std::unique_ptr<juce::XmlElement> parseElement (const void* data, int sizeInBytes)
        {
            // Eight bytes are the header alone, the magic number and the text's length; at least
            // one byte of text must follow.
            if (data == nullptr || sizeInBytes <= 8)
                return {};

            const auto* bytes = static_cast<const char*> (data);
            if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
                return {};

            const auto storedLength = (int)juce::ByteOrder::littleEndianInt (bytes + 4);
            // A stored length above the int range turns negative in the cast and is refused here
            // together with zero.
            if (storedLength <= 0)
                return {};

            // Takes the smaller of the stored length and the bytes really there, so a cut-off
            // chunk isn't read past its end. JUCE adds a zero after the text: 100 bytes of text
            // arrive as 109, and the minimum of 101 and 100 leaves that zero out.
            std::string utf8 (bytes + 8, (size_t)std::min (sizeInBytes - 8, storedLength));
            // Has to come before the String is made, because building it already decodes the
            // UTF-8.
            replaceBrokenSequences (utf8);
            const juce::String text (juce::CharPointer_UTF8 (utf8.data()),
                                     juce::CharPointer_UTF8 (utf8.data() + utf8.size()));
            // Must precede parseXML, whose recursion this check is there to bound.
            if (!isSafeToParse (text))
                return {};

            return juce::parseXML (text);
        }
    } // namespace

    // Gives the chunk as a tree without applying it to anything. An unreadable chunk gives an
    // invalid tree, while read would go on with fallbacks.
    juce::ValueTree parse (const void* data, int sizeInBytes)
    {
        if (const auto xml = parseElement (data, sizeInBytes))
            return juce::ValueTree::fromXml (*xml);
        return {};
    }

    ReadResult read (const void* data, int sizeInBytes, Target target)
    {
        ReadResult result;
        // No data at all leaves the target untouched and applied unset. Data that is present but
        // unreadable goes on: the named and automation properties take their fallbacks, while
        // mappings and patterns stay.
        if (sizeInBytes <= 0)
            return result;

        buildVocabulary();
        result.applied = true;

        // An unreadable chunk is an empty one: every lookup below takes its fallback.
        const auto element = parseElement (data, sizeInBytes);
        const PropertyIndex chunk (element.get());

        for (const auto& id : namedPropertiesInReadingOrder())
        {
            const auto* value = chunk.find (id);
            // A property missing from the chunk is reset to its fallback, so no setting of the
            // previous state survives a read unnoticed.
            target.stateTree.setProperty (id, value != nullptr ? *value : fallbackFor (id, target),
                                          target.undoManager);
        }

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            // The fallbacks per family: mode 1, controller 0, and empty text for the rest.
            const std::pair<const char*, juce::var> families[] {
                { automationModeFamily, 1 },
                { automationMidiCcFamily, 0 },
                { automationMidiInfoFamily, juce::String() },
                { automationDeviceInfoFamily, juce::String() },
                { automationDeviceIdFamily, juce::String() },
            };
            for (const auto& [family, fallback] : families)
            {
                const auto id = automationProperty (family, track);
                target.stateTree.setProperty (id, chunk.getOr (id, fallback), target.undoManager);
            }
        }

        readMappings (chunk, target, result);
        readPatterns (chunk, target, result);

        // Text that is no number converts to 0, which the range test turns into pattern 1.
        const int pattern = chunk.getOr (patternNoProperty, 1);
        // Only reported: loading the pattern is left to the caller, who gets the number after the
        // blocks have been restored.
        result.patternToLoad = (pattern >= firstPattern && pattern <= lastPattern) ? pattern : 1;
        return result;
    }
} // namespace HostChunk
} // namespace varnix

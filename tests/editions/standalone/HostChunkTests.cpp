/*
 * Checks the host chunk in both directions: what the writer lays out for a given instance, and
 * what the reader makes of written, hand-made, damaged and refused bytes. Writing tests fill a
 * state tree, a cell store and a mapping table and compare the bytes or the tree that HostChunk
 * gives back. Reading tests frame a text, or change written bytes, and hand them to an Instance
 * whose contents were set beforehand, so that a restored value, a fallback and an untouched value
 * can be told apart. Texts meant to be refused go through ReadOutcome, which sums an instance up
 * as read or refused, and those that could exhaust the stack run in a child process.
 */
#include "processor/HostChunk.h"
#include "state/StateIdentifiers.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace varnix;

namespace
{
// Blocks 0, 17 and 18 are in the store beside the sixteen user patterns. A write to one of them
// stays inside the vector, so it has to be counted to be noticed.
constexpr int chunkBlockCount = 19;
// Blocks lie one after another, so cell c of block b is at b * 1059 + c: cell 2 of block 3 is
// element 3179. The same number stands as "parametercount" in the golden text.
constexpr int chunkCellsPerBlock = 1059;
// The last cell of a block. A chunk whose "parametercount" does not reach it makes the reader put
// 0.2 here, which the short-count test below relies on.
constexpr int octaveOffsetCell = 1058;

/** A pattern store that records every write the chunk reader attempts outside the user
    patterns, instead of ignoring it as the real store does. */
class RecordingCells final : public PatternCellAccess
{
public:
    // All cells start at zero. Cell 0 at zero means a pattern is not filled, so a store as
    // constructed gives a chunk without any cells.
    RecordingCells() : cells ((size_t)(chunkBlockCount * chunkCellsPerBlock), 0.0f) {}

    // Reads outside the store give zero and are not counted; only writes are under test. Blocks 0,
    // 17 and 18 can be read although setCell refuses them.
    float getCell (int block, int cell) const noexcept override
    {
        // Both indexes are tested before they are combined: cell 1059 of block 1 would otherwise
        // land silently on cell 0 of block 2.
        if (block < 0 || block >= chunkBlockCount || cell < 0 || cell >= chunkCellsPerBlock)
            return 0.0f;
        return cells[(size_t)(block * chunkCellsPerBlock + cell)];
    }

    // A write outside blocks 1..16 or cells 0..1058 is counted and dropped, so the vector is never
    // overrun and a test can demand that writesOutside is still 0 after any input.
    void setCell (int block, int cell, float value) noexcept override
    {
        if (block < 1 || block > 16 || cell < 0 || cell >= chunkCellsPerBlock)
        {
            ++writesOutside;
            return;
        }
        cells[(size_t)(block * chunkCellsPerBlock + cell)] = value;
    }

    // Writes past the counter and without a range check: this is for preparing a store, and the
    // block must be 0..18. It fills cell 0 as well, so any value but zero also marks the pattern
    // as filled for the writer.
    void fill (int block, float value)
    {
        for (int c = 0; c < chunkCellsPerBlock; ++c)
            cells[(size_t)(block * chunkCellsPerBlock + c)] = value;
    }

    // Unchecked like fill, and not counted. Tests use it to prepare contents, so that
    // writesOutside speaks for the reader alone.
    void set (int block, int cell, float value) { cells[(size_t)(block * chunkCellsPerBlock + cell)] = value; }

    // Hands out a copy, so a block can be compared as one value and a later read does not change
    // it. Float comparison applies: a NaN in a cell would make two equal blocks differ.
    std::vector<float> block (int b) const
    {
        return { cells.begin() + b * chunkCellsPerBlock, cells.begin() + (b + 1) * chunkCellsPerBlock };
    }

    std::vector<float> cells;
    // Attempts setCell dropped. One attempt is already a failure, since the reader must filter
    // pattern and cell numbers before it writes.
    int writesOutside = 0;
};

// The per-track names in the order the writer puts them, with the device id before the device
// info. The reader applies those two the other way round, so this list cannot stand for the
// reading order.
std::vector<juce::Identifier> automationIds()
{
    std::vector<juce::Identifier> ids;
    for (int track = 1; track <= 8; ++track)
        for (const auto* family : { "automation-mode", "automation-midi-cc", "automation-midi-info",
                                    "automation-device-id", "automation-device-info" })
            ids.emplace_back (juce::String (family) + juce::String (track));
    return ids;
}

/** A state tree holding every instance setting the chunk carries, as the processor seeds it. */
juce::ValueTree makeStateTree()
{
    // Everything gets 1 first and the exceptions are set over it. A name added to the writing
    // order is therefore present here at once, but the golden text below has to be extended by
    // hand.
    juce::ValueTree tree ("vt");
    for (const auto& id : HostChunk::namedPropertiesInWritingOrder())
        tree.setProperty (id, 1, nullptr);
    // Set as booleans, which the chunk carries as "0" and "1"; the golden text has hold="0".
    tree.setProperty ("hold", false, nullptr);
    tree.setProperty ("mute", false, nullptr);
    tree.setProperty ("mute_note", false, nullptr);
    tree.setProperty ("mute_automation", false, nullptr);
    // Differs from the reader's fallback of 1, so a test can see whether a chunk reset the setting
    // or left it alone.
    tree.setProperty ("latch-mode", 2, nullptr);
    tree.setProperty ("pitchbend-up-range", 12, nullptr);
    tree.setProperty ("pitchbend-down-range", -12, nullptr);
    for (const auto* id :
         { "midi-thru-notes", "midi-thru-aftertouch", "midi-thru-pitchbend", "midi-thru-modhweel",
           "midi-thru-cc", "midi-thru-programchange", "midi-thru-consumed" })
        tree.setProperty (id, 0, nullptr);
    // One channel unlike the other fifteen, so a mix-up of the channel names changes the golden
    // text.
    tree.setProperty ("midi-thru-channel3", 0, nullptr);

    for (int track = 1; track <= 8; ++track)
    {
        const juce::String n (track);
        tree.setProperty ("automation-mode" + n, 1, nullptr);
        // Only track 2 gets a controller number and a name. Values that slipped to a neighbouring
        // track would otherwise look the same.
        tree.setProperty ("automation-midi-cc" + n, track == 2 ? 74 : 0, nullptr);
        tree.setProperty ("automation-midi-info" + n, track == 2 ? "Cutoff" : "", nullptr);
        tree.setProperty ("automation-device-id" + n, "", nullptr);
        tree.setProperty ("automation-device-info" + n, "", nullptr);
    }
    return tree;
}

// The form in which cell 0 holds its pattern's number: 3 becomes 0.03f. It is never zero for
// patterns 1..16, and a value other than zero there is what makes the writer include the block.
float storedPatternNumber (int pattern)
{
    return (float)pattern / 100.0f;
}

// Flattens the note side of the table to (note, function) pairs, so two tables compare with one
// EXPECT_EQ and a failure shows which note differs.
std::vector<std::pair<int, int>> noteMap (const MidiMappingTable& table)
{
    std::vector<std::pair<int, int>> result;
    for (int n = 0; n < 128; ++n)
        result.emplace_back (n, table.getNoteFunction (n));
    return result;
}

// The controller side in the same form. Notes and controllers are looked up separately, so a
// restore has to be compared on both.
std::vector<std::pair<int, int>> controllerMap (const MidiMappingTable& table)
{
    std::vector<std::pair<int, int>> result;
    for (int c = 0; c < 128; ++c)
        result.emplace_back (c, table.getControllerFunction (c));
    return result;
}

// The same mappings seen from the functions: what note and controller belong to each id. Comparing
// this as well catches a restore that fills the lookup by note or controller but not the record by
// function, or the reverse.
std::vector<MappingRecord> functionRecords (MidiMappingTable& table)
{
    std::vector<MappingRecord> records;
    for (int id = MappingFunction::first; id <= MappingFunction::last; ++id)
        records.push_back (table.getFunctionRecord (id));
    return records;
}

/** Every entry of the mapping tables lies where the table has room for it. */
void expectMappingTablesInRange (MidiMappingTable& table, const std::string& context)
{
    // Notes and controllers share the range 0..127, so one loop covers both lookups. The checks do
    // not stop the caller; a loop over many inputs has to ask for failures itself.
    for (int n = 0; n < 128; ++n)
    {
        const int f = table.getNoteFunction (n);
        EXPECT_TRUE (f == MappingFunction::none ||
                     (f >= MappingFunction::first && f <= MappingFunction::last))
            << context << ": note " << n << " -> " << f;
        const int g = table.getControllerFunction (n);
        EXPECT_TRUE (g == MappingFunction::none ||
                     (g >= MappingFunction::first && g <= MappingFunction::last))
            << context << ": controller " << n << " -> " << g;
    }
    for (const auto& record : functionRecords (table))
    {
        // -1 stands for no note or no controller, so it is a legal value next to 0..127.
        EXPECT_TRUE (record.note >= -1 && record.note <= 127) << context;
        EXPECT_TRUE (record.controller >= -1 && record.controller <= 127) << context;
    }
}

// Gives the whole framed chunk, header and closing zero included, just as a host would get it.
// Tests that look at single properties use createTree or parse instead.
juce::MemoryBlock writeChunk (const juce::ValueTree& tree, const RecordingCells& cells,
                              MidiMappingTable& mappings, int currentPattern)
{
    juce::MemoryBlock chunk;
    HostChunk::write ({ tree, cells, mappings, currentPattern }, chunk);
    return chunk;
}

// Passed to the reader as its source of defaults. 7 is none of the reader's own fallbacks (0, 1,
// false, empty text), so a 7 in the tree shows that the reader asked here. "changemode" gets 1,
// the value the fallback table expects for it.
juce::var testDefault (const juce::Identifier& id)
{
    return id == juce::Identifier ("changemode") ? juce::var (1) : juce::var (7);
}

/** An instance the reader restores into. */
struct Instance
{
    // Starts with a seeded tree, zeroed cells and no mappings. Tests overwrite these before
    // reading, to be able to tell a kept value from a restored one.
    Instance() : tree (makeStateTree()) {}

    HostChunk::ReadResult read (const void* data, int size)
    {
        // The tree is a handle to shared data, so what the reader sets through its copy shows up
        // in the member; the cells and mappings are reached as the members themselves.
        return HostChunk::read (data, size, { tree, nullptr, cells, mappings, testDefault });
    }

    HostChunk::ReadResult read (const juce::MemoryBlock& chunk)
    {
        return read (chunk.getData(), (int)chunk.getSize());
    }

    juce::ValueTree tree;
    RecordingCells cells;
    MidiMappingTable mappings;
};

/** A chunk around any text, framed as the host keeps it. */
juce::MemoryBlock frame (const juce::String& text)
{
    juce::MemoryBlock chunk;
    {
        // The inner block ends the stream before the chunk is returned. The stream grows its
        // memory ahead of need and trims it to the bytes written when it is destroyed.
        juce::MemoryOutputStream out (chunk, false);
        // Written with the lowest byte first: 56 43 32 21, which are the characters V, C, 2 and !.
        out.writeInt (0x21324356);
        // Counts bytes, not characters, and leaves out the closing zero, so the chunk is 9 bytes
        // longer than this number says.
        out.writeInt ((int)text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    return chunk;
}

/** The one-line XML of a chunk whose properties are given as (name, text) pairs. */
juce::String chunkText (const std::vector<std::pair<juce::String, juce::String>>& attributes)
{
    // Names and values go in unescaped, so callers must pass text that needs no escaping, or mean
    // the damage.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plugin-values");
    for (const auto& [name, value] : attributes)
        text << " " << name << "=\"" << value << "\"";
    return text + "/>";
}

// Reads the names with the framework's parser rather than HostChunk::parse, so the writer is not
// judged by its own counterpart. Text that does not parse gives an empty list, which the caller's
// size check reports.
std::vector<juce::String> attributeNames (const juce::MemoryBlock& chunk)
{
    // Skips the 4 bytes of magic and 4 of length in front; the 9 taken off the size are those and
    // the closing zero.
    const auto text = juce::String::fromUTF8 ((const char*)chunk.getData() + 8, (int)chunk.getSize() - 9);
    std::vector<juce::String> names;
    if (const auto xml = juce::parseXML (text))
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            names.push_back (xml->getAttributeName (i));
    return names;
}
} // namespace

//==============================================================================
TEST (HostChunkFormat, GoldenBytesOfASmallState)
{
    // Builds the expected bytes from literals, without any help of the writer. A change of order,
    // number form, quoting or framing therefore fails here, even if the reader would still take
    // it.
    auto tree = makeStateTree();
    RecordingCells cells;
    // Without a value in cell 0 the writer would leave the whole block out, and the cells set
    // below would not appear.
    cells.set (3, 0, storedPatternNumber (3));
    cells.set (3, 1, 0.01f);
    cells.set (3, 2, 0.5f);
    cells.set (3, 40, 0.25f);
    cells.set (3, octaveOffsetCell, 0.3f);
    MidiMappingTable mappings;
    // A record is function, note, controller, but the text has the controller before the note: {
    // 3, -1, 20 } is written as "3;20;-1" and { 9, 60, -1 } as "9;-1;60".
    mappings.addMapping ({ 3, -1, 20 });
    mappings.addMapping ({ 9, 60, -1 });

    const auto chunk = writeChunk (tree, cells, mappings, 3);

    // Cells as the framework writes doubles: whole numbers with ".0", others with the
    // digits that read back to the same float.
    juce::String cellAttributes;
    // A filled pattern is written whole, zeros included, so this loop yields 1059 attributes
    // although only five cells were set.
    for (int c = 0; c < chunkCellsPerBlock; ++c)
    {
        const char* value = "0.0";
        if (c == 0)
            value = "0.02999999932944775";
        else if (c == 1)
            value = "0.009999999776482582";
        else if (c == 2)
            value = "0.5";
        else if (c == 40)
            value = "0.25";
        else if (c == octaveOffsetCell)
            value = "0.300000011920929";
        cellAttributes << " ptr:3:" << c << "=\"" << value << "\"";
    }

    // Built apart from the fixed text because it belongs between "parametercount" and the cells.
    // Empty texts are written as empty attributes and not left out.
    juce::String automation;
    for (int track = 1; track <= 8; ++track)
    {
        const juce::String n (track);
        automation << " automation-mode" << n << "=\"1\" automation-midi-cc" << n << "=\""
                   << (track == 2 ? "74" : "0") << "\" automation-midi-info" << n << "=\""
                   << (track == 2 ? "Cutoff" : "") << "\" automation-device-id" << n
                   << "=\"\" automation-device-info" << n << "=\"\"";
    }

    // The attributes that close the element come after the cells: the mapping count, the mappings,
    // and last the list of filled patterns.
    const juce::String expectedText =
        juce::String (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plugin-values hold=\"0\" mute=\"0\" "
            "mute_note=\"0\" mute_automation=\"0\" transport-mode=\"1\" latch-mode=\"2\" "
            "keyboard-mode=\"1\" keyboard-scale-mode=\"1\" quatisation-mode=\"1\" transpose-mode=\"1\" "
            "arp-mode=\"1\" arp-range=\"1\" arp-transport=\"1\" pitchbend-up-range=\"12\" "
            "pitchbend-down-range=\"-12\" pitchbend-mode=\"1\" octave-random-mode=\"1\" "
            "midi-thru-channel1=\"1\" midi-thru-channel2=\"1\" midi-thru-channel3=\"0\" "
            "midi-thru-channel4=\"1\" midi-thru-channel5=\"1\" midi-thru-channel6=\"1\" "
            "midi-thru-channel7=\"1\" midi-thru-channel8=\"1\" midi-thru-channel9=\"1\" "
            "midi-thru-channel10=\"1\" midi-thru-channel11=\"1\" midi-thru-channel12=\"1\" "
            "midi-thru-channel13=\"1\" midi-thru-channel14=\"1\" midi-thru-channel15=\"1\" "
            "midi-thru-channel16=\"1\" midi-thru-notes=\"0\" midi-thru-aftertouch=\"0\" "
            "midi-thru-pitchbend=\"0\" midi-thru-modhweel=\"0\" midi-thru-cc=\"0\" "
            "midi-thru-programchange=\"0\" midi-thru-consumed=\"0\" changemode=\"1\" patternno=\"3\" "
            "parametercount=\"1059\"") +
        automation + cellAttributes +
        " mapping-count=\"2\" mpf:1=\"3;20;-1\" mpf:2=\"9;-1;60\" patterns=\"3\"/>";

    // The length field holds bytes, so it is taken from the UTF-8 form and not from the number of
    // characters.
    const auto textSize = (size_t)expectedText.getNumBytesAsUTF8();
    std::vector<std::uint8_t> expected { 'V', 'C', '2', '!' };
    // Lays the length out lowest byte first by shifting, whatever the machine's own order: a
    // length of 0x0000ABCD becomes CD AB 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        expected.push_back ((std::uint8_t) ((textSize >> shift) & 0xff));
    expected.insert (expected.end(), expectedText.toRawUTF8(), expectedText.toRawUTF8() + textSize);
    expected.push_back (0);

    const auto* bytes = static_cast<const std::uint8_t*> (chunk.getData());
    const std::vector<std::uint8_t> actual (bytes, bytes + chunk.getSize());
    // The sizes are compared first, as a mismatch there makes the byte comparison pointless. The
    // contents are compared as a plain bool so that a failure prints the chunk's text and not two
    // long lists of numbers.
    ASSERT_EQ (actual.size(), expected.size());
    EXPECT_TRUE (actual == expected) << juce::String::fromUTF8 ((const char*)bytes + 8,
                                                                (int)chunk.getSize() - 9);
}

TEST (HostChunkFormat, AttributesComeInWritingOrder)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    // A zeroed block that gets nothing but its number: filled is decided by cell 0 alone, so
    // patterns 2 and 9 must both appear with all 1059 cells.
    cells.fill (2, 0.0f);
    cells.set (2, 0, storedPatternNumber (2));
    cells.set (9, 0, storedPatternNumber (9));
    MidiMappingTable mappings;
    mappings.addMapping ({ 5, 61, -1 });

    std::vector<juce::String> expected;
    for (const auto& id : HostChunk::namedPropertiesInWritingOrder())
        expected.push_back (id.toString());
    expected.push_back ("patternno");
    expected.push_back ("parametercount");
    for (const auto& id : automationIds())
        expected.push_back (id.toString());
    // Patterns come in ascending number and the cells of one pattern stay together, also in
    // ascending number.
    for (int pattern : { 2, 9 })
        for (int c = 0; c < chunkCellsPerBlock; ++c)
            expected.push_back ("ptr:" + juce::String (pattern) + ":" + juce::String (c));
    expected.push_back ("mapping-count");
    expected.push_back ("mpf:1");
    expected.push_back ("patterns");

    const auto names = attributeNames (writeChunk (tree, cells, mappings, 2));
    // Stops here on a different count, since the loop below indexes both lists with the same i.
    ASSERT_EQ (names.size(), expected.size());
    // Ends at the first difference. After one missing or extra name all later ones are shifted and
    // would only repeat the failure.
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ (names[i], expected[i]) << "attribute " << i;
}

// With no pattern filled the list of patterns is present but empty, the mapping count is "0" and
// no cell or mapping follows. The current pattern is passed as 0, which is no user pattern, and
// the reader answers with 1.
TEST (HostChunkFormat, FreshInstanceWritesNoCellsAndReadsBackPatternOne)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    MidiMappingTable mappings;
    const auto chunk = writeChunk (tree, cells, mappings, 0);

    // Parsed back to a tree so that absence can be checked: an attribute that is missing and one
    // that is empty are different results here.
    const auto written = HostChunk::parse (chunk.getData(), (int)chunk.getSize());
    ASSERT_TRUE (written.isValid());
    EXPECT_TRUE (written.hasProperty ("patterns"));
    EXPECT_EQ (written["patterns"].toString(), "");
    EXPECT_EQ (written["mapping-count"].toString(), "0");
    EXPECT_FALSE (written.hasProperty ("mpf:1"));
    for (int i = 0; i < written.getNumProperties(); ++i)
        EXPECT_FALSE (written.getPropertyName (i).toString().startsWith ("ptr:"));

    Instance instance;
    const auto result = instance.read (chunk);
    EXPECT_TRUE (result.applied);
    EXPECT_EQ (result.patternToLoad, 1);
    EXPECT_TRUE (result.restoredPatterns.isEmpty());
}

// Numbers follow the function ids, not the order of adding: function 9 is added first, yet 3
// becomes mpf:1 and 9 becomes mpf:2. The unmapped ids between them take no number, so a reader can
// count from 1 up to "mapping-count".
TEST (HostChunkFormat, MappingNumbersHaveNoGaps)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    MidiMappingTable mappings;
    mappings.addMapping ({ 9, 64, -1 });
    mappings.addMapping ({ 3, -1, 20 });

    const auto written = HostChunk::createTree ({ tree, cells, mappings, 1 });
    EXPECT_EQ (written["mapping-count"].toString(), "2");
    EXPECT_EQ (written["mpf:1"].toString(), "3;20;-1");
    EXPECT_EQ (written["mpf:2"].toString(), "9;-1;64");
    EXPECT_FALSE (written.hasProperty ("mpf:3"));
}

// A NaN or an infinity in a cell must not get into a project. Cell 0 is set only to have the block
// written at all.
TEST (HostChunkFormat, NonFiniteCellsAreWrittenAsZero)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    cells.set (4, 0, storedPatternNumber (4));
    cells.set (4, 5, std::numeric_limits<float>::quiet_NaN());
    cells.set (4, 6, std::numeric_limits<float>::infinity());
    cells.set (4, 7, -std::numeric_limits<float>::infinity());
    MidiMappingTable mappings;

    const auto written = HostChunk::createTree ({ tree, cells, mappings, 4 });
    for (int c : { 5, 6, 7 })
        EXPECT_EQ (written["ptr:4:" + juce::String (c)].toString(), "0.0") << "cell " << c;
}

//==============================================================================
TEST (HostChunkRoundTrip, RestoresPatternsMappingsSettingsAndCurrentPattern)
{
    auto tree = makeStateTree();
    // These settings are moved away from what makeStateTree gives, and the reading instance keeps
    // the seeded values, so a setting the reader skips shows up as a difference.
    tree.setProperty ("hold", true, nullptr);
    tree.setProperty ("arp-mode", 4, nullptr);
    tree.setProperty ("midi-thru-cc", 1, nullptr);
    tree.setProperty ("automation-mode5", 0, nullptr);
    tree.setProperty ("automation-device-id5", "17", nullptr);
    // Holds characters that have a meaning in XML, so it survives only if the writer escapes them
    // and the reader undoes it.
    tree.setProperty ("automation-device-info5", "Synth | Filter & \"Drive\" <1>", nullptr);

    RecordingCells cells;
    // A fixed seed, so a failing cell can be looked at again in the next run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> anyValue (-2.0f, 2.0f);
    for (int pattern : { 2, 5, 16 })
    {
        for (int c = 0; c < chunkCellsPerBlock; ++c)
            cells.set (pattern, c, anyValue (random));
        // After the random fill, which also hit cell 0. The reader stores the pattern's number
        // there, so any other value would not come back bit for bit.
        cells.set (pattern, 0, storedPatternNumber (pattern));
    }
    cells.set (7, 3, 0.75f); // content without "patternno": not filled, not written

    MidiMappingTable mappings;
    mappings.addMapping ({ 2, 36, -1 });
    mappings.addMapping ({ 11, -1, 21 });
    mappings.addMapping ({ 21, 48, 64 });

    const auto chunk = writeChunk (tree, cells, mappings, 5);

    Instance instance;
    // The source has 0.75 in block 7 but no number in its cell 0. If the writer included the
    // block, or the reader cleared it, the 0.125 put here would be gone.
    instance.cells.fill (7, 0.125f); // a block the chunk does not name stays as it was
    // A mapping the chunk does not have. It must vanish, because the reader replaces the table and
    // does not merge into it.
    instance.mappings.addMapping ({ 4, 99, 99 });
    const auto result = instance.read (chunk);

    EXPECT_EQ (result.patternToLoad, 5);
    EXPECT_EQ (result.restoredPatterns, juce::Array<int> ({ 2, 5, 16 }));
    for (int pattern : { 2, 5, 16 })
    {
        const auto expected = cells.block (pattern);
        const auto actual = instance.cells.block (pattern);
        // Compares bits rather than values, which is stricter than ==: 0.0 and -0.0 would be told
        // apart. The decimal text in the chunk has to lead back to the very same float.
        for (int c = 0; c < chunkCellsPerBlock; ++c)
            ASSERT_EQ (std::memcmp (&expected[(size_t)c], &actual[(size_t)c], sizeof (float)), 0)
                << "pattern " << pattern << " cell " << c;
    }
    EXPECT_EQ (instance.cells.block (7), std::vector<float> (chunkCellsPerBlock, 0.125f));
    EXPECT_EQ (instance.cells.writesOutside, 0);

    // The mappings are checked from all three sides, so a table that is right by note but stale by
    // function does not pass.
    EXPECT_TRUE (result.mappingsReplaced);
    EXPECT_EQ (noteMap (instance.mappings), noteMap (mappings));
    EXPECT_EQ (controllerMap (instance.mappings), controllerMap (mappings));
    EXPECT_EQ (functionRecords (instance.mappings), functionRecords (mappings));

    // Compared as text, since a setting may come back in another type than it had; a boolean true
    // and the number 1 both read "1".
    for (const auto& id : HostChunk::namedPropertiesInWritingOrder())
        EXPECT_EQ (instance.tree[id].toString(), tree[id].toString()) << id.toString();
    for (const auto& id : automationIds())
        EXPECT_EQ (instance.tree[id].toString(), tree[id].toString()) << id.toString();
}

// The writer sees cells through PatternCellAccess alone. StoreCellAccess makes any class with get
// and set fit that interface, here a const one over a store that answers 0.06 for cell 0 of block
// 6 and zero elsewhere, which is enough for pattern 6 to be written up to cell 1058.
TEST (HostChunkRoundTrip, WriterUsesAnyStoreThroughTheAdapter)
{
    struct FlatStore
    {
        float get (int block, int cell) const { return block == 6 && cell == 0 ? 0.06f : 0.0f; }
        void set (int, int, float) {}
    } store;
    const StoreCellAccess<FlatStore> cells (store);

    auto tree = makeStateTree();
    MidiMappingTable mappings;
    const auto written = HostChunk::createTree ({ tree, cells, mappings, 6 });
    EXPECT_EQ (written["patterns"].toString(), "6");
    EXPECT_TRUE (written.hasProperty ("ptr:6:1058"));
}

//==============================================================================
TEST (HostChunkReader, FallbacksOfAnEmptyChunk)
{
    struct Row
    {
        const char* property;
        juce::var expected;
    };
    // What a chunk without a single attribute leaves in the tree. Some settings have a fixed
    // fallback in the reader, the others take what the caller's default function gives, 7 here.
    const Row rows[] = {
        { "hold", false },
        { "mute", false },
        { "mute_note", false },
        { "mute_automation", false },
        { "transport-mode", 1 },
        { "latch-mode", 1 },
        { "keyboard-mode", 1 },
        { "arp-range", 1 },
        { "arp-transport", 1 },
        { "pitchbend-mode", 1 },
        { "keyboard-scale-mode", 7 }, // the processor's defaults (testDefault)
        { "quatisation-mode", 7 },
        { "transpose-mode", 7 },
        { "arp-mode", 7 },
        { "pitchbend-up-range", 7 },
        { "pitchbend-down-range", 7 },
        { "octave-random-mode", 7 },
        { "changemode", 1 },
        { "midi-thru-channel1", 1 },
        { "midi-thru-channel16", 1 },
        { "midi-thru-notes", 0 },
        { "midi-thru-aftertouch", 0 },
        { "midi-thru-pitchbend", 0 },
        { "midi-thru-modhweel", 0 },
        { "midi-thru-cc", 0 },
        { "midi-thru-programchange", 0 },
        { "midi-thru-consumed", 0 },
        { "automation-mode1", 1 },
        { "automation-mode8", 1 },
        { "automation-midi-cc2", 0 },
        { "automation-midi-info2", "" },
        { "automation-device-id4", "" },
        { "automation-device-info8", "" },
    };

    // Each listed property is first set to 55, which is no fallback, so one the reader fails to
    // reset is reported by name.
    Instance instance;
    instance.tree.setProperty ("midi-thru-channel3", 0, nullptr);
    for (const auto& row : rows)
        instance.tree.setProperty (row.property, 55, nullptr);

    const auto chunk = frame (chunkText ({}));
    const auto result = instance.read (chunk);
    EXPECT_EQ (result.patternToLoad, 1);
    EXPECT_FALSE (result.mappingsReplaced);
    for (const auto& row : rows)
    {
        // The text alone cannot tell the number 1 from the text "1", so whether the value is a
        // string is compared too.
        const auto actual = instance.tree[row.property];
        EXPECT_EQ (actual.toString(), row.expected.toString()) << row.property;
        EXPECT_EQ (actual.isString(), row.expected.isString()) << row.property;
    }
    // Channel 3 was 0 before the read, so this 1 must come from the reader.
    EXPECT_EQ (instance.tree["midi-thru-channel3"].toString(), "1");
}

TEST (HostChunkReader, ShortCountOfCellsKeepsTheLowestOctave)
{
    Instance instance;
    instance.cells.fill (4, 0.875f);
    const auto chunk = frame (chunkText ({ { "parametercount", "3" },
                                           { "ptr:4:0", "0.5" },
                                           { "ptr:4:1", "0.25" },
                                           { "ptr:4:2", "0.125" },
                                           { "ptr:4:3", "0.0625" },
                                           { "patterns", "4" } }));
    instance.read (chunk);

    EXPECT_FLOAT_EQ (instance.cells.getCell (4, 0), 0.04f); // the stored form of the pattern number
    EXPECT_FLOAT_EQ (instance.cells.getCell (4, 1), 0.25f);
    EXPECT_FLOAT_EQ (instance.cells.getCell (4, 2), 0.125f);
    EXPECT_FLOAT_EQ (instance.cells.getCell (4, 3), 0.875f);              // beyond the count: kept
    EXPECT_FLOAT_EQ (instance.cells.getCell (4, octaveOffsetCell), 0.2f); // octave offset 2
}

// A count of zero or more replaces the table, even if nothing is left in it; a missing or negative
// count keeps it, whatever entries follow.
TEST (HostChunkReader, MappingCountDecidesWhetherTheTableIsReplaced)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> attributes;
        bool replaced;
        // What notes 60 and 61 lead to after the read. The instance starts with function 4 on note
        // 60, and 1 is what a note without a function gives. "6;-1;61" puts function 6 on note 61
        // and has no controller.
        int note60Function;
        int note61Function;
    };
    const Row rows[] = {
        { "absent count keeps the table", { { "mpf:1", "6;-1;61" } }, false, 4, 1 },
        { "count 0 clears", { { "mapping-count", "0" }, { "mpf:1", "6;-1;61" } }, true, 1, 1 },
        { "count 1 replaces", { { "mapping-count", "1" }, { "mpf:1", "6;-1;61" } }, true, 1, 6 },
        { "entries beyond the count are ignored",
          { { "mapping-count", "1" }, { "mpf:1", "6;-1;61" }, { "mpf:2", "7;-1;60" } },
          true,
          1,
          6 },
        { "an empty entry is skipped",
          { { "mapping-count", "2" }, { "mpf:1", "" }, { "mpf:2", "6;-1;61" } },
          true,
          1,
          6 },
        { "negative count keeps the table",
          { { "mapping-count", "-3" }, { "mpf:1", "6;-1;61" } },
          false,
          4,
          1 },
    };

    for (const auto& row : rows)
    {
        Instance instance;
        instance.mappings.addMapping ({ 4, 60, -1 });
        const auto result = instance.read (frame (chunkText (row.attributes)));
        EXPECT_EQ (result.mappingsReplaced, row.replaced) << row.name;
        EXPECT_EQ (instance.mappings.getNoteFunction (60), row.note60Function) << row.name;
        EXPECT_EQ (instance.mappings.getNoteFunction (61), row.note61Function) << row.name;
    }
}

//==============================================================================
TEST (HostChunkReader, BadChunksReadAsEmpty)
{
    // Starts from a chunk that reads well and damages one thing per row, so a row cannot pass
    // because of some other fault in its bytes.
    auto tree = makeStateTree();
    RecordingCells cells;
    cells.set (2, 0, storedPatternNumber (2));
    MidiMappingTable mappings;
    const auto valid = writeChunk (tree, cells, mappings, 2);
    const auto* validBytes = static_cast<const char*> (valid.getData());

    // Returns a copy of the good chunk with another number in bytes 4..7. The text behind it stays
    // whole, so the length alone decides the outcome.
    auto withLength = [&] (std::int32_t length)
    {
        juce::MemoryBlock chunk (valid);
        std::memcpy (static_cast<char*> (chunk.getData()) + 4, &length, 4);
        return chunk;
    };

    struct Row
    {
        std::string name;
        juce::MemoryBlock bytes;
    };
    std::vector<Row> rows;
    // Sizes 1..8 end within the magic and the length, so there is never a byte of text to read.
    for (int size = 1; size <= 8; ++size)
        rows.push_back ({ std::to_string (size) + " bytes", juce::MemoryBlock (validBytes, (size_t)size) });
    {
        juce::MemoryBlock chunk (valid);
        // Turns the last byte of the magic from '!' into '?'. The length and text behind it are
        // still good and must not be looked at.
        static_cast<char*> (chunk.getData())[3] = '?';
        rows.push_back ({ "wrong magic", chunk });
    }
    rows.push_back ({ "length 0", withLength (0) });
    rows.push_back ({ "length -1", withLength (-1) });
    rows.push_back (
        { "length of the largest negative", withLength (std::numeric_limits<std::int32_t>::min()) });
    rows.push_back (
        { "broken XML", frame ("<?xml version=\"1.0\"?> <plugin-values patterns=\"2\" ptr:2:0=\"0.5") });
    rows.push_back ({ "no XML at all", frame ("just some words") });
    // One byte more than the header, with a wrong magic and a length of zero.
    rows.push_back ({ "nine zero bytes", juce::MemoryBlock (9, true) });

    for (const auto& row : rows)
    {
        Instance instance;
        instance.cells.fill (2, 0.5f);
        instance.mappings.addMapping ({ 4, 60, -1 });
        const auto result = instance.read (row.bytes);

        // An unreadable chunk still counts as applied, as if it were an empty one: settings go to
        // their fallbacks and pattern 1 is loaded, while cells and mappings stay because an empty
        // chunk names none.
        EXPECT_TRUE (result.applied) << row.name;
        EXPECT_EQ (result.patternToLoad, 1) << row.name;
        EXPECT_TRUE (result.restoredPatterns.isEmpty()) << row.name;
        EXPECT_EQ (instance.cells.block (2), std::vector<float> (chunkCellsPerBlock, 0.5f)) << row.name;
        EXPECT_EQ (instance.cells.writesOutside, 0) << row.name;
        EXPECT_EQ (instance.mappings.getNoteFunction (60), 4) << row.name;
        EXPECT_EQ (instance.tree["latch-mode"].toString(), "1") << row.name; // reset to its fallback
    }
}

// Differs from a bad chunk of one byte or more: with size 0 the reader reports that nothing was
// applied and does not even reset the settings, so "latch-mode" keeps its 2.
TEST (HostChunkReader, ZeroBytesChangeNothing)
{
    Instance instance;
    instance.tree.setProperty ("latch-mode", 2, nullptr);
    instance.cells.fill (3, 0.5f);
    const char nothing = 0;
    const auto result = instance.read (&nothing, 0);
    EXPECT_FALSE (result.applied);
    EXPECT_EQ (instance.tree["latch-mode"].toString(), "2");
    EXPECT_EQ (instance.cells.block (3), std::vector<float> (chunkCellsPerBlock, 0.5f));
}

// The stored length is 2147483647, far past the end. The reader has to go by the bytes it was
// given, and it must not add the 8 header bytes to this number in 32 bits, where the sum no longer
// fits.
TEST (HostChunkReader, LengthPastTheEndReadsWhatIsThere)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    cells.set (6, 0, storedPatternNumber (6));
    cells.set (6, 9, 0.5f);
    MidiMappingTable mappings;
    auto chunk = writeChunk (tree, cells, mappings, 6);
    const std::int32_t huge = 0x7fffffff;
    std::memcpy (static_cast<char*> (chunk.getData()) + 4, &huge, 4);

    Instance instance;
    const auto result = instance.read (chunk);
    EXPECT_EQ (result.patternToLoad, 6);
    EXPECT_FLOAT_EQ (instance.cells.getCell (6, 9), 0.5f);
}

TEST (HostChunkReader, HostileValuesStayInsideTheStoreAndTheTables)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> attributes;
        // Patterns the reader reports as restored. Tokens outside 1..16 or without a number are
        // left out, and a repeated one counts once: "5,5,5,05" gives just 5.
        std::vector<int> restored;
        // A "patternno" outside 1..16 gives 1; it is not clamped, or 17 would give 16.
        int patternToLoad;
    };
    // Cell attributes are supplied for the bad pattern numbers too, so the reader would have
    // something to write if it let a number through. The list in the second row ends in a comma,
    // which leaves an empty token to be passed over.
    const Row rows[] = {
        { "pattern numbers outside 1..16",
          { { "patterns", "0,17,18,99,-3,abc" },
            { "ptr:0:0", "1.0" },
            { "ptr:17:0", "1.0" },
            { "ptr:18:0", "1.0" } },
          {},
          1 },
        { "one good pattern among bad ones",
          { { "patterns", "0,17,3,abc," }, { "ptr:3:5", "0.5" } },
          { 3 },
          1 },
        { "parametercount 5000", { { "parametercount", "5000" }, { "patterns", "2" } }, { 2 }, 1 },
        { "parametercount -1", { { "parametercount", "-1" }, { "patterns", "2" } }, { 2 }, 1 },
        { "patternno 0", { { "patternno", "0" } }, {}, 1 },
        { "patternno 17", { { "patternno", "17" } }, {}, 1 },
        { "patternno 1000", { { "patternno", "1000" } }, {}, 1 },
        { "patternno -4", { { "patternno", "-4" } }, {}, 1 },
        { "patternno 16", { { "patternno", "16" } }, {}, 16 },
        { "mapping-count 1e9", { { "mapping-count", "1000000000" }, { "mpf:1", "3;20;-1" } }, {}, 1 },
        { "mapping-count written as 1e9", { { "mapping-count", "1e9" }, { "mpf:1", "3;20;-1" } }, {}, 1 },
        { "mapping out of range",
          { { "mapping-count", "5" },
            { "mpf:1", "500;200;300" },
            { "mpf:2", "1;5;5" },
            { "mpf:3", "0;0;0" },
            { "mpf:4", "5;-7;128" },
            { "mpf:5", "22;1;1" } },
          {},
          1 },
        { "repeated tokens", { { "patterns", "5,5,5,05" }, { "ptr:5:1", "0.5" } }, { 5 }, 1 },
    };

    for (const auto& row : rows)
    {
        Instance instance;
        instance.mappings.addMapping ({ 4, 60, -1 });
        const auto result = instance.read (frame (chunkText (row.attributes)));

        EXPECT_EQ (instance.cells.writesOutside, 0) << row.name;
        // Copied to a std::vector only to compare with the row's list, which also checks the
        // order.
        EXPECT_EQ (std::vector<int> (result.restoredPatterns.begin(), result.restoredPatterns.end()),
                   row.restored)
            << row.name;
        EXPECT_EQ (result.patternToLoad, row.patternToLoad) << row.name;
        expectMappingTablesInRange (instance.mappings, row.name);
        // An id the table has no room for must give an empty record, even after a chunk that tried
        // to map function 500.
        const auto foreign = instance.mappings.getFunctionRecord (500);
        EXPECT_EQ (foreign, MappingRecord {}) << row.name;
    }
}

// The entries may have gaps: mpf:2 to mpf:19 are missing and mpf:20 still counts. So the reader
// may neither stop at the first missing entry nor look for a billion of them.
TEST (HostChunkReader, CountedMappingsAreBoundedAndKept)
{
    Instance instance;
    const auto result = instance.read (frame (chunkText (
        { { "mapping-count", "1000000000" }, { "mpf:1", "3;20;-1" }, { "mpf:20", "21;-1;100" } })));
    EXPECT_TRUE (result.mappingsReplaced);
    EXPECT_EQ (instance.mappings.getControllerFunction (20), 3);
    EXPECT_EQ (instance.mappings.getNoteFunction (100), 21);
    EXPECT_EQ (instance.mappings.countMappedFunctions(), 2);
}

TEST (HostChunkReader, CellsThatAreNoFiniteFloatReadAsZero)
{
    struct Row
    {
        const char* text;
        float expected;
    };
    // 1e300 and -1e39 are finite as doubles but too large for a float, whose limit is about
    // 3.4e38, so they read as zero rather than infinity; 3e38 just fits. 1e-50 is too small and
    // becomes zero. "0.25abc" counts up to where the number ends.
    const Row rows[] = {
        { "nan", 0.0f },     { "NaN", 0.0f },   { "inf", 0.0f },   { "-inf", 0.0f }, { "1e300", 0.0f },
        { "-1e39", 0.0f },   { "abc", 0.0f },   { "", 0.0f },      { "0.5", 0.5f },  { "0.25abc", 0.25f },
        { "-0.75", -0.75f }, { "3e38", 3e38f }, { "1e-50", 0.0f },
    };

    for (const auto& row : rows)
    {
        Instance instance;
        instance.read (frame (chunkText ({ { "ptr:8:7", row.text }, { "patterns", "8" } })));
        const float actual = instance.cells.getCell (8, 7);
        // Asked separately so that a NaN or infinity is named as such in the output.
        EXPECT_TRUE (std::isfinite (actual)) << row.text;
        EXPECT_FLOAT_EQ (actual, row.expected) << row.text;
    }
}

TEST (HostChunkReader, BrokenUtf8AtTheEndOfTheText)
{
    // The stored length covers the whole rest of the chunk, and the text ends in the lead
    // byte of a four-byte sequence.
    std::vector<char> bytes { 'V', 'C', '2', '!' };
    // 0xf0 announces three more bytes, and here there are none: no closing zero is added either. A
    // reader that advanced by what the lead byte promises would step past the end of the vector.
    const std::string text = "<?xml version=\"1.0\"?> <plugin-values patternno=\"4\"/>\xf0";
    const auto length = (std::int32_t)text.size();
    bytes.insert (bytes.end(), (const char*)&length, (const char*)&length + 4);
    bytes.insert (bytes.end(), text.begin(), text.end());

    Instance instance;
    const auto result = instance.read (bytes.data(), (int)bytes.size());
    EXPECT_EQ (result.patternToLoad, 4);
}

TEST (HostChunkReader, RandomMutationsOfAValidChunk)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    // Gives the block 1059 different values, so the chunk is full of digits for the mutations to
    // hit. Cell 0 is set again afterwards because 0 / 1000 would mark the pattern as not filled.
    for (int c = 0; c < chunkCellsPerBlock; ++c)
        cells.set (12, c, (float)c / 1000.0f);
    cells.set (12, 0, storedPatternNumber (12));
    MidiMappingTable mappings;
    mappings.addMapping ({ 3, -1, 20 });
    mappings.addMapping ({ 17, 72, 7 });
    const auto valid = writeChunk (tree, cells, mappings, 12);
    const auto* validBytes = static_cast<const std::uint8_t*> (valid.getData());

    std::mt19937 random (20261213);
    // Gives 0..n-1. n must not be 0: n - 1 would wrap to the largest size_t, and the result would
    // be no valid index.
    auto below = [&] (size_t n) { return (size_t)std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    // Bytes that mean something to the reader: markup, quotes, the separators of names and lists,
    // digits, a sign, and bytes that are no ASCII. They break the structure far more often than
    // random bytes would.
    const char interesting[] = "<>\"=/:,;-0123456789&!?\xc3\xf0\xff";

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes (validBytes, validBytes + valid.getSize());
        const int mutations = 1 + (int)below (8);
        // Erasing and cutting can empty the chunk, and then there is no position left to pick, so
        // the loop ends early.
        for (int m = 0; m < mutations && !bytes.empty(); ++m)
        {
            const size_t at = below (bytes.size());
            switch (below (6))
            {
            case 0:
                bytes[at] = (std::uint8_t)below (256);
                break;
            case 1:
                // The size less one leaves out the closing zero of the literal; zero bytes come in
                // through the case above.
                bytes[at] = (std::uint8_t)interesting[below (sizeof (interesting) - 1)];
                break;
            case 2:
                // Removes up to 63 bytes and stops at the end of the chunk. A drawn length of 0
                // removes nothing.
                bytes.erase (bytes.begin() + (long)at,
                             bytes.begin() + (long)std::min (bytes.size(), at + below (64)));
                break;
            case 3:
                bytes.insert (bytes.begin() + (long)at,
                              (std::uint8_t)interesting[below (sizeof (interesting) - 1)]);
                break;
            case 4:
                // Cuts the chunk at a random place, down to nothing when the place is 0.
                bytes.resize (at);
                break;
            default:
                // Changes one byte of the length field, so the length and the text disagree. A
                // chunk already cut below 8 bytes no longer has the whole field and is left as it
                // is.
                if (bytes.size() >= 8)
                    bytes[4 + below (4)] = (std::uint8_t)below (256);
                break;
            }
        }

        // A new instance for each round, so one round's result cannot hide or cause another's
        // failure.
        Instance instance;
        const auto result = instance.read (bytes.data(), (int)bytes.size());
        const auto context = "round " + std::to_string (round);
        ASSERT_EQ (instance.cells.writesOutside, 0) << context;
        ASSERT_TRUE (result.patternToLoad >= 1 && result.patternToLoad <= 16) << context;
        for (int pattern : result.restoredPatterns)
            ASSERT_TRUE (pattern >= 1 && pattern <= 16) << context;
        // Looks at all 19 blocks, not just the restored ones, since a mutated number may turn up
        // in any cell.
        for (float cell : instance.cells.cells)
            ASSERT_TRUE (std::isfinite (cell)) << context;
        expectMappingTablesInRange (instance.mappings, context);
        // The range checks above only record a failure. Leaving here keeps a single bad round from
        // being followed by thousands of others in the output.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST (HostChunkRoundTrip, AllSixteenPatterns)
{
    auto tree = makeStateTree();
    RecordingCells cells;
    for (int pattern = 1; pattern <= 16; ++pattern)
    {
        // The numerator is at most 161058, which a float holds exactly, and dividing by a power of
        // two loses nothing. So no two cells of the patterns share a value, and one that lands in
        // the wrong place is noticed.
        for (int c = 0; c < chunkCellsPerBlock; ++c)
            cells.set (pattern, c, (float)(pattern * 10000 + c) / 65536.0f);
        cells.set (pattern, 0, storedPatternNumber (pattern));
    }
    MidiMappingTable mappings;
    const auto chunk = writeChunk (tree, cells, mappings, 16);
    EXPECT_EQ (HostChunk::parse (chunk.getData(), (int)chunk.getSize())["patterns"].toString(),
               "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");

    Instance instance;
    const auto result = instance.read (chunk);
    EXPECT_EQ (result.patternToLoad, 16);
    EXPECT_EQ (result.restoredPatterns.size(), 16);
    for (int pattern = 1; pattern <= 16; ++pattern)
        EXPECT_EQ (instance.cells.block (pattern), cells.block (pattern)) << "pattern " << pattern;
    EXPECT_EQ (instance.cells.writesOutside, 0);
}

// The order matters because listeners of the tree react while the chunk is being applied. The test
// records the property changes as they arrive and compares them with the published reading order.
TEST (HostChunkReader, AppliesSettingsToTheStateTreeInItsOrder)
{
    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            order.push_back (property.toString());
        }
        std::vector<juce::String> order;
    } recorder;

    Instance instance;
    // Setting a property to the value it has sends no notice. "before" is no fallback, so every
    // setting the reader applies is a change and gets recorded. The names exist already, so the
    // loop does not alter the count it runs over.
    for (int i = 0; i < instance.tree.getNumProperties(); ++i)
        instance.tree.setProperty (instance.tree.getPropertyName (i), "before", nullptr);
    // Added after the preparation, so those writes are not part of the record.
    instance.tree.addListener (&recorder);
    instance.read (frame (chunkText ({})));
    instance.tree.removeListener (&recorder);

    std::vector<juce::String> expected;
    for (const auto& id : HostChunk::namedPropertiesInReadingOrder())
        expected.push_back (id.toString());
    // Within a track the device info is applied before the device id, unlike in the written text.
    for (int track = 1; track <= 8; ++track)
        for (const auto* family : { "automation-mode", "automation-midi-cc", "automation-midi-info",
                                    "automation-device-info", "automation-device-id" })
            expected.push_back (juce::String (family) + juce::String (track));
    EXPECT_EQ (recorder.order, expected);
}

//==============================================================================
// What the reader refuses: everything the writer never writes. A refused text is read as an
// empty chunk, the way the instance reads any chunk it cannot read.

namespace
{
/** The state an instance shows after reading a chunk: what a refused chunk leaves differs
    from what the chunk's own values would give in every field. */
struct ReadOutcome
{
    // Four values, one for each part the reader handles: the pattern to load, the settings, the
    // cells and the mappings. Both checks below ask for all four, so a chunk read halfway is
    // neither read nor refused.
    int patternToLoad = 0;
    juce::String latchMode;
    float cellOfPatternThree = 0.0f;
    int noteFunctionOf60 = 0;

    // The instance begins with values that belong to neither result where that is possible:
    // "latch-mode" 2 has to become 1 when refused and 3 when read. The cell and the mapping must
    // survive a refusal, so 0.25 and function 4 are what it leaves.
    static ReadOutcome of (const juce::MemoryBlock& chunk)
    {
        Instance instance;
        instance.tree.setProperty ("latch-mode", 2, nullptr);
        instance.cells.fill (3, 0.25f);
        instance.mappings.addMapping ({ 4, 60, -1 });
        const auto result = instance.read (chunk);
        return { result.patternToLoad, instance.tree["latch-mode"].toString(), instance.cells.getCell (3, 1),
                 instance.mappings.getNoteFunction (60) };
    }

    // Settings and pattern at their fallbacks, cells and mappings untouched: the same picture as
    // after an empty chunk.
    bool isRefused() const
    {
        return patternToLoad == 1 && latchMode == "1" && cellOfPatternThree == 0.25f && noteFunctionOf60 == 4;
    }

    // The values of readableText. Note 60 has no function any more because "mapping-count" is 0,
    // which clears the table.
    bool isRead() const
    {
        return patternToLoad == 4 && latchMode == "3" && cellOfPatternThree == 0.5f &&
               noteFunctionOf60 == MappingFunction::none;
    }
};

/** A chunk text with values that differ from every fallback, with `extra` inside its start
    tag and `before` and `after` around the element's start tag and end. */
juce::String readableText (const juce::String& before, const juce::String& extra, const juce::String& after)
{
    // The parts are joined without blanks, so `extra` must bring its own leading blank and `after`
    // has to close the tag.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + before +
           "<plugin-values latch-mode=\"3\" patternno=\"4\" mapping-count=\"0\" ptr:3:1=\"0.5\" "
           "patterns=\"3\"" +
           extra + after;
}

// The same frame as above, but for raw bytes. It does not pass through juce::String, so text that
// is no valid UTF-8 reaches the reader unchanged and the length is the plain number of bytes.
juce::MemoryBlock frameBytes (const std::string& text)
{
    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        out.writeInt ((int)text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
    }
    return chunk;
}
} // namespace

TEST (HostChunkReader, TextsTheWriterNeverWritesAreRefused)
{
    struct Row
    {
        const char* name;
        juce::String text;
    };
    // Each row carries one thing the reader must refuse, and the rest would read well. The
    // character references sit on the borders: 0, the first surrogate D800, and 1114112, which is
    // 0x110000 and so one past the last code point 10FFFF.
    const Row rows[] = {
        { "document type declaration with an entity",
          "<?xml version=\"1.0\"?> <!DOCTYPE plugin-values [ <!ENTITY four \"4\"> ]> "
          "<plugin-values latch-mode=\"3\" patternno=\"&four;\" mapping-count=\"0\" ptr:3:1=\"0.5\" "
          "patterns=\"3\"/>" },
        { "document type declaration alone", readableText ("<!DOCTYPE plugin-values> ", "", "/>") },
        { "entity never declared", readableText ("", " hold=\"&four;\"", "/>") },
        { "entity in capitals", readableText ("", " hold=\"&AMP;\"", "/>") },
        { "ampersand alone", readableText ("", " hold=\"a & b\"", "/>") },
        { "character reference to zero", readableText ("", " hold=\"&#0;\"", "/>") },
        { "character reference to a surrogate", readableText ("", " hold=\"&#xD800;\"", "/>") },
        { "character reference past the last code point", readableText ("", " hold=\"&#1114112;\"", "/>") },
        { "character reference without digits", readableText ("", " hold=\"&#;\"", "/>") },
        { "comment before the element", readableText ("<!-- saved --> ", "", "/>") },
        { "comment among the attributes", readableText ("", " <!-- x -->", "/>") },
        { "processing instruction", readableText ("<?other data?> ", "", "/>") },
        { "processing instruction among the attributes", readableText ("", " <?x y?>", "/>") },
        { "CDATA section", readableText ("", "", "><![CDATA[text]]></plugin-values>") },
        { "child element", readableText ("", "", "><a/></plugin-values>") },
        { "text content", readableText ("", "", ">text</plugin-values>") },
        { "end tag of another element", readableText ("", "", "></other>") },
        { "repeated attribute", readableText ("", " hold=\"1\" hold=\"1\"", "/>") },
        { "attribute without a value", readableText ("", " hold", "/>") },
        { "value without quotes", readableText ("", " hold=1", "/>") },
        { "less-than sign in a value", readableText ("", " hold=\"<\"", "/>") },
        { "control character in a value", readableText ("", " hold=\"\x01\"", "/>") },
        { "attributes without a blank between them", readableText ("", " hold=\"1\"mute=\"1\"", "/>") },
        { "element never closed", readableText ("", "", "") },
        { "second XML declaration", readableText ("<?xml version=\"1.0\"?> ", "", "/>") },
        { "byte order mark", juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + readableText ("", "", "/>") },
    };

    // The same chunk without the damage is read.
    ASSERT_TRUE (ReadOutcome::of (frame (readableText ("", "", "/>"))).isRead());

    for (const auto& row : rows)
    {
        // Refused means refused whole: values in front of the damage, such as "latch-mode" and
        // "patternno", must not have been applied.
        const auto outcome = ReadOutcome::of (frame (row.text));
        EXPECT_TRUE (outcome.isRefused())
            << row.name << ": pattern " << outcome.patternToLoad << ", latch-mode " << outcome.latchMode;
    }
}

TEST (HostChunkReader, FormsOfTheSameElementAreRead)
{
    struct Row
    {
        const char* name;
        juce::String text;
    };
    // Harmless variations the reader has to accept. In the row with unknown attributes, "ptr:3:01"
    // and "ptr:3" carry 0.9 and resemble the name of cell 1 of pattern 3, but names are matched as
    // they stand, so the cell must still be 0.5.
    const Row rows[] = {
        { "as the writer writes it", readableText ("", "", "/>") },
        { "without the XML declaration", "<plugin-values latch-mode=\"3\" patternno=\"4\" "
                                         "mapping-count=\"0\" ptr:3:1=\"0.5\" patterns=\"3\"/>" },
        { "blanks, tabs and line breaks around the parts",
          "\n <?xml version=\"1.0\"?>\r\n<plugin-values\tlatch-mode = '3'\n patternno=\"4\" "
          "mapping-count=\"0\" "
          "ptr:3:1=\"0.5\" patterns=\"3\" />\n" },
        { "an end tag instead of the empty-element form", readableText ("", "", "></plugin-values>") },
        { "another element name",
          "<values latch-mode=\"3\" patternno=\"4\" mapping-count=\"0\" ptr:3:1=\"0.5\" "
          "patterns=\"3\"/>" },
        { "predefined entities and character references",
          readableText ("", " automation-midi-info1=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x10437;\"",
                        "/>") },
        { "unknown attributes, a prefixed name among them",
          readableText ("", " base64:hold=\"AAAA\" other=\"x\" ptr:3:01=\"0.9\" ptr:3=\"0.9\"", "/>") },
        { "anything after the element", readableText ("", "", "/> trailing <!DOCTYPE x>") },
    };

    for (const auto& row : rows)
        EXPECT_TRUE (ReadOutcome::of (frame (row.text)).isRead()) << row.name;

    // Picks two rows by their position in the table, so a row inserted before them shifts these
    // indexes.
    Instance instance;
    instance.read (frame (rows[5].text));
    // &#65; is A and &#x42; is B; &#x10437; lies outside the basic plane and takes the four bytes
    // f0 90 90 b7.
    EXPECT_EQ (instance.tree["automation-midi-info1"].toString(),
               juce::String::fromUTF8 ("&<>\"'AB\xf0\x90\x90\xb7"));
    instance.read (frame (rows[6].text));
    // "base64:hold" is not taken for "hold", so the setting has its fallback.
    EXPECT_EQ (instance.tree["hold"].toString(), "0"); // fallback false
}

TEST (HostChunkReader, AttributeBytesThatAreNoUtf8ReadAsQuestionMarks)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // One question mark stands for each byte that belongs to no well-formed sequence, not one for
    // the whole sequence: the three bytes of an overlong form give three. The first literal is
    // split because the B after \xaf would otherwise be read as another hex digit.
    const Row rows[] = {
        { "overlong slash",
          "A\xc0\xaf"
          "B",
          "A??B" },
        { "overlong three-byte form", "\xe0\x80\xaf", "???" },
        { "surrogate half", "\xed\xa0\x80", "???" },
        { "past U+10FFFF", "\xf4\x90\x80\x80", "????" },
        { "lead bytes that start nothing", "\xf8\x88\x80\x80\x80\xff\xfe", "???????" },
        { "stray continuation byte",
          "\x80"
          "x",
          "?x" },
        { "lead byte before the closing quote", "ab\xe2\x82", "ab??" },
        { "four-byte lead cut short", "\xf0\x9f\x98", "???" },
        { "well-formed text", "\xc3\x9c \xe2\x82\xac \xf0\x9f\x8e\xb9",
          "\xc3\x9c \xe2\x82\xac \xf0\x9f\x8e\xb9" },
    };

    for (const auto& row : rows)
    {
        const auto text = "<plugin-values patternno=\"4\" automation-midi-info3=\"" + row.bytes + "\"/>";
        Instance instance;
        const auto result = instance.read (frameBytes (text));
        // A sequence cut short right before the closing quote must not swallow the quote. The
        // element would then never end, the chunk would be refused and the pattern would be 1.
        EXPECT_EQ (result.patternToLoad, 4) << row.name;
        const auto value = instance.tree["automation-midi-info3"].toString();
        EXPECT_EQ (value, juce::String::fromUTF8 (row.expected.data(), (int)row.expected.size())) << row.name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (value.toRawUTF8(), -1)) << row.name;
    }
}

TEST (HostChunkReader, TextLongerThanAnyChunkOfOursIsRefused)
{
    // A chunk of 16 full patterns is far below the limit; a text past it is refused without
    // being read, one just below it is read.
    const auto padded = [] (size_t textBytes)
    {
        // The padding goes into an attribute the reader does not know, so it alters the length and
        // nothing else.
        const auto start = readableText ("", " other=\"", "").toStdString();
        const std::string end = "\"/>";
        // The number of x characters is chosen so that the whole text has exactly textBytes bytes.
        // A number smaller than start and end together would wrap around.
        return frameBytes (start + std::string (textBytes - start.size() - end.size(), 'x') + end);
    };

    // The limit itself is still allowed and one byte more is not, so the comparison in the reader
    // is pinned exactly.
    EXPECT_TRUE (ReadOutcome::of (padded (HostChunk::maxTextBytes)).isRead());
    EXPECT_TRUE (ReadOutcome::of (padded (HostChunk::maxTextBytes + 1)).isRefused());
}

TEST (HostChunkReader, APatternListOfManyTokensCostsNoMoreThanSixteenPatterns)
{
    // Tokens that all name pattern 1 in different ways ("1_0", "1_1", ...: the leading
    // number counts): each would write the whole block again, and the last one decides what
    // the block holds.
    struct CountingCells final : public PatternCellAccess
    {
        float getCell (int, int) const noexcept override { return 0.0f; }
        void setCell (int block, int cell, float value) noexcept override
        {
            // Counts writes to any block and cell, as the amount of work is the point here. The
            // value is kept for cell 2 of pattern 1 alone, and -1 would mean it was never written.
            ++writes;
            if (block == 1 && cell == 2)
                cellTwo = value;
        }
        long writes = 0;
        float cellTwo = -1.0f;
    };

    juce::String list;
    for (int i = 0; i < 3000; ++i)
        list << "1_" << i << ",";
    // A second pattern at the very end shows that the long run before it neither ends the list
    // early nor hides what follows.
    list << "7";

    auto tree = makeStateTree();
    CountingCells cells;
    MidiMappingTable mappings;
    // Cells are looked up under the token as written, so "1_2999" has its own attribute with 0.75.
    // The 0.5 under plain "ptr:1:2" belongs to no token in the list and must not show.
    const juce::String lastToken ("1_2999");
    const auto chunk = frame (
        chunkText ({ { "ptr:1:2", "0.5" }, { "ptr:" + lastToken + ":2", "0.75" }, { "patterns", list } }));
    const auto result = HostChunk::read (chunk.getData(), (int)chunk.getSize(),
                                         { tree, nullptr, cells, mappings, testDefault });

    EXPECT_EQ (result.restoredPatterns, juce::Array<int> ({ 1, 7 }));
    EXPECT_FLOAT_EQ (cells.cellTwo, 0.75f);
    // Allows one pass over each of the two blocks with two writes to spare, 2 * 1061 = 2122.
    // Writing the block once per token would take more than three million.
    EXPECT_LE (cells.writes, 2 * (chunkCellsPerBlock + 2));
}

// "05" and "5" both name pattern 5, but their cells are looked up under different names. With
// "05,5" the last token finds ptr:5:1 and the cell is 0.5; with "5,05" it looks for ptr:05:1,
// finds nothing, and the cell is 0. Cell 0 gets the number 0.05 either way.
TEST (HostChunkReader, OnlyTheLastTokenNamingAPatternDecidesItsBlock)
{
    for (const auto& [list, expected] : { std::pair<const char*, float> { "05,5", 0.5f }, { "5,05", 0.0f } })
    {
        Instance instance;
        instance.read (frame (chunkText ({ { "ptr:5:1", "0.5" }, { "patterns", list } })));
        EXPECT_FLOAT_EQ (instance.cells.getCell (5, 1), expected) << list;
        EXPECT_FLOAT_EQ (instance.cells.getCell (5, 0), storedPatternNumber (5)) << list;
    }
}

//==============================================================================
// Texts that overflowed the stack of the framework's recursive XML parser. Each runs in a
// child process, so that a reader that crashes fails the test instead of ending the run.

struct HostileText
{
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must not occur twice.
    const char* name;
    std::string text;
};

// Only the name in test output: the texts run to megabytes.
void PrintTo (const HostileText& hostile, std::ostream* os)
{
    *os << hostile.name;
}

class HostChunkHostileText : public ::testing::TestWithParam<HostileText>
{
};

TEST_P (HostChunkHostileText, LeavesAWorkingInstance)
{
    // In this style the child starts the test program anew and runs this test up to the statement,
    // instead of going on from a copy of a process that may have other threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Built before the statement, so the child has nothing to do inside it but read the chunk and
    // report.
    const auto chunk = frameBytes (GetParam().text);
    // The child ends with 0 if the text was refused and with 3 if it was not. A crash ends it by a
    // signal, which is no exit with code 0, so all three outcomes are kept apart.
    EXPECT_EXIT (
        {
            const auto outcome = ReadOutcome::of (chunk);
            // _Exit: the child leaves without static destruction, so the chunk still alive on
            // this stack is no leak for JUCE's leak detector (on in the sanitizer tree).
            std::_Exit (outcome.isRefused() ? 0 : 3);
        },
        ::testing::ExitedWithCode (0), "");
}

namespace
{
// Opens elements and never closes them, so the depth grows with every repetition. A parser that
// calls itself for each level needs stack in proportion; 200000 levels of "<a>" take just 600000
// bytes of text.
std::string nested (const std::string& opening, int levels)
{
    std::string text =
        "<?xml version=\"1.0\"?> <plugin-values latch-mode=\"3\" patternno=\"4\" patterns=\"3\">";
    // One allocation up front for texts that run to megabytes.
    text.reserve (text.size() + opening.size() * (size_t)levels);
    for (int i = 0; i < levels; ++i)
        text += opening;
    return text;
}
} // namespace

// The first two define entities that contain themselves, directly or through each other, so
// expanding them has no end. In the last three a "</" stands inside a CDATA section, a comment or
// an instruction, where it closes nothing; counting it as an end tag would make the nesting look
// flat.
INSTANTIATE_TEST_SUITE_P (
    HostChunkReader, HostChunkHostileText,
    ::testing::Values (HostileText { "SelfReferringEntity",
                                     "<?xml version=\"1.0\"?> <!DOCTYPE x [ <!ENTITY a \"&a;&a;\"> ]> "
                                     "<plugin-values latch-mode=\"3\" patternno=\"&a;\"/>" },
                       HostileText { "NestedEntities",
                                     "<!DOCTYPE x [ <!ENTITY a \"&b;&b;\"> <!ENTITY b \"&a;&a;\"> ]> "
                                     "<plugin-values latch-mode=\"3\" patternno=\"&a;\"/>" },
                       HostileText { "PlainNesting", nested ("<a>", 200000) },
                       HostileText { "NestingBehindCdata", nested ("<a><![CDATA[</]]>", 200000) },
                       HostileText { "NestingBehindComments", nested ("<a><!--</-->", 200000) },
                       HostileText { "NestingBehindInstructions", nested ("<a><?p </?>", 200000) }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (HostChunkFormat, ListsCarryEveryInstanceSettingOfTheVocabularyOnce)
{
    // Comes before the first use of namedInfo, whose identifier pointer is followed below.
    buildVocabulary();
    std::set<juce::String> vocabulary;
    for (int n = 0; n < (int)NamedId::count; ++n)
    {
        const auto& info = namedInfo ((NamedId)n);
        // Settings of other scopes are not carried by the chunk, so they must not be expected in
        // its lists.
        if (info.scope != Scope::instance)
            continue;
        // One entry of the vocabulary stands for sixteen properties, so it is unfolded into the
        // names of channels 1..16 before the comparison.
        if ((NamedId)n == NamedId::midiThruChannel)
            for (int channel = 1; channel <= 16; ++channel)
                vocabulary.insert (midiThruChannel (channel).toString());
        else
            vocabulary.insert (info.identifier->toString());
    }

    // Pointers, so that both lists can go through the same checks without being copied.
    for (const auto* list :
         { &HostChunk::namedPropertiesInWritingOrder(), &HostChunk::namedPropertiesInReadingOrder() })
    {
        std::set<juce::String> names;
        for (const auto& id : *list)
            names.insert (id.toString());
        // A set drops repetitions, so equal sizes prove that no name is listed twice. The next
        // comparison then proves that none is missing and none is extra.
        EXPECT_EQ (names.size(), list->size());
        EXPECT_EQ (names, vocabulary);
    }

    // The reader applies "arp-transport" before "arp-range" and "changemode" right after the
    // settings that follow a global setting; the writer writes "changemode" last.
    const auto& writing = HostChunk::namedPropertiesInWritingOrder();
    // Both lists hold 41 names. Taking "changemode" from place 40 to 17 moves the sixteen channels
    // and the seven switches after them one place on, which is why "midi-thru-consumed" is at 40
    // here and at 39 in the writing order.
    const auto& reading = HostChunk::namedPropertiesInReadingOrder();
    EXPECT_EQ (writing[11].toString(), "arp-range");
    EXPECT_EQ (writing[40].toString(), "changemode");
    EXPECT_EQ (reading[11].toString(), "arp-transport");
    EXPECT_EQ (reading[12].toString(), "arp-range");
    EXPECT_EQ (reading[16].toString(), "octave-random-mode");
    EXPECT_EQ (reading[17].toString(), "changemode");
    EXPECT_EQ (reading[40].toString(), "midi-thru-consumed");
}

//==============================================================================
namespace
{
/** A store that sees every write as a pattern load on another thread would: after each
    one it notes whether the block is half restored (the placeholder octave in place, or
    some cells already new while others are still old). */
class LoadWatchingCells final : public PatternCellAccess
{
public:
    // 0.875 marks a cell as old. It must differ from all values the chunk gives and from the
    // placeholder 0.2, or look could not tell the two states apart.
    LoadWatchingCells() : cells ((size_t)(chunkBlockCount * chunkCellsPerBlock), 0.875f) {}

    float getCell (int block, int cell) const noexcept override { return cells[index (block, cell)]; }

    // A single cell is visible to others as soon as it is written, so the block is looked at after
    // each one. A reader that restored cell by cell would be caught at its second cell.
    void setCell (int block, int cell, float value) noexcept override
    {
        cells[index (block, cell)] = value;
        look();
    }

    // The cells change one at a time inside, but no look happens until the last is in place. An
    // implementation of the real interface must give the same promise to a load on another thread.
    void setBlock (int block, const float* values, int count) noexcept override
    {
        // Written whole: what a load sees is the block before or after.
        for (int cell = 0; cell < count; ++cell)
            cells[index (block, cell)] = values[cell];
        look();
    }

    // Looks that found block 5 in between. It has to stay 0 during the whole read.
    int halfRestoredLooks = 0;

private:
    static size_t index (int block, int cell) { return (size_t)(block * chunkCellsPerBlock + cell); }

    // Counts how many cells still hold the old value. All 1058 means the block is untouched and
    // none means it is done; a count in between is a half restored block. Cell 0 is not counted,
    // as it holds the pattern's number and not a value of its own.
    void look()
    {
        // The chunk gives every cell of block 5 a new value and an octave offset of 0.5.
        int oldCells = 0;
        for (int cell = 1; cell < chunkCellsPerBlock; ++cell)
            oldCells += cells[index (5, cell)] == 0.875f ? 1 : 0;
        // An exact comparison is right here: the placeholder is this very constant, and the
        // chunk's own octave value is 0.5.
        const bool placeholderOctave = cells[index (5, octaveOffsetCell)] == 0.2f;
        if (placeholderOctave || (oldCells > 0 && oldCells < chunkCellsPerBlock - 1))
            ++halfRestoredLooks;
    }

    std::vector<float> cells;
};
} // namespace

TEST (HostChunkReader, ABlockIsNeverSeenHalfRestored)
{
    // A restore once wrote the placeholder octave first and then the cells one by one: a
    // pattern switch on the audio thread in between played the pattern an octave low.
    std::vector<std::pair<juce::String, juce::String>> attributes { { "parametercount", "1059" } };
    // All 1059 cells are given, so none may keep the 0.875 that counts as old, and the octave
    // differs from the placeholder.
    for (int cell = 0; cell < chunkCellsPerBlock; ++cell)
        attributes.emplace_back ("ptr:5:" + juce::String (cell), cell == octaveOffsetCell ? "0.5" : "0.25");
    attributes.emplace_back ("patterns", "5");

    juce::ValueTree tree = makeStateTree();
    LoadWatchingCells cells;
    MidiMappingTable mappings;
    const auto chunk = frame (chunkText (attributes));
    HostChunk::read (chunk.getData(), (int)chunk.getSize(), { tree, nullptr, cells, mappings, testDefault });

    // A block never written would also give 0 here, so the two checks that follow make sure the
    // new values arrived.
    EXPECT_EQ (cells.halfRestoredLooks, 0);
    EXPECT_FLOAT_EQ (cells.getCell (5, 7), 0.25f);
    EXPECT_FLOAT_EQ (cells.getCell (5, octaveOffsetCell), 0.5f);
}

namespace
{
// appendValueText adds to the end of what is there, so each value gets a string of its own.
std::string writtenText (double value)
{
    std::string text;
    HostChunk::appendValueText (text, value);
    return text;
}
} // namespace

// The chunk writes its cells without the framework's stream, but must give the very text the
// framework gives (what hosts have in their projects): every branch of its choice (scientific,
// whole, 10..20 decimals), the borders between them, both zeros, ties of the rounding, and a
// spread of floats of every magnitude a cell can hold.
TEST (HostChunkValueText, IsTheFrameworksTextOfTheCellsDouble)
{
    // Picked by hand around the places where the form of the text changes, such as 1e-5 and 1e6,
    // together with the smallest and largest floats and both zeros.
    std::vector<float> cells = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1.0001e-5f,
                                 9.9999e-6f, 1e6f, -1e6f, 999999.0f, 999999.9f, 999999.94f, 1000001.0f,
                                 16777216.0f, 2147483520.0f, -2147483648.0f, 3.0e9f, 1e-40f, 1e-45f,
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::min(), 0.99999994f, 100000.5f, 12345.678f,
                                 -0.7086614f, 0.787401575f, 9.5f, 10.0f, 99.99f, 100.0f, 1000.0f, 10000.0f,
                                 100000.0f };

    // Whole numbers around every border, and the ties: values whose exact decimal expansion
    // ends in a 5 just past the decimals the framework keeps (j / 2^k).
    for (int v = -1100; v <= 1100; ++v)
        cells.push_back ((float)v);
    // Odd numerators over powers of two have a finite decimal expansion ending in 5. The
    // numerators stay below 2^24 (at most 1048639 and 498897), so the float holds the tie exactly
    // and does not round it away beforehand.
    for (int k = 1; k <= 40; ++k)
        for (int j = 1; j < 64; j += 2)
        {
            cells.push_back ((float)std::ldexp ((double)j, -k));
            cells.push_back ((float)std::ldexp ((double)(j + (1 << 20)), -k));
            cells.push_back (-(float)std::ldexp ((double)(j * 7919), -k));
        }
    // Decimal steps of the stored forms.
    for (const float divisor : { 10.0f, 12.0f, 16.0f, 100.0f, 127.0f, 200.0f, 1000.0f, 4095.0f, 10000.0f })
        for (int n = -300; n <= 4200; n += 7)
            cells.push_back ((float)n / divisor);

    std::mt19937 random (20261214u);
    for (int i = 0; i < 150000; ++i)
    {
        // Every float bit pattern but NaN and the infinities, weighted to no magnitude.
        std::uint32_t bits = random();
        // An exponent of all ones means NaN or infinity. The writer turns those into zero before
        // they become text, so they are no case for this comparison.
        if ((bits & 0x7f800000u) == 0x7f800000u)
            continue;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        cells.push_back (f);
    }
    std::uniform_real_distribution<float> spread (-2.0e6f, 2.0e6f);
    for (int i = 0; i < 50000; ++i)
    {
        const float f = spread (random);
        cells.push_back (f);
        // The same number scaled into -2..2, the range where ordinary cell values lie and where
        // the choice of decimals matters.
        cells.push_back (f / 1.0e6f);
    }

    int mismatches = 0;
    for (const float cell : cells)
    {
        const double value = (double)cell;
        // The reference is made at run time by the framework the test is built with, not stored.
        // If the framework changes its number text, this test says so.
        const auto expected = juce::var (value).toString().toStdString();
        const auto actual = writtenText (value);
        // The count goes up on each mismatch, but only the first ten are printed. The value is
        // shown in hexadecimal, which is exact, so it can be put into the hand-picked list as it
        // is.
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << value << ": framework \"" << expected << "\", written \"" << actual << "\"";
    }
    EXPECT_EQ (mismatches, 0) << "of " << cells.size() << " values";
}

// A host's own thread restores the pattern blocks alone (the processor hands the rest to
// the message thread): for any chunk, they and the pattern to load must be what the whole
// reader makes of it, into a store that held something else before.
TEST (HostChunkReader, ThePatternPartAloneRestoresTheBlocksAndThePatternTheWholeReaderRestores)
{
    auto tree = makeStateTree();
    RecordingCells source;
    for (int pattern : { 2, 7, 12 })
    {
        for (int c = 0; c < chunkCellsPerBlock; ++c)
            source.set (pattern, c, (float)(pattern * 3000 + c) / 65536.0f);
        source.set (pattern, 0, storedPatternNumber (pattern));
    }
    MidiMappingTable mappings;
    mappings.addMapping ({ 3, -1, 20 });
    const auto valid = writeChunk (tree, source, mappings, 7);
    const auto* validBytes = static_cast<const std::uint8_t*> (valid.getData());

    // Holds the good chunk first, then three hand-made texts, then 300 mutations. The good one has
    // to stay in front, because the mutations start from it.
    std::vector<std::vector<std::uint8_t>> chunks;
    chunks.emplace_back (validBytes, validBytes + valid.getSize());
    // A short count with a repeated and an impossible pattern, an empty list with an impossible
    // "patternno", and a text that breaks off.
    for (const auto& text : { chunkText ({ { "parametercount", "3" }, { "ptr:4:1", "0.25" }, { "patterns", "4,99,4" },
                                           { "patternno", "4" } }),
                              chunkText ({ { "patterns", "" }, { "patternno", "17" } }),
                              juce::String ("<plugin-values") })
    {
        const auto framed = frame (text);
        const auto* bytes = static_cast<const std::uint8_t*> (framed.getData());
        chunks.emplace_back (bytes, bytes + framed.getSize());
    }

    std::mt19937 random (20261216);
    auto below = [&] (size_t n) { return (size_t)std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    for (int round = 0; round < 300; ++round)
    {
        // A copy of the good chunk, so the mutations of different rounds do not add up and adding
        // to the vector does not disturb it.
        auto bytes = chunks.front();
        for (int m = 0, count = 1 + (int)below (6); m < count; ++m)
        {
            // No check for an empty chunk is needed here: six mutations remove at most 186 bytes,
            // and three full patterns take far more than that.
            const size_t at = below (bytes.size());
            if (below (2) == 0)
                bytes[at] = (std::uint8_t)below (256);
            else
                bytes.erase (bytes.begin() + (long)at, bytes.begin() + (long)std::min (bytes.size(), at + below (32)));
        }
        chunks.push_back (std::move (bytes));
    }

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const auto& bytes = chunks[i];
        const auto context = "chunk " + std::to_string (i);

        // Both stores are given the same contents, with another value for each pattern, 0.5625 for
        // pattern 4. A block that one reader touches and the other leaves then shows up in the
        // comparison.
        Instance whole;
        RecordingCells alone;
        for (int pattern = 1; pattern <= 16; ++pattern)
        {
            whole.cells.fill (pattern, 0.5f + (float)pattern / 64.0f);
            alone.fill (pattern, 0.5f + (float)pattern / 64.0f);
        }

        const auto expected = whole.read (bytes.data(), (int)bytes.size());
        const auto result = HostChunk::readPatterns (bytes.data(), (int)bytes.size(), alone);

        ASSERT_EQ (result.applied, expected.applied) << context;
        ASSERT_EQ (result.patternToLoad, expected.patternToLoad) << context;
        ASSERT_EQ (result.restoredPatterns, expected.restoredPatterns) << context;
        // The pattern part has no table to write to, so it must not report the mappings as
        // replaced even where the whole reader does.
        ASSERT_FALSE (result.mappingsReplaced) << context;
        // Compares all 19 blocks at once, so patterns the chunk does not name must have been kept
        // alike as well. A NaN would not equal itself and would fail here too.
        ASSERT_EQ (alone.cells, whole.cells.cells) << context;
        ASSERT_EQ (alone.writesOutside, 0) << context;
    }

    // The valid chunk's own patterns came back, and the one it names is loaded.
    RecordingCells restored;
    const auto result = HostChunk::readPatterns (valid.getData(), (int)valid.getSize(), restored);
    EXPECT_EQ (result.patternToLoad, 7);
    for (int pattern : { 2, 7, 12 })
        EXPECT_EQ (restored.block (pattern), source.block (pattern)) << "pattern " << pattern;

    // Zero bytes restore nothing, as the whole reader.
    EXPECT_FALSE (HostChunk::readPatterns ("", 0, restored).applied);
}

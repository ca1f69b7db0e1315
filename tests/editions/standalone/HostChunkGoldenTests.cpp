// The host chunk's bytes as hosts keep them in projects and presets. The reference files
// under data/ were written by the chunk writer as it first shipped; whatever the writer
// becomes, it must lay out the same bytes for the same instance.
//
// To write the reference files anew (only when the format is meant to change, which it
// never should): VARNIX_WRITE_GOLDEN_CHUNKS=1 varnix_standalone_tests --gtest_filter='HostChunkGolden*'
#include "processor/HostChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace varnix;

namespace
{
constexpr int blockCount = 19;
constexpr int cellsPerBlock = 1059;

class GoldenCells final : public PatternCellAccess
{
public:
    GoldenCells() : cells ((size_t)(blockCount * cellsPerBlock), 0.0f) {}

    float getCell (int block, int cell) const noexcept override
    {
        return cells[(size_t)(block * cellsPerBlock + cell)];
    }

    void setCell (int block, int cell, float value) noexcept override
    {
        cells[(size_t)(block * cellsPerBlock + cell)] = value;
    }

    std::vector<float> cells;
};

juce::File goldenFile (const char* name)
{
    return juce::File (VARNIX_STANDALONE_TEST_DATA).getChildFile (name);
}

juce::MemoryBlock writeChunk (const juce::ValueTree& tree, const GoldenCells& cells,
                              MidiMappingTable& mappings, int currentPattern)
{
    juce::MemoryBlock chunk;
    HostChunk::write ({ tree, cells, mappings, currentPattern }, chunk);
    return chunk;
}

/** Compares with the reference file, or writes it when asked to. */
void expectGoldenBytes (const juce::MemoryBlock& chunk, const char* name)
{
    const auto file = goldenFile (name);
    if (std::getenv ("VARNIX_WRITE_GOLDEN_CHUNKS") != nullptr)
    {
        ASSERT_TRUE (file.replaceWithData (chunk.getData(), chunk.getSize())) << file.getFullPathName();
    }

    juce::MemoryBlock golden;
    ASSERT_TRUE (file.loadFileAsData (golden)) << file.getFullPathName();
    ASSERT_EQ (chunk.getSize(), golden.getSize()) << name;

    const auto* actual = static_cast<const char*> (chunk.getData());
    const auto* expected = static_cast<const char*> (golden.getData());
    for (size_t i = 0; i < golden.getSize(); ++i)
    {
        if (actual[i] != expected[i])
        {
            const size_t from = i < 40 ? 0 : i - 40;
            FAIL() << name << ": first difference at byte " << i << "\n  expected: "
                   << std::string (expected + from, std::min (golden.getSize() - from, (size_t)100))
                   << "\n  actual:   "
                   << std::string (actual + from, std::min (chunk.getSize() - from, (size_t)100));
        }
    }
}

/** Every instance setting the chunk carries, in values of every kind the tree can hold. */
juce::ValueTree fullStateTree()
{
    juce::ValueTree tree ("vt");
    int n = 0;
    for (const auto& id : HostChunk::namedPropertiesInWritingOrder())
        tree.setProperty (id, n++ % 3, nullptr);

    tree.setProperty ("hold", true, nullptr);
    tree.setProperty ("mute", false, nullptr);
    tree.setProperty ("latch-mode", 2, nullptr);
    tree.setProperty ("transpose-mode", "2", nullptr);
    tree.setProperty ("pitchbend-up-range", 12, nullptr);
    tree.setProperty ("pitchbend-down-range", (juce::int64)-5000000000LL, nullptr);
    tree.setProperty ("octave-random-mode", 0.1, nullptr);
    tree.setProperty ("changemode", 1.0, nullptr);
    tree.removeProperty ("midi-thru-consumed", nullptr); // written as an empty text

    const char* const texts[] = {
        "Cutoff & Resonance \"Q\" <1>",
        "\xc3\x9cml\xc3\xa4ut \xe2\x80\x93 \xe2\x98\x83 \xf0\x9d\x84\x9e", // non-ASCII, one outside the BMP
        "line\nbreak\ttab\rreturn",
        "apostrophe's {set}|~ [x] 50% $5 @home #1 a/b \\ ^`",
        "",
        "usb:1-2.3",
        "\x01\x1f\x7f",
        "   spaces   ",
    };
    for (int track = 1; track <= 8; ++track)
    {
        const juce::String t (track);
        tree.setProperty ("automation-mode" + t, track % 3, nullptr);
        tree.setProperty ("automation-midi-cc" + t, track * 17 - 1, nullptr);
        tree.setProperty ("automation-midi-info" + t, juce::String::fromUTF8 (texts[track - 1]), nullptr);
        tree.setProperty ("automation-device-id" + t, juce::String::fromUTF8 (texts[(track + 3) % 8]),
                          nullptr);
        tree.setProperty ("automation-device-info" + t, "Device " + t, nullptr);
    }
    // A value the tree can only hold as bytes is written base64-encoded under a prefixed name.
    const char raw[] = { 0, 1, 2, (char)0xff, 'x' };
    tree.setProperty ("automation-device-info8", juce::var (juce::MemoryBlock (raw, sizeof (raw))), nullptr);
    return tree;
}

/** Sixteen full patterns: a spread of ordinary values and every text form a double can take. */
void fillAllPatterns (GoldenCells& cells)
{
    std::uint32_t seed = 12345u;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };

    for (int pattern = 1; pattern <= 16; ++pattern)
    {
        for (int c = 0; c < cellsPerBlock; ++c)
        {
            const auto r = next();
            float value = 0.0f;
            switch (r % 4)
            {
            case 0:
                value = (float)(r >> 8) / 16777216.0f; // 0..1 with full float precision
                break;
            case 1:
                value = (float)((r >> 8) % 128) / 127.0f;
                break;
            case 2:
                value = (float)((r >> 8) % 201) / 100.0f - 1.0f;
                break;
            default:
                value = (float)((r >> 8) % 5); // whole numbers
                break;
            }
            cells.setCell (pattern, c, value);
        }
        cells.setCell (pattern, 0, (float)pattern / 100.0f);
    }

    const float specials[] = { 0.0f,
                               -0.0f,
                               1.0f,
                               0.1f,
                               1e-6f,
                               -2.5e-7f,
                               1e-40f, // subnormal
                               1234567.0f,
                               -9876543.0f,
                               3.0e38f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               0.99999994f,
                               100000.5f,
                               999999.9f };
    int cell = 1;
    for (int pattern = 1; pattern <= 16; ++pattern)
        for (float value : specials)
            cells.setCell (pattern, cell++, value);
}
} // namespace

TEST (HostChunkGolden, SixteenFullPatternsWithSettingsAndMappings)
{
    const auto tree = fullStateTree();
    GoldenCells cells;
    fillAllPatterns (cells);
    cells.setCell (17, 0, 0.5f); // the processor's own blocks are never written
    cells.setCell (0, 0, 0.5f);
    MidiMappingTable mappings;
    mappings.addMapping ({ 3, -1, 20 });
    mappings.addMapping ({ 9, 60, -1 });
    mappings.addMapping ({ 21, 72, 7 });

    expectGoldenBytes (writeChunk (tree, cells, mappings, 7), "sixteen-patterns.chunk");
}

TEST (HostChunkGolden, SomePatternsFilled)
{
    const auto tree = fullStateTree();
    GoldenCells cells;
    fillAllPatterns (cells);
    for (int pattern : { 1, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15 })
        cells.setCell (pattern, 0, 0.0f); // not filled: left out of the chunk
    cells.setCell (13, 0, -0.13f);
    MidiMappingTable mappings;
    mappings.addMapping ({ 2, 0, 0 });

    expectGoldenBytes (writeChunk (tree, cells, mappings, 16), "some-patterns.chunk");
}

TEST (HostChunkGolden, FreshInstance)
{
    juce::ValueTree tree ("vt");
    for (const auto& id : HostChunk::namedPropertiesInWritingOrder())
        tree.setProperty (id, 1, nullptr);
    for (const auto* id : { "hold", "mute", "mute_note", "mute_automation" })
        tree.setProperty (id, false, nullptr);
    for (int track = 1; track <= 8; ++track)
    {
        const juce::String t (track);
        tree.setProperty ("automation-mode" + t, 1, nullptr);
        tree.setProperty ("automation-midi-cc" + t, 0, nullptr);
        for (const auto* family :
             { "automation-midi-info", "automation-device-id", "automation-device-info" })
            tree.setProperty (family + t, juce::String(), nullptr);
    }

    GoldenCells cells;
    MidiMappingTable mappings;
    expectGoldenBytes (writeChunk (tree, cells, mappings, 1), "fresh-instance.chunk");
}

TEST (HostChunkGolden, EmptyStateTree)
{
    // Every property absent: each is written as an empty text.
    GoldenCells cells;
    MidiMappingTable mappings;
    expectGoldenBytes (writeChunk (juce::ValueTree ("vt"), cells, mappings, 0), "empty-tree.chunk");
}

#pragma once

#include "engine/MidiMapping.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace varnix
{
/** The pattern-store cells as the host chunk reads and writes them: blocks of 1059 float
    cells in stored form. A write is one atomic 32-bit exchange; a read is a plain load. */
class PatternCellAccess
{
public:
    virtual ~PatternCellAccess() = default;

    virtual float getCell (int block, int cell) const noexcept = 0;
    virtual void setCell (int block, int cell, float value) noexcept = 0;

    /** The first `count` cells of a block at once. A store that other threads load
        patterns from overrides this so that they never see the block half written. */
    virtual void setBlock (int block, const float* values, int count) noexcept
    {
        for (int cell = 0; cell < count; ++cell)
            setCell (block, cell, values[cell]);
    }
};

/** Adapts any store with get (block, cell) and set (block, cell, value), such as the
    processor's PatternStore, without this library having to link it. */
template <typename Store> class StoreCellAccess final : public PatternCellAccess
{
public:
    explicit StoreCellAccess (Store& storeToUse) noexcept : store (storeToUse) {}

    float getCell (int block, int cell) const noexcept override { return store.get (block, cell); }
    void setCell (int block, int cell, float value) noexcept override { store.set (block, cell, value); }

private:
    Store& store;
};

/** The stand-alone edition's state in the host's project: one byte block made of "VC2!", the
    32-bit length of the text, the one-line XML of a flat "plugin-values" element and a zero
    byte, laid out exactly as the framework's XML wrapping lays out the tree's XML.

    Hosts keep these chunks in projects and presets for years, so the attribute names, their
    order and the text forms of the values never change. A chunk handed back by a host is
    outside input: whatever it holds, reading it addresses only user patterns 1..16, cells
    0..1058 and mapping functions 2..21, takes time linear in its size and never recurses.

    Both directions work on the text directly, in one pass each: a full instance has some
    17000 attributes, too many for the framework's trees and XML elements, whose property
    lookups are linear.

    Message thread (whichever thread the host calls the state operations on); never the audio
    thread: both directions allocate and touch the state tree. */
namespace HostChunk
{
    /** The type of the chunk's tree. */
    extern const juce::Identifier treeType; // "plugin-values"

    /** The framework's mark of a wrapped XML text, the chunk's first four bytes. */
    constexpr std::uint32_t magicNumber = 0x21324356; // "VC2!"

    constexpr int cellCount = 1059; // cells of a pattern block
    constexpr int firstPattern = 1;
    constexpr int lastPattern = 16;
    constexpr int maxMappedFunctions = MappingFunction::last - MappingFunction::first + 1;

    /** The longest text the reader accepts. The writer's largest text, 16 full patterns with
        the longest number texts, is under 700 KB; settings texts add little. A longer text
        is no chunk of ours and is read as an empty one, so that a damaged or hostile chunk
        cannot keep the message thread busy. */
    constexpr size_t maxTextBytes = 8 * 1024 * 1024;

    /** The longest chunk of ours: the magic number and length, the longest text the reader
        accepts, its zero byte. What carries a chunk (a host format's state text) can be
        refused past it before anything is allocated. */
    constexpr size_t maxChunkBytes = 8 + maxTextBytes + 1;

    /** The 41 per-instance settings copied from the state tree, in writing order. */
    const std::array<juce::Identifier, 41>& namedPropertiesInWritingOrder();

    /** The same 41 in the order the reader applies them to the state tree. */
    const std::array<juce::Identifier, 41>& namedPropertiesInReadingOrder();

    /** What the writer takes from the instance. */
    struct Source
    {
        /** The processor's state tree; an absent property is written as an empty text. */
        const juce::ValueTree& stateTree;
        const PatternCellAccess& patterns;
        /** Not const only because looking a function record up may create it. */
        MidiMappingTable& mappings;
        /** The pattern last applied by loadPattern (0 before the first load). */
        int currentPattern = 0;
    };

    /** Appends the text of a double exactly as the framework writes it (juce::var's text of
        a double, the form XML attributes and the chunk's cells take), without its stream and
        allocations. Finite values; the chunk writes a cell that holds none as 0. */
    void appendValueText (std::string& text, double value);

    /** The chunk bytes of the instance. The processor stores an edited current pattern
        first when instant_pattern_save asks for it; this only copies. Replaces what the
        destination held. */
    void write (Source source, juce::MemoryBlock& destination);

    /** The "plugin-values" tree that write's chunk carries, every value as its text. */
    juce::ValueTree createTree (Source source);

    /** The tree a chunk carries, or an invalid tree when the bytes are no chunk: too short, a
        wrong magic number, a stored length of 0 or less, or a text the reader refuses. */
    juce::ValueTree parse (const void* data, int sizeInBytes);

    /** What the reader changes in the instance. */
    struct Target
    {
        /** The processor's state tree: each write reaches the engine through its listener. */
        juce::ValueTree& stateTree;
        juce::UndoManager* undoManager = nullptr;
        PatternCellAccess& patterns;
        MidiMappingTable& mappings;
        /** The processor's getDefaultValue: the fallback of the settings that follow a global
            setting ("keyboard-scale-mode" … "octave-random-mode") and of "changemode". */
        std::function<juce::var (const juce::Identifier&)> defaultValueFor;
    };

    struct ReadResult
    {
        /** False only for a chunk of 0 bytes, which changes nothing at all. */
        bool applied = false;
        /** The pattern the processor loads next (1..16), without storing the current one. */
        int patternToLoad = 1;
        /** True when the mapping table was cleared and refilled from the chunk. */
        bool mappingsReplaced = false;
        /** The patterns whose blocks were written, each once, in the order the chunk first
            names them. */
        juce::Array<int> restoredPatterns;
    };

    /** Restores the settings, the automation targets, the mappings (when the chunk counts
        them) and the listed pattern blocks. The processor then counts the filled patterns and
        loads result.patternToLoad.

        The text is refused, and the chunk read as an empty one (every setting takes its
        fallback, no pattern block and no mapping changes, pattern 1 is loaded), when it is
        longer than maxTextBytes or holds anything the writer never writes: a document type
        declaration, entities other than the five predefined ones and character references,
        comments, processing instructions other than the XML declaration, CDATA, child
        elements, text content, a repeated attribute or broken syntax. Bytes that are no
        UTF-8 inside an attribute value read as "?". */
    ReadResult read (const void* data, int sizeInBytes, Target target);

    /** The pattern part of read alone: the listed pattern blocks, written as read writes
        them, and the pattern to load. The settings, the automation targets and the mappings
        are left alone (mappingsReplaced stays false). Touches neither the state tree nor
        anything of the message thread's, so a host's own thread may run it. */
    ReadResult readPatterns (const void* data, int sizeInBytes, PatternCellAccess& patterns);
} // namespace HostChunk
} // namespace varnix

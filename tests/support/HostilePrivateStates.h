#pragma once

// Private data of the framework's VST3 state trailer, as the wrapper writes it and as a
// damaged or hostile project may hold it, in the framework's binary value-tree form.

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

namespace varnix::test
{
/** What the wrapper writes: the tree "JUCEPrivateData" with its one property "Bypass". */
inline juce::MemoryBlock wrapperPrivateState (bool bypass)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypass, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The tree type and then the rest as the caller writes it. */
template <typename Writer>
juce::MemoryBlock privateStateWith (Writer&& writeRest)
{
    juce::MemoryOutputStream out;
    out.writeString ("JUCEPrivateData");
    writeRest (out);
    return out.getMemoryBlock();
}

/** Children nested `depth` deep below the root, each with no property. */
inline juce::MemoryBlock nestedChildren (int depth)
{
    return privateStateWith (
        [depth] (juce::OutputStream& out)
        {
            out.writeCompressedInt (0); // the root's properties
            out.writeCompressedInt (1); // its one child
            for (int level = 1; level <= depth; ++level)
            {
                out.writeString ("c");
                out.writeCompressedInt (0);
                out.writeCompressedInt (level < depth ? 1 : 0);
            }
        });
}

/** "Bypass" holding arrays nested `depth` deep, each a size, the array marker (7) and one
    element; the innermost holds true. */
inline juce::MemoryBlock nestedArrays (int depth)
{
    return privateStateWith (
        [depth] (juce::OutputStream& out)
        {
            out.writeCompressedInt (1);
            out.writeString ("Bypass");
            for (int level = 0; level < depth; ++level)
            {
                out.writeCompressedInt (3); // the framework's reader does not check an array's size
                out.writeByte (7);
                out.writeCompressedInt (1);
            }
            out.writeCompressedInt (1);
            out.writeByte (2); // true
            out.writeCompressedInt (0);
        });
}

/** A property count and a child count as given, with up to three "Bypass" properties between. */
inline juce::MemoryBlock withCounts (int properties, int children)
{
    return privateStateWith (
        [=] (juce::OutputStream& out)
        {
            out.writeCompressedInt (properties);
            for (int i = 0; i < std::min (properties, 3); ++i)
            {
                out.writeString ("Bypass");
                out.writeCompressedInt (1);
                out.writeByte (2); // true
            }
            out.writeCompressedInt (children);
        });
}
} // namespace varnix::test

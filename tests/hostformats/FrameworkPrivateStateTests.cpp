// The bounded reader of the framework's private state in the VST3 state trailer: what the
// wrapper writes is read, anything else is refused whole, quickly and without recursion.

#include "hostformats/FrameworkPrivateState.h"
#include "support/HostilePrivateStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
// The copy is freed on return, so the returned state must hold nothing that points into the bytes
// it was read from.
FrameworkPrivateState read (const juce::MemoryBlock& block)
{
    // A copy of exactly the block's size, so that a read past its end shows under the
    // address sanitizer.
    std::vector<char> bytes ((const char*)block.getData(), (const char*)block.getData() + block.getSize());
    // For an empty block the vector is empty too: the reader gets size 0 and a pointer that may be
    // null.
    return readFrameworkPrivateState (bytes.data(), bytes.size());
}

// The returned block is exactly as long as what was written, without the spare room the stream
// keeps while it grows. The trailing-byte and cut rows depend on exact lengths.
juce::MemoryBlock written (const std::function<void (juce::OutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}
} // namespace

TEST (FrameworkPrivateState, WhatTheWrapperWritesIsRead)
{
    // Both values, since a reader that always reported false would pass with the first alone.
    for (const bool bypass : { false, true })
    {
        const auto state = read (wrapperPrivateState (bypass));
        EXPECT_TRUE (state.readable) << state.problem;
        EXPECT_EQ (state.bypass, bypass);
    }

    // A tree without properties, and the simple number types the framework may write.
    const auto empty = read (privateStateWith ([] (juce::OutputStream& out)
                                               { out.writeCompressedInt (0), out.writeCompressedInt (0); }));
    // A missing Bypass is no error: it reads as off but readable, whereas a refusal is off and not
    // readable.
    EXPECT_TRUE (empty.readable);
    EXPECT_FALSE (empty.bypass);

    // The last two values catch a reader that narrows to int: the low 32 bits of 2^40 are all zero
    // and 0.5 truncates to 0, so either would wrongly read as off.
    for (const juce::var& value : { juce::var (1), juce::var (0), juce::var ((juce::int64)1 << 40), juce::var (0.5) })
    {
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", value, nullptr);
        const auto state = read (written ([&] (juce::OutputStream& out) { tree.writeToStream (out); }));
        EXPECT_TRUE (state.readable) << value.toString();
        EXPECT_EQ (state.bypass, (double)value != 0.0) << value.toString();
    }
}

TEST (FrameworkPrivateState, AnythingElseIsRefusedWholeWithBypassOff)
{
    // Bypass is on here, so a reader that kept the flag it had found before meeting the error
    // would fail the rows cut from this block or extended from it.
    const auto wellFormed = wrapperPrivateState (true);
    // The size must not exceed the block's, as that many bytes are copied. The type takes 15
    // letters and a zero, 16 bytes, so a cut at 10 leaves it unterminated. The property count
    // takes two more, so a cut at 20 ends after the "By" of "Bypass".
    const auto cut = [&] (size_t size) { return juce::MemoryBlock (wellFormed.getData(), size); };
    const auto tree = [] (const juce::String& type, const juce::Identifier& name, const juce::var& value)
    {
        juce::ValueTree t (type);
        t.setProperty (name, value, nullptr);
        return written ([&] (juce::OutputStream& out) { t.writeToStream (out); });
    };
    auto trailing = wellFormed;
    trailing.append ("x", 1);

    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const std::vector<Row> rows {
        { "children nested 100,000 deep", nestedChildren (100000) },
        { "one child", nestedChildren (1) },
        { "arrays nested 100,000 deep", nestedArrays (100000) },
        { "property count 7,946,753", withCounts (7946753, 0) },
        { "property count 2^31-1", withCounts (0x7fffffff, 0) },
        { "negative property count", withCounts (-1, 0) },
        { "the property twice", withCounts (2, 0) },
        { "child count 2^31-1", withCounts (1, 0x7fffffff) },
        { "another tree type", tree ("JUCEPrivateDatb", "Bypass", true) },
        { "an unknown property", tree ("JUCEPrivateData", "Bypasz", true) },
        { "a text value", tree ("JUCEPrivateData", "Bypass", "yes") },
        { "an infinite number", tree ("JUCEPrivateData", "Bypass", std::numeric_limits<double>::infinity()) },
        { "bytes after the end", trailing },
        { "no type's end", cut (10) },
        { "cut inside the name", cut (20) },
        { "cut inside the value", cut (wellFormed.getSize() - 2) },
        { "cut before the child count", cut (wellFormed.getSize() - 1) },
        { "empty", juce::MemoryBlock() },
        { "a count of five bytes",
          privateStateWith ([] (juce::OutputStream& out) { out.writeByte (5), out.writeInt (1), out.writeByte (0); }) },
        { "a value size past the end",
          privateStateWith (
              [] (juce::OutputStream& out)
              {
                  out.writeCompressedInt (1);
                  out.writeString ("Bypass");
                  // The value claims 2^31-1 bytes but one follows, so the size has to be checked
                  // against what is left before it is used.
                  out.writeCompressedInt (0x7fffffff);
                  out.writeByte (2);
              }) },
        { "a boolean with a payload",
          privateStateWith (
              [] (juce::OutputStream& out)
              {
                  out.writeCompressedInt (1);
                  out.writeString ("Bypass");
                  // The size is honest, the marker and one more byte, and the tree is complete.
                  // Only the rule that a boolean is its marker alone can refuse this row.
                  out.writeCompressedInt (2);
                  out.writeByte (2);
                  out.writeByte (1);
                  out.writeCompressedInt (0);
              }) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto state = read (row.bytes);
        EXPECT_FALSE (state.readable);
        // This must hold even where the bytes carry a true Bypass, as in the row cut just before
        // the child count.
        EXPECT_FALSE (state.bypass);
        EXPECT_TRUE (state.problem.isNotEmpty());
    }

    // Called directly, because the helper would replace the null pointer with a copy: a null
    // pointer is refused even when the size claims 16 bytes.
    EXPECT_FALSE (readFrameworkPrivateState (nullptr, 16).readable);
}

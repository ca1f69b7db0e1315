// The check of the LV2 state text ("SIZE.DATA", the framework's base64) before the framework
// decodes it: what the framework writes is read back byte for byte, a size field that lies
// is refused before anything is allocated (under the address sanitizer a decoder that
// believed "-1." or "2000000000." would abort the program, in a release build throw or take
// gigabytes).

#include "processor/HostChunk.h"
#include "hostformats/Lv2StateText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace varnix;

namespace
{
Lv2StateText read (const std::string& text)
{
    // A copy of exactly the text's size, without a closing zero byte, so that a read past
    // its end shows under the address sanitizer.
    std::vector<char> bytes (text.begin(), text.end());
    return readLv2StateText (bytes.data(), bytes.size());
}

juce::MemoryBlock randomBlock (size_t size, unsigned seed)
{
    std::mt19937 random (seed);
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (random() & 0xff);
    return block;
}

std::string encoded (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding().toStdString();
}

/** The same bytes (the framework's own comparison hands memcmp no pointer for empty blocks). */
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

/** The text of a block with its size field replaced. */
std::string withSizeField (const juce::MemoryBlock& block, const std::string& size)
{
    const auto text = encoded (block);
    return size + text.substr (text.find ('.'));
}
} // namespace

TEST (Lv2StateText, WhatTheFrameworkWritesIsReadByteForByte)
{
    for (const size_t size : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 4097 })
    {
        const auto block = randomBlock (size, (unsigned) size);
        const auto text = encoded (block);

        const auto state = read (text);
        ASSERT_TRUE (state.readable) << size << ": " << state.problem;
        EXPECT_TRUE (sameBytes (state.chunk, block)) << size;

        // Hosts may count the closing zero byte, and a text ends at the first one.
        const auto withZero = readLv2StateText (text.c_str(), text.size() + 1);
        EXPECT_TRUE (withZero.readable && sameBytes (withZero.chunk, block)) << size;
    }

    // A chunk of ours as the plug-in writes it.
    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt ((int) HostChunk::magicNumber);
        out.writeInt (26);
        out << "<plugin-values patternno=\"5\"/>";
        out.writeByte (0);
    }
    const auto state = read (encoded (chunk));
    ASSERT_TRUE (state.readable) << state.problem;
    EXPECT_TRUE (sameBytes (state.chunk, chunk));
}

TEST (Lv2StateText, ASizeFieldThatLiesIsRefusedBeforeAnythingIsAllocated)
{
    const auto block = randomBlock (48, 7);
    const auto text = encoded (block); // "48." and 64 characters

    struct Row
    {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        { "size -1", withSizeField (block, "-1") },
        { "size -100", withSizeField (block, "-100") },
        { "a 21-digit size", withSizeField (block, "123456789012345678901") },
        { "size 10^20", withSizeField (block, "100000000000000000000") },
        { "size 2000000000", withSizeField (block, "2000000000") },
        { "size 2^32 + 48", withSizeField (block, "4294967344") },
        { "size 2^64 + 48, wrapping to the real one", withSizeField (block, "18446744073709551664") },
        { "a size one byte larger than the text holds", withSizeField (block, "49") },
        { "a size of twice the text", withSizeField (block, "96") },
        { "a size one byte smaller than the text", withSizeField (block, "47") },
        { "size 0 before a text", withSizeField (block, "0") },
        { "a size that is no number", withSizeField (block, "abc") },
        { "a size with a sign", withSizeField (block, "+48") },
        { "a size with a blank", withSizeField (block, " 48") },
        { "a size in hexadecimal", withSizeField (block, "0x30") },
        { "a size with an exponent", withSizeField (block, "48e0") },
        { "an empty size field", withSizeField (block, "") },
        { "no size field", text.substr (text.find ('.') + 1) },
        { "the text cut by one character", text.substr (0, text.size() - 1) },
        { "one character more", text + "A" },
        { "a character outside the alphabet", text.substr (0, 10) + "=" + text.substr (11) },
        { "a blank inside the data", text.substr (0, 10) + " " + text.substr (11) },
        { "a byte that is no ASCII", text.substr (0, 10) + "\xc3" + text.substr (11) },
        { "a zero byte inside the data", text.substr (0, 10) + std::string (1, '\0') + text.substr (11) },
        { "nothing", "" },
    };

    for (const auto& row : rows)
    {
        const auto state = read (row.text);
        EXPECT_FALSE (state.readable) << row.name;
        EXPECT_TRUE (state.problem.isNotEmpty()) << row.name;
        EXPECT_EQ (state.chunk.getSize(), 0u) << row.name;
    }

    EXPECT_FALSE (readLv2StateText (nullptr, 10).readable);
}

TEST (Lv2StateText, NoChunkLargerThanTheLargestOfOursIsDecoded)
{
    // The largest chunk of ours passes; one byte more is refused, however well its text
    // matches its size.
    for (const auto size : { HostChunk::maxChunkBytes, HostChunk::maxChunkBytes + 1 })
    {
        const std::string text = std::to_string (size) + "." + std::string ((size * 8 + 5) / 6, 'A');
        const auto state = read (text);
        EXPECT_EQ (state.readable, size <= HostChunk::maxChunkBytes) << size << ": " << state.problem;
        EXPECT_EQ (state.chunk.getSize(), state.readable ? size : 0u);
    }
}

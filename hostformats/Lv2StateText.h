#pragma once

// JUCE's LV2 client keeps the plug-in's chunk in the host's project as one text, "SIZE.DATA":
// the chunk's size in decimal, a dot, and the chunk's bytes in the framework's own base64 (six
// bits a character from ".A..Za..z0..9+"). The framework's decoder believes the size: it
// allocates and clears that many bytes before it looks at the data, so a damaged or hostile
// project ("-1.", a 21-digit number, "2000000000.") throws out of the host's restore call or
// takes gigabytes and minutes. The patched client (cmake/PatchedLv2Client.cmake) checks the
// text here first and hands the plug-in only what passes.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace varnix
{
struct Lv2StateText
{
    /** The text has the shape the framework writes, its size field agrees with its data and
        names no more bytes than a chunk of ours can have. */
    bool readable = false;

    /** Why not, when not: for the log. */
    juce::String problem;

    /** The chunk's bytes when readable; empty otherwise. */
    juce::MemoryBlock chunk;
};

/** Reads the state text of `numBytes` bytes (a zero byte ends it sooner). Before anything
    is allocated the size field must be a plain decimal number (digits only, no sign, no
    blank), every character after the dot one of the framework's base64 alphabet, the size no
    larger than the largest chunk of ours (HostChunk::maxChunkBytes), and exactly as many
    characters as that size takes in base64, no fewer (the size would claim bytes that are
    not there) and no more (the size would have been cut). Reads no byte outside the range;
    time and memory in proportion to the text. */
Lv2StateText readLv2StateText (const char* text, std::size_t numBytes);

/** For the patched LV2 client: the chunk the host's state text carries, or false, when the
    text is not readable, with the reason in the log and the chunk left empty; the client then
    leaves the instance as it was. */
bool decodeLv2State (const void* text, std::size_t numBytes, juce::MemoryBlock& chunk);
} // namespace varnix

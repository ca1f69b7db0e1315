#pragma once

// The host chunk's XML writer: the one-line XML text of the "plugin-values" element in the
// framework's byte wrapping, written in one pass with the framework's text forms and
// escaping. What goes into it, in which order, is the chunk's schema (HostChunk.cpp).

#include "processor/HostChunk.h"

#include <cstdint>
#include <string>

namespace varnix
{
namespace HostChunk
{
    /** The chunk text, written attribute by attribute in one pass, with the framework's
        text forms (a value's text as juce::var gives it) and escaping. */
    class TextWriter
    {
    public:
        TextWriter();

        void attribute (const juce::Identifier& name, const juce::var& value);
        void attribute (const juce::String& name, const juce::String& value);

        /** "ptr:" + pattern + ":" + cell = the cell's double. */
        void cell (const std::string& namePrefix, int cellIndex, float value);

        /** Closes the element and puts the magic number, the length and the zero byte around
            the text into the destination. */
        void finish (juce::MemoryBlock& destination);

    private:
        void escaped (const juce::String& value);
        void appendDecimal (std::int64_t value);

        std::string text;
    };
} // namespace HostChunk
} // namespace varnix

#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{
/** True when the bytes are well-formed UTF-8: no stray continuation byte, no
    sequence cut short, no overlong form, no surrogate half, nothing past
    U+10FFFF, and no NUL byte inside the range.

    juce::String::fromUTF8 trusts its input: it sizes its buffer by decoding
    and then copies the raw bytes, so an overlong form (two bytes that decode
    to one) makes it write past the buffer. Every text that enters from
    outside the program (database rows, OSC strings, host chunk attributes,
    files) goes through this check first. */
bool isValidUtf8 (const char* data, std::size_t numBytes) noexcept;

/** The length (1 to 4) of the well-formed UTF-8 sequence that starts at data,
    of which `available` bytes may be read; 0 when the bytes there are no such
    sequence (by the rules of isValidUtf8, a NUL byte included) or none are
    available. For readers that go on past a bad byte. */
std::size_t utf8SequenceLength (const char* data, std::size_t available) noexcept;

/** The text of bytes from outside the program, or `fallback` when they are
    not well-formed UTF-8 (see isValidUtf8). A null pointer gives the empty
    text. */
juce::String textFromOutsideUtf8 (const char* data, std::size_t numBytes, const juce::String& fallback = {});

/** The same for a NUL-terminated text. */
juce::String textFromOutsideUtf8 (const char* nulTerminated, const juce::String& fallback = {});
} // namespace platform

#pragma once

// JUCE's VST3 wrapper appends a private state of its own to every state it saves for the
// host: [int64 0][private data][int64 size]["JUCEPrivateData"]. The private data is a value
// tree in the framework's binary form holding the wrapper's bypass flag, and the framework
// reads it back with its general, recursive reader, which trusts every count and nesting
// depth it finds. A project state from outside is read here instead (the wrapper patched by
// patches/juce-7.0.5/juce_VST3_Wrapper.cpp.patch calls this through
// readWrapperPrivateState): only the shape
// the wrapper writes is taken, with every count checked against the bytes, and anything else
// is ignored as a whole.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace varnix
{
struct FrameworkPrivateState
{
    /** The bytes have the shape the wrapper writes: the tree type "JUCEPrivateData", a
        flat list of at most one of each known property ("Bypass") of a simple type (bool,
        int, int64, finite double), no children, nothing after. */
    bool readable = false;

    /** Why not, when not: for the log. */
    juce::String problem;

    /** "Bypass": a bool, or a number other than 0; false when absent or unreadable. */
    bool bypass = false;
};

/** Reads the wrapper's private data (the bytes between the trailer's leading zero and its
    size field). Reads no byte outside the range, never recurses, and takes time in
    proportion to the size of the range at most. */
FrameworkPrivateState readFrameworkPrivateState (const void* data, std::size_t numBytes);
} // namespace varnix

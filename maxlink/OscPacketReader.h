#pragma once

#include <juce_osc/juce_osc.h>

#include <memory>

namespace varnix
{
/** Reads one UDP datagram as an OSC 1.0 message or bundle.

    The link reads what arrives on its port itself instead of through JUCE's
    OSCReceiver: JUCE 7.0.5 builds address strings from unchecked bytes, and
    some malformed datagrams make it write past a heap block. Here every size
    is checked against the datagram before it is used, address patterns must
    be printable ASCII, texts well-formed UTF-8 (platform::isValidUtf8), and anything else is refused whole
    (nullptr), as a datagram that does not parse is dropped.

    Argument types are those JUCE's OSC classes know: "i", "f", "s", "b" and
    "r". Bundles nest at most maxBundleDepth deep: no peer of the link nests
    them at all, and the limit keeps a hostile datagram (one 64 kB datagram
    could nest 3000 bundles) from exhausting a thread's stack in the
    recursive parsing, copying and unpacking of bundles. */
struct OscPacketReader
{
    static constexpr int maxBundleDepth = 32;

    static std::unique_ptr<juce::OSCBundle::Element> read (const void* data, size_t size);
};
} // namespace varnix

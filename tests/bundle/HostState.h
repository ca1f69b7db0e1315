#pragma once

// A VST3 host's saved state of our plug-ins, as the bundle tests write and read it: the
// plug-in's chunk inside the hosting framework's own wrapping (magic, length, one-line XML,
// zero byte), base64 in an "IComponent" element.

#include "HostRunner.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>

namespace bundletest
{
constexpr juce::uint32 chunkMagic = 0x21324356; // "VC2!"

/** The framework's byte wrapping of an XML text: magic, length, one-line text, zero byte. */
inline juce::MemoryBlock wrapXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;

    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int)chunkMagic);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)block.getSize() - 9);
    block.copyFrom (&length, 4, 4);
    return block;
}

inline std::unique_ptr<juce::XmlElement> unwrapXml (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());

    if (block.getSize() <= 8 || juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return {};

    const auto length = (size_t)juce::ByteOrder::littleEndianInt (bytes + 4);
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int)std::min (length, block.getSize() - 8)));
}

/** Writes what the host keeps for a plug-in chunk; false when the file could not be written. */
inline bool writeHostState (const juce::File& target, const juce::MemoryBlock& pluginChunk)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginChunk.toBase64Encoding());
    const auto bytes = wrapXml (state);
    return target.replaceWithData (bytes.getData(), bytes.getSize());
}

/** The "plugin-values" element of a state file the host wrote. */
inline std::unique_ptr<juce::XmlElement> readPluginValues (const juce::File& source)
{
    juce::MemoryBlock hostState;
    if (!source.loadFileAsData (hostState))
        return {};

    const auto outer = unwrapXml (hostState);
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock pluginChunk;
    if (component == nullptr || !pluginChunk.fromBase64Encoding (component->getAllSubText()))
        return {};

    return unwrapXml (pluginChunk);
}

/** The "plugin-values" of the project a session in the editor saved (--state-out): the
    session ended well and made every one of its clicks (test failures otherwise), and the
    file holds them; nullptr when not. */
inline std::unique_ptr<juce::XmlElement> readProjectOfSession (const HostResult& session, size_t clicks,
                                                               const juce::File& project)
{
    EXPECT_EQ (session.exitCode, 0) << session.output;
    EXPECT_EQ (session.all ("CLICK").size(), clicks) << session.output;

    if (session.exitCode != 0 || session.all ("CLICK").size() != clicks)
        return {};

    return readPluginValues (project);
}
} // namespace bundletest

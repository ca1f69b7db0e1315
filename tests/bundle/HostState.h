#pragma once

// A VST3 host's saved state of our plug-ins, as the bundle tests write and read it: the
// plug-in's chunk inside the hosting framework's own wrapping (magic, length, one-line XML,
// zero byte), base64 in an "IComponent" element. And an LV2 host's: the plug-in's state
// as Turtle text, the chunk in the framework's base64 as the property "<URI>:StateString".

#include "HostRunner.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <utility>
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

/** The bytes the plug-in's VST3 component gave the host (the "IComponent" element of a state
    file the host wrote): its chunk, and after it the VST3 wrapper's trailer. Empty when the
    file holds none. */
inline juce::MemoryBlock readComponentState (const juce::File& source)
{
    juce::MemoryBlock hostState, componentState;
    if (!source.loadFileAsData (hostState))
        return {};

    const auto outer = unwrapXml (hostState);
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    if (component == nullptr || !componentState.fromBase64Encoding (component->getAllSubText()))
        return {};

    return componentState;
}

/** The "plugin-values" element of a state file the host wrote. */
inline std::unique_ptr<juce::XmlElement> readPluginValues (const juce::File& source)
{
    return unwrapXml (readComponentState (source));
}

/** A VST3 component state without the trailer JUCE's VST3 wrapper appends to the plug-in's
    chunk: [int64 0][private data][int64 size of the private data]"JUCEPrivateData". */
inline juce::MemoryBlock withoutWrapperTrailer (const juce::MemoryBlock& componentState)
{
    static constexpr char identifier[] = "JUCEPrivateData";
    constexpr size_t identifierSize = sizeof (identifier) - 1;
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*> (componentState.getData());

    if (size < identifierSize + 16 || std::memcmp (bytes + size - identifierSize, identifier, identifierSize) != 0)
        return componentState;

    const auto privateSize = (size_t)juce::ByteOrder::littleEndianInt64 (bytes + size - identifierSize - 8);
    if (privateSize > size - identifierSize - 16)
        return componentState;

    return juce::MemoryBlock (bytes, size - identifierSize - 16 - privateSize);
}

/** Where an LV2 state text holds the plug-in's chunk: the quoted value of its StateString
    property. {-1, -1} when it has none. */
inline std::pair<int, int> lv2ChunkRange (const juce::String& stateText)
{
    const auto property = stateText.indexOf (":StateString>");
    const auto open = property < 0 ? -1 : stateText.indexOfChar (property, '"');
    const auto close = open < 0 ? -1 : stateText.indexOfChar (open + 1, '"');
    return close < 0 ? std::pair<int, int> { -1, -1 } : std::pair<int, int> { open + 1, close };
}

/** The plug-in's chunk in a state file an LV2 host (the headless host's --state-out) wrote. */
inline juce::MemoryBlock readLv2Chunk (const juce::File& source)
{
    const auto text = source.loadFileAsString();
    const auto [begin, end] = lv2ChunkRange (text);
    juce::MemoryBlock chunk;
    if (begin < 0 || !chunk.fromBase64Encoding (text.substring (begin, end)))
        return {};

    return chunk;
}

/** Writes an LV2 host's state whose chunk text ("SIZE.DATA", the framework's base64) is the
    given one: the state file `model`, which an LV2 host wrote for the same plug-in, with its
    chunk text replaced. */
inline bool writeLv2StateText (const juce::File& target, const juce::File& model, const juce::String& chunkText)
{
    const auto text = model.loadFileAsString();
    const auto [begin, end] = lv2ChunkRange (text);
    return begin >= 0 && target.replaceWithText (text.substring (0, begin) + chunkText + text.substring (end));
}

/** Writes an LV2 host's state that carries the given chunk. */
inline bool writeLv2State (const juce::File& target, const juce::File& model, const juce::MemoryBlock& chunk)
{
    return writeLv2StateText (target, model, chunk.toBase64Encoding());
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

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace host
{
/** A plug-in made from a bundle, with the hosting that made it, which outlives it. */
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** Makes the plug-in of a bundle through JUCE's own hosting of the bundle's format: a
    `.vst3` bundle through the VST3 format, a `.lv2` bundle through the LV2 format (the
    plug-in the bundle's manifest names). False, with the reason, when it cannot. */
bool loadBundle (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& loaded,
                 juce::String& error);

/** The URI of the plug-in an LV2 bundle's manifest.ttl declares; empty when it declares none. */
juce::String lv2PluginUri (const juce::File& bundle);
} // namespace host

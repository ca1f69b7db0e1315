#pragma once

#include <juce_core/juce_core.h>

namespace host
{
/** Loads the bundle's shared object directly and prints the records of its
    VST3 factory (FACTORY, CLASS and EVENTBUS lines): the parts of the VST3
    identity that JUCE's PluginDescription does not carry. */
bool printFactory (const juce::File& bundle, juce::String& error);
} // namespace host

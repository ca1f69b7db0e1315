#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

namespace host
{
/** A text field of an output line: double quotes, with " and \ escaped, so a
    line stays parseable whatever a plug-in names its things. */
inline juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

inline void printLine (const juce::String& line)
{
    std::cout << line.toStdString() << '\n';
}

inline void printError (const juce::String& message)
{
    std::cerr << "varnix_host: " << message.toStdString() << std::endl;
}
} // namespace host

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

/** Milliseconds since the host started (the first call marks the start; main makes it). */
inline double millisecondsSinceStart()
{
    static const double start = juce::Time::getMillisecondCounterHiRes();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** " ms=" and the time since the start, to one decimal, for the lines of a run in real time. */
inline juce::String timeField()
{
    return " ms=" + juce::String (millisecondsSinceStart(), 1);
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

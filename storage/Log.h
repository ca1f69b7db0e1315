#pragma once

#include <juce_core/juce_core.h>

/** Appends one line for the message and then one line for each detail to
    the log file (log folder / "varnix.log"), all with the same time stamp
    and context:

        2024-05-01 12:00:00|1.5.0001|++|message (Context.method)

    Lines end in CR LF. Never fails visibly: while the log folder is not yet
    known, or the file cannot be opened, the lines are dropped. Safe to call
    from any thread. */
void writeLog (const juce::String& message, const juce::String& context, const juce::StringArray& details);

/** writeLog, but only the first time in the process for `onceKey`: a fault that every
    start or every instance meets again (a damaged setting) is reported once. */
void writeLogOnce (const juce::String& onceKey, const juce::String& message, const juce::String& context);

/** Makes ready what writeCrashLog needs, while nothing has crashed: the log file (once
    the log folder is known) and the version tag. Every start-up calls it again; any
    thread. */
void prepareCrashLog();

/** The log line of a crash, "time|tag|++|text (context)", written as writeLog writes
    a line but without allocating or taking a lock: built in a buffer reserved ahead and
    appended with the system's plain file calls (platform::appendToCrashLogFile), so that
    it works in a process whose heap or locks the crash left broken. Nothing is written
    before prepareCrashLog has found the log folder. Text and context are UTF-8; a text
    too long for the buffer is cut. */
void writeCrashLog (const char* text, const char* context) noexcept;

/** Writes one log line to an open stream. */
void writeLogLine (juce::OutputStream& stream, const juce::String& timeText, const juce::String& marker,
                   const juce::String& context, const juce::String& text);

/** The log file's name inside the log folder. */
inline constexpr const char* logFileName = "varnix.log";

/** Forgets the log file path and version tag fixed by the first line written, and
    what writeLogOnce has reported. For tests only. */
void resetLogForTesting();

#include "storage/Log.h"

#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "storage/AppIdentity.h"
#include "storage/Environment.h"
#include "storage/VersionText.h"

#include <exception>
#include <mutex>
#include <set>

namespace
{
// Serialises writers of this process: JUCE opens the file without an
// exclusive share mode, so two threads would otherwise interleave their
// buffered bytes inside one line. Recursive, because a crash callback may
// run on a thread that is already writing.
std::recursive_mutex logLock;

// Both are fixed once per process, but only once their source is known:
// fixing an empty folder would send the log into the host's working folder.
juce::String logFilePath; // guarded by logLock
juce::String versionTag;  // guarded by logLock
std::set<juce::String> reportedOnce; // guarded by logLock

juce::String resolveLogFilePath()
{
    if (logFilePath.isEmpty())
    {
        const auto folder = Environment::logFolder();
        if (folder.isNotEmpty())
            logFilePath = juce::File (folder).getChildFile (logFileName).getFullPathName();
    }

    return logFilePath;
}

juce::String resolveVersionTag()
{
    const std::lock_guard<std::recursive_mutex> lock (logLock);

    if (versionTag.isEmpty() && getApplicationIdentity().applicationVersion.isNotEmpty())
        versionTag = logVersionTag();

    return versionTag;
}

constexpr int logBufferSize = 256;
} // namespace

void writeLogLine (juce::OutputStream& stream, const juce::String& timeText, const juce::String& marker,
                   const juce::String& context, const juce::String& text)
{
    const juce::String separator ("|");
    const auto line =
        timeText + separator + resolveVersionTag() + separator + marker + separator + text + " (" + context + ")";

    stream.writeText (line, false, false, nullptr);
    stream.writeText (stream.getNewLineString(), false, false, nullptr);
}

void writeLog (const juce::String& message, const juce::String& context, const juce::StringArray& details)
{
    try
    {
        const std::lock_guard<std::recursive_mutex> lock (logLock);

        const auto path = resolveLogFilePath();
        if (path.isEmpty())
            return;

        const auto seconds = platform::currentTimeMillis() / 1000;
        const auto timeText = juce::Time (seconds * 1000).formatted ("%Y-%m-%d %H:%M:%S");
        const juce::String marker ("++");

        juce::FileOutputStream stream (juce::File (path), logBufferSize);
        if (stream.failedToOpen())
            return;

        stream.setNewLineString ("\r\n");
        writeLogLine (stream, timeText, marker, context, message);

        for (const auto& detail : details)
            writeLogLine (stream, timeText, marker, context, detail);

        platform::flushToDisk (stream);
    }
    catch (const std::exception&)
    {
        // The log is the last resort for failures; it has nowhere to report its own.
    }
}

void writeLogOnce (const juce::String& onceKey, const juce::String& message, const juce::String& context)
{
    {
        const std::lock_guard<std::recursive_mutex> lock (logLock);
        if (!reportedOnce.insert (onceKey).second)
            return;
    }

    writeLog (message, context, {});
}

void resetLogForTesting()
{
    const std::lock_guard<std::recursive_mutex> lock (logLock);
    logFilePath.clear();
    versionTag.clear();
    reportedOnce.clear();
}

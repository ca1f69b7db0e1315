#include "storage/Log.h"

#include "platform/Clock.h"
#include "platform/CrashHandler.h"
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

// What a crash line needs besides its text, made ready by prepareCrashLog; and the line
// itself, built at the crash. Only the first crash of the process writes one (the crash
// hook calls once), so the line's buffer has a single user.
char crashVersionTag[64];           // written under logLock
char crashLine[40 * 1024];

char* appendCrashText (char* out, const char* end, const char* text) noexcept
{
    while (text != nullptr && *text != 0 && out < end)
        *out++ = *text++;

    return out;
}

char* appendCrashNumber (char* out, const char* end, int value, int digits) noexcept
{
    char reversed[12];
    int count = 0;
    auto magnitude = (unsigned int)(value < 0 ? 0 : value);

    do
    {
        reversed[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 && count < (int)sizeof (reversed));

    while (count < digits && count < (int)sizeof (reversed))
        reversed[count++] = '0';

    while (count > 0 && out < end)
        *out++ = reversed[--count];

    return out;
}
} // namespace

void prepareCrashLog()
{
    try
    {
        const std::lock_guard<std::recursive_mutex> lock (logLock);
        const auto path = resolveLogFilePath();

        if (path.isEmpty())
            return;

        resolveVersionTag().copyToUTF8 (crashVersionTag, sizeof (crashVersionTag));
        platform::setCrashLogFile (path);
    }
    catch (const std::exception&)
    {
        // Without the file a crash goes unlogged, as writeLog's lines go when it cannot open.
    }
}

void writeCrashLog (const char* text, const char* context) noexcept
{
    // The time stamp, tag and context as writeLog writes them; the context and the line's
    // end always fit, the text is cut where the buffer would overflow.
    constexpr std::size_t contextRoom = 256;
    const char* textEnd = crashLine + sizeof (crashLine) - contextRoom;
    const char* lineEnd = crashLine + sizeof (crashLine);

    const auto time = platform::localCrashTime (platform::currentTimeMillis());
    // "%Y-%m-%d %H:%M:%S|", as writeLog formats it.
    const struct
    {
        int value, digits;
        const char* after;
    } stamp[] = { { time.year, 4, "-" },   { time.month, 2, "-" },  { time.day, 2, " " },
                  { time.hour, 2, ":" },   { time.minute, 2, ":" }, { time.second, 2, "|" } };

    char* out = crashLine;

    for (const auto& field : stamp)
        out = appendCrashText (appendCrashNumber (out, textEnd, field.value, field.digits), textEnd, field.after);

    out = appendCrashText (out, textEnd, crashVersionTag);
    out = appendCrashText (out, textEnd, "|++|");
    out = appendCrashText (out, textEnd, text);
    out = appendCrashText (out, lineEnd - 3, " (");
    out = appendCrashText (out, lineEnd - 3, context);
    out = appendCrashText (out, lineEnd, ")\r\n");

    platform::appendToCrashLogFile (crashLine, (std::size_t)(out - crashLine));
}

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
    crashVersionTag[0] = 0;
    platform::setCrashLogFile ({});
}

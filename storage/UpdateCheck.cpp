#include "storage/UpdateCheck.h"

#include "platform/Clock.h"
#include "platform/EnvironmentVariables.h"
#include "platform/FileEntry.h"
#include "platform/Utf8Text.h"
#include "storage/AppIdentity.h"
#include "storage/Environment.h"

#include <cmath>
#include <exception>
#include <mutex>

namespace
{
constexpr const char* updateAddressVariable = "VARNIX_UPDATE_ADDRESS";

std::mutex addressLock;
juce::String updateAddressOverride; // guarded by addressLock
juce::String updateDownloadAddress; // guarded by addressLock

/** The header fields of an answer: WinINet lists the status line among them (as a key
    without a value), and makes one up for an answer of HTTP/0.9. */
int countHeaderFields (const juce::StringPairArray& headers)
{
    int fields = 0;
    for (const auto& key : headers.getAllKeys())
        if (key.isNotEmpty() && !key.startsWithIgnoreCase ("HTTP/"))
            ++fields;
    return fields;
}

/** One download on a thread of its own, connecting included, so that the caller only
    waits, with its own deadline, and can stop it from its thread at any moment. The
    framework's download task connects on the thread that starts it, without a time-out.

    The deadline alone ends a download early (stop() at its moment): the stream gets no
    time-out of its own. One would be a second clock, the system's rather than the steady
    counter the deadline reads, and curl also makes it a "too slow" limit (under 100 bytes
    a second for that many whole seconds, the wait for the status line included): a server
    still preparing a large answer when it ran out would read as no server at all while
    the deadline still had time. Without one, curl keeps only its connect limit of minutes
    and the framework gives WinINet 30 s, a backstop behind the deadline's stop. */
class Transfer final : private juce::Thread
{
public:
    Transfer (const juce::URL& urlToGet, std::unique_ptr<juce::FileOutputStream> target)
        : juce::Thread ("Varnix update download"), url (urlToGet), output (std::move (target))
    {
    }

    ~Transfer() override { stop(); }

    bool start() { return startThread(); }

    /** True once the download has ended; false when the deadline came first. */
    bool waitForEnd (const UpdateCheckDeadline& deadline)
    {
        constexpr int pollMs = 20; // how soon a stop request is seen
        for (;;)
        {
            if (deadline.stop != nullptr && deadline.stop->load())
                return false;
            const auto left = deadline.remainingMs();
            if (left <= 0)
                return ended.wait (0);
            if (ended.wait (juce::jmin (pollMs, left)))
                return true;
        }
    }

    /** Stops a running download (the framework's cancel works from any thread) and waits
        for the thread, which then leaves at its next step. */
    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock (streamLock);
            stopped = true;
            if (stream != nullptr)
                stream->cancel();
        }
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    // What the download gave; read once it has ended.
    int status = 0;
    bool failed = true;
    bool tooLarge = false;

private:
    void run() override
    {
        auto web = std::make_unique<juce::WebInputStream> (url, false);
        {
            const std::lock_guard<std::mutex> lock (streamLock);
            if (stopped)
                return;
            stream = web.get();
        }

        copy (*web);

        {
            const std::lock_guard<std::mutex> lock (streamLock);
            stream = nullptr;
        }
        web.reset();
        output.reset(); // closes the file before the caller looks at it
        ended.signal();
    }

    void copy (juce::WebInputStream& in)
    {
        const auto connected = in.connect (nullptr);
        status = in.getStatusCode();
        if (!connected || in.isError() || status >= 400)
            return; // an error page is not needed

        // What each system's HTTP stack passes on differs (Windows' WinINet takes bytes
        // without a status line for an answer of HTTP/0.9, and stops following a redirect
        // loop at the framework's count with the redirect as the answer): only a success
        // with its headers carries the file.
        if (countHeaderFields (in.getResponseHeaders()) == 0)
        {
            status = 0; // no HTTP/1.x answer: the server was not reached
            return;
        }
        if (status < 200 || status >= 300)
            return;

        // A length the server declares is checked before and after: Windows' WinINet
        // reports a connection that ends early as the end of the file.
        const auto declared = in.getTotalLength();
        if (declared > largestVersionFile)
        {
            tooLarge = true;
            return;
        }

        char buffer[4096];
        juce::int64 total = 0;
        while (!in.isExhausted() && !threadShouldExit())
        {
            const auto got = in.read (buffer, (int)sizeof (buffer));
            if (got <= 0)
                break;
            total += got;
            if (total > largestVersionFile)
            {
                tooLarge = true;
                return;
            }
            if (!output->write (buffer, (size_t)got))
                return;
        }

        output->flush();
        status = in.getStatusCode();
        failed = in.isError() || threadShouldExit() || output->getStatus().failed() || (declared >= 0 && total != declared);
    }

    const juce::URL url;
    std::unique_ptr<juce::FileOutputStream> output;
    juce::WaitableEvent ended{true};

    std::mutex streamLock;
    juce::WebInputStream* stream = nullptr; // guarded by streamLock
    bool stopped = false;                   // guarded by streamLock
};

bool isWebAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
}
} // namespace

juce::String getUpdateAddress()
{
    {
        const std::lock_guard<std::mutex> lock (addressLock);
        if (updateAddressOverride.isNotEmpty())
            return updateAddressOverride;
    }

    if (const auto address = platform::getEnvironmentVariable (updateAddressVariable); address.isNotEmpty())
        return address;

    return getApplicationIdentity().updateAddress;
}

void setUpdateAddress (const juce::String& address)
{
    const std::lock_guard<std::mutex> lock (addressLock);
    updateAddressOverride = address;
}

juce::String getDownloadPageAddress()
{
    return getApplicationIdentity().downloadPageAddress;
}

juce::String getUpdateDownloadAddress()
{
    const std::lock_guard<std::mutex> lock (addressLock);
    return updateDownloadAddress;
}

void setUpdateDownloadAddress (const juce::String& address)
{
    const std::lock_guard<std::mutex> lock (addressLock);
    updateDownloadAddress = address;
}

juce::String getVersionFilePath()
{
    const auto folder = Environment::downloadFolder();
    if (folder.isEmpty())
        return {};

    return juce::File (folder).getChildFile (versionFileName).getFullPathName();
}

UpdateCheckDeadline UpdateCheckDeadline::fromNow (int timeoutMs, const std::atomic<bool>* stopFlag)
{
    return { platform::steadyTimeMillis() + timeoutMs, stopFlag };
}

bool UpdateCheckDeadline::hasPassed() const noexcept
{
    return remainingMs() <= 0;
}

int UpdateCheckDeadline::remainingMs() const noexcept
{
    const auto left = endMs - platform::steadyTimeMillis();
    return left <= 0.0 ? 0 : (int)std::ceil (juce::jmin (left, 3600000.0));
}

bool fetchUpdateVersion (const juce::String& address, const juce::File& targetFile, juce::String& errorText,
                         const UpdateCheckDeadline& deadline)
{
    std::unique_ptr<Transfer> transfer;

    // Only web addresses: the address can come from a setting, and curl
    // would also copy local files into the download folder.
    if (isWebAddress (address) && targetFile != juce::File() && !deadline.hasPassed())
    {
        (void)platform::removeFileOrEmptyFolder (targetFile); // the download replaces the file
        auto output = std::make_unique<juce::FileOutputStream> (targetFile);
        if (output->openedOk())
        {
            transfer = std::make_unique<Transfer> (juce::URL (address), std::move (output));
            if (!transfer->start())
                transfer.reset();
        }
    }

    if (transfer == nullptr)
    {
        errorText = UpdateCheckText::serverNotAvailable;
        return false;
    }

    const auto ended = transfer->waitForEnd (deadline);
    auto status = 0;
    auto failed = true;
    if (ended)
    {
        // An HTTP error page arrives as a complete download; it must not count
        // as version information, nor may an answer of any size.
        status = transfer->status;
        failed = transfer->failed || status >= 400 || transfer->tooLarge;
    }
    transfer.reset(); // stops a download still running

    if (!failed)
        return true;

    (void)platform::removeFileOrEmptyFolder (targetFile); // nothing of a failed or unfinished answer stays

    if (!ended)
        return false; // too late: the error text stays as it was

    if (status == 404)
        errorText = UpdateCheckText::versionNotFound;
    else if (status <= 0)
        errorText = UpdateCheckText::serverNotAvailable; // no HTTP answer at all: the server was not reached
    else
        errorText = UpdateCheckText::versionNotAvailable;

    return false;
}

bool fetchUpdateVersion (const juce::String& address, const juce::File& targetFile, juce::String& errorText)
{
    return fetchUpdateVersion (address, targetFile, errorText, UpdateCheckDeadline::fromNow());
}

bool checkForUpdate (juce::String& errorText, const UpdateCheckDeadline& deadline)
{
    const auto path = getVersionFilePath();
    if (path.isEmpty())
    {
        errorText = UpdateCheckText::serverNotAvailable;
        return false;
    }

    const juce::File versionFile (path);
    (void)platform::removeFileOrEmptyFolder (versionFile); // a folder of that name goes only when it is empty

    return fetchUpdateVersion (getUpdateAddress(), versionFile, errorText, deadline);
}

bool checkForUpdate (juce::String& errorText)
{
    return checkForUpdate (errorText, UpdateCheckDeadline::fromNow());
}

VersionNumber readUpdateVersion()
{
    try
    {
        const auto path = getVersionFilePath();
        if (path.isEmpty() || !juce::File (path).existsAsFile())
            return {};

        // The file comes from the web: only its first line counts, and one
        // longer than any version text, or bytes that are no UTF-8 text, give
        // no version (without loading a file of any size).
        constexpr int longestLine = 256;
        char bytes[longestLine + 1] = {};
        juce::FileInputStream in ((juce::File (path)));
        if (in.failedToOpen())
            return {};

        const auto count = juce::jmax (0, in.read (bytes, longestLine + 1));
        const auto* end = bytes;
        while (end < bytes + count && *end != '\r' && *end != '\n')
            ++end;

        if (end - bytes > longestLine)
            return {};

        return VersionNumber (platform::textFromOutsideUtf8 (bytes, static_cast<std::size_t> (end - bytes)));
    }
    catch (const std::exception&)
    {
        return {};
    }
}

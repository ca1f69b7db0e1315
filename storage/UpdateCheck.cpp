#include "storage/UpdateCheck.h"

#include "platform/Utf8Text.h"
#include "storage/AppIdentity.h"
#include "storage/Environment.h"

#include <cstdlib>
#include <exception>
#include <mutex>

namespace
{
constexpr const char* updateAddressVariable = "VARNIX_UPDATE_ADDRESS";

constexpr int downloadWaitMs = 5000;

std::mutex addressLock;
juce::String updateAddressOverride; // guarded by addressLock
juce::String updateDownloadAddress; // guarded by addressLock

/** Signals the waiting caller when the download task's thread has ended its
    transfer, so that nothing polls the task's plain flags across threads. */
struct DownloadEnd final : public juce::URL::DownloadTaskListener
{
    void finished (juce::URL::DownloadTask*, bool) override { ended.signal(); }

    juce::WaitableEvent ended{true};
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

    if (const char* address = std::getenv (updateAddressVariable); address != nullptr && *address != 0)
        return platform::textFromOutsideUtf8 (address);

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

bool fetchUpdateVersion (const juce::String& address, const juce::File& targetFile, juce::String& errorText)
{
    DownloadEnd end;
    std::unique_ptr<juce::URL::DownloadTask> task;

    // Only web addresses: the address can come from a setting, and curl
    // would also copy local files into the download folder.
    if (isWebAddress (address) && targetFile != juce::File())
        task = juce::URL (address).downloadToFile (targetFile, juce::URL::DownloadTaskOptions().withListener (&end));

    if (task == nullptr)
    {
        errorText = UpdateCheckText::serverNotAvailable;
        return false;
    }

    if (!end.ended.wait (downloadWaitMs))
        return false; // destroying the task stops the transfer

    // An HTTP error page arrives as a complete download; it must not count
    // as version information.
    const auto status = task->statusCode();
    const bool failed = task->hadError() || status >= 400;
    task.reset();

    if (!failed)
        return true;

    if (status == 404)
        errorText = UpdateCheckText::versionNotFound;
    else if (status <= 0)
        errorText = UpdateCheckText::serverNotAvailable; // no HTTP answer at all: the server was not reached
    else
        errorText = UpdateCheckText::versionNotAvailable;

    if (targetFile.existsAsFile())
        targetFile.deleteFile();

    return false;
}

bool checkForUpdate (juce::String& errorText)
{
    const auto path = getVersionFilePath();
    if (path.isEmpty())
    {
        errorText = UpdateCheckText::serverNotAvailable;
        return false;
    }

    const juce::File versionFile (path);
    versionFile.deleteFile(); // a folder of that name goes only when it is empty

    return fetchUpdateVersion (getUpdateAddress(), versionFile, errorText);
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

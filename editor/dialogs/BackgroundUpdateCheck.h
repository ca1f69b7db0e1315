#pragma once

#include "storage/VersionNumber.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace varnix
{
/** The online update check of the whole process. It downloads the version file on a thread
    of its own and gives up updateCheckTimeoutMs after it was started, connecting included,
    so the message thread never waits for the network. At most one check runs at a time:
    asking while one runs gets that one's result.

    The result is kept in availableVersion (all zero when the check read none) and, with a
    version, in the update download address, then handed to every callback on the message
    thread. A callback must find out itself whether what it reports to still exists; the
    check holds nothing of its callers. When the plug-in's library shuts down, a check still
    running is stopped and its thread joined (the download is stopped at once, not waited
    for). */
class BackgroundUpdateCheck final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    struct Result
    {
        bool downloaded = false;
        VersionNumber version;
        juce::String errorText; // empty after a time-out
    };
    using Callback = std::function<void (const Result&)>;

    /** Message thread only. */
    static void start (Callback onResult);

    /** The automatic check, once per process: the first call starts a check (or takes the
        one that runs as its own); while that check runs, every call joins it; once it has
        handed out its result, a call starts nothing and calls nothing, since what it found
        stays in availableVersion. True when onResult will be called. A check stopped by the
        library's shut-down before its result counts as never started. Message thread only. */
    static bool startAutomatic (Callback onResult);

    /** True from start() until its result has been handed out. Message thread only. */
    static bool isRunning();

    /** Whether the automatic check has handed out its result in this process. Message
        thread only. */
    static bool hasAutomaticCheckEnded();

    /** Lets the next startAutomatic() start a check again, as in a new process; nothing
        while a check runs. Tests only, message thread only. */
    static void forgetAutomaticCheckForTesting();

    ~BackgroundUpdateCheck() override;

private:
    BackgroundUpdateCheck();

    struct Request
    {
        int id = 0;
        double deadlineMs = 0.0;
    };

    class Worker;

    void begin (Callback onResult);
    void deliver (int id, const Result& result);
    void timerCallback() override;
    void runRequests();

    static BackgroundUpdateCheck* instance; // message thread only

    enum class Automatic
    {
        notStarted,
        running, // the check that runs is the process's automatic one
        ended
    };
    static Automatic automatic; // message thread only; outlives the instance, as the process does

    // Message thread.
    int currentId = 0;
    bool pending = false;
    double deadlineMs = 0.0;
    std::vector<Callback> callbacks;

    // Shared with the worker thread.
    std::mutex requestLock;
    Request request;      // guarded by requestLock; id 0: none
    std::atomic<bool> stopping { false };
    juce::WaitableEvent wake;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (BackgroundUpdateCheck)
};
} // namespace varnix

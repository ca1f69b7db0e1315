#include "editor/dialogs/BackgroundUpdateCheck.h"

#include "platform/Clock.h"
#include "storage/UpdateCheck.h"

namespace varnix
{
namespace
{
    // The deadline's result is handed out by the message thread itself a little after the
    // deadline, so that a download that gave its answer just in time is reported with it,
    // and a download that the system holds up longer does not hold up the caller.
    constexpr int deliveryMarginMs = 100;
} // namespace

class BackgroundUpdateCheck::Worker final : public juce::Thread
{
public:
    explicit Worker (BackgroundUpdateCheck& ownerToUse) : juce::Thread ("Varnix update check"), owner (ownerToUse) {}

    void run() override { owner.runRequests(); }

private:
    BackgroundUpdateCheck& owner;
};

BackgroundUpdateCheck* BackgroundUpdateCheck::instance = nullptr;
BackgroundUpdateCheck::Automatic BackgroundUpdateCheck::automatic = BackgroundUpdateCheck::Automatic::notStarted;

BackgroundUpdateCheck::BackgroundUpdateCheck() : worker (std::make_unique<Worker> (*this)) {}

BackgroundUpdateCheck::~BackgroundUpdateCheck()
{
    stopTimer();
    // A running download sees the flag within a few milliseconds and is stopped; the
    // worker then leaves. What it posts afterwards finds no instance.
    stopping = true;
    worker->signalThreadShouldExit();
    wake.signal();
    worker->waitForThreadToExit (-1);
    if (instance == this)
        instance = nullptr;
    // Stopped before it had a result: a later start of the framework in this process
    // (a host that loads the plug-in again) checks again.
    if (automatic == Automatic::running)
        automatic = Automatic::notStarted;
}

void BackgroundUpdateCheck::start (Callback onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (instance == nullptr)
        instance = new BackgroundUpdateCheck();
    instance->begin (std::move (onResult));
}

bool BackgroundUpdateCheck::startAutomatic (Callback onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (automatic == Automatic::ended)
        return false;

    automatic = Automatic::running;
    start (std::move (onResult));
    return true;
}

bool BackgroundUpdateCheck::isRunning()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return instance != nullptr && instance->pending;
}

bool BackgroundUpdateCheck::hasAutomaticCheckEnded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return automatic == Automatic::ended;
}

void BackgroundUpdateCheck::forgetAutomaticCheckForTesting()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isRunning())
        automatic = Automatic::notStarted;
}

void BackgroundUpdateCheck::begin (Callback onResult)
{
    if (onResult)
        callbacks.push_back (std::move (onResult));
    if (pending)
        return;

    pending = true;
    ++currentId;
    deadlineMs = platform::steadyTimeMillis() + updateCheckTimeoutMs;
    {
        const std::lock_guard<std::mutex> lock (requestLock);
        request = { currentId, deadlineMs };
    }
    wake.signal();
    if (!worker->isThreadRunning())
        worker->startThread();
    startTimer (updateCheckTimeoutMs + deliveryMarginMs);
}

void BackgroundUpdateCheck::timerCallback()
{
    if (!pending)
    {
        stopTimer();
        return;
    }

    const auto left = deadlineMs + deliveryMarginMs - platform::steadyTimeMillis();
    if (left > 0.0)
    {
        startTimer (juce::jmax (1, (int)left + 1));
        return;
    }

    stopTimer();
    deliver (currentId, {}); // given up: no version, the error text stays empty
}

void BackgroundUpdateCheck::deliver (int id, const Result& result)
{
    if (!pending || id != currentId)
        return; // a check whose result was handed out at its deadline

    pending = false;
    stopTimer();
    if (automatic == Automatic::running)
        automatic = Automatic::ended;

    availableVersion.set (result.version);
    if (result.version.isVersion())
        setUpdateDownloadAddress (getDownloadPageAddress());

    // A callback may start the next check or delete what the others report to.
    const auto toCall = std::move (callbacks);
    callbacks.clear();
    for (const auto& callback : toCall)
        callback (result);
}

void BackgroundUpdateCheck::runRequests()
{
    while (!worker->threadShouldExit())
    {
        Request next;
        {
            const std::lock_guard<std::mutex> lock (requestLock);
            next = request;
            request = {};
        }

        if (next.id == 0)
        {
            wake.wait (-1);
            continue;
        }

        const UpdateCheckDeadline deadline { next.deadlineMs, &stopping };
        if (deadline.hasPassed())
            continue; // the previous check kept the thread too long: this one has been answered

        Result result;
        result.downloaded = checkForUpdate (result.errorText, deadline);
        // After a failed or stopped download the version file holds nothing: only a
        // complete download is read.
        if (result.downloaded)
            result.version = readUpdateVersion();

        if (stopping)
            return;

        juce::MessageManager::callAsync ([id = next.id, result]
                                         {
                                             if (instance != nullptr)
                                                 instance->deliver (id, result);
                                         });
    }
}
} // namespace varnix

/*
 * Opens the system's file chooser, or hands the request to a test handler when one is set, and
 * returns an object whose lifetime decides whether the callback still arrives. The handler is
 * looked up at each call, so setting or clearing it does not touch a choice already running.
 */
#include "platform/FileChooserSeam.h"

#include <mutex>

namespace platform
{
namespace
{
    std::mutex chooserOverrideLock;
    FileChooserOverride chooserOverride; // guarded by chooserOverrideLock

    class SystemFileChoice final : public FileChoice
    {
    public:
        SystemFileChoice (const FileChooserRequest& request, FileChooserCallback callbackToUse)
            : chooser (request.title, request.startLocation, request.filePatterns),
              callback (std::move (callbackToUse))
        {
            constexpr int flags = juce::FileBrowserComponent::openMode |
                                  juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::filenameBoxIsReadOnly;
            // The lambda may capture this because the chooser is a member and goes with the
            // object.
            chooser.launchAsync (flags, [this] (const juce::FileChooser& chosen)
                                 {
                                     if (callback)
                                         callback (chosen.getResults());
                                 });
        }

    private:
        juce::FileChooser chooser;
        FileChooserCallback callback;
    };

    /** Stands for a chooser that the test override runs: its callback reaches the
        caller only while this object lives. */
    class OverriddenFileChoice final : public FileChoice
    {
    public:
        // Shared with the lambda given to the handler, which may keep it longer than this object
        // lives: the flag can still be read then, and says false.
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
        ~OverriddenFileChoice() override { *alive = false; }
    };
} // namespace

std::unique_ptr<FileChoice> chooseFileToOpen (const FileChooserRequest& request, FileChooserCallback callback)
{
    FileChooserOverride handler;
    {
        // Only the copy is made under the lock; the handler runs after its release, so it may
        // itself set or clear the override.
        const std::lock_guard<std::mutex> lock (chooserOverrideLock);
        handler = chooserOverride;
    }

    if (!handler)
        return std::make_unique<SystemFileChoice> (request, std::move (callback));

    // Made before the handler runs, since the handler may call back at once, before the caller has
    // received the returned object.
    auto choice = std::make_unique<OverriddenFileChoice>();
    handler (request, [alive = choice->alive, callback] (const juce::Array<juce::File>& files)
             {
                 if (*alive && callback)
                     callback (files);
             });
    return choice;
}

void setFileChooserOverride (FileChooserOverride handler)
{
    const std::lock_guard<std::mutex> lock (chooserOverrideLock);
    chooserOverride = std::move (handler);
}

void clearFileChooserOverride()
{
    const std::lock_guard<std::mutex> lock (chooserOverrideLock);
    chooserOverride = nullptr;
}
} // namespace platform

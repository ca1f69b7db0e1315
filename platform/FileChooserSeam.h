#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace platform
{
/** What an asynchronous "open one existing file" chooser is asked for. */
struct FileChooserRequest
{
    juce::String title;
    juce::File startLocation;
    juce::String filePatterns;
};

/** Receives the chosen files; an empty array when the user cancelled. */
using FileChooserCallback = std::function<void (const juce::Array<juce::File>&)>;

/** The running chooser; deleting it closes the chooser without a callback. */
class FileChoice
{
public:
    virtual ~FileChoice() = default;
};

/** Opens the operating system's chooser for a single existing file, with a read-only
    file name box, and returns it; the callback runs on the message thread once the user
    has chosen or cancelled, unless the returned object is gone by then. */
std::unique_ptr<FileChoice> chooseFileToOpen (const FileChooserRequest& request, FileChooserCallback callback);

/** What tests put in place of the system's chooser: it gets the request and the
    callback, and calls the callback when (and if) it likes. */
using FileChooserOverride = std::function<void (const FileChooserRequest&, FileChooserCallback)>;
void setFileChooserOverride (FileChooserOverride handler);
void clearFileChooserOverride();
} // namespace platform

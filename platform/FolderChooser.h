#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace platform
{
/** A folder chooser that is open (or was): keeps the operating system's dialog
    alive; destroying it closes a dialog that is still open, without an answer. */
class FolderChooserSession
{
public:
    virtual ~FolderChooserSession() = default;
};

/** Receives the chosen folder, or a null juce::File when the user cancelled.
    Called on the message thread, after chooseFolder() has returned. */
using FolderChosen = std::function<void (const juce::File& chosen)>;

/** Opens a folder chooser with this title, starting in the folder, asynchronously
    (the operating system's own dialog where there is one, JUCE's own otherwise). On
    Windows the process's current directory is set to the start folder first
    (SetCurrentDirectoryW), where the system's dialog also looks. Message thread. */
std::unique_ptr<FolderChooserSession> chooseFolder (const juce::String& title, const juce::File& startFolder,
                                                    FolderChosen onChosen);

/** What a test puts in place of the dialog: it receives every request instead
    and answers through the callback when it likes. */
using FolderChooserOverride = std::function<std::unique_ptr<FolderChooserSession> (
    const juce::String& title, const juce::File& startFolder, FolderChosen onChosen)>;
void setFolderChooserOverride (FolderChooserOverride chooser);
void clearFolderChooserOverride();
} // namespace platform

/*
 * Opens a folder dialog and hands the answer to a callback, with the session object owning the
 * dialog meanwhile. An override set beforehand takes the whole request, so neither the dialog nor
 * the system preparation runs. Otherwise the preparation comes first, since constructing the
 * session already launches the dialog.
 */
#include "platform/FolderChooser.h"

#include "platform/WindowSystemCalls.h"

namespace platform
{
namespace
{
    FolderChooserOverride& folderChooserOverride() // message thread only
    {
        static FolderChooserOverride chooser;
        return chooser;
    }

    class NativeFolderChooser : public FolderChooserSession
    {
    public:
        NativeFolderChooser (const juce::String& title, const juce::File& startFolder, FolderChosen onChosen)
            : chooser (title, startFolder, "*", true)
        {
            // The callback moves into the lambda, which therefore uses nothing of this object.
            chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                 [callback = std::move (onChosen)] (const juce::FileChooser& done)
                                 {
                                     const auto results = done.getURLResults();
                                     juce::File chosen;
                                     // A cancelled dialog gives no results, and a URL that is no
                                     // local file is passed over: both leave the null file.
                                     if (!results.isEmpty() && results.getReference (0).isLocalFile())
                                         chosen = results.getReference (0).getLocalFile();
                                     if (callback)
                                         callback (chosen);
                                 });
        }

    private:
        juce::FileChooser chooser;
    };
} // namespace

std::unique_ptr<FolderChooserSession> chooseFolder (const juce::String& title, const juce::File& startFolder,
                                                    FolderChosen onChosen)
{
    if (auto& fake = folderChooserOverride())
        return fake (title, startFolder, std::move (onChosen));

    system::prepareFolderChooser (startFolder);
    return std::make_unique<NativeFolderChooser> (title, startFolder, std::move (onChosen));
}

void setFolderChooserOverride (FolderChooserOverride chooser)
{
    folderChooserOverride() = std::move (chooser);
}

void clearFolderChooserOverride()
{
    // An empty function tests false, so chooseFolder() goes back to the real dialog.
    folderChooserOverride() = nullptr;
}
} // namespace platform

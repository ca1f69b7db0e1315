// The VarnixInstaller program: one fixed-size window holding the wizard.

#include "installer/app/EmbeddedPayload.h"
#include "installer/engine/InstallEngine.h"
#include "installer/window/MainWindow.h"
#include "installer/window/QuitRequest.h"
#include "platform/SpecialFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix::installer
{
class VARNIX_InstallerApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VarnixInstaller"; }
    const juce::String getApplicationVersion() override { return "1.5.11"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Elevated, perhaps as the administrator whose password a standard user typed: the
        // device, the data folder and the database go to the user at the desktop.
        platform::setPerUserFoldersOf (platform::FolderUser::desktopOwner);
        setInstallPayload (embeddedPayload());
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    void shutdown() override { mainWindow = nullptr; }

    void anotherInstanceStarted (const juce::String&) override {}

    void systemRequestedQuit() override
    {
        // The system's own request (a log-off) is the user's, as the close box is.
        answerQuitRequest ([] { quit(); },
                           mainWindow == nullptr ? std::function<void()>()
                                                 : [this] { mainWindow->closeButtonPressed(); });
    }

private:
    std::unique_ptr<MainWindow> mainWindow;
};
} // namespace varnix::installer

START_JUCE_APPLICATION (varnix::installer::VARNIX_InstallerApplication)

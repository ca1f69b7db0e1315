#include "installer/window/MainWindow.h"

#include "installer/window/MainComponent.h"
#include "installer/window/QuitRequest.h"

namespace varnix::installer
{
MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                                juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    requestApplicationQuit();
}

MainComponent& MainWindow::getMainComponent()
{
    return *static_cast<MainComponent*> (getContentComponent());
}
} // namespace varnix::installer

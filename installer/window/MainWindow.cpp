#include "installer/window/MainWindow.h"

#include "installer/window/MainComponent.h"

namespace varnix::installer
{
MainWindow::MainWindow (const juce::String& name) : MainWindow (name, InstallActions {})
{
}

MainWindow::MainWindow (const juce::String& name, InstallActions actions)
    : juce::DocumentWindow (name,
                            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                                juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent (std::move (actions)), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    // The first page's default button, from the start: nothing else the system knows of has
    // the focus in a window that was only shown.
    getMainComponent().focusDefaultButton();
}

void MainWindow::focusGained (FocusChangeType cause)
{
    juce::DocumentWindow::focusGained (cause);
    getMainComponent().focusDefaultButton();
}

void MainWindow::closeButtonPressed()
{
    getMainComponent().closeRequested();
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0))
    {
        closeButtonPressed();
        return true;
    }
    return juce::DocumentWindow::keyPressed (key);
}

MainComponent& MainWindow::getMainComponent()
{
    return *static_cast<MainComponent*> (getContentComponent());
}
} // namespace varnix::installer

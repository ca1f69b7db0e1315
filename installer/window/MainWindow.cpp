/*
 * Puts the wizard into a native window and leads the close box and Alt+F4 to its closeRequested,
 * which alone decides whether to ask, quit or ignore. The constructor's order matters: the content
 * gives the window its size, and the default button can take the focus only once the window is
 * visible. Later, focus that lands on the window itself is passed on to that button.
 */
#include "installer/window/MainWindow.h"

#include "installer/window/MainComponent.h"
#include "platform/ForegroundWindow.h"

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
    // The window owns the wizard from here on and, with true, takes its size from it.
    setContentOwned (new MainComponent (std::move (actions)), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    // The window the user works in from the start, and in it the first page's default button:
    // the system's keys (Alt+F4) reach it before anything is clicked.
    if (auto* peer = getPeer())
        (void)platform::bringWindowToForeground (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));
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
    // The cast holds only while the constructor's MainComponent stays the content.
    return *static_cast<MainComponent*> (getContentComponent());
}
} // namespace varnix::installer

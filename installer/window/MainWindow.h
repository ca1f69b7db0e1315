#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix::installer
{
class MainComponent;
struct InstallActions;

/** The installer's one window: the wizard at its own fixed size (600 x 480), the
    system's title bar with minimise and close only, centred on the screen. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name);
    /** With the engine calls given (tests). */
    MainWindow (const juce::String& name, InstallActions actions);

    /** The system's request to close the window (its close box, Alt+F4, a log-off): as the
        Cancel button, the exit question where nothing is installed yet, and no quitting while
        an installation runs. */
    void closeButtonPressed() override;

    /** Alt+F4, wherever the keyboard focus is: the close request (a text box must not keep
        it from the window). */
    bool keyPressed (const juce::KeyPress& key) override;

    MainComponent& getMainComponent();

    /** The window itself got the keyboard focus (the system's focus arrived with no control
        of it to give it back to): it goes on to the page's default button. */
    void focusGained (FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace varnix::installer

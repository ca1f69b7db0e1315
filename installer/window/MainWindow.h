#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix::installer
{
class MainComponent;

/** The installer's one window: the wizard at its own fixed size (600 x 480), the
    system's title bar with minimise and close only, centred on the screen. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name);

    /** Asks the application to quit, without a question. */
    void closeButtonPressed() override;

    MainComponent& getMainComponent();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace varnix::installer

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace varnix
{
/** Keys belong to the window's shortcuts and to the text field being edited, never to a
    button: the framework's buttons take the keyboard focus on a click and then fire on
    Return (a musician's Return after a click in a step column tied the step). A button
    made so never takes the focus; its click still moves the focus, up to the nearest
    parent that wants it (the window), so that the shortcuts answer afterwards. */
void keepKeysOffButton (juce::Button& button);

/** The window's focus order: a click on a part that takes no focus of its own (a value, a
    fader, a lane) hands the focus up to the nearest parent that wants it, not to the first
    sibling that would (which was a button, and is a combo box or a text field now). Tab
    still walks the fields as the framework's order does. */
class ShortcutFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};
} // namespace varnix

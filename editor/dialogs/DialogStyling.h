#pragma once

#include "theme/Theme.h"
#include "widgets/UITextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** Styles a dialog's filter box and adds it to the dialog: themed colours, the hint shown
    while it is empty, at most 25 characters, no popup menu, all text selected when it gains
    the focus. The rectangle is the box's first bounds; the dialog's layout replaces them. */
void setupFilterTextEditor (juce::Component& dialog, UITextBox& box, Theme& theme,
                            juce::Rectangle<int> bounds, const juce::String& hint);

/** The "saved!" a dialog shows for two seconds after a successful save: show() marks it and
    repaints the dialog, which paints it while isShown(); it goes by itself, and a dialog
    closed meanwhile is left alone. A member of the dialog it belongs to. */
class SavedNotice
{
public:
    explicit SavedNotice (juce::Component& dialog) : dialog (&dialog) {}

    void show();
    bool isShown() const noexcept { return shown; }

    static constexpr int showMs = 2000;

private:
    juce::Component::SafePointer<juce::Component> dialog;
    bool shown = false;
};
} // namespace varnix

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** Ends the text edit in progress inside the component and takes the keyboard focus, and the
    accessibility focus that follows it, out of the component and everything in it. Call it
    before a window, dialog or popup is deleted while it may still be in use.

    The framework's lists and tables must not go while one of their rows or cells (a table
    cell being edited, a button in a row) has the focus: deleting them then asks the half
    deleted list about its rows. Every label inside being edited ends its edit as the focus
    leaving it does (UIEditLabel::endEdit decides what it leaves), whether it has the focus
    or not.

    Leaves the focus alone when it is elsewhere. Message thread only. */
void releaseFocusWithin (juce::Component& scope);
} // namespace varnix

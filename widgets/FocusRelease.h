#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** Ends the text edit in progress inside the component and takes the keyboard focus, and the
    accessibility focus that follows it, out of the component and everything in it. Call it
    before a window, dialog or popup is deleted while it may still be in use.

    The framework's lists and tables must not go while one of their rows or cells (a table
    cell being edited, a button in a row) has the focus: deleting them then asks the half
    deleted list about its rows. A label being edited ends its edit as a click elsewhere
    would: it keeps the typed text, unless it is set to discard it on focus loss.

    Does nothing when the focus is elsewhere. Message thread only. */
void releaseFocusWithin (juce::Component& scope);
} // namespace varnix

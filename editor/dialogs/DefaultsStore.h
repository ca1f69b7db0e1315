#pragma once

#include "widgets/UIMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace varnix
{
/** One settings key and the decimal text to store under it. */
using SettingRow = std::pair<juce::String, juce::String>;

/** Stores the rows as global settings in the product database, all or nothing: one
    connection under databaseLock, one transaction whose begin and commit are checked. A
    failed begin, write or commit rolls back and leaves the Settings table as it was.
    Returns the empty text on success, else the reason (the database's error text, or a
    short note when the file cannot be opened). Message thread. */
juce::String storeSettingsAtomically (const std::vector<SettingRow>& rows);

/** The text of the error box that a failed save of global defaults shows. */
juce::String describeSaveFailure (const juce::String& reason);

/** Shows a save failure over the editor (the context's parent; the fallback when the
    context has none, as in a dialog tested on its own) and keeps the box in `slot`, which
    holds at most one box: a box shown before is deleted first, and the box deletes itself
    through the slot after its answer. */
void showSaveFailureBox (std::unique_ptr<UIMessageBox>& slot, MessageBoxContext& context,
                         juce::Component& fallbackParent, const juce::String& reason);
} // namespace varnix

/*
 * Writes a batch of settings in one transaction and builds the error box for a save that failed.
 * The store function returns its outcome as text, which a caller can hand on as the reason shown
 * in the box.
 */
#include "editor/dialogs/DefaultsStore.h"

#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"

namespace varnix
{
juce::String storeSettingsAtomically (const std::vector<SettingRow>& rows)
{
    // Taken before the connection opens and, as the first local, released last, so rollback and
    // closing still happen under the lock.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());

    if (!database.isOpen())
        return "the settings database could not be opened.";

    // Rolls back in its destructor unless the commit went through.
    Database::TransactionGuard transaction (database);

    if (!transaction.isActive())
        return database.getLastError();

    // The first failed write ends the loop. The returned text is built before the guard's
    // destructor rolls back.
    for (const auto& row : rows)
        if (!DatabaseVarnix::writeSetting (row.first, row.second, database))
            return database.getLastError();

    // The fixed text is needed because an empty return would read as success.
    if (!transaction.commit())
        return database.getLastError().isNotEmpty() ? database.getLastError() : juce::String ("commit failed.");

    return {};
}

juce::String describeSaveFailure (const juce::String& reason)
{
    return "error when saving defaults.\nerror message:\n" + reason
           + "\n\nplease try again or contact morvelquintas support.";
}

void showSaveFailureBox (std::unique_ptr<UIMessageBox>& slot, MessageBoxContext& context,
                         juce::Component& fallbackParent, const juce::String& reason)
{
    slot.reset();

    // Only the parent has a fallback: the context's theme and skin are dereferenced and must be
    // set.
    auto* parent = context.parent != nullptr ? context.parent : &fallbackParent;
    slot = std::make_unique<UIMessageBox> (parent, *context.theme, *context.skin, describeSaveFailure (reason),
                                           "error", 3, 0, 300);
    // The box touches nothing of itself after its result call, so it may go from there.
    slot->onResult = [&slot] (int) { slot.reset(); };
    slot->show();
}
} // namespace varnix

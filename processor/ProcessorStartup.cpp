// Start-up of a plug-in instance: the work of the constructor that touches files,
// the database and process-wide values, in a fixed order. Start-up has no failure
// exit: whatever the folders or the database refuse only skips the database step,
// and the instance runs on the settings the process already holds.

#include "processor/ApplicationCrashLog.h"
#include "processor/VarnixAudioProcessor.h"

#include "platform/CrashHandler.h"
#include "state/AppSettings.h"
#include "storage/AppIdentity.h"
#include "storage/DatabaseAccess.h"
#include "storage/Log.h"
#include "storage/SettingsKeys.h"
#include "storage/VersionNumber.h"

using namespace varnix;

namespace
{
constexpr const char* databaseFileName = "varnix.db";

juce::String textOf (const SettingsTexts& texts, const char* key)
{
    const auto found = texts.find (key);
    return found != texts.end() ? found->second : juce::String();
}

/** The process-wide settings take what this start-up read; every instance in the
    process sees them. */
void storeAppSettings (const SettingsTexts& texts)
{
    auto& settings = getAppSettings();

    for (const auto& entry : settings.entries())
        settings.setFromText (entry.key, textOf (texts, entry.key));
}
} // namespace

void logApplicationCrash (void* crashInfo)
{
    // Runs in a process that has just crashed: the line is written without allocating
    // where the system allows it (writeCrashLog, platform::describeCrash).
    writeCrashLog (platform::describeCrash (crashInfo), "ApplicationCrashHandler");
}

void VarnixAudioProcessor::initialiseApplication()
{
    constructionThreadId = juce::Thread::getCurrentThreadId();

    setApplicationIdentity (AppIdentity::forEdition (getEdition()));
    // The first call in the process reads the executable's name (once, on any thread).
    session.setHostKind (cachedHostKind());

    // Taken once per instance and given back by the destructor.
    if (!usesCrashHandler)
        usesCrashHandler = platform::installCrashHandler (&logApplicationCrash);

    // runStartupDatabaseStep holds databaseLock for the whole step and reads nothing
    // when the backup fails: the settings and the mapping table then stay as they are.
    const bool foldersReady = runStartupFolderStep (databaseFileName);

    // The crash's log line needs the log folder, known from here on.
    prepareCrashLog();

    if (foldersReady)
    {
        if (const auto texts = runStartupDatabaseStep (midiMapping))
        {
            storeAppSettings (*texts);

            // Not a pattern edit: the processor's own listener must not hear it.
            state.setQuietly (StateIds::automationValueOption, getAppSettings().automationValueOption.get());
            config.automationCompensation.set (
                parseSettingText (textOf (*texts, SettingsKeys::automationCompensation)));
            announcedVersion.set (VersionNumber (textOf (*texts, SettingsKeys::updateVersion)));
        }
    }

    buildSlotTable();
    state.applyMidiSettings();

    // No audio thread runs before the constructor returns, so the keyboard takes the
    // seeded settings now instead of at the first block: the engine matches the tree
    // as soon as the instance exists.
    keyboard.applyPendingChanges();
    publishKeyboardSnapshot();

    for (int block = 0; block < PatternStore::numBlocks; ++block)
        clearPattern (block);

    countFilledPatterns();

    // From here on a state-tree change counts as a pattern edit.
    state.startTrackingEdits();
}

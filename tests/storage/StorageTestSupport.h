#pragma once

#include "platform/Clock.h"
#include "platform/EnvironmentVariables.h"
#include "platform/HostExecutable.h"
#include "platform/SpecialFolders.h"
#include "storage/AppIdentity.h"
#include "storage/Environment.h"
#include "storage/Log.h"
#include "storage/UpdateCheck.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace storagetest
{
/** Sets an environment variable for the lifetime of the object and puts the
    old value back afterwards (the system's own environment: wide characters on
    Windows). */
class ScopedEnvironmentVariable : public platform::ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, const juce::String& value)
        : platform::ScopedEnvironmentVariable (nameToUse, value)
    {
    }

    /** Removes the variable for the lifetime of the object. */
    ScopedEnvironmentVariable (const char* nameToUse, std::nullptr_t)
        : platform::ScopedEnvironmentVariable (nameToUse)
    {
    }
};

/** Writes the text's UTF-8 bytes exactly, line ends included (JUCE's
    replaceWithText would turn every LF into CR LF). */
inline bool writeBytes (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, nullptr);
}

/** An empty folder in the system's temporary folder, removed with its content
    afterwards. */
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("varnix-storage-test-" + juce::String (juce::Time::getHighResolutionTicks()) + "-" +
                                                    juce::String::toHexString (juce::Random().nextInt64()),
                                                "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively (false); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** Every test starts from the process state at load, with the data root in
    a fresh temporary folder: nothing touches the real user folders. */
class StorageTest : public ::testing::Test
{
protected:
    StorageTest() : dataRootVariable (platform::dataRootVariable, root.get().getFullPathName())
    {
        resetProcessState();
        setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::maxForLive));
    }

    ~StorageTest() override { resetProcessState(); }

    static void resetProcessState()
    {
        platform::clearUserApplicationDataOverride();
        platform::clearHostExecutableOverride();
        platform::clearTimeOverride();
        Environment::resetForTesting();
        resetLogForTesting();
        setUpdateAddress ({});
        setApplicationIdentity ({});
    }

    /** The start-up sequence of the folder tree; true when it completed. */
    static bool startUp()
    {
        Environment::initialiseBaseFolder();
        if (!Environment::baseFolderValid())
            return false;

        Environment::setupFolderPaths ("varnix.db");
        return Environment::checkFilesAndDirectories();
    }

    juce::File baseFolder() const { return root.get().getChildFile ("Morvelquintas").getChildFile ("Varnix"); }

    static juce::File logFile() { return juce::File (Environment::logFolder()).getChildFile ("varnix.log"); }

    /** The log file's lines, split at CR LF; a lone LF or CR stays inside a
        line, so a wrong line end shows. */
    static juce::StringArray logLines()
    {
        juce::StringArray lines;
        lines.addTokens (logFile().loadFileAsString().replace ("\r\n", "\x01"), "\x01", "");
        lines.removeEmptyStrings (false);
        return lines;
    }

    TempFolder root;
    ScopedEnvironmentVariable dataRootVariable;
};
} // namespace storagetest

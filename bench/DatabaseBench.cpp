#include "platform/SpecialFolders.h"
#include "storage/AppIdentity.h"
#include "storage/DatabaseAccess.h"
#include "storage/Environment.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>

namespace
{
/** A data tree in a fresh temporary folder (never the user's), removed
    afterwards; the data root is redirected there as the tests do. */
class TemporaryDataTree
{
public:
    TemporaryDataTree()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("varnix-db-bench-" + juce::String (::getpid()), "", false))
    {
        root.createDirectory();
        ::setenv (platform::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);

        setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::maxForLive));
        Environment::initialiseBaseFolder();
        Environment::setupFolderPaths ("varnix.db");
        ready = Environment::baseFolderValid() && Environment::checkFilesAndDirectories();
    }

    ~TemporaryDataTree()
    {
        Environment::resetForTesting();
        ::unsetenv (platform::dataRootVariable);
        root.deleteRecursively();
    }

    bool ready = false;

private:
    juce::File root;
};
} // namespace

// The database part of a plug-in instance's start-up when a previous run left
// its database (schema 3, first rows, a few settings and mappings): backup,
// table check, upgrade check, the 64 settings reads and the mapping load.
static void StartupDatabaseStepWithPreviousRun (benchmark::State& state)
{
    TemporaryDataTree tree;
    varnix::MidiMappingTable mappings;

    if (!tree.ready || !runStartupDatabaseStep (mappings).has_value())
    {
        state.SkipWithError ("the data tree could not be set up");
        return;
    }

    setSetting ("keyboard_mode", "2");
    setSetting ("velocity_random_max", "110");
    for (int device = 1; device <= 8; ++device)
        for (int parameter = 1; parameter <= 16; ++parameter)
            setParameterName (device, parameter, "Parameter " + juce::String (parameter));
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (Environment::getDatabaseFile());
        for (int function = 2; function <= 21; ++function)
            Database::Query insert ("insert into Mappings (FunctionId, Note, Controller, ControllerType) "
                                    "values (?, ?, '', 0);",
                                    db, { function, 40 + function });
    }

    for (auto _ : state)
    {
        auto settings = runStartupDatabaseStep (mappings);
        benchmark::DoNotOptimize (settings);
    }
}
BENCHMARK (StartupDatabaseStepWithPreviousRun)->Unit (benchmark::kMillisecond);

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

namespace
{
/** The database a previous run left (schema 3, first rows, a few settings, named
    parameters and a mapping for every function), with `damagedRows` more Mappings rows
    of functions that do not exist. False when the tree cannot be set up. */
bool makePreviousRun (varnix::MidiMappingTable& mappings, int damagedRows)
{
    if (!runStartupDatabaseStep (mappings).has_value())
        return false;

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

        if (damagedRows > 0)
            Database::Query damage ("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                                    "insert into Mappings (FunctionId, Note, Controller, ControllerType) "
                                    "select 1000 + i, '60', '', 0 from n;",
                                    db, { damagedRows });
    }

    return true;
}
} // namespace

// The database part of a plug-in instance's start-up when a previous run left
// its database: backup, table check, upgrade check, the 64 settings reads and the
// mapping load. The argument is the number of Mappings rows of functions that do not
// exist besides the good ones: a start with 100,000 of them should cost what one
// without them does.
static void StartupDatabaseStepWithPreviousRun (benchmark::State& state)
{
    TemporaryDataTree tree;
    varnix::MidiMappingTable mappings;

    if (!tree.ready || !makePreviousRun (mappings, (int)state.range (0)))
    {
        state.SkipWithError ("the data tree could not be set up");
        return;
    }

    for (auto _ : state)
    {
        auto settings = runStartupDatabaseStep (mappings);
        benchmark::DoNotOptimize (settings);
    }
}
BENCHMARK (StartupDatabaseStepWithPreviousRun)->Arg (0)->Arg (100000)->Unit (benchmark::kMillisecond);

// The mapping load of the start-up alone, on the same database: what the damaged rows
// cost beyond the integrity check and the backup, which any file of that size pays.
static void MappingLoadWithPreviousRun (benchmark::State& state)
{
    TemporaryDataTree tree;
    varnix::MidiMappingTable mappings;

    if (!tree.ready || !makePreviousRun (mappings, (int)state.range (0)))
    {
        state.SkipWithError ("the data tree could not be set up");
        return;
    }

    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (Environment::getDatabaseFile());

    for (auto _ : state)
    {
        varnix::MidiMappingTable loaded;
        benchmark::DoNotOptimize (loadMappingsFromDatabase (db, loaded));
    }
}
BENCHMARK (MappingLoadWithPreviousRun)->Arg (0)->Arg (100000)->Unit (benchmark::kMillisecond);

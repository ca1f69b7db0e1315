// Start-up and shutdown of a plug-in instance: the data folder, the database step,
// the process-wide settings, the MIDI settings in the engine, the cleared pattern
// blocks, the crash handler and the destructor.

#include "ProcessorTestSupport.h"
#include "storage/ProductDatabaseTestSupport.h"

#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "processor/ApplicationCrashLog.h"
#include "state/AppSettings.h"
#include "storage/VersionNumber.h"

#if JUCE_WINDOWS
 #include "support/WindowsHeaders.h"
 #include <windows.h>
 #include <tlhelp32.h>
#endif

#include <algorithm>
#include <csignal>
#include <functional>
#include <stdexcept>

using namespace varnix;
using namespace varnix::test;

namespace
{
// The crash handler replaces the signal handlers of the whole test program, so it
// stays out of this program; the one test of it turns it
// on in a child process of its own.
const bool crashHandlerKeptOut = []
{
    platform::setCrashHandlerDisabled (true);
    return true;
}();

/** A start-up key's value when the database holds nothing for it. */
int builtInDefault (const char* key)
{
    return parseSettingText (DatabaseVarnix::defaultValue (key, {}));
}

/** Every value of an AppSettings, in key order, as "key=value". */
juce::StringArray describe (AppSettings& settings)
{
    juce::StringArray texts;
    for (const auto& entry : settings.entries())
        texts.add (juce::String (entry.key) + "=" +
                   juce::String (entry.number != nullptr ? entry.number->get() : (int)entry.flag->get()));
    return texts;
}

juce::StringArray initialSettings()
{
    AppSettings initial;
    return describe (initial);
}

class StartupTest : public ProcessorTest
{
protected:
    StartupTest()
    {
        // Process-wide values another test's start-up may have left behind.
        getAppSettings().resetToInitialValues();
        announcedVersion.set ({});
        resetLogForTesting();
    }

    ~StartupTest() override
    {
        platform::clearUserApplicationDataOverride();
        resetLogForTesting();
    }

    juce::File baseFolder() const { return dataRoot.getChildFile ("Morvelquintas/Varnix"); }
    juce::File dataFolder() const { return baseFolder().getChildFile ("data"); }
    juce::File databaseFile() const { return dataFolder().getChildFile ("varnix.db"); }
    juce::File backupFile (int n) const
    {
        return dataFolder().getChildFile ("backup/Varnix_" + juce::String (n) + ".bak");
    }
    juce::File logFile() const { return baseFolder().getChildFile ("log/varnix.log"); }

    /** A previous run: one instance started and went, then the user's settings and a
        mapping were stored. */
    void makePreviousRun (const std::vector<std::pair<const char*, const char*>>& settings)
    {
        makeProcessor();
        processor.reset();

        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile().getFullPathName());
        ASSERT_TRUE (db.isOpen());

        for (const auto& [key, value] : settings)
            ASSERT_TRUE (DatabaseVarnix::writeSetting (key, value, db)) << key;

        storagetest::run (
            db,
            "insert into Mappings (FunctionId, Note, Controller, ControllerType) values (5, '60', '', 0);");
    }

    void expectEveryBlockCleared()
    {
        const auto defaults = blockCells (PatternStore::defaultBlock);

        for (int block = 0; block < PatternStore::numBlocks; ++block)
            EXPECT_EQ (blockCells (block), defaults) << "block " << block;

        for (const char* id : { "1k1", "1i16", "notelength", "steplengthon", "1r8_16" })
        {
            SCOPED_TRACE (id);
            const juce::Identifier identifier (id);
            EXPECT_EQ (
                processor->getStoredValue (PatternStore::defaultBlock, identifier),
                VarnixAudioProcessor::toStoredValue (identifier, processor->getDefaultValue (identifier)));
        }

        EXPECT_EQ (processor->getPatternStore().get (PatternStore::defaultBlock, 0), 0.0f); // "patternno"
        EXPECT_EQ (processor->getFilledPatternCount(), 0);
    }

    /** The instance runs: a block with the transport playing comes out with notes. */
    void expectWorkingProcessor()
    {
        auto& p = *processor;
        p.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> audio (2, 512);

        for (int i = 0; i < 512; ++i)
        {
            audio.setSample (0, i, (float)(i % 128) / 128.0f);
            audio.setSample (1, i, 1.0f);
        }

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        p.processBlock (audio, midi);
        p.processBlock (audio, midi);

        int noteOns = 0;
        for (const auto event : midi)
            noteOns += event.getMessage().isNoteOn() ? 1 : 0;

        EXPECT_GT (noteOns, 0);
    }
};
} // namespace

TEST_F (StartupTest, AFreshDataRootGetsTheDatabaseWithItsRowsButNoBackupOfTheEmptyFile)
{
    auto& p = makeProcessor();

    EXPECT_TRUE (databaseFile().existsAsFile());
    EXPECT_FALSE (backupFile (1).exists());
    EXPECT_FALSE (dataFolder().getChildFile ("last_backup_no.val").exists());

    for (const char* folder : { "log", "asset", "theme", "help", "download", "data/backup" })
        EXPECT_TRUE (baseFolder().getChildFile (folder).isDirectory()) << folder;

    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile().getFullPathName());

        for (const auto* table :
             { "Settings", "MidiTargetDevices", "MidiTargetParameters", "Mappings", "_health_check" })
            EXPECT_TRUE (db.tableExists (table)) << table;

        EXPECT_EQ (storagetest::settingsRows (db),
                   juce::StringArray ({ "current_theme=Default", "db_version=3", "instant_pattern_save=1",
                                        "last_window_bounds=0 0 1092 800", "last_window_scalefactor=1",
                                        "max_backups=10" }));
    }

    // Every process-wide value is the key's built-in default, except the one row a new
    // database stores.
    for (const auto& entry : getAppSettings().entries())
    {
        SCOPED_TRACE (entry.key);
        const int expected =
            juce::String (entry.key) == "instant_pattern_save" ? 1 : builtInDefault (entry.key);

        if (entry.number != nullptr)
            EXPECT_EQ (entry.number->get(), expected);
        else
            EXPECT_EQ (entry.flag->get(), expected != 0);
    }

    EXPECT_EQ (p.getStateTree().getProperty (StateIds::automationValueOption),
               juce::var (builtInDefault ("automation_value_option")));
    EXPECT_EQ ((int)p.getSequencerConfig().automationCompensation, 0);
    EXPECT_FALSE (announcedVersion.get().isVersion());
    EXPECT_EQ (p.getMidiMappingTable().countMappedFunctions(), 0);
    EXPECT_FALSE (logFile().exists());
}

TEST_F (StartupTest, ThePreviousRunsSettingsAndMappingsAreRead)
{
    makePreviousRun ({ { "duration_default", "80" },
                       { "velocity_default", "90" },
                       { "automation_value_option", "1" },
                       { "automation_compensation", "7" },
                       { "update_version", "1.6.2" } });
    getAppSettings().resetToInitialValues();

    auto& p = makeProcessor();

    EXPECT_EQ (getAppSettings().durationDefault.get(), 80);
    EXPECT_EQ (getAppSettings().velocityDefault.get(), 90);

    for (int step = 1; step <= 16; ++step)
    {
        const auto& duration = familyMember (Family::stepDuration, step);
        EXPECT_EQ (p.getStateTree().getProperty (duration), juce::var (80)) << step;
        EXPECT_EQ ((int)p.getSequencerConfig().steps[step].duration, 80) << step;

        for (int block = 0; block < PatternStore::numBlocks; ++block)
            EXPECT_EQ (p.getStoredValue (block, duration), VarnixAudioProcessor::toStoredValue (duration, 80))
                << "block " << block << " step " << step;
    }

    EXPECT_EQ (p.getStateTree().getProperty (familyMember (Family::stepVelocity, 3)), juce::var (90));
    EXPECT_EQ (p.getStateTree().getProperty (StateIds::automationValueOption), juce::var (1));
    EXPECT_EQ ((int)p.getSequencerConfig().automationCompensation, 7);
    EXPECT_EQ (announcedVersion.get(), VersionNumber (1, 6, 2, 0, false));
    EXPECT_EQ (p.getMidiMappingTable().getNoteFunction (60), 5);
    // The first backup, of what the previous run left.
    EXPECT_TRUE (backupFile (1).existsAsFile());
    // A state-tree write of start-up is not a pattern edit.
    EXPECT_EQ (p.getEditStamps().patternEditTime.load(), 0);
}

TEST_F (StartupTest, TheEngineTakesTheMidiPlayAndThruSettingsOfTheDatabase)
{
    makePreviousRun ({ { "quantization_mode", "2" },
                       { "arp_transport", "2" },
                       { "latch_mode", "2" },
                       { "transport_mode", "2" },
                       { "keyboard_mode", "3" },
                       { "keyboard_scale_mode", "2" },
                       { "transpose_mode", "2" },
                       { "arp_mode", "4" },
                       { "arp_range", "3" },
                       { "octave_movement", "2" },
                       { "pitchbend_mode", "2" },
                       { "pitchbend_up_range", "7" },
                       { "pitchbend_down_range", "-5" },
                       { "midi_thru_channel_5", "0" },
                       { "midi_thru_notes", "1" },
                       { "midi_thru_consumed", "1" } });

    auto& p = makeProcessor();

    struct Row
    {
        const char* property;
        std::function<int()> engine;
        int expected;
    };

    const Row rows[] = {
        { "quatisation-mode", [&] { return (int)p.getSequencerConfig().quantisationMode; }, 2 },
        { "arp-transport", [&] { return (int)p.getSequencerConfig().arpTransport; }, 2 },
        { "latch-mode", [&] { return p.getKeyboardState().getLatchMode(); }, 2 },
        { "transport-mode", [&] { return p.getKeyboardState().getTransportMode(); }, 2 },
        { "keyboard-mode", [&] { return p.getKeyboardState().getKeyboardMode(); }, 3 },
        { "keyboard-scale-mode", [&] { return p.getKeyboardState().getKeyboardScaleMode(); }, 2 },
        { "transpose-mode", [&] { return p.getKeyboardState().getTransposeMode(); }, 2 },
        { "arp-mode", [&] { return p.getKeyboardState().getArpMode(); }, 4 },
        { "arp-range", [&] { return p.getKeyboardState().getArpRange(); }, 3 },
        { "octave-random-mode", [&] { return p.getKeyboardState().getOctaveRandomMode(); }, 2 },
        { "pitchbend-mode", [&] { return p.getKeyboardState().getPitchBendMode(); }, 2 },
        { "pitchbend-up-range", [&] { return p.getKeyboardState().getBendUpRange(); }, 7 },
        { "pitchbend-down-range", [&] { return p.getKeyboardState().getBendDownRange(); }, -5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.property);
        EXPECT_EQ (p.getStateTree().getProperty (juce::Identifier (row.property)), juce::var (row.expected));
        EXPECT_EQ (row.engine(), row.expected);
    }

    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_EQ (p.getMidiThruChannelForTesting (channel), channel != 5) << "channel " << channel;

    // notes, aftertouch, pitchbend, modwheel, cc, programchange, consumed
    const bool kinds[7] = { true, false, false, false, false, false, true };
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_EQ (p.getMidiThruKindForTesting (kind), kinds[kind]) << "kind " << kind;

    // Start-up is not an edit of the MIDI settings either.
    EXPECT_EQ (p.getEditStamps().midiModeEditTime.load(), 0);
    EXPECT_EQ (p.getEditStamps().midiThruEditTime.load(), 0);
}

TEST_F (StartupTest, EveryBlockHoldsTheDefaultPatternAndNoneIsFilled)
{
    makeProcessor();
    expectEveryBlockCleared();
}

TEST_F (StartupTest, AnUnusableDataFolderOrDatabaseLeavesAWorkingInstanceOnBuiltInValues)
{
    struct Row
    {
        const char* name;
        bool previousRun;
        std::function<void()> breakIt;
        std::function<std::vector<juce::File>()> readOnly;
        const char* logEntry; // nullptr: nowhere to log
    };

    const auto none = [] { return std::vector<juce::File>(); };

    // The row that needs a read-only folder comes last: without a way to make a
    // folder refuse this process's writes, the test stops there.
    const std::vector<Row> rows {
        { "database failing its integrity check", true,
          [this]
          {
              const juce::ScopedLock lock (databaseLock);
              Database db (databaseFile().getFullPathName());
              storagetest::run (db, "update _health_check set _code = 'changed' where _selector = 1;");
          },
          none, "(Database.checkIntegrity)" },
        { "missing data folder that cannot be made", false,
          [this]
          {
              ASSERT_TRUE (baseFolder().createDirectory());
              ASSERT_TRUE (dataFolder().replaceWithText ("a file where the data folder belongs"));
          },
          none, "couldn't be created. (Environment::checkFilesAndDirectories)" },
        { "no application-data folder", false, [] { platform::setUserApplicationDataOverride ({}); }, none,
          nullptr },
        { "read-only data folder", true, [] {}, [this] { return std::vector<juce::File> { dataFolder() }; },
          "Backup not written" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        processor.reset();
        platform::clearUserApplicationDataOverride();
        baseFolder().deleteRecursively();

        if (row.previousRun)
            makePreviousRun ({ { "duration_default", "80" }, { "keyboard_mode", "3" } });

        row.breakIt();
        resetLogForTesting();
        logFile().deleteFile();
        getAppSettings().resetToInitialValues();

        {
            const auto readOnly = row.readOnly();
            storagetest::ScopedWriteProtection protection (readOnly);
            if (!readOnly.empty() && !protection.isEffective())
                GTEST_SKIP() << "this process writes into read-only folders";

            makeProcessor();
        }

        auto& p = *processor;
        EXPECT_EQ (describe (getAppSettings()), initialSettings());
        EXPECT_FALSE (p.getStateTree().hasProperty (StateIds::automationValueOption));
        EXPECT_EQ (p.getMidiMappingTable().countMappedFunctions(), 0);
        EXPECT_EQ (p.getStateTree().getProperty (familyMember (Family::stepDuration, 1)), juce::var (100));
        EXPECT_EQ (p.getKeyboardState().getKeyboardMode(), 2);
        expectEveryBlockCleared();
        expectWorkingProcessor();

        if (row.logEntry != nullptr)
            EXPECT_TRUE (logFile().loadFileAsString().contains (row.logEntry))
                << logFile().loadFileAsString();
        else
            EXPECT_FALSE (baseFolder().exists());
    }
}

TEST_F (StartupTest, AnInstanceWithoutEditorRunsNoThreadSoItsDestructionWaitsForNone)
{
    // JUCE starts its shared timer thread with the first timer of the process.
    makeProcessor();
    processor.reset();

    auto threadCount = []
    {
#if JUCE_WINDOWS
        int count = 0;
        const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
        THREADENTRY32 entry {};
        entry.dwSize = sizeof (entry);
        for (auto more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
            if (entry.th32OwnerProcessID == GetCurrentProcessId())
                ++count;
        CloseHandle (snapshot);
        return count;
#else
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
#endif
    };

    const int before = threadCount();
    makeProcessor();
    EXPECT_EQ (threadCount(), before);

    processor.reset();
    EXPECT_EQ (threadCount(), before);
}

TEST_F (StartupTest, TheCrashCallbackLogsWithoutAnyInstance)
{
    makeProcessor();
    processor.reset();
    ASSERT_FALSE (logFile().exists());

    logApplicationCrash (nullptr);

    // One entry, on one line; the context follows the text.
    const auto text = logFile().loadFileAsString().trim();
    EXPECT_TRUE (text.endsWith ("(ApplicationCrashHandler)")) << text;
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 1) << text;
#if !JUCE_WINDOWS
    // On Linux its text holds the stack's frames, each naming the loaded object of the frame
    // (under a sanitizer its interceptor's frame may come first).
    EXPECT_TRUE (text.contains ("frames: ")) << text;
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("frames: ", false, false).contains ("varnix_processor_tests+0x")) << text;
#endif
}

TEST_F (StartupTest, StartUpInstallsTheCrashHandlerThatLogsACrash)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "raises the POSIX signal SIGSEGV in a child process, which on Windows never reaches the "
                    "unhandled-exception filter the crash hook installs there";
#else
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The child process runs this test again from its start; it finds the data root
    // the parent chose in the environment it inherits.
    const char* rootVariable = "VARNIX_CRASH_TEST_ROOT";
    if (std::getenv (rootVariable) == nullptr)
        setenv (rootVariable, dataRoot.getChildFile ("crash").getFullPathName().toRawUTF8(), 1);

    const juce::File crashRoot (std::getenv (rootVariable));

    EXPECT_EXIT (
        {
            setenv ("VARNIX_DATA_ROOT", crashRoot.getFullPathName().toRawUTF8(), 1);
            unsetenv (platform::noCrashHandlerVariable);
            platform::setCrashHandlerDisabled (false);
            makeProcessor();
            std::raise (SIGSEGV);
        },
        // Logged, then handed on: with no handler before ours the default action ends it.
        ::testing::KilledBySignal (SIGSEGV), "");

    const auto log = crashRoot.getChildFile ("Morvelquintas/Varnix/log/varnix.log");
    EXPECT_TRUE (log.loadFileAsString().contains ("|++|signal 11 (SIGSEGV)")) << log.loadFileAsString();
    EXPECT_TRUE (log.loadFileAsString().contains ("(ApplicationCrashHandler)")) << log.loadFileAsString();
    (void)log.deleteFile();

    // Once the last instance is gone, nothing of ours is left to log (the host may unload
    // the library): the crash goes straight to what the process had before.
    EXPECT_EXIT (
        {
            setenv ("VARNIX_DATA_ROOT", crashRoot.getFullPathName().toRawUTF8(), 1);
            unsetenv (platform::noCrashHandlerVariable);
            platform::setCrashHandlerDisabled (false);
            makeProcessor();
            processor.reset();
            std::raise (SIGSEGV);
        },
        ::testing::KilledBySignal (SIGSEGV), "");

    unsetenv (rootVariable);
    EXPECT_FALSE (log.loadFileAsString().contains ("(ApplicationCrashHandler)")) << log.loadFileAsString();
#endif
}

TEST_F (StartupTest, AStoredGlobalScaleFactorOutsideTheDialogsChoicesStartsAtTheDefaultWithOneLogLine)
{
    // The editor's desktop scale is this value in per cent; the dialog offers 50 to 100.
    struct Row
    {
        const char* stored;
        int expected;
    };

    const Row rows[] = { { "5", 100 },   { "+5", 100 }, { "1000", 100 }, { "2147483647", 100 }, { "-1", 100 },
                         { "abc", 100 }, { "", 100 },   { "50", 50 },     { "75", 75 },          { "+90", 90 } };

    makePreviousRun ({});

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("stored '") + row.stored + "'");
        processor.reset();
        {
            const juce::ScopedLock lock (databaseLock);
            DatabaseVarnix db (databaseFile().getFullPathName());
            ASSERT_TRUE (DatabaseVarnix::writeSetting ("global_scale_factor", row.stored, db));
        }
        logFile().deleteFile();
        getAppSettings().globalScaleFactor.set (60);

        // Two instances start, as a host loading a project does: one line for both.
        makeProcessor();
        EXPECT_EQ (getAppSettings().globalScaleFactor.get(), row.expected);
        processor.reset();
        getAppSettings().globalScaleFactor.set (60);
        makeProcessor();
        EXPECT_EQ (getAppSettings().globalScaleFactor.get(), row.expected);

        const bool outside = juce::String (row.stored).isNotEmpty() && row.expected == 100;
        const auto lines = juce::StringArray::fromLines (logFile().loadFileAsString().trim());
        const auto reported = logFile().existsAsFile()
                                  ? (int)std::count_if (lines.begin(), lines.end(), [] (const juce::String& line)
                                                        { return line.contains ("global_scale_factor"); })
                                  : 0;
        EXPECT_EQ (reported, outside ? 1 : 0) << logFile().loadFileAsString();
    }
}

TEST_F (StartupTest, TheStandaloneEditionKeepsItsOwnTree)
{
    makePreviousRun ({ { "duration_default", "80" } });
    getAppSettings().resetToInitialValues();

    auto& p = makeProcessor (Edition::standalone);

    const auto ownTree = dataRoot.getChildFile ("Morvelquintas/VarnixVST");
    EXPECT_TRUE (ownTree.getChildFile ("data/varnix.db").existsAsFile());
    EXPECT_TRUE (ownTree.getChildFile ("data/backup").isDirectory());
    // The other edition's stored setting is not its own.
    EXPECT_EQ (getAppSettings().durationDefault.get(), builtInDefault ("duration_default"));
    EXPECT_EQ (p.getStateTree().getProperty (familyMember (Family::stepDuration, 1)),
               juce::var (builtInDefault ("duration_default")));
    processor.reset();

    // The next Max for Live instance goes back to its own tree.
    makeProcessor();
    EXPECT_EQ (getAppSettings().durationDefault.get(), 80);
}

TEST_F (StartupTest, AnEmptiedDatabaseBesideGoodBackupsAddsNoBackup)
{
    // Four runs leave three backups of a database with the user's settings (the first
    // run had nothing to back up).
    makePreviousRun ({ { "duration_default", "80" } });
    for (int run = 2; run <= 4; ++run)
    {
        makeProcessor();
        processor.reset();
    }
    ASSERT_TRUE (backupFile (3).existsAsFile());
    ASSERT_FALSE (backupFile (4).exists());

    // Then the database is emptied from outside (0 bytes).
    ASSERT_TRUE (databaseFile().deleteFile());
    ASSERT_TRUE (databaseFile().create().wasOk());
    ASSERT_EQ (databaseFile().getSize(), 0);
    const auto backupFolder = backupFile (1).getParentDirectory();
    const auto backupsBefore = storagetest::snapshotFiles (backupFolder);
    const auto numberBefore = dataFolder().getChildFile ("last_backup_no.val").loadFileAsString();
    ASSERT_EQ (backupsBefore.size(), 3u);

    getAppSettings().resetToInitialValues();
    makeProcessor();
    expectWorkingProcessor();
    processor.reset();

    // The good backups stand as they were, byte for byte, and none was added before them.
    EXPECT_EQ (storagetest::snapshotFiles (backupFolder), backupsBefore);
    EXPECT_EQ (dataFolder().getChildFile ("last_backup_no.val").loadFileAsString(), numberBefore);
    EXPECT_EQ (getAppSettings().durationDefault.get(), builtInDefault ("duration_default"));
}

TEST_F (StartupTest, StartUpMakesNoEditorResourcesAndWithoutAFactoryThereIsNoEditor)
{
    static int factoryCalls = 0;
    factoryCalls = 0;

    // A factory that counts and makes nothing: start-up, blocks and the host's state must
    // never call it, only the first editor would.
    auto& p = makeProcessor();
    EXPECT_FALSE (p.hasEditor());
    EXPECT_EQ (p.createEditor(), nullptr);
    EXPECT_THROW (p.getUserInterfaceResources(), std::logic_error);

    p.setUserInterfaceFactory ([]() -> std::unique_ptr<UserInterfaceResources>
                               {
                                   ++factoryCalls;
                                   return nullptr;
                               });
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int)saved.getSize());
    p.drainRequests();

    EXPECT_EQ (factoryCalls, 0);
    EXPECT_FALSE (p.hasUserInterfaceResources());

    // Asked for, the resources come from the factory; one that makes none is an error.
    EXPECT_THROW (p.getUserInterfaceResources(), std::logic_error);
    EXPECT_EQ (factoryCalls, 1);
}

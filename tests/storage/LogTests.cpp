/*
 * Checks the log file's exact bytes and the version texts that go into each line. A line is built
 * from a time stamp, a tag derived from the application identity, a fixed marker, the text and its
 * context; writeLog and the crash path must produce the same line. The log's path is taken once
 * the log folder is known and then kept, so the tests vary what happens before and after start-up.
 * The version tests set an identity first and then read the texts derived from it.
 */
#include "StorageTestSupport.h"

#include "storage/VersionText.h"

#include <ctime>
#include <vector>

using storagetest::StorageTest;

namespace
{
// The expected time text, formatted independently of the code under test.
juce::String localTimeText (std::int64_t millis)
{
    // Integer division cuts the milliseconds: 1700000000987 becomes 1700000000.
    const std::time_t seconds = static_cast<std::time_t> (millis / 1000);
    std::tm local{};
#if JUCE_WINDOWS
    // The two platform calls take their arguments in opposite order.
    localtime_s (&local, &seconds);
#else
    localtime_r (&seconds, &local);
#endif
    // The formatted text has 19 characters, so it fits with its terminating zero.
    char text[32]{};
    std::strftime (text, sizeof (text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

constexpr std::int64_t fixedTime = 1700000000987; // the milliseconds are dropped
} // namespace

TEST_F (StorageTest, LogWritesOneLinePerMessageAndDetailWithOneTimeStamp)
{
    // A fixed clock gives all lines the same stamp; with the real one a second could pass between
    // writing and comparing.
    platform::ScopedTimeOverride clock (fixedTime);
    ASSERT_TRUE (startUp());

    writeLog ("disk I/O error", "Database.beginTransaction", {});
    writeLog ("no such table: Gone", "Database.initialize",
              {"select * from Gone;", juce::String::fromUTF8 ("zweite Zeile \xc3\xbc")});

    const auto time = localTimeText (fixedTime);
    // The first call has no details and gives one line. The second gives three, one for the
    // message and one for each detail, all repeating the context in brackets and ending in CR LF.
    const auto expected = time + "|1.5.0001|++|disk I/O error (Database.beginTransaction)\r\n" + time +
                          "|1.5.0001|++|no such table: Gone (Database.initialize)\r\n" + time +
                          "|1.5.0001|++|select * from Gone; (Database.initialize)\r\n" + time +
                          "|1.5.0001|++|zweite Zeile " + juce::String::fromUTF8 ("\xc3\xbc") +
                          " (Database.initialize)\r\n";

    // Loaded as raw bytes so that no line-end conversion on reading can hide a difference.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (logFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
    // The text comparison alone could miss a byte order mark; the byte count would not.
    EXPECT_EQ (bytes.getSize(), expected.getNumBytesAsUTF8()); // UTF-8 on disk, nothing else
}

// The crash callback's line: the same line writeLog writes, built without allocating into a
// buffer of its own and appended with the system's plain calls; nothing before the log
// folder is known; a text longer than the buffer is cut, the line's end is kept.
TEST_F (StorageTest, ACrashLineIsTheLineWriteLogWritesAndKeepsItsEndWhenCut)
{
    platform::ScopedTimeOverride clock (fixedTime);

    prepareCrashLog();
    writeCrashLog ("too early", "ApplicationCrashHandler");
    // The search covers the whole data root, since there is no log folder yet in which to look for
    // a stray file.
    EXPECT_TRUE (root.get().findChildFiles (juce::File::findFiles, true, "*.log").isEmpty());

    ASSERT_TRUE (startUp());
    // Prepared a second time, because the first call came before the log folder was known and had
    // no path to keep.
    prepareCrashLog();
    writeLog ("unhandled exception 0xC0000005 at 0x0000000000001234", "ApplicationCrashHandler", {});
    const auto written = logFile().loadFileAsString();
    // The reference line is in memory now. Without the deletion the crash line would be appended
    // to it and the whole-file comparison would fail.
    ASSERT_TRUE (logFile().deleteFile());

    writeCrashLog ("unhandled exception 0xC0000005 at 0x0000000000001234", "ApplicationCrashHandler");
    EXPECT_EQ (logFile().loadFileAsString(), written);
    EXPECT_EQ (written, localTimeText (fixedTime)
                            + "|1.5.0001|++|unhandled exception 0xC0000005 at 0x0000000000001234 (ApplicationCrashHandler)\r\n");

    // Appended, as every line is; a text of 100 000 bytes is cut to what the buffer holds.
    const std::string longText (100000, 'x');
    writeCrashLog (longText.c_str(), "ApplicationCrashHandler");
    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2);
    // logLines gives the lines without their ends, so the CR LF is put back before comparing.
    EXPECT_EQ (lines[0] + "\r\n", written);
    EXPECT_TRUE (lines[1].startsWith (localTimeText (fixedTime) + "|1.5.0001|++|xxx")) << lines[1].substring (0, 80);
    EXPECT_TRUE (lines[1].endsWith ("xxx (ApplicationCrashHandler)")) << lines[1].getLastCharacters (80);
    // The bounds prove that the text was cut well below 100 000 characters yet kept a useful
    // length, without tying the test to the exact buffer size.
    EXPECT_GT (lines[1].length(), 30000);
    EXPECT_LT (lines[1].length(), 50000);
}

TEST_F (StorageTest, LogAppendsToAnExistingFile)
{
    ASSERT_TRUE (startUp());
    // Must follow start-up, which creates the folder this file lies in.
    ASSERT_TRUE (storagetest::writeBytes (logFile(), "earlier line\r\n"));

    writeLog ("crash", "ApplicationCrashHandler", {});

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "earlier line");
    EXPECT_TRUE (lines[1].endsWith ("|1.5.0001|++|crash (ApplicationCrashHandler)")) << lines[1];
}

TEST_F (StorageTest, LogDropsLinesUntilTheLogFolderIsKnown)
{
    // Where an unknown folder would send the file: the working folder, or
    // the root when an empty path is completed.
    const juce::File strayLogs[]{juce::File::getCurrentWorkingDirectory().getChildFile ("varnix.log"),
                                 juce::File ("/varnix.log")};
    // Such a file may already be there from something else, so the test compares before and after
    // and does not demand absence.
    const bool strayBefore[]{strayLogs[0].exists(), strayLogs[1].exists()};

    writeLog ("too early", "Test.early", {});

    EXPECT_EQ (strayLogs[0].exists(), strayBefore[0]);
    EXPECT_EQ (strayLogs[1].exists(), strayBefore[1]);
    EXPECT_FALSE (root.get().findChildFiles (juce::File::findFiles, true, "*.log").size() > 0);

    // The early call must not have fixed an empty path: once the folders
    // are known, lines arrive.
    ASSERT_TRUE (startUp());
    writeLog ("in time", "Test.later", {});

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].endsWith ("|++|in time (Test.later)"));
}

TEST_F (StorageTest, LogKeepsItsFirstPathForTheProcess)
{
    ASSERT_TRUE (startUp());
    writeLog ("first", "Test.first", {});
    // logFile() follows the current folders, so the first location has to be held before the data
    // root moves.
    const auto firstLog = logFile();

    platform::setUserApplicationDataOverride (root.get().getChildFile ("elsewhere").getFullPathName());
    ASSERT_TRUE (startUp());
    writeLog ("second", "Test.second", {});

    // The second start-up made a new log folder, but the line still goes to the first file.
    EXPECT_FALSE (logFile().exists());
    EXPECT_EQ (firstLog.loadFileAsString().contains ("second (Test.second)"), true);
}

TEST_F (StorageTest, LogWithoutItsFolderWritesNothing)
{
    ASSERT_TRUE (startUp());
    // The path stays known while its folder is gone: the line is dropped, and the writer must not
    // bring the folder back.
    ASSERT_TRUE (juce::File (Environment::logFolder()).deleteRecursively (false));

    writeLog ("lost", "Test.lost", {"detail"});

    EXPECT_FALSE (juce::File (Environment::logFolder()).exists());
    EXPECT_FALSE (logFile().exists());
}

TEST_F (StorageTest, VersionTexts)
{
    struct Row
    {
        const char* version;
        const char* buildText;
        const char* tag;
        const char* withBuild;    // formatVersionText (true, " build ")
        const char* withoutBuild; // formatVersionText (false, ".")
    };

    const std::vector<Row> rows{
        {"1.5.11", "001", "1.5.0001", "v1.5.11 build 1", "v1.5.11"},
        {"1.5.11", "123", "1.5.0123", "v1.5.11 build 123", "v1.5.11"},
        {"2.0.3.45", "001", "2.0.0045", "v2.0.3 build 45", "v2.0.3"},
        {"2.0.3.4567", "001", "2.0.4567", "v2.0.3 build 4567", "v2.0.3"},
        {"2.0.3.12345", "001", "2.0.12345", "v2.0.3 build 12345", "v2.0.3"},
        {"2.0", "001", "2.0.0001", "v2.0. build 1", "v2.0."},
        {"1.5.11", "x12", "1.5.0x12", "v1.5.11", "v1.5.11"},
        {"1.5.11", "000", "1.5.0000", "v1.5.11", "v1.5.11"},
        {"1.5.11.b7", "001", "1.5.00b7", "v1.5.11", "v1.5.11"},
        {"", "001", "..0001", "v.. build 1", "v.."},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.version) + " / " + row.buildText);
        // A fresh identity for each row keeps one row's version and build text out of the next.
        auto identity = AppIdentity::forEdition (varnix::Edition::maxForLive);
        identity.applicationVersion = row.version;
        identity.buildText = row.buildText;
        setApplicationIdentity (identity);

        EXPECT_EQ (logVersionTag(), row.tag);
        EXPECT_EQ (formatVersionText (true, " build "), row.withBuild);
        EXPECT_EQ (formatVersionText (false, "."), row.withoutBuild);
    }
}

TEST_F (StorageTest, VersionPartsSplitAtEveryDot)
{
    struct Row
    {
        const char* version;
        std::vector<const char*> parts;
        const char* major;
        const char* build;
    };

    // Empty parts count: "1..2." splits into four, and its empty fourth part is the build, so the
    // "001" of the identity does not step in. An empty version has no parts at all, not one empty
    // part.
    const std::vector<Row> rows{
        {"1.5.11", {"1", "5", "11"}, "1", "001"},
        {"2.0.3.45", {"2", "0", "3", "45"}, "2", "45"},
        {"1..2.", {"1", "", "2", ""}, "1", ""},
        {"", {}, "", "001"},
        {"7", {"7"}, "7", "001"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.version);
        auto identity = AppIdentity::forEdition (varnix::Edition::maxForLive);
        identity.applicationVersion = row.version;
        setApplicationIdentity (identity);

        juce::StringArray expected;
        for (auto* p : row.parts)
            expected.add (p);

        EXPECT_EQ (getVersionParts(), expected);
        EXPECT_EQ (getMajorVersionText(), row.major);
        EXPECT_EQ (getBuildVersionText(), row.build);
    }
}

TEST_F (StorageTest, LogVersionTagWaitsForTheVersion)
{
    // A line written before start-up set the identity must not fix an empty
    // tag for the rest of the process.
    ASSERT_TRUE (startUp());

    juce::MemoryOutputStream early;
    // Start-up has set an identity, so it is emptied again to reach the state before one is known.
    setApplicationIdentity ({});
    writeLogLine (early, "T", "++", "Test.early", "early");
    // The empty tag leaves two bars side by side; the line is still written.
    EXPECT_EQ (early.toString(), "T||++|early (Test.early)\r\n");

    setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::maxForLive));
    writeLog ("later", "Test.later", {});
    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("|1.5.0001|++|later")) << lines[0];
}

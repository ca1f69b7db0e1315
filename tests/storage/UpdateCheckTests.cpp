#include "LocalHttpServer.h"
#include "StorageTestSupport.h"

#include <string>
#include <vector>

using storagetest::LocalHttpServer;
using storagetest::StorageTest;

namespace
{
constexpr const char* versionPath = "/products/varnix/version.info";

class UpdateCheckTest : public StorageTest
{
protected:
    UpdateCheckTest()
    {
        // A proxy from the environment must not stand between us and 127.0.0.1.
        noProxy = std::make_unique<storagetest::ScopedEnvironmentVariable> ("no_proxy", "127.0.0.1,localhost");
    }

    juce::File versionFile() const { return baseFolder().getChildFile ("download").getChildFile ("version.info"); }

    LocalHttpServer server;
    std::unique_ptr<storagetest::ScopedEnvironmentVariable> noProxy;
};

// A port that nothing listens on: bound by a listener that is closed again.
int closedPort()
{
    juce::StreamingSocket socket;
    if (!socket.createListener (0, "127.0.0.1"))
        return -1;
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}
} // namespace

TEST_F (UpdateCheckTest, AServedVersionFileIsDownloadedAndRead)
{
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (startUp());
    server.setReply (versionPath, {200, "1.6.2\r\nFixes and more\r\n"});
    setUpdateAddress (server.addressOf (versionPath));

    juce::String error ("untouched");
    EXPECT_TRUE (checkForUpdate (error));

    EXPECT_EQ (error, "untouched");
    EXPECT_EQ (server.requestedPaths(), juce::StringArray (versionPath));
    EXPECT_EQ (versionFile().loadFileAsString(), "1.6.2\r\nFixes and more\r\n");
    EXPECT_EQ (readUpdateVersion(), VersionNumber (1, 6, 2, 0, false));
}

TEST_F (UpdateCheckTest, FailedDownloadsNameTheirCause)
{
    struct Row
    {
        const char* name;
        LocalHttpServer::Reply reply;
        const char* error;
    };

    const std::vector<Row> rows{
        {"not found", {404, "<html>Not Found</html>\n"}, "version information not found."},
        {"server error", {500, "<html>Internal Server Error</html>\n"}, "version information not available."},
        {"forbidden", {403, "1.9.9\n"}, "version information not available."},
        {"cut off", {200, "1.9.9\n", 400}, "version information not available."},
    };

    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (startUp());
    setUpdateAddress (server.addressOf (versionPath));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        server.setReply (versionPath, row.reply);
        ASSERT_TRUE (versionFile().replaceWithText ("9.9.9\n")); // left over from an earlier check

        juce::String error;
        EXPECT_FALSE (checkForUpdate (error));

        EXPECT_EQ (error, row.error);
        // Neither the stale file nor the error page may pass for a version.
        EXPECT_EQ (readUpdateVersion(), VersionNumber());
    }
}

TEST_F (UpdateCheckTest, AClosedPortMeansNoServer)
{
    ASSERT_TRUE (startUp());
    const auto port = closedPort();
    ASSERT_GT (port, 0);
    setUpdateAddress ("http://127.0.0.1:" + juce::String (port) + versionPath);

    juce::String error;
    EXPECT_FALSE (checkForUpdate (error));
    EXPECT_EQ (error, "update server not available (no internet connection?!)");
    EXPECT_EQ (readUpdateVersion(), VersionNumber());
}

TEST_F (UpdateCheckTest, NoDownloadWithoutADownloadFolderOrAWebAddress)
{
    setUpdateAddress (server.addressOf (versionPath));
    server.setReply (versionPath, {200, "1.6.2\n"});

    juce::String error;
    EXPECT_FALSE (checkForUpdate (error)); // folders not set up yet
    EXPECT_EQ (error, "update server not available (no internet connection?!)");

    ASSERT_TRUE (startUp());
    const auto local = root.get().getChildFile ("local-version.info");
    ASSERT_TRUE (local.replaceWithText ("1.6.2\n"));
    setUpdateAddress (juce::URL (local).toString (false));

    error.clear();
    EXPECT_FALSE (checkForUpdate (error));
    EXPECT_EQ (error, "update server not available (no internet connection?!)");
    EXPECT_FALSE (versionFile().exists());
    EXPECT_TRUE (server.requestedPaths().isEmpty());
}

TEST_F (UpdateCheckTest, AFolderInPlaceOfTheVersionFileGoesWhenEmpty)
{
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (startUp());
    server.setReply (versionPath, {200, "1.7.0b\n"});
    setUpdateAddress (server.addressOf (versionPath));
    ASSERT_TRUE (versionFile().createDirectory());

    juce::String error;
    EXPECT_TRUE (checkForUpdate (error));
    EXPECT_EQ (readUpdateVersion(), VersionNumber (1, 7, 0, 0, true));

    // A folder with content stays, and no download can be written.
    ASSERT_TRUE (versionFile().deleteFile());
    ASSERT_TRUE (versionFile().createDirectory());
    ASSERT_TRUE (versionFile().getChildFile ("keep").replaceWithText ("x"));
    EXPECT_FALSE (checkForUpdate (error));
    EXPECT_EQ (error, "update server not available (no internet connection?!)");
    EXPECT_TRUE (versionFile().getChildFile ("keep").existsAsFile());
}

TEST_F (UpdateCheckTest, TheVersionIsTheFirstLineOfTheFile)
{
    struct Row
    {
        const char* content;
        VersionNumber expected;
    };

    const std::vector<Row> rows{
        {"1.6.2", {1, 6, 2, 0, false}},
        {"1.6.2\nnotes", {1, 6, 2, 0, false}},
        {"1.6.2\r\nnotes", {1, 6, 2, 0, false}},
        {"1.6.2\rnotes", {1, 6, 2, 0, false}},
        {"1.6.2.9b\n", {1, 6, 2, 9, true}},
        {"", {}},
        {"\n1.6.2", {}},
        {"<!DOCTYPE html>\n", {}},
    };

    ASSERT_TRUE (startUp());
    EXPECT_EQ (readUpdateVersion(), VersionNumber()); // no file yet

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.content).replace ("\r", "\\r").replace ("\n", "\\n"));
        ASSERT_TRUE (storagetest::writeBytes (versionFile(), row.content));
        EXPECT_EQ (readUpdateVersion(), row.expected);
    }
}

TEST_F (UpdateCheckTest, UpdateAddressCanBeRedirected)
{
    const auto builtIn = getUpdateAddress();
    EXPECT_TRUE (builtIn.startsWith ("https://"));
    EXPECT_TRUE (builtIn.endsWith ("/version.info"));

    setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::standalone));
    EXPECT_NE (getUpdateAddress(), builtIn);

    {
        storagetest::ScopedEnvironmentVariable variable ("VARNIX_UPDATE_ADDRESS", "http://127.0.0.1:1/v");
        EXPECT_EQ (getUpdateAddress(), "http://127.0.0.1:1/v");

        setUpdateAddress ("http://127.0.0.1:2/v");
        EXPECT_EQ (getUpdateAddress(), "http://127.0.0.1:2/v");
    }

    setUpdateAddress ({});
    EXPECT_NE (getUpdateAddress(), builtIn);
    EXPECT_TRUE (getUpdateAddress().startsWith ("https://"));
}

TEST_F (UpdateCheckTest, ADownloadedFileThatIsNoVersionTextGivesNoVersion)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        VersionNumber expected;
    };

    const std::string longLine (300, '1');
    const std::vector<Row> rows {
        { "version and notes", "1.6.2\r\nFixes and more\r\n", VersionNumber (1, 6, 2, 0, false) },
        { "version without a line end", "1.6.2", VersionNumber (1, 6, 2, 0, false) },
        { "version before megabytes of other bytes", "1.6.2\n" + std::string (4 << 20, '\xff'),
          VersionNumber (1, 6, 2, 0, false) },
        { "overlong form in the line", "1.6.2\xc0\x80\n", VersionNumber() },
        { "bytes that are no UTF-8 before the version",
          "\xff\xfe"
          "1.6.2\n",
          VersionNumber() },
        { "sequence cut short at the end", "1.6.2\xe2\x98", VersionNumber() },
        { "a line longer than any version", longLine + "\n", VersionNumber() },
        { "empty", "", VersionNumber() },
    };

    ASSERT_TRUE (startUp());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (versionFile().replaceWithData (row.bytes.data(), row.bytes.size()) || row.bytes.empty());
        EXPECT_EQ (readUpdateVersion(), row.expected);
    }
}

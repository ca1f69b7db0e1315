/*
 * Runs the update check against a small HTTP server on this machine and looks at three results:
 * the returned flag, the error text and the version read back from the downloaded file. A typical
 * test runs startUp() so that the folders exist, sets the server's reply, points the update
 * address at it, and then calls checkForUpdate and readUpdateVersion. The plain tests call the
 * check directly. The time-out and stop tests run it on a second thread while the test holds the
 * steady counter, so that real time does not decide the outcome. Further tests cover the parsing
 * of the version file, the choice of address and the deadline's arithmetic without any download.
 */
#include "StorageTestSupport.h"

#include "LocalHttpServer.h"

#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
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

    // The path comes from the temporary root and not from Environment, so tests can ask for it
    // before startUp() has run.
    juce::File versionFile() const { return baseFolder().getChildFile ("download").getChildFile ("version.info"); }

    // GoogleTest builds a new fixture for each test, so the list of requested paths starts empty
    // and can be compared as a whole.
    LocalHttpServer server;
    std::unique_ptr<storagetest::ScopedEnvironmentVariable> noProxy;
};

// A port that nothing listens on: bound by a listener that is closed again.
int closedPort()
{
    // Port 0 lets the system pick a free port. On failure the -1 is caught by the caller's
    // ASSERT_GT.
    juce::StreamingSocket socket;
    if (!socket.createListener (0, "127.0.0.1"))
        return -1;
    // The port has to be read while the socket is still open; a closed one no longer has a port to
    // report.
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

    // A marker text instead of an empty string: it shows that a successful check does not write to
    // the error at all.
    juce::String error ("untouched");
    EXPECT_TRUE (checkForUpdate (error));

    EXPECT_EQ (error, "untouched");
    // Comparing the whole list also proves that one download makes exactly one request.
    EXPECT_EQ (server.requestedPaths(), juce::StringArray (versionPath));
    // The body is stored byte for byte, with its CR LF line ends and the notes after the version.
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

    // 404 has a text of its own, the other failures share one. The 403 row carries a body that
    // would parse as 1.9.9, so it shows that the status decides and not the content.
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
        // With 9.9.9 in place beforehand, a failed check that merely left the old file alone would
        // be noticed below as a version.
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
    // The server would hand out a good version, so the failure that follows can only come from the
    // folders that are not set up.
    server.setReply (versionPath, {200, "1.6.2\n"});

    juce::String error;
    EXPECT_FALSE (checkForUpdate (error)); // folders not set up yet
    EXPECT_EQ (error, "update server not available (no internet connection?!)");

    ASSERT_TRUE (startUp());
    const auto local = root.get().getChildFile ("local-version.info");
    ASSERT_TRUE (local.replaceWithText ("1.6.2\n"));
    // This gives a file address to an existing file with a valid version in it: it is refused for
    // its kind, not for its content.
    setUpdateAddress (juce::URL (local).toString (false));

    // Cleared so that the same text left by the first check cannot satisfy the next comparison.
    error.clear();
    EXPECT_FALSE (checkForUpdate (error));
    EXPECT_EQ (error, "update server not available (no internet connection?!)");
    EXPECT_FALSE (versionFile().exists());
    // Covers both halves of the test: the check without folders did not contact the server either.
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
    // The trailing "b" of 1.7.0b becomes the last argument, true; the missing fourth number reads
    // as 0.
    EXPECT_EQ (readUpdateVersion(), VersionNumber (1, 7, 0, 0, true));

    // A folder with content stays, and no download can be written.
    ASSERT_TRUE (versionFile().deleteFile());
    // The download above left a file at this path, so it had to be deleted before a folder can
    // take its place.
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

    // LF, CR LF and a lone CR each end the first line. An empty first line gives no version, even
    // with 1.6.2 on the second: the reader does not search further down.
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
        // Written byte for byte, because converted line ends would make the LF, CR and CR LF rows
        // test the same thing.
        ASSERT_TRUE (storagetest::writeBytes (versionFile(), row.content));
        EXPECT_EQ (readUpdateVersion(), row.expected);
    }
}

TEST_F (UpdateCheckTest, UpdateAddressCanBeRedirected)
{
    // Read under the Max for Live identity that the base fixture sets; the later comparisons rely
    // on that.
    const auto builtIn = getUpdateAddress();
    EXPECT_TRUE (builtIn.startsWith ("https://"));
    EXPECT_TRUE (builtIn.endsWith ("/version.info"));

    setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::standalone));
    EXPECT_NE (getUpdateAddress(), builtIn);

    {
        storagetest::ScopedEnvironmentVariable variable ("VARNIX_UPDATE_ADDRESS", "http://127.0.0.1:1/v");
        EXPECT_EQ (getUpdateAddress(), "http://127.0.0.1:1/v");

        // An address set in code wins over the environment variable, which in turn wins over the
        // built-in one.
        setUpdateAddress ("http://127.0.0.1:2/v");
        EXPECT_EQ (getUpdateAddress(), "http://127.0.0.1:2/v");
    }

    // An empty address removes the override. The variable is gone by now too, so the built-in
    // address of the standalone edition is back, which still differs from the first one.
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
    // Only the first line is judged: 4 MB of 0xff after it do no harm, while malformed UTF-8
    // inside it voids the version. C0 80 is an overlong form, E2 98 the start of a three-byte
    // sequence. The literal after FF FE is split because the hex escape would otherwise swallow
    // the digit 1 that follows.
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
        // The result of writing zero bytes is not judged; the row only needs to end without a
        // version.
        ASSERT_TRUE (versionFile().replaceWithData (row.bytes.data(), row.bytes.size()) || row.bytes.empty());
        EXPECT_EQ (readUpdateVersion(), row.expected);
    }
}

TEST_F (UpdateCheckTest, TheDeadlinePassesOnTheSteadyCounter)
{
    platform::ScopedSteadyTimeOverride clock;
    const auto deadline = UpdateCheckDeadline::fromNow (5000);
    EXPECT_EQ (deadline.remainingMs(), 5000);
    EXPECT_FALSE (deadline.hasPassed());

    // 5000 - 4999.5 leaves 0.5 ms, which is rounded up to 1, so remainingMs() does not report 0
    // before the deadline has passed.
    clock.advance (4999.5);
    EXPECT_EQ (deadline.remainingMs(), 1); // a part of a millisecond left still counts
    EXPECT_FALSE (deadline.hasPassed());

    clock.advance (0.5);
    EXPECT_EQ (deadline.remainingMs(), 0);
    EXPECT_TRUE (deadline.hasPassed());

    std::atomic<bool> stop { false };
    const auto stoppable = UpdateCheckDeadline::fromNow (5000, &stop);
    stop = true;
    EXPECT_FALSE (stoppable.hasPassed()); // a stop ends the download, not the time
}

/** A check on a thread of its own, as the process's update check runs it, while the test
    holds the steady counter: nothing but the server's answer, the counter the test moves
    on or the stop flag can end it. */
class HeldClockCheck
{
public:
    // Members are initialised in the order of their declaration, so error, stop and deadline exist
    // before the thread starts using them. The deadline counts from the steady counter's value at
    // this moment, so a test creates its clock override first.
    explicit HeldClockCheck (int deadlineMs)
        : deadline (UpdateCheckDeadline::fromNow (deadlineMs, &stop)),
          result (std::async (std::launch::async, [this] { return checkForUpdate (error, deadline); }))
    {
    }

    /** A test that ends early leaves no check behind. */
    ~HeldClockCheck() { stopNow(); }

    /** What another thread does to end the check before its deadline. */
    void stopNow() { stop = true; }

    /** Waits for the check to end (a bound only against a hang). */
    [[nodiscard]] bool ended() { return result.wait_for (std::chrono::seconds (20)) == std::future_status::ready; }

    /** Whether it has ended by now, without waiting. */
    bool hasEnded() const { return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }

    // Can be called once, since get() empties the future. It blocks without a bound, so tests
    // assert ended() first; only then may they read error, which the thread writes.
    bool downloaded() { return result.get(); }

    juce::String error { "untouched" };

private:
    std::atomic<bool> stop { false };
    const UpdateCheckDeadline deadline;
    // Must stay the last member: it is destroyed first, and the future of std::async waits there
    // for the thread, which still uses the members above. The destructor has set the stop flag by
    // then, so the wait can finish.
    std::future<bool> result;
};

/** Waits until the server has seen as many requests (a bound only against a hang). */
[[nodiscard]] bool serverReached (const LocalHttpServer& server, int requests)
{
    // 2000 rounds of 10 ms give about 20 seconds, the same bound as in ended().
    for (int i = 0; i < 2000 && server.requestedPaths().size() < requests; ++i)
        juce::Thread::sleep (10);
    return server.requestedPaths().size() >= requests;
}

TEST_F (UpdateCheckTest, HostileAnswersEndInTheirTextsOrAtTheDeadline)
{
    struct Row
    {
        const char* name;
        LocalHttpServer::Reply reply;
        bool endsAtTheDeadline; // else it ends by itself, the counter held
        bool downloaded;
        const char* error; // "untouched": left as it was (a time-out)
    };

    const std::string line100k (100 * 1024, '7');
    std::string junk (4096, '\0');
    // A fixed pattern, the same in each run. The step is odd, so any 256 bytes in a row hold every
    // byte value once, NUL and line ends included.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char> ((i * 7919u + 13u) & 0xff);

    // The redirect leads back to the same path, so following it brings the same 302 again.
    LocalHttpServer::Reply redirectLoop{302, "moved\n"};
    redirectLoop.extraHeaders = "Location: " + std::string (versionPath) + "\r\n";
    LocalHttpServer::Reply silent;
    silent.silent = true;
    // Fifteen bytes at one a second need far longer than the test takes to see the request, so the
    // download is still under way when the deadline comes.
    LocalHttpServer::Reply drip{200, "1.6.2\nand more\n"};
    drip.byteIntervalMs = 1000;
    LocalHttpServer::Reply rawJunk{200, junk};
    rawJunk.raw = true;

    // Size and content are judged apart. Ten megabytes are refused although they begin with 1.6.2;
    // a first line of 100 KB counts as downloaded, but reads as no version, and the 1.6.2 below it
    // is not used.
    const std::vector<Row> rows{
        {"ten megabytes", {200, "1.6.2\n" + std::string (10 << 20, 'x')}, false, false,
         "version information not available."},
        {"binary junk as the body", {200, junk}, false, true, "untouched"},
        {"junk instead of an answer", rawJunk, false, false, "update server not available (no internet connection?!)"},
        {"a first line of 100 KB", {200, line100k + "\n1.6.2\n"}, false, true, "untouched"},
        {"a redirect loop", redirectLoop, false, false, "version information not available."},
        {"a body one byte a second", drip, true, false, "untouched"},
        {"no answer at all", silent, true, false, "untouched"},
    };

    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (startUp());
    setUpdateAddress (server.addressOf (versionPath));

    constexpr int deadlineMs = 1500;
    bool leftOut = false;
    for (const auto& row : rows)
    {
        if (row.reply.silent && !LocalHttpServer::clientCanStopAStalledRequest())
        {
            leftOut = true;
            continue;
        }
        SCOPED_TRACE (row.name);
        server.setReply (versionPath, row.reply);
        // The server's list grows from row to row, and a redirect loop can add several entries, so
        // the wait below counts from here.
        const auto requests = server.requestedPaths().size();

        // Declared before the check and so destroyed after it: the counter stays held until the
        // check's thread has ended, also when an assertion leaves the test early.
        platform::ScopedSteadyTimeOverride clock;
        HeldClockCheck check (deadlineMs);
        if (row.endsAtTheDeadline)
        {
            // The counter may only move once the request has arrived; otherwise the deadline could
            // pass before the download had begun, and the row would test something else.
            ASSERT_TRUE (serverReached (server, requests + 1));
            EXPECT_FALSE (check.hasEnded());
            // The deadline comes: the check stops the download and ends.
            clock.advance (deadlineMs);
        }
        ASSERT_TRUE (check.ended());
        EXPECT_EQ (check.downloaded(), row.downloaded);

        EXPECT_EQ (check.error, row.error);
        // None of them is a version.
        EXPECT_EQ (readUpdateVersion(), VersionNumber());
        // A failed check leaves no file behind, not even the part that had arrived, which could
        // read as a version.
        if (!row.downloaded)
        {
            EXPECT_FALSE (versionFile().exists());
        }
    }
    // Skipping only after the loop lets the other rows run and keep their failures.
    if (leftOut)
        GTEST_SKIP() << "the row \"no answer at all\" was left out: " << LocalHttpServer::stalledRequestUnderWine;
}

TEST_F (UpdateCheckTest, OnlyTheDeadlineEndsTheWaitForAnAnswer)
{
    // The server starts its answer twice the deadline's length of real time after the
    // request, while the counter stands still: the deadline has not come, so no time-out
    // of the connection may end the check; the answer is the version.
    constexpr int deadlineMs = 1500;
    LocalHttpServer::Reply late{200, "1.6.2\n"};
    // 3000 ms of real time against a deadline of 1500 ms on a counter that is not moved.
    late.answerDelayMs = 2 * deadlineMs;
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (startUp());
    server.setReply (versionPath, late);
    setUpdateAddress (server.addressOf (versionPath));

    platform::ScopedSteadyTimeOverride clock;
    HeldClockCheck check (deadlineMs);
    ASSERT_TRUE (check.ended());
    EXPECT_TRUE (check.downloaded());
    EXPECT_EQ (check.error, "untouched");
    EXPECT_EQ (readUpdateVersion(), VersionNumber (1, 6, 2, 0, false));
}

TEST_F (UpdateCheckTest, AStopRequestEndsACheckBeforeItsDeadline)
{
    // Decided before anything starts: where a stalled request cannot be stopped, the check would
    // not end.
    if (!LocalHttpServer::clientCanStopAStalledRequest())
        GTEST_SKIP() << LocalHttpServer::stalledRequestUnderWine;
    LocalHttpServer::Reply silent;
    silent.silent = true;
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (startUp());
    server.setReply (versionPath, silent);
    setUpdateAddress (server.addressOf (versionPath));

    // The counter stands still: only the stop can end the check.
    platform::ScopedSteadyTimeOverride clock;
    // 60 seconds is also more than the 20 that ended() waits, so the deadline cannot be what ends
    // this check.
    HeldClockCheck check (60000);
    // The stop has to meet a request that is already waiting for its answer, not a check that has
    // yet to connect.
    ASSERT_TRUE (serverReached (server, 1));
    EXPECT_FALSE (check.hasEnded());

    check.stopNow();
    ASSERT_TRUE (check.ended());
    EXPECT_FALSE (check.downloaded());
    // A stop, like a time-out, returns false without an error text, so a caller can tell it from a
    // failed download.
    EXPECT_EQ (check.error, "untouched");
    EXPECT_FALSE (versionFile().exists());
}

#pragma once

#include "support/TestSockets.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace storagetest
{
/** A minimal HTTP/1.1 server on 127.0.0.1 at a free port, playing the update
    server: it answers each GET with the reply registered for its path (404
    for any other path) and closes the connection. A reply can also misbehave:
    say nothing at all, send bytes that are no HTTP, start late, or send its body
    slowly. One connection at a time; a slow reply ends when the client goes away
    or the server is destroyed (a late one only then). */
class LocalHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        Reply (int statusToSend = 200, std::string bodyToSend = {}, int lengthToDeclare = -1)
            : status (statusToSend), body (std::move (bodyToSend)), declaredLength (lengthToDeclare)
        {
        }

        int status = 200;
        std::string body;
        int declaredLength = -1; // Content-Length when not the body's size (a cut-off transfer)
        std::string extraHeaders;  // whole lines, each ending in "\r\n"
        bool silent = false;       // reads the request and never answers
        bool raw = false;          // sends the body alone, without status line and headers
        int byteIntervalMs = 0;    // above 0: the body goes one byte at a time, this far apart
        bool held = false;         // answers only once release() has been called
        int answerDelayMs = 0;     // above 0: the answer starts this late (a server slow to answer)
        juce::File arrivalMarker;  // made as the request arrives (for a process waiting on it)
    };

    LocalHttpServer() : juce::Thread ("LocalHttpServer")
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        released.signal();
        notify(); // wakes a slow reply
        listener.close(); // wakes the blocked accept
        stopThread (10000);
    }

    /** Under Wine a WinINet request whose server stops sending (no answer, or half of one)
        is ended neither by its time-out nor by closing its handle from another thread (on
        Windows the close ends it), so nothing can stop a check that waits on one: tests of
        such a server say so and are not run there. */
    static bool clientCanStopAStalledRequest() { return !testsupport::runsUnderWine(); }
    static constexpr const char* stalledRequestUnderWine =
        "under Wine a WinINet request whose server stops sending is ended neither by its time-out nor by "
        "closing its handle (Windows ends it), so a check waiting on one cannot be stopped";

    bool isRunning() const { return listener.isConnected(); }
    int getPort() const { return listener.getBoundPort(); }

    juce::String addressOf (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (getPort()) + path;
    }

    void setReply (const std::string& path, Reply reply)
    {
        const std::lock_guard<std::mutex> lock (repliesLock);
        replies[path] = std::move (reply);
    }

    /** Lets held replies go, this one and every later one. */
    void release() { released.signal(); }

    juce::StringArray requestedPaths() const
    {
        const std::lock_guard<std::mutex> lock (repliesLock);
        return requests;
    }

    /** When the last request arrived (juce::Time::getMillisecondCounterHiRes), 0 before any. */
    double lastRequestTime() const
    {
        const std::lock_guard<std::mutex> lock (repliesLock);
        return lastRequestAt;
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;

            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536)
        {
            if (client.waitUntilReady (true, 5000) != 1)
                return;

            const auto got = client.read (buffer, sizeof (buffer), false);
            if (got <= 0)
                return;

            request.append (buffer, static_cast<size_t> (got));
        }

        // "GET /path HTTP/1.1"
        const auto firstSpace = request.find (' ');
        const auto secondSpace = request.find (' ', firstSpace + 1);
        const auto path = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

        Reply reply{404, "<html><body>Not Found</body></html>\n"};
        {
            const std::lock_guard<std::mutex> lock (repliesLock);
            requests.add (path);
            lastRequestAt = juce::Time::getMillisecondCounterHiRes();
            if (auto found = replies.find (path); found != replies.end())
                reply = found->second;
        }
        // A sign another process can wait for: the request has arrived.
        if (reply.arrivalMarker != juce::File())
            reply.arrivalMarker.create();

        if (reply.held)
            released.wait (-1);

        if (reply.answerDelayMs > 0)
            wait (reply.answerDelayMs);
        if (threadShouldExit())
        {
            client.close();
            return;
        }

        if (reply.silent)
        {
            while (!threadShouldExit() && client.waitUntilReady (true, 20) == 0)
                ; // until the client gives up (readable at its end) or the server goes
            client.close();
            return;
        }

        const auto length = reply.declaredLength >= 0 ? reply.declaredLength : static_cast<int> (reply.body.size());
        const auto header = reply.raw ? std::string()
                                      : "HTTP/1.1 " + std::to_string (reply.status) + " Reply\r\n" +
                                            "Content-Type: text/plain\r\n" + "Content-Length: " +
                                            std::to_string (length) + "\r\n" + reply.extraHeaders +
                                            "Connection: close\r\n\r\n";
        if (reply.byteIntervalMs <= 0)
        {
            send (client, header + reply.body);
        }
        else if (send (client, header))
        {
            for (const auto byte : reply.body)
            {
                wait (reply.byteIntervalMs);
                if (threadShouldExit() || !send (client, std::string (1, byte)))
                    break;
            }
        }
        client.close();
    }

    /** Writes everything; false once the client has gone (without the signal a write to a
        closed connection raises). */
    static bool send (juce::StreamingSocket& client, const std::string& bytes)
    {
        return testsupport::sendAll (client.getRawSocketHandle(), bytes.data(), bytes.size());
    }

    juce::StreamingSocket listener;
    juce::WaitableEvent released { true };
    mutable std::mutex repliesLock;
    std::map<std::string, Reply> replies; // guarded by repliesLock
    juce::StringArray requests;           // guarded by repliesLock
    double lastRequestAt = 0.0;           // guarded by repliesLock
};
} // namespace storagetest

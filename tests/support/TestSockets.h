#pragma once

#include <cstddef>

// The few socket calls the tests' own peers make beyond juce::StreamingSocket and
// juce::DatagramSocket (the update server, the Max device), in each system's form:
// TestSocketsPosix.cpp, TestSocketsWindows.cpp (Winsock), chosen by CMake.
namespace testsupport
{
/** Writes all the bytes on a connected socket (a raw handle of juce::StreamingSocket);
    false once the other end has gone. Never raises SIGPIPE. */
bool sendAll (int socketHandle, const char* data, std::size_t size);

/** True when the program runs under Wine rather than on the system it was built for. */
bool runsUnderWine();

/** Asks for a receive buffer of the given size (a raw handle of a socket); false when the
    system refuses. */
bool setReceiveBufferSize (int socketHandle, int bytes);
} // namespace testsupport

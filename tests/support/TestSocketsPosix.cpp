/*
 * Sends whole buffers over POSIX sockets despite partial writes, and answers the Wine question
 * with a constant.
 */
#include "support/TestSockets.h"

#include <sys/socket.h>

namespace testsupport
{
bool sendAll (int socketHandle, const char* data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size)
    {
        // Without MSG_NOSIGNAL a write to a closed connection raises SIGPIPE.
        const auto n = ::send (socketHandle, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        // send may accept only part of the data, so the next call continues after the bytes
        // already taken.
        sent += static_cast<std::size_t> (n);
    }
    return true;
}

bool setReceiveBufferSize (int socketHandle, int bytes)
{
    return ::setsockopt (socketHandle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof (bytes)) == 0;
}

bool runsUnderWine()
{
    return false;
}
} // namespace testsupport

#include "support/TestSockets.h"

#include "support/WindowsHeaders.h"
#include <winsock2.h>

#include <algorithm>
#include <climits>

namespace testsupport
{
// Winsock has no SIGPIPE: a write to a closed connection fails with WSAECONNRESET.
bool sendAll (int socketHandle, const char* data, std::size_t size)
{
    const auto socket = static_cast<SOCKET> (socketHandle);
    std::size_t sent = 0;
    while (sent < size)
    {
        const auto chunk = static_cast<int> (std::min<std::size_t> (size - sent, INT_MAX));
        const auto n = ::send (socket, data + sent, chunk, 0);
        if (n == SOCKET_ERROR || n <= 0)
            return false;
        sent += static_cast<std::size_t> (n);
    }
    return true;
}

bool setReceiveBufferSize (int socketHandle, int bytes)
{
    return ::setsockopt (static_cast<SOCKET> (socketHandle), SOL_SOCKET, SO_RCVBUF,
                         reinterpret_cast<const char*> (&bytes), sizeof (bytes)) == 0;
}

// Wine's ntdll has an export of its own that no Windows has.
bool runsUnderWine()
{
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}
} // namespace testsupport

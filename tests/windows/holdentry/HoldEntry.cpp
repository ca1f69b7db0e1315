// varnix_hold_entry.exe <path> <milliseconds> [<release file>]
// Holds a file or folder open as another program can: for reading, sharing nothing, so that
// it can be neither renamed, deleted nor written while held (the system answers a sharing
// violation). Prints "held" once it holds the entry, then holds it for the time given, or,
// with a release file named, until that file exists; prints "released" and ends. Exit
// status 2 when the entry could not be opened. Plain Win32, for the Wine tests of the
// installer (tests/windows).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace
{
/** A line to the standard output at once, past the C library's buffer (a pipe under Wine). */
void say (const char* line)
{
    DWORD written = 0;
    WriteFile (GetStdHandle (STD_OUTPUT_HANDLE), line, static_cast<DWORD> (std::strlen (line)), &written, nullptr);
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: varnix_hold_entry <path> <milliseconds> [<release file>]\n");
        return 1;
    }

    const HANDLE held = CreateFileW (argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE)
    {
        std::fprintf (stderr, "could not open the entry: error %lu\n", GetLastError());
        return 2;
    }
    say ("held\n");

    const auto milliseconds = static_cast<DWORD> (std::wcstoul (argv[2], nullptr, 10));
    const auto start = GetTickCount();
    while (GetTickCount() - start < milliseconds)
    {
        if (argc > 3 && GetFileAttributesW (argv[3]) != INVALID_FILE_ATTRIBUTES)
            break;
        Sleep (argc > 3 ? 20 : milliseconds);
    }

    CloseHandle (held);
    say ("released\n");
    return 0;
}

#include "platform/SystemCalls.h"

#include "platform/CrashLogPath.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace platform::system
{
namespace
{
    // A plug-in is a guest in the host's process: the host (or its crash reporter, or
    // another plug-in) may have set an unhandled-exception filter before ours. Ours logs
    // once and then hands the exception to that filter, so the host's crash report and
    // Windows' error reporting still run. It is set with SetUnhandledExceptionFilter
    // directly: the framework's crash-handler hook keeps no previous filter and ends the
    // process itself (EXCEPTION_EXECUTE_HANDLER).
    CrashCallback crashCallback = nullptr;
    std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> previousFilter { nullptr };
    std::atomic<bool> crashHandled { false };
    std::atomic<bool> hookInstalled { false };

    LONG WINAPI handOnUnhandledException (EXCEPTION_POINTERS* exception)
    {
        // Only the first crash is logged; a second thread crashing meanwhile, or a fault
        // inside the log itself, goes straight on to the previous filter.
        if (!crashHandled.exchange (true) && crashCallback != nullptr)
            crashCallback (exception);

        if (const auto previous = previousFilter.load())
            return previous (exception);

        return EXCEPTION_CONTINUE_SEARCH;
    }

    /** Keeps this module loaded for the rest of the process: a filter set over ours
        calls ours in its chain. */
    void keepModuleLoaded() noexcept
    {
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR> (&handOnUnhandledException), &module);
    }

    /** Puts back the filter that was there before ours when ours is still the process's
        (Windows has no call that only reads it: the set returns the one it replaces, which
        is put back at once if it is not ours). */
    bool restorePreviousFilter() noexcept
    {
        if (!hookInstalled.load())
            return true;

        const auto previous = previousFilter.load();
        const auto current = SetUnhandledExceptionFilter (previous);

        if (current != &handOnUnhandledException)
        {
            SetUnhandledExceptionFilter (current);
            keepModuleLoaded();
            return false;
        }

        hookInstalled = false;
        return true;
    }

    /** The module's own end (FreeLibrary, or the process's end): the static objects of a
        DLL are destroyed when it is unloaded, before its code goes. */
    struct FilterRestoredOnUnload
    {
        ~FilterRestoredOnUnload() { restorePreviousFilter(); }
    } filterRestoredOnUnload;
} // namespace

void installCrashHook (CrashCallback callback)
{
    crashCallback = callback;
    crashHandled = false;
    previousFilter = SetUnhandledExceptionFilter (&handOnUnhandledException);
    hookInstalled = true;
}

bool removeCrashHook() noexcept
{
    return restorePreviousFilter();
}
} // namespace platform::system

namespace platform
{
namespace
{
    char crashText[128];

    system::CrashLogPath<wchar_t, 32768> crashLogPath;

    char* appendText (char* out, const char* text)
    {
        while (*text != 0)
            *out++ = *text++;

        return out;
    }

    char* appendHex (char* out, unsigned long long value, int digits)
    {
        constexpr const char* hexDigits = "0123456789ABCDEF";

        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = hexDigits[(value >> shift) & 0xf];

        return out;
    }
} // namespace

const char* describeCrash (void* crashInfo) noexcept
{
    // No stack walk and nothing allocated: the code and the address of the exception.
    const auto* exception = static_cast<const EXCEPTION_POINTERS*> (crashInfo);
    char* out = appendText (crashText, "unhandled exception");

    if (exception != nullptr && exception->ExceptionRecord != nullptr)
    {
        out = appendText (out, " 0x");
        out = appendHex (out, exception->ExceptionRecord->ExceptionCode, 8);
        out = appendText (out, " at 0x");
        out = appendHex (out, (unsigned long long)(UINT_PTR)exception->ExceptionRecord->ExceptionAddress,
                         (int)sizeof (void*) * 2);
    }

    *out = 0;
    return crashText;
}

void setCrashLogFile (const juce::String& path)
{
    crashLogPath.set (path.toWideCharPointer());
}

bool appendToCrashLogFile (const char* bytes, std::size_t numBytes) noexcept
{
    const auto* path = crashLogPath.get();

    if (path == nullptr)
        return false;

    const auto file = CreateFileW (path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return false;

    bool written = true;

    while (numBytes > 0)
    {
        DWORD count = 0;

        if (!WriteFile (file, bytes, (DWORD)juce::jmin (numBytes, (std::size_t)0x10000000), &count, nullptr) || count == 0)
        {
            written = false;
            break;
        }

        bytes += count;
        numBytes -= count;
    }

    FlushFileBuffers (file);
    CloseHandle (file);
    return written;
}

CrashTime localCrashTime (std::int64_t millisSince1970) noexcept
{
    // FILETIME counts 100-nanosecond steps from 1601.
    constexpr std::int64_t millisFrom1601To1970 = 11644473600000LL;
    const auto ticks = (ULONGLONG)((millisSince1970 / 1000 * 1000 + millisFrom1601To1970) * 10000);

    FILETIME universal { (DWORD)(ticks & 0xffffffffu), (DWORD)(ticks >> 32) };
    FILETIME local {};
    SYSTEMTIME fields {};
    CrashTime time;

    if (FileTimeToLocalFileTime (&universal, &local) && FileTimeToSystemTime (&local, &fields))
        time = { fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond };

    return time;
}
} // namespace platform

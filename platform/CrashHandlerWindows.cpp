#include "platform/SystemCalls.h"

#include "platform/CrashHookShare.h"
#include "platform/CrashLogPath.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <utility>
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
    // process itself (EXCEPTION_EXECUTE_HANDLER). Both editions' DLLs may be in one
    // process: they share one filter (CrashHookShare.h) through a file mapping named after
    // the process.
    CrashHookBlock localBlock; // when the shared one cannot be had
    std::atomic<CrashHookBlock*> sharedBlock { nullptr };
    HANDLE sharedMapping = nullptr;
    std::atomic<bool> joined { false };

    LPTOP_LEVEL_EXCEPTION_FILTER& previousFilterIn (CrashHookBlock& block) noexcept
    {
        static_assert (sizeof (LPTOP_LEVEL_EXCEPTION_FILTER) <= sizeof (block.previous));
        return *reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER*> (block.previous);
    }

    LONG WINAPI handOnUnhandledException (EXCEPTION_POINTERS* exception)
    {
        auto* block = sharedBlock.load();

        if (block == nullptr)
            return EXCEPTION_CONTINUE_SEARCH;

        const auto address = exception != nullptr && exception->ExceptionRecord != nullptr
                                 ? reinterpret_cast<std::uintptr_t> (exception->ExceptionRecord->ExceptionAddress)
                                 : 0;
        logCrashOnce (*block, address, exception);

        if (const auto previous = previousFilterIn (*block))
            return previous (exception);

        return EXCEPTION_CONTINUE_SEARCH;
    }

    HMODULE ownModule() noexcept
    {
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR> (&handOnUnhandledException), &module);
        return module;
    }

    void keepModuleLoaded() noexcept
    {
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR> (&handOnUnhandledException), &module);
    }

    /** Windows has no call that only reads the filter: the set returns the one it replaces,
        which is put back at once when it is not the expected one. */
    bool replaceFilter (CrashHookBlock& block, std::uintptr_t expected, std::uintptr_t replacement) noexcept
    {
        auto& previous = previousFilterIn (block);

        if (expected == 0)
        {
            previous = SetUnhandledExceptionFilter (reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER> (replacement));
            return true;
        }

        const auto wanted = replacement != 0 ? reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER> (replacement) : previous;
        const auto current = SetUnhandledExceptionFilter (wanted);

        if (reinterpret_cast<std::uintptr_t> (current) != expected)
        {
            SetUnhandledExceptionFilter (current);
            return false;
        }

        if (replacement == 0)
            previous = nullptr;

        return true;
    }

    CrashHookSystem thisSystem() noexcept
    {
        CrashHookSystem system {};
        system.ownHook = reinterpret_cast<std::uintptr_t> (&handOnUnhandledException);
        system.replaceHook = &replaceFilter;
        system.keepModuleLoaded = &keepModuleLoaded;

        // The image's extent, from its own headers.
        if (const auto module = ownModule())
        {
            const auto base = reinterpret_cast<const unsigned char*> (module);
            const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
            const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
            system.codeBegin = reinterpret_cast<std::uintptr_t> (base);
            system.codeEnd = system.codeBegin + nt->OptionalHeader.SizeOfImage;
        }

        return system;
    }

    /** The process's shared block: a file mapping named after the process, made by the first
        module and opened by the others (fresh, it is all zero, the block's empty state). */
    CrashHookBlock& openBlock() noexcept
    {
        if (auto* block = sharedBlock.load())
            return *block;

        wchar_t name[64] = L"Local\\VarnixCrashHook-";
        auto* out = name + wcslen (name);
        auto pid = GetCurrentProcessId();

        for (int shift = 28; shift >= 0; shift -= 4)
            *out++ = L"0123456789ABCDEF"[(pid >> shift) & 0xf];

        *out = 0;

        CrashHookBlock* block = &localBlock;
        const auto mapping = CreateFileMappingW (INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 (DWORD)sizeof (CrashHookBlock), name);

        if (mapping != nullptr)
        {
            if (auto* view = MapViewOfFile (mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof (CrashHookBlock)))
            {
                auto* shared = static_cast<CrashHookBlock*> (view);
                std::uint64_t unmarked = 0;

                if (shared->mark.compare_exchange_strong (unmarked, CrashHookBlock::layoutMark)
                    || unmarked == CrashHookBlock::layoutMark)
                {
                    block = shared;
                    sharedMapping = mapping;
                }
                else
                {
                    UnmapViewOfFile (view);
                }
            }

            if (sharedMapping == nullptr)
                CloseHandle (mapping);
        }

        sharedBlock = block;
        return *block;
    }

    /** The module's own end (FreeLibrary, or the process's end): the static objects of a
        DLL are destroyed when it is unloaded, before its code goes. */
    struct LeaveOnUnload
    {
        ~LeaveOnUnload()
        {
            const bool out = !joined.exchange (false) || removeCrashHook();

            // The view and the mapping go with the module unless its filter stays in a chain.
            if (out && sharedMapping != nullptr)
            {
                UnmapViewOfFile (sharedBlock.exchange (&localBlock));
                CloseHandle (std::exchange (sharedMapping, nullptr));
            }
        }
    } leaveOnUnload;
} // namespace

void installCrashHook (CrashCallback callback)
{
    joinCrashHook (openBlock(), thisSystem(), callback);
    joined = true;
}

bool removeCrashHook() noexcept
{
    joined = false;
    return leaveCrashHook (openBlock(), thisSystem());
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

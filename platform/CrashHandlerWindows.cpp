#include "platform/SystemCalls.h"

#include "platform/CrashHookShare.h"
#include "platform/CrashLogPath.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>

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
    // process: they share one filter (CrashHookShare.h) through a block of the process's own
    // memory, whose address the first module puts in the process's environment.
    CrashHookBlock localBlock; // when the shared one cannot be had
    std::atomic<CrashHookBlock*> sharedBlock { nullptr };
    std::atomic<bool> joined { false };
    constexpr const wchar_t* blockVariable = L"VARNIX_CRASH_HOOK_BLOCK";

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

    /** The module that holds this code; with GET_MODULE_HANDLE_EX_FLAG_PIN it stays loaded
        for the rest of the process. */
    HMODULE moduleOfThisCode (DWORD flags) noexcept
    {
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                            reinterpret_cast<LPCWSTR> (&handOnUnhandledException), &module);
        return module;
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

        // The image's extent, from its own headers.
        if (const auto module = moduleOfThisCode (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
        {
            const auto base = reinterpret_cast<const unsigned char*> (module);
            const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
            const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
            system.codeBegin = reinterpret_cast<std::uintptr_t> (base);
            system.codeEnd = system.codeBegin + nt->OptionalHeader.SizeOfImage;
        }

        return system;
    }

    /** The block a module of ours made in this process, from the environment's
        "<process id>-<address>": a value another process left (a child inherits its
        parent's environment) or anything but a block of ours in this process's own memory
        names none. */
    CrashHookBlock* findBlock() noexcept
    {
        wchar_t value[64] {};
        const auto length = GetEnvironmentVariableW (blockVariable, value, 63);

        if (length == 0 || length >= 63)
            return nullptr;

        unsigned long long fields[2] {};
        int field = 0;

        for (const wchar_t* c = value; *c != 0; ++c)
        {
            const int digit = *c >= L'0' && *c <= L'9' ? *c - L'0' : *c >= L'A' && *c <= L'F' ? *c - L'A' + 10 : -1;

            if (*c == L'-' && field == 0)
                ++field;
            else if (digit < 0 || fields[field] >> 60 != 0)
                return nullptr;
            else
                fields[field] = fields[field] * 16 + (unsigned long long)digit;
        }

        MEMORY_BASIC_INFORMATION region {};

        if (field != 1 || fields[0] != GetCurrentProcessId()
            || VirtualQuery (reinterpret_cast<void*> ((std::uintptr_t)fields[1]), &region, sizeof (region)) != sizeof (region)
            || reinterpret_cast<std::uintptr_t> (region.BaseAddress) != fields[1]
            || region.BaseAddress != region.AllocationBase || region.State != MEM_COMMIT || region.Type != MEM_PRIVATE
            || region.Protect != PAGE_READWRITE || region.RegionSize < sizeof (CrashHookBlock))
            return nullptr;

        auto* block = static_cast<CrashHookBlock*> (region.BaseAddress);
        return block->mark.load() == CrashHookBlock::layoutMark ? block : nullptr;
    }

    /** The process's shared block: memory of its own, never freed (a module may look for it
        as long as the process lives), which the first module of ours makes and names in the
        process's environment. No named object: another process could make one first. */
    CrashHookBlock& openBlock() noexcept
    {
        if (auto* block = sharedBlock.load())
            return *block;

        auto* block = findBlock();

        if (block == nullptr)
        {
            if (auto* memory = VirtualAlloc (nullptr, sizeof (CrashHookBlock), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
            {
                block = new (memory) CrashHookBlock {};
                block->mark = CrashHookBlock::layoutMark;

                wchar_t value[64];
                auto* out = value;
                const unsigned long long fields[2] { GetCurrentProcessId(), reinterpret_cast<std::uintptr_t> (block) };

                for (int field = 0; field < 2; ++field)
                {
                    if (field == 1)
                        *out++ = L'-';

                    for (int shift = field == 0 ? 28 : 60; shift >= 0; shift -= 4)
                        *out++ = L"0123456789ABCDEF"[(fields[field] >> shift) & 0xf];
                }

                *out = 0;

                if (!SetEnvironmentVariableW (blockVariable, value))
                {
                    VirtualFree (memory, 0, MEM_RELEASE);
                    block = nullptr;
                }
            }
        }

        sharedBlock = block != nullptr ? block : &localBlock;
        return *sharedBlock.load();
    }

    /** A DLL's static objects are made while the system's loader lock is held, one DLL at a
        time: two modules of ours never make two blocks at once. */
    struct OpenOnLoad
    {
        OpenOnLoad() { openBlock(); }
    } openOnLoad;

    /** The module's own end (FreeLibrary, or the process's end): the static objects of a
        DLL are destroyed when it is unloaded, before its code goes. */
    struct LeaveOnUnload
    {
        ~LeaveOnUnload()
        {
            if (joined.exchange (false))
                removeCrashHook();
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

    if (leaveCrashHook (openBlock(), thisSystem()))
        return true;

    moduleOfThisCode (GET_MODULE_HANDLE_EX_FLAG_PIN);
    return false;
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

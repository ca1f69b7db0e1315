#pragma once

// Unix symbolic links, as a musician's Linux system has them, also below the drive of a Wine
// prefix: there a Windows program sees a link to a folder as a folder with the reparse-point
// attribute and the tag 0, and a link to a file as a plain file.

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace platformtest
{
#if JUCE_WINDOWS
/** Under Wine: the Unix path of a Windows path (wine_get_unix_file_name); empty elsewhere. */
inline juce::String unixPathOf (const juce::File& file)
{
    using Call = char* (__cdecl*) (const wchar_t*);
    const auto kernel = GetModuleHandleW (L"kernel32.dll");
    const auto call = kernel != nullptr ? reinterpret_cast<Call> (reinterpret_cast<void*> (
                                              GetProcAddress (kernel, "wine_get_unix_file_name")))
                                        : nullptr;
    if (call == nullptr)
        return {};
    auto* name = call (file.getFullPathName().toWideCharPointer());
    if (name == nullptr)
        return {};
    const auto text = juce::String::fromUTF8 (name);
    HeapFree (GetProcessHeap(), 0, name);
    return text;
}
#endif

#if JUCE_WINDOWS
/** Under Wine: runs the Unix program with the arguments (each quoted), as Wine starts a
    Unix program, and waits for `done` (Wine may report the program's end before it ran). */
inline bool runUnixProgram (const juce::String& program, const juce::StringArray& arguments,
                            const std::function<bool()>& done)
{
    auto command = "Z:\\bin\\" + program;
    for (const auto& argument : arguments)
        command << " \"" << argument << "\"";
    std::wstring wide (command.toWideCharPointer());
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};
    if (!CreateProcessW (nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    WaitForSingleObject (process.hProcess, 10000);
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    for (int i = 0; i < 200; ++i)
    {
        if (done())
            return true;
        Sleep (50);
    }
    return false;
}

inline bool nameExists (const juce::File& file)
{
    WIN32_FIND_DATAW found {};
    const auto search = FindFirstFileW (file.getFullPathName().toWideCharPointer(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose (search);
    return true;
}
#endif

/** Removes the folder and everything in it, links as themselves (under Wine with the Unix
    program rm: Wine's own calls would act on a link's target), for a test's clean-up. */
inline bool removeWithLinks (const juce::File& folder)
{
#if JUCE_WINDOWS
    if (!nameExists (folder))
        return true;
    const auto path = unixPathOf (folder);
    return path.isNotEmpty() && runUnixProgram ("rm", { "-rf", path }, [&] { return !nameExists (folder); });
#else
    return folder.deleteRecursively (false);
#endif
}

/** A symbolic link at `link` to `target` (which may be missing). Under Wine it is made by
    the Unix program ln, which Wine starts as the Unix program it is. False where that is
    not possible (Windows itself). */
inline bool makeUnixLink (const juce::File& target, const juce::File& link)
{
#if JUCE_WINDOWS
    const auto from = unixPathOf (target), to = unixPathOf (link);
    return from.isNotEmpty() && to.isNotEmpty() &&
           runUnixProgram ("ln", { "-s", from, to }, [&] { return nameExists (link); });
#else
    return ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
#endif
}
} // namespace platformtest

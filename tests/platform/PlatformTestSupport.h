#pragma once

#include "platform/EnvironmentVariables.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace platformtest
{
/** Folder names outside ASCII, as a user's folders may have them: a Latin letter with
    a diaeresis, Japanese, and both with a space. */
inline std::vector<juce::String> nonAsciiNames()
{
    return { juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xab")),
             juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")),
             juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xab \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88")) };
}

/** An empty folder in the system's temporary folder (optionally below a folder of the
    given name), removed with its content afterwards. */
class TempFolder
{
public:
    explicit TempFolder (const juce::String& innerName = {})
        : top (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("varnix-platform-test-" +
                                                 juce::String::toHexString (juce::Random().nextInt64()),
                                             "", false))
    {
        top.createDirectory();
        folder = innerName.isEmpty() ? top : top.getChildFile (innerName);
        folder.createDirectory();
    }

    ~TempFolder() { top.deleteRecursively (false); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File top, folder;
};
} // namespace platformtest

/*
 * Classifies the host by searching its executable's file name, whatever the case, and keeps the
 * first answer for the process.
 */
#include "storage/HostKind.h"

#include "platform/HostExecutable.h"

HostKind hostKindFromExecutablePath (const juce::String& executablePath)
{
    const auto lastSeparator = juce::jmax (executablePath.lastIndexOfChar ('\\'), executablePath.lastIndexOfChar ('/'));
    const auto nameStart = lastSeparator + 1;
    const auto lastDot = executablePath.lastIndexOfChar ('.');

    // A dot in a folder name or at the very start of the file name cuts nothing off: "/v1.2/Live"
    // gives "Live", and "C:\Live 11.exe" gives "Live 11".
    const auto name =
        lastDot > nameStart ? executablePath.substring (nameStart, lastDot) : executablePath.substring (nameStart);

    if (name.containsIgnoreCase ("live"))
        return HostKind::live;
    if (name.containsIgnoreCase ("max"))
        return HostKind::max;
    if (name.containsIgnoreCase ("audiopluginhost"))
        return HostKind::audioPluginHost;
    return HostKind::other;
}

HostKind detectHostKind()
{
    return hostKindFromExecutablePath (platform::getHostExecutablePath());
}

HostKind cachedHostKind()
{
    static const HostKind kind = detectHostKind();
    return kind;
}

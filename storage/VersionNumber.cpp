/*
 * Parses, prints and compares dotted versions, and decides whether an update is on offer. Text is
 * split at its dots and each part read as a leading integer, so odd characters give numbers rather
 * than errors. The update test compares the shared available version, copied under its lock, with
 * the built-in one.
 */
#include "storage/VersionNumber.h"

#include "storage/AppIdentity.h"
#include "storage/TextNumbers.h"

#include <tuple>

namespace
{
// Reads a patch or build part; a trailing "b" marks a beta.
std::int32_t readNumberPart (juce::String part, bool& beta)
{
    if (part.endsWithIgnoreCase ("b"))
    {
        // The flag is set here but not cleared, because patch and build share it: "1.5.11b.2"
        // stays a beta although its build part has no "b".
        beta = true;
        part = part.dropLastCharacters (1);
    }

    return parseLeadingInteger (part);
}
} // namespace

VersionNumber::VersionNumber (const juce::String& text)
{
    const auto parts = splitAtDots (text);

    if (parts.size() < 3)
        return;

    major = parseLeadingInteger (parts[0]);
    minor = parseLeadingInteger (parts[1]);
    patch = readNumberPart (parts[2], beta);

    if (parts.size() > 3)
        build = readNumberPart (parts[3], beta);
}

bool VersionNumber::isVersion() const noexcept
{
    return major > 0 || minor > 0 || patch > 0 || build > 0;
}

juce::String VersionNumber::toString() const
{
    if (!isVersion())
        return {};

    juce::String text;
    text << major << "." << minor << "." << patch;

    if (build > 0)
        text << "." << build;

    return text;
}

juce::String VersionNumber::toDisplayString() const
{
    auto text = toString();

    if (beta && text.isNotEmpty())
        text << " (Beta)";

    return text;
}

bool VersionNumber::isNewerThan (const VersionNumber& other) const noexcept
{
    // Parts compare as integers, so 1.5.11 is newer than 1.5.9. A beta and a release with the same
    // four numbers are unequal, yet neither is newer.
    return std::tie (major, minor, patch, build) > std::tie (other.major, other.minor, other.patch, other.build);
}

bool VersionNumber::operator== (const VersionNumber& other) const noexcept
{
    return std::tie (major, minor, patch, build, beta) ==
           std::tie (other.major, other.minor, other.patch, other.build, other.beta);
}

VersionNumber SharedVersionNumber::get() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return value;
}

void SharedVersionNumber::set (const VersionNumber& newValue)
{
    const std::lock_guard<std::mutex> guard (lock);
    value = newValue;
}

const VersionNumber& ownVersion()
{
    static const VersionNumber version{juce::String (productVersionText)};
    return version;
}

SharedVersionNumber availableVersion;
SharedVersionNumber announcedVersion;

bool isUpdateAvailable()
{
    // Both tests use one copy, so a set() on another thread cannot change the version between
    // them.
    const auto available = availableVersion.get();
    return available.isVersion() && available.isNewerThan (ownVersion());
}

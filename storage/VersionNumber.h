#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>

/** A dotted version "major.minor.patch[.build]", where the patch or build
    part may end in "b" (or "B") to mark a beta. The all-zero record stands
    for no version. */
struct VersionNumber
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::int32_t build = 0;
    bool beta = false;

    constexpr VersionNumber() noexcept = default;
    constexpr VersionNumber (std::int32_t majorToUse, std::int32_t minorToUse, std::int32_t patchToUse,
                             std::int32_t buildToUse, bool betaToUse) noexcept
        : major (majorToUse), minor (minorToUse), patch (patchToUse), build (buildToUse), beta (betaToUse)
    {
    }

    /** Parses dotted text; fewer than three parts give no version. */
    explicit VersionNumber (const juce::String& text);

    /** True when any of the four numbers is above 0. */
    bool isVersion() const noexcept;

    /** "major.minor.patch", with ".build" when the build is above 0; the
        empty text for no version. */
    juce::String toString() const;

    /** toString() with " (Beta)" appended for a beta version. */
    juce::String toDisplayString() const;

    /** Compares the four numbers in order; the beta flag plays no part. */
    bool isNewerThan (const VersionNumber& other) const noexcept;

    bool operator== (const VersionNumber& other) const noexcept;
    bool operator!= (const VersionNumber& other) const noexcept { return !operator== (other); }
};

/** A process-wide version value shared by every plug-in instance; reads and
    writes are safe from any thread. */
class SharedVersionNumber
{
public:
    SharedVersionNumber() noexcept = default;

    VersionNumber get() const;
    void set (const VersionNumber& newValue);

private:
    mutable std::mutex lock;
    VersionNumber value;
};

/** The plug-in's own version, built once from "1.5.11". */
const VersionNumber& ownVersion();

/** The version the update server offers; all zero until an update check
    has read one. */
extern SharedVersionNumber availableVersion;

/** The version the user was last told about (setting update_version); all
    zero until start-up reads it. */
extern SharedVersionNumber announcedVersion;

/** True when availableVersion is a version newer than ownVersion. */
bool isUpdateAvailable();

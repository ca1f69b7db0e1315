#include "storage/SettingsKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr auto anyText = SettingKind::text;

SettingsKeyInfo ranged (const char* key, const char* defaultText, int minimum, int maximum)
{
    return { key, defaultText, SettingKind::integer, minimum, maximum };
}

/** The leading whole number of a text, if it has one that fits 32 bits. */
bool readLeadingInteger (const juce::String& text, std::int64_t& result)
{
    auto p = text.getCharPointer();

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    if (*p < '0' || *p > '9')
        return false;

    constexpr std::int64_t limit = std::int64_t (1) << 32;
    std::int64_t magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min (limit, magnitude * 10 + (c - '0'));

    result = negative ? -magnitude : magnitude;
    return result >= std::numeric_limits<int>::min() && result <= std::numeric_limits<int>::max();
}

std::vector<SettingsKeyInfo> makeKeyTable (varnix::Edition edition)
{
    using namespace SettingsKeys;

    std::vector<SettingsKeyInfo> table {
        { dbVersion, "1" },
        { currentTheme, "Default", anyText },
        { lastWindowBounds, "0 0 1092 800", anyText },
        { lastWindowScaleFactor, "1", SettingKind::decimal },
        // Below 1 every start would overwrite backup 1.
        ranged (maxBackups, "10", 1, std::numeric_limits<int>::max()),
        // The swing faders step by this value.
        ranged (swingFaderInterval, "1", 1, 25),
        // The ranges of the settings dialog's pots: the values become step
        // cells of new and random steps.
        ranged (octaveRandomMin, "-2", -2, 2),
        ranged (octaveRandomMax, "2", -2, 2),
        ranged (durationRandomMin, "0", 0, 100),
        ranged (durationRandomMax, "100", 0, 100),
        ranged (durationDefault, "100", 0, 100),
        ranged (velocityRandomMin, "0", 0, 127),
        ranged (velocityRandomMax, "100", 0, 127),
        ranged (velocityDefault, "100", 0, 127),
        ranged (swingRandomMin, "0", 0, 75),
        ranged (swingRandomMax, "75", 0, 75),
        ranged (dividerRandomMin, "1", 1, 4),
        ranged (dividerRandomMax, "4", 1, 4),
        ranged (noteRepeatRandomMin, nullptr, 0, 7),
        ranged (noteRepeatRandomMax, "7", 0, 7),
        { showInfoText, "1" },
        { showTrackInfo, "1" },
        { updateVersion, nullptr, anyText },
        { automationCompensation, nullptr },
        { automationCompensationVersion, nullptr, anyText },
        { checkForUpdate, "0" },
        { stepLengthSectionMayExceedMaster, "1" },
        { automationValueOption, "2" },
        { installPathPlugin, nullptr, anyText },
        { installPathMax, nullptr, anyText },
        { releaseInfo, nullptr, anyText },
        { instantPatternSave, "0" },
        { guiRenderMode, "1" },
        { showOpenGLResetMessage, nullptr },
        { askedForCheckForUpdate, "1" },
        { globalScaleFactor, "100" },
        { transportMode, "1" },
        { keyboardMode, "1" },
        { keyboardScaleMode, "1" },
        { quantizationMode, "1" },
        { transposeMode, "1" },
        { arpMode, "2" },
        { arpRange, "1" },
        { arpTransport, "1" },
        { pitchbendUpRange, "12" },
        { pitchbendDownRange, "-12" },
        { pitchbendMode, "1" },
        { octaveMovement, "1" },
        { latchMode, "1" },
    };

    for (int channel = 1; channel <= 16; ++channel)
        table.push_back ({ midiThruChannel (channel), "1" });

    for (const auto* key : { midiThruNotes, midiThruAftertouch, midiThruPitchbend, midiThruModwheel,
                             midiThruCc, midiThruProgramChange, midiThruConsumed, highContrastMode })
        table.push_back ({ key, "0" });

    table.push_back ({ onOffMouseMode, "1" });

    if (edition == varnix::Edition::standalone)
    {
        table.push_back ({ beatStartThreshold, "5" });
        table.push_back ({ sequencerTransportMode, "1" });
        table.push_back ({ sampleRate, "1" });
    }

    return table;
}
} // namespace

juce::String SettingsKeys::midiThruChannel (int channel)
{
    if (channel < 1 || channel > 16)
        return {};

    return "midi_thru_channel_" + juce::String (channel);
}

const std::vector<SettingsKeyInfo>& settingsKeyTable (varnix::Edition edition)
{
    // Built once per process and only read afterwards, from any instance.
    static const auto maxForLive = makeKeyTable (varnix::Edition::maxForLive);
    static const auto standalone = makeKeyTable (varnix::Edition::standalone);

    return edition == varnix::Edition::standalone ? standalone : maxForLive;
}

const SettingsKeyInfo* findSettingsKey (varnix::Edition edition, const juce::String& key)
{
    for (const auto& info : settingsKeyTable (edition))
        if (info.key == key)
            return &info;

    return nullptr;
}

bool isOfSettingKind (const SettingsKeyInfo& info, const juce::String& storedValue)
{
    switch (info.kind)
    {
    case SettingKind::text:
        return true;

    case SettingKind::integer:
    {
        std::int64_t value = 0;
        if (!readLeadingInteger (storedValue, value) || value < info.minimum || value > info.maximum)
            return false;

        // The readers take only the whole number in front, but "1e308" stands for a number
        // far out of range, not for 1: the number the text writes must be in range too.
        const auto written = std::trunc (storedValue.trimStart().getDoubleValue());
        return std::isfinite (written) && written >= (double)info.minimum && written <= (double)info.maximum;
    }

    case SettingKind::decimal:
    {
        // The readers take the leading number (getDoubleValue); a text
        // that does not begin with one would read as 0.
        const auto trimmed = storedValue.trimStart();
        const auto start = trimmed.trimCharactersAtStart ("+-.");
        if (!juce::CharacterFunctions::isDigit (start[0]))
            return false;

        const auto value = trimmed.getDoubleValue();
        return std::isfinite (value) && value > 0.0;
    }
    }

    return false;
}

juce::StringArray startupSettingKeys (varnix::Edition edition)
{
    using namespace SettingsKeys;

    const bool standalone = edition == varnix::Edition::standalone;
    juce::StringArray keys;

    for (const auto* key : { swingFaderInterval,
                             octaveRandomMin,
                             octaveRandomMax,
                             durationRandomMin,
                             durationRandomMax,
                             durationDefault,
                             velocityRandomMin,
                             velocityRandomMax,
                             velocityDefault,
                             swingRandomMin,
                             swingRandomMax,
                             dividerRandomMin,
                             dividerRandomMax,
                             showInfoText,
                             showTrackInfo,
                             checkForUpdate,
                             stepLengthSectionMayExceedMaster,
                             automationValueOption,
                             noteRepeatRandomMin,
                             noteRepeatRandomMax,
                             instantPatternSave,
                             guiRenderMode,
                             showOpenGLResetMessage })
        keys.add (key);

    if (standalone)
    {
        keys.add (sampleRate);
        keys.add (beatStartThreshold);
    }

    for (const auto* key : { globalScaleFactor, transportMode, latchMode, quantizationMode, keyboardMode,
                             keyboardScaleMode, transposeMode, arpMode, arpRange, arpTransport,
                             octaveMovement, pitchbendMode, pitchbendUpRange, pitchbendDownRange })
        keys.add (key);

    for (int channel = 1; channel <= 16; ++channel)
        keys.add (midiThruChannel (channel));

    for (const auto* key : { midiThruNotes, midiThruAftertouch, midiThruPitchbend, midiThruModwheel,
                             midiThruCc, midiThruProgramChange, midiThruConsumed, highContrastMode })
        keys.add (key);

    if (standalone)
        keys.add (sequencerTransportMode);

    for (const auto* key : { onOffMouseMode, automationCompensation, updateVersion })
        keys.add (key);

    return keys;
}

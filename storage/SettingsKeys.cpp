#include "storage/SettingsKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr auto anyText = SettingKind::text;

SettingsKeyInfo ranged (const juce::String& key, const char* defaultText, int minimum, int maximum)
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
        // The editor's own scale: its zoom buttons and its size limits give 0.75 to 2. Far
        // above, the first editor would draw its skin images for thousands of times the size.
        { lastWindowScaleFactor, "1", SettingKind::decimal, std::numeric_limits<int>::min(),
          std::numeric_limits<int>::max(), 0.75, 2.0 },
        // Below 1 every start would overwrite backup 1.
        ranged (maxBackups, "10", 1, std::numeric_limits<int>::max()),
        // The swing faders step by this value.
        ranged (swingFaderInterval, "1", 1, 25),
        // The settings dialog offers "no" (0) and "yes" (1).
        ranged (showInfoText, "1", 0, 1),
        ranged (showTrackInfo, "1", 0, 1),
        { updateVersion, nullptr, anyText },
        // The settings dialog's field takes at most 2048 samples.
        ranged (automationCompensation, nullptr, 0, 2048),
        { automationCompensationVersion, nullptr, anyText },
        ranged (checkForUpdate, "0", 0, 1),
        { stepLengthSectionMayExceedMaster, "1" },
        ranged (automationValueOption, "2", 1, 2),
        { installPathPlugin, nullptr, anyText },
        { installPathMax, nullptr, anyText },
        { releaseInfo, nullptr, anyText },
        ranged (instantPatternSave, "0", 0, 1),
        ranged (guiRenderMode, "1", 1, 2),
        ranged (showOpenGLResetMessage, nullptr, 0, 1),
        { askedForCheckForUpdate, "1" },
        // The desktop scale of every editor, in per cent: the dialog offers 50 to 100. A
        // factor far outside opens an editor too small to use or too large to draw, and
        // the dialog to mend it is inside that editor.
        ranged (globalScaleFactor, "100", 50, 100),
        // The default step cells of new steps, within their pots' ranges (below).
        ranged (durationDefault, "100", 0, 100),
        ranged (velocityDefault, "100", 0, 127),
        // The MIDI play dialog's choice that does not count from 1, and its pitch bend ranges.
        ranged (arpMode, "2", 2, 11),
        ranged (pitchbendUpRange, "12", -24, 24),
        ranged (pitchbendDownRange, "-12", -24, 24),
    };

    // The settings dialog's pots: the values become step cells of new and random steps.
    // The two ends of a random range share their pot's range.
    struct RandomRange
    {
        const char* lowestKey;
        const char* lowestDefault;
        const char* highestKey;
        const char* highestDefault;
        int minimum, maximum;
    };

    for (const auto& range : { RandomRange { octaveRandomMin, "-2", octaveRandomMax, "2", -2, 2 },
                               RandomRange { durationRandomMin, "0", durationRandomMax, "100", 0, 100 },
                               RandomRange { velocityRandomMin, "0", velocityRandomMax, "100", 0, 127 },
                               RandomRange { swingRandomMin, "0", swingRandomMax, "75", 0, 75 },
                               RandomRange { dividerRandomMin, "1", dividerRandomMax, "4", 1, 4 },
                               RandomRange { noteRepeatRandomMin, nullptr, noteRepeatRandomMax, "7", 0, 7 } })
    {
        table.push_back (ranged (range.lowestKey, range.lowestDefault, range.minimum, range.maximum));
        table.push_back (ranged (range.highestKey, range.highestDefault, range.minimum, range.maximum));
    }

    // The MIDI play dialog's other choices count from 1, the first being the default; the
    // engine and the dialog index by them.
    for (const auto& [key, choices] : { std::pair { transportMode, 2 },
                                        { keyboardMode, 4 },
                                        { keyboardScaleMode, 3 },
                                        { quantizationMode, 2 },
                                        { transposeMode, 2 },
                                        { arpRange, 4 },
                                        { arpTransport, 2 },
                                        { pitchbendMode, 4 },
                                        { octaveMovement, 3 },
                                        { latchMode, 2 } })
        table.push_back (ranged (key, "1", 1, choices));

    for (int channel = 1; channel <= 16; ++channel)
        table.push_back (ranged (midiThruChannel (channel), "1", 0, 1));

    for (const auto* key : { midiThruNotes, midiThruAftertouch, midiThruPitchbend, midiThruModwheel,
                             midiThruCc, midiThruProgramChange, midiThruConsumed, highContrastMode })
        table.push_back (ranged (key, "0", 0, 1));

    table.push_back (ranged (onOffMouseMode, "1", 1, 2));

    if (edition == varnix::Edition::standalone)
    {
        table.push_back ({ beatStartThreshold, "5" });
        table.push_back (ranged (sequencerTransportMode, "1", 1, 2));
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
        return std::isfinite (value) && value > 0.0 && value >= info.decimalMinimum && value <= info.decimalMaximum;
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

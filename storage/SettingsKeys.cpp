#include "storage/SettingsKeys.h"

namespace
{
std::vector<SettingsKeyInfo> makeKeyTable (varnix::Edition edition)
{
    using namespace SettingsKeys;

    std::vector<SettingsKeyInfo> table {
        { dbVersion, "1" },
        { currentTheme, "Default" },
        { lastWindowBounds, "0 0 1092 800" },
        { lastWindowScaleFactor, "1" },
        { maxBackups, "10" },
        { swingFaderInterval, "1" },
        { octaveRandomMin, "-2" },
        { octaveRandomMax, "2" },
        { durationRandomMin, "0" },
        { durationRandomMax, "100" },
        { durationDefault, "100" },
        { velocityRandomMin, "0" },
        { velocityRandomMax, "100" },
        { velocityDefault, "100" },
        { swingRandomMin, "0" },
        { swingRandomMax, "75" },
        { dividerRandomMin, "1" },
        { dividerRandomMax, "4" },
        { noteRepeatRandomMin, nullptr },
        { noteRepeatRandomMax, "7" },
        { showInfoText, "1" },
        { showTrackInfo, "1" },
        { updateVersion, nullptr },
        { automationCompensation, nullptr },
        { automationCompensationVersion, nullptr },
        { checkForUpdate, "0" },
        { stepLengthSectionMayExceedMaster, "1" },
        { automationValueOption, "2" },
        { installPathPlugin, nullptr },
        { installPathMax, nullptr },
        { releaseInfo, nullptr },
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

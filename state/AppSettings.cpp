/*
 * Ties the text keys of the settings store to the process-wide values the program reads. One key
 * list, built by entries(), pairs each key with the address of its value, and both the write from
 * text and the reset walk that list instead of naming members themselves. Readers take the values
 * straight from the object getAppSettings() hands out. Each value is atomic on its own but no lock
 * spans several, so a thread reading during a start-up or a reset can see new settings beside old
 * ones.
 */
#include "state/AppSettings.h"

#include "state/DecimalText.h"

namespace varnix
{
int parseSettingText (const juce::String& text) noexcept
{
    return parseDecimalPrefix (text);
}

bool AppSettings::isMidiThruChannelOn (int channel) const noexcept
{
    // Channels count from 1 and the array from 0, so channel 16 reads element 15; without the
    // check channel 0 would read before the array.
    if (channel < 1 || channel > 16)
        return false;

    return midiThruChannel[channel - 1].get();
}

// Builds a new list on each call, holding pointers into this object, so the entries must not
// outlive it. An integer key gives two initialisers; a flag key needs the explicit nullptr first,
// or its address would land in the number slot.
std::vector<AppSettings::Entry> AppSettings::entries()
{
    std::vector<Entry> list {
        { "swing_fader_interval", &swingFaderInterval },
        { "octave_random_min", &octaveRandomMin },
        { "octave_random_max", &octaveRandomMax },
        { "duration_random_min", &durationRandomMin },
        { "duration_random_max", &durationRandomMax },
        { "duration_default", &durationDefault },
        { "velocity_random_min", &velocityRandomMin },
        { "velocity_random_max", &velocityRandomMax },
        { "velocity_default", &velocityDefault },
        { "swing_random_min", &swingRandomMin },
        { "swing_random_max", &swingRandomMax },
        { "divider_random_min", &dividerRandomMin },
        { "divider_random_max", &dividerRandomMax },
        { "show_info_text", nullptr, &showInfoText },
        { "show_track_info", nullptr, &showTrackInfo },
        { "check_for_update", nullptr, &checkForUpdate },
        { "steplength_section_may_exceed_master", nullptr, &stepLengthSectionMayExceedMaster },
        { "automation_value_option", &automationValueOption },
        { "noterepeat_random_min", &noteRepeatRandomMin },
        { "noterepeat_random_max", &noteRepeatRandomMax },
        { "instant_pattern_save", nullptr, &instantPatternSave },
        { "gui_render_mode", &guiRenderMode },
        { "show_opengl_reset_message", nullptr, &showOpenGLResetMessage },
        { "global_scale_factor", &globalScaleFactor },
        { "transport_mode", &transportMode },
        { "latch_mode", &latchMode },
        { "quantization_mode", &quantizationMode },
        { "keyboard_mode", &keyboardMode },
        { "keyboard_scale_mode", &keyboardScaleMode },
        { "transpose_mode", &transposeMode },
        { "arp_mode", &arpMode },
        { "arp_range", &arpRange },
        { "arp_transport", &arpTransport },
        { "octave_movement", &octaveMovement },
        { "pitchbend_mode", &pitchbendMode },
        { "pitchbend_up_range", &pitchbendUpRange },
        { "pitchbend_down_range", &pitchbendDownRange },
    };

    // An Entry keeps only the pointer to its key, so the texts must outlive the returned list;
    // string literals do.
    static const char* const channelKeys[16] = {
        "midi_thru_channel_1",  "midi_thru_channel_2",  "midi_thru_channel_3",  "midi_thru_channel_4",
        "midi_thru_channel_5",  "midi_thru_channel_6",  "midi_thru_channel_7",  "midi_thru_channel_8",
        "midi_thru_channel_9",  "midi_thru_channel_10", "midi_thru_channel_11", "midi_thru_channel_12",
        "midi_thru_channel_13", "midi_thru_channel_14", "midi_thru_channel_15", "midi_thru_channel_16",
    };

    for (int c = 0; c < 16; ++c)
        list.push_back ({ channelKeys[c], nullptr, &midiThruChannel[c] });

    list.push_back ({ "midi_thru_notes", nullptr, &midiThruNotes });
    list.push_back ({ "midi_thru_aftertouch", nullptr, &midiThruAftertouch });
    list.push_back ({ "midi_thru_pitchbend", nullptr, &midiThruPitchbend });
    list.push_back ({ "midi_thru_modwheel", nullptr, &midiThruModwheel });
    list.push_back ({ "midi_thru_cc", nullptr, &midiThruCc });
    list.push_back ({ "midi_thru_programchange", nullptr, &midiThruProgramChange });
    list.push_back ({ "midi_thru_consumed", nullptr, &midiThruConsumed });
    list.push_back ({ "high_contrast_mode", nullptr, &highContrastMode });
    list.push_back ({ "onoff_mouse_mode", &onOffMouseMode });
    return list;
}

// Takes the first entry whose key matches exactly, case included. The number is stored as parsed,
// with no range check here, so "velocity_default" with "500" holds 500.
bool AppSettings::setFromText (const juce::String& key, const juce::String& text)
{
    for (auto& entry : entries())
    {
        if (key != entry.key)
            continue;

        const auto value = parseSettingText (text);

        // Flags go through the number parser too: "-1" switches one on, while "true" has no
        // digits, reads as 0 and switches it off.
        if (entry.number != nullptr)
            entry.number->set (value);
        else
            entry.flag->set (value != 0);

        return true;
    }

    return false;
}

void AppSettings::resetToInitialValues()
{
    // A fresh object carries the initial values of the member declarations. AppSetting cannot be
    // copied, so the struct cannot be assigned whole and each value is moved over by get and set.
    const AppSettings initial;
    auto& self = *this;

    // Copy member by member through the same key list, so a new key cannot be forgotten here.
    auto from = const_cast<AppSettings&> (initial).entries();
    // Both lists come from the same function, so position i is the same key, and the same kind of
    // value, in each.
    auto to = self.entries();

    for (size_t i = 0; i < to.size(); ++i)
    {
        if (to[i].number != nullptr)
            to[i].number->set (from[i].number->get());
        else
            to[i].flag->set (from[i].flag->get());
    }
}

AppSettings& getAppSettings() noexcept
{
    // Built on the first call; the language makes that safe when several threads arrive at once.
    static AppSettings settings;
    return settings;
}
} // namespace varnix

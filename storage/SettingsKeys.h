#pragma once

#include "engine/Edition.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

/** The keys of the global settings, the rows of the table Settings of the
    product database. The texts are stored in every user's database file, so
    they never change; comparison is exact and case-sensitive. */
namespace SettingsKeys
{
inline constexpr const char* dbVersion = "db_version";
inline constexpr const char* currentTheme = "current_theme";
inline constexpr const char* lastWindowBounds = "last_window_bounds";
inline constexpr const char* lastWindowScaleFactor = "last_window_scalefactor";
inline constexpr const char* maxBackups = "max_backups";
inline constexpr const char* swingFaderInterval = "swing_fader_interval";
inline constexpr const char* octaveRandomMin = "octave_random_min";
inline constexpr const char* octaveRandomMax = "octave_random_max";
inline constexpr const char* durationRandomMin = "duration_random_min";
inline constexpr const char* durationRandomMax = "duration_random_max";
inline constexpr const char* durationDefault = "duration_default";
inline constexpr const char* velocityRandomMin = "velocity_random_min";
inline constexpr const char* velocityRandomMax = "velocity_random_max";
inline constexpr const char* velocityDefault = "velocity_default";
inline constexpr const char* swingRandomMin = "swing_random_min";
inline constexpr const char* swingRandomMax = "swing_random_max";
inline constexpr const char* dividerRandomMin = "divider_random_min";
inline constexpr const char* dividerRandomMax = "divider_random_max";
inline constexpr const char* noteRepeatRandomMin = "noterepeat_random_min";
inline constexpr const char* noteRepeatRandomMax = "noterepeat_random_max";
inline constexpr const char* showInfoText = "show_info_text";
inline constexpr const char* showTrackInfo = "show_track_info";
inline constexpr const char* updateVersion = "update_version";
inline constexpr const char* automationCompensation = "automation_compensation";
inline constexpr const char* automationCompensationVersion = "automation_compensation_version";
inline constexpr const char* checkForUpdate = "check_for_update";
inline constexpr const char* stepLengthSectionMayExceedMaster = "steplength_section_may_exceed_master";
inline constexpr const char* automationValueOption = "automation_value_option";
inline constexpr const char* installPathPlugin = "install_path_plugin";
inline constexpr const char* installPathMax = "install_path_max";
inline constexpr const char* releaseInfo = "release_info";
inline constexpr const char* instantPatternSave = "instant_pattern_save";
inline constexpr const char* guiRenderMode = "gui_render_mode";
inline constexpr const char* showOpenGLResetMessage = "show_opengl_reset_message";
inline constexpr const char* askedForCheckForUpdate = "asked_for_check_for_update";
inline constexpr const char* globalScaleFactor = "global_scale_factor";
inline constexpr const char* transportMode = "transport_mode";
inline constexpr const char* keyboardMode = "keyboard_mode";
inline constexpr const char* keyboardScaleMode = "keyboard_scale_mode";
inline constexpr const char* quantizationMode = "quantization_mode";
inline constexpr const char* transposeMode = "transpose_mode";
inline constexpr const char* arpMode = "arp_mode";
inline constexpr const char* arpRange = "arp_range";
inline constexpr const char* arpTransport = "arp_transport";
inline constexpr const char* pitchbendUpRange = "pitchbend_up_range";
inline constexpr const char* pitchbendDownRange = "pitchbend_down_range";
inline constexpr const char* pitchbendMode = "pitchbend_mode";
inline constexpr const char* octaveMovement = "octave_movement";
inline constexpr const char* latchMode = "latch_mode";
inline constexpr const char* midiThruNotes = "midi_thru_notes";
inline constexpr const char* midiThruAftertouch = "midi_thru_aftertouch";
inline constexpr const char* midiThruPitchbend = "midi_thru_pitchbend";
inline constexpr const char* midiThruModwheel = "midi_thru_modwheel";
inline constexpr const char* midiThruCc = "midi_thru_cc";
inline constexpr const char* midiThruProgramChange = "midi_thru_programchange";
inline constexpr const char* midiThruConsumed = "midi_thru_consumed";
inline constexpr const char* highContrastMode = "high_contrast_mode";
inline constexpr const char* onOffMouseMode = "onoff_mouse_mode";

// Only the stand-alone edition knows these three.
inline constexpr const char* beatStartThreshold = "beat_start_threshold";
inline constexpr const char* sequencerTransportMode = "sequencer_transport_mode";
inline constexpr const char* sampleRate = "sample_rate";

/** "midi_thru_channel_1" … "midi_thru_channel_16"; the empty text for a
    channel outside 1..16. */
juce::String midiThruChannel (int channel);
} // namespace SettingsKeys

/** What a stored value has to be for a key, so that the readers use it. */
enum class SettingKind
{
    text,    // anything
    integer, // begins with a whole number within [minimum, maximum]
    decimal  // begins with a finite number above 0
};

/** A settings key and its built-in default; `defaultText` is nullptr for a
    key without one (it then reads as the empty text, which is 0 where a
    number is expected). A stored value that is not of the key's kind reads
    as the default too: a damaged or hand-edited file must not turn into
    velocity-0 notes or a backup rotation stuck at 1. */
struct SettingsKeyInfo
{
    juce::String key;
    const char* defaultText = nullptr;
    SettingKind kind = SettingKind::integer;
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
    // The range of a decimal key, besides being above 0.
    double decimalMinimum = 0.0;
    double decimalMaximum = std::numeric_limits<double>::max();
};

/** The key's entry in the edition's table; nullptr for an unknown key. */
const SettingsKeyInfo* findSettingsKey (varnix::Edition edition, const juce::String& key);

/** True when the stored text is of the key's kind. Numbers are read as the
    settings readers read them (leading blanks, an optional sign, then the
    digits up to the first other character), so "5" and "5 " are fine; a
    text without a leading number, or with one outside the 32-bit range or
    the key's range, is not. */
bool isOfSettingKind (const SettingsKeyInfo& info, const juce::String& storedValue);

/** Every key of an edition with its built-in default, the sixteen MIDI thru
    channel keys spelled out. The stand-alone edition adds its three keys. */
const std::vector<SettingsKeyInfo>& settingsKeyTable (varnix::Edition edition);

/** The keys that a plug-in instance reads from the database when it starts,
    in the order it reads them: the process-wide settings values, then
    automation_compensation and update_version, which the instance keeps
    elsewhere. The stand-alone edition reads sample_rate and
    beat_start_threshold after show_opengl_reset_message and
    sequencer_transport_mode after high_contrast_mode. */
juce::StringArray startupSettingKeys (varnix::Edition edition);

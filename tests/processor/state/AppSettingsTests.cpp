/*
 * Checks how the settings turn text into values, which values they start with and in which order
 * they are listed, and how a key finds its value. Text passes through one integer rule, and flags
 * then take any number but zero as on. Most tests build an AppSettings of their own, so they
 * neither see nor disturb the instance the process shares. The last test works on that shared
 * instance and therefore puts back what it changed.
 */
#include "state/AppSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace varnix;

// The rule reads leading white space, then at most one sign, then digits up to the first other
// character. With no digit right after the sign the result is 0, so " - 3" and "--3" both give 0,
// while "3.9" gives 3. Numbers beyond the int range stop at its nearest end: "99999999999" gives
// 2147483647.
TEST (AppSettings, ParseRule)
{
    struct Row
    {
        const char* text;
        int expected;
    };

    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit a
    // 32-bit int before the minus is applied.
    const Row rows[] = {
        { "100", 100 },
        { "-12", -12 },
        { "+7", 7 },
        { "   42", 42 },
        { "\t\n 5", 5 },
        { "12abc", 12 },
        { "3.9", 3 },
        { "1 2", 1 },
        { "", 0 },
        { "abc", 0 },
        { "-", 0 },
        { "+", 0 },
        { " - 3", 0 },
        { "--3", 0 },
        { "0", 0 },
        { "007", 7 },
        { "2147483647", 2147483647 },
        { "99999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "-99999999999", -2147483647 - 1 },
    };

    for (const auto& row : rows)
    {
        // The quotes make empty text and leading blanks visible in a failure message.
        SCOPED_TRACE (juce::String ("\"") + row.text + "\"");
        EXPECT_EQ (parseSettingText (row.text), row.expected);
    }
}

// The position counts as well as the value: row i is compared with entry i, so a new setting needs
// its row at the same place in this table.
TEST (AppSettings, ValuesBeforeStartUpInReadOrder)
{
    struct Row
    {
        const char* key;
        int value; // flags as 0/1
        bool isFlag;
    };

    const Row rows[] = {
        { "swing_fader_interval", 1, false },
        { "octave_random_min", -2, false },
        { "octave_random_max", 2, false },
        { "duration_random_min", 0, false },
        { "duration_random_max", 100, false },
        { "duration_default", 100, false },
        { "velocity_random_min", 0, false },
        { "velocity_random_max", 127, false },
        { "velocity_default", 100, false },
        { "swing_random_min", 0, false },
        { "swing_random_max", 75, false },
        { "divider_random_min", 1, false },
        { "divider_random_max", 4, false },
        { "show_info_text", 1, true },
        { "show_track_info", 1, true },
        { "check_for_update", 1, true },
        { "steplength_section_may_exceed_master", 1, true },
        { "automation_value_option", 1, false },
        { "noterepeat_random_min", 0, false },
        { "noterepeat_random_max", 7, false },
        { "instant_pattern_save", 0, true },
        { "gui_render_mode", 1, false },
        { "show_opengl_reset_message", 0, true },
        { "global_scale_factor", 100, false },
        { "transport_mode", 1, false },
        { "latch_mode", 1, false },
        { "quantization_mode", 1, false },
        { "keyboard_mode", 2, false },
        { "keyboard_scale_mode", 1, false },
        { "transpose_mode", 1, false },
        { "arp_mode", 2, false },
        { "arp_range", 1, false },
        { "arp_transport", 1, false },
        { "octave_movement", 1, false },
        { "pitchbend_mode", 3, false },
        { "pitchbend_up_range", 12, false },
        { "pitchbend_down_range", -12, false },
        { "midi_thru_channel_1", 0, true },
        { "midi_thru_channel_2", 0, true },
        { "midi_thru_channel_3", 0, true },
        { "midi_thru_channel_4", 0, true },
        { "midi_thru_channel_5", 0, true },
        { "midi_thru_channel_6", 0, true },
        { "midi_thru_channel_7", 0, true },
        { "midi_thru_channel_8", 0, true },
        { "midi_thru_channel_9", 0, true },
        { "midi_thru_channel_10", 0, true },
        { "midi_thru_channel_11", 0, true },
        { "midi_thru_channel_12", 0, true },
        { "midi_thru_channel_13", 0, true },
        { "midi_thru_channel_14", 0, true },
        { "midi_thru_channel_15", 0, true },
        { "midi_thru_channel_16", 0, true },
        { "midi_thru_notes", 0, true },
        { "midi_thru_aftertouch", 0, true },
        { "midi_thru_pitchbend", 0, true },
        { "midi_thru_modwheel", 0, true },
        { "midi_thru_cc", 0, true },
        { "midi_thru_programchange", 0, true },
        { "midi_thru_consumed", 0, true },
        { "high_contrast_mode", 0, true },
        { "onoff_mouse_mode", 1, false },
    };

    // A fresh object, not the shared one, so nothing set elsewhere in the process can show up
    // here.
    AppSettings settings;
    const auto entries = settings.entries();
    // The loop uses one index for both lists, so a different length has to stop the test before it
    // reads past the end of the table.
    ASSERT_EQ (entries.size(), std::size (rows));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& entry = entries[i];
        SCOPED_TRACE (row.key);
        EXPECT_STREQ (entry.key, row.key);
        // An entry points to either a flag or a number and leaves the other pointer null; the kind
        // in the row says which one is read, with a flag turned into 0 or 1.
        EXPECT_EQ (entry.flag != nullptr, row.isFlag);
        EXPECT_EQ (entry.number != nullptr, !row.isFlag);
        EXPECT_EQ (row.isFlag ? (int)entry.flag->get() : entry.number->get(), row.value);
    }
}

// Each expected value differs from the one the setting starts with, so a write that did nothing
// would fail, and so would a reset that did nothing.
TEST (AppSettings, SetFromTextReachesTheNamedValue)
{
    struct Row
    {
        const char* key;
        const char* text;
        int expected;
        // Returns an int for flags too, so that both kinds fit one table.
        std::function<int (const AppSettings&)> read;
    };

    // Empty text is not skipped: it sets octave_movement to 0, although that starts at 1. For
    // flags "2" and "-1" both mean on, and "no" parses to 0, which means off. Channel keys count
    // from 1 and the array from 0, so midi_thru_channel_16 is element 15.
    const Row rows[] = {
        { "duration_default", "80", 80, [] (auto& s) { return s.durationDefault.get(); } },
        { "velocity_default", " 64x", 64, [] (auto& s) { return s.velocityDefault.get(); } },
        { "pitchbend_down_range", "-7", -7, [] (auto& s) { return s.pitchbendDownRange.get(); } },
        { "octave_movement", "", 0, [] (auto& s) { return s.octaveMovement.get(); } },
        { "quantization_mode", "2", 2, [] (auto& s) { return s.quantizationMode.get(); } },
        { "onoff_mouse_mode", "2", 2, [] (auto& s) { return s.onOffMouseMode.get(); } },
        { "show_info_text", "0", 0, [] (auto& s) { return (int)s.showInfoText.get(); } },
        { "instant_pattern_save", "2", 1, [] (auto& s) { return (int)s.instantPatternSave.get(); } },
        { "midi_thru_channel_16", "1", 1, [] (auto& s) { return (int)s.midiThruChannel[15].get(); } },
        { "midi_thru_channel_1", "-1", 1, [] (auto& s) { return (int)s.midiThruChannel[0].get(); } },
        { "midi_thru_modwheel", "1", 1, [] (auto& s) { return (int)s.midiThruModwheel.get(); } },
        { "check_for_update", "no", 0, [] (auto& s) { return (int)s.checkForUpdate.get(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.key) + " = \"" + row.text + "\"");
        AppSettings settings;
        EXPECT_TRUE (settings.setFromText (row.key, row.text));
        EXPECT_EQ (row.read (settings), row.expected);

        settings.resetToInitialValues();
        // Compared with a newly built object, so the start values are not repeated here.
        EXPECT_EQ (row.read (settings), row.read (AppSettings()));
    }
}

// Keys must match exactly: another case, a trailing blank, a channel above 16 or an empty key is
// refused, and the return value tells the caller so.
TEST (AppSettings, KeysNotKeptHereAreRefused)
{
    AppSettings settings;

    for (auto* key : { "automation_compensation", "update_version", "max_backups", "midi_thru_channel_17",
                       "Duration_default", "duration_default ", "" })
    {
        SCOPED_TRACE (key);
        EXPECT_FALSE (settings.setFromText (key, "5"));
    }

    // Two of the refused keys are near misses of duration_default; had either been accepted, this
    // would read 5.
    EXPECT_EQ (settings.durationDefault.get(), 100);
}

// The lookup takes channel numbers from 1 to 16, so array element 2 answers for channel 3.
// Channels 0 and 17 would be elements -1 and 16, outside that range, and give false.
TEST (AppSettings, MidiThruChannelRange)
{
    AppSettings settings;
    settings.midiThruChannel[2].set (true);

    EXPECT_TRUE (settings.isMidiThruChannelOn (3));
    EXPECT_FALSE (settings.isMidiThruChannelOn (2));
    EXPECT_FALSE (settings.isMidiThruChannelOn (0));
    EXPECT_FALSE (settings.isMidiThruChannelOn (17));
}

TEST (AppSettings, OneInstancePerProcess)
{
    // Every instance of the plug-in in the process reads the same settings, whichever
    // thread it asks on (the audio thread and the host's threads too): a value set through
    // one is what all the others read.
    AppSettings* seenOnAnotherThread = nullptr;
    // The join makes the other thread's write to the plain pointer visible before it is read here.
    std::thread other ([&seenOnAnotherThread] { seenOnAnotherThread = &getAppSettings(); });
    other.join();
    ASSERT_EQ (seenOnAnotherThread, &getAppSettings());

    auto& settings = getAppSettings();
    const int before = settings.velocityDefault.get();
    // Picks a value that differs from the present one: 100 becomes 77, and 77 becomes 78.
    // Otherwise the other thread could read the right number without the write having reached it.
    const int changed = before == 77 ? 78 : 77;
    settings.velocityDefault.set (changed);
    int readOnAnotherThread = 0;
    std::thread reader ([&readOnAnotherThread] { readOnAnotherThread = getAppSettings().velocityDefault.get(); });
    reader.join();
    EXPECT_EQ (readOnAnotherThread, changed);
    // Later tests in the same process read this instance too, so it gets its former value back.
    settings.velocityDefault.set (before);
}

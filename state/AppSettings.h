#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace varnix
{
/** One global setting as the process keeps it. Every instance's start-up
    rewrites the values while other instances' threads may read them, so each
    value is a relaxed atomic: a reader sees the old or the new value, never a
    torn one. */
template <typename T> class AppSetting
{
public:
    constexpr AppSetting (T initial) noexcept : value (initial) {}
    AppSetting (const AppSetting&) = delete;
    AppSetting& operator= (const AppSetting&) = delete;

    T get() const noexcept { return value.load (std::memory_order_relaxed); }
    void set (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

private:
    std::atomic<T> value;
};

/** The process-wide values of the global settings keys, shared by every
    instance and the user interface. Each value starts as the one it holds
    before any start-up has read the database; numbers are int, flags bool. */
struct AppSettings
{
    AppSetting<int> swingFaderInterval { 1 };
    AppSetting<int> octaveRandomMin { -2 };
    AppSetting<int> octaveRandomMax { 2 };
    AppSetting<int> durationRandomMin { 0 };
    AppSetting<int> durationRandomMax { 100 };
    AppSetting<int> durationDefault { 100 };
    AppSetting<int> velocityRandomMin { 0 };
    AppSetting<int> velocityRandomMax { 127 };
    AppSetting<int> velocityDefault { 100 };
    AppSetting<int> swingRandomMin { 0 };
    AppSetting<int> swingRandomMax { 75 };
    AppSetting<int> dividerRandomMin { 1 };
    AppSetting<int> dividerRandomMax { 4 };
    AppSetting<bool> showInfoText { true };
    AppSetting<bool> showTrackInfo { true };
    AppSetting<bool> checkForUpdate { true };
    AppSetting<bool> stepLengthSectionMayExceedMaster { true };
    AppSetting<int> automationValueOption { 1 };
    AppSetting<int> noteRepeatRandomMin { 0 };
    AppSetting<int> noteRepeatRandomMax { 7 };
    AppSetting<bool> instantPatternSave { false };
    AppSetting<int> guiRenderMode { 1 };
    AppSetting<bool> showOpenGLResetMessage { false };
    AppSetting<int> globalScaleFactor { 100 };
    AppSetting<int> transportMode { 1 };
    AppSetting<int> latchMode { 1 };
    AppSetting<int> quantizationMode { 1 };
    AppSetting<int> keyboardMode { 2 };
    AppSetting<int> keyboardScaleMode { 1 };
    AppSetting<int> transposeMode { 1 };
    AppSetting<int> arpMode { 2 };
    AppSetting<int> arpRange { 1 };
    AppSetting<int> arpTransport { 1 };
    AppSetting<int> octaveMovement { 1 };
    AppSetting<int> pitchbendMode { 3 };
    AppSetting<int> pitchbendUpRange { 12 };
    AppSetting<int> pitchbendDownRange { -12 };
    AppSetting<bool> midiThruChannel[16] { false, false, false, false, false, false, false, false,
                                           false, false, false, false, false, false, false, false };
    AppSetting<bool> midiThruNotes { false };
    AppSetting<bool> midiThruAftertouch { false };
    AppSetting<bool> midiThruPitchbend { false };
    AppSetting<bool> midiThruModwheel { false };
    AppSetting<bool> midiThruCc { false };
    AppSetting<bool> midiThruProgramChange { false };
    AppSetting<bool> midiThruConsumed { false };
    AppSetting<bool> highContrastMode { false };
    AppSetting<int> onOffMouseMode { 1 };

    /** MIDI thru channel flag 1..16; false outside that range. */
    bool isMidiThruChannelOn (int channel) const noexcept;

    /** One key of the store, bound to its value in a given AppSettings. */
    struct Entry
    {
        const char* key;
        AppSetting<int>* number = nullptr; // exactly one of these is set
        AppSetting<bool>* flag = nullptr;
    };

    /** Every key, in the order start-up reads them. */
    std::vector<Entry> entries();

    /** Sets the value of a key from its stored text (parseSettingText);
        false for a key that is not kept here. */
    bool setFromText (const juce::String& key, const juce::String& text);

    /** Back to the values held before any start-up. */
    void resetToInitialValues();
};

/** A stored settings text as a number: leading blanks skipped, an optional
    sign, the digits up to the first other character; 0 without digits.
    A flag is that number not being 0. */
int parseSettingText (const juce::String& text) noexcept;

/** The one AppSettings of the process. */
AppSettings& getAppSettings() noexcept;
} // namespace varnix

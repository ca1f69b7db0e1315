#pragma once

#include "editor/window/UITabControl.h"

#include <array>
#include <cstdint>

class VarnixAudioProcessor;

namespace varnix
{
/** The sequencer page's choice of the per-step value the step columns show (duration,
    velocity, swing, divider, note repeat), written to the state property "tabstep". A dot
    on a tab marks a section whose steps differ from the default pattern; the dots follow
    edits once 100 ms passed without another edit of that section, so a drag over many
    steps compares the sixteen steps once. Idles without a timer while nothing is pending. */
class UITabBarStep : public juce::Component, private juce::ValueTree::Listener, private juce::Timer
{
public:
    static constexpr int numSections = 5;

    UITabBarStep (const juce::String& componentName, VarnixAudioProcessor& processor, Theme& theme,
                  SkinDrawables& skin);
    ~UITabBarStep() override;

    /** True when a step of the section (0 duration .. 4 note repeat) differs from the
        default pattern in one of the section's state families. */
    bool isSectionEdited (int section) const;

    UITabControl& getTabControl() noexcept { return *tabControl; }
    bool isWaiting() const noexcept { return isTimerRunning(); }
    std::int64_t getDueTime() const noexcept { return dueTime; }

    /** One tick of the 50 ms timer (tests call it with a set clock). */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    VarnixAudioProcessor& processor;
    Theme& theme;
    SkinDrawables& skin;
    std::unique_ptr<UITabControl> tabControl;
    juce::Colour backgroundColour, lineColour;
    std::int64_t dueTime = 0;
    std::array<bool, numSections> pendingSections {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabBarStep)
};
} // namespace varnix

#pragma once

#include "editor/steps/StepCaptionKeyboard.h"
#include "widgets/Attachments.h"
#include "widgets/UIBorderButton.h"

#include <array>
#include <memory>

namespace varnix
{
/** The narrow column left of the sixteen step columns: the lanes' names written upwards,
    the scale keyboard beside the pitch lane (a pressed key auditions its pitch), value
    rulers beside the octave lane and the selected sub-tab's lane, and the button that
    mutes the note sequencer. Message thread only. */
class UIStepCaptionBar : public juce::Component, public juce::ValueTree::Listener
{
public:
    enum Ruler
    {
        octaveRuler,
        durationRuler,
        velocityRuler,
        swingRuler,
        dividerRuler,
        noteRepeatRuler,
        rulerCount
    };

    UIStepCaptionBar (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::ValueTree& state,
                      StatusBarHandler* statusBarHandler);
    ~UIStepCaptionBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // For tests and the gallery.
    UIBorderButton& getMuteButton() const noexcept { return *muteButton; }
    UIStepScalePitch& getScaleKeyboard() const noexcept { return *keyboard; }
    UIStepScale& getRuler (int ruler) const noexcept { return *rulers[(size_t)ruler]; }
    int getSelectedTab() const noexcept { return selectedTab; }
    /** The third caption's text and colour for the selected sub-tab; empty for none. */
    juce::String getTabCaption() const;
    juce::Colour getTabCaptionColour() const;
    /** The unscaled bounds of a child by its component id; empty for an unknown one. */
    static juce::Rectangle<int> layoutOf (const juce::String& id);
    /** Where a ruler's labels sit (percent of its height) and what they read. */
    static std::vector<std::pair<int, juce::String>> labelsOf (int ruler);

private:
    void showTabRuler();
    void drawRotatedCaption (juce::Graphics&, const juce::String& text, juce::Colour colour, float x,
                             float y) const;

    Theme& theme;
    SkinDrawables& skin;
    juce::ValueTree& state;
    StatusBarHandler* statusBarHandler;

    int selectedTab = 0;
    juce::Colour pitchColour, octaveColour, durationColour, velocityColour, swingColour, dividerColour,
        noteRepeatColour, backgroundColour;

    std::unique_ptr<UIBorderButton> muteButton;
    std::unique_ptr<ButtonAttachment> muteAttachment;
    std::unique_ptr<UIStepScalePitch> keyboard;
    std::array<std::unique_ptr<UIStepScale>, rulerCount> rulers;

    JUCE_DECLARE_NON_COPYABLE (UIStepCaptionBar)
};
} // namespace varnix

#pragma once

#include "processor/TrackInfo.h"
#include "theme/Theme.h"
#include "widgets/ControlMixins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** The name of the host track the instance sits on, on the track's colour, as the Max
    device reports it. The text is dark on a bright track and light on a dark one. It sizes
    itself (the editor only moves it): always int(60 x UI scale) wide, so a long name is cut
    with an ellipsis. With the setting "show_track_info" off it keeps its place and draws
    nothing. Message thread only. */
class UITrackInfo : public juce::Component,
                    public TrackInfo::Listener,
                    public Theme::Listener,
                    public NoResizeHandler,
                    public StatusBarInfo
{
public:
    UITrackInfo (const juce::String& name, Theme& theme, TrackInfo& trackInfo, const juce::String& fontKey);
    ~UITrackInfo() override;

    void trackInfoChanged() override;
    void themeScaleChanged (const float& newScale) override;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { sendStatusBarInfo(); }
    void mouseExit (const juce::MouseEvent&) override { clearStatusBarInfo(); }

    /** Width from the name within the limits, height from the scale; the position stays. */
    void updateSize();

    /** Perceived brightness 0..1 of a colour: sqrt(0.241 R² + 0.691 G² + 0.068 B²). */
    static float brightnessOf (juce::Colour colour) noexcept;
    /** The text colour the widget draws on its track colour. */
    juce::Colour getTextColour() const noexcept;

    const juce::String& getTrackName() const noexcept { return trackName; }
    juce::Colour getTrackColour() const noexcept { return trackColour; }

    static constexpr int minimumWidth = 60;
    static constexpr int maximumWidth = 60;
    static constexpr int margin = 3;
    static constexpr int height = 18;

private:
    Theme& theme;
    TrackInfo& trackInfo;
    juce::String fontKey;
    juce::String trackName;
    juce::Colour trackColour;
    juce::Colour lightTextColour, darkTextColour;
    float lastScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (UITrackInfo)
};
} // namespace varnix

/*
 * Draws a track's name on the track's colour. The component works on copies of the name and colour
 * in the shared TrackInfo, which trackInfoChanged renews before it resizes and repaints; a scale
 * change only resizes. The constructor sets no size, so that is left to the first notification or
 * a call of updateSize.
 */
#include "editor/window/UITrackInfo.h"

#include "state/AppSettings.h"

#include <cmath>

namespace varnix
{
UITrackInfo::UITrackInfo (const juce::String& name, Theme& themeToUse, TrackInfo& info,
                          const juce::String& key)
    : juce::Component (name), theme (themeToUse), trackInfo (info), fontKey (key)
{
    trackName = trackInfo.trackName;
    trackColour = trackInfo.colour;
    lightTextColour = theme.getColour ("TRACK_FONTCOLOR_LIGHT");
    darkTextColour = theme.getColour ("TRACK_FONTCOLOR_DARK");
    theme.addListener (this);
    trackInfo.listeners.add (this);
}

UITrackInfo::~UITrackInfo()
{
    trackInfo.listeners.remove (this);
    theme.removeListener (this);
}

void UITrackInfo::trackInfoChanged()
{
    trackName = trackInfo.trackName;
    trackColour = trackInfo.colour;
    updateSize();
    repaint();
}

void UITrackInfo::themeScaleChanged (const float& newScale)
{
    // lastScale starts at 0, so the first real scale gets through.
    if (newScale == lastScale)
        return;

    lastScale = newScale;
    updateSize();
}

void UITrackInfo::updateSize()
{
    const auto s = theme.getScale();
    const auto textWidth = std::ceil (theme.getFont (fontKey).getStringWidthFloat (trackName));
    // At scale 1.5 a text 40 wide wants 43 + 2 x 4 = 51; both limits are then 90, so the width
    // becomes 90.
    const auto wanted = (int)(textWidth + 2.0f * s) + 2 * (int)((float)margin * s);
    auto width = juce::jmin (wanted, (int)((float)maximumWidth * s));
    width = juce::jmax (width, (int)((float)minimumWidth * s));
    setBounds (getX(), getY(), width, (int)((float)height * s));
}

float UITrackInfo::brightnessOf (juce::Colour colour) noexcept
{
    // The weights below add up to 1, so white gives 1 and black 0.
    const auto r = colour.getFloatRed();
    const auto g = colour.getFloatGreen();
    const auto b = colour.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour UITrackInfo::getTextColour() const noexcept
{
    // Pure blue gives sqrt(0.068), about 0.26, and takes the light text; pure red gives about 0.49
    // and takes the dark one.
    return brightnessOf (trackColour) < 0.4f ? lightTextColour : darkTextColour;
}

void UITrackInfo::paint (juce::Graphics& g)
{
    if (!getAppSettings().showTrackInfo.get())
        return;

    const auto s = theme.getScale();
    g.fillAll (trackColour);
    g.setColour (getTextColour());
    g.setFont (theme.getFont (fontKey));
    const auto inset = (int)((float)margin * s);
    g.drawText (trackName, inset, 0, juce::jmax (0, getWidth() - 2 * inset), juce::jmax (0, getHeight()),
                juce::Justification::centred, true);
}
} // namespace varnix

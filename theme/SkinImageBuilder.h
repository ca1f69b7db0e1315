#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace varnix
{
/** The scale limits every bitmap is stored under, ascending. */
constexpr std::array<float, 3> skinScaleLimits { 1.25f, 1.75f, 100.0f };

/** The density class of a main display: 0 below 144 dpi, 1 below 192 dpi, else 2;
    0 when no display is marked main. */
int resolutionIndexForDensity (std::optional<double> mainDisplayDpi) noexcept;

/** The density class of the desktop's main display, read now. */
int getImageResolutionIndex();

/** The pixel factor of the variant stored under each limit, by density class. */
std::array<float, 3> pixelFactorsForResolution (int resolutionIndex) noexcept;

/** Where getImageResolutionIndex reads the main display's density. Tests fake the
    display this way; an empty function goes back to the desktop's display list. */
using MainDisplayDensitySource = std::function<std::optional<double>()>;
void setMainDisplayDensitySource (MainDisplayDensitySource source);

/** Fakes the main display's density (or its absence) for the life of the object. */
struct ScopedMainDisplayDensity
{
    explicit ScopedMainDisplayDensity (std::optional<double> dpi);
    ~ScopedMainDisplayDensity();
    ScopedMainDisplayDensity (const ScopedMainDisplayDensity&) = delete;
    ScopedMainDisplayDensity& operator= (const ScopedMainDisplayDensity&) = delete;
};

/** A slider thumb: image and bar sizes unscaled (only their widths and heights
    count), drawn at the pixel factor into a new opaque image. */
juce::Image createSkinImage (juce::Rectangle<float> imageSize, juce::Rectangle<float> barSize, float pixelFactor,
                             juce::Colour top, juce::Colour bottom, juce::Colour bar);

/** Fills the whole image with a vertical gradient from top to bottom and the bar,
    in image pixels, centred on it. */
void paintSkinGradient (juce::Image& image, int barWidth, int barHeight, juce::Colour top, juce::Colour bottom,
                        juce::Colour bar);

/** Creates a new skin image table in the holder (a table held before is deleted)
    and fills it once from the theme: the slider thumbs, the knob bitmaps, then the
    icons. Nothing is rendered into its cache; its scale is 1.0. */
void buildSkinImages (std::unique_ptr<SkinDrawables>& holder, Theme& theme);
} // namespace varnix

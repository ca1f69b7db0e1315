// Each plug-in instance builds its own theme and skin images during start-up: the
// Default theme with its font table, 48 slider thumb bitmaps, 18 decoded knob PNGs
// and every icon parsed from SVG. This is that share of an instance's start-up,
// on a normal and on a high-density main display (larger bitmaps).

#include "theme/SkinImageBuilder.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_BuildThemeAndSkinImages (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    varnix::ScopedMainDisplayDensity display ((double)state.range (0));

    for (auto _ : state)
    {
        auto theme = std::make_unique<varnix::Theme>();
        theme->loadDefaultTheme();
        std::unique_ptr<varnix::SkinDrawables> skin;
        varnix::buildSkinImages (skin, *theme);
        benchmark::DoNotOptimize (skin.get());
    }
}
BENCHMARK (BM_BuildThemeAndSkinImages)->Arg (96)->Arg (192)->Unit (benchmark::kMillisecond);
} // namespace

// Every instance builds its own theme and skin images during start-up, before any
// editor exists, from the main display it finds at that moment.

#include "ProcessorTestSupport.h"

#include "theme/SkinDrawables.h"
#include "theme/SkinImageBuilder.h"
#include "theme/Theme.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
class ProcessorThemeTest : public ProcessorTest
{
};
} // namespace

TEST_F (ProcessorThemeTest, StartUpBuildsTheDefaultThemeAndTheSkinImages)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
    {
        // The second pass replaces the first processor, so theme and skin are fetched anew each
        // time.
        auto& p = makeProcessor (edition);
        auto& theme = p.getTheme();
        auto& skin = p.getSkinDrawables();

        EXPECT_EQ (theme.getName(), "Default");
        EXPECT_EQ (theme.getValue ("fontname"), "Arial");
        EXPECT_EQ (theme.getFontTable().size(), 14u);
        EXPECT_EQ (theme.getScale(), 1.0f);

        EXPECT_EQ (skin.getKinds().count ("slider_thumb_small_enabled"), 1u);
        EXPECT_EQ (skin.getKinds().count ("THEME_FILE_POTI48_ENABLED"), 1u);
        EXPECT_EQ (skin.getKinds().at ("BUTTON_PLUS_ENABLED_CLICKED"), SkinDrawables::drawingKind);
        EXPECT_TRUE (skin.getCache().empty());
        EXPECT_EQ (skin.getScale(), 1.0f);
    }
}

TEST_F (ProcessorThemeTest, EachInstanceHasItsOwnTableFromTheDisplayItStartedOn)
{
    // Kept outside the fixture, which owns one processor at a time. Both must be alive when their
    // addresses are compared, since freed memory could be reused.
    std::unique_ptr<VarnixAudioProcessor> onHighDensity;
    {
        ScopedMainDisplayDensity display (192.0);
        onHighDensity = std::make_unique<VarnixAudioProcessor> (Edition::maxForLive);
    }
    // Stays in force to the end of the test, so the first instance's width is read under 96 and
    // shows that it kept what it built under 192.
    ScopedMainDisplayDensity display (96.0);
    auto& onNormal = makeProcessor();

    EXPECT_NE (&onHighDensity->getTheme(), &onNormal.getTheme());
    EXPECT_NE (&onHighDensity->getSkinDrawables(), &onNormal.getSkinDrawables());

    // at() throws when the scale or the name is missing, which fails the test; 1.25 is exact in
    // binary, so the key matches.
    const auto smallThumbWidth = [] (VarnixAudioProcessor& p)
    { return p.getSkinDrawables().getBitmaps().at (1.25f).at ("slider_thumb_small_enabled").image.getWidth(); };

    // 192 / 96 = 2, hence twice the normal width: 2 * 14 = 28.
    EXPECT_EQ (smallThumbWidth (*onHighDensity), 28);
    EXPECT_EQ (smallThumbWidth (onNormal), 14);

    // Without this, the display override, declared later, would end before this instance does.
    onHighDensity.reset();
}

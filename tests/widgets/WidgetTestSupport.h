#pragma once

// A theme and skin image table built as a processor's start-up builds them (on a 96 dpi
// main display, so that bitmaps have the same pixels on every machine), and the shared
// look-and-feels drawn from them, for the widget tests.

#include "gui/GuiTestSupport.h"
#include "platform/ModifierKeyState.h"
#include "theme/SkinImageBuilder.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"
#include "widgets/UIScale.h"

namespace varnix::test
{
class WidgetTest : public ::testing::Test
{
protected:
    WidgetTest()
    {
        ScopedMainDisplayDensity display (96.0);
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
        base = std::make_unique<LookAndFeelBase> (skin.get(), &theme);
        faderLook = std::make_unique<LookAndFeelUIFader> (skin.get(), &theme);
        potiLook = std::make_unique<LookAndFeelUIPoti> (skin.get(), &theme);
        pureLook = std::make_unique<LookAndFeelUIPotiPure> (skin.get(), &theme);
        rootNoteLook = std::make_unique<LookAndFeelUIPotiRootNote> (skin.get(), &theme);
    }

    void setScale (float scale)
    {
        applyUIScale (scale, *skin,
                      { base.get(), faderLook.get(), potiLook.get(), pureLook.get(), rootNoteLook.get() },
                      theme, nullptr);
    }

    juce::Colour colour (const char* key) { return theme.getColour (key); }

public:
    /** Two colours are the same within a little rounding of gradients and edges. */
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance &&
               std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs (a.getBlue() - b.getBlue()) <= tolerance &&
               std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    /** A wheel event with a time of its own: the slider ignores a second event of the
        same time as a duplicate. */
    static juce::MouseEvent wheelEvent (juce::Component& c)
    {
        static juce::int64 time = 1000;
        time += 10;
        const juce::Point<float> at (5.0f, 5.0f);
        return juce::MouseEvent (
            juce::Desktop::getInstance().getMainMouseSource(), at, {},
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time (time), at, juce::Time (time), 1, false);
    }

protected:
    static juce::Image blankImage (int width, int height, juce::Colour fill = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        if (!fill.isTransparent())
            image.clear (image.getBounds(), fill);
        return image;
    }

    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
    std::unique_ptr<LookAndFeelBase> base;
    std::unique_ptr<LookAndFeelUIFader> faderLook;
    std::unique_ptr<LookAndFeelUIPoti> potiLook;
    std::unique_ptr<LookAndFeelUIPotiPure> pureLook;
    std::unique_ptr<LookAndFeelUIPotiRootNote> rootNoteLook;
};

/** Counts what a status bar would show. */
struct StatusBarRecorder : StatusBarHandler::Listener
{
    void statusBarTextChanged (const juce::String& text) override
    {
        shown = text;
        ++changes;
    }
    void statusBarTextCleared() override
    {
        shown.clear();
        ++clears;
    }

    juce::String shown;
    int changes = 0, clears = 0;
};
} // namespace varnix::test

/*
 * Fades one line of help text in. The listener calls only store the text in pendingText;
 * handleAsyncUpdate moves it to shownText, sets showAt to the end of the delay and starts the
 * timer, whose ticks raise alpha until paint draws the text opaque. A clear takes the same path
 * with an empty string, which stops the timer.
 */
#include "editor/window/UIStatusBar.h"

#include "platform/Clock.h"
#include "state/AppSettings.h"

#include <cmath>

namespace varnix
{
UIStatusBar::UIStatusBar (const juce::String& name, Theme& themeToUse, StatusBarHandler& handlerToUse,
                          Clock clockToUse)
    : juce::Component (name), theme (themeToUse), handler (handlerToUse),
      clock (clockToUse ? std::move (clockToUse) : Clock ([] { return platform::currentTimeMillis(); }))
{
    textColour = theme.getColour ("ACCENTCOLOR_1_ENABLED");
    outlineColour = theme.getColour ("backcolor-foundation");
    handler.addListener (this);
}

UIStatusBar::~UIStatusBar()
{
    // Unsubscribing comes first, so that no further announcement can trigger an update after the
    // cancel below.
    handler.removeListener (this);
    stopTimer();
    cancelPendingUpdate();
}

void UIStatusBar::statusBarTextChanged (const juce::String& text)
{
    pendingText = text;
    // Announcements made before the update runs collapse into one, and only the last text is
    // applied.
    triggerAsyncUpdate();
}

void UIStatusBar::statusBarTextCleared()
{
    pendingText.clear();
    triggerAsyncUpdate();
}

void UIStatusBar::handleAsyncUpdate()
{
    shownText = pendingText;
    hasText = shownText.isNotEmpty();

    if (hasText)
    {
        showAt = clock() + showDelayMs;
        startTimer (tickMs);
    }
    else
    {
        stopTimer();
    }

    alpha = 0.0f;
    repaint();
}

void UIStatusBar::timerCallback()
{
    const auto elapsed = clock() - showAt;

    if (elapsed > 0)
    {
        // 60 ms past showAt gives 60 / 120 = 0.5, which paint rounds to the alpha byte 128.
        alpha = juce::jmin (1.0f, (float)elapsed / (float)fadeTimeMs);
        repaint();
    }

    if (alpha >= 1.0f)
        stopTimer();
}

void UIStatusBar::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();

    if (getAppSettings().showInfoText.get() && hasText)
    {
        const auto alphaByte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : (int)std::lround (alpha * 255.0f);
        g.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
        g.setColour (textColour.withAlpha ((juce::uint8)alphaByte));
        const juce::Rectangle<float> area { 6.0f * s, 0.0f, juce::jmax (0.0f, (float)getWidth() - 12.0f * s),
                                            (float)juce::jmax (0, getHeight()) };
        g.drawText (shownText, area, juce::Justification::centredLeft, true);
    }

    g.setColour (outlineColour);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}
} // namespace varnix

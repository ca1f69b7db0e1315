#pragma once

#include "theme/Theme.h"
#include "widgets/ControlMixins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace varnix
{
/** The bar at the bottom of the editor with the help text of the control under the mouse:
    a text fades in 500 ms after it was announced, over 120 ms; a new announcement, even of
    the same text, starts the delay again, and a clear removes the text at once. With the
    setting "show_info_text" off only the outline is drawn.

    Controls announce from their mouse handling through the editor's StatusBarHandler; the
    bar only stores the text there and applies it in its asynchronous update, so painting and
    the fade timer stay on the message thread. */
class UIStatusBar : public juce::Component,
                    public StatusBarHandler::Listener,
                    private juce::Timer,
                    private juce::AsyncUpdater
{
public:
    /** Wall-clock milliseconds; tests give their own. */
    using Clock = std::function<std::int64_t()>;

    UIStatusBar (const juce::String& name, Theme& theme, StatusBarHandler& handler, Clock clock = {});
    ~UIStatusBar() override;

    void statusBarTextChanged (const juce::String& text) override;
    void statusBarTextCleared() override;

    void paint (juce::Graphics&) override;

    static constexpr int showDelayMs = 500;
    static constexpr int fadeTimeMs = 120;
    static constexpr int tickMs = 20;

    const juce::String& getShownText() const noexcept { return shownText; }
    bool hasShownText() const noexcept { return hasText; }
    float getAlpha() const noexcept { return alpha; }
    bool isFading() const noexcept { return isTimerRunning(); }

    /** Applies an announcement still waiting for the message loop (tests). */
    void flushPendingText() { handleUpdateNowIfNeeded(); }
    /** One tick of the fade timer, as the timer runs it (tests drive it with their clock). */
    void tick() { timerCallback(); }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    Theme& theme;
    StatusBarHandler& handler;
    Clock clock;

    juce::String shownText;
    bool hasText = false;
    juce::Colour textColour, outlineColour;
    float alpha = 0.0f;
    std::int64_t showAt = 0;
    juce::String pendingText;

    JUCE_DECLARE_NON_COPYABLE (UIStatusBar)
};
} // namespace varnix

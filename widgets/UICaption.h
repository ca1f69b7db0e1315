#pragma once

#include "theme/Theme.h"
#include "widgets/ControlMixins.h"

#include <functional>

namespace varnix
{
/** A one-line caption in a theme font and colour, with a UI state, an alternate colour that
    wins over it, and two mouse hooks. The font is the theme's own table entry, so the text
    follows UI scale changes. */
class UICaption : public juce::Component, public UIStateManager
{
public:
    UICaption (const juce::String& componentName, Theme& theme, const juce::String& text, int justification,
               const juce::String& fontKey, const juce::String& activeColourKey, const juce::String& inactiveColourKey,
               const juce::String& alternateColourKey);

    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onMouseUp;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    /** The colour the caption is drawn in now. */
    juce::Colour getCurrentColour() const;

    /** Drawn in the alternate colour whatever the UI state (the master row uses it). */
    bool alternate = false;

private:
    Theme* theme;
    int justification;
    juce::Font& font;
    juce::String text;
    juce::uint32 activeColour, inactiveColour, alternateColour;

    JUCE_DECLARE_NON_COPYABLE (UICaption)
};
} // namespace varnix

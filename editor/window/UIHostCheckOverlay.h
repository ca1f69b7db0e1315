#pragma once

#include "engine/Edition.h"
#include "storage/HostKind.h"
#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** The Max for Live edition works only inside its Max device in Live, which gives it a
    device id: anywhere else its editor gets this overlay. The stand-alone edition never. */
bool needsHostCheckOverlay (Edition edition, HostKind hostKind, int deviceId) noexcept;

/** A veil over the whole editor with a box saying "UNSUPPORTED HOST!" and why. Once it
    covers an editor it is modal and on top, so no click or key reaches the editor, and it
    follows the editor's size on every resize. It stays until the editor goes. Message
    thread only. */
class UIHostCheckOverlay : public juce::Component
{
public:
    UIHostCheckOverlay (const juce::String& name, Theme& theme, SkinDrawables& skin);
    ~UIHostCheckOverlay() override;

    /** Adds the overlay to the editor as a visible child over everything, sized to it, and
        makes it modal (no keyboard focus, no callback, never deleted by the dismissal). */
    void cover (juce::Component& editor);

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

    /** The notice's box for the overlay's size at the current UI scale. */
    juce::Rectangle<int> getBoxBounds() const noexcept;
    /** Height of the heading part at the top of the box. */
    int getHeadingHeight() const noexcept;

    static constexpr const char* heading = "UNSUPPORTED HOST!";
    static constexpr const char* explanation = "This is Varnix's Editor. It cannot be loaded directly into "
                                               "your DAW as a standalone plugin. It has to be "
                                               "loaded via Varnix's Max for Live Midi Effect.";

private:
    Theme& theme;
    SkinDrawables& skin;
    juce::Font headingFont, textFont;
    juce::Colour veilColour, boxColour, headingColour, textColour, shadowColour;

    static constexpr int headingSize = 32;
    static constexpr int textSize = 20;

    JUCE_DECLARE_NON_COPYABLE (UIHostCheckOverlay)
};
} // namespace varnix

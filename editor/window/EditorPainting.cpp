// The editor window's own painting: the background bands, captions and outlines behind and
// over its sections.

#include "editor/window/VarnixAudioProcessorEditor.h"

#include "editor/window/EditorProcessorAccess.h"

#include <cmath>

namespace varnix
{
//==============================================================================
// Painting

void VarnixAudioProcessorEditor::paint (juce::Graphics& g)
{
    editoraccess::markEditorShown (processor);

    if (firstPaintPending)
    {
        firstPaintPending = false;
        UITimer::startTimer (50);
        // The one-time prompts (OpenGL reverted, release information, automation
        // compensation, update check, update available): they add a box to the window,
        // which must not happen inside its paint, so they run right after it.
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VarnixAudioProcessorEditor> (this)]
                                         {
                                             if (editor != nullptr)
                                                 editor->runFirstPaintPrompts();
                                         });
    }

    const auto s = theme.getScale();
    const auto content = getContentBounds();
    const auto width = content.getWidth();
    const auto headerHeight = (int)(105.0f * s);
    const auto footerHeight = (int)(24.0f * s);
    const auto bodyHeight = content.getHeight() - headerHeight - footerHeight;

    // Beyond the content (a window off the design ratio): the background.
    g.setColour (mainColour);
    g.fillRect (getLocalBounds());
    g.fillRect (0, 0, width, headerHeight);
    g.setColour (alternativeColour);
    g.fillRect (0, headerHeight, width, bodyHeight);
    g.setColour (mainColour);
    g.fillRect (0, headerHeight + bodyHeight, width, footerHeight);

    if (!g.getClipBounds().isEmpty())
    {
        for (auto [entry, imageName] : { std::pair { "BOUNDS_LOGO_NAME", "logo_name" },
                                         std::pair { "BOUNDS_LOGO_COMPANY", "logo_company" } })
        {
            const auto area = layout.get (entry);
            // A repaint elsewhere (a lamp, a value) leaves the logos as they are.
            if (!g.clipRegionIntersects ((area.toFloat() * s).getSmallestIntegerContainer()))
                continue;
            auto& image = skin.getImage (imageName, { 0, 0, area.getWidth(), area.getHeight() });
            if (!image.isValid())
                continue;
            g.drawImage (image, area.toFloat() * s, juce::RectanglePlacement::stretchToFit);
        }
    }

    const auto& captionFont = theme.getFont ("THEME_FONT_DEFAULT_CAPTION");
    g.setFont (captionFont);
    g.setColour (highContrastActive ? contrastFontColour : fontColour);
    // A caption's glyphs may reach past its box by up to a line: only a repaint that comes
    // nearer than that draws it again.
    const auto captionReach = (int)std::ceil (captionFont.getHeight());
    static constexpr std::pair<const char*, const char*> captions[] {
        { "BOUNDS_ROOTNOTE_CAPTION", "rootnote" },
        { "BOUNDS_STEPLENGTH_CAPTION", "steps" },
        { "BOUNDS_SCALE_CAPTION", "scale" },
        { "BOUNDS_NOTELENGTH_CAPTION", "notelength" },
        { "BOUNDS_BARCOUNT_CAPTION", "bar count" },
        { "BOUNDS_SWING_CAPTION", "pattern swing" },
        { "BOUNDS_NEXT_PATTERN_CAPTION", "next ptrn" },
        { "BOUNDS_CHANGEMODE_CAPTION", "change mode" },
    };
    for (const auto& [entry, text] : captions)
    {
        const auto area = layout.get (entry).toFloat() * s;
        if (g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (captionReach)))
            g.drawText (text, area, juce::Justification::topLeft, false);
    }

    // Resolved once per process, on the first paint of any editor.
    static const auto gripColour = theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
    g.setColour (gripColour);
    const auto side = 2.0f * s;
    const auto step = 3.0f * s;
    const auto x = (float)width - 4.0f * s - 2.0f * s;
    const auto y = (float)getHeight() - 4.0f * s - 2.0f * s;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4 - row; ++column)
            g.fillRect (x - (float)column * step, y - (float)row * step, side, side);

    drawOutline (g, juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)headerHeight), s);
}

void VarnixAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    drawOutline (g, getContentBounds().toFloat(), theme.getScale());
}

void VarnixAudioProcessorEditor::drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    // The four edges drawRect fills; most repaints (a lamp, a value) touch none of them.
    const juce::Rectangle<float> edges[] {
        area.withHeight (thickness), area.withTop (area.getBottom() - thickness),
        area.withWidth (thickness).reduced (0.0f, thickness),
        area.withLeft (area.getRight() - thickness).reduced (0.0f, thickness)
    };
    for (const auto& edge : edges)
        if (g.clipRegionIntersects (edge.getSmallestIntegerContainer()))
        {
            g.setColour (foundationColour);
            g.drawRect (area, thickness);
            return;
        }
}
} // namespace varnix

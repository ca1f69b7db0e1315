// The gallery page of the scale and chord keyboards and of the chord editor.

#include "KeyboardSheet.h"

#include "GalleryDataRoot.h"

#include "editor/steps/UIChordEditor.h"
#include "editor/window/EditorResources.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/ScaleKeyboards.h"

#include <cstdlib>

using namespace varnix;

namespace
{
constexpr int keyboardSheetMargin = 12;
constexpr int keyboardLabelHeight = 22;

void drawKeyboardLabel (juce::Graphics& g, Theme& theme, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (theme.getColour ("TEXTCOLOR_ENABLED"));
    g.setFont (theme.getFont ("THEME_FONT_SMALL"));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

/** Draws a component into the sheet at (x, y), under a caption. */
void drawComponent (juce::Graphics& g, Theme& labels, juce::Component& component, int x, int y,
                    const juce::String& caption)
{
    drawKeyboardLabel (g, labels, caption, { x, y, juce::jmax (component.getWidth(), 400), keyboardLabelHeight });
    g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds()), x, y + keyboardLabelHeight);
}

} // namespace

/** The scale keys with a scale, the chord keys with a chord and the chord editor of a step,
    at the UI scales 1.0 and 1.5, with a processor of their own in a temporary data root. */
juce::Image keyboardSheet()
{
    const varnix::gallery::ScopedGalleryDataRoot dataRoot;

    juce::Image sheet (juce::Image::ARGB, 1700, 760, true);

    {
        VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::maxForLive);
        attachUserInterface (processor);
        processor.refreshStateTree();
        auto& state = processor.getStateTree();
        auto& theme = processor.getTheme();
        auto& skin = processor.getSkinDrawables();

        juce::Graphics g (sheet);
        g.fillAll (theme.getColour ("backcolor-main"));
        int y = keyboardSheetMargin;

        for (const float scale : { 1.0f, 1.5f })
        {
            // The editor's order: skin images first, then the theme, whose listeners re-lay out.
            skin.setScale (scale);
            theme.setScale (scale);
            const auto label = " at " + juce::String (scale, 1);

            // D dorian: D E F G A B C, the root fixed as in the editor.
            UIScaleKeys scaleKeys ("uiScaleKeys", theme, skin);
            scaleKeys.rootKey = 26;
            scaleKeys.rootToggleable = false;
            scaleKeys.availableMask = 0xFFF;
            scaleKeys.layoutKeys();
            scaleKeys.applyAvailableKeys (0b011010101101, false);
            drawComponent (g, theme, scaleKeys, keyboardSheetMargin, y, "scale keys, D dorian" + label);

            // C major 7 over a root of C in C major, restricted to the scale: F sharp and the
            // other foreign notes carry the red wash.
            UIStepChordKeys chordKeys ("uiChordKeys", theme, skin);
            chordKeys.keyOffset = 0;
            chordKeys.availableMask = 0b101010110101;
            chordKeys.rootKey = 24;
            chordKeys.octaveLabelBase = 1;
            chordKeys.updateKeys (false);
            chordKeys.applyAvailableKeys();
            chordKeys.setSelectedSteps ({ 2, 4, 6 }, true);
            drawComponent (g, theme, chordKeys, keyboardSheetMargin + (int)(180 * scale), y,
                           "chord keys, C major 7 in C major" + label);
            y += keyboardLabelHeight + (int)(40 * scale) + keyboardSheetMargin;

            // Step 5 on E (pitch 2 of C major) with the notes of E minor 7 above it, counted in
            // scale notes, and the C below.
            state.setProperty ("scalenotes", 0b101010110101, nullptr);
            state.setProperty ("1d5", 2, nullptr);
            state.setProperty ("2a5", true, nullptr);
            const int chord[] = { 98, 102, 104, 106, 0, 0, 0, 0, 0, 0, 0, 0 };

            for (int i = 0; i < 12; ++i)
                state.setProperty ("1f5_" + juce::String (i + 1), chord[i], nullptr);

            state.setProperty ("1f9_1", 104, nullptr); // another step's chord enables "from"

            UIChordEditor editor ("uiChordEditor", processor, theme, skin, nullptr, 5);
            editor.setBounds (0, 0, (int)(1092 * scale), (int)(UIChordEditor::editorHeight * scale));
            drawComponent (g, theme, editor, keyboardSheetMargin, y,
                           "chord editor of step 5, restricted to C major" + label);
            y += keyboardLabelHeight + editor.getHeight() + keyboardSheetMargin;

            state.setProperty ("2a5", false, nullptr);
            editor.setUIState (false);
            drawComponent (g, theme, editor, keyboardSheetMargin, y, "the same, not restricted, inactive" + label);
            y += keyboardLabelHeight + editor.getHeight() + keyboardSheetMargin * 2;
        }

        skin.setScale (1.0f);
        theme.setScale (1.0f);
    }

    return sheet;
}

/*
 * Paints a three-line text for one automation track and repaints it after the processor reports a
 * change of that track. A notice only sets atomics and triggers an asynchronous update; the update
 * consumes the flag and asks for a repaint, and painting reads the target record afresh.
 */
#include "editor/automation/UIMappingInfo.h"

namespace varnix
{
UIMappingInfo::UIMappingInfo (const juce::String& name, int trackToShow, Theme& themeToUse,
                              VarnixAudioProcessor& processorToUse)
    : juce::Component (name), track (juce::jlimit (1, automationTrackCount, trackToShow)), theme (themeToUse),
      processor (processorToUse)
{
    // The colours are read once here, while the font and the scaled margin are fetched on every
    // paint.
    background = theme.getColour ("backcolor-main");
    textEnabled = theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_ENABLED");
    textDisabled = theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_DISABLED");
    invalidEnabled = theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_INVALID_ENABLED");
    invalidDisabled = theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_INVALID_DISABLED");

    // Only painted: clicks go to the row around it.
    setInterceptsMouseClicks (false, false);
    processor.addMappingInfoChangedListener (this);
}

UIMappingInfo::~UIMappingInfo()
{
    // Unregistering comes before the cancel: in the other order, a notice arriving in between
    // could queue an update again.
    processor.removeMappingInfoChangedListener (this);
    cancelPendingUpdate();
}

void UIMappingInfo::mappingInfoChanged (int track0)
{
    lastReportedTrack.store (track0);
    // Reports count from 0 and labels from 1, so report 2 concerns track 3. The flag must be set
    // before the trigger, or the update could run without seeing it.
    if (track0 + 1 == track)
        ownTrackReported.store (true);
    triggerAsyncUpdate();
}

void UIMappingInfo::handleAsyncUpdate()
{
    // Reads and clears in one step, so a notice arriving just afterwards sets the flag again and
    // its own trigger brings another update.
    if (!ownTrackReported.exchange (false))
        return;

    lastReportedTrack.store (-1);
    ++updateRepaints;
    repaint();
}

bool UIMappingInfo::showsInvalid() const noexcept
{
    // The constructor's clamp to 1..automationTrackCount keeps this index from going below 0.
    return processor.getSequencerConfig().automationTargets[track - 1].parameterId.get() < 1;
}

juce::Colour UIMappingInfo::getTextColour() const
{
    // The framework's enabled state already includes the parents'.
    const bool enabled = isEnabled();

    if (showsInvalid())
        return enabled ? invalidEnabled : invalidDisabled;
    return enabled ? textEnabled : textDisabled;
}

juce::StringArray UIMappingInfo::getLines() const
{
    const auto& texts = processor.getSequencerConfig().automationTargets[track - 1].parameterTexts;
    juce::StringArray lines;
    const char* prefixes[] = { "P: ", "D: ", "T: " };
    for (int i = 0; i < 3; ++i)
        lines.add (texts[i].isEmpty() ? juce::String() : prefixes[i] + texts[i]);
    return lines;
}

void UIMappingInfo::paint (juce::Graphics& g)
{
    g.setColour (background);
    g.fillRect (getLocalBounds());

    g.setColour (getTextColour());
    g.setFont (theme.getFont ("THEME_FONT_SMALL"));

    const auto margin = (int)theme.scaleValue (inset);
    const auto innerWidth = juce::jmax (0, getWidth() - 2 * margin);
    const auto innerHeight = juce::jmax (0, getHeight() - 2 * margin);
    // Integer division: a height of 40 with a margin of 4 leaves 32, so the lines are 10 high at y
    // 4, 14 and 24, with 2 pixels left over.
    const auto lineHeight = innerHeight / 3;

    const auto lines = getLines();
    auto y = margin;
    for (int i = 0; i < 3; ++i)
    {
        const auto remaining = margin + innerHeight - y;
        const auto height = juce::jmin (lineHeight, juce::jmax (0, remaining));
        g.drawText (lines[i], margin, y, innerWidth, height, juce::Justification::centredLeft, true);
        y += lineHeight;
    }
}
} // namespace varnix

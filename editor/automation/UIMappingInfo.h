#pragma once

#include "processor/VarnixAudioProcessor.h"
#include "theme/Theme.h"

#include <atomic>

namespace varnix
{
/** The description of the host parameter mapped to an automation track, in three lines
    ("P: ", "D: ", "T: " and the three texts the Max device reported), drawn in the invalid
    colours while the track has no valid mapping. It keeps no copy: it paints what the
    engine's target record of its track holds.

    The processor's mapping notices may come from any thread and name a track from 0. Each
    label keeps its own flag "my track was reported", so that notices for several tracks
    before one asynchronous update (a pattern load reports all eight) repaint every label
    concerned, not only the last one reported. */
class UIMappingInfo : public juce::Component,
                      public VarnixAudioProcessor::MappingInfoChangedListener,
                      public juce::AsyncUpdater
{
public:
    /** track: 1..8. */
    UIMappingInfo (const juce::String& name, int track, Theme& theme, VarnixAudioProcessor& processor);
    ~UIMappingInfo() override;

    /** Any thread: track0 is the reported track counted from 0. */
    void mappingInfoChanged (int track0) override;
    void handleAsyncUpdate() override;

    void paint (juce::Graphics&) override;

    /** The three lines as painted: a line whose text is empty stays blank. */
    juce::StringArray getLines() const;
    /** True while the track has no valid mapped parameter (id below 1). */
    bool showsInvalid() const noexcept;
    /** The text colour painted now. */
    juce::Colour getTextColour() const;

    int getTrack() const noexcept { return track; }
    /** The last reported track (from 0); -1 once handled or before any. */
    int getLastReportedTrack() const noexcept { return lastReportedTrack.load(); }
    /** Counts the repaints an update asked for, for tests of the notice handling. */
    int getUpdateRepaintCount() const noexcept { return updateRepaints; }

    static constexpr int inset = 4;

private:
    const int track;
    Theme& theme;
    VarnixAudioProcessor& processor;

    // Written by the notifying thread, read and cleared by the message thread.
    std::atomic<int> lastReportedTrack { -1 };
    std::atomic<bool> ownTrackReported { false };
    int updateRepaints = 0;

    juce::Colour background, textEnabled, textDisabled, invalidEnabled, invalidDisabled;

    JUCE_DECLARE_NON_COPYABLE (UIMappingInfo)
};
} // namespace varnix

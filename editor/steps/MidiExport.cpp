#include "editor/steps/MidiExport.h"

#include "platform/Clock.h"
#include "platform/FileEntry.h"
#include "processor/ProcessorEdition.h"
#include "platform/SpecialFolders.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>

namespace varnix
{
namespace
{
    constexpr int exportStreamBufferBytes = 16384;

    // The beat lengths of the note length table in ticks: the table's single-precision
    // beats × 960, truncated.
    constexpr int stepTicksByIndex[] = { 0,   3840, 1920, 960,  480, 240, 120, 2880, 1440,
                                         720, 360,  180,  1280, 640, 320, 160, 80 };
} // namespace

SequencerConfig& copyPatternRecord (SequencerConfig& destination, const SequencerConfig& source)
{
    // Every member is a cell (copied whole by one atomic load) or a shared, reference-counted
    // text; the record's copy assignment takes them in record order.
    destination = source;
    return destination;
}

juce::String midiExportFileName (Edition edition, std::int64_t millisSince1970)
{
    const juce::String prefix = ProcessorEdition::factsOf (edition).midiExportFilePrefix;
    const auto hash = juce::MD5::fromUTF32 (juce::String (millisSince1970)).toHexString();
    return prefix + hash + ".mid";
}

//==============================================================================
MidiExportRenderer::MidiExportRenderer (SequencerConfig& snapshot, KeyboardState& keyboardCopy)
    : config (snapshot), keyboard (keyboardCopy),
      player (std::make_unique<SequencerPlayer> (snapshot, &keyboardCopy, PatternEndCallback {}))
{
}

MidiExportRenderer::~MidiExportRenderer() = default;

int MidiExportRenderer::getExportStepTicks() const noexcept
{
    const int index = config.noteLength;
    if (index == NoteLengthTable::customIndex)
    {
        const auto custom = reduceFraction (std::max (1, config.noteLengthNumerator.get()),
                                            std::max (1, config.noteLengthDenominator.get()));
        return (int)((float)custom.numerator / (float)custom.denominator * 960.0f * 4.0f);
    }

    if (index < 0 || index >= (int)std::size (stepTicksByIndex))
        return 0;
    return stepTicksByIndex[index];
}

std::int64_t MidiExportRenderer::getTotalTicks (int bars) const noexcept
{
    const std::int64_t total = (std::int64_t)getExportStepTicks() * config.masterStepLength.get() * bars;
    return total > 0 && bars > 0 ? total : 0;
}

void MidiExportRenderer::writePendingNoteOff (NoteEvent& event, juce::MidiMessageSequence& sequence,
                                              int midiChannel, double tick)
{
    player->writePendingNoteOff (event, sequence, midiChannel, tick);
}

void MidiExportRenderer::writeNoteRelease (juce::MidiMessageSequence& sequence, int midiChannel, double tick)
{
    player->writeNoteRelease (sequence, midiChannel, tick);
}

void MidiExportRenderer::writePendingNoteOn (NoteEvent& event, juce::MidiMessageSequence& sequence,
                                             int midiChannel, double tick)
{
    player->writePendingNoteOn (event, sequence, midiChannel, tick);
}

void MidiExportRenderer::renderAutomationTrack (int track, float phase, juce::MidiMessageSequence& sequence,
                                                double tick, bool wrappedNow, bool forceTrackValues)
{
    player->renderAutomationTrack (track, phase, sequence, tick, wrappedNow, forceTrackValues);
}

std::unique_ptr<juce::MidiMessageSequence>
MidiExportRenderer::renderMidiSequence (int bars, bool includeNotes, const juce::Array<int>& tracks,
                                        const juce::String& trackName, bool forceTrackValues)
{
    constexpr int channel = 1;
    auto& p = *player;
    const auto total = getTotalTicks (bars);

    config.muteNotes = includeNotes ? 0 : 1;
    config.muteAutomation = tracks.isEmpty() ? 1 : 0;

    // The first tick starts the player: every section at its first step, the random values
    // drawn, the arpeggiator's first step; the keyboard copy's arpeggiator starts from the
    // beginning.
    p.wasPlaying = 0;
    keyboard.resetArpPosition();

    auto sequence = std::make_unique<juce::MidiMessageSequence>();
    if (trackName.isNotEmpty())
        sequence->addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);

    // The live player's own tick, one per tick of the file: 960 a beat.
    for (std::int64_t t = 0; t < total; ++t)
    {
        const float phase = (float)(t % midiExportTicksPerQuarterNote) * (1.0f / 960.0f);
        p.renderTick (phase, *sequence, (double)t, tracks, forceTrackValues);
    }

    // A note still sounding ends at the last tick.
    writeNoteRelease (*sequence, channel, (double)total);

    sequence->updateMatchedPairs();
    sequence->addEvent (juce::MidiMessage::endOfTrack(), (double)total);
    return sequence;
}

//==============================================================================
juce::String writeMidiExportFile (SequencerConfig& snapshot, KeyboardState& keyboard, int bars,
                                  bool includeNotes, juce::Array<int> tracks, const juce::String& trackName,
                                  bool forceTrackValues)
{
    const auto name = midiExportFileName (snapshot.getEdition(), platform::currentTimeMillis());
    const auto file = juce::File (platform::getTemporaryFolder()).getChildFile (name);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (midiExportTicksPerQuarterNote);

    {
        MidiExportRenderer renderer (snapshot, keyboard);
        const auto sequence =
            renderer.renderMidiSequence (bars, includeNotes, tracks, trackName, forceTrackValues);
        midiFile.addTrack (*sequence);
    }

    // The stream appends to what it finds, so a file of the same name goes first. A link of
    // that name goes too, rather than letting the stream write through it to its target.
    if (file.exists() || file.isSymbolicLink())
        if (!platform::removeFileOrEmptyFolder (file))
            return {};

    bool written = false;
    juce::int64 bytes = 0;
    {
        juce::FileOutputStream stream (file, exportStreamBufferBytes);
        if (stream.failedToOpen())
            return {};

        if (midiFile.writeTo (stream, 1))
        {
            stream.flush();
            written = !stream.getStatus().failed();
            bytes = stream.getPosition();
        }
    }

    // A write that failed part way (a full disk) leaves no cut-off file behind. The stream
    // reports a short write as no failure, so the file's size on the disk tells.
    if (!written || file.getSize() != bytes)
    {
        (void)platform::removeFileOrEmptyFolder (file);
        return {};
    }

    return file.getFullPathName();
}
} // namespace varnix

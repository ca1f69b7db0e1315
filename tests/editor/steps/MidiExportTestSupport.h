#pragma once

#include "editor/steps/MidiExport.h"
#include "gui/GuiTestSupport.h"
#include "platform/Clock.h"
#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace varnix::test
{
/** One event of a Standard MIDI File track as the file stores it: its absolute tick and its
    bytes with running status expanded (meta events: FF, type, data). */
struct FileEvent
{
    int tick = 0;
    std::vector<int> bytes;

    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const
    {
        return bytes.size() == 3 &&
               ((bytes[0] & 0xf0) == 0x80 || ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0));
    }
    bool isController() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0xb0; }
    bool isMeta (int type) const { return bytes.size() >= 2 && bytes[0] == 0xff && bytes[1] == type; }
};

/** A file read byte by byte, independently of juce::MidiFile. */
struct ParsedMidiFile
{
    int format = -1, trackCount = -1, division = -1;
    std::vector<std::vector<FileEvent>> tracks;
};

/** Reads a format 0/1 file with channel and meta events; nullopt when it is not well formed
    (wrong chunk names or lengths, a track that runs past its chunk or lacks its end). */
std::optional<ParsedMidiFile> parseMidiFile (const juce::File& file);

/** "t=240 90 3c 64" — for failure messages and comparisons. */
juce::String describe (const FileEvent& event);
juce::String describe (const std::vector<FileEvent>& events);

/** A processor in a data root of its own, a temporary folder of its own and a fixed wall
    clock, so that the export's file name is known. */
class MidiExportTest : public GuiProcessorTest
{
protected:
    static constexpr std::int64_t fixedTime = 1700000000000;
    static constexpr const char* fixedHash =
        "fa53c502a41e158ef1b87bcec9ba1904"; // MD5 of "1700000000000" as UTF-32LE

    MidiExportTest();
    ~MidiExportTest() override;

    /** Exports copies of the processor's pattern and keyboard with a request. */
    juce::String exportFromProcessor (bool includeNotes, const juce::Array<int>& tracks,
                                      const juce::String& name, bool force = false);

    juce::File tempFolder;
    platform::ScopedTimeOverride clock { fixedTime };
};
} // namespace varnix::test

/*
 * Reads an exported file back from its raw bytes, turns events into text for comparison, and gives
 * the tests a processor with its own temporary folder. parseMidiFile walks the header and then the
 * track chunks with one moving position, and gives up with nullopt at the first rule broken. The
 * describe functions give one line an event, so two event lists can be compared as strings and a
 * failure shows the ticks and bytes.
 */
#include "MidiExportTestSupport.h"

namespace varnix::test
{
namespace
{
    // A cursor over the loaded block. byte and big do not check bounds, so a caller has to test
    // has or compare pos with the chunk's end before reading.
    struct Reader
    {
        const juce::uint8* data;
        size_t size;
        size_t pos = 0;

        bool has (size_t n) const { return pos + n <= size; }
        int byte() { return data[pos++]; }
        // Most significant byte first: the two bytes 03 c0 give 3 * 256 + 192 = 960.
        int big (int n)
        {
            int v = 0;
            for (int i = 0; i < n; ++i)
                v = (v << 8) | byte();
            return v;
        }
        // Seven bits a byte, high bit set while more follow: 9e 00 gives 30 * 128 + 0 = 3840.
        // Fails when the chunk ends inside the number or a fourth byte still asks for another.
        bool varLength (int& value, size_t end)
        {
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                if (pos >= end)
                    return false;
                const int b = byte();
                value = (value << 7) | (b & 0x7f);
                if ((b & 0x80) == 0)
                    return true;
            }
            return false;
        }
    };
} // namespace

std::optional<ParsedMidiFile> parseMidiFile (const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData (block))
        return std::nullopt;

    Reader r { static_cast<const juce::uint8*> (block.getData()), block.getSize() };
    ParsedMidiFile parsed;

    // The order matters: the size test guards the reads, and each read moves the cursor. The 14
    // bytes are the name, the length and three two-byte fields.
    if (!r.has (14) || r.big (4) != 0x4d546864 || r.big (4) != 6)
        return std::nullopt;
    parsed.format = r.big (2);
    parsed.trackCount = r.big (2);
    parsed.division = r.big (2);

    for (int t = 0; t < parsed.trackCount; ++t)
    {
        if (!r.has (8) || r.big (4) != 0x4d54726b)
            return std::nullopt;
        const auto length = (size_t)r.big (4);
        const auto end = r.pos + length;
        if (end > r.size)
            return std::nullopt;

        std::vector<FileEvent> events;
        // Tick and running status start afresh in each track, so a track cannot borrow a status
        // byte from the one before.
        int tick = 0, status = 0;
        bool ended = false;
        while (r.pos < end && !ended)
        {
            int delta = 0;
            // A delta time must be followed by at least one byte of an event inside the same
            // chunk.
            if (!r.varLength (delta, end) || r.pos >= end)
                return std::nullopt;
            tick += delta;

            FileEvent event;
            event.tick = tick;
            int first = r.byte();
            if (first == 0xff)
            {
                if (r.pos + 1 > end)
                    return std::nullopt;
                const int type = r.byte();
                int metaLength = 0;
                if (!r.varLength (metaLength, end) || r.pos + (size_t)metaLength > end)
                    return std::nullopt;
                // The length is checked but not stored, so an end of track becomes just ff 2f.
                event.bytes = { 0xff, type };
                for (int i = 0; i < metaLength; ++i)
                    event.bytes.push_back (r.byte());
                ended = type == 0x2f;
            }
            else
            {
                if (first & 0x80)
                    status = first;
                else
                    --r.pos; // running status: this byte is data
                if (status == 0)
                    return std::nullopt;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                const int dataBytes = ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0) ? 1 : 2;
                if (r.pos + (size_t)dataBytes > end)
                    return std::nullopt;
                event.bytes = { status };
                for (int i = 0; i < dataBytes; ++i)
                    event.bytes.push_back (r.byte());
            }
            events.push_back (event);
        }

        // The end-of-track event must be present and must be the chunk's last bytes; data after it
        // makes the file malformed.
        if (!ended || r.pos != end)
            return std::nullopt;
        parsed.tracks.push_back (events);
    }

    return parsed;
}

juce::String describe (const FileEvent& event)
{
    juce::String text ("t=" + juce::String (event.tick));
    for (auto b : event.bytes)
        text << " " << juce::String::toHexString (b).paddedLeft ('0', 2);
    return text;
}

juce::String describe (const std::vector<FileEvent>& events)
{
    juce::StringArray lines;
    for (const auto& e : events)
        lines.add (describe (e));
    return lines.joinIntoString ("\n");
}

MidiExportTest::MidiExportTest()
    : tempFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("varnix-export-test-" + juce::Uuid().toString()))
{
    tempFolder.createDirectory();
    platform::setTemporaryFolderOverride (tempFolder.getFullPathName());
}

MidiExportTest::~MidiExportTest()
{
    // The override goes first, so that nothing is pointed at the folder once it has been deleted.
    platform::clearTemporaryFolderOverride();
    tempFolder.deleteRecursively();
}

juce::String MidiExportTest::exportFromProcessor (bool includeNotes, const juce::Array<int>& tracks,
                                                  const juce::String& name, bool force)
{
    // Both are copies, which matters because the export writes into the pattern it is given. The
    // bar count comes from the pattern itself; tests that need another call writeMidiExportFile
    // directly.
    auto snapshot = processor->copyCurrentPattern();
    auto keyboard = processor->copyKeyboardState();
    return writeMidiExportFile (snapshot, keyboard, snapshot.barCount, includeNotes, tracks, name, force);
}
} // namespace varnix::test

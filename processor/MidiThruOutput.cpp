// MIDI thru into a block's output that may be full: the order in which thru gives way,
// the record of the thru notes sounding and the merge of thru into the block's own events.

#include "processor/MidiThruOutput.h"

#include <algorithm>
#include <cstring>

namespace varnix
{
namespace
{
// A MidiBuffer event: a 32-bit sample position and a 16-bit size before the bytes.
constexpr int eventHeaderBytes = 4 + 2;

bool isNoteOff (const ChannelMessage& m) noexcept
{
    return m.kind() == 0x80 || (m.kind() == 0x90 && m.data2 == 0);
}

std::uint8_t* writeEvent (std::uint8_t* d, int samplePosition, const std::uint8_t* bytes, int numBytes) noexcept
{
    juce::writeUnaligned<std::int32_t> (d, samplePosition);
    juce::writeUnaligned<std::uint16_t> (d + 4, (std::uint16_t)numBytes);
    std::memcpy (d + eventHeaderBytes, bytes, (size_t)numBytes);
    return d + eventHeaderBytes + numBytes;
}
} // namespace

void MidiThruOutput::prepare (size_t outputBytes)
{
    if (scratch.size() < outputBytes)
        scratch.resize (outputBytes);
}

void MidiThruOutput::mark (int index, std::uint8_t eventMarks) noexcept
{
    if (index < 0 || index >= maxMarkedEvents)
        return;

    // Events the routing skipped (system messages, note-offs of a host start) carry no mark.
    for (int i = markedCount; i < index; ++i)
        marks[(size_t)i] = 0;

    marks[(size_t)index] = eventMarks & (passes | stopCopy);
    markedCount = std::max (markedCount, index + 1);

    if ((eventMarks & stopCopy) != 0)
        ++stopCopies;
}

bool MidiThruOutput::isSounding (int channel, int note) const noexcept
{
    if (channel < 1 || channel > 16 || note < 0 || note > 127)
        return false;

    const int key = keyOf (channel, note);
    return hasKey (sounding, key) || hasKey (owed, key);
}

void MidiThruOutput::endSoundingNotes (juce::MidiBuffer& output) noexcept
{
    for (int channelIndex = 0; channelIndex < 16 && owedStopCount > 0; ++channelIndex)
    {
        for (int bit = 0; bit < 2; ++bit)
        {
            if ((owedStops[(size_t)channelIndex] & (1 << bit)) == 0)
                continue;

            const std::uint8_t copy[3] = { (std::uint8_t)(0xb0 | channelIndex), (std::uint8_t)(bit == 0 ? 123 : 120), 0 };
            output.addEvent (copy, 3, 0);
        }
    }

    for (int key = 0; key < 16 * 128 && soundingCount + owedCount > 0; ++key)
    {
        if (!hasKey (sounding, key) && !hasKey (owed, key))
            continue;

        const std::uint8_t off[3] = { (std::uint8_t)(0x80 | (key >> 7)), (std::uint8_t)(key & 0x7f), 0 };
        output.addEvent (off, 3, 0);

        if (hasKey (sounding, key))
            --soundingCount;
        if (hasKey (owed, key))
            --owedCount;
        putKey (sounding, key, false);
        putKey (owed, key, false);
    }

    sounding = {};
    lost = {};
    owed = {};
    owedStops = {};
    soundingCount = 0;
    owedCount = 0;
    owedStopCount = 0;
    markedCount = 0;
    stopCopies = 0;
}

void MidiThruOutput::notePassedBy (const juce::MidiBuffer& passed) noexcept
{
    for (const auto event : passed)
    {
        ChannelMessage message;

        if (!readChannelMessage (event.data, event.numBytes, message))
            continue;

        const int key = keyOf (message);

        if (message.isNoteOnWithVelocity())
        {
            if (!hasKey (sounding, key))
            {
                putKey (sounding, key, true);
                ++soundingCount;
            }
        }
        else if (isNoteOff (message))
        {
            if (hasKey (sounding, key))
            {
                putKey (sounding, key, false);
                --soundingCount;
            }
        }
        else if (message.isController() && (message.data1 == 123 || message.data1 == 120))
        {
            endChannel (message.channel() - 1);
        }
    }
}

//==============================================================================
void MidiThruOutput::writeChosen (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
{
    const int room = roomIn (output);

    const int owedNow = chooseOwed (room);
    const int chosen = choose (input, room - owedNow);

    if (owedNow + chosen > 0)
        write (input, output);

    markedCount = 0;
    stopCopies = 0;
}

int MidiThruOutput::roomIn (const juce::MidiBuffer& output) const noexcept
{
    int room = blockCapacity - output.getNumEvents();

    if (hostOutputBytes >= 0)
    {
        // What the block's own events leave of the host's bytes, in thru events (channel
        // messages of up to 3 bytes).
        int ownBytes = 0;

        for (const auto event : output)
            ownBytes += atomEventBytes (event.numBytes);

        room = std::min (room, (hostOutputBytes - ownBytes) / atomEventBytes (3));
    }

    return std::max (0, room);
}

int MidiThruOutput::chooseOwed (int room) noexcept
{
    // What is owed ends notes that went out in an earlier block: the first sample of this
    // one is the earliest it can. The controller copies first: each ends a whole channel.
    int count = 0;
    owedStopsNowCount = 0;
    owedKeysNow = 0;

    for (int channelIndex = 0; channelIndex < 16 && count < room && owedStopCount > 0; ++channelIndex)
    {
        for (int bit = 0; bit < 2 && count < room; ++bit)
        {
            const auto mask = (std::uint8_t)(1 << bit);

            if ((owedStops[(size_t)channelIndex] & mask) == 0)
                continue;

            owedStops[(size_t)channelIndex] &= (std::uint8_t)~mask;
            --owedStopCount;
            owedStopsNow[(size_t)owedStopsNowCount++] = (std::uint8_t)(channelIndex * 2 + bit);
            ++count;
        }
    }

    for (int key = 0; key < 16 * 128 && count < room && owedCount > 0; ++key)
    {
        if (!hasKey (owed, key))
            continue;

        putKey (owed, key, false);
        --owedCount;
        owedKeys[(size_t)owedKeysNow++] = (std::int16_t)key;
        ++count;
    }

    return count;
}

void MidiThruOutput::oweStopCopy (int channelIndex, int controller) noexcept
{
    const auto mask = (std::uint8_t)(controller == 123 ? 1 : 2);

    if ((owedStops[(size_t)channelIndex] & mask) == 0)
    {
        owedStops[(size_t)channelIndex] |= mask;
        ++owedStopCount;
    }

    // The copy, when it goes out, ends the channel's thru notes: none of them keeps room
    // for a note-off or is owed one, as when it finds room now.
    endChannel (channelIndex);
}

void MidiThruOutput::endChannel (int channelIndex) noexcept
{
    // The copy of a controller 123 or 120 that goes out ends every note of its channel
    // behind: none of them keeps room for a note-off or is owed one.
    for (int key = channelIndex * 128; key < (channelIndex + 1) * 128; ++key)
    {
        if (hasKey (sounding, key))
        {
            putKey (sounding, key, false);
            --soundingCount;
        }

        if (hasKey (owed, key))
        {
            putKey (owed, key, false);
            --owedCount;
        }
    }
}

int MidiThruOutput::choose (const juce::MidiBuffer& input, int room) noexcept
{
    int used = 0;
    int stopsLeft = stopCopies;
    int index = 0;

    // First what ends notes and the notes themselves, in the order they came.
    for (const auto event : input)
    {
        const int i = index++;
        std::uint8_t m = i < markedCount ? marks[(size_t)i] : 0;
        ChannelMessage message;

        if (!readChannelMessage (event.data, event.numBytes, message))
        {
            if (i < maxMarkedEvents)
                marks[(size_t)i] = 0;
            continue;
        }

        if ((m & stopCopy) != 0)
        {
            --stopsLeft;

            if (used < room)
            {
                ++used;
                m |= chosenCopy;
                endChannel (message.channel() - 1);
            }
            else
            {
                oweStopCopy (message.channel() - 1, message.data1);
            }
        }

        if (isNoteOff (message))
        {
            const int key = keyOf (message);

            if (hasKey (sounding, key))
            {
                // Its note-on went out: it goes too, whatever the switches say now, or
                // is owed to the next block (past the marked events too, where it would
                // have no mark to be written by).
                putKey (sounding, key, false);
                --soundingCount;
                m &= (std::uint8_t)~passes;

                if (i < maxMarkedEvents && used < room)
                {
                    ++used;
                    m |= chosenThru;
                }
                else
                {
                    putKey (owed, key, true);
                    ++owedCount;
                }
            }
            else if (hasKey (lost, key))
            {
                putKey (lost, key, false);
                m &= (std::uint8_t)~passes;
            }
        }
        else if (message.isNoteOnWithVelocity() && (m & passes) != 0)
        {
            const int key = keyOf (message);
            m &= (std::uint8_t)~passes;

            // The room that must stay free: a note-off for every sounding thru note and
            // the copies of the stop controllers still to come.
            const int kept = used + soundingCount + stopsLeft;

            if (hasKey (sounding, key))
            {
                // Struck again while it sounds: one note-off still ends it.
                if (kept + 1 <= room)
                {
                    ++used;
                    m |= chosenThru;
                }
            }
            else if (!hasKey (owed, key) && kept + 2 <= room)
            {
                ++used;
                m |= chosenThru;
                putKey (sounding, key, true);
                ++soundingCount;
                putKey (lost, key, false);
            }
            else
            {
                putKey (lost, key, true);
            }
        }

        if (i < maxMarkedEvents)
            marks[(size_t)i] = m;
    }

    // Every event up to here has its verdict now, the unmarked ones at the end of the
    // block too (the note-offs of sounding notes among them).
    markedCount = std::min (index, maxMarkedEvents);

    // Then whatever else passes, in the room left.
    for (int i = 0; i < markedCount && used < room; ++i)
    {
        auto& m = marks[(size_t)i];

        if ((m & passes) != 0)
        {
            ++used;
            m |= chosenThru;
        }
    }

    return used;
}

template <typename Add>
void MidiThruOutput::forEachChosen (const juce::MidiBuffer& input, Add&& add) const noexcept
{
    for (int k = 0; k < owedStopsNowCount; ++k)
    {
        const auto stop = owedStopsNow[(size_t)k];
        const std::uint8_t copy[3] = { (std::uint8_t)(0xb0 | (stop >> 1)), (std::uint8_t)((stop & 1) == 0 ? 123 : 120), 0 };
        add (0, copy, 3);
    }

    for (int k = 0; k < owedKeysNow; ++k)
    {
        const auto key = owedKeys[(size_t)k];
        const std::uint8_t off[3] = { (std::uint8_t)(0x80 | (key >> 7)), (std::uint8_t)(key & 0x7f), 0 };
        add (0, off, 3);
    }

    int index = 0;

    for (const auto event : input)
    {
        if (index >= markedCount)
            break;

        const auto m = marks[(size_t)index++];
        ChannelMessage message;

        if ((m & (chosenCopy | chosenThru)) == 0 || !readChannelMessage (event.data, event.numBytes, message))
            continue;

        const std::uint8_t bytes[3] = { message.status, message.data1, message.data2 };

        if ((m & chosenCopy) != 0)
            add (event.samplePosition, bytes, message.numBytes());
        if ((m & chosenThru) != 0)
            add (event.samplePosition, bytes, message.numBytes());
    }
}

void MidiThruOutput::write (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
{
    const int ownBytes = output.data.size();

    if (scratch.size() < (size_t)ownBytes)
    {
        // Not prepared (a caller outside a block, output not empty): the slow way.
        forEachChosen (input, [&output] (int samplePosition, const std::uint8_t* bytes, int numBytes)
                       { output.addEvent (bytes, numBytes, samplePosition); });
        return;
    }

    int thruBytes = 0;
    forEachChosen (input, [&thruBytes] (int, const std::uint8_t*, int numBytes)
                   { thruBytes += eventHeaderBytes + numBytes; });

    // The block's own events move aside; the output is written again from its start,
    // thru before the block's own events at a sample both have. One pass, and the
    // output grows only within the storage reserved for a block.
    if (ownBytes > 0)
        std::memcpy (scratch.data(), output.data.getRawDataPointer(), (size_t)ownBytes);

    output.data.resize (ownBytes + thruBytes);

    const std::uint8_t* own = scratch.data();
    const std::uint8_t* const ownEnd = own + ownBytes;
    std::uint8_t* d = output.data.getRawDataPointer();

    auto ownBefore = [&own, ownEnd, &d] (int samplePosition)
    {
        const auto* from = own;

        while (own < ownEnd && juce::readUnaligned<std::int32_t> (own) < samplePosition)
            own += eventHeaderBytes + juce::readUnaligned<std::uint16_t> (own + 4);

        if (own > from)
        {
            std::memcpy (d, from, (size_t)(own - from));
            d += own - from;
        }
    };

    forEachChosen (input, [&ownBefore, &d] (int samplePosition, const std::uint8_t* bytes, int numBytes)
                   {
                       ownBefore (samplePosition);
                       d = writeEvent (d, samplePosition, bytes, numBytes);
                   });

    if (ownEnd > own)
        std::memcpy (d, own, (size_t)(ownEnd - own));
}
} // namespace varnix

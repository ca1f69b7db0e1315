#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnix
{
/** One channel voice message as the MIDI input decoding works on it: a status byte 0x80..0xEF
    and the data bytes it needs, each 0..127 (a message of two bytes has data2 0). */
struct ChannelMessage
{
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    int kind() const noexcept { return status & 0xf0; }
    /** 1..16 */
    int channel() const noexcept { return (status & 0x0f) + 1; }

    bool isNoteOnWithVelocity() const noexcept { return kind() == 0x90 && data2 > 0; }
    /** A note-on or a note-off (a note-on with velocity 0 counts as note-off). */
    bool isNoteMessage() const noexcept { return kind() == 0x80 || kind() == 0x90; }
    bool isController() const noexcept { return kind() == 0xb0; }
    /** The byte count of a message of this kind: 2 for program change and channel pressure. */
    int numBytes() const noexcept { return kind() == 0xc0 || kind() == 0xd0 ? 2 : 3; }

    bool operator== (const ChannelMessage& other) const noexcept
    {
        return status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

/** Reads a channel voice message from the raw bytes of a MIDI event. False for system
    messages, for events shorter than their kind needs and for data bytes above 127 (the host's
    bytes are outside input: such an event is not MIDI and is ignored). */
inline bool readChannelMessage (const std::uint8_t* data, int numBytes, ChannelMessage& message) noexcept
{
    if (data == nullptr || numBytes < 1 || data[0] < 0x80 || data[0] >= 0xf0)
        return false;

    ChannelMessage read;
    read.status = data[0];

    const int needed = read.numBytes();

    if (numBytes < needed)
        return false;

    read.data1 = data[1];
    read.data2 = needed > 2 ? data[2] : 0;

    if (read.data1 > 0x7f || read.data2 > 0x7f)
        return false;

    message = read;
    return true;
}

/** The Max device sends played notes, controllers and pitch bend to the Max for Live edition
    as note messages on reserved channels: channel 4 carries notes, channel 2 controllers
    (note = controller number, velocity = value) and channel 3 pitch bend (velocity = the high
    seven bits). Returns the message on channel 1 that it stands for; every other message is
    returned unchanged. */
ChannelMessage decodeDeviceChannelCode (const ChannelMessage& received) noexcept;
/** One bit per key of every channel: bit (channel - 1) * 128 + note. */
using KeySet = std::array<std::uint64_t, 32>;

inline int keyOf (int channel, int note) noexcept { return (channel - 1) * 128 + note; }
inline int keyOf (const ChannelMessage& m) noexcept { return keyOf (m.channel(), m.data1); }

inline bool hasKey (const KeySet& set, int key) noexcept
{
    return ((set[(std::size_t)(key >> 6)] >> (key & 63)) & 1u) != 0;
}

inline void putKey (KeySet& set, int key, bool on) noexcept
{
    const auto bit = (std::uint64_t)1 << (key & 63);
    auto& word = set[(std::size_t)(key >> 6)];
    word = on ? (word | bit) : (word & ~bit);
}
} // namespace varnix

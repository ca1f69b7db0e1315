// VarnixVST.lv2's run() as an LV2 host's audio thread calls it: the built bundle's library,
// opened as hosts open it, instantiated, and run block after block with the host's transport
// (its position in beats, or by the bar), MIDI in, a patch:Get, patch:Set messages the
// plug-in ignores and, in every block, a new value of each parameter (host automation).
// Built with clang's RealtimeSanitizer (the real-time tree of ./test.sh), each run() call
// sits inside a [[clang::nonblocking]] function: a lock (the processor's callback lock
// JUCE's client took around every block, the listener locks its parameter change took), an
// allocation or a blocking call anywhere in the client, the plug-in's block or JUCE aborts
// the test. The bundle declares lv2:hardRTCapable.

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Nonblocking.h"

namespace
{
/** The host's URID map. The plug-in maps what it needs while it is made, never in run(). */
class UridTable
{
public:
    UridTable()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridTable*> (handle)->idOf (uri); };
    }

    LV2_URID idOf (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID)(i + 1);
        uris.emplace_back (uri);
        return (LV2_URID)uris.size();
    }

    LV2_URID_Map map {};

private:
    std::vector<std::string> uris;
};

void runOnAudioThread (const LV2_Descriptor* descriptor, LV2_Handle instance, uint32_t samples) VARNIX_NONBLOCKING
{
    descriptor->run (instance, samples);
}

/** A folder of the test's own for the plug-in's data, and a home without LV2 bundles. */
struct ScopedFolders
{
    ScopedFolders()
    {
        folder = std::filesystem::temp_directory_path() / ("varnix-lv2-realtime-" + std::to_string (::getpid()));
        std::filesystem::create_directories (folder / "data");
        setenv ("VARNIX_DATA_ROOT", (folder / "data").c_str(), 1);
        setenv ("HOME", folder.c_str(), 1);
    }
    ~ScopedFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
    std::filesystem::path folder;
};
} // namespace

TEST (Lv2RealtimeRun, RunTakesNoLockAllocatesNothingAndWaitsForNothing)
{
    ScopedFolders folders;
    const std::string bundle = VARNIX_BUNDLE_VARNIXVST_LV2;
    void* library = dlopen ((bundle + "/libVarnixVST.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
    const auto find = reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (find, nullptr);
    const LV2_Descriptor* descriptor = find (0);
    ASSERT_NE (descriptor, nullptr);

    UridTable urids;
    const std::int32_t blockSize = 512;
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (blockSize),
          urids.idOf (LV2_ATOM__Int), &blockSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* features[] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    LV2_Handle instance = descriptor->instantiate (descriptor, 48000.0, bundle.c_str(), features);
    ASSERT_NE (instance, nullptr);

    // Every port connected, as most hosts do: the stereo audio ports (0..3), the MIDI in and
    // out (4, 5), latency, free-wheeling and enabled (6..8).
    std::array<std::vector<float>, 4> audio;
    for (uint32_t port = 0; port < audio.size(); ++port)
    {
        audio[port].assign (blockSize, 0.0f);
        descriptor->connect_port (instance, port, audio[port].data());
    }
    std::vector<std::uint64_t> input (8192), output (8192);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    descriptor->connect_port (instance, 4, input.data());
    descriptor->connect_port (instance, 5, output.data());
    descriptor->connect_port (instance, 6, &latency);
    descriptor->connect_port (instance, 7, &freeWheeling);
    descriptor->connect_port (instance, 8, &enabled);
    if (descriptor->activate != nullptr)
        descriptor->activate (instance);

    const std::string plugin = "https://www.morvelquintas.example/plugins/VarnixVST";
    const LV2_URID patternProperty = urids.idOf ((plugin + ":pattern").c_str());
    const LV2_URID internalProperty = urids.idOf ((plugin + ":internal").c_str());
    const LV2_URID unknownProperty = urids.idOf ((plugin + ":nothing").c_str());
    const LV2_URID chunk = urids.idOf (LV2_ATOM__Chunk);
    const LV2_URID sequence = urids.idOf (LV2_ATOM__Sequence);
    const LV2_URID midiEvent = urids.idOf (LV2_MIDI__MidiEvent);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.map);

    long long midiOut = 0, messagesOut = 0;

    // Two seconds at 120 bpm and 48 kHz: the default pattern plays a note on every sixteenth.
    for (int block = 0; block < 188; ++block)
    {
        const long long position = (long long)block * blockSize;
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * 8);
        LV2_Atom_Forge_Frame sequenceFrame, frame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, position);
        // The musical position as time:beat, and in every other block by the bar alone (no
        // time:beat), as some hosts give it.
        const double beat = (double)position / 24000.0;
        if (block % 2 == 0)
        {
            lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beat));
            lv2_atom_forge_double (&forge, beat);
        }
        else
        {
            lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__bar));
            lv2_atom_forge_long (&forge, (long long)(beat / 4.0));
            lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__barBeat));
            lv2_atom_forge_float (&forge, (float)(beat - 4.0 * (double)(long long)(beat / 4.0)));
        }
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, 120.0f);
        lv2_atom_forge_pop (&forge, &frame);

        // Host automation, every block: "internal" switches, "pattern" is sent as 1 but every
        // twentieth block as 2 (a switch there and a switch back in the next block; the
        // default pattern 1 plays meanwhile).
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, patternProperty);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__value));
        lv2_atom_forge_int (&forge, block % 20 == 15 ? 2 : 1);
        lv2_atom_forge_pop (&forge, &frame);

        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, internalProperty);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__value));
        lv2_atom_forge_bool (&forge, block % 2 == 1);
        lv2_atom_forge_pop (&forge, &frame);

        if (block % 20 == 5)
        {
            // A host asks for every value; the answer goes out with this block.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Get));
            lv2_atom_forge_pop (&forge, &frame);
        }

        if (block % 20 == 9)
        {
            // What the plug-in ignores: a string for "pattern", a value for a property that
            // is no parameter, a patch:Set without a value.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, patternProperty);
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__value));
            lv2_atom_forge_string (&forge, "5", 1);
            lv2_atom_forge_pop (&forge, &frame);

            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, unknownProperty);
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__value));
            lv2_atom_forge_int (&forge, 5);
            lv2_atom_forge_pop (&forge, &frame);

            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &frame, 0, urids.idOf (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.idOf (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, patternProperty);
            lv2_atom_forge_pop (&forge, &frame);
        }

        if (block % 10 == 3)
        {
            const std::uint8_t noteOn[] = { 0x91, 0x40, 0x50 };
            lv2_atom_forge_frame_time (&forge, 100);
            lv2_atom_forge_atom (&forge, 3, midiEvent);
            lv2_atom_forge_write (&forge, noteOn, 3);
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = chunk;
        out->atom.size = (uint32_t)(output.size() * 8 - sizeof (LV2_Atom));

        runOnAudioThread (descriptor, instance, (uint32_t)blockSize);

        ASSERT_EQ (out->atom.type, sequence);
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
            ++(event->body.type == midiEvent ? midiOut : messagesOut);
    }

    // The blocks did play, and the host's questions were answered.
    EXPECT_GE (midiOut, 16);
    EXPECT_GE (messagesOut, 2);

    if (descriptor->deactivate != nullptr)
        descriptor->deactivate (instance);
    descriptor->cleanup (instance);
    // The library stays loaded: JUCE's process-wide objects in it may outlive the instance.
}

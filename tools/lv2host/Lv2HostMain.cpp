// varnix_lv2_host: a small LV2 host on lilv, LV2's own host library, for testing an LV2
// bundle the way hosts other than JUCE's do. It connects what the LV2 standard lets a host
// connect: every port marked lv2:connectionOptional to nothing (NULL), the MIDI ports to
// buffers of the size it is told (by default exactly the rsz:minimumSize the bundle
// declares). It plays a transport from sample 0 and the given MIDI in, and prints what
// comes out, in the records of varnix_host (tools/host):
//
//   PORT symbol=S connected=0|1        every port, once
//   OUTPUT size=N minimum=M            the MIDI output's buffer and the declared minimum
//   MIDI_OUT sample=N bytes=90 3C 64   every MIDI event the plug-in wrote, in order
//   RUN samples=N blocks=B midi_in=I midi_out=O untouched=U
//
// U counts the blocks whose MIDI output the plug-in left as the host gave it, which it may
// only where the room the host gave (the chunk's size) holds no sequence header.
//
// Exit status: 0 a finished run, 1 bad usage, 2 the bundle or its plug-in cannot be
// loaded, 3 a state file that cannot be read or restored, 4 an output the plug-in wrote
// past its buffer or not as an atom sequence of whole events.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum Exit
{
    exitOk = 0,
    exitUsage = 1,
    exitLoad = 2,
    exitState = 3,
    exitOutput = 4
};

struct MidiIn
{
    long long sample = 0;
    std::vector<std::uint8_t> bytes;
};

struct Options
{
    std::string bundle;
    double sampleRate = 48000.0;
    int blockSize = 512;
    long long numSamples = 48000;
    double tempo = 120.0;
    long long stopAt = -1;
    long long outputBytes = -1; // the declared minimum
    std::vector<std::string> statesIn; // restored in this order
    std::vector<MidiIn> midiIn;
    std::vector<std::string> unconnected; // symbols of further ports left unconnected
};

const char* usage = R"(varnix_lv2_host - a lilv host that leaves optional LV2 ports unconnected

Usage: varnix_lv2_host BUNDLE.lv2 [options]

  --samples N          samples to run (default 48000)
  --sample-rate R      default 48000
  --block-size N       default 512
  --tempo BPM          the transport's tempo, 4/4, playing from sample 0 (default 120)
  --stop-at N          the transport stops at sample N
  --output-bytes N     the MIDI output's buffer, 8 bytes or more (default: the
                       rsz:minimumSize declared)
  --state-in FILE      restore the state an LV2 host saved (Turtle, as lilv writes it);
                       repeatable: the states are restored in the order given
  --midi-in S:HEX      a MIDI event at sample S, e.g. 1000:90 3C 64 (repeatable)
  --unconnect SYMBOL   leave this port unconnected too, e.g. out (repeatable)
)";

bool parseNumber (const char* text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll (text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

bool parseMidi (const std::string& text, MidiIn& event)
{
    const auto colon = text.find (':');
    if (colon == std::string::npos || !parseNumber (text.substr (0, colon).c_str(), event.sample) || event.sample < 0)
        return false;

    std::istringstream hex (text.substr (colon + 1));
    std::string byte;
    while (hex >> byte)
    {
        char* end = nullptr;
        const auto value = std::strtoul (byte.c_str(), &end, 16);
        if (end == byte.c_str() || *end != '\0' || value > 0xff)
            return false;
        event.bytes.push_back ((std::uint8_t)value);
    }

    return !event.bytes.empty() && event.bytes.size() <= 3;
}

bool parseOptions (int argc, char** argv, Options& options)
{
    if (argc < 2 || argv[1][0] == '-')
        return false;

    options.bundle = argv[1];

    for (int i = 2; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        long long number = 0;

        if (name == "--midi-in")
        {
            MidiIn event;
            if (!parseMidi (value, event))
                return false;
            options.midiIn.push_back (event);
        }
        else if (name == "--unconnect")
        {
            options.unconnected.push_back (value);
        }
        else if (name == "--state-in")
        {
            options.statesIn.push_back (value);
        }
        else if (name == "--tempo")
        {
            options.tempo = std::atof (value);
            if (!(options.tempo > 0.0))
                return false;
        }
        else if (!parseNumber (value, number))
        {
            return false;
        }
        else if (name == "--samples" && number >= 0)
            options.numSamples = number;
        else if (name == "--sample-rate" && number > 0)
            options.sampleRate = (double)number;
        else if (name == "--block-size" && number > 0 && number <= 1 << 16)
            options.blockSize = (int)number;
        else if (name == "--stop-at")
            options.stopAt = number;
        else if (name == "--output-bytes" && number >= (long long)sizeof (LV2_Atom) && number <= 1 << 26)
            options.outputBytes = number;
        else
            return false;
    }

    std::stable_sort (options.midiIn.begin(), options.midiIn.end(),
                      [] (const MidiIn& a, const MidiIn& b) { return a.sample < b.sample; });
    return true;
}

/** The host's URID map: every URI gets the next number. */
class UridMap
{
public:
    UridMap()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle handle, const char* uri)
        { return static_cast<UridMap*> (handle)->idOf (uri); };
        unmap.handle = this;
        unmap.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
        { return static_cast<UridMap*> (handle)->uriOf (urid); };
    }

    LV2_URID idOf (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.push_back (std::make_unique<std::string> (uri));
        return ids[uri] = (LV2_URID)uris.size();
    }

    const char* uriOf (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
    }

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
};

/** A buffer of 8-byte words, as atoms need them aligned, and a word past its end. */
struct AtomBuffer
{
    explicit AtomBuffer (size_t bytes) : words ((bytes + 7) / 8 + 1, 0), size (bytes) {}

    void* data() { return words.data(); }
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*> (words.data()); }
    size_t bytesWithGuard() const { return words.size() * sizeof (std::uint64_t); }
    LV2_Atom_Sequence* sequence() { return static_cast<LV2_Atom_Sequence*> (data()); }

    std::vector<std::uint64_t> words;
    size_t size;
};

/** What fills an output buffer and the bytes past it before each block. */
constexpr std::uint8_t unwritten = 0xa5;

bool allUnwritten (const std::uint8_t* bytes, size_t count)
{
    return std::all_of (bytes, bytes + count, [] (std::uint8_t b) { return b == unwritten; });
}

std::string hexOf (const std::uint8_t* bytes, uint32_t size)
{
    std::string text;
    char part[4];
    for (uint32_t i = 0; i < size; ++i)
    {
        std::snprintf (part, sizeof (part), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += part;
    }
    return text;
}

struct Lilv
{
    LilvWorld* world = lilv_world_new();
    ~Lilv() { lilv_world_free (world); }

    LilvNode* uri (const char* text) { return lilv_new_uri (world, text); }
};

/** Frees a lilv node when it goes. */
struct Node
{
    LilvNode* node;
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
};

int run (const Options& options)
{
    Lilv lilv;
    UridMap urids;

    // The bundle alone, not the system's: a copy installed elsewhere must not stand in.
    char* absolute = realpath (options.bundle.c_str(), nullptr);
    std::string bundleUri = "file://" + std::string (absolute != nullptr ? absolute : options.bundle.c_str());
    std::free (absolute);
    if (bundleUri.back() != '/')
        bundleUri += '/';
    const Node bundleNode (lilv.uri (bundleUri.c_str()));
    lilv_world_load_bundle (lilv.world, bundleNode.node);

    const LilvPlugins* plugins = lilv_world_get_all_plugins (lilv.world);
    const LilvPlugin* plugin = nullptr;
    LILV_FOREACH (plugins, it, plugins)
    {
        const auto* candidate = lilv_plugins_get (plugins, it);
        if (lilv_node_equals (lilv_plugin_get_bundle_uri (candidate), bundleNode.node))
            plugin = candidate;
    }

    if (plugin == nullptr)
    {
        std::cerr << "varnix_lv2_host: no LV2 plug-in in " << options.bundle << "\n";
        return exitLoad;
    }

    const Node audioPort (lilv.uri (LV2_CORE__AudioPort));
    const Node controlPort (lilv.uri (LV2_CORE__ControlPort));
    const Node atomPort (lilv.uri (LV2_ATOM__AtomPort));
    const Node inputPort (lilv.uri (LV2_CORE__InputPort));
    const Node optional (lilv.uri (LV2_CORE__connectionOptional));
    const Node minimumSize (lilv.uri (LV2_RESIZE_PORT__minimumSize));

    // Features: the URID map, a bounded block length and the options that say it.
    const std::int32_t maxBlock = options.blockSize;
    const float sampleRate = (float)options.sampleRate;
    LV2_Options_Option hostOptions[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock),
          urids.idOf (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t),
          urids.idOf (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (sampleRate),
          urids.idOf (LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, hostOptions };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, options.sampleRate, features);
    if (instance == nullptr)
    {
        std::cerr << "varnix_lv2_host: the plug-in cannot be instantiated\n";
        return exitLoad;
    }

    for (const auto& stateIn : options.statesIn)
    {
        std::ifstream file (stateIn);
        std::stringstream text;
        text << file.rdbuf();
        LilvState* state = file ? lilv_state_new_from_string (lilv.world, &urids.map, text.str().c_str()) : nullptr;
        if (state == nullptr)
        {
            std::cerr << "varnix_lv2_host: cannot read the state " << stateIn << "\n";
            lilv_instance_free (instance);
            return exitState;
        }
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
        lilv_state_free (state);
    }

    // The ports: optional ones to nothing, controls to their defaults, the MIDI to buffers.
    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());
    std::vector<std::vector<float>> audio;

    // Room for the transport and every event of the run in one block.
    AtomBuffer input (1024 + 32 * options.midiIn.size());
    std::unique_ptr<AtomBuffer> output;
    long long declaredOutput = 0;

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const char* symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        const bool isInput = lilv_port_is_a (plugin, port, inputPort.node);
        void* data = nullptr;
        const bool leftOut = std::find (options.unconnected.begin(), options.unconnected.end(), symbol) !=
                             options.unconnected.end();

        if (leftOut)
        {
            data = nullptr;
        }
        else if (lilv_port_is_a (plugin, port, atomPort.node))
        {
            if (isInput)
            {
                data = input.data();
            }
            else
            {
                LilvNodes* sizes = lilv_port_get_value (plugin, port, minimumSize.node);
                if (sizes != nullptr && lilv_nodes_size (sizes) > 0)
                    declaredOutput = lilv_node_as_int (lilv_nodes_get_first (sizes));
                lilv_nodes_free (sizes);

                const auto bytes = options.outputBytes > 0 ? options.outputBytes : std::max (declaredOutput, 64LL);
                output = std::make_unique<AtomBuffer> ((size_t)bytes);
                data = output->data();
            }
        }
        else if (lilv_port_has_property (plugin, port, optional.node))
        {
            data = nullptr;
        }
        else if (lilv_port_is_a (plugin, port, audioPort.node))
        {
            audio.emplace_back ((size_t)options.blockSize, 0.0f);
            data = audio.back().data();
        }
        else if (lilv_port_is_a (plugin, port, controlPort.node))
        {
            controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            data = &controls[index];
        }

        lilv_instance_connect_port (instance, index, data);
        std::cout << "PORT symbol=" << symbol << " connected=" << (data != nullptr ? 1 : 0) << "\n";
    }

    if (output != nullptr)
        std::cout << "OUTPUT size=" << output->size << " minimum=" << declaredOutput << "\n";

    const LV2_URID midiEvent = urids.idOf (LV2_MIDI__MidiEvent);
    const LV2_URID chunk = urids.idOf (LV2_ATOM__Chunk);
    const LV2_URID sequenceType = urids.idOf (LV2_ATOM__Sequence);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.map);

    lilv_instance_activate (instance);

    const double samplesPerBeat = options.sampleRate * 60.0 / options.tempo;
    long long position = 0, blocks = 0, midiIn = 0, midiOut = 0, untouched = 0;
    size_t nextMidi = 0;
    int status = exitOk;

    while (position < options.numSamples && status == exitOk)
    {
        auto end = std::min (position + options.blockSize, options.numSamples);
        if (options.stopAt > position)
            end = std::min (end, options.stopAt);
        const auto numSamples = (uint32_t)(end - position);
        const bool playing = options.stopAt < 0 || position < options.stopAt;

        // The input: the transport at the block's first sample, then the MIDI of the block.
        lv2_atom_forge_set_buffer (&forge, static_cast<uint8_t*> (input.data()), input.size);
        LV2_Atom_Forge_Frame sequenceFrame, objectFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, urids.idOf (LV2_TIME__Position));
        const double beat = (double)position / samplesPerBeat;
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, playing ? 1.0f : 0.0f);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, position);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, (long long)(beat / 4.0));
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, (float)(beat - 4.0 * (double)(long long)(beat / 4.0)));
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beat));
        lv2_atom_forge_double (&forge, beat);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float)options.tempo);
        lv2_atom_forge_pop (&forge, &objectFrame);

        while (nextMidi < options.midiIn.size() && options.midiIn[nextMidi].sample < end)
        {
            const auto& event = options.midiIn[nextMidi++];
            lv2_atom_forge_frame_time (&forge, event.sample - position);
            lv2_atom_forge_atom (&forge, (uint32_t)event.bytes.size(), midiEvent);
            lv2_atom_forge_write (&forge, event.bytes.data(), (uint32_t)event.bytes.size());
            ++midiIn;
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);

        // The output: a chunk of the buffer's room, as the LV2 standard has a host give it,
        // its body and the bytes past the buffer marked unwritten.
        auto* out = output != nullptr ? output->sequence() : nullptr;
        const auto room = output != nullptr ? (uint32_t)(output->size - sizeof (LV2_Atom)) : 0u;
        if (out != nullptr)
        {
            std::fill (output->bytes(), output->bytes() + output->bytesWithGuard(), unwritten);
            out->atom.type = chunk;
            out->atom.size = room;
        }

        lilv_instance_run (instance, numSamples);
        position = end;
        ++blocks;

        if (out == nullptr)
            continue;

        if (!allUnwritten (output->bytes() + output->size, output->bytesWithGuard() - output->size))
        {
            std::cerr << "varnix_lv2_host: the plug-in wrote past the output's buffer of " << output->size << " bytes\n";
            status = exitOutput;
            break;
        }

        // Where the room holds no sequence header, the plug-in can write no sequence: the
        // buffer may stay as the host gave it, and then holds no event.
        if (room < sizeof (LV2_Atom_Sequence) && out->atom.type == chunk && out->atom.size == room &&
            allUnwritten (output->bytes() + sizeof (LV2_Atom), output->size - sizeof (LV2_Atom)))
        {
            ++untouched;
            continue;
        }

        if (out->atom.type != sequenceType || out->atom.size + sizeof (LV2_Atom) > output->size ||
            out->atom.size < sizeof (LV2_Atom_Sequence_Body))
        {
            std::cerr << "varnix_lv2_host: the output is no sequence within its buffer (type " << out->atom.type
                      << ", size " << out->atom.size << ")\n";
            status = exitOutput;
            break;
        }

        const auto blockStart = end - numSamples;
        const auto* sequenceEnd = reinterpret_cast<const std::uint8_t*> (&out->body) + out->atom.size;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            // Each event whole within the sequence: its time, its atom's header and body.
            const auto* eventStart = reinterpret_cast<const std::uint8_t*> (event);
            if ((size_t)(sequenceEnd - eventStart) < sizeof (LV2_Atom_Event) ||
                (size_t)(sequenceEnd - eventStart) - sizeof (LV2_Atom_Event) < event->body.size)
            {
                std::cerr << "varnix_lv2_host: an event runs past the end of the sequence (at byte "
                          << (eventStart - output->bytes()) << " of " << output->size << ")\n";
                status = exitOutput;
                break;
            }

            if (event->body.type != midiEvent)
                continue;
            const auto* bytes = static_cast<const std::uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
            std::cout << "MIDI_OUT sample=" << blockStart + event->time.frames
                      << " bytes=" << hexOf (bytes, event->body.size) << "\n";
            ++midiOut;
        }
    }

    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    if (status == exitOk)
        std::cout << "RUN samples=" << position << " blocks=" << blocks << " midi_in=" << midiIn
                  << " midi_out=" << midiOut << " untouched=" << untouched << "\n";
    std::cout.flush();
    return status;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (!parseOptions (argc, argv, options))
    {
        std::cerr << usage;
        return exitUsage;
    }

    return run (options);
}

// A test-only plug-in that turns everything a host gives it into MIDI, so the
// headless host's inputs (MIDI, play head, transport signal, parameter changes,
// state) can be checked on its MIDI output. Never installed.
//
// Output, all at the sample where the host made the input visible:
//   every incoming MIDI event, unchanged;
//   B1 14 00/7F     the play flag (input channel 1) fell / rose;
//   B1 15 nn        the phase ramp (input channel 0) wrapped, nn = wraps so far & 7F;
//   per block, at 0, when the host reports a musical position:
//   B2 1E nn        floor (ppq position) & 7F;
//   B2 1F 00/7F     the transport is stopped / playing;
//   B2 20 nn        round (bpm) clamped to 0..127;
//   B2 21 00/7F     the transport is not looping / looping;
//   B2 22 nn        with loop points: floor (loop start in sixteenths) & 7F;
//   B2 23 nn        with loop points: floor (loop end in sixteenths) & 7F;
//   B3 28 nn        per block, at 0, when "value" differs from the last block.
//
// With VARNIX_POSITION_PROBE_OUT set when it is made, it also keeps every block's samples and
// the play head's position as the wrapper read it from the host, and writes them to that file
// when deleted (tools/ardour/record.sh: what Ardour gives a VST3 plug-in, cycle by cycle). One
// line a block: "V <samples> <playing> <ppq> <bpm> <looping> <loop start> <loop end>
// <time in samples> <bar start> <numerator>/<denominator>", "-" for what the host left out.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
class ProbeProcessor : public juce::AudioProcessor
{
public:
    ProbeProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (value =
                          new juce::AudioParameterInt (juce::ParameterID { "value", 1 }, "Value", 0, 127, 0));
    }

    ~ProbeProcessor() override
    {
        const char* path = std::getenv ("VARNIX_POSITION_PROBE_OUT");
        std::FILE* file = path != nullptr && !positions.empty() ? std::fopen (path, "w") : nullptr;
        if (file == nullptr)
            return;
        const auto text = [] (const std::optional<double>& v)
        {
            char buffer[40] = "-";
            if (v.has_value())
                std::snprintf (buffer, sizeof buffer, "%.17g", *v);
            return std::string (buffer);
        };
        for (const auto& p : positions)
            std::fprintf (file, "V %d %d %s %s %d %s %s %s %s %d/%d\n", p.samples, p.playing ? 1 : 0, text (p.ppq).c_str(),
                          text (p.bpm).c_str(), p.looping ? 1 : 0, text (p.loopStart).c_str(), text (p.loopEnd).c_str(),
                          text (p.timeInSamples).c_str(), text (p.barStart).c_str(), p.numerator, p.denominator);
        std::fclose (file);
    }

    const juce::String getName() const override { return "VarnixHostProbe"; }
    void prepareToPlay (double, int maximumBlockSize) override
    {
        output.ensureSize ((size_t)maximumBlockSize * 32);
    }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        output.clear();
        keepPosition (audio.getNumSamples());

        auto add = [this] (int status, int data1, int data2, int sample)
        {
            const juce::uint8 bytes[] = { (juce::uint8)status, (juce::uint8)data1, (juce::uint8)data2 };
            output.addEvent (bytes, 3, sample);
        };

        if (auto* playHead = getPlayHead())
        {
            // The VST3 wrapper always hands over a play head; a host that
            // gives no transport leaves the musical position out of it.
            auto position = playHead->getPosition();

            if (position && position->getPpqPosition())
            {
                add (0xB2, 0x1E, (int)std::floor (*position->getPpqPosition()) & 0x7F, 0);
                add (0xB2, 0x1F, position->getIsPlaying() ? 0x7F : 0, 0);

                if (auto bpm = position->getBpm())
                    add (0xB2, 0x20, juce::jlimit (0, 127, juce::roundToInt (*bpm)), 0);

                add (0xB2, 0x21, position->getIsLooping() ? 0x7F : 0, 0);

                if (const auto loop = position->getLoopPoints())
                {
                    add (0xB2, 0x22, (int)std::floor (loop->ppqStart * 4.0) & 0x7F, 0);
                    add (0xB2, 0x23, (int)std::floor (loop->ppqEnd * 4.0) & 0x7F, 0);
                }
            }
        }

        if (value->get() != lastValue)
        {
            lastValue = value->get();
            add (0xB3, 0x28, lastValue, 0);
        }

        for (const auto metadata : midi)
            output.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

        if (getTotalNumInputChannels() >= 2)
        {
            auto* phase = audio.getReadPointer (0);
            auto* flag = audio.getReadPointer (1);

            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const bool playing = flag[i] >= 0.5f;

                if (playing != lastFlag)
                    add (0xB1, 0x14, playing ? 0x7F : 0, i);

                if (phase[i] < lastPhase)
                    add (0xB1, 0x15, ++wraps & 0x7F, i);

                lastFlag = playing;
                lastPhase = phase[i];
            }
        }

        audio.clear();
        midi.swapWith (output);
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override
    {
        juce::MemoryOutputStream stream (data, false);
        stream.writeString ("probe-state");
        stream.writeInt (value->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream stream (data, (size_t)size, false);

        if (stream.readString() == "probe-state")
            *value = stream.readInt();
    }

private:
    /** A block's samples and the play head's position (VARNIX_POSITION_PROBE_OUT). */
    struct KeptPosition
    {
        int samples = 0;
        bool playing = false, looping = false;
        std::optional<double> ppq, bpm, loopStart, loopEnd, timeInSamples, barStart;
        int numerator = 0, denominator = 0;
    };

    void keepPosition (int samples)
    {
        if (positions.size() >= positions.capacity())
            return;
        KeptPosition kept;
        kept.samples = samples;
        if (auto* playHead = getPlayHead())
            if (const auto position = playHead->getPosition())
            {
                const auto optional = [] (const auto& v) { return v ? std::optional<double> ((double) *v) : std::nullopt; };
                kept.playing = position->getIsPlaying();
                kept.looping = position->getIsLooping();
                kept.ppq = optional (position->getPpqPosition());
                kept.bpm = optional (position->getBpm());
                if (const auto loop = position->getLoopPoints())
                {
                    kept.loopStart = loop->ppqStart;
                    kept.loopEnd = loop->ppqEnd;
                }
                kept.timeInSamples = optional (position->getTimeInSamples());
                kept.barStart = optional (position->getPpqPositionOfLastBarStart());
                if (const auto signature = position->getTimeSignature())
                {
                    kept.numerator = signature->numerator;
                    kept.denominator = signature->denominator;
                }
            }
        positions.push_back (kept);
    }

    // Room for the blocks of a recording, made when the probe is (none without the variable).
    std::vector<KeptPosition> positions = []
    {
        std::vector<KeptPosition> room;
        if (std::getenv ("VARNIX_POSITION_PROBE_OUT") != nullptr)
            room.reserve (1000000);
        return room;
    }();
    juce::AudioParameterInt* value = nullptr;
    juce::MidiBuffer output;
    int lastValue = 0;
    bool lastFlag = false;
    float lastPhase = 0.0f;
    int wraps = 0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ProbeProcessor();
}

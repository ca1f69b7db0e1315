#pragma once

// Drives a VarnixAudioProcessor the way a host with a Max device in front of it
// does: blocks of audio carrying the transport signal, MIDI in at sample positions,
// an optional play head; collects what comes out with absolute sample positions.

#include "platform/EnvironmentVariables.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnix::test
{
/** A play head that reports a tempo, or nothing at all. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    explicit FakePlayHead (std::optional<double> bpmToReport) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

private:
    std::optional<double> bpm;
};

/** A host's transport at 120 bpm and 48 kHz, at its sample from position 0; the test
    moves the sample on and starts or stops it. A tempo map may change the tempo at a
    sample of its own (tempoChangeAt), as a host plays it inside a block. */
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        const bool changed = tempoChangeAt >= 0 && sample >= tempoChangeAt;
        PositionInfo info;
        info.setBpm (changed ? bpmAfter : 120.0);
        info.setIsPlaying (playing);
        info.setPpqPosition (changed ? (double)tempoChangeAt / 24000.0 + (double)(sample - tempoChangeAt) * bpmAfter / 2880000.0
                                     : (double)sample / 24000.0);
        info.setTimeInSamples (sample);
        return info;
    }

    long long sample = 0;
    bool playing = true;
    long long tempoChangeAt = -1;
    double bpmAfter = 120.0;
};

/** One MIDI event the processor put out, at its absolute sample. */
struct OutEvent
{
    long long sample = 0;
    std::string bytes; // hex, as the headless host prints them: "90 3C 64"

    bool operator== (const OutEvent& other) const { return sample == other.sample && bytes == other.bytes; }
};

inline std::string hexBytes (const juce::uint8* data, int size)
{
    std::string text;

    for (int i = 0; i < size; ++i)
    {
        if (i > 0)
            text += ' ';

        text += juce::String::toHexString ((int)data[i]).paddedLeft ('0', 2).toUpperCase().toStdString();
    }

    return text;
}

inline std::ostream& operator<< (std::ostream& stream, const OutEvent& event)
{
    return stream << event.sample << ": " << event.bytes;
}

inline std::string describe (const std::vector<OutEvent>& events)
{
    std::string text;

    for (auto& event : events)
        text += std::to_string (event.sample) + ": " + event.bytes + "\n";

    return text;
}

/** The transport signal of the Max device: ramp (n mod spb) / spb on channel 0, the
    play flag on channel 1, both given as functions of the absolute sample. */
struct TransportSignal
{
    double samplesPerBeat = 24000.0;
    std::function<bool (long long)> flagAt = [] (long long) { return false; };

    float phaseAt (long long n) const
    {
        return (float)(std::fmod ((double)n, samplesPerBeat) / samplesPerBeat);
    }
};

class AudioRig
{
public:
    static constexpr double sampleRate = 48000.0;

    explicit AudioRig (VarnixAudioProcessor& processorToDrive, int blockSizeToUse = 512)
        : processor (processorToDrive), blockSize (blockSizeToUse), audio (2, blockSizeToUse)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** A note-on, note-off or controller at an absolute sample. */
    void addInput (long long sample, juce::uint8 status, juce::uint8 data1, juce::uint8 data2)
    {
        input.push_back ({ sample, { status, data1, data2 } });
    }

    /** Runs blocks until at least `samples` more samples have been processed. */
    void run (long long samples)
    {
        const long long end = position + samples;

        while (position < end)
            runBlock();
    }

    void runBlock()
    {
        fillAudio();
        hostMidi.clear();

        for (auto& event : input)
            if (event.sample >= position && event.sample < position + blockSize)
                hostMidi.addEvent (event.bytes.data(), (int)event.bytes.size(),
                                   (int)(event.sample - position));

        processBlock();

        for (const auto metadata : hostMidi)
            output.push_back (
                { position + metadata.samplePosition, hexBytes (metadata.data, metadata.numBytes) });

        position += blockSize;
    }

    std::vector<OutEvent> eventsFrom (long long from, long long to = -1) const
    {
        std::vector<OutEvent> result;

        for (auto& event : output)
            if (event.sample >= from && (to < 0 || event.sample < to))
                result.push_back (event);

        return result;
    }

    /** The absolute samples of the note-ons of one note (any velocity above 0). */
    std::vector<long long> noteOnSamples (int note) const
    {
        std::vector<long long> samples;
        const auto prefix = hexBytes (std::vector<juce::uint8> { 0x90, (juce::uint8)note }.data(), 2);

        for (auto& event : output)
            if (event.bytes.rfind (prefix, 0) == 0 && event.bytes.substr (6) != "00")
                samples.push_back (event.sample);

        return samples;
    }

    VarnixAudioProcessor& processor;
    const int blockSize;
    TransportSignal transport;
    long long position = 0;
    std::vector<OutEvent> output;

protected:
    virtual void processBlock() { processor.processBlock (audio, hostMidi); }

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer hostMidi;

private:
    struct InEvent
    {
        long long sample;
        std::vector<juce::uint8> bytes;
    };

    void fillAudio()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const long long n = position + i;
            audio.setSample (0, i, transport.phaseAt (n));
            audio.setSample (1, i, transport.flagAt (n) ? 1.0f : 0.0f);
        }
    }

    std::vector<InEvent> input;
};

/** A processor of the Max for Live edition per test, on a message thread, with a
    data root of its own. */
class AudioProcessorTest : public ::testing::Test
{
protected:
    AudioProcessorTest()
    {
        dataRoot.createDirectory();
        platform::setEnvironmentVariable (platform::dataRootVariable, dataRoot.getFullPathName());
    }

    ~AudioProcessorTest() override
    {
        processor.reset();
        platform::removeEnvironmentVariable (platform::dataRootVariable);
        dataRoot.deleteRecursively();
    }

    VarnixAudioProcessor&
    makeProcessor (VarnixAudioProcessor::Edition edition = VarnixAudioProcessor::Edition::maxForLive)
    {
        processor = std::make_unique<VarnixAudioProcessor> (edition);
        return *processor;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-processor-audio-test-" + juce::Uuid().toString());
    std::unique_ptr<VarnixAudioProcessor> processor;
};
} // namespace varnix::test

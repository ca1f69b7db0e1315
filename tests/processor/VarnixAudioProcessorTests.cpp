/*
 * Checks what a host can observe of the processor in its two editions: names, MIDI flags, buses,
 * programs, parameters, the state chunk and the handling of a block. Each test builds its own
 * processor inside the fixture, which has already pointed the data root at a temporary folder. The
 * surface tests hand a table of expected parameters to one shared checker, which walks the
 * processor's list in order. The tests that expect nothing to change take a text snapshot of the
 * state, make the calls and compare a second snapshot with the first.
 */
#include "platform/EnvironmentVariables.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"

#include "processor/HostParameter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Edition = VarnixAudioProcessor::Edition;

/** Every test gets a message thread (the parameter state runs a timer) and a
    data root of its own, so nothing touches the user's folders. */
class VarnixAudioProcessorTest : public ::testing::Test
{
protected:
    // The members are already built when this body runs, and the body finishes before the test
    // body creates a processor, so the variable is in place for every processor of the test.
    VarnixAudioProcessorTest()
    {
        dataRoot.createDirectory();
        platform::setEnvironmentVariable (platform::dataRootVariable, dataRoot.getFullPathName());
    }

    // Processors are locals of the test bodies and are gone by now, so the folder is deleted after
    // its last user. The variable is removed as well, because it belongs to the whole process and
    // would otherwise outlive this test.
    ~VarnixAudioProcessorTest() override
    {
        platform::removeEnvironmentVariable (platform::dataRootVariable);
        dataRoot.deleteRecursively();
    }

    /** Everything a host or the user interface could observe of the instance's state. */
    static juce::String snapshot (VarnixAudioProcessor& processor)
    {
        // Two snapshots are equal only if every part matches, so a single string comparison covers
        // both trees, the parameter values and the program.
        juce::String text = processor.getParameterState().copyState().toXmlString();
        text << processor.getStateTree().toXmlString();

        // The normalised values are read from the parameters themselves, as a host reads them, in
        // addition to the copy held in the tree.
        for (auto* parameter : processor.getParameters())
            text << parameter->getValue() << ";";

        text << processor.getCurrentProgram() << processor.getProgramName (0);
        return text;
    }

    // Declared first, so it is constructed before and destroyed after the other member, and it
    // outlives the processors of the test body.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // The random part of the name keeps tests running at the same time out of each other's
    // folders.
    juce::File dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-processor-test-" + juce::Uuid().toString());
};

/** How a host parameter shows itself to hosts. */
enum class Shown
{
    continuousInteger, // JUCE's integer parameter: continuous to a VST3 host
    steppedInteger,    // the same values, one step each (a VST3 step count, an LV2 enumeration)
    toggle
};

// One row of the expected table. Minimum, maximum and default are plain values such as 1 to 16,
// not the normalised 0 to 1 that hosts exchange.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    int minimum, maximum, defaultValue;
    Shown shown;
};

// Expects an untouched processor, since current values are compared with the defaults. The rows
// must stand in the order in which the processor lists its parameters. A failing ASSERT leaves
// this helper but not the calling test.
void expectParameters (VarnixAudioProcessor& processor, const std::vector<ExpectedParameter>& expected)
{
    const auto& parameters = processor.getParameters();
    // Stops here on a different count, because the loop indexes the parameters by the rows of the
    // table.
    ASSERT_EQ ((size_t)parameters.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Adds the parameter's id to any failure message from this round of the loop.
        SCOPED_TRACE (expected[i].id);
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[(int)i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected[i].id);
        EXPECT_EQ (withId->getName (100), expected[i].name);
        EXPECT_EQ (withId->getVersionHint(), 0);
        // Compares pointers: looking the id up in the parameter state must give the very object
        // the host list holds.
        EXPECT_EQ (processor.getParameterState().getParameter (expected[i].id), withId);

        // Every host parameter keeps its value against values that are no number; to the
        // host each is what JUCE's integer or boolean parameter is.
        auto* parameter = dynamic_cast<varnix::HostParameter*> (withId);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getNormalisableRange().start, (float)expected[i].minimum);
        EXPECT_EQ (parameter->getNormalisableRange().end, (float)expected[i].maximum);
        EXPECT_EQ (parameter->getNormalisableRange().interval, 1.0f);
        // Both ends count: 0 to 1000 gives 1001 steps, 1 to 16 gives 16 and a toggle gives 2.
        EXPECT_EQ (parameter->getNumSteps(), expected[i].maximum - expected[i].minimum + 1);

        if (expected[i].shown == Shown::toggle)
        {
            EXPECT_TRUE (parameter->isBoolean());
            EXPECT_TRUE (parameter->isDiscrete());
            // For a range of 0 to 1 the plain and the normalised value are the same number, so no
            // conversion is needed.
            EXPECT_EQ (parameter->getValue(), (float)expected[i].defaultValue);
            EXPECT_EQ (parameter->getDefaultValue(), (float)expected[i].defaultValue);
            EXPECT_EQ (parameter->getText (0.0f, 100), "Off");
            EXPECT_EQ (parameter->getText (1.0f, 100), "On");
        }
        else
        {
            // Continuous to VST3 hosts as JUCE shows its integers, or one step per value;
            // either way value k of the range is the normalised value hosts stored for it.
            EXPECT_FALSE (parameter->isBoolean());
            EXPECT_EQ (parameter->isDiscrete(), expected[i].shown == Shown::steppedInteger);
            const auto span = expected[i].maximum - expected[i].minimum;
            for (int value = expected[i].minimum; value <= expected[i].maximum; ++value)
            {
                // Both sides are cast to float because an integer division would give 0 for every
                // value below the maximum. With a range of 1 to 16, value 4 becomes 3 / 15 = 0.2,
                // and the text for 0.2 must read 4 again.
                const auto normalised = (float)(value - expected[i].minimum) / (float)span;
                EXPECT_FLOAT_EQ (parameter->convertTo0to1 ((float)value), normalised) << value;
                EXPECT_EQ (parameter->getText (normalised, 100), juce::String (value));
            }
            EXPECT_EQ (processor.getPatternParameter (expected[i].id), expected[i].defaultValue);
            // The default is reported normalised, so it is converted back first: a default of 1 in
            // 0 to 100 is reported as 0.01, in 1 to 16 as 0.
            EXPECT_EQ (parameter->convertFrom0to1 (withId->getDefaultValue()), expected[i].defaultValue);
            EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (expected[i].defaultValue));
            EXPECT_EQ (parameter->getText (1.0f, 100), juce::String (expected[i].maximum));
        }
    }
}
} // namespace

TEST_F (VarnixAudioProcessorTest, MaxForLiveEditionSurface)
{
    VarnixAudioProcessor processor (Edition::maxForLive);

    EXPECT_EQ (processor.getName(), "VARNIX");
    EXPECT_EQ (processor.getEdition(), Edition::maxForLive);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getParameterState().state.getType().toString(), "vts");
    EXPECT_EQ (processor.getStateTree().getType().toString(), "vt");
    EXPECT_EQ (processor.getUndoManager(), nullptr);

    expectParameters (processor, { { "deviceid", "DeviceId", 0, 1000, 0, Shown::continuousInteger },
                                   { "pattern", "Pattern", 0, 100, 1, Shown::continuousInteger } });
}

TEST_F (VarnixAudioProcessorTest, StandaloneEditionSurface)
{
    VarnixAudioProcessor processor (Edition::standalone);

    EXPECT_EQ (processor.getName(), "VarnixVST");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());

    expectParameters (
        processor, { { "internal", "Internal", 0, 1, 0, Shown::toggle },
                     { "pattern", "Pattern", 1, 16, 1, Shown::steppedInteger } });
}

TEST_F (VarnixAudioProcessorTest, DefaultStereoBuses)
{
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        VarnixAudioProcessor processor (edition);
        // The counts are asserted before bus 0 is dereferenced below, as a missing bus would be a
        // null pointer.
        ASSERT_EQ (processor.getBusCount (true), 1);
        ASSERT_EQ (processor.getBusCount (false), 1);
        EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
}

TEST_F (VarnixAudioProcessorTest, OneProgramWithAnEmptyNameThatCannotBeChanged)
{
    VarnixAudioProcessor processor (Edition::maxForLive);
    const auto before = snapshot (processor);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    processor.changeProgramName (0, "Renamed");
    processor.setCurrentProgram (0);
    // With one program, index 5 is out of range; the current program must stay 0.
    processor.setCurrentProgram (5);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (snapshot (processor), before);
}

TEST_F (VarnixAudioProcessorTest, MaxForLiveStateChunkWritesAndReadsNothing)
{
    VarnixAudioProcessor processor (Edition::maxForLive);
    // On ranges of 0 to 1000 and 0 to 100 these are device 7 and pattern 5. Neither is the
    // default, so a call that reset the parameters would show in the snapshot.
    processor.getParameterState().getParameter ("deviceid")->setValueNotifyingHost (0.007f);
    processor.getParameterState().getParameter ("pattern")->setValueNotifyingHost (0.05f);
    const auto before = snapshot (processor);

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    EXPECT_EQ (chunk.getSize(), 0u);

    processor.setStateInformation (chunk.getData(), (int)chunk.getSize());
    EXPECT_EQ (snapshot (processor), before);

    // Even a chunk another instance would have written changes nothing.
    VarnixAudioProcessor other (Edition::maxForLive);
    juce::MemoryBlock foreign;
    // The stream is a temporary: its destructor at the end of the statement trims the block to the
    // bytes written, so the size passed on below is exact.
    juce::MemoryOutputStream (foreign, false).writeString (other.getParameterState().copyState().toXmlString());
    processor.setStateInformation (foreign.getData(), (int)foreign.getSize());
    EXPECT_EQ (snapshot (processor), before);
    // The other instance still has its default pattern 1, normalised 0.01, so adopting its chunk
    // would have replaced the 0.05.
    EXPECT_EQ (processor.getParameterState().getParameter ("pattern")->getValue(), 0.05f);
}

TEST_F (VarnixAudioProcessorTest, BlockHandsTheHostNoIncomingMidiAndKeepsAudio)
{
    VarnixAudioProcessor processor (Edition::maxForLive);
    processor.prepareToPlay (44100.0, 64);

    // A ramp without the play flag: the transport is stopped, so nothing is generated
    // and anything in the buffer afterwards would be the input handed back.
    juce::AudioBuffer<float> audio (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        // The left channel rises from 0 to 63/64 while the right stays silent, so swapped, mixed
        // or cleared channels would all show.
        audio.setSample (0, i, (float)i / 64.0f);
        audio.setSample (1, i, 0.0f);
    }

    juce::AudioBuffer<float> original (audio);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 40);

    // The same buffers go through three blocks in a row. The first carries two events; the
    // note-off added after each check gives the following block input of its own to remove.
    for (int block = 0; block < 3; ++block)
    {
        processor.processBlock (audio, midi);
        EXPECT_TRUE (midi.isEmpty()) << "block " << block;
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    }

    // Compared exactly and after all three blocks, so even a small change made in each block would
    // have added up by now.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (audio.getSample (channel, i), original.getSample (channel, i));

    processor.releaseResources();
}

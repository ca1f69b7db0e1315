// Values a host sends the plug-in's parameters that are no number (automation gone wrong, a
// damaged project): NaN and the infinities. JUCE's VST3 wrapper hands the host's value to
// the parameter as it comes from the audio thread's parameter changes. Every parameter keeps
// its value, nothing
// switches a pattern or touches the link for it, and the message thread tells the host the
// value that was kept. In the sanitizer tree, with JUCE's assertions on, a conversion of such
// a value would stop the program.

#include "ProcessorLinkTestSupport.h"

#include "processor/HostParameter.h"

#include <cmath>
#include <limits>
#include <thread>

namespace varnix::test
{
namespace
{
/** What JUCE's wrapper hears of the processor's parameters (its controller is such a
    listener): the edits and gestures that reach the host. */
struct HostSide final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        calls.add ("value " + juce::String (index) + " " + juce::String (value));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        calls.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        calls.add ("end " + juce::String (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The VST3 wrapper of the bundles asks the host to read every value back for it.
        if (details.parameterInfoChanged)
            calls.add ("read values");
    }

    juce::StringArray calls;
};

using HostParameterValues = ProcessorLinkTest;

const float badValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

/** Hands every host parameter of the processor each bad value on a thread of its own, as the
    audio thread's parameter changes do, and checks what it keeps; the message thread's
    report follows each. `unchanged` checks what else must stay as it was. */
void sendBadValues (VarnixAudioProcessor& processor, const std::function<void()>& unchanged)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* hostParameter = dynamic_cast<HostParameter*> (parameter);
        ASSERT_NE (hostParameter, nullptr);

        for (const auto bad : badValues)
        {
            SCOPED_TRACE (parameter->getName (100) + " = " + juce::String (bad));
            const auto value = parameter->getValue();
            const auto text = parameter->getCurrentValueAsText();
            ASSERT_TRUE (std::isfinite (value));

            std::thread audio ([parameter, bad] { parameter->setValueNotifyingHost (bad); });
            audio.join();

            EXPECT_EQ (parameter->getValue(), value);
            EXPECT_EQ (parameter->getCurrentValueAsText(), text);
            // A host that asks for the text of the value it sent gets the kept one's.
            EXPECT_EQ (parameter->getText (bad, 100), text);
            EXPECT_TRUE (hostParameter->hasKeptValue());
            unchanged();

            // The message thread has the host read the value it kept: no gesture, no edit
            // a host recording automation would take for the user's.
            HostSide host;
            processor.addListener (&host);
            processor.drainRequests();
            processor.removeListener (&host);
            EXPECT_EQ (host.calls, juce::StringArray ({ "read values" }));
            EXPECT_FALSE (hostParameter->hasKeptValue());
            EXPECT_EQ (parameter->getValue(), value);
            unchanged();
        }
    }
}
} // namespace

TEST_F (HostParameterValues, TheMaxEditionKeepsItsDeviceIdAndPatternAndItsLink)
{
    connectAndEnable();
    auto& p = *processor;
    p.storePattern (4, false);
    p.countFilledPatterns();
    auto* pattern = p.getParameterState().getParameter ("pattern");
    pattern->setValueNotifyingHost (pattern->convertTo0to1 (4.0f));
    p.drainRequests();
    ASSERT_EQ (p.getCurrentPattern(), 4);
    ASSERT_EQ (p.getPatternParameter ("deviceid"), deviceId);
    ASSERT_TRUE (p.getDeviceSession().isLinkConnected());
    const auto sentBefore = peer->numElements();

    sendBadValues (p,
                   [&]
                   {
                       EXPECT_EQ (p.getPatternParameter ("deviceid"), deviceId);
                       EXPECT_EQ (p.getPatternParameter ("pattern"), 4);
                       EXPECT_EQ (p.getCurrentPattern(), 4);
                       EXPECT_TRUE (p.getDeviceSession().isLinkConnected());
                   });

    // Nothing went to the device for it: no connection made again, no pattern sent.
    EXPECT_EQ (receivedBeforeMarker (sentBefore), juce::StringArray()) << "sent for a value that is no number";
}

TEST_F (HostParameterValues, TheStandaloneEditionKeepsItsPatternEvenWhenTheParameterNeverMovedBefore)
{
    VarnixAudioProcessor p (VarnixAudioProcessor::Edition::standalone);
    // The editor moved the engine to pattern 2; the host's "pattern" still holds 1, and no
    // host value ever reached it. A kept value is no reason to load pattern 1.
    p.storePattern (2, false);
    p.loadPattern (2);
    ASSERT_EQ (p.getCurrentPattern(), 2);
    ASSERT_EQ (p.getPatternParameter ("pattern"), 1);

    sendBadValues (p,
                   [&]
                   {
                       EXPECT_EQ (p.getPatternParameter ("pattern"), 1);
                       EXPECT_EQ (p.getCurrentPattern(), 2);
                   });
}

TEST_F (HostParameterValues, ADrainAsksTheHostOnceForAllKeptValuesAndNotAgainWithoutANewOne)
{
    VarnixAudioProcessor p (VarnixAudioProcessor::Edition::standalone);

    // A lane that sends NaN every block, to every parameter, between two drains.
    std::thread audio (
        [&p]
        {
            for (int block = 0; block < 3; ++block)
                for (auto* parameter : p.getParameters())
                    parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        });
    audio.join();

    // What the message thread tells the host (the wrapper keeps the audio thread's own
    // notices of the values it hands over from the host).
    HostSide host;
    p.addListener (&host);
    p.drainRequests();
    EXPECT_EQ (host.calls, juce::StringArray ({ "read values" }));

    host.calls.clear();
    p.drainRequests();
    EXPECT_EQ (host.calls, juce::StringArray()) << "asked again without a new value";
    p.removeListener (&host);
}

/** What the message thread's next drain tells the host. */
juce::StringArray drainedCalls (VarnixAudioProcessor& p)
{
    HostSide host;
    p.addListener (&host);
    p.drainRequests();
    p.removeListener (&host);
    return host.calls;
}

TEST_F (HostParameterValues, ARestoreAfterABadValueIsTheOnlyReport)
{
    // The host reads every value back after a restore (a VST3 host through the controller,
    // on its own thread, right after the state): a value kept before it adds no report.
    VarnixAudioProcessor p (VarnixAudioProcessor::Edition::standalone);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    auto* pattern = p.getParameterState().getParameter ("pattern");

    std::thread audio ([pattern] { pattern->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); });
    audio.join();

    p.setStateInformation (chunk.getData(), (int)chunk.getSize());
    EXPECT_FALSE (drainedCalls (p).contains ("read values"));

    // After it, a bad value is a cause of its own again.
    std::thread again ([pattern] { pattern->setValueNotifyingHost (std::numeric_limits<float>::infinity()); });
    again.join();
    EXPECT_EQ (drainedCalls (p), juce::StringArray ({ "read values" }));
}
} // namespace varnix::test

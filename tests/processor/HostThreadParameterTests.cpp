// Host parameter callbacks on a thread of the host's own. Under JUCE's Linux VST3
// wrapper the host builds the processor on such a thread and calls parameters back
// on it, while the processor's timers (link follow-up, device sends of audio-thread
// loads, listener delivery) run on JUCE's message thread. Device sends made on the
// host's thread would then race the timers' sends; only JUCE's message thread may do
// that work directly.

#include "ProcessorTestSupport.h"

#include <thread>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Notes the thread of every pattern send as well as the send itself. */
class ThreadRecordingLink : public RecordingDeviceLink
{
public:
    ThreadRecordingLink (juce::StringArray& log, std::vector<juce::Thread::ThreadID>& threadLog)
        : RecordingDeviceLink (log), threads (threadLog)
    {
    }

    void sendPatternBlock (int slot, bool skipStore, const float* cells, int numCells) override
    {
        threads.push_back (juce::Thread::getCurrentThreadId());
        RecordingDeviceLink::sendPatternBlock (slot, skipStore, cells, numCells);
    }

    void sendPatternControl (const int* patterns, int count) override
    {
        threads.push_back (juce::Thread::getCurrentThreadId());
        RecordingDeviceLink::sendPatternControl (patterns, count);
    }

private:
    std::vector<juce::Thread::ThreadID>& threads;
};

class HostThreadParameterTest : public ProcessorTest
{
};
} // namespace

TEST_F (HostThreadParameterTest, PatternChangeOnTheThreadThatBuiltTheProcessorSendsOnlyFromTheMessageThread)
{
    const auto messageThread = juce::Thread::getCurrentThreadId();
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    std::vector<juce::Thread::ThreadID> sendThreads;

    std::thread builder (
        [&]
        {
            processor = std::make_unique<VarnixAudioProcessor> (Edition::maxForLive);
            processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<ThreadRecordingLink> (sent, sendThreads));
            processor->getDeviceSession().setLinkStateForTesting (true, 61, 1, true);
        });
    builder.join();

    auto& p = *processor;
    p.storePattern (1, false);
    p.storePattern (5, false);
    p.countFilledPatterns();
    ASSERT_EQ ((int)p.getSequencerConfig().patternNumber, 1);

    // An edit of pattern 1, so switching away stores it first and sends it to the device.
    set ("1k4", 21);
    ASSERT_TRUE (p.isPatternModified (1));

    sent.clear();
    sendThreads.clear();

    std::thread host (
        [&]
        {
            auto* parameter = p.getParameterState().getParameter ("pattern");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (5.0f));
        });
    host.join();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 5);
    EXPECT_TRUE (sendThreads.empty()) << "sent on the host's thread: " << sent.joinIntoString (" | ");

    // The message thread's follow-up sends the stored pattern.
    p.drainRequests();

    EXPECT_TRUE (sent.size() > 0 && sent[0].startsWith ("pattern block 1 ")) << sent.joinIntoString (" | ");
    ASSERT_FALSE (sendThreads.empty());
    for (const auto thread : sendThreads)
        EXPECT_EQ (thread, messageThread);
}

TEST_F (HostThreadParameterTest, PatternChangeOnAHostThreadLeavesTheKeyboardToTheNextBlock)
{
    auto& p = makeReadyProcessor();

    set ("rootnote", 62);
    p.getKeyboardState().applyPendingChanges();
    p.storePattern (5, false);
    set ("rootnote", 60);
    p.getKeyboardState().applyPendingChanges();
    p.countFilledPatterns();
    ASSERT_EQ (p.getKeyboardState().getRootNote(), 60);

    std::thread host (
        [&]
        {
            auto* parameter = p.getParameterState().getParameter ("pattern");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (5.0f));
        });
    host.join();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 5);
    EXPECT_EQ ((int)p.getSequencerConfig().rootNote.get(), 62);
    // The audio thread owns the keyboard's tables; a host's thread must not rebuild them.
    EXPECT_EQ (p.getKeyboardState().getRootNote(), 60);

    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);

    EXPECT_EQ (p.getKeyboardState().getRootNote(), 62);
}

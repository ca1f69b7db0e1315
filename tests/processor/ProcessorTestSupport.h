/*
 * Gives each processor test a data directory of its own, a processor built on request and a text
 * log of what that processor sends to its device. makeProcessor puts a recording link into the
 * device session, and the link turns each message into one line of `sent`, so tests compare
 * strings. The state and block helpers act on the processor made last and need a make call first.
 * Cell vectors from the engine and the pattern store share one index order and compare directly.
 */
#pragma once

#include "platform/EnvironmentVariables.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/EngineValueAccess.h"
#include "state/StoredValues.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace varnix::test
{
/** Records every send the processor lets through, one line per message. */
class RecordingDeviceLink : public DeviceLink
{
public:
    explicit RecordingDeviceLink (juce::StringArray& log) : sent (log) {}

    void sendMessage (const juce::String& category, const juce::String& command) override
    {
        sent.add (category + " " + command);
    }
    void sendMessage (const juce::String& category, const juce::String& command, int value) override
    {
        sent.add (category + " " + command + " " + juce::String (value));
    }
    void sendStorePreset (const juce::String& name, int index, float value) override
    {
        // This overload has no base argument, so the line ends in a fixed 100; the int overload
        // below writes the base it is given.
        sent.add ("storepreset " + name + " " + juce::String (index) + " " + juce::String (value) + " 100");
    }
    void sendStorePreset (const juce::String& name, int index, const juce::String& text) override
    {
        sent.add ("storepreset " + name + " " + juce::String (index) + " \"" + text + "\" 100");
    }
    void sendStorePreset (const juce::String& name, int index, int value, int base) override
    {
        sent.add ("storepreset " + name + " " + juce::String (index) + " " + juce::String (value) + " " +
                  juce::String (base));
    }
    void sendAutomationMode (int track, int code) override
    {
        sent.add ("mapping automationMode " + juce::String (track) + " " + juce::String (code));
    }
    void sendPatternBlock (int slot, bool skipStore, const float* cells, int numCells) override
    {
        // Only the first cell's value is logged, so numCells must be at least 1. Slot 2 with
        // skipStore, 5 cells and a first cell of 0.5 gives "pattern block 2 skipstore 5 cells
        // patternno 0.5".
        sent.add ("pattern block " + juce::String (slot) + (skipStore ? " skipstore " : " ") +
                  juce::String (numCells) + " cells patternno " + juce::String (cells[0]));
    }
    void sendDeletePattern (int slot) override { sent.add ("pattern delete " + juce::String (slot)); }
    void sendPatternControl (const int* patterns, int count) override
    {
        juce::String line ("patterncontrol");
        for (int i = 0; i < count; ++i)
            line << " " << patterns[i];
        sent.add (line);
    }

private:
    juce::StringArray& sent;
};

/** A processor of its own per test, on a message thread, with a data root of its
    own. The test program runs as if loaded by Live (see ProcessorTestSupport.cpp). */
class ProcessorTest : public ::testing::Test
{
protected:
    using Edition = VarnixAudioProcessor::Edition;

    ProcessorTest()
    {
        dataRoot.createDirectory();
        platform::setEnvironmentVariable (platform::dataRootVariable, dataRoot.getFullPathName());
    }

    ~ProcessorTest() override
    {
        // The processor goes first, while its data root and the variable naming it still exist.
        processor.reset();
        platform::removeEnvironmentVariable (platform::dataRootVariable);
        dataRoot.deleteRecursively();
    }

    VarnixAudioProcessor& makeProcessor (Edition edition = Edition::maxForLive)
    {
        // A second call destroys the previous processor, so references from an earlier call
        // dangle; `sent` keeps its old lines.
        processor = std::make_unique<VarnixAudioProcessor> (edition);
        // The link arrives after construction, so nothing sent by the constructor reaches the log.
        processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<RecordingDeviceLink> (sent));
        return *processor;
    }

    /** Live, connected, a device newer than version 60 with an id, editor answered. */
    VarnixAudioProcessor& makeReadyProcessor()
    {
        auto& p = makeProcessor();
        p.getDeviceSession().setLinkStateForTesting (true, 61, 1, true);
        return p;
    }

    void set (const juce::Identifier& id, const juce::var& value)
    {
        processor->getStateTree().setProperty (id, value, processor->getUndoManager());
    }

    void set (const char* id, const juce::var& value) { set (juce::Identifier (id), value); }

    juce::var get (const char* id) const
    {
        // A missing property comes back as a void var, which reads as 0: an expected 0 does not
        // prove that the property exists.
        return processor->getStateTree().getProperty (juce::Identifier (id));
    }

    /** The engine's value of every cell in stored form. */
    static std::vector<float> engineCells (const SequencerConfig& config)
    {
        std::vector<float> cells;
        for (int c = 0; c < PatternBlock::numCells; ++c)
            cells.push_back (getCellValue (config, c));
        return cells;
    }

    // To compare two instances, take the first one's vector before making the second.
    std::vector<float> blockCells (int block) const
    {
        std::vector<float> cells;
        for (int c = 0; c < PatternBlock::numCells; ++c)
            cells.push_back (processor->getPatternStore().get (block, c));
        return cells;
    }

    static juce::String cellName (int c)
    {
        return PatternSlotTable::get().cell (c).identifier.toString() + " (cell " + juce::String (c) + ")";
    }

    // Declared first and so destroyed last: JUCE's message manager outlives the processor.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-processor-state-test-" + juce::Uuid().toString());
    // Declared before the processor, whose link holds a reference to this list.
    juce::StringArray sent;
    std::unique_ptr<VarnixAudioProcessor> processor;
};
} // namespace varnix::test

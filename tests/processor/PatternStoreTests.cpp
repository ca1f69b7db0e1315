/*
 * Exercises storing, loading, clearing and comparing patterns, which are kept as numbered blocks
 * of float cells. An edit goes from the state tree into the engine, a store writes the engine's
 * values in their stored form into a block, and a load brings a block back into the engine; the
 * tree follows later, by a refresh. Beside the user patterns there are blocks for the defaults,
 * the edit copy and the snapshot used by comparisons. User patterns are stored just with a ready
 * device or in the standalone edition, so a test has to pick its processor accordingly. The last
 * test leaves the processor out and runs a writer and a loader against the bank on two threads.
 */
#include "ProcessorTestSupport.h"

#include "processor/PatternBank.h"
#include "state/AppSettings.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>

#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
using PatternStoreTest = ProcessorTest;

// These are cells 0, 1 and 2 of a block. They describe the pattern rather than its sound, so
// comparisons skip them, and loops over the musical cells start at 3.
const juce::Identifier patternNoId ("patternno");
const juce::Identifier versionId ("version");
const juce::Identifier layoutId ("layout");

/** A value that survives the stored form of its cell unchanged. */
juce::var randomValueFor (const CellInfo& info, juce::Random& random)
{
    // The upper end of a juce range is exclusive: { -12, 13 } gives -12 to 12 and { -2, 8 } gives
    // -2 to 7. Whole numbers inside the form's range come back from a store and load without
    // rounding or clamping, which lets the tests compare exactly.
    switch (info.storedForm)
    {
    case StoredForm::flag:
        return random.nextBool();
    case StoredForm::transpose:
        return random.nextInt ({ -12, 13 });
    case StoredForm::octave:
        return random.nextInt ({ -2, 8 });
    // The remaining forms share 0 to 16, so a form that cannot carry those values unchanged needs
    // a case of its own.
    default:
        return random.nextInt ({ 0, 17 });
    }
}

/** Edits about a third of the pattern values through the state tree. */
void editRandomly (VarnixAudioProcessor& p, int seed)
{
    // A fixed seed repeats the same edits on every run, while two different seeds give a test two
    // different patterns.
    juce::Random random (seed);
    const auto& table = PatternSlotTable::get();

    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        const auto& info = table.cell (c);

        // Cells without an engine field would not reach the engine, an edited pattern number would
        // change which pattern is current, and track options are not stored. The draw comes last,
        // so just the cells that are left use up random numbers.
        if (info.field == EngineField::none || info.field == EngineField::patternNumber ||
            info.field == EngineField::trackOption || random.nextInt (3) != 0)
            continue;

        // The processor listens to the tree, so the engine holds the value when this returns.
        p.getStateTree().setProperty (info.identifier, randomValueFor (info, random), nullptr);
    }
}

TEST_F (PatternStoreTest, StoringWritesThePatternNumberAndTheVersion)
{
    auto& p = makeReadyProcessor();

    p.storePattern (3, false);

    // The pattern number is stored as a hundredth of itself, 3 as 0.03. A number above zero here
    // is what storing leaves and clearing takes away.
    EXPECT_FLOAT_EQ (p.getStoredValue (3, patternNoId), 0.03f);
    EXPECT_FLOAT_EQ (p.getStoredValue (3, versionId), 0.001f);
    EXPECT_TRUE (p.isPatternFilled (3));
    EXPECT_FALSE (p.isPatternFilled (4));
}

TEST_F (PatternStoreTest, LoadingRestoresEveryEngineField)
{
    auto& p = makeReadyProcessor();

    editRandomly (p, 1);
    const auto stored = engineCells (p.getSequencerConfig());
    // A copy by value; the second round of edits changes the processor's own config.
    const SequencerConfig storedConfig (p.getSequencerConfig());
    p.storePattern (3, false);

    editRandomly (p, 2);
    // If the second round had changed nothing, the comparison after the load would pass even
    // without a load.
    ASSERT_NE (engineCells (p.getSequencerConfig()), stored);

    p.loadPattern (3);
    const auto loaded = engineCells (p.getSequencerConfig());

    // Cell 0 is left out because it is the pattern number, which the load sets to 3 whatever was
    // current when the values were taken.
    for (int c = 1; c < PatternBlock::numCells; ++c)
    {
        SCOPED_TRACE (cellName (c));
        EXPECT_EQ (loaded[(size_t)c], stored[(size_t)c]);
    }

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 3);
    EXPECT_EQ ((int)p.getSequencerConfig().rootNote, (int)storedConfig.rootNote);
    // The last chord note of the last step and the last value of the last track: a table that is
    // off by one would show at these ends.
    EXPECT_EQ ((int)p.getSequencerConfig().steps[16].chord[11], (int)storedConfig.steps[16].chord[11]);
    EXPECT_EQ ((int)p.getSequencerConfig().automationTracks[7].values[16],
               (int)storedConfig.automationTracks[7].values[16]);
    // The load changes the engine alone and asks for the tree to be refreshed later.
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));
}

TEST_F (PatternStoreTest, TrackOptionsAreNeitherStoredNorLoaded)
{
    auto& p = makeReadyProcessor();
    set ("1w2", 1234);

    p.storePattern (4, false);
    EXPECT_EQ (p.getStoredValue (4, juce::Identifier ("1w2")), 0.0f);

    // Changed after the store, so a load that wrote the stored 0 back would be seen. Track "1w2"
    // is index 1 in the engine, whose tracks count from 0.
    set ("1w2", 77);
    p.loadPattern (4);
    EXPECT_EQ ((int)p.getSequencerConfig().automationTracks[1].option, 77);
}

TEST_F (PatternStoreTest, ModifiedTestSeesALockFlagAndIgnoresTheFirstThreeCells)
{
    auto& p = makeReadyProcessor();
    p.storePattern (3, false);
    // The starting point has to be unmodified, otherwise the later result could not be put down to
    // the lock flag.
    ASSERT_FALSE (p.isPatternModified (3));

    // All three are moved away from what the store wrote, which would make the pattern modified if
    // they were compared.
    p.setStoredValue (3, patternNoId, 0.09f);
    p.setStoredValue (3, versionId, 0.5f);
    p.setStoredValue (3, layoutId, 0.02f);
    EXPECT_FALSE (p.isPatternModified (3));

    set ("2q5", true);
    EXPECT_TRUE (p.isPatternModified (3));
}

TEST_F (PatternStoreTest, APatternHoldingWhatNoEditMadeIsNotModifiedByItsLoad)
{
    // A stored pattern may hold what no edit of this instance wrote: -1 in "setscalenotes"
    // and "setpitchrange" (the default the Max device keeps there), a device's track options,
    // values a stored file or another version left outside a field's range, between two steps
    // of its stored form, or no number at all. Loaded and left alone, the pattern is not
    // modified: no comparer stores it (a pattern switch on the audio thread, leaving the
    // editor, a host's save), and its cells stay as they were, bit for bit. An edit after the
    // load still counts.
    struct Case
    {
        const char* name;
        std::function<float (const CellInfo&)> valueFor; // the cell's new value; NaN-free
                                                         // cells keep theirs when it gives 0 back
        bool allEngineCells;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "-1 in setscalenotes and setpitchrange", [] (const CellInfo&) { return -1.0f; }, false },
        { "5 in setscalenotes, NaN in setpitchrange",
          [nan] (const CellInfo& info) { return info.identifier == StateIds::setScaleNotes ? 5.0f : nan; }, false },
        { "every engine cell 2.5 (above every range)", [] (const CellInfo&) { return 2.5f; }, true },
        { "every engine cell -3 (below every range)", [] (const CellInfo&) { return -3.0f; }, true },
        { "every engine cell between two steps", [] (const CellInfo&) { return 0.123457f; }, true },
        { "every engine cell NaN", [nan] (const CellInfo&) { return nan; }, true },
        { "every engine cell 1e30", [] (const CellInfo&) { return 1e30f; }, true },
    };

    const auto& table = PatternSlotTable::get();
    // Compares bytes, because NaN is unequal to itself and == would report a change in a cell
    // nobody touched. The sizes are checked first, so memcmp stays inside both vectors.
    const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b)
    { return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The standalone edition stores without a device, so a pattern wrongly taken as modified
        // really would be written over and show up below.
        auto& p = makeProcessor (Edition::standalone);
        editRandomly (p, 7);
        p.storePattern (3, false);

        for (int cell = 3; cell < PatternBlock::numCells; ++cell)
        {
            const auto& info = table.cell (cell);
            // Cells that a load does not bring into the engine get the odd value in every case,
            // the others just where the case asks for all engine cells.
            const bool leftAlone = info.field == EngineField::none || info.field == EngineField::trackOption;
            if (leftAlone || c.allEngineCells)
                p.getPatternStore().set (3, cell, c.valueFor (info));
        }

        // Taken after the odd values are in, so it is the state that the comparison and the switch
        // must leave alone.
        const auto stored = blockCells (3);
        p.loadPattern (3);
        EXPECT_FALSE (p.isPatternModified (3));

        // A switch on the audio thread stores a modified pattern before it loads the next.
        p.loadPatternFromAudioThread (5);
        EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 5);
        EXPECT_TRUE (sameBits (blockCells (3), stored)) << "the pattern was stored over";

        // An edit after loading it again is one.
        p.loadPattern (3);
        // The load left the tree behind. Without the refresh the flag read below could be the old
        // one, and its opposite might equal what the engine already holds, which would be no edit.
        p.refreshStateTree();
        set ("2q5", !(bool)get ("2q5"));
        EXPECT_TRUE (p.isPatternModified (3));
        // Asking whether a pattern is modified does not store it.
        EXPECT_TRUE (sameBits (blockCells (3), stored));
    }
}

TEST_F (PatternStoreTest, ComparisonsOffTheMessageThreadLeaveTheSnapshotBlockToIt)
{
    // The message thread compares with block 17; a load on the audio thread or on a
    // host's own thread compares at the same time. Were it to write block 17 too, the
    // message thread could read a snapshot half of which is the other thread's.
    auto& p = makeProcessor (Edition::standalone);
    // Stored and then loaded, so pattern 2 is current and equal to its block.
    p.storePattern (2, false);
    p.loadPattern (2);
    // This comparison also fills the snapshot block, so there is a known content to keep.
    ASSERT_FALSE (p.isPatternModified (2));
    const auto messageThreadSnapshot = blockCells (PatternStore::snapshotBlock);

    // Edits the message thread has not compared yet.
    set ("rootnote", 62);
    p.loadPatternFromAudioThread (5);
    EXPECT_EQ (p.getStoredValue (2, StateIds::rootNote), toStoredValue (StateIds::rootNote, 62)); // seen and stored
    EXPECT_EQ (blockCells (PatternStore::snapshotBlock), messageThreadSnapshot);

    set ("rootnote", 64);
    // A host may set the parameter from a thread of its own, so a real second thread does it here,
    // unlike the call above, which runs on the test's thread.
    std::thread host ([&p]
    {
        auto* pattern = p.getParameterState().getParameter ("pattern");
        pattern->setValueNotifyingHost (pattern->convertTo0to1 (7.0f));
    });
    // Joined before anything is read, so the switch has finished and the reads below do not race
    // with it.
    host.join();
    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 7);
    // The first switch made 5 current, so the second edit belongs to pattern 5 and not to 2.
    EXPECT_EQ (p.getStoredValue (5, StateIds::rootNote), toStoredValue (StateIds::rootNote, 64));
    EXPECT_EQ (blockCells (PatternStore::snapshotBlock), messageThreadSnapshot);

    // Unedited, nothing is stored before a load.
    p.loadPatternFromAudioThread (9);
    // Pattern 7 was current and had no edits. A store before the load of 9 would have marked it
    // filled.
    EXPECT_FALSE (p.isPatternFilled (7));
}

TEST_F (PatternStoreTest, ClearingRestoresDefaultsAndKeepsVersionAndLayout)
{
    auto& p = makeReadyProcessor();
    editRandomly (p, 3);
    p.storePattern (6, false);
    // Differs from the 0.001 that storing writes, so a clear that wrote the version anew would be
    // noticed.
    p.setStoredValue (6, versionId, 0.25f);
    p.setStoredValue (6, layoutId, 0.02f);

    p.clearPattern (6);

    const auto cleared = blockCells (6);
    const auto defaults = blockCells (PatternStore::defaultBlock);

    // Clearing sets the pattern number cell to 0, and with that the pattern no longer counts as
    // filled.
    EXPECT_FALSE (p.isPatternFilled (6));
    EXPECT_EQ (cleared[0], 0.0f);
    EXPECT_EQ (cleared[1], 0.25f);
    EXPECT_EQ (cleared[2], 0.02f);

    for (int c = 3; c < PatternBlock::numCells; ++c)
    {
        SCOPED_TRACE (cellName (c));
        EXPECT_EQ (cleared[(size_t)c], defaults[(size_t)c]);
    }
}

TEST_F (PatternStoreTest, TheDefaultBlockHoldsTheDefaultsInStoredForm)
{
    auto& p = makeProcessor();

    struct Row
    {
        const char* id;
        float stored;
    };

    // The divisor depends on the stored form: next pattern 99 becomes 0.99, root note 24 becomes
    // 24 / 127 and octave offset 3 becomes 0.3. A negative default keeps its sign, so -1 becomes
    // -1 / 127.
    const Row rows[] = {
        { "nextpattern", 0.99f },  { "notelength", 0.05f }, { "rootnote", 24.0f / 127.0f },
        { "octave-offset", 0.3f }, { "1a1", 0.02f },        { "1a5", 0.01f },
        { "1u3", 1.0f },           { "1v8", 1.0f },         { "2a16", 1.0f },
        { "1x1", -1.0f / 127.0f }, { "scalenotes", 1.0f },  { "steplengthnoterepeat", 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_FLOAT_EQ (p.getStoredValue (PatternStore::defaultBlock, juce::Identifier (row.id)),
                         row.stored);
    }

    // The blocks start out as copies of the defaults, so loading a pattern that was never stored
    // plays the default pattern.
    for (int block = 0; block < PatternStore::numBlocks; ++block)
    {
        SCOPED_TRACE (block);
        EXPECT_EQ (blockCells (block), blockCells (PatternStore::defaultBlock));
    }

    EXPECT_EQ (p.getFilledPatternCount(), 0);
}

TEST_F (PatternStoreTest, LoadingTheEditBlockKeepsOrSetsThePatternNumber)
{
    auto& p = makeReadyProcessor();
    set ("1k1", 33);
    p.storePattern (PatternStore::editBlock, false);
    set ("1k1", 44);
    // Set by hand to a number that neither load would produce by itself, so a kept number can be
    // told from a written one.
    p.getSequencerConfig().patternNumber.set (7);

    // The edit block is not a user pattern and has no number to give, so the engine stays at 7
    // while its values are replaced. The third argument below supplies the number instead.
    p.loadPattern (PatternStore::editBlock);
    EXPECT_EQ ((int)p.getSequencerConfig().steps[1].velocity, 33);
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 7);

    p.loadPattern (PatternStore::editBlock, false, 5);
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 5);
}

TEST_F (PatternStoreTest, LoadingStoresTheModifiedCurrentPatternFirst)
{
    auto& p = makeReadyProcessor();
    p.loadPattern (2);
    // Both patterns are stored from the same values, so the edit that follows is the sole
    // difference between the engine and pattern 2.
    p.storePattern (2, false);
    p.storePattern (5, false);
    set ("1k4", 21);
    sent.clear();

    // The second argument asks for a modified current pattern to be stored before the load
    // replaces its values in the engine.
    p.loadPattern (5, true);

    EXPECT_FLOAT_EQ (p.getStoredValue (2, juce::Identifier ("1k4")), 21.0f / 127.0f);
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 5);
    // Sent at once here, with no drainRequests in between, unlike a switch made for the audio
    // thread.
    EXPECT_EQ (sent,
               juce::StringArray ({ "pattern block 2 1059 cells patternno 0.02", "patterncontrol 2 5" }));
}

TEST_F (PatternStoreTest, LoadingTheCurrentPatternNeverStoresFirst)
{
    auto& p = makeReadyProcessor();
    p.loadPattern (2);
    p.storePattern (2, false);
    set ("1k4", 21);

    // Loading the current pattern goes back to its stored values. Storing first would write the
    // edit into the very block about to be loaded, and nothing would be undone.
    p.loadPattern (2, true);

    EXPECT_NE (p.getStoredValue (2, juce::Identifier ("1k4")), 21.0f / 127.0f);
    EXPECT_NE ((int)p.getSequencerConfig().steps[4].velocity, 21);
}

TEST_F (PatternStoreTest, StoringWithSendToDeviceSendsThePatternAndDropsTheEditCopy)
{
    auto& p = makeReadyProcessor();
    // A new database stores instant_pattern_save 1, which start-up has read.
    getAppSettings().instantPatternSave.set (false);

    p.storePattern (3, true);

    // Storing with the send argument updates the count by itself; no countFilledPatterns is needed
    // here.
    EXPECT_EQ (p.getFilledPatternCount(), 1);
    // The order counts too: the stored block, the list of filled patterns, then the message that
    // drops the edit copy.
    EXPECT_EQ (sent, juce::StringArray ({ "pattern block 3 1059 cells patternno 0.03", "patterncontrol 3",
                                          "pattern delete 108" }));
}

// One way for the device link not to be ready. The rows depart in a single value from a live host
// with version 61 and device id 1, so no row can pass because of another condition.
struct NotReadyRow
{
    const char* name;
    HostKind hostKind;
    int deviceVersion, deviceId;
};

class WithoutAReadyDevice : public ProcessorTest, public ::testing::WithParamInterface<NotReadyRow>
{
};

TEST_P (WithoutAReadyDevice, UserPatternsWaitButTheEditAndSnapshotBlocksAreWritten)
{
    const auto& row = GetParam();
    auto& p = makeProcessor();
    p.setHostKindForTesting (row.hostKind);
    p.getDeviceSession().setLinkStateForTesting (true, row.deviceVersion, row.deviceId, true);
    // If the link were ready, the stores below would succeed for a reason that has nothing to do
    // with the row.
    ASSERT_FALSE (p.getDeviceSession().isDeviceLinkReady());

    set ("1k2", 55);
    // The store is refused as a whole: neither the filled mark nor the values reach the block.
    p.storePattern (3, true);
    EXPECT_FALSE (p.isPatternFilled (3));
    EXPECT_NE (p.getStoredValue (3, juce::Identifier ("1k2")), 55.0f / 127.0f);

    p.storePattern (PatternStore::editBlock, false);
    EXPECT_FLOAT_EQ (p.getStoredValue (PatternStore::editBlock, juce::Identifier ("1k2")), 55.0f / 127.0f);

    // The modified test takes its snapshot regardless.
    EXPECT_TRUE (p.isPatternModified (PatternStore::defaultBlock));
    EXPECT_FLOAT_EQ (p.getStoredValue (PatternStore::snapshotBlock, juce::Identifier ("1k2")),
                     55.0f / 127.0f);

    // Not stored first, but the load happens.
    p.loadPattern (1);
    set ("1k2", 66);
    // The edit to 66 is lost: pattern 1 cannot be stored without a ready device, and the load does
    // not wait for one.
    p.loadPattern (4, true);
    EXPECT_FALSE (p.isPatternFilled (1));
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 4);
    EXPECT_TRUE (sent.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (PatternStoreTest, WithoutAReadyDevice,
                          ::testing::Values (NotReadyRow { "max", HostKind::max, 61, 1 },
                                             NotReadyRow { "otherHost", HostKind::other, 61, 1 },
                                             NotReadyRow { "oldDevice", HostKind::live, 60, 1 },
                                             NotReadyRow { "noDeviceId", HostKind::live, 61, 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PatternStoreTest, InvalidNumbersAreIgnored)
{
    auto& p = makeReadyProcessor();
    const auto before = blockCells (PatternStore::defaultBlock);
    const auto engineBefore = engineCells (p.getSequencerConfig());

    // One number below the first block and three beyond the last. The calls have to return without
    // touching a block, the engine or the device.
    for (int bad : { -1, 19, 100, 1000 })
    {
        SCOPED_TRACE (bad);
        p.storePattern (bad, true);
        p.clearPattern (bad);
        p.loadPattern (bad, true);
        EXPECT_FALSE (p.isPatternModified (bad));
        EXPECT_FALSE (p.isPatternFilled (bad));
        // Reading outside the store gives 0 rather than a value from a neighbouring block.
        EXPECT_EQ (p.getStoredValue (bad, juce::Identifier ("rootnote")), 0.0f);
        p.setStoredValue (bad, juce::Identifier ("rootnote"), 0.5f);
    }

    EXPECT_EQ (engineCells (p.getSequencerConfig()), engineBefore);
    // Compares all blocks, since a wrong index could have written into any of them.
    for (int block = 0; block < PatternStore::numBlocks; ++block)
        EXPECT_EQ (blockCells (block), before);
    EXPECT_TRUE (sent.isEmpty());
}

TEST_F (PatternStoreTest, StandaloneEditionStoresWithoutADevice)
{
    auto& p = makeProcessor (Edition::standalone);
    // This host kind keeps the link from being ready in the rows above; the standalone edition
    // stores regardless.
    p.setHostKindForTesting (HostKind::other);
    set ("1k2", 55);

    p.storePattern (3, true);

    EXPECT_TRUE (p.isPatternFilled (3));
    EXPECT_EQ (p.getFilledPatternCount(), 1);
    // The send argument was true, but this edition has no device to send to.
    EXPECT_TRUE (sent.isEmpty());
}

TEST_F (PatternStoreTest, RefreshWritesTheEngineIntoTheTreeWithoutTheListener)
{
    auto& p = makeReadyProcessor();
    editRandomly (p, 5);
    p.storePattern (8, false);
    // A cleared edit block holds the defaults, so loading it resets the engine without touching
    // pattern 8.
    p.clearPattern (PatternStore::editBlock);
    p.loadPattern (PatternStore::editBlock); // engine back to the defaults, tree not yet
    p.loadPattern (8);

    // Notes what a refresh writes: the values "loadingpattern" passes through, in order, and how
    // often the two triggers change.
    struct Listener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
        {
            if (id == juce::Identifier ("loadingpattern"))
                loadingValues.add ((int)tree.getProperty (id));
            if (id == juce::Identifier ("2b3") || id == juce::Identifier ("2c3"))
                ++triggerChanges;
        }
        juce::Array<int> loadingValues;
        int triggerChanges = 0;
    } observer;

    // The triggers only change from a refresh that finds them at 1.
    p.refreshStateTree();
    // Added after the first refresh, so just the second one is recorded.
    p.getStateTree().addListener (&observer);
    const auto engineBefore = engineCells (p.getSequencerConfig());
    // With tracking on, an edit that reached the processor would set the edit time. It is still 0
    // afterwards, which shows that the refresh kept the processor's listener out.
    p.getEditStamps().patternEditTracking = true;

    p.refreshStateTree();

    // The observer is a local object and the tree holds a pointer to it, so it has to be removed
    // before the test ends.
    p.getStateTree().removeListener (&observer);

    // The flag goes to 1 before the values are written and back to 0 after them, so a listener can
    // tell a refresh from an edit.
    EXPECT_EQ (observer.loadingValues, juce::Array<int> ({ 1, 0 }));
    EXPECT_EQ (observer.triggerChanges, 4); // "2b3" and "2c3", each to 0 and to 1
    EXPECT_EQ (engineCells (p.getSequencerConfig()), engineBefore);
    EXPECT_EQ (p.getEditStamps().patternEditTime.load(), 0); // the processor did not hear the writes
    EXPECT_EQ ((int)get ("patternno"), 8);

    const auto& table = PatternSlotTable::get();
    for (int c = 3; c < PatternBlock::numCells; ++c)
    {
        const auto& info = table.cell (c);
        if (info.field == EngineField::none || info.field == EngineField::trackOption)
            continue;

        SCOPED_TRACE (cellName (c));
        // Tree and engine hold different types, so they are compared in the stored form, which
        // both can be turned into.
        EXPECT_EQ (toStoredForm (info.storedForm, p.getStateTree().getProperty (info.identifier)),
                   getCellValue (p.getSequencerConfig(), c));
    }
}
} // namespace

namespace
{
// The defaults are played under the current number, so pattern 4 stays current while its values
// are replaced. A later store would therefore put the defaults into pattern 4.
TEST_F (PatternStoreTest, LoadingTheDefaultPatternKeepsThePatternNumber)
{
    auto& p = makeReadyProcessor();
    p.loadPattern (4);
    p.storePattern (4, false);
    set ("1k9", 12);
    set ("rootnote", 50);

    p.loadDefaultPattern();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 4);
    EXPECT_EQ ((int)p.getSequencerConfig().rootNote, 24);
    for (int c = 3; c < PatternBlock::numCells; ++c)
    {
        const auto& info = PatternSlotTable::get().cell (c);
        if (info.field == EngineField::none || info.field == EngineField::trackOption)
            continue;

        SCOPED_TRACE (cellName (c));
        // Compared exactly: the defaults must pass through the engine's own types and back without
        // rounding.
        EXPECT_EQ (getCellValue (p.getSequencerConfig(), c), p.getPatternStore().get (PatternStore::defaultBlock, c));
    }

    // The modified pattern 4 was stored first.
    EXPECT_FLOAT_EQ (p.getStoredValue (4, juce::Identifier ("1k9")), 12.0f / 127.0f);
}

TEST_F (PatternStoreTest, AValueForAllPatterns)
{
    auto& p = makeReadyProcessor();
    const juce::Identifier id ("1x2");
    p.storePattern (3, false);
    p.storePattern (7, false);
    sent.clear();

    // False leaves filled patterns alone, and the 0 excludes no pattern. Patterns 1 and 16 are the
    // two ends of the range.
    p.setStoredValueInAllPatterns (id, 0.5f, false, 0);
    EXPECT_EQ (p.getStoredValue (1, id), 0.5f);
    EXPECT_EQ (p.getStoredValue (16, id), 0.5f);
    EXPECT_NE (p.getStoredValue (3, id), 0.5f);
    EXPECT_NE (p.getStoredValue (7, id), 0.5f);
    EXPECT_TRUE (sent.isEmpty());

    // True includes the filled patterns, except the one given last, so 7 keeps its value while 3
    // changes.
    p.setStoredValueInAllPatterns (id, 0.25f, true, 7);
    EXPECT_EQ (p.getStoredValue (1, id), 0.25f);
    EXPECT_EQ (p.getStoredValue (3, id), 0.25f);
    EXPECT_NE (p.getStoredValue (7, id), 0.25f);
    // The empty patterns changed too, but just the filled one is sent to the device.
    EXPECT_EQ (sent, juce::StringArray ({ "pattern block 3 skipstore 1059 cells patternno 0.03" }));
}
} // namespace

//==============================================================================
// A block written whole (a host restore on the message thread) and loads on another
// thread (a mapped switch, a pattern end, a host's "pattern" on the audio thread).

namespace
{
// Loading a block reports the root note and the scale mask to a follower. This one ignores both,
// as the test looks at the engine alone.
struct NoKeyboard : PatternBank::KeyboardFollower
{
    void rootNoteApplied (int) noexcept override {}
    void scaleMaskApplied (int) noexcept override {}
};
} // namespace

TEST (PatternBankWholeBlocks, ALoadWhileABlockIsWrittenSeesItBeforeOrAfterNeverBetween)
{
    // Declared before the bank that works on it, so it is destroyed after the bank.
    SequencerConfig engine;
    PatternBank bank (engine);

    // Builds a whole block from three numbers. The velocity goes into all the steps, so cells far
    // apart in the block belong together and a half-written block shows as a mismatch.
    auto version = [] (int rootNote, int octaveOffset, int velocity)
    {
        std::vector<float> cells ((size_t)PatternStore::numCells, 0.0f);
        cells[(size_t)slotOffsetFor (StateIds::rootNote)] = toStoredValue (StateIds::rootNote, rootNote);
        cells[(size_t)slotOffsetFor (StateIds::octaveOffset)] = toStoredValue (StateIds::octaveOffset, octaveOffset);
        for (int step = 1; step <= stepCount; ++step)
            cells[(size_t)slotOffsetFor (familyMember (Family::stepVelocity, step))] =
                toStoredValue (familyMember (Family::stepVelocity, step), velocity);
        return cells;
    };
    const auto a = version (40, 3, 40);
    const auto b = version (50, 5, 90);
    // Written before the loader starts. Otherwise an early load would find neither version and
    // count as mixed.
    bank.writeBlock (5, a.data(), PatternStore::numCells);

    std::atomic<bool> stop { false };
    std::atomic<int> loads { 0 };
    std::atomic<int> mixed { 0 };

    std::thread loader (
        [&]
        {
            NoKeyboard none;
            while (!stop.load())
            {
                // False means that the load met a write and gave up. The engine is not examined
                // then, and the load is not counted.
                if (!bank.applyToEngine (5, none))
                    continue;

                // The root note decides which version to expect and the other values must agree:
                // 40 together with octave offset 5 would be a mixture. This thread alone writes
                // the engine, so reading it here needs no lock.
                const bool isA = engine.rootNote.get() == 40;
                bool consistent = engine.octaveOffset.get() == (isA ? 3 : 5) && engine.rootNote.get() == (isA ? 40 : 50);
                for (int step = 1; step <= stepCount; ++step)
                    consistent = consistent && engine.steps[step].velocity.get() == (isA ? 40 : 90);
                if (!consistent)
                    mixed.fetch_add (1);
                // Counted after the check, so the writer waits for loads whose result is already
                // in.
                loads.fetch_add (1);
            }
        });

    // Progress, not time: writes come in bursts that loads overlap; after each burst the
    // writer waits for one more finished load, so loads cannot starve however slowly the
    // loader runs (under a sanitizer nearly every load would otherwise meet a write and
    // give up).
    constexpr int bursts = 200, writesPerBurst = 10;
    for (int burst = 0; burst < bursts; ++burst)
    {
        // The version changes with each write inside a burst. Burst 0 ends on a and burst 1 on b,
        // so the loads between bursts meet both versions as well.
        for (int i = 0; i < writesPerBurst; ++i)
            bank.writeBlock (5, ((burst + i) % 2 == 0 ? b : a).data(), PatternStore::numCells);

        const auto before = loads.load();
        while (loads.load() == before)
            std::this_thread::yield();
    }

    stop = true;
    // The loader uses locals of this test by reference, so it has to end before they go and before
    // the counts are read.
    loader.join();
    EXPECT_EQ (mixed.load(), 0) << loads.load() << " loads";
}

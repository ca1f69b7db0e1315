// The process-wide step clipboard: what clearing leaves, and the listener protocol.

#include "editor/steps/Clipboard.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace
{
// Records each call and then runs an optional hook. It does not register itself, so a test can
// choose when it joins and leaves the list.
struct RecordingListener : ClipBoardBase
{
    explicit RecordingListener (juce::String nameToUse) : name (std::move (nameToUse)) {}

    void clipboardChanged (int type, int flag, const juce::String& text) override
    {
        // The call is stored before the hook runs, so a listener that removes itself in the hook
        // still shows that call. The text is stored as a value, so emptying the clipboard's text
        // later does not change the record.
        calls.push_back ({ type, flag, text });
        if (onCall)
            onCall (type);
    }

    juce::String getClipboardSourceName() override { return name; }

    struct Call
    {
        int type, flag;
        juce::String text;
    };
    juce::String name;
    std::vector<Call> calls;
    std::function<void (int)> onCall;

    std::vector<int> types() const
    {
        std::vector<int> result;
        for (const auto& call : calls)
            result.push_back (call.type);
        return result;
    }
};

/** Registers a listener for the test's lifetime, as the master row and automation rows do in
    their constructors and destructors. */
struct Registered : RecordingListener
{
    explicit Registered (juce::String n) : RecordingListener (std::move (n)) { Clipboard::addListener (this); }
    // Removal happens here, while the base's name and recorded calls still exist. Rows local to a
    // test are gone before TearDown() counts the listeners.
    ~Registered() override { Clipboard::removeListener (this); }
};

// The order in which clearAll() announces the types. It is not numeric: 9 comes second and 2 last.
const std::vector<int> escapeOrder { 1, 9, 3, 4, 5, 6, 7, 8, 2 };

class ClipboardTest : public ::testing::Test
{
protected:
    // The listener list is process-wide, so a listener left behind would also be called in later
    // tests. A failure here skips the test body.
    void SetUp() override { ASSERT_EQ (Clipboard::getNumListeners(), 0) << "a test left a listener behind"; }
    void TearDown() override { EXPECT_EQ (Clipboard::getNumListeners(), 0); }
};
} // namespace

TEST_F (ClipboardTest, EscapeTellsEveryRowTheNineTypesInOrderWithFlagOneAndEmptyTexts)
{
    Registered masterRow ("sequencer_1"), track1 ("automationrow_1_1"), track2 ("automationrow_2_1");

    Clipboard::clearAll();

    for (auto* row : { &masterRow, &track1, &track2 })
    {
        EXPECT_EQ (row->types(), escapeOrder) << row->name;
        for (const auto& call : row->calls)
        {
            EXPECT_EQ (call.flag, 1);
            EXPECT_TRUE (call.text.isEmpty());
        }
    }
}

TEST_F (ClipboardTest, ListenersAreCalledFromTheLastAddedToTheFirst)
{
    std::vector<juce::String> heard;
    Registered first ("first"), second ("second"), third ("third");
    // Each row notes its name only for type 2, so it is heard once even if other types are
    // announced as well.
    for (auto* row : { &first, &second, &third })
        row->onCall = [&heard, row] (int type)
        {
            if (type == 2)
                heard.push_back (row->name);
        };

    Clipboard::clearGroup();

    EXPECT_EQ (heard, (std::vector<juce::String> { "third", "second", "first" }));
}

TEST_F (ClipboardTest, EscapeWithoutListenersCallsNothingAndStillClears)
{
    Clipboard::getTypeRecord (4).values1.add (7);
    Clipboard::clearAll();
    EXPECT_TRUE (Clipboard::getTypeRecord (4).values1.isEmpty());
}

TEST_F (ClipboardTest, ARowRegisteredTwiceIsCalledOncePerType)
{
    Registered row ("sequencer_3");
    // The second registration and the null pointer are both ignored, so the single removal in the
    // destructor brings the count back to 0.
    Clipboard::addListener (&row);
    Clipboard::addListener (nullptr);
    EXPECT_EQ (Clipboard::getNumListeners(), 1);

    Clipboard::clearAll();
    EXPECT_EQ (row.types(), escapeOrder);
}

TEST_F (ClipboardTest, ARowThatLeavesDuringACallIsNotCalledAgainAndTheOthersAllAre)
{
    Registered first ("first"), third ("third");
    RecordingListener leaving ("leaving");
    // Added between the two, so it is called in the middle of every walk.
    Clipboard::removeListener (&third);
    Clipboard::addListener (&leaving);
    Clipboard::addListener (&third);
    // The walk goes third, leaving, first. The list shrinks in the middle of the walk for type 1,
    // and first must still get that type; leaving hears none of the eight types after it.
    leaving.onCall = [&leaving] (int) { Clipboard::removeListener (&leaving); };

    Clipboard::clearAll();

    EXPECT_EQ (leaving.types(), std::vector<int> { 1 });
    EXPECT_EQ (first.types(), escapeOrder);
    EXPECT_EQ (third.types(), escapeOrder);
}

TEST_F (ClipboardTest, ARowRemovedByAnotherDuringACallIsNotCalledAfterwards)
{
    Registered first ("first"), second ("second");
    RecordingListener victim ("victim");
    Clipboard::addListener (&victim); // called first, before second and first
    Clipboard::removeListener (&second);
    Clipboard::addListener (&second); // now: first, victim, second -> walk: second, victim, first
    // The walk reaches second before victim, so victim goes before its turn. A walk over a plain
    // copy of the list would still call it.
    second.onCall = [&victim] (int) { Clipboard::removeListener (&victim); };

    Clipboard::callListeners (5, "x");

    EXPECT_TRUE (victim.calls.empty());
    EXPECT_EQ (first.types(), std::vector<int> { 5 });
    EXPECT_EQ (second.types(), std::vector<int> { 5 });
}

TEST_F (ClipboardTest, ClearingEmptiesTheFirstThreeArraysAndKeepsTheOthers)
{
    // The loop starts at 2, and type 2 is reached through getGroupRecord(). Both numbers are set
    // to 9, which differs from the 0 and 2 that clearing has to leave.
    for (int type = 2; type <= Clipboard::numTypes; ++type)
    {
        auto& record = type == 2 ? Clipboard::getGroupRecord (7) : Clipboard::getTypeRecord (type);
        for (auto* values : { &record.values1, &record.values2, &record.values3, &record.values4,
                              &record.values5, &record.values6 })
            values->addArray ({ 1, 2, 3 });
        record.number1 = 9;
        record.number2 = 9;
    }
    Clipboard::getAutomationTrack().stepCount = 16;

    Clipboard::clearAll();

    for (int type = 2; type <= Clipboard::numTypes; ++type)
    {
        SCOPED_TRACE (type);
        const auto& record = type == 2 ? Clipboard::getGroupRecord (7) : Clipboard::getTypeRecord (type);
        EXPECT_TRUE (record.values1.isEmpty() && record.values2.isEmpty() && record.values3.isEmpty());
        EXPECT_EQ (record.values4.size(), 3);
        EXPECT_EQ (record.values6.size(), 3);
        EXPECT_EQ (record.number1, 0);
        EXPECT_EQ (record.number2, 2);
    }
    EXPECT_EQ (Clipboard::getAutomationTrack().stepCount.get(), 0);
    EXPECT_EQ (Clipboard::getAutomationTrack().maxValue.get(), 127);
}

TEST_F (ClipboardTest, EachTypeIsToldItsOwnTextWhichIsThenEmptied)
{
    // Type 1's text is emptied before its call; the others are told theirs, then emptied.
    for (int type = 1; type <= Clipboard::numTypes; ++type)
        Clipboard::getText (type) = "type " + juce::String (type);

    Registered row ("sequencer_1");
    Clipboard::clearAll();

    // The count is checked first because the loop below would also pass with no calls at all.
    ASSERT_EQ (row.calls.size(), escapeOrder.size());
    for (const auto& call : row.calls)
        EXPECT_EQ (call.text, call.type == 1 ? juce::String() : "type " + juce::String (call.type)) << call.type;
    for (int type = 1; type <= Clipboard::numTypes; ++type)
        EXPECT_TRUE (Clipboard::getText (type).isEmpty());
}

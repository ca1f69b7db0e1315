// Opening, resizing and closing the editor never writes to the state: every control shows
// the value the tree holds, none gives the tree a value of its own (the root-note pot's
// double-click value among them).
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using varnix::test::GuiProcessorTest;
using varnix::test::pumpMessages;

namespace
{
// The root note makes the case: 50 lies above the 48 the pot can show, the other notes inside its
// range.
struct LeaveCase
{
    VarnixAudioProcessor::Edition edition;
    int rootNote;
};

// GoogleTest prints a parameter through this operator, so a failing case names its edition and
// note instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const LeaveCase& c)
{
    return stream << (c.edition == VarnixAudioProcessor::Edition::standalone ? "stand-alone" : "Max for Live")
                  << ", root note " << c.rootNote;
}

class EditorLeavesTheState : public GuiProcessorTest, public ::testing::WithParamInterface<LeaveCase>
{
protected:
    /** Every header value and every step's values away from what the controls start at. */
    void setVariedValues (int rootNote)
    {
        // No undo manager is passed, so the preparation leaves nothing to undo.
        const auto set = [this] (const juce::Identifier& id, const juce::var& value)
        { state().setProperty (id, value, nullptr); };

        set (StateIds::rootNote, rootNote);
        set (StateIds::stepLength, 9);
        set (StateIds::scale, 5);
        set (StateIds::scaleNotes, 0x0AB5);
        set (StateIds::barCount, 3);
        set (StateIds::nextPattern, 7);
        set (StateIds::changeMode, 2);
        set (StateIds::swingOn, 1);
        set (StateIds::swing, 35);
        set (StateIds::hold, 1);
        set (StateIds::mute, 1);
        set (StateIds::noteLength, 3);
        set (StateIds::stepLengthPitch, 7);
        set (StateIds::stepLengthVelocity, 12);
        set (StateIds::chordStep, 3);

        for (int n = 1; n <= 16; ++n)
        {
            // Steps 4, 8, 12 and 16 are off, the others on. The formulas below run in different
            // cycles: pitch gives 5, 10 and 3 for steps 1 to 3, octave stays within -1 to 1, and
            // on-probability falls from 97 to 52.
            set (familyMember (Family::stepOnMode, n), n % 4 != 0 ? 1 : 0);
            set (familyMember (Family::stepPitch, n), (n * 5) % 12);
            set (familyMember (Family::stepOctave, n), n % 3 - 1);
            set (familyMember (Family::stepVelocity, n), 40 + (n * 11) % 80);
            set (familyMember (Family::stepDuration, n), 1 + n % 7);
            set (familyMember (Family::stepSwing, n), (n * 7) % 50);
            set (familyMember (Family::stepDivider, n), 1 + n % 4);
            set (familyMember (Family::stepNoteRepeat, n), n % 3);
            set (familyMember (Family::stepOnProbability, n), 100 - n * 3);
        }
    }
};

TEST_P (EditorLeavesTheState, OpeningResizingAndClosingWriteNothing)
{
    const auto c = GetParam();
    makeProcessor (c.edition);
    setVariedValues (c.rootNote);
    // Messages caused by the preparation are delivered before the snapshots, so that a later
    // difference points to the editor.
    ASSERT_TRUE (pumpMessages());

    // A ValueTree is a handle to shared data; without createCopy() the snapshot would change along
    // with the state and match whatever happened.
    const auto before = state().createCopy();
    juce::MemoryBlock chunkBefore;
    processor->getStateInformation (chunkBefore);

    {
        std::unique_ptr<VarnixAudioProcessorEditor> editor (
            dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        ASSERT_NE (editor, nullptr);
        // Every deferred notification of the construction is delivered.
        ASSERT_TRUE (pumpMessages());
        auto* rootNotePot = dynamic_cast<juce::Slider*> (editor->findHeaderWidget ("uiRootNote"));
        ASSERT_NE (rootNotePot, nullptr);
        // The pot stops at 48: for root note 50 it shows 48, and the tree must still say 50 at the
        // end, so the limited value must not be written back.
        EXPECT_EQ (rootNotePot->getValue(), (double)juce::jmin (48, c.rootNote));

        // Painted (which starts its timer), resized as hosts do, on every tab.
        test::renderComponent (*editor);
        for (const auto& size : { juce::Point<int> (819, 600), juce::Point<int> (1365, 1000),
                                  juce::Point<int> (1400, 1000), juce::Point<int> (1092, 800) })
        {
            // 1400 x 1000 is off the 1092 : 800 ratio, as a host may force it; the last size
            // returns to the design size.
            editor->setSize (size.x, size.y);
            test::renderComponent (*editor);
            ASSERT_TRUE (pumpMessages());
        }
        for (const auto tab : { 1, 2, 0 })
        {
            // The page is changed by a call, since setting the tab property would itself alter the
            // tree under test.
            editor->showMainTab (tab);
            test::renderComponent (*editor);
            ASSERT_TRUE (pumpMessages());
        }
    }
    // Whatever the closing editor left in the queue runs before the comparison.
    ASSERT_TRUE (pumpMessages());

    EXPECT_EQ ((int)state().getProperty (StateIds::rootNote), c.rootNote);
    for (int i = 0; i < before.getNumProperties(); ++i)
    {
        const auto name = before.getPropertyName (i);
        EXPECT_EQ (state().getProperty (name), before.getProperty (name)) << name.toString();
    }
    // The other direction: the loop above cannot see a property that was added.
    for (int i = 0; i < state().getNumProperties(); ++i)
        EXPECT_TRUE (before.hasProperty (state().getPropertyName (i)))
            << "added: " << state().getPropertyName (i).toString();

    juce::MemoryBlock chunkAfter;
    processor->getStateInformation (chunkAfter);
    EXPECT_TRUE (chunkAfter == chunkBefore) << "the saved state differs";
}

INSTANTIATE_TEST_SUITE_P (
    RootNotes, EditorLeavesTheState,
    ::testing::Values (LeaveCase { VarnixAudioProcessor::Edition::standalone, 25 },
                       LeaveCase { VarnixAudioProcessor::Edition::standalone, 30 },
                       LeaveCase { VarnixAudioProcessor::Edition::standalone, 40 },
                       LeaveCase { VarnixAudioProcessor::Edition::maxForLive, 30 },
                       LeaveCase { VarnixAudioProcessor::Edition::maxForLive, 50 }));
} // namespace

/*
 * Checks how an export drag starts, blocks and ends, using a fake performer in place of the
 * desktop's drag. A drag event writes the file, passes its path to the performer and leaves
 * exportDragActive set and exportDragPath filled. The finished callback or a left press on a
 * source clears both again. That state is global, so the fixture clears it when a test begins and
 * ends. The last test needs no drag: it compares the requests built for the different sources.
 */
#include "MidiExportTestSupport.h"

#include "editor/steps/MidiExportDrag.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Stands in for the desktop's external file drag and records what it was handed. */
struct RecordingDragPerformer
{
    RecordingDragPerformer()
    {
        // The callback captures this, so the performer must stay at one address and be uninstalled
        // before it goes away.
        setExternalFileDragPerformer (
            [this] (const juce::StringArray& files, bool canMove, juce::Component* source,
                    std::function<void()> finished)
            {
                calls.push_back ({ files, canMove, source });
                // Kept rather than called, so the drag counts as running until a test calls it.
                // Returning true reports that the drag began.
                whenFinished = std::move (finished);
                return true;
            });
    }

    ~RecordingDragPerformer()
    {
        // Uninstalls first, because the installed callback points into this object. The second
        // call then clears the flag and path, which a test may leave set by never finishing its
        // drag.
        setExternalFileDragPerformer ({});
        onExternalDragFinished();
    }

    struct Call
    {
        juce::StringArray files;
        bool canMove;
        juce::Component* source;
    };
    std::vector<Call> calls;
    std::function<void()> whenFinished;
};

class MidiExportDragTest : public MidiExportTest
{
protected:
    // Runs after the base class has set the temporary folder and the performer member is
    // installed, so each test begins with no export active.
    MidiExportDragTest() { onExternalDragFinished(); }

    juce::MouseEvent drag (juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        // The pointer is at x = 20 after a press at x = 5, so the event lies 15 pixels from where
        // the button went down.
        return makeMouseEvent (source, { 20.0f, 5.0f }, buttons, { 5.0f, 5.0f }, 1, true);
    }

    juce::MouseEvent press (juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        return makeMouseEvent (source, { 5.0f, 5.0f }, buttons, { 5.0f, 5.0f });
    }

    juce::Component source;
    RecordingDragPerformer performer;
};
} // namespace

TEST_F (MidiExportDragTest, ADragWritesTheFileAndHandsItToTheHostToCopy)
{
    auto& p = makeProcessor();

    EXPECT_TRUE (startMidiExportDrag (drag(), p, makeNotesExportRequest));

    ASSERT_EQ (performer.calls.size(), 1u);
    const auto expectedPath =
        tempFolder.getChildFile ("VarnixVST_" + juce::String (fixedHash) + ".mid").getFullPathName();
    EXPECT_EQ (performer.calls[0].files, juce::StringArray (expectedPath));
    EXPECT_FALSE (performer.calls[0].canMove);
    EXPECT_EQ (performer.calls[0].source, nullptr);
    // The start call has returned but the drag has not finished, so the flag and path must still
    // be held.
    EXPECT_TRUE (exportDragActive);
    EXPECT_EQ (exportDragPath, expectedPath);
    EXPECT_TRUE (parseMidiFile (juce::File (expectedPath)).has_value());

    // Further drag events of the same press, and other sources, start nothing.
    EXPECT_FALSE (startMidiExportDrag (drag(), p, makePatternExportRequest));
    EXPECT_EQ (performer.calls.size(), 1u);

    // The end of the drag frees the next export.
    ASSERT_TRUE (performer.whenFinished != nullptr);
    performer.whenFinished();
    EXPECT_FALSE (exportDragActive);
    EXPECT_EQ (exportDragPath, juce::String());
    EXPECT_TRUE (startMidiExportDrag (drag(), p, makePatternExportRequest));
    EXPECT_EQ (performer.calls.size(), 2u);
}

TEST_F (MidiExportDragTest, TheRightButtonNeitherDragsNorFrees)
{
    auto& p = makeProcessor();

    EXPECT_FALSE (
        startMidiExportDrag (drag (juce::ModifierKeys::rightButtonModifier), p, makeNotesExportRequest));
    EXPECT_TRUE (performer.calls.empty());
    EXPECT_FALSE (exportDragActive);

    // Sets up an active export first, so that the two presses below can be told apart: the right
    // one must leave the flag alone, the left one must clear it.
    ASSERT_TRUE (startMidiExportDrag (drag(), p, makeNotesExportRequest));
    handleMidiExportSourceMouseDown (press (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (exportDragActive);
    handleMidiExportSourceMouseDown (press());
    EXPECT_FALSE (exportDragActive);
    EXPECT_EQ (exportDragPath, juce::String());
}

TEST_F (MidiExportDragTest, AFailedWriteStartsNoDragUntilTheNextPress)
{
    auto& p = makeProcessor();
    const auto plainFile = tempFolder.getChildFile ("not-a-folder");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // The override names a plain file, so no file can be created beneath it and the write has to
    // fail.
    platform::setTemporaryFolderOverride (plainFile.getFullPathName());

    EXPECT_FALSE (startMidiExportDrag (drag(), p, makeNotesExportRequest));
    EXPECT_TRUE (performer.calls.empty());
    // The flag is set although nothing was dragged. This stops the following drag events of one
    // press from trying the write again; the empty path is what marks the failure.
    EXPECT_TRUE (exportDragActive);
    EXPECT_EQ (exportDragPath, juce::String());

    // Still blocked by the failed export until a press on a source.
    platform::setTemporaryFolderOverride (tempFolder.getFullPathName());
    EXPECT_FALSE (startMidiExportDrag (drag(), p, makeNotesExportRequest));
    handleMidiExportSourceMouseDown (press());
    EXPECT_TRUE (startMidiExportDrag (drag(), p, makeNotesExportRequest));
    EXPECT_EQ (performer.calls.size(), 1u);
}

TEST_F (MidiExportDragTest, TheExportWorksOnCopiesAndLeavesTheLiveEngineAlone)
{
    auto& p = makeProcessor();
    const auto before = p.copyCurrentPattern();

    // An automation-only request is used because it is the kind that changes a mute flag, so a
    // write to the live pattern would show in the comparison below.
    ASSERT_TRUE (startMidiExportDrag (drag(), p, makeAllAutomationExportRequest));

    // An automation-only export sets the copy's mute-notes flag; the live pattern keeps its own.
    const auto after = p.copyCurrentPattern();
    EXPECT_EQ (after.muteNotes.get(), before.muteNotes.get());
    EXPECT_EQ (after.muteAutomation.get(), before.muteAutomation.get());
}

TEST_F (MidiExportDragTest, EachSourceNamesItsTrack)
{
    SequencerConfig snapshot (Edition::maxForLive);
    snapshot.patternNumber = 7;
    snapshot.automationTargets[2].mode = 1;
    snapshot.automationTargets[2].controller = 74;

    struct Case
    {
        MidiExportRequest request;
        const char* name;
        bool notes;
        juce::Array<int> tracks;
        bool force;
    };
    // Only track 2 is aimed at a controller, so it alone appears in the automation and pattern
    // requests. The track requests take their number from the argument: track 5 gives "#11"
    // without being aimed, and an empty label drops the " - " part. Only these single-track
    // requests force the track's values.
    const Case cases[] = {
        { makeNotesExportRequest (snapshot), "Pattern 7 (Notes)", true, {}, false },
        { makeAllAutomationExportRequest (snapshot), "Pattern 7 (All Automation)", false, { 2 }, false },
        { makeTrackExportRequest (snapshot, 2, 74, "Cutoff"),
          "Pattern 7 (#74 - Cutoff)",
          false,
          { 2 },
          true },
        { makeTrackExportRequest (snapshot, 5, 11, {}), "Pattern 7 (#11)", false, { 5 }, true },
        { makePatternExportRequest (snapshot), "Pattern 7", true, { 2 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.request.trackName, c.name);
        EXPECT_EQ (c.request.includeNotes, c.notes);
        EXPECT_EQ (c.request.tracks, c.tracks);
        EXPECT_EQ (c.request.forceTrackValues, c.force);
    }
}

// The device's messages as the processor takes them: each arrives over the link
// from a peer on 127.0.0.1 and must change the engine, the state tree and the
// pattern store as the device protocol says, and answer where it says so.

#include "ProcessorLinkTestSupport.h"

#include <thread>

namespace varnix::test
{
namespace
{
    // Gives the expected text of a message in the form describe() yields: the address, then one
    // "type:value" token per argument, such as "/varnix s:patterncontrol i:4".
    juce::String text (const juce::String& arguments)
    {
        return "/varnix " + arguments;
    }

    // Turns each callback into one line of text, so a test can compare names, numbers and order in
    // a single string list. One object can be registered under any of the three listener kinds.
    struct RecordingListeners : VarnixAudioProcessor::PatternChangedListener,
                                VarnixAudioProcessor::MappingInfoChangedListener,
                                VarnixAudioProcessor::MappingListener
    {
        // A forced call gets the suffix " force". Since contains() compares whole strings, a test
        // that waits for "patternChanged 4" is not satisfied by a forced call.
        void patternChanged (int pattern, bool force) override
        {
            calls.add ("patternChanged " + juce::String (pattern) + (force ? " force" : ""));
        }
        // The track counts from 0 here, unlike in the device session's calls: the description of
        // track 4 is recorded as "mappingInfoChanged 3".
        void mappingInfoChanged (int track) override
        {
            calls.add ("mappingInfoChanged " + juce::String (track));
        }
        void noteLearned (int note) override { calls.add ("noteLearned " + juce::String (note)); }
        void controllerLearned (int controller, int value) override
        {
            calls.add ("controllerLearned " + juce::String (controller) + " " + juce::String (value));
        }

        // No lock guards the list, so the callbacks must run on the thread that reads it, which is
        // the one that pumps the messages.
        juce::StringArray calls;
    };
} // namespace

using DeviceMessages = ProcessorLinkTest;

// The rows run in order on one processor, and what one row sets is still there for the next. The
// mute rows depend on this, so moving or removing a row can change what a later one proves.
TEST_F (DeviceMessages, EachMessageReachesEngineAndStateTree)
{
    // Connected, but the device has neither told its version nor asked for the editor.
    setDeviceIdParameter (deviceId);
    // Waits for the two messages sent on connecting, so that they cannot be counted among the
    // answers to the first row.
    ASSERT_TRUE (receive (2));

    auto& p = *processor;
    auto state = [&] (const juce::Identifier& id) { return p.getStateTree().getProperty (id); };
    // Family members count from 1 while the engine's arrays count from 0: member 3 in the tree
    // goes with automationTargets[2].
    auto member = [] (Family family, int n) { return familyMember (family, n); };

    // One message with its effect and its answers. An empty answer list is a check too: the
    // processor must then send nothing.
    struct Row
    {
        const char* name;
        juce::OSCMessage message;
        // Polled while messages are pumped, so it must be cheap, free of side effects and false
        // until the message has taken effect.
        std::function<bool()> done;
        juce::StringArray answers;
    };

    // Prepares the "mute-notes" row, which expects the overall mute to follow once notes and
    // automation are both muted. It also gives the "setmute" row a 1 to clear.
    p.getSequencerConfig().muteAutomation.set (1);

    const std::vector<Row> rows {
        { "pattern-change-mode",
          deviceMessage ({ s ("pattern-change-mode"), i (108), i (3) }),
          [&] { return p.getSequencerConfig().patternChangeMode.get() == 3 && (int)state (StateIds::changeMode) == 3; },
          {} },
        { "midi-mode, 12 values: arp transport stays",
          deviceMessage ({ s ("midi-mode"), i (1), i (2), i (1), i (1), i (1), i (3), i (2), i (4), i (5),
                           i (1), i (1), i (0) }),
          [&]
          {
              // Arp transport reads 2 in the tree and 1 in the engine, so the two do not share one
              // numbering. The 3 and the 5 are the sixth and ninth values sent, which ties those
              // settings to their places in the list.
              return (int)state (StateIds::arpTransport) == 2 && p.getSequencerConfig().arpTransport.get() == 1 &&
                     (int)state (StateIds::keyboardMode) == 2 && (int)state (StateIds::arpMode) == 3 &&
                     (int)state (StateIds::pitchbendDownRange) == 5 && p.getSequencerConfig().quantisationMode.get() == 1;
          },
          {} },
        { "midi-thru: answered although the device is not ready",
          deviceMessage ({ s ("midi-thru"), i (1), i (0), i (1), i (0), i (1), i (0), i (7) }),
          [&]
          {
              // Values are reduced to on and off: the 7 sent for the last kind is kept as 1, and
              // the answer repeats it as 1.
              return p.getMidiThruKindForTesting (0) && !p.getMidiThruKindForTesting (1) &&
                     p.getMidiThruKindForTesting (6) && (int)state (StateIds::midiThruConsumed) == 1 &&
                     (int)state (StateIds::midiThruAftertouch) == 0;
          },
          { text ("s:parameter s:midiThru i:1 i:0 i:1 i:0 i:1 i:0 i:1") } },
        { "midi-mapping",
          deviceMessage ({ s ("midi-mapping"), i (2), s ("2;-1;36"), s ("5;64;-1") }),
          [&] {
              // A record reads function;controller;note, with -1 for the part it does not use.
              // "2;-1;36" puts function 2 on note 36, and "5;64;-1" puts function 5 on controller
              // 64.
              return p.getMidiMappingTable().getNoteFunction (36) == 2 && p.getMidiMappingTable().getControllerFunction (64) == 5;
          },
          {} },
        { "mute-notes 1 while automation is muted sets mute",
          deviceMessage ({ s ("mute-notes"), i (108), i (1) }),
          [&]
          {
              // The message speaks of notes only, yet the overall mute must turn on as well,
              // because automation was muted before the rows began.
              return p.getSequencerConfig().muteNotes.get() == 1 && p.getSequencerConfig().mute.get() == 1 &&
                     (bool)state (StateIds::mute) && (bool)state (StateIds::muteNote);
          },
          {} },
        { "midi-cc of track 3",
          deviceMessage ({ s ("midi-cc"), i (2), i (74) }),
          [&]
          {
              // This message counts tracks from 0: the 2 sent is index 2 in the engine and member
              // 3 in the tree.
              return p.getSequencerConfig().automationTargets[2].controller.get() == 74 &&
                     (int)state (member (Family::automationMidiCc, 3)) == 74;
          },
          {} },
        { "midi-info of track 8",
          deviceMessage ({ s ("midi-info"), i (7), s ("Ch 1 CC 74") }),
          [&]
          {
              return p.getSequencerConfig().automationTargets[7].midiInfo == "Ch 1 CC 74" &&
                     state (member (Family::automationMidiInfo, 8)).toString() == "Ch 1 CC 74";
          },
          {} },
        { "automation-mode of track 2 is passed on as the device's code",
          deviceMessage ({ s ("automation-mode"), i (1), i (1) }),
          [&]
          {
              // Engine and tree keep the 1 that was sent, while the answer carries 2 as the mode's
              // code and names the track as 2, counted from 1.
              return p.getSequencerConfig().automationTargets[1].mode.get() == 1 &&
                     (int)state (member (Family::automationMode, 2)) == 1;
          },
          { text ("s:mapping s:automationMode i:2 i:2") } },
        { "automation-device-id of track 4",
          deviceMessage ({ s ("automation-device-id"), i (3), i (12) }),
          [&] { return (int)state (member (Family::automationDeviceId, 4)) == 12; },
          {} },
        { "trackinfo, quoted, red",
          deviceMessage ({ s ("trackinfo"), s ("\"My Track\""), s ("16711680") }),
          [&] {
              // The quotes around the name are removed. The colour comes as decimal text without
              // alpha: 16711680 is 0xff0000, and it must be stored fully opaque as 0xffff0000.
              return p.getTrackInfo().trackName == "My Track" &&
                     p.getTrackInfo().colour == juce::Colour (0xffff0000);
          },
          {} },
        { "sethold 1",
          deviceMessage ({ s ("sethold"), i (1) }),
          [&] { return p.getSequencerConfig().hold.get() == 1 && (bool)state (StateIds::hold); },
          {} },
        { "setmute 2 counts as 0",
          deviceMessage ({ s ("setmute"), i (2) }),
          [&]
          {
              // Clears the note and automation mutes along with the overall one. All three were 1
              // after the earlier rows, so the zeros show that the message wrote them.
              return p.getSequencerConfig().mute.get() == 0 && p.getSequencerConfig().muteNotes.get() == 0 &&
                     p.getSequencerConfig().muteAutomation.get() == 0 && !(bool)state (StateIds::muteAutomation);
          },
          {} },
        { "parameterinfo with an empty range stores 0, not a division by zero",
          deviceMessage ({ s ("parameterinfo"), i (3), i (12), s ("'Dev'"), s ("Par"), s ("x"), f (5.0f),
                           f (5.0f), f (5.0f), i (0) }),
          [&]
          {
              // Unlike "midi-cc", this message counts tracks from 1, so its 3 is index 2, while
              // the answer's i:2 counts from 0 again. Minimum and maximum are both 5, so scaling
              // would divide 0 by 0; a NaN would fail the comparison with 0.
              const auto& target = p.getSequencerConfig().automationTargets[2];
              return target.parameterId.get() == 12 && target.parameterTexts[0] == "Dev" &&
                     target.parameterValue.get() == 0.0f && p.getSequencerConfig().automationTracks[2].option.get() == 12 &&
                     (int)state (member (Family::trackParameterId, 3)) == 12;
          },
          { text ("s:parameter s:storepreset s:param-init-value i:2 f:0 i:100") } },
    };

    for (const auto& row : rows)
    {
        // Taken before sending, so that whatever arrives from here on belongs to this row.
        const auto first = peer->numElements();
        ASSERT_TRUE (peer->send (row.message)) << row.name;
        // The keyboard belongs to the audio thread; here the test applies what was posted.
        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            {
                p.getKeyboardState().applyPendingChanges();
                return row.done();
            }))
            << row.name;

        // Answers travel over a real socket and may come later than the state change, so they are
        // awaited before the comparison.
        if (!row.answers.isEmpty())
        {
            EXPECT_TRUE (receive (first + (size_t)row.answers.size())) << row.name;
        }

        // Compares the whole list up to the marker, so a surplus message fails the row just as a
        // missing one does, also where no answer is expected.
        EXPECT_EQ (receivedBeforeMarker (first), row.answers) << row.name;
    }

    // The "midi-mode" row must have reached the keyboard too. Its changes are posted, so they are
    // applied once more before reading.
    p.getKeyboardState().applyPendingChanges();
    EXPECT_EQ (p.getKeyboardState().getKeyboardMode(), 2);
    EXPECT_EQ (p.getKeyboardState().getArpRange(), 2);
}

// Storing a block and loading it are separate steps: "params" is accepted and answered before the
// editor request, "setpattern" has no effect until after it.
TEST_F (DeviceMessages, SetPatternWaitsForTheEditorRequest)
{
    setDeviceIdParameter (deviceId);
    ASSERT_TRUE (receive (2));
    ASSERT_TRUE (peer->send (paramsMessage (deviceBlock (4, 1, 61))));
    ASSERT_TRUE (receive (3));
    // "patterncontrol" lists the filled patterns, so the 4 shows that the block was stored
    // although the editor was not yet requested.
    EXPECT_EQ (receivedSince (2), juce::StringArray (text ("s:patterncontrol i:4")));

    ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (4) })));
    // An ignored message changes nothing that could be polled. Without this wait the check below
    // could run before the message was handled and pass for the wrong reason.
    ASSERT_TRUE (deviceMessagesHandled());
    EXPECT_EQ (processor->getSequencerConfig().patternNumber.get(), 1) << "before \"enableeditor\" nothing is loaded";

    ASSERT_TRUE (peer->send (deviceMessage ({ s ("enableeditor") })));
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (4) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getSequencerConfig().patternNumber.get() == 4; }));
    // 61 is the root note of the block sent above, so the pattern's content was loaded and not
    // just its number.
    EXPECT_EQ (processor->getSequencerConfig().rootNote.get(), 61);

    // Numbers beyond the store load nothing; 0 and below load pattern 1.
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (17) })));
    // Again no change is expected, so the test waits for the handling itself. Pattern 4 must stay
    // in force.
    ASSERT_TRUE (deviceMessagesHandled());
    EXPECT_EQ (processor->getSequencerConfig().patternNumber.get(), 4);
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (0) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getSequencerConfig().patternNumber.get() == 1; }));
}

// Follows the edit copy out and back: the current state goes to the device under 108, returns as
// "params", and then takes precedence over the number in "setpattern".
TEST_F (DeviceMessages, TheEditCopyGoesToSlot108AndComesBackAsTheCurrentState)
{
    connectAndEnable();
    auto& p = *processor;

    p.getStateTree().setProperty (StateIds::rootNote, 70, nullptr);
    p.autoStorePattern();
    ASSERT_TRUE (receive (alreadySeen + 1));

    const auto elements = peer->getElements();
    // These are ASSERTs because the following lines index into the bundle and its second message,
    // which must not happen if the shape is wrong.
    ASSERT_TRUE (elements[alreadySeen].isBundle());
    const auto& bundle = elements[alreadySeen].getBundle();
    ASSERT_EQ (bundle.size(), 2);
    EXPECT_EQ (describe (bundle[0].getMessage()), text ("s:pattern s:store s:params i:108"));

    const auto& values = bundle[1].getMessage();
    // Four arguments come before the cells, the last of them the slot number, so cell c is
    // argument 4 + c.
    ASSERT_EQ (values.size(), 4 + PatternStore::numCells);
    EXPECT_EQ (values[3].getInt32(), 108);

    std::vector<float> cells;

    for (int c = 0; c < PatternStore::numCells; ++c)
        cells.push_back (values[4 + c].getFloat32());

    // Finds a property's cell by its offset in the block. The cell holds the stored form, which
    // fromStoredValue turns back into the property's value.
    auto cellOf = [&] (const juce::Identifier& id) { return cells[(size_t)slotOffsetFor (id)]; };
    // Layout 2 marks an edit copy, where stored patterns carry 1. The pattern number inside stays
    // 1, the pattern being edited, although the slot is 108.
    EXPECT_EQ ((int)p.fromStoredValue (StateIds::layout, cellOf (StateIds::layout)), 2);
    EXPECT_EQ ((int)p.fromStoredValue (StateIds::patternNo, cellOf (StateIds::patternNo)), 1);
    EXPECT_EQ ((int)p.fromStoredValue (StateIds::rootNote, cellOf (StateIds::rootNote)), 70);

    // The device hands the edit copy back (another root note, to see it arrive): pattern 1
    // was never stored, so the copy becomes the current state at once, under number 1.
    p.getStateTree().setProperty (StateIds::rootNote, 60, nullptr);
    // Only this cell differs from what the processor sent. The layout and pattern cells go back
    // unchanged, so the list is still recognisable as the edit copy of pattern 1.
    cells[(size_t)slotOffsetFor (StateIds::rootNote)] = p.toStoredValue (StateIds::rootNote, 72);
    ASSERT_TRUE (peer->send (paramsMessage (cells)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getSequencerConfig().rootNote.get() == 72; }));
    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 1);
    // The session remembers which pattern the copy belongs to, but the copy does not make that
    // pattern filled. That is why the "patterncontrol" below carries no numbers.
    EXPECT_EQ (p.getDeviceSession().getEditCopyPattern(), 1);
    EXPECT_FALSE (p.isPatternFilled (1));
    ASSERT_TRUE (receive (alreadySeen + 2));
    EXPECT_EQ (receivedSince (alreadySeen + 1), juce::StringArray (text ("s:patterncontrol")));

    // "setpattern" loads the edit copy, whatever number it names.
    p.getStateTree().setProperty (StateIds::rootNote, 50, nullptr);
    // The root note was set to 50 first, so its return to 72 shows a fresh load of the copy.
    // Pattern 9 is not taken up: the number stays 1.
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (9) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getSequencerConfig().rootNote.get() == 72; }));
    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 1);
}

// Follows a mapping through its life: the request for a track, the parameter's id, its description
// with the default value, and the deletion.
TEST_F (DeviceMessages, MappingADeviceParameterToATrack)
{
    connectAndEnable();
    auto& p = *processor;
    RecordingListeners listeners;
    p.addMappingInfoChangedListener (&listeners);

    // Must leave no message behind: the device is told of track 4 alone, and 4 is the track being
    // mapped afterwards.
    p.getDeviceSession().startMapping (9);
    p.getDeviceSession().startMapping (4);
    ASSERT_TRUE (receive (alreadySeen + 1));
    EXPECT_EQ (receivedSince (alreadySeen), juce::StringArray (text ("s:mapping s:setmapping i:4")));
    EXPECT_EQ (p.getDeviceSession().getMappingTrack(), 4);

    // The message names no track. The id goes to the track now being mapped, 4, which is index 3
    // in the engine.
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("parameterid"), i (33) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getSequencerConfig().automationTracks[3].option.get() == 33; }));

    // The description, with the device's value as the track's default: 0.5 of 0..1 is 63.
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("parameterinfo"), i (4), i (33), s ("Dev"), s ("Cutoff"),
                                              s ("Hz"), f (0.0f), f (1.0f), f (0.5f), i (0) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listeners.calls.contains ("mappingInfoChanged 3"); }));
    EXPECT_EQ (p.getSequencerConfig().automationTargets[3].parameterValue.get(), 63.0f);
    // The expected cell is made with the processor's own conversion, so the exact float comparison
    // holds and the same number can be used in the answer's text.
    const auto stored = p.toStoredValue (familyMember (Family::trackDefaultValue, 4), 63.0);
    EXPECT_EQ (p.getPatternStore().get (7, slotOffsetFor (familyMember (Family::trackDefaultValue, 4))), stored)
        << "unfilled patterns take the default value";
    ASSERT_TRUE (receive (alreadySeen + 2));
    EXPECT_EQ (receivedSince (alreadySeen + 1),
               juce::StringArray (text ("s:parameter s:storepreset s:param-init-value i:3 f:") +
                                  juce::String (stored) + " i:100"));

    // Deleting the mapping tells the device and clears the track.
    const auto before = peer->numElements();
    p.getDeviceSession().deleteMapping (4);
    ASSERT_TRUE (receive (before + 2));
    // The two messages number the same track differently: "deletemapping" says 4, counted from 1,
    // and "param-init-value" says 3, counted from 0.
    EXPECT_EQ (receivedSince (before),
               juce::StringArray (text ("s:mapping s:deletemapping i:4"),
                                  text ("s:parameter s:storepreset s:param-init-value i:3 f:0 i:100")));
    EXPECT_EQ (p.getSequencerConfig().automationTargets[3].parameterId.get(), 0);
    EXPECT_EQ (p.getSequencerConfig().automationTracks[3].option.get(), 0);
    EXPECT_TRUE (p.getSequencerConfig().automationTargets[3].parameterTexts[1].isEmpty());
    // The maximum goes back to 1 and not to 0, unlike the id and the default value.
    EXPECT_EQ (p.getSequencerConfig().automationTargets[3].parameterMax.get(), 1.0f);
    // The default value had also been written to the unfilled patterns, so deleting must take it
    // out of the store, for which pattern 7 is the sample.
    EXPECT_EQ (p.getPatternStore().get (7, slotOffsetFor (familyMember (Family::trackDefaultValue, 4))), 0.0f);

    // The listener lives on this test's stack and the processor outlives it, so it must be taken
    // off before the function returns.
    p.removeMappingInfoChangedListener (&listeners);
}

TEST_F (DeviceMessages, DeviceIdFromAnotherThreadConnectsOnTheMessageThread)
{
    // Hosts may deliver parameter changes on the audio thread; nothing may bind there.
    std::thread hostThread ([&] { processor->parameterChanged ("deviceid", (float)deviceId); });
    // The message thread is blocked here until the call returns, so parameterChanged must not wait
    // for it; doing so would hang the test. The connection is made when messages are pumped below.
    hostThread.join();

    ASSERT_TRUE (receive (2));
    EXPECT_EQ (receivedSince (0), juce::StringArray (text ("s:mapping s:initAutomationMode"),
                                                     text ("s:parameter s:loadPresetData")));
    EXPECT_TRUE (processor->getDeviceSession().isLinkConnected());
}

TEST_F (DeviceMessages, DeviceIdChangesBackAndForthEndOnAWorkingLinkToTheLastDevice)
{
    // Each change leaves the earlier receiver to end by itself; a change back to an id
    // takes its port again once the receiver that held it has let it go.
    connectAndEnable();

    // No messages are pumped between the changes, so forty of them follow each other directly, and
    // the last one names the id the peer serves.
    for (int round = 0; round < 20; ++round)
    {
        setDeviceIdParameter (deviceId + 1);
        setDeviceIdParameter (deviceId);
    }

    EXPECT_TRUE (processor->getDeviceSession().isLinkConnected());
    // A connected flag alone would not show that the ports work. This needs the peer's messages to
    // reach the processor, and the marker below needs the way back.
    EXPECT_TRUE (deviceMessagesHandled());
    EXPECT_GE (processorMarkerArrived(), 0);
}

TEST_F (DeviceMessages, TheBackgroundThreadAnnouncesPatternsTheEngineMovesTo)
{
    connectAndEnable();
    auto& p = *processor;
    RecordingListeners listeners;
    // Registered before the threads start, otherwise the announcement of the pattern already in
    // force could be missed.
    p.addPatternChangedListener (&listeners);

    p.getDeviceSession().startWorkerThreads();
    // The pattern in force (1) equals the host parameter: the listeners hear of it, the
    // device is not told.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listeners.calls.contains ("patternChanged 1"); }));

    // The engine chains to pattern 4 on the audio thread.
    p.getSequencerConfig().patternNumber.set (4);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listeners.calls.contains ("patternChanged 4"); }));
    ASSERT_TRUE (receive (alreadySeen + 1));
    // The list holds pattern 4 alone, which also confirms that the device was not told of pattern
    // 1.
    EXPECT_EQ (receivedSince (alreadySeen), juce::StringArray (text ("s:values s:setpattern i:4")));

    p.removePatternChangedListener (&listeners);
}

// Version 61 is accepted elsewhere in these tests; 60 gets a refusal and leaves the link connected
// but not ready.
TEST_F (DeviceMessages, NothingIsStoredInADeviceThatIsNotReady)
{
    // Version 60: connected, answered, but not ready.
    setDeviceIdParameter (deviceId);
    ASSERT_TRUE (receive (2));
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("max-version"), i (60) })));
    ASSERT_TRUE (receive (3));
    EXPECT_EQ (receivedSince (2), juce::StringArray (text ("s:parameter s:showInvalidMax")));

    auto& p = *processor;
    p.getStateTree().setProperty (StateIds::rootNote, 70, nullptr);
    p.getDeviceSession().storeMidiMode();
    p.getDeviceSession().storeMidiThru();
    p.getDeviceSession().storeMidiMapping();
    p.getDeviceSession().sendMidiThruParameter (false);
    p.autoStorePattern();
    p.storePattern (5, true);
    // None of the calls above may have sent anything. The marker gives the silence an end, so no
    // fixed waiting time is needed.
    EXPECT_EQ (receivedBeforeMarker (3), juce::StringArray());
    // A pattern the device did not receive must not count as filled, or it would be listed as
    // stored when the device has no copy.
    EXPECT_FALSE (p.isPatternFilled (5));

    // Forced, the thru kinds still go out.
    const auto beforeForced = peer->numElements();
    // The argument true bypasses the ready check that stopped the same call with false above.
    p.getDeviceSession().sendMidiThruParameter (true);
    EXPECT_EQ (receivedBeforeMarker (beforeForced).size(), 1);
}

TEST_F (DeviceMessages, StoredMidiSettingsTravelInTheDeviceOrder)
{
    connectAndEnable();
    auto& p = *processor;

    // The records are added with function 5 first, but the message below has function 2 first, so
    // the order sent is not the order of adding. The i:2 before them is their number.
    p.getMidiMappingTable().addMapping (parseMappingRecord ("5;64;-1"));
    p.getMidiMappingTable().addMapping (parseMappingRecord ("2;-1;36"));
    p.getDeviceSession().storeMidiMapping();
    ASSERT_TRUE (receive (alreadySeen + 1));
    EXPECT_EQ (receivedSince (alreadySeen),
               juce::StringArray (
                   "bundle(immediately) [" + text ("s:pattern s:store s:midi-mapping i:108") + " | " +
                   text ("s:pattern s:setstoredvalue s:midi-mapping i:108 i:2 s:2;-1;36 s:5;64;-1") + "]"));

    const auto order = DeviceStoredValue::midiModeOrder;

    // Each property gets its own place in the order as its value, so the message must read 1 to
    // 13. Two swapped properties would show up as two swapped numbers.
    for (int k = 0; k < DeviceStoredValue::numMidiModeValues; ++k)
        p.getStateTree().setProperty (juce::Identifier (order[k]), k + 1, nullptr);

    p.getDeviceSession().storeMidiMode();
    ASSERT_TRUE (receive (alreadySeen + 2));
    EXPECT_EQ (
        receivedSince (alreadySeen + 1),
        juce::StringArray ("bundle(immediately) [" + text ("s:pattern s:store s:midi-mode i:108") + " | " +
                           text ("s:pattern s:setstoredvalue s:midi-mode i:108 i:1 i:2 i:3 i:4 i:5 i:6 i:7 "
                                 "i:8 i:9 i:10 i:11 i:12 i:13") +
                           "]"));
}
} // namespace varnix::test

namespace varnix::test
{
// Numbers are added on one thread, collected by the background thread and delivered on the message
// thread; the test checks their order, their thread and that each comes once.
TEST_F (DeviceMessages, LearnedNumbersReachTheMappingListenersOnTheMessageThread)
{
    connectAndEnable();
    auto& p = *processor;

    struct Learner : VarnixAudioProcessor::MappingListener
    {
        void noteLearned (int note) override { record ("note " + juce::String (note)); }
        void controllerLearned (int controller, int value) override
        {
            record ("controller " + juce::String (controller) + " " + juce::String (value));
        }
        void record (const juce::String& call)
        {
            // Counts wrong-thread calls instead of failing on the spot, so the check is made once
            // at the end, on the test's own thread.
            if (!juce::MessageManager::existsAndIsCurrentThread())
                ++offMessageThread;
            calls.add (call);
        }

        juce::StringArray calls;
        int offMessageThread = 0;
    } learner;

    p.addMappingListener (&learner);
    p.getDeviceSession().startWorkerThreads();

    // Both lists are set to capture before the other thread adds to them.
    p.getLearnedNotes().startCapturing();
    p.getLearnedControllers().startCapturing();
    // What processMidiInput adds on the audio thread.
    std::thread audioThread (
        [&]
        {
            p.getLearnedNotes().add (36);
            p.getLearnedNotes().add (38);
            p.getLearnedControllers().add (74);
        });
    // Once joined, all three numbers are in the lists, and the wait below depends on the delivery
    // alone.
    audioThread.join();

    // Waits for at least three calls, so a surplus one does not hang the test but fails the exact
    // comparison below.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return learner.calls.size() >= 3; }));
    // A round of the thread after the delivery finds nothing more to deliver.
    ASSERT_TRUE (backgroundRoundPassed());
    // Notes come in the order they were added, followed by the controller. It was added without a
    // value and is reported with 0.
    EXPECT_EQ (learner.calls, juce::StringArray ("note 36", "note 38", "controller 74 0"));
    EXPECT_EQ (learner.offMessageThread, 0);
    // Delivery empties the list, so the same notes are not announced again in the next round.
    EXPECT_EQ (p.getLearnedNotes().getCount(), 0);

    p.removeMappingListener (&learner);
}
} // namespace varnix::test

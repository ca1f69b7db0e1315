#include "MidiTargetTestSupport.h"

#include "editor/automation/MidiTargetPickers.h"
#include "editor/automation/UIAutomationHeader.h"
#include "editor/dialogs/UIDialogMidiControllers.h"
#include "editor/steps/MidiExportDrag.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "platform/SpecialFolders.h"
#include "state/StateIdentifiers.h"
#include "support/HeadlessPeer.h"

#include <array>
#include <optional>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Tracks are counted from 1 to 8 in these names, while the engine's own arrays in the sequencer
// configuration start at 0.
const juce::Identifier& modeOf (int track) { return familyMember (Family::automationMode, track); }
const juce::Identifier& controllerOf (int track) { return familyMember (Family::automationMidiCc, track); }
const juce::Identifier& infoOf (int track) { return familyMember (Family::automationMidiInfo, track); }
// The selected device is one property for the whole section, so it is read with index 1 and does
// not depend on a track.
const juce::Identifier& deviceId() { return familyMember (Family::automationDeviceId, 1); }

/** Stands in for the desktop's external file drag and records the files it was handed. */
struct RecordingDragPerformer
{
    // Frees the export flag first, so an export left running by an earlier test cannot block this
    // one. The installed function captures this, which is why the object must not move and the
    // destructor has to take the function out again.
    RecordingDragPerformer()
    {
        onExternalDragFinished();
        setExternalFileDragPerformer (
            [this] (const juce::StringArray& files, bool canMove, juce::Component*, std::function<void()> finished)
            {
                drags.push_back (files);
                movable = canMove;
                // The callback is kept instead of called, so the export counts as running until
                // the test calls whenFinished, just as a real drop would end it later.
                whenFinished = std::move (finished);
                return true;
            });
    }

    ~RecordingDragPerformer()
    {
        setExternalFileDragPerformer ({});
        onExternalDragFinished();
    }

    std::vector<juce::StringArray> drags;
    // Starts as true, so the false seen after a drag must have been passed by the export code.
    bool movable = true;
    std::function<void()> whenFinished;
};

class AutomationHeaderTest : public MidiTargetTest
{
protected:
    // The header goes first and the messages it left behind are then delivered while the holder,
    // the status bar and the message box context still exist.
    ~AutomationHeaderTest() override
    {
        header.reset();
        pumpMessages();
    }

    // The processor and the theme's scale have to be settled before this call, as the header is
    // given references to the one and sized by the other. Device ids handed to onEditDevice are
    // gathered in edits, so no dialog opens in these tests.
    UIAutomationHeader& build()
    {
        context = std::make_unique<MessageBoxContext> (theme(), skin());
        context->setParent (&holder);
        header = std::make_unique<UIAutomationHeader> ("uiAutomationHeader", theme(), skin(), *processor,
                                                       lookAndFeel(), *context, &statusBar);
        header->onEditDevice = [this] (int id) { edits.push_back (id); };
        holder.addAndMakeVisible (*header);
        header->setBounds (theme().scaleRectangle ({ 0, 0, 1092, 30 }));
        return *header;
    }

    void set (const juce::Identifier& id, const juce::var& value)
    {
        state().setProperty (id, value, processor->getUndoManager());
    }

    /** selector, reset, edit, export */
    std::array<bool, 4> shown() const
    {
        return { header->getDeviceSelector().isVisible(), header->getResetButton().isVisible(),
                 header->getEditButton().isVisible(), header->getExportButton().isVisible() };
    }

    /** The brightest pixel of an area: the colour the number in it is written in. */
    static juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Works because the numbers are lighter than the strip behind them. Starting from black
        // with a strict comparison keeps the first of several equally bright pixels and gives
        // black for an empty area.
        juce::Colour best = juce::Colours::black;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    }

    // Compares the three colour channels and leaves out alpha. The tolerance of 3 absorbs the
    // rounding that blending in 8-bit channels brings.
    static void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
    }

    TestDialogHolder holder;
    StatusBarHandler statusBar;
    std::unique_ptr<MessageBoxContext> context;
    std::unique_ptr<UIAutomationHeader> header;
    std::vector<int> edits;
};

struct VisibilityCase
{
    const char* name;
    // Entry 0 belongs to track 1. A shorter list fills up with zeros, so { 0 } stands for eight
    // tracks without a controller.
    std::array<int, 8> modes;
    std::array<int, 8> controllers;
    int device;
    std::array<bool, 4> expected; // selector, reset, edit, export
};
} // namespace

TEST_F (AutomationHeaderTest, ChildrenSitAtTheirScaledPlacesWithTheirIdsAndHelp)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        theme().setScale (scale);
        auto& h = build();
        // Each measure is scaled and cut to a whole pixel by itself before any sum. At 1.5 the
        // step area is 52 + 16 * 67 = 1124 pixels, not the 1132 that scaling the total of 755
        // would give; the two forms must not be mixed.
        const auto S = [scale] (int n) { return (int)((float)n * scale); };

        EXPECT_EQ (h.getComponentID(), "uiAutomationHeader");
        EXPECT_EQ (h.getStepAreaWidth(), S (35) + 16 * S (45));
        EXPECT_EQ (h.getMuteButton().getBounds(), juce::Rectangle<int> (S (8), S (8), S (15), S (15)));
        EXPECT_EQ (h.getDeviceSelector().getBounds(), juce::Rectangle<int> (S (840), S (4), S (160), S (20)));
        // The device buttons follow one another from the selector's right edge with gaps of 6. At
        // 1.0 reset starts at 1006 and edit ends at 1082 of 1092 pixels; at 1.5 edit ends at 1623
        // of 1638.
        const auto resetX = S (840) + S (160) + S (6);
        EXPECT_EQ (h.getResetButton().getBounds(), juce::Rectangle<int> (resetX, S (4), S (38), S (20)));
        EXPECT_EQ (h.getEditButton().getBounds(),
                   juce::Rectangle<int> (resetX + S (38) + S (6), S (4), S (32), S (20)));
        EXPECT_EQ (h.getExportButton().getBounds(),
                   juce::Rectangle<int> (h.getStepAreaWidth() + S (8), S (4), S (24), S (20)));
        // Step numbers start at 1, so cell 16 is fifteen cell widths from the first: 32 + 15 * 45
        // = 707 at 1.0.
        EXPECT_EQ (h.getStepCellBounds (16).getX(), S (32) + 15 * S (45));
        // The export button sits right of the rows' step area, the device buttons inside the header.
        EXPECT_LE (h.getEditButton().getRight(), h.getWidth());
    }

    // Picks up the header of the last pass, the one built at 1.5; the ids and texts below do not
    // depend on the scale.
    auto& h = *header;
    EXPECT_EQ (h.getMuteButton().getComponentID(), "uiMute");
    EXPECT_EQ (h.getDeviceSelector().getComponentID(), "uiAutomationId");
    EXPECT_EQ (h.getResetButton().getComponentID(), "uiReset");
    EXPECT_EQ (h.getEditButton().getComponentID(), "uiEdit");
    EXPECT_EQ (h.getExportButton().getComponentID(), "");
    EXPECT_EQ (h.getMuteButton().getStatusBarText(), "mute/unmute the whole automation section.");
    EXPECT_EQ (h.getDeviceSelector().getCaptionButton().getStatusBarText(),
               "select the midi target device if parameters are configured for it (optional).");
    EXPECT_EQ (h.getResetButton().getStatusBarText(), "reset/unselect the current select midi target device.");
    EXPECT_EQ (h.getEditButton().getStatusBarText(), "open the editor for midi targen devices to edit them.");
    EXPECT_EQ (h.getExportButton().getStatusBarText(),
               "drag & drop midi export for all occupied automation tracks. (drag & hold to grab the midi "
               "information and drop it onto your host.)");
    EXPECT_EQ (h.getResetButton().getCaption(), "reset");
    EXPECT_EQ (h.getEditButton().getCaption(), "edit");
    EXPECT_EQ (h.getExportButton().getStateImageKey(), "BUTTON_EXPORT_ON_LARGE");
    // Reset acts once per click and keeps no state, whereas the mute button holds the muted state
    // between clicks.
    EXPECT_FALSE (h.getResetButton().getClickingTogglesState());
    EXPECT_TRUE (h.getMuteButton().getClickingTogglesState());
}

TEST_F (AutomationHeaderTest, VisibilityFollowsTheTracksModesControllersAndTheDevice)
{
    addDevices ({ { 2, "Poly Synth" } });
    // Mode 1 on any track shows the selector, and a device other than 0 adds reset and edit.
    // Export needs mode 1 and a controller other than 0 on the same track: in the last case track
    // 2 has the mode and track 6 the controller, so it stays hidden.
    const VisibilityCase cases[] = {
        { "no MIDI track", { 0, 0, 0, 0, 0, 0, 0, 0 }, { 5, 0, 0, 0, 0, 0, 0, 0 }, 2, { false, false, false, false } },
        { "a CV track", { 0, 2, 0, 0, 0, 0, 0, 0 }, { 0, 9, 0, 0, 0, 0, 0, 0 }, 2, { false, false, false, false } },
        { "MIDI, controller 0", { 0, 0, 0, 1, 0, 0, 0, 0 }, { 0 }, 0, { true, false, false, false } },
        { "MIDI with a controller", { 0, 0, 0, 1, 0, 0, 0, 0 }, { 0, 0, 0, 7, 0, 0, 0, 0 }, 0,
          { true, false, false, true } },
        { "MIDI and a device", { 0, 0, 0, 1, 0, 0, 0, 0 }, { 0 }, 2, { true, true, true, false } },
        { "all of it", { 1, 0, 0, 0, 0, 0, 0, 1 }, { 0, 0, 0, 0, 0, 0, 0, 64 }, 2, { true, true, true, true } },
        { "controller on a Live track only", { 0, 1, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 9, 0, 0 }, 2,
          { true, true, true, false } },
    };

    build();
    EXPECT_EQ (shown(), (std::array<bool, 4> { false, false, false, false })) << "a fresh pattern";

    // The cases run on one header without a reset, so each also tests the change from the picture
    // before it. Checks wait until all eight tracks and the device are written, as the states in
    // between belong to no case.
    for (const auto& c : cases)
    {
        for (int track = 1; track <= 8; ++track)
        {
            set (modeOf (track), c.modes[(size_t)(track - 1)]);
            set (controllerOf (track), c.controllers[(size_t)(track - 1)]);
        }
        set (deviceId(), c.device);

        // The tree decides at once; the update that follows agrees.
        EXPECT_EQ (shown(), c.expected) << c.name << " (at once)";
        ASSERT_TRUE (pumpMessages());
        EXPECT_EQ (shown(), c.expected) << c.name;

        // A header made now starts with the same picture.
        UIAutomationHeader fresh ("uiAutomationHeader", theme(), skin(), *processor, lookAndFeel(), *context,
                                  &statusBar);
        const std::array<bool, 4> freshShown { fresh.getDeviceSelector().isVisible(),
                                               fresh.getResetButton().isVisible(),
                                               fresh.getEditButton().isVisible(),
                                               fresh.getExportButton().isVisible() };
        EXPECT_EQ (freshShown, c.expected) << c.name << " (built)";
    }
}

TEST_F (AutomationHeaderTest, SwitchingOneTrackToMidiShowsTheSelectorAtOnce)
{
    addDevices ({ { 3, "keys" } });
    build();
    // With the device stored first, the single mode change below has to bring out three controls
    // together. Until then the device alone shows nothing.
    set (deviceId(), 3);
    ASSERT_FALSE (header->getDeviceSelector().isVisible());
    ASSERT_FALSE (header->getResetButton().isVisible());

    set (modeOf (6), 1);
    EXPECT_TRUE (header->getDeviceSelector().isVisible());
    EXPECT_TRUE (header->getResetButton().isVisible());
    EXPECT_TRUE (header->getEditButton().isVisible());
    EXPECT_FALSE (header->getExportButton().isVisible());

    set (controllerOf (6), 74);
    EXPECT_TRUE (header->getExportButton().isVisible());

    // Controller 74 and device 3 are still stored, so the buttons disappear because of the mode
    // alone and would return with it.
    set (modeOf (6), 0);
    EXPECT_FALSE (header->getDeviceSelector().isVisible());
    EXPECT_FALSE (header->getResetButton().isVisible());
    EXPECT_FALSE (header->getExportButton().isVisible());
}

TEST_F (AutomationHeaderTest, TheStandaloneEditionExportsADeviceParameterTrackAfterTheMappingNotice)
{
    makeProcessor (Edition::standalone);
    build();
    // A new track of this edition aims at a controller: the selector is offered at once.
    EXPECT_TRUE (header->getDeviceSelector().isVisible());
    // Moves every track out of MIDI mode, so that the header starts from a hidden export button
    // and a later change can only come from the mapping notice.
    for (int track = 1; track <= 8; ++track)
        set (modeOf (track), 0);
    ASSERT_TRUE (pumpMessages());
    ASSERT_FALSE (header->getExportButton().isVisible());

    // The engine learns a parameter number for track 3 in mode 0; the tree has no word
    // for it, only the processor's mapping notice tells.
    // (A new track of this edition aims at a controller; this one is switched to a
    // device parameter.)
    processor->getSequencerConfig().automationTargets[2].mode.set (0);
    // Written straight into the engine's configuration, past the tree, so no tree listener can
    // tell the header. Index 2 is track 3, and the expected array holds the single element 2, not
    // two elements.
    processor->getSequencerConfig().automationTargets[2].parameterId.set (12);
    ASSERT_EQ (processor->getSequencerConfig().getMidiAutomationTracks(), juce::Array<int> (2));
    processor->callMappingInfoChangedListeners (2);
    EXPECT_FALSE (header->getExportButton().isVisible()) << "the notice only triggers the update";
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE (header->getExportButton().isVisible());
    // The selector looks for a track in MIDI mode, and there is none, so export can be offered
    // while device selection is not.
    EXPECT_FALSE (header->getDeviceSelector().isVisible());
}

TEST_F (AutomationHeaderTest, ResetClearsTheDeviceAndTheControllerNamesShownForIt)
{
    addDevices ({ { 1, "keys" }, { 2, "Poly Synth" } });
    nameController (2, 74, "Cutoff");
    build();
    // Two tracks aim at controller 74, so the name has to be filled in and later cleared on both,
    // not just on the first match.
    set (modeOf (1), 1);
    set (controllerOf (1), 74);
    set (modeOf (4), 1);
    set (controllerOf (4), 74);

    // Choosing the device through its picker names the controllers.
    header->getDeviceSelector().getCaptionButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* box = header->getDeviceSelector().getPopupBox();
    ASSERT_NE (box, nullptr);
    auto* picker = dynamic_cast<PopupContentMidiDevices*> (&box->getContent());
    ASSERT_NE (picker, nullptr);
    // The row is searched by device id, because its position depends on how the picker orders its
    // rows. A result of -1 means the device is not listed and stops the test before the model is
    // called.
    int row = -1;
    for (size_t i = 0; i < picker->getShownRows().size(); ++i)
        if (picker->getShownRows()[i].deviceId == 2)
            row = (int)i;
    ASSERT_GE (row, 0);
    // Choosing a row closes the popup some messages later. The box and picker pointers must not be
    // used after this line, which is why the wait asks the selector again.
    picker->getModel().onRowActivated (row);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return header->getDeviceSelector().getPopupBox() == nullptr; }));

    EXPECT_EQ ((int)state().getProperty (deviceId()), 2);
    EXPECT_EQ (state().getProperty (infoOf (1)).toString(), "Cutoff");
    EXPECT_EQ (state().getProperty (infoOf (4)).toString(), "Cutoff");
    EXPECT_TRUE (header->getResetButton().isVisible());

    // Edit hands the selected device to the editor.
    header->getEditButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (edits, (std::vector<int> { 2 }));

    // The device goes back to 0 and the names made for it go with it, but the track modes are left
    // alone. That is why the selector remains while reset and edit disappear.
    header->getResetButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int)state().getProperty (deviceId()), 0);
    EXPECT_EQ (header->getDeviceSelector().getDeviceId(), 0);
    EXPECT_EQ (header->getDeviceSelector().getCaptionButton().getCaption(), "select midi device");
    EXPECT_EQ (state().getProperty (infoOf (1)).toString(), "");
    EXPECT_EQ (state().getProperty (infoOf (4)).toString(), "");
    EXPECT_FALSE (header->getResetButton().isVisible());
    EXPECT_FALSE (header->getEditButton().isVisible());
    EXPECT_TRUE (header->getDeviceSelector().isVisible());
}

TEST_F (AutomationHeaderTest, AnEmptyDeviceListAsksAndOnlyYesOpensTheEditor)
{
    build();
    set (modeOf (2), 1);
    ASSERT_TRUE (header->getDeviceSelector().isVisible());

    // Returns the header's current message box, or null when none was opened. The pointer holds
    // only until the box is answered or replaced.
    const auto ask = [this]
    {
        header->getDeviceSelector().getCaptionButton().triggerClick();
        EXPECT_TRUE (pumpMessages());
        return header->getMessageBox();
    };

    auto* box = ask();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "the midi device list is empty.\n\nopen the editor to enter one?");
    EXPECT_EQ (box->getTitle(), "midi device list empty");
    EXPECT_EQ (box->getIcon(), 4);
    EXPECT_EQ (box->getType(), 2);
    EXPECT_EQ (box->getParentComponent(), &holder);
    EXPECT_EQ (header->getDeviceSelector().getPopupBox(), nullptr);

    // A second question replaces the first.
    const juce::Component::SafePointer<UIMessageBox> first (box);
    auto* second = ask();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (holder.getNumChildComponents(), 2) << "the header and one box";

    // Answering removes the box, so second is not touched again. No closes it without an edit
    // request.
    second->onResult (UIMessageBox::resultNo);
    EXPECT_EQ (header->getMessageBox(), nullptr);
    EXPECT_TRUE (edits.empty());

    // No device is selected, so the editor is asked for id 0. The box is requested again here
    // because the answer before has removed the last one.
    ask()->onResult (UIMessageBox::resultYes);
    EXPECT_EQ (header->getMessageBox(), nullptr);
    EXPECT_EQ (edits, (std::vector<int> { 0 }));
}

TEST_F (AutomationHeaderTest, TheRulerLightsTheMasterStepWhileTheTransportRuns)
{
    auto& h = build();
    auto& player = processor->getPlayer();
    EXPECT_FALSE (h.isTimerRunning());
    EXPECT_EQ (h.getPlayStep(), -1);

    // The running flag is set before the notice goes out, so whoever reacts to the notice finds
    // the new state. The timer starts by way of the message queue, hence the wait.
    player.running.set (1);
    processor->callHostTransportListeners (true);
    ASSERT_TRUE (pumpMessagesUntil ([&h] { return h.isTimerRunning(); }));

    player.master().current.set (5);
    // The timer callback is called by hand, so the step is taken over now and not at the next
    // tick.
    h.sequencerTimerCallback();
    EXPECT_EQ (h.getPlayStep(), 5);

    // Cell 4 serves as the control: the same strip and height without the light, so a colour found
    // in both would not come from the play step.
    const auto lit = h.getStepCellBounds (5);
    const auto unlit = h.getStepCellBounds (4);
    auto image = renderAndSave (h, 1.0f, "automation-header-play-step");
    const auto accent = theme().getColour ("ACCENTCOLOR_1_ENABLED");
    const auto top = theme().getColour ("backcolor-alternative");
    // Near the top of the cell the gradient is still its top colour: the light is the
    // accent at 20 % over it.
    expectNear (image.getPixelAt (lit.getX() + 2, 1), top.overlaidWith (accent.withAlpha ((juce::uint8)51)));
    expectNear (image.getPixelAt (unlit.getX() + 2, 1), top);
    expectNear (brightest (image, lit), theme().getColour ("THEME_ROOTNOTE_BACKCOLOR_WHITE"));

    // Muted, the light takes the mute colour at 40 % over the muted tint.
    set (StateIds::muteAutomation, true);
    EXPECT_TRUE (h.isMuted());
    image = renderAndSave (h, 1.0f, "automation-header-muted");
    const auto mute = theme().getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED");
    // The order of the layers counts: first the strip, then the mute colour with 51 of 255, then
    // for the lit cell the same colour again with 102 of 255, which is 40 %.
    const auto tinted = top.overlaidWith (mute.withAlpha ((juce::uint8)51));
    expectNear (image.getPixelAt (lit.getX() + 2, 1), tinted.overlaidWith (mute.withAlpha ((juce::uint8)102)));
    expectNear (image.getPixelAt (unlit.getX() + 2, 1), tinted);
    // Only the step area is tinted.
    expectNear (image.getPixelAt (h.getStepAreaWidth() + 40, 1), top);

    player.running.set (0);
    processor->callHostTransportListeners (false);
    ASSERT_TRUE (pumpMessagesUntil ([&h] { return !h.isTimerRunning(); }));
    // Stopping puts the play step back to -1, which matches no cell. The image after unmuting
    // confirms it, as cell 5 has lost both light and tint.
    EXPECT_EQ (h.getPlayStep(), -1);
    set (StateIds::muteAutomation, false);
    image = renderComponent (h);
    expectNear (image.getPixelAt (lit.getX() + 2, 1), top);
}

namespace
{
/** A window whose peer only gathers the areas its components ask to have repainted. */
class RepaintRecordingWindow : public juce::Component
{
public:
    class Peer : public varnix::test::HeadlessPeer
    {
    public:
        using HeadlessPeer::HeadlessPeer;
        // Does nothing, so requested areas stay in the list and are not painted and used up before
        // the test looks at them.
        void performAnyPendingRepaintsNow() override {}
        void repaint (const juce::Rectangle<int>& area) override { requested.add (area); }

        juce::RectangleList<int> requested;
    };

    // The component takes ownership of the peer returned here when it is put on the desktop.
    juce::ComponentPeer* createNewPeer (int flags, void*) override { return new Peer (*this, flags); }
    // Usable only between addToDesktop and removeFromDesktop, as there is no peer outside that
    // time.
    juce::RectangleList<int>& requested() { return dynamic_cast<Peer&> (*getPeer()).requested; }
};
} // namespace

TEST_F (AutomationHeaderTest, AStepChangeRepaintsOnlyTheCellsLeftAndLit)
{
    auto& h = build();
    RepaintRecordingWindow window;
    // With the window as large as the header and the header at its origin, the areas the peer
    // gathers are in header coordinates and compare directly with the step cells.
    window.setSize (h.getWidth(), h.getHeight());
    window.addAndMakeVisible (h);
    h.setTopLeftPosition (0, 0);
    window.setVisible (true);
    window.addToDesktop (0);

    auto& player = processor->getPlayer();
    player.running.set (1);
    processor->callHostTransportListeners (true);
    ASSERT_TRUE (pumpMessagesUntil ([&h] { return h.isTimerRunning(); }));

    player.master().current.set (4);
    h.sequencerTimerCallback();
    // Showing the window and lighting step 4 have asked for repaints too. They are dropped here so
    // that the list holds just the move from 4 to 5.
    window.requested().clear();

    player.master().current.set (5);
    h.sequencerTimerCallback();
    juce::RectangleList<int> expected (h.getStepCellBounds (4));
    expected.add (h.getStepCellBounds (5));
    // The bounds limit the repaint from outside, and the two checks at the end of this group make
    // sure that neither cell was missed within them.
    EXPECT_EQ (window.requested().getBounds(), expected.getBounds());
    EXPECT_FALSE (window.requested().containsRectangle (h.getLocalBounds()));
    EXPECT_TRUE (window.requested().containsRectangle (h.getStepCellBounds (4)));
    EXPECT_TRUE (window.requested().containsRectangle (h.getStepCellBounds (5)));

    // The same step again repaints nothing.
    window.requested().clear();
    h.sequencerTimerCallback();
    EXPECT_TRUE (window.requested().isEmpty());

    // Painted within those two cells only, the header shows what a whole repaint shows there.
    const auto whole = renderComponent (h);
    // A partial repaint must not depend on what lies outside its clip. The magenta ground makes a
    // pixel the header left unpainted differ from the full picture.
    juce::Image partial (juce::Image::ARGB, h.getWidth(), h.getHeight(), true);
    {
        juce::Graphics g (partial);
        g.fillAll (juce::Colours::magenta);
        g.reduceClipRegion (expected);
        h.paintEntireComponent (g, true);
    }
    const auto area = expected.getBounds();
    // Walks the rectangle around both cells; a gap between them would still be magenta and fail
    // the comparison.
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            ASSERT_EQ (partial.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << "," << y;

    // The header belongs to the fixture and outlives this window, so it is stopped and taken out
    // of the window before the window goes out of scope.
    player.running.set (0);
    processor->callHostTransportListeners (false);
    ASSERT_TRUE (pumpMessagesUntil ([&h] { return !h.isTimerRunning(); }));
    window.removeChildComponent (&h);
    window.removeFromDesktop();
}

TEST_F (AutomationHeaderTest, NumbersBeyondTheMasterStepLengthAreDrawnDimmer)
{
    auto& h = build();
    set (StateIds::stepLength, 12);
    // Confirms that the length written to the tree has reached the sequencer configuration before
    // the picture is taken; otherwise the colours would be judged against the old length.
    ASSERT_EQ (processor->getSequencerConfig().masterStepLength.get(), 12);

    const auto image = renderAndSave (h, 1.0f, "automation-header-steplength-12");
    // The brightest pixel of a cell stands for its number. With length 12, steps 1 to 12 use the
    // first colour and 13 to 16 the second.
    for (int step = 1; step <= 16; ++step)
        expectNear (brightest (image, h.getStepCellBounds (step)),
                    theme().getColour (step <= 12 ? "TEXTCOLOR_ENABLED" : "fontcolor-main-enabled"));

    // Both edges close the strip in the foundation colour.
    expectNear (image.getPixelAt (0, 15), theme().getColour ("backcolor-foundation"));
    expectNear (image.getPixelAt (h.getWidth() - 1, 15), theme().getColour ("backcolor-foundation"));
}

TEST_F (AutomationHeaderTest, TheMuteButtonIsBoundToMuteAutomation)
{
    auto& h = build();
    DesktopWindow window (holder);
    const auto centre = h.getMuteButton().getBounds().toFloat().getCentre();

    // Tests the path from the button outwards: the click has to reach the tree, the engine's
    // configuration and the header's own muted state.
    window.click (centre);
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE ((bool)state().getProperty (StateIds::muteAutomation));
    EXPECT_TRUE (processor->getSequencerConfig().muteAutomation.get() != 0);
    EXPECT_TRUE (h.isMuted());

    // Tests the way back: a change made in the tree has to release the button without a click.
    set (StateIds::muteAutomation, false);
    EXPECT_FALSE (h.getMuteButton().getToggleState());
    EXPECT_FALSE (h.isMuted());
    EXPECT_EQ (h.getMuteButton().getStateCaption(), "m");
}

namespace
{
class AutomationHeaderExportTest : public AutomationHeaderTest
{
protected:
    // Exports go to a folder below the test's data root. The override applies beyond this object,
    // so the destructor clears it for the tests that follow.
    AutomationHeaderExportTest()
    {
        tempFolder = dataRoot.getChildFile ("tmp");
        tempFolder.createDirectory();
        platform::setTemporaryFolderOverride (tempFolder.getFullPathName());
    }

    ~AutomationHeaderExportTest() override { platform::clearTemporaryFolderOverride(); }

    // One press and two moves past it, without a release. The second move is there to show that a
    // press starts no more than one export. With the left button, the press also frees an export
    // that is still marked as running.
    void drag (juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        auto& button = header->getExportButton();
        sendMouseDown (button, { 4.0f, 4.0f }, buttons);
        sendMouseDrag (button, { 4.0f, 4.0f }, { 14.0f, 8.0f }, buttons);
        sendMouseDrag (button, { 4.0f, 4.0f }, { 30.0f, 12.0f }, buttons);
    }

    juce::File tempFolder;
    RecordingDragPerformer performer;
};
} // namespace

TEST_F (AutomationHeaderExportTest, ADragExportsEveryMidiTrackWithAControllerAsOneFile)
{
    build();
    // Track 2 sends controller 20 with a value per step; track 5 is in MIDI mode without a
    // controller, track 7 sends nothing (Live mode).
    set (familyMember (Family::trackOn, 2), true);
    for (int step = 1; step <= 16; ++step)
    {
        set (familyMember (Family::trackStepValue, 2, step), step * 5);
        // Track 7 gets values and a controller but not the MIDI mode. Its 100 would appear under
        // controller 30, which otherControllers counts.
        set (familyMember (Family::trackStepValue, 7, step), 100);
    }
    set (modeOf (2), 1);
    set (controllerOf (2), 20);
    set (modeOf (5), 1);
    set (controllerOf (7), 30);
    ASSERT_TRUE (header->getExportButton().isVisible());

    drag();

    ASSERT_EQ (performer.drags.size(), 1u) << "one export per press";
    EXPECT_FALSE (performer.movable);
    ASSERT_EQ (performer.drags[0].size(), 1);
    const juce::File file (performer.drags[0][0]);
    EXPECT_EQ (file.getParentDirectory(), tempFolder);
    EXPECT_EQ (exportDragPath, file.getFullPathName());

    // Reads the exported file back through JUCE's parser, so the checks apply to the MIDI content
    // and not to the bytes.
    juce::MidiFile midi;
    juce::FileInputStream in (file);
    ASSERT_TRUE (in.openedOk());
    ASSERT_TRUE (midi.readFrom (in));
    // 960 ticks per quarter note is the resolution written in the file header; the step spacing
    // below is compared without assuming a length.
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 1);

    juce::String trackName;
    std::vector<int> values;
    std::vector<double> ticks;
    int notes = 0, otherControllers = 0;
    for (const auto* holder : *midi.getTrack (0))
    {
        const auto& m = holder->message;
        if (m.isTrackNameEvent())
            trackName = m.getTextFromTextMetaEvent();
        else if (m.isNoteOnOrOff())
            ++notes;
        else if (m.isController() && m.getControllerNumber() == 20)
        {
            values.push_back (m.getControllerValue());
            ticks.push_back (m.getTimeStamp());
        }
        else if (m.isController())
            ++otherControllers;
    }

    EXPECT_EQ (trackName,
               "Pattern " + juce::String (processor->getSequencerConfig().patternNumber.get()) + " (All Automation)");
    EXPECT_EQ (notes, 0);
    EXPECT_EQ (otherControllers, 0);
    // One controller event per step is expected in step order, from 5 for step 1 to 80 for step
    // 16.
    std::vector<int> expected;
    for (int step = 1; step <= 16; ++step)
        expected.push_back (step * 5);
    EXPECT_EQ (values, expected);
    // The size is asserted before the first and second entries are read, since a shorter list
    // would be indexed past its end.
    ASSERT_EQ (ticks.size(), 16u);
    EXPECT_EQ (ticks[0], 0.0);
    // The distance between the first two events is the measure for the other fourteen.
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_DOUBLE_EQ (ticks[i] - ticks[i - 1], ticks[1]) << "steps are evenly spaced";

    // Until the drop completes no other export starts; the drop frees the next one.
    sendMouseDrag (header->getExportButton(), { 4.0f, 4.0f }, { 40.0f, 12.0f });
    EXPECT_EQ (performer.drags.size(), 1u);
    ASSERT_TRUE (performer.whenFinished != nullptr);
    performer.whenFinished();
    EXPECT_FALSE (exportDragActive);
    drag();
    EXPECT_EQ (performer.drags.size(), 2u);
}

TEST_F (AutomationHeaderExportTest, ASwitchedOffTrackExportsItsDefaultValue)
{
    build();
    // The track is off, so its sixteen stored 90s must not reach the file; the default of 33 takes
    // their place.
    set (familyMember (Family::trackOn, 1), false);
    set (familyMember (Family::trackDefaultValue, 1), 33);
    for (int step = 1; step <= 16; ++step)
        set (familyMember (Family::trackStepValue, 1, step), 90);
    set (modeOf (1), 1);
    set (controllerOf (1), 11);

    drag();
    ASSERT_EQ (performer.drags.size(), 1u);

    juce::MidiFile midi;
    juce::FileInputStream in (juce::File (performer.drags[0][0]));
    ASSERT_TRUE (midi.readFrom (in));
    std::vector<int> values;
    for (const auto* holder : *midi.getTrack (0))
        if (holder->message.isController())
            values.push_back (holder->message.getControllerValue());
    // Without this the loop below would pass on a file with no controller events at all.
    ASSERT_FALSE (values.empty());
    for (auto value : values)
        EXPECT_EQ (value, 33);
}

TEST_F (AutomationHeaderExportTest, TheRightButtonNeitherExportsNorFreesTheNextExport)
{
    build();
    set (modeOf (3), 1);
    set (controllerOf (3), 7);

    // The button is visible and the track could be exported, so the missing drag is due to the
    // mouse button alone.
    drag (juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (performer.drags.empty());
    EXPECT_FALSE (exportDragActive);

    drag();
    ASSERT_EQ (performer.drags.size(), 1u);
    // A right-button press keeps the running export; a left one frees it (the Max for
    // Live edition).
    sendMouseDown (header->getExportButton(), { 4.0f, 4.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (exportDragActive);
    sendMouseDown (header->getExportButton(), { 4.0f, 4.0f });
    EXPECT_FALSE (exportDragActive);
}

TEST_F (AutomationHeaderExportTest, AFailedWriteStartsNoDragAndAPressFreesTheNextExport)
{
    build();
    set (modeOf (3), 1);
    set (controllerOf (3), 7);
    // A plain file is put where the export expects a folder, so creating a file below it fails on
    // any platform and does not depend on access rights.
    const auto plainFile = tempFolder.getChildFile ("not-a-folder");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    platform::setTemporaryFolderOverride (plainFile.getFullPathName());

    drag();
    EXPECT_TRUE (performer.drags.empty());
    // The flag is taken before the file is written and stays set after the failure, so moving on
    // with the same press does not try again.
    EXPECT_TRUE (exportDragActive);

    platform::setTemporaryFolderOverride (tempFolder.getFullPathName());
    // Once the folder works again, the new left press inside drag() clears the flag and the export
    // goes through.
    drag();
    EXPECT_EQ (performer.drags.size(), 1u);
}

//==============================================================================
// In the editor

namespace
{
class AutomationTabTest : public MidiTargetTest
{
protected:
    // Closes the editor while the processor still exists, then delivers what it left in the
    // message queue.
    ~AutomationTabTest() override
    {
        editor.reset();
        pumpMessages();
    }

    // The editor is created on the heap by the factory and owned by the fixture. Tests write their
    // state before this call when the editor has to start from it.
    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};
} // namespace

TEST_F (AutomationTabTest, TheHeaderSitsOnTheAutomationPageAndEditOpensTheControllersDialog)
{
    addDevices ({ { 1, "keys" }, { 3, "Poly Synth" } });
    nameController (3, 74, "Cutoff");
    state().setProperty (familyMember (Family::automationDeviceInfo, 1), "Poly Synth", nullptr);
    // All of this is in the tree before the editor opens, so the caption and the buttons checked
    // below come from stored state and not from a change notice.
    state().setProperty (deviceId(), 3, nullptr);
    state().setProperty (modeOf (2), 1, nullptr);
    state().setProperty (controllerOf (2), 74, nullptr);
    state().setProperty (infoOf (2), "Cutoff", nullptr);
    // Value 1 is the id of the automation page, so the editor opens on the tab that gets rendered.
    state().setProperty (StateIds::tabMain, 1, nullptr);

    auto& e = openEditor();
    // Outside Live the window is covered by the unsupported-host notice; the picture is of the tab.
    if (auto* overlay = e.getHostCheckOverlay())
        overlay->setVisible (false);
    auto* page = dynamic_cast<UITabAutomation*> (e.getAutomationPage());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getTabId(), 1);
    EXPECT_TRUE (page->isInterestedInDragSource (juce::DragAndDropTarget::SourceDetails ({}, nullptr, {})));
    auto* header = e.getAutomationHeader();
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getParentComponent(), page);
    EXPECT_EQ (header->getComponentID(), "uiAutomationHeader");
    EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (0, 0, e.getWidth(), (int)(30 * e.getCurrentScale())));
    EXPECT_EQ (header->getDeviceSelector().getCaptionButton().getCaption(), "Poly Synth");
    EXPECT_TRUE (header->getResetButton().isVisible());
    EXPECT_TRUE (header->getExportButton().isVisible());

    for (const float scale : { 1.0f, 1.5f })
    {
        // The size sets the scale here: 1092 by 800 is 1.0, and the header inside has to follow to
        // the new width.
        e.setSize ((int)(1092 * scale), (int)(800 * scale));
        EXPECT_EQ (header->getWidth(), e.getWidth());
        EXPECT_EQ (header->getDeviceSelector().getWidth(), (int)(160 * scale));
        const auto image = renderAndSave (e, 1.0f, "automation-tab-" + juce::String (scale, 1));

        // The page closes the step area with a line in the foundation colour.
        const auto s = e.getCurrentScale();
        // The line sits just right of the sixteen cells, at 35 + 16 * 45 = 755 for scale 1.0. It
        // is sampled at half the page's height, well below the header.
        const auto lineX = (int)(35 * s) + 16 * (int)(45 * s);
        const auto pageTop = page->getY();
        EXPECT_EQ (image.getPixelAt (lineX, pageTop + page->getHeight() / 2),
                   theme().getColour ("backcolor-foundation"));
    }

    header->getEditButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* dialog = dynamic_cast<UIDialogMidiControllers*> (e.getCurrentDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (e.isDialogOpen());
    // The selected device 3 goes from the header through the editor to the dialog, which opens on
    // it and not on device 1.
    EXPECT_EQ (dialog->getSelectedDeviceId(), 3);
    renderAndSave (e, 1.0f, "automation-tab-edit-dialog");
}

TEST_F (AutomationHeaderExportTest, InTheStandaloneEditionAnyButtonFreesTheNextExport)
{
    // Replaces the default processor before the header is built, because how a press treats a
    // running export depends on the edition.
    makeProcessor (Edition::standalone);
    build();
    set (modeOf (3), 1);
    set (controllerOf (3), 7);

    drag();
    ASSERT_EQ (performer.drags.size(), 1u);
    // In this edition the right press clears the running export, whereas the other edition keeps
    // it until a left press.
    sendMouseDown (header->getExportButton(), { 4.0f, 4.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (exportDragActive);
    // The right button still starts no export.
    sendMouseDrag (header->getExportButton(), { 4.0f, 4.0f }, { 30.0f, 12.0f },
                   juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (performer.drags.size(), 1u);
}

// The master row of the note sequencer: its widget table (ids, parents, places), the pages
// of the sub-tabs, the step-length pots under the master step length, the right-button
// rules that give one value to all eight sections, the play-order and probability-mode
// switches with their bindings, the MIDI export drag, the section tools on the engine and
// the section copies to and from other patterns.

#include "MidiExportTestSupport.h"

#include "editor/steps/MidiExportDrag.h"
#include "editor/steps/UIStepMaster.h"
#include "engine/ScaleTable.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using namespace varnix::test;
using mastertools::SectionOperation;

namespace
{
// The row starts 43 plus sixteen times 55, so at x 923. With the 1092 used in rebuild this leaves
// a width of 169.
constexpr int rowX = 43 + 16 * 55;

// Holds one processor, one row built on it and the holder the row sits in. A test may call
// makeProcessor itself and prepare state first, because build only makes a processor when there is
// none. State tree writes go through set, while engine values are reached directly through step.
class StepMasterTest : public MidiExportTest
{
protected:
    // The row keeps references to the processor and the status bar, so it is taken out of the
    // holder and deleted while both still exist. The setting, the drag performer and the drag flag
    // outlive the fixture and are put back for the next test. The performer matters most, since
    // the export test gives it a lambda that refers to a local vector.
    ~StepMasterTest() override
    {
        if (row != nullptr)
            holder.removeChildComponent (row.get());
        row.reset();
        getAppSettings().stepLengthSectionMayExceedMaster.set (true);
        setExternalFileDragPerformer ({});
        onExternalDragFinished();
    }

    // The edition counts only when this call makes the processor; with an existing one it is
    // ignored. The setting is written before rebuild, so the new row finds it in place when its
    // pots get their ranges.
    UIStepMaster& build (Edition edition = Edition::maxForLive, bool sectionsMayExceedMaster = true)
    {
        if (processor == nullptr)
            makeProcessor (edition);
        getAppSettings().stepLengthSectionMayExceedMaster.set (sectionsMayExceedMaster);
        rebuild();
        return *row;
    }

    // Needs a processor. The old row is detached and deleted before the new one is made, so two
    // rows never listen to the same state at once.
    void rebuild()
    {
        if (row != nullptr)
            holder.removeChildComponent (row.get());
        row.reset();
        row = std::make_unique<UIStepMaster> ("uiStepMaster", processor->getTheme(),
                                              processor->getSkinDrawables(), *processor,
                                              processor->getLookAndFeelPoti(), &statusBar);
        holder.addAndMakeVisible (*row);
        row->setBounds (rowX, 0, 1092 - rowX, 674);
    }

    // Writes without an undo manager. A ValueTree calls its listeners before setProperty returns,
    // and only when the value differs, so a test can check the row's reaction on the next line.
    void set (const juce::Identifier& id, const juce::var& value)
    {
        state().setProperty (id, value, nullptr);
    }
    juce::var get (const juce::Identifier& id) { return state().getProperty (id); }

    // Widgets on a section page have coordinates relative to that page, so the centre is converted
    // through the parents into the holder's space, which is what the test window's clicks are
    // given in.
    juce::Point<float> centreInHolder (juce::Component& c)
    {
        return holder.getLocalArea (&c, c.getLocalBounds()).toFloat().getCentre();
    }

    /** A release on a tool button with the left or right mouse button. */
    static void releaseOn (UIImageButton& button, bool right)
    {
        const auto mods =
            right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        // Press and release use the same point, the button's centre, so the gesture counts as a
        // click and not as a drag off the button. The events go straight to the component, which
        // is why tests using this need no window.
        const auto at = button.getLocalBounds().toFloat().getCentre();
        sendMouseDown (button, at, mods);
        sendMouseUp (button, at, at, mods);
    }

    // Returns the engine's own record, so a write through it takes effect at once and bypasses the
    // state tree. The tests use numbers 1 to 16.
    StepRecord& step (int n) { return processor->getSequencerConfig().steps[n]; }

    TestDialogHolder holder;
    StatusBarHandler statusBar;
    // Declared last so that it is destroyed first, before the status bar it points to and the
    // holder it is a child of.
    std::unique_ptr<UIStepMaster> row;
};

// Looks at direct children only, so a hit also proves who the parent is. With a repeated id the
// first child wins, and null means there is none.
juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            return child;
    return nullptr;
}

//==============================================================================
TEST_F (StepMasterTest, IdsParentsAndPlacesOfEveryChild)
{
    auto& r = build();
    // The rectangles below are unscaled pixels, so the test stops here if the theme has another
    // scale.
    ASSERT_EQ (processor->getTheme().getScale(), 1.0f);

    // One expected widget: its id, the page it must be a direct child of, and its bounds relative
    // to that parent. Page widgets therefore start again near y 11, whatever the page's own place
    // in the row.
    struct Row
    {
        const char* id;
        int page; // -1 the row
        juce::Rectangle<int> bounds;
    };

    // Columns XL 9, XM 54, X0 83, X1 103, X2 123, X3 143; on at 32, pitch 85, octave 394,
    // pages at 11.
    const Row table[] = {
        { "uiExport", -1, { 9, 6, 22, 18 } },
        { "uiCopyAll", -1, { 54, 6, 18, 18 } },
        { "uiStepLengthOn", -1, { 9, 34, 36, 36 } },
        { "uiPlayModeOn", -1, { 54, 32, 18, 18 } },
        { "uiResetModeOn", -1, { 54, 52, 18, 18 } },
        { "uiCopyOn", -1, { 83, 52, 18, 18 } },
        { "uiProbModeOn", -1, { 123, 52, 38, 18 } },
        { "pitchRnd", -1, { 83, 85, 18, 18 } },
        { "pitchDef", -1, { 103, 85, 18, 18 } },
        { "pitchLeft", -1, { 123, 85, 18, 18 } },
        { "pitchRight", -1, { 143, 85, 18, 18 } },
        { "pitchPlus", -1, { 123, 105, 18, 18 } },
        { "pitchMinus", -1, { 143, 105, 18, 18 } },
        { "uiCopyPitch", -1, { 83, 105, 18, 18 } },
        { "uiStepLengthPitch", -1, { 9, 87, 36, 36 } },
        { "uiPlayModePitch", -1, { 54, 85, 18, 18 } },
        { "uiResetModePitch", -1, { 54, 105, 18, 18 } },
        { "octaveRnd", -1, { 83, 394, 18, 18 } },
        { "octaveMinus", -1, { 143, 414, 18, 18 } },
        { "uiStepLengthOctave", -1, { 9, 396, 36, 36 } },
        { "uiResetModeOctave", -1, { 54, 414, 18, 18 } },
        { "uiTabContainer0", -1, { 0, 509, 163, 167 } },
        { "uiTabContainer4", -1, { 0, 509, 163, 167 } },
        { "durationRnd", 0, { 83, 11, 18, 18 } },
        { "durationPlus", 0, { 123, 31, 18, 18 } },
        { "uiStepLengthDuration", 0, { 9, 13, 36, 36 } },
        { "uiCopyDuration", 0, { 83, 31, 18, 18 } },
        { "uiPlayModeVelocity", 1, { 54, 11, 18, 18 } },
        { "velocityMinus", 1, { 143, 31, 18, 18 } },
        { "uiResetModeSwing", 2, { 54, 31, 18, 18 } },
        { "swingRight", 2, { 143, 11, 18, 18 } },
        { "uiStepLengthDivider", 3, { 9, 13, 36, 36 } },
        { "dividerDef", 3, { 103, 11, 18, 18 } },
        { "noteRepeatLeft", 4, { 123, 11, 18, 18 } },
        { "uiCopyNoteRepeat", 4, { 83, 31, 18, 18 } },
        { "uiNoteRepeatStepModeCaption", 4, { 83, 51, 74, 16 } },
        { "uiNoteRepeatStepMode", 4, { 83, 71, 74, 18 } },
    };

    for (const auto& entry : table)
    {
        SCOPED_TRACE (entry.id);
        juce::Component& parent =
            entry.page < 0 ? static_cast<juce::Component&> (r) : *r.getSectionPage (entry.page);
        auto* child = findById (parent, entry.id);
        // Stops before the pointer is used. A widget that exists but sits in another parent also
        // fails here, as the search does not go deeper.
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getName(), entry.id);
        EXPECT_EQ (child->getBounds(), entry.bounds);
    }

    // The whole-pattern tools and the on section's tools share their ids, and both sit in the row.
    const char* shared[] = { "allRnd", "allDef", "allLeft", "allRight" };
    for (int tool = 0; tool < 4; ++tool)
    {
        // A search by id would only find the first of the two buttons, so both are fetched through
        // the row's getters. They are told apart by their address and by their y, 6 for the whole
        // tab and 32 for the on section.
        auto* top = &r.getAllTool (tool);
        auto* on = r.getTool (UIStepMaster::Section::on, tool);
        ASSERT_NE (on, nullptr);
        EXPECT_NE (top, on);
        EXPECT_EQ (top->getComponentID(), shared[tool]);
        EXPECT_EQ (on->getComponentID(), shared[tool]);
        EXPECT_EQ (top->getParentComponent(), &r);
        EXPECT_EQ (on->getParentComponent(), &r);
        EXPECT_EQ (top->getY(), 6);
        EXPECT_EQ (on->getY(), 32);
    }
    // The on section has no plus and minus, so getTool answers null for them. Callers that go
    // through all tools of all sections have to check for this.
    EXPECT_EQ (r.getTool (UIStepMaster::Section::on, UIStepMaster::plus), nullptr);
    EXPECT_EQ (r.getTool (UIStepMaster::Section::on, UIStepMaster::minus), nullptr);

    // Every section's controls: in the row or on its own page, with the right bindings.
    const char* suffixes[] = { "On",       "Pitch", "Octave",  "Duration",
                               "Velocity", "Swing", "Divider", "NoteRepeat" };
    for (int s = 0; s < 8; ++s)
    {
        SCOPED_TRACE (suffixes[s]);
        // A negative page number means the section sits in the row itself, as on, pitch and octave
        // do. The others have a page each, for example duration, section 3, on page 0 and note
        // repeat, section 7, on page 4.
        juce::Component* parent =
            UIStepMaster::pageOf (s) < 0 ? &r : r.getSectionPage (UIStepMaster::pageOf (s));
        EXPECT_EQ (r.getStepLengthPot (s).getParentComponent(), parent);
        EXPECT_EQ (r.getStepLengthPot (s).getComponentID(), juce::String ("uiStepLength") + suffixes[s]);
        EXPECT_EQ (r.getPlayModeButton (s).getParentComponent(), parent);
        EXPECT_EQ (r.getResetModeButton (s).getParentComponent(), parent);
        EXPECT_EQ (r.getCopyButton (s).getComponentID(), juce::String ("uiCopy") + suffixes[s]);
        EXPECT_EQ (r.getStepLengthPot (s).tag, 1);
        EXPECT_EQ (r.getStepLengthPot (s).getStatusBarText(),
                   "set the individual step length for this section (use right mouse button to set the step "
                   "length of all sections simultaniously).");
        // The null check skips the two tools the on section lacks; every tool that exists must
        // share its parent with the section's pot.
        for (int tool = 0; tool < UIStepMaster::toolCount; ++tool)
            if (auto* b = r.getTool (s, tool))
            {
                EXPECT_EQ (b->getParentComponent(), parent);
            }
    }
    // Pages run from 0 to 4, and an index past the end gives null instead of an invalid access.
    EXPECT_EQ (r.getSectionPage (5), nullptr);
    EXPECT_EQ (r.getComponentID(), "uiStepMaster");
}

// The colour words in the help texts come from the theme, so a text names the colours the user
// sees. The first part checks the built widgets, the last part the function that makes the text.
TEST_F (StepMasterTest, HelpTextsNameTheThemesColours)
{
    auto& r = build();
    EXPECT_EQ (
        r.getPlayModeButton (3).getStatusBarText(),
        "activate random step play order [grey=off, green=mode 1 (identical consecutive steps possible), "
        "purple=mode 2 (avoids identical consecutive steps)].");
    EXPECT_EQ (r.getResetModeButton (1).getStatusBarText(),
               "activate retrigger mode [grey=off, yellow=bar (retriggers the sequence on every bar change), "
               "blue=pattern (retriggers the sequence on every pattern change)].");
    EXPECT_EQ (r.getAllTool (UIStepMaster::dice).getStatusBarText(),
               "dice all values of the whole sequencer tab (use right mouse button to include step randomize "
               "option).");
    EXPECT_EQ (
        r.getTool (2, UIStepMaster::defaults)->getStatusBarText(),
        "set all values of this section to default (use right mouse button to exclude step randomize).");
    EXPECT_EQ (r.getCopyAllButton().getStatusBarText(),
               "copies all section of the note sequencer to or from other patterns.");
    EXPECT_EQ (r.getProbModeButton().getStatusBarText(),
               "set the probability mode [rand = randomize, % = probability, fix = every n cycle].");

    // Another theme's colour word reaches the text.
    processor->getTheme().setValue ("ACCENTCOLOR_1_TEXT", "red");
    EXPECT_TRUE (UIStepMaster::resetModeHelpText (processor->getTheme()).contains ("red=bar"));
}

TEST_F (StepMasterTest, PlacesFollowTheUiScaleTermByTerm)
{
    makeProcessor();
    // Set before build, because the row works out its places from the theme's scale while it is
    // being made and laid out.
    processor->getTheme().setScale (1.5f);
    auto& r = build();
    // X2 = S(83) + 2 * S(20) = 124 + 60; the pot is int(36 * 1.5) square at Y + 2.
    EXPECT_EQ (r.getTool (1, UIStepMaster::plus)->getBounds(), juce::Rectangle<int> (184, 127 + 30, 27, 27));
    // The place is S(9) = 13, from 13.5, and S(32) + 2 = 48 + 2 = 50. The offset of 2 is not
    // scaled; scaling the finished 34 would give 51.
    EXPECT_EQ (r.getStepLengthPot (0).getBounds(), juce::Rectangle<int> (13, 50, 54, 54));
    // Each number is scaled and cut to a whole pixel by itself: 509 gives 763.5 and then 763, 163
    // gives 244, and 167 gives 250.
    EXPECT_EQ (r.getSectionPage (2)->getBounds(), juce::Rectangle<int> (0, 763, 244, 250));
    EXPECT_EQ (r.getPlayModeButton (5).getY(), 16);
    // The y is S(11) = 16 plus three times S(20) = 30, so 106, and the size 74 by 18 becomes 111
    // by 27.
    EXPECT_EQ (r.getNoteRepeatStepModeBox().getBounds(), juce::Rectangle<int> (124, 16 + 90, 111, 27));
    processor->getTheme().setScale (1.0f);
}

TEST_F (StepMasterTest, TabStepShowsExactlyOnePage)
{
    makeProcessor();
    // Removed before the row is built, so that the row has to cope with a state that never stored
    // a sub-tab.
    state().removeProperty (StateIds::tabStep, nullptr);
    auto& r = build();
    // Joins the indices of all visible pages, so two pages shown at once would read as "01" and
    // fail, and no page reads as an empty text. It asks for each page's own visible flag, which
    // needs no window.
    auto visiblePages = [&]
    {
        juce::String shown;
        for (int i = 0; i < 5; ++i)
            if (r.getSectionPage (i)->isVisible())
                shown << i;
        return shown;
    };
    EXPECT_EQ (visiblePages(), "0"); // missing reads as 0

    for (int tab = 0; tab <= 4; ++tab)
    {
        set (StateIds::tabStep, tab);
        EXPECT_EQ (visiblePages(), juce::String (tab));
    }
    // A number without a page is not pulled back into range: every page is hidden.
    set (StateIds::tabStep, 7);
    EXPECT_EQ (visiblePages(), "");

    // A pattern number change is ignored.
    set (StateIds::patternNo, 12);
    EXPECT_EQ (visiblePages(), "");
}

// Covers both values of the setting with a master length of 8. With the setting off, the master
// length is the pots' upper limit and their double-click value; with it on, both stay at 16.
TEST_F (StepMasterTest, StepLengthPotsFollowTheMasterLengthUnlessSectionsMayExceedIt)
{
    for (bool exceed : { false, true })
    {
        SCOPED_TRACE (exceed ? "exceed on" : "exceed off");
        // Safe at this point only because the row was deleted at the end of the previous pass; a
        // living row would be left with a reference to a deleted processor. The master length is
        // then set before build, so the first ranges already depend on it.
        processor.reset();
        makeProcessor();
        set (StateIds::stepLength, 8);
        auto& r = build (Edition::maxForLive, exceed);
        const double expected = exceed ? 16.0 : 8.0;

        for (int s = 0; s < 8; ++s)
        {
            auto& pot = r.getStepLengthPot (s);
            EXPECT_EQ (pot.getMinimum(), 1.0);
            EXPECT_EQ (pot.getMaximum(), expected);
            // The pot is first moved away from its default, so the double click has something to
            // undo. It must land on the maximum, 8 or 16, which shows that the default value
            // follows the range and is not a fixed number.
            pot.setValue (3.0, juce::sendNotificationSync);
            pot.mouseDoubleClick (makeMouseEvent (pot, { 5.0f, 5.0f }));
            EXPECT_EQ (pot.getValue(), expected) << s;
        }

        // A later change of the master length reaches the pots the same way.
        set (StateIds::stepLength, 12);
        // The row is not rebuilt here: its state listener has to widen the range from 8 to 12, or
        // leave it at 16 when sections may exceed the master length.
        EXPECT_EQ (r.getStepLengthPot (4).getMaximum(), exceed ? 16.0 : 12.0);
        // Deleting the component also takes it out of its parent, so the holder keeps no stale
        // child while the next pass replaces the processor.
        row.reset();
    }
}

TEST_F (StepMasterTest, ARightButtonPotTurnSetsAllEightStepLengthsALeftOneOnlyItsOwn)
{
    auto& r = build();
    // All eight start at 16, so the 6 expected later is a real change in every section.
    for (int s = 0; s < 8; ++s)
        set (UIStepMaster::stepLengthProperty (s), 16);

    auto& pot = r.getStepLengthPot (UIStepMaster::Section::swing);
    const auto at = pot.getLocalBounds().toFloat().getCentre();
    // The press comes first because the value change itself carries no mouse button; the row can
    // only tell a right-button turn from a left one by the press around it. The value is sent
    // synchronously, so it arrives before the release.
    sendMouseDown (pot, at, juce::ModifierKeys::rightButtonModifier);
    pot.setValue (6.0, juce::sendNotificationSync);
    sendMouseUp (pot, at, at, juce::ModifierKeys::rightButtonModifier);
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ ((int)get (UIStepMaster::stepLengthProperty (s)), 6) << s;

    auto& pitchPot = r.getStepLengthPot (UIStepMaster::Section::pitch);
    // A left turn after a right one must not inherit the earlier button. Only pitch goes to 11,
    // and the other seven keep the 6 from the right-button turn.
    sendMouseDown (pitchPot, at);
    pitchPot.setValue (11.0, juce::sendNotificationSync);
    sendMouseUp (pitchPot, at, at);
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ ((int)get (UIStepMaster::stepLengthProperty (s)),
                   s == UIStepMaster::Section::pitch ? 11 : 6)
            << s;
}

TEST_F (StepMasterTest, ARightReleaseOnAModeButtonGivesItsValueToAllEight)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& r = build();
    // The duration page must be the visible one, because a later click goes through the window and
    // would not reach a button on a hidden page.
    set (StateIds::tabStep, 0);
    // Every section starts with the same values, and the clicked button moves one place in its
    // cycle: retrigger from 0 to 1, play order from 2 to 4. All eight are then expected to hold
    // the new value, not the one from before the click.
    for (int s = 0; s < 8; ++s)
    {
        set (UIStepMaster::resetModeProperty (s), 0);
        set (UIStepMaster::playModeProperty (s), 2);
    }
    DesktopWindow window (holder);

    // The right click moves pitch's retrigger from 0 to 1; its release gives 1 to all eight.
    window.click (centreInHolder (r.getResetModeButton (UIStepMaster::Section::pitch)),
                  juce::ModifierKeys::rightButtonModifier);
    pumpMessages();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ ((int)get (UIStepMaster::resetModeProperty (s)), 1) << s;

    // The same for a play order, here on the duration page.
    window.click (centreInHolder (r.getPlayModeButton (UIStepMaster::Section::duration)),
                  juce::ModifierKeys::rightButtonModifier);
    pumpMessages();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ ((int)get (UIStepMaster::playModeProperty (s)), 4) << s;

    // A left click changes only its own section.
    window.click (centreInHolder (r.getResetModeButton (UIStepMaster::Section::octave)));
    pumpMessages();
    // Octave had received 1 from the earlier right click, so a single left click takes it on to 2
    // while the on section stays at 1.
    EXPECT_EQ ((int)get (StateIds::resetModeOctave), 2);
    EXPECT_EQ ((int)get (StateIds::resetModeOn), 1);

    // Right releases elsewhere give nothing to all.
    set (StateIds::stepOnProbMode, 1);
    // An empty performer takes the place of the engine work, so the right click on the shift tool
    // changes no steps. Only the spreading of mode values is of interest here.
    r.sectionOperationPerformer = [] (const SectionOperation&) {};
    window.click (centreInHolder (r.getProbModeButton()), juce::ModifierKeys::rightButtonModifier);
    window.click (centreInHolder (*r.getTool (UIStepMaster::Section::octave, UIStepMaster::shiftLeft)),
                  juce::ModifierKeys::rightButtonModifier);
    pumpMessages();
    // The probability button and the shift tool also see a right release, but neither is a mode
    // button of a section. Retrigger stays at 1 and play order at 4, as the earlier right clicks
    // left them.
    EXPECT_EQ ((int)get (StateIds::resetModeOn), 1);
    EXPECT_EQ ((int)get (StateIds::playModeOn), 4);
}

//==============================================================================
TEST_F (StepMasterTest, PlayOrderClicksCycleAndAnOutsideValueShowsOff)
{
    auto& r = build();
    set (StateIds::playModeOn, 2);
    auto& button = r.getPlayModeButton (UIStepMaster::Section::on);

    std::vector<int> written;
    // Notes each value that reaches the property, in order, so an extra write of another value
    // between two clicks would show up as an additional entry. Checking only the final value would
    // not reveal it.
    struct Recorder : juce::ValueTree::Listener
    {
        std::vector<int>& out;
        explicit Recorder (std::vector<int>& o) : out (o) {}
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            if (id == StateIds::playModeOn)
                out.push_back ((int)t.getProperty (id));
        }
    } recorder (written);
    state().addListener (&recorder);

    for (int i = 0; i < 3; ++i)
    {
        // triggerClick only posts a message, so the queue is run after each click; the property
        // has not changed before that. From 2 the three clicks give 4, 5 and 2 again.
        button.triggerClick();
        pumpMessages();
    }
    EXPECT_EQ (written, (std::vector<int> { 4, 5, 2 }));
    EXPECT_EQ (button.getValue(), 2);

    // 3 from elsewhere shows the off image; the next click gives 2, then 4.
    set (StateIds::playModeOn, 3);
    // The button keeps the foreign value as it is and does not correct it in the state; only the
    // image falls back to off. Since 3 has no place in the cycle of 2, 4 and 5, the next click
    // starts again at 2.
    EXPECT_EQ (button.getValue(), 3);
    EXPECT_EQ (UIPlayMode::imageNameFor (button.getValue()), "BUTTON_STEPRANDOMIZE_OFF");
    written.clear();
    button.triggerClick();
    pumpMessages();
    button.triggerClick();
    pumpMessages();
    EXPECT_EQ (written, (std::vector<int> { 2, 4 }));
    // The tree keeps a plain pointer to the listener, so the local recorder has to be removed
    // before it goes out of scope. It also must not see the values that the image check sets
    // below.
    state().removeListener (&recorder);

    // The three images differ where the dice is drawn.
    auto pixelsOf = [&] (int value)
    {
        button.setValue (value);
        auto image = renderComponent (button);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2 - 4);
    };
    const auto off = pixelsOf (2), mode1 = pixelsOf (4), mode2 = pixelsOf (5);
    EXPECT_NE (off, mode1);
    EXPECT_NE (mode1, mode2);
    // 1 is another value outside the cycle and must look exactly like off.
    EXPECT_EQ (pixelsOf (1), off);
}

TEST_F (StepMasterTest, ProbabilityModeCyclesPaintsItsModeAndGreysWhenInactive)
{
    auto& r = build();
    auto& theme = processor->getTheme();
    auto& button = r.getProbModeButton();
    // Takes the pixel at 2, 2, close to the corner, so that it meets the filled background and not
    // the caption in the middle.
    auto centreColour = [&]
    {
        auto image = renderComponent (button);
        return image.getPixelAt (2, 2);
    };

    // An unknown mode is shown as "rand" in the colour of that mode, and a click from it enters
    // the cycle at 1. The following clicks give 2 and 3.
    set (StateIds::stepOnProbMode, 7);
    EXPECT_EQ (UIStepOnProbMode::captionFor (button.getValue()), "rand");
    EXPECT_EQ (centreColour(), theme.getColour ("ACCENTCOLOR_5_ENABLED"));

    button.triggerClick();
    pumpMessages();
    EXPECT_EQ ((int)get (StateIds::stepOnProbMode), 1);
    button.triggerClick();
    pumpMessages();
    EXPECT_EQ ((int)get (StateIds::stepOnProbMode), 2);
    EXPECT_EQ (centreColour(), theme.getColour ("ACCENTCOLOR_4_ENABLED"));
    button.triggerClick();
    pumpMessages();
    EXPECT_EQ ((int)get (StateIds::stepOnProbMode), 3);
    EXPECT_EQ (centreColour(), theme.getColour ("ACCENTCOLOR_6_ENABLED"));
    EXPECT_EQ (UIStepOnProbMode::captionFor (3), "fix");

    // Inactive changes only the colours: the mode stays 3, so the background is the disabled
    // variant of the same accent colour, and the caption gets its own disabled colour.
    button.setUIState (false);
    EXPECT_EQ (centreColour(), theme.getColour ("ACCENTCOLOR_6_DISABLED"));
    EXPECT_EQ (button.getCaptionColour(), theme.getColour ("fontcolor-main-inverted-disabled"));
    button.setUIState (true);

    // Setting the value it has tells the listeners again; the property is not written again.
    int calls = 0;
    // Counts calls without looking at the value. The button already holds 3, so one call shows
    // that setValue does not return early for an equal value. The counter is local and has to be
    // removed before the button could call it again.
    struct Counter : UIStepOnProbMode::StepProbModeListener
    {
        int& n;
        explicit Counter (int& c) : n (c) {}
        void stepProbModeChanged (int) override { ++n; }
    } counter (calls);
    button.addListener (&counter);
    button.setValue (3);
    EXPECT_EQ (calls, 1);
    button.removeListener (&counter);
}

//==============================================================================
TEST_F (StepMasterTest, ALeftDragOnExportStartsOneDragOfThePatternsNotes)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor();
    // The pattern number ends up in the track name and in the clipboard's source name, so a number
    // other than the start pattern makes the checks meaningful.
    processor->loadPattern (5);
    auto& r = build();

    std::vector<juce::StringArray> drags;
    // Takes the place of the system's drag and drop. Returning true says that the drag started,
    // and the callback for its end is dropped on purpose, so the drag counts as still running
    // afterwards.
    setExternalFileDragPerformer (
        [&] (const juce::StringArray& files, bool, juce::Component*, std::function<void()>)
        {
            drags.push_back (files);
            return true;
        });
    // Clears the drag flag, so that a drag left over from elsewhere cannot block the first one
    // here.
    onExternalDragFinished();

    DesktopWindow window (holder);
    const auto at = centreInHolder (r.getExportButton());

    // The right button starts nothing.
    window.mouseDown (at, juce::ModifierKeys::rightButtonModifier);
    window.mouseDrag (at + juce::Point<float> (30, 30), juce::ModifierKeys::rightButtonModifier);
    window.mouseUp (at + juce::Point<float> (30, 30));
    EXPECT_TRUE (drags.empty());

    window.mouseDown (at);
    // Two moves within one press must give one drag: the first starts it and raises
    // exportDragActive, the second finds the flag set and does nothing.
    window.mouseDrag (at + juce::Point<float> (20, 20));
    window.mouseDrag (at + juce::Point<float> (40, 40));
    ASSERT_EQ (drags.size(), 1u);
    EXPECT_TRUE (exportDragActive);
    window.mouseUp (at + juce::Point<float> (40, 40));

    // The file handed to the drag is read back from disk, so it has to be complete by the time the
    // drag starts.
    const auto parsed = parseMidiFile (juce::File (drags[0][0]));
    ASSERT_TRUE (parsed.has_value());
    ASSERT_EQ (parsed->tracks.size(), 1u);
    const auto& first = parsed->tracks[0].front();
    // Meta event 3 is the track name in a standard MIDI file, and it has to be the first event of
    // the only track. The text begins at index 2 of the event's bytes, which is where the loop
    // starts.
    ASSERT_TRUE (first.isMeta (0x03));
    juce::String name;
    for (size_t i = 2; i < first.bytes.size(); ++i)
        name << juce::String::charToString ((juce::juce_wchar)first.bytes[i]);
    EXPECT_EQ (name, "Pattern 5 (Notes)");
    EXPECT_EQ (r.getClipboardSourceName(), "sequencer_5");

    // The drag never reported its end: a second drag starts nothing until the next left press.
    window.mouseDown (at, juce::ModifierKeys::rightButtonModifier);
    window.mouseDrag (at + juce::Point<float> (20, 0), juce::ModifierKeys::rightButtonModifier);
    window.mouseUp (at + juce::Point<float> (20, 0));
    EXPECT_EQ (drags.size(), 1u);
    // The flag is still set from the drag that never ended. A fresh left press has to clear it,
    // otherwise a lost end callback would block exporting for good.
    window.mouseDown (at);
    window.mouseDrag (at + juce::Point<float> (20, 0));
    window.mouseUp (at + juce::Point<float> (20, 0));
    EXPECT_EQ (drags.size(), 2u);
}

//==============================================================================
TEST_F (StepMasterTest, EveryToolAsksTheEngineForExactlyItsSectionsAndFlag)
{
    auto& r = build();
    std::vector<SectionOperation> calls;
    // The performer replaces the engine work, so the test sees the request itself and no step
    // changes.
    r.sectionOperationPerformer = [&] (const SectionOperation& op) { calls.push_back (op); };

    // Engine order: pitch, octave, duration, velocity, swing, divider, on, note repeat.
    const int engineIndex[8] = { 6, 0, 1, 2, 3, 4, 5, 7 };
    const SectionOperation::Kind kinds[4] = { SectionOperation::randomize, SectionOperation::reset,
                                              SectionOperation::rotateLeft, SectionOperation::rotateRight };

    for (int section = 0; section <= 8; ++section)
        for (int tool = 0; tool < 4; ++tool)
            for (bool right : { false, true })
            {
                SCOPED_TRACE ("section " + juce::String (section) + " tool " + juce::String (tool) +
                              (right ? " right" : " left"));
                // Section 8 stands for the whole-tab buttons. Only the first four tools are tried,
                // which every section has, so the pointer from getTool can be used without a
                // check.
                auto& button = section == 8 ? r.getAllTool (tool) : *r.getTool (section, tool);
                calls.clear();
                releaseOn (button, right);
                ASSERT_EQ (calls.size(), 1u);

                SectionOperation expected;
                expected.kind = kinds[tool];
                // Dice: the right button draws the switches; the others: right leaves them out.
                expected.flag = tool == 0 ? right : !right;
                // For the whole tab all eight flags are set, otherwise just one. A left release on
                // the octave default, for example, gives kind reset, flag true and only
                // sections[1] set.
                for (int s = 0; s < 8; ++s)
                    expected.sections[(size_t)engineIndex[s]] = section == 8 || s == section;
                EXPECT_EQ (calls[0], expected);
            }
}

TEST_F (StepMasterTest, ToolsChangeTheEngineAndAskForARefresh)
{
    auto& r = build();
    auto& config = processor->getSequencerConfig();
    // Takes away a request that may have been raised during setup, so the later check can only be
    // met by the tool.
    processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh);

    // Left shift with master length 8 moves steps 1..8 only; a lock stays on its step.
    config.masterStepLength = 8;
    // Each step gets its own number as velocity, so the result shows where every value came from:
    // step 1 receives the 2 from step 2, and step 8 receives the 1 that left step 1.
    for (int n = 1; n <= 16; ++n)
        step (n).velocity = n;
    step (3).velocityLock = 1;
    releaseOn (*r.getTool (UIStepMaster::Section::velocity, UIStepMaster::shiftLeft), false);
    EXPECT_EQ (step (1).velocity.get(), 2);
    EXPECT_EQ (step (8).velocity.get(), 1);
    EXPECT_EQ (step (9).velocity.get(), 9);
    EXPECT_EQ (step (16).velocity.get(), 16);
    EXPECT_EQ (step (3).velocityLock.get(), 1);
    EXPECT_TRUE (processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh));
    // A tool is an edit by the user, so only the plain refresh is raised. The request that marks a
    // refresh as coming from a load has to stay down, unlike after a copy from another pattern.
    EXPECT_FALSE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));

    // Default releases the lock; the whole-tab default toggles the on section.
    releaseOn (*r.getTool (UIStepMaster::Section::velocity, UIStepMaster::defaults), false);
    EXPECT_EQ (step (3).velocityLock.get(), 0);
    EXPECT_EQ (step (3).velocity.get(), getAppSettings().velocityDefault.get());
    // With every step on, the default turns them off; with a mixture it turns all of them on. Step
    // 9 shows that this reaches past the master length, which is still 8.
    for (int n = 1; n <= 16; ++n)
        step (n).onMode = 1;
    releaseOn (r.getAllTool (UIStepMaster::defaults), false);
    EXPECT_EQ (step (7).onMode.get(), 0);
    step (7).onMode = 1;
    step (9).onMode = 0;
    releaseOn (r.getAllTool (UIStepMaster::defaults), false);
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ (step (n).onMode.get(), 1) << n;

    // A right release of the pitch dice draws switches, never values.
    config.masterStepLength = 16;
    config.sectionStepLength[mastertools::pitch] = 16;
    for (int n = 1; n <= 16; ++n)
        step (n).pitch = 2;
    // The draw is random, so it is repeated and the test asks only for at least one switch. The
    // pitches are all 2 beforehand, which makes any drawn pitch value visible.
    for (int i = 0; i < 4; ++i)
        releaseOn (*r.getTool (UIStepMaster::Section::pitch, UIStepMaster::dice), true);
    int switchesOn = 0;
    for (int n = 1; n <= 16; ++n)
    {
        EXPECT_EQ (step (n).pitch.get(), 2);
        switchesOn += step (n).pitchRandom.get();
    }
    EXPECT_GT (switchesOn, 0);
}

TEST_F (StepMasterTest, PlusAndMinusTable)
{
    auto& r = build();
    auto& config = processor->getSequencerConfig();

    // One press of plus or minus with the value all 16 steps hold before and must hold after. The
    // section number picks the tool, the step's field, its lock and the section length alike.
    struct Case
    {
        const char* name;
        int section;
        bool plus, right;
        int swingResolution, scaleMask, before, after;
    };
    // Seven of the twelve bits are set, so pitch values run from 0 to 6, as they count notes of
    // the scale and not semitones. With one bit set only 0 is left, so 5 drops to 0; with an empty
    // mask the pitch is not touched.
    const int cMajor = 0b101010110101;
    // For duration, velocity and swing the left button moves by 5 and the right by 1, cut off at
    // the limits: 98 + 5 gives 100, 125 + 5 gives 127, and 73 + 5 gives 75. A swing resolution of
    // 25 replaces both amounts, so 20 - 25 ends at 0. Pitch, octave, divider and note repeat move
    // by 1 with either button.
    const Case cases[] = {
        { "pitch plus at the top of C major", mastertools::pitch, true, false, 1, cMajor, 6, 6 },
        { "pitch plus in C major", mastertools::pitch, true, false, 1, cMajor, 2, 3 },
        { "pitch plus with one note", mastertools::pitch, true, false, 1, 1, 5, 0 },
        { "pitch plus with an empty scale", mastertools::pitch, true, false, 1, 0, 4, 4 },
        { "pitch minus at 0", mastertools::pitch, false, false, 1, cMajor, 0, 0 },
        { "octave minus at -2", mastertools::octave, false, false, 1, cMajor, -2, -2 },
        { "octave plus at 2", mastertools::octave, true, false, 1, cMajor, 2, 2 },
        { "octave plus", mastertools::octave, true, true, 1, cMajor, -1, 0 },
        { "duration plus left", mastertools::duration, true, false, 1, cMajor, 98, 100 },
        { "duration plus right", mastertools::duration, true, true, 1, cMajor, 98, 99 },
        { "duration minus left", mastertools::duration, false, false, 1, cMajor, 3, 0 },
        { "velocity plus left", mastertools::velocity, true, false, 1, cMajor, 125, 127 },
        { "velocity minus right", mastertools::velocity, false, true, 1, cMajor, 64, 63 },
        { "swing plus left, resolution 1", mastertools::swing, true, false, 1, cMajor, 73, 75 },
        { "swing plus right, resolution 1", mastertools::swing, true, true, 1, cMajor, 73, 74 },
        { "swing plus left, resolution 25", mastertools::swing, true, false, 25, cMajor, 50, 75 },
        { "swing plus right, resolution 25", mastertools::swing, true, true, 25, cMajor, 50, 75 },
        { "swing minus, resolution 25", mastertools::swing, false, false, 25, cMajor, 20, 0 },
        { "divider minus at 1", mastertools::divider, false, false, 1, cMajor, 1, 1 },
        { "divider plus at 4", mastertools::divider, true, false, 1, cMajor, 4, 4 },
        { "note repeat plus at 7", mastertools::noteRepeat, true, false, 1, cMajor, 7, 7 },
        { "note repeat plus", mastertools::noteRepeat, true, true, 1, cMajor, 3, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (StateIds::swingResolution, c.swingResolution);
        config.scaleNotes = c.scaleMask;
        for (int n = 1; n <= 16; ++n)
            step (n).value (c.section) = c.before;
        // Locks and step lengths do not matter.
        step (4).lockFlag (c.section) = 1;
        // A length of 2 and a lock on step 4 would both show if plus and minus respected them,
        // because all 16 steps are compared with the same result.
        config.sectionStepLength[c.section] = 2;
        processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh);

        releaseOn (*r.getTool (c.section, c.plus ? UIStepMaster::plus : UIStepMaster::minus), c.right);

        for (int n = 1; n <= 16; ++n)
            EXPECT_EQ (step (n).value (c.section).get(), c.after) << "step " << n;
        // The lock and the length belong to the shared engine configuration, so they are undone
        // before the next case uses it.
        step (4).lockFlag (c.section) = 0;
        config.sectionStepLength[c.section] = 16;
    }
    // The request is taken before every press, so what is found here was raised by the last case.
    EXPECT_TRUE (processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh));
}

//==============================================================================
class StepMasterCopyTest : public StepMasterTest
{
protected:
    /** Pattern 1 selected; patterns 3, 4 and 5 hold data; the engine then gets unsaved edits. */
    void prepare (Edition edition, bool linkReady)
    {
        makeProcessor (edition);
        if (edition == Edition::maxForLive)
            processor->getDeviceSession().setLinkStateForTesting (true, linkReady ? 70 : 0, linkReady ? 3 : 0, linkReady);
        // Each pattern is loaded, edited in the engine and then stored into its slot. Loading has
        // to come first, since it replaces the engine's steps. The velocities become 30, 40 and
        // 50, and pattern 4 alone gets octave 1, so every source can be recognised by its values.
        for (int p : { 3, 4, 5 })
        {
            processor->loadPattern (p);
            for (int n = 1; n <= 16; ++n)
            {
                step (n).velocity = 10 * p;
                step (n).octave = p == 4 ? 1 : 0;
            }
            processor->getPatternBank().storeCells (p);
        }
        // Pattern 1 is edited but not stored: its 99 and -1 exist only in the engine. This lets
        // the tests tell whether a copy takes the engine's current steps or older slot content.
        processor->loadPattern (1);
        for (int n = 1; n <= 16; ++n)
        {
            step (n).velocity = 99;
            step (n).octave = -1;
        }
        build (edition);
    }

    // Needs the window and a visible button. A left click opens the popup for copying to other
    // patterns, a right click for copying from one. The content belongs to the popup, so the
    // reference is valid only until that closes.
    PopupContentCopyPattern& openWith (UIImageButton& button, bool right)
    {
        const auto at = centreInHolder (button);
        window->click (at, right ? juce::ModifierKeys::rightButtonModifier
                                 : juce::ModifierKeys::leftButtonModifier);
        pumpMessages();
        auto* box = row->getCopyPopup();
        EXPECT_NE (box, nullptr);
        return *dynamic_cast<PopupContentCopyPattern*> (&box->getContent());
    }

    // Returns the value in its stored form, so the tests pass their plain numbers through
    // toStoredValue before comparing.
    float storedVelocity (int pattern, int stepNumber)
    {
        return processor->getStoredValue (pattern, juce::Identifier ("1k" + juce::String (stepNumber)));
    }

    // A member of the derived fixture goes before those of the base, so the window is closed while
    // the holder it shows still exists.
    std::unique_ptr<DesktopWindow> window;
};

TEST_F (StepMasterCopyTest, CopyToChosenPatternsInBothEditionsAndWithoutADevice)
{
    VARNIX_REQUIRE_DISPLAY();
    struct Setup
    {
        Edition edition;
        bool linkReady;
    };
    for (auto setup : { Setup { Edition::standalone, false }, Setup { Edition::maxForLive, true },
                        Setup { Edition::maxForLive, false } })
    {
        SCOPED_TRACE ((setup.edition == Edition::standalone ? "stand-alone" : "Max for Live") +
                      juce::String (setup.linkReady ? ", ready" : ", not ready"));
        // The row goes before the processor it refers to. Each setup then starts from fresh
        // patterns, so a copy made in one pass cannot satisfy the next.
        row.reset();
        processor.reset();
        prepare (setup.edition, setup.linkReady);
        window = std::make_unique<DesktopWindow> (holder);

        // The velocity section is on page 1, and its copy button can only be clicked while that
        // page is shown.
        set (StateIds::tabStep, 1);
        auto& content = openWith (row->getCopyButton (UIStepMaster::Section::velocity), false);
        EXPECT_EQ (row->getCopySelection().mode, 1);
        // The three patterns stored by prepare are offered; pattern 1, which is being edited, is
        // not in the list.
        EXPECT_EQ (row->getCopySelection().numbers, (juce::Array<int> { 3, 4, 5 }));

        // 3 and 5 are chosen.
        content.getNumberButton (3).triggerClick();
        content.getNumberButton (5).triggerClick();
        pumpMessages();
        // In this direction the number buttons only mark targets, and nothing is copied until the
        // copy button is pressed. The marks are delivered first, since triggerClick only posts a
        // message.
        content.getCopyButton().triggerClick();
        pumpMessages();

        for (int n : { 1, 16 })
        {
            // The engine's unsaved 99 goes out, never the slot's older or empty content.
            EXPECT_EQ (
                processor->getPatternBank().getStoredValue (3, juce::Identifier ("1k" + juce::String (n))),
                VarnixAudioProcessor::toStoredValue (juce::Identifier ("1k1"), 99));
            EXPECT_EQ (storedVelocity (5, n),
                       VarnixAudioProcessor::toStoredValue (juce::Identifier ("1k1"), 99));
            // Pattern 4 was offered but not chosen, so it keeps its own 40.
            EXPECT_EQ (storedVelocity (4, n),
                       VarnixAudioProcessor::toStoredValue (juce::Identifier ("1k1"), 40));
        }
        // Only the velocity section went: pattern 3's octaves are its own.
        EXPECT_EQ (processor->getStoredValue (3, juce::Identifier ("1g1")),
                   VarnixAudioProcessor::toStoredValue (juce::Identifier ("1g1"), 0));
        EXPECT_TRUE (processor->isPatternFilled (3));
        EXPECT_EQ (step (1).velocity.get(), 99);
        // The popup does not have to be gone right after the click, so messages are run until the
        // row has let go of it.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return row->getCopyPopup() == nullptr; })) << "the popup did not close";
        window.reset();
    }
}

TEST_F (StepMasterCopyTest, CopyFromAPatternReloadsWithoutAnEditEvenWithoutADevice)
{
    VARNIX_REQUIRE_DISPLAY();
    for (bool linkReady : { true, false })
    {
        SCOPED_TRACE (linkReady ? "ready" : "not ready");
        row.reset();
        processor.reset();
        prepare (Edition::maxForLive, linkReady);
        window = std::make_unique<DesktopWindow> (holder);
        // As while an editor is open: its timer, not the drain loop, takes the refresh.
        processor->getEditStamps().patternEditTracking = true;
        // Both requests are cleared before the popup is used, so the checks at the end see only
        // what the copy raised.
        processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh);
        processor->takeRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);

        auto& content = openWith (row->getCopyButton (UIStepMaster::Section::octave), true);
        EXPECT_EQ (row->getCopySelection().mode, 2);
        content.getNumberButton (4).triggerClick(); // in "from" a source closes at once
        pumpMessages();

        // Pattern 4's octaves arrive; the unsaved velocity edits stay.
        for (int n = 1; n <= 16; ++n)
        {
            // The octaves were -1 before, so the 1 can only have come from pattern 4. The 99 next
            // to it shows that the rest of the edited pattern was not reloaded from its slot.
            EXPECT_EQ (step (n).octave.get(), 1) << n;
            EXPECT_EQ (step (n).velocity.get(), 99) << n;
        }
        EXPECT_EQ (processor->getCurrentPattern(), 1);
        EXPECT_TRUE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
        // Both requests are raised, in contrast to a tool, which raises only the plain one. The
        // second marks the new values as loaded, so they are not taken for an edit by the user.
        EXPECT_TRUE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return row->getCopyPopup() == nullptr; })) << "the popup did not close";
        window.reset();
    }
}

TEST_F (StepMasterCopyTest, ClosingThePopupByAnOutsideClickCopiesNothing)
{
    VARNIX_REQUIRE_DISPLAY();
    prepare (Edition::standalone, true);
    window = std::make_unique<DesktopWindow> (holder);

    auto& content = openWith (row->getCopyAllButton(), false);
    juce::ignoreUnused (content);
    // Opening stored the edited pattern.
    EXPECT_EQ (storedVelocity (1, 2), VarnixAudioProcessor::toStoredValue (juce::Identifier ("1k1"), 99));

    // The point lies below the row, which ends at y 674, and far to the left of x 923.
    window->click ({ 100.0f, 700.0f });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return row->getCopyPopup() == nullptr; })) << "the popup did not close";
    // Each pattern must still hold its own value from prepare: 30, 40 and 50.
    for (int p : { 3, 4, 5 })
        EXPECT_EQ (storedVelocity (p, 2),
                   VarnixAudioProcessor::toStoredValue (juce::Identifier ("1k1"), 10 * p));
}

TEST_F (StepMasterCopyTest, NothingIsCopiedBeforeAPatternWasSelected)
{
    makeProcessor (Edition::maxForLive);
    // The engine's number before any slot was selected.
    processor->getSequencerConfig().patternNumber.set (0);
    ASSERT_EQ (processor->getCurrentPattern(), 0);
    auto& r = build (Edition::maxForLive);
    r.getCopyAllButton().triggerClick();
    pumpMessages();
    // The button was pressed and its message delivered, yet no popup may appear while the pattern
    // number is 0.
    EXPECT_EQ (r.getCopyPopup(), nullptr);

    PatternCopySelection selection;
    selection.mode = 2;
    selection.numbers = { 3 };
    processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh);
    // Called directly, because the button no longer gets this far. The function has to refuse by
    // itself as well: without a current pattern a copy from pattern 3 must neither ask for a
    // refresh nor change the pattern number.
    mastertools::applySectionCopy (*processor, 0, selection);
    EXPECT_FALSE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    EXPECT_EQ (processor->getCurrentPattern(), 0);
}
} // namespace

// The editor's header: what each widget is when the window opens, how the header controls
// and the state tree follow each other, how the window answers header properties, and what
// the header's mouse actions and the child callbacks do.

#include "editor/steps/MidiExportDrag.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "engine/ScaleTable.h"
#include "gui/GuiTestSupport.h"
#include "maxlink/DeviceLink.h"
#include "processor/ProcessorTestSupport.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/HostKind.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Counts property changes of the tree, by name. */
struct ChangeCounter : juce::ValueTree::Listener
{
    // JUCE calls this from inside setProperty, and a plain write of a value equal to the stored
    // one makes no call. The counts are therefore real changes or change messages sent on purpose,
    // not write attempts.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        ++counts[id.toString()];
        ++total;
    }
    // Keyed by the name's text. Reading a name that never changed through operator[] inserts it
    // and gives 0, so a test can compare against the map without looking the name up first.
    std::map<juce::String, int> counts;
    int total = 0;
};

// The fixture owns the editor, while the processor belongs to the base. A test calls makeProcessor
// first, then makeLinkReady if it watches device messages, and then openEditor. The editor has to
// go before the processor it was created from, which the destructor sees to.
class EditorHeaderTest : public GuiProcessorTest
{
protected:
    // Puts back what outlives a single test. The editor goes first, while the processor still
    // exists, and the pump then delivers messages still queued from its lifetime. After that the
    // drag hook, the drag state and the application-wide swing interval return to their resting
    // values, so that no test depends on the one before it.
    ~EditorHeaderTest() override
    {
        editor.reset();
        pumpMessages();
        // The export test installs a performer that captures a local array by reference. It must
        // be dropped here, because that array is already gone when the fixture is destroyed.
        setExternalFileDragPerformer ({});
        onExternalDragFinished();
        getAppSettings().swingFaderInterval.set (1);
    }

    // Creates the editor through the same factory function the plugin uses and takes ownership of
    // it. The processor must exist already, since it is dereferenced here.
    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    /** Live, connected, a device newer than version 60 with an id: sends go out. */
    void makeLinkReady()
    {
        // The host kind and the link are in place before the link state is reported as connected.
        // The list is cleared last, so that anything sent during this setup does not count as a
        // message of the test.
        processor->setHostKindForTesting (HostKind::live);
        processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<RecordingDeviceLink> (sent));
        // 61 is the lowest version that counts as newer than 60.
        processor->getDeviceSession().setLinkStateForTesting (true, 61, 1, true);
        sent.clear();
    }

    // Finds a header widget by name and insists on its class. A dynamic_cast of null gives null,
    // so an unknown name and a wrong class end in the same exception. It throws because an ASSERT
    // cannot be used in a function that returns a reference, and the exception fails the one test
    // instead of crashing the run.
    template <typename Widget> Widget& widget (const juce::String& name)
    {
        auto* found = dynamic_cast<Widget*> (editor->findHeaderWidget (name));
        if (found == nullptr)
            throw std::runtime_error (("no header widget " + name).toStdString());
        return *found;
    }

    // Writes through the processor's undo manager. The tree's listeners have run by the time this
    // returns, so a test can check the window directly afterwards. Setting the value already held
    // is silent, which is why tests pick values that differ from the current ones.
    void set (const juce::Identifier& id, const juce::var& value)
    {
        state().setProperty (id, value, processor->getUndoManager());
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
    // The messages recorded by the link that makeLinkReady installs, one string per message in
    // sending order. Tests clear it just before the action they want to observe.
    juce::StringArray sent;
};

//==============================================================================
// Inventory

struct WidgetRow
{
    // Must match the component's name, which is also the key findHeaderWidget looks up.
    const char* name;
    // A type cannot be stored in a table row, so the row holds a test for it, made by is<T>().
    std::function<bool (juce::Component*)> isClass;
    juce::Rectangle<int> bounds; // empty: not placed (checked apart)
    // The component's own visible flag. It says nothing about whether a parent is on screen, so it
    // can be checked without opening a window.
    bool visible;
    // Whether the editor is the direct parent. "uiInit" is built and listed but not added, while
    // "uiStopTransport" is added but hidden, so this has to be checked apart from the visible
    // flag.
    bool inEditor;
};

// Makes the class check for a table row. Subclasses of T pass as well, and a null component gives
// false.
template <typename T> std::function<bool (juce::Component*)> is()
{
    return [] (juce::Component* c) { return dynamic_cast<T*> (c) != nullptr; };
}

// Renders each item as "text=id", for example "same=99". A single list comparison then covers the
// texts, the ids and their order.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return texts;
}

// The parameter is true for the stand-alone edition and false for the Max for Live edition. The
// whole inventory runs once for each.
class HeaderInventory : public EditorHeaderTest, public ::testing::WithParamInterface<bool>
{
};

// Walks the table against the built widgets first, then checks items, ranges, initial values,
// captions and help texts, and last resizes the window. The resize comes at the end because the
// table's bounds hold at the opening size.
TEST_P (HeaderInventory, EveryWidgetIsBuiltAsTheTableSays)
{
    const bool standalone = GetParam();
    makeProcessor (standalone ? Edition::standalone : Edition::maxForLive);
    auto& e = openEditor();

    // The stand-alone edition's track field is wider and its release-latch button narrower.
    const std::vector<WidgetRow> rows {
        { "uiInfo", is<UITextButton>(), { 132, 10, 18, 18 }, true, true },
        { "uiHelp", is<UITextButton>(), { 108, 10, 18, 18 }, true, true },
        { "uiMidi", is<UITextButton>(), { 180, 10, 18, 18 }, true, true },
        { "uiMapping", is<UITextButton>(), { 204, 10, 18, 18 }, true, true },
        { "uiSettingss", is<UITextButton>(), { 156, 10, 18, 18 }, true, true },
        { "uiInit", is<UIBorderButton>(), {}, false, false },
        { "uiHold", is<UIBorderButton>(), { 210, 39, 44, 20 }, true, true },
        { "uiMute", is<UIBorderButton>(), { 158, 39, 44, 20 }, true, true },
        { "uiRootNote", is<UIPoti>(), { 350, 11, 46, 46 }, true, true },
        { "uiStepLengthOn", is<UIPoti>(), { 366, 65, 36, 36 }, true, true },
        { "uiScales", is<UIComboBox>(), { 421, 32, 140, 20 }, true, true },
        { "uiScaleKeys", is<UIScaleKeys>(), {}, true, true },
        { "uiPatternControl", is<UIPatternControl>(), { 735, 4, 262, 69 }, true, true },
        { "uiNoteLengthEditor", is<UINoteLength>(), { 415, 78, 71, 20 }, true, true },
        { "uiBarCount", is<UIComboBox>(), { 675, 78, 50, 20 }, true, true },
        { "uiBarCounter", is<UIBorderButton>(), { 735, 78, 30, 20 }, true, true },
        { "uiExport", is<UIImageButton>(), { 785, 78, 24, 20 }, true, true },
        { "uiKeyboardSettings", is<UIBorderButton>(), { 835, 78, 62, 20 }, true, true },
        { "uiStopTransport", is<UIBorderButton>(), { 909, 78, standalone ? 70 : 76, 20 }, false, true },
        { "uiMidiThru", is<UIBorderButton>(), { 262, 39, 44, 20 }, true, true },
        { "uiTrackInfo", is<UITrackInfo>(), {}, true, true },
        { "uiNextPattern", is<UIComboBox>(), { 1007, 27, 60, 20 }, true, true },
        { "uiPatternChangeMode", is<UIComboBox>(), { 1007, 73, 74, 20 }, true, true },
        { "uiSwingOn", is<UIBorderButton>(), { 505, 78, 24, 20 }, true, true },
        { "uiSwingValue", is<UIValueLabel>(), { 628, 61, 30, 16 }, true, true },
        { "uiSwing", is<UIFader>(), { 535, 78, 120, 20 }, true, true },
    };

    // The order of this list is part of the check: row i is compared with widget i. The size is
    // asserted first because the loop indexes both lists with the same i, and a shorter widget
    // list would be read past its end.
    const auto widgets = e.getHeaderWidgets();
    ASSERT_EQ (widgets.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto* w = widgets[i];
        ASSERT_NE (w, nullptr) << row.name;
        EXPECT_EQ (w->getName(), row.name) << "built in order";
        EXPECT_TRUE (row.isClass (w)) << row.name;
        // Three rows have no bounds: "uiInit" is not placed at all, and the scale keys and the
        // track info size themselves. The positions of the latter two are checked after the loop.
        if (!row.bounds.isEmpty())
        {
            EXPECT_EQ (w->getBounds(), row.bounds) << row.name;
        }
        EXPECT_EQ (w->isVisible(), row.visible) << row.name;
        EXPECT_EQ (w->getParentComponent() == &e, row.inEditor) << row.name;
    }

    // The two that size themselves sit at their entries' corners.
    EXPECT_EQ (e.getScaleKeys()->getPosition(), juce::Point<int> (575, 13));
    EXPECT_EQ (e.getScaleKeys()->getHeight(), 40);
    // Only the corner is compared, as the widget picks its own size. The corner differs by two
    // pixels between the editions.
    EXPECT_EQ (e.getTrackInfoWidget()->getPosition(), juce::Point<int> (standalone ? 240 : 238, 10));

    // Items.
    juce::StringArray nextItems { "same=99", "next=100", "rnd=101" };
    // Pattern numbers serve as their own ids, 1 to 16. The three special choices use 99 to 101, so
    // the ids cannot collide.
    for (int p = 1; p <= 16; ++p)
        nextItems.add ("p " + juce::String (p) + "=" + juce::String (p));
    EXPECT_EQ (itemTexts (widget<UIComboBox> ("uiNextPattern")), nextItems);
    EXPECT_EQ (itemTexts (widget<UIComboBox> ("uiPatternChangeMode")),
               juce::StringArray ("freerun=1", "retrigger=2"));
    juce::StringArray bars, scales;
    for (int n = 1; n <= 16; ++n)
        bars.add (juce::String (n) + "=" + juce::String (n));
    // ScaleTable.at throws for an id the table lacks, so this loop also proves that ids 1 to 24
    // are all present.
    for (int n = 1; n <= 24; ++n)
        scales.add (ScaleTable.at (n).name + "=" + juce::String (n));
    EXPECT_EQ (itemTexts (widget<UIComboBox> ("uiBarCount")), bars);
    EXPECT_EQ (itemTexts (widget<UIComboBox> ("uiScales")), scales);

    // Ranges.
    auto& root = widget<UIPoti> ("uiRootNote");
    auto& steps = widget<UIPoti> ("uiStepLengthOn");
    auto& swing = widget<UIFader> ("uiSwing");
    EXPECT_EQ (root.getRange(), juce::Range<double> (0.0, 48.0));
    EXPECT_EQ (root.getInterval(), 1.0);
    EXPECT_EQ (steps.getRange(), juce::Range<double> (1.0, 16.0));
    EXPECT_EQ (steps.getInterval(), 1.0);
    EXPECT_EQ (swing.getRange(), juce::Range<double> (0.0, 75.0));
    EXPECT_EQ (swing.getInterval(), 1.0);
    EXPECT_TRUE (steps.showsValueText());
    EXPECT_FALSE (root.showsValueText());
    // The root note pot draws with a look and feel of its own, and unlike the step count it shows
    // no value text.
    EXPECT_NE (dynamic_cast<LookAndFeelUIPotiRootNote*> (&root.getLookAndFeel()), nullptr);

    // Initial values: a new processor's pattern, as the attachments read it.
    EXPECT_EQ (widget<UIComboBox> ("uiNextPattern").getSelectedId(), (int)state()[StateIds::nextPattern]);
    // Id 1 is "freerun".
    EXPECT_EQ (widget<UIComboBox> ("uiPatternChangeMode").getSelectedId(), 1);
    EXPECT_EQ (widget<UIComboBox> ("uiBarCount").getSelectedId(), 1);
    EXPECT_EQ (steps.getValue(), 16.0);
    EXPECT_EQ (swing.getValue(), 0.0);
    EXPECT_EQ (root.getValue(), (double)(int)state()[StateIds::rootNote]);
    EXPECT_FALSE (widget<UIBorderButton> ("uiHold").getToggleState());
    EXPECT_FALSE (widget<UIBorderButton> ("uiMute").getToggleState());

    // Captions and the display-only bar counter.
    auto& counter = widget<UIBorderButton> ("uiBarCounter");
    // The counter is a button used as a display. Being disabled keeps it from reacting to clicks.
    EXPECT_FALSE (counter.isEnabled());
    EXPECT_EQ (counter.getCaption(), "1");
    EXPECT_EQ (widget<UIBorderButton> ("uiSwingOn").getCaption(), "off");
    EXPECT_EQ (widget<UIBorderButton> ("uiSwingOn").getOnCaption(), "on");
    EXPECT_EQ (widget<UIBorderButton> ("uiKeyboardSettings").getCaption(), "midi play");
    EXPECT_EQ (widget<UIBorderButton> ("uiStopTransport").getCaption(), "release latch");
    EXPECT_EQ (widget<UIBorderButton> ("uiMidiThru").getCaption(), "thru");
    // Hold keeps a state, so a click flips it. The init and keyboard buttons below trigger an
    // action and must not stay pressed.
    EXPECT_TRUE (widget<UIBorderButton> ("uiHold").getClickingTogglesState());
    EXPECT_FALSE (widget<UIBorderButton> ("uiInit").getClickingTogglesState());
    EXPECT_FALSE (widget<UIBorderButton> ("uiKeyboardSettings").getClickingTogglesState());

    // Help texts, word for word; the information button's is ours to word, the export
    // button has one only in the stand-alone edition.
    const std::pair<const char*, const char*> helpTexts[] = {
        { "uiInit", "initialize the current pattern." },
        { "uiHold",
          "hold the current pattern (this is useful if you want to change a pattern and do not want "
          "to be interrupted by an automatic pattern-change)." },
        { "uiMute", "mute the note and automation output." },
        { "uiRootNote", "set the root note of the current pattern." },
        { "uiStepLengthOn", "set the main step count for the current pattern (use the right mouse button to "
                            "synchronize all section step counts)." },
        { "uiNoteLengthEditor", "set the note length of the current pattern." },
        { "uiScales", "choose one of the predefined scales to force varnix to play in key." },
        { "uiSwingOn", "activate the pattern swing (an active pattern swing overwrites all step swing "
                       "settings)." },
        { "uiSwing", "set the percentage of the pattern swing." },
        { "uiBarCount", "extend the pattern length by setting the number of sequence cycles (bar count)." },
        { "uiBarCounter", "show the current bar position during active transport." },
        { "uiNextPattern",
          "set the pattern to switch to automatically after reaching the end of this pattern "
          "[same=no change, next=finds the next filled slot, rnd=selects a random filled "
          "pattern]." },
        { "uiPatternChangeMode", "pattern change mode [freerun=adopts the current step position, "
                                 "retrigger=starts the pattern from position 1]." },
        { "uiScaleKeys",
          "limit the number of available notes in this pattern as you like (but at least 2 notes "
          "must be activated)." },
        { "uiTrackInfo", "shows the current track name and color from ableton live." },
        { "uiHelp", "shows varnix's help file." },
        { "uiSettingss", "opens the global settings dialog." },
        { "uiMidi", "opens the midi modulation target devices & parameters dialog." },
        { "uiMapping", "opens the midi mapping dialog." },
        { "uiKeyboardSettings", "set up varnix's midi play mode." },
        { "uiStopTransport", "release all currently latched notes." },
        { "uiMidiThru", "set up midi thru for this instance of varnix." },
        { "uiExport", standalone
                          ? "drag & drop midi export for the note sequencer & automation tracks. (drag & "
                            "hold to grab the midi information and drop it onto your host.)"
                          : "" },
    };
    // Reads a widget's help text through its StatusBarInfo base. A widget without that base gives
    // a marker text instead of an empty string; otherwise it would pass the row that expects an
    // empty text, the export button in the Max for Live edition.
    const auto helpTextOf = [&e] (const juce::String& name)
    {
        auto* info = dynamic_cast<StatusBarInfo*> (e.findHeaderWidget (name));
        return info != nullptr ? info->getStatusBarText() : juce::String ("(no help text holder)");
    };
    for (const auto& [name, text] : helpTexts)
        EXPECT_EQ (helpTextOf (name), juce::String (text)) << name;
    EXPECT_TRUE (helpTextOf ("uiInfo").isNotEmpty());

    // At 1.5 the table entries scale with the window; the self-sizing ones keep to their corners.
    e.setSize (1638, 1200);
    // The expected values come from the same scaling function that the layout uses, so rounding
    // agrees: 421 * 1.5 is 631.5 and has no exact pixel.
    EXPECT_EQ (widget<UIComboBox> ("uiScales").getBounds(),
               scaleLayoutRectangle ({ 421, 32, 140, 20 }, 1.5f));
    EXPECT_EQ (widget<UIFader> ("uiSwing").getBounds(), scaleLayoutRectangle ({ 535, 78, 120, 20 }, 1.5f));
    // Only the position of the scaled rectangle is used, so the width of 180 plays no part in the
    // comparison.
    EXPECT_EQ (e.getScaleKeys()->getPosition(),
               scaleLayoutRectangle ({ 575, 13, 180, 40 }, 1.5f).getPosition());
    // The opening height of 40 times 1.5.
    EXPECT_EQ (e.getScaleKeys()->getHeight(), 60);
}

// The lambda names the two runs by edition, so a failure reads "Standalone" or "MaxForLive"
// instead of an index.
INSTANTIATE_TEST_SUITE_P (Editions, HeaderInventory, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Standalone" : "MaxForLive"; });

//==============================================================================
// Attachments

TEST_F (EditorHeaderTest, EachAttachmentCarriesItsPropertyBothWays)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();

    // One attachment to check. The two values differ from each other, so the second direction
    // cannot pass on what the first one left behind.
    struct Row
    {
        // A reference is enough, because the identifiers in StateIds outlive this table.
        const juce::Identifier& property;
        const char* control;
        juce::var fromTree, fromControl;
    };
    // The order is that of the attachment slots: row 0 is slot 1 and row 9 is slot 10. A reordered
    // row fails the property check below.
    const Row rows[] {
        { StateIds::hold, "uiHold", true, false },
        { StateIds::mute, "uiMute", true, false },
        { StateIds::swingOn, "uiSwingOn", true, false },
        { StateIds::scale, "uiScales", 5, 9 },
        { StateIds::barCount, "uiBarCount", 4, 12 },
        { StateIds::nextPattern, "uiNextPattern", 101, 7 },
        { StateIds::changeMode, "uiPatternChangeMode", 2, 1 },
        { StateIds::swing, "uiSwing", 30, 55 },
        { StateIds::rootNote, "uiRootNote", 31, 12 },
        { StateIds::stepLength, "uiStepLengthOn", 7, 13 },
    };

    for (int slot = 1; slot <= 10; ++slot)
    {
        const auto& row = rows[slot - 1];
        // Asserted, not expected, because the next line dereferences the attachment.
        ASSERT_NE (e.getHeaderAttachment (slot), nullptr);
        EXPECT_EQ (e.getHeaderAttachment (slot)->getProperty(), row.property) << "slot " << slot;

        auto* control = e.findHeaderWidget (row.control);
        set (row.property, row.fromTree);
        // Reads the control's value whatever its kind: a toggle state, a selected id or a slider
        // value cut to int. Returning a var lets one comparison serve all three. What is neither a
        // button nor a combo box is taken to be a slider.
        const auto shown = [control]() -> juce::var
        {
            if (auto* button = dynamic_cast<juce::Button*> (control))
                return button->getToggleState();
            if (auto* box = dynamic_cast<juce::ComboBox*> (control))
                return box->getSelectedId();
            return (int)dynamic_cast<juce::Slider*> (control)->getValue();
        };
        // No messages are pumped between the write and this check, so the control has to follow
        // the tree synchronously.
        EXPECT_EQ (shown(), row.fromTree) << row.control;

        // The control is set the way a user's choice would arrive, with a synchronous
        // notification, so the tree can be checked right after it without pumping messages.
        if (auto* button = dynamic_cast<juce::Button*> (control))
            button->setToggleState ((bool)row.fromControl, juce::sendNotificationSync);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            box->setSelectedId ((int)row.fromControl, juce::sendNotificationSync);
        else
            dynamic_cast<juce::Slider*> (control)->setValue ((double)row.fromControl,
                                                             juce::sendNotificationSync);
        EXPECT_EQ (state()[row.property], row.fromControl) << row.control;
    }
    // Slots count from 1 to 10, so 0 and 11 are the nearest numbers outside on either side.
    EXPECT_EQ (e.getHeaderAttachment (0), nullptr);
    EXPECT_EQ (e.getHeaderAttachment (11), nullptr);
}

//==============================================================================
// Reactions

int sevenNoteScale()
{
    // Gives the first table entry with seven intervals among the ids the scale box offers. Tests
    // use it so that they need not name a particular scale.
    for (const auto& [id, entry] : ScaleTable)
        if (id >= 1 && id <= 24 && entry.intervals.size() == 7)
            return id;
    // Zero can stand for "none found" because the accepted ids start at 1.
    return 0;
}

// Follows one scale through selection, a move of the root, a direct change of the notes and an
// unknown id. Each stage starts from the state the previous one left, so their order matters.
TEST_F (EditorHeaderTest, AScaleOffersAndSelectsExactlyItsNotesAndTheRootMovesThemAlong)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto& keys = *e.getScaleKeys();

    const auto id = sevenNoteScale();
    ASSERT_GT (id, 0);
    // Bit k of the mask stands for the note k semitones above the root, not for a fixed key of the
    // keyboard.
    const auto mask = ScaleTable.at (id).getMask();

    // With the root at 0, bit k and key k are the same, so the loop below can use one index for
    // both. The root is set before the scale so that the scale is applied to it.
    set (StateIds::rootNote, 0);
    set (StateIds::scale, id);
    EXPECT_EQ (keys.countSelected(), 7);
    EXPECT_EQ (keys.getSelectedKeys(), mask);
    int available = 0;
    for (int k = 0; k < 12; ++k)
    {
        const bool inScale = (mask & (1 << k)) != 0;
        available += keys.getKey (k)->available ? 1 : 0;
        EXPECT_EQ (keys.getKey (k)->available, inScale) << k;
        EXPECT_EQ (keys.getKey (k)->getToggleState(), inScale) << k;
    }
    // The count and the per-key checks together rule out both a missing and an extra key.
    EXPECT_EQ (available, 7);
    // The selection reached the pattern.
    EXPECT_EQ ((int)state()[StateIds::scaleNotes], mask);

    // Root 0 -> 7: the same intervals, now counted from g.
    set (StateIds::rootNote, 7);
    // The mask counts from the root, so moving the root leaves it unchanged and only shifts the
    // keys it lights.
    EXPECT_EQ (keys.getSelectedKeys(), mask);
    // Bit k now belongs to key (7 + k) % 12. Bit 0 is key 7, bit 4 is key 11, and bit 5 wraps
    // round to key 0.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (keys.getKey ((7 + k) % 12)->getToggleState(), (mask & (1 << k)) != 0) << k;
    EXPECT_TRUE (keys.getKey (7)->root);

    // "scalenotes" alone changes the selection without writing back.
    ChangeCounter counter;
    // The counter is a local object, so it has to be removed from the tree again before it goes
    // out of scope.
    state().addListener (&counter);
    // Takes out the notes two and four semitones above the root. At least one of them must be in
    // the scale, or the write would change nothing and the count below would be 0.
    const auto fewer = mask & ~(1 << 2) & ~(1 << 4);
    set (StateIds::scaleNotes, fewer);
    EXPECT_EQ (keys.getSelectedKeys(), fewer);
    // The single change is the write above. A selection written back with a different value would
    // make it two.
    EXPECT_EQ (counter.total, 1);
    state().removeListener (&counter);

    // An id the table lacks leaves no key available (and does not grow the table).
    const auto tableSize = ScaleTable.size();
    set (StateIds::scale, 77);
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE (keys.getKey (k)->available) << k;
    EXPECT_EQ (keys.getSelectedKeys(), 0);
    // Catches a lookup that inserts the key it does not find, as operator[] of a std::map does.
    EXPECT_EQ (ScaleTable.size(), tableSize);
}

TEST_F (EditorHeaderTest, AClickOnAScaleKeyReachesThePatternUnlessALoadWritesTheTree)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    set (StateIds::rootNote, 0);
    set (StateIds::scale, 1);
    const auto before = (int)state()[StateIds::scaleNotes];

    // The callback is called directly in place of a real click, so it must be set; calling an
    // empty std::function throws.
    ASSERT_NE (e.getScaleKeys()->onSelectionChanged, nullptr);
    e.getScaleKeys()->onSelectionChanged (before & ~(1 << 3));
    EXPECT_EQ ((int)state()[StateIds::scaleNotes], before & ~(1 << 3));

    // While a load writes the tree the keys only follow.
    state().setProperty (StateIds::loadingPattern, 1, nullptr);
    // 5 is bits 0 and 2. The call goes straight to the handler with the loading flag set, and the
    // pattern must still hold the notes from the click above.
    e.applyScaleKeysSelection (5);
    EXPECT_EQ ((int)state()[StateIds::scaleNotes], before & ~(1 << 3));
    state().setProperty (StateIds::loadingPattern, 0, nullptr);
}

TEST_F (EditorHeaderTest, TheWindowFollowsItsHeaderProperties)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();

    // "tabmain" 1: the other two pages leave the editor.
    set (StateIds::tabMain, 1);
    // Pages are swapped by parent and not just hidden: the chosen page is a child of the editor
    // and the other two have no parent. They still exist, which is why they can be asked for it.
    EXPECT_EQ (e.getAutomationPage()->getParentComponent(), &e);
    EXPECT_TRUE (e.getAutomationPage()->isVisible());
    EXPECT_EQ (e.getSequencerPage()->getParentComponent(), nullptr);
    EXPECT_EQ (e.getSettingsPage()->getParentComponent(), nullptr);
    set (StateIds::tabMain, 0);
    EXPECT_EQ (e.getSequencerPage()->getParentComponent(), &e);

    // "chordstep" missing or out of range shows no chord editor.
    set (StateIds::chordStep, 5);
    // Steps count from 1, so property value 5 belongs to getStep (5).
    EXPECT_EQ (e.getShownChordEditor(), &e.getStep (5)->getChordEditor());
    // 17 is just above the sixteen steps, 0 is just below them, and -1 is a negative value.
    for (const auto& bad : { juce::var (17), juce::var (-1), juce::var (0) })
    {
        // Step 5's chord editor is opened again for each bad value. Without this the second and
        // third rounds would start with nothing shown and prove nothing.
        set (StateIds::chordStep, 5);
        set (StateIds::chordStep, bad);
        EXPECT_EQ (e.getShownChordEditor(), nullptr) << bad.toString();
        EXPECT_EQ (e.getStep (5)->getChordEditor().getParentComponent(), nullptr);
    }
    set (StateIds::chordStep, 5);
    // Removing the property is a different case from a bad number: the listener then reads a void
    // value.
    state().removeProperty (StateIds::chordStep, nullptr);
    EXPECT_EQ (e.getShownChordEditor(), nullptr);

    // Swing on and off, and its resolution.
    auto& swing = widget<UIFader> ("uiSwing");
    auto& value = widget<UIValueLabel> ("uiSwingValue");
    set (StateIds::swingOn, false);
    EXPECT_FALSE (swing.isUIStateActive());
    EXPECT_FALSE (value.isEnabled());
    set (StateIds::swingOn, true);
    EXPECT_TRUE (swing.isUIStateActive());
    EXPECT_TRUE (value.isEnabled());
    set (StateIds::swingResolution, 5);
    // A new resolution changes only the interval. The range must stay 0 to 75, which an interval
    // of 5 divides into 15 steps.
    EXPECT_EQ (swing.getInterval(), 5.0);
    EXPECT_EQ (swing.getRange(), juce::Range<double> (0.0, 75.0));
    set (StateIds::swingResolution, 0);
    EXPECT_EQ (swing.getInterval(), 1.0) << "a stored 0 keeps whole steps";

    // The mute marks on the tabs.
    auto& tabs = *e.getMainTabControl();
    // Note mute marks tab 0 and automation mute marks tab 1. Each flag is set once with the other
    // one off, so crossed marks would show. Tab 2 has no mute flag and stays plain.
    set (StateIds::muteNote, true);
    set (StateIds::muteAutomation, false);
    EXPECT_TRUE (tabs.getTab (0).highlighted);
    EXPECT_FALSE (tabs.getTab (1).highlighted);
    set (StateIds::muteNote, false);
    set (StateIds::muteAutomation, true);
    EXPECT_FALSE (tabs.getTab (0).highlighted);
    EXPECT_TRUE (tabs.getTab (1).highlighted);
    EXPECT_FALSE (tabs.getTab (2).highlighted);
}

// Plays, releases and unlatches a chord by calling the timer callback by hand, so "one tick" is
// exactly one call and no real time passes.
TEST_F (EditorHeaderTest, ALatchedChordShowsTheReleaseButtonWithinOneTick)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto& button = widget<UIBorderButton> ("uiStopTransport");
    auto& keyboard = processor->getKeyboardState();

    // Latch on, notes played by key ("note on" transport): released keys keep sounding.
    set (StateIds::latchMode, 2);
    set (StateIds::transportMode, 2);
    // The modes reach the keyboard state as pending changes, normally taken over by the audio
    // thread. No audio runs here, so the test applies them itself before playing notes.
    keyboard.applyPendingChanges();
    ASSERT_EQ (keyboard.getLatchMode(), 2);

    for (int note : { 60, 64, 67 })
        keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    e.uiTimerCallback();
    EXPECT_FALSE (button.isVisible()) << "keys still down";

    for (int note : { 60, 64, 67 })
        keyboard.handleMidiMessage (juce::MidiMessage::noteOff (1, note), 0);
    // All three keys are up, yet notes are still held because latch is on. This is the condition
    // the button reports.
    ASSERT_GT (keyboard.getHeldCount(), 0);
    e.uiTimerCallback();
    EXPECT_TRUE (button.isVisible());
    EXPECT_TRUE (e.isReleaseLatchShown());
    EXPECT_EQ (button.getStateBackgroundColour(), processor->getTheme().getColour ("ACCENTCOLOR_1_ENABLED"));
    EXPECT_EQ (button.getStateTextColour(), processor->getTheme().getColour ("backcolor-main"));

    // A key down hides it on the next tick.
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 72, (juce::uint8)100), 0);
    e.uiTimerCallback();
    EXPECT_FALSE (button.isVisible());
    // Once the extra key is released as well, no key is down and the button comes back. That is
    // needed for the click that follows.
    keyboard.handleMidiMessage (juce::MidiMessage::noteOff (1, 72), 0);
    e.uiTimerCallback();
    ASSERT_TRUE (button.isVisible());

    // A click releases the latched notes (posted to the audio thread's next block).
    button.triggerClick();
    // triggerClick posts its click to the message queue, so nothing happens until the messages are
    // pumped. The release it causes is a pending change in turn and needs applyPendingChanges.
    pumpMessages();
    keyboard.applyPendingChanges();
    EXPECT_EQ (keyboard.getHeldCount(), 0);
    e.uiTimerCallback();
    EXPECT_FALSE (button.isVisible());
}

TEST_F (EditorHeaderTest, WithLatchOffTheReleaseButtonReleasesNothing)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto& keyboard = processor->getKeyboardState();
    // Mode 1 is latch off. The one held note belongs to a key that is still down.
    set (StateIds::latchMode, 1);
    keyboard.applyPendingChanges();
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);

    // Called directly, since the test is about the handler and not about the button's visibility.
    e.releaseLatchedNotes();
    keyboard.applyPendingChanges();
    // The note survives because its key is still pressed; a release must not cut it off with latch
    // off.
    EXPECT_EQ (keyboard.getHeldCount(), 1);
}

TEST_F (EditorHeaderTest, TheBarCounterShowsThePlayersBarAndOneWhenStopped)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto& counter = widget<UIBorderButton> ("uiBarCounter");

    // Sets the player's bar directly. The transport never starts, so nothing else moves the value
    // before the callback reads it.
    processor->getPlayer().barCounter.set (3);
    e.sequencerTimerCallback();
    EXPECT_EQ (counter.getCaption(), "3");
    // With no on-caption the button shows its normal caption in either state, so the number has to
    // be written in one place only.
    EXPECT_TRUE (counter.getOnCaption().isEmpty());
    EXPECT_EQ (counter.getStateCaption(), "3");

    // The transport is not running: the display goes back to bar 1.
    e.updateTransportDisplay();
    EXPECT_EQ (counter.getCaption(), "1");
    EXPECT_TRUE (counter.getOnCaption().isEmpty());
}

//==============================================================================
// Value copy

TEST_F (EditorHeaderTest, AValueGoesToTheOtherFifteenColumnsForEveryCode)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();

    // A value each code's control takes and the new pattern does not hold.
    const std::map<int, int> values { { 1, 2 },   { 3, 5 },  { 6, 1 },  { 8, 40 }, { 10, 77 },
                                      { 12, 30 }, { 14, 3 }, { 16, 4 }, { 18, 2 }, { 19, 5 } };
    // Runs through every value code from 1 to 27, each with a fresh counter and a different source
    // column from the code before.
    for (int code = 1; code <= 27; ++code)
    {
        const auto found = values.find (code);
        const auto value = found != values.end() ? found->second : 1; // the switches: on
        // Keeps the source within 1 to 16: code 1 gives column 2, code 15 gives 16, code 16 wraps
        // to 1 and code 27 gives 12.
        const auto source = 1 + code % 16;

        int echoes = 0;
        for (int n = 1; n <= 16; ++n)
        {
            // Replaces each column's apply-to-all callback with a counter. A column that receives
            // a value must not pass it on again, or one copy would set off further copies.
            e.getStep (n)->onApplyToAllSteps = [&echoes] (int, StepValueType, int) { ++echoes; };
            // A right button still held on a fader would pass a value on: the guard stops it.
            if (auto* fader = dynamic_cast<UIFader*> (e.getStep (n)->getControlForType (code)))
                fader->rightButtonDown = true;
        }

        ChangeCounter counter;
        state().addListener (&counter);
        e.applyValueToOtherSteps (source, (StepValueType)code, value);
        // Taken before the messages are pumped, to tell writes made during the call from those
        // that arrive later through the queue.
        const auto synchronous = counter.total;
        pumpMessages();
        state().removeListener (&counter);

        EXPECT_EQ (echoes, 0) << "code " << code;
        // Code 5 has no control in the columns, so applying it must write nothing at all. The
        // remaining checks need a control and are skipped.
        if (code == 5)
        {
            EXPECT_EQ (counter.total, 0);
            EXPECT_EQ (e.getStep (2)->getControlForType (code), nullptr);
            continue;
        }

        for (int n = 1; n <= 16; ++n)
        {
            auto* control = e.getStep (n)->getControlForType (code);
            ASSERT_NE (control, nullptr) << "code " << code;
            // Ends the simulated right button, so it does not reach into the next code's pass.
            if (auto* fader = dynamic_cast<UIFader*> (control))
                fader->rightButtonDown = false;
            // The source column already has its value and is not written, so it may still show the
            // old one.
            if (n == source)
                continue;
            // Sliders are tried first. Buttons follow, except codes 1 and 18: they are given the
            // value 2, which a toggle state cannot confirm, so the number of writes below is their
            // check.
            if (auto* slider = dynamic_cast<juce::Slider*> (control))
            {
                EXPECT_EQ ((int)slider->getValue(), value) << "code " << code << " step " << n;
            }
            else if (auto* button = dynamic_cast<juce::Button*> (control);
                     button != nullptr && code != 1 && code != 18)
            {
                EXPECT_TRUE (button->getToggleState()) << "code " << code << " step " << n;
            }
        }
        // Fifteen writes: at once, except the on-probability (its default, asynchronous).
        EXPECT_EQ (counter.total, 15) << "code " << code;
        // For code 19 the count is still 0 when the call returns and reaches 15 only after the
        // pump. For the others the pump adds nothing.
        EXPECT_EQ (synchronous, code == 19 ? 0 : 15) << "code " << code;
    }
}

//==============================================================================
// Mouse actions

TEST_F (EditorHeaderTest, ADoubleClickOnTheStepCountWritesAllNineCountsEvenWhenAt16)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto& pot = widget<UIPoti> ("uiStepLengthOn");
    // The eight section counts and, last, the main one.
    const juce::Identifier counts[] { StateIds::stepLengthOn,       StateIds::stepLengthPitch,
                                      StateIds::stepLengthOctave,   StateIds::stepLengthDuration,
                                      StateIds::stepLengthVelocity, StateIds::stepLengthSwing,
                                      StateIds::stepLengthDivider,  StateIds::stepLengthNoteRepeat,
                                      StateIds::stepLength };

    // Two counts start away from 16 so that the first round has something to correct. In the
    // second round all nine are at 16 already.
    set (StateIds::stepLengthPitch, 5);
    set (StateIds::stepLengthSwing, 9);
    for (int round = 0; round < 2; ++round)
    {
        // A new counter for each round, so the second round's nine changes cannot be mistaken for
        // the first's.
        ChangeCounter counter;
        state().addListener (&counter);
        e.mouseDoubleClick (makeMouseEvent (pot, { 10.0f, 10.0f }, {}, { 10.0f, 10.0f }, 2));
        state().removeListener (&counter);

        for (const auto& id : counts)
        {
            EXPECT_EQ ((int)state()[id], 16) << id.toString();
            // Exactly one change each, even where 16 was already stored. JUCE drops a plain write
            // of an equal value, so the handler has to cause the notification on purpose.
            EXPECT_EQ (counter.counts[id.toString()], 1) << id.toString() << " round " << round;
        }
        // Nine in total means that no property besides the nine was touched.
        EXPECT_EQ (counter.total, 9) << "round " << round;
    }

    // A double click elsewhere writes nothing.
    ChangeCounter counter;
    state().addListener (&counter);
    e.mouseDoubleClick (makeMouseEvent (widget<UIPoti> ("uiRootNote"), { 10.0f, 10.0f }, {}, {}, 2));
    state().removeListener (&counter);
    EXPECT_EQ (counter.total, 0);
}

TEST_F (EditorHeaderTest, ARightButtonDragOnTheStepCountSynchronisesOnlyWhileHeld)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto& pot = widget<UIPoti> ("uiStepLengthOn");
    // Declared after the editor was opened and local to the test, so the window lets go of the
    // editor before the fixture destroys it.
    DesktopWindow window (e);
    // The pot is a direct child of the editor, so its bounds are already in the editor's
    // coordinates, the ones the window's mouse calls take.
    const auto centre = pot.getBounds().getCentre().toFloat();

    window.mouseMove (centre);
    window.mouseDown (centre, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE ((bool)state()[StateIds::setAllStepLength]);
    // Movement while the button stays down must not clear the flag.
    window.mouseDrag (centre.translated (0.0f, 12.0f), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE ((bool)state()[StateIds::setAllStepLength]);
    window.mouseUp (centre.translated (0.0f, 12.0f));
    EXPECT_FALSE ((bool)state()[StateIds::setAllStepLength]);

    // Leaving the pot ends it too; a left press does not start it.
    window.mouseDown (centre, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE ((bool)state()[StateIds::setAllStepLength]);
    // The exit is handed to the editor directly, as an event coming from the pot, while the right
    // button is still down. It must clear the flag without waiting for the release.
    e.mouseExit (makeMouseEvent (pot, { 1.0f, 1.0f }, {}));
    EXPECT_FALSE ((bool)state()[StateIds::setAllStepLength]);
    // Ends the right press first, so that the left press after it counts as a press of its own.
    window.mouseUp (centre);
    window.mouseDown (centre);
    EXPECT_FALSE ((bool)state()[StateIds::setAllStepLength]);
    window.mouseUp (centre);
}

TEST_F (EditorHeaderTest, TheExportButtonDragsOneFileAtATime)
{
    makeProcessor (Edition::maxForLive);
    auto& e = openEditor();
    auto& button = widget<UIImageButton> ("uiExport");

    juce::StringArray dragged;
    // Takes the place of the system's drag. It notes the files and reports success, but it never
    // calls the completion function it is given, so the drag stays active until something else
    // ends it.
    setExternalFileDragPerformer (
        [&dragged] (const juce::StringArray& files, bool, juce::Component*, std::function<void()>)
        {
            dragged.addArray (files);
            return true;
        });

    const auto drag =
        makeMouseEvent (button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, {}, 1, true);
    e.mouseDrag (drag);
    ASSERT_EQ (dragged.size(), 1);
    // The file must exist already when the drag starts, because the receiving program reads it
    // from disk.
    EXPECT_TRUE (juce::File (dragged[0]).existsAsFile());
    EXPECT_TRUE (exportDragActive);

    // A second drag while the first runs does nothing; a right press does not free it.
    e.mouseDrag (drag);
    EXPECT_EQ (dragged.size(), 1);
    e.mouseDown (makeMouseEvent (button, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (exportDragActive);
    e.mouseDown (makeMouseEvent (button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    // A fresh left press shows that the earlier drag is over, even if its completion was never
    // reported. This keeps the button from staying blocked.
    EXPECT_FALSE (exportDragActive);
    e.mouseDrag (drag);
    EXPECT_EQ (dragged.size(), 2);

    // A right-button drag starts nothing.
    onExternalDragFinished();
    // The previous drag was ended first, so the active flag cannot be what stops this one; it has
    // to be the right button.
    e.mouseDrag (
        makeMouseEvent (button, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier, {}, 1, true));
    EXPECT_EQ (dragged.size(), 2);
}

//==============================================================================
// Next pattern and mapping

TEST_F (EditorHeaderTest, TheNextPatternReachesAFilledPatternsStoreOnlyWhenItChanges)
{
    makeProcessor (Edition::maxForLive);
    makeLinkReady();
    // Slot 3 is stored and then loaded, which makes it a filled slot and the current one. The
    // store is updated only under that condition.
    processor->storePattern (3, false);
    processor->loadPattern (3);
    ASSERT_EQ (processor->getCurrentPattern(), 3);

    openEditor();
    // Opening the editor may send or queue messages of its own. They are delivered and dropped
    // here, so the counts below belong to the box alone.
    pumpMessages();
    sent.clear();
    auto& box = widget<UIComboBox> ("uiNextPattern");
    // The store keeps values in a form of its own, so they are converted back before they are
    // compared with an id.
    const auto storedNext = [this]
    {
        return (int)VarnixAudioProcessor::fromStoredValue (
            StateIds::nextPattern, processor->getStoredValue (3, StateIds::nextPattern));
    };

    // Picks 100 or 101, whichever the store does not hold, so that the selection is a real change
    // whatever the default is.
    const auto other = storedNext() == 100 ? 101 : 100;
    box.setSelectedId (other, juce::sendNotificationSync);
    EXPECT_EQ (storedNext(), other);
    EXPECT_EQ ((int)state()[StateIds::nextPattern], other);
    // One block for the whole choice: both the tree and the store change, but the device hears of
    // it once.
    ASSERT_EQ (sent.size(), 1) << sent.joinIntoString (", ");
    EXPECT_TRUE (sent[0].startsWith ("pattern block 3 ")) << sent[0];

    // The value the store already holds sends nothing.
    sent.clear();
    // Puts 5 into the store behind the box's back. The box and the tree still hold the earlier
    // choice, so selecting 5 does change them, and only the comparison with the store can hold
    // back the message.
    processor->setStoredValue (3, StateIds::nextPattern,
                               VarnixAudioProcessor::toStoredValue (StateIds::nextPattern, 5));
    box.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString (", ");

    // An empty current slot: only the property changes.
    processor->clearPattern (3);
    // Read after clearing, so the comparison below shows that the choice left the emptied slot's
    // cell as it was.
    const auto cell = processor->getStoredValue (3, StateIds::nextPattern);
    box.setSelectedId (99, juce::sendNotificationSync);
    EXPECT_EQ ((int)state()[StateIds::nextPattern], 99);
    EXPECT_EQ (processor->getStoredValue (3, StateIds::nextPattern), cell);
    EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString (", ");
}

TEST_F (EditorHeaderTest, TheStandaloneNextPatternWritesTheStoreAndSendsNothing)
{
    makeProcessor (Edition::standalone);
    // A connected link, so that only the edition keeps the block from being sent.
    makeLinkReady();
    processor->storePattern (2, false);
    processor->loadPattern (2);
    openEditor();
    pumpMessages();
    sent.clear();

    // The store is written just as in the other edition; only the message to the device is left
    // out.
    widget<UIComboBox> ("uiNextPattern").setSelectedId (12, juce::sendNotificationSync);
    EXPECT_EQ ((int)VarnixAudioProcessor::fromStoredValue (
                   StateIds::nextPattern, processor->getStoredValue (2, StateIds::nextPattern)),
               12);
    EXPECT_TRUE (sent.isEmpty());
}

TEST_F (EditorHeaderTest, ANextPatternArrivingWithARefreshIsNoChoiceToStore)
{
    makeProcessor (Edition::maxForLive);
    makeLinkReady();
    processor->storePattern (3, false);
    processor->loadPattern (3);
    openEditor();
    pumpMessages();
    const auto storedNext = [this]
    {
        return (int)VarnixAudioProcessor::fromStoredValue (
            StateIds::nextPattern, processor->getStoredValue (3, StateIds::nextPattern));
    };
    // The stored value is noted and a different one chosen, so that a store wrongly updated by the
    // refresh would show up.
    const auto before = storedNext();
    const auto other = before == 100 ? 101 : 100;
    sent.clear();

    // The engine's value changes behind the tree's back (as a device message does) and the
    // tree is refreshed from it: the box follows, nothing is stored or sent.
    processor->getSequencerConfig().nextPattern = other;
    processor->refreshStateTree();
    pumpMessages();
    // The box did move to the new value, so the unchanged store below is not simply the result of
    // a refresh that had no effect.
    EXPECT_EQ (widget<UIComboBox> ("uiNextPattern").getSelectedId(), other);
    EXPECT_EQ (storedNext(), before);
    EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString (", ");
}

TEST_F (EditorHeaderTest, MappingStartsAndStopsForLiveRowsOnly)
{
    makeProcessor (Edition::maxForLive);
    makeLinkReady();
    auto& e = openEditor();
    sent.clear();

    // Tracks count from 1 while rows count from 0, so track 4 is row 3 and track 6 is row 5.
    const auto mode = [] (int track) { return familyMember (Family::automationMode, track); };
    state().setProperty (mode (4), 1, nullptr); // MIDI
    state().setProperty (mode (6), 0, nullptr); // Live
    sent.clear(); // the mode changes themselves reach the device

    e.startMappingForRow (3);
    e.stopMappingForRow (3);
    EXPECT_TRUE (sent.isEmpty()) << "a MIDI row learns without the device";

    e.startMappingForRow (5);
    EXPECT_EQ (sent, juce::StringArray ("mapping setmapping 6"));
    EXPECT_EQ (processor->getDeviceSession().getMappingTrack(), 6);
    e.stopMappingForRow (5);
    // Stopping is sent as track 0, the value that stands for no track since tracks start at 1.
    EXPECT_EQ (sent, juce::StringArray ("mapping setmapping 6", "mapping setmapping 0"));
    EXPECT_EQ (processor->getDeviceSession().getMappingTrack(), 0);

    // Rows outside the eight are ignored.
    sent.clear();
    // Valid rows are 0 to 7. Row 8 is the first one past the end, and -1 would turn into track 0.
    e.startMappingForRow (8);
    e.stopMappingForRow (-1);
    EXPECT_TRUE (sent.isEmpty());
}

//==============================================================================
// Pictures

TEST_F (EditorHeaderTest, PicturesOfTheHeaderAtTwoScales)
{
    makeProcessor (Edition::standalone);
    // The properties are set before the editor opens, so the pictures also show that a new window
    // picks up an existing state.
    set (StateIds::scale, sevenNoteScale());
    set (StateIds::swingOn, true);
    set (StateIds::swing, 25);
    auto& e = openEditor();
    // The header band alone, twice as large, for a closer look.
    const auto saveHeader = [] (const juce::Image& whole, float s, const juce::String& name)
    {
        // The header band is 105 pixels high at the opening size. At 1.5 that is 157.5, cut to
        // 157.
        const auto band = whole.getClippedImage ({ 0, 0, whole.getWidth(), (int)(105.0f * s) });
        savePngIfRequested (band.rescaled (band.getWidth() * 2, band.getHeight() * 2), name);
    };
    saveHeader (renderAndSave (e, 1.0f, "editor-header-1.0"), 1.0f, "editor-header-band-1.0");
    e.setSize (1638, 1200);
    // The render scale stays 1.0 because the window itself has been enlarged. One image pixel is
    // thus one editor pixel, and the bounds below can be used as image coordinates.
    const auto image = renderAndSave (e, 1.0f, "editor-header-1.5");
    saveHeader (image, 1.5f, "editor-header-band-1.5");
    ASSERT_EQ (image.getWidth(), 1638);

    // Swing is on: its button is filled with the accent beside the caption. Nothing is
    // latched: the release-latch place shows the header's own colour.
    auto& theme = processor->getTheme();
    // Three pixels in from the left edge, at mid height, lies inside the button but clear of its
    // caption text.
    const auto swingOn = widget<UIBorderButton> ("uiSwingOn").getBounds();
    EXPECT_EQ (image.getPixelAt (swingOn.getX() + 3, swingOn.getCentreY()),
               theme.getColour ("ACCENTCOLOR_1_ENABLED"));
    // A hidden button keeps its bounds, so the pixel at its centre shows what lies behind it.
    const auto releaseLatch = widget<UIBorderButton> ("uiStopTransport").getBounds();
    EXPECT_EQ (image.getPixelAt (releaseLatch.getCentreX(), releaseLatch.getCentreY()),
               theme.getColour ("backcolor-main"));
}
} // namespace

// The step column: its widget table (names, parents, rectangles, tags, bindings, ranges,
// help texts), its layout at another UI scale, and its behaviour with sixteen columns in a
// tab as a musician uses them: lane lengths, probability modes, values dragged across
// columns or given to all steps, locks, lamps following the player, the copy-step popup.

#include "StepTestTab.h"
#include "state/AppSettings.h"
#include "widgets/UIScale.h"
#include "widgets/WidgetTestSupport.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Builds sixteen step columns in a tab on a real processor and checks them from both sides:
// properties written to the state tree must move the widgets, and simulated mouse or timer events
// must change the tree. build() comes first in each test, since the processor, the process-wide
// exceed setting and the tab have to be set up in that order. set() and get() reach the tree
// through names made of a two-character family and the step number, such as "1k12". Changes made
// in the engine reach the tree only through a refresh, which the fixture runs in place of the
// editor's timer.
class StepColumnTest : public GuiProcessorTest
{
protected:
    ~StepColumnTest() override
    {
        // The tab goes first, so no column is alive when the setting changes. The setting outlives
        // the fixture, and a test that turned it off would otherwise pass that on to the next one.
        tab.reset();
        getAppSettings().stepLengthSectionMayExceedMaster.set (true);
    }

    /** The exceed setting is process-wide and read by the processor's start-up from the
        database: it is set after the start-up, before the columns read it. */
    StepTestTab& build (Edition edition = Edition::maxForLive, bool sectionsMayExceedMaster = true)
    {
        // Each call makes a new processor. A test that builds more than once must therefore drop
        // its old tab first, because that tab refers to the processor being replaced.
        makeProcessor (edition);
        getAppSettings().stepLengthSectionMayExceedMaster.set (sectionsMayExceedMaster);
        tab = std::make_unique<StepTestTab> (*processor, &statusBar);
        holder.addAndMakeVisible (*tab);
        return *tab;
    }

    void set (const juce::Identifier& id, const juce::var& value)
    {
        state().setProperty (id, value, nullptr);
    }
    // A string literal converts equally well to an Identifier and to a String, so without this
    // overload a call such as set ("1k2", 33) would be ambiguous.
    void set (const char* id, const juce::var& value) { set (juce::Identifier (id), value); }
    void set (const juce::String& id, const juce::var& value) { set (juce::Identifier (id), value); }
    juce::var get (const juce::String& id) { return state().getProperty (juce::Identifier (id)); }

    /** Runs what the editor's timer does after a load or a copy: the state tree follows the engine. */
    void refreshLikeTheEditor()
    {
        // Without a pending request the tree stays as it is. With one, the second flag is taken as
        // well, so that it does not linger after the refresh it belongs to.
        if (processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh))
        {
            processor->takeRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
            processor->refreshStateTree();
        }
    }

    TestDialogHolder holder;
    StatusBarHandler statusBar;
    std::unique_ptr<StepTestTab> tab;
};

/** A child with the given name and class below the column (direct or in a sub-tab). */
template <typename T> T* findWidget (UIStep& column, const juce::String& name, int parent)
{
    juce::Component& container =
        parent < 0 ? static_cast<juce::Component&> (column) : column.getTabContainer (parent);
    // Name and class must both match, because a name alone is not unique: sub-tab 4 has two
    // children called "uiNoteRepeatTransposeMode", told apart by their types. Only direct children
    // of the chosen container are searched.
    for (auto* child : container.getChildren())
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<T*> (child))
                return typed;
    return nullptr;
}

// Decides two things for a row: the class findRow() looks for and, for a bound row, how the table
// test moves the widget and reads it back. A new kind that is bound needs a case in both switches.
enum class Kind
{
    lamp,
    caption,
    imageButton,
    container,
    stepMode,
    pot,
    fader,
    pitchCell,
    borderButton,
    valueLabel,
    transposeMode,
    transposeStart
};

// One expected widget of a column. Bounds are relative to the row's parent and hold at scale 1.0,
// so a widget in a sub-tab starts again near 0, 0.
struct Row
{
    const char* name;
    Kind kind;
    int parent; // -1 the column, 0..4 a sub-tab container
    juce::Rectangle<int> bounds;
    int tag;            // -1: none
    const char* family; // "" unbound
    // Equal values mean that the range is not checked. The probability pot is such a row, as its
    // range depends on the probability mode; the binding check then uses the values 5 and 3.
    double minimum, maximum;
    // The widget's own visible flag, not whether it can be seen: the velocity fader counts as
    // visible although its sub-tab starts hidden.
    bool visibleAtStart;
};

const std::vector<Row>& widgetTable()
{
    // Twenty-eight rows name a family, the same number as the attachments each column must have. A
    // control that gains a binding needs its family here and the count in the table test raised.
    static const std::vector<Row> rows = {
        { "uiNumberIndicator", Kind::lamp, -1, { 0, 0, 55, 30 }, -1, "", 0, 0, true },
        { "uiNumber", Kind::caption, -1, { 0, 0, 55, 30 }, -1, "", 0, 0, true },
        { "uiPlay", Kind::imageButton, -1, { 1, 11, 18, 18 }, -1, "", 0, 0, false },
        { "uiAllLock", Kind::imageButton, -1, { 38, 11, 18, 18 }, 0, "", 0, 0, false },
        { "uiOnContainer", Kind::container, -1, { 0, 30, 55, 44 }, -1, "", 0, 0, false },
        { "uiPitchContainer", Kind::container, -1, { 0, 74, 55, 257 }, -1, "", 0, 0, false },
        { "uiOctaveContainer", Kind::container, -1, { 0, 383, 55, 97 }, -1, "", 0, 0, false },
        { "uiOnIndicator", Kind::lamp, -1, { 5, 38, 24, 6 }, -1, "", 0, 0, true },
        { "uiOn", Kind::stepMode, -1, { 5, 50, 24, 16 }, 1, "1b", 0, 0, true },
        { "uiOnLock", Kind::imageButton, -1, { 33, 31, 18, 18 }, 20, "2m", 0, 0, false },
        { "uiOnRnd", Kind::imageButton, -1, { 34, 50, 16, 16 }, 2, "1c", 0, 0, true },
        { "uiOnProb", Kind::pot, -1, { 33, 50, 18, 18 }, 19, "2i", 0, 0, false },
        { "uiPitchIndicator", Kind::lamp, -1, { 5, 80, 24, 6 }, -1, "", 0, 0, true },
        { "uiPitchFader", Kind::fader, -1, { 5, 90, 24, 214 }, 3, "1d", 0, 11, true },
        { "uiPitchRnd", Kind::imageButton, -1, { 34, 90, 16, 16 }, 4, "1e", 0, 0, true },
        { "uiPitchLock", Kind::imageButton, -1, { 33, 111, 18, 18 }, 21, "2n", 0, 0, false },
        { "uiPitchValue", Kind::pitchCell, -1, { 34, 288, 16, 16 }, -1, "", 0, 0, true },
        { "uiChordEditorSelector", Kind::borderButton, -1, { 5, 308, 43, 17 }, -1, "", 0, 0, true },
        { "uiOctaveIndicator", Kind::lamp, -1, { 5, 389, 24, 6 }, -1, "", 0, 0, true },
        { "uiOctaveValue", Kind::valueLabel, -1, { 30, 459, 24, 16 }, -1, "", 0, 0, true },
        { "uiOctaveFader", Kind::fader, -1, { 5, 399, 24, 72 }, 6, "1g", -2, 2, true },
        { "uiOctaveRnd", Kind::imageButton, -1, { 34, 399, 16, 16 }, 7, "1h", 0, 0, true },
        { "uiOctaveLock", Kind::imageButton, -1, { 33, 420, 18, 18 }, 22, "2o", 0, 0, false },
        { "uiTabContainer0", Kind::container, -1, { 0, 511, 55, 163 }, -1, "", 0, 0, true },
        { "uiTabContainer1", Kind::container, -1, { 0, 511, 55, 163 }, -1, "", 0, 0, false },
        { "uiTabContainer2", Kind::container, -1, { 0, 511, 55, 163 }, -1, "", 0, 0, false },
        { "uiTabContainer3", Kind::container, -1, { 0, 511, 55, 163 }, -1, "", 0, 0, false },
        { "uiTabContainer4", Kind::container, -1, { 0, 511, 55, 163 }, -1, "", 0, 0, false },
        { "uiDurationIndicator", Kind::lamp, 0, { 5, 5, 24, 6 }, -1, "", 0, 0, true },
        { "uiDurationValue", Kind::valueLabel, 0, { 30, 140, 24, 16 }, -1, "", 0, 0, true },
        { "uiDurationFader", Kind::fader, 0, { 5, 16, 24, 138 }, 8, "1i", 0, 100, true },
        { "uiDurationRnd", Kind::imageButton, 0, { 34, 16, 16, 16 }, 9, "1j", 0, 0, true },
        { "uiDurationLock", Kind::imageButton, 0, { 33, 37, 18, 18 }, 23, "2p", 0, 0, false },
        { "uiVelocityIndicator", Kind::lamp, 1, { 5, 5, 24, 6 }, -1, "", 0, 0, true },
        { "uiVelocityValue", Kind::valueLabel, 1, { 30, 140, 24, 16 }, -1, "", 0, 0, true },
        { "uiVelocityFader", Kind::fader, 1, { 5, 16, 24, 138 }, 10, "1k", 0, 127, true },
        { "uiVelocityRnd", Kind::imageButton, 1, { 34, 16, 16, 16 }, 11, "1l", 0, 0, true },
        { "uiVelocityLock", Kind::imageButton, 1, { 33, 37, 18, 18 }, 24, "2q", 0, 0, false },
        { "uiSwingIndicator", Kind::lamp, 2, { 5, 5, 24, 6 }, -1, "", 0, 0, true },
        { "uiSwingValue", Kind::valueLabel, 2, { 30, 140, 24, 16 }, -1, "", 0, 0, true },
        { "uiSwingFader", Kind::fader, 2, { 5, 16, 24, 138 }, 12, "1m", 0, 75, true },
        { "uiSwingRnd", Kind::imageButton, 2, { 34, 16, 16, 16 }, 13, "1n", 0, 0, true },
        { "uiSwingLock", Kind::imageButton, 2, { 33, 37, 18, 18 }, 25, "2r", 0, 0, false },
        { "uiDividerIndicator", Kind::lamp, 3, { 5, 5, 24, 6 }, -1, "", 0, 0, true },
        { "uiDividerValue", Kind::valueLabel, 3, { 30, 140, 24, 16 }, -1, "", 0, 0, true },
        { "uiDividerFader", Kind::fader, 3, { 5, 16, 24, 138 }, 14, "1o", 1, 4, true },
        { "uiDividerRnd", Kind::imageButton, 3, { 34, 16, 16, 16 }, 15, "1p", 0, 0, true },
        { "uiDividerLock", Kind::imageButton, 3, { 33, 37, 18, 18 }, 26, "2s", 0, 0, false },
        { "uiNoteRepeatIndicator", Kind::lamp, 4, { 5, 5, 24, 6 }, -1, "", 0, 0, true },
        { "uiNoteRepeatValue", Kind::valueLabel, 4, { 30, 140, 24, 16 }, -1, "", 0, 0, true },
        { "uiNoteRepeatFader", Kind::fader, 4, { 5, 16, 24, 138 }, 16, "2g", 0, 7, true },
        { "uiNoteRepeatRnd", Kind::imageButton, 4, { 34, 16, 16, 16 }, 17, "2h", 0, 0, true },
        { "uiNoteRepeatLock", Kind::imageButton, 4, { 33, 103, 18, 18 }, 27, "2t", 0, 0, false },
        { "uiNoteRepeatTransposeMode", Kind::transposeMode, 4, { 34, 38, 16, 16 }, 18, "2j", 0, 0, true },
        { "uiNoteRepeatTransposeMode", Kind::transposeStart, 4, { 34, 60, 16, 16 }, -1, "2k", 0, 0, false },
        { "uiNoteRepeatTransposeOffset", Kind::pot, 4, { 33, 82, 18, 18 }, -1, "2l", 1, 5, false },
    };
    return rows;
}

// Gives null both when the name is missing and when the widget has another class than the row's
// kind, so a widget replaced by another type fails the test like a missing one.
juce::Component* findRow (UIStep& column, const Row& row)
{
    switch (row.kind)
    {
    case Kind::lamp:
        return findWidget<UIStepIndicator> (column, row.name, row.parent);
    case Kind::caption:
        return findWidget<UICaption> (column, row.name, row.parent);
    case Kind::imageButton:
        return findWidget<UIImageButton> (column, row.name, row.parent);
    case Kind::stepMode:
        return findWidget<UIStepMode> (column, row.name, row.parent);
    case Kind::pot:
        return findWidget<UIPoti> (column, row.name, row.parent);
    case Kind::fader:
        return findWidget<UIFader> (column, row.name, row.parent);
    case Kind::pitchCell:
        return findWidget<UIStepPitchValue> (column, row.name, row.parent);
    case Kind::borderButton:
        return findWidget<UIBorderButton> (column, row.name, row.parent);
    case Kind::valueLabel:
        return findWidget<UIValueLabel> (column, row.name, row.parent);
    case Kind::transposeMode:
        return findWidget<UITransposeMode> (column, row.name, row.parent);
    case Kind::transposeStart:
        return findWidget<UITransposeStart> (column, row.name, row.parent);
    case Kind::container:
        // A container has no class of its own to check, so here the name alone decides.
        return findWidget<juce::Component> (column, row.name, row.parent);
    }
    return nullptr;
}

int tagOf (juce::Component* c)
{
    // A widget that carries no tag at all gives -1, which differs from a tag left at 0.
    auto* tagged = dynamic_cast<IntTag*> (c);
    return tagged != nullptr ? tagged->tag : -1;
}
} // namespace

TEST_F (StepColumnTest, WidgetTableOfTheFirstAndLastColumn)
{
    auto& t = build();
    // The first and the last step are where a step number that is off by one would show, as 0 or
    // 17.
    for (int step : { 1, 16 })
    {
        auto& column = t.column (step);
        EXPECT_EQ (column.getName(), "uiStep" + juce::String (step));
        EXPECT_EQ (column.getBounds().getWidth(), 55);
        EXPECT_EQ (column.getBounds().getHeight(), 674);

        for (const auto& row : widgetTable())
        {
            SCOPED_TRACE (juce::String (row.name) + " of column " + juce::String (step));
            auto* widget = findRow (column, row);
            // An assertion rather than an expectation, since the rest of the loop uses the
            // pointer.
            ASSERT_NE (widget, nullptr);
            EXPECT_EQ (widget->getBounds(), row.bounds);
            if (row.kind != Kind::container && row.kind != Kind::lamp && row.kind != Kind::caption &&
                row.kind != Kind::pitchCell && row.kind != Kind::valueLabel && row.kind != Kind::borderButton)
            {
                // A row without a tag stands at -1 in the table but is expected to read 0. The
                // widget must still be of a tagged type, because tagOf() would otherwise return -1
                // and fail here.
                EXPECT_EQ (tagOf (widget), row.tag < 0 ? 0 : row.tag);
            }
            // Checked before this row's binding is exercised, as changing a value can show or hide
            // widgets: a lock that is on, for one, stays visible without the mouse.
            EXPECT_EQ (widget->isVisible(), row.visibleAtStart);

            if (auto* slider = dynamic_cast<juce::Slider*> (widget);
                slider != nullptr && row.maximum > row.minimum)
            {
                EXPECT_EQ (slider->getMinimum(), row.minimum);
                EXPECT_EQ (slider->getMaximum(), row.maximum);
                EXPECT_EQ (slider->getInterval(), 1.0);
            }

            if (*row.family == 0)
                continue;

            // The binding: the step's property of the family moves the widget, and the
            // widget writes it back.
            const juce::String id = row.family + juce::String (step);
            // Must come before the first set(), which would create a missing property and so hide
            // that the state tree lacks it.
            ASSERT_TRUE (state().hasProperty (id));
            switch (row.kind)
            {
            case Kind::fader:
            case Kind::pot:
            {
                auto* slider = dynamic_cast<juce::Slider*> (widget);
                // Two different values prove both directions. For the octave fader, -2 to 2, the
                // tree sends 2 and the slider writes back -1; for the divider, 1 to 4, they are 4
                // and 2.
                const auto target = row.maximum > row.minimum ? row.maximum : 5.0;
                set (id, target);
                EXPECT_EQ (slider->getValue(), target);
                // Synchronous, so that the listeners have run and the property is written before
                // the next line reads it.
                slider->setValue (row.maximum > row.minimum ? row.minimum + 1 : 3.0,
                                  juce::sendNotificationSync);
                EXPECT_EQ ((double)get (id), slider->getValue());
                break;
            }
            case Kind::imageButton:
            {
                auto* button = dynamic_cast<juce::Button*> (widget);
                set (id, true);
                EXPECT_TRUE (button->getToggleState());
                // The tree has just switched the button on, so switching it off is a real change
                // that notifies the binding; setting the state it already has would prove nothing.
                button->setToggleState (false, juce::sendNotificationSync);
                EXPECT_FALSE ((bool)get (id));
                break;
            }
            case Kind::stepMode:
                set (id, 2);
                EXPECT_EQ (dynamic_cast<UIStepMode*> (widget)->getValue(), 2);
                // Writes back a value other than the 2 that came from the tree, so the property
                // can read 1 only if the widget wrote it.
                dynamic_cast<UIStepMode*> (widget)->setValue (1);
                EXPECT_EQ ((int)get (id), 1);
                break;
            case Kind::transposeMode:
                set (id, 3);
                EXPECT_EQ (dynamic_cast<UITransposeMode*> (widget)->getValue(), 3);
                // Put back to 1 because the rows that follow, the transpose start and offset, are
                // still compared with their visibility at the start.
                set (id, 1);
                break;
            case Kind::transposeStart:
                set (id, 2);
                EXPECT_EQ (dynamic_cast<UITransposeStart*> (widget)->getValue(), 2);
                break;
            default:
                // Reached when a row names a family but its kind has no binding check above, so
                // such a row cannot pass unnoticed.
                FAIL() << "unexpected bound kind";
                break;
            }
        }

        // Twenty-eight attachments, every one on this step's number: never 0 or 17.
        const auto& attachments = column.getAttachments();
        EXPECT_EQ (attachments.size(), 28u);
        for (const auto& a : attachments)
        {
            const auto text = a->getProperty().toString();
            // Cuts off the two-character family and keeps the number: "1d16" leaves "16". A longer
            // family name would break this.
            EXPECT_EQ (text.substring (2), juce::String (step)) << text;
        }

        // The chord editor belongs to the column but is never its child.
        EXPECT_EQ (column.getChordEditor().getParentComponent(), nullptr);
        EXPECT_EQ (column.getIndexOfChildComponent (&column.getChordEditor()), -1);
    }
}

TEST_F (StepColumnTest, LayoutAtAnotherScale)
{
    auto& t = build();
    auto& theme = processor->getTheme();
    // The scale is applied before the layout, as the widgets, the look-and-feels and the drawables
    // have to agree on it when the columns are placed.
    applyUIScale (1.5f, processor->getSkinDrawables(),
                  { &processor->getLookAndFeelBase(), &processor->getLookAndFeelFader(),
                    &processor->getLookAndFeelPoti(), &processor->getLookAndFeelPotiPure() },
                  theme, nullptr);
    t.layOut (1.5f);

    auto& column = t.column (16);
    // Left and top are rounded down, right and bottom up. From 5, 90, 24, 214 the left edge 7.5
    // becomes 7 and the right edge 29 * 1.5 = 43.5 becomes 44, which gives the width 37 instead of
    // 36.
    EXPECT_EQ (column.getFader (UIStep::pitchSection)->getBounds(), juce::Rectangle<int> (7, 135, 37, 321));
    EXPECT_EQ (column.getLockButton (UIStep::octaveSection).getBounds(),
               juce::Rectangle<int> (49, 630, 28, 27));
    // The same rounding on the vertical axis: the top 511 * 1.5 = 766.5 becomes 766, the bottom
    // 674 * 1.5 is exactly 1011, and the height is 245.
    EXPECT_EQ (column.getTabContainer (0).getBounds(), juce::Rectangle<int> (0, 766, 83, 245));
    // Children of a sub-tab are placed in the container's coordinates.
    EXPECT_EQ (column.getFader (UIStep::velocitySection)->getBounds(), juce::Rectangle<int> (7, 24, 37, 207));

    // And back: the rectangles of scale 1.0 again.
    applyUIScale (1.0f, processor->getSkinDrawables(),
                  { &processor->getLookAndFeelBase(), &processor->getLookAndFeelFader(),
                    &processor->getLookAndFeelPoti(), &processor->getLookAndFeelPotiPure() },
                  theme, nullptr);
    t.layOut (1.0f);
    // The layout has to start from the unscaled rectangles each time. Scaling the rounded width 37
    // back would give 24.67, not 24, and the error would grow with each change of scale.
    EXPECT_EQ (column.getFader (UIStep::pitchSection)->getBounds(), juce::Rectangle<int> (5, 90, 24, 214));
}

TEST_F (StepColumnTest, HelpTextsOfBothEditions)
{
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        // The previous round's tab refers to the processor that build() is about to replace.
        tab.reset();
        build (edition);
        auto& column = tab->column (3);
        const auto standalone = edition == Edition::standalone;

        // The texts are compared character by character, spaces included, so a change of wording
        // in the column has to be made here as well. Two of them depend on the edition, the
        // transpose mode and the transpose offset, which speak of semi-tones in one and half-notes
        // in the other.
        const std::vector<std::pair<juce::Component*, juce::String>> texts = {
            { &column.getPreviewButton(), "play / preview this step." },
            { &column.getAllLockButton(), "lock / unlock all values of this step." },
            { &column.getStepModeButton(), "step mode [on=step is played, con=connects this step to its "
                                           "previous one, off=step is played without "
                                           "note output]." },
            { &column.getRandomButton (UIStep::onSection),
              "randomizes between the available step modes [on/connect/off]." },
            { column.getFader (UIStep::octaveSection),
              "set the octave for this step  (use right mouse button to set all octave values. press + hold "
              "shift to "
              "activate on the fly selection mode)." },
            { column.getFader (UIStep::swingSection),
              "set the individual swing (note offset) for this step (use right mouse button to set all step "
              "swing "
              "values. press + hold shift to activate on the fly selection mode)." },
            { &column.getRandomButton (UIStep::noteRepeatSection),
              "activates value randomization for this step." },
            { &column.getTransposeModeButton(), standalone
                                                    ? "set the note-repeat transpose mode. [off = no "
                                                      "transpose, up = each repeated note will be "
                                                      "transposed up a semi-tones respecting the current "
                                                      "scale, down = same as up but transposing "
                                                      "down]"
                                                    : "set the note-repeat transpose mode. [off = no "
                                                      "transpose, up = each repeated note will be "
                                                      "transposed up a half-note regarding current scale, "
                                                      "down = same as up but transposing down]" },
            { &column.getTransposeStartButton(), "set the step count, after transpose kicks in." },
            { &column.getTransposeOffsetPot(),
              standalone ? "set the transpose note range in semi-tones for each repeated step."
                         : "set the transpose note range in half-notes for each repeated step." },
            { &column.getChordSelector(), "shows the corresponding chord editor for this step." },
        };
        for (const auto& [component, text] : texts)
        {
            // The status bar text is reached through this interface, so each listed control must
            // derive from it as well as from Component.
            auto* info = dynamic_cast<StatusBarInfo*> (component);
            ASSERT_NE (info, nullptr) << component->getName();
            EXPECT_EQ (info->getStatusBarText(), text) << component->getName();
        }
        for (int s = 0; s < UIStep::sectionCount; ++s)
            EXPECT_EQ (column.getLockButton (s).getStatusBarText(),
                       "en-/disable lock for this value. if enabled, this value is prevented from beeing "
                       "diced and keeps "
                       "its value.");
    }
}

TEST_F (StepColumnTest, MasterLengthWithTheExceedSettingOff)
{
    // With the setting off, the master length of 8 limits every lane, although the four section
    // lengths set below are 16.
    auto& t = build (Edition::maxForLive, false);
    set (StateIds::stepLength, 8);
    for (const auto* id : { &StateIds::stepLengthOn, &StateIds::stepLengthPitch, &StateIds::stepLengthOctave,
                            &StateIds::stepLengthDuration })
        set (*id, 16);

    // Steps 8 and 9 lie on either side of the limit; 16 is the far end.
    for (int step : { 8, 9, 16 })
    {
        auto& column = t.column (step);
        const auto shown = step <= 8;
        EXPECT_EQ (column.getNumberCaption().isVisible(), shown) << step;
        EXPECT_EQ (column.getStepModeButton().isVisible(), shown);
        EXPECT_EQ (column.getFader (UIStep::pitchSection)->isVisible(), shown);
        EXPECT_EQ (column.getChordSelector().isVisible(), shown);
        EXPECT_EQ (column.getFader (UIStep::durationSection)->isVisible(), shown);
        EXPECT_EQ (column.getValueLabel (UIStep::octaveSection)->isVisible(), shown);
        EXPECT_EQ (column.getNumberLamp().getUIState(), shown);
    }

    // The header row of a hidden column is drawn disabled; its lane rows keep their own
    // sections' look (the pitch section is 16 long, so active).
    auto& column9 = t.column (9);
    // The first point lies in the header row, which is 30 high. The second lies in the pitch lane,
    // 74 to 331, on bare ground: right of the fader, which ends at x 29, below the lock, which
    // ends at 129, and above the pitch cell at 288.
    const auto image = renderComponent (column9);
    EXPECT_TRUE (WidgetTest::near (image.getPixelAt (27, 15),
                                   processor->getTheme().getColour ("backcolor-alternative-disabled")));
    EXPECT_FALSE (WidgetTest::near (image.getPixelAt (45, 250),
                                    processor->getTheme().getColour ("backcolor-alternative-disabled")));
    // Active depends on the section's own length, here 16, while visibility also follows the
    // master. Column 9 therefore has an active pitch section whose controls are hidden.
    EXPECT_TRUE (column9.isSectionActive (UIStep::pitchSection));
}

TEST_F (StepColumnTest, SectionsBeyondTheMasterLengthWithTheExceedSettingOn)
{
    auto& t = build (Edition::maxForLive, true);
    set (StateIds::stepLength, 8);
    // Every other section is set to 8, the master length, so that the pitch section is the single
    // one reaching past it.
    for (const auto* id :
         { &StateIds::stepLengthOn, &StateIds::stepLengthOctave, &StateIds::stepLengthDuration,
           &StateIds::stepLengthVelocity, &StateIds::stepLengthSwing, &StateIds::stepLengthDivider,
           &StateIds::stepLengthNoteRepeat })
        set (*id, 8);
    set (StateIds::stepLengthPitch, 12);

    for (int step = 9; step <= 16; ++step)
    {
        auto& column = t.column (step);
        // Columns 9 to 12 show their pitch controls without a number caption above them; from 13
        // on the pitch lane is gone too.
        const auto pitchShown = step <= 12;
        SCOPED_TRACE (step);
        EXPECT_FALSE (column.getNumberCaption().isVisible());
        EXPECT_EQ (column.getFader (UIStep::pitchSection)->isVisible(), pitchShown);
        EXPECT_EQ (column.getPitchCell().isVisible(), pitchShown);
        EXPECT_EQ (column.getFader (UIStep::pitchSection)->getUIState(), pitchShown);
        EXPECT_FALSE (column.getStepModeButton().isVisible());
        EXPECT_FALSE (column.getFader (UIStep::octaveSection)->isVisible());
        EXPECT_FALSE (column.getFader (UIStep::durationSection)->isVisible());
        EXPECT_FALSE (column.getLamp (UIStep::octaveSection).isVisible());
    }
    // The last step inside the length of 8 keeps its duration fader, so the limit is inclusive.
    EXPECT_TRUE (t.column (8).getFader (UIStep::durationSection)->isVisible());
}

TEST_F (StepColumnTest, GlobalSwingGreysTheSwingLane)
{
    auto& t = build();
    // Chooses the sub-tab that holds the swing lane. The lock of step 5 is then visible without
    // the mouse because it is on.
    set (StateIds::tabStep, 2);
    set ("2r5", true);
    EXPECT_TRUE (t.column (5).getLockButton (UIStep::swingSection).isVisible());

    set (StateIds::swingOn, true);
    for (auto& column : t.columns)
    {
        // Global swing takes over from the per-step values, so the lane is disabled in all sixteen
        // columns and even a lock that is on disappears.
        EXPECT_FALSE (column->getFader (UIStep::swingSection)->getUIState());
        EXPECT_FALSE (column->getRandomButton (UIStep::swingSection).getUIState());
        EXPECT_FALSE (column->getLamp (UIStep::swingSection).getUIState());
        EXPECT_FALSE (column->getLockButton (UIStep::swingSection).isVisible());
    }
    set (StateIds::swingOn, false);
    EXPECT_TRUE (t.column (5).getFader (UIStep::swingSection)->getUIState());
    // The lock comes back without being set again: its property kept its value while the lane was
    // greyed.
    EXPECT_TRUE (t.column (5).getLockButton (UIStep::swingSection).isVisible());
}

TEST_F (StepColumnTest, ProbabilityModesSwitchRangesAndKeepTheValueWhileAPatternLoads)
{
    auto& t = build();
    auto& pot = t.column (4).getProbabilityPot();

    // Mode 2 swaps the random button for the pot and gives it 0 to 95 in steps of 5, so 35 is a
    // value it can hold.
    set (StateIds::stepOnProbMode, 2);
    EXPECT_EQ (pot.getMinimum(), 0.0);
    EXPECT_EQ (pot.getMaximum(), 95.0);
    EXPECT_EQ (pot.getInterval(), 5.0);
    EXPECT_TRUE (pot.isVisible());
    EXPECT_FALSE (t.column (4).getRandomButton (UIStep::onSection).isVisible());
    set ("2i4", 35);
    EXPECT_EQ (pot.getValue(), 35.0);

    set (StateIds::stepOnProbMode, 3);
    pumpMessages(); // the pot tells its attachment asynchronously
    EXPECT_EQ (pot.getMaximum(), 8.0);
    // Outside a pattern load, a change of mode resets the step: the 35 does not fit a range that
    // ends at 8, and the value becomes 1, not the nearest limit 8. The pot shows that 1 as "0".
    EXPECT_EQ (pot.getValue(), 1.0);
    EXPECT_EQ ((int)get ("2i4"), 1);
    EXPECT_EQ (pot.getValueText(), "0");

    // A pattern load writes the mode and then the step's value: both stay as loaded.
    set (StateIds::loadingPattern, 1);
    set ("2i4", 5);
    // Here the value arrives before the mode and in the next round after it; both orders must keep
    // the loaded value. The 5 fits the range of either mode, while 7 fits the counting mode but
    // not the steps of 5.
    set (StateIds::stepOnProbMode, 2);
    pumpMessages();
    EXPECT_EQ ((int)get ("2i4"), 5);
    EXPECT_EQ (pot.getValue(), 5.0);
    set (StateIds::stepOnProbMode, 3);
    set ("2i4", 7);
    pumpMessages();
    EXPECT_EQ (pot.getValue(), 7.0);
    EXPECT_EQ ((int)get ("2i4"), 7);
    set (StateIds::loadingPattern, 0);

    // A step tied to the one before shows no pot, even when counting.
    set ("1b4", 2);
    EXPECT_FALSE (pot.isVisible());
    EXPECT_FALSE (t.column (4).getRandomButton (UIStep::onSection).isVisible());
}

TEST_F (StepColumnTest, DraggingALockAcrossColumnsCopiesIt)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& t = build();
    holder.setSize (t.getWidth() + 40, t.getHeight() + 40);
    t.setTopLeftPosition (20, 20);
    DesktopWindow window (holder);

    // Hover shows the lock of column 3's pitch lane, then the drag starts on it.
    auto& column3 = t.column (3);
    auto& lock = column3.getLockButton (UIStep::pitchSection);
    const auto start = holder.getLocalArea (&lock, lock.getLocalBounds()).toFloat().getCentre();
    window.mouseMove (start);
    // Run directly, so that the lock appears now and the press below lands on it.
    column3.updateMouseHover();
    ASSERT_TRUE (lock.isVisible());

    window.mouseDown (start);
    // The lock switches on when the button goes down, not when it is released, so the drag already
    // has a value to copy.
    EXPECT_TRUE (lock.getToggleState());
    for (int step = 4; step <= 7; ++step)
    {
        const auto over =
            holder.getLocalArea (&t.column (step), t.column (step).getLocalBounds()).toFloat().getCentre();
        // Only x changes. Keeping the y of the pitch lock holds the drag in one lane, and pumping
        // after each move lets every column on the way take the value.
        window.mouseDrag ({ over.x, start.y });
        pumpMessages();
    }
    window.mouseUp (
        { holder.getLocalArea (&t.column (7), t.column (7).getLocalBounds()).toFloat().getCentreX(),
          start.y });
    pumpMessages();

    // Columns 3 to 7 hold the lock, the starting column included; 1, 2 and 8 to 16 must have
    // stayed off.
    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ ((bool)get ("2n" + juce::String (step)), step >= 3 && step <= 7) << step;
}

TEST_F (StepColumnTest, RightDraggingAFaderSetsAllSixteenStepsALeftDragOnlyItsOwn)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& t = build();
    holder.setSize (t.getWidth() + 40, t.getHeight() + 40);
    t.setTopLeftPosition (20, 20);
    // The velocity fader lives in sub-tab 1, which has to be showing to receive the mouse.
    set (StateIds::tabStep, 1);
    DesktopWindow window (holder);

    auto& fader = *t.column (2).getFader (UIStep::velocitySection);
    const auto area = holder.getLocalArea (&fader, fader.getLocalBounds()).toFloat();
    window.mouseDown (area.getCentre(), juce::ModifierKeys::rightButtonModifier);
    // Ending 40 pixels above the fader drives it to its maximum, so the expected value is exactly
    // 127 whatever the thumb size.
    window.mouseDrag ({ area.getCentreX(), area.getY() - 40.0f }, juce::ModifierKeys::rightButtonModifier);
    window.mouseUp ({ area.getCentreX(), area.getY() - 40.0f });
    pumpMessages();
    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ ((int)get ("1k" + juce::String (step)), 127) << step;

    window.mouseDown (area.getCentre());
    // The opposite end, 0, tells the left drag apart from the 127 that the right drag left on all
    // sixteen steps.
    window.mouseDrag ({ area.getCentreX(), area.getBottom() + 40.0f });
    window.mouseUp ({ area.getCentreX(), area.getBottom() + 40.0f });
    pumpMessages();
    EXPECT_EQ ((int)get ("1k2"), 0);
    for (int step = 1; step <= 16; ++step)
    {
        if (step != 2)
        {
            EXPECT_EQ ((int)get ("1k" + juce::String (step)), 127) << step;
        }
    }
}

TEST_F (StepColumnTest, RightClickingALockCopiesItToEveryStepAndLockAllSwitchesAllEight)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& t = build();
    holder.setSize (t.getWidth() + 40, t.getHeight() + 40);
    t.setTopLeftPosition (20, 20);
    DesktopWindow window (holder);

    auto& column5 = t.column (5);
    auto& lock = column5.getLockButton (UIStep::octaveSection);
    const auto at = holder.getLocalArea (&lock, lock.getLocalBounds()).toFloat().getCentre();
    window.mouseMove (at);
    column5.updateMouseHover();
    ASSERT_TRUE (lock.isVisible());
    window.click (at, juce::ModifierKeys::rightButtonModifier);
    pumpMessages();
    for (int step = 1; step <= 16; ++step)
        EXPECT_TRUE ((bool)get ("2o" + juce::String (step))) << step;

    // A left click changes only its own step.
    window.click (at);
    pumpMessages();
    EXPECT_FALSE ((bool)get ("2o5"));
    EXPECT_TRUE ((bool)get ("2o6"));

    // Lock-all: five of eight on -> all on; again -> all off.
    const char* locks[] = { "2m", "2n", "2o", "2p", "2q", "2r", "2s", "2t" };
    // Switches on "2m" to "2q" of step 9. "2o9" was already on from the right click above and is
    // among these five, so the count is five and not six.
    for (int i = 0; i < 5; ++i)
        set (locks[i] + juce::String (9), true);
    auto& column9 = t.column (9);
    const auto header =
        holder.getLocalArea (&column9.getNumberCaption(), column9.getNumberCaption().getLocalBounds());
    // The all-lock button lies inside the header, so hovering over the number caption is what
    // brings it up.
    window.mouseMove (header.toFloat().getCentre());
    column9.updateMouseHover();
    ASSERT_TRUE (column9.getAllLockButton().isVisible());
    const auto allLock =
        holder.getLocalArea (&column9.getAllLockButton(), column9.getAllLockButton().getLocalBounds());
    window.click (allLock.toFloat().getCentre());
    pumpMessages();
    for (auto* family : locks)
        EXPECT_TRUE ((bool)get (family + juce::String (9))) << family;
    window.click (allLock.toFloat().getCentre());
    pumpMessages();
    for (auto* family : locks)
        EXPECT_FALSE ((bool)get (family + juce::String (9))) << family;
    // With all eight locks off, the button's own state has to follow them down.
    EXPECT_FALSE (column9.getAllLockButton().getToggleState());
}

TEST_F (StepColumnTest, LampsFollowThePlayersPositions)
{
    auto& t = build();
    auto& player = processor->getPlayer();

    // The timer runs only while the player runs.
    for (auto& column : t.columns)
        EXPECT_FALSE (column->isTimerRunningForTesting());
    // The flag is set before the listeners are told, so that a column reading it on the call finds
    // the player running. The pump lets the columns handle the news before the timers are checked.
    player.running.set (1);
    processor->callHostTransportListeners (true);
    pumpMessages();
    for (auto& column : t.columns)
        EXPECT_TRUE (column->isTimerRunningForTesting());

    // Positions are step numbers counted from 1: 3 lights column 3. Each section has its own, so
    // the duration lane can be at 5 while the master is at 3.
    player.master().current.set (3);
    player.section (UIStep::onSection).current.set (3);
    player.section (UIStep::durationSection).current.set (5);
    // A note held on step 3 by a note repeat while the pitch section moved on to 4.
    player.section (UIStep::pitchSection).current.set (4);
    player.section (UIStep::pitchSection).heldStep.set (3);
    set (StateIds::noteRepeatMode, 1);

    // Called by hand, so the lamps are checked against exactly these positions without waiting for
    // a real tick.
    for (auto& column : t.columns)
        column->sequencerTimerCallback();

    EXPECT_TRUE (t.column (3).getNumberLamp().lit);
    EXPECT_TRUE (t.column (3).getNumberCaption().getUIState());
    EXPECT_FALSE (t.column (4).getNumberCaption().getUIState());
    EXPECT_TRUE (t.column (3).getLamp (UIStep::onSection).lit);
    EXPECT_TRUE (t.column (5).getLamp (UIStep::durationSection).lit);
    EXPECT_FALSE (t.column (3).getLamp (UIStep::durationSection).lit);
    // The held step takes the lamp: column 3 is lit although the section has moved on. Column 4,
    // the section's current step, is not lit but marked as the second position.
    EXPECT_TRUE (t.column (3).getLamp (UIStep::pitchSection).lit);
    EXPECT_FALSE (t.column (3).getLamp (UIStep::pitchSection).atSecondPosition);
    EXPECT_FALSE (t.column (4).getLamp (UIStep::pitchSection).lit);
    EXPECT_TRUE (t.column (4).getLamp (UIStep::pitchSection).atSecondPosition);

    // Another note-repeat mode shows no second position.
    set (StateIds::noteRepeatMode, 2);
    // One tick of column 4 is enough, as the positions are unchanged and the mode alone must
    // remove the mark.
    t.column (4).sequencerTimerCallback();
    EXPECT_FALSE (t.column (4).getLamp (UIStep::pitchSection).atSecondPosition);

    player.running.set (0);
    processor->callHostTransportListeners (false);
    pumpMessages();
    for (auto& column : t.columns)
        EXPECT_FALSE (column->isTimerRunningForTesting());
}

namespace
{
/** Stands in for a column's image cache: every repaint of the column or of one of its
    children reaches it as an invalidated area, with no window and no message loop. */
struct RepaintRecorder : juce::CachedComponentImage
{
    // Draws nothing, which is fine here because the test looks at the invalidated areas and not at
    // pixels.
    void paint (juce::Graphics&) override {}
    // Kept apart from the areas below, so that a repaint of the whole column can be told from one
    // of a part. Returning true lets the repaint carry on as usual; the recorder only listens.
    bool invalidateAll() override
    {
        all = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    bool all = false;
    std::vector<juce::Rectangle<int>> areas;
};

RepaintRecorder& recorderOf (UIStep& column)
{
    // The cast is not checked, so a recorder must have been installed on the column before this is
    // called.
    return *dynamic_cast<RepaintRecorder*> (column.getCachedComponentImage());
}
} // namespace

TEST_F (StepColumnTest, ATimerTickRepaintsOnlyTheLampsThatChanged)
{
    auto& t = build();
    for (auto& column : t.columns)
    {
        // The column takes ownership of the recorder and deletes it.
        column->setCachedComponentImage (new RepaintRecorder());
        recorderOf (*column).all = false; // installing it repaints once
    }

    auto& player = processor->getPlayer();
    player.master().current.set (6);
    player.section (UIStep::octaveSection).current.set (6);
    player.section (UIStep::velocitySection).current.set (11);
    for (auto& column : t.columns)
        column->sequencerTimerCallback();

    // Column 6: its number caption and lamp, and its octave lamp; column 11: its velocity
    // lamp inside the (hidden) velocity sub-tab. Nothing else, never a whole column.
    auto& column6 = t.column (6);
    const auto octaveLamp = column6.getLamp (UIStep::octaveSection).getBounds();
    const auto header = column6.getNumberCaption().getBounds();
    EXPECT_FALSE (recorderOf (column6).all);
    EXPECT_FALSE (recorderOf (column6).areas.empty());
    // Areas arrive in the column's coordinates. The number lamp has the same bounds as the
    // caption, 0, 0, 55, 30, so the header rectangle covers both.
    for (const auto& area : recorderOf (column6).areas)
        EXPECT_TRUE (octaveLamp.contains (area) || header.contains (area)) << area.toString();

    for (int step = 1; step <= 16; ++step)
    {
        if (step == 6)
            continue;
        EXPECT_FALSE (recorderOf (t.column (step)).all) << step;
        // Column 11 is among these on purpose. Its velocity lamp changes, but the sub-tab around
        // it is hidden, so the repaint stops there and does not reach the column.
        EXPECT_TRUE (recorderOf (t.column (step)).areas.empty()) << step;
    }

    // A second tick with the same positions repaints nothing at all.
    for (auto& column : t.columns)
        recorderOf (*column).areas.clear();
    // Positions are the same as on the first tick, so a lamp that repainted without comparing its
    // old and new state would show up here.
    for (auto& column : t.columns)
        column->sequencerTimerCallback();
    for (auto& column : t.columns)
        EXPECT_TRUE (recorderOf (*column).areas.empty());
}

TEST_F (StepColumnTest, CopyStepPopupCopiesAndTheColumnsShowTheCopiedValues)
{
    VARNIX_REQUIRE_DISPLAY();
    // The Max for Live edition without its device cannot store into the pattern's slot: the
    // copy must not bring back the slot's older content over the user's other edits.
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        SCOPED_TRACE (edition == Edition::standalone ? "stand-alone" : "Max for Live");
        if (tab != nullptr)
            holder.removeChildComponent (tab.get());
        tab.reset();
        auto& t = build (edition);
        holder.setSize (t.getWidth() + 40, t.getHeight() + 40);
        t.setTopLeftPosition (20, 20);
        DesktopWindow window (holder);

        // Three lanes with values of their own, so the check on the targets shows that the whole
        // step is copied and not a single value.
        set ("1d2", 7);
        set ("1k2", 33);
        set ("1g2", -1);
        set ("1k12", 44); // an unsaved edit elsewhere

        auto& caption = t.column (2).getNumberCaption();
        const auto at = holder.getLocalArea (&caption, caption.getLocalBounds()).toFloat().getCentre();
        window.mouseDown (at, juce::ModifierKeys::rightButtonModifier);
        window.mouseUp (at);
        pumpMessages();
        auto* box = t.column (2).getCopyPopup();
        ASSERT_NE (box, nullptr);
        auto* content = dynamic_cast<PopupContentCopyPattern*> (&box->getContent());
        ASSERT_NE (content, nullptr);

        // Here the clicked column is the source: the numbers choose several targets, and nothing
        // is copied until the copy button is pressed.
        content->getNumberButton (5).triggerClick();
        content->getNumberButton (9).triggerClick();
        pumpMessages();
        content->getCopyButton().triggerClick();
        pumpMessages();
        // The copy works on the engine's pattern. Until this refresh the state tree, and with it
        // the faders, would still hold the old values.
        refreshLikeTheEditor();
        pumpMessages();

        for (int step : { 5, 9 })
        {
            EXPECT_EQ ((int)get ("1d" + juce::String (step)), 7) << step;
            EXPECT_EQ (t.column (step).getFader (UIStep::pitchSection)->getValue(), 7.0);
            EXPECT_EQ (t.column (step).getFader (UIStep::velocitySection)->getValue(), 33.0);
            EXPECT_EQ (t.column (step).getFader (UIStep::octaveSection)->getValue(), -1.0);
        }
        // Step 6 lies between the two targets and was not chosen, so a copy that filled a range
        // would fail here.
        EXPECT_NE ((int)get ("1d6"), 7);
        EXPECT_EQ ((int)get ("1k12"), 44);
        EXPECT_EQ (t.column (12).getFader (UIStep::velocitySection)->getValue(), 44.0);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return t.column (2).getCopyPopup() == nullptr; })) << "the popup did not close";
    }
}

TEST_F (StepColumnTest, PressingTheStepNumberAuditionsTheStepUntilRelease)
{
    auto& t = build();
    auto& column = t.column (7);
    auto& caption = column.getNumberCaption();
    // The event goes straight to the column with the caption as its origin, so this test needs no
    // window.
    column.mouseDown (makeMouseEvent (caption, { 5.0f, 5.0f }));
    EXPECT_EQ ((int)get ("previewStep"), 7);
    EXPECT_TRUE (column.getPreviewButton().getToggleState());
    column.mouseUp (makeMouseEvent (caption, { 5.0f, 5.0f }));
    // 0 stands for no step being previewed, which works because step numbers start at 1.
    EXPECT_EQ ((int)get ("previewStep"), 0);
    EXPECT_FALSE (column.getPreviewButton().getToggleState());
    // The press and release handlers set the button's state. If a click also toggled it, the two
    // would work against each other and could leave it on after the release.
    EXPECT_FALSE (column.getPreviewButton().getClickingTogglesState());
}

TEST_F (StepColumnTest, ValuesByTypeReachTheirControlsAndUnknownTypesAreIgnored)
{
    auto& t = build();
    auto& column = t.column (10);
    column.setValueByType (stepValueMode, 2);
    column.setValueByType (stepValueOctave, 2);
    column.setValueByType (stepValueNoteRepeatRandom, 1);
    column.setValueByType (stepValueTransposeMode, 3);
    column.setValueByType (stepValueOnProbability, 0);
    column.setValueByType (stepValueDividerLock, 1);
    // 5, 0 and 28 match no step value. They have to be ignored without disturbing the values set
    // before them, which are checked below.
    column.setValueByType ((StepValueType)5, 1);
    column.setValueByType ((StepValueType)0, 1);
    column.setValueByType ((StepValueType)28, 1);
    EXPECT_EQ ((int)get ("1b10"), 2);
    EXPECT_EQ ((int)get ("1g10"), 2);
    EXPECT_TRUE ((bool)get ("2h10"));
    EXPECT_EQ ((int)get ("2j10"), 3);
    EXPECT_TRUE ((bool)get ("2s10"));

    // Given values never go on to the other steps.
    int calls = 0;
    // Counts how often the column asks for a value to go to the other steps. A value that was
    // given to it must not do so, or one column handing out values would set off another round
    // from each receiver.
    column.onApplyToAllSteps = [&] (int, StepValueType, int) { ++calls; };
    column.setValueByType (stepValueVelocity, 99);
    EXPECT_EQ (calls, 0);
}

/*
 * Checks the settings page against the pattern state in both directions: what it shows when
 * opened, and what it writes back when a pot, combo box or scale key moves. A test seeds the
 * state, opens the page through the shared fixture, changes the state or a control, then reads the
 * property or the control. Seeding comes before opening when the initial read is under test, and
 * after it when the page's reaction to a change is. The central rules are that a min/max pair
 * stays at least one step apart and that the note pool keeps at least two keys.
 */
#include "editor/dialogs/GlobalDialogTestSupport.h"

#include "editor/dialogs/UITabSettings.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using varnix::test::GlobalDialogTest;

namespace
{
class SettingsTabTest : public GlobalDialogTest
{
protected:
    // The page is built from objects reached through the base fixture's processor, so it is
    // destroyed before the base destructor runs.
    ~SettingsTabTest() override { tab.reset(); }

    // Starts the processor only if the test has not already done so, which keeps values a test
    // seeded after its own start(). The theme scale is set before construction so the page is
    // built at that size. Width and height are truncated: at 1.5 the page is 1638 by 1006.
    UITabSettings& openTab (float scale = 1.0f)
    {
        if (processor == nullptr)
            start();
        processor->getTheme().setScale (scale);
        tab = std::make_unique<UITabSettings> ("uiTab", 2, *processor, processor->getTheme(),
                                               processor->getSkinDrawables(), processor->getLookAndFeelPoti(), statusBar);
        tab->setBounds (0, 0, (int)(1092 * scale), (int)(671 * scale));
        EXPECT_TRUE (varnix::test::pumpMessages());
        return *tab;
    }

    // Searches the current page, so openTab() must have run first.
    UIPoti& pot (const char* name)
    {
        auto* found = tab->findPot (name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    // A property that was never set converts to 0, so an expected 0 could not tell a stored zero
    // from a missing value.
    int property (const juce::Identifier& id) { return (int)state().getProperty (id); }

    std::unique_ptr<UITabSettings> tab;
};

//==============================================================================
TEST_F (SettingsTabTest, ControlsSitAtTheirRectanglesWithTheirRanges)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        // Assigning a new page in openTab() would destroy the old one only after the new one is
        // built, so the previous pass's page is removed first, before the theme is rescaled.
        tab.reset();
        auto& t = openTab (scale);
        // Rounds outwards to whole pixels. At 1.5 the rectangle 290, 156, 40, 40 becomes 435, 234,
        // 60, 60.
        auto scaled = [scale] (int x, int y, int w, int h)
        {
            return juce::Rectangle<float> ((float)x, (float)y, (float)w, (float)h)
                .transformedBy (juce::AffineTransform::scale (scale))
                .getSmallestIntegerContainer();
        };
        EXPECT_EQ (pot ("octaveMinSettings").getBounds(), scaled (290, 156, 40, 40));
        EXPECT_EQ (pot ("noteRepeatMax").getBounds(), scaled (350, 456, 40, 40));
        EXPECT_EQ (t.findComboBox ("swingInterval")->getBounds(), scaled (294, 520, 180, 20));
        EXPECT_EQ (t.findComboBox ("octaveOffset")->getBounds(), scaled (294, 560, 90, 20));
        EXPECT_EQ (t.getScaleKeys()->getPosition(), juce::Point<int> ((int)(294 * scale), (int)(70 * scale)));
        EXPECT_EQ (t.getScaleKeys()->getName(), "scaleKeysSettings");
        EXPECT_EQ (pot ("velocityMaxSettings").getRange(), juce::Range<double> (1, 127));
        EXPECT_EQ (pot ("dividerMinSettings").getRange(), juce::Range<double> (1, 3));
        EXPECT_EQ (t.findComboBox ("swingInterval")->getNumItems(), 2);
        EXPECT_EQ (t.findComboBox ("octaveOffset")->getNumItems(), 3);
        EXPECT_EQ (pot ("swingMinSettings").getStatusBarText(), "set the min value for step swing randomization.");
        EXPECT_TRUE (t.isInitialised());

        // The dot is replaced so the scale does not look like a file extension: 1.5 gives
        // SettingsTab_1_50.
        varnix::test::renderAndSave (t, 1.0f, "SettingsTab_" + juce::String (scale, 2).replace (".", "_"));
    }
}

TEST_F (SettingsTabTest, PotsShowTheStoredPatternValues)
{
    start();
    state().setProperty (StateIds::velocityRangeMin, 20, nullptr);
    state().setProperty (StateIds::velocityRangeMax, 90, nullptr);
    // This is a combo box item ID, not an offset in octaves; ID 4 is the "+1" entry.
    state().setProperty (StateIds::octaveOffset, 4, nullptr);
    auto& t = openTab();
    EXPECT_EQ (pot ("velocityMinSettings").getValue(), 20.0);
    EXPECT_EQ (pot ("velocityMaxSettings").getValue(), 90.0);
    EXPECT_EQ (t.findComboBox ("octaveOffset")->getSelectedId(), 4);
}

//==============================================================================
// Range rules

struct RangeRow
{
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Step of the swing pots, and so the distance a swing partner is pushed. Rows for other pairs
    // leave it at 1.
    int swingResolution;
    // First a stored value, then a change either by the pot (viaPot) or through the tree.
    const juce::Identifier* firstProperty;
    // Written once the page is open, to place one end of the pair before the other end moves.
    int firstValue;
    const char* movedPot;
    // Taking an address does not read the identifier, so the table can be built during static
    // initialisation; the value is read when the test runs.
    const juce::Identifier* movedProperty;
    int movedValue;
    bool viaPot;
    const char* partnerPot;
    const juce::Identifier* partnerProperty;
    int expectedPartner;
};

class SettingsTabRanges : public SettingsTabTest, public ::testing::WithParamInterface<RangeRow>
{
};

// The end that moved keeps its value and its partner gives way. The partner is checked both on its
// pot and in the state, because a push that only moved the pot would be lost from the pattern.
TEST_P (SettingsTabRanges, ThePartnerIsPushedAndStored)
{
    const auto row = GetParam();
    start();
    state().setProperty (StateIds::swingResolution, row.swingResolution, nullptr);
    openTab();
    state().setProperty (*row.firstProperty, row.firstValue, nullptr);
    ASSERT_TRUE (varnix::test::pumpMessages());

    if (row.viaPot)
        pot (row.movedPot).setValue (row.movedValue, juce::sendNotificationSync);
    else
        state().setProperty (*row.movedProperty, row.movedValue, nullptr);
    ASSERT_TRUE (varnix::test::pumpMessages());
    // A second round gives messages queued during the first a chance to be handled before the
    // results are read.
    ASSERT_TRUE (varnix::test::pumpMessages());

    EXPECT_EQ (property (*row.movedProperty), row.movedValue);
    EXPECT_EQ (pot (row.partnerPot).getValue(), (double)row.expectedPartner);
    EXPECT_EQ (property (*row.partnerProperty), row.expectedPartner);
}

// Equal ends count as a clash, not just crossed ones: octave min 1 against max 1 pushes max to 2.
// With a swing step of 25, 50 against 50 gives 75. Loaded values follow the same rule, so duration
// min 80 over max 50 gives 81, and note repeat max 3 under min 5 gives min 2. Velocity 40 and 100
// are already in order and stay.
INSTANTIATE_TEST_SUITE_P (
    Rules, SettingsTabRanges,
    ::testing::Values (
        RangeRow { "octave_min_up_to_max", 1, &StateIds::octaveRangeMax, 1, "octaveMinSettings",
                   &StateIds::octaveRangeMin, 1, true, "octaveMaxSettings", &StateIds::octaveRangeMax, 2 },
        RangeRow { "octave_max_down_to_min", 1, &StateIds::octaveRangeMin, -1, "octaveMaxSettings",
                   &StateIds::octaveRangeMax, -1, true, "octaveMinSettings", &StateIds::octaveRangeMin, -2 },
        RangeRow { "swing_quarters", 25, &StateIds::swingRangeMax, 50, "swingMinSettings", &StateIds::swingRangeMin,
                   50, true, "swingMaxSettings", &StateIds::swingRangeMax, 75 },
        RangeRow { "divider_max_down", 1, &StateIds::dividerRangeMin, 3, "dividerMaxSettings",
                   &StateIds::dividerRangeMax, 3, true, "dividerMinSettings", &StateIds::dividerRangeMin, 2 },
        RangeRow { "loaded_min_above_max", 1, &StateIds::durationRangeMax, 50, "durationMinSettings",
                   &StateIds::durationRangeMin, 80, false, "durationMaxSettings", &StateIds::durationRangeMax, 81 },
        RangeRow { "loaded_max_below_min", 1, &StateIds::noteRepeatRangeMin, 5, "noteRepeatMax",
                   &StateIds::noteRepeatRangeMax, 3, false, "noteRepeatMin", &StateIds::noteRepeatRangeMin, 2 },
        RangeRow { "in_order_stays", 1, &StateIds::velocityRangeMax, 100, "velocityMinSettings",
                   &StateIds::velocityRangeMin, 40, true, "velocityMaxSettings", &StateIds::velocityRangeMax, 100 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SettingsTabTest, TheSwingIntervalStoresItsIdAndReRangesTheSwingPots)
{
    auto& t = openTab();
    t.findComboBox ("swingInterval")->setSelectedId (25, juce::sendNotificationSync);
    EXPECT_EQ (property (StateIds::swingResolution), 25);
    // Each range leaves one step for the partner: at step 25 the min stops at 50 and the max
    // starts at 25, under a shared top of 75. At step 1 the min may reach 74.
    EXPECT_EQ (pot ("swingMinSettings").getRange(), juce::Range<double> (0, 50));
    EXPECT_EQ (pot ("swingMinSettings").getInterval(), 25.0);
    EXPECT_EQ (pot ("swingMaxSettings").getRange(), juce::Range<double> (25, 75));

    // Going back to the fine step shows that the ranges widen again as well as narrow.
    t.findComboBox ("swingInterval")->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (property (StateIds::swingResolution), 1);
    EXPECT_EQ (pot ("swingMinSettings").getRange(), juce::Range<double> (0, 74));
    EXPECT_EQ (pot ("swingMaxSettings").getInterval(), 1.0);
}

TEST_F (SettingsTabTest, TheOctaveOffsetStoresItsItemIds)
{
    auto& t = openTab();
    auto& box = *t.findComboBox ("octaveOffset");
    // The state holds the item ID, so the offset is the ID minus 3: "-1" is stored as 2 and "+1"
    // as 4.
    for (const auto& [text, id] : { std::pair { "-1", 2 }, std::pair { "0 (default)", 3 }, std::pair { "+1", 4 } })
    {
        SCOPED_TRACE (text);
        box.setText (text, juce::sendNotificationSync);
        EXPECT_EQ (property (StateIds::octaveOffset), id);
    }
}

//==============================================================================
// Key pool

TEST_F (SettingsTabTest, ANewScaleOpensAllItsNotes)
{
    start();
    // Only two notes are on beforehand, so the jump to 4095, all twelve bits set, can only come
    // from the scale change. Tree listeners run synchronously, so no message pump is needed before
    // the check.
    state().setProperty (StateIds::pitchRange, 0b101, nullptr);
    openTab();
    state().setProperty (StateIds::scale, 3, nullptr);
    EXPECT_EQ (property (StateIds::pitchRange), 4095);
}

// Bit n stands for the note n semitones above the root. The pool has bits 0, 4 and 7. Removing bit
// 2 from the scale touches none of them, so the mask stays. With only bits 0 and 1 available, just
// bit 0 survives, and bit 1 is added to reach two.
TEST_F (SettingsTabTest, NewScaleNotesKeepThePoolAndTopItUp)
{
    start();
    state().setProperty (StateIds::scaleNotes, 0b101010110101, nullptr);
    state().setProperty (StateIds::pitchRange, 0b000010010001, nullptr);
    auto& t = openTab();
    EXPECT_EQ (t.getScaleKeys()->getSelectedKeys(), 0b000010010001);

    // The pool keeps its mask where the notes are still available.
    state().setProperty (StateIds::scaleNotes, 0b101010110001, nullptr);
    EXPECT_EQ (property (StateIds::pitchRange), 0b000010010001);

    // Fewer than two available keys left on: it is topped up to two.
    state().setProperty (StateIds::scaleNotes, 0b000000000011, nullptr);
    EXPECT_EQ (t.getScaleKeys()->countSelected(), 2);
    // Only the two available bits are compared; what the mask holds for unavailable notes is left
    // open.
    EXPECT_EQ (property (StateIds::pitchRange) & 0b11, 0b11);
}

// The mask is relative to the root, so moving the root from 0 to 7 changes which keys are lit but
// not the stored number. Bit 7 then falls on key (7 + 7) % 12 = 2.
TEST_F (SettingsTabTest, ARootChangeKeepsTheIntervals)
{
    start();
    state().setProperty (StateIds::scaleNotes, 4095, nullptr);
    state().setProperty (StateIds::pitchRange, 0b000010000001, nullptr); // root and fifth
    state().setProperty (StateIds::rootNote, 0, nullptr);
    auto& t = openTab();

    state().setProperty (StateIds::rootNote, 7, nullptr);
    EXPECT_EQ (t.getScaleKeys()->rootKey % 12, 7);
    EXPECT_EQ (t.getScaleKeys()->getSelectedKeys(), 0b000010000001);
    EXPECT_EQ (property (StateIds::pitchRange), 0b000010000001);
}

TEST_F (SettingsTabTest, KeysNeverFallBelowTwoAndTheRootCanBeSwitchedOff)
{
    start();
    state().setProperty (StateIds::scaleNotes, 4095, nullptr);
    state().setProperty (StateIds::pitchRange, 0b000010010001, nullptr);
    auto& t = openTab();
    auto& keys = *t.getScaleKeys();
    auto& rootKey = *keys.getKey (keys.rootKey % 12);

    // Imitates a click: the button's state flips silently first, then the handler is called and
    // reads the new state.
    rootKey.setToggleState (false, juce::dontSendNotification);
    keys.buttonClicked (&rootKey);
    EXPECT_EQ (property (StateIds::pitchRange), 0b000010010000);

    // Bits 4 and 7 are the last two on. Switching off the key four semitones above the root would
    // leave one, so the count must still be two; which keys make it up is not checked.
    auto& third = *keys.getKey ((keys.rootKey + 4) % 12);
    third.setToggleState (false, juce::dontSendNotification);
    keys.buttonClicked (&third);
    EXPECT_EQ (keys.countSelected(), 2);
}

// A new scale would normally open the pool to 4095. While the loading flag is set the page must
// leave the pool alone, or it would overwrite the mask that belongs to the pattern.
TEST_F (SettingsTabTest, NothingIsWrittenWhileAPatternLoads)
{
    start();
    state().setProperty (StateIds::pitchRange, 0b101, nullptr);
    openTab();
    state().setProperty (StateIds::loadingPattern, 1, nullptr);
    state().setProperty (StateIds::scale, 5, nullptr);
    EXPECT_EQ (property (StateIds::pitchRange), 0b101);
    state().setProperty (StateIds::loadingPattern, 0, nullptr);
}

// Counts notifications for one click. A tree notifies only when a value really changes, so a count
// above one would mean the page reacted to its own write and stored a different mask.
TEST_F (SettingsTabTest, ThePageDoesNotHearItsOwnPitchRangeWrite)
{
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            if (id == StateIds::pitchRange)
                ++changes;
        }
        int changes = 0;
    } counter;

    start();
    state().setProperty (StateIds::scaleNotes, 4095, nullptr);
    state().setProperty (StateIds::pitchRange, 0b000010010001, nullptr);
    auto& t = openTab();
    // Attached after the page is open, so writes made while opening are not counted.
    state().addListener (&counter);
    auto& keys = *t.getScaleKeys();
    auto& second = *keys.getKey ((keys.rootKey + 2) % 12);
    second.setToggleState (true, juce::dontSendNotification);
    keys.buttonClicked (&second);
    // The tree keeps a plain pointer to the listener, which is a local object, so it must be
    // detached before the test returns.
    state().removeListener (&counter);

    EXPECT_EQ (counter.changes, 1);
    // Bit 2 has joined bits 0, 4 and 7.
    EXPECT_EQ (keys.getSelectedKeys(), 0b000010010101);
}

// The switch is followed in both directions on an open page, straight from the property change and
// without pumping messages.
TEST_F (SettingsTabTest, HighContrastSwitchesTheLabelColour)
{
    auto& t = openTab();
    EXPECT_FALSE (t.isHighContrast());
    state().setProperty (StateIds::highContrastMode, true, nullptr);
    EXPECT_TRUE (t.isHighContrast());
    state().setProperty (StateIds::highContrastMode, false, nullptr);
    EXPECT_FALSE (t.isHighContrast());
}
} // namespace

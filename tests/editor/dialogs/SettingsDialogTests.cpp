/*
 * Checks the global settings dialog in both editions, from the layout of its controls to what a
 * save leaves in the database and in the running process. Process-wide values have to be set
 * between start() and openDialog(), because the dialog takes them over when it is built. Tests
 * then change controls with synchronous notifications, pump messages where follow-up changes may
 * still be pending, and call saveSettings(). The write log begins after the dialog is open, so it
 * holds the rows of the save alone. The failure tests demand that file and process both keep their
 * old values, and the last test runs the dialog inside the real editor.
 */
#include "editor/dialogs/GlobalDialogTestSupport.h"

#include "editor/dialogs/UIDialogSettings.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "state/StateIdentifiers.h"
#include "storage/SettingsKeys.h"

#include <cmath>

using namespace varnix;
using varnix::test::GlobalDialogTest;

namespace
{
class SettingsDialogTest : public GlobalDialogTest
{
protected:
    // The dialog refers to the processor, its theme and its look-and-feel objects, so it is
    // released before the base fixture takes them down.
    ~SettingsDialogTest() override { dialog.reset(); }

    // A processor that already exists is kept and the edition argument is then ignored. This lets
    // a test call start(), change settings and open the dialog on exactly those settings.
    UIDialogSettings& openDialog (Edition edition = Edition::maxForLive, float scale = 1.0f)
    {
        if (processor == nullptr)
            start (edition);
        // The scale is set before the dialog is built, so its first layout already uses it.
        processor->getTheme().setScale (scale);
        dialog = std::make_unique<UIDialogSettings> (
            "dialogGlobalSettings", *processor, processor->getTheme(), processor->getSkinDrawables(),
            processor->getLookAndFeelPoti(), processor->getLookAndFeelEditLabel(), *context, countingClose(),
            scaleRecorder, statusBar);
        // 1092 x 800 is the unscaled editor size. At 1.25 the holder becomes 1365 x 1000, and at
        // 1.5 it becomes 1638 x 1200.
        holder.setSize ((int)(1092 * scale), (int)(800 * scale));
        holder.addAndMakeVisible (*dialog);
        dialog->setBounds (holder.getLocalBounds());
        // The combo boxes' selections notify asynchronously.
        EXPECT_TRUE (varnix::test::pumpMessages());
        return *dialog;
    }

    UIPoti& pot (const char* name)
    {
        auto* found = dialog->findPot (name);
        // An ASSERT_ macro returns without a value and so cannot be used in a function that
        // returns a reference. EXPECT_ at least reports the name that was not found.
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    std::unique_ptr<UIDialogSettings> dialog;
};

//==============================================================================
// Inventory

struct ControlRow
{
    const char* name;
    char kind; // C combo box, P pot, E edit field, B button, V value label, T caption
    // This is compared for combo boxes alone; the other kinds carry 0.
    int items;
    // The limits are compared for pots alone. They hold for a swing interval of 1, since an
    // interval of 25 gives the swing pots other limits.
    double minimum, maximum;
    // The rectangle is given at scale 1, and the test scales it with scaledContainer().
    juce::Rectangle<int> area;
};

// The limits of a pair are offset by one step, so there is always room for the partner: octave min
// runs from -2 to 1 and octave max from -1 to 2. The pot rows are 46 apart, from 266 down to 588.
// The zoom buttons also step by 46, which puts option 5 at 460 + 5 * 46 = 690.
const std::vector<ControlRow> maxForLiveControls {
    { "uiCurrentZoom", 'V', 0, 0, 0, { 404, 164, 50, 20 } },
    { "uiZoomOption0", 'B', 0, 0, 0, { 460, 164, 40, 20 } },
    { "uiZoomOption5", 'B', 0, 0, 0, { 690, 164, 40, 20 } },
    { "uiGlobalScaleFactor", 'C', 6, 0, 0, { 404, 204, 180, 20 } },
    { "swingIncremet", 'C', 2, 0, 0, { 724, 270, 160, 20 } },
    { "uiShowInfoText", 'C', 2, 0, 0, { 724, 300, 60, 20 } },
    { "uiShowTrackInfo", 'C', 2, 0, 0, { 724, 330, 60, 20 } },
    { "uiCheckForUpdate", 'C', 2, 0, 0, { 724, 360, 60, 20 } },
    { "uiAutomationValueOption", 'C', 2, 0, 0, { 724, 450, 80, 20 } },
    { "uiInstantPatternSave", 'C', 2, 0, 0, { 724, 390, 60, 20 } },
    { "uiRenderMode", 'C', 2, 0, 0, { 724, 420, 60, 20 } },
    { "uiOnOffMouseMode", 'C', 2, 0, 0, { 724, 480, 160, 20 } },
    { "uiAutomationCompensation", 'E', 0, 0, 0, { 724, 526, 50, 24 } },
    { "octaveMinSettings", 'P', 0, -2, 1, { 400, 266, 36, 36 } },
    { "octaveMaxSettings", 'P', 0, -1, 2, { 464, 266, 36, 36 } },
    { "durationMinSettings", 'P', 0, 0, 99, { 400, 312, 36, 36 } },
    { "durationMaxSettings", 'P', 0, 1, 100, { 464, 312, 36, 36 } },
    { "durationDefault", 'P', 0, 0, 100, { 400, 588, 36, 36 } },
    { "velocityMinSettings", 'P', 0, 0, 126, { 400, 358, 36, 36 } },
    { "velocityMaxSettings", 'P', 0, 1, 127, { 464, 358, 36, 36 } },
    { "velocityDefault", 'P', 0, 0, 127, { 400, 542, 36, 36 } },
    { "swingMinSettings", 'P', 0, 0, 74, { 400, 404, 36, 36 } },
    { "swingMaxSettings", 'P', 0, 1, 75, { 464, 404, 36, 36 } },
    { "dividerMinSettings", 'P', 0, 1, 3, { 400, 450, 36, 36 } },
    { "dividerMaxSettings", 'P', 0, 2, 4, { 464, 450, 36, 36 } },
    { "noteRepeatMin", 'P', 0, 0, 6, { 400, 496, 36, 36 } },
    { "noteRepeatMax", 'P', 0, 1, 7, { 464, 496, 36, 36 } },
    { "uiClose", 'B', 0, 0, 0, { 892, 660, 80, 20 } },
    { "uiResetToDefault", 'B', 0, 0, 0, { 120, 660, 116, 20 } },
    { "uiInfoText", 'T', 0, 0, 0, { 250, 670, 592, 30 } },
};

// Here the pot rows are 48 apart, from 254 down to 590, so the rectangles of the other table
// cannot be reused. One pot stands for each min/max pair, because both share a row.
const std::vector<ControlRow> standaloneControls {
    { "uiGlobalScaleFactor", 'C', 6, 0, 0, { 404, 200, 180, 20 } },
    { "uiShowInfoText", 'C', 2, 0, 0, { 724, 300, 60, 20 } },
    { "uiCheckForUpdate", 'C', 2, 0, 0, { 724, 330, 60, 20 } },
    { "uiAutomationValueOption", 'C', 2, 0, 0, { 724, 360, 80, 20 } },
    { "uiInstantPatternSave", 'C', 2, 0, 0, { 724, 390, 60, 20 } },
    { "uiRenderMode", 'C', 2, 0, 0, { 724, 420, 60, 20 } },
    { "uiSequencerTransportMode", 'C', 2, 0, 0, { 724, 450, 140, 20 } },
    { "uiOnOffMouseMode", 'C', 2, 0, 0, { 724, 480, 160, 20 } },
    { "octaveMinSettings", 'P', 0, -2, 1, { 400, 254, 36, 36 } },
    { "durationMaxSettings", 'P', 0, 1, 100, { 464, 302, 36, 36 } },
    { "velocityMinSettings", 'P', 0, 0, 126, { 400, 350, 36, 36 } },
    { "swingMaxSettings", 'P', 0, 1, 75, { 464, 398, 36, 36 } },
    { "dividerMinSettings", 'P', 0, 1, 3, { 400, 446, 36, 36 } },
    { "noteRepeatMax", 'P', 0, 1, 7, { 464, 494, 36, 36 } },
    { "velocityDefault", 'P', 0, 0, 127, { 400, 542, 36, 36 } },
    { "durationDefault", 'P', 0, 0, 100, { 400, 590, 36, 36 } },
    { "uiClose", 'B', 0, 0, 0, { 892, 660, 80, 20 } },
};

// The scaled edges are rounded outwards, not position and size separately. For { 690, 164, 40, 20
// } at 1.25 the x edges are 862.5 and 912.5, which become 862 and 913. The width is therefore 51
// and not 50.
juce::Rectangle<int> scaledContainer (juce::Rectangle<int> area, float scale)
{
    return area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
}

struct InventoryCase
{
    VarnixAudioProcessor::Edition edition;
    float scale;
};

class SettingsInventory : public SettingsDialogTest, public ::testing::WithParamInterface<InventoryCase>
{
};

TEST_P (SettingsInventory, EveryControlHasItsKindRangeAndRectangle)
{
    const auto [edition, scale] = GetParam();
    auto& d = openDialog (edition, scale);
    // The table must match the edition, because a row for a control that the edition does not have
    // would stop the test at the null check below.
    const auto& rows = edition == Edition::standalone ? standaloneControls : maxForLiveControls;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto* control = d.findControl (row.name);
        // A missing control ends the test here, since the following lines dereference it.
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getBounds(), scaledContainer (row.area, scale));
        EXPECT_TRUE (control->isVisible());

        // The dynamic_cast proves the control's class. Combo boxes and pots use ASSERT_ because
        // their pointer is used afterwards; for the other kinds the cast itself is the whole
        // check.
        switch (row.kind)
        {
            case 'C':
                ASSERT_NE (dynamic_cast<UIComboBox*> (control), nullptr);
                EXPECT_EQ (dynamic_cast<UIComboBox*> (control)->getNumItems(), row.items);
                break;
            case 'P':
            {
                auto* p = dynamic_cast<UIPoti*> (control);
                ASSERT_NE (p, nullptr);
                EXPECT_EQ (p->getMinimum(), row.minimum);
                EXPECT_EQ (p->getMaximum(), row.maximum);
                break;
            }
            case 'E': EXPECT_NE (dynamic_cast<UIEditLabel*> (control), nullptr); break;
            case 'B': EXPECT_NE (dynamic_cast<UIBorderButton*> (control), nullptr); break;
            case 'V': EXPECT_NE (dynamic_cast<UIValueLabel*> (control), nullptr); break;
            case 'T': EXPECT_NE (dynamic_cast<UICaption*> (control), nullptr); break;
            // A kind letter mistyped in a table fails here instead of passing unchecked.
            default: FAIL();
        }
    }

    // What the other edition has only.
    if (edition == Edition::standalone)
    {
        EXPECT_EQ (d.findControl ("uiShowTrackInfo"), nullptr);
        EXPECT_EQ (d.findControl ("uiAutomationCompensation"), nullptr);
    }
    else
    {
        EXPECT_EQ (d.findControl ("uiSequencerTransportMode"), nullptr);
    }

    // The percentage is cut to an integer, so 1.25 gives "125 %".
    EXPECT_EQ (d.getCurrentZoomLabel()->getText(), juce::String ((int)(scale * 100.0f)) + " %");
    // The box is 892 x 600 at 100, 100, and here position and size are scaled separately. At 1.25
    // that is 125, 125, 1115, 750.
    EXPECT_EQ (d.getDialogBounds(), juce::Rectangle<int> ((int)(100 * scale), (int)(100 * scale),
                                                          (int)(892 * scale), (int)(600 * scale)));

    // The holder already has its scaled size, so it is rendered at 1.0. The dot of the scale is
    // replaced to keep it out of the name, as in SettingsDialog_Varnix_1_25.
    varnix::test::renderAndSave (holder, 1.0f,
                                 juce::String ("SettingsDialog_") +
                                     (edition == Edition::standalone ? "VarnixVST_" : "Varnix_") +
                                     juce::String (scale, 2).replace (".", "_"));
}

INSTANTIATE_TEST_SUITE_P (BothEditions, SettingsInventory,
                          ::testing::Values (InventoryCase { VarnixAudioProcessor::Edition::maxForLive, 1.0f },
                                             InventoryCase { VarnixAudioProcessor::Edition::maxForLive, 1.25f },
                                             InventoryCase { VarnixAudioProcessor::Edition::maxForLive, 1.5f },
                                             InventoryCase { VarnixAudioProcessor::Edition::standalone, 1.0f },
                                             InventoryCase { VarnixAudioProcessor::Edition::standalone, 1.25f },
                                             InventoryCase { VarnixAudioProcessor::Edition::standalone, 1.5f }));

//==============================================================================
// Loading shows the process-wide values

TEST_F (SettingsDialogTest, ControlsShowTheProcessWideValues)
{
    // The processor is started by hand so that the settings below are in place before openDialog()
    // builds the dialog.
    start();
    auto& s = getAppSettings();
    s.globalScaleFactor.set (80);
    s.swingFaderInterval.set (25);
    s.showInfoText.set (false);
    s.checkForUpdate.set (true);
    s.guiRenderMode.set (2);
    s.onOffMouseMode.set (2);
    s.automationValueOption.set (1);
    s.velocityRandomMax.set (90);
    s.octaveRandomMin.set (-1);
    // The compensation belongs to the processor's sequencer configuration and not to the
    // application settings like the values above.
    processor->getSequencerConfig().automationCompensation.set (256);

    auto& d = openDialog();
    // The item id is the percentage itself, so no table is needed to translate between selection
    // and stored value.
    EXPECT_EQ (d.findComboBox ("uiGlobalScaleFactor")->getSelectedId(), 80);
    EXPECT_EQ (d.findComboBox ("swingIncremet")->getSelectedId(), 25);
    // The on/off boxes use id 1 for off and id 2 for on, because a combo box reserves 0 for
    // "nothing selected". False therefore shows as 1, and true in the next line as 2.
    EXPECT_EQ (d.findComboBox ("uiShowInfoText")->getSelectedId(), 1);
    EXPECT_EQ (d.findComboBox ("uiCheckForUpdate")->getSelectedId(), 2);
    EXPECT_EQ (d.findComboBox ("uiRenderMode")->getSelectedId(), 2);
    EXPECT_EQ (d.findComboBox ("uiOnOffMouseMode")->getSelectedId(), 2);
    EXPECT_EQ (d.findComboBox ("uiAutomationValueOption")->getSelectedId(), 1);
    EXPECT_EQ (pot ("velocityMaxSettings").getValue(), 90.0);
    EXPECT_EQ (pot ("octaveMinSettings").getValue(), -1.0);
    EXPECT_EQ (d.getCompensationField()->getText(), "256");
    // Interval 25: the swing pots offer only quarters.
    EXPECT_EQ (pot ("swingMinSettings").getInterval(), 25.0);
    // With steps of 25 the min pot ends one step below 75, at 50, and the max pot starts one step
    // above 0, at 25.
    EXPECT_EQ (pot ("swingMinSettings").getMaximum(), 50.0);
    EXPECT_EQ (pot ("swingMaxSettings").getMinimum(), 25.0);
}

//==============================================================================
// Range pairing

struct PairingRow
{
    // This becomes part of the test's name, so it has to be unique within the table.
    const char* name;
    int swingInterval;
    // The first move prepares the position that the second move runs into. The partner is the pot
    // read at the end, which in these rows is the one moved first.
    const char* first;
    double firstValue;
    const char* second;
    double secondValue;
    const char* partner;
    double expectedPartner;
};

class SettingsPairing : public SettingsDialogTest, public ::testing::WithParamInterface<PairingRow>
{
};

// Moving one pot of a pair onto or past the other must push the other one interval away, while the
// moved pot keeps the value it was given.
TEST_P (SettingsPairing, TheMovedPotPushesItsPartner)
{
    const auto row = GetParam();
    start();
    getAppSettings().swingFaderInterval.set (row.swingInterval);
    openDialog();

    pot (row.first).setValue (row.firstValue, juce::sendNotificationSync);
    // The first move has to settle completely, or a late notification from it could mix with the
    // push that the second move causes.
    ASSERT_TRUE (varnix::test::pumpMessages());
    pot (row.second).setValue (row.secondValue, juce::sendNotificationSync);
    ASSERT_TRUE (varnix::test::pumpMessages());

    EXPECT_EQ (pot (row.second).getValue(), row.secondValue);
    EXPECT_EQ (pot (row.partner).getValue(), row.expectedPartner);
}

// With octave max at 1, moving min to 1 pushes max to 1 + 1 = 2. With note repeat min at 2, moving
// max to 1 pushes min to 1 - 1 = 0. In quarters the push is 25, so swing min on 50 sends max to
// 75. In the last row 50 stays below 100 and nothing moves.
INSTANTIATE_TEST_SUITE_P (
    Pairs, SettingsPairing,
    ::testing::Values (PairingRow { "octave min up to max", 1, "octaveMaxSettings", 1, "octaveMinSettings", 1,
                                    "octaveMaxSettings", 2 },
                       PairingRow { "note repeat max below min", 1, "noteRepeatMin", 2, "noteRepeatMax", 1,
                                    "noteRepeatMin", 0 },
                       PairingRow { "duration max onto min", 1, "durationMinSettings", 60, "durationMaxSettings", 60,
                                    "durationMinSettings", 59 },
                       PairingRow { "swing in quarters", 25, "swingMaxSettings", 50, "swingMinSettings", 50,
                                    "swingMaxSettings", 75 },
                       PairingRow { "swing max down in quarters", 25, "swingMinSettings", 25, "swingMaxSettings", 25,
                                    "swingMinSettings", 0 },
                       PairingRow { "a min below max leaves it", 1, "velocityMaxSettings", 100, "velocityMinSettings",
                                    50, "velocityMaxSettings", 100 }),
    [] (const auto& info)
    {
        // GoogleTest does not accept spaces in parameter names, so "octave min up to max" becomes
        // octave_min_up_to_max.
        auto name = juce::String (info.param.name).replaceCharacter (' ', '_');
        return std::string (name.toRawUTF8());
    });

TEST_F (SettingsDialogTest, SwitchingTheSwingIntervalReRangesTheSwingPots)
{
    auto& d = openDialog();
    // 10 and 40 are valid at interval 1 but are not multiples of 25, so the switch below has to
    // move both values.
    pot ("swingMinSettings").setValue (10, juce::sendNotificationSync);
    pot ("swingMaxSettings").setValue (40, juce::sendNotificationSync);
    ASSERT_TRUE (varnix::test::pumpMessages());

    d.findComboBox ("swingIncremet")->setSelectedId (25, juce::sendNotificationSync);
    EXPECT_EQ (pot ("swingMinSettings").getInterval(), 25.0);
    EXPECT_EQ (pot ("swingMinSettings").getRange(), juce::Range<double> (0, 50));
    EXPECT_EQ (pot ("swingMaxSettings").getRange(), juce::Range<double> (25, 75));
    // The remainder is checked instead of a fixed value, which leaves open to which quarter a
    // value is moved.
    EXPECT_EQ (std::fmod (pot ("swingMinSettings").getValue(), 25.0), 0.0);
    EXPECT_EQ (std::fmod (pot ("swingMaxSettings").getValue(), 25.0), 0.0);

    // Back to fine steps: the values stay, every integer is allowed again.
    const auto kept = pot ("swingMaxSettings").getValue();
    d.findComboBox ("swingIncremet")->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (pot ("swingMaxSettings").getValue(), kept);
    EXPECT_EQ (pot ("swingMinSettings").getInterval(), 1.0);
    // 13 would not be possible in quarters. It also lies below the max pot, whose value is at
    // least 25 here, so no push interferes.
    pot ("swingMinSettings").setValue (13, juce::sendNotificationSync);
    EXPECT_EQ (pot ("swingMinSettings").getValue(), 13.0);
}

//==============================================================================
// Automation compensation field

struct CompensationRow
{
    const char* typed;
    // The text is compared as it stands in the field, including leading zeros.
    const char* shown;
    bool red;
};

class SettingsCompensation : public SettingsDialogTest, public ::testing::WithParamInterface<CompensationRow>
{
};

TEST_P (SettingsCompensation, TheFieldStaysWithinRangeAndIsRedAtZero)
{
    const auto row = GetParam();
    auto& d = openDialog();
    auto& field = *d.getCompensationField();

    // A label notifies its listeners just when its text really changes. The field starts at "0" in
    // a new database, so without the 17 the row that types "0" would not trigger the check.
    field.setText ("17", juce::sendNotificationSync);
    field.setText (row.typed, juce::sendNotificationSync);

    EXPECT_EQ (field.getText(), row.shown);
    const auto& theme = processor->getTheme();
    const auto background = field.findColour (juce::Label::backgroundColourId);
    const auto outline = field.findColour (juce::Label::outlineColourId);
    // Red marks the value zero, whether it was typed or came from an empty field.
    if (row.red)
    {
        EXPECT_EQ (background, const_cast<Theme&> (theme).getColour ("ACCENTCOLOR_RED_DISABLED_COLORED"));
        EXPECT_EQ (outline, const_cast<Theme&> (theme).getColour ("ACCENTCOLOR_RED_ENABLED"));
    }
    else
    {
        EXPECT_EQ (background, const_cast<Theme&> (theme).getColour ("backcolor-main"));
        EXPECT_EQ (outline, const_cast<Theme&> (theme).getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    }
}

// Values above 2048 are pulled down to it, and 2049 tests the first value past the limit. Empty
// text turns into "0". "0042" is within range and stays as typed; the save is what turns it into
// 42.
INSTANTIATE_TEST_SUITE_P (Texts, SettingsCompensation,
                          ::testing::Values (CompensationRow { "9999", "2048", false },
                                             CompensationRow { "2049", "2048", false },
                                             CompensationRow { "2048", "2048", false },
                                             CompensationRow { "", "0", true },
                                             CompensationRow { "0", "0", true },
                                             CompensationRow { "0042", "0042", false }));

// With digits alone no negative number can be typed, and four of them end at 9999. The upper limit
// of 2048 therefore still needs its own check.
TEST_F (SettingsDialogTest, TheFieldTakesFourDigitsOnly)
{
    auto& d = openDialog();
    EXPECT_EQ (d.getCompensationField()->getMaxLength(), 4);
    EXPECT_EQ (d.getCompensationField()->getAllowedCharacters(), "0123456789");
}

//==============================================================================
// Closing

TEST_F (SettingsDialogTest, AClickOutsideClosesWithoutSavingARightClickDoesNot)
{
    auto& d = openDialog();
    ASSERT_TRUE (startWriteLog());
    // This change is left unsaved on purpose, so that a save triggered by closing would show up
    // both in the log and in the process-wide value.
    pot ("velocityMaxSettings").setValue (90, juce::sendNotificationSync);

    // The box covers x from 100 to 992 and y from 100 to 700. The point 40, 40 is outside it, so
    // here the mouse button alone decides that the dialog stays open.
    varnix::test::sendMouseDown (d, { 40.0f, 40.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (closeCount, 0);
    varnix::test::sendMouseDown (d, { 500.0f, 400.0f }); // inside the panel
    EXPECT_EQ (closeCount, 0);
    varnix::test::sendMouseDown (d, { 40.0f, 40.0f });
    EXPECT_EQ (closeCount, 1);

    EXPECT_TRUE (writeLog().empty());
    EXPECT_EQ (getAppSettings().velocityRandomMax.get(), 100);
}

TEST_F (SettingsDialogTest, ZoomButtonsAskTheEditorForTheirScale)
{
    auto& d = openDialog();
    for (int i = 0; i < 6; ++i)
        d.getZoomButton (i)->onClick();
    // The vectors are compared in order, so button i must ask for 0.75 + 0.25 * i. The recorder
    // stands in for the editor here, and no window changes its size.
    EXPECT_EQ (scaleRecorder.requests, (std::vector<float> { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f }));
    EXPECT_EQ (closeCount, 0);
}

//==============================================================================
// Saving

// The values of a new database (which stores instant_pattern_save "1" as one of its first rows).
const std::vector<std::pair<juce::String, juce::String>> unchangedSaveRows {
    { "automation_compensation", "0" }, { "onoff_mouse_mode", "1" },     { "global_scale_factor", "100" },
    { "swing_fader_interval", "1" },    { "show_info_text", "1" },       { "show_track_info", "1" },
    { "check_for_update", "0" },        { "automation_value_option", "2" }, { "instant_pattern_save", "1" },
    { "octave_random_min", "-2" },      { "octave_random_max", "2" },    { "duration_random_min", "0" },
    { "duration_random_max", "100" },   { "duration_default", "100" },   { "velocity_random_min", "0" },
    { "velocity_random_max", "100" },   { "velocity_default", "100" },   { "swing_random_min", "0" },
    { "swing_random_max", "75" },       { "divider_random_min", "1" },   { "divider_random_max", "4" },
    { "noterepeat_random_min", "0" },   { "noterepeat_random_max", "7" },
};

// A save writes its rows whether or not the values changed. The comparison covers keys, values and
// order, so a new setting needs its entry at the right place in unchangedSaveRows.
TEST_F (SettingsDialogTest, AnUnchangedSaveRewritesTheTwentyThreeRowsInOrder)
{
    auto& d = openDialog();
    ASSERT_TRUE (startWriteLog());

    EXPECT_TRUE (d.saveSettings());

    EXPECT_EQ (writeLog(), unchangedSaveRows);
    EXPECT_FALSE (d.isRenderModeChanged());
    EXPECT_FALSE (d.isGlobalScaleChanged());
    EXPECT_EQ (d.getMessageBox(), nullptr);
}

TEST_F (SettingsDialogTest, ChangedValuesReachTheFileAndTheProcessAfterTheCommit)
{
    auto& d = openDialog();
    ASSERT_TRUE (startWriteLog());
    // Saving goes through the number, so the stored text is "42" although the field shows "0042".
    d.getCompensationField()->setText ("0042", juce::sendNotificationSync);
    // Id 1 means off, which the file stores as "0". The item id and the stored value are not the
    // same for the on/off boxes.
    d.findComboBox ("uiShowInfoText")->setSelectedId (1, juce::sendNotificationSync);
    d.findComboBox ("uiOnOffMouseMode")->setSelectedId (2, juce::sendNotificationSync);
    pot ("velocityDefault").setValue (64, juce::sendNotificationSync);

    ASSERT_TRUE (d.saveSettings());

    EXPECT_EQ (storedValue ("automation_compensation"), "42");
    EXPECT_EQ (processor->getSequencerConfig().automationCompensation.get(), 42);
    EXPECT_EQ (storedValue ("show_info_text"), "0");
    EXPECT_FALSE (getAppSettings().showInfoText.get());
    EXPECT_EQ (getAppSettings().onOffMouseMode.get(), 2);
    EXPECT_EQ (storedValue ("velocity_default"), "64");
    EXPECT_EQ (getAppSettings().velocityDefault.get(), 64);
}

TEST_F (SettingsDialogTest, TheCloseButtonSavesAndCloses)
{
    auto& d = openDialog();
    ASSERT_TRUE (startWriteLog());
    // The button saves before it closes, unlike a click outside the box, which drops the changes.
    d.getCloseButton()->onClick();
    EXPECT_EQ (closeCount, 1);
    EXPECT_EQ (writeLog().size(), unchangedSaveRows.size());
}

TEST_F (SettingsDialogTest, RenderModeChangesSetTheFlagAndOnlyOpenGLStoresTheResetNotice)
{
    {
        auto& d = openDialog();
        ASSERT_TRUE (startWriteLog());
        d.findComboBox ("uiRenderMode")->setSelectedId (2, juce::sendNotificationSync);
        ASSERT_TRUE (d.saveSettings());
        const auto log = writeLog();
        ASSERT_FALSE (log.empty());
        // The notice is written ahead of the usual rows, which makes 23 + 1 = 24 entries in the
        // log.
        EXPECT_EQ (log.front(), (std::pair<juce::String, juce::String> { "show_opengl_reset_message", "1" }));
        EXPECT_EQ (log.size(), unchangedSaveRows.size() + 1);
        EXPECT_TRUE (d.isRenderModeChanged());
        EXPECT_EQ (d.getSelectedRenderMode(), 2);
        EXPECT_TRUE (getAppSettings().showOpenGLResetMessage.get());
        // The dialog does not store the render mode itself: the editor does, once closed.
        EXPECT_NE (storedValue ("gui_render_mode"), "2");
    }

    // The first dialog goes before the settings change, so the next one is built on render mode 2,
    // as if that mode were already in use.
    dialog.reset();
    getAppSettings().guiRenderMode.set (2);
    getAppSettings().showOpenGLResetMessage.set (false);
    // The log keeps running from the first half. Emptying it leaves the second save's rows alone
    // in it, without starting it again.
    ASSERT_TRUE (runSql ("delete from WriteLog;"));
    auto& d = openDialog();
    d.findComboBox ("uiRenderMode")->setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (d.saveSettings());
    // Going back from 2 to 1 sets the changed flag as well but adds no notice row, so the log
    // equals that of an unchanged save.
    EXPECT_EQ (writeLog(), unchangedSaveRows);
    EXPECT_TRUE (d.isRenderModeChanged());
    EXPECT_FALSE (getAppSettings().showOpenGLResetMessage.get());
}

TEST_F (SettingsDialogTest, AnUnknownStoredScaleLeavesNoSelectionAndStoresZero)
{
    start();
    // 75 is not the id of an item. Selecting an unknown id leaves the box empty, and an empty box
    // reports 0.
    getAppSettings().globalScaleFactor.set (75);
    auto& d = openDialog();
    EXPECT_EQ (d.findComboBox ("uiGlobalScaleFactor")->getSelectedId(), 0);

    ASSERT_TRUE (d.saveSettings());
    EXPECT_EQ (storedValue ("global_scale_factor"), "0");
    // The stored 0 differs from the 75 that the dialog was opened with, so this counts as a change
    // of scale.
    EXPECT_TRUE (d.isGlobalScaleChanged());
}

TEST_F (SettingsDialogTest, ResetGivesTheFactoryValuesAndKeepsTheOtherBoxes)
{
    start();
    // The values set here differ from the factory values, so a reset that skipped one of them
    // would leave a visible trace in the saved rows.
    getAppSettings().swingFaderInterval.set (25);
    getAppSettings().globalScaleFactor.set (70);
    getAppSettings().showInfoText.set (false);
    getAppSettings().velocityRandomMax.set (80);
    getAppSettings().dividerRandomMin.set (2);
    auto& d = openDialog();

    d.resetToDefaults();
    ASSERT_TRUE (varnix::test::pumpMessages());
    ASSERT_TRUE (d.saveSettings());

    // The factory value is 127, while a new database starts with 100. Resetting is therefore not
    // the same as returning to a fresh file.
    EXPECT_EQ (storedValue ("velocity_random_max"), "127");
    EXPECT_EQ (storedValue ("swing_fader_interval"), "1");
    EXPECT_EQ (storedValue ("global_scale_factor"), "100");
    EXPECT_EQ (storedValue ("divider_random_min"), "1");
    EXPECT_EQ (storedValue ("octave_random_min"), "-2");
    EXPECT_EQ (storedValue ("noterepeat_random_max"), "7");
    EXPECT_EQ (storedValue ("swing_random_max"), "75");
    // The info text was switched off before and stays off, because the reset leaves this box
    // alone.
    EXPECT_EQ (storedValue ("show_info_text"), "0");
    EXPECT_EQ (pot ("swingMinSettings").getInterval(), 1.0);
}

TEST_F (SettingsDialogTest, TheStandaloneEditionStoresTheTransportModeInsteadOfTheLiveRows)
{
    start (Edition::standalone);
    auto& d = openDialog (Edition::standalone);
    ASSERT_TRUE (startWriteLog());
    d.findComboBox ("uiSequencerTransportMode")->setSelectedId (2, juce::sendNotificationSync);

    ASSERT_TRUE (d.saveSettings());
    const auto log = writeLog();
    // The entries 0 to 2 are read next, so a shorter log has to end the test here.
    ASSERT_GE (log.size(), 3u);
    EXPECT_EQ (log[0].first, "onoff_mouse_mode");
    EXPECT_EQ (log[1], (std::pair<juce::String, juce::String> { "sequencer_transport_mode", "2" }));
    EXPECT_EQ (log[2].first, "global_scale_factor");
    // The compensation and track info rows drop out and the transport mode comes in: 23 - 2 + 1 =
    // 22.
    EXPECT_EQ (log.size(), unchangedSaveRows.size() - 1);
    for (const auto& [key, value] : log)
    {
        EXPECT_NE (key, "automation_compensation");
        EXPECT_NE (key, "show_track_info");
    }
    EXPECT_EQ (VarnixAudioProcessor::sequencerTransportMode().load(), 2);
    // The transport mode is held once for the whole process and outlives this test, so it is set
    // back to 1 for the tests that follow.
    VarnixAudioProcessor::sequencerTransportMode().store (1);
}

//==============================================================================
// A failed save changes nothing

class SettingsSaveFailure : public SettingsDialogTest, public ::testing::WithParamInterface<const char*>
{
};

// The changed controls reach from the first row to the last, so for every failing key some changed
// value lies before or after the failing row. None of them may arrive, wherever the save breaks
// off.
TEST_P (SettingsSaveFailure, AFailedRowRollsBackAppliesNothingAndSaysSo)
{
    const juce::String failingKey (GetParam());
    auto& d = openDialog();
    d.getCompensationField()->setText ("512", juce::sendNotificationSync);
    d.findComboBox ("uiShowInfoText")->setSelectedId (1, juce::sendNotificationSync);
    d.findComboBox ("uiCheckForUpdate")->setSelectedId (2, juce::sendNotificationSync);
    pot ("velocityMaxSettings").setValue (90, juce::sendNotificationSync);
    pot ("noteRepeatMax").setValue (5, juce::sendNotificationSync);
    // Pot changes may push a partner with a delay. They have to settle before the log and the
    // blocked key are set up.
    ASSERT_TRUE (varnix::test::pumpMessages());
    ASSERT_TRUE (startWriteLog());
    ASSERT_TRUE (failWritesOf (failingKey));
    // The stored values are read beforehand and compared later, so the test does not depend on
    // what the file holds for them at the start.
    const auto storedCompensation = storedValue ("automation_compensation");
    const auto storedVelocityMax = storedValue ("velocity_random_max");

    EXPECT_FALSE (d.saveSettings());

    // Nothing reached the file, nothing changed in the process.
    EXPECT_TRUE (writeLog().empty());
    EXPECT_EQ (storedValue ("automation_compensation"), storedCompensation);
    EXPECT_EQ (storedValue ("velocity_random_max"), storedVelocityMax);
    // The process still has the starting values: compensation 0, velocity max 100 and note repeat
    // max 7, not the 512, 90 and 5 in the controls. The controls must not be applied until the
    // commit has succeeded.
    EXPECT_EQ (processor->getSequencerConfig().automationCompensation.get(), 0);
    EXPECT_TRUE (getAppSettings().showInfoText.get());
    EXPECT_FALSE (getAppSettings().checkForUpdate.get());
    EXPECT_EQ (getAppSettings().velocityRandomMax.get(), 100);
    EXPECT_EQ (getAppSettings().noteRepeatRandomMax.get(), 7);

    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    EXPECT_EQ (shownMessageBox(), d.getMessageBox());

    // The close button keeps the dialog open; the box goes with its Ok.
    d.getCloseButton()->onClick();
    // The key is still blocked, so the close button's save fails again and the dialog must not
    // close over the unsaved changes.
    EXPECT_EQ (closeCount, 0);
    varnix::test::pressBoxButton (*d.getMessageBox(), 0);
    EXPECT_EQ (d.getMessageBox(), nullptr);
}

// In the save order these are rows 1, 7, 16 and 23. The first fails before anything is written;
// the last fails after 22 rows that have to be rolled back.
INSTANTIATE_TEST_SUITE_P (FirstMiddleLast, SettingsSaveFailure,
                          ::testing::Values ("automation_compensation", "check_for_update", "velocity_random_max",
                                             "noterepeat_random_max"));

TEST_F (SettingsDialogTest, AFailedCommitAppliesNothing)
{
    auto& d = openDialog();
    pot ("velocityMaxSettings").setValue (90, juce::sendNotificationSync);
    ASSERT_TRUE (varnix::test::pumpMessages());

    const auto before = storedValue ("velocity_random_max");
    // Another connection reading the file keeps the commit from getting its write lock.
    bool saved = true;
    {
        Database reader (databasePath());
        ASSERT_TRUE (reader.isOpen());
        // In SQLite a plain "begin" takes no lock yet. The select takes the shared lock, and the
        // open transaction keeps it until the rollback, so the save has to run between the two.
        ASSERT_TRUE (reader.execute ("begin; select count(*) from Settings;", nullptr, nullptr));
        saved = d.saveSettings();
        // The lock is released before the stored value is read back and compared.
        reader.execute ("rollback;", nullptr, nullptr);
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (getAppSettings().velocityRandomMax.get(), 100);
    EXPECT_EQ (storedValue ("velocity_random_max"), before);
    EXPECT_NE (d.getMessageBox(), nullptr);
}

TEST_F (SettingsDialogTest, ADatabaseThatCannotBeOpenedFailsTheSave)
{
    auto& d = openDialog();
    pot ("velocityMaxSettings").setValue (90, juce::sendNotificationSync);
    // This has to be read while the real file is still in place.
    const auto before = storedValue ("velocity_random_max");
    // A folder in place of the file: nothing can open it (file modes do not stop root).
    const juce::File file (databasePath());
    const auto moved = file.getSiblingFile ("moved-away.db");
    // The file moves to a name in the same folder, so it can be put back unchanged. The File
    // object keeps the old path, which the folder then takes.
    ASSERT_TRUE (file.moveFileTo (moved));
    ASSERT_TRUE (file.createDirectory());

    const auto saved = d.saveSettings();
    // The folder must be gone before the database can return to its name. Both steps come before
    // the checks, because storedValue() needs the real file.
    ASSERT_TRUE (file.deleteRecursively());
    ASSERT_TRUE (moved.moveFileTo (file));

    EXPECT_FALSE (saved);
    EXPECT_EQ (getAppSettings().velocityRandomMax.get(), 100);
    EXPECT_EQ (storedValue ("velocity_random_max"), before);
    EXPECT_NE (d.getMessageBox(), nullptr);
}

//==============================================================================
// High contrast

TEST_F (SettingsDialogTest, TheZoomLabelFollowsHighContrast)
{
    auto& d = openDialog();
    EXPECT_FALSE (d.getCurrentZoomLabel()->isHighlighted());
    // The property changes while the dialog is open. The checks follow at once without pumping
    // messages, so the label has to be updated within the property change itself.
    state().setProperty (StateIds::highContrastMode, true, nullptr);
    EXPECT_TRUE (d.isHighContrast());
    EXPECT_TRUE (d.getCurrentZoomLabel()->isHighlighted());
    state().setProperty (StateIds::highContrastMode, false, nullptr);
    EXPECT_FALSE (d.getCurrentZoomLabel()->isHighlighted());
}

//==============================================================================
// In the editor

class SettingsInEditor : public GlobalDialogTest
{
protected:
    // The editor goes before the processor it was made for. The render mode is process-wide and
    // would carry over into later tests, so it is set back to 1.
    ~SettingsInEditor() override
    {
        editor.reset();
        getAppSettings().guiRenderMode.set (1);
    }

    VarnixAudioProcessorEditor& openEditor()
    {
        // The factory hands over a new editor through a more general pointer type, and the
        // unique_ptr takes ownership of it.
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

TEST_F (SettingsInEditor, AZoomClickRescalesTheEditorAndTheDialogFollows)
{
    start();
    auto& e = openEditor();
    e.showGlobalSettingsDialog();
    auto* d = dynamic_cast<UIDialogSettings*> (e.getCurrentDialog());
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getName(), "dialogGlobalSettings");
    // The dialog covers the editor completely, so a resize of the editor has to reach it as well.
    EXPECT_EQ (d->getBounds(), e.getLocalBounds());

    d->getZoomButton (5)->onClick();
    // Button 5 asks for 2.0, so the editor becomes 1092 * 2 = 2184 wide and 800 * 2 = 1600 high.
    // Here the request reaches the real editor and not the recorder.
    EXPECT_EQ (e.getWidth(), 2184);
    EXPECT_EQ (e.getHeight(), 1600);
    EXPECT_EQ (d->getBounds(), e.getLocalBounds());
    EXPECT_EQ (d->getCurrentZoomLabel()->getText(), "200 %");
    // This is the close button's { 892, 660, 80, 20 } from the inventory, doubled. It shows that
    // the controls inside the dialog were laid out again, not just the dialog's own bounds.
    EXPECT_EQ (d->findControl ("uiClose")->getBounds(), juce::Rectangle<int> (1784, 1320, 160, 40));
}
} // namespace

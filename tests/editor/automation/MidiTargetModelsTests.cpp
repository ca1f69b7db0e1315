/*
 * Checks the filter, the sorting and the two table models behind the device and parameter pickers.
 * Filter and sort are plain functions over lists of entries, compared here by the ids that come
 * out and their order. The models work on a vector they are given by pointer, so an edit in a cell
 * shows up in the fixture's own list. Most model calls are made directly, as a table would make
 * them, and a real table is built only where selection is tested.
 */
#include "MidiTargetTestSupport.h"

#include "editor/automation/MidiTargetModels.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Reduces entries to their ids in the order given, so one comparison covers both which entries are
// left and how they are sorted.
std::vector<int> idsOf (const std::vector<MidiDeviceEntry>& entries)
{
    std::vector<int> ids;
    for (const auto& e : entries)
        ids.push_back (e.deviceId);
    return ids;
}

std::vector<int> numbersOf (const std::vector<MidiParameterEntry>& entries)
{
    std::vector<int> numbers;
    for (const auto& e : entries)
        numbers.push_back (e.parameterNumber);
    return numbers;
}

// Sorted neither by id nor by name, so a filter that changed the order of its results would be
// noticed.
const std::vector<MidiDeviceEntry> someDevices {
    { 3, "ABC 120" }, { 12, "abacus" }, { 5, "Synth 12" }, { 27, "drums" }, { 1, "bass 7" },
};
} // namespace

TEST (MidiTargetFilter, EveryWordMustOccurInTheIdOrTheNameIgnoringCase)
{
    // The words may match in different places, but each must match somewhere: "synth 12 x" finds
    // nothing, because no entry holds an "x" although device 5 holds the other two words.
    struct Row
    {
        const char* text;
        std::vector<int> ids;
    };
    const std::vector<Row> rows {
        { "", { 3, 12, 5, 27, 1 } },
        { "    ", { 3, 12, 5, 27, 1 } },
        { "ab  12", { 3, 12 } },    // "ab" in the name, "12" in the name (120) or the id (12)
        { "  ABC   120 ", { 3 } },  // runs of spaces act like one, the ends are ignored
        { "7", { 27, 1 } },         // id 27, or "bass 7"
        { "synth 12 x", {} },
        { "SYNTH", { 5 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (idsOf (filterByEveryWord (someDevices, row.text)), row.ids);
    }

    // Inner runs of spaces shrink to one and the outer ones vanish.
    EXPECT_EQ (normaliseFilterText ("  a    b  c "), "a b c");
    EXPECT_TRUE (filterByEveryWord (std::vector<MidiDeviceEntry> {}, "x").empty());
}

TEST (MidiTargetFilter, ADigitFindsEveryControllerWhoseNumberOrNameHoldsIt)
{
    auto templates = midiTargets::makeParameterTemplates();
    // The templates start at controller 1, so index 2 is controller 3. Its number has no 7, which
    // leaves the name as the only reason to find it.
    templates[2].name = "filter 7 cutoff"; // controller 3

    std::vector<int> expected { 3 };
    for (int n = 1; n <= 127; ++n)
        if (juce::String (n).contains ("7"))
            expected.push_back (n);
    // 3 was put in first and the others followed in rising order. The filter keeps the order of
    // the templates, so the expected list has to be in that order too.
    std::sort (expected.begin(), expected.end());

    const auto shown = numbersOf (filterByEveryWord (templates, "7"));
    EXPECT_EQ (shown, expected);
    // Thirteen numbers end in 7, nine more lie from 70 to 79 without 77, and controller 3 makes
    // 23.
    EXPECT_EQ (shown.size(), 23u); // 7, 17, ..., 70 to 79, ..., 127, and controller 3 by its name
}

TEST (MidiTargetSort, NamesIgnoreCaseAndEitherDirectionWorks)
{
    // A copy, since sorting works in place and the shared list is used by other tests.
    auto devices = someDevices;
    sortEntries (devices, DevicesModel::nameColumn, true);
    // "abacus" < "abc 120" < "bass 7" < "drums" < "synth 12"
    EXPECT_EQ (idsOf (devices), (std::vector<int> { 12, 3, 1, 27, 5 }));
    sortEntries (devices, DevicesModel::nameColumn, false);
    EXPECT_EQ (idsOf (devices), (std::vector<int> { 5, 27, 1, 3, 12 }));
    // Column 2 sorts by the id as a number: as text, 12 would come before 3.
    sortEntries (devices, 2, true);
    EXPECT_EQ (idsOf (devices), (std::vector<int> { 1, 3, 5, 12, 27 }));

    std::vector<MidiParameterEntry> parameters { { 9, "b", "" }, { 2, "A", "volume" }, { 40, "c", "pan" } };
    sortEntries (parameters, ParametersModel::numberColumn, false);
    EXPECT_EQ (numbersOf (parameters), (std::vector<int> { 40, 9, 2 }));
    sortEntries (parameters, ParametersModel::nameColumn, true);
    EXPECT_EQ (numbersOf (parameters), (std::vector<int> { 2, 9, 40 }));
    // The empty standard name of controller 9 sorts before "pan" and "volume".
    sortEntries (parameters, ParametersModel::standardNameColumn, true);
    EXPECT_EQ (numbersOf (parameters), (std::vector<int> { 9, 40, 2 }));
}

//==============================================================================
class MidiTargetModelTest : public MidiTargetTest
{
protected:
    // The models get the addresses of these vectors and no copies, so both have to outlive the
    // models in each test.
    std::vector<MidiDeviceEntry> devices { { 4, "alpha" }, { 9, "beta" }, { 2, "gamma" } };
    std::vector<MidiParameterEntry> parameters { { 1, "mod", "modulation" }, { 7, "", "volume" }, { 20, "x", "" } };
};

TEST_F (MidiTargetModelTest, RowColoursAlternateOnlyWhenAskedAndSelectionWins)
{
    DevicesModel editableModel (theme(), skin(), "THEME_FONT_DEFAULT", &devices, &lookAndFeel(), true, true);
    DevicesModel plainModel (theme(), skin(), "THEME_FONT_DEFAULT", &devices, &lookAndFeel(), false, false);

    const auto normal = theme().getColour ("TABLE_ROW_BACKCOLOR_NORMAL");
    const auto alternate = theme().getColour ("TABLE_ROW_BACKCOLOR_NORMAL_ALT");
    const auto selected = theme().getColour ("TABLE_ROW_BACKCOLOR_SELECTED");
    ASSERT_NE (normal, alternate);

    // There are only three devices, so rows 3 to 5 have no entry behind them; they are coloured by
    // their number like the others.
    for (int row = 0; row < 6; ++row)
    {
        SCOPED_TRACE (row);
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        editableModel.paintRowBackground (g, row, 10, 10, false);
        EXPECT_EQ (image.getPixelAt (5, 5), row % 2 == 1 ? alternate : normal);
        // Painted over the same image: each call has to cover what the one before it left.
        editableModel.paintRowBackground (g, row, 10, 10, true);
        EXPECT_EQ (image.getPixelAt (5, 5), selected);
        plainModel.paintRowBackground (g, row, 10, 10, false);
        EXPECT_EQ (image.getPixelAt (5, 5), normal);
    }
}

TEST_F (MidiTargetModelTest, AnEditStoresTheNameAndReportsItOnlyWhenItChanged)
{
    ParametersModel model (theme(), skin(), "THEME_FONT_DEFAULT", &parameters, &lookAndFeel(), true, true);
    std::vector<std::pair<int, juce::String>> edits;
    model.onNameEdited = [&] (int id, const juce::String& name) { edits.emplace_back (id, name); };

    // These three calls must be dropped without a report: the same text, a column that cannot be
    // edited, and a row past the end of the three entries.
    model.setCellText (ParametersModel::nameColumn, 0, "mod", nullptr);        // unchanged
    model.setCellText (ParametersModel::standardNameColumn, 0, "zz", nullptr); // not the name column
    model.setCellText (ParametersModel::nameColumn, 9, "zz", nullptr);         // no such row
    EXPECT_TRUE (edits.empty());

    model.setCellText (ParametersModel::nameColumn, 1, "level", nullptr);
    // An empty text is a real edit when there was a name before, and it clears the name.
    model.setCellText (ParametersModel::nameColumn, 0, "", nullptr);
    ASSERT_EQ (edits.size(), 2u);
    // The report carries the controller number and not the row: row 1 holds controller 7.
    EXPECT_EQ (edits[0], std::make_pair (7, juce::String ("level")));
    EXPECT_EQ (edits[1], std::make_pair (1, juce::String()));
    EXPECT_EQ (parameters[1].name, "level");
    EXPECT_EQ (parameters[0].name, "");
    // Clearing the name leaves the standard name alone.
    EXPECT_EQ (parameters[0].standardName, "modulation");

    EXPECT_EQ (model.getCellText (ParametersModel::nameColumn, 1), "level");
    // Only the name is given out as text here; the number column answers with an empty string.
    EXPECT_EQ (model.getCellText (ParametersModel::numberColumn, 1), "");
}

TEST_F (MidiTargetModelTest, NameLabelsTakeTwentyFiveCharactersAndKeepTheirEditability)
{
    ParametersModel model (theme(), skin(), "THEME_FONT_DEFAULT", &parameters, &lookAndFeel(), true, true);

    // Without an existing component the model makes a new one, and the caller owns it.
    std::unique_ptr<juce::Component> first (model.refreshComponentForCell (0, ParametersModel::nameColumn, true, nullptr));
    auto* label = dynamic_cast<UiTableEditLable*> (first.get());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "parameterTExt");
    EXPECT_EQ (label->getText(), "mod");
    EXPECT_EQ (label->getMaxLength(), 25);
    EXPECT_TRUE (label->isEditableOnSingleClick());
    EXPECT_TRUE (label->isEditableOnDoubleClick());
    EXPECT_EQ (label->getSlotColour (0), theme().getColour ("TABLE_ROW_BACKCOLOR_NORMAL"));
    // The row is selected: only the outline shows that, while the background keeps the colour of
    // the row.
    EXPECT_EQ (label->getSlotColour (4), theme().getColour ("TABLE_ROW_BACKCOLOR_SELECTED")); // outline

    // Switching editing off reaches only labels made afterwards.
    model.namesEditable = false;
    // Passing the existing label in gets the same object back with the text and colours of row 1,
    // so `first` still owns it. Its outline now has the row's own colour, as the row is not
    // selected.
    auto* reused = model.refreshComponentForCell (1, ParametersModel::nameColumn, false, first.get());
    EXPECT_EQ (reused, first.get());
    EXPECT_TRUE (label->isEditableOnDoubleClick());
    EXPECT_EQ (label->getText(), "");
    EXPECT_EQ (label->getSlotColour (0), theme().getColour ("TABLE_ROW_BACKCOLOR_NORMAL_ALT"));
    EXPECT_EQ (label->getSlotColour (4), theme().getColour ("TABLE_ROW_BACKCOLOR_NORMAL_ALT"));

    // Made after the switch, so this label is locked for both kinds of click.
    std::unique_ptr<juce::Component> second (model.refreshComponentForCell (2, ParametersModel::nameColumn, false, nullptr));
    auto* locked = dynamic_cast<UiTableEditLable*> (second.get());
    ASSERT_NE (locked, nullptr);
    EXPECT_FALSE (locked->isEditableOnSingleClick());
    EXPECT_FALSE (locked->isEditableOnDoubleClick());

    // Other columns have no component: an existing one is given up.
    auto* stray = new juce::Component();
    EXPECT_EQ (model.refreshComponentForCell (0, ParametersModel::numberColumn, false, stray), nullptr);
}

TEST_F (MidiTargetModelTest, AReadOnlyModelPaintsTheNameAndReportsClicksAsActivation)
{
    DevicesModel model (theme(), skin(), "THEME_FONT_DEFAULT", &devices, &lookAndFeel(), false, false);
    // No label is made for the name in this mode, so the name has to be painted, which the end of
    // the test checks.
    EXPECT_EQ (model.refreshComponentForCell (0, DevicesModel::nameColumn, false, nullptr), nullptr);

    std::vector<int> activated, selections;
    model.onRowActivated = [&] (int row) { activated.push_back (row); };
    model.onSelectionChanged = [&] (int row) { selections.push_back (row); };

    juce::TableListBox table ("t", &model);
    table.getHeader().addColumn ("device", DevicesModel::nameColumn, 180);
    table.setBounds (0, 0, 200, 120);
    table.updateContent();
    // The same event serves both clicks: the row comes from the argument and not from the mouse
    // position.
    const auto e = makeMouseEvent (table, { 10.0f, 40.0f });
    model.cellClicked (1, DevicesModel::nameColumn, e);
    model.cellDoubleClicked (2, DevicesModel::nameColumn, e);
    model.returnKeyPressed (0);
    // A click, a double click and the return key all count as choosing a row, and each reports
    // once.
    EXPECT_EQ (activated, (std::vector<int> { 1, 2, 0 }));

    table.selectRow (2);
    // Clearing the selection is reported as well, with -1 for no row.
    table.deselectAllRows();
    EXPECT_EQ (selections, (std::vector<int> { 2, -1 }));

    // The name is painted in the row's text colour.
    juce::Image image (juce::Image::ARGB, 180, 24, true);
    {
        // The graphics object ends with this block, so painting is finished before the pixels are
        // read.
        juce::Graphics g (image);
        model.paintCell (g, 0, DevicesModel::nameColumn, 180, 24, false);
    }
    bool textDrawn = false;
    // The image started out clear, so a nearly opaque pixel must come from paintCell. The search
    // covers the left 60 pixels, where the text begins, and stops at the first hit.
    for (int x = 0; x < 60 && !textDrawn; ++x)
        for (int y = 0; y < 24 && !textDrawn; ++y)
            textDrawn = image.getPixelAt (x, y).getAlpha() > 200;
    EXPECT_TRUE (textDrawn);
}

/*
 * Checks the popup lists from which a user picks a MIDI device or one of its controllers, with
 * rows read from a real database. The fixture fills that database first, because a picker reads
 * its rows when it is built. It hands the picker a pointer to `result` and a closing callback that
 * counts in `closes`, so a test can tell which id was chosen and whether the popup asked to close.
 * Notices of text, keys and sorting arrive as posted messages, so the helpers pump the queue
 * before anything is compared.
 */
#include "MidiTargetTestSupport.h"

#include "editor/automation/MidiTargetPickers.h"
#include "widgets/UIScale.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
template <typename Picker>
std::vector<int> shownIds (const Picker& picker)
{
    // Keeps the order on screen, so a comparison with the result checks sorting as well as
    // filtering.
    std::vector<int> ids;
    for (const auto& row : picker.getShownRows())
        ids.push_back (entryId (row));
    return ids;
}

class MidiTargetPickerTest : public MidiTargetTest
{
protected:
    // The ids differ from the row numbers, so an id mixed up with a row shows at once. Sorted by
    // name without regard to case the rows are 3, 8, 12; the database's own order, upper case
    // first, would give 3, 12, 8.
    void threeDevices() { addDevices ({ { 3, "ABC 120" }, { 8, "bass" }, { 12, "Drums" } }); }

    /** A picker once its header's first sort notice has arrived. */
    std::unique_ptr<PopupContentMidiDevices> devicePicker (int current = 0)
    {
        auto picker = std::make_unique<PopupContentMidiDevices> (theme(), skin(), lookAndFeel(), &result, current);
        EXPECT_TRUE (pumpMessages());
        return picker;
    }

    std::unique_ptr<PopupContentMidiParameters> parameterPicker (int device, int current = 0)
    {
        auto picker = std::make_unique<PopupContentMidiParameters> (theme(), skin(), lookAndFeel(), &result, device,
                                                                    current);
        EXPECT_TRUE (pumpMessages());
        return picker;
    }

    /** The text box tells of changes, Return and Escape through posted messages. */
    template <typename Picker>
    static void setFilter (Picker& picker, const juce::String& text)
    {
        picker.getFilterBox().setText (text, true);
        EXPECT_TRUE (pumpMessages());
    }

    template <typename Picker>
    static void press (Picker& picker, int keyCode)
    {
        EXPECT_TRUE (pressKey (picker.getFilterBox(), juce::KeyPress (keyCode)));
        EXPECT_TRUE (pumpMessages());
    }

    /** Counts the picker's calls of its close function. */
    template <typename Picker>
    void watchClose (Picker& picker)
    {
        // Only counts, so the picker stays alive after closing and one test can press several keys
        // in turn.
        picker.closeBox = [this] { ++closes; };
    }

    void setScale (float scale)
    {
        applyUIScale (scale, skin(), { &processor->getLookAndFeelBase() }, theme(), nullptr);
    }

    int result = -1;
    int closes = 0;
};
} // namespace

TEST_F (MidiTargetPickerTest, TheHeightFollowsTheRowCountUpToFourteenRows)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        // The second pass would otherwise start with the 20 devices of the first.
        exec ("DELETE FROM MidiTargetDevices;");

        auto empty = devicePicker();
        // Without any rows one 24-unit line remains for the header, below the 22-unit filter box:
        // 24 + 22 = 46 at scale 1 and 36 + 33 = 69 at 1.5. The two parts are cut to whole pixels
        // separately.
        EXPECT_EQ (empty->getHeight(), (int)(24.0f * scale) + (int)(22.0f * scale));
        EXPECT_EQ (empty->getWidth(), (int)(200.0f * scale));

        threeDevices();
        auto three = devicePicker();
        EXPECT_EQ (three->getHeight(), (int)(4 * 24.0f * scale) + (int)(22.0f * scale));
        EXPECT_EQ (three->getTable().getBounds(),
                   juce::Rectangle<int> (0, (int)(22.0f * scale), three->getWidth(), three->getHeight() - (int)(22.0f * scale)));

        // Ids 20 to 36 add 17 devices to the three, which makes 20. The height stops at the header
        // and fourteen rows: 15 * 24 + 22 = 382 at scale 1.
        for (int id = 20; id < 37; ++id)
            addDevices ({ { id, "device " + juce::String (id) } });
        auto twenty = devicePicker();
        EXPECT_EQ (twenty->getAllRows().size(), 20u);
        EXPECT_EQ (twenty->getHeight(), (int)(15 * 24.0f * scale) + (int)(22.0f * scale));
    }
    // Other tests here compare with pixel sizes at scale 1, such as the width 230 and the height
    // 46.
    setScale (1.0f);
}

TEST_F (MidiTargetPickerTest, TheFilterBoxNarrowsTheTableAsItIsTyped)
{
    threeDevices();
    auto picker = devicePicker();
    auto& filter = picker->getFilterBox();
    EXPECT_EQ (filter.getName(), "uiFilterDevices");
    EXPECT_EQ (picker->getTable().getName(), "uiListDevices");
    EXPECT_EQ (filter.getTextToShowWhenEmpty(), " filter");

    // The words are looked for separately and without regard to case: "ABC 120" holds both "ab"
    // and "12", though not the two spaces between them.
    setFilter (*picker, "ab  12");
    EXPECT_EQ (shownIds (*picker), (std::vector<int> { 3 }));
    EXPECT_EQ (picker->getTable().getNumRows(), 1);

    setFilter (*picker, "   ");
    EXPECT_EQ (shownIds (*picker), (std::vector<int> { 3, 8, 12 }));

    // At most 50 characters.
    filter.setText ({}, true);
    // Typed rather than set, because JUCE applies a text editor's input restrictions to typed text
    // and not to setText.
    typeText (filter, juce::String::repeatedString ("x", 60));
    EXPECT_EQ (filter.getText().length(), 50);
}

TEST_F (MidiTargetPickerTest, ArrowsInTheFilterBoxStopAtBothEnds)
{
    threeDevices();
    auto picker = devicePicker();
    auto& table = picker->getTable();
    auto& filter = picker->getFilterBox();
    const juce::KeyPress down (juce::KeyPress::downKey), up (juce::KeyPress::upKey);

    // No device has the current id 0, so the first row starts out selected.
    EXPECT_EQ (table.getSelectedRow(), 0);
    std::vector<int> rows;
    for (const auto& key : { down, down, down, up, up, up })
    {
        // The key is consumed even where it cannot move the selection: the third Down leaves row
        // 2, the third Up leaves row 0.
        EXPECT_TRUE (picker->keyPressed (key, &filter));
        rows.push_back (table.getSelectedRow());
    }
    EXPECT_EQ (rows, (std::vector<int> { 1, 2, 2, 1, 0, 0 }));

    // With a modifier, or from elsewhere, the keys are not the picker's.
    EXPECT_FALSE (picker->keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0),
                                      &filter));
    EXPECT_FALSE (picker->keyPressed (down, &table));
    EXPECT_EQ (table.getSelectedRow(), 0);

    // Without a selection, Down starts at the first row and Up does nothing.
    table.deselectAllRows();
    EXPECT_TRUE (picker->keyPressed (up, &filter));
    EXPECT_EQ (table.getSelectedRow(), -1);
    EXPECT_TRUE (picker->keyPressed (down, &filter));
    EXPECT_EQ (table.getSelectedRow(), 0);
}

TEST_F (MidiTargetPickerTest, ReturnChoosesTheSelectedRowAndEscapeChoosesNothing)
{
    threeDevices();
    auto picker = devicePicker();
    watchClose (*picker);
    picker->getTable().selectRow (1);

    press (*picker, juce::KeyPress::returnKey);
    EXPECT_EQ (result, 8);
    EXPECT_EQ (closes, 1);

    // A value that no row has, so an Escape that wrote anything would show.
    result = 99;
    press (*picker, juce::KeyPress::escapeKey);
    EXPECT_EQ (result, 99);
    EXPECT_EQ (closes, 2);

    // A filter that hides every row: Return writes -1.
    setFilter (*picker, "nothing like it");
    EXPECT_EQ (picker->getTable().getNumRows(), 0);
    press (*picker, juce::KeyPress::returnKey);
    EXPECT_EQ (result, -1);
    EXPECT_EQ (closes, 3);
}

TEST_F (MidiTargetPickerTest, AClickedRowIsChosenAndANegativeRowIsIgnored)
{
    threeDevices();
    auto picker = devicePicker();
    watchClose (*picker);

    picker->getModel().onRowActivated (-1);
    EXPECT_EQ (result, -1);
    EXPECT_EQ (closes, 0);

    picker->getModel().onRowActivated (2);
    EXPECT_EQ (result, 12);
    EXPECT_EQ (closes, 1);
}

TEST_F (MidiTargetPickerTest, TheParameterPickerShowsOneDevicesNamesAndSelectsTheCurrentOne)
{
    addDevices ({ { 7, "synth" }, { 9, "other" } });
    // Stored out of order, and with 74 used by both devices, so the list below proves the sorting
    // by number and the limit to device 7.
    nameController (7, 74, "cutoff");
    nameController (7, 1, "wheel");
    nameController (7, 17, "drive");
    nameController (9, 74, "elsewhere");

    auto picker = parameterPicker (7, 74);
    EXPECT_EQ (picker->getName(), "PopupContentMidiParameters");
    EXPECT_EQ (picker->getFilterBox().getName(), "uiFilter");
    EXPECT_EQ (picker->getTable().getName(), "uiTable");
    EXPECT_EQ (picker->getWidth(), 230);
    EXPECT_EQ (shownIds (*picker), (std::vector<int> { 1, 17, 74 }));
    EXPECT_EQ (picker->getTable().getSelectedRow(), 2);

    auto& header = picker->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 2);
    EXPECT_EQ (header.getColumnName (1), "#cc");
    EXPECT_EQ (header.getColumnWidth (1), 42);
    EXPECT_EQ (header.getColumnName (2), "parameter");
    EXPECT_EQ (header.getSortColumnId(), 1);

    // Device 7 has no controller 5, so the first row is selected instead.
    EXPECT_EQ (parameterPicker (7, 5)->getTable().getSelectedRow(), 0);

    // The filter also looks at the number: 17 and 74 contain a 7, while none of the names does.
    setFilter (*picker, "7");
    EXPECT_EQ (shownIds (*picker), (std::vector<int> { 17, 74 }));
}

TEST_F (MidiTargetPickerTest, AnUnreadableTableGivesAnEmptyPickerThatChoosesNothing)
{
    // With the table gone the read fails, and the picker takes the size of an empty one, 24 + 22 =
    // 46.
    exec ("DROP TABLE MidiTargetDevices;");
    auto picker = devicePicker (3);
    watchClose (*picker);
    EXPECT_EQ (picker->getTable().getNumRows(), 0);
    EXPECT_EQ (picker->getHeight(), 46);

    press (*picker, juce::KeyPress::returnKey);
    EXPECT_EQ (result, -1);
    EXPECT_EQ (closes, 1);
}

TEST_F (MidiTargetPickerTest, TheFirstHeaderClickSortsNamesDescendingIgnoringCase)
{
    VARNIX_REQUIRE_DISPLAY();
    addDevices ({ { 1, "beta" }, { 2, "Alpha" }, { 3, "gamma" }, { 4, "Delta" } });
    // Built without devicePicker(), whose pumping would already deliver the sort notice and hide
    // the initial order.
    auto picker = std::make_unique<PopupContentMidiDevices> (theme(), skin(), lookAndFeel(), &result, 0);

    // The database's order: upper case first.
    EXPECT_EQ (shownIds (*picker), (std::vector<int> { 2, 4, 1, 3 }));
    // The header's own first notice sorts by name, ignoring case.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownIds (*picker) == std::vector<int> { 2, 1, 4, 3 }; }));

    TestDialogHolder holder;
    holder.addAndMakeVisible (*picker);
    DesktopWindow window (holder);
    // Shown, the picker hands the keyboard to its filter box.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return picker->getFilterBox().hasKeyboardFocus (false); }));
    // The header's bounds are relative to the table, so the table's offset within the picker is
    // added.
    const auto header = picker->getTable().getHeader().getBounds().translated (0, picker->getTable().getY());
    const juce::Point<float> column ((float)header.getX() + 40.0f, (float)header.getCentreY());

    // The names are already sorted ascending, so the first click on their column turns the order
    // round: gamma, Delta, beta, Alpha.
    window.click (column);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownIds (*picker) == std::vector<int> { 3, 4, 1, 2 }; }));
    EXPECT_FALSE (picker->getTable().getHeader().isSortedForwards());

    window.click (column);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownIds (*picker) == std::vector<int> { 2, 1, 4, 3 }; }));
    holder.removeChildComponent (picker.get());
}

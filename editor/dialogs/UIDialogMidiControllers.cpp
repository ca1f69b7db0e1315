/*
 * Shows two tables side by side: the MIDI devices, and the controller names of the selected
 * device. Each table has a full list (allDevices, parameterTemplates) and a filtered copy
 * (shownDevices, shownParameters) that its model reads through a pointer. Selecting a device row
 * leads to selectDevice, which loads that device's names into the templates and copies the
 * matching ones into the shown list. Edits and deletions go to storage first and change the full
 * lists only when that succeeds. shownDeviceId records whose names are loaded, so it has to stay
 * in step with the selected row; row numbers alone don't identify a device once a filter, sort or
 * deletion has moved the entries.
 */
#include "editor/dialogs/UIDialogMidiControllers.h"

#include "editor/automation/UIAutomationDeviceId.h"
#include "editor/dialogs/DialogStyling.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/MidiTargets.h"
#include "widgets/FocusRelease.h"

namespace varnix
{
namespace
{
const juce::Identifier highContrastProperty ("highcontrastmode");

// Works for devices and parameters alike through entryId. The pointer leads into the vector, so it
// is good only until an entry is added or erased; an unknown id gives null, which callers have to
// test.
template <typename Entry>
Entry* findEntry (std::vector<Entry>& entries, int id)
{
    for (auto& entry : entries)
        if (entryId (entry) == id)
            return &entry;
    return nullptr;
}

// An id that is not in the list is no error: a device hidden by the filter is missing from
// shownDevices but still has to leave allDevices.
template <typename Entry>
void removeFirst (std::vector<Entry>& entries, int id)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (entryId (*it) == id)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            entries.erase (it);
            return;
        }
}
} // namespace

// The order matters: the layout comes before the boxes that read their rectangles from it, the
// device list before the first selection, and each model before the table that is given its
// address. The state tree listener is added last, when all controls exist.
UIDialogMidiControllers::UIDialogMidiControllers (const juce::String& componentName, VarnixAudioProcessor& processorToUse,
                                                  Theme& themeToUse, SkinDrawables& skinToUse,
                                                  juce::LookAndFeel& tableLookAndFeelToUse, MessageBoxContext& context,
                                                  std::function<void()> close, StatusBarHandler* statusBar,
                                                  int initialDeviceId)
    : UIDialog (componentName, themeToUse, skinToUse, &context, std::move (close)),
      processor (processorToUse),
      statusBarHandler (statusBar),
      tableLookAndFeel (tableLookAndFeelToUse),
      messageBoxContext (context)
{
    buildLayoutTable();
    titleColour = theme->getColour ("TEXTCOLOR_ENABLED");
    captionColour = theme->getColour ("fontcolor-light-light-enabled");
    contrastCaptionColour = theme->getColour ("fontcolor-main-contrast");
    const auto s = getScale();

    // Devices
    deviceFilter = std::make_unique<UITextBox> ("uiFilterDevices", *theme, "THEME_FONT_TEXTEDITOR");
    setupFilterTextEditor (*this, *deviceFilter, *theme, layout["filterDevices"], " filter");
    deviceFilter->onTextChange = [this] { deviceFilterChanged(); };

    // Also builds the parameter templates, which the first selection at the end of the constructor
    // fills with names.
    loadDevices();
    filterDevices ({});

    // The model gets the address of shownDevices, so filtering and sorting change that vector in
    // place and then tell the table to update.
    devicesModel = std::make_unique<DevicesModel> (*theme, *skin, "THEME_FONT_DEFAULT", &shownDevices,
                                                   &tableLookAndFeel, true, true);
    // The name label covers the cell and takes the click itself, so the click is passed on to the
    // table as a row selection with the same modifier keys.
    devicesModel->onLabelClicked = [this] (int row, int modifiers)
    { deviceTable->selectRowsBasedOnModifierKeys (row, juce::ModifierKeys (modifiers), false); };
    devicesModel->onNameEdited = [this] (int id, const juce::String& name) { storeDevice (id, name); };
    devicesModel->onSelectionChanged = [this] (int row) { deviceSelectionChanged (row); };
    devicesModel->onDeleteClicked = [this] (int id) { confirmDeleteDevice (id); };

    deviceTable = std::make_unique<juce::TableListBox> ("uiListDevices", devicesModel.get());
    setupTableListBox (*deviceTable);
    {
        auto& header = deviceTable->getHeader();
        header.setColour (juce::TableHeaderComponent::textColourId, theme->getColour ("TABLE_HEADER_FONTCOLOR"));
        header.setColour (juce::TableHeaderComponent::backgroundColourId, theme->getColour ("TABLE_HEADER_BACKCOLOR"));
        header.addColumn ({}, 1, 12, 0, -1, juce::TableHeaderComponent::visible);
        header.addColumn ("device name", DevicesModel::nameColumn, (int)(250.0f * s), 30, -1,
                          juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable);
        // The header reports a new sort order asynchronously, so the listener added just after
        // this still hears of the initial one, and tableSortOrderChanged then sorts the rows.
        header.setSortColumnId (DevicesModel::nameColumn, true);
        header.addListener (this);
    }

    addButton = std::make_unique<UIImageButton> ("uiAddDevice", *theme, *skin, juce::Rectangle<int> (0, 0, 18, 18), false,
                                                 juce::RectanglePlacement::centred
                                                     | juce::RectanglePlacement::doNotResize);
    addButton->setImages ("BUTTON_PLUS_ENABLED", "BUTTON_PLUS_DISABLED", "BUTTON_PLUS_ENABLED_CLICKED",
                          "BUTTON_PLUS_DISABLED");
    addButton->onClick = [this] { addDeviceClicked(); };
    addAndMakeVisible (*addButton);

    removeButton = std::make_unique<UIImageButton> ("uiRemoveDevice", *theme, *skin,
                                                    juce::Rectangle<int> (0, 0, 18, 18), false,
                                                    juce::RectanglePlacement::centred
                                                        | juce::RectanglePlacement::doNotResize);
    removeButton->setImages ("BUTTON_MINUS_ENABLED", "BUTTON_MINUS_DISABLED", "BUTTON_MINUS_ENABLED_CLICKED",
                             "BUTTON_MINUS_DISABLED");
    // Takes the same path as the delete click in a row. With nothing selected the id is 0 and
    // confirmDeleteDevice returns without asking.
    removeButton->onClick = [this] { confirmDeleteDevice (getSelectedDeviceId()); };
    addAndMakeVisible (*removeButton);

    // Controllers
    parameterFilter = std::make_unique<UITextBox> ("uiFilterParameters", *theme, "THEME_FONT_TEXTEDITOR");
    setupFilterTextEditor (*this, *parameterFilter, *theme, layout["filterParameters"], " filter");
    parameterFilter->onTextChange = [this] { parameterFilterChanged(); };

    parametersModel = std::make_unique<ParametersModel> (*theme, *skin, "THEME_FONT_DEFAULT", &shownParameters,
                                                         &tableLookAndFeel, true, true);
    parametersModel->onLabelClicked = [this] (int row, int modifiers)
    { parameterTable->selectRowsBasedOnModifierKeys (row, juce::ModifierKeys (modifiers), false); };
    // Parameters are identified by controller number, not by row, so an edit reaches the right
    // entry whatever the filter and sort order.
    parametersModel->onNameEdited = [this] (int number, const juce::String& name)
    { storeParameterName (number, name); };

    parameterTable = std::make_unique<juce::TableListBox> ("uiListParameters", parametersModel.get());
    setupTableListBox (*parameterTable);
    {
        auto& header = parameterTable->getHeader();
        header.setColour (juce::TableHeaderComponent::textColourId, theme->getColour ("TABLE_HEADER_FONTCOLOR"));
        header.setColour (juce::TableHeaderComponent::backgroundColourId, theme->getColour ("TABLE_HEADER_BACKCOLOR"));
        const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable;
        header.addColumn ("#cc", ParametersModel::numberColumn, (int)(50.0f * s), 30, -1, flags);
        header.addColumn ("parameter name", ParametersModel::nameColumn, (int)(240.0f * s), 30, -1, flags);
        header.addColumn ("midi standard", ParametersModel::standardNameColumn, (int)(150.0f * s), 30, -1, flags);
        header.setSortColumnId (ParametersModel::numberColumn, true);
        header.addListener (this);
    }

    closeButton = std::make_unique<UIBorderButton> ("uiClose", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleCloseButton (*closeButton, layout["close"]);
    closeButton->setTexts ("close", {});
    closeButton->onClick = [this] { closeDialog(); };

    placeControls();
    deviceFilter->setStatusBarInfo ("filter devices", statusBarHandler);
    parameterFilter->setStatusBarInfo ("filter #cc parameters", statusBarHandler);

    // The first selection shows that device's controllers through the selection handler.
    deviceTable->updateContent();
    // The requested device is used only if it exists in the list; otherwise the first row is
    // taken. With no devices nothing is selected and the parameter table stays empty.
    if (initialDeviceId > 0 && rowOfShownDevice (initialDeviceId) >= 0)
        deviceTable->selectRow (rowOfShownDevice (initialDeviceId));
    else if (!shownDevices.empty())
        deviceTable->selectRow (0);
    // Needed for an empty device list, where no selection callback runs to disable the button.
    updateRemoveButton();

    processor.getStateTree().addListener (this);
}

// Takes things down in the reverse sense of the constructor: first what could still call in
// (timer, focus, listeners), then the question box, then the tables while their models are still
// there.
UIDialogMidiControllers::~UIDialogMidiControllers()
{
    stopTimer();
    // A name being typed is kept, and no row of the tables keeps the focus while they go.
    releaseFocusWithin (*this);
    processor.getStateTree().removeListener (this);
    // The headers belong to the tables, so the listeners have to be removed before the tables are
    // reset below.
    deviceTable->getHeader().removeListener (this);
    parameterTable->getHeader().removeListener (this);
    // The look and feel is only referenced by this dialog and owned elsewhere, so the tables let
    // go of it before they are destroyed.
    deviceTable->setLookAndFeel (nullptr);
    parameterTable->setLookAndFeel (nullptr);
    // The box may be a child of the parent given by the context rather than of this dialog, so it
    // would not go with the dialog's own children.
    questionBox.reset();
    // The tables ask their models while they go.
    deviceTable.reset();
    parameterTable.reset();
}

//==============================================================================
// Layout and look

void UIDialogMidiControllers::buildLayoutTable()
{
    // All values are unscaled; placeControls scales them. Each column is built downwards from its
    // caption: the caption ends at 150 + 20 = 170, the filter box starts at 178, the list at 178 +
    // 24 + 8 = 210 and ends at 630, and the add button sits at 632. Moving a caption vertically
    // therefore moves everything below it, except the close button.
    const juce::Rectangle<int> captionDevices (154, 150, 120, 20);
    const juce::Rectangle<int> captionParameters (484, 150, 120, 20);
    layout.set ("captionDevices", captionDevices);
    layout.set ("captionParameters", captionParameters);

    const juce::Rectangle<int> filterDevices (150, captionDevices.getBottom() + 8, 280, 24);
    const juce::Rectangle<int> filterParameters (480, captionParameters.getBottom() + 8, 240, 24);
    layout.set ("filterDevices", filterDevices);
    layout.set ("filterParameters", filterParameters);

    const juce::Rectangle<int> listDevices (filterDevices.getX(), filterDevices.getY() + 24 + 8, 280, 420);
    const juce::Rectangle<int> listParameters (filterParameters.getX(), filterParameters.getY() + 24 + 8, 450, 420);
    layout.set ("listDevices", listDevices);
    layout.set ("listParameters", listParameters);

    const juce::Rectangle<int> addDevice (listDevices.getX(), listDevices.getBottom() + 2, 20, 20);
    layout.set ("addDevice", addDevice);
    // placeControls looks this rectangle up under exactly the same spelling, so the key has to
    // change in both places or not at all.
    layout.set ("revmoveDevice", addDevice.getRight() + 2, addDevice.getY(), 20, 20);
    layout.set ("close", 892, 660, 80, 20);
}

void UIDialogMidiControllers::setupTableListBox (juce::TableListBox& table)
{
    table.setColour (juce::ListBox::backgroundColourId, theme->getColour ("TABLE_BACKCOLOR"));
    table.setOutlineThickness (0);
    // The rest of the dialog relies on one selected device at most: its names fill the parameter
    // table and its id goes to storage.
    table.setMultipleSelectionEnabled (false);
    table.setLookAndFeel (&tableLookAndFeel);
    const int thickness = (int)(10.0f * getScale());
    // A very small scale truncates the thickness to 0 (10 * 0.05 gives 0); the viewport then keeps
    // the thickness it had.
    if (thickness > 0)
        table.getViewport()->setScrollBarThickness (thickness);
    addAndMakeVisible (table);
}

void UIDialogMidiControllers::styleCloseButton (UIBorderButton& button, juce::Rectangle<int> area)
{
    button.setBounds (theme->scaleRectangle (area));
    button.setBorderWidth (1.0f);
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED_COLORED");
    addAndMakeVisible (button);
}

// Runs at the end of the constructor and on each resize, and applies the current scale to bounds,
// column widths, header and row heights. The null checks allow a call while some controls don't
// exist.
void UIDialogMidiControllers::placeControls()
{
    const auto place = [this] (juce::Component* c, const char* key)
    {
        if (c != nullptr)
            c->setBounds (theme->scaleRectangle (layout[key]));
    };
    place (deviceFilter.get(), "filterDevices");
    place (deviceTable.get(), "listDevices");
    place (addButton.get(), "addDevice");
    place (removeButton.get(), "revmoveDevice");
    place (parameterFilter.get(), "filterParameters");
    place (parameterTable.get(), "listParameters");
    place (closeButton.get(), "close");

    const auto s = getScale();
    // Truncates instead of rounding: at a scale of 1.25 a width of 250 becomes 312, not 313.
    const auto scaled = [s] (int value) { return (int)((float)value * s); };

    if (deviceTable != nullptr)
        deviceTable->getHeader().setColumnWidth (DevicesModel::nameColumn, scaled (250));
    if (parameterTable != nullptr)
    {
        auto& header = parameterTable->getHeader();
        header.setColumnWidth (ParametersModel::numberColumn, scaled (50));
        header.setColumnWidth (ParametersModel::nameColumn, scaled (240));
        header.setColumnWidth (ParametersModel::standardNameColumn, scaled (150));
    }

    for (auto* table : { deviceTable.get(), parameterTable.get() })
    {
        if (table == nullptr)
            continue;
        table->setHeaderHeight (scaled (28));
        // At least one pixel, even where the scale would truncate 24 to 0, so that rows keep a
        // usable height.
        table->setRowHeight (juce::jmax (1, scaled (24)));
        if (scaled (10) > 0)
            table->getViewport()->setScrollBarThickness (scaled (10));
    }
}

void UIDialogMidiControllers::resized()
{
    placeControls();
}

void UIDialogMidiControllers::paint (juce::Graphics& g)
{
    UIDialog::paint (g);
    const auto s = getScale();

    g.setFont (theme->getFont ("THEME_FONT_DIALOGHEADER"));
    g.setColour (titleColour);
    g.drawText (title, juce::Rectangle<int> (0, getDialogY(), getWidth(), (int)(50.0f * s)),
                juce::Justification::centred, true);

    g.setFont (theme->getFont ("THEME_FONT_HEADER"));
    g.setColour (getCaptionColour());
    g.drawText ("devices", theme->scaleRectangle (layout["captionDevices"]), juce::Justification::bottomLeft, true);
    g.drawText ("parameters", theme->scaleRectangle (layout["captionParameters"]), juce::Justification::bottomLeft,
                true);

    // A component can take the keyboard focus only while it is showing, which the first paint
    // tells. The timer then moves the focus outside the paint call, 100 ms later.
    if (firstPaint)
    {
        firstPaint = false;
        startTimer (100);
    }
}

void UIDialogMidiControllers::timerCallback()
{
    // Makes the timer fire once; otherwise the filter box would pull the focus back every 100 ms.
    stopTimer();
    // A question asked meanwhile keeps the keys.
    if (deviceFilter->isShowing() && !UIMessageBox::hasTheKeys())
        deviceFilter->grabKeyboardFocus();
}

void UIDialogMidiControllers::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener hears of every property in the state tree, so all but this one are dropped
    // before anything is repainted.
    if (property != highContrastProperty)
        return;

    contrast = (bool)tree.getProperty (highContrastProperty, false);
    repaint();
}

//==============================================================================
// Selection, filters and sorting

int UIDialogMidiControllers::rowOfShownDevice (int deviceId) const
{
    // A table row is the index into shownDevices. The result is -1 for an unknown device and also
    // for one the filter hides.
    for (size_t i = 0; i < shownDevices.size(); ++i)
        if (shownDevices[i].deviceId == deviceId)
            return (int)i;
    return -1;
}

int UIDialogMidiControllers::getSelectedDeviceId() const
{
    // The row is checked against the list as well as the selection, because shownDevices may
    // already be shorter than the table knows. The answer 0 means no device, which callers test
    // with id > 0.
    const int row = deviceTable->getLastRowSelected();
    if (row < 0 || row >= (int)shownDevices.size() || !deviceTable->isRowSelected (row))
        return 0;
    return shownDevices[(size_t)row].deviceId;
}

// Loads and shows one device's parameters without touching the selection in the device table, so
// callers must keep both in step. An id of 0 or less empties the parameter table and locks its
// names.
void UIDialogMidiControllers::selectDevice (int deviceId, bool clearFilter)
{
    // Comes before the filtering, which copies the names out of the templates. For an id of 0 or
    // less it leaves the old names there, which is why shownParameters is cleared below.
    loadParameterNames (deviceId);
    // Set before the filter text is cleared, since the text change leads to
    // parameterFilterChanged, which reads this id.
    shownDeviceId = juce::jmax (0, deviceId);

    if (clearFilter)
        parameterFilter->setText ({}, true);

    if (deviceId <= 0)
        shownParameters.clear();
    else
        filterParameters (parameterFilter->getText());

    parametersModel->namesEditable = deviceId > 0;
    parameterTable->updateContent();
    parameterTable->repaint();
    if (parameterTable->getNumRows() > 0)
        parameterTable->selectRow (0);
}

void UIDialogMidiControllers::selectDeviceRow (int deviceId)
{
    // A device that is unknown or filtered out gives -1, and the first row is selected instead.
    // The selection callback then loads the names.
    const int row = deviceId > 0 ? rowOfShownDevice (deviceId) : -1;
    if (row >= 0)
        deviceTable->selectRow (row);
    else if (deviceTable->getNumRows() > 0)
        deviceTable->selectRow (0);
}

void UIDialogMidiControllers::filterDevices (const juce::String& text)
{
    // Starts from the full list each time, so shortening the filter text brings rows back.
    shownDevices = filterByEveryWord (allDevices, text);
}

void UIDialogMidiControllers::filterParameters (const juce::String& text)
{
    shownParameters.clear();

    // Only the first non-blank word counts, unlike in the device filter. It may match anywhere in
    // the number or the name: "12" fits 12, 112 and 120 as well as a name containing 12. Blank
    // text keeps every entry. The order of the templates carries over, so a sorted list stays
    // sorted.
    const auto words = filterWords (text);
    juce::String first;
    for (const auto& word : words)
        if (word.trim().isNotEmpty())
        {
            first = word.trim();
            break;
        }

    for (const auto& entry : parameterTemplates)
        if (first.isEmpty() || juce::String (entry.parameterNumber).containsIgnoreCase (first)
            || entry.name.containsIgnoreCase (first))
            shownParameters.push_back (entry);
}

void UIDialogMidiControllers::deviceFilterChanged()
{
    // Read before the list changes, because the table keeps its row number and not its device.
    // With devices 1, 2 and 3 and device 2 selected on row 1, a filter leaving 1 and 3 puts device
    // 3 on row 1, so its names must be loaded. If only one row is left, row 1 is gone, the new id
    // is 0 and the parameters are emptied.
    const int oldId = getSelectedDeviceId();
    filterDevices (deviceFilter->getText());
    deviceTable->updateContent();
    deviceTable->repaint();

    const int newId = getSelectedDeviceId();
    if (newId != oldId)
    {
        selectDevice (newId, false);
        updateRemoveButton();
    }
}

void UIDialogMidiControllers::deviceSelectionChanged (int row)
{
    // A lost selection arrives as a negative row and only updates the button. While reselecting is
    // set the names are not loaded again, and the parameter filter keeps its text.
    if (row >= 0 && row < (int)shownDevices.size() && !reselecting)
        selectDevice (shownDevices[(size_t)row].deviceId, true);
    updateRemoveButton();
}

void UIDialogMidiControllers::parameterFilterChanged()
{
    // Without a device there is nothing to name: the list stays empty rather than show the
    // names of the device seen last.
    if (shownDeviceId <= 0)
        shownParameters.clear();
    else
        filterParameters (parameterFilter->getText());
    parameterTable->updateContent();
    parameterTable->repaint();
}

void UIDialogMidiControllers::updateRemoveButton()
{
    removeButton->setEnabled (getSelectedDeviceId() > 0);
}

void UIDialogMidiControllers::reselectShownDevice()
{
    // Without the guard, selecting the row would go through selectDevice, which clears the
    // parameter filter and jumps to the first parameter. The setter restores the old value on
    // leaving.
    const juce::ScopedValueSetter<bool> guard (reselecting, true);
    const int row = shownDeviceId > 0 ? rowOfShownDevice (shownDeviceId) : -1;
    if (row >= 0)
        deviceTable->selectRow (row);
    else
        deviceTable->deselectAllRows();
    updateRemoveButton();
}

void UIDialogMidiControllers::tableSortOrderChanged (juce::TableHeaderComponent* header)
{
    if (header == nullptr)
        return;

    // Column 0 means that no column is sorted; both tables then fall back to their default column
    // in ascending order.
    const int column = header->getSortColumnId();
    const bool ascending = column == 0 || header->isSortedForwards();

    if (header == &deviceTable->getHeader())
    {
        // The full list is sorted along with the shown one, so that the next filtering starts from
        // the same order.
        sortEntries (allDevices, column == 0 ? DevicesModel::nameColumn : column, ascending);
        sortEntries (shownDevices, column == 0 ? DevicesModel::nameColumn : column, ascending);
        deviceTable->updateContent();
        deviceTable->repaint();
        // The table keeps its row number; the device whose names are shown is selected again.
        reselectShownDevice();
    }
    else if (header == &parameterTable->getHeader())
    {
        // The selection is remembered by controller number, since sorting moves the entries: with
        // 1, 7 and 10 shown, number 1 goes from row 0 to row 2 when the order is reversed.
        const int selectedRow = parameterTable->getSelectedRow();
        const int selectedNumber = selectedRow >= 0 && selectedRow < (int)shownParameters.size()
                                       ? shownParameters[(size_t)selectedRow].parameterNumber
                                       : 0;
        const int key = column == 0 ? ParametersModel::numberColumn : column;
        sortEntries (parameterTemplates, key, ascending);
        sortEntries (shownParameters, key, ascending);
        parameterTable->updateContent();
        parameterTable->repaint();

        for (size_t i = 0; i < shownParameters.size(); ++i)
            if (shownParameters[i].parameterNumber == selectedNumber)
                parameterTable->selectRow ((int)i);
    }
}

void UIDialogMidiControllers::addDeviceClicked()
{
    juce::MouseCursor::showWaitCursor();

    // Id 0 asks storeDevice for a new device, stored with an empty name. The name typed into the
    // label opened below arrives later through onNameEdited as a rename of that id.
    const int id = storeDevice (0, {});
    if (id > 0)
    {
        selectDeviceRow (id);
        deviceTable->grabKeyboardFocus();

        const int row = deviceTable->getSelectedRow();
        if (row >= 0)
        {
            // Has to come before getCellComponent, which has a component only for rows that are on
            // screen; the new device is appended at the end and may lie below the visible part.
            deviceTable->scrollToEnsureRowIsOnscreen (row);
            if (auto* label = dynamic_cast<juce::Label*> (deviceTable->getCellComponent (DevicesModel::nameColumn, row)))
            {
                label->grabKeyboardFocus();
                label->showEditor();
            }
        }
        updateRemoveButton();
    }

    juce::MouseCursor::hideWaitCursor();
}

//==============================================================================
// Database operations

void UIDialogMidiControllers::loadDevices()
{
    // If the read gives no result, allDevices stays as it was; the templates are built either way.
    if (auto devices = midiTargets::readDevices())
        allDevices = std::move (*devices);

    parameterTemplates = midiTargets::makeParameterTemplates();
}

void UIDialogMidiControllers::loadParameterNames (int deviceId)
{
    if (deviceId <= 0)
        return;

    // The templates are shared by all devices, so the previous device's names are wiped first.
    // Controllers without a stored name, or all of them after a failed read, then show blank.
    for (auto& entry : parameterTemplates)
        entry.name.clear();

    if (auto names = midiTargets::readParameterNames (deviceId))
        for (const auto& row : *names)
            if (auto* entry = findEntry (parameterTemplates, row.parameterNumber))
                entry->name = row.name;
}

// Does two jobs: id 0 adds a device, another id renames that one. Returns the device's id, or -1
// when storage refused; the lists are extended only after storage has given a new id.
int UIDialogMidiControllers::storeDevice (int deviceId, const juce::String& name)
{
    if (deviceId == 0)
    {
        const int newId = midiTargets::addDevice (name);
        if (newId <= 0)
            return -1;

        allDevices.push_back ({ newId, name });
        // Added to the shown list without asking the filter, so that a new, still unnamed device
        // can be seen and named. It stands last until the next sort.
        shownDevices.push_back ({ newId, name });
        deviceTable->updateContent();
        deviceTable->repaint();
        // The table's selection has not moved yet, so the new device's parameters are loaded
        // directly here.
        selectDevice (newId, true);
        return newId;
    }

    const bool renamed = midiTargets::renameDevice (deviceId, name);
    // allDevices holds the last name known to be stored, which serves as the source for undoing a
    // failed rename in the shown list.
    auto* stored = findEntry (allDevices, deviceId);

    if (renamed && stored != nullptr)
        stored->name = name;
    else if (!renamed && stored != nullptr)
        // The table shows what is stored, not an edit that could not be kept.
        if (auto* shown = findEntry (shownDevices, deviceId))
            shown->name = stored->name;

    deviceTable->updateContent();
    deviceTable->repaint();
    return renamed ? deviceId : -1;
}

void UIDialogMidiControllers::storeParameterName (int parameterNumber, const juce::String& name)
{
    // Names belong to a device: without one selected nothing is stored (device 0 is none).
    const int device = getSelectedDeviceId();
    // The two ids can differ when an edit ends while the selection is moving to another row; the
    // name would then be written to the wrong device. The storage call comes last in the
    // condition, so it is not reached in that case.
    const bool stored = device > 0 && device == shownDeviceId
                        && midiTargets::storeParameterName (device, parameterNumber, name);

    auto* entry = findEntry (parameterTemplates, parameterNumber);
    auto* shown = findEntry (shownParameters, parameterNumber);
    if (stored)
    {
        if (entry != nullptr)
            entry->name = name;
        if (shown != nullptr)
            shown->name = name;
    }
    else if (shown != nullptr)
    {
        // The edit was not stored, so the row returns to the name in the template, or to blank if
        // there is no template for the number.
        shown->name = entry != nullptr ? entry->name : juce::String();
    }

    parameterTable->updateContent();
    parameterTable->repaint();
}

// Only opens the question and returns; the answer comes later through onResult to deleteDevice. A
// new question replaces the box of an earlier one.
void UIDialogMidiControllers::confirmDeleteDevice (int deviceId)
{
    if (deviceId <= 0)
        return;

    auto* parent = messageBoxContext.parent != nullptr ? messageBoxContext.parent : static_cast<juce::Component*> (this);
    questionBox = std::make_unique<UIMessageBox> (parent, *messageBoxContext.theme, *messageBoxContext.skin,
                                                  "delete device '" + getDeviceName (deviceId) + "'?",
                                                  "delete midi device", 4, 2, 300);
    // A deleted device and its names are gone for good: Return keeps them.
    questionBox->setCancelAsDefault();
    // The box may outlive the dialog's interest in it, so the callback checks that the dialog
    // still exists. The id is captured by value: the answer applies to the device named in the
    // question, even if the selection has changed since.
    juce::Component::SafePointer<UIDialogMidiControllers> self (this);
    questionBox->onResult = [self, deviceId] (int answer)
    {
        if (self != nullptr)
            self->deleteDevice (deviceId, answer);
    };
    questionBox->show();
}

void UIDialogMidiControllers::deleteDevice (int deviceId, int answer)
{
    // Storage is asked only after a yes, and the lists change only if it deleted the device. Any
    // other outcome goes straight to returning the focus and dropping the box.
    if (answer == UIMessageBox::resultYes && midiTargets::deleteDevice (deviceId))
    {
        removeFirst (allDevices, deviceId);
        removeFirst (shownDevices, deviceId);
        deviceTable->updateContent();
        deviceTable->repaint();

        // The table keeps its row number, so the next device normally moves up into the selection.
        // Deleting the last of five devices (row 4) leaves that row out of range, and row 3 is
        // selected instead. The guard keeps the callback from loading names that selectDevice
        // loads just below.
        if (deviceTable->getSelectedRow() < 0 && !shownDevices.empty())
        {
            const juce::ScopedValueSetter<bool> guard (reselecting, true);
            deviceTable->selectRow ((int)shownDevices.size() - 1);
        }

        // Needed even when the row number is unchanged, because another device now stands there.
        // With no device left the id is 0 and the parameter table is emptied.
        selectDevice (getSelectedDeviceId(), true);
        updateRemoveButton();

        // Sent once neither storage nor this dialog's lists hold the device, so a receiver that
        // looks it up finds the finished state.
        MidiDeviceDeleted::notify (deviceId);
    }

    deviceTable->grabKeyboardFocus();
    // Last: this runs inside the box's own answer, which touches nothing after it.
    questionBox.reset();
}
} // namespace varnix

/*
 * Ties an editable label to one table cell, pulling its text from the owner and passing presses
 * and finished edits back with the stored position.
 */
#include "widgets/UiTableEditLable.h"

namespace varnix
{
UiTableEditLable::UiTableEditLable (const juce::String& componentName, UiTableTextCallBack* ownerToUse, Theme& theme,
                                    const juce::String& fontKey, bool editable)
    : UIEditLabel (componentName, &theme, fontKey), owner (ownerToUse)
{
    // Only a double click can open the editor, and losing focus keeps the edit.
    setEditable (false, editable, false);
}

void UiTableEditLable::setCell (int newRow, int newColumn, int value)
{
    row = newRow;
    column = newColumn;
    cellValue = value;
    // The owner takes the column first, unlike setCell.
    setText (owner != nullptr ? owner->getCellText (column, row) : juce::String(), juce::dontSendNotification);
}

void UiTableEditLable::mouseDown (const juce::MouseEvent& event)
{
    // The framework label's own press handling is not wanted: a single click never edits.
    if (owner != nullptr)
        owner->cellLabelClicked (row, event.mods.getRawFlags(), this);
}

void UiTableEditLable::textWasEdited()
{
    // Trimmed first, so label and owner hold the same text.
    const auto text = getText().trim();
    setText (text, juce::sendNotification);
    if (owner != nullptr)
        owner->setCellText (column, row, text, this);
}
} // namespace varnix

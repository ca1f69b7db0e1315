#pragma once

#include "widgets/UIEditLabel.h"

namespace varnix
{
class UiTableEditLable;

/** What a table model offers its cell labels. Not deleted through this interface. */
class UiTableTextCallBack
{
public:
    /** Stores an edited cell text. */
    virtual void setCellText (int columnId, int row, const juce::String& text, UiTableEditLable* label) = 0;
    /** A mouse-down on a cell label, with the event's modifier-key flags. */
    virtual void cellLabelClicked (int row, int modifierFlags, UiTableEditLable* label) = 0;
    virtual juce::String getCellText (int columnId, int row) = 0;

protected:
    ~UiTableTextCallBack() = default;
};

/** An edit label as a table cell: it shows the model's text for its (column, row) and hands
    edits and clicks back to the model. Editing starts on a double click only; a single
    click is reported to the model (row selection). */
class UiTableEditLable : public UIEditLabel
{
public:
    UiTableEditLable (const juce::String& componentName, UiTableTextCallBack* owner, Theme& theme,
                      const juce::String& fontKey, bool editable);

    /** Shows the cell: the text, without notification, is the model's for (column, row). */
    void setCell (int row, int column, int value);

    int getRow() const noexcept { return row; }
    int getColumn() const noexcept { return column; }

    void mouseDown (const juce::MouseEvent&) override;

protected:
    void textWasEdited() override;

private:
    UiTableTextCallBack* owner;
    int row = 0;
    int column = 0;
    int cellValue = 0;
};
} // namespace varnix

/*
 * A popup that lists rows under a title band and works in two modes. With multi-select, rows carry
 * ticks, a header box ticks or unticks them together, and a footer button labelled "copy" closes
 * the popup; without it, a click on a row closes the popup. No copying happens here: both ways out
 * just call closeBox, and the ticks remain in the row vector shared with the creator. After a tick
 * changes, updateHeader must run so that the header box and the button match the rows.
 */
#include "editor/steps/PopupContentCopy.h"

namespace varnix
{
namespace
{
    int scaled (Theme& theme, int value)
    {
        // The cast truncates: at scale 1.25 a value of 22 gives 27, not 27.5.
        return (int)((float)value * theme.getScale());
    }
} // namespace

//==============================================================================
PopupContentCopy::Header::Header (Theme& themeToUse, SkinDrawables& skinToUse)
    : theme (&themeToUse), skin (&skinToUse)
{
}

juce::String PopupContentCopy::Header::getImageName() const
{
    // Both flags set means a mixed list and gets its own image. An empty list sets neither flag
    // and shows as unchecked.
    if (anyChecked && anyUnchecked)
        return "CHECKBOX_CHECKED_ALT";

    if (anyChecked)
        return "CHECKBOX_CHECKED";

    return "CHECKBOX_UNCHECKED_ENABLED";
}

void PopupContentCopy::Header::paint (juce::Graphics& g)
{
    // The image is requested at its unscaled size of 12 and drawn into the scaled square, 18 wide
    // at scale 1.5.
    const float side = 12.0f * theme->getScale();
    const auto square = getLocalBounds().toFloat().withSizeKeepingCentre (side, side);
    const auto image = skin->getImage (getImageName(), { 0, 0, 12, 12 });

    if (image.isValid())
        g.drawImage (image, square, juce::RectanglePlacement::centred);
}

void PopupContentCopy::Header::mouseUp (const juce::MouseEvent&)
{
    // Passing anyUnchecked makes a mixed or unticked list fully ticked, and a fully ticked list
    // unticked.
    if (onCheckAll != nullptr)
        onCheckAll (anyUnchecked);
}

//==============================================================================
PopupContentCopy::PopupContentCopy (Theme& themeToUse, SkinDrawables& skinToUse,
                                    std::shared_ptr<std::vector<PopupListRow>> rowsToUse,
                                    const juce::String& titleText, bool multiSelectRows)
    : theme (&themeToUse), skin (&skinToUse), rows (rowsToUse), multiSelect (multiSelectRows),
      rowHeight (scaled (themeToUse, 22)), width (scaled (themeToUse, 82)),
      headerHeight (scaled (themeToUse, 26)), footerHeight (scaled (themeToUse, 28)),
      height ((int)rows->size() * rowHeight + headerHeight + (multiSelectRows ? footerHeight : 0)),
      checkColumnWidth (multiSelectRows ? scaled (themeToUse, 22) : 0), lineWidth (themeToUse.getScale()),
      title (titleText)
{
    const float s = theme->getScale();

    backColour = theme->getColour ("backcolor-main");
    foundationColour = theme->getColour ("backcolor-foundation");
    textColour = theme->getColour ("TEXTCOLOR_ENABLED");
    // At scale 1, three rows give a height of 3 × 22 + 26 = 92, plus 28 for the footer with
    // multi-select, so 120. The row vector must not be null, as its size is read for this.
    setSize (width, height);

    if (multiSelect)
    {
        actionButton =
            std::make_unique<UIBorderButton> (juce::String(), *theme, *skin, "THEME_FONT_DEFAULT", false);
        styleCopyButton (*this, *actionButton);
        actionButton->setTexts ("copy", {});
        actionButton->onClick = [this]
        {
            // closeBox is looked up at the click, so it can be assigned after construction.
            if (closeBox != nullptr)
                closeBox();
        };

        const int f = juce::jmin (height, footerHeight);
        const float inset = 4.0f * s;
        const float x = inset, y = (float)(height - f) + inset;
        const float w = juce::jmax (0.0f, (float)width - 2.0f * inset);
        const float h = juce::jmax (0.0f, (float)f - 2.0f * inset);
        // Edges are rounded rather than sizes. At scale 1 and height 120 the button spans x 4 to
        // 78 and y 96 to 116, an inset of 4 within the 28 high footer.
        actionButton->setBounds (juce::Rectangle<int>::leftTopRightBottom (
            juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (x + w), juce::roundToInt (y + h)));
    }

    model = std::make_unique<PopupListModel>();
    model->theme = theme;
    model->skin = skin;
    // The model gets a raw pointer, kept valid by the shared pointer this popup holds. The row
    // count is copied beside it and not refreshed here, so rows must not be added or removed while
    // the popup exists.
    model->rows = rows.get();
    model->rowCount = (int)rows->size();
    model->multiSelect = multiSelect;
    model->rowBackgroundColour = theme->getColour ("backcolor-alternative").getARGB();

    listBox = std::make_unique<juce::ListBox> ("uiListBox", model.get());
    addAndMakeVisible (*listBox);
    // The list fills the space between title band and footer. With three rows at scale 1, body is
    // 92 and top 26, leaving 66, exactly three rows of 22.
    const int body = multiSelect ? height - footerHeight : height;
    const int top = juce::jmin (body, headerHeight);
    listBox->setBounds (0, top, width, juce::jmax (0, body - top));
    // A very small scale can truncate the row height to 0; the list gets at least 1.
    listBox->setRowHeight (juce::jmax (1, rowHeight));
    listBox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox->updateContent();

    if (!multiSelect)
    {
        model->onRowClicked = [this] (int)
        {
            if (closeBox != nullptr)
                closeBox();
        };
    }
    else
    {
        header = std::make_unique<Header> (*theme, *skin);
        addAndMakeVisible (*header);
        // Covers just the check column of the title band; paint starts the title to its right.
        header->setBounds (0, 0, checkColumnWidth, headerHeight);
        header->onCheckAll = [this] (bool tick)
        {
            for (auto& row : *rows)
                row.checked = tick;

            // The ticks were changed directly in the vector, which the list box cannot notice, so
            // it is refreshed by hand.
            listBox->updateContent();
            listBox->repaint();
            updateHeader();
        };

        model->onRowClicked = [this] (int) { updateHeader(); };
        // Rows may arrive already ticked, so the header and button take their first state from
        // them.
        updateHeader();
    }
}

PopupContentCopy::~PopupContentCopy()
{
    // The list box holds a raw pointer to the model; detaching it first makes the order in which
    // the members are destroyed irrelevant.
    listBox->setModel (nullptr);
}

void PopupContentCopy::updateHeader()
{
    // Both flags are worked out anew from the rows, with no running count to keep in step. An
    // empty list leaves both false, which disables the copy button.
    bool anyChecked = false;
    bool anyUnchecked = false;

    for (const auto& row : *rows)
    {
        anyChecked = anyChecked || row.checked;
        anyUnchecked = anyUnchecked || !row.checked;
    }

    if (header != nullptr)
    {
        header->anyChecked = anyChecked;
        header->anyUnchecked = anyUnchecked;
        header->repaint();
    }

    if (multiSelect && actionButton != nullptr)
        actionButton->setEnabled (anyChecked);
}

// Works on its arguments alone, so another component can give its button the same look. The parent
// does not take ownership; the caller keeps the button alive.
void PopupContentCopy::styleCopyButton (juce::Component& parent, UIBorderButton& button)
{
    parent.addAndMakeVisible (button);
    button.setBorderWidth (1.0f);
    button.setClickingTogglesState (false);
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED");
}

void PopupContentCopy::paint (juce::Graphics& g)
{
    const float s = theme->getScale();
    g.fillAll (foundationColour);

    const int h = juce::jmin (height, headerHeight);
    g.setColour (backColour);
    g.fillRect (0, 0, width, h);

    // The title clears the check column: at scale 1 it starts at 6 + 22 = 28 with multi-select and
    // at 6 without. The limit to width keeps the text width from going negative.
    const int x0 = juce::jmin ((int)(6.0f * s) + checkColumnWidth, width);
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION"));
    g.setColour (textColour);
    g.drawText (title, x0, 0, width - x0, h, juce::Justification::centredLeft, false);

    // The separator lies inside the band's lower edge, so it takes no space from the list below.
    const float l = juce::jmin ((float)h, lineWidth);
    g.setColour (foundationColour);
    g.fillRect (0.0f, (float)h - l, (float)width, l);

    if (multiSelect)
    {
        // Limited to what the title band leaves, so the two bands cannot overlap in a short popup.
        const int f = juce::jmin (height - h, footerHeight);
        g.setColour (backColour);
        g.fillRect (0, height - f, width, f);
        g.setColour (foundationColour);
        g.fillRect (0.0f, (float)(height - f), (float)width, juce::jmin ((float)f, lineWidth));
    }
}
} // namespace varnix

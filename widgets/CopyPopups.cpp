/*
 * Builds the contents of two copy popups, one for sixteen numbers and one for a track by pattern
 * grid, and the clickable rows of a popup list. Each copy popup reads the caller's selection on
 * construction to mark the filled places, then overwrites it with the user's choice and calls
 * closeBox. The "to" and "from" buttons drive setMode: mode 1 lets several targets be toggled and
 * confirmed with copy, mode 2 takes the first enabled place clicked as the source. The list model
 * works directly on the shared rows, changing their checked flags before it calls onRowClicked.
 */
#include "widgets/CopyPopups.h"

namespace varnix
{
namespace
{
    // The cast drops the fraction, so 3 at scale 1.5 becomes 4. Sizes and positions are summed
    // from parts cut this way rather than scaled as a whole, which keeps the grid and the popup's
    // edges in step.
    int scaled (Theme& theme, float value)
    {
        return (int)(value * theme.getScale());
    }

    // Adding the button to the owner is part of the styling: a button that never gets here is no
    // child of the popup and can't be seen or clicked. The owner doesn't take it over; the popup's
    // own pointers keep it alive.
    void styleCommon (juce::Component& owner, UIBorderButton& button, const juce::String& caption)
    {
        button.setBorderWidth (1.0f);
        button.setTexts (caption, {});
        owner.addAndMakeVisible (button);
    }

    void styleToFrom (juce::Component& owner, UIBorderButton& button, const juce::String& caption)
    {
        button.setClickingTogglesState (true);
        // Both buttons are in one group under the same parent, so switching one on switches the
        // other off. The number and grid buttons get no group and can be on together.
        button.setRadioGroupId (1);
        button.setBackgroundColourKeys ("fontcolor-main-inverted-enabled", "fontcolor-main-inverted-disabled",
                                        "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED");
        button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                    "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED");
        button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "fontcolor-main-inverted-enabled",
                                  "fontcolor-main-inverted-disabled");
        styleCommon (owner, button, caption);
    }

    void styleCopy (juce::Component& owner, UIBorderButton& button)
    {
        button.setClickingTogglesState (false);
        button.setBackgroundColourKeys ("fontcolor-main-inverted-enabled", "fontcolor-main-inverted-disabled",
                                        "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
        button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                    "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
        button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED",
                                  "ACCENTCOLOR_1_DISABLED");
        styleCommon (owner, button, "copy");
    }

    void styleHeader (juce::Component& owner, UIBorderButton& button, const juce::String& caption, bool highlighted)
    {
        const juce::String h = highlighted ? "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED" : "fontcolor-main-enabled";
        // A header holds no state of its own; a click on it acts on other buttons.
        button.setClickingTogglesState (false);
        button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                        "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
        button.setBorderColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_COLOR_TRANSPARENT");
        button.setTextColourKeys (h, h, h, h);
        styleCommon (owner, button, caption);
    }

    void styleCell (juce::Component& owner, UIBorderButton& button, const juce::String& caption, bool filled,
                    bool automation)
    {
        const juce::String e1 = filled ? "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED" : "THEME_PATTERN_EMPTY_ACCENTCOLOR_ENABLED";
        const juce::String f1 = filled ? "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED" : "THEME_SCALEKEYS_BLACK_BACKCOLOR_ENABLED";
        const juce::String f2 = filled ? "THEME_PATTERN_FILLED_ACCENTCOLOR_DISABLED" : "THEME_CONTROL_BORDERCOLOR_DISABLED";
        button.setBackgroundColourKeys ("backcolor-main", "THEME_COLOR_TRANSPARENT", f1, f2);
        button.setBorderColourKeys (e1, f2, f1, f2);
        if (automation)
            button.setTextColourKeys (e1, e1, "backcolor-main", "backcolor-main");
        else
            button.setTextColourKeys (e1, f2, "backcolor-main", "backcolor-main");
        styleCommon (owner, button, caption);
    }

    // The notification is synchronous: the button's click and state handlers have run by the time
    // this returns. If the button already has the wanted state, nothing is called.
    void setOn (juce::Button& button, bool on)
    {
        button.setToggleState (on, juce::sendNotificationSync);
    }
} // namespace

//==============================================================================
PopupContentCopyPattern::PopupContentCopyPattern (Theme& themeToUse, SkinDrawables& skinToUse,
                                                  const juce::String& captionText, int current,
                                                  PatternCopySelection* selectionToWrite, const juce::String& kind,
                                                  bool allowEmpty)
    : theme (&themeToUse),
      skin (&skinToUse),
      currentNumber (current),
      selection (selectionToWrite),
      caption (captionText),
      kindWord (kind),
      allowEmptySources (allowEmpty),
      buttonHeight (scaled (themeToUse, 20)),
      buttonWidth (scaled (themeToUse, 24)),
      gap (scaled (themeToUse, 3)),
      gridTop (scaled (themeToUse, 72)),
      extraWidth (scaled (themeToUse, 0)),
      bottomRowHeight (scaled (themeToUse, 24)),
      margin (scaled (themeToUse, 10)),
      backgroundColour (themeToUse.getColour ("backcolor-alternative")),
      labelColour (themeToUse.getColour ("fontcolor-main-enabled")),
      titleColour (themeToUse.getColour ("TEXTCOLOR_ENABLED")),
      markerColour (themeToUse.getColour ("THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED"))
{
    // Without a selection the popup opens in "to" mode with no number marked as filled.
    const int entryMode = selection != nullptr ? selection->mode : 1;

    for (int number = 1; number <= 16; ++number)
    {
        // On entry the selection lists the filled numbers, not chosen ones, so the buttons start
        // switched off. The flag is kept in the button because the selection is overwritten later.
        const bool filled = selection != nullptr && selection->numbers.contains (number);
        auto button = std::make_unique<ActionButton> (*theme, *skin, number, filled);
        auto& b = *button;
        // The current number can be neither source nor target of its own copy. Its button isn't
        // styled, so it never becomes a child, but it stays in the vector to hold its place in the
        // grid.
        if (number == currentNumber)
        {
            b.setEnabled (false);
            currentIndex = number - 1;
        }
        else
        {
            // The handlers keep a reference to the button itself, which stays valid when the
            // owning pointer moves into the vector.
            b.onClick = [this, &b] { pickSource (b); };
            b.onDoubleClick = [this, &b] (const juce::MouseEvent&) { pickOneTarget (b); };
            styleCell (*this, b, juce::String (number), filled, false);
        }
        numberButtons.push_back (std::move (button));
    }

    const auto size = getSizeForMode (entryMode);
    // This already lays out the grid through resized, so the number buttons must be in the vector
    // by now.
    setSize (size.x, size.y);

    auto s = [this] (float v) { return scaled (*theme, v); };
    toButton = std::make_unique<UIBorderButton> ("copyTo", *theme, *skin, "THEME_FONT_DEFAULT", true);
    toButton->setBounds (s (10), s (34), s (36), s (18));
    fromButton = std::make_unique<UIBorderButton> ("copyFrom", *theme, *skin, "THEME_FONT_DEFAULT", true);
    fromButton->setBounds (toButton->getRight() + s (4), toButton->getY(), toButton->getWidth(), toButton->getHeight());
    styleToFrom (*this, *toButton, "to");
    styleToFrom (*this, *fromButton, "from");
    // Reading "to" alone is enough for both buttons. On a switch to "from", "to" goes off and
    // reports mode 2; the report of "from" then finds the mode unchanged.
    for (auto* b : { toButton.get(), fromButton.get() })
        b->onStateChange = [this] { setMode (isToOn() ? 1 : 2); };

    const int gridWidth = (columns - 1) * gap + columns * buttonWidth;
    const int gridHeight = 3 * gap + 4 * buttonHeight;
    // The lower edge of the bottom row, one margin above the popup's edge in mode 1. At scale 1 it
    // is 10 + 72 + 89 + 24 = 195 in a popup 205 high.
    const int bottom = margin + gridTop + gridHeight + bottomRowHeight;
    copyButton = std::make_unique<UIBorderButton> ("copy", *theme, *skin, "THEME_FONT_DEFAULT", false);
    copyButton->setBounds (margin + gridWidth - s (44), bottom - s (20), s (44), s (20));
    styleCopy (*this, *copyButton);
    copyButton->onClick = [this] { copyChosen(); };

    allButton = std::make_unique<UIBorderButton> ("uiAll", *theme, *skin, "THEME_FONT_DEFAULT", false);
    styleHeader (*this, *allButton, "all", false);
    allButton->setBounds (margin, bottom - s (24), s (24), s (24));
    allButton->onClick = [this] { toggleAll(); };

    // Runs setMode through onStateChange, which uses the copy and all buttons, so this must come
    // after both exist.
    setOn (entryMode == 1 ? *toButton : *fromButton, true);
    resized();
}

// The handlers reach into several members. Cutting them first means that a state change reported
// while the members are being destroyed can't run setMode on buttons already gone.
PopupContentCopyPattern::~PopupContentCopyPattern()
{
    for (auto* b : { toButton.get(), fromButton.get() })
        b->onStateChange = nullptr;
}

juce::Point<int> PopupContentCopyPattern::getSizeForMode (int m) const
{
    // Only the height depends on the mode. At scale 1 it is 72 + 9 + 80 + 20 = 181, plus 24 for
    // the row with all and copy in mode 1, which makes 205.
    return { columns * buttonWidth + extraWidth + 2 * margin + (columns - 1) * gap,
             gridTop + 3 * gap + 4 * buttonHeight + 2 * margin + (m == 1 ? bottomRowHeight : 0) };
}

void PopupContentCopyPattern::setMode (int newMode)
{
    // The radio pair reports every state change (hover and press too): only a switch of
    // the mode counts.
    if (newMode == mode)
        return;
    mode = newMode;
    const bool on = mode == 1;

    for (auto& b : numberButtons)
    {
        if (b->number == currentNumber)
            continue;
        // In "from" mode a click must pick, not toggle. The toggle states themselves are left
        // alone, so targets chosen earlier are still on after a trip to "from" and back.
        b->setClickingTogglesState (on);
        // A target may be empty or filled; a source must be filled unless empty ones are allowed.
        b->setEnabled (on || b->filled || allowEmptySources);
    }

    copyButton->setVisible (on);
    allButton->setVisible (on);

    // The box places itself again when its content changes size.
    const auto size = getSizeForMode (mode);
    setSize (size.x, size.y);
}

// Runs on every click of a number, also on those that setOn causes. In "to" mode the click has
// only toggled the button, so there is nothing to do here. The selection is complete before
// closeBox runs, and nothing follows that call.
void PopupContentCopyPattern::pickSource (ActionButton& button)
{
    if (isToOn())
        return;
    selection->mode = 2;
    selection->numbers = { button.number };
    if (closeBox)
        closeBox();
}

void PopupContentCopyPattern::pickOneTarget (ActionButton& button)
{
    if (! isToOn())
        return;
    // The two clicks of a double click have toggled the button twice, so it is set on explicitly.
    // Other targets switched on before are dropped: with 3 and 7 on, a double click on 9 stores
    // only 9.
    setOn (button, true);
    selection->mode = 1;
    selection->numbers = { button.number };
    if (closeBox)
        closeBox();
}

void PopupContentCopyPattern::copyChosen()
{
    selection->mode = isToOn() ? 1 : 2;
    selection->numbers.clear();
    // The numbers come out in ascending order, since the buttons were built that way. With none
    // switched on, the list stays empty and the popup closes all the same.
    for (auto& b : numberButtons)
        if (b->number != currentNumber && b->getToggleState())
            selection->numbers.add (b->number);
    if (closeBox)
        closeBox();
}

void PopupContentCopyPattern::toggleAll()
{
    if (! isToOn())
        return;

    // One button that is off is enough to switch all on; only when all are on do they go off. The
    // current number must stay out of this test: it is never switched on, so it would keep anyOff
    // true and the group could never be switched off.
    bool anyOff = false;
    for (auto& b : numberButtons)
        if (b->number != currentNumber && ! b->getToggleState())
            anyOff = true;

    for (auto& b : numberButtons)
        if (b->number != currentNumber)
            setOn (*b, anyOff);
}

void PopupContentCopyPattern::resized()
{
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    for (int i = 0; i < 4; ++i)
    {
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));
        grid.templateRows.add (Track (juce::Grid::Fr (1)));
    }
    grid.columnGap = juce::Grid::Px (gap);
    grid.rowGap = juce::Grid::Px (gap);
    // The items have no explicit cell, so the grid fills row by row in vector order: 1 to 4 in the
    // first row, 6 second in the second row.
    for (auto& b : numberButtons)
        grid.items.add (juce::GridItem (*b)); // the current number keeps its cell
    grid.performLayout ({ margin, margin + gridTop, 3 * gap + columns * buttonWidth, 3 * gap + 4 * buttonHeight });
}

void PopupContentCopyPattern::paint (juce::Graphics& g)
{
    auto s = [this] (float v) { return scaled (*theme, v); };
    g.fillAll (backgroundColour);
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT_BOLDED"));

    g.setColour (titleColour);
    g.drawText ("copy " + caption, s (10), s (10), s (105), s (18), juce::Justification::centredLeft, false);
    g.setColour (labelColour);
    g.drawText (kindWord, 0, s (58), s (125), s (18), juce::Justification::centred, false);

    // No child covers the current number's cell, so a dot painted by the popup itself shows there.
    // The button's bounds are valid although it isn't shown, because resized places it with the
    // others.
    if (currentIndex >= 0)
    {
        const auto centre = numberButtons[(size_t)currentIndex]->getBounds().getCentre().toFloat();
        g.setColour (markerColour);
        g.fillEllipse (juce::Rectangle<float> ((float)s (6), (float)s (6)).withCentre (centre));
    }
}

//==============================================================================
PopupContentCopyAutomation::PopupContentCopyAutomation (Theme& themeToUse, SkinDrawables& skinToUse, int pattern,
                                                        int track, AutomationCopySelection* selectionToWrite)
    : theme (&themeToUse),
      skin (&skinToUse),
      currentPattern (pattern),
      currentTrack (track),
      selection (selectionToWrite),
      rowHeight (scaled (themeToUse, 18)),
      columnWidth (scaled (themeToUse, 20)),
      gap (scaled (themeToUse, 3)),
      headerHeight (scaled (themeToUse, 26)),
      headerWidth (scaled (themeToUse, 16)),
      margin (scaled (themeToUse, 5)),
      backgroundColour (themeToUse.getColour ("backcolor-alternative")),
      labelColour (themeToUse.getColour ("fontcolor-main-enabled")),
      titleColour (themeToUse.getColour ("TEXTCOLOR_ENABLED")),
      markerColour (themeToUse.getColour ("THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED"))
{
    const int entryMode = selection != nullptr ? selection->mode : 1;
    // Cells are pairs of track and pattern, both counted from 1. Index 0 stands for a header,
    // which is never filled.
    auto isFilled = [this] (int i, int j)
    {
        if (selection == nullptr || i == 0 || j == 0)
            return false;
        return std::find (selection->cells.begin(), selection->cells.end(), std::make_pair (i, j)) != selection->cells.end();
    };

    // Row 0 and column 0 are the headers. The buttons are stored row by row, so with 17 columns
    // the cell of track 2 and pattern 3 has index 2 * 17 + 3 = 37.
    for (int i = 0; i <= numTracks; ++i)
    {
        for (int j = 0; j <= numPatterns; ++j)
        {
            auto button = std::make_unique<ActionButton> (*theme, *skin, i, j, isFilled (i, j));
            auto& b = *button;
            gridButtons.push_back (std::move (button));

            // The current track counts from 0 and the pattern from 1. Track 0 and pattern 3 thus
            // mean cell (1, 3), at index 20. The button is already in the vector here, so the last
            // index is its own.
            if (j == currentPattern && i == currentTrack + 1)
            {
                b.setVisible (false);
                currentIndex = (int)gridButtons.size() - 1;
                // Skips handlers and styling, so this button isn't added to the popup; it only
                // keeps its cell and gives the marker its position.
                continue;
            }

            const juce::String text = i == 0 && j == 0 ? juce::String ("all")
                                    : j == 0           ? juce::String (i)
                                    : i == 0           ? juce::String (j)
                                                       : juce::String();
            b.onClick = [this, &b] { placeClick (b); };
            if (i != 0 && j != 0)
            {
                b.onDoubleClick = [this, &b] (const juce::MouseEvent&) { pickOneTarget (b); };
                styleCell (*this, b, text, b.filled, true);
            }
            else
            {
                styleHeader (*this, b, text, j == currentPattern || i == currentTrack + 1);
            }
        }
    }

    // The size is the same in both modes, at scale 1 it is 414 by 222. It must be set before the
    // copy button is placed, which is aligned to the right edge through getWidth.
    setSize (headerWidth + 17 * columnWidth + 16 * gap + 2 * margin, headerHeight + 9 * rowHeight + 8 * gap + 2 * margin);

    auto s = [this] (float v) { return scaled (*theme, v); };
    toButton = std::make_unique<UIBorderButton> ("copyTo", *theme, *skin, "THEME_FONT_DEFAULT", true);
    toButton->setBounds (s (66) + margin, margin, s (36), s (18));
    fromButton = std::make_unique<UIBorderButton> ("copyFrom", *theme, *skin, "THEME_FONT_DEFAULT", true);
    fromButton->setBounds (toButton->getRight() + s (4), toButton->getY(), toButton->getWidth(), toButton->getHeight());
    styleToFrom (*this, *toButton, "to");
    styleToFrom (*this, *fromButton, "from");
    for (auto* b : { toButton.get(), fromButton.get() })
        b->onStateChange = [this] { setMode (isToOn() ? 1 : 2); };

    copyButton = std::make_unique<UIBorderButton> ("copy", *theme, *skin, "THEME_FONT_DEFAULT", false);
    copyButton->setBounds (getWidth() - (s (44) + margin), toButton->getY(), s (44), s (20));
    styleCopy (*this, *copyButton);
    copyButton->onClick = [this] { copyChosen(); };

    // Comes last because it runs setMode at once, and that needs the copy button.
    setOn (entryMode == 1 ? *toButton : *fromButton, true);
    resized();
}

PopupContentCopyAutomation::~PopupContentCopyAutomation()
{
    for (auto* b : { toButton.get(), fromButton.get() })
        b->onStateChange = nullptr;
}

void PopupContentCopyAutomation::setMode (int newMode)
{
    // The radio buttons report more than mode switches, and one switch can be reported by both of
    // them.
    if (newMode == mode)
        return;
    mode = newMode;
    const bool on = mode == 1;

    for (auto& b : gridButtons)
    {
        // Cells toggle in "to" mode and, in "from" mode, can be clicked only when filled. The
        // corner button disappears in "from" mode, while the row and column headers stay visible
        // as labels but are disabled.
        if (b->track != 0 && b->pattern != 0)
        {
            b->setClickingTogglesState (on);
            b->setEnabled (on || b->filled);
        }
        else if (b->track == 0 && b->pattern == 0)
        {
            b->setVisible (on);
        }
        else
        {
            b->setEnabled (on);
        }
    }
    copyButton->setVisible (on);
}

// Switches the group on if at least one of its cells is off, otherwise off. The decision needs a
// pass of its own: made while switching, it would depend on cells already changed. Headers are
// filtered out here, so inGroup sees only cells.
void PopupContentCopyAutomation::switchCells (const std::function<bool (const ActionButton&)>& inGroup)
{
    // The hidden button of the current place takes part like any other.
    bool anyOff = false;
    for (auto& b : gridButtons)
        if (b->track != 0 && b->pattern != 0 && inGroup (*b) && ! b->getToggleState())
            anyOff = true;

    for (auto& b : gridButtons)
        if (b->track != 0 && b->pattern != 0 && inGroup (*b))
            setOn (*b, anyOff);
}

// Serves cells and headers alike. setOn also fires the click handler of each cell it changes, so
// switchCells leads back into this method; those calls end at the return for cells in "to" mode.
void PopupContentCopyAutomation::placeClick (ActionButton& button)
{
    const int i = button.track, j = button.pattern;

    if (i != 0 && j != 0)
    {
        if (isToOn())
            return; // the click only toggles the cell
        selection->mode = 2;
        selection->cells = { { i, j } };
        if (closeBox)
            closeBox();
        return;
    }

    if (! isToOn())
        return;

    // The corner takes the whole grid, a header in the top row its pattern's column, and one at
    // the left its track's row.
    if (i == 0 && j == 0)
        switchCells ([] (const ActionButton&) { return true; });
    else if (i == 0)
        switchCells ([j] (const ActionButton& b) { return b.pattern == j; });
    else
        switchCells ([i] (const ActionButton& b) { return b.track == i; });
}

void PopupContentCopyAutomation::pickOneTarget (ActionButton& button)
{
    if (! isToOn())
        return;
    // Forces the cell on after the toggling by the two single clicks; the click handler this may
    // trigger returns at once in "to" mode. The result is this one cell, whatever else was on.
    setOn (button, true);
    selection->mode = 1;
    selection->cells = { { button.track, button.pattern } };
    if (closeBox)
        closeBox();
}

void PopupContentCopyAutomation::copyChosen()
{
    selection->mode = isToOn() ? 1 : 2;
    selection->cells.clear();
    for (size_t index = 0; index < gridButtons.size(); ++index)
    {
        const auto& b = *gridButtons[index];
        // The index test is needed because switchCells can switch the hidden current cell on;
        // without it a track could be copied onto itself. The cells are stored track by track,
        // with patterns ascending.
        if (b.track != 0 && b.pattern != 0 && (int)index != currentIndex && b.getToggleState())
            selection->cells.push_back ({ b.track, b.pattern });
    }
    if (closeBox)
        closeBox();
}

void PopupContentCopyAutomation::resized()
{
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    for (int j = 0; j <= numPatterns; ++j)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));
    for (int i = 0; i <= numTracks; ++i)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));
    grid.columnGap = juce::Grid::Px (gap);
    grid.rowGap = juce::Grid::Px (gap);
    // The button of the current place must be among the items, or each later button would move up
    // by one cell.
    for (auto& b : gridButtons)
        grid.items.add (juce::GridItem (*b));
    grid.performLayout ({ margin + headerWidth, margin + headerHeight, 17 * columnWidth + 16 * gap, 9 * rowHeight + 8 * gap });
}

void PopupContentCopyAutomation::paint (juce::Graphics& g)
{
    auto s = [this] (float v) { return scaled (*theme, v); };
    g.fillAll (backgroundColour);
    const auto font = theme->getFont ("THEME_FONT_DEFAULT_BOLDED");
    g.setFont (font);

    g.setColour (titleColour);
    g.drawText ("copy track", s (10), s (5), s (60), s (18), juce::Justification::centredLeft, false);

    g.setColour (labelColour);
    g.drawText ("pattern", s (187), s (15), s (60), s (20), juce::Justification::centred, false);

    {
        // Reads upwards along the left edge.
        const juce::String text ("automation track");
        // After a quarter turn anticlockwise around this point, which is also the text box's top
        // left corner, the text runs upwards from it and the box's height extends to the right.
        // The saved state ends with the block, so the marker below is drawn unrotated.
        const juce::Point<float> pivot ((float)s (5), (float)s (175));
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, pivot.x, pivot.y));
        // The width is rounded up with one pixel to spare, so that rounding doesn't make the text
        // end in an ellipsis.
        g.drawText (text, s (5), s (175), (int)std::ceil (font.getStringWidthFloat (text)) + 1, s (20),
                    juce::Justification::centred, true);
    }

    if (currentIndex >= 0)
    {
        const auto centre = gridButtons[(size_t)currentIndex]->getBounds().getCentre().toFloat();
        g.setColour (markerColour);
        g.fillEllipse (juce::Rectangle<float> ((float)s (6), (float)s (6)).withCentre (centre));
    }
}

//==============================================================================
PopupListModel::ListItem::ListItem (Theme& themeToUse, SkinDrawables& skinToUse, PopupListRow* rowToShow, int index,
                                    bool withCheckBox)
    : rowIndex (index),
      theme (&themeToUse),
      skin (&skinToUse),
      row (rowToShow),
      showCheckBox (withCheckBox),
      hoverColour (themeToUse.getColour ("fontcolor-main-disabled").withAlpha ((juce::uint8)102)),
      textColour (themeToUse.getColour ("TEXTCOLOR_ENABLED")),
      accentColour (themeToUse.getColour ("ACCENTCOLOR_1_ENABLED"))
{
}

void PopupListModel::ListItem::paint (juce::Graphics& g)
{
    if (hover)
        g.fillAll (hoverColour);

    const float scale = theme->getScale();
    int x = 0, w = getWidth();
    const int h = getHeight();

    // The check box gets a square column at the left. In a row of 100 by 20 at scale 1 the column
    // is 20 wide, the box spans 4 to 16, and after a gap of 4 the text starts at 24 with a width
    // of 76. The column stays reserved even when the image isn't valid.
    if (showCheckBox && row != nullptr)
    {
        const int side = juce::jmin (w, h);
        const auto& image = skin->getImage (row->checked ? "CHECKBOX_CHECKED" : "CHECKBOX_UNCHECKED_ENABLED", { 0, 0, 12, 12 });
        const auto box = juce::Rectangle<float> (12.0f * scale, 12.0f * scale).withCentre ({ (float)side / 2.0f, (float)h / 2.0f });
        if (image.isValid())
            g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
        x += side;
        w -= side;
    }

    // The limit keeps the text width from going below zero in a very narrow row.
    const int gapWidth = juce::jmin (w, (int)(4.0f * scale));
    x += gapWidth;
    w -= gapWidth;

    if (row != nullptr)
    {
        g.setFont (theme->getFont ("THEME_FONT_DEFAULT"));
        g.setColour (row->accent ? accentColour : textColour);
        g.drawText (row->text, x, 0, w, h, juce::Justification::centredLeft, true);
    }
}

void PopupListModel::ListItem::mouseEnter (const juce::MouseEvent&)
{
    if (! hover)
    {
        hover = true;
        repaint();
    }
}

void PopupListModel::ListItem::mouseExit (const juce::MouseEvent&)
{
    if (hover)
    {
        hover = false;
        repaint();
    }
}

void PopupListModel::ListItem::mouseUp (const juce::MouseEvent&)
{
    // The click handler may lead to this item being deleted, so it is checked before it is touched
    // again.
    juce::Component::SafePointer<ListItem> self (this);
    if (onClick)
        onClick();
    if (self != nullptr)
        repaint();
}

// Paints only the ground under the row; text, check box and hover colour come from the ListItem on
// top.
void PopupListModel::paintListBoxItem (int, juce::Graphics& g, int, int, bool)
{
    g.fillAll (juce::Colour (rowBackgroundColour));
}

juce::Component* PopupListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // A list box also asks for rows past the end to fill its visible area; these get no component.
    if (row < 0 || row >= rowCount || rows == nullptr || row >= (int)rows->size())
    {
        delete existing; // the list box hands the component over and keeps what we return
        return nullptr;
    }

    // The list box recycles components while scrolling, so both index and pointer are renewed. The
    // pointer leads into the rows vector: after a change that moves its elements, the items must
    // be refreshed before they paint again.
    if (auto* item = dynamic_cast<ListItem*> (existing))
    {
        item->rowIndex = row;
        item->row = &(*rows)[(size_t)row];
        item->repaint();
        return item;
    }

    delete existing;
    auto* item = new ListItem (*theme, *skin, &(*rows)[(size_t)row], row, multiSelect);
    // The item is captured rather than the row number: an item made for row 2 that now shows row 9
    // reports 9.
    item->onClick = [this, item] { rowClicked (*item); };
    return item;
}

void PopupListModel::rowClicked (ListItem& item)
{
    // The vector may have become shorter since the item was last refreshed, so the index is
    // checked again at the click.
    if (rows == nullptr || item.rowIndex < 0 || item.rowIndex >= (int)rows->size())
        return;

    auto& r = (*rows)[(size_t)item.rowIndex];
    if (multiSelect)
    {
        r.checked = ! r.checked;
    }
    else if (! r.checked)
    {
        // The loop clears the clicked row too, so its own flag is set afterwards. In single choice
        // a click on the checked row leaves it checked, yet onRowClicked is still called below.
        for (auto& other : *rows)
            other.checked = false;
        r.checked = true;
    }

    if (onRowClicked)
        onRowClicked (item.rowIndex);
}
} // namespace varnix

#pragma once

#include "widgets/PopupBox.h"
#include "widgets/UIBorderButton.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace varnix
{
/** Where a pattern-level (or step) copy goes: mode 1 copies to the numbers, mode 2 from the
    one number. On entry the numbers list the ones that hold data (drawn filled). Owned by
    the launcher; written only when the user makes a choice. */
struct PatternCopySelection
{
    int mode = 1;
    juce::Array<int> numbers;
};

/** The same for automation tracks, with (track 1-8, pattern 1-16) places. */
struct AutomationCopySelection
{
    int mode = 1;
    std::vector<std::pair<int, int>> cells;
};

/** Sixteen numbered buttons in a 4 × 4 grid under a "to" / "from" switch. In "to" (mode 1)
    any number of targets are switched on and "copy" confirms, or a double click picks one;
    in "from" (mode 2) one click on a source closes at once. The current number has no
    button. */
class PopupContentCopyPattern : public juce::Component, public PopupBoxHandler
{
public:
    class ActionButton : public UIBorderButton
    {
    public:
        ActionButton (Theme& theme, SkinDrawables& skin, int numberToShow, bool isFilled)
            : UIBorderButton ({}, theme, skin, "THEME_FONT_DEFAULT", false), number (numberToShow), filled (isFilled)
        {
        }
        ~ActionButton() override = default;

        int number;
        bool filled;
    };

    PopupContentCopyPattern (Theme& theme, SkinDrawables& skin, const juce::String& caption, int currentNumber,
                             PatternCopySelection* selection, const juce::String& kindWord, bool allowEmptySources);
    ~PopupContentCopyPattern() override;

    void setMode (int mode);
    void resized() override;
    void paint (juce::Graphics&) override;

    /** The content size for a mode at the current UI scale (125 × 181 or 205 at 1.0). */
    juce::Point<int> getSizeForMode (int mode) const;

    UIBorderButton& getToButton() noexcept { return *toButton; }
    UIBorderButton& getFromButton() noexcept { return *fromButton; }
    UIBorderButton& getCopyButton() noexcept { return *copyButton; }
    UIBorderButton& getAllButton() noexcept { return *allButton; }
    ActionButton& getNumberButton (int number) noexcept { return *numberButtons[(size_t)(number - 1)]; }

private:
    void pickSource (ActionButton&);
    void pickOneTarget (ActionButton&);
    void copyChosen();
    void toggleAll();
    bool isToOn() const { return toButton->getToggleState(); }

    Theme* theme;
    SkinDrawables* skin;
    int currentNumber;
    PatternCopySelection* selection;
    juce::String caption, kindWord;
    bool allowEmptySources;
    int buttonHeight, buttonWidth, gap, gridTop, extraWidth, bottomRowHeight, margin;
    static constexpr int columns = 4;
    int currentIndex = -1;
    int mode = 0;
    juce::Colour backgroundColour, labelColour, titleColour, markerColour;
    std::unique_ptr<UIBorderButton> toButton, fromButton, copyButton, allButton;
    std::vector<std::unique_ptr<ActionButton>> numberButtons;

    JUCE_DECLARE_NON_COPYABLE (PopupContentCopyPattern)
};

/** A grid of 8 automation tracks × 16 patterns with track, pattern and "all" headers that
    switch whole rows, columns or the grid in "to" mode. The current place has no button. */
class PopupContentCopyAutomation : public juce::Component, public PopupBoxHandler
{
public:
    class ActionButton : public UIBorderButton
    {
    public:
        ActionButton (Theme& theme, SkinDrawables& skin, int trackToShow, int patternToShow, bool isFilled)
            : UIBorderButton ({}, theme, skin, "THEME_FONT_DEFAULT", false),
              track (trackToShow),
              pattern (patternToShow),
              filled (isFilled)
        {
        }
        ~ActionButton() override = default;

        int track;   // 0: the header row
        int pattern; // 0: the header column
        bool filled;
    };

    static constexpr int numTracks = 8;
    static constexpr int numPatterns = 16;

    PopupContentCopyAutomation (Theme& theme, SkinDrawables& skin, int currentPattern, int currentTrack,
                                AutomationCopySelection* selection);
    ~PopupContentCopyAutomation() override;

    void setMode (int mode);
    void resized() override;
    void paint (juce::Graphics&) override;

    UIBorderButton& getToButton() noexcept { return *toButton; }
    UIBorderButton& getFromButton() noexcept { return *fromButton; }
    UIBorderButton& getCopyButton() noexcept { return *copyButton; }
    /** Track 0 is the header row, pattern 0 the header column; (0, 0) is "all". */
    ActionButton& getGridButton (int track, int pattern) noexcept
    {
        return *gridButtons[(size_t)(track * (numPatterns + 1) + pattern)];
    }

private:
    void placeClick (ActionButton&);
    void pickOneTarget (ActionButton&);
    void copyChosen();
    void switchCells (const std::function<bool (const ActionButton&)>& inGroup);
    bool isToOn() const { return toButton->getToggleState(); }

    Theme* theme;
    SkinDrawables* skin;
    int currentPattern, currentTrack;
    AutomationCopySelection* selection;
    int rowHeight, columnWidth, gap, headerHeight, headerWidth, margin;
    juce::Colour backgroundColour, labelColour, titleColour, markerColour;
    std::unique_ptr<UIBorderButton> toButton, fromButton, copyButton;
    int currentIndex = -1;
    int mode = 0;
    std::vector<std::unique_ptr<ActionButton>> gridButtons;

    JUCE_DECLARE_NON_COPYABLE (PopupContentCopyAutomation)
};

/** A row of a popup check list. */
struct PopupListRow
{
    int id = 0;
    juce::String text;
    bool checked = false;
    bool accent = false; // drawn in the accent colour
};

/** A list of rows with an optional check box each, for a juce::ListBox in a popup. The rows
    belong to the owner, which fills the fields when it builds the model. */
class PopupListModel : public juce::ListBoxModel
{
public:
    class ListItem : public juce::Component
    {
    public:
        ListItem (Theme& theme, SkinDrawables& skin, PopupListRow* row, int rowIndex, bool showCheckBox);

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        std::function<void()> onClick;
        int rowIndex;
        bool hover = false;
        Theme* theme;
        SkinDrawables* skin;
        PopupListRow* row;
        bool showCheckBox;
        juce::Colour hoverColour, textColour, accentColour;
    };

    int getNumRows() override { return rowCount; }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    std::function<void (int)> onRowClicked;
    Theme* theme = nullptr;
    SkinDrawables* skin = nullptr;
    std::vector<PopupListRow>* rows = nullptr;
    int rowCount = 0;
    bool multiSelect = false;
    juce::uint32 rowBackgroundColour = 0;

private:
    void rowClicked (ListItem& item);
};
} // namespace varnix

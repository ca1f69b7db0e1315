#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/CopyPopups.h"
#include "widgets/PopupBox.h"
#include "widgets/UIBorderButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace varnix
{
/** The step list through which the chord editor copies a chord to other steps ("copy to:",
    a check box per row, a header box that ticks all rows and a "copy" button) or takes one
    from another step ("copy from:", a click on a row chooses it and closes the popup).

    The opener and the content share the rows: the opener reads their ticks in its close
    callback, the content ticks them in place and draws them for as long as it is shown,
    which can be a moment longer than the opener lives (a box closes through a posted
    call). Shown in a PopupBox, which owns it. */
class PopupContentCopy : public juce::Component, public PopupBoxHandler
{
public:
    /** The select-all check box in the title bar. */
    class Header : public juce::Component
    {
    public:
        Header (Theme& theme, SkinDrawables& skin);

        void paint (juce::Graphics& g) override;
        void mouseUp (const juce::MouseEvent& e) override;

        /** The skin image the box shows for the current flags. */
        juce::String getImageName() const;

        std::function<void (bool)> onCheckAll;
        Theme* theme;
        SkinDrawables* skin;
        bool anyChecked = false;
        bool anyUnchecked = false;
    };

    PopupContentCopy (Theme& theme, SkinDrawables& skin, std::shared_ptr<std::vector<PopupListRow>> rows,
                      const juce::String& title, bool multiSelect);
    ~PopupContentCopy() override;

    void paint (juce::Graphics& g) override;
    void updateHeader();

    /** The shared look of the "copy" button and of the chord editor's "to" and "from". */
    static void styleCopyButton (juce::Component& parent, UIBorderButton& button);

    Header* getHeader() const noexcept { return header.get(); }
    juce::ListBox& getListBox() const noexcept { return *listBox; }
    UIBorderButton* getActionButton() const noexcept { return actionButton.get(); }
    PopupListModel& getModel() const noexcept { return *model; }
    const std::vector<PopupListRow>& getRows() const noexcept { return *rows; }

private:
    Theme* theme;
    SkinDrawables* skin;
    const std::shared_ptr<std::vector<PopupListRow>> rows;
    const bool multiSelect;
    const int rowHeight, width, headerHeight, footerHeight, height, checkColumnWidth;
    const float lineWidth;
    const juce::String title;
    // The model outlives the list box that draws from it.
    std::unique_ptr<PopupListModel> model;
    std::unique_ptr<Header> header;
    std::unique_ptr<juce::ListBox> listBox;
    std::unique_ptr<UIBorderButton> actionButton;
    juce::Colour backColour, foundationColour, textColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupContentCopy)
};
} // namespace varnix

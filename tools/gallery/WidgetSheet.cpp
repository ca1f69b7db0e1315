#include "WidgetSheet.h"

#include "widgets/UIBorderButton.h"
#include "widgets/UIFader.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIPoti.h"
#include "widgets/UIScale.h"
#include "widgets/UITextButton.h"

#include <functional>

using namespace varnix;

namespace
{
constexpr int sheetMargin = 16;
constexpr int nameWidth = 190;
constexpr int lookCount = 4;
const char* const lookNames[lookCount] = { "active", "inactive", "highlighted", "pressed" };

/** One row of the sheet: a name, the design size of a cell, and how to draw a look. */
struct Row
{
    juce::String name;
    juce::Point<int> designSize;
    std::function<void (juce::Graphics&, juce::Rectangle<int>, int look)> draw;
};

void drawComponent (juce::Graphics& g, juce::Component& c, juce::Rectangle<int> cell)
{
    juce::Graphics::ScopedSaveState state (g);
    const auto at = c.getBounds().withCentre (cell.getCentre());
    g.reduceClipRegion (at);
    g.setOrigin (at.getPosition());
    c.paintEntireComponent (g, true);
}

/** Puts a component into one of the four looks: inactive is the UI state, highlighted the
    mouse over it, pressed the mouse down on it (or its value shown as pressed). */
template <typename Widget> void setLook (Widget& widget, int look)
{
    widget.setUIState (look != 1);

    if constexpr (std::is_base_of_v<juce::Button, Widget>)
        widget.setState (look == 2   ? juce::Button::buttonOver
                         : look == 3 ? juce::Button::buttonDown
                                     : juce::Button::buttonNormal);
}
} // namespace

juce::Image widgetSheet (Theme& theme, SkinDrawables& skin, float scale)
{
    LookAndFeelBase base (&skin, &theme);
    LookAndFeelUIFader faderLook (&skin, &theme);
    LookAndFeelUIPoti potiLook (&skin, &theme);
    LookAndFeelUIPotiPure pureLook (&skin, &theme);
    LookAndFeelUIPotiRootNote rootNoteLook (&skin, &theme);
    const auto lookAndFeels = { &base, (LookAndFeelBase*)&faderLook, (LookAndFeelBase*)&potiLook,
                                (LookAndFeelBase*)&pureLook, (LookAndFeelBase*)&rootNoteLook };
    applyUIScale (scale, skin, lookAndFeels, theme, nullptr);

    const auto scaled = [scale] (int w, int h)
    { return juce::Rectangle<int> ((int)std::ceil ((float)w * scale), (int)std::ceil ((float)h * scale)); };

    // Widgets, built as their owners in the editor build them.
    UITextButton plus ("uiPlus", theme, skin, "THEME_FONT_DEFAULT");
    plus.setImages ("BUTTON_PLUS_ENABLED", "BUTTON_PLUS_DISABLED", "BUTTON_PLUS_ENABLED_CLICKED");
    plus.setDrawableBounds ({ 0, 0, 18, 18 });
    plus.setBounds (scaled (18, 18));

    UITextButton info ("uiInfo", theme, skin, "THEME_FONT_DEFAULT");
    info.setImages ("button_info_normal", "button_info_normal", "button_info_selected");
    info.setDrawableBounds ({ 0, 0, 18, 18 });
    info.setBounds (scaled (18, 18));

    UITextButton captioned ("uiCopy", theme, skin, "THEME_FONT_SMALL");
    captioned.setImages ("BUTTON_LEFT20_ENABLED", "BUTTON_LEFT20_DISABLED", "BUTTON_LEFT20_ENABLED_CLICKED");
    captioned.setDrawableBounds ({ 0, 0, 20, 20 });
    captioned.setBounds (scaled (20, 20));

    UIImageButton lock ("uiLock", theme, skin, { 0, 0, 14, 14 }, true, juce::RectanglePlacement::centred);
    lock.setImages ("BUTTON_LOCK_OFF", "BUTTON_LOCK_OFF_DISABLED", "BUTTON_LOCK_ON",
                    "BUTTON_LOCK_ON_DISABLED");
    lock.setBounds (scaled (14, 14));

    UIImageButton retrigger ("uiRetrigger", theme, skin, { 0, 0, 18, 18 }, true,
                             juce::RectanglePlacement::centred);
    retrigger.setImages ("BUTTON_RETRIGGER_OFF_ENABLED", "BUTTON_RETRIGGER_OFF_DISABLED",
                         "BUTTON_RETRIGGER_SEQ_ENABLED", "BUTTON_RETRIGGER_SEQ_DISABLED");
    retrigger.setBounds (scaled (18, 18));

    UIBorderButton slot ("uiSlot", theme, skin, "THEME_FONT_DEFAULT", true);
    slot.setTexts ("pattern 1", "pattern 1");
    slot.setBackgroundColourKeys ("backcolor-main", "backcolor-main", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                  "THEME_CONTROL_BORDERCOLOR_DISABLED");
    slot.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                              "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    slot.setTextColourKeys ("TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED", "fontcolor-main-inverted-enabled",
                            "fontcolor-main-inverted-disabled");
    slot.setBounds (scaled (80, 20));

    UIValueLabel label ("uiValue", &theme, &skin, 4, "THEME_FONT_DEFAULT");
    label.setColours ("VALUE_MAIN_BACKCOLOR_ENABLED", "VALUE_MAIN_BACKCOLOR_DISABLED",
                      "VALUE_MAIN_FONTCOLOR_ENABLED", "VALUE_MAIN_FONTCOLOR_DISABLED",
                      "VALUE_MAIN_FONTCOLOR_CONTRAST");
    label.enablePlusSign();
    label.setBounds (scaled (48, 16));

    UIValueLabel faderLabel ("uiPitchValue", &theme, &skin, 1, "THEME_FONT_DEFAULT");
    faderLabel.setColours ("VALUE_MAIN_BACKCOLOR_ENABLED", "VALUE_MAIN_BACKCOLOR_DISABLED",
                           "VALUE_MAIN_FONTCOLOR_ENABLED", "VALUE_MAIN_FONTCOLOR_DISABLED",
                           "VALUE_MAIN_FONTCOLOR_CONTRAST");
    UIFader pitch ("uiPitch", "slider_thumb_pitch_enabled", "slider_thumb_pitch_disabled", { 0, 0, 24, 16 },
                   24, 0, &faderLabel);
    pitch.setLookAndFeel (&faderLook);
    pitch.setTrackColours (theme.getColour ("fader-trackcolor-enabled"),
                           theme.getColour ("fader-trackcolor-disabled"),
                           theme.getColour ("THEME_FADER_TRACKCOLOR_VERTICAL_ENABLED"),
                           theme.getColour ("THEME_FADER_TRACKCOLOR_VERTICAL_DISABLED"));
    pitch.setRange (0.0, 12.0, 1.0);
    pitch.setValue (7.0);
    pitch.setBounds (scaled (24, 110));

    UIFader swing ("uiSwing", "slider_thumb_small_enabled", "slider_thumb_small_disabled", { 0, 0, 14, 20 },
                   20, 1, nullptr);
    swing.setLookAndFeel (&faderLook);
    swing.setTrackColours (theme.getColour ("fader-trackcolor-enabled"),
                           theme.getColour ("fader-trackcolor-disabled"),
                           theme.getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_ENABLED"),
                           theme.getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_DISABLED"));
    swing.setRange (0.0, 100.0, 1.0);
    swing.setValue (30.0);
    swing.setBounds (scaled (120, 20));

    const auto makePot = [&] (const juce::String& name, int size, int arc, int inset, int marker, bool text,
                              juce::LookAndFeel& lookAndFeel)
    {
        auto pot = std::make_unique<UIPoti> (
            name, &theme, "THEME_FILE_POTI" + juce::String (size == 36 ? 32 : size) + "_ENABLED",
            "THEME_FILE_POTI" + juce::String (size) + "_DISABLED", "ACCENTCOLOR_1_ENABLED",
            "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED_GRADIENT", "ACCENTCOLOR_1_DISABLED_GRADIENT",
            arc, inset, marker, text, "THEME_FONT_SMALL");
        pot->setLookAndFeel (&lookAndFeel);
        pot->setLayoutSize (size, size);
        pot->setBounds (scaled (size, size));
        return pot;
    };
    auto settingsPot = makePot ("uiPot", 40, 4, 5, 4, false, potiLook);
    settingsPot->setRange (0.0, 127.0, 1.0);
    settingsPot->setValue (90.0);
    auto stepPot = makePot ("uiStepPot", 36, 2, 0, 0, true, pureLook);
    stepPot->setRange (0.0, 100.0, 1.0);
    stepPot->setValue (40.0);
    auto textPot = makePot ("uiTextPot", 40, 4, 5, 4, true, potiLook);
    textPot->setRange (-1.0, 127.0, 1.0);
    textPot->valueTextMode = 2;
    textPot->setValue (-1.0);
    auto rootPot = makePot ("uiRootNote", 48, 4, 5, 4, false, rootNoteLook);
    rootPot->setLayoutSize (46, 46);
    rootPot->setBounds (scaled (46, 46));
    rootPot->setRange (0.0, 127.0, 1.0);

    juce::Component
        parent; // a disabled parent gives the framework's disabled state where a widget has no UI state
    juce::Label plainLabel ("label", "steps 16");
    plainLabel.setLookAndFeel (&base);
    plainLabel.setColour (juce::Label::textColourId, theme.getColour ("TEXTCOLOR_ENABLED"));
    plainLabel.setColour (juce::Label::outlineColourId,
                          theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    plainLabel.setBounds (scaled (80, 20));
    parent.addChildComponent (plainLabel);

    juce::TableHeaderComponent header;
    header.setLookAndFeel (&base);
    header.addColumn ("device", 1, (int)(70 * scale));
    header.addColumn ("channel", 2, (int)(70 * scale));
    header.setColour (juce::TableHeaderComponent::backgroundColourId,
                      theme.getColour ("TABLE_HEADER_BACKCOLOR"));
    header.setColour (juce::TableHeaderComponent::textColourId, theme.getColour ("TABLE_HEADER_FONTCOLOR"));
    header.setColour (juce::TableHeaderComponent::outlineColourId,
                      theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    header.setBounds (scaled (140, 20));

    const auto paintWidget = [] (juce::Component& c)
    { return [&c] (juce::Graphics& g, juce::Rectangle<int> cell, int) { drawComponent (g, c, cell); }; };

    std::vector<Row> rows;
    const auto addButtonRow = [&] (const juce::String& name, auto& button, juce::Point<int> size)
    {
        rows.push_back ({ name, size,
                          [&button] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
                          {
                              setLook (button, look);
                              button.setToggleState (look == 3, juce::dontSendNotification);
                              drawComponent (g, button, cell);
                          } });
    };
    addButtonRow ("UITextButton (plus)", plus, { 60, 30 });
    addButtonRow ("UITextButton (info)", info, { 60, 30 });
    addButtonRow ("UITextButton (arrow)", captioned, { 60, 30 });
    addButtonRow ("UIImageButton (lock)", lock, { 60, 30 });
    addButtonRow ("UIImageButton (retrigger)", retrigger, { 60, 30 });
    addButtonRow ("UIBorderButton", slot, { 110, 30 });

    rows.push_back ({ "UIValueLabel (%, +)",
                      { 80, 26 },
                      [&] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
                      {
                          label.setHighlighted (look == 2);
                          parent.addChildComponent (label);
                          parent.setEnabled (look != 1);
                          label.setValue (look == 3 ? -5 : 75);
                          drawComponent (g, label, cell);
                          parent.removeChildComponent (&label);
                          parent.setEnabled (true);
                      } });

    const auto addSliderRow = [&] (const juce::String& name, juce::Slider& slider, auto& widget,
                                   juce::Point<int> size, std::function<void (int)> pressed)
    {
        rows.push_back ({ name, size,
                          [&, pressed] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
                          {
                              setLook (widget, look);
                              pressed (look);
                              drawComponent (g, slider, cell);
                          } });
    };
    addSliderRow ("UIFader (pitch)", pitch, pitch, { 60, 130 },
                  [&] (int look) { pitch.setValue (look == 3 ? 12.0 : 7.0); });
    addSliderRow ("UIFader (swing)", swing, swing, { 150, 30 },
                  [&] (int look) { swing.setValue (look == 3 ? 100.0 : 30.0); });
    addSliderRow ("UIPoti", *settingsPot, *settingsPot, { 60, 56 },
                  [&] (int look) { settingsPot->setValue (look == 3 ? 127.0 : 90.0); });
    addSliderRow ("UIPoti pure, value text", *stepPot, *stepPot, { 60, 56 },
                  [&] (int look) { stepPot->setValue (look == 3 ? 100.0 : 40.0); });
    addSliderRow ("UIPoti text mode 2", *textPot, *textPot, { 60, 56 },
                  [&] (int look) { textPot->setValue (look == 3 ? 64.0 : -1.0); });
    addSliderRow ("UIPoti root note", *rootPot, *rootPot, { 60, 60 },
                  [&] (int look) {
                      rootPot->setValue (look == 0 ? 60.0 : look == 1 ? 61.0 : look == 2 ? 0.0 : 70.0);
                  });

    rows.push_back (
        { "popup menu items",
          { 130, 70 },
          [&] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
          {
              const auto width = (int)(120 * scale), item = (int)(20 * scale), separator = (int)(8 * scale);
              auto area =
                  juce::Rectangle<int> (width, 2 * item + separator + 2).withCentre (cell.getCentre());
              juce::Graphics::ScopedSaveState state (g);
              g.reduceClipRegion (area);
              g.setOrigin (area.getPosition());
              base.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
              const auto active = look != 1;
              base.drawPopupMenuItem (g, { 1, 1, width - 2, item }, false, active, look == 2 || look == 3,
                                      look == 3, false, "1/16", {}, nullptr, nullptr);
              base.drawPopupMenuItem (g, { 1, 1 + item, width - 2, separator }, true, true, false, false,
                                      false, {}, {}, nullptr, nullptr);
              base.drawPopupMenuItem (g, { 1, 1 + item + separator, width - 2, item }, false, active, false,
                                      true, look == 2, "1/8 ticked", {}, nullptr, nullptr);
          } });

    rows.push_back ({ "label",
                      { 100, 30 },
                      [&] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
                      {
                          parent.setEnabled (look != 1);
                          drawComponent (g, plainLabel, cell);
                          parent.setEnabled (true);
                      } });
    rows.push_back ({ "table header",
                      { 160, 30 },
                      [&] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
                      {
                          header.setSortColumnId (look >= 2 ? 1 : 0, look == 2);
                          drawComponent (g, header, cell);
                      } });
    rows.push_back (
        { "scroll bar",
          { 40, 90 },
          [&] (juce::Graphics& g, juce::Rectangle<int> cell, int look)
          {
              juce::ScrollBar bar (true);
              const auto width = base.getDefaultScrollbarWidth();
              const auto area = juce::Rectangle<int> (width, (int)(80 * scale)).withCentre (cell.getCentre());
              g.setColour (theme.getColour ("backcolor-alternative"));
              g.fillRect (area);
              base.drawScrollbar (g, bar, area.getX(), area.getY(), area.getWidth(), area.getHeight(), true,
                                  area.getY() + (int)(20 * scale), (int)(30 * scale), look == 2, look == 3);
          } });
    juce::ignoreUnused (paintWidget);

    // The sheet: a name column, then one column per look.
    int cellWidth = 0;
    for (const auto& row : rows)
        cellWidth = juce::jmax (cellWidth, (int)std::ceil ((float)row.designSize.x * scale) + 16);
    const int headerHeight = 24;
    int height = sheetMargin * 2 + headerHeight;
    for (const auto& row : rows)
        height += (int)std::ceil ((float)row.designSize.y * scale) + 10;

    juce::Image sheet (juce::Image::ARGB, sheetMargin * 2 + nameWidth + lookCount * cellWidth, height, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (theme.getColour ("backcolor-main"));
        g.setFont (juce::Font (13.0f));
        g.setColour (theme.getColour ("TEXTCOLOR_ENABLED"));
        g.drawText ("scale " + juce::String (scale, 1), sheetMargin, sheetMargin, nameWidth, headerHeight,
                    juce::Justification::centredLeft);
        for (int look = 0; look < lookCount; ++look)
            g.drawText (lookNames[look], sheetMargin + nameWidth + look * cellWidth, sheetMargin, cellWidth,
                        headerHeight, juce::Justification::centred);

        int y = sheetMargin + headerHeight;
        for (auto& row : rows)
        {
            const auto rowHeight = (int)std::ceil ((float)row.designSize.y * scale) + 10;
            g.setColour (theme.getColour ("backcolor-alternative"));
            g.drawHorizontalLine (y, (float)sheetMargin, (float)(sheet.getWidth() - sheetMargin));
            g.setColour (theme.getColour ("TEXTCOLOR_ENABLED"));
            g.setFont (juce::Font (13.0f));
            g.drawText (row.name, sheetMargin, y, nameWidth, rowHeight, juce::Justification::centredLeft);

            for (int look = 0; look < lookCount; ++look)
                row.draw (g, { sheetMargin + nameWidth + look * cellWidth, y, cellWidth, rowHeight }, look);

            y += rowHeight;
        }
    }

    for (juce::Component* c :
         std::initializer_list<juce::Component*> { &pitch, &swing, settingsPot.get(), stepPot.get(),
                                                   textPot.get(), rootPot.get(), &plainLabel, &header })
        c->setLookAndFeel (nullptr);

    applyUIScale (1.0f, skin, lookAndFeels, theme, nullptr);
    return sheet;
}

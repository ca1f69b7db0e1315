#include "WidgetSheets.h"

#include "widgets/CopyPopups.h"
#include "widgets/LookAndFeelUIChordButton.h"
#include "widgets/UICaption.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIDialog.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UINoteLength.h"
#include "widgets/UIScale.h"
#include "widgets/UITextBox.h"

namespace varnix::gallery
{
namespace
{
    constexpr int margin = 12;

    /** A stand-in for the editor: its background, with the widgets as children. */
    struct Page : juce::Component
    {
        explicit Page (Theme& t) : theme (t) {}
        void paint (juce::Graphics& g) override
        {
            g.fillAll (theme.getColour ("backcolor-main"));
            g.setColour (theme.getColour ("TEXTCOLOR_DISABLED"));
            g.setFont (theme.getFont ("THEME_FONT_SMALL"));
            for (const auto& [area, text] : labels)
                g.drawText (text, area, juce::Justification::centredLeft, true);
        }

        void label (juce::Rectangle<int> area, const juce::String& text) { labels.push_back ({ area, text }); }

        Theme& theme;
        std::vector<std::pair<juce::Rectangle<int>, juce::String>> labels;
    };

    /** The shared look-and-feels at the sheet's scale, as an editor would set them. */
    struct Looks
    {
        Looks (Theme& theme, SkinDrawables& skin, float scale)
            : base (&skin, &theme), editLabel (&skin, &theme), chordButton (&skin, &theme), skinRef (skin), themeRef (theme)
        {
            applyUIScale (scale, skin, { &base, &editLabel, &chordButton }, theme, nullptr);
        }
        ~Looks() { applyUIScale (1.0f, skinRef, { &base, &editLabel, &chordButton }, themeRef, nullptr); }

        LookAndFeelBase base;
        LookAndFeelUIEditLabel editLabel;
        LookAndFeelUIChordButton chordButton;
        SkinDrawables& skinRef;
        Theme& themeRef;
    };

    juce::Rectangle<int> scaled (juce::Rectangle<int> r, float s)
    {
        return { (int) ((float) r.getX() * s), (int) ((float) r.getY() * s), (int) ((float) r.getWidth() * s),
                 (int) ((float) r.getHeight() * s) };
    }
} // namespace

juce::Image widgetSheet (Theme& theme, SkinDrawables& skin, float scale)
{
    Looks looks (theme, skin, scale);
    Page page (theme);
    page.setSize ((int) (660 * scale), (int) (420 * scale));
    std::vector<std::unique_ptr<juce::Component>> owned;
    auto add = [&] (juce::Component* c, juce::Rectangle<int> unscaled) -> juce::Component&
    {
        owned.emplace_back (c);
        page.addAndMakeVisible (c);
        c->setBounds (scaled (unscaled, scale));
        return *c;
    };
    auto caption = [&] (int x, int y, const juce::String& text) { page.label (scaled ({ x, y, 420, 14 }, scale), text); };

    // Combo boxes: active, inactive, nothing selected.
    caption (10, 8, "combo box: active, inactive, nothing selected");
    const char* items[] = { "1/16", "1/8t", "" };
    for (int i = 0; i < 3; ++i)
    {
        auto* box = new UIComboBox ("uiCombo");
        box->setLookAndFeel (&looks.base);
        box->setLayoutSize (90, 20);
        box->addItem ("1/16", 5);
        box->addItem ("1/8t", 14);
        box->setTextWhenNothingSelected ("choose");
        if (i < 2)
            box->setSelectedId (i == 0 ? 5 : 14, juce::dontSendNotification);
        add (box, { 10 + i * 100, 24, 90, 20 });
        box->setUIState (i != 1);
        juce::ignoreUnused (items);
    }

    // Edit labels: active, inactive, highlighted, being edited.
    caption (10, 56, "edit label: active, inactive, highlighted, editing");
    for (int i = 0; i < 4; ++i)
    {
        auto* label = new UIEditLabel ("uiEdit", &theme, "THEME_FONT_DEFAULT");
        label->setLookAndFeel (&looks.editLabel);
        label->setFont (theme.getFont ("THEME_FONT_DEFAULT"));
        label->setText (juce::String (74 + i), juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (true, true, false);
        add (label, { 10 + i * 70, 72, 60, 20 });
        if (i == 1)
            label->setUIState (false);
        if (i == 2)
            label->setHighlighted (true);
        if (i == 3)
            label->showEditor();
    }

    // Note length: a plain length, and "Custom" with its two fields.
    caption (10, 104, "note length: 1/16, custom 3/4 with its numerator open, with seq.");
    static const juce::Identifier length ("notelength"), numerator ("notelengthnumerator"), denominator ("notelengthdenominator");
    static juce::ValueTree plainState ("vt"), customState ("vt"), sequenceState ("vt");
    plainState.setProperty (length, 5, nullptr);
    customState.setProperty (length, 17, nullptr);
    customState.setProperty (numerator, 3, nullptr);
    customState.setProperty (denominator, 4, nullptr);
    sequenceState.setProperty (length, 100, nullptr);
    juce::ValueTree* states[] = { &plainState, &customState, &sequenceState };
    for (int i = 0; i < 3; ++i)
    {
        auto* selector = new UINoteLength ("uiNoteLengthEditor", theme, looks.editLabel, *states[i], nullptr, length,
                                           numerator, denominator, { 0, 0, 90, 20 }, i == 2);
        // As the editor colours them: accent text, and outlines that close the fields into
        // one box with a shared line between numerator and denominator.
        UIEditLabel::ColourKeys keys;
        keys[4] = "ACCENTCOLOR_2_ENABLED";
        keys[5] = "ACCENTCOLOR_2_DISABLED_COLORED";
        keys[11] = "THEME_CONTROL_BORDERCOLOR_ENABLED";
        keys[12] = "THEME_CONTROL_BORDERCOLOR_DISABLED";
        selector->setLabelColours (keys);
        add (selector, { 10 + i * 100, 120, 90, 20 });
        // An open field keeps the closed one's alignment and font (its outline shows while
        // it has the keys, which a sheet drawn without a window cannot give it).
        if (i == 1)
            selector->getNumeratorLabel().showEditor();
    }

    // Chord tiles.
    caption (10, 152, "chord buttons: normal, selected, inactive, selected inactive");
    const char* chords[] = { "+3", "+5", "-2", "+7" };
    for (int i = 0; i < 4; ++i)
    {
        auto* tile = new UIChordButton ("uiChord");
        tile->setLookAndFeel (&looks.chordButton);
        tile->setButtonText (chords[i]);
        tile->setToggleState (i % 2 == 1, juce::dontSendNotification);
        add (tile, { 10 + i * 40, 168, 34, 20 });
        tile->setUIState (i < 2);
    }

    // Captions and a text box.
    caption (10, 200, "captions: active, inactive, alternate; text box");
    for (int i = 0; i < 3; ++i)
    {
        auto* text = new UICaption ("uiCaption", theme, "velocity", juce::Justification::centredLeft, "THEME_FONT_DEFAULT",
                                    "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED");
        add (text, { 10 + i * 70, 216, 64, 18 });
        text->setUIState (i != 1);
        text->alternate = i == 2;
    }
    auto* textBox = new UITextBox ("uiText", theme, "THEME_FONT_DEFAULT");
    add (textBox, { 230, 216, 200, 40 });
    textBox->setMultiLine (true);
    textBox->setText ("Cutoff frequency\nResonance");
    textBox->setColour (juce::TextEditor::backgroundColourId, theme.getColour ("backcolor-alternative"));
    textBox->setColour (juce::TextEditor::textColourId, theme.getColour ("TEXTCOLOR_ENABLED"));
    textBox->setColour (juce::TextEditor::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));

    // A dialog in a small editor of its own.
    caption (10, 262, "dialog (default look, reduced)");
    struct SmallDialog : UIDialog
    {
        using UIDialog::UIDialog;
        int getDialogWidth() override { return 300; }
        int getDialogHeight() override { return 110; }
        int getDialogX() override { return (int) (20 * getScale()); }
        int getDialogY() override { return (int) (12 * getScale()); }
    };
    auto* dialog = new SmallDialog ("dialogGallery", theme, skin, nullptr, {});
    add (dialog, { 0, 268, 660, 140 });

    auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    for (auto& c : owned)
        if (auto* label = dynamic_cast<juce::Label*> (c.get()))
            label->hideEditor (true);
    for (auto& c : owned)
        c->setLookAndFeel (nullptr);
    // Children of the note length selectors hold the look-and-feel too.
    owned.clear();
    return image;
}

juce::Image popupSheet (Theme& theme, SkinDrawables& skin, float scale)
{
    Looks looks (theme, skin, scale);
    Page page (theme);
    page.setSize ((int) (1010 * scale), (int) (520 * scale));

    PatternCopySelection toSelection { 1, { 1, 2, 7 } }, fromSelection { 2, { 1, 2, 7 } }, stepSelection { 2, {} };
    AutomationCopySelection automationTo { 1, { { 1, 5 }, { 2, 5 }, { 3, 9 } } }, automationFrom { 2, { { 1, 5 }, { 2, 5 }, { 3, 9 } } };

    std::vector<std::unique_ptr<juce::Component>> contents;
    std::vector<std::unique_ptr<PopupBox>> boxes;
    auto place = [&] (juce::Component* content, juce::Point<int> unscaledAnchor, const juce::String& text)
    {
        contents.emplace_back (content);
        const auto anchor = scaled ({ unscaledAnchor.x, unscaledAnchor.y, 0, 0 }, scale).getPosition();
        page.label ({ anchor.x, anchor.y - (int) (16 * scale), (int) (300 * scale), (int) (14 * scale) }, text);
        boxes.push_back (std::make_unique<PopupBox> (*content, juce::Rectangle<int> (anchor.x, anchor.y, 0, 0), &page,
                                                     juce::Colour(), theme.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"),
                                                     scale, 4.0f * scale, scale));
    };

    place (new PopupContentCopyPattern (theme, skin, "pattern 3", 3, &toSelection, "pattern", false), { 10, 24 },
           "pattern copy: to (1, 2, 7 filled)");
    place (new PopupContentCopyPattern (theme, skin, "pattern 3", 3, &fromSelection, "pattern", false), { 170, 24 },
           "pattern copy: from");
    place (new PopupContentCopyPattern (theme, skin, "step 4", 4, &stepSelection, "step", true), { 330, 24 },
           "step copy: from");
    place (new PopupContentCopyAutomation (theme, skin, 5, 0, &automationTo), { 500, 24 }, "automation copy: to");
    place (new PopupContentCopyAutomation (theme, skin, 5, 0, &automationFrom), { 500, 284 }, "automation copy: from");

    // The check list as the chord editor's copy popup shows it.
    static std::vector<PopupListRow> rows { { 1, "step 1", false, false }, { 2, "step 2", true, false },
                                            { 3, "step 3", true, true },   { 4, "step 4", false, false } };
    PopupListModel model;
    model.theme = &theme;
    model.skin = &skin;
    model.rows = &rows;
    model.rowCount = (int) rows.size();
    model.multiSelect = true;
    model.rowBackgroundColour = theme.getColour ("backcolor-alternative").getARGB();
    auto* list = new juce::ListBox ("uiList", &model);
    list->setRowHeight ((int) (20 * scale));
    list->setColour (juce::ListBox::backgroundColourId, theme.getColour ("backcolor-alternative"));
    list->setSize ((int) (120 * scale), (int) (84 * scale));
    list->setLookAndFeel (&looks.base);
    place (list, { 10, 270 }, "check list (multi-select; row 3 accent)");
    list->updateContent();
    if (auto* item = dynamic_cast<PopupListModel::ListItem*> (list->getComponentForRowNumber (1)))
        item->hover = true;

    auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    list->setLookAndFeel (nullptr);
    boxes.clear();
    contents.clear();
    return image;
}

juce::Image messageBoxSheet (Theme& theme, SkinDrawables& skin, float scale)
{
    Looks looks (theme, skin, scale);
    struct Case
    {
        int type, icon, width;
        const char *title, *text;
    };
    const Case cases[] = {
        { 0, 1, 300, "Information", "The pattern was copied to 3 other patterns." },
        { 1, 2, 400, "Render mode", "Changing the render mode needs the editor to be opened again.\nClose it now?" },
        { 2, 4, 450, "Save changes?", "Pattern 3 has changes that are not saved. Save them before switching to pattern 4?" },
        { 3, 4, 450, "Save changes?", "Pattern 3 has changes.\n\nYes saves them, No discards them, Cancel stays on pattern 3." },
        { 4, 3, 500, "Database", "The settings database could not be written (disk full?)." },
        { 0, 0, 300, "", "A notice without title and icon." },
    };

    const int cellHeight = (int) (190 * scale);
    const int width = (int) (640 * scale);
    juce::Image sheet (juce::Image::ARGB, width, cellHeight * (int) std::size (cases), true);
    juce::Graphics g (sheet);

    int y = 0;
    for (const auto& c : cases)
    {
        Page parent (theme);
        parent.setSize (width, cellHeight);
        parent.label ({ (int) (8 * scale), (int) (4 * scale), (int) (300 * scale), (int) (14 * scale) },
                      "type " + juce::String (c.type) + ", icon " + juce::String (c.icon) + ", width " + juce::String (c.width));
        UIMessageBox box (&parent, theme, skin, c.text, c.title, c.icon, c.type, c.width);
        box.show();
        g.drawImageAt (parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f), 0, y);
        y += cellHeight;
    }
    juce::ignoreUnused (margin);
    return sheet;
}
} // namespace varnix::gallery

// The combo box as the base look-and-feel draws it, the edit label's colour slots and input
// rules, its look-and-feel, the scaled caret and the chord-button look.

#include "WidgetTestSupport.h"

#include "widgets/LookAndFeelUIChordButton.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIEditLabel.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Adds the edit-label and chord-button looks to those of the base fixture. The tests change the
// scale through setAllScales, which hands the skin, the theme and all the looks to one
// applyUIScale call, so text, borders and images agree on the scale.
class SecondHalfWidgetTest : public WidgetTest
{
protected:
    SecondHalfWidgetTest()
        : editLook (std::make_unique<LookAndFeelUIEditLabel> (skin.get(), &theme)),
          chordLook (std::make_unique<LookAndFeelUIChordButton> (skin.get(), &theme))
    {
    }

    // The body runs before the members are destroyed, so the looks in the list still exist when
    // the scale is reset.
    ~SecondHalfWidgetTest() override
    {
        // Scale back to 1.0 through every look-and-feel, as an editor would.
        setAllScales (1.0f);
    }

    // A new look in this fixture has to join the list, or it is not told of the scale.
    void setAllScales (float scale)
    {
        applyUIScale (scale, *skin, { base.get(), faderLook.get(), potiLook.get(), pureLook.get(), rootNoteLook.get(),
                                      editLook.get(), chordLook.get() },
                      theme, nullptr);
    }

    std::unique_ptr<LookAndFeelUIEditLabel> editLook;
    std::unique_ptr<LookAndFeelUIChordButton> chordLook;
};

using ComboBoxTest = SecondHalfWidgetTest;
using EditLabelTest = SecondHalfWidgetTest;
using ChordButtonTest = SecondHalfWidgetTest;

/** A combo box drawn by the base look-and-feel, with a layout size of its own. */
struct Box
{
    Box (LookAndFeelBase& look, int width, int height) : box ("uiTestBox")
    {
        box.setLookAndFeel (&look);
        // The layout size is in design pixels and separate from the bounds: at scale 1.5 a 100 ×
        // 20 layout goes with bounds of 150 × 30.
        box.setLayoutSize (width, height);
        box.addItem ("1/16", 5);
        // juce keeps id 0 for "nothing selected", so the item needs another id.
        box.setSelectedId (5, juce::dontSendNotification);
    }
    // Detaches the look, which the fixture owns, before the box is destroyed.
    ~Box() { box.setLookAndFeel (nullptr); }

    UIComboBox box;
};

// juce::ComboBox does not hand out its text label, so the first juce::Label among the children is
// taken. If there is none, the exception fails the test, as there is nothing a reference could
// point to.
juce::Label& textLabelOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("combo box without its text label");
}
} // namespace

TEST_F (ComboBoxTest, TheArrowFillsTheRightSquareAndTheTextEndsWhereItBegins)
{
    Box b (*base, 100, 20);
    b.box.setBounds (0, 0, 100, 20);

    // The arrow square is as wide as the box is high and begins at 100 − 20 = 80. With an inset of
    // 2 on each side the text gets 80 − 4 = 76 by 20 − 4 = 16.
    EXPECT_EQ (textLabelOf (b.box).getBounds(), juce::Rectangle<int> (2, 2, 76, 16));

    const auto image = renderAndSave (b.box);
    const auto& arrow = skin->getImage ("DROPDOWN20_BUTTON_ENABLED", { 0, 0, 20, 20 });
    ASSERT_TRUE (arrow.isValid());
    int same = 0, differentFromParent = 0;
    // Leaves out the outer ring of the square, where the box's border is drawn, so 18 × 18 = 324
    // pixels are compared.
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 19; ++x)
        {
            if (near (image.getPixelAt (80 + x, y), arrow.getPixelAt (x, y), 8))
                ++same;
            // Counts nearly opaque pixels of the arrow image itself, whatever the variable's name
            // suggests. Without it, an empty image would match an empty box.
            if (arrow.getPixelAt (x, y).getAlpha() > 200)
                ++differentFromParent;
        }
    EXPECT_GT (differentFromParent, 10) << "the arrow image draws something";
    // 324 × 9 / 10 is 291 in whole numbers, so at least 292 pixels must match.
    EXPECT_GT (same, 18 * 18 * 9 / 10) << "the arrow image fills (80, 0, 20, 20)";

    // Border in the enabled border colour, and the transparent fill lets the parent show.
    EXPECT_TRUE (near (image.getPixelAt (40, 0), colour ("THEME_CONTROL_BORDERCOLOR_ENABLED")));
    EXPECT_EQ (image.getPixelAt (40, 10).getAlpha(), 0) << "nothing is drawn between border and text";
}

TEST_F (ComboBoxTest, AtScaleOneAndAHalfTheInsetIsThreeAndTheBorderOneAndAHalf)
{
    // Scaled before the box exists, so its first layout already uses 1.5.
    setAllScales (1.5f);
    Box b (*base, 100, 20);
    b.box.setBounds (0, 0, 150, 30);

    // The inset is 2 × 1.5 = 3 and the arrow begins at 150 − 30 = 120, which leaves 120 − 6 = 114
    // by 30 − 6 = 24.
    EXPECT_EQ (textLabelOf (b.box).getBounds(), juce::Rectangle<int> (3, 3, 114, 24));

    const auto image = renderAndSave (b.box);
    const auto border = colour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
    EXPECT_TRUE (near (image.getPixelAt (60, 0), border));
    // A border of 1.5 pixels fills row 0, half of row 1 and nothing of row 2. Half coverage of an
    // opaque colour gives an alpha near 128, well above the bound of 60.
    EXPECT_GT (image.getPixelAt (60, 1).getAlpha(), 60) << "half of the second row is border";
    EXPECT_EQ (image.getPixelAt (60, 2).getAlpha(), 0);
}

TEST_F (ComboBoxTest, ABoxNarrowerThanHighGetsAFullWidthArrowAndNoText)
{
    // A square as high as the box would be 30 wide and begin at 20 − 30 = −10, so no room is left
    // for the text and its label must end up with width 0.
    Box b (*base, 20, 30);
    b.box.setBounds (0, 0, 20, 30);
    EXPECT_EQ (textLabelOf (b.box).getWidth(), 0);
}

TEST_F (ComboBoxTest, AnInactiveBoxUsesTheDisabledColoursAndStillOpensItsList)
{
    Box b (*base, 100, 20);
    b.box.setBounds (0, 0, 100, 20);
    // Two colours that cannot be confused, so the fill tells which of the two members was used.
    b.box.backgroundColour = juce::Colours::red;
    b.box.backgroundDisabledColour = juce::Colours::blue;

    auto image = renderComponent (b.box);
    // The alpha is made full on the rendered side, so the check is about the colour and not the
    // opacity of the fill.
    EXPECT_EQ (image.getPixelAt (40, 10).withAlpha ((juce::uint8) 255), juce::Colours::red);
    EXPECT_EQ (textLabelOf (b.box).findColour (juce::Label::textColourId), colour ("combobox-fontcolor-enabled"));

    b.box.setUIState (false);
    image = renderAndSave (b.box);
    EXPECT_EQ (image.getPixelAt (40, 10).withAlpha ((juce::uint8) 255), juce::Colours::blue);
    EXPECT_TRUE (near (image.getPixelAt (40, 0), colour ("THEME_CONTROL_BORDERCOLOR_DISABLED")));
    EXPECT_EQ (textLabelOf (b.box).findColour (juce::Label::textColourId), colour ("combobox-fontcolor-disabled"));
    // juce looks at this flag before it opens the list on a mouse press, so a box that is merely
    // inactive still responds.
    EXPECT_TRUE (b.box.isEnabled());
    EXPECT_FALSE (b.box.isUIStateActive());

    // Disabling the box (the framework flag) also gives the inactive look.
    b.box.setUIState (true);
    // The UI state was just set to true, so the false below comes from the framework flag: a box
    // counts as active when both are set.
    b.box.setEnabled (false);
    EXPECT_FALSE (b.box.isUIStateActive());
}

TEST_F (ComboBoxTest, TheTextForNoSelectionIsDrawnInTheComboTextColour)
{
    Box b (*base, 100, 20);
    b.box.setBounds (0, 0, 100, 20);
    // Id 0 clears the selection, which makes the box show its substitute text.
    b.box.setSelectedId (0, juce::dontSendNotification);
    b.box.setTextWhenNothingSelected ("WWWWWW");
    const auto image = renderAndSave (b.box);

    const auto text = colour ("combobox-fontcolor-enabled");
    int inked = 0;
    // Rows 2 to 17 and columns 2 to 77 are the text label's area, so neither the border nor the
    // arrow is counted.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 78; ++x)
            if (near (image.getPixelAt (x, y), text, 40))
                ++inked;
    EXPECT_GT (inked, 10);
}

//==============================================================================
TEST_F (EditLabelTest, ColoursFollowTheUIStateAndTheHighlight)
{
    UIEditLabel label ("uiEdit", &theme, "THEME_FONT_DEFAULT");
    // Ties a juce colour id to its theme key in each UI state. Two equal keys mean that the state
    // must not change that colour.
    struct Expectation
    {
        int id;
        const char* activeKey;
        const char* inactiveKey;
    };
    const Expectation table[] = {
        { juce::Label::backgroundColourId, "backcolor-main", "backcolor-main" },
        { juce::Label::outlineColourId, "THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT" },
        { juce::Label::textColourId, "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED" },
        { juce::Label::textWhenEditingColourId, "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED" },
        { juce::Label::outlineWhenEditingColourId, "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED" },
        { juce::TextEditor::highlightColourId, "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED" },
        { juce::CaretComponent::caretColourId, "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED_COLORED" },
    };

    // The second true checks the way back: the active colours must return after the inactive ones.
    for (bool active : { true, false, true })
    {
        label.setUIState (active);
        EXPECT_TRUE (label.isEnabled());
        for (const auto& e : table)
            EXPECT_EQ (label.findColour (e.id), colour (active ? e.activeKey : e.inactiveKey))
                << "colour id " << juce::String::toHexString (e.id) << (active ? " active" : " inactive");
    }

    // The highlight is set before the loop, so its text colour must survive each setUIState call
    // and win in both states.
    label.setHighlighted (true);
    for (bool active : { true, false })
    {
        label.setUIState (active);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), colour ("TEXTCOLOR_CONTRAST"));
    }
}

TEST_F (EditLabelTest, SetColoursReplacesOnlyTheSlotsGivenAKey)
{
    UIEditLabel label ("uiEdit", &theme, "THEME_FONT_DEFAULT");
    // Changed after the label was built, so a slot that shows 112233 must have read its key again
    // in setColours.
    theme.setValue ("backcolor-main", "112233");
    UIEditLabel::ColourKeys keys;
    keys[2] = "ACCENTCOLOR_1_ENABLED"; // third argument: slot 2, background when editing (active)
    label.setColours (keys);

    EXPECT_EQ (label.getSlotColour (2), colour ("ACCENTCOLOR_1_ENABLED"));
    // The label is active, so slot 2 must also have reached the juce colour that is used for
    // drawing.
    EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId), colour ("ACCENTCOLOR_1_ENABLED"));
    // The other slots read their default keys again, with the theme as it is now.
    EXPECT_EQ (label.getSlotColour (0), juce::Colour (0xff112233));
    EXPECT_EQ (label.getSlotColour (3), juce::Colour (0xff112233));
    EXPECT_EQ (label.getSlotColour (17), colour ("ACCENTCOLOR_2_ENABLED"));

    // The caret's slot is the 18th argument.
    keys = {};
    keys[17] = "TEXTCOLOR_CONTRAST";
    // The keys were emptied first, so this call has two effects: slot 17 gets a new colour and
    // slot 2 goes back to its default.
    label.setColours (keys);
    EXPECT_EQ (label.findColour (juce::CaretComponent::caretColourId), colour ("TEXTCOLOR_CONTRAST"));
    EXPECT_EQ (label.getSlotColour (2), colour ("backcolor-main")) << "an empty key restores the default";
}

TEST_F (EditLabelTest, ARestrictionOfThreeDigitsRefusesALetterAndAFourthDigit)
{
    UIEditLabel label ("uiEdit", &theme, "THEME_FONT_DEFAULT");
    label.setLookAndFeel (editLook.get());
    label.setBounds (0, 0, 60, 20);
    // One click or a double click opens the editor; the last argument, false, keeps the text when
    // the focus is lost.
    label.setEditable (true, true, false);
    label.setInputRestrictions (3, "0123456789");
    bool editorShownHeard = false;
    // Set to show that it stays silent: code that waits for onEditorShow on this label would not
    // run.
    label.onEditorShow = [&] { editorShownHeard = true; };

    label.showEditor();
    // Null while no editor is open. The editor belongs to the label, so the pointer must not be
    // used after hideEditor.
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The digits 1, 2 and 3 are accepted, a and b are not in the allowed set, and 4 would be a
    // fourth character.
    typeText (*editor, "1a2b34");
    EXPECT_EQ (editor->getText(), "123");
    EXPECT_FALSE (editorShownHeard) << "the framework's notification is replaced";

    // False means that the typed text is kept, so the label takes over "123".
    label.hideEditor (false);
    EXPECT_EQ (label.getText(), "123");
    label.setLookAndFeel (nullptr);
}

TEST_F (EditLabelTest, TheCaretIsTwoDesignPixelsWideRoundedToEven)
{
    juce::Component owner;
    // Twice the scale, with halves going to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    // Ordinary rounding would give 3 at 1.25.
    const std::pair<float, int> cases[] = { { 1.0f, 2 }, { 1.25f, 2 }, { 1.5f, 3 }, { 1.75f, 4 }, { 2.0f, 4 } };
    for (const auto& [scale, width] : cases)
    {
        setAllScales (scale);
        // The look returns a raw pointer that the caller must delete.
        std::unique_ptr<juce::CaretComponent> caret (editLook->createCaretComponent (&owner));
        // The width of 1 passed in is replaced, while the position and the height are kept.
        caret->setCaretPosition ({ 5, 3, 1, 14 });
        EXPECT_EQ (caret->getBounds(), juce::Rectangle<int> (5, 3, width, 14)) << scale;
    }

    // A caret made before a scale change follows it at its next position.
    setAllScales (1.0f);
    std::unique_ptr<juce::CaretComponent> caret (editLook->createCaretComponent (&owner));
    setAllScales (1.5f);
    caret->setCaretPosition ({ 0, 0, 1, 10 });
    EXPECT_EQ (caret->getWidth(), 3);
    EXPECT_FALSE (caret->isVisible()) << "its owner has no keyboard focus";
}

TEST_F (EditLabelTest, OnlyAFocusedEditorHasAnOutlineAsThickAsTheScale)
{
    juce::TextEditor editor;
    // A strong colour, so an outline drawn by mistake would show up in the top row.
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::red);
    auto image = blankImage (40, 20);
    {
        // The Graphics object ends with the block, so the drawing is finished before pixels are
        // read.
        juce::Graphics g (image);
        editLook->drawTextEditorOutline (g, 40, 20, editor);
    }
    // Both corners and the middle of the top row must stay empty, since this editor has no focus.
    // The open-field test further down covers the focused case.
    for (int x : { 0, 20, 39 })
        EXPECT_EQ (image.getPixelAt (x, 0).getAlpha(), 0);
}

TEST_F (EditLabelTest, TheLabelIsDrawnInItsColoursAndHalfTransparentWhenDisabled)
{
    // The label gets a parent so that it can be disabled from above, without a change to its own
    // flag.
    juce::Component parent;
    parent.setSize (100, 30);
    UIEditLabel label ("uiEdit", &theme, "THEME_FONT_BIG");
    parent.addAndMakeVisible (label);
    label.setLookAndFeel (editLook.get());
    label.setBounds (0, 0, 100, 30);
    label.setText ("888", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);

    auto inkOf = [&] (const juce::Image& image)
    {
        // The strongest text pixel against the label's background.
        const auto ground = label.findColour (juce::Label::backgroundColourId);
        // Starts as the background, and the first pixel looked at replaces it because its distance
        // is above −1. Without text the result is therefore the background colour.
        juce::Colour best = ground;
        int bestDistance = -1;
        for (int y = 2; y < 28; ++y)
            for (int x = 30; x < 70; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The distance adds up the red and green differences; blue is not counted.
                const int d = std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen());
                if (d > bestDistance)
                {
                    bestDistance = d;
                    best = c;
                }
            }
        return best;
    };

    auto image = renderAndSave (label);
    EXPECT_TRUE (near (image.getPixelAt (0, 15), colour ("backcolor-main")));
    EXPECT_TRUE (near (inkOf (image), colour ("TEXTCOLOR_ENABLED"), 12));

    parent.setEnabled (false);
    image = renderComponent (label);
    const auto dimmed = inkOf (image);
    // Half alpha puts the text midway between text and background: a red of 200 over 40 would come
    // out near 120. A drop of more than 30 is required.
    EXPECT_LT (dimmed.getRed(), colour ("TEXTCOLOR_ENABLED").getRed() - 30) << "text at half alpha over the background";
    label.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (ChordButtonTest, TilesTakeTheFourStepChordColoursByToggleAndUIState)
{
    UIChordButton button ("uiChord");
    button.setLookAndFeel (chordLook.get());
    button.setBounds (0, 0, 30, 20);
    button.setButtonText ("+3");

    // One row for each mix of toggle and UI state. The same button is used throughout, so each
    // pass sets both flags.
    struct Case
    {
        bool selected, active;
        const char* backKey;
    };
    const Case cases[] = {
        { false, true, "step-chord-backcolor-normal-enabled" },
        { false, false, "step-chord-backcolor-normal-disabled" },
        { true, true, "step-chord-backcolor-selected-enabled" },
        { true, false, "step-chord-backcolor-selected-disabled" },
    };
    for (const auto& c : cases)
    {
        button.setToggleState (c.selected, juce::dontSendNotification);
        button.setUIState (c.active);
        const auto image = renderComponent (button);
        // Midway across but close to the top edge, to read the tile's colour away from the
        // caption.
        EXPECT_TRUE (near (image.getPixelAt (15, 2), colour (c.backKey))) << c.backKey;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
    }
    button.setLookAndFeel (nullptr);
}

TEST_F (ChordButtonTest, AtScaleOneAndAHalfTheCornerRadiusIsSix)
{
    setAllScales (1.5f);
    UIChordButton button ("uiChord");
    button.setLookAndFeel (chordLook.get());
    button.setBounds (0, 0, 40, 30);
    // At pixel (1, 1) the row's centre is 1.5, where radius 6 starts the curve 6 − √(36 − 20.25) =
    // 2.0 in, so the pixel is almost empty. Radius 4 would start at 0.9 and nearly fill it.
    const auto image = renderAndSave (button);

    // In the top row (centre 0.5) the curve of radius r starts r − √(r² − (r − 0.5)²) in:
    // 3.6 for 6, so pixel 3 is less than half covered; for 4 it would be 2.1 and pixel 3 full.
    EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 60);
    // The curve begins at 3.6, so about 0.4 of this pixel is covered, an alpha near 102 for an
    // opaque tile. Radius 4 would leave it full at 255.
    EXPECT_LT (image.getPixelAt (3, 0).getAlpha(), 160);
    EXPECT_GT (image.getPixelAt (6, 0).getAlpha(), 200) << "the straight edge starts after the radius";
    button.setLookAndFeel (nullptr);
}

//==============================================================================
class SharedLookAndFeelTest : public GuiProcessorTest
{
};

TEST_F (SharedLookAndFeelTest, TheProcessorBuildsTheEditLabelAndChordButtonLooksThatScaleWithTheOthers)
{
    auto& processor = makeProcessor();
    auto& editLook = processor.getLookAndFeelEditLabel();
    auto& chordLook = processor.getLookAndFeelChordButton();
    // The look must have taken its colours from the processor's own theme, without a call from the
    // test.
    EXPECT_EQ (chordLook.selectedDisabledColour, processor.getTheme().getColour ("step-chord-backcolor-selected-disabled"));

    applyUIScale (1.5f, processor.getSkinDrawables(),
                  { &processor.getLookAndFeelBase(), &processor.getLookAndFeelFader(), &processor.getLookAndFeelPoti(),
                    &processor.getLookAndFeelPotiPure(), &editLook, &chordLook },
                  processor.getTheme(), nullptr);
    EXPECT_EQ (editLook.getUIScale(), 1.5f);
    // The base size must stay unscaled, or a second change of scale would multiply the first: a
    // base of 12 gives 18 at 1.5, whatever the scale was before.
    EXPECT_EQ (chordLook.getMainFont().getHeight(), chordLook.getBaseFontSize() * 1.5f);

    juce::Component owner;
    std::unique_ptr<juce::CaretComponent> caret (editLook.createCaretComponent (&owner));
    caret->setCaretPosition ({ 0, 0, 1, 12 });
    // Two design pixels at 1.5 give 3, as for the look that the fixture builds itself.
    EXPECT_EQ (caret->getWidth(), 3);
}

//==============================================================================
// The open field

namespace
{
/** The first and last column of the row whose colour is far from the ground, inside the
    outline (two pixels in from each side). */
std::pair<int, int> inkColumns (const juce::Image& image, int row, juce::Colour ground)
{
    // Both stay at −1 when no pixel stands out, so a caller has to check first before it works out
    // a centre.
    int first = -1, last = -1;
    for (int x = 2; x < image.getWidth() - 2; ++x)
    {
        const auto c = image.getPixelAt (x, row);
        const int d = std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen())
                      + std::abs (c.getBlue() - ground.getBlue());
        // The sum of three channel differences runs from 0 to 765. A limit of 60 skips faint edge
        // pixels.
        if (d > 60)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return { first, last };
}
} // namespace

TEST_F (EditLabelTest, AnOpenFieldShowsItsOutlineAndKeepsItsAlignment)
{
    VARNIX_REQUIRE_DISPLAY();
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // Built at scale 1.0, as the editor builds its fields before its scale is known.
        setAllScales (1.0f);
        juce::Component parent;
        UIEditLabel label ("uiNumerator", &theme, "THEME_FONT_DEFAULT");
        label.setLookAndFeel (editLook.get());
        label.setEditable (true, true, false);
        // The font is taken at scale 1.0 and not set again, yet the open editor must have the
        // theme's scaled height, as checked below.
        label.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
        label.setJustificationType (juce::Justification::centred);
        label.setText ("1", juce::dontSendNotification);
        parent.addAndMakeVisible (label);

        setAllScales (scale);
        // A design size of 40 × 20 becomes 60 × 30 at 1.5 and 80 × 40 at 2.0.
        const int w = (int)(40.0f * scale), h = (int)(20.0f * scale);
        parent.setSize (w, h);
        label.setBounds (0, 0, w, h);

        // Declared after the parent and the label, so the window is gone before either of them is
        // destroyed.
        test::DesktopWindow window (parent);
        const auto closed = renderComponent (label);
        // Measured before the click, because the open field is compared with it. The middle row
        // runs through the digit.
        const auto closedInk = inkColumns (closed, h / 2, label.findColour (juce::Label::backgroundColourId));

        window.click ({ (float)w / 2.0f, (float)h / 2.0f });
        // Lets the opening of the editor and the change of focus take effect before they are
        // checked.
        ASSERT_TRUE (pumpMessages());
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->hasKeyboardFocus (true));
        EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (editor->getFont().getHeight(), theme.getFont ("THEME_FONT_DEFAULT").getHeight());

        const auto open = renderAndSave (label, 1.0f, "open-field-" + juce::String (scale));
        // The outline as thick as the scale, in the colour of an edited field.
        const auto outline = label.findColour (juce::Label::outlineWhenEditingColourId);
        EXPECT_TRUE (near (open.getPixelAt (0, h / 2), outline, 12));
        EXPECT_TRUE (near (open.getPixelAt (w - 1, h / 2), outline, 12));
        EXPECT_TRUE (near (open.getPixelAt (w / 2, 0), outline, 12));

        // The digit (with its selection) stays where the closed field drew it.
        const auto openInk = inkColumns (open, h / 2, editor->findColour (juce::TextEditor::backgroundColourId));
        // Guards the centres below: with −1 for a missing digit they would be meaningless.
        ASSERT_GE (closedInk.first, 0);
        ASSERT_GE (openInk.first, 0);
        // The whole-number midpoint: ink from column 17 to 22 has its centre at 19.
        const auto centre = [] (std::pair<int, int> ink) { return (ink.first + ink.second) / 2; };
        // The tolerance grows with the scale: 3 design pixels are 4.5 at 1.5. The next check
        // allows 4 design pixels from the field's middle, since the digit need not be exactly
        // centred.
        EXPECT_NEAR (centre (openInk), centre (closedInk), 3.0 * scale);
        EXPECT_NEAR (centre (openInk), w / 2, 4.0 * scale);

        // True discards the editor's text. The editor is closed first, while the look it was drawn
        // with is still set.
        label.hideEditor (true);
        label.setLookAndFeel (nullptr);
    }
}

/*
 * Builds, lays out and answers a question box laid over its parent. The constructor turns the type
 * code into captions and result codes and makes a button for each; a mouse release and the keys
 * both end in onResult with one of these codes. layoutContent measures the text and leaves its
 * results in box, textLayout and the button bounds, which paint relies on. It therefore has to run
 * again after a change of scale, which themeScaleChanged sees to, or of the parent's size, which
 * the owner must follow up.
 */
#include "widgets/UIMessageBox.h"

namespace varnix
{
namespace
{
    struct ButtonSpec
    {
        const char* caption;
        int result;
    };

    // The order matters twice: the first entry becomes the default answer and the leftmost button.
    // A type may have three entries at most, the size of the buttons array.
    std::vector<ButtonSpec> buttonsForType (int type)
    {
        switch (type)
        {
            case 1: return { { "Ok", UIMessageBox::resultOk }, { "Cancel", UIMessageBox::resultCancel } };
            case 2: return { { "Yes", UIMessageBox::resultYes }, { "No", UIMessageBox::resultNo } };
            case 3:
                return { { "Yes", UIMessageBox::resultYes },
                         { "No", UIMessageBox::resultNo },
                         { "Cancel", UIMessageBox::resultCancel } };
            case 4:
                return { { "Ignore", UIMessageBox::resultIgnore },
                         { "Retry", UIMessageBox::resultRetry },
                         { "Cancel", UIMessageBox::resultCancel } };
            // Every other type, the unused codes 5 to 7 included, is a plain notice: a box
            // without a way to answer it could never be closed.
            default: return { { "Ok", UIMessageBox::resultOk } };
        }
    }
} // namespace

// An empty name means there is no such icon; the constructor relies on this to turn an unknown
// number into 0.
juce::String UIMessageBox::getIconImageName (int icon)
{
    switch (icon)
    {
        case 1: return "THEME_FILE_MESSEGABOX_INFORMATION";
        case 2: return "THEME_FILE_MESSEGABOX_WARNING";
        case 3: return "THEME_FILE_MESSEGABOX_CRITICAL";
        case 4: return "THEME_FILE_MESSEGABOX_QUESTION";
        default: return {};
    }
}

UIMessageBox::UIMessageBox (juce::Component* parentToCover, Theme& themeToUse, SkinDrawables& skinToUse,
                            const juce::String& message, const juce::String& titleText, int iconNumber, int boxType,
                            int width)
    : parent (parentToCover),
      theme (&themeToUse),
      skin (&skinToUse),
      text (message),
      title (titleText),
      // An icon number without a picture shows none and takes no room.
      icon (getIconImageName (iconNumber).isNotEmpty() ? iconNumber : 0),
      type (boxType),
      textColour (themeToUse.getColour ("TEXTCOLOR_ENABLED")),
      titleColour (themeToUse.getColour ("ACCENTCOLOR_1_ENABLED")),
      topColour (themeToUse.getColour ("backcolor-alternative")),
      bottomColour (themeToUse.getColour ("backcolor-alternative-gradient")),
      textWidth (juce::jmax (0, width))
{
    const auto specs = buttonsForType (type);
    // Only the first buttonCount slots are filled and the others stay null, so every loop over the
    // buttons stops at buttonCount.
    buttonCount = (int)specs.size();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        buttons[i] = std::make_unique<UIBorderButton> ("messageBoxButton" + juce::String ((int)i + 1), *theme, *skin,
                                                       "THEME_FONT_DEFAULT", false);
        auto& button = *buttons[i];
        button.setComponentID (button.getName());
        styleButton (button, specs[i].caption, specs[i].result);

        // Copied for the lambda, because specs is gone once the constructor returns.
        const int result = specs[i].result;
        // On release, also outside the button: the press chose it.
        button.onMouseUp = [this, result] (const juce::MouseEvent&)
        {
            if (onResult)
                onResult (result); // may delete this box: nothing follows
        };
    }

    // The box answers Return and Escape itself; its buttons never take the keys.
    setWantsKeyboardFocus (true);

    layoutContent();
    theme->addListener (this);
}

UIMessageBox::~UIMessageBox()
{
    // The theme must still exist here, so it has to outlive the box.
    theme->removeListener (this);
    if (auto* p = getParentComponent())
        p->removeChildComponent (this);
}

UIBorderButton* UIMessageBox::getButton (int index) const
{
    return index >= 0 && index < buttonCount ? buttons[(size_t)index].get() : nullptr;
}

void UIMessageBox::styleButton (UIBorderButton& button, const juce::String& caption, int resultCode)
{
    addAndMakeVisible (button);
    button.setBorderWidth (1.0f);
    button.setClickingTogglesState (false);
    button.setTexts (caption, {});
    // The tag is where getDefaultResult and getCancelResult later read the button's answer from.
    button.setTag (resultCode);
    button.setBounds (0, 0, (int)scaled (buttonWidth), (int)scaled (buttonHeight));
    button.setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                    "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setTextColourKeys ("ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED", "ACCENTCOLOR_1_ENABLED",
                              "ACCENTCOLOR_1_DISABLED_COLORED");
}

void UIMessageBox::show()
{
    setVisible (true);
    if (parent != nullptr)
    {
        // Showing the box a second time only raises it. addChildComponent leaves visibility alone,
        // which is why it is set above.
        if (getParentComponent() != parent)
            parent->addChildComponent (this);
        toFront (false);
    }
    // Focus can only be taken by a component that is really on screen; under a hidden parent, or
    // with none, the box stays without the keys.
    if (isShowing())
        grabKeyboardFocus();
}

int UIMessageBox::getDefaultResult() const noexcept
{
    if (cancelIsDefault)
        return getCancelResult();
    return buttons[0]->tag;
}

int UIMessageBox::getCancelResult() const noexcept
{
    // Cancel is looked for among all the buttons before No is tried: Yes/No/Cancel gives
    // resultCancel (2), Yes/No gives resultNo (7).
    for (const auto wanted : { resultCancel, resultNo })
        for (int i = 0; i < buttonCount; ++i)
            if (buttons[(size_t)i]->tag == wanted)
                return wanted;
    // A plain notice: its only button closes it.
    return buttons[0]->tag;
}

bool UIMessageBox::answerKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Return or Escape with Shift, Ctrl or another modifier is not an answer and is passed on like
    // any other key.
    if (key.getModifiers().isAnyModifierKeyDown() || (code != juce::KeyPress::returnKey && code != juce::KeyPress::escapeKey))
        return false;

    // The result is worked out before the call, since the box's members may be gone after it. The
    // key counts as used even when onResult is empty.
    const auto result = code == juce::KeyPress::returnKey ? getDefaultResult() : getCancelResult();
    if (onResult)
        onResult (result); // may delete this box: nothing follows
    return true;
}

bool UIMessageBox::keyPressed (const juce::KeyPress& key)
{
    return answerKey (key);
}

bool UIMessageBox::hasTheKeys()
{
    // Looks at the focused component alone: focus on a child of a box does not count, and no focus
    // at all gives false.
    return dynamic_cast<UIMessageBox*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

// Searches direct children only and skips hidden boxes, so a box that was made but not shown is
// not found.
UIMessageBox* UIMessageBox::findOpenOn (const juce::Component& parent)
{
    // The last child is the topmost.
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<UIMessageBox*> (parent.getChildComponent (i)))
            if (box->isVisible())
                return box;
    return nullptr;
}

// Works from the outside in: cover the parent, wrap the text to learn its height, size and centre
// the box, then place the buttons. At scale 1, a text 300 wide and 40 high with icon and title
// gives a width of 300 + 28 + 46 = 374 and a height of 14 + 40 + 10 + 20 + 14 + 32 = 130; in an
// 800 by 600 parent the box starts at 213, 235.
void UIMessageBox::layoutContent()
{
    if (parent != nullptr)
        setBounds (parent->getLocalBounds());

    styledText = {};
    styledText.append (text, theme->getFont ("THEME_FONT_DEFAULT_CAPTION"), textColour);
    styledText.setJustification (juce::Justification::topLeft);
    styledText.setWordWrap (juce::AttributedString::byWord);
    styledText.setLineSpacing (0.0f);
    // The width is fixed and the height follows from the wrapping, so this must come before the
    // box height is added up.
    textLayout.createLayout (styledText, scaled (textWidth));
    const float textHeight = textLayout.getHeight();

    const int boxWidth = (int)(scaled (textWidth) + 2.0f * scaled (margin) + (icon != 0 ? scaled (iconColumn) : 0.0f));
    const int boxHeight = (int)(scaled (margin) + textHeight + scaled (textToButtons) + scaled (buttonHeight)
                                + scaled (margin) + (title.isNotEmpty() ? scaled (titleBlock) : 0.0f));
    box = { getWidth() / 2 - boxWidth / 2, getHeight() / 2 - boxHeight / 2, boxWidth, boxHeight };

    const int w = (int)scaled (buttonWidth), h = (int)scaled (buttonHeight);
    const int top = box.getBottom() - (int)scaled (margin) - h;
    int right = box.getRight() - (int)scaled (buttonGap);
    // Placed from the right edge inwards, last button first, which keeps the list's order from
    // left to right. With the box's right edge at 587 the last button spans 519 to 579 and the one
    // before it 451 to 511.
    for (int i = buttonCount; --i >= 0;)
    {
        buttons[(size_t)i]->setBounds (right - w, top, w, h);
        right -= w + (int)scaled (buttonGap);
    }
    repaint();
}

void UIMessageBox::paint (juce::Graphics& g)
{
    const float s = theme->getScale();
    juce::Path outline;
    outline.addRectangle (box);
    // The shadow goes first so that the box covers its inner part. Outside the box nothing is
    // painted, and the parent stays visible there.
    juce::DropShadow (juce::Colours::black, (int)(3.0f * s), { 0, (int)(2.0f * s) }).drawForPath (g, outline);

    g.setGradientFill (juce::ColourGradient::vertical (topColour, (float)box.getY(), bottomColour, (float)box.getBottom()));
    g.fillRect (box);

    // columnX and top act as a cursor: the icon moves the column right, the title moves the top
    // down, and the text lands where they end. These steps must match the sums in layoutContent,
    // or the text runs out of the box.
    const float originX = (float)box.getX() + scaled (margin);
    float top = (float)box.getY() + scaled (margin);
    float columnX = originX;

    if (icon != 0)
    {
        const auto& image = skin->getImage (getIconImageName (icon), { 0, 0, iconSize, iconSize });
        if (image.isValid())
            g.drawImage (image, { originX, top, scaled (iconSize), scaled (iconSize) }, juce::RectanglePlacement::stretchToFit);
        // The column moves even when the image is not valid, because layoutContent has reserved
        // the room by the icon number alone.
        columnX += scaled (iconColumn);
    }

    if (title.isNotEmpty())
    {
        const auto font = theme->getFont ("THEME_FONT_HEADER");
        g.setColour (titleColour);
        g.setFont (font);
        g.drawText (title, juce::Rectangle<float> (columnX, top, font.getStringWidthFloat (title), font.getHeight()),
                    juce::Justification::topLeft, true);
        // The underline sits 22 design pixels down and is 2 thick, so it ends inside the 32 of the
        // title block.
        g.fillRect (juce::Rectangle<float> (columnX, top + scaled (underlineOffset), scaled (150), scaled (2)));
        top += scaled (titleBlock);
    }

    textLayout.draw (g, { columnX, top, scaled (textWidth), textLayout.getHeight() });
}

// Text height and all pixel sizes depend on the scale, so everything is measured again. The new
// scale is read from the theme through scaled(), not from the argument.
void UIMessageBox::themeScaleChanged (const float&)
{
    for (int i = 0; i < buttonCount; ++i)
        buttons[(size_t)i]->setSize ((int)scaled (buttonWidth), (int)scaled (buttonHeight));
    layoutContent();
}
} // namespace varnix

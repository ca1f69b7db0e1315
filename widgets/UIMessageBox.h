#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/UIBorderButton.h"

#include <array>
#include <functional>
#include <memory>

namespace varnix
{
/** What the places that ask questions need to open a message box: the shared theme and skin
    images, and the component the box covers (the editor, once it is built). */
class MessageBoxContext
{
public:
    MessageBoxContext (Theme& theme, SkinDrawables& skin) : theme (&theme), skin (&skin) {}

    void setParent (juce::Component* component) { parent = component; }
    void clearParent() { parent = nullptr; }

    Theme* theme;
    SkinDrawables* skin;
    juce::Component* parent = nullptr;
};

/** The editor's themed question and notice box: a titled text with an optional icon and one
    to three buttons, drawn centred over the whole parent, which it covers so that no click
    reaches the editor while it is shown. The button pressed is reported as a result code
    through onResult; the box never closes itself: the owner deletes it, usually from inside
    onResult (the box touches nothing of itself after calling it).

    Types: 1 Ok/Cancel, 2 Yes/No, 3 Yes/No/Cancel, 4 Ignore/Retry/Cancel, any other Ok.
    Icons: 0 none, 1 information, 2 warning, 3 critical, 4 question.

    Keys: the shown box takes the keyboard focus. Return answers with the default button (the
    first: Ok, Yes or Ignore), Escape as the cancel button does (Cancel, else No, else the
    only Ok). Other keys go on to the window's shortcuts. A question whose answer cannot be
    undone makes its safe answer the default (setCancelAsDefault): then Return keeps the data
    as Escape does, and only a click confirms. */
class UIMessageBox : public juce::Component, public Theme::Listener
{
public:
    enum Result
    {
        resultOk = 1,
        resultCancel = 2,
        resultRetry = 4,
        resultIgnore = 5,
        resultYes = 6,
        resultNo = 7,
    };

    UIMessageBox (juce::Component* parent, Theme& theme, SkinDrawables& skin, const juce::String& text,
                  const juce::String& title, int icon, int type, int textWidth);
    ~UIMessageBox() override;

    std::function<void (int)> onResult;

    /** Makes the box visible as the parent's topmost child, with the keyboard focus. */
    void show();

    /** Return gives the cancel result too: for a question whose "yes" cannot be undone. */
    void setCancelAsDefault() noexcept { cancelIsDefault = true; }

    /** The result Return gives (the first button's, or the cancel result after
        setCancelAsDefault) and the one Escape gives. */
    int getDefaultResult() const noexcept;
    int getCancelResult() const noexcept;
    /** Answers Return or Escape without modifiers as described above; false for other keys.
        The answer may delete the box: nothing of it is touched afterwards. */
    bool answerKey (const juce::KeyPress& key);
    bool keyPressed (const juce::KeyPress& key) override;

    /** True while a box has the keyboard focus: a field that takes the keys by itself
        later (after a dialog's first paint) leaves them to the question. */
    static bool hasTheKeys();
    /** The topmost box shown on the component, null when none waits there. */
    static UIMessageBox* findOpenOn (const juce::Component& parent);
    void layoutContent();

    void paint (juce::Graphics&) override;
    void themeScaleChanged (const float& newScale) override;

    juce::Rectangle<int> getBoxBounds() const noexcept { return box; }
    int getButtonCount() const noexcept { return buttonCount; }
    UIBorderButton* getButton (int index) const;
    float getTextHeight() const noexcept { return textLayout.getHeight(); }
    const juce::String& getText() const noexcept { return text; }
    const juce::String& getTitle() const noexcept { return title; }
    int getIcon() const noexcept { return icon; }
    int getType() const noexcept { return type; }

    static juce::String getIconImageName (int icon);

private:
    void styleButton (UIBorderButton& button, const juce::String& caption, int resultCode);
    float scaled (int value) const { return (float)value * theme->getScale(); }

    juce::Component* parent;
    Theme* theme;
    SkinDrawables* skin;
    juce::String text, title;
    int icon, type;
    std::array<std::unique_ptr<UIBorderButton>, 3> buttons;
    juce::AttributedString styledText;
    juce::TextLayout textLayout;
    juce::Rectangle<int> box;
    juce::Colour textColour, titleColour, topColour, bottomColour;
    int textWidth;
    int margin = 14, iconSize = 32, iconColumn = 46, buttonGap = 8, buttonWidth = 60, buttonHeight = 20;
    int titleBlock = 32, underlineOffset = 22, textToButtons = 10;
    int buttonCount = 1;
    bool cancelIsDefault = false;

    JUCE_DECLARE_NON_COPYABLE (UIMessageBox)
};
} // namespace varnix

#pragma once

#include "theme/Theme.h"
#include "widgets/ControlMixins.h"

namespace varnix
{
/** A themed text editor whose indents and font follow the UI scale: they are set again on
    the first layout after the scale changed. */
class UITextBox : public juce::TextEditor, public UIStateManager, public StatusBarInfo
{
public:
    UITextBox (const juce::String& componentName, Theme& theme, const juce::String& fontKey);
    ~UITextBox() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    /** Unscaled left and top indent. */
    static constexpr int indent = 4;

private:
    void applyScale();

    Theme* theme;
    juce::String fontKey;
    float lastScale;

    JUCE_DECLARE_NON_COPYABLE (UITextBox)
};
} // namespace varnix

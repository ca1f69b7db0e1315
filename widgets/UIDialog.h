#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnix
{
/** The base of the editor's modal dialogs. The component covers the whole editor and draws a
    box with a drop shadow at its dialog bounds in the theme's dialog colours; a left click
    outside the box (or anywhere, by default) closes it through the close callback of whoever
    opened it. Geometry, closing rules and look are virtual, so that each dialog changes only
    what differs. Colours are read once: a theme change needs a new dialog. */
class UIDialog : public juce::Component
{
public:
    UIDialog (const juce::String& componentName, Theme& theme, SkinDrawables& skin, void* owner,
              std::function<void()> closeCallback);
    ~UIDialog() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    /** Escape closes the dialog as a click outside its box does (closeDialog), unless a
        question covers it: then the key is the question's. */
    bool keyPressed (const juce::KeyPress& key) override;

    virtual bool canClose() { return true; }
    /** Calls the close callback when canClose allows it. Dialogs call it from their buttons. */
    virtual void closeDialog();
    virtual bool closesOnAnyClick() { return true; }
    virtual bool closesOnClickOutside() { return true; }
    virtual juce::Rectangle<int> getDialogBounds();
    virtual int getDialogX();
    virtual int getDialogY();
    /** Unscaled. */
    virtual int getDialogWidth() { return 892; }
    /** Unscaled. */
    virtual int getDialogHeight() { return 600; }
    /** Unscaled. */
    virtual float getCornerSize() { return 0.0f; }
    virtual bool hasDropShadow() { return true; }

protected:
    float getScale() const noexcept { return theme->getScale(); }

    Theme* theme;
    SkinDrawables* skin;
    void* owner;
    std::function<void()> closeCallback;
    bool hasGradient, hasBorder;
    juce::Colour backColour, backColour2, borderColour, shadowColour { juce::Colours::black };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIDialog)
};
} // namespace varnix
